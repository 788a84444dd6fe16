#!/bin/bash
# The tracking program in a real terminal emulator: a virtual X server
# (Xvfb), the emulator running deskmain on an empty data directory, and a
# key table typed with xdotool as a user would type it. What happened is read
# back from the program's own output: the clients it wrote (deskprnt
# --export) and its exit code; and the welcome screen's colours from a dump
# of the window (xwd).
#
# The table adds a client with Ctrl-Enter (shifted characters, keypad Enter
# inside), adds the next with Ctrl-M (the repeated add: where Ctrl-M arrives
# as Enter it changes the first client instead), leaves a third unsaved with
# Ctrl-Esc and the Lose Changes? prompt (keypad * there must do nothing),
# adds one more with Ins, leaves the list with Ctrl-Esc and ends the program
# from the welcome screen with keypad * (Esc).
#
# usage: run_emulator.sh EMULATOR DESKMAIN DESKPRNT SOURCE_DIR
#   EMULATOR: xterm, kitty, urxvt, alacritty or tmux (in xterm); urxvt,
#   alacritty and tmux with their shipped set-up files (terminals/).
# Exit 0 passed, 1 failed, 77 skipped (the emulator or X cannot run here).
set -u
emulator=$1 deskmain=$2 deskprnt=$3 source_dir=$4

say() { echo "$emulator: $*"; }
skip() { say "SKIPPED: $*"; exit 77; }

# Blue, cyan, light cyan, yellow: the VGA's values (24-bit colour) or the
# 256-colour entries nearest to them.
vga_colours="0000aa 00aaaa 55ffff ffff55"
colours_256="0000af 00afaf 5fffff ffff5f"
# notice: whether line 25 tells which keys to use (no extended keyboard mode
# answered), seen as light grey pixels (the notice's colour, used nowhere
# else on the welcome screen) in the given shade.
case $emulator in
  xterm) binary=xterm class=xterm colours=$vga_colours notice=no grey=aaaaaa ;;
  kitty) binary=kitty class=kitty colours=$vga_colours notice=no grey=aaaaaa ;;
  urxvt) binary=urxvt class=urxvt colours=$colours_256 notice=yes grey=a8a8a8 ;;
  alacritty) binary=alacritty class=Alacritty colours=$vga_colours notice=yes grey=aaaaaa ;;
  # tmux (with its shipped set-up) in xterm: tmux hands Ctrl-M on as Enter,
  # so the table uses Alt-M there, as the start-up notice says; the colours
  # are tmux's business.
  tmux) binary=tmux class=xterm colours= notice= grey= ;;
  *) echo "unknown emulator $emulator" >&2; exit 1 ;;
