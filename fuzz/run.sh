#!/usr/bin/env bash
# Runs every fuzz target for FUZZ_SECONDS (default 60) each, starting from its checked-in corpus.
# New inputs collect in build-fuzz/corpus/TARGET, findings and logs in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
cmake --preset fuzz >/dev/null
targets=()
for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
cmake --build --preset fuzz -j "${JOBS:-8}" --target "${targets[@]}" >/dev/null
status=0
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/findings/$t"
  log="build-fuzz/findings/$t.log"
  if "build-fuzz/fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="build-fuzz/findings/$t/" "build-fuzz/corpus/$t" "fuzz/corpus/$t" \
      >"$log" 2>&1; then
    echo "$t: $(grep -ao 'number_of_executed_units: [0-9]*' "$log" | cut -d' ' -f2) runs, no finding"
  else
    status=1
    echo "$t: FINDING (see $log)"
    grep -aE 'check failed|ERROR:|runtime error' "$log" | head -5
  fi
done
exit $status
