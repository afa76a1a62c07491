#!/usr/bin/env bash
# The test sessions' JACK servers give their registry slots back however a
# session ends, and a run that meets a full registry says what holds it:
#   jack-slots-test.sh killed-session | killed-servers | full-registry
#
# The first two use the machine's registry, which other servers share: any
# slot that a server of theirs leaves behind is reclaimed before they end, so
# they leave the registry as they found it. The third fills a registry of its
# own, in private mount and IPC namespaces.
set -uo pipefail

support=$(cd "$(dirname "$0")/.." && pwd)
session=$support/isolated-session.sh
source "$support/jack-pool.sh"
export JACK_NO_START_SERVER=1 JACK_NO_AUDIO_RESERVATION=1

work=$(mktemp -d "${TMPDIR:-/tmp}/korbelt-slots.XXXXXX")
: >"$work/names"
finish() {
  jack_pool_stop
  reclaim $(sort -u "$work/names")
  rm -rf "$work"
}
trap finish EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# "running", "gone" (ended without stopping) or nothing: our server of that
# name in the registry.
registry_state() {
  jack_registry_servers | while read -r uid _ state name; do
    [ "$name" = "$1" ] && [ "$uid" = "$(id -u)" ] && echo "$state"
  done
}

# Starts and stops a server under each name whose server left its slot
# behind, which frees the slot; meanwhile it holds the name's lock, as a
# session would.
reclaim() {
  local name
  mkdir -p -m 700 "$jack_pool_locks"
  for name in "$@"; do
    (
      exec {fd}>>"$jack_pool_locks/$name"
      flock -w 900 "$fd" || exit 1
      [ "$(registry_state "$name")" = gone ] || exit 0
      export JACK_DEFAULT_SERVER=$name
      jack_start_server "$work/reclaim.log" && jack_pool_stop
    ) || echo "could not free the slot of JACK server $name" >&2
  done
}

# The processes whose environment holds the mark: a session and all it started.
marked() { grep -lzx "KORBELT_SESSION_MARK=$1" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3; }
none_marked() { [ -z "$(marked "$1")" ]; }

# Polls until the command succeeds, for at most the given seconds.
within() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}

# A session killed with SIGKILL leaves no process behind, and its server
# stops cleanly, giving its slot back.
killed_session() {
  local mark=korbelt-slots-$$ session_pid name left
  KORBELT_SESSION_MARK=$mark "$session" bash -c 'echo "$JACK_DEFAULT_SERVER" >"$1.part" && mv "$1.part" "$1"; exec sleep 900' \
    _ "$work/name" &
  session_pid=$!
  until [ -s "$work/name" ]; do
    kill -0 "$session_pid" 2>/dev/null || fail "the session ended before its program ran"
    sleep 0.1
  done
  name=$(cat "$work/name")
  echo "$name" >>"$work/names"
  kill -KILL "$session_pid"
  wait "$session_pid" 2>/dev/null
  if ! within 20 none_marked "$mark"; then
    left=$(marked "$mark")
    ps -o pid,args -p "$(echo $left | tr ' ' ,)" >&2
    # Gently, so that a JACK server among them stops cleanly.
    kill -TERM $left 2>/dev/null
    within 20 none_marked "$mark"
    fail "processes of the killed session still ran 20 s later"
  fi
  # Asked under the name's lock, which the next session to use it would hold.
  local state
  state=$(
    exec {fd}>>"$jack_pool_locks/$name"
    flock -w 900 "$fd" && registry_state "$name"
  )
  [ -z "$state" ] || fail "the killed session's JACK server $name kept its registry slot ($state)"
}

# Ten sessions whose program kills its own server with SIGKILL leave no
# registry full: one more session runs, and so does a server of another
# name.
killed_servers() {
  local i other=korbelt-slots-check-$$
  for i in $(seq 10); do
    "$session" bash -c 'echo "$JACK_DEFAULT_SERVER" >>"$1" && kill -KILL "$(pgrep -P "$PPID" -x jackd)"' _ "$work/names" \
      || fail "session $i, whose JACK server was killed, failed"
  done
  "$session" bash -c '[ "$(jack_wait -c)" = running ]' \
    || fail "a session after ten whose JACK servers were killed failed"
  export JACK_DEFAULT_SERVER=$other
  jack_start_server "$work/other.log" || { cat "$work/other.log" >&2; fail "a JACK server of another name did not start"; }
  jack_pool_stop
}

# A session that meets a full registry names the servers that hold it, says
# whether each still runs, and how their slots are freed.
full_registry() {
  if [ "${1:-}" != private ]; then
    unshare --mount --ipc true 2>/dev/null || { echo "no private mount and IPC namespaces here: skipped"; exit 77; }
    trap - EXIT
    rm -rf "$work"
    exec unshare --mount --ipc --propagation private "$0" full-registry private
  fi
  mount -t tmpfs korbelt-slots /dev/shm || fail "no private /dev/shm"
  local i session_pid alive_pid
  for i in 0 1 2 3 4 5 6; do
    export JACK_DEFAULT_SERVER=korbelt-gone-$i
    jack_start_server "$work/gone.log" || { cat "$work/gone.log" >&2; fail "JACK server $JACK_DEFAULT_SERVER did not start"; }
    kill -KILL "$jack_pid"
    wait "$jack_pid" 2>/dev/null
    jack_pid=""
  done
  export JACK_DEFAULT_SERVER=korbelt-alive
  jack_start_server "$work/alive.log" || { cat "$work/alive.log" >&2; fail "JACK server korbelt-alive did not start"; }
  alive_pid=$jack_pid

  "$session" true 2>"$work/session.err" &
  session_pid=$!
  until grep -q "Waiting for a slot" "$work/session.err"; do
    kill -0 "$session_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -TERM "$session_pid" 2>/dev/null
  wait "$session_pid" 2>/dev/null
  cat "$work/session.err"
  local expected=("JACK's registry of servers is full"
                  "  korbelt-alive (process $alive_pid, running)"
                  "jackd -n NAME -d dummy")
  for i in 0 1 2 3 4 5 6; do
    expected+=("  korbelt-gone-$i (process [0-9]*, gone without stopping)")
  done
  for line in "${expected[@]}"; do
    grep -q -- "$line" "$work/session.err" || fail "the session did not say: $line"
  done
}

case "${1:-}" in
  killed-session) killed_session ;;
  killed-servers) killed_servers ;;
  full-registry) full_registry "${2:-}" ;;
  *) echo "usage: $0 killed-session | killed-servers | full-registry" >&2; exit 2 ;;
esac
