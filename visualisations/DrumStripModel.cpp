/*
 * Holds a drum strip's key, its matched preset row and its 37 band weights, with no display code.
 * Key steps and preset choices go through syncPreset or applyPreset, and both copy preset weights
 * through takePresetWeights. setBandWindow and calculateWeights overwrite every weight from other
 * sources and leave the key and preset row alone.
 */
#include "visualisations/DrumStripModel.h"

#include "visualisations/DrumPresets.h"

#include <cmath>
#include <cstdlib>

DrumStripModel::DrumStripModel(int initialKey) : key(initialKey), weights(bandCount, 1.0) {}

void DrumStripModel::takePresetWeights(int row)
{
    // Callers pass only a row below drumPresetCount(): syncPreset a matched row, applyPreset a row
    // it has range-checked.
    const DrumPreset& preset = drumPresets()[row];
    for (int band = 0; band < static_cast<int>(preset.weights.size()); ++band)
        weights[band] = preset.weights[band];
    // The rows list bands 0 to 35 only; the top band is one they do not name.
    weights[bandCount - 1] = 0.0;
}

bool DrumStripModel::syncPreset()
{
    // Row 0 stays chosen when nothing matches. The table's keys are distinct, so at most one row
    // matches; key 38, for example, gives row 3 (Ac. Snare).
    int matched = 0;
    const int rows = drumPresetCount();
    for (int row = 0; row < rows; ++row)
        if (drumPresets()[row].key == key)
            matched = row;
    presetRow = matched;
    if (matched == 0)
        return false;
    takePresetWeights(matched);
    return true;
}

bool DrumStripModel::keyUp()
{
    // At the bound the key stays put, but the preset is still resynced.
    if (key != highestKey)
        ++key;
    return syncPreset();
}

bool DrumStripModel::keyDown()
{
    if (key != lowestKey)
        --key;
    return syncPreset();
}

bool DrumStripModel::applyPreset(int row)
{
    // The valid rows are 1..14. Row 0 has no key to take, and the End row is never offered.
    if (row <= 0 || row >= drumPresetCount())
        return false;
    key = drumPresets()[row].key;
    presetRow = row;
    takePresetWeights(row);
    return true;
}

void DrumStripModel::setBandWindow(int start, int width)
{
    for (int band = 0; band < bandCount; ++band)
        weights[band] = (start <= band && band < start + width) ? 1.0 : 0.0;
}

bool DrumStripModel::calculateWeights(const std::vector<double>& bandSums)
{
    int strongest = 0;
    float largest = 0.0f;
    // Only a strictly larger sum moves strongest, so a tie goes to the lowest band, and a NaN sum
    // never compares greater.
    for (int band = 0; band < bandCount && band < static_cast<int>(bandSums.size()); ++band)
        if (bandSums[band] > largest) {
            strongest = band;
            largest = static_cast<float>(bandSums[band]);
        }
    // 0/0 would make every weight, the strip and its levels NaN.
    if (!(largest > 0.0f))
        return false;
    for (int band = 0; band < bandCount; ++band) {
        const double sum = band < static_cast<int>(bandSums.size()) ? bandSums[band] : 0.0;
        // With band 4 strongest at sum 10, band 6 at sum 5 gets 0.5 - 0.2 = 0.3, and band 10 at
        // sum 2 gets 0.2 - 0.6, which is clamped to 0.
        const double weight = sum / largest - 0.1 * std::abs(band - strongest);
        weights[band] = weight > 0.0 ? weight : 0.0; // NaN sums count as 0 too
    }
    return true;
}
