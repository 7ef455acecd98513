#!/usr/bin/env bash
# Runs the GEM host demo program against two equipments listening on free 127.0.0.1 ports: the
# host starts on the first (named in the settings file of a fresh working directory) and the
# demo moves its link to the second. The equipments are the repository's GEM equipment
# (corvane-equipment serving the demo's model file), its scripted console or the third-party
# equipment; both are stopped by their process ids at the end, whatever happened.
#
#   run_with_equipment.sh DEMO_PROGRAM --equipment CORVANE_EQUIPMENT
#   run_with_equipment.sh DEMO_PROGRAM --console CORVANE_SECS
#   run_with_equipment.sh DEMO_PROGRAM --third-party FOLDER
#
# Exit code: the demo's (0 when every step held), 1 when an equipment does not start or the
# equipment saw the remote command other than once, 77 when the third-party folder is absent.
set -euo pipefail

# Absolute paths: the demo runs in its own working directory.
absolute() {
  if [ -d "$(dirname "$1")" ]; then echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; else echo "$1"; fi
}
demo=$(absolute "$1")
kind=$2
equipment=$(absolute "$3")
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/gemhost-demo.XXXXXX")"
pids=()
status=1

stop_equipments() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  pids=()
}
cleanup() {
  stop_equipments
  if [ "$status" -eq 0 ]; then rm -rf "$work"; else echo "the host's log and the equipments' output stay in $work"; fi
}
trap cleanup EXIT

if [ "$kind" = --third-party ] && [ ! -x "$equipment/run-equipment" ]; then
  echo "skipped: $equipment is absent, so there is no third-party equipment to run against"
  status=0
  exit 77
fi

# Waits (at most 30 s) until FILE holds a line matching PATTERN; prints the line.
wait_for_line() {
  local file=$1 pattern=$2
  for _ in $(seq 1 300); do
    if grep -m1 -E "$pattern" "$file" 2>/dev/null; then return 0; fi
    sleep 0.1
  done
  return 1
}

# A port nothing on 127.0.0.1 accepts connections on; the equipment says when it is taken after all.
free_port() {
  local candidate
  for _ in $(seq 1 50); do
    candidate=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then
      echo "$candidate"
      return 0
    fi
  done
  return 1
}

# Starts equipment number N in the background and sets `port` to the port it listens on.
start_equipment() {
  local n=$1 out="$work/equipment-$1.out" line
  if [ "$kind" = --equipment ]; then
    # It reports a processed wafer every 300 ms once the host has enabled the event, and sets
    # and clears the over-temperature alarm every second.
    "$equipment" --port 0 --t3 10 --model "$here/demo_model.json" --mdln CORVANE-SIM --recipes "$work/recipes-$n" \
      --event 7501 --every 300 --alarm 9001 --alarm-every 1000 --command START=0 </dev/null >"$out" 2>&1 &
    pids+=($!)
    line=$(wait_for_line "$out" '^ready port=[0-9]+') || { cat "$out"; return 1; }
    port=${line##*=}
    return 0
  fi
  if [ "$kind" = --console ]; then
    "$equipment" --passive 0 --t3 10 --reply "$here/equipment_replies.sml" \
      --script "$here/equipment_script.sml" --stay </dev/null >"$out" 2>&1 &
    pids+=($!)
    line=$(wait_for_line "$out" ' listening on port [0-9]+') || { cat "$out"; return 1; }
    port=${line##* }
    return 0
  fi
  for _ in 1 2 3; do
    port=$(free_port) || break
    "$equipment/run-equipment" --port "$port" --device-id 1 --emit-events 3 --rate 5 </dev/null >"$out" 2>&1 &
    pids+=($!)
    line=$(wait_for_line "$out" '^(ready|error) port=') || { cat "$out"; return 1; }
    [[ $line == ready* ]] && return 0
  done
  cat "$out"
  return 1
}

start_equipment 1 || { echo "the first equipment did not start"; exit 1; }
first=$port
start_equipment 2 || { echo "the second equipment did not start"; exit 1; }
second=$port
echo "equipment 1 listens on 127.0.0.1:$first, equipment 2 on 127.0.0.1:$second"

# The host reaches the equipment through its settings file, which the project applies when the
# engine property UsePropertiesXML is set; a short retry interval keeps the demo brisk.
cat >"$work/GEMHostProperties.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<java version="1.4.0" class="java.beans.XMLDecoder">
 <object class="java.util.Hashtable">
  <void method="put">
    <string>equipmentHostName</string>
    <string>127.0.0.1</string>
  </void>
  <void method="put">
    <string>activePort</string>
    <int>$first</int>
  </void>
  <void method="put">
    <string>activeT3</string>
    <double>10.0</double>
  </void>
  <void method="put">
    <string>activeConnectionRetryInterval</string>
    <double>1.0</double>
  </void>
 </object>
</java>
EOF

status=0
(cd "$work" && CORVANE_JVM_ARGS=-DUsePropertiesXML=true timeout 300 "$demo" "$here/demo_model.json" "$second") ||
  status=$?
stop_equipments

echo
for n in 1 2; do
  out="$work/equipment-$n.out"
  if [ "$kind" = --console ]; then
    received=$(grep -oE 'received \[[0-9A-F]+\] S[0-9]+F[0-9]+' "$out" | awk '{print $3}' | tr '\n' ' ' || true)
    echo "equipment $n received: ${received:-nothing}"
  else
    echo "equipment $n said:"
    sed 's/^/   /' "$out"
  fi
done

# One publish to the message topic sends the command once, never twice.
if [ "$kind" = --equipment ]; then
  commands=$(cat "$work"/equipment-*.out | grep -c 'remote command "START" answered' || true)
elif [ "$kind" = --console ]; then
  commands=$(cat "$work"/equipment-*.out | grep -cE 'received \[[0-9A-F]+\] S2F41 W' || true)
else
  commands=$(cat "$work"/equipment-*.out | grep -c '^rcmd ' || true)
fi
echo "remote commands the equipments received: $commands"
if [ "$status" -eq 0 ] && [ "$commands" -ne 1 ]; then status=1; fi
exit "$status"
