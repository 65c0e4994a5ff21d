#!/usr/bin/env bash
# Builds the fuzz preset (or FUZZ_PRESET) and runs every libFuzzer target for a bounded time, two
# at a time. Each target first replays every kept input of fuzz/corpus/<target>/ whole (earlier
# findings included), then fuzzes from that corpus for FUZZ_SECONDS (default 18) with new inputs
# going to a scratch folder, never into the repository. Fails on a crash, a sanitizer report, a
# leak, an input that runs longer than FUZZ_TIMEOUT seconds (default 10) or takes more than 2 GB.
#
#   fuzz/run.sh                       # every target (as CI runs it)
#   FUZZ_SECONDS=600 fuzz/run.sh board server   # longer, chosen targets
#   FUZZ_JOBS=2                       # targets run at once (default 2)
#   FUZZ_PRESET=asan                  # the targets of another preset's tree (the asan tree
#                                     # builds them from the objects of its test run)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-18}
timeout=${FUZZ_TIMEOUT:-10}
jobs=${FUZZ_JOBS:-2}
preset=${FUZZ_PRESET:-fuzz}
build=build/$preset
out=$build/runs

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target fuzz_all

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for exe in "$build"/fuzz/fuzz_*; do targets+=("${exe##*/fuzz_}"); done
fi
rm -rf "$out"
mkdir -p "$out"

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# One target: replay the kept inputs, then fuzz. Writes $out/<target>.log and .status.
run_target() {
  local t=$1 exe=$build/fuzz/fuzz_$1 seeds=fuzz/corpus/$1 dir=$out/$1
  local log=$out/$t.log
  mkdir -p "$dir/new" "$dir/artifacts"
  local common=(-timeout="$timeout" -rss_limit_mb=2048 -artifact_prefix="$dir/artifacts/")
  {
    mapfile -t kept < <(find "$seeds" -type f | sort)
    if [ ${#kept[@]} -gt 0 ]; then
      echo "== replay ${#kept[@]} kept inputs"
      "$exe" "${common[@]}" "${kept[@]}" || { echo "FAILED replaying the kept inputs"; exit 1; }
    fi
    echo "== fuzz ${seconds}s"
    "$exe" "${common[@]}" -max_total_time="$seconds" -max_len=16384 -print_final_stats=1 \
      "$dir/new" "$seeds" || { echo "FAILED fuzzing"; exit 1; }
  } >"$log" 2>&1 && echo ok >"$out/$t.status" || echo failed >"$out/$t.status"
}

start=$(date +%s)
running=0
for t in "${targets[@]}"; do
  [ -x "$build/fuzz/fuzz_$t" ] || { echo "fuzz: no target $t" >&2; exit 2; }
  run_target "$t" &
  running=$((running + 1))
  if [ $running -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

failed=0
for t in "${targets[@]}"; do
  log=$out/$t.log
  runs=$(grep -Eo 'Done [0-9]+ runs in [0-9]+ second' "$log" | tail -1 | grep -Eo '[0-9]+' | head -1 || true)
  secs=$(grep -Eo 'Done [0-9]+ runs in [0-9]+ second' "$log" | tail -1 | grep -Eo '[0-9]+' | tail -1 || true)
  cov=$(grep -Eo 'cov: [0-9]+' "$log" | tail -1 || true)
  if [ "$(cat "$out/$t.status" 2>/dev/null)" = ok ]; then
    echo "fuzz $t: ok, ${runs:-?} runs in ${secs:-?} s, ${cov:-cov ?}"
  else
    failed=1
    echo "fuzz $t: FAILED (log $log)"
    grep -E '^==[0-9]+==|ERROR:|SUMMARY:|runtime error|Test unit written|terminate called|^    #[0-9]+ ' "$log" | head -40
    ls "$out/$t/artifacts" 2>/dev/null | sed "s|^|  artifact: $out/$t/artifacts/|"
  fi
done
echo "fuzz: $(( $(date +%s) - start )) s for ${#targets[@]} targets"
exit $failed
