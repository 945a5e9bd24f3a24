#!/usr/bin/env bash
# Installs what is missing, builds the stand-alone app and starts it on the current X display.
set -euo pipefail
cd "$(dirname "$0")/.."

no_display() {
    echo "run.sh: $1" >&2
    echo "run.sh: the app opens a window: run this from a desktop session, with ssh -X, or under" >&2
    echo "run.sh: a virtual X server (xvfb-run -a bash scripts/run.sh)." >&2
    exit 1
}

# Checked first, so that a machine without a display fails at once rather than after a build.
[[ -n "${DISPLAY:-}" ]] || no_display "no display: DISPLAY is not set."

bash scripts/install-deps.sh
bash scripts/build.sh QuarvoApp

xdpyinfo >/dev/null 2>&1 || no_display "the X display \"$DISPLAY\" cannot be reached."

exec "${QUARVO_BUILD_DIR:-build}/app/Quarvo" "$@"
