#pragma once
// The open project's life cycle, without a window: new, open, save, save as
// and close with its ordered teardown, the unsaved-changes question, audio
// import and the start of the meter analysis. The main window keeps the
// controls, menus and rows and forwards its commands here; it reaches the
// window back through SessionRows and SessionPrompts.
//
// The session owns the project, its sequencer and the running analyses.
// Closing goes in this order: analyses cancelled and joined (no result may
// reach a project that is gone), sequencer closed, the project's audio
// collected while the rows' editors still hold it, rows destroyed, project
// deleted.
//
// Unsaved changes: the project counts the edits a save would record
// (Project::markChanged); the session remembers the count of the last save,
// load or new project, and the project holds unsaved changes while the two
// differ. So an edit needs no call here to be noticed.
//
// Everything here runs on the GUI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

class MeterAnalyses;
class Project;
class ProjectTrack;
class Sequencer;
class SessionPrompts;
class SessionRows;
class wxEvtHandler;
class wxThreadEvent;

class ProjectSession {
public:
    // analysisReceiver: where finished meter analyses post their event (the
    // main window, which hands it to meterAnalysisDone).
    ProjectSession(SessionRows& rows, SessionPrompts& prompts, wxEvtHandler* analysisReceiver);
    // Closes the open project without asking.
    ~ProjectSession();

    ProjectSession(const ProjectSession&) = delete;
    ProjectSession& operator=(const ProjectSession&) = delete;

    Project* getProject() const { return project; }
    // The open project's sequencer; null without a project.
    Sequencer* getSequencer() const { return sequencer; }
    // What makes each project's sequencer from now on (empty: the engine on
    // the real devices). Tests play on devices whose clock they drive.
    using SequencerFactory = std::function<Sequencer*()>;
    void setSequencerFactory(SequencerFactory factory) { makeSequencer = std::move(factory); }
    MeterAnalyses& getAnalyses() { return *analyses; }
    // The file the project was last saved to or loaded from; empty for a
    // project never saved.
    const std::string& getProjectFile() const { return projectFile; }
    // The folder of the project file being saved or loaded (see ProjectHost).
    const std::string& getProjectDir() const { return projectDir; }
    void setProjectDir(const std::string& dir) { projectDir = dir; }

    // --- life cycle, without questions ------------------------------------
    // Closes the open project (unasked) and makes a new one with one ruler
    // track.
    void newProject();
    void closeProject();
    // Both report their failures as errors naming the file and return false;
    // a failed save keeps the old file, a failed load keeps no half-built
    // project. A load closes the open project first (unasked).
    bool saveProject(const std::string& file);
    bool loadProject(const std::string& file);

    // --- unsaved changes ----------------------------------------------------
    bool isChanged() const;
    // changed false: the project counts as saved as it stands.
    void setChanged(bool changed);
    // Asks whether to save unsaved changes before they are discarded; false
    // when the user cancels (or the save asked for failed while cancelling is
    // possible).
    bool confirmDiscard(bool canCancel = true);

    // --- commands, with their questions --------------------------------------
    void commandNew();
    void commandClose();
    // Closes the open project through the unsaved-changes question, then
    // loads the chosen file.
    void commandOpen();
    // To the project's own file, else as commandSaveAs. False when nothing
    // was saved.
    bool commandSave();
    // Adds ".qvt" to a chosen name without an extension; asks before
    // replacing another file.
    bool commandSaveAs();
    // Adds ".met" to a chosen name without an extension; asks before
    // replacing a file.
    void commandWriteMeterFile();
    void commandImportAudio();
    // MIDI and annotation files. The imports make a project first when none
    // is open; the exports refuse without one and ask before replacing a file.
    void commandImportMidi();
    void commandExportMidi();
    void commandImportAnnotations();
    void commandExportAnnotations();
    void commandRunAnalysers();

    // --- import and analysis -------------------------------------------------
    // Imports an audio file (MP3 decoded first), creating a project first when
    // none is open; null when nothing was imported.
    ProjectTrack* importAudio(const std::string& path);
    // The audio track to analyse: the only one, or the one chosen in a list
    // titled title; null when there is none or the choice is cancelled.
    ProjectTrack* selectAudioTrack(const std::string& title);
    // Asks for the analysers and starts the meter analysis of the track on a
    // worker thread.
    void runAnalysers(ProjectTrack* audioTrack);
    // A finished analysis's event: its result goes to the open project when
    // it was computed for it, else it is freed.
    void meterAnalysisDone(wxThreadEvent& event);

private:
    // The count of the project's edits at its last save, load or creation.
    void takeSavedCount();
    void openSequencer();

    SessionRows& rows;
    SessionPrompts& prompts;
    wxEvtHandler* analysisReceiver = nullptr;
    std::unique_ptr<MeterAnalyses> analyses;
    Project* project = nullptr;
    Sequencer* sequencer = nullptr;
    SequencerFactory makeSequencer;
    std::string projectFile;
    std::string projectDir;
    std::uint64_t savedChangeCount = 0;
};

// path with extension (".qvt") added when its file name has no extension.
std::string withDefaultExtension(const std::string& path, const std::string& extension);
