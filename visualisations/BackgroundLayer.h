#pragma once
// An opaque visualisation that lies under the notes of a MIDI track (a drum
// strip, the salience image, the band accents). While one is shown, the note editor and the
// grids draw in their background colours. The track's background flag is
// computed from its list whenever a layer is shown, hidden, added, deleted
// or loaded, never counted, so it cannot drift.

#include <cstddef>
#include <vector>

class Visualisation;

class BackgroundLayer {
public:
    virtual ~BackgroundLayer() = default;
    virtual bool isBackgroundShown() const = 0;

    // True exactly when list holds a background layer that is shown.
    static bool anyShown(const std::vector<Visualisation*>& list);
    // Where a new layer goes so it lies under the notes: just before the note
    // editor (after the salience image and strips already under it); without
    // the editor in the list, after the last background layer.
    static std::size_t underNotesIndex(const std::vector<Visualisation*>& list, const Visualisation* editor);
    // The same for a picture that covers the whole track (the band accents):
    // also under the drum strips lying just under the editor, which cover one
    // note row each and would vanish under it; still over a salience image.
    static std::size_t underStripsIndex(const std::vector<Visualisation*>& list, const Visualisation* editor);
};
