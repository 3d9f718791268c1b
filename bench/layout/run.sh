#!/usr/bin/env bash
# Layered layout time in the layout worker, and the page thread's long tasks (see docs/benchmarks.md).
set -euo pipefail
cd "$(dirname "$0")"
exec node run.mjs
