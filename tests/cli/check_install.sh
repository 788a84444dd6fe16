#!/bin/sh
# The installed layout: `cmake --install` of a built tree into a staging
# directory holds the two programs, the help file, the manual pages and the
# copyright, the terminal set-up files, and the installed programs run from any directory.
#
# usage: check_install.sh BUILD_DIR
set -eu
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/desk-install.XXXXXX")
trap 'rm -rf "$work"' EXIT

DESTDIR=$work/stage cmake --install "$build" --prefix /opt/desk >"$work/install.log" 2>&1 || {
  cat "$work/install.log" >&2
  echo "FAIL: cmake --install" >&2
  exit 1
}
root=$work/stage/opt/desk
status=0
for f in bin/deskmain bin/deskprnt bin/deskmove share/deskwatch/DESK.HLP \
         share/deskwatch/terminals/urxvt.Xresources share/deskwatch/terminals/alacritty.yml \
         share/deskwatch/terminals/alacritty.toml share/deskwatch/terminals/kitty.conf \
         share/deskwatch/terminals/konsole.keytab share/deskwatch/terminals/gnome-terminal.txt \
         share/deskwatch/terminals/tmux.conf \
         share/man/man1/deskmain.1.gz share/man/man1/deskprnt.1.gz share/man/man1/deskmove.1.gz \
         share/man/man5/deskwatch.5.gz \
         share/doc/deskwatch/copyright share/doc/deskwatch/changelog.gz; do
  [ -f "$root/$f" ] || { echo "FAIL: $f is not installed" >&2; status=1; }
done
for p in deskmain deskprnt deskmove; do
  [ -x "$root/bin/$p" ] || { echo "FAIL: bin/$p is not executable" >&2; status=1; }
done
cmp -s "$root/share/deskwatch/DESK.HLP" "$(dirname "$0")/../../help/DESK.HLP" ||
  { echo "FAIL: the installed DESK.HLP differs from help/DESK.HLP" >&2; status=1; }
gzip -t "$root/share/man/man1/deskmain.1.gz" || status=1
(cd / && "$root/bin/deskprnt" --version) | grep -q '^deskprnt [0-9]' || { echo "FAIL: installed deskprnt" >&2; status=1; }
(cd / && "$root/bin/deskmain" --version) | grep -q '^deskmain [0-9]' || { echo "FAIL: installed deskmain" >&2; status=1; }
[ $status -eq 0 ] && echo "installed layout complete"
exit $status
