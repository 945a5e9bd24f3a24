#!/usr/bin/env bash
# Builds the state and settings fuzz driver and everything it links under the address sanitizer, in
# build-asan-fuzz/ (nothing else is built there), and runs it: by default 500000 inputs of each
# of its three kinds (hostile trees, mutated bytes, wrapper settings files). Arguments go to the
# driver: inputs per kind, start of the random sequences, the kinds to run.
set -euo pipefail
cd "$(dirname "$0")/../.."

build_dir="${QUARVO_FUZZ_BUILD_DIR:-build-asan-fuzz}"
launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

if [[ ! -f "$build_dir/CMakeCache.txt" ]]; then
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
        -DCMAKE_C_FLAGS="-fsanitize=address -fno-omit-frame-pointer" \
        -DCMAKE_CXX_FLAGS="-fsanitize=address -fno-omit-frame-pointer" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address" \
        -DQUARVO_BUILD_TESTS=OFF -DQUARVO_BUILD_BENCHMARKS=OFF -DQUARVO_BUILD_STATE_FUZZ=ON
fi
cmake --build "$build_dir" --parallel "${QUARVO_JOBS:-$(nproc)}" --target QuarvoStateFuzz

# The framework's singletons live to the end of the process on purpose: leaks are not the question.
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}" "$build_dir/tests/fuzz/QuarvoStateFuzz" "$@"
