#!/usr/bin/env bash
# Runs the example programs against scripted equipments of this folder (corvane-secs consoles
# listening on free 127.0.0.1 ports) and checks what they print:
# first_values every value of the three lot reports and the alarm, once each and in order,
# remote_command the reply status of one S2F41, which the equipment must receive exactly once,
# and characterize the model of an equipment that answers every question of a characterization.
#
#   run_examples.sh CORVANE_SECS FIRST_VALUES [REMOTE_COMMAND CHARACTERIZE]
#
# The programs run without LD_LIBRARY_PATH, in a fresh working directory, and are given the
# project's own default host and device id ("localhost", 1), so that only the port moves the
# link and the equipment sees one connection. The equipments are stopped by their process ids
# whatever happens. Exit code 0 when every check held.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
# Absolute paths: the programs run in a working directory of their own.
console=$(realpath "$1")
first_values=$(realpath "$2")
remote_command=${3:+$(realpath "$3")}
characterize=${4:+$(realpath "$4")}
work="$(mktemp -d "${TMPDIR:-/tmp}/corvane-examples.XXXXXX")"
equipments=()
status=1

cleanup() {
  for pid in "${equipments[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  if [ "$status" -eq 0 ]; then rm -rf "$work"; else echo "the programs' output and the equipments' stay in $work"; fi
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*"
  exit 1
}

# Starts an equipment that prints to NAME.out with the console options ARGS... and sets `port`
# to the port it listens on.
start_equipment() {
  local name=$1
  shift
  "$console" --passive 0 --t3 10 "$@" --stay </dev/null >"$work/$name.out" 2>&1 &
  local pid=$!
  equipments+=("$pid")
  port=
  for _ in $(seq 1 300); do
    port=$(grep -m1 -oE 'listening on port [0-9]+' "$work/$name.out" | grep -oE '[0-9]+$' || true)
    [ -n "$port" ] && return
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$work/$name.out"
  fail "the equipment $name did not start"
}

start_equipment equipment --reply "$here/equipment_replies.sml" --script "$here/equipment_script.sml"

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

if [ -n "$characterize" ]; then
  start_equipment unknown_tool --reply "$here/characterization_replies.sml"
  run characterize "$characterize" localhost "$port" 1 "$work/found_model.json" ||
    { rc=$?; cat "$work/characterize.err"; fail "characterize ended with $rc"; }
  # Every variable, constant, alarm, event and report the equipment told, each once, in a file
  # that holds the model's JSON alone.
  for item in '"name": "ChamberTemp"' '"name": "ChamberState"' '"name": "MaxTemp"' '"name": "Overheat"' \
    '"name": "Door open"' '"name": "LotStart"' '"name": "RPTID400"'; do
    found=$(grep -oF "$item" "$work/found_model.json" | wc -l)
    [ "$found" -eq 1 ] || { cat "$work/found_model.json"; fail "the model holds $item $found times, not once"; }
  done
  [ "$(head -c 1 "$work/found_model.json")" = "{" ] && [ "$(tail -n 1 "$work/found_model.json")" = "}" ] ||
    fail "the model file holds more than the model"
  sed -n '/^{$/,/^}$/p' "$work/characterize.out" | diff -u "$work/found_model.json" - ||
    fail "characterize printed another model than it saved"
  # One characterization: each question once.
  for question in S1F11 S1F21 S2F29 S5F5 S1F23 S6F17; do
    asked=$(grep -cE "received \[[0-9A-F]+\] $question W" "$work/unknown_tool.out" || true)
    [ "$asked" -eq 1 ] || fail "the equipment was asked $question $asked times, not once"
  done
  echo "characterize: the whole model, printed once"
fi
status=0
