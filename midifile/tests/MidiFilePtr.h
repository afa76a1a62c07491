#pragma once
// Owns a MidiFile in tests and benchmarks.

#include "midifile/MidiFile.h"

#include <memory>

struct MidiFileFree {
    void operator()(MidiFile* file) const { MidiFile_free(file); }
};
using MidiFilePtr = std::unique_ptr<MidiFile, MidiFileFree>;
