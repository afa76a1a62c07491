# A JACK server with the dummy driver for a test session; sourced by
# scripts/test.sh and testsupport/isolated-session.sh.
#
# JACK keeps eight server slots per machine in a registry that every server
# shares (/dev/shm/jack-shm-registry). A server that ends without stopping
# (killed, crashed) keeps its slot until a server of the same name starts
# again, so servers under names used once would leak their slots for good.
# Test servers therefore take their names from a small fixed pool, lowest
# free first, each held by a lock for as long as its session lives: a slot
# left behind is reclaimed by the next session that takes the name, and the
# pool never holds more slots than it has names. A server gets SIGTERM when
# the shell that started it dies, whatever kills that shell, and stops
# cleanly.

# Six GUI test programs at a time and the headless tests' server (see the
# resource spec in scripts/test.sh); the eighth slot stays free for others.
jack_pool_size=7
# JACK's server names are per user, and so are the locks.
jack_pool_locks=/tmp/korbelt-jack-locks-$(id -u)
jack_registry=/dev/shm/jack-shm-registry
jack_pid=""
jack_lock_fd=""

# Starts the server and exports JACK_DEFAULT_SERVER; the server writes to the
# given log. Call it from the session's own shell, not from a subshell: the
# server lives no longer than the shell that calls this, and the name's lock
# is held by that shell (and by the server) until it ends. Commands that may
# outlive the session should not inherit the lock: run them with
# {jack_lock_fd}>&-.
jack_pool_start() {
  local log=$1 name i full_since="" busy_since=""
  export JACK_NO_START_SERVER=1
  export JACK_NO_AUDIO_RESERVATION=1
  mkdir -p -m 700 "$jack_pool_locks" || return 1
  while :; do
    local outcome=busy
    # Lowest first, so that the names in use stay few and a slot left behind
    # is soon reclaimed.
    for ((i = 0; i < jack_pool_size; i++)); do
      name=korbelt-test-$i
      exec {jack_lock_fd}>>"$jack_pool_locks/$name"
      if ! flock -n "$jack_lock_fd"; then
        exec {jack_lock_fd}>&-
        jack_lock_fd=""
        continue
      fi
      export JACK_DEFAULT_SERVER=$name
      jack_start_server "$log" && return 0
      exec {jack_lock_fd}>&-
      jack_lock_fd=""
      # A server of this name that is not ours (or a dead one whose process
      # id has been reused): another name will do.
      grep -q "server already active" "$log" && { [ "$outcome" = full ] || outcome=taken; continue; }
      # The registry is full; a later name may still reclaim a slot that a
      # server of its own left behind.
      grep -q "Too many servers" "$log" && { outcome=full; continue; }
      return 1
    done
    # Names come free as other test sessions end, which may take a while
    # when two runs share the machine: a GUI test may run for 15 minutes
    # (cmake/KorbeltTesting.cmake), and waits up to ten of them for a name.
    # A registry full of other servers seldom empties: two minutes.
    if [ "$outcome" = full ]; then
      if [ -z "$full_since" ]; then
        full_since=$SECONDS
        jack_explain_full_registry >&2
      elif [ $((SECONDS - full_since)) -ge 120 ]; then
        echo "No slot in JACK's registry came free in two minutes." >&2
        return 1
      fi
    else
      full_since=""
      if [ -z "$busy_since" ]; then
        busy_since=$SECONDS
        echo "All $jack_pool_size JACK server names of the tests (korbelt-test-0 to korbelt-test-$((jack_pool_size - 1))) are in use by other test sessions or servers; waiting for one to come free." >&2
      elif [ $((SECONDS - busy_since)) -ge 600 ]; then
        echo "No JACK server name of the tests came free in ten minutes." >&2
        return 1
      fi
    fi
    sleep 1
  done
}

# The tests open and close clients quickly, several programs at a time and
# slowed by the sanitizers: within JACK's default 500 ms client timeout a new
# client (PortAudio's, when a sequencer starts) is sometimes refused
# ("NotifyAddClient new_client fails"), and the sequencer finds no audio
# device. Not synchronous: a synchronous
# server whose client misses the 5 s timeout (a starved machine, a sanitizer
# holding every thread) can stop running its cycles altogether. The server
# goes on without a late client instead, and the tests that record MIDI tell
# such a gap from a fault.
jack_start_server() {
  local log=$1
  setpriv --pdeathsig TERM jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -t 5000 -d dummy -r 44100 -p 1024 >"$log" 2>&1 &
  jack_pid=$!
  for _ in $(seq 300); do
    kill -0 "$jack_pid" 2>/dev/null || break
    [ "$(jack_wait -c 2>/dev/null)" = running ] && return 0
    sleep 0.1
  done
  kill "$jack_pid" 2>/dev/null
  wait "$jack_pid" 2>/dev/null
  jack_pid=""
  return 1
}

# Stops the server (which frees its slot) and gives its name back.
jack_pool_stop() {
  if [ -n "$jack_pid" ]; then
    kill "$jack_pid" 2>/dev/null
    wait "$jack_pid" 2>/dev/null
  fi
  jack_pid=""
  if [ -n "$jack_lock_fd" ]; then
    exec {jack_lock_fd}>&-
  fi
  jack_lock_fd=""
  return 0
}

# The servers that hold the registry's slots, one a line: user id, process
# id, "running" or "gone" (ended without stopping), and the server's name.
# The registry starts with six 32-bit fields (magic, protocol, type, size,
# header length, entry length), then the eight servers' entries: a process
# id and the server's name as "jack-UID:NAME:", filling the header.
jack_registry_servers() {
  [ -r "$jack_registry" ] || return 0
  [ "$(head -c 4 "$jack_registry")" = KCAJ ] || return 0
  local header entry i offset pid name state
  header=$(od -An -t d4 -j 16 -N 4 "$jack_registry" | tr -d ' ')
  entry=$(( (header - 24) / 8 ))
  [ "$entry" -gt 4 ] || return 0
  for ((i = 0; i < 8; i++)); do
    offset=$((24 + i * entry))
    pid=$(od -An -t d4 -j "$offset" -N 4 "$jack_registry" | tr -d ' ')
    [ "$pid" -gt 0 ] 2>/dev/null || continue
    name=$(head -c $((offset + entry)) "$jack_registry" | tail -c $((entry - 4)) | tr '\0' '\n' | head -n 1)
    [[ $name =~ ^jack-([0-9]+):(.*):$ ]] || continue
    state=gone
    [ -d "/proc/$pid" ] && state=running
    echo "${BASH_REMATCH[1]} $pid $state ${BASH_REMATCH[2]}"
  done
}

jack_explain_full_registry() {
  local uid pid state name who me
  me=$(id -u)
  echo "JACK's registry of servers is full: it keeps eight servers at a time on this machine, and these hold its slots:"
  while read -r uid pid state name; do
    who=""
    [ "$uid" = "$me" ] || who="user $uid, "
    if [ "$state" = running ]; then
      echo "  $name (${who}process $pid, running)"
    else
      echo "  $name (${who}process $pid, gone without stopping)"
    fi
  done < <(jack_registry_servers)
  echo "A running server gives its slot back when it stops. A server that is gone without stopping keeps its slot until a server of the same name starts again: its user frees it by starting one and stopping it (jackd -n NAME -d dummy, then Ctrl-C). When no JACK server runs at all, removing $jack_registry frees every slot."
  echo "Waiting for a slot to come free."
}
