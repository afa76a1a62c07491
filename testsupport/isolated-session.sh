#!/usr/bin/env bash
# Runs one test program under a display and a JACK server of its own:
#   isolated-session.sh program [arguments...]
#
# GUI test programs drive real windows (focus, pointer grabs, the play cursor
# read back from the X server) and open real audio and MIDI clients. Each one
# gets a private Xvfb and a JACK server with the dummy driver, so several can
# run side by side without stealing each other's focus or crowding one
# server with clients. Both servers are stopped by process id when the
# program ends, whatever its result.
set -uo pipefail

[ $# -ge 1 ] || { echo "usage: $0 program [arguments...]" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/korbelt-session.XXXXXX")
xvfb_pid=""
jack_pid=""
cleanup() {
  [ -n "$jack_pid" ] && kill "$jack_pid" 2>/dev/null && wait "$jack_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# Xvfb picks a free display number itself and writes it to descriptor 3.
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
display_number=$(head -n1 "$work/display" 2>/dev/null || true)
[ -n "$display_number" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display_number"

# The tests open and close clients quickly, slowed by the sanitizers: within
# JACK's default 500 ms client timeout a new client is sometimes refused.
export JACK_DEFAULT_SERVER="korbelt-test-$$-$display_number"
export JACK_NO_START_SERVER=1
export JACK_NO_AUDIO_RESERVATION=1
# JACK allows eight servers on a machine at a time; the test script runs at
# most six of these at once, but a developer's own servers or another run may
# hold slots, so a refused start waits for one to come free.
# Not synchronous: a synchronous server whose client misses the 5 s timeout
# (a starved machine, a sanitizer holding every thread) can stop running its
# cycles altogether. The server goes on without a late client instead, and
# the tests that record MIDI tell such a gap from a fault.
start_jack() {
  jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -t 5000 -d dummy -r 44100 -p 1024 >"$work/jackd.log" 2>&1 &
  jack_pid=$!
  for _ in $(seq 300); do
    kill -0 "$jack_pid" 2>/dev/null || break
    [ "$(jack_wait -c 2>/dev/null)" = running ] && return 0
    sleep 0.1
  done
  kill "$jack_pid" 2>/dev/null; wait "$jack_pid" 2>/dev/null
  jack_pid=""
  return 1
}
for attempt in $(seq 120); do
  start_jack && break
  if ! grep -q "Too many servers" "$work/jackd.log" || [ "$attempt" -eq 120 ]; then
    echo "jackd did not start" >&2; cat "$work/jackd.log" >&2; exit 1
  fi
  sleep 1
done

"$@"
status=$?
if [ "$status" -ne 0 ]; then
  kill -0 "$jack_pid" 2>/dev/null || echo "the JACK server had ended" >&2
  echo "the JACK server's last lines:" >&2
  tail -n 40 "$work/jackd.log" >&2
fi
exit $status
