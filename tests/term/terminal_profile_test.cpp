/*
 * Tests the terminal_profile choices: which colour depth to use, whether to probe the terminal for
 * 24-bit colour, which set-up file fits the terminal, and whether Ctrl keys will arrive
 * distinctly. The environment is injected as an EnvLookup, so no real variables are read.
 */
#include "platform/term/terminal_profile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace dw::term {
namespace {

EnvLookup fakeEnvironment(const std::map<std::string, std::string>& vars) {
  // The map is captured by value, so the returned pointers stay valid for as long as the lambda
  // lives. A missing name gives nullptr, as getenv does.
  return [vars](const char* name) -> const char* {
    const auto it = vars.find(name);
    return it == vars.end() ? nullptr : it->second.c_str();
  };
}

TEST(TerminalProfile, ColourDepthFromSettingEnvironmentAndAnswer) {
  struct Case {
    std::map<std::string, std::string> env;
    bool linuxConsole, directReply;
    ColourDepth depth;
    bool probe;
  } cases[] = {
      {{{"TERM", "xterm-256color"}}, false, false, ColourDepth::Indexed256, true},
      {{{"TERM", "xterm-256color"}}, false, true, ColourDepth::Direct, true},
      {{{"TERM", "xterm"}}, false, false, ColourDepth::Palette, true},
      {{{"TERM", "xterm-direct"}}, false, false, ColourDepth::Direct, false},
      {{{"TERM", "rxvt-unicode-256color"}}, false, false, ColourDepth::Indexed256, true},
      {{{"TERM", "xterm"}, {"COLORTERM", "truecolor"}}, false, false, ColourDepth::Direct, false},
      {{{"TERM", "xterm"}, {"COLORTERM", "yes"}}, false, false, ColourDepth::Palette, true},
      {{{"TERM", "linux"}, {"COLORTERM", "truecolor"}}, true, true, ColourDepth::Palette, false},
      {{{"TERM", "linux"}, {"DESK_PALETTE", "24bit"}}, true, false, ColourDepth::Direct, false},
      {{{"TERM", "xterm-256color"}, {"DESK_PALETTE", "terminal"}}, false, true, ColourDepth::Palette, false},
      {{{"TERM", "xterm"}, {"DESK_PALETTE", "256"}}, false, false, ColourDepth::Indexed256, false},
      {{{"TERM", "xterm-256color"}, {"DESK_PALETTE", "vga"}}, false, false, ColourDepth::Indexed256, true},
      {{}, false, false, ColourDepth::Palette, true},
  };
  for (const Case& c : cases) {
    const EnvLookup env = fakeEnvironment(c.env);
    SCOPED_TRACE(c.env.count("TERM") ? c.env.at("TERM") : "no TERM");
    EXPECT_EQ(chooseColourDepth(env, c.linuxConsole, c.directReply), c.depth);
    EXPECT_EQ(colourDepthNeedsProbe(env, c.linuxConsole), c.probe);
  }
}

TEST(TerminalProfile, SetUpFileFromTheEnvironment) {
  const std::pair<std::map<std::string, std::string>, const char*> cases[] = {
      {{{"TERM", "rxvt-unicode-256color"}}, "urxvt.Xresources"},
      {{{"TERM", "alacritty"}}, "alacritty.yml"},
      {{{"TERM", "xterm-256color"}, {"ALACRITTY_WINDOW_ID", "1"}}, "alacritty.yml"},
      {{{"TERM", "xterm-kitty"}}, "kitty.conf"},
      {{{"TERM", "xterm-256color"}, {"KONSOLE_VERSION", "221203"}}, "konsole.keytab"},
      {{{"TERM", "xterm-256color"}, {"VTE_VERSION", "7006"}}, "gnome-terminal.txt"},
      {{{"TERM", "tmux-256color"}, {"TMUX", "/tmp/t,1,0"}, {"VTE_VERSION", "7006"}}, "tmux.conf"},
      {{{"TERM", "xterm"}}, ""},
      {{{"TERM", "xterm"}, {"VTE_VERSION", ""}}, ""},
  };
  // An empty VTE_VERSION counts as absent, and TMUX takes precedence over VTE_VERSION.
  for (const auto& [vars, name] : cases) EXPECT_EQ(terminalSetupName(fakeEnvironment(vars)), name);
}

TEST(TerminalProfile, ControlKeysArriveWhereAnExtendedModeAnswered) {
  const EnvLookup plain = fakeEnvironment({{"TERM", "xterm"}});
  auto replies = [](int kitty, int modifyOtherKeys) {
    KeyDecoder::Replies r;
    r.kittyFlags = kitty;
    r.modifyOtherKeys = modifyOtherKeys;
    return r;
  };
  // -1 means the terminal gave no answer. Kitty flags 29 or modifyOtherKeys 2 are enough on their
  // own. Inside a TMUX session the result is false even when both answered.
  EXPECT_FALSE(controlKeysArrive(replies(-1, -1), plain));
  EXPECT_TRUE(controlKeysArrive(replies(29, -1), plain));
  EXPECT_FALSE(controlKeysArrive(replies(0, -1), plain));   // the push was refused
  EXPECT_FALSE(controlKeysArrive(replies(8, -1), plain));   // no disambiguation
  EXPECT_TRUE(controlKeysArrive(replies(-1, 2), plain));
  EXPECT_FALSE(controlKeysArrive(replies(-1, 1), plain));   // level 1 still sends ^M
  EXPECT_FALSE(controlKeysArrive(replies(29, 2), fakeEnvironment({{"TMUX", "/tmp/t,1,0"}})));
}

}  // namespace
}  // namespace dw::term
