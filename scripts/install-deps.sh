#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test, benchmark and play.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache g++ clang clang-14 libclang-rt-14-dev clang-format git pkg-config
  libsdl2-dev libsdl2-ttf-dev libx11-dev libfontconfig-dev fonts-noto-cjk fonts-dejavu-core
  nlohmann-json3-dev libcurl4-openssl-dev libsqlite3-dev libcpp-httplib-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev libbullet-dev
  xvfb xauth xdotool openbox openssl ca-certificates
  desktop-file-utils appstream groff-base
  libpng-dev libcairo2-dev chromium
  zlib1g-dev clickhouse-server clickhouse-client nginx
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
