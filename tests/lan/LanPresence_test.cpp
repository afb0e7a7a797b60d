#include "lan/LanMessage.h"
#include "lan/LanService.h"
#include "platform/NetworkAdapters.h"
#include "support/LanPeer.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace morvane::lan {
namespace {

LanOptions presenceOptions() {
  LanOptions options;
  options.pcName = "me";
  options.myIp = "192.0.2.1";
  return options;
}

// The receive path and presence handlers of one peer, fed datagrams directly (networking
// stays off, so nothing is sent back).
class LanPresence : public ::testing::Test {
protected:
  LanPresence() : peer_(presenceOptions()) { lan().start(); }

  LanService& lan() { return peer_.lan(); }

  void feed(const std::string& message, const std::string& sourceIp,
            const std::string& sender = "", const std::string& exactTime = "") {
    std::string m = message;
    std::string who = sender.empty() ? "peer-" + sourceIp : sender;
    m = setNode(m, "HardcodeAndPcName", "abc|" + who);
    m = setNode(m, "ExactTime", exactTime.empty() ? std::to_string(++clock_) : exactTime);
    uint32_t source = 0;
    platform::parseIpv4(sourceIp, source);
    lan().receiveDatagram(m, source);
    lan().dispatchPending();
  }

  // Rows as "caption ip share state", share and state "-" when absent.
  std::string table() {
    std::string out;
    for (const auto& r : lan().rows()) {
      if (!out.empty()) out += "; ";
      out += r.name + " " + r.ip + " " + (r.share ? "[" + *r.share + "]" : "-") + " " +
             (r.state ? std::to_string(*r.state) : "-");
    }
    return out;
  }

