// MidiDataTrack: filling a data track from one track of a Standard MIDI File.

#include "model/MidiDataTrack.h"

#include "midifile/MidiFile.h"
#include "model/MidiLoadFailure.h"
#include "model/MidiSegment.h"
#include "model/Project.h"
#include "model/RepeatedError.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

namespace {

struct MidiFileFree {
    void operator()(MidiFile* file) const { MidiFile_free(file); }
};

} // namespace

double MidiDataTrack::getEventTime(MidiFile* file, MidiFileEvent* event)
{
    return MidiFile_getTimeFromTick(file, MidiFileEvent_getTick(event));
}

void MidiDataTrack::importMidi(const std::string& path, int trackNumber)
{
    std::unique_ptr<MidiFile, MidiFileFree> file(MidiFile_load(path.c_str()));
    if (!file) {
        logMidiLoadFailure(_("MidiDataTrack::importMidi: MidiFile_load returned NULL"), path);
        return;
    }
    MidiFileTrack* track = MidiFile_getTrackByNumber(file.get(), trackNumber, 0);
    if (!track) {
        wxLogError(_("MidiDataTrack::importMidi: not track %i in MIDI file"), trackNumber);
        return;
    }

    bool programSeen = false;
    std::vector<Note> notes;
    std::vector<bool> ended;
    // Note starts still waiting for their end, by (channel, note) as the file
    // holds them: each end closes all of them. One pass pairs every start with
    // the first later end, as a forward search from each start would.
    std::map<std::pair<int, int>, std::vector<std::size_t>> open;
    for (MidiFileEvent* event = MidiFileTrack_getFirstEvent(track); event; event = MidiFileEvent_getNextEvent(event)) {
        if (MidiFileEvent_getType(event) == MIDI_FILE_EVENT_PROGRAM_CHANGE && !programSeen) {
            programSeen = true;
            // Data bytes of a damaged file are masked as the writer masks them.
            const int channel = MidiFileEvent_getProgramChangeChannel(event) & 0x0F;
            Project* project = Project::getCurrent();
            if (project && channel != channel_) {
                // The track plays on the file's channel: the one allocated for
                // it is free again and the file's is taken.
                if (channel_ >= 0 && channel_ < 16)
                    project->releaseMidiChannel(channel_);
                project->takeMidiChannel(channel);
            }
            setChannel(channel);
            setProgram(static_cast<unsigned>(MidiFileEvent_getProgramChangeNumber(event) & 0x7F));
        } else if (MidiFileEvent_isNoteStart(event)) {
            Note note;
            note.start = getEventTime(file.get(), event);
            note.pitch = static_cast<std::int8_t>(MidiFileEvent_getNoteStartNote(event) & 0x7F);
            note.velocity = static_cast<std::int8_t>(MidiFileEvent_getNoteStartVelocity(event) & 0x7F);
            note.channel = static_cast<std::int8_t>(MidiFileEvent_getNoteStartChannel(event) & 0x0F);
            open[{MidiFileEvent_getNoteStartChannel(event), MidiFileEvent_getNoteStartNote(event)}].push_back(
                notes.size());
            notes.push_back(note);
            ended.push_back(false);
        } else if (MidiFileEvent_isNoteEnd(event)) {
            const auto waiting = open.find({MidiFileEvent_getNoteEndChannel(event), MidiFileEvent_getNoteEndNote(event)});
            if (waiting == open.end())
                continue;
            const double end = getEventTime(file.get(), event);
            for (std::size_t index : waiting->second) {
                notes[index].end = end;
                ended[index] = true;
            }
            open.erase(waiting);
        }
    }
    std::vector<Note> complete;
    complete.reserve(notes.size());
    std::size_t unended = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (ended[i])
            complete.push_back(notes[i]);
        else
            ++unended;
    }
    logRepeatedError(_("MidiDataTrack:importMidi found note start without note end."), unended);
    place(new MidiSegment(complete), 0.0, false);
}
