#!/usr/bin/env bash
# Configures a copy of the checkout (configure only, no build) placed where
# the build's own folder names and regular expressions could mislead it: under
# folders named tools and fuzz, with "+" in the path.
#   test_configure_path.sh SOURCE_DIR WORK_DIR [cmake options...]
set -euo pipefail

source=$1
work=$2
shift 2
root="$work/tools/c++/fuzz"
checkout="$root/vxqb"
rm -rf "$work"
mkdir -p "$checkout"
for entry in CMakeLists.txt cmake src platform resources demo tests bench fuzz tools; do
  cp -R "$source/$entry" "$checkout/"
done
if ! out=$(cmake -S "$checkout" -B "$root/build" -G Ninja "$@" 2>&1); then
  echo "FAIL: the checkout at $checkout does not configure:"
  echo "$out" | tail -20
  exit 1
fi
# Every area is still in the installed pack.
exports=$(cat "$root/build/CMakeFiles/Export/"*/vxqbTargets.cmake 2>/dev/null || true)
for target in vxqb_platform vxqb_core vxqb_dialects vxqb_dialect_sqlite vxqb_model vxqb_editor vxqb_transformer \
  vxqbwidgets_builder; do
  if [[ $exports != *"add_library(vxqb::$target "* ]]; then
    echo "FAIL: $target is not in the export set"
    exit 1
  fi
done
rm -rf "$work"
echo "configured under $checkout"
