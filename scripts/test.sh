#!/usr/bin/env bash
# Installs what is missing (as root), builds, and runs every test; then builds
# everything once more with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan) and runs the whole suite again under them. The first finding of a
# sanitizer stops its test program, which fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build
ctest --test-dir build --output-on-failure -j"$(nproc)"

# Sanitizer settings also cover test discovery, which runs each program at build time.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOCKFOLIO_SANITIZE=ON
cmake --build build-asan -j"$(nproc)"
ctest --test-dir build-asan --output-on-failure -j"$(nproc)"
