// Feeds arbitrary bytes to the Standard MIDI File reader. A file that loads
// is walked, converted and written; what was written must load again, and
// from then on writing and reading must be stable.

#include "midifile/MidiFile.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

std::vector<unsigned char> save(MidiFile* file)
{
    unsigned char* bytes = nullptr;
    std::size_t size = 0;
    if (!MidiFile_saveToMemory(file, &bytes, &size))
        std::abort();
    std::vector<unsigned char> out(bytes, bytes + size);
    MidiFile_freeMemory(bytes);
    return out;
}

void touch(MidiFileEvent* event, void* data)
{
    *static_cast<long*>(data) += MidiFileEvent_getTick(event);
    if (MidiFileEvent_isNoteStart(event))
        MidiFileEvent_findNoteEnd(event);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MidiFile* file = MidiFile_loadFromMemory(data, size);
    if (!file)
        return 0;
    long sum = 0;
    MidiFile_visitEvents(file, touch, &sum);
    for (MidiFileTrack* track = MidiFile_getFirstTrack(file); track; track = MidiFileTrack_getNextTrack(track)) {
        const int end = MidiFileTrack_getEndTick(track);
        const float seconds = MidiFile_getTimeFromTick(file, end);
        MidiFile_getTickFromTime(file, seconds);
    }
    const std::vector<unsigned char> first = save(file);
    MidiFile_free(file);

    MidiFile* again = MidiFile_loadFromMemory(first.data(), first.size());
    if (!again)
        std::abort();   // what was written must load
    const std::vector<unsigned char> second = save(again);
    MidiFile_free(again);
    MidiFile* third = MidiFile_loadFromMemory(second.data(), second.size());
    if (!third || save(third) != second)
        std::abort();
    MidiFile_free(third);
    return 0;
}
