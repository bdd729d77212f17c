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

// The signals that end a program are counted as requests once caught.
TEST(QuitSignals, TermHupAndIntBecomeRequests) {
  fresh_machine();
  platform_catch_quit_signals();
  EXPECT_EQ(dos::quit_requests(), 0);
  int n = 0;
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    ASSERT_EQ(raise(sig), 0);
    EXPECT_EQ(dos::quit_requests(), ++n) << sig;
  }
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) signal(sig, SIG_DFL);
  fresh_machine();
  EXPECT_EQ(dos::quit_requests(), 0);
}

}  // namespace
