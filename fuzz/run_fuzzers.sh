#!/usr/bin/env bash
# Runs libFuzzer harnesses of a fuzz build on copies of the seed and
# regression corpora, and fails when one of them finds an input that breaks
# it (the input is kept, and replayed once more with its full report).
#
#   fuzz/run_fuzzers.sh BUILD_DIR [HARNESS...]
#
# Environment: FUZZ_SECONDS per harness (60), FUZZ_WORKERS processes per
# harness (1), FUZZ_RUNS executions per worker (no limit but the time),
# FUZZ_PARALLEL harnesses at once (1), FUZZ_OUT work directory (a temporary
# one). Prints one line per harness with its executions and coverage.
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: $0 BUILD_DIR [HARNESS...]}" && pwd)"
shift
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(extraction graphics composition planes bmp_reader path_names
                                        graphics_encoder listing edited_pictures png_codec)
seconds="${FUZZ_SECONDS:-60}"
workers="${FUZZ_WORKERS:-1}"
parallel="${FUZZ_PARALLEL:-1}"
out="${FUZZ_OUT:-$(mktemp -d /tmp/quarvel-fuzz-XXXXXX)}"
mkdir -p "$out"

# Longest input per harness: archives with a few images, image records, paths.
max_len_of() {
  case "$1" in
    extraction|listing) echo 24576 ;;
    composition) echo 16384 ;;
    path_names) echo 4096 ;;
    *) echo 8192 ;;
  esac
}

run_one() {
  local name="$1" dir="$out/$1"
  rm -rf "$dir"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  cp "$here/corpus/$name"/* "$dir/corpus/" 2>/dev/null
  cp "$here/regressions/$name"/* "$dir/corpus/" 2>/dev/null
  local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -malloc_limit_mb=4096
                 -max_len="$(max_len_of "$name")" -dict="$here/quarvel.dict" -close_fd_mask=2
                 -print_final_stats=1 -artifact_prefix="$dir/artifacts/")
  [ -n "${FUZZ_RUNS:-}" ] && options+=(-runs="$FUZZ_RUNS")
  if [ "$workers" -gt 1 ]; then
    (cd "$dir" && "$build/fuzz/fuzz_$name" "${options[@]}" -jobs="$workers" -workers="$workers" \
       corpus > "$dir/jobs.log" 2>&1)
  else
    "$build/fuzz/fuzz_$name" "${options[@]}" "$dir/corpus" > "$dir/fuzz-0.log" 2>&1
  fi
  local runs cov ft
  runs=$(cat "$dir"/fuzz-*.log | awk '/^stat::number_of_executed_units:/ {sum += $2} END {print sum + 0}')
  cov=$(cat "$dir"/fuzz-*.log | grep -o 'cov: [0-9]*' | awk '{print $2}' | sort -n | tail -1)
  ft=$(cat "$dir"/fuzz-*.log | grep -o 'ft: [0-9]*' | awk '{print $2}' | sort -n | tail -1)
  local found
  found=$(ls "$dir/artifacts" | wc -l)
  echo "$name: ${runs:-0} executions, cov ${cov:-?}, ft ${ft:-?}, $(ls "$dir/corpus" | wc -l) inputs, $found found" \
    > "$dir/summary"
  if [ "$found" -gt 0 ]; then
    for artifact in "$dir/artifacts"/*; do
      echo "--- $name: $artifact" >> "$dir/summary"
      "$build/fuzz/fuzz_$name" -runs=1 "$artifact" >> "$dir/summary" 2>&1
    done
    return 1
  fi
}

failed=0
passed=0
pending=()
for name in "${harnesses[@]}"; do
  if [ ! -x "$build/fuzz/fuzz_$name" ]; then
    echo "no harness fuzz_$name in $build" >&2
    exit 2
  fi
  run_one "$name" &
  pending+=("$!:$name")
  if [ ${#pending[@]} -ge "$parallel" ]; then
    entry="${pending[0]}"
    pending=("${pending[@]:1}")
    if wait "${entry%%:*}"; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
    cat "$out/${entry#*:}/summary"
  fi
done
for entry in "${pending[@]}"; do
  if wait "${entry%%:*}"; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
  cat "$out/${entry#*:}/summary"
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
