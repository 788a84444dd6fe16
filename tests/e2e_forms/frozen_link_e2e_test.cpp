// The real tracking program behind a link that goes silent during a list
// key and during a save: line 25 says the station waits for the database
// server, Esc gives the key up (the keys typed meanwhile are dropped, not
// carried out), the list stays as it was, the form keeps the change typed,
// and work goes on once the link is back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/engine/engine_choice.h"
#include "platform/date.h"
#include "platform/error.h"
#include "platform/keys.h"
#include "tests/engine/engine_choice.h"
#include "tests/engine/track_io.h"
#include "tests/support/deskmain_screens.h"
#include "tests/support/e2e_engines.h"
#include "tests/support/link_proxy.h"
#include "tests/support/pty_screen.h"
#include "tests/support/temp_dir.h"

namespace dw {
namespace {

using test::onScreen;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(FrozenLinkE2e, AListKeyAndASaveWaitingForASilentServerAreGivenUpWithEsc) {
  test::EngineChoice choice(test::Engine::Database);
  if (!test::engineUsable(choice)) return;
  {
    // Two pages of open problems, 1 to 30 July 1994.
    test::TrackIo t("TRACK.DAT");
    ASSERT_TRUE(t.file.create()) << errorText();
    ASSERT_TRUE(t.file.open());
    for (int day = 1; day <= 30; ++day) ASSERT_TRUE(t.add(test::assignment(dayNumber(1994, 7, day), day)));
  }
  test::LinkProxy proxy(test::tcpPort());
  ASSERT_NE(proxy.port(), 0);
  ::setenv(engine::kDatabaseVariable, test::conninfoThrough(proxy.port(), choice).c_str(), 1);

  test::TempDir dir;
  test::PtyScreen a;
  ASSERT_TRUE(a.start(DESKMAIN_PATH, {}, dir.str()));
  ASSERT_TRUE(test::reachMainMenu(a));
  a.sendKey(key::Enter);  // Manage Assignments
  ASSERT_TRUE(a.waitForText("Show Open Problems")) << a.screenText();
  a.sendKey(key::Enter);
  ASSERT_TRUE(a.waitForText(" 7/01/94")) << a.screenText();
  a.settle();  // the whole page drawn, not just its first row
  const std::string page = a.screenText();

  proxy.freeze();
  a.sendKey(key::PgDn);
  ASSERT_TRUE(a.waitForText("Waiting for the database server...", 5s)) << a.screenText();
  // Typed during the wait that is given up, the locator's digit is dropped.
  a.sendKeys({'9', key::Esc});
  ASSERT_TRUE(a.waitFor([&] { return !onScreen(a, "Waiting for the database server..."); }, 5s)) << a.screenText();
  a.settle();
  EXPECT_EQ(a.screenText(), page);
  proxy.thaw();

  // The next key connects anew and is carried out.
  a.sendKey(key::PgDn);
  ASSERT_TRUE(a.waitForText(" 7/30/94")) << a.screenText();

  // A save into a silent link, given up: the form stays with the change
  // typed and says why; saved again once the link is back.
  a.sendKeys({key::CtrlPgDn});  // the bar on 7/30/94
  a.sendKey(key::Enter);
  ASSERT_TRUE(a.waitForText("Record will be Changed")) << a.screenText();
  ASSERT_TRUE(a.waitForText("DOC No.:   30")) << a.screenText();
  a.sendKeys({key::Enter, '7'});  // the priority
  proxy.freeze();
  a.sendKey(key::F10);
  // The save waits for its hold: from here that looks like waiting for
  // another station's, and line 25 says so; Esc gives it up all the same.
  ASSERT_TRUE(a.waitForText("Waiting for another station...", 5s)) << a.screenText();
  a.sendKey(key::Esc);
  ASSERT_TRUE(a.waitForText("DATABASE SERVER NOT ANSWERING", 5s)) << a.screenText();
  EXPECT_TRUE(onScreen(a, "Priority:  7")) << a.screenText();  // the form, with the change
  proxy.thaw();
  a.sendKey(key::F10);
  ASSERT_TRUE(a.waitFor([&] { return !onScreen(a, "Priority:"); })) << a.screenText();
  a.sendKey(key::CtrlEsc);
  ASSERT_TRUE(a.waitFor([&] { return !onScreen(a, " 7/30/94"); })) << a.screenText();
  EXPECT_FALSE(fs::exists(dir / "ERROR.LOG"));
  ::setenv(engine::kDatabaseVariable, choice.conninfo().c_str(), 1);
  test::TrackIo t("TRACK.DAT");
  ASSERT_TRUE(t.file.open());
  ASSERT_TRUE(t.get(30));
  EXPECT_EQ(t.rec.PRIORITY, 7);
}

}  // namespace
}  // namespace dw
