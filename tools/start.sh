#!/usr/bin/env bash
# Installs what is missing, builds Orvanta and starts the tuner.
#   tools/start.sh [ARGS...]   the desktop tuner, with the app's own arguments
#   tools/start.sh --web       the web tuner, served on 127.0.0.1 (ORVANTA_WEB_PORT, default 8440)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"

if [ "${1:-}" = "--web" ]; then
    "$root/tools/install-deps.sh" --web
    "$root/tools/build.sh" "$root/build"
    site="$root/build/web/site"
    [ -f "$site/orvanta.wasm" ] || { echo "the web tuner was not built (is emcc installed?)" >&2; exit 1; }
    port="${ORVANTA_WEB_PORT:-8440}"
    # The microphone needs a secure context; Chromium and Firefox count
    # 127.0.0.1 as one, so plain HTTP will do here.
    echo "The web tuner: http://127.0.0.1:$port/"
    exec python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port"
fi

"$root/tools/install-deps.sh"
"$root/tools/build.sh" "$root/build"
exec "$root/build/Orvanta_artefacts/Release/Standalone/Orvanta" "$@"
