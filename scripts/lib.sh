# Shared by the project's scripts and the system checks under tests/system: sourced, never run.

# with-display (tests/system/with-display), by its full path: "$with_display" COMMAND... runs
# COMMAND on a virtual X display of its own.
with_display="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/system/with-display"

# fail MESSAGE: says what failed, on standard error, and ends the script with status 1.
fail() { echo "FAIL: $*" >&2; exit 1; }

# The folder where the project's scripts keep what they build once (the validator, the Windows
# libraries, wine's prefix): $HALVORINE_CACHE, else halvorine/ in the user's cache folder. The
# tests run in a home of their own and are given it.
cache_dir() { echo "${HALVORINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/halvorine}"; }

# wine_prefix PREFIX: what follows runs wine in PREFIX, asking nothing of anyone (no Mono, no Gecko
# to install), adding nothing to this machine's menus and saying nothing of its own unless
# something fails.
wine_prefix() {
    export WINEPREFIX="$1" WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d" WINEDEBUG=-all
}

# wine_environment [NAME]: wine for what the Windows build runs, in a prefix of its own in the cache
# (NAME, wine unless given), made once (about 13 s).
wine_environment() {
    wine_prefix "$(cache_dir)/${1:-wine}"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        mkdir -p "$WINEPREFIX"
        wineboot --init > /dev/null 2>&1 || fail "wine could not set up $WINEPREFIX"
        wineserver -w
    fi
}

# wine_path PATH: the absolute PATH as a Windows program under wine names it (this machine's / is
# its drive Z:).
wine_path() { echo "Z:${1//\//\\}"; }

# scratch: a new scratch folder in $work. When the script ends, every process it started in the
# background that still runs is stopped by its own process id, and the folder is removed.
scratch() {
    work=$(mktemp -d)
    trap _end_scratch EXIT
}
_end_scratch() {
    for pid in $(jobs -p); do kill "$pid" 2> /dev/null || true; done
    wait 2> /dev/null || true
    rm -rf "$work"
}

# start_jack NAME: a JACK server of that name (dummy backend, 48 kHz, 256-frame periods) in the
# background, logging to $work/jackd.log, made the default server of what follows; returns once
# it answers, with its process id in $jack_pid. What follows sees no ALSA device: the machine's
# ALSA plug-ins (its "jack" and "pulse" devices, which some packages bring) would otherwise be
# the audio an app opens first, and the server would be reached through them.
start_jack() {
    jackd --no-realtime -n "$1" -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
    jack_pid=$!
    export JACK_DEFAULT_SERVER="$1"
    : > "$work/asound.conf"
    export ALSA_CONFIG_PATH="$work/asound.conf"
    jack_wait -w -t 10 > /dev/null 2>&1 || fail "the JACK server did not start: $(cat "$work/jackd.log")"
}

# stage NAME COMMAND...: one stage of a long command, run, and said as it ends with its wall time
# ("-- stage Linux build: 4 min 07 s"); stage_table prints every stage's so far. A stage that fails
# ends the script with its status, after the table.
stage_names=() stage_seconds=()
_minutes() { printf '%d min %02d s' $(($1 / 60)) $(($1 % 60)); }
stage() {
    local name=$1 start=$SECONDS status=0
    shift
    "$@" || status=$?
    stage_names+=("$name") stage_seconds+=($((SECONDS - start)))
    if [ $status -ne 0 ]; then
        echo "-- stage $name: FAILED (status $status) after $(_minutes $((SECONDS - start)))"
        stage_table
        exit $status
    fi
    echo "-- stage $name: $(_minutes $((SECONDS - start)))"
}
stage_table() {
    local i
    echo "Stages (wall time, $(nproc) cores):"
    for i in "${!stage_names[@]}"; do
        printf '  %-26s %s\n' "${stage_names[$i]}" "$(_minutes "${stage_seconds[$i]}")"
    done
    printf '  %-26s %s\n' "the whole command" "$(_minutes $SECONDS)"
}

# stages_beside NAME:FUNCTION...: stages run side by side (on a machine with cores to spare), each
# function's output shown whole once it ends, and each said with its wall time as it ends. When
# one fails, the others are waited for, then the script ends with its status, after the table.
stages_beside() {
    local entry pids=() names=() logs=() starts=() failed=0
    for entry in "$@"; do
        names+=("${entry%%:*}")
        logs+=("$(mktemp)")
        starts+=($SECONDS)
        ("${entry#*:}") > "${logs[-1]}" 2>&1 &
        pids+=($!)
    done
    local running=("${pids[@]}") ended status i
    while [ ${#running[@]} -gt 0 ]; do
        status=0
        wait -n -p ended "${running[@]}" || status=$?
        running=()
        for i in "${!pids[@]}"; do
            if [ "${pids[$i]}" != "$ended" ]; then
                [ -z "${logs[$i]}" ] || running+=("${pids[$i]}")
                continue
            fi
            cat "${logs[$i]}"
            rm -f "${logs[$i]}"
            logs[$i]=""
            stage_names+=("${names[$i]}") stage_seconds+=($((SECONDS - starts[i])))
            if [ "$status" -ne 0 ]; then
                echo "-- stage ${names[$i]}: FAILED (status $status) after $(_minutes $((SECONDS - starts[i])))"
                failed=$status
            else
                echo "-- stage ${names[$i]}: $(_minutes $((SECONDS - starts[i])))"
            fi
        done
    done
    if [ "$failed" -ne 0 ]; then
        stage_table
        exit "$failed"
    fi
}
