#!/usr/bin/env bash
# Fold throughput of a recorded 100,000-event run stream beside JSON.parse, and the run console
# fed 1,000 events a second in Chromium (see docs/benchmarks.md).
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/run-events/run.mjs
