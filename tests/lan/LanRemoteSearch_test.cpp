// Remote search between two engines of one process, joined by UDP sockets on the loopback
// (support/LoopbackWire): the asker's slots and the server's search, filters, share test,
// limits and safe forms. The whole flow between hosts is in LanSearchNetns_test.
#include "engine/Engine.h"
#include "lan/FindAResultMessage.h"
#include "lan/LanMessage.h"
#include "lan/LanRemoteSearch.h"
#include "lan/LanService.h"
#include "platform/NetworkAdapters.h"
#include "support/Eventually.h"
#include "support/LoopbackWire.h"
#include "support/StoredIndex.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace morvane::lan {
namespace {

using namespace std::chrono_literals;
using test::eventually;
using test::TempDir;

constexpr const char* kAskerIp = "192.0.2.1";
constexpr const char* kServerIp = "192.0.2.2";

struct Host {
  TempDir dir;
  std::unique_ptr<Engine> engine;
  Host(const std::string& name, const std::string& ip) {
    dir.write("srv/.keep", "");
    engine = std::make_unique<Engine>(EngineOptions{dir.path() + "/home", dir.path() + "/data", {dir.path() + "/srv"}});
    engine->state().ProgramRunning = true;
    LanOptions options;
    options.pcName = name;
    options.myIp = ip;
    options.machineIdFile = dir.write("machine-id", name);
    engine->lan().configure(options);
    engine->lan().start();
  }
  LanService& lan() { return engine->lan(); }
  LanRemoteSearch& search() { return engine->lanSearch(); }
  std::string srv(const std::string& name) const { return dir.path() + "/srv/" + name; }
};

// The served side's files: a shared folder, a sibling whose name merely starts with it, and
// 150 files whose names match "hit".
class LanRemoteSearchTest : public ::testing::Test {
protected:
  LanRemoteSearchTest() : asker_("alpha", kAskerIp), server_("bravo", kServerIp) {
    server_.dir.write("srv/share/report.txt", "report quarterly");
    server_.dir.write("srv/share/notes.txt", "preport reports alpha");
    server_.dir.write("srv/share/alpha.txt", "alpha gamma");
    server_.dir.write("srv/share/long.txt", "abcdefghijklmnopqrstuvwxy alpha");
    server_.dir.write("srv/share/Report.DOC", "not indexed");
    server_.dir.write("srv/share2/secret-report.txt", "report secret alpha");
    server_.dir.write("srv/share2/report-name.txt", "x");
    for (int i = 0; i < 150; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "srv/share/many/hit%03d.dat", i);
      server_.dir.write(name, "x");
    }
    test::buildIndex(*server_.engine, server_.srv(""), {".txt"});
    server_.engine->state().IndexLoaded = true;
    server_.engine->state().IndexCheckDone = true;
    server_.lan().saveShareSetting({server_.srv("share")}, {server_.srv("share")});
    EXPECT_TRUE(wire_.add(kAskerIp, asker_.lan()));
    EXPECT_TRUE(wire_.add(kServerIp, server_.lan()));
    asker_.search().setSend([this](const std::string& ip, std::string m) { return wire_.send(kAskerIp, ip, std::move(m)); });
    server_.search().setSend([this](const std::string& ip, std::string m) { return wire_.send(kServerIp, ip, std::move(m)); });
    server_.search().server().setPacing(0us);
  }
  ~LanRemoteSearchTest() override {
    server_.search().stop();
    asker_.search().stop();
  }

  static std::vector<LanPeerRow> rowsWith(const std::vector<std::string>& ips) {
    std::vector<LanPeerRow> rows{{"alpha(My PC)", kAskerIp, std::nullopt, 1, true, 0}};
    for (const auto& ip : ips) rows.push_back({"peer-" + ip, ip, std::nullopt, 1, true, 0});
    return rows;
  }

  // Asks the server and waits for its end marker; the records of its slot.
  std::vector<UserDataRecord> ask(const std::string& query, SearchSources sources, FilterState filters = {}) {
    auto& asker = asker_.search().asker();
    EXPECT_EQ(asker.AskForSearch(makeRemoteSearchRequest(query, filters, sources), rowsWith({kServerIp})).size(), 1u);
    EXPECT_TRUE(eventually([&] { return asker.peerSlots().at(0).hasBeenShow; }, 10s)) << query;
    return asker.records(0);
  }

