#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <string_view>

#include "platform/keys.h"
#include "tests/support/pty_screen.h"

// The tracking program's first screens as the end-to-end tests go through
// them.
namespace dw::test {

inline constexpr const char* kWelcome = "Press Enter to Continue, Esc to Quit";

// Waits for the welcome screen (a first start may take a while on a loaded
// machine) and passes it with Enter: success once the main menu shows.
inline ::testing::AssertionResult reachMainMenu(PtyScreen& term) {
  if (!term.waitForText(kWelcome, std::chrono::seconds(30)))
    return ::testing::AssertionFailure() << "no welcome screen:\n" << term.screenText();
  term.sendKey(key::Enter);
  if (!term.waitForText("Assignment Tracker"))
    return ::testing::AssertionFailure() << "no main menu:\n" << term.screenText();
  // The title comes early in the frame: let the rest of it arrive, so that
  // what follows does not find the welcome screen's rows still there.
  term.settle();
  return ::testing::AssertionSuccess();
}

// Whether any row of the screen, whatever its size, holds `text`.
inline bool onScreen(const PtyScreen& term, std::string_view text) {
  return term.screenText().find(text) != std::string::npos;
}

// From the start of the program to the list of open problems.
inline void openTheList(PtyScreen& term) {
  ASSERT_TRUE(reachMainMenu(term));
  term.sendKey(key::Enter);  // Manage Assignments
  ASSERT_TRUE(term.waitForText("Show Open Problems")) << term.screenText();
  term.sendKey(key::Enter);
}

// In the form that an empty list opens: the first assignment (7/03/94,
// trouble code 3, SMITH, "Printer jams"), saved; back in the list.
inline void addFirstAssignment(PtyScreen& term) {
  ASSERT_TRUE(term.waitForText("Record will be Added")) << term.screenText();
  term.sendText("070394");
  term.sendKeys({key::Enter, '3', key::Enter, key::Enter});
  term.sendText("15");
  term.sendKey(key::Enter);
  term.sendText("SMITH");
  term.sendKeys({key::Enter, key::Enter});
  term.sendText("Printer jams");
  term.sendKeys({key::Enter, key::Enter, key::Enter, 'n', key::F10});
  ASSERT_TRUE(term.waitFor([&] { return !onScreen(term, "Record will be Added") && onScreen(term, " 7/03/94"); }))
      << term.screenText();
}

// From the list back to the welcome screen and out, with exit code 0.
inline void quit(PtyScreen& term) {
  term.sendKey(key::F2);
  ASSERT_TRUE(term.waitFor([&] { return !onScreen(term, "Show Assignments By Date"); })) << term.screenText();
  term.sendKeys({key::Down, key::Down, key::Enter});  // Return to Main Menu
  ASSERT_TRUE(term.waitForText("Assignment Tracker")) << term.screenText();
  term.sendKeys({key::Down, key::Down, key::Down, key::Down, key::Enter});  // Quit to DOS
  ASSERT_TRUE(term.waitForText(kWelcome)) << term.screenText();
  term.sendKey(key::Esc);
  EXPECT_EQ(term.waitExit(), 0);
}

}  // namespace dw::test
