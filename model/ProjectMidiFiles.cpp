// Project: MIDI import (tracks chosen through MidiImportUi) and export of
// every MIDI data track as one format-1 Standard MIDI File.

#include "model/Project.h"

#include "midifile/MidiFile.h"
#include "model/AtomicFile.h"
#include "model/MidiDataTrack.h"
#include "model/MidiImportUi.h"
#include "model/MidiLoadFailure.h"
#include "model/ProjectHost.h"
#include "model/ProjectTrack.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/string.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

struct MidiFileFree {
    void operator()(MidiFile* file) const { MidiFile_free(file); }
};
using MidiFilePtr = std::unique_ptr<MidiFile, MidiFileFree>;

// The bytes of the first meta event of that type in the track; false when none.
bool firstMeta(MidiFileTrack* track, int type, std::string& text)
{
    for (MidiFileEvent* event = MidiFileTrack_getFirstEvent(track); event; event = MidiFileEvent_getNextEvent(event))
        if (MidiFileEvent_getMetaType(event) == type) {
            const unsigned char* bytes = MidiFileEvent_getMetaData(event);
            const int length = MidiFileEvent_getMetaLength(event);
            text = bytes && length > 0 ? std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length))
                                       : std::string();
            return true;
        }
    return false;
}

} // namespace

void Project::importMidi(const std::string& path)
{
    // One message with the file and the cause, as for audio files: the log
    // shows only the last error of a series in full.
    std::error_code failure;
    if (!std::filesystem::exists(std::filesystem::u8path(path), failure)) {
        logMidiLoadFailure(_("Project::importMidi: Unable to read MIDI file."), path);
        return;
    }
    std::vector<std::string> names;
    std::string notice;
    {
        MidiFilePtr file(MidiFile_load(path.c_str()));
        if (!file) {
            logMidiLoadFailure(_("Project::importMidi: MidiFile_load returned NULL"), path);
            return;
        }
        bool noticeFound = false;
        for (MidiFileTrack* track = MidiFile_getFirstTrack(file.get()); track;
             track = MidiFileTrack_getNextTrack(track)) {
            std::string name;
            if (!firstMeta(track, 3, name))
                name = "Track " + std::to_string(MidiFileTrack_getNumber(track));
            names.push_back(name);
            if (!noticeFound)
                noticeFound = firstMeta(track, 2, notice);
        }
    }

    std::vector<int> chosen;
    if (!MidiImportUi::get().chooseTracks(path, names, notice, chosen))
        return;
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    // The chosen tracks' rows are laid out together once all are made.
    RowBatch rows(mainFrame);
    for (int index : chosen) {
        if (index < 0 || static_cast<std::size_t>(index) >= names.size())
            continue;
        auto* data = new MidiDataTrack(false);
        data->setName(names[static_cast<std::size_t>(index)]);
        data->importMidi(path, index);
        ProjectTrack* track = addMidiTrack(data, names[static_cast<std::size_t>(index)]);
        if (!track) {
            delete data;
            continue;
        }
        // The file's program and channel, as export writes them again.
        track->showDataInstrument();
    }
    updateLength();
    if (mainFrame)
        mainFrame->layoutTracks();
}

void Project::exportMidi(const std::string& path)
{
    MidiFilePtr file(MidiFile_new(1, MIDI_FILE_DIVISION_PPQ, 480));
    MidiFileTrack_createTempoEvent(MidiFile_createTrack(file.get()), 0, 120.0f);
    for (MidiDataTrack* data : midiDataTracks) {
        MidiFileTrack* track = MidiFile_createTrack(file.get());
        MidiFileTrack_createProgramChangeEvent(track, 0, data->getChannel(), data->getProgram());
        for (const Note& note : data->getAllNotes(0.0, length)) {
            const int start = MidiFile_getTickFromTime(file.get(), static_cast<float>(note.start));
            const int end = MidiFile_getTickFromTime(file.get(), static_cast<float>(note.end));
            MidiFileTrack_createNote(track, start, end, note.channel, note.pitch, note.velocity, 0);
        }
    }

    // Written beside the target and renamed over it only when complete, so a
    // failed export keeps the old file.
    unsigned char* bytes = nullptr;
    std::size_t size = 0;
    std::string why;
    if (!MidiFile_saveToMemory(file.get(), &bytes, &size)) {
        why = std::strerror(ENOMEM);
    } else {
        AtomicFile out(path);
        if (out.isOpen())
            out.stream().write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
        if (!out.isOpen() || !out.commit())
            why = out.error();
    }
    MidiFile_freeMemory(bytes);
    // One message with the file and the system's reason.
    if (!why.empty())
        wxLogError("MidiFile_save returned %d: Export MIDI cannot write MIDI file. (\"%s\": %s)", -1,
                   wxString::FromUTF8(path), wxString::FromUTF8(why));
}
