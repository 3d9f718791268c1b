#!/usr/bin/env bash
# Runs every benchmark under bench/ and updates docs/benchmarks.md. Run by hand; never in tests.
set -euo pipefail
cd "$(dirname "$0")/.."
for b in bench/*/run.sh; do
  [ -x "$b" ] || continue
  echo "== $b"
  "$b"
done
