#!/usr/bin/env bash
# Installs what is missing (as root), builds, and starts the program.
# On Linux the desktop layout is shown unless LOCKFOLIO_PLATFORM says otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build
export LOCKFOLIO_PLATFORM="${LOCKFOLIO_PLATFORM:-windows}"
# A phone keeps its data where FLET_APP_STORAGE_DATA says; on a desktop that
# is the usual data folder unless the variable is set.
if [ "${LOCKFOLIO_PLATFORM,,}" = android ]; then
  export FLET_APP_STORAGE_DATA="${FLET_APP_STORAGE_DATA:-$HOME/.data}"
fi
exec ./build/bin/lockfolio "$@"
