#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything and runs every test: built by GCC, and built by clang
# with AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors
# in both; the web page built once with Emscripten. The GoogleTest suites,
# the scenarios and the fuzzers' short runs run in both builds; the window
# program under Xvfb, the installed game and the page in Chromium once, in
# the GCC build (CTest labels window, desktop and web), side by side with
# the rest. The build folders lie outside the source tree, under
# $MIBO_BUILD_ROOT (default ~/.cache/mibo).
#
#   scripts/test.sh            everything
#   scripts/test.sh --quick    the GCC build's unit and scenario tests only
set -eu
quick=no
case ${1:-} in
  --quick) quick=yes ;;
  '') ;;
  *) echo "usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
esac
src=$(cd "$(dirname "$0")/.." && pwd)
"$src/scripts/deps.sh" test
root=${MIBO_BUILD_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/mibo}
jobs=${MIBO_JOBS:-$(nproc)}
status=0

configure() {  # KIND EXTRA_CMAKE_OPTIONS...
  local kind=$1
  shift
  local build=$root/test-$kind opts
  case $kind in
    gcc) opts=(-DCMAKE_CXX_COMPILER=g++ -DMIBO_SANITIZE=OFF) ;;
    clang-sanitize) opts=(-DCMAKE_CXX_COMPILER=clang++ -DMIBO_SANITIZE=ON) ;;
  esac
  echo "== $kind build in $build"
  cmake -S "$src" -B "$build" -DMIBO_WERROR=ON "${opts[@]}" "$@" >/dev/null
  cmake --build "$build" -j"$jobs"
}

if [ "$quick" = yes ]; then
  configure gcc -DMIBO_WEB_SITE=
  echo "== gcc: unit and scenario tests"
  (cd "$root/test-gcc" && ctest --output-on-failure -j"$jobs" -L 'unit|scenario') || status=1
  exit $status
fi

web_site=
echo "== web build in $root/web"
if MIBO_BUILD_ROOT=$root MIBO_JOBS=$jobs "$src/scripts/web.sh"; then
  web_site=$root/web/site
else
  echo "FAIL: the web build"
  status=1
fi
configure gcc -DMIBO_WEB_SITE="$web_site"
configure clang-sanitize -DMIBO_WEB_SITE=

# The sanitized build's tests need the processors; the GCC build's window,
# desktop and web tests mostly wait on the real clock, so they run beside
# its other tests with a job or two more.
echo "== clang-sanitize tests (all but window, desktop and web)"
(cd "$root/test-clang-sanitize" && ctest --output-on-failure -j"$jobs" -LE 'window|desktop|web') || status=1
echo "== gcc tests (all)"
(cd "$root/test-gcc" && ctest --output-on-failure -j$((jobs + 3))) || status=1
exit $status
