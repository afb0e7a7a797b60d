#pragma once

#include <bit>
#include <cstring>
#include <string>
#include <string_view>

namespace morvane {

static_assert(std::endian::native == std::endian::little, "stored and sent integers are little-endian");

// Reads fixed-width little-endian fields off the front of bytes that are not trusted. A read
// past the end fails, and every read after a failed one fails too, so a caller may check once
// at the end.
class ByteReader {
public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
  template <class T>
  bool get(T& value) {
    if (!ok_ || left() < sizeof(T)) return ok_ = false;
    std::memcpy(&value, bytes_.data() + pos_, sizeof(T));
    pos_ += sizeof(T);
    return true;
  }
  bool take(size_t n, std::string_view& out) {
    if (!ok_ || left() < n) return ok_ = false;
    out = bytes_.substr(pos_, n);
    pos_ += n;
    return true;
  }
  // A text behind its length, stored as a Length.
  template <class Length>
  bool text(std::string_view& out) {
    Length n{};
    return get(n) && take(n, out);
  }
  size_t left() const { return ok_ ? bytes_.size() - pos_ : 0; }
  bool whole() const { return ok_ && pos_ == bytes_.size(); }

private:
  std::string_view bytes_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// The writing side: fields appended to `out`.
template <class T>
void putBytes(std::string& out, T value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.append(bytes, sizeof(T));
}

template <class Length>
void putText(std::string& out, std::string_view text) {
  putBytes<Length>(out, static_cast<Length>(text.size()));
  out.append(text);
}

}  // namespace morvane
