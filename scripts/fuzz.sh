#!/usr/bin/env bash
# Fuzzes the project-file reader: builds the libFuzzer target with clang in
# build-fuzz, replays the checked-in corpus, then fuzzes for the given number
# of seconds (default 60). Exits non-zero on a finding; the crashing input is
# left in build-fuzz/findings. The repository is never written to: new corpus
# entries go to a temporary copy.
#
# The corpus holds the model's own files and the projects the program saved
# (tracks/tests/corpus: audio rows, synchronised rulers, a meter). The fuzzer
# reads them with stand-ins for the windows; the real readers of the track
# windows, panels and visualisations need a display and go through the same
# projects and their damaged forms in the GUI test ProjectFileReplay (tracks
# tests, run by ctest under the test display).
set -euo pipefail

seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
corpus_source="$root/model/tests/fuzz/corpus"
real_projects="$root/tracks/tests/corpus"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORBELT_FUZZ=ON -DKORBELT_GUI=OFF -DKORBELT_BENCH=OFF >"$build.configure.log" 2>&1 \
  || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j"$(nproc)" --target project_fuzzer

fuzzer="$build/model/project_fuzzer"
corpus=$(mktemp -d /tmp/korbelt-fuzz-corpus.XXXXXX)
trap 'rm -rf "$corpus"' EXIT
cp "$corpus_source"/* "$corpus"/
cp "$real_projects"/*.qvt "$corpus"/
mkdir -p "$build/findings"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

echo "== replaying the corpus"
"$fuzzer" -runs=0 -artifact_prefix="$build/findings/" "$corpus"

echo "== fuzzing for $seconds s"
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -artifact_prefix="$build/findings/" -print_final_stats=1 "$corpus"
