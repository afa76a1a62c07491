// Our reader and writer against an independent peer: Debian's midicsv lists
// the events of a file as text. For files written by these tests, the events
// our reader yields must be those midicsv lists, and files our writer
// produces must read back identically through midicsv. Skipped when midicsv
// is not installed.

#include "midifile/MidiFile.h"
#include "midifile/tests/MidiFilePtr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Asks the shell whether a midicsv command can be found; a nonzero status means it cannot.
bool haveMidicsv() { return std::system("command -v midicsv >/dev/null 2>&1") == 0; }

// Unique temporary path for one test case. mkstemp creates the file and its descriptor is closed
// at once, since only the name is handed to the writer, the loader and midicsv. The destructor
// deletes the file.
class TempFile {
public:
    TempFile()
    {
        char name[] = "/tmp/korbelt-midicsv-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        path_ = name;
    }
    ~TempFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Overwrites the file with the raw bytes in binary mode, so no byte is translated.
void writeBytes(const std::string& path, const Bytes& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Runs midicsv on the file and returns its whole standard output, read in 64 KiB blocks until
// fread returns 0.
std::string midicsv(const std::string& path)
{
    std::string text;
    std::FILE* pipe = popen(("midicsv " + path).c_str(), "r");
    char buffer[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, got);
    pclose(pipe);
    return text;
}

// Our model in midicsv's listing, for the event kinds these fixtures use.
std::string listing(MidiFile* file)
{
    // Indexed by meta types 1 to 4; entry 0 is never read because only those types reach this
    // table.
    static const char* const textMetas[] = {"", "Text_t", "Copyright_t", "Title_t", "Instrument_name_t"};
    static const int smpte[] = {0, 0xE8, 0xE7, 0xE3, 0xE2};
    // Division type 0 prints the resolution as it is. For other types the table byte goes above
    // the resolution, and the cast to short gives the signed 16-bit value of the two division
    // bytes.
    const int type = MidiFile_getDivisionType(file);
    const int division = type == 0 ? MidiFile_getResolution(file)
                                   : static_cast<short>(smpte[type] << 8 | MidiFile_getResolution(file));
    std::string out = "0, 0, Header, " + std::to_string(MidiFile_getFormat(file)) + ", " +
                      std::to_string(MidiFile_getNumberOfTracks(file)) + ", " + std::to_string(division) + "\n";
    for (MidiFileTrack* t = MidiFile_getFirstTrack(file); t; t = MidiFileTrack_getNextTrack(t)) {
        // midicsv numbers tracks from 1 and the model numbers them from 0, hence the +1.
        const std::string prefix = std::to_string(MidiFileTrack_getNumber(t) + 1) + ", ";
        out += prefix + "0, Start_track\n";
        for (MidiFileEvent* e = MidiFileTrack_getFirstEvent(t); e; e = MidiFileEvent_getNextEvent(e)) {
            out += prefix + std::to_string(MidiFileEvent_getTick(e)) + ", ";
            // The status is in the low byte, so the channel is its low nibble, and the data bytes
            // sit at bits 8 and 16.
            const unsigned long m = MidiFileEvent_getMessage(e);
            const std::string channel = std::to_string(m & 0x0F);
            const std::string d1 = std::to_string(m >> 8 & 0xFF);
            const std::string d2 = std::to_string(m >> 16 & 0xFF);
            switch (MidiFileEvent_getType(e)) {
            case MIDI_FILE_EVENT_NOTE_OFF: out += "Note_off_c, " + channel + ", " + d1 + ", " + d2; break;
            case MIDI_FILE_EVENT_NOTE_ON: out += "Note_on_c, " + channel + ", " + d1 + ", " + d2; break;
            case MIDI_FILE_EVENT_KEY_PRESSURE: out += "Poly_aftertouch_c, " + channel + ", " + d1 + ", " + d2; break;
            case MIDI_FILE_EVENT_CONTROL_CHANGE: out += "Control_c, " + channel + ", " + d1 + ", " + d2; break;
            case MIDI_FILE_EVENT_PROGRAM_CHANGE: out += "Program_c, " + channel + ", " + d1; break;
            case MIDI_FILE_EVENT_CHANNEL_PRESSURE: out += "Channel_aftertouch_c, " + channel + ", " + d1; break;
            case MIDI_FILE_EVENT_PITCH_WHEEL:
                // Pitch bend is printed as the combined value from the accessor, not as two data
                // bytes.
                out += "Pitch_bend_c, " + channel + ", " + std::to_string(MidiFileEvent_getPitchWheelValue(e));
                break;
            case MIDI_FILE_EVENT_SYSEX: {
                const unsigned char* bytes = MidiFileEvent_getSysexData(e);
                const int length = MidiFileEvent_getSysexLength(e);
                // A stored leading 0xF0 marks a complete message and anything else is listed as a
                // packet; the count and the listed bytes leave out that first stored byte.
                out += bytes[0] == 0xF0 ? "System_exclusive, " : "System_exclusive_packet, ";
                out += std::to_string(length - 1);
                for (int i = 1; i < length; ++i)
                    out += ", " + std::to_string(bytes[i]);
                break;
            }
            case MIDI_FILE_EVENT_META: {
                const int meta = MidiFileEvent_getMetaType(e);
                const unsigned char* bytes = MidiFileEvent_getMetaData(e);
                const int length = MidiFileEvent_getMetaLength(e);
                // Tempo data is three big-endian bytes joined into one microsecond count.
                if (meta == 0x51)
                    out += "Tempo, " + std::to_string(bytes[0] << 16 | bytes[1] << 8 | bytes[2]);
                else if (meta >= 1 && meta <= 4)
                    out += std::string(textMetas[meta]) + ", \"" +
                           (length > 0 ? std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length))
                                       : std::string()) +
                           "\"";
                break;
            }
            // Other event kinds leave only the track and the tick on the line.
            default: break;
            }
            out += "\n";
        }
        // End_track carries the track's end tick from the model.
        out += prefix + std::to_string(MidiFileTrack_getEndTick(t)) + ", End_track\n";
    }
    return out + "0, 0, End_of_file\n";
}

