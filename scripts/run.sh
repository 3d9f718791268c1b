#!/usr/bin/env bash
# Starts the local Halcyr service (which also serves the built interface at its own origin)
# and opens the desktop window on it. Without a display it says so and keeps serving.
set -euo pipefail
cd "$(dirname "$0")/.."

ADDR="${KESTROW_LISTEN:-127.0.0.1:8443}"
URL="http://${ADDR}/"
SERVICE=build/devservice/halcyr-devservice
HOST=build/host/kestrow

"$SERVICE" --listen "$ADDR" --seed demo --ui ui/dist --assistant-latency 900 &
service_pid=$!
trap 'kill "$service_pid" 2>/dev/null; wait "$service_pid" 2>/dev/null' EXIT INT TERM

# Wait for the service to answer before opening a window on it.
for _ in $(seq 1 100); do
  if (exec 3<>"/dev/tcp/${ADDR%:*}/${ADDR##*:}") 2>/dev/null; then break; fi
  kill -0 "$service_pid" 2>/dev/null || { echo "run: the local Halcyr service did not start" >&2; exit 1; }
  sleep 0.1
done

echo
echo "Halcyr Kestrow is served at ${URL}"
echo "Sign-in codes are printed here as they are sent, and listed at ${URL}_dev/outbox"
echo

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  # Composited drawing wants a GPU, which is not a given here.
  NO_AT_BRIDGE=1 \
    WEBKIT_DISABLE_COMPOSITING_MODE="${WEBKIT_DISABLE_COMPOSITING_MODE:-1}" \
    "$HOST" --url "$URL" || echo "run: the desktop window closed with an error; the service keeps serving at ${URL}" >&2
  if [ -n "${KESTROW_EXIT_WITH_WINDOW:-}" ]; then exit 0; fi
else
  echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set): the desktop window cannot open."
  echo "Open ${URL} in a browser instead. Press Ctrl+C to stop the service."
fi
wait "$service_pid"
