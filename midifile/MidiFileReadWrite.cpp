// The Standard MIDI File reader and writer, and the tick/time conversions.
//
// The reader works on the whole file in memory, so every read is bounded by
// the bytes that are there: a length or count past the end of its chunk, or a
// file that ends early, gives null instead of a read past the end.

#include "midifile/MidiFileRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Reads big-endian values from a buffer it does not own. byte, take, word32 and tag advance
// without any bound check, so every caller first asks has for the bytes it is about to read,
// against the end of the current chunk or of the buffer.
class ByteReader {
public:
    ByteReader(const unsigned char* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    std::size_t position() const { return position_; }
    void seek(std::size_t position) { position_ = position; }
    std::size_t size() const { return size_; }

    // True when at least count bytes lie between the position and end. The first test also covers
    // a position already past end, where end - position would wrap around.
    bool has(std::size_t count, std::size_t end) const { return position_ <= end && end - position_ >= count; }

    unsigned char byte() { return bytes_[position_++]; }
    const unsigned char* take(std::size_t count)
    {
        const unsigned char* start = bytes_ + position_;
        position_ += count;
        return start;
    }

    std::uint32_t word32()
    {
        const unsigned char* b = take(4);
        return static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
               static_cast<std::uint32_t>(b[2]) << 8 | b[3];
    }

    // Advances four bytes whether or not they match, so a failed test leaves the position moved;
    // that is why readFile seeks back to 0 when the file is not RIFF.
    bool tag(const char* expected) { return std::memcmp(take(4), expected, 4) == 0; }

    // A variable-length quantity of any number of bytes, ending before end;
    // the sum saturates instead of overflowing. False when it runs past end.
    bool quantity(std::size_t end, std::uint64_t& value)
    {
        value = 0;
        for (;;) {
            if (!has(1, end))
                return false;
            const unsigned char b = byte();
            // The cap keeps the next shift inside 64 bits (2^40 shifted by 7 is 2^47), so a
            // quantity of any length stops at the cap instead of wrapping. For example, 0x83 0x60
            // gives 3 * 128 + 0x60 = 480.
            value = std::min<std::uint64_t>(value << 7 | (b & 0x7F), std::uint64_t(1) << 40);
            if (!(b & 0x80))
                return true;
        }
    }

private:
    const unsigned char* bytes_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// Reads one track chunk's events up to end; false when an event is cut off.
bool readTrackEvents(ByteReader& in, std::size_t end, MidiFileTrack* track)
{
    std::int64_t tick = 0;
    int runningStatus = 0;
    while (in.position() < end) {
        std::uint64_t delta = 0;
        if (!in.quantity(end, delta))
            return false;
        // The delta is at most 2^40, so the sum cannot overflow int64 before it is clamped; once
        // the tick reaches the largest int, every later event stays there.
        tick = std::min<std::int64_t>(tick + static_cast<std::int64_t>(delta), std::numeric_limits<int>::max());
        const int at = static_cast<int>(tick);
        if (!in.has(1, end))
            return false;
        int status = in.byte();
        if (status >= 0x80) {
            // Meta and system-exclusive events leave the running status to
            // the last channel event: the standard has them cancel it, but
            // sequencers write data bytes right after them, meant for that
            // channel status, and midicsv and other readers take them so.
            if (status != 0xFF && status != 0xF0 && status != 0xF7)
                runningStatus = status;
        } else {
            status = runningStatus;
            in.seek(in.position() - 1);   // the byte is the first data byte
        }
        const int channel = status & 0x0F;
        switch (status >> 4) {
        case 0x8: case 0x9: case 0xA: case 0xB: case 0xE: {
            if (!in.has(2, end))
                return false;
            const int first = in.byte();
            const int second = in.byte();
            switch (status >> 4) {
            case 0x8: MidiFileTrack_createNoteOffEvent(track, at, channel, first, second); break;
            case 0x9: MidiFileTrack_createNoteOnEvent(track, at, channel, first, second); break;
            case 0xA: MidiFileTrack_createKeyPressureEvent(track, at, channel, first, second); break;
            case 0xB: MidiFileTrack_createControlChangeEvent(track, at, channel, first, second); break;
            // Pitch wheel data comes low seven bits first: 0x00 0x40 gives 0x40 * 128 = 8192.
            default: MidiFileTrack_createPitchWheelEvent(track, at, channel, second * 128 + first); break;
            }
            break;
        }
        case 0xC: case 0xD: {
            if (!in.has(1, end))
                return false;
            const int first = in.byte();
            if (status >> 4 == 0xC)
                MidiFileTrack_createProgramChangeEvent(track, at, channel, first);
            else
                MidiFileTrack_createChannelPressureEvent(track, at, channel, first);
            break;
        }
        case 0xF:
            if (status == 0xF0 || status == 0xF7) {
                std::uint64_t count = 0;
                if (!in.quantity(end, count) || !in.has(count, end))
                    return false;
                // The stored copy starts with the status byte itself, so F0 05 7E 7F 09 01 F7
                // becomes the six bytes F0 7E 7F 09 01 F7 with length 6, and the writer sends that
                // first byte back out as the status.
                std::vector<unsigned char> bytes(count + 1);
                bytes[0] = static_cast<unsigned char>(status);
                std::memcpy(bytes.data() + 1, in.take(count), count);
                MidiFileTrack_createSysexEvent(track, at, static_cast<int>(count + 1), bytes.data());
            } else if (status == 0xFF) {
                if (!in.has(1, end))
                    return false;
                const int type = in.byte();
                std::uint64_t count = 0;
                if (!in.quantity(end, count) || !in.has(count, end))
                    return false;
                const unsigned char* bytes = in.take(count);
                // End of track sets the end tick and stops the chunk. Anything after it up to the
                // chunk end is skipped by readFile's seek and makes no event.
                if (type == 0x2F) {
                    MidiFileTrack_setEndTick(track, at);
                    return true;
                }
                MidiFileTrack_createMetaEvent(track, at, type, static_cast<int>(count), bytes);
            }
            break;
        default:
            break;   // a data byte before any status: nothing is made of it
        }
    }
    // A chunk that runs out without an end-of-track event still counts as a complete track.
    return true;
}

// Returns a new file that the caller owns, or null. On any failure after MidiFile_new, the partly
// built file is freed here.
MidiFile* readFile(ByteReader& in)
{
    const std::size_t end = in.size();
    if (!in.has(8, end))
        return nullptr;
    // An RMID wrapper is RIFF, a size, RMID, data and a size; both sizes are ignored. has(20) at
    // this point covers those twelve bytes plus the MThd tag and length that are read next.
    if (in.tag("RIFF")) {
        in.word32();
        if (!in.has(20, end) || !in.tag("RMID") || !in.tag("data"))
            return nullptr;
        in.word32();
    } else {
        // The failed tag test moved four bytes, so the header is read again from the start.
        in.seek(0);
    }
    const std::size_t headerStart = in.position();
    if (!in.tag("MThd"))
        return nullptr;
    const std::uint64_t headerLength = in.word32();
    if (!in.has(6, end))
        return nullptr;
    const int format = in.byte() << 8;
    const int formatLow = in.byte();
    const int trackCount = in.byte() << 8 | in.byte();
    const int divisionHigh = in.byte();
    const int divisionLow = in.byte();
    int divisionType = MIDI_FILE_DIVISION_PPQ;
    int resolution = divisionHigh << 8 | divisionLow;
    // These high bytes are the standard's negative frame rates -24, -25, -29 and -30 in two's
    // complement. Any other high byte, even one with its top bit set, is taken as ticks per
    // quarter note.
    switch (divisionHigh) {
    case 0xE8: divisionType = MIDI_FILE_DIVISION_SMPTE24; break;
    case 0xE7: divisionType = MIDI_FILE_DIVISION_SMPTE25; break;
    case 0xE3: divisionType = MIDI_FILE_DIVISION_SMPTE30DROP; break;
    case 0xE2: divisionType = MIDI_FILE_DIVISION_SMPTE30; break;
    default: break;
    }
    // With SMPTE, the low byte alone is ticks per frame: E7 28 gives 25 frames of 40 ticks each.
    if (divisionType != MIDI_FILE_DIVISION_PPQ)
        resolution = divisionLow;
    // Every time conversion divides by the resolution.
    if (resolution == 0 || headerStart + 8 + headerLength > end)
        return nullptr;
    // The declared header length is followed, so a longer header has its extra bytes skipped. The
    // sum was checked in 64 bits above, before this cast.
    in.seek(headerStart + 8 + static_cast<std::size_t>(headerLength));

    MidiFile* file = MidiFile_new(format | formatLow, divisionType, resolution);
    int tracksRead = 0;
    // Chunks are read until the declared number of MTrk chunks has been found. Other chunk kinds
    // are skipped and not counted, and anything after the last counted track is never looked at.
    while (tracksRead < trackCount) {
        if (!in.has(8, end))
            break;
        const bool isTrack = in.tag("MTrk");
        const std::uint64_t length = in.word32();
        if (!in.has(length, end))
            break;
        // Events are bounded by the chunk's own end, not the file's, so an event cannot run into
        // the next chunk.
        const std::size_t chunkEnd = in.position() + static_cast<std::size_t>(length);
        if (isTrack) {
            if (!readTrackEvents(in, chunkEnd, MidiFile_createTrack(file)))
                break;
            ++tracksRead;
        }
        // Jumps to the chunk end whether or not an end-of-track event stopped the events early.
        in.seek(chunkEnd);
    }
    // Fewer tracks than the header declared, whether from a cut-off file or a damaged track, makes
    // the whole load fail.
    if (tracksRead < trackCount) {
        MidiFile_free(file);
        return nullptr;
    }
    return file;
}

// Writes a variable-length quantity with the most significant group first and the continuation bit
// on every byte but the last: 480 splits into the groups 0x60 and 0x03 and is written 0x83 0x60.
void putQuantity(std::vector<unsigned char>& out, std::uint32_t value)
{
    // Four bytes at most: only the low 28 bits reach the file.
    value &= 0x0FFFFFFF;
    unsigned char groups[4];
    int count = 0;
    do {
        groups[count++] = static_cast<unsigned char>(value & 0x7F);
        value >>= 7;
    } while (value);
    while (count > 1)
        out.push_back(groups[--count] | 0x80);
    out.push_back(groups[0]);
}

void putDelta(std::vector<unsigned char>& out, int from, int to)
{
    // Computed in 64 bits so that a far tick minus a negative one cannot overflow. A tick at or
    // before the previous one is written as delta 0.
    putQuantity(out, to > from ? static_cast<std::uint32_t>(static_cast<std::int64_t>(to) - from) : 0);
}

void writeEvent(std::vector<unsigned char>& out, const MidiFileEvent* event)
{
    const auto data = [](int value) { return static_cast<unsigned char>(value & 0x7F); };
    switch (event->kind) {
    case MIDI_FILE_EVENT_NOTE_OFF: case MIDI_FILE_EVENT_NOTE_ON:
    case MIDI_FILE_EVENT_KEY_PRESSURE: case MIDI_FILE_EVENT_CONTROL_CHANGE:
    case MIDI_FILE_EVENT_PROGRAM_CHANGE: case MIDI_FILE_EVENT_CHANNEL_PRESSURE:
    case MIDI_FILE_EVENT_PITCH_WHEEL:
        // The status nibble is 8 plus the kind, so the kinds NOTE_OFF through PITCH_WHEEL must be
        // numbered 0 to 6 in status order. value1 holds the channel, masked to four bits, so
        // channel 0x13 becomes 3.
        out.push_back(static_cast<unsigned char>((0x80 + 16 * event->kind) | (event->value1 & 0x0F)));
        if (event->kind == MIDI_FILE_EVENT_PITCH_WHEEL) {
            out.push_back(data(event->value2));
            // The 14-bit value goes out low seven bits first: 8192 is written 0x00 0x40.
            out.push_back(data(event->value2 >> 7));
        } else {
            out.push_back(data(event->value2));
            // Kinds up to control change carry two data bytes; program change and channel pressure
            // carry one.
            if (event->kind <= MIDI_FILE_EVENT_CONTROL_CHANGE)
                out.push_back(data(event->value3));
        }
        break;
    case MIDI_FILE_EVENT_SYSEX: {
        // value1 counts the stored status byte, so length - 1 data bytes follow it. Without data,
        // a bare F0 with length 0 is written.
        const int length = event->bytes ? event->value1 : 0;
        out.push_back(length > 0 ? event->bytes[0] : 0xF0);
        putQuantity(out, static_cast<std::uint32_t>(std::max(length - 1, 0)));
        if (length > 1)
            out.insert(out.end(), event->bytes + 1, event->bytes + length);
        break;
    }
    case MIDI_FILE_EVENT_META: {
        const int length = event->bytes ? event->value2 : 0;
        out.push_back(0xFF);
        // The meta type is masked to seven bits, so 0x83 is written as 0x03.
        out.push_back(data(event->value1));
        putQuantity(out, static_cast<std::uint32_t>(length));
        if (length > 0)
            out.insert(out.end(), event->bytes, event->bytes + length);
        break;
    }
    default:
        break;
    }
}

// Every channel event gets its own status byte and running status is never written, so a loaded
// file that used running status grows by one byte for each event that relied on it.
void writeFile(MidiFile* file, std::vector<unsigned char>& out)
{
    out.insert(out.end(), {'M', 'T', 'h', 'd', 0, 0, 0, 6});
    out.push_back(static_cast<unsigned char>(file->format >> 8));
    out.push_back(static_cast<unsigned char>(file->format));
    out.push_back(static_cast<unsigned char>(file->numberOfTracks >> 8));
    out.push_back(static_cast<unsigned char>(file->numberOfTracks));
    static const unsigned char smpte[] = {0xE8, 0xE7, 0xE3, 0xE2};
    if (file->divisionType >= MIDI_FILE_DIVISION_SMPTE24 && file->divisionType <= MIDI_FILE_DIVISION_SMPTE30) {
        // The table is indexed by divisionType - 1 and follows the order of the SMPTE constants,
        // so it expects SMPTE24 to be 1 and the four constants to be consecutive.
        out.push_back(smpte[file->divisionType - 1]);
        out.push_back(static_cast<unsigned char>(file->resolution));
    } else {
        // Unknown division types are written as ticks per quarter note, never
        // as a short header.
        out.push_back(static_cast<unsigned char>(file->resolution >> 8));
        out.push_back(static_cast<unsigned char>(file->resolution));
    }
    for (MidiFileTrack* track = file->firstTrack; track; track = track->next) {
        // The length field is written as zeros and patched once the track's bytes are known.
        out.insert(out.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 0});
        const std::size_t start = out.size();
        int previousTick = 0;
        for (MidiFileEvent* event = track->firstEvent; event; event = event->next) {
            putDelta(out, previousTick, event->tick);
            // Keeping the largest tick seen so far makes each delta relative to the latest earlier
            // event, so an event out of order is written at that tick, never earlier.
            previousTick = std::max(previousTick, event->tick);
            writeEvent(out, event);
        }
        // Each track is closed with an end-of-track event at its end tick, or at the latest event
        // tick if that is later. The reader takes this event as the end tick and not as an event,
        // so repeated loads and saves do not pile them up.
        putDelta(out, previousTick, track->endTick);
        out.insert(out.end(), {0xFF, 0x2F, 0x00});
        const std::uint32_t length = static_cast<std::uint32_t>(out.size() - start);
        // The big-endian length of the track body, which is everything after the eight-byte chunk
        // header.
        for (int i = 0; i < 4; ++i)
            out[start - 4 + i] = static_cast<unsigned char>(length >> (24 - 8 * i));
    }
}

float framesPerSecond(int divisionType)
{
    static const float rates[] = {24.0f, 25.0f, 29.97f, 30.0f};
    // Indexed by divisionType - 1. Callers reach it only for the SMPTE types that convertible
    // accepts, and 29.97 is the drop-frame rate.
    return rates[divisionType - 1];
}

bool convertible(MidiFile* file)
{
    // Resolution 0 or an out-of-range division type would divide by zero or index past the rate
    // table, so the conversions return -1 instead.
    return file && file->divisionType >= MIDI_FILE_DIVISION_PPQ && file->divisionType <= MIDI_FILE_DIVISION_SMPTE30 &&
           file->resolution >= 1;
}

// Truncated toward zero and kept in the int range; -1 for NaN.
int toTick(float value)
{
    if (std::isnan(value))
        return -1;
    // 2147483648.0f is exactly 2^31, so these tests leave only values an int can hold for the
    // cast; casting a float outside that range would be undefined.
    if (value >= 2147483648.0f)
        return std::numeric_limits<int>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

} // namespace

MidiFile* MidiFile_loadFromMemory(const unsigned char* bytes, std::size_t size)
{
    // A null buffer is accepted only with size 0, which then fails the header check and gives
    // null.
    if (!bytes && size > 0)
        return nullptr;
    ByteReader in(bytes, size);
    return readFile(in);
}

MidiFile* MidiFile_load(const char* path)
{
    if (!path)
        return nullptr;
    std::FILE* stream = std::fopen(path, "rb");
    if (!stream)
        return nullptr;
    std::vector<unsigned char> bytes;
    // Reads in 64 KiB blocks into a growing buffer, since the reader needs the whole file in
    // memory.
    unsigned char block[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, stream)) > 0)
        bytes.insert(bytes.end(), block, block + got);
    // fread returns 0 both at end of file and on error; ferror tells the two apart.
    const bool failed = std::ferror(stream) != 0;
    std::fclose(stream);
    if (failed)
        return nullptr;
    return MidiFile_loadFromMemory(bytes.data(), bytes.size());
}