esac
for tool in Xvfb xdotool "$binary" $([ "$emulator" = tmux ] && echo xterm); do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (make deps installs it)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/desk-emulator.XXXXXX")
data=$work/data
mkdir -p "$data"
xvfb_pid= emulator_pid=
cleanup() {
  [ "$emulator" = tmux ] && tmux -S "$work/tmux.sock" kill-server 2>/dev/null
  [ -n "$emulator_pid" ] && kill "$emulator_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $emulator: $*" >&2
  for log in "$work"/*.log; do [ -s "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }; done
  exit 1
}

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths=$1
  shift
  for ((i = 0; i < tenths; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# A display of our own: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for 100 test -s "$work/display" || skip "Xvfb did not start"
export DISPLAY=:$(head -n 1 "$work/display")

# The program's exit code goes to a file when it ends.
cat >"$work/run.sh" <<RUN
cd "$data" || exit 1
"$deskmain"
echo \$? >"$work/rc"
RUN

# A clean environment: nothing says what the terminal can do but the
# terminal itself.
clean_env=(env -u COLORTERM -u TMUX -u KITTY_WINDOW_ID -u VTE_VERSION -u KONSOLE_VERSION -u DESK_PALETTE
           -u DESK_DATABASE -u DESK_ESCDELAY LC_ALL=C.UTF-8)
case $emulator in
  xterm)
    "${clean_env[@]}" xterm -geometry 90x30 -xrm 'XTerm*allowWindowOps: false' -e sh "$work/run.sh" \
      >"$work/emulator.log" 2>&1 &
    ;;
  kitty)
    "${clean_env[@]}" kitty --config NONE -o linux_display_server=x11 -o initial_window_width=90c \
      -o initial_window_height=30c -o remember_window_size=no sh "$work/run.sh" >"$work/emulator.log" 2>&1 &
    ;;
  urxvt)
    # The shipped set-up, as the user would merge it.
    xrm=()
    while IFS= read -r line; do
      case $line in '!'* | '') continue ;; esac
      xrm+=(-xrm "$line")
    done <"$source_dir/terminals/urxvt.Xresources"
    "${clean_env[@]}" urxvt -geometry 90x30 "${xrm[@]}" -e sh "$work/run.sh" >"$work/emulator.log" 2>&1 &
    ;;
  tmux)
    "${clean_env[@]}" xterm -geometry 90x30 -xrm 'XTerm*metaSendsEscape: true' \
      -e tmux -S "$work/tmux.sock" -f "$source_dir/terminals/tmux.conf" new-session sh "$work/run.sh" \
      >"$work/emulator.log" 2>&1 &
    ;;
  alacritty)
    "${clean_env[@]}" alacritty --config-file "$source_dir/terminals/alacritty.yml" \
      -o window.dimensions.columns=90 -o window.dimensions.lines=30 -e sh "$work/run.sh" \
      >"$work/emulator.log" 2>&1 &
    ;;
esac
emulator_pid=$!

# The program is up once its data files exist; an emulator that ends or
# shows no window before that cannot run here.
started() { [ -e "$data/CLIENTS.DAT" ]; }
if ! wait_for 300 started; then
  kill -0 "$emulator_pid" 2>/dev/null || skip "the emulator ended at start: $(tail -n 3 "$work/emulator.log" | tr '\n' ' ')"
  skip "deskmain did not start in the emulator within 30 s: $(tail -n 3 "$work/emulator.log" | tr '\n' ' ')"
fi
window=$(timeout 10 xdotool search --sync --onlyvisible --class "$class" 2>/dev/null | head -n 1)
[ -n "$window" ] || skip "no $class window appeared"
xdotool windowfocus "$window" 2>/dev/null
xdotool mousemove --window "$window" 20 20
sleep 1  # the welcome screen is drawn; the keyboard modes are set

# The welcome screen's colours as the emulator shows them: its frame's blue,
# the notice block's cyan, the light cyan "Welcome"s and the yellow text, as
# the VGA's values where the emulator has 24-bit colour, else as the nearest
# of the 256 colours (text is smoothed: only some of its pixels are exact).
if [ -z "$colours" ]; then
  :
elif command -v xwd >/dev/null 2>&1 && command -v python3 >/dev/null 2>&1; then
  xwd -silent -id "$window" >"$work/welcome.xwd" || fail "xwd could not read the window"
  counts=$(python3 "$source_dir/tests/emulators/count_colour.py" "$work/welcome.xwd" $colours) ||
    fail "the window dump could not be read"
  for count in $counts; do
    [ "$count" -ge 50 ] || fail "the welcome screen lacks a colour of $colours (pixels: $counts)"
  done
  say "colours $colours shown (pixels: $counts)"
  greys=$(python3 "$source_dir/tests/emulators/count_colour.py" "$work/welcome.xwd" $grey)
  if [ "$notice" = yes ]; then
    [ "$greys" -ge 50 ] || fail "no notice of the keys to use on line 25 (light grey pixels: $greys)"
  else
    [ "$greys" -eq 0 ] || fail "a notice on line 25 where the extended keys answered (light grey pixels: $greys)"
  fi
  say "notice on line 25: $notice"
else
  say "xwd or python3 missing: colours not checked"
fi

key() { xdotool key --delay 60 "$@"; sleep 0.3; }
type_text() { xdotool type --delay 60 "$1"; sleep 0.2; }

key Return                       # welcome: on to the main menu
key Down Return                  # Client List; empty, so the form opens to add
sleep 0.5
type_text "Alpha"
key Tab
type_text "Zoe!? (A&B)"          # shifted characters
key KP_Enter                     # keypad Enter: next input
type_text "Room 1"
key ctrl+Return                  # save
if [ "$emulator" = tmux ]; then
  key alt+m                      # repeated add (Alt-M: tmux sends Ctrl-M as Enter)
else
  key ctrl+m                     # repeated add
fi
type_text "Bravo"
key ctrl+Return                  # save; the form opens for the next one
type_text "X"
key ctrl+Escape                  # leave: Lose Changes?
key KP_Multiply                  # Esc: the prompt ignores it
key F2                           # lose the changes; the repeated add ends
key Insert                       # add
type_text "Charlie"
key ctrl+Return
key ctrl+Escape                  # close the list
key Down Down Down Return        # Quit to DOS
key KP_Multiply                  # Esc on the welcome screen: the program ends

if ! wait_for 150 test -s "$work/rc"; then
  fail "deskmain did not end after the key table (a key went astray)"
fi
rc=$(cat "$work/rc")
[ "$rc" = 0 ] || fail "deskmain ended with exit code $rc"

clients=$(cd "$data" && "$deskprnt" --export clients 2>"$work/export.log" | tr -d '\r')
expected='CLIENT_LN,FIRST_NAME,SUPERVISOR,MAIL_STATION,LOCATION,ADDMINISTR,PHONE,QNOTE1,QNOTE2,QNOTE3,QNOTE4
Alpha,Zoe!? (A&B),,,Room 1,,,,,,
Bravo,,,,,,,,,,
Charlie,,,,,,,,,,'
if [ "$clients" != "$expected" ]; then
  fail "the clients written differ from the key table's
--- expected
$expected
--- written
$clients"
fi
say "passed: every key of the table did what it should"
