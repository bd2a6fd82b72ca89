#!/usr/bin/env bash
# Installs the packages of scripts/packages.txt on Debian, once: compilers for
# Linux 64/32 and 32-bit Windows, wine and Xvfb for the Windows tests, clang
# for the sanitizers and the fuzzer, and the independent image tools the
# tests compare with. Does nothing when everything is already there.
set -euo pipefail
cd "$(dirname "$0")"

mapfile -t packages < <(grep -v -e '^#' -e '^$' packages.txt)
missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
