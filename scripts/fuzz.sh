#!/usr/bin/env bash
# Fuzzes the project-file, Standard MIDI File and annotation-file readers:
# builds the libFuzzer targets with clang in build-fuzz, replays each
# checked-in corpus, then fuzzes the project reader for the given number of
# seconds (default 60), the MIDI file reader for a third and the annotation
# reader for a sixth of that. Exits non-zero on a finding; the crashing input
# is left in build-fuzz/findings. The repository is never written to: new
# corpus entries go to a temporary copy.
#
# The project corpus holds the model's own files and the projects the program
# saved (tracks/tests/corpus: audio rows, synchronised rulers, a meter). The
# fuzzer reads them with stand-ins for the windows; the real readers of the
# track windows, panels and visualisations need a display and go through the
# same projects and their damaged forms in the GUI test ProjectFileReplay
# (tracks tests, run by ctest under the test display).
set -euo pipefail

seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORBELT_FUZZ=ON -DKORBELT_GUI=OFF -DKORBELT_BENCH=OFF >"$build.configure.log" 2>&1 \
  || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j"$(nproc)" --target project_fuzzer midifile_fuzzer annotation_fuzzer

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
mkdir -p "$build/findings"

# run_fuzzer <binary> <seconds> <checked-in corpus folders or files...>
run_fuzzer() {
  local fuzzer=$1 time=$2
  shift 2
  local corpus
  corpus=$(mktemp -d /tmp/korbelt-fuzz-corpus.XXXXXX)
  local source
  for source in "$@"; do
    if [ -d "$source" ]; then cp "$source"/* "$corpus"/; else cp $source "$corpus"/; fi
  done
  echo "== $(basename "$fuzzer"): replaying the corpus"
  "$fuzzer" -runs=0 -artifact_prefix="$build/findings/" "$corpus" || { rm -rf "$corpus"; return 1; }
  echo "== $(basename "$fuzzer"): fuzzing for $time s"
  "$fuzzer" -max_total_time="$time" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$build/findings/" -print_final_stats=1 "$corpus" || { rm -rf "$corpus"; return 1; }
  rm -rf "$corpus"
}

run_fuzzer "$build/model/project_fuzzer" "$seconds" "$root/model/tests/fuzz/corpus" "$root/tracks/tests/corpus/*.qvt"
run_fuzzer "$build/midifile/midifile_fuzzer" "$(( (seconds + 2) / 3 ))" "$root/midifile/tests/fuzz/corpus"
run_fuzzer "$build/model/annotation_fuzzer" "$(( (seconds + 5) / 6 ))" "$root/model/tests/fuzz/annotation_corpus"
