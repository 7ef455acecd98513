#!/usr/bin/env bash
# Installs the build tree into a fresh prefix and builds examples/first_values.c against the
# installed library as an application would, once with pkg-config and once through
# find_package(Corvane) in a small CMake project, then runs both against the scripted equipment
# (run_examples.sh). The installed programs must find the installed libcorvane.so without
# LD_LIBRARY_PATH, and the prefix must hold the public header only.
#
#   install_test.sh BUILD_DIR SOURCE_DIR CORVANE_SECS C_COMPILER "C_FLAGS"
#
# C_FLAGS are the build's own (a library built with sanitizers needs programs built with them).
# The prefix is removed at the end when every check held.
set -euo pipefail

build=$1
source=$2
console=$3
cc=$4
cflags=$5
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/corvane-install.XXXXXX")"
prefix="$work/prefix"
status=1
trap 'if [ "$status" -eq 0 ]; then rm -rf "$work"; else echo "the prefix and the builds stay in $work"; fi' EXIT

fail() {
  echo "FAILED: $*"
  exit 1
}

cmake --install "$build" --prefix "$prefix" >"$work/install.out" || { cat "$work/install.out"; fail "cmake --install"; }

headers=$(cd "$prefix/include" && find . -type f | sort)
[ "$headers" = "./corvane/corvane.h" ] || fail "the prefix holds other headers than corvane/corvane.h: $headers"
pc=$(find "$prefix" -name corvane.pc)
[ -n "$pc" ] || fail "no corvane.pc in the prefix"
grep -qx "prefix=$prefix" "$pc" || fail "corvane.pc does not name the prefix: $(head -1 "$pc")"
[ -n "$(find "$prefix" -name CorvaneConfig.cmake)" ] || fail "no CMake package in the prefix"

# Each program must load the library of the prefix, not the build tree's.
uses_prefix() {
  local libraries
  libraries=$(env -u LD_LIBRARY_PATH ldd "$1")
  grep -qF "libcorvane.so.1 => $prefix/" <<<"$libraries" ||
    { echo "$libraries"; fail "$1 does not load libcorvane.so from $prefix"; }
}

# pkg-config, as the README shows it.
export PKG_CONFIG_PATH="$(dirname "$pc")"
# shellcheck disable=SC2086 # the flags are words
"$cc" $cflags -std=c11 "$source/examples/first_values.c" -o "$work/first_values_pc" \
  $(pkg-config --cflags --libs corvane) -Wl,-rpath,"$(pkg-config --variable=libdir corvane)" ||
  fail "first_values.c does not build with pkg-config"
uses_prefix "$work/first_values_pc"

# find_package(Corvane), in a project of its own.
mkdir "$work/app"
cp "$source/examples/first_values.c" "$work/app/"
cat >"$work/app/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(first_values_app LANGUAGES C)
find_package(Corvane 1.3 REQUIRED)
add_executable(first_values first_values.c)
target_link_libraries(first_values PRIVATE Corvane::corvane)
EOF
cmake -S "$work/app" -B "$work/app/build" -G Ninja -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="$cflags" \
  -DCMAKE_PREFIX_PATH="$prefix" >"$work/app.configure" 2>&1 || { cat "$work/app.configure"; fail "find_package(Corvane)"; }
cmake --build "$work/app/build" >"$work/app.build" 2>&1 || { cat "$work/app.build"; fail "the find_package project"; }
uses_prefix "$work/app/build/first_values"

bash "$here/run_examples.sh" "$console" "$work/first_values_pc" || fail "first_values built with pkg-config"
bash "$here/run_examples.sh" "$console" "$work/app/build/first_values" || fail "first_values built with find_package"
status=0
