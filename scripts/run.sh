#!/usr/bin/env bash
# Installs what is missing (as root), builds, and starts the program.
# On Linux the desktop layout is shown unless LOCKFOLIO_PLATFORM says otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build
export LOCKFOLIO_PLATFORM="${LOCKFOLIO_PLATFORM:-windows}"
exec ./build/bin/lockfolio "$@"