  // "name|words" per record, sorted.
  std::vector<std::string> names(const std::vector<UserDataRecord>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.FileName + "|" + r.WordStr);
    std::sort(out.begin(), out.end());
    return out;
  }

  void feed(Host& to, const std::string& message, const std::string& source) {
    uint32_t address = 0;
    platform::parseIpv4(source, address);
    to.lan().receiveDatagram(setNode(setNode(message, "HardcodeAndPcName", "t|" + source), "ExactTime",
                                     std::to_string(++clock_)),
                             address);
  }

  Host asker_, server_;
  test::LoopbackWire wire_;
  long clock_ = 0;
};

TEST_F(LanRemoteSearchTest, ServedResultsFollowTheQueryModeAndTheShares) {
  const SearchSources content = SearchSources::contentOnly();
  const SearchSources fileNames{false, true, false};
  const SearchSources folderNames{false, false, true};
  struct Case {
    const char* query;
    SearchSources sources;
    std::vector<std::string> expected;
  } cases[] = {
      // Every index word holding the query, never the file of the unshared sibling folder.
      {"report", content, {"notes.txt|preport", "notes.txt|reports", "report.txt|report"}},
      // Word mode: the first word's files; a later word the index lacks narrows nothing.
      {"alpha beta", content, {"alpha.txt|alpha", "long.txt|alpha", "notes.txt|alpha"}},
      {"beta alpha", content, {}},
      // A 25-letter word is looked up in bucket 20.
      {"abcdefghijklmnopqrstuvwxy alpha", content, {"long.txt|abcdefghijklmnopqrstuvwxy , alpha"}},
      // Names keep their stored case; /srv/share2 is not inside /srv/share.
      {"REPORT", fileNames, {"Report.DOC|", "report.txt|"}},
      {"rep*.doc", fileNames, {"Report.DOC|"}},
      {"share", folderNames, {"share|"}},
      {"", content, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(names(ask(c.query, c.sources)), c.expected) << c.query;

  const auto records = ask("Report.DOC", fileNames);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].filePath, server_.srv("share/Report.DOC"));
  EXPECT_EQ(records[0].RecordType, kFileNameRow);
  EXPECT_EQ(records[0].Size, "11 Byte ");
  EXPECT_EQ(records[0].bytes, 11);
  EXPECT_FALSE(records[0].Modify.empty());
  // Both sides of every exchange were the two peers: nothing went to another address.
  EXPECT_EQ(wire_.toUnknown(), 0u);
}

TEST_F(LanRemoteSearchTest, ServerSideFiltersUseTheServersOwnFiles) {
  server_.dir.write("srv/share/big-report.txt", std::string(1048576 - 7, 'a') + " report");
  test::buildIndex(*server_.engine, server_.srv(""), {".txt"});
  FilterState filters = FilterState::startingAt(std::time(nullptr));
  filters.SizeSetMode = 4;  // at least 1 MB: a file of exactly 1048576 bytes is kept
  EXPECT_EQ(names(ask("report", SearchSources::contentOnly(), filters)), std::vector<std::string>{"big-report.txt|report"});
  filters.SizeSetMode = 0;
  filters.TimeSetMode = 6;  // a range in the past holds none of the new files
  filters.RangeFrom = dateTimeValueOf({2001, 1, 1, 0, 0, 0});
  filters.RangeTo = dateTimeValueOf({2002, 1, 1, 0, 0, 0});
  EXPECT_TRUE(ask("report", SearchSources::contentOnly(), filters).empty());
  filters.TimeSetMode = 2;  // today
  EXPECT_EQ(ask("report", SearchSources::contentOnly(), filters).size(), 4u);
}

TEST_F(LanRemoteSearchTest, AtMostOneHundredResultsThenTheEndMarker) {
  const auto records = ask("hit", {true, true, true});
  EXPECT_EQ(records.size(), 100u);
  EXPECT_EQ(asker_.search().asker().peerSlots().at(0).FileNum, 100);
  EXPECT_EQ(server_.search().server().stats().resultsSent, 100u);
  EXPECT_EQ(server_.search().server().stats().served, 1u);
}

