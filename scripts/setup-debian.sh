#!/usr/bin/env bash
# Installs the packages of scripts/packages.txt on Debian, once: compilers for
# Linux x86-64, x86 and ARM64 and for 32- and 64-bit Windows, wine and Xvfb
# for the Windows tests, qemu for the ARM64 ones, clang
# for the sanitizers and the fuzzer, and the independent image tools the
# tests compare with. Does nothing when everything is already there.
set -euo pipefail
cd "$(dirname "$0")"

# A name without an architecture means the machine's own one (or a package
# for all architectures): libpng-dev, say, is installed for arm64 too.
installed() {
  local name=${1%%:*} arch=${1#*:}
  [ "$arch" != "$1" ] || arch=$(dpkg --print-architecture)
  dpkg-query -W -f='${db:Status-Abbrev} ${Architecture}\n' "$name" 2>/dev/null | grep -qE "^ii +($arch|all)\$"
}

mapfile -t packages < <(grep -v -e '^#' -e '^$' packages.txt)
missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
# 32-bit x86 for wine's 32-bit loader, arm64 for the ARM64 build's libraries.
for arch in i386 arm64; do
  if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    $sudo dpkg --add-architecture "$arch"
  fi
done
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
