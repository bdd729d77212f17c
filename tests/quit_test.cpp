// SPDX-License-Identifier: MIT
// Asked from outside to end (the window closed, SIGTERM, SIGHUP, SIGINT):
// the game quits as its Quit command does, from wherever it is, so that a
// score that beats the tenth still gets its name; asked a second time
// during the name entry, it keeps the name as typed so far.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backend.h"
#include "platform/dos.h"
#include "backend/headless/headless.h"
#include "scores/scorefile.h"
#include "state/globals.h"
#include "ui/main.h"
#include "support.h"

namespace {

// What the hooks saw, and what they do next. The headless clock calls one
// hook at a time; each arms the next.
struct Plan {
  int16_t score = 0;            // the game's score when the first request comes
  std::string typed;            // typed into the name editor before the second
  bool selected_at_request = false;
  bool entry_open_at_second = false;
};
Plan plan;

void stuck(void) {
  std::fprintf(stderr, "the program did not end a minute after it was asked to\n");
  std::abort();
}

void second_request(void) {
  plan.entry_open_at_second = true;
  input_quit_request();
  headless_time_limit(headless_now_ms() + 60000, stuck);
}

void first_request(void) {
  plan.selected_at_request = selectat == 1;
  scor = plan.score;
  input_quit_request();
  if (plan.score > 0) {
    // The Quit that follows waits 500 ms per place passed before the entry
    // opens; the names are typed once it is open.
    std::string script = "wait 6000\n";
    if (!plan.typed.empty()) script += "type " + plan.typed + "\n";
    headless_script(script);
    headless_time_limit(headless_now_ms() + 9000, second_request);
  } else {
    headless_time_limit(headless_now_ms() + 60000, stuck);
  }
}

// A Top 10 of nine high scores and a tenth of 3.
void write_table(void) {
  for (int k = 0; k < 10; k++) {
    std::snprintf(nume[k], sizeof nume[k], "player%d", k);
    pct[k] = (int16_t)(k < 9 ? 1000 - k : 3);
  }
  ASSERT_EQ(fisi(2), 0);
}

// The whole program with `script`, asked to end at `at_ms`.
int run_program(const std::string& script, uint64_t at_ms) {
  fresh_machine();
  write_table();
  fresh_machine();
  EXPECT_EQ(headless_script(script), 0);
  headless_time_limit(at_ms, first_request);
  int status = mibo_main();
  headless_time_limit(0, nullptr);
  return status;
}

struct EntryCase {
  const char* name;
  const char* typed;
  const char* stored;   // the tenth name as saved
};

const EntryCase kEntries[] = {
    {"typed_part_of_a_name", "Al", "Al        "},
    {"typed_nothing", "", "          "},
    {"typed_a_full_name", "Abcdefghij", "Abcdefghij"},
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class QuitRequested : public ::testing::TestWithParam<EntryCase> {};

TEST_P(QuitRequested, AScoreThatEntersGetsItsNameAndTheSecondRequestKeepsIt) {
  const EntryCase& c = GetParam();
  TempDir here(TempDir::enter);
  plan = Plan();
  plan.score = 5;
  plan.typed = c.typed;
  EXPECT_EQ(run_program("wait 1000\n", 2000), 0);
  EXPECT_TRUE(plan.entry_open_at_second);
  EXPECT_EQ(iesire, 0);
  // The saved table: the new 5 above the old tenth's 3, which is gone.
  fresh_machine();
  ASSERT_EQ(fisi(1), 0);
  EXPECT_EQ(pct[9], 5);
  EXPECT_STREQ(nume[9], c.stored);
  EXPECT_EQ(pct[8], 992);
}

INSTANTIATE_TEST_SUITE_P(Entries, QuitRequested, ::testing::ValuesIn(kEntries),
                         [](const auto& info) { return std::string(info.param.name); });

// From the main loop, a Help window or a selected figure, a request ends
// the program with status 0 soon after, and a score of 0 enters nothing.
struct WhereCase {
  const char* name;
  const char* script;
  bool selected;
};

const WhereCase kWheres[] = {
    {"main_loop", "wait 1000\n", false},
    {"help_window", "wait 1000\nkey h\n", false},
    // Square (6, 4) holds a figure of the game dealt at this start time.
    {"figure_selected", "wait 1000\nclick 502 232\n", true},
};

void PrintTo(const WhereCase& c, std::ostream* os) { *os << c.name; }

class QuitFrom : public ::testing::TestWithParam<WhereCase> {};

TEST_P(QuitFrom, EndsTheProgramAndKeepsTheTable) {
  const WhereCase& c = GetParam();
  TempDir here(TempDir::enter);
  plan = Plan();
  EXPECT_EQ(run_program(c.script, 3000), 0);
  EXPECT_EQ(plan.selected_at_request, c.selected);
  EXPECT_FALSE(plan.entry_open_at_second);
  // Quit's own waits and a closing window's tones, no more.
  EXPECT_LT(headless_now_ms(), 3000u + 1500u);
  fresh_machine();
  ASSERT_EQ(fisi(1), 0);
  EXPECT_EQ(pct[9], 3);
}

INSTANTIATE_TEST_SUITE_P(Places, QuitFrom, ::testing::ValuesIn(kWheres),
                         [](const auto& info) { return std::string(info.param.name); });

// The signals that end a program once caught: SIGINT is a request as
// closing the window is; SIGTERM and SIGHUP end the session, which counts
// as every request there can be.
TEST(QuitSignals, IntIsARequestTermAndHupEndTheSession) {
  for (int sig : {SIGTERM, SIGHUP}) {
    fresh_machine();
    platform_catch_quit_signals();
    ASSERT_EQ(raise(SIGINT), 0);
    EXPECT_EQ(dos::quit_requests(), 1);
    EXPECT_FALSE(session_ending());
    ASSERT_EQ(raise(sig), 0);
    EXPECT_TRUE(session_ending()) << sig;
    EXPECT_EQ(dos::quit_requests(), QUIT_REQUESTS_MAX) << sig;
  }
  // The player's own requests never reach the session's end.
  fresh_machine();
  for (int i = 0; i < 2000; i++) input_quit_request();
  ASSERT_EQ(raise(SIGINT), 0);
  EXPECT_EQ(dos::quit_requests(), QUIT_REQUESTS_MAX - 1);
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) signal(sig, SIG_DFL);
  fresh_machine();
  EXPECT_EQ(dos::quit_requests(), 0);
  EXPECT_FALSE(session_ending());
}

// The session's end (a logout: SIGTERM, then SIGKILL a few seconds on)
// from wherever the game is: it ends within a second of the clock, and a
// score that enters is saved under the name typed so far, or the name the
// player last entered, or blanks.
struct EndCase {
  const char* name;
  const char* script;
  uint64_t at_ms;
  const char* last_name;
  const char* stored;   // the tenth name as saved
};

const EndCase kEnds[] = {
    {"main_loop_no_name_kept", "wait 1000\n", 3000, "", "          "},
    {"main_loop_name_kept", "wait 1000\n", 3000, "Ana", "Ana       "},
    {"help_window", "wait 1000\nkey h\n", 3000, "Ana", "Ana       "},
    {"figure_selected", "wait 1000\nclick 502 232\n", 3000, "Ana", "Ana       "},
    // Quit from the keyboard: the entry opens some 4.5 s later (500 ms per
    // place passed), and a name is being typed in it.
    {"name_entry_typed", "wait 1000\nkey q\nwait 6000\ntype Bo\n", 9000, "Ana", "Bo        "},
    {"name_entry_empty", "wait 1000\nkey q\n", 9000, "Ana", "Ana       "},
    // In the middle of Quit's passing of the places.
    {"quit_passing_places", "wait 1000\nkey q\n", 3000, "", "          "},
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

uint64_t session_end_at = 0;
uint64_t session_end_due = 0;

void end_session(void) {
  session_end_at = headless_now_ms();
  input_session_end();
  headless_time_limit(session_end_at + 1000, stuck);
}

// Once the game has dealt its board (its first pass sets the score to 0),
// the score is 5, which every Quit finds a place for.
void score_five(void) {
  scor = 5;
  headless_time_limit(session_end_due, end_session);
}

class SessionEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(SessionEnd, EndsWithinASecondAndSavesTheEntry) {
  const EndCase& c = GetParam();
  TempDir here(TempDir::enter);
  fresh_machine();
  write_table();
  fresh_machine();
  player_name_use(c.last_name);
  ASSERT_EQ(headless_script(c.script), 0);
  session_end_at = 0;
  session_end_due = c.at_ms;
  headless_time_limit(500, score_five);
  EXPECT_EQ(mibo_main(), 0);
  headless_time_limit(0, nullptr);
  // The clock's hooks come at the first poll or wait past their time.
  EXPECT_GE(session_end_at, c.at_ms);
  EXPECT_LT(session_end_at, c.at_ms + 100);
  EXPECT_LT(headless_now_ms(), session_end_at + 1000);
  fresh_machine();
  ASSERT_EQ(fisi(1), 0);
  EXPECT_EQ(pct[9], 5);
  EXPECT_STREQ(nume[9], c.stored);
  player_name_use("");
}

INSTANTIATE_TEST_SUITE_P(Places, SessionEnd, ::testing::ValuesIn(kEnds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
