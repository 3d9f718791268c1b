#!/usr/bin/env bash
# Runs every benchmark under bench/ and updates docs/benchmarks.md. Run by hand; never in tests.
# Every benchmark runs even when one misses its goal; the run fails at the end if any did.
set -uo pipefail
cd "$(dirname "$0")/.."
missed=()
for b in bench/*/run.sh; do
  [ -x "$b" ] || continue
  echo "== $b"
  "$b" || missed+=("$b")
done
if [ ${#missed[@]} -gt 0 ]; then
  echo "== goals missed or runs failed: ${missed[*]}" >&2
  exit 1
fi
