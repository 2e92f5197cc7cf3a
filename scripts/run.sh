#!/usr/bin/env bash
# Builds the optimized Ordello (build-release/) and starts it; without a display it runs under a virtual
# X server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" release
program="$root/build-release/app/ordello"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Ordello under a virtual X server (xvfb-run)."
  exec xvfb-run -a "$program" "$@"
fi
exec "$program" "$@"
