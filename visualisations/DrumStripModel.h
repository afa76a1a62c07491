#pragma once
// What a drum strip computes, as a function of numbers: its key, the preset
// matching the key, and the weights of the 37 band-accent signals that its
// strip sums (from a preset, a band window or the band sums of the visible
// span). The strip window code calls it; tests use it without a display.

#include <vector>

class DrumStripModel {
public:
    static constexpr int bandCount = 37;
    static constexpr int lowestKey = 0;
    static constexpr int highestKey = 127;

    // All weights 1; no preset chosen until syncPreset.
    explicit DrumStripModel(int key);

    int getKey() const { return key; }
    // Sets the key without matching a preset (the loader, then syncPreset).
    void setKey(int newKey) { key = newKey; }
    const std::vector<double>& getWeights() const { return weights; }
    // The preset row shown in the choice: 0 ("No preset") or the matching row.
    int getPresetRow() const { return presetRow; }

    // Selects the preset of the key and takes its weights; without a match
    // the choice shows "No preset" and the weights stay. True when the
    // weights were replaced.
    bool syncPreset();
    // "+" and "-": one key up or down, never past 0..127; then syncPreset.
    bool keyUp();
    bool keyDown();
    // Row n chosen in the preset choice: its key and weights. Row 0 and rows
    // outside the table change nothing (false).
    bool applyPreset(int row);
    // Weight 1 for the bands start <= i < start + width, 0 for the others.
    void setBandWindow(int start, int width);
    // Weights from the bands' sums over the visible span: the strongest band
    // d gets 1, every band k its sum over the largest (held in single
    // precision) minus 0.1 x |k - d|, at least 0. When no sum is above 0 there
    // is nothing to scale by: the weights stay and false is returned.
    bool calculateWeights(const std::vector<double>& bandSums);

private:
    void takePresetWeights(int row);

    int key;
    int presetRow = 0;
    std::vector<double> weights;
};
