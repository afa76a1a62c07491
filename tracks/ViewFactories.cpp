#include "tracks/ViewFactories.h"

#include "model/Serialize.h"
#include "tracks/RulerTrack.h"
#include "tracks/RulerTrackLabel.h"
#include "visualisations/RulerVis.h"

void registerViewFactories()
{
    Serialize::setFactory("RulerTrack", &RulerTrack::create);
    Serialize::setFactory("RulerTrackLabel", &RulerTrackLabel::create);
    Serialize::setFactory("RulerVis", &RulerVis::create);
}
