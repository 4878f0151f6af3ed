#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A bare `cmake -S SOURCE -B x` and a build, as a distribution's build runs them: no preset, no
# options. GoogleTest, Google Benchmark and Qt Test are made unfindable, and Xvfb, openbox and
# xdotool are left off PATH; the program must still configure and build, with no test in it.
set -uo pipefail
src=${1:?usage: test_BareCmake.sh SOURCE}
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrun-bare.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A PATH of everything in /usr/bin and /bin but the three tools.
mkdir "$work/path"
for f in /usr/local/bin/* /usr/bin/* /bin/*; do
    name=${f##*/}
    case "$name" in Xvfb | openbox | xdotool) continue ;; esac
    [ -e "$work/path/$name" ] || ln -s "$f" "$work/path/$name"
done
export PATH=$work/path
for tool in Xvfb openbox xdotool; do
    ! command -v "$tool" >/dev/null || fail "$tool is still on PATH"
done

generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
env -u CMAKE_BUILD_TYPE cmake -S "$src" -B "$work/x" "${generator[@]}" \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Test=ON >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log" >&2; fail "configure failed"; }
grep -q '^KESTRUN_TESTS:BOOL=OFF' "$work/x/CMakeCache.txt" || fail "tests are on by default"
grep -q '^KESTRUN_BENCH:BOOL=OFF' "$work/x/CMakeCache.txt" || fail "benchmarks are on by default"
grep -q '^KESTRUN_WERROR:BOOL=OFF' "$work/x/CMakeCache.txt" || fail "warnings are errors by default"

cmake --build "$work/x" -j "${KESTRUN_JOBS:-2}" >"$work/build.log" 2>&1 ||
    { tail -n 50 "$work/build.log" >&2; fail "build failed"; }
[ -x "$work/x/bin/kestrun" ] || fail "no program built"
for t in unit_test_Struct widget_test_about bench_Model; do
    [ ! -e "$work/x/bin/$t" ] || fail "$t built without being asked for"
done
"$work/x/bin/kestrun" --version | grep -q '^kestrun [0-9]' || fail "the program does not run: $("$work/x/bin/kestrun" --version 2>&1)"
echo "bare cmake: configured and built the program without the test tools"
