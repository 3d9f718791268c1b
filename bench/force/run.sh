#!/usr/bin/env bash
# Force simulation step time and canvas frame rate of the knowledge vault and the agent atlas
# (see docs/benchmarks.md). Needs the built devservice (build/devservice/halcyr-devservice).
set -euo pipefail
cd "$(dirname "$0")"
exec node run.mjs
