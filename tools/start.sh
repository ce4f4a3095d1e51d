#!/usr/bin/env bash
# Installs what is missing, builds Orvanta and starts the tuner.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/install-deps.sh"
"$root/tools/build.sh" "$root/build"
exec "$root/build/Orvanta_artefacts/Release/Standalone/Orvanta" "$@"
