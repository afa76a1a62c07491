#!/usr/bin/env bash
# Runs one test program under a display and a JACK server of its own:
#   isolated-session.sh program [arguments...]
#
# GUI test programs drive real windows (focus, pointer grabs, the play cursor
# read back from the X server) and open real audio and MIDI clients. Each one
# gets a private Xvfb and a JACK server with the dummy driver, so several can
# run side by side without stealing each other's focus or crowding one
# server with clients. Both servers are stopped by process id when the
# program ends, whatever its result; should this script itself be killed,
# they and the program get SIGTERM, so none of them outlives the session.
set -uo pipefail

[ $# -ge 1 ] || { echo "usage: $0 program [arguments...]" >&2; exit 2; }

here=$(cd "$(dirname "$0")" && pwd)
source "$here/jack-pool.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/korbelt-session.XXXXXX")
xvfb_pid=""
cleanup() {
  jack_pool_stop
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# Xvfb picks a free display number itself and writes it to descriptor 3.
setpriv --pdeathsig TERM Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
display_number=$(head -n1 "$work/display" 2>/dev/null || true)
[ -n "$display_number" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display_number"

jack_pool_start "$work/jackd.log" || { echo "jackd did not start" >&2; cat "$work/jackd.log" >&2; exit 1; }

# The program does not hold the server name's lock: whatever it leaves
# running must not keep the name from the next session.
run_program() {
  setpriv --pdeathsig TERM "$@" {jack_lock_fd}>&-
  status=$?
  if [ "$status" -ne 0 ]; then
    kill -0 "$jack_pid" 2>/dev/null || echo "the JACK server had ended" >&2
    echo "the JACK server's last lines:" >&2
    tail -n 40 "$work/jackd.log" >&2
  fi
}
run_program "$@"
# On a starved machine a dummy server now and then stops answering one of its
# clients in time, and from then on refuses every new one ("Cannot create new
# client"): the program then finds no audio device, which is no fault of its
# own. It runs once more, on a fresh server.
if [ "$status" -ne 0 ] && grep -q "Cannot create new client" "$work/jackd.log"; then
  echo "the JACK server refused new clients: running the program again on a fresh server" >&2
  jack_pool_stop
  jack_pool_start "$work/jackd.log" || { echo "jackd did not start" >&2; cat "$work/jackd.log" >&2; exit 1; }
  run_program "$@"
fi
exit $status
