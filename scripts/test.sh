#!/usr/bin/env bash
# Builds everything and runs every test: once in a normal build and once
# with AddressSanitizer and UndefinedBehaviorSanitizer.
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
"$src/scripts/deps.sh" test
jobs=$(nproc)
status=0
for kind in normal sanitize; do
  build=$src/build-test-$kind
  opt=OFF
  [ $kind = sanitize ] && opt=ON
  echo "== $kind build"
  cmake -S "$src" -B "$build" -DMIBO_SANITIZE=$opt >/dev/null
  cmake --build "$build" -j"$jobs"
  echo "== $kind tests"
  (cd "$build" && ctest --output-on-failure -j"$jobs") || status=1
done
exit $status
