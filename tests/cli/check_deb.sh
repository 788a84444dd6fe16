#!/bin/sh
# The Debian package that `make deb` builds: CPack on a built tree, then the
# package's control fields and contents. Skipped (77) where dpkg-dev is
# missing, since CPack needs dpkg-shlibdeps for the dependencies.
#
# usage: check_deb.sh BUILD_DIR
set -eu
build=$1
command -v dpkg-shlibdeps >/dev/null 2>&1 || { echo "dpkg-shlibdeps not installed: skipped"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/desk-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT

cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack" >&2
  exit 1
}
set -- "$work"/deskwatch_*.deb
[ -f "$1" ] || { echo "FAIL: no deskwatch_*.deb made" >&2; exit 1; }
deb=$1
status=0
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for f in ./usr/bin/deskmain ./usr/bin/deskprnt ./usr/bin/deskmove ./usr/share/deskwatch/DESK.HLP \
         ./usr/share/deskwatch/terminals/kitty.conf ./usr/share/deskwatch/terminals/tmux.conf \
         ./usr/share/deskwatch/terminals/urxvt.Xresources ./usr/share/deskwatch/terminals/gnome-terminal.txt \
         ./usr/share/man/man1/deskmain.1.gz ./usr/share/man/man1/deskprnt.1.gz ./usr/share/man/man1/deskmove.1.gz \
         ./usr/share/man/man5/deskwatch.5.gz ./usr/share/doc/deskwatch/copyright; do
  echo "$contents" | grep -qx "$f" || { echo "FAIL: $f is not in the package" >&2; status=1; }
done
[ "$(dpkg-deb -f "$deb" Package)" = deskwatch ] || { echo "FAIL: package name" >&2; status=1; }
depends=$(dpkg-deb -f "$deb" Depends)
echo "$depends" | grep -q 'libsqlite3-0' || { echo "FAIL: Depends lacks libsqlite3-0: $depends" >&2; status=1; }
echo "$depends" | grep -Eq 'gtest|benchmark|vterm' && { echo "FAIL: Depends names a test library: $depends" >&2; status=1; }
dpkg-deb -c "$deb" | awk '$1 ~ /^-/ && $NF ~ /^\.\/usr\/bin\// && $1 != "-rwxr-xr-x" {bad=1} END {exit bad}' ||
  { echo "FAIL: a program is not mode 755" >&2; status=1; }
# The programs as Debian's hardening checks see them: relocations read-only
# and bound at start, checked buffer functions, a stack protector.
if command -v readelf >/dev/null 2>&1; then
  dpkg-deb -x "$deb" "$work/root"
  for p in deskmain deskprnt deskmove; do
    bin=$work/root/usr/bin/$p
    readelf -lW "$bin" | grep -q GNU_RELRO || { echo "FAIL: $p has no RELRO segment" >&2; status=1; }
    readelf -dW "$bin" | grep -Eq 'BIND_NOW|FLAGS_1.*NOW' || { echo "FAIL: $p is not bound at start (-z now)" >&2; status=1; }
    syms=$(readelf -sW --dyn-syms "$bin")
    echo "$syms" | grep -Eq '__[a-z_]+_chk(@|$| )' || { echo "FAIL: $p calls no checked (fortified) functions" >&2; status=1; }
    echo "$syms" | grep -q '__stack_chk_fail' || { echo "FAIL: $p has no stack protector" >&2; status=1; }
  done
fi
[ $status -eq 0 ] && echo "$(basename "$deb"): contents and dependencies as expected"
exit $status
