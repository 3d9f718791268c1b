#!/usr/bin/env bash
# Render time of a 200 KB answer and the cost of one reveal tick, beside `marked` (see docs/benchmarks.md).
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/markdown/run.mjs
