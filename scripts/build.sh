#!/usr/bin/env bash
# Configures (once) and builds every target into build/; later runs are incremental.
set -euo pipefail
cd "$(dirname "$0")/.."

launcher=()
if command -v ccache >/dev/null; then
    # Paths under the checkout are hashed relative to it, so clones and worktrees share cache entries.
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

build_dir="${QUARVO_BUILD_DIR:-build}"
if [[ ! -f "$build_dir/CMakeCache.txt" ]]; then
    # QUARVO_CMAKE_ARGS: further settings for a build folder of another kind (scripts/sanitize.sh).
    # shellcheck disable=SC2086
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" ${QUARVO_CMAKE_ARGS:-}
fi
# QUARVO_JOBS caps the parallel jobs where the machine is shared with other builds.
cmake --build "$build_dir" --parallel "${QUARVO_JOBS:-$(nproc)}" ${1:+--target "$@"}
