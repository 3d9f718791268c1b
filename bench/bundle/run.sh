#!/usr/bin/env bash
# Gzip size of the first screen's JavaScript and of the largest lazy chunks (see docs/benchmarks.md).
set -euo pipefail
cd "$(dirname "$0")"
(cd ../../ui && npm run --silent gen:api >/dev/null)
exec node measure.mjs
