#pragma once
// What Project::importMidi asks of the user interface: which tracks of a file
// to import. The GUI installs an implementation built on MidiImportDialog
// (DialogMidiImportUi); the default chooses nothing, which is what headless
// callers want. Tests install their own answer.

#include <string>
#include <vector>

class MidiImportUi {
public:
    virtual ~MidiImportUi() = default;

    // names: one entry per track of the file; notice: the file's copyright
    // text, empty when it has none; path: the file (UTF-8). True with the
    // chosen track indices when the user chose to import, false when the
    // question was cancelled or closed.
    virtual bool chooseTracks(const std::string& path, const std::vector<std::string>& names,
                              const std::string& notice, std::vector<int>& chosen)
    {
        (void)path;
        (void)names;
        (void)notice;
        chosen.clear();
        return false;
    }

    // The implementation in use; never null (the default one when none or null
    // was installed). The installer keeps the object alive while it is installed.
    static MidiImportUi& get();
    static void install(MidiImportUi* ui);
};
