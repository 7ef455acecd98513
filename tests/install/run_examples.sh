#!/usr/bin/env bash
# Runs the example programs against the scripted equipment of this folder (a corvane-secs
# console listening on a free 127.0.0.1 port) and checks what they print:
# first_values every value of the three lot reports and the alarm, once each and in order, and
# remote_command the reply status of one S2F41, which the equipment must receive exactly once.
#
#   run_examples.sh CORVANE_SECS FIRST_VALUES [REMOTE_COMMAND]
#
# The programs run without LD_LIBRARY_PATH, in a fresh working directory, and are given the
# project's own default host and device id ("localhost", 1), so that only the port moves the
# link and the equipment sees one connection. The equipment is stopped by its process id
# whatever happens. Exit code 0 when every check held.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
# Absolute paths: the programs run in a working directory of their own.
console=$(realpath "$1")
first_values=$(realpath "$2")
remote_command=${3:+$(realpath "$3")}
work="$(mktemp -d "${TMPDIR:-/tmp}/corvane-examples.XXXXXX")"
equipment=
status=1

cleanup() {
  if [ -n "$equipment" ]; then
    kill -TERM "$equipment" 2>/dev/null || true
    wait "$equipment" 2>/dev/null || true
  fi
  if [ "$status" -eq 0 ]; then rm -rf "$work"; else echo "the programs' output and the equipment's stay in $work"; fi
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*"
  exit 1
}

"$console" --passive 0 --t3 10 --reply "$here/equipment_replies.sml" \
  --script "$here/equipment_script.sml" --stay </dev/null >"$work/equipment.out" 2>&1 &
equipment=$!
port=
for _ in $(seq 1 300); do
  port=$(grep -m1 -oE 'listening on port [0-9]+' "$work/equipment.out" | grep -oE '[0-9]+$' || true)
  [ -n "$port" ] && break
  kill -0 "$equipment" 2>/dev/null || break
  sleep 0.1
done
[ -n "$port" ] || { cat "$work/equipment.out"; fail "the equipment did not start"; }

# Runs PROGRAM ARGS... in the working directory with a deadline; its output goes to NAME.out.
run() {
  local name=$1
  shift
  (cd "$work" && env -u LD_LIBRARY_PATH TMPDIR="$work" timeout 180 "$@") >"$work/$name.out" 2>"$work/$name.err"
}

# Every value once, in the order the equipment sent it; the JSON texts' timestamps vary.
run first_values "$first_values" localhost "$port" 1 --model "$here/example_model.json" --count 28 ||
  { rc=$?; cat "$work/first_values.err"; fail "first_values ended with $rc"; }
grep '^gemhost/' "$work/first_values.out" | sed -E 's/"timestamp":"[^"]*"/"timestamp":T/' >"$work/first_values.values"
diff -u "$here/first_values.expected" "$work/first_values.values" || fail "first_values printed other values"
grep -q '^OPERATIONAL: .*Port:'"$port"' Device ID:1' "$work/first_values.err" ||
  { cat "$work/first_values.err"; fail "first_values did not report OPERATIONAL on port $port"; }
echo "first_values: all 28 values, in order"

if [ -n "$remote_command" ]; then
  run remote_command "$remote_command" localhost "$port" 1 START PPID=RECIPE-A 'NOTE=say "hi" \ bye' ||
    { rc=$?; cat "$work/remote_command.err"; fail "remote_command ended with $rc"; }
  grep -qx 'S2F41 START: reply status 0 (the equipment replied)' "$work/remote_command.out" ||
    { cat "$work/remote_command.out"; fail "remote_command printed no reply status 0"; }
  # The parameters reach the wire as given, quotes and backslash included, in one S2F41.
  commands=$(grep -cE 'received \[[0-9A-F]+\] S2F41 W' "$work/equipment.out" || true)
  [ "$commands" -eq 1 ] || fail "the equipment received $commands remote commands, not 1"
  grep -qF '<A "say \"hi\" \\ bye">' "$work/equipment.out" || fail "the NOTE parameter did not arrive as given"
  echo "remote_command: one S2F41 START, reply status 0"
fi
status=0
