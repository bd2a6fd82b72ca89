#!/usr/bin/env bash
# Runs the fuzz targets on the fuzz preset's build, side by side: the read
# fuzzer, the write fuzzer and the RLE round-trip fuzzer, each from the
# project's small fixtures and crashers as seeds; what each learns is kept in
# build/fuzz/corpus/NAME.
#   scripts/fuzz.sh --bounded        about a minute (part of scripts/test.sh)
#   scripts/fuzz.sh --hours N        N hours, the cores shared among the targets
#   scripts/fuzz.sh --cores N ...    a long run on N cores rather than all of them
#   scripts/fuzz.sh --only NAME ...  one target (read, write or rle)
#   scripts/fuzz.sh ... -- ARGS      further libFuzzer arguments
# A crash leaves its input in build/fuzz/artifacts/ and fails the run; the
# end of the run prints each target's speed and coverage.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=50
hours=0
cores=$(nproc)
names=(read write rle)
while [ $# -gt 0 ]; do
  case "$1" in
    --bounded) seconds=50; shift ;;
    --hours) hours=$2; seconds=$(( $2 * 3600 )); shift 2 ;;
    --only) names=("$2"); shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "usage: $0 [--bounded | --hours N] [--cores N] [--only read|write|rle] [-- libFuzzer args]" >&2
       exit 2 ;;
  esac
done

target_of() {
  case "$1" in
    read) echo read_fuzzer ;;
    write) echo write_fuzzer ;;
    rle) echo rle_round_trip_fuzzer ;;
    *) echo "unknown fuzz target: $1" >&2; exit 2 ;;
  esac
}

build=build/fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target read_fuzzer write_fuzzer rle_round_trip_fuzzer write_fixture_files bmpcodec \
  bmpcodec_plain >/dev/null
seeds="$build/seeds"
rm -rf "$seeds" "$build/logs"
mkdir -p "$seeds" "$build/artifacts" "$build/logs"
"$build/bin/write_fixture_files" "$seeds"
find tests/crashers -type f ! -name README.md -exec cp {} "$seeds/" \;

# A long run shares the cores among the targets, each forking its workers.
forks=0
if [ "$hours" -gt 0 ]; then
  forks=$(( cores / ${#names[@]} ))
  [ "$forks" -ge 1 ] || forks=1
fi

pids=()
for name in "${names[@]}"; do
  target=$(target_of "$name")
  mkdir -p "$build/corpus/$name"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536
        -artifact_prefix="$build/artifacts/$name-" -print_final_stats=1)
  [ "$forks" -gt 0 ] && args+=(-fork="$forks" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0)
  echo "$target for ${seconds}s: ${args[*]} $*"
  "$build/bin/$target" "${args[@]}" "$@" "$build/corpus/$name" "$seeds" >"$build/logs/$name.log" 2>&1 &
  pids+=($!)
done

failed=()
for i in "${!names[@]}"; do
  wait "${pids[$i]}" || failed+=("${names[$i]}")
done

# Speed from the run's last status line; coverage from one pass over the
# corpus it left.
for name in "${names[@]}"; do
  target=$(target_of "$name")
  log="$build/logs/$name.log"
  status=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  echo "== $target: $status"
  # Executions over the whole run (a forking run prints no average of its own).
  runs=$(echo "$status" | sed -nE 's/^#([0-9]+).*/\1/p')
  took=$(echo "$status" | sed -nE 's/.* time: ([0-9]+)s.*/\1/p')
  [ -n "$took" ] || took=$(grep -E 'Done [0-9]+ runs in [0-9]+ second' "$log" | tail -n 1 | awk '{print $5}')
  [ -n "$runs" ] && [ -n "$took" ] && [ "$took" -gt 0 ] &&
    echo "   $runs executions in ${took}s: $(( runs / took )) a second"
  "$build/bin/$target" -runs=0 "$build/corpus/$name" 2>&1 | grep -E 'INITED' | sed 's/^/   corpus replay: /' || true
done

if [ ${#failed[@]} -gt 0 ]; then
  for name in "${failed[@]}"; do
    echo "== $(target_of "$name") failed; the end of $build/logs/$name.log:" >&2
    tail -n 40 "$build/logs/$name.log" >&2
  done
  ls -l "$build/artifacts" >&2
  exit 1
fi
echo "fuzzing found nothing: ${names[*]}"
