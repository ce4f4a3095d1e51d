#!/usr/bin/env bash
# Installs what is missing, builds Orvanta and starts the tuner.
#   tools/start.sh [ARGS...]   the desktop tuner, with the app's own arguments
#   tools/start.sh --web       the web tuner, served on 127.0.0.1 (ORVANTA_WEB_PORT, default 8440)
# Both build in $ORVANTA_BUILD_DIR, or build/ (the folder tools/test.sh and
# tools/package.sh build in too, so nothing is compiled twice).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${ORVANTA_BUILD_DIR:-$root/build}"

if [ "${1:-}" = "--web" ]; then
    "$root/tools/install-deps.sh" --web
    "$root/tools/build.sh" "$build_dir"
    site="$build_dir/web/site"
    [ -f "$site/orvanta.wasm" ] || { echo "the web tuner was not built (is emcc installed?)" >&2; exit 1; }
    port="${ORVANTA_WEB_PORT:-8440}"
    # The microphone needs a secure context; Chromium and Firefox count
    # 127.0.0.1 as one, so plain HTTP will do here.
    echo "The web tuner: http://127.0.0.1:$port/"
    exec python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port"
fi

"$root/tools/install-deps.sh"
"$root/tools/build.sh" "$build_dir"
exec "$build_dir/Orvanta_artefacts/Release/Standalone/Orvanta" "$@"
