/*
 * Finds why a MIDI file failed to load by checking, in order, whether it exists, is a folder or
 * can be opened, and otherwise blames its contents; logMidiLoadFailure logs that reason together
 * with the caller's text and the path.
 */
#include "model/MidiLoadFailure.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

std::string midiLoadFailure(const std::string& path)
{
    const std::filesystem::path file = std::filesystem::u8path(path);
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return error ? error.message() : std::strerror(ENOENT);
    // A folder opens for reading; only the read fails.
    if (std::filesystem::is_directory(file, error))
        return std::strerror(EISDIR);
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    if (!stream)
        return std::strerror(errno);
    std::fclose(stream);
    // Only a file that opens is left, so its contents are blamed.
    return _("not a Standard MIDI File, or damaged").utf8_str().data();
}

void logMidiLoadFailure(const wxString& what, const std::string& path)
{
    wxLogError("%s (\"%s\": %s)", what, wxString::FromUTF8(path), wxString::FromUTF8(midiLoadFailure(path)));
}
