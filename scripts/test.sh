#!/usr/bin/env bash
# Builds everything and runs every test, twice: built by GCC, and built by
# clang with AddressSanitizer and UndefinedBehaviorSanitizer, warnings as
# errors in both. Then the web page, built once with Emscripten, in
# Chromium against the GCC build's mibo-script. The build folders lie
# outside the source tree, under $MIBO_BUILD_ROOT (default ~/.cache/mibo).
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
"$src/scripts/deps.sh" test
root=${MIBO_BUILD_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/mibo}
jobs=${MIBO_JOBS:-$(nproc)}
status=0
for kind in gcc clang-sanitize; do
  build=$root/test-$kind
  case $kind in
    gcc) opts=(-DCMAKE_CXX_COMPILER=g++ -DMIBO_SANITIZE=OFF) ;;
    clang-sanitize) opts=(-DCMAKE_CXX_COMPILER=clang++ -DMIBO_SANITIZE=ON) ;;
  esac
  echo "== $kind build in $build"
  cmake -S "$src" -B "$build" -DMIBO_WERROR=ON "${opts[@]}" >/dev/null
  cmake --build "$build" -j"$jobs"
  echo "== $kind tests"
  (cd "$build" && ctest --output-on-failure -j"$jobs") || status=1
done

echo "== web build in $root/web"
if MIBO_BUILD_ROOT=$root MIBO_JOBS=$jobs "$src/scripts/web.sh"; then
  echo "== web page in Chromium"
  "$src/tests/web/run.sh" "$root/web/site" "$root/test-gcc/mibo-script" "$root/web-e2e" || status=1
else
  echo "FAIL: the web build"
  status=1
fi
exit $status
