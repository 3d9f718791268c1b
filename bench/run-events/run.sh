#!/usr/bin/env bash
# Fold throughput of a recorded 100,000-event run stream beside JSON.parse (see docs/benchmarks.md).
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/run-events/run.mjs
