#!/bin/sh
# The manual pages pass mandoc's lint with no warning (skipped, 77, where
# mandoc is not installed).
#
# usage: check_man_pages.sh DOCS_DIR
set -eu
command -v mandoc >/dev/null 2>&1 || { echo "mandoc not installed: skipped"; exit 77; }
cd "$1"
out=$(mandoc -T lint -W warning deskmain.1 deskprnt.1 deskmove.1 deskwatch.5 2>&1) || true
if [ -n "$out" ]; then
  echo "$out" >&2
  echo "FAIL: mandoc -T lint reports the above" >&2
  exit 1
fi
echo "manual pages lint clean"
