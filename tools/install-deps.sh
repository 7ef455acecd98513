#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing. Sourced by the run scripts.
set -euo pipefail

corvane_packages=(
  g++ cmake ninja-build pkg-config
  libasio-dev nlohmann-json3-dev libpugixml-dev liblog4cxx-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev libedit-dev
  tshark
  python3 python3-dateutil python3-serial  # the third-party GEM equipment the tests start
)

corvane_missing=()
for package in "${corvane_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    corvane_missing+=("$package")
  fi
done

if [ ${#corvane_missing[@]} -gt 0 ]; then
  echo "Installing: ${corvane_missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${corvane_missing[@]}"
fi
