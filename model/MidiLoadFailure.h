#pragma once
// Why MidiFile_load gave null for a path, in words for the user: the
// system's reason when the file cannot be read, else that its bytes are no
// Standard MIDI File or a damaged one (the MIDI file library does not say
// which). UTF-8, translated where it is the program's own text.

#include <wx/string.h>

#include <string>

std::string midiLoadFailure(const std::string& path);

// Logs what (the caller's own text) as an error, with the file's name and
// midiLoadFailure of it in one message.
void logMidiLoadFailure(const wxString& what, const std::string& path);
