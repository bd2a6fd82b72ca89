#!/usr/bin/env bash
# Instructions per pixel of each row kernel and of the dither, at the plain
# level and the NEON one, counted by qemu-user: run one instruction per
# translation block and log every block it executes, then take the
# difference between two row counts over the extra pixels, so that the
# program's start and end cancel out. These are counts of guest instructions,
# not speeds: an emulator says nothing of how long an instruction takes.
# Usage: kernel_instructions.sh KERNEL_ROWS QEMU [QEMU OPTION...]
#   (cmake --build build/arm64-bench --target kernel_instructions runs it with the build's emulator)
set -euo pipefail
program=$1
shift
emulator=("$@")
width=${BMP_COUNT_WIDTH:-4096}
few=2
many=6

# Instructions of one run of KERNEL LEVEL over ROWS rows.
count() {
  "${emulator[@]}" -singlestep -d exec,nochain -D /dev/stdout "$program" "$1" "$2" "$width" "$3" | grep -c '^Trace'
}

printf '%-10s %12s %12s %8s   (instructions per pixel, %s-pixel rows)\n' kernel plain neon ratio "$width"
for kernel in swap24 to32 shuffle32 expand8 pack555 fill24 unpack16 dither; do
  line=()
  for level in plain neon; do
    a=$(count "$kernel" "$level" "$few")
    b=$(count "$kernel" "$level" "$many")
    line+=("$(awk -v a="$a" -v b="$b" -v n=$(((many - few) * width)) 'BEGIN { printf "%.2f", (b - a) / n }')")
  done
  printf '%-10s %12s %12s %7sx\n' "$kernel" "${line[0]}" "${line[1]}" \
    "$(awk -v p="${line[0]}" -v q="${line[1]}" 'BEGIN { printf "%.1f", p / q }')"
done
