#!/usr/bin/env bash
# The real app at rest: build/app/Quarvo started under a virtual X display with a fresh HOME (no
# saved state, no audio device), left alone, and its CPU time over the idle seconds read from
# /proc, as percent of one core, for the whole process and its busiest threads. Runs twice: with
# the default settings (OpenGL where it helps) and with QUARVO_OPENGL=0; or once with the
# settings given as arguments, e.g. `bash bench/app-idle.sh QUARVO_OPENGL=1`.
#   QUARVO_APP             the app (build/app/Quarvo)
#   QUARVO_IDLE_SECONDS    the measured time (20)
#   QUARVO_SETTLE_SECONDS  the time the app gets to open its window first (5)
# Under xvfb-run it uses that display; otherwise it starts one of its own.
set -euo pipefail
cd "$(dirname "$0")/.."

app="${QUARVO_APP:-build/app/Quarvo}"
idle="${QUARVO_IDLE_SECONDS:-20}"
settle="${QUARVO_SETTLE_SECONDS:-5}"
[[ -x "$app" ]] || { echo "app-idle: no app at $app (bash scripts/build.sh builds it)" >&2; exit 2; }

if [[ -z "${QUARVO_IDLE_UNDER_XVFB:-}" ]]; then
    command -v xvfb-run >/dev/null || { echo "app-idle: xvfb-run is missing (apt-get install xvfb)" >&2; exit 2; }
    QUARVO_IDLE_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$@"
fi

ticks=$(getconf CLK_TCK)

# utime + stime of a /proc stat line, past the command name (which may hold spaces).
cpu_ticks() { sed 's/^.*) //' "$1" 2>/dev/null | awk '{ print $12 + $13 }'; }
# How often a thread has gone to sleep and been woken.
wakes() { awk '/^voluntary_ctxt_switches/ { print $2 }' "$1" 2>/dev/null; }

measure() {
    local label="$1"; shift
    local home log pid
    home=$(mktemp -d)
    log=$(mktemp)
    env HOME="$home" "$@" "$app" >"$log" 2>&1 &
    pid=$!
    sleep "$settle"
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "app-idle: the app ended during start-up:" >&2; cat "$log" >&2; return 1
    fi

    declare -A before names woken
    local task
    for task in /proc/"$pid"/task/*; do
        before[${task##*/}]=$(cpu_ticks "$task/stat")
        woken[${task##*/}]=$(wakes "$task/status")
        names[${task##*/}]=$(cat "$task/comm" 2>/dev/null || echo '?')
    done
    local start end
    start=$(cpu_ticks /proc/"$pid"/stat)
    sleep "$idle"
    end=$(cpu_ticks /proc/"$pid"/stat)

    local threads=""
    for task in /proc/"$pid"/task/*; do
        local id=${task##*/} now woke
        now=$(cpu_ticks "$task/stat") || continue
        woke=$(wakes "$task/status") || continue
        [[ -n "$now" && -n "$woke" ]] || continue
        threads+="$((now - ${before[$id]:-0})) $(((woke - ${woken[$id]:-0}) / idle)) ${names[$id]:-$(cat "$task/comm" 2>/dev/null)}"$'\n'
    done

    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true

    awk -v t="$((end - start))" -v hz="$ticks" -v s="$idle" -v label="$label" \
        'BEGIN { printf "%-34s %6.2f %% of one core over %d s\n", label, 100 * t / hz / s, s }'
    printf '%s' "$threads" | sort -k1,1rn -k2,2rn | head -8 | awk -v hz="$ticks" -v s="$idle" \
        '$1 > 0 || $2 > 0 { n = $1; w = $2; $1 = ""; $2 = ""; printf "    %6.2f %%  %5d wake-ups/s  %s\n", 100 * n / hz / s, w, substr($0, 3) }'
    grep -h "OpenGL renderer" "$log" | sed 's/^/    /' || true
    rm -rf "$home" "$log"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
if [[ $# -gt 0 ]]; then
    measure "$*" env "$@"
else
    measure "default settings" env
    measure "QUARVO_OPENGL=0" env QUARVO_OPENGL=0
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