  test::LanPeer peer_;
  long clock_ = 1000;
};

std::string msg(const char* command, std::initializer_list<std::pair<const char*, const char*>> fields) {
  std::string m = command;
  for (const auto& [name, value] : fields) m = setNode(m, name, value);
  return m;
}

TEST_F(LanPresence, HandlersKeepTheRowsAsPeersComeAndGo) {
  struct Step {
    std::string message;
    const char* source;
    const char* rows;  // after the step
  } steps[] = {
      {msg("[NewUser]", {{"UserName", "alpha"}, {"IP", "192.0.2.2"}, {"HardCode", "h"}, {"Status", "1"}}),
       "192.0.2.2", "me(My PC) 192.0.2.1 - 0; alpha 192.0.2.2 [] 1"},
      // A [NewUser] from a listed address adds nothing.
      {msg("[NewUser]", {{"UserName", "again"}, {"IP", "192.0.2.2"}, {"Status", "5"}}),
       "192.0.2.2", "me(My PC) 192.0.2.1 - 0; alpha 192.0.2.2 [] 1"},
      // A non-numeric Status counts as 0 for [NewUser].
      {msg("[NewUser]", {{"UserName", "beta"}, {"IP", "192.0.2.3"}, {"Status", "x"}}),
       "192.0.2.3", "me(My PC) 192.0.2.1 - 0; alpha 192.0.2.2 [] 1; beta 192.0.2.3 [] 0"},
      // A [Ping] from an unlisted computer adds it without a Share text; 2 for a bad Status.
      {msg("[Ping]", {{"IP", "192.0.2.4"}, {"UserName", "gamma"}, {"Status", ""}}),
       "192.0.2.4",
       "me(My PC) 192.0.2.1 - 0; alpha 192.0.2.2 [] 1; beta 192.0.2.3 [] 0; gamma 192.0.2.4 - 2"},
      // [MyInfo] with a listed name adds nothing, even from another address.
      {msg("[MyInfo]", {{"UserName", "alpha"}, {"IP", "192.0.2.9"}, {"Status", "1"}}),
       "192.0.2.9",
       "me(My PC) 192.0.2.1 - 0; alpha 192.0.2.2 [] 1; beta 192.0.2.3 [] 0; gamma 192.0.2.4 - 2"},
      // [StateChange] sets the icon; [ShareSetting] fills only rows that have a Share item.
      {msg("[StateChange]", {{"IP", "192.0.2.3"}, {"Status", "5"}}), "192.0.2.3",
       "me(My PC) 192.0.2.1 - 0; alpha 192.0.2.2 [] 1; beta 192.0.2.3 [] 5; gamma 192.0.2.4 - 2"},
      {msg("[ShareSetting]", {{"IP", "192.0.2.3"}, {"ShareFileName", "YES"}, {"ShareFileText", "NO"}}),
       "192.0.2.3",
       "me(My PC) 192.0.2.1 - 0; alpha 192.0.2.2 [] 1; beta 192.0.2.3 [ShareFileName:YES  "
       "ShareFileText:NO] 5; gamma 192.0.2.4 - 2"},
      {msg("[ShareSetting]", {{"IP", "192.0.2.4"}, {"ShareFileName", "YES"}, {"ShareFileText", "YES"}}),
       "192.0.2.4",
       "me(My PC) 192.0.2.1 - 0; alpha 192.0.2.2 [] 1; beta 192.0.2.3 [ShareFileName:YES  "
       "ShareFileText:NO] 5; gamma 192.0.2.4 - 2"},
      // [MyInfo] adds a new name, with no icon when Status is not a number.
      {msg("[MyInfo]", {{"UserName", "delta"}, {"IP", "192.0.2.5"}, {"Status", "?"}}), "192.0.2.5",
       "me(My PC) 192.0.2.1 - 0; alpha 192.0.2.2 [] 1; beta 192.0.2.3 [ShareFileName:YES  "
       "ShareFileText:NO] 5; gamma 192.0.2.4 - 2; delta 192.0.2.5 [] -"},
      // [UserOffline] removes at once.
      {msg("[UserOffline]", {{"IP", "192.0.2.2"}}), "192.0.2.2",
       "me(My PC) 192.0.2.1 - 0; beta 192.0.2.3 [ShareFileName:YES  ShareFileText:NO] 5; "
       "gamma 192.0.2.4 - 2; delta 192.0.2.5 [] -"},
      // Own broadcasts heard back change nothing.
      {msg("[NewUser]", {{"UserName", "me"}, {"IP", "192.0.2.1"}, {"Status", "1"}}), "192.0.2.1",
       "me(My PC) 192.0.2.1 - 0; beta 192.0.2.3 [ShareFileName:YES  ShareFileText:NO] 5; "
       "gamma 192.0.2.4 - 2; delta 192.0.2.5 [] -"},
      {msg("[Ping]", {{"IP", "192.0.2.1"}, {"UserName", "me"}, {"Status", "1"}}), "192.0.2.1",
       "me(My PC) 192.0.2.1 - 0; beta 192.0.2.3 [ShareFileName:YES  ShareFileText:NO] 5; "
       "gamma 192.0.2.4 - 2; delta 192.0.2.5 [] -"},
      {msg("[StateChange]", {{"IP", "192.0.2.1"}, {"Status", "3"}}), "192.0.2.1",
       "me(My PC) 192.0.2.1 - 0; beta 192.0.2.3 [ShareFileName:YES  ShareFileText:NO] 5; "
       "gamma 192.0.2.4 - 2; delta 192.0.2.5 [] -"},
      {msg("[UserOffline]", {{"IP", "192.0.2.1"}}), "192.0.2.1",
       "me(My PC) 192.0.2.1 - 0; beta 192.0.2.3 [ShareFileName:YES  ShareFileText:NO] 5; "
       "gamma 192.0.2.4 - 2; delta 192.0.2.5 [] -"},
      // An address field that is not an IPv4 address lists nothing.
      {msg("[Ping]", {{"IP", "not an address"}, {"UserName", "x"}}), "192.0.2.7",
       "me(My PC) 192.0.2.1 - 0; beta 192.0.2.3 [ShareFileName:YES  ShareFileText:NO] 5; "
       "gamma 192.0.2.4 - 2; delta 192.0.2.5 [] -"},
  };
  for (const auto& s : steps) {
    feed(s.message, s.source);
    EXPECT_EQ(table(), s.rows) << s.message;
  }
}

TEST_F(LanPresence, CopiesAreHandledOnceAndRepeatsAgain) {
  std::string ping = msg("[Ping]", {{"IP", "192.0.2.2"}, {"UserName", "alpha"}, {"Status", "1"}});
  std::string offline = msg("[UserOffline]", {{"IP", "192.0.2.2"}});
  // The copy from a second adapter (its IP field names the first) arrives first: it speaks for
  // another address and is dropped before the duplicate filter, so the honest copy still counts.
  feed(ping, "192.0.2.12", "alpha", "7");
  EXPECT_EQ(lan().rows().size(), 1u);
  feed(ping, "192.0.2.2", "alpha", "7");
  EXPECT_EQ(lan().rows().size(), 2u);
  EXPECT_EQ(lan().rows()[1].ip, "192.0.2.2");
  feed(offline, "192.0.2.2", "alpha", "8");
  EXPECT_EQ(lan().rows().size(), 1u);
  feed(ping, "192.0.2.2", "alpha", "7");  // a repeat of a send already handled
  EXPECT_EQ(lan().rows().size(), 1u);
  feed(ping, "192.0.2.2", "alpha", "9");
  EXPECT_EQ(lan().rows().size(), 2u);
  EXPECT_EQ(lan().stats().duplicates, 1u);
  EXPECT_EQ(lan().stats().notFromSource, 1u);
}

// A presence message acts only on the row of the address it came from.
TEST_F(LanPresence, MessagesSpeakingForAnotherAddressAreDroppedAndCounted) {
  feed(msg("[NewUser]", {{"UserName", "alpha"}, {"IP", "192.0.2.2"}, {"Status", "1"}}), "192.0.2.2");
  feed(msg("[ShareSetting]", {{"IP", "192.0.2.2"}, {"ShareFileName", "YES"}, {"ShareFileText", "NO"}}), "192.0.2.2");
  const std::string before = table();
  ASSERT_EQ(before, "me(My PC) 192.0.2.1 - 0; alpha 192.0.2.2 [ShareFileName:YES  ShareFileText:NO] 1");
  const std::string forged[] = {
      msg("[UserOffline]", {{"IP", "192.0.2.2"}}),
      msg("[StateChange]", {{"IP", "192.0.2.2"}, {"Status", "4"}}),
      msg("[ShareSetting]", {{"IP", "192.0.2.2"}, {"ShareFileName", "NO"}, {"ShareFileText", "YES"}}),
      msg("[Ping]", {{"IP", "192.0.2.9"}, {"UserName", "ghost"}}),
      msg("[NewUser]", {{"IP", "192.0.2.9"}, {"UserName", "ghost"}}),
      msg("[MyInfo]", {{"IP", "192.0.2.9"}, {"UserName", "ghost"}}),
  };
  for (const auto& m : forged) {
    feed(m, "192.0.2.4");
    EXPECT_EQ(table(), before) << m;
  }
  EXPECT_EQ(lan().stats().notFromSource, std::size(forged));
}

// Rows name host addresses only: later layers send queries and answers to them.
TEST_F(LanPresence, RowsOnlyForUnicastHostAddresses) {
  const char* refused[] = {"0.0.0.0", "0.1.2.3", "127.0.0.1", "224.0.0.1", "239.255.255.250",
                           "240.0.0.1", "255.255.255.255"};
  for (const char* source : refused) {
    feed(msg("[NewUser]", {{"IP", source}, {"UserName", "x"}}), source);
    feed(msg("[Ping]", {{"IP", source}, {"UserName", "x"}}), source);
    feed(msg("[MyInfo]", {{"IP", source}, {"UserName", source}}), source);
    EXPECT_EQ(lan().rows().size(), 1u) << source;
  }
  EXPECT_EQ(lan().stats().rowsRefused, 3 * std::size(refused));
  feed(msg("[Ping]", {{"IP", "10.0.0.255"}, {"UserName", "host"}}), "10.0.0.255");  // a host in a /16
  EXPECT_EQ(lan().rows().size(), 2u);
}

// Notices are limited per source and kind (announcing and leaving again and again shows one of
// each) and carry the name escaped and capped.
TEST_F(LanPresence, NoticesAreLimitedPerSourceAndTheirNameEscapedAndCapped) {
  struct Notices : LanEvents {
    std::vector<std::string> texts;
    void balloon(const std::string& text) override { texts.push_back(text); }
  } notices;
  lan().setEvents(&notices);
  const std::string longName = "evil\x1b[2J" + std::string(100, 'n');
  std::string named = msg("[NewUser]", {{"IP", "192.0.2.5"}, {"UserName", ("\x1b]0;" + longName).c_str()}});
  for (int i = 0; i < 5; ++i) {
    feed(named, "192.0.2.5");
    feed(msg("[UserOffline]", {{"IP", "192.0.2.5"}}), "192.0.2.5");
  }
  feed(msg("[NewUser]", {{"IP", "192.0.2.6"}, {"UserName", "bob"}}), "192.0.2.6");
  lan().setEvents(nullptr);
  const std::string shown = "\\x1B]0;evil\\x1B[2J" + std::string(Presence::kBalloonNameChars - 18, 'n') + "...";
  EXPECT_EQ(notices.texts, (std::vector<std::string>{shown + " Online !", shown + " Offline", "bob Online !"}));
  // For 192.0.2.5, after the first cycle: four answers, four of each notice held back.
  EXPECT_EQ(lan().stats().rateLimited, 12u);
}

TEST_F(LanPresence, PeersNotHeardWithinAWindowAreDropped) {
  feed(msg("[Ping]", {{"IP", "192.0.2.2"}, {"UserName", "a"}}), "192.0.2.2");
  feed(msg("[Ping]", {{"IP", "192.0.2.3"}, {"UserName", "b"}}), "192.0.2.3");
  lan().checkOnlineOrNot();  // both heard in this window
  EXPECT_EQ(lan().rows().size(), 3u);
  feed(msg("[Ping]", {{"IP", "192.0.2.3"}, {"UserName", "b"}}), "192.0.2.3");
  lan().checkOnlineOrNot();
  ASSERT_EQ(lan().rows().size(), 2u);
  EXPECT_EQ(lan().rows()[1].name, "b");
}

TEST_F(LanPresence, JunkIsDroppedBeforeItIsQueued) {
  const std::string junk[] = {std::string("[Ping]\xff", 7), std::string("[Ping]\0x", 8),
                              "no command at all", "[ping][IP]%u0031[IP]", ""};
  for (const auto& j : junk) lan().receiveDatagram(j, 0x0A000002);
  auto stats = lan().stats();
  EXPECT_EQ(stats.junk, 5u);
  EXPECT_EQ(stats.queue.pushed, 0u);
}

TEST_F(LanPresence, OneSourceCannotFillThePeerTable) {
  // [MyInfo] lists by name, so one source could add a row per name: it gets only a few.
  for (int i = 0; i < 50; ++i) {
    std::string name = "fake" + std::to_string(i);
    feed(msg("[MyInfo]", {{"IP", "192.0.2.66"}, {"UserName", name.c_str()}}), "192.0.2.66");
  }
  EXPECT_EQ(lan().rows().size(), 1 + PeerList::kRowsPerSource);
  for (int i = 0; i < 300; ++i) {
    std::string source = "10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
    feed(msg("[NewUser]", {{"IP", source.c_str()}, {"UserName", source.c_str()}}), source);
  }
  EXPECT_EQ(lan().rows().size(), PeerList::kMaxRows);
  EXPECT_GT(lan().stats().rowsRefused, 0u);
}

TEST_F(LanPresence, DatagramsAfterProgramEndAreDropped) {
  peer_.state().ProgramRunning = false;
  feed(msg("[Ping]", {{"IP", "192.0.2.2"}, {"UserName", "a"}}), "192.0.2.2");
  EXPECT_EQ(lan().rows().size(), 1u);
  EXPECT_EQ(lan().stats().received, 0u);
}

}  // namespace
}  // namespace morvane::lan
