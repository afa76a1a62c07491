#pragma once
// What the model uses of the main window. The main window registers itself
// with ProjectHost::setMain(this) when it is built and clears it with
// setMain(nullptr) when it is destroyed; a Project takes getMain() when it is
// constructed. Model tests install a fake.

#include <string>

class ProjectTrack;
class MidiDataTrack;

class ProjectHost {
public:
    virtual ~ProjectHost() = default;

    static ProjectHost* getMain();
    static void setMain(ProjectHost* host);

    // Row operations: each builds the track window with its panel, gives it the
    // project's active ruler, appends its row and lays the window out. None of
    // them adds the track to the project's lists.
    virtual ProjectTrack* addAudioTrack(const std::string& name, float pan, float volume) = 0;
    // data null: the MIDI track makes its own MidiDataTrack.
    virtual ProjectTrack* addMidiTrack(MidiDataTrack* data, const std::string& name) = 0;
    // The new ruler track's ruler becomes the project's active ruler.
    virtual ProjectTrack* addRulerTrack() = 0;
    virtual void layoutTracks() = 0;
    // Rows added between beginRows and the matching endRows are laid out
    // once, at the outermost endRows, whatever asked for a layout between:
    // a command that adds many rows then costs the same for each of them.
    virtual void beginRows() {}
    virtual void endRows() {}
    // Seconds; the time scroll bar and zoom slider.
    virtual void setTimeScaleControls(double start, double end, double length) = 0;
    // Removes the track's row and deletes its panel; does not destroy the
    // track window.
    virtual void removeTrack(ProjectTrack* track) = 0;
    virtual void onMeterReady(bool ready) = 0;

    // The folder (no file name) of the project file being saved or loaded,
    // where the audio channels keep their sample files. The project-file
    // procedures set it from the chosen file before any object is saved or
    // loaded; it keeps its value until the next save or load.
    virtual std::string getProjectDir() const = 0;
    virtual void setProjectDir(const std::string& dir) = 0;

    // The open project's sequencer.
    virtual void seekSequencer(double seconds) = 0;
    virtual void stopSequencer() = 0;
};

// Holds the host's row layout back for a scope (see ProjectHost::beginRows).
class RowBatch {
public:
    explicit RowBatch(ProjectHost* host) : host(host)
    {
        if (host)
            host->beginRows();
    }
    ~RowBatch()
    {
        if (host)
            host->endRows();
    }
    RowBatch(const RowBatch&) = delete;
    RowBatch& operator=(const RowBatch&) = delete;

private:
    ProjectHost* host;
};