TEST_F(LanRemoteSearchTest, RequestsThatAreNotSearched) {
  const RemoteSearchRequest request = makeRemoteSearchRequest("report", {}, SearchSources::contentOnly());
  const int stateBefore = server_.lan().MyStatus();
  // A numeric field that is not a number: no answer, and the state is left as it was.
  std::string bad = AskForSearch2Message(kAskerIp, request);
  bad.replace(bad.find("[SearchMode]") + 12, 6, "%u0078");  // "x"
  ASSERT_FALSE(parseAskForSearch2(bad));
  feed(server_, bad, kAskerIp);
  // From this computer's own address, or naming it as the asker.
  feed(server_, AskForSearch2Message(kServerIp, request), kServerIp);
  feed(server_, AskForSearch2Message(kServerIp, request), kAskerIp);
  server_.lan().dispatchPending();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(server_.search().server().stats().malformed, 1u);
  EXPECT_FALSE(server_.search().server().busy());
  EXPECT_TRUE(wire_.destinations().empty());
  EXPECT_EQ(server_.lan().MyStatus(), stateBefore);
}

TEST_F(LanRemoteSearchTest, AnswersGoToTheSenderNeverToTheAddressInTheMessage) {
  // The asker's datagram names a third host as the one to answer.
  wire_.send(kAskerIp, kServerIp, AskForSearch2Message("192.0.2.99", makeRemoteSearchRequest("report", {}, SearchSources::contentOnly())));
  ASSERT_TRUE(eventually([&] { return server_.search().server().stats().served == 1; }, 10s));
  for (const auto& to : wire_.destinations()) EXPECT_NE(to, "192.0.2.99");
  EXPECT_EQ(wire_.toUnknown(), 0u);
  EXPECT_EQ(wire_.destinations().size(), 1u + 3u + 1u);  // the request, three results, the end
}

TEST_F(LanRemoteSearchTest, ServingShowsState3AndANewRequestReplacesTheOld) {
  server_.search().server().setPacing(20ms);
  auto& asker = asker_.search().asker();
  asker.AskForSearch(makeRemoteSearchRequest("hit", {}, {false, true, false}), rowsWith({kServerIp}));
  ASSERT_TRUE(eventually([&] { return server_.lan().MyStatus() == 3; }, 10s));
  ASSERT_TRUE(eventually([&] { return asker.records(0).size() >= 3; }, 10s));
  asker.AskForSearch(makeRemoteSearchRequest("report", {}, SearchSources::contentOnly()), rowsWith({kServerIp}));
  ASSERT_TRUE(eventually([&] { return asker.peerSlots().at(0).hasBeenShow; }, 10s));
  // Only the newer search answered to the end. A result of the old one already on its way when
  // the slot was reset may land in it (results carry no request number), at most one at this
  // pace.
  const auto shown = names(asker.records(0));
  for (const char* row : {"notes.txt|preport", "notes.txt|reports", "report.txt|report"})
    EXPECT_EQ(std::count(shown.begin(), shown.end(), row), 1) << row;
  EXPECT_LE(shown.size(), 4u);
  EXPECT_EQ(server_.search().server().stats().served, 1u);
  EXPECT_GE(server_.search().server().stats().replaced, 1u);
  EXPECT_TRUE(eventually([&] { return server_.lan().MyStatus() == 1; }, 10s));
}

TEST_F(LanRemoteSearchTest, ConcurrentAskersAreBounded) {
  server_.search().server().setPacing(20ms);
  const std::string request = AskForSearch2Message("", makeRemoteSearchRequest("hit", {}, {false, true, false}));
  for (int i = 0; i < 14; ++i) feed(server_, request, "192.0.2." + std::to_string(30 + i));
  server_.lan().dispatchPending();
  const auto stats = server_.search().server().stats();
  // At most kMaxAskers wait and one runs; the rest are refused, not queued.
  EXPECT_GE(stats.refused, 14u - LanSearchServer::kMaxAskers - 1);
  EXPECT_LE(stats.refused, 14u - LanSearchServer::kMaxAskers);
}

