#!/usr/bin/env bash
# Installs what is missing, builds everything (benchmarks included) and runs every test.
# Window tests need a display, so the tests run under a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh

build_dir="${QUARVO_BUILD_DIR:-build}"
cd "$build_dir"
xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --output-on-failure --parallel "${QUARVO_JOBS:-$(nproc)}" --timeout 600
