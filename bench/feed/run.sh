#!/usr/bin/env bash
# Folding a recorded engine stream into the terminal's feed, beside JSON.parse (see docs/benchmarks.md).
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/feed/run.mjs
