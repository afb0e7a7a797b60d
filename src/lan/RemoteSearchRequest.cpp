/*
 * Converts between the asker's search settings and the "[AskForSearch2]" message a peer receives.
 * makeRemoteSearchRequest builds the request from the search box and filters, and
 * AskForSearch2Message writes it as named nodes. On the server, parseAskForSearch2 reads those
 * nodes back and serverFilters turns the request into the filters that are applied there.
 * searchModeOf and sourcesOfSearchMode map the three source switches to one number and back; for a
 * choice of exactly two sources this is not a round trip.
 */
#include "lan/RemoteSearchRequest.h"

#include "base/Text.h"
#include "lan/LanMessage.h"

namespace morvane::lan {

int searchModeOf(const SearchSources& s) {
  // Two sources on, for example content and folder names, fall through to the first of file names,
  // content, folder names that is on: here 2, so the server reads content only.
  if ((s.content && s.fileNames && s.folderNames) || (!s.content && !s.fileNames && !s.folderNames))
    return 0;
  if (s.fileNames) return 1;
  if (s.content) return 2;
  return 3;
}

SearchSources sourcesOfSearchMode(int mode) {
  switch (mode) {
    case 0: return {true, true, true};
    case 1: return {false, true, false};
    case 2: return {true, false, false};
    case 3: return {false, false, true};
    // A SearchMode from a peer outside 0 to 3 lands here with all three sources off.
    default: return {};
  }
}

RemoteSearchRequest makeRemoteSearchRequest(std::string_view query, const FilterState& filters,
                                             const SearchSources& sources) {
  RemoteSearchRequest r;
  // Only ASCII letters change case: upper-casing other UTF-8 bytes would corrupt them, and the
  // server folds case by its own rule anyway.
  for (char c : trimmed(query)) r.FindStr += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  r.TimeSetMode = filters.TimeSetMode;
  r.TimeMin = dosDateTimeOfValue(filters.RangeFrom);
  r.TimeMax = dosDateTimeOfValue(filters.RangeTo);
  r.SizeSetMode = filters.SizeSetMode;
  r.SizeMin = filters.SizeMin;
  r.SizeMax = filters.SizeMax;
  r.SearchMode = searchModeOf(sources);
  return r;
}

std::string AskForSearch2Message(const std::string& myIp, const RemoteSearchRequest& r) {
  // Each number is written as decimal text, which parseAskForSearch2 reads back with parseDecimal
  // at a matching width.
  std::string m = "[AskForSearch2]";
  m = setNode(std::move(m), "IP", myIp);
  m = setNode(std::move(m), "FindStr", r.FindStr);
  m = setNode(std::move(m), "TimeSetMode", std::to_string(r.TimeSetMode));
  m = setNode(std::move(m), "TimeMin", std::to_string(r.TimeMin));
  m = setNode(std::move(m), "TimeMax", std::to_string(r.TimeMax));
  m = setNode(std::move(m), "SizeSetMode", std::to_string(r.SizeSetMode));
  m = setNode(std::move(m), "SizeMin", std::to_string(r.SizeMin));
  m = setNode(std::move(m), "SizeMax", std::to_string(r.SizeMax));
  return setNode(std::move(m), "SearchMode", std::to_string(r.SearchMode));
}

std::optional<RemoteSearchRequest> parseAskForSearch2(std::string_view message) {
  RemoteSearchRequest r;
  // FindStr is taken as sent, without trimming or case folding, and may be empty; only the numeric
  // fields can make the request fail.
  r.FindStr = getNode(message, "FindStr");
  auto timeMode = parseDecimal<int>(getNode(message, "TimeSetMode"));
  auto timeMin = parseDecimal<int32_t>(getNode(message, "TimeMin"));
  auto timeMax = parseDecimal<int32_t>(getNode(message, "TimeMax"));
  auto sizeMode = parseDecimal<int>(getNode(message, "SizeSetMode"));
  auto sizeMin = parseDecimal<int64_t>(getNode(message, "SizeMin"));
  auto sizeMax = parseDecimal<int64_t>(getNode(message, "SizeMax"));
  auto mode = parseDecimal<int>(getNode(message, "SearchMode"));
  // One missing or malformed field rejects the whole request, so a partly filled request is never
  // searched with zero defaults.
  if (!timeMode || !timeMin || !timeMax || !sizeMode || !sizeMin || !sizeMax || !mode) return std::nullopt;
  r.TimeSetMode = *timeMode;
  r.TimeMin = *timeMin;
  r.TimeMax = *timeMax;
  r.SizeSetMode = *sizeMode;
  r.SizeMin = *sizeMin;
  r.SizeMax = *sizeMax;
  r.SearchMode = *mode;
  return r;
}

FilterState serverFilters(const RemoteSearchRequest& r, std::time_t now) {
  // Only the fields set below are overwritten, so the period bounds keep the values startingAt
  // gave them for the server's `now`.
  FilterState f = FilterState::startingAt(now);
  f.TimeSetMode = r.TimeSetMode;
  f.SizeSetMode = r.SizeSetMode;
  f.SizeMin = r.SizeMin;
  f.SizeMax = r.SizeMax;
  // A range bound that is no date filters nothing below (before) or above (after) it.
  f.RangeFrom = dateTimeValueOfDos(r.TimeMin).value_or(-1e9);
  f.RangeTo = dateTimeValueOfDos(r.TimeMax).value_or(1e9);
  return f;
}

}  // namespace morvane::lan