bool MidiFile_saveToMemory(MidiFile* file, unsigned char** bytes, std::size_t* size)
{
    if (!file || !bytes || !size)
        return false;
    std::vector<unsigned char> out;
    writeFile(file, out);
    *bytes = static_cast<unsigned char*>(std::malloc(out.size()));
    if (!*bytes) {
        *size = 0;
        return false;
    }
    std::memcpy(*bytes, out.data(), out.size());
    *size = out.size();
    return true;
}

void MidiFile_freeMemory(unsigned char* bytes)
{
    std::free(bytes);
}

int MidiFile_save(MidiFile* file, const char* path)
{
    if (!file || !path)
        return -1;
    // The bytes are built before fopen with "wb" empties the file at path.
    std::vector<unsigned char> out;
    writeFile(file, out);
    std::FILE* stream = std::fopen(path, "wb");
    if (!stream)
        return -1;
    // A full disk shows only in the write, flush or close results.
    bool ok = std::fwrite(out.data(), 1, out.size(), stream) == out.size();
    // fflush and fclose are evaluated first in each line, so the stream is always closed, even
    // after a failed write.
    ok = std::fflush(stream) == 0 && ok;
    ok = std::fclose(stream) == 0 && ok;
    return ok ? 0 : -1;
}

float MidiFile_getTimeFromTick(MidiFile* file, int tick)
{
    if (!convertible(file))
        return -1.0f;
    const float resolution = static_cast<float>(file->resolution);
    if (file->divisionType != MIDI_FILE_DIVISION_PPQ)
        return static_cast<float>(tick) / (resolution * framesPerSecond(file->divisionType));
    const std::vector<MidiFileTempoPoint>& points = MidiFile_tempoPoints(file);
    // The tempo events before the tick, as a walk from the start meets them.
    const auto after = std::partition_point(points.begin(), points.end(),
                                            [tick](const MidiFileTempoPoint& p) { return p.tick < tick; });
    float seconds = 0.0f;
    int lastTick = 0;
    // Before the first tempo event, the tempo is 120 beats per minute.
    float bpm = 120.0f;
    if (after != points.begin()) {
        seconds = std::prev(after)->seconds;
        lastTick = std::prev(after)->tick;
        bpm = std::prev(after)->bpm;
    }
    // The 64-bit subtraction keeps a negative tick from overflowing, and such ticks give negative
    // times. Example: at 480 ticks per beat with one tempo of 60 at tick 480 (0.5 s), tick 960
    // gives 0.5 + 480 / 480 / 1 = 1.5 seconds.
    return seconds + static_cast<float>(static_cast<std::int64_t>(tick) - lastTick) / resolution / (bpm / 60.0f);
}

