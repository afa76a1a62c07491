#include "model/MidiDataTrack.h"

#include "model/Project.h"
#include "model/Serialize.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <cfloat>
#include <cmath>
#include <istream>
#include <ostream>

MidiDataTrack::MidiDataTrack(bool /*noDefaultSegment*/)
{
    // Placements: the default record segment, as long as the current project,
    // is placed here once MIDI segments can be placed on a track.
    if (Project* project = Project::getCurrent()) {
        const int channel = project->allocateMidiChannel();
        if (channel != -1)
            channel_ = channel;
    }
}

MidiDataTrack::~MidiDataTrack()
{
    // A channel outside 0..15 was never allocated (and releasing it would throw
    // out of a destructor).
    if (Project* project = Project::getCurrent())
        if (channel_ >= 0 && channel_ < 16)
            project->releaseMidiChannel(channel_);
}

void MidiDataTrack::setChannel(int channel)
{
    channel_ = static_cast<signed char>(channel & 0xff);
}

void MidiDataTrack::setProgram(unsigned program)
{
    if (program > 127) {
        wxLogError(_("Invalid program set, must be 0-127."));
        return;
    }
    program_ = static_cast<int>(program);
    programSent_ = false;
}

double MidiDataTrack::getLength() const
{
    return 0.0;
}

int MidiDataTrack::getLowestPitch() const
{
    return -1;
}

int MidiDataTrack::getHighestPitch() const
{
    return -1;
}

int MidiDataTrack::addNamedSegment(double, double, const std::string&)
{
    return -1;
}

int MidiDataTrack::addNote(int, double, double, signed char, unsigned char, bool)
{
    return -1;
}

void MidiDataTrack::addTranscribedNotes(const std::vector<float>&)
{
}

void MidiDataTrack::serialize(std::ostream& out) const
{
    if (!Serialize::savePhase) {
        if (!Serialize::isRegistered(this))
            Serialize::registerObject(this);
        // Placements: each placed segment registers here, in placement order.
        return;
    }
    Serialize::writeHeader(this, "MidiDataTrack", out);
    Serialize::writeInt(nextPlacementId_, out);
    Serialize::writeInt(channel_, out);
    Serialize::writeInt(program_, out);
    Serialize::writeDouble(volume_, out);
    Serialize::writeBool(muted_, out);
    Serialize::writeInt(0, out);   // placements
    out.put('\n');
}

void MidiDataTrack::serialize(std::istream& in)
{
    nextPlacementId_ = Serialize::readInt(in);
    const int channel = Serialize::readInt(in);
    const int program = Serialize::readInt(in);
    const double volume = Serialize::readDouble(in);
    muted_ = Serialize::readBool(in);
    const int placements = Serialize::readInt(in);
    for (int i = 0; i < placements && !in.fail(); ++i) {
        // Placements: segment, start, id, selected; kept once segments can be
        // placed on a track.
        Serialize::readRef(in);
        Serialize::readDouble(in);
        Serialize::readInt(in);
        Serialize::readBool(in);
    }
    if (in.fail())
        return;
    if (channel < 0 || channel > 15 || program < 0 || program > 127 || std::fabs(volume) > FLT_MAX) {
        Serialize::reportDamage("a MIDI data track has a channel, program or volume out of range");
        return;
    }
    channel_ = channel;
    program_ = program;
    programSent_ = false;
    volume_ = static_cast<float>(volume);
}

Serializable* MidiDataTrack::create(std::istream& in)
{
    MidiDataTrack* track = new MidiDataTrack(true);
    int id = -1;
    in >> id;
    loadMap[id] = track;
    Serialize::skipLine(in);
    return track;
}
