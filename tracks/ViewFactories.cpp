/*
 * Registers each view type that a project file can hold with the serializer, pairing a record-type
 * name with the function that builds that view on load. Each call enters one pair: track windows,
 * their panels, and the visualisations drawn on tracks. The strings are the keys the loader looks
 * up, so a key must stay as it stands once files carry it.
 */
#include "tracks/ViewFactories.h"

#include "model/Serialize.h"
#include "tracks/AudioTrack.h"
#include "tracks/AudioTrackLabel.h"
#include "tracks/MidiTrack.h"
#include "tracks/MidiTrackLabel.h"
#include "tracks/RulerTrack.h"
#include "tracks/RulerTrackLabel.h"
#include "visualisations/AudioTrackEditor.h"
#include "visualisations/BandAccents.h"
#include "visualisations/Drumtrans.h"
#include "visualisations/MeterGrid.h"
#include "visualisations/MidiTrackEditor.h"
#include "visualisations/NoteGrid.h"
#include "visualisations/RulerVis.h"
#include "visualisations/SalienceVisualisation.h"
#include "visualisations/YinVis.h"

void registerViewFactories()
{
    Serialize::setFactory("RulerTrack", &RulerTrack::create);
    Serialize::setFactory("RulerTrackLabel", &RulerTrackLabel::create);
    Serialize::setFactory("RulerVis", &RulerVis::create);
    Serialize::setFactory("AudioTrack", &AudioTrack::create);
    Serialize::setFactory("AudioTrackLabel", &AudioTrackLabel::create);
    Serialize::setFactory("AudioTrackEditor", &AudioTrackEditor::create);
    Serialize::setFactory("MidiTrack", &MidiTrack::create);
    Serialize::setFactory("MidiTrackLabel", &MidiTrackLabel::create);
    Serialize::setFactory("MidiTrackEditor", &MidiTrackEditor::create);
    Serialize::setFactory("NoteGrid", &NoteGrid::create);
    Serialize::setFactory("MeterGrid", &MeterGrid::create);
    // Unlike the other entries, this key is not the class name, so it cannot be derived from
    // SalienceVisualisation.
    Serialize::setFactory("Saliance2Visualisation", &SalienceVisualisation::create);
    Serialize::setFactory("Drumtrans", &Drumtrans::create);
    Serialize::setFactory("BandAccents", &BandAccents::create);
    Serialize::setFactory("YinVis", &YinVis::create);
}
