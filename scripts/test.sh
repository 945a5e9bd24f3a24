#!/usr/bin/env bash
# Installs what is missing, builds everything (benchmarks included) and runs every test.
# Window tests need a display, so the tests run under a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/test-display.sh

bash scripts/install-deps.sh
bash scripts/build.sh

build_dir="${QUARVO_BUILD_DIR:-build}"
cd "$build_dir"
# JACK was installed above: a test's JACK server that does not start is a failure here, with the
# server's own output, not a skip (run by hand, such a test skips and says why).
export QUARVO_REQUIRE_JACK=1
# Each test process keeps its JACK servers, the app's look for JACK and JACK's store in a /dev/shm
# of its own (a mount namespace; not as root, in a user namespace too, whose rights it then drops),
# apart from a JACK server the user runs and its metadata. Where the system gives none, the cases
# that would touch JACK fail, JACK being required: the listing says why here, in one line.
tests/QuarvoTests --gtest_list_tests >/dev/null
# The app's JACK round trips run alone, after the others: once, started beside a full parallel
# run, the app sent nothing back to the test's client at all.
jack_round_trip='^([A-Za-z]+/)?JackEndToEnd\.'
"${test_display[@]}" \
    ctest --output-on-failure --parallel "${QUARVO_JOBS:-$(nproc)}" --timeout 600 -E "$jack_round_trip"
"${test_display[@]}" \
    ctest --output-on-failure --timeout 600 -R "$jack_round_trip"
