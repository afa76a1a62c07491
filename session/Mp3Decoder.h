#pragma once
// Turns an MP3 file into a WAV file that the audio import can read, with the
// external decoder mpg123 (the program mpg123 in a folder mpg123 beside the
// executable, else mpg123 on the PATH).
//
// The decoder runs synchronously with an argument vector (no shell, so no
// character of a file name is ever interpreted) as
//     mpg123 -w <temporary .wav in the output folder> <input's full path>
// and its exit status, output and result are checked: only a decoder that
// exits with 0 and leaves a WAV file that opens gives a result, which is then
// renamed to "<input's file name>.wav" in the output folder. So a failed or
// missing decoder never lets an older file of that name be imported in its
// place.
//
// The output folder is the input's own folder, so the WAV stays beside the
// recording for the next import. Where no file can be made there (a mounted
// disc, a shared library without write permission) it is a new temporary
// folder instead, which the result removes when it is destroyed: the import
// has read the samples by then.
//
// While the decoder runs, the application's windows are disabled (they still
// repaint). GUI thread.

#include <functional>
#include <string>
#include <vector>

// True for a file name whose extension (after the last dot of its last path
// component) is not empty and ends in the digit 3: mp3 in either case, and
// any other extension ending in 3.
bool needsMp3Decoding(const std::string& path);

// The decoder: executableDir/mpg123/mpg123 when that is an executable file,
// else mpg123 in the first folder of searchPath (colon-separated, as PATH)
// that holds an executable one; empty when there is none.
std::string findMp3Decoder(const std::string& executableDir, const std::string& searchPath);
// The same for this program: its executable's folder and the PATH.
std::string findMp3Decoder();

// The decoder's arguments, argument 0 first: decoder, "-w", output, input.
std::vector<std::string> mp3DecoderArguments(const std::string& decoder, const std::string& output,
                                             const std::string& input);

// Move-only: a WAV decoded into a temporary folder is removed, with its
// folder, when the result that owns it is destroyed.
struct Mp3Decoding {
    enum Outcome { Decoded, Cancelled, Failed };
    Outcome outcome = Failed;
    // Decoded: the WAV file made by this run, "<input's full path>.wav", or
    // "<temporary folder>/<input's file name>.wav".
    std::string wavPath;
    // Decoded into a temporary folder: that folder; empty when the WAV stays
    // beside the input.
    std::string temporaryFolder;
    // Failed: what went wrong, for the user (also logged as an error).
    std::string error;

    Mp3Decoding() = default;
    Mp3Decoding(Mp3Decoding&& other) noexcept;
    Mp3Decoding& operator=(Mp3Decoding&& other) noexcept;
    ~Mp3Decoding();
};

// Asked when "<input>.wav" exists already: true lets the new file replace it.
using ReplaceQuestion = std::function<bool(const std::string& existingPath)>;

// Whether a new file can be made in folder; decodeMp3 asks it of the input's
// folder.
using FolderProbe = std::function<bool(const std::string& folder)>;
// Tries it: makes a file there and removes it again. (Write permission alone
// does not tell: a read-only mount refuses every writer.)
bool canCreateFilesIn(const std::string& folder);

// Decodes input (a path, UTF-8 bytes) with decoder (a program path; empty:
// not found). A failure is logged with wxLogError and returned; the command
// line is logged as a message, and a decoding into a temporary folder is
// logged as a message with the reason. mayReplace: asked before an existing
// WAV file beside the input is replaced; without it the file is replaced.
// The decoder's own temporary file never outlives the call.
Mp3Decoding decodeMp3(const std::string& input, const std::string& decoder,
                      const ReplaceQuestion& mayReplace = ReplaceQuestion(),
                      const FolderProbe& writable = canCreateFilesIn);
