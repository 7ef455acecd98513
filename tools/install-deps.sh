#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing. Sourced by the run scripts.
set -euo pipefail

corvane_packages=(
  g++ cmake ninja-build pkg-config
  libasio-dev nlohmann-json3-dev libpugixml-dev liblog4cxx-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev libedit-dev
  tshark
  locales  # the decimal-comma locale the number-text tests run under
  python3 python3-dateutil python3-serial  # the third-party GEM equipment the tests start
  libmosquitto-dev mosquitto  # the MQTT gateway, and the broker its tests start
)

corvane_sudo=()
[ "$(id -u)" -ne 0 ] && corvane_sudo=(sudo)

corvane_missing=()
for package in "${corvane_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    corvane_missing+=("$package")
  fi
done

if [ ${#corvane_missing[@]} -gt 0 ]; then
  echo "Installing: ${corvane_missing[*]}"
  "${corvane_sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${corvane_sudo[@]}" apt-get install -y -qq --no-install-recommends "${corvane_missing[@]}"
fi

# A locale with a decimal comma, so the tests can show that number texts ignore the process locale.
corvane_locales="$(locale -a 2>/dev/null || true)"
if ! grep -qix 'de_DE\.utf-\?8' <<<"$corvane_locales"; then
  echo "Generating the de_DE.UTF-8 locale"
  if ! grep -qx 'de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'de_DE.UTF-8 UTF-8' | "${corvane_sudo[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${corvane_sudo[@]}" locale-gen >/dev/null
fi
