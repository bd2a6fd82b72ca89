#!/usr/bin/env bash
# Installs the Debian packages of a list, once: by default scripts/packages.txt
# (compilers for Linux x86-64, x86 and ARM64 and for 32- and 64-bit Windows,
# wine and Xvfb for the Windows tests, qemu for the ARM64 ones, clang for the
# sanitizers and the fuzzer, and the independent image tools the tests
# compare with); `setup-debian.sh tool` installs only what
# building the module and bmpcodec needs (scripts/tool-packages.txt). Does
# nothing when everything is already there.
set -euo pipefail
cd "$(dirname "$0")"

list=packages.txt
[ "${1:-}" = tool ] && list=tool-packages.txt
mapfile -t packages < <(grep -v -e '^#' -e '^$' "$list")
# Installed for this machine's architecture (or for all), or for the one the
# name gives: `dpkg -s` cannot tell when several architectures have it.
native=$(dpkg --print-architecture)
installed() {
  local want="($native|all)"
  case "$1" in *:*) want="${1#*:}" ;; esac
  dpkg-query -W -f='${db:Status-Status} ${Architecture}\n' "$1" 2>/dev/null | grep -qE "^installed $want\$"
}
missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
# The foreign architectures the missing packages name (i386 for wine's 32-bit
# loader, arm64 for the ARM64 build's libraries).
for arch in $(printf '%s\n' "${missing[@]}" | sed -n 's/^[^:]*://p' | sort -u); do
  dpkg --print-foreign-architectures | grep -qx "$arch" || $sudo dpkg --add-architecture "$arch"
done
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
