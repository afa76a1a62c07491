#pragma once
// What the drum strips and the drum transcription dialog use of a MIDI
// track beyond TrackView. The MIDI track window implements it; tests use a
// stand-in track. A drum strip's track must implement it: a strip record
// naming any other track is damage.
//
// GUI thread only.

class Visualisation;

class DrumTrackHost {
public:
    virtual ~DrumTrackHost() = default;

    // Puts a new drum strip under the notes (BackgroundLayer::underNotesIndex:
    // before the note editor, after any salience image), attaches its menu
    // entries and recomputes the background flag. The list owns the strip.
    virtual void insertDrumStrip(Visualisation* strip) = 0;
    // Narrows the shown note range to low..high; the panel's note scroll bar
    // and keyboard follow, and the track repaints.
    virtual void showNoteRange(int low, int high) = 0;
    // Makes the track a drum track: MIDI channel 9 in its data and its
    // panel, and the patch name "Drumset" on the panel. A channel other than
    // 9 that the track had taken from the project is given back, so repeated
    // runs cannot use the project's channels up.
    virtual void makeDrumTrack() = 0;
    // Sets the background flag to BackgroundLayer::anyShown of the list and
    // repaints.
    virtual void updateBackgroundShown() = 0;
};
