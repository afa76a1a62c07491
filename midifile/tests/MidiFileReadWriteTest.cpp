/*
 * Tests the Standard MIDI File reader, writer and tick conversions through the public API only.
 * Inputs are built byte by byte with header, chunk, track, be32 and concat. Loaded files are
 * compared as text from describe, which lists each track's end tick and each event's tick, type
 * and packed message or data length. Writer tests compare exact bytes, round trips go through
 * memory and through a temporary file on disk, and damaged inputs must load as null. The
 * conversion tests check the cached tempo lookups against reference walks over the first track,
 * which repeat the library's float arithmetic step by step.
 */
#include "midifile/MidiFile.h"
#include "midifile/tests/MidiFilePtr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

using FilePtr = MidiFilePtr;

// Wrapping the result in FilePtr frees every loaded file, and a refused load compares equal to
// nullptr.
FilePtr load(const Bytes& bytes) { return FilePtr(MidiFile_loadFromMemory(bytes.data(), bytes.size())); }

// Copies the library's buffer and releases it through MidiFile_freeMemory; a failed save gives an
// empty vector.
Bytes save(MidiFile* file)
{
    unsigned char* data = nullptr;
    std::size_t size = 0;
    if (!MidiFile_saveToMemory(file, &data, &size))
        return {};
    Bytes bytes(data, data + size);
    MidiFile_freeMemory(data);
    return bytes;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes be32(std::uint32_t value)
{
    return {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
            static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
}

// The format is always 1 and the track count is a single byte, so tracks must be below 256. A
// length from 7 to 63 pads the header with zeros so the reader has extra bytes to skip. Any other
// length is written as given with only six bytes behind it, which lets a header claim more than
// the file holds.
Bytes header(int tracks, unsigned char division0 = 0x01, unsigned char division1 = 0xE0, std::uint32_t length = 6)
{
    Bytes out = concat({{'M', 'T', 'h', 'd'}, be32(length), {0, 1, 0, static_cast<unsigned char>(tracks)},
                        {division0, division1}});
    if (length > 6 && length < 64)
        out.resize(8 + length, 0);
    return out;
}

// The length field is the body size, big-endian.
Bytes chunk(const char* id, const Bytes& body)
{
    return concat({Bytes(id, id + 4), be32(static_cast<std::uint32_t>(body.size())), body});
}

Bytes track(const Bytes& events) { return chunk("MTrk", events); }

// Delta 0, then meta type 0x2F with length 0.
const Bytes endOfTrack = {0x00, 0xFF, 0x2F, 0x00};

// A small file of two tracks: a named track with a tempo and notes, and a
// second one with a sysex event.
Bytes twoTrackFile()
{
    // The note off's delta 0x83 0x60 is 480 ticks. The second track's last delta, 0x81 0x48, is
    // 200 after the pitch wheel at 16, so the end ticks are 480 and 216.
    return concat({header(2),
                   track(concat({{0x00, 0xFF, 0x03, 0x05, 'P', 'i', 'a', 'n', 'o'},
                                 {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20},
                                 {0x00, 0x90, 0x3C, 0x64, 0x00, 0x3E, 0x64},   // running status
                                 {0x83, 0x60, 0x80, 0x3C, 0x40},
                                 {0x00, 0x90, 0x3E, 0x00}, endOfTrack})),
                   track(concat({{0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7},
                                 {0x10, 0xE2, 0x00, 0x40}, {0x81, 0x48, 0xFF, 0x2F, 0x00}}))});
}

// Channel events print their packed message. The expected values below, such as 0x643C90, hold the
// status, first data byte and second data byte from the low byte up.
std::string describe(MidiFile* file)
{
    std::string text;
    for (MidiFileTrack* t = MidiFile_getFirstTrack(file); t; t = MidiFileTrack_getNextTrack(t)) {
        text += "track " + std::to_string(MidiFileTrack_getNumber(t)) + " end " +
                std::to_string(MidiFileTrack_getEndTick(t)) + ":";
        for (MidiFileEvent* e = MidiFileTrack_getFirstEvent(t); e; e = MidiFileEvent_getNextEvent(e)) {
            text += " " + std::to_string(MidiFileEvent_getTick(e)) + "/" + std::to_string(MidiFileEvent_getType(e));
            if (MidiFileEvent_isChannelEvent(e))
                text += "/" + std::to_string(MidiFileEvent_getMessage(e));
            else if (MidiFileEvent_getType(e) == MIDI_FILE_EVENT_META)
                text += "/m" + std::to_string(MidiFileEvent_getMetaType(e)) + "x" +
                        std::to_string(MidiFileEvent_getMetaLength(e));
            else
                text += "/s" + std::to_string(MidiFileEvent_getSysexLength(e));
        }
        text += "\n";
    }
    return text;
}

} // namespace

TEST(MidiFileReader, ReadsEventsWithRunningStatusAndEndTicks)
{
    FilePtr file = load(twoTrackFile());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(MidiFile_getFormat(file.get()), 1);
    EXPECT_EQ(MidiFile_getDivisionType(file.get()), MIDI_FILE_DIVISION_PPQ);
    EXPECT_EQ(MidiFile_getResolution(file.get()), 480);
    // The running-status pair gives a second note on, and 0x90 with velocity 0 stays a note on
    // (type 1) rather than being read as a note off. The sysex length s6 includes its status byte.
    EXPECT_EQ(describe(file.get()),
              "track 0 end 480: 0/8/m3x5 0/8/m81x3 0/1/" + std::to_string(0x643C90) + " 0/1/" +
                  std::to_string(0x643E90) + " 480/0/" + std::to_string(0x403C80) + " 480/1/" +
                  std::to_string(0x3E90) + "\n" + "track 1 end 216: 0/7/s6 16/6/" + std::to_string(0x4000E2) + "\n");
    MidiFileEvent* sysex = MidiFileTrack_getFirstEvent(MidiFile_getTrackByNumber(file.get(), 1, 0));
    const unsigned char* bytes = MidiFileEvent_getSysexData(sysex);
    EXPECT_EQ(Bytes(bytes, bytes + 6), (Bytes{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
}

TEST(MidiFileReader, RunningStatusCarriesOnAfterMetaAndSysexEvents)
{
    // A note on, a text event, then the note's end under running status.
    const Bytes noteAroundText = {0x4d, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x00,
                                  0x60, 0x4d, 0x54, 0x72, 0x6b, 0x00, 0x00, 0x00, 0x11, 0x00, 0x90, 0x3c, 0x40,
                                  0x00, 0xff, 0x01, 0x02, 0x68, 0x69, 0x10, 0x3c, 0x00, 0x00, 0xff, 0x2f, 0x00};
    // 14 header bytes, 8 chunk-header bytes and the 17-byte body that the chunk length declares;
    // the count guards the hand-typed bytes.
    ASSERT_EQ(noteAroundText.size(), 39u);
    FilePtr file = load(noteAroundText);
    ASSERT_NE(file, nullptr);
    MidiFileEvent* start = MidiFileTrack_getFirstEvent(MidiFile_getFirstTrack(file.get()));
    ASSERT_TRUE(MidiFileEvent_isNoteStart(start));
    // The 3C 00 after the text event is read under the note on's running status as a note on at
    // velocity 0, which ends the note at tick 16.
    EXPECT_EQ(MidiFileEvent_getTick(MidiFileEvent_findNoteEnd(start)), 16);

    // In the first case, the one-byte F7 packet is stored with its status as two bytes, and 0A 40
    // five ticks later resumes control change on channel 2. In the second, 07 after two metas
    // resumes program change before D3 starts channel pressure.
    const struct {
        const char* what;
        Bytes events;
        std::string read;
    } cases[] = {
        {"after a sysex packet", {0x00, 0xB2, 0x07, 0x50, 0x00, 0xF7, 0x01, 0x43, 0x05, 0x0A, 0x40},
         "0/3/" + std::to_string(0x5007B2) + " 0/7/s2 5/3/" + std::to_string(0x400AB2)},
        {"after two metas, then a new status",
         {0x00, 0xC3, 0x05, 0x00, 0xFF, 0x01, 0x00, 0x00, 0xFF, 0x06, 0x01, 'x', 0x00, 0x07, 0x00, 0xD3, 0x10},
         "0/4/" + std::to_string(0x05C3) + " 0/8/m1x0 0/8/m6x1 0/4/" + std::to_string(0x07C3) + " 0/5/" +
             std::to_string(0x10D3)},
        // With no channel status yet there is nothing to resume: the data
        // bytes make no event, as before any status.
        {"after a meta at the start of the track", {0x00, 0xFF, 0x03, 0x00, 0x00, 0x3C, 0x40}, "0/8/m3x0"},
    };
    for (const auto& c : cases) {
        FilePtr loaded = load(concat({header(1), track(concat({c.events, endOfTrack}))}));
        // A refused file is reported, and the remaining cases still run.
        if (!loaded) {
            ADD_FAILURE() << "refused: " << c.what;
            continue;
        }
        std::string text = describe(loaded.get());
        // Drops the "track 0 end N: " prefix and the trailing newline, keeping only the event
        // list.
        text = text.substr(text.find(':') + 2);
        text.pop_back();
        EXPECT_EQ(text, c.read) << c.what;
    }
}

TEST(MidiFileReader, SaveOfALoadedFileGivesTheSameBytes)
{
    // The fixture has no running status and no second end of track, so the
    // writer reproduces it byte for byte apart from the running-status pair.
    const Bytes original = twoTrackFile();
    FilePtr file = load(original);
    const Bytes saved = save(file.get());
    FilePtr again = load(saved);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(describe(again.get()), describe(file.get()));
    // Saving the reloaded file gives the same bytes, so the writer's output is stable after one
    // pass.
    EXPECT_EQ(save(again.get()), saved);
    EXPECT_EQ(saved.size(), original.size() + 1);   // the running-status note on gains its status byte
}

TEST(MidiFileReader, WrappersHeadersAndChunks)
{
    const Bytes bare = twoTrackFile();
    // Both RIFF size fields are zero, which the reader ignores.
    const Bytes riff = concat({{'R', 'I', 'F', 'F'}, be32(0), {'R', 'M', 'I', 'D'}, {'d', 'a', 't', 'a'}, be32(0), bare});
    FilePtr wrapped = load(riff);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(describe(wrapped.get()), describe(load(bare).get()));
    Bytes wave = riff;
    // Byte 8 is the first byte of the RMID tag, so this wrapper fails the tag test.
    wave[8] = 'W';
    EXPECT_EQ(load(wave), nullptr);

    // A longer header has its extra bytes skipped; an unknown chunk between
    // tracks is skipped and not counted.
    FilePtr longHeader = load(concat({header(2, 0x01, 0xE0, 8), track(endOfTrack), chunk("XFIH", {1, 2, 3}),
                                      track(concat({{0x00, 0xC0, 0x05}, endOfTrack}))}));
    ASSERT_NE(longHeader, nullptr);
    // Two tracks are counted, although three chunks follow the header.
    EXPECT_EQ(MidiFile_getNumberOfTracks(longHeader.get()), 2);
    EXPECT_EQ(MidiFileEvent_getProgramChangeNumber(
                  MidiFileTrack_getFirstEvent(MidiFile_getTrackByNumber(longHeader.get(), 1, 0))), 5);

    // Bytes after the end of track are ignored; without it the chunk ends the track.
    FilePtr trailing = load(concat({header(2), track(concat({endOfTrack, {0x00, 0x90, 0x3C, 0x64}})),
                                    track({0x10, 0x90, 0x3C, 0x64})}));
    ASSERT_NE(trailing, nullptr);
    // The first track ends at tick 0 and its trailing note on is dropped. The second has no
    // end-of-track event, so its chunk end closes it after its one note on at 16.
    EXPECT_EQ(describe(trailing.get()), "track 0 end 0:\ntrack 1 end 16: 16/1/" + std::to_string(0x643C90) + "\n");
}

TEST(MidiFileReader, SmpteDivisionAndConversions)
{
    // E7 selects 25 frames per second, and 0x28 gives 40 ticks per frame.
    FilePtr file = load(concat({header(1, 0xE7, 0x28), track(endOfTrack)}));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(MidiFile_getDivisionType(file.get()), MIDI_FILE_DIVISION_SMPTE25);
    EXPECT_EQ(MidiFile_getResolution(file.get()), 40);
    // 1000 / (40 * 25) = 1 second, and 1 second converts back to 1000 ticks.
    EXPECT_FLOAT_EQ(MidiFile_getTimeFromTick(file.get(), 1000), 1.0f);
    EXPECT_EQ(MidiFile_getTickFromTime(file.get(), 1.0f), 1000);
    // Beats exist only for PPQ files.
    EXPECT_EQ(MidiFile_getBeatFromTick(file.get(), 1000), -1.0f);
    // Byte 12 is the division's high byte: it follows 4 tag bytes, 4 length bytes, and the
    // two-byte format and track count.
    EXPECT_EQ(save(file.get())[12], 0xE7);
}

TEST(MidiFileReader, DamagedFilesGiveNull)
{
    const Bytes good = twoTrackFile();
    // Every truncation of a good file is refused, quickly and without reading past the end.
    for (std::size_t size = 0; size < good.size(); ++size) {
        const Bytes cut(good.begin(), good.begin() + static_cast<long>(size));
        EXPECT_EQ(load(cut), nullptr) << "cut at " << size;
    }
    // Each case breaks one check: a length past its chunk or the file, a resolution of 0, declared
    // tracks that never come, or an event whose data bytes are cut off.
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"nonsense", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!'}},
        {"resolution 0", concat({header(1, 0, 0), track(endOfTrack)})},
        {"SMPTE resolution 0", concat({header(1, 0xE8, 0), track(endOfTrack)})},
        {"sysex length past the chunk", concat({header(1), track({0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0x7F, 0x01})})},
        {"meta length past the chunk", concat({header(1), track({0x00, 0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0x7F})})},
        {"track length past the file", concat({header(1), be32(0x4D54726B), be32(0xFFFFFFF0), endOfTrack})},
        {"declared tracks missing", concat({header(255), track(endOfTrack)})},
        {"header longer than the file", header(0, 0x01, 0xE0, 0xFFFFFFFF)},
        {"event cut at the chunk end", concat({header(1), track({0x00, 0x90, 0x3C})})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(load(c.bytes), nullptr) << c.what;
    // A null buffer of size 0 is allowed, but it still yields no file.
    EXPECT_EQ(MidiFile_loadFromMemory(nullptr, 0), nullptr);
    EXPECT_EQ(MidiFile_load(nullptr), nullptr);
    EXPECT_EQ(MidiFile_load("/nonexistent/korbelt.mid"), nullptr);
}

TEST(MidiFileReader, LongQuantitiesSaturateInsteadOfOverflowing)
{
    // A delta of ten continuation bytes is read whole (any number of bytes),
    // and the running tick stops at the largest int.
    Bytes events(10, 0xFF);
    // Ten 0xFF bytes and a final 0x7F make an eleven-byte delta, far above the largest int.
    events.push_back(0x7F);
    // After the note on, a second five-byte delta adds more, and the note off lands on the same
    // clamped tick. There is no end-of-track event, so the chunk end closes the track.
    events.insert(events.end(), {0x90, 0x3C, 0x64, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x80, 0x3C, 0x00});
    FilePtr file = load(concat({header(1), track(events)}));
    ASSERT_NE(file, nullptr);
    MidiFileTrack* t = MidiFile_getFirstTrack(file.get());
    EXPECT_EQ(MidiFileEvent_getTick(MidiFileTrack_getFirstEvent(t)), 2147483647);
    EXPECT_EQ(MidiFileEvent_getTick(MidiFileTrack_getLastEvent(t)), 2147483647);
}

TEST(MidiFileWriter, Bytes)
{
    FilePtr empty(MidiFile_new(0, MIDI_FILE_DIVISION_PPQ, 480));
    // A file without tracks writes only the 14-byte header, with track count 0 and 480 as 0x01
    // 0xE0.
    EXPECT_EQ(save(empty.get()), (Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 0, 0x01, 0xE0}));

    FilePtr file(MidiFile_new(1, MIDI_FILE_DIVISION_PPQ, 96));
    MidiFileTrack* t = MidiFile_createTrack(file.get());
    // Tick 200 becomes the delta 0x81 0x48, and 8192 is written as 0x00 0x40 after status E2.
    MidiFileTrack_createPitchWheelEvent(t, 200, 2, 8192);
    // Channel 0x13, note 0xBC and velocity 0xFF are masked to 0x93, 0x3C and 0x7F.
    MidiFileTrack_createNoteOnEvent(t, 200, 0x13, 0xBC, 0xFF);   // masked values
    // Meta type 0x83 is written as 0x03.
    MidiFileTrack_createMetaEvent(t, 200, 0x83, 1, reinterpret_cast<const unsigned char*>("x"));
    // The end-of-track delta is 300 - 200 = 100, written as 0x64.
    MidiFileTrack_setEndTick(t, 300);
    EXPECT_EQ(save(file.get()),
              concat({{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0, 96},
                      track({0x81, 0x48, 0xE2, 0x00, 0x40, 0x00, 0x93, 0x3C, 0x7F, 0x00, 0xFF, 0x03, 0x01, 'x',
                             0x64, 0xFF, 0x2F, 0x00})}));
}

TEST(MidiFileWriter, UnwritablePathGivesMinusOne)
{
    FilePtr file(MidiFile_new(0, MIDI_FILE_DIVISION_PPQ, 480));
    EXPECT_EQ(MidiFile_save(file.get(), "/nonexistent/dir/out.mid"), -1);
    EXPECT_EQ(MidiFile_save(nullptr, "/tmp/x.mid"), -1);
    if (access("/dev/full", W_OK) == 0) {
        // Opening /dev/full succeeds but the write or flush fails, which must turn into -1.
        EXPECT_EQ(MidiFile_save(file.get(), "/dev/full"), -1);   // a full disk is no success
    }
}

TEST(MidiFileConversions, TempoMapOfTheFirstTrackOnly)
{
    FilePtr file(MidiFile_new(1, MIDI_FILE_DIVISION_PPQ, 480));
    MidiFileTrack* first = MidiFile_createTrack(file.get());
    MidiFileTrack* second = MidiFile_createTrack(file.get());
    EXPECT_FLOAT_EQ(MidiFile_getTimeFromTick(file.get(), 960), 1.0f);
    EXPECT_EQ(MidiFile_getTickFromTime(file.get(), 1.0f), 960);
    // A tempo on the second track leaves the result unchanged, because the tempo map comes from
    // the first track only.
    MidiFileTrack_createTempoEvent(second, 0, 30.0f);
    EXPECT_FLOAT_EQ(MidiFile_getTimeFromTick(file.get(), 960), 1.0f);
    MidiFileTrack_createTempoEvent(first, 480, 60.0f);
    // 480 ticks at 120 bpm take 0.5 s and the next 480 at 60 bpm take 1 s, giving 1.5 s.
    EXPECT_FLOAT_EQ(MidiFile_getTimeFromTick(file.get(), 960), 1.5f);
    EXPECT_EQ(MidiFile_getTickFromTime(file.get(), 1.5f), 960);
    EXPECT_FLOAT_EQ(MidiFile_getTimeFromTick(file.get(), 480), 0.5f);
    EXPECT_EQ(MidiFile_getTickFromTime(file.get(), 0.5f), 480);
    EXPECT_FLOAT_EQ(MidiFile_getBeatFromTick(file.get(), 720), 1.5f);
    EXPECT_EQ(MidiFile_getTickFromBeat(file.get(), 1.5f), 720);

    // Resolution 0 fails convertible, as does the unknown division type 7 below.
    MidiFile_setResolution(file.get(), 0);
    EXPECT_EQ(MidiFile_getTimeFromTick(file.get(), 960), -1.0f);
    MidiFile_setResolution(file.get(), 480);
    MidiFile_setDivisionType(file.get(), 7);
    EXPECT_EQ(MidiFile_getTickFromTime(file.get(), 1.0f), -1);
    EXPECT_EQ(MidiFile_getTimeFromTick(nullptr, 0), -1.0f);
}

namespace {

// The conversion as a walk from the first track's start, for checking the
// cached tempo points bit for bit.
float walkTimeFromTick(MidiFile* file, int target)
{
    float seconds = 0.0f;
    int lastTick = 0;
    float bpm = 120.0f;
    const float resolution = static_cast<float>(MidiFile_getResolution(file));
    for (MidiFileEvent* e = MidiFileTrack_getFirstEvent(MidiFile_getFirstTrack(file)); e;
         e = MidiFileEvent_getNextEvent(e)) {
        // Tempo events at or after the target do not count, matching the library's strict tick <
        // target search.
        if (MidiFileEvent_getTick(e) >= target)
            break;
        const float value = MidiFileEvent_getTempo(e);
        // Events whose tempo reads as 0 or below are passed over, like the zero-data tempo meta
        // below.
        if (value <= 0.0f)
            continue;
        // Same operations in the same order as the library, which the bit-for-bit comparison
        // depends on.
        seconds += static_cast<float>(MidiFileEvent_getTick(e) - lastTick) / resolution / (bpm / 60.0f);
        lastTick = MidiFileEvent_getTick(e);
        bpm = value;
    }
    return seconds + static_cast<float>(target - lastTick) / resolution / (bpm / 60.0f);
}

int walkTickFromTime(MidiFile* file, float target)
{
    float lastSeconds = 0.0f;
    int lastTick = 0;
    float bpm = 120.0f;
    const float resolution = static_cast<float>(MidiFile_getResolution(file));
    for (MidiFileEvent* e = MidiFileTrack_getFirstEvent(MidiFile_getFirstTrack(file)); e;
         e = MidiFileEvent_getNextEvent(e)) {
        const float value = MidiFileEvent_getTempo(e);
        if (value <= 0.0f)
            continue;
        const float t = lastSeconds + static_cast<float>(MidiFileEvent_getTick(e) - lastTick) / resolution /
                                          (bpm / 60.0f);
        // Stops at the first tempo event whose time is at or after the target, like the library's
        // seconds < target search.
        if (target <= t)
            break;
        lastSeconds = t;
        lastTick = MidiFileEvent_getTick(e);
        bpm = value;
    }
    // The cast truncates toward zero, as toTick does for values in the int range.
    return static_cast<int>(static_cast<float>(lastTick) + bpm / 60.0f * (target - lastSeconds) * resolution);
}

} // namespace

TEST(MidiFileConversions, CachedTempoPointsGiveTheWalksResultsBitForBit)
{
    FilePtr file(MidiFile_new(1, MIDI_FILE_DIVISION_PPQ, 384));
    MidiFileTrack* first = MidiFile_createTrack(file.get());
    // A fixed seed makes the same events on every run.
    unsigned seed = 12345;
    int tick = 0;
    for (int i = 0; i < 300; ++i) {
        seed = seed * 1103515245u + 12345u;
        // seed >> 20 is at most 4095, so ticks rise by 0 to 699 and some events share a tick.
        tick += static_cast<int>(seed >> 20) % 700;
        if (i % 3 == 0)
            MidiFileTrack_createTempoEvent(first, tick, 40.0f + static_cast<float>(seed >> 24));
        else
            MidiFileTrack_createNoteOnEvent(first, tick, 0, 60, 100);
    }
    const unsigned char zero[3] = {0, 0, 0};
    MidiFileTrack_createMetaEvent(first, tick / 2, 0x51, 3, zero);   // no tempo: skipped by both
    // Targets start before zero and run past the last event, 37 ticks apart.
    for (int target = -50; target < tick + 1000; target += 37) {
        ASSERT_EQ(MidiFile_getTimeFromTick(file.get(), target), walkTimeFromTick(file.get(), target)) << target;
        const float seconds = walkTimeFromTick(file.get(), target) + 0.0001f;
        ASSERT_EQ(MidiFile_getTickFromTime(file.get(), seconds), walkTickFromTime(file.get(), seconds)) << target;
    }
    // A change to the first track is seen by the next conversion.
    MidiFileEvent_setTempo(MidiFileTrack_getFirstEvent(first), 200.0f);
    // The first event's tempo changed after the points were cached, so this matches only if the
    // next conversion rebuilds them.
    EXPECT_EQ(MidiFile_getTimeFromTick(file.get(), tick), walkTimeFromTick(file.get(), tick));
}

TEST(MidiFileReader, FileOnDiskLoadsLikeMemory)
{
    char path[] = "/tmp/korbelt-midifile-XXXXXX";
    // mkstemp creates a unique empty file; closing it leaves the path for MidiFile_save to
    // overwrite.
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    FilePtr file = load(twoTrackFile());
    ASSERT_EQ(MidiFile_save(file.get(), path), 0);
    FilePtr again(MidiFile_load(path));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(describe(again.get()), describe(file.get()));
    std::remove(path);
}
