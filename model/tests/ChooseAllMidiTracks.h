#pragma once
// A MIDI import's answer for tests and benchmarks: every track of the file.

#include "model/MidiImportUi.h"

#include <numeric>
#include <string>
#include <vector>

class ChooseAllMidiTracks : public MidiImportUi {
public:
    bool chooseTracks(const std::string&, const std::vector<std::string>& names, const std::string&,
                      std::vector<int>& chosen) override
    {
        chosen.resize(names.size());
        std::iota(chosen.begin(), chosen.end(), 0);
        return true;
    }
};
