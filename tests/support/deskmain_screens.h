#pragma once
#include <gtest/gtest.h>

#include <chrono>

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

}  // namespace dw::test