// Four bytes with the most significant first, the order in which chunk lengths are stored.
Bytes chunkLength(std::uint32_t v)
{
    return {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8),
            static_cast<unsigned char>(v)};
}

// Builds a standard MIDI file in memory: an MThd header of length 6 with the format, track count
// and two division bytes, then each body in an MTrk chunk with its length. Format and track count
// must fit in one byte each. The default bytes 0x01 and 0xE0 give 0x01E0 = 480 ticks per quarter
// note.
Bytes file(int format, std::vector<Bytes> tracks, unsigned char d0 = 0x01, unsigned char d1 = 0xE0)
{
    Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<unsigned char>(format), 0,
                 static_cast<unsigned char>(tracks.size()), d0, d1};
    for (const Bytes& body : tracks) {
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        const Bytes length = chunkLength(static_cast<std::uint32_t>(body.size()));
        out.insert(out.end(), length.begin(), length.end());
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

// Track 0 gets a tempo event. Note i goes to track i % tracks, with its first tick at i*7 and its
// second 50 + i % 300 ticks later, while the other arguments cycle through fixed ranges. For i =
// 301 with 5 tracks this gives track 1 and ticks 2107 and 2158.
MidiFilePtr manyNotes(int format, int tracks, int notes)
{
    MidiFilePtr f(MidiFile_new(format, MIDI_FILE_DIVISION_PPQ, 96));
    MidiFileTrack_createTempoEvent(MidiFile_createTrack(f.get()), 0, 100.0f);
    for (int t = 1; t < tracks; ++t)
        MidiFile_createTrack(f.get());
    for (int i = 0; i < notes; ++i)
        MidiFileTrack_createNote(MidiFile_getTrackByNumber(f.get(), i % tracks, 0), i * 7, i * 7 + 50 + i % 300,
                                 i % 16, i % 128, 1 + i % 127, i % 64);
    return f;
}

} // namespace

