#pragma once
// The questions and file choosers of the project session. The main window
// implements them with its dialogs; the session's tests answer them with a
// fake. Paths are the file system's bytes.

#include <string>
#include <vector>

class SessionPrompts {
public:
    enum class SaveAnswer { Save, Discard, Cancel };
    enum class FileKind {
        OpenProject,
        SaveProject,
        ImportAudio,
        WriteMeterFile,
        ImportMidi,
        ExportMidi,
        ImportAnnotations,
        ExportAnnotations
    };

    virtual ~SessionPrompts() = default;

    // "The project has unsaved changes. Save them first?" Without canCancel
    // the answer is Save or Discard.
    virtual SaveAnswer askSaveChanges(bool canCancel) = 0;
    // "\"<path>\" already exists. Replace it?"
    virtual bool askReplace(const std::string& path) = 0;
    // The file chosen for kind, empty when the chooser was cancelled.
    virtual std::string chooseFile(FileKind kind) = 0;
    // The index into names of the audio track to analyse, -1 when cancelled.
    virtual int chooseAudioTrack(const std::string& title, const std::vector<std::string>& names) = 0;
    // True when the user asks for the meter analysis.
    virtual bool chooseMeterAnalysis() = 0;
};
