#pragma once
// The drums a drum strip knows: General MIDI percussion keys with the
// frequency bands (of the meter analysis' band-accent signals) in which each
// drum sounds. Row 0 ("No preset") matches no key; the walk over the table
// stops at the "End" row, which is never offered.

#include <array>
#include <string>
#include <vector>

struct DrumPreset {
    std::string name;               // untranslated; shown through the translation lookup
    int key;                        // -1 "No preset", -2 the end row
    std::array<float, 36> weights;  // bands 0 to 35; every band not listed is 0
};

constexpr int drumPresetNoKey = -1;
constexpr int drumPresetEndKey = -2;

// Rows 0 ("No preset") to 14 ("Open Hi-Hat"), then the "End" row.
const std::vector<DrumPreset>& drumPresets();
// The number of rows before the "End" row.
int drumPresetCount();