// Each hand-built file is written to its own temporary path, loaded by our reader and listed, and
// the listing must match midicsv's text for the same path.
TEST(MidicsvPeer, OurReaderListsWhatMidicsvLists)
{
    if (!haveMidicsv())
        GTEST_SKIP() << "midicsv is not installed";
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"format 0 with running status",
         file(0, {{0x00, 0xFF, 0x03, 0x03, 'O', 'n', 'e', 0x00, 0x90, 0x3C, 0x64, 0x10, 0x3E, 0x64, 0x10, 0x3C, 0x00,
                   0x00, 0xB1, 0x07, 0x50, 0x05, 0x0A, 0x40, 0x00, 0xFF, 0x2F, 0x00}})},
        {"format 1 with sysex, metas and every channel event",
         file(1, {{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x02, 0x02, '(', 'c', 0x83, 0x60, 0xFF,
                   0x51, 0x03, 0x0F, 0x42, 0x40, 0x00, 0xFF, 0x2F, 0x00},
                  {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x05, 0xF7, 0x02, 0x43, 0xF7, 0x00, 0xC9, 0x21, 0x01,
                   0xA3, 0x3C, 0x10, 0x01, 0xD4, 0x20, 0x01, 0xE5, 0x7F, 0x7F, 0x01, 0x8F, 0x3C, 0x40, 0x81, 0x48,
                   0xFF, 0x2F, 0x00}})},
        {"SMPTE division", file(0, {{0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00}},
                                0xE7, 0x28)},
        // Data bytes right after a meta or sysex event, as sequencers write
        // them: they belong to the last channel status.
        {"running status resumed after an empty text event",
         file(1, {{0x00, 0x90, 0x3C, 0x40, 0x81, 0x70, 0xFF, 0x01, 0x00, 0x00, 0x3D, 0x64, 0x00, 0x39, 0x64, 0x60,
                   0x3D, 0x00, 0x00, 0x39, 0x00, 0x00, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00}})},
        {"running status resumed after a sysex message",
         file(1, {{0x00, 0x91, 0x3C, 0x40, 0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x10, 0x3C, 0x00, 0x00,
                   0xFF, 0x2F, 0x00}})},
    };
    for (const auto& c : cases) {
        TempFile path;
        writeBytes(path.path(), c.bytes);
        // A file our reader refuses counts as a failure, and the loop moves on because there is no
        // model to list.
        MidiFilePtr ours(MidiFile_load(path.path().c_str()));
        if (!ours) {
            ADD_FAILURE() << "refused: " << c.what;
            continue;
        }
        EXPECT_EQ(listing(ours.get()), midicsv(path.path())) << c.what;
    }
}

TEST(MidicsvPeer, MidicsvReadsWhatOurWriterWrote)
{
    if (!haveMidicsv())
        GTEST_SKIP() << "midicsv is not installed";
    const struct {
        const char* what;
        MidiFilePtr file;
    } cases[] = {
        {"format 0, 100,000 notes", manyNotes(0, 1, 100000)},
        {"format 1, 5 tracks", manyNotes(1, 5, 2000)},
    };
    for (const auto& c : cases) {
        TempFile path;
        // ASSERT ends the test on a save failure, before midicsv or the reader see the file.
        ASSERT_EQ(MidiFile_save(c.file.get(), path.path().c_str()), 0);
        const std::string peer = midicsv(path.path());
        // The model that was saved and the file read back from disk must both list as midicsv
        // lists the saved bytes.
        EXPECT_EQ(listing(c.file.get()), peer) << c.what;
        MidiFilePtr again(MidiFile_load(path.path().c_str()));
        EXPECT_EQ(listing(again.get()), peer) << c.what;
    }
}
