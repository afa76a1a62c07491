#!/usr/bin/env bash
# Installs what is missing, builds Korbelt and runs every test: the normal
# build, the same suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# and the project-file fuzzer for a minute.
#
# Each GUI test program runs under a display and a JACK server of its own
# (testsupport/isolated-session.sh); the headless tests that open audio
# devices share one JACK server with the dummy driver, started here. Every
# server is stopped by process id when its run ends, and gets SIGTERM should
# its run be killed (testsupport/jack-pool.sh).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
# GUI test programs mostly wait on their event loops and on audio running in
# real time, so a small machine still runs a few of them side by side.
test_jobs=$(( jobs < 4 ? 4 : jobs ))

bash scripts/install-deps.sh

work=$(mktemp -d /tmp/korbelt-test.XXXXXX)
source "$root/testsupport/jack-pool.sh"
cleanup() {
  jack_pool_stop
  rm -rf "$work"
}
trap cleanup EXIT

# A JACK server of our own, with no sound card; tests start only once it
# answers.
jack_pool_start "$work/jackd.log" || { echo "jackd did not start"; cat "$work/jackd.log"; exit 1; }

# Settings and files the program writes land in a throw-away home.
export HOME="$work/home"
mkdir -p "$HOME"
export LC_ALL=C.UTF-8

# JACK serves at most eight servers on a machine: the one above and six GUI
# test programs at a time leave a slot for anything else running. The pool
# of server names (testsupport/jack-pool.sh) has one name for each.
cat >"$work/resources.json" <<'JSON'
{"version": {"major": 1, "minor": 0},
 "local": [{"jack_servers": [{"id": "0", "slots": 6}]}]}
JSON

run_suite() {  # build-dir, extra cmake options...
  local dir=$1; shift
  cmake -S "$root" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  # The tests do not hold our server name's lock: a process one of them left
  # behind must not keep the name from the next run.
  (cd "$dir" && ctest --output-on-failure -j "$test_jobs" --resource-spec-file "$work/resources.json") {jack_lock_fd}>&- | tee "$work/ctest.log"
  local line
  line=$(grep -E "tests passed, [0-9]+ tests failed out of [0-9]+" "$work/ctest.log" | tail -n1)
  local failed=${line#*tests passed, }; failed=${failed%% tests failed*}
  local total=${line##*out of }
  passed_total=$((passed_total + total - failed))
  failed_total=$((failed_total + failed))
}
passed_total=0
failed_total=0

echo "== build and test"
# Both builds compile sources in unity batches: the toolkit's headers dominate
# the compile time, and this keeps a two-core machine well inside CI's limit.
# Optimised without debug information: the analysis tests need the speed.
run_suite "$root/build" -DCMAKE_UNITY_BUILD=ON -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O2

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
# GTK and fontconfig keep caches for the life of the process; those are not our leaks.
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Light optimisation and line tables only: enough for readable reports, and
# much quicker to build than a full debug build.
run_suite "$root/build-asan" -DCMAKE_UNITY_BUILD=ON -DKORBELT_SANITIZE=ON -DKORBELT_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1"

echo "== ThreadSanitizer (the libraries that share data with other threads)"
# The model with the audio callback's mix, the sequencer with its callback on
# a thread of its own, and the meter analysis workers; no window is involved,
# so the toolkit's GUI libraries stay out.
unset LSAN_OPTIONS ASAN_OPTIONS UBSAN_OPTIONS
export TSAN_OPTIONS="halt_on_error=1"
run_suite "$root/build-tsan" -DCMAKE_UNITY_BUILD=ON -DKORBELT_TSAN=ON -DKORBELT_GUI=OFF -DKORBELT_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1"

echo "== fuzzing"
bash scripts/fuzz.sh 60

echo "tests: $passed_total passed, $failed_total failed"
