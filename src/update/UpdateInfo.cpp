/*
 * Extracts the three marker-delimited values from the update server's reply, each independently of
 * the others.
 */
#include "update/UpdateInfo.h"

namespace morvane {
namespace {

std::optional<std::string> between(std::string_view text, std::string_view begin, std::string_view end) {
  const size_t b = text.find(begin);
  // The end marker is searched from the start of the text, not after the begin marker.
  const size_t e = text.find(end);
  if (b == std::string_view::npos || e == std::string_view::npos) return std::nullopt;
  const size_t start = b + begin.size();
  // For example, "#version_End…#version_Begin" puts the end before the value's start and is
  // refused.
  if (e < start) return std::nullopt;
  return std::string(text.substr(start, e - start));
}

}  // namespace

std::optional<UpdateInfo> parseUpdateInfo(std::string_view reply) {
  auto version = between(reply, "#version_Begin", "#version_End");
  auto message = between(reply, "#message_Begin", "#message_End");
  auto url = between(reply, "#URL_Begin", "#URL_End");
  if (!version || !message || !url) return std::nullopt;
  return UpdateInfo{std::move(*version), std::move(*message), std::move(*url)};
}

}  // namespace morvane
