#!/usr/bin/env bash
# The crash-consistency test with its full count: every store operation is killed
# at random moments, 100 times each unless a count is given.
# Usage: scripts/crash_test.sh [kills per operation]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build
LOCKFOLIO_CRASH_KILLS="${1:-100}" ./build/tests/store/store_tests --gtest_filter='Operations/CrashConsistency.*'
