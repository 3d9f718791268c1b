#!/usr/bin/env bash
# Host start-up benchmark: cold start to first paint of the packaged interface, and resident
# memory of the host and its web processes, side by side in one run with a bare WebKitGTK window
# loading the same index.html (the floor). Prints a table and writes it to docs/benchmarks.md,
# section "Host start-up".
#
#   bench/host-startup/run.sh [--runs N] [--build DIR] [--no-write]
#
# Needs a built host (build/host/kestrow). The interface is the one the host packaged
# (KESTROW_UI_DIST in the build's CMake cache). Without a display it re-runs itself under Xvfb.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
RUNS=7
BUILD="$ROOT/build"
WRITE=1
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) RUNS="$2"; shift 2 ;;
    --build) BUILD="$(cd "$2" && pwd)"; shift 2 ;;
    --no-write) WRITE=0; shift ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" --runs "$RUNS" --build "$BUILD" \
    $([ "$WRITE" = 0 ] && echo --no-write)
fi

HOST="$BUILD/host/kestrow"
[ -x "$HOST" ] || { echo "host-startup: $HOST is missing: build first (make build)" >&2; exit 1; }
DIST="$(sed -n 's/^KESTROW_UI_DIST:[A-Z]*=//p' "$BUILD/CMakeCache.txt")"
case "$DIST" in /*) ;; *) DIST="$ROOT/$DIST" ;; esac
[ -f "$DIST/index.html" ] || { echo "host-startup: no index.html in $DIST" >&2; exit 1; }

OUT="$BUILD/bench/host-startup"
mkdir -p "$OUT"
FLOOR="$OUT/floor"
if [ ! -x "$FLOOR" ] || [ "$ROOT/bench/host-startup/floor.cpp" -nt "$FLOOR" ] \
  || [ "$ROOT/host/core/src/scripts.cpp" -nt "$FLOOR" ]; then
  echo "host-startup: building the floor window"
  # The floor takes the host's own first-paint probe, so both sides are measured alike.
  g++ -std=c++20 -O2 -o "$FLOOR" "$ROOT/bench/host-startup/floor.cpp" "$ROOT/host/core/src/scripts.cpp" \
    -I "$ROOT/host/core/include" \
    $(pkg-config --cflags --libs webkitgtk-6.0 gtk4)
fi

# The same environment for both sides (the one the host tests use under Xvfb).
export GDK_BACKEND="${GDK_BACKEND:-x11}" NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 WEBKIT_DISABLE_COMPOSITING_MODE=1 LIBGL_ALWAYS_SOFTWARE=1

descendants() {  # pid and all its descendants
  local pid="$1"
  echo "$pid"
  local child
  for child in $(ps -o pid= --ppid "$pid" 2>/dev/null); do descendants "$child"; done
}

kb_of() {  # field (VmRSS or Pss) summed over pids, in kB
  local field="$1"; shift
  local total=0 pid v
  for pid in "$@"; do
    if [ "$field" = VmRSS ]; then
      v=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
    else
      v=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || true)
    fi
    total=$((total + ${v:-0}))
  done
  echo "$total"
}

# One cold start: fresh profile folders (no cache), time from exec to first contentful paint,
# then memory once the page has settled. Prints "ms rss_kb pss_kb nproc".
measure() {
  local tmp log pid t0 line fp deadline pids
  tmp="$(mktemp -d)"
  mkdir -p "$tmp/config" "$tmp/data" "$tmp/cache"
  log="$tmp/out"
  t0=$(date +%s%3N)
  HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache" \
    "$@" >"$log" 2>"$tmp/err" &
  pid=$!
  deadline=$((SECONDS + 60))
  line=""
  while [ -z "$line" ] && [ $SECONDS -lt $deadline ] && kill -0 "$pid" 2>/dev/null; do
    sleep 0.02
    line="$(grep -m1 '^first-paint ' "$log" || true)"
  done
  if [ -z "$line" ]; then
    echo "host-startup: no first paint from $1" >&2
    cat "$tmp/err" >&2
    kill $(descendants "$pid") 2>/dev/null || true
    return 1
  fi
  fp="$(echo "$line" | awk '{print $3}')"
  sleep 2
  pids="$(descendants "$pid")"
  local rss pss n
  rss=$(kb_of VmRSS $pids)
  pss=$(kb_of Pss $pids)
  n=$(echo "$pids" | wc -w)
  kill $pids 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$tmp"
  awk -v fp="$fp" -v t0="$t0" -v rss="$rss" -v pss="$pss" -v n="$n" \
    'BEGIN { printf "%.0f %d %d %d\n", fp - t0, rss, pss, n }'
}

median() { sort -n | awk '{ a[NR] = $1 } END { if (NR % 2) print a[(NR + 1) / 2]; else print (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

echo "host-startup: $RUNS cold starts each, alternating; interface $DIST"
: >"$OUT/host.txt"
: >"$OUT/floor.txt"
# One warm-up of each, not counted (shared libraries into the page cache for both alike).
measure "$HOST" --packaged --report-first-paint >/dev/null
measure "$FLOOR" "$DIST" >/dev/null
for i in $(seq 1 "$RUNS"); do
  h="$(measure "$HOST" --packaged --report-first-paint)"
  f="$(measure "$FLOOR" "$DIST")"
  echo "$h" >>"$OUT/host.txt"
  echo "$f" >>"$OUT/floor.txt"
  echo "  run $i: host ${h%% *} ms, floor ${f%% *} ms"
done

col() { awk -v c="$1" '{ print $c }' "$2" | median; }
h_ms=$(col 1 "$OUT/host.txt"); f_ms=$(col 1 "$OUT/floor.txt")
h_rss=$(col 2 "$OUT/host.txt"); f_rss=$(col 2 "$OUT/floor.txt")
h_pss=$(col 3 "$OUT/host.txt"); f_pss=$(col 3 "$OUT/floor.txt")
h_n=$(col 4 "$OUT/host.txt"); f_n=$(col 4 "$OUT/floor.txt")
paired=$(paste -d' ' "$OUT/host.txt" "$OUT/floor.txt" | awk '{ printf "%.4f\n", $1 / $5 }' | median)
load=$(cut -d' ' -f1-3 /proc/loadavg)
shown="${DIST#"$ROOT"/}"
files=$(find "$DIST" -type f | wc -l)
bytes=$(du -sb "$DIST" | awk '{print $1}')

table=$(awk -v hm="$h_ms" -v fm="$f_ms" -v hr="$h_rss" -v fr="$f_rss" -v hp="$h_pss" -v fp="$f_pss" \
  -v hn="$h_n" -v fn="$f_n" -v pr="$paired" 'BEGIN {
  print "| Median of the runs | kestrow (packaged interface) | bare WebKitGTK window (floor) | ratio |"
  print "|---|---:|---:|---:|"
  printf "| cold start to first contentful paint | %d ms | %d ms | %.2f× |\n", hm, fm, hm / fm
  printf "| the same, median of the per-run ratios | | | %.2f× |\n", pr
  printf "| resident memory (RSS), host + web processes | %.1f MiB | %.1f MiB | %.2f× |\n", hr / 1024, fr / 1024, hr / fr
  printf "| proportional memory (PSS), host + web processes | %.1f MiB | %.1f MiB | %.2f× |\n", hp / 1024, fp / 1024, hp / fp
  printf "| processes (UI + web + network, sandbox helpers) | %d | %d | |\n", hn, fn
}')
ratio=$(awk -v p="$paired" 'BEGIN { printf "%.2f", p }')
verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.5 ? "within" : "NOT within") }')

section="## Host start-up

Measured by \`bench/host-startup/run.sh\` (\`make bench\`) on $(date -u +%Y-%m-%d), $(nproc) cores,
$RUNS cold starts of each side alternating in one run (after one uncounted warm-up each), each with
fresh profile folders, on the X display ${DISPLAY:-?} (Xvfb when none was set) with software
rendering; load average at the end: $load. Interface: \`$shown\`, $files files, $bytes bytes.
Start is taken just before the process is started; first paint is the page's \`first-contentful-paint\` entry (the same probe on
both sides). Memory is summed over the process and all its descendants 2 s after first paint.
The floor is a bare GTK 4 window with a WebKitGTK 6 web view loading the same \`index.html\`
from disk under a minimal scheme (\`bench/host-startup/floor.cpp\`).

$table

Goal: start within 1.5× of the floor. This run (median of the per-run ratios): ${ratio}×, $verdict
the goal."

echo
echo "$table"
echo
echo "Goal: within 1.5× of the floor; this run ${ratio}× ($verdict)."

if [ "$WRITE" = 1 ]; then
  DOC="$ROOT/docs/benchmarks.md"
  [ -f "$DOC" ] || printf '# Benchmarks\n' >"$DOC"
  SECTION="$section" awk '
    BEGIN { s = ENVIRON["SECTION"]; done = 0; skip = 0 }
    /^## / { if (skip) skip = 0; if ($0 == "## Host start-up") { print s; print ""; done = 1; skip = 1; next } }
    !skip { print }
    END { if (!done) { print ""; print s } }' "$DOC" >"$DOC.tmp"
  mv "$DOC.tmp" "$DOC"
  echo "host-startup: wrote the section \"Host start-up\" of docs/benchmarks.md"
fi
