#!/bin/sh
# A product build sees none of the test libraries: pkg-config and CMake are
# shown every package of this machine except GoogleTest, Google Benchmark and
# libvterm. With -DBUILD_TESTING=OFF the configure must succeed and the report
# program must build and run; with the tests on, the same configure must fail
# (which shows the libraries really are out of sight). Only deskprnt is
# built: it links every layer but the tracking program's own, which keeps
# the check to a minute or two.
#
# usage: check_product_build.sh SOURCE_DIR GENERATOR C_COMPILER CXX_COMPILER [LAUNCHER]
set -eu
src=$1 generator=$2 cc=$3 cxx=$4 launcher=${5:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/desk-product.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir "$work/pc"
for dir in $(pkg-config --variable pc_path pkg-config | tr : ' '); do
  [ -d "$dir" ] || continue
  for pc in "$dir"/*.pc; do
    [ -e "$pc" ] || continue
    name=$(basename "$pc" .pc)
    case $name in vterm | gtest* | gmock* | benchmark*) continue ;; esac
    [ -e "$work/pc/$name.pc" ] || ln -s "$pc" "$work/pc/$name.pc"
  done
done
PKG_CONFIG_LIBDIR=$work/pc
export PKG_CONFIG_LIBDIR
unset PKG_CONFIG_PATH || true
if pkg-config --exists vterm; then
  echo "FAIL: pkg-config still finds vterm" >&2
  exit 1
fi

configure() {
  cmake -S "$src" -B "$1" -G "$generator" \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    ${launcher:+-DCMAKE_CXX_COMPILER_LAUNCHER="$launcher"} \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_GMock=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON "$2"
}

if configure "$work/with-tests" -DBUILD_TESTING=ON >"$work/with-tests.log" 2>&1; then
  echo "FAIL: a configure with the tests succeeded although their libraries are hidden" >&2
  exit 1
fi

if ! configure "$work/product" -DBUILD_TESTING=OFF >"$work/product.log" 2>&1; then
  echo "FAIL: the product build does not configure without the test libraries:" >&2
  cat "$work/product.log" >&2
  exit 1
fi
targets=$(cmake --build "$work/product" --target help)
for t in deskmain deskprnt; do
  echo "$targets" | grep -q "$t" || { echo "FAIL: no target $t" >&2; exit 1; }
done
if echo "$targets" | grep -q "test_"; then
  echo "FAIL: the product build has test programs" >&2
  exit 1
fi
cmake --build "$work/product" --target deskprnt >"$work/build.log" 2>&1 || {
  tail -40 "$work/build.log" >&2
  echo "FAIL: deskprnt does not build" >&2
  exit 1
}
"$work/product/deskprnt" --version | grep -q '^deskprnt [0-9]' || { echo "FAIL: deskprnt --version" >&2; exit 1; }
echo "product build configured without test libraries; deskprnt built and ran"
