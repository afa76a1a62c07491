/*
 * Builds the fixed drum table once. Each row pairs a drum name with a General MIDI key and 36 band
 * weights, which are 1 over one contiguous band range and 0 elsewhere. drumPresets hands out the
 * single table, built on its first call. drumPresetCount walks that table up to the End row, which
 * gives 15 for the rows built here.
 */
#include "visualisations/DrumPresets.h"

namespace {

// Weight 1 for the bands firstBand..lastBand inclusive, so 5 to 12 gives eight bands; the {}
// leaves every other band at 0.
DrumPreset row(const char* name, int key, int firstBand, int lastBand)
{
    DrumPreset preset{name, key, {}};
    for (int band = firstBand; band <= lastBand; ++band)
        preset.weights[band] = 1.0f;
    return preset;
}

std::vector<DrumPreset> buildPresets()
{
    std::vector<DrumPreset> rows;
    rows.push_back(DrumPreset{"No preset", drumPresetNoKey, {}});
    rows.push_back(row("Ac. Bass Drum", 35, 0, 2));
    // The only row with a fractional weight: bands 0 and 1 at 1, band 2 at 0.5.
    DrumPreset bassDrum = row("Bass Drum 1", 36, 0, 1);
    bassDrum.weights[2] = 0.5f;
    rows.push_back(bassDrum);
    rows.push_back(row("Ac. Snare", 38, 5, 12));
    rows.push_back(row("Low Floor Tom", 41, 5, 12));
    rows.push_back(row("High Floor Tom", 43, 5, 12));
    rows.push_back(row("Low Tom", 45, 5, 12));
    rows.push_back(row("High Tom", 50, 5, 12));
    rows.push_back(row("Low-Mid Tom", 47, 5, 12));
    rows.push_back(row("Hi-Mid Tom", 48, 5, 12));
    rows.push_back(row("Crash Cymbal 1", 49, 29, 34));
    rows.push_back(row("Ride Cymbal 1", 51, 29, 34));
    rows.push_back(row("Closed Hi-Hat", 42, 29, 34));
    rows.push_back(row("Pedal Hi-Hat", 44, 29, 34));
    rows.push_back(row("Open Hi-Hat", 46, 29, 34));
    rows.push_back(DrumPreset{"End", drumPresetEndKey, {}});
    return rows;
}

} // namespace

const std::vector<DrumPreset>& drumPresets()
{
    // A function-local static, built on the first call and shared by every later one.
    static const std::vector<DrumPreset> rows = buildPresets();
    return rows;
}

int drumPresetCount()
{
    const std::vector<DrumPreset>& rows = drumPresets();
    int count = 0;
    while (count < static_cast<int>(rows.size()) && rows[count].key != drumPresetEndKey)
        ++count;
    return count;
}