int MidiFile_getTickFromTime(MidiFile* file, float seconds)
{
    if (!convertible(file))
        return -1;
    const float resolution = static_cast<float>(file->resolution);
    if (file->divisionType != MIDI_FILE_DIVISION_PPQ)
        return toTick(seconds * resolution * framesPerSecond(file->divisionType));
    const std::vector<MidiFileTempoPoint>& points = MidiFile_tempoPoints(file);
    // The walk stops at the first tempo event at or after the time; the sums
    // never decrease, so it is found by bisection.
    const auto after = std::partition_point(points.begin(), points.end(),
                                            [seconds](const MidiFileTempoPoint& p) { return p.seconds < seconds; });
    float lastSeconds = 0.0f;
    int lastTick = 0;
    float bpm = 120.0f;
    if (after != points.begin()) {
        lastSeconds = std::prev(after)->seconds;
        lastTick = std::prev(after)->tick;
        bpm = std::prev(after)->bpm;
    }
    // With the same tempo map, 1.5 s finds the point at 0.5 s: 480 + 60 / 60 * (1.5 - 0.5) * 480 =
    // 960. toTick truncates toward zero.
    return toTick(static_cast<float>(lastTick) + bpm / 60.0f * (seconds - lastSeconds) * resolution);
}

float MidiFile_getBeatFromTick(MidiFile* file, int tick)
{
    if (!file || file->divisionType != MIDI_FILE_DIVISION_PPQ || file->resolution < 1)
        return -1.0f;
    // Beats are quarter notes and exist only under PPQ: tick 720 at 480 per beat is 1.5.
    return static_cast<float>(tick) / static_cast<float>(file->resolution);
}

int MidiFile_getTickFromBeat(MidiFile* file, float beats)
{
    if (!file || file->divisionType != MIDI_FILE_DIVISION_PPQ || file->resolution < 1)
        return -1;
    // 480 * 1.5 = 720, truncated toward zero like the time conversion.
    return toTick(static_cast<float>(file->resolution) * beats);
}
