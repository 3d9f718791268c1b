#!/usr/bin/env bash
# Folding a recorded engine stream into the terminal's feed, beside JSON.parse, then raw-shell
# throughput into the terminal emulator in Chromium (see docs/benchmarks.md).
set -uo pipefail
cd "$(dirname "$0")/../.."
node bench/feed/run.mjs
fold=$?
node bench/feed/shell-run.mjs || exit
exit "$fold"
