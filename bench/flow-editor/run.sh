#!/usr/bin/env bash
# Frame times while dragging a card in the graph editor, and connection routing time (see docs/benchmarks.md).
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/flow-editor/run.mjs
