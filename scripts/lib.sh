# Shared by the project's scripts and the system checks under tests/system: sourced, never run.

# fail MESSAGE: says what failed, on standard error, and ends the script with status 1.
fail() { echo "FAIL: $*" >&2; exit 1; }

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