TEST_F(LanRemoteSearchTest, SlotsTakeSevenCheckedPeersInListOrderAndKeep121Records) {
  auto& asker = asker_.search().asker();
  std::vector<std::string> ips;
  for (int i = 0; i < 8; ++i) ips.push_back("192.0.2." + std::to_string(10 + i));
  auto rows = rowsWith(ips);
  rows.insert(rows.begin() + 2, {"unchecked", "192.0.2.9", std::nullopt, 1, false, 0});
  const auto asked = asker.AskForSearch(makeRemoteSearchRequest("x", {}, SearchSources::contentOnly()), rows);
  ASSERT_EQ(asked.size(), 7u);
  EXPECT_EQ(wire_.destinations(), std::vector<std::string>(ips.begin(), ips.begin() + 7));
  EXPECT_EQ(asked[6].UserName, "peer-192.0.2.16");

  FileDataRecord row{"/srv/a.txt", "", 5, packDosDateTime({2024, 5, 6, 7, 8, 10}), kFileNameRow};
  for (int i = 0; i < 130; ++i) {
    feed(asker_, FindAResultMessage("192.0.2.10", row), "192.0.2.10");
    if (i % 50 == 0) asker_.lan().dispatchPending();  // within the receive queue's bound per source
  }
  // A result whose IP field names a slot's peer counts only from that peer's address.
  feed(asker_, FindAResultMessage("192.0.2.11", row), "192.0.2.50");
  feed(asker_, ResultEndMessage("192.0.2.11"), "192.0.2.50");
  feed(asker_, ResultEndMessage("192.0.2.10"), "192.0.2.10");
  asker_.lan().dispatchPending();
  const auto slots = asker.peerSlots();
  EXPECT_EQ(slots[0].FileNum, LanSearchAsker::kSlotRecords);
  EXPECT_TRUE(slots[0].hasBeenShow);
  EXPECT_EQ(slots[1].FileNum, 0);
  EXPECT_FALSE(slots[1].hasBeenShow);
  const auto first = asker.records(0).at(0);
  EXPECT_EQ(first.FileName, "a.txt");
  EXPECT_EQ(first.Modify, "2024-05-06 07:08:10");
  EXPECT_EQ(rowOfRecord(first), row);

  // Refresh empties one slot and asks its peer again.
  EXPECT_TRUE(asker.refresh(0, makeRemoteSearchRequest("x", {}, SearchSources::contentOnly())));
  EXPECT_EQ(asker.peerSlots()[0].FileNum, 0);
  EXPECT_EQ(wire_.destinations().back(), "192.0.2.10");
  EXPECT_FALSE(asker.refresh(7, {}));
}

TEST(LanSearchRequest, FieldsTravelInOrderAndModesMapBothWays) {
  FilterState f;
  f.SizeSetMode = 6;
  f.SizeMin = 10;
  f.SizeMax = 5000000000LL;
  f.TimeSetMode = 6;
  f.RangeFrom = dateTimeValueOf({2020, 1, 2, 0, 0, 0});
  f.RangeTo = dateTimeValueOf({2021, 3, 4, 5, 6, 8});
  const auto r = makeRemoteSearchRequest("  fox Straße ", f, SearchSources::contentOnly());
  EXPECT_EQ(r.FindStr, "FOX STRAßE");
  EXPECT_EQ(r.SearchMode, 2);
  const std::string m = AskForSearch2Message("192.0.2.1", r);
  EXPECT_EQ(m.rfind("[AskForSearch2][IP]", 0), 0u);
  const char* order[] = {"[IP]", "[FindStr]", "[TimeSetMode]", "[TimeMin]", "[TimeMax]", "[SizeSetMode]", "[SizeMin]", "[SizeMax]", "[SearchMode]"};
  size_t at = 0;
  for (const char* field : order) {
    const size_t next = m.find(field, at);
    ASSERT_NE(next, std::string::npos) << field;
    at = next + 1;
  }
  EXPECT_EQ(parseAskForSearch2(m), r);
  struct ModeCase {
    SearchSources sources;
    int mode;
  } modes[] = {{{true, true, true}, 0}, {{false, false, false}, 0}, {{false, true, true}, 1},
               {{true, false, false}, 2}, {{false, false, true}, 3}, {{true, false, true}, 2}};
  for (const auto& c : modes) EXPECT_EQ(searchModeOf(c.sources), c.mode);
  EXPECT_EQ(sourcesOfSearchMode(9), SearchSources{});
}

}  // namespace
}  // namespace morvane::lan
