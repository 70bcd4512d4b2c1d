#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and UBSan (build/fuzz) and runs
# each for a bounded time: FUZZ_SECONDS (60 by default) each. Name targets to run only those
# (answers, sim_parser, numeric_entry, configuration_file). Seeds come from fuzz/corpus/<target>; what the runs find
# is kept in build/fuzz/corpus/<target>. A crash or sanitizer report ends it with a non-zero status.
set -euo pipefail
cd "$(dirname "$0")"
seconds=${FUZZ_SECONDS:-60}

scripts/install-deps.sh build test
# fuzz/CMakePresets.json: clang++-14 into build/fuzz.
(cd fuzz && cmake --preset fuzz >/dev/null)
# The targets only: the seed recorder is run by hand.
mapfile -t all < <(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')
(cd fuzz && cmake --build --preset fuzz --target "${all[@]}")

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for exe in build/fuzz/fuzz_*; do targets+=("${exe#build/fuzz/fuzz_}"); done
fi

summary=()
for t in "${targets[@]}"; do
  exe=build/fuzz/fuzz_$t
  [ -x "$exe" ] || { echo "no fuzz target $t" >&2; exit 2; }
  work=build/fuzz/corpus/$t
  mkdir -p "$work" build/fuzz/artifacts/$t
  seeds=fuzz/corpus/$t
  [ -d "$seeds" ] || seeds=
  printf '\n==== fuzz_%s for %s s ====\n' "$t" "$seconds"
  log=build/fuzz/$t.log
  set +e
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$exe" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix=build/fuzz/artifacts/$t/ "$work" $seeds >"$log" 2>&1
  status=$?
  set -e
  grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|ERROR|SUMMARY|broken|^stat::' "$log" || true
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -Eo 'cov: [0-9]+' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -Eo 'ft: [0-9]+' "$log" | tail -1 | cut -d' ' -f2)
  corpus=$(grep -Eo 'corp: [0-9]+' "$log" | tail -1 | cut -d' ' -f2)
  summary+=("$(printf '%-16s %12s %8s %8s %8s  %s' "$t" "${runs:-?}" "${cov:-?}" "${ft:-?}" "${corpus:-?}" \
    "$([ "$status" -eq 0 ] && echo clean || echo "FAILED ($status), see $log")")")
  if [ "$status" -ne 0 ]; then failed=1; fi
done

printf '\n%-16s %12s %8s %8s %8s  %s\n' target executions cov ft corpus result
printf '%s\n' "${summary[@]}"
[ -z "${failed:-}" ]
