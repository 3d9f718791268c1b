#!/usr/bin/env bash
# Gzip size of the first screen's JavaScript, of the first highlighted answer's and of the largest
# lazy chunks; writes the Bundle section of docs/benchmarks.md.
set -euo pipefail
cd "$(dirname "$0")"
(cd ../../ui && npm run --silent gen:api >/dev/null)
exec node measure.mjs
