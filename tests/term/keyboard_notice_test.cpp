// The start-up notice for terminals that send Ctrl-Enter, Ctrl-Esc and Ctrl-M
// as Enter and Esc: its text, and the tracking program showing it once.
#include "common/keyboard_notice.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/keys.h"
#include "tests/support/deskmain_screens.h"
#include "tests/support/pty_screen.h"
#include "tests/support/temp_dir.h"

namespace dw {
namespace {

TEST(KeyboardNotice, TextFitsLine25AndNamesTheKeysAndTheSetUp) {
  EXPECT_EQ(keyboardNoticeText(true, "/usr/share/deskwatch/terminals/kitty.conf"), "");
  EXPECT_EQ(keyboardNoticeText(false, "/opt/terminals"),
            "Use F10, F2, Alt-M for Ctrl-Enter, Ctrl-Esc, Ctrl-M; set-up: /opt/terminals");
  EXPECT_EQ(keyboardNoticeText(false, "/usr/share/deskwatch/terminals/urxvt.Xresources"),
            "Use F10, F2, Alt-M; set-up: /usr/share/deskwatch/terminals/urxvt.Xresources");
  EXPECT_EQ(keyboardNoticeText(false, "/usr/local/share/deskwatch/terminals/gnome-terminal.txt"),
            "F10, F2, Alt-M; /usr/local/share/deskwatch/terminals/gnome-terminal.txt");
  EXPECT_EQ(keyboardNoticeText(false, ""), "Use F10, F2, Alt-M for Ctrl-Enter, Ctrl-Esc, Ctrl-M; see man deskmain");
  const std::string deep = "/opt/a/very/long/prefix/that/goes/on/and/on/share/deskwatch/terminals/urxvt.Xresources";
  EXPECT_EQ(keyboardNoticeText(false, deep), "Use F10, F2, Alt-M for Ctrl-Enter, Ctrl-Esc, Ctrl-M; see man deskmain");
}

// The build tree has no share/deskwatch/terminals: the notice points at the
// manual page.
TEST(KeyboardNotice, NotInstalledMeansNoPath) { EXPECT_EQ(installedTerminalSetup("kitty.conf"), ""); }

struct NoticeCase {
  bool terminalAnswers;
  const char* row25;
};

class KeyboardNoticeE2e : public ::testing::TestWithParam<NoticeCase> {};

// Shown under the first welcome screen when no extended keyboard answered,
// gone once the user goes on; never shown where one did.
TEST_P(KeyboardNoticeE2e, OnceOnLine25OfTheWelcomeScreen) {
  test::TempDir dir;
  test::PtyScreen::Options options;
  options.answerKittyQuery = GetParam().terminalAnswers;
  test::PtyScreen term(options);
  ASSERT_TRUE(term.start(DESKMAIN_PATH, {}, dir.path().string()));
  ASSERT_TRUE(term.waitForText(test::kWelcome, std::chrono::seconds(30))) << term.screenText();
  term.settle();
  EXPECT_EQ(term.rowText(25), GetParam().row25);
  EXPECT_EQ(term.rowText(24), "");
  term.sendKey(key::Enter);
  ASSERT_TRUE(term.waitForText("Assignment Tracker")) << term.screenText();
  term.sendKeys({key::Down, key::Down, key::Down, key::Down, key::Enter});  // Quit to DOS
  ASSERT_TRUE(term.waitFor([&] { return term.rowText(16).find(test::kWelcome) != std::string::npos; }))
      << term.screenText();
  term.settle();
  EXPECT_EQ(term.rowText(25), "");
  term.sendKey(key::Esc);
  EXPECT_EQ(term.waitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, KeyboardNoticeE2e,
    ::testing::Values(NoticeCase{true, ""},
                      NoticeCase{false, "Use F10, F2, Alt-M for Ctrl-Enter, Ctrl-Esc, Ctrl-M; see man deskmain"}),
    [](const ::testing::TestParamInfo<NoticeCase>& info) {
      return std::string(info.param.terminalAnswers ? "ExtendedKeys" : "PlainKeys");
    });

}  // namespace
}  // namespace dw
