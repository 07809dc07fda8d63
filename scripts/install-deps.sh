#!/usr/bin/env bash
# Installs what building and testing Vandrel needs on Debian 12, as root.
# Safe to run again: it only installs what is missing.
set -euo pipefail

packages=(
  cmake make g++ pkg-config
  qt6-base-dev libgl-dev libfontconfig-dev
  xvfb xauth fonts-dejavu-core
  # The version tests compile the Windows resource script and link it into
  # PE files with LLVM's resource compiler and PE linker.
  llvm-14 lld-14
)
# Extra groups of packages, asked for by the scripts that need them.
for extra in "$@"; do
  case "$extra" in
    sanitizers) packages+=(libclang-rt-14-dev) ;;
    *) packages+=("$extra") ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]}; run this as root or install them first." >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
