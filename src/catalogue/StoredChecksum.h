#pragma once

#include <cstdint>
#include <string_view>

namespace morvane {

// The 64-bit checksum of the stored catalogue (catalogue/StoredCatalogue.h) and of the query
// socket's name: every 8-byte word is mixed into the state by steps that are each one-to-one,
// so a change to any one word always changes the result. A file of its own so that the
// command line's front links it without the catalogue.
uint64_t storedChecksum(std::string_view bytes);

}  // namespace morvane
