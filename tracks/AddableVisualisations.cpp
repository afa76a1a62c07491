/*
 * Keeps one registry of visualisation kinds, sorted by order and built on first use from the
 * built-in kinds. add and remove edit the registry by name, and offeredOn filters it by the
 * track's kind. addTo makes the named kind and places it in the track's list. The track-kind lists
 * are function-local statics that are handed out by reference.
 */
#include "tracks/AddableVisualisations.h"

#include "model/Project.h"
#include "tracks/MidiTrack.h"
#include "tracks/Track.h"
#include "visualisations/BandAccents.h"
#include "visualisations/MeterGrid.h"
#include "visualisations/NoteGrid.h"
#include "visualisations/SalienceVisualisation.h"
#include "visualisations/YinVis.h"

#include <wx/intl.h>

#include <algorithm>

namespace {

// The orders 10 to 50 ascend with gaps, so the list starts sorted, which add's binary search
// needs. A kind entered later can also fall between two built-in ones.
std::vector<AddableVisualisation> builtInKinds()
{
    using Placement = AddableVisualisation::Placement;
    std::vector<AddableVisualisation> kinds;
    // The salience image lies under everything else the track draws.
    kinds.push_back({10, "FundaVis", AddableVisualisations::everyTrack(), Placement::UnderEverything,
                     [](Track& track) -> Visualisation* { return new SalienceVisualisation(&track); }});
    kinds.push_back({20, "Meter Grid", AddableVisualisations::everyTrack(), Placement::OnTop,
                     [](Track& track) -> Visualisation* { return new MeterGrid(&track); }});
    kinds.push_back({30, "Note Grid", AddableVisualisations::everyTrack(), Placement::OnTop,
                     [](Track& track) -> Visualisation* { return new NoteGrid(&track); }});
    // The view records into its track's MIDI data: other tracks have none.
    kinds.push_back({40, "Yinvis", AddableVisualisations::midiTracks(), Placement::OnTop,
                     [](Track& track) -> Visualisation* { return new YinVis(&track); }});
    // An opaque picture: only under a MIDI track's notes does it hide
    // nothing. An audio track's waveform covers every pixel of its row, and a
    // ruler's black marks and labels would vanish on the mostly black strips.
    kinds.push_back({50, "Band accents", AddableVisualisations::midiTracks(), Placement::UnderNotes,
                     [](Track& track) -> Visualisation* { return new BandAccents(&track); }});
    return kinds;
}

std::vector<AddableVisualisation>& kinds()
{
    // The list is built on the first call, so an add or remove made during start-up always finds
    // the built-in kinds already there.
    static std::vector<AddableVisualisation> all = builtInKinds();
    return all;
}

} // namespace

bool AddableVisualisation::offeredOn(const Track& track) const
{
    return std::find(trackKinds.begin(), trackKinds.end(), track.kind()) != trackKinds.end();
}

const std::vector<TrackKind>& AddableVisualisations::everyTrack()
{
    static const std::vector<TrackKind> all{TrackKind::Audio, TrackKind::Midi, TrackKind::Ruler};
    return all;
}

const std::vector<TrackKind>& AddableVisualisations::midiTracks()
{
    static const std::vector<TrackKind> midi{TrackKind::Midi};
    return midi;
}

void AddableVisualisations::remove(const char* name)
{
    std::vector<AddableVisualisation>& all = kinds();
    // This compares text, not pointers, so a name from another string literal still matches, and
    // every kind with that name is removed.
    all.erase(std::remove_if(all.begin(), all.end(),
                             [&](const AddableVisualisation& known) { return wxString(known.name) == name; }),
              all.end());
}

void AddableVisualisations::add(AddableVisualisation kind)
{
    // Removing first turns a repeated name into a replacement, even when its order changes.
    remove(kind.name);
    std::vector<AddableVisualisation>& all = kinds();
    // upper_bound places the new kind after every kind of equal order. For example, adding order
    // 30 to the orders 10, 20, 30, 40 inserts it between the old 30 and 40.
    const auto place = std::upper_bound(all.begin(), all.end(), kind.order,
                                        [](int order, const AddableVisualisation& known) { return order < known.order; });
    all.insert(place, std::move(kind));
}

std::vector<AddableVisualisation> AddableVisualisations::offeredOn(const Track& track)
{
    std::vector<AddableVisualisation> offered;
    for (const AddableVisualisation& kind : kinds())
        if (kind.offeredOn(track))
            offered.push_back(kind);
    return offered;
}

Visualisation* AddableVisualisations::addTo(Track& track, const wxString& name)
{
    if (name.empty())
        return nullptr;
    for (const AddableVisualisation& kind : offeredOn(track)) {
        // The match is against the translated text that the dialog shows, and a kind with no
        // create function is passed over.
        if (wxGetTranslation(kind.name) != name || !kind.create)
            continue;
        Visualisation* visualisation = kind.create(track);
        auto* midiTrack = dynamic_cast<MidiTrack*>(&track);
        // UnderNotes needs a MIDI track. On any other track it falls through to addVisualisation
        // with false, the same as UnderEverything, and only OnTop passes true.
        if (kind.placement == AddableVisualisation::Placement::UnderNotes && midiTrack)
            midiTrack->insertPictureUnderNotes(visualisation);
        else
            track.addVisualisation(visualisation, kind.placement == AddableVisualisation::Placement::OnTop);
        Project::markCurrentChanged();
        return visualisation;
    }
    return nullptr;
}
