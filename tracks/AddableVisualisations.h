#pragma once
// The kinds of visualisation a user can add to a track (the add dialog's
// list). Each kind enters itself once at start-up with add(): its place in
// the list, its text, the track kinds it is offered on, where it goes in the
// track's drawing order, and how it is made for a track. The salience image,
// the grids, the live pitch view and the band accents are entered here; a
// library that makes another kind enters it beside its project-file factory
// (registerViewFactories).
//
// GUI thread only.

#include "model/ProjectTrack.h"

#include <wx/string.h>

#include <functional>
#include <initializer_list>
#include <vector>

class Track;
class Visualisation;

struct AddableVisualisation {
    // Where a new view of the kind goes in its track's list.
    enum class Placement {
        OnTop,           // at the end: drawn last, over every other view
        UnderEverything, // at the front: drawn first
        UnderNotes,      // on a MIDI track under the notes and drum strips,
                         // over a salience image; elsewhere at the front
    };

    int order = 0;                       // place in the list, ascending
    const char* name = "";               // list text before the translation lookup
    std::vector<TrackKind> trackKinds;   // offered on these kinds of track
    Placement placement = Placement::OnTop;
    std::function<Visualisation*(Track&)> create;

    bool offeredOn(const Track& track) const;
};

class AddableVisualisations {
public:
    static const std::vector<TrackKind>& everyTrack();
    static const std::vector<TrackKind>& midiTracks();

    // Enters a kind; one with the same name is replaced.
    static void add(AddableVisualisation kind);
    static void remove(const char* name);
    // The kinds offered on track, in list order.
    static std::vector<AddableVisualisation> offeredOn(const Track& track);
    // Makes the kind whose translated text is name and adds it to track in
    // the kind's place; null when no kind offered there has that text.
    static Visualisation* addTo(Track& track, const wxString& name);
};
