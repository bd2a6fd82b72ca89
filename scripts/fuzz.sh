#!/usr/bin/env bash
# Runs the read fuzzer on the fuzz preset's build, from the project's small
# fixtures and crashers as seeds; what it learns is kept in build/fuzz/corpus.
#   scripts/fuzz.sh --bounded        about a minute (part of scripts/test.sh)
#   scripts/fuzz.sh --hours N        N hours, one process per core
#   scripts/fuzz.sh ... -- ARGS      further libFuzzer arguments
# A crash leaves its input in build/fuzz/artifacts/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
forks=0
while [ $# -gt 0 ]; do
  case "$1" in
    --bounded) seconds=60; shift ;;
    --hours) seconds=$(( $2 * 3600 )); forks=$(nproc); shift 2 ;;
    --) shift; break ;;
    *) echo "usage: $0 [--bounded | --hours N] [-- libFuzzer args]" >&2; exit 2 ;;
  esac
done

build=build/fuzz
if [ ! -x "$build/bin/read_fuzzer" ]; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz --target read_fuzzer write_fixture_files bmpcodec
fi
seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$seeds" "$build/corpus" "$build/artifacts"
"$build/bin/write_fixture_files" "$seeds"
find tests/crashers -type f ! -name README.md -exec cp {} "$seeds/" \;

args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536
      -artifact_prefix="$build/artifacts/" -print_final_stats=1)
[ "$forks" -gt 0 ] && args+=(-fork="$forks" -ignore_crashes=0)
echo "fuzzing for ${seconds}s: ${args[*]} $*"
"$build/bin/read_fuzzer" "${args[@]}" "$@" "$build/corpus" "$seeds"
