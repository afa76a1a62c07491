#pragma once
// The program's one main window (window id 1). It holds the track rows (track
// window, control panel and two spacers each) in display order, and carries
// the menus, the time controls under the track area and the row controls at
// its right edge. The open project, its playback engine and its analyses
// belong to its ProjectSession, to which the project commands go.
//
// The project model reaches it through ProjectHost, the track views through
// ViewShell; neither includes this header.

#include "app/SequencerTransport.h"
#include "model/ProjectHost.h"
#include "session/SessionRows.h"
#include "visualisations/ViewShell.h"

#include <wx/frame.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxBoxSizer;
class wxButton;
class wxMenu;
class wxMenuBar;
class wxScrollBar;
class wxSizer;
class wxSizerItem;
class wxSlider;
class wxToggleButton;
class wxToolBar;

class DialogAudioImportUi;
class DialogMidiImportUi;
class DialogSessionPrompts;
class MeterAnalyses;
class wxThreadEvent;
class AudioDataTrack;
class MidiDataTrack;
class SalienceStore;
class Project;
class ProjectSession;
class ProjectTrack;
class Sequencer;
class Track;
class TrackLabel;
class TrackSpacerWindow;

// One row of the track area: the track window, its control panel (not a
// window: it owns a sizer of controls) and the spacers under both, with their
// places in the columns (looked up by window, a row far down would cost a
// walk through all the rows above it at every layout). The spacer windows
// are made when the row is first shown (until then their places hold empty
// room of their size): most rows of a long list are never shown, and every
// window the main window holds makes each later one dearer.
struct TrackRow {
    Track* track = nullptr;
    TrackLabel* label = nullptr;
    TrackSpacerWindow* labelSpacer = nullptr;
    TrackSpacerWindow* trackSpacer = nullptr;
    wxSizerItem* trackItem = nullptr;
    wxSizerItem* labelItem = nullptr;
    wxSizerItem* trackSpacerItem = nullptr;
    wxSizerItem* labelSpacerItem = nullptr;
};

class MainFrame : public wxFrame, public ProjectHost, public ViewShell, public SessionRows {
public:
    // Command and control ids of the main window.
    enum {
        ID_ImportAudio = 1006,
        ID_ImportMidi = 1007,
        ID_ExportMidi = 1009,
        ID_SelectTool = 1010,
        ID_PenTool = 1011,
        ID_SegmentTool = 1012,
        ID_PlayPause = 1014,
        ID_Pause = 1015,
        ID_Stop = 1016,
        ID_RunTranscriber = 1024,
        ID_AudioPreferences = 1028,
        ID_MidiPreferences = 1029,
        ID_About = 1032,
        ID_NewMenu = 1033,
        ID_NewProject = 1034,
        ID_NewMidiTrack = 1036,
        ID_ToolBar = 1064,
        ID_TimeScrollBar = 1071,
        ID_TimeScaleSlider = 1072,
        ID_SelectToolButton = 1074,
        ID_PenToolButton = 1075,
        ID_NewRulerTrack = 1076,
        ID_SegmentToolButton = 1077,
        ID_Quit = 1078,
        ID_BottomButton = 1079,
        ID_CloseProject = 1080,
        ID_WriteMeterFile = 1082,
        ID_SaveProjectAs = 1083,
        ID_OpenProject = 1084,
        ID_SaveProject = 1086,
        ID_PlayTool = 1087,
        ID_StopTool = 1088,
        ID_PauseTool = 1089,
        ID_ImportAnnotations = 1091,
        ID_ExportAnnotations = 1092,
        ID_DrumTranscription = 1093,
        ID_YScrollBar = 1800,
        ID_YScaleSlider = 1801,
        ID_RateSlider = 1802,
    };

    MainFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position, const wxSize& size,
              long style = wxDEFAULT_FRAME_STYLE & ~wxCLIP_CHILDREN);
    ~MainFrame() override;

    // The main window, or null before it is made and after it is destroyed.
    static MainFrame* get();
    // Shows the window at this size at once. A window manager may tell the
    // size of its frame only then, and the window grows by it; sizeToStore
    // leaves that out again, so that the window keeps its size from run to
    // run.
    void showAtSize(const wxSize& size);
    wxSize sizeToStore() const;

    // --- rows (called by the project model) -------------------------------
    ProjectTrack* addAudioTrack(const std::string& name, float pan, float volume) override;
    ProjectTrack* addMidiTrack(MidiDataTrack* data, const std::string& name) override;
    ProjectTrack* addRulerTrack() override;
    void removeTrack(ProjectTrack* track) override;
    void layoutTracks() override;
    void beginRows() override;
    void endRows() override;
    // How often the rows were laid out (by layoutTracks or after a row was
    // added); a command that adds many rows lays them out once.
    int getRowLayoutCount() const { return rowLayoutCount; }
    // Lays the controls out at the window's client size, or at its least
    // size where the window is smaller.
    bool Layout() override;
    void addTrackRow(Track* track, TrackLabel* label);
    const std::vector<TrackRow>& getTrackRows() const { return trackRows; }
    double getYScale() const { return yScale; }

    // --- time controls ----------------------------------------------------
    // Brings the time scroll bar and zoom slider in line with the visible
    // span [start, end] and the project length, all in seconds.
    void setTimeScaleControls(double start, double end, double length) override;
    // The same with the open project's length.
    void setTimeScaleControls(double start, double end) override;

    // --- edit tool ----------------------------------------------------------
    int getTool() const override { return tool; }
    void setTool(int newTool);

    // --- project (forwarded to the session) -----------------------------------
    ProjectSession& getSession() { return *session; }
    Project* getProject() const;
    Sequencer* getSequencer() const;
    void newProject();
    void closeProject();
    // Both report their failures as errors and return false; a failed save
    // keeps the old file, a failed load leaves no project open.
    bool saveProject(const wxString& file);
    bool loadProject(const wxString& file);
    std::string getProjectDir() const override;
    void setProjectDir(const std::string& dir) override;
    // Path of the file the project was last saved to or loaded from; empty
    // for a project never saved.
    wxString getProjectFile() const;

    // True when the open project holds changes that are not in a file.
    bool isProjectChanged() const;
    void setProjectChanged(bool changed = true);
    // Asks whether to save unsaved changes before they are discarded.
    // False when the user cancels (or a requested save failed).
    bool confirmDiscard(bool canCancel = true);

    // Imports an audio file, creating a project first when none is open.
    ProjectTrack* importAudio(const wxString& file);
    // Adds the MIDI track with its salience view that start-up offers next
    // to the chosen recording.
    ProjectTrack* addAnalysisMidiTrack() override;

    // The audio track to analyse: the only one, or the one chosen in a list
    // titled title; null when there is none or the choice is cancelled.
    ProjectTrack* selectAudioTrack(const wxString& title);
    // Asks which analysers to run and starts the meter analysis of the track
    // on a worker thread; its result reaches the project through
    // onMeterAnalysisDone.
    void runAnalysers(ProjectTrack* audioTrack);
    // Meter analyses still running (for tests and the close steps).
    MeterAnalyses& getAnalyses();

    // The drum transcription command: chooses (or makes) the MIDI track for
    // the drums, starts a meter analysis when the project has no meter yet,
    // then opens the drum transcription dialog for the track.
    void runDrumTranscription();
    // Shows the drum transcription dialog for a MIDI track, modally.
    using DrumDialogOpener = std::function<void(ProjectTrack& midiTrack)>;
    void setDrumDialogOpener(DrumDialogOpener opener);

    // Repaints the shown rows whose salience image draws from store.
    void refreshSalienceRows(SalienceStore& store);
    // Salience images drawing from data hide and let go of it (its audio
    // track is being removed).
    void forgetSalienceInput(AudioDataTrack* data);

    // --- what the views use besides ------------------------------------------
    wxWindow* getParentWindow() override { return this; }
    Transport* getTransport() override;

    void onMeterReady(bool ready) override;
    void seekSequencer(double seconds) override;
    void stopSequencer() override;

    // --- what the session uses of the rows ---------------------------------------
    std::vector<ProjectTrack*> rowTracks() const override;
    void showLoadedRows(const std::vector<ProjectTrack*>& tracks) override;
    void destroyRows() override;
    void projectOpened(bool loaded) override;
    void projectClosing() override;
    void audioAvailable() override;

private:
    void createControls();
    void createMenus();
    void enableProjectCommands();

    void showTrackRow(TrackRow& row, int height);
    void hideTrackRow(const TrackRow& row);
    void makeSpacers(TrackRow& row);
    // Takes a spacer's place out of its column, and the spacer if made.
    static void removeSpacer(wxSizer* column, wxSizerItem* place, TrackSpacerWindow* spacer);

    // Menu and control handlers.
    void onAbout(wxCommandEvent& event);
    void onImportAudio(wxCommandEvent& event);
    // MIDI and annotation files (MainFrameMidi.cpp).
    void bindMidiCommands();
    void releaseMidiServices();
    void onImportMidi(wxCommandEvent& event);
    void onExportMidi(wxCommandEvent& event);
    void onImportAnnotations(wxCommandEvent& event);
    void onExportAnnotations(wxCommandEvent& event);
    void onWriteMeterFile(wxCommandEvent& event);
    void onNewProject(wxCommandEvent& event);
    void onNewMidiTrack(wxCommandEvent& event);
    void onNewRulerTrack(wxCommandEvent& event);
    void onCloseProject(wxCommandEvent& event);
    void onSaveProject(wxCommandEvent& event);
    void onSaveProjectAs(wxCommandEvent& event);
    void onLoadProject(wxCommandEvent& event);
    void onQuit(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);
    void onPlayPause(wxCommandEvent& event);
    void onCharHook(wxKeyEvent& event);
    void onPause(wxCommandEvent& event);
    void onStop(wxCommandEvent& event);
    void onSelectTool(wxCommandEvent& event);
    void onPenTool(wxCommandEvent& event);
    void onSegmentTool(wxCommandEvent& event);
    void onToolBar(wxCommandEvent& event);
    void onAudioPreferences(wxCommandEvent& event);
    void onMidiPreferences(wxCommandEvent& event);
    void onRunAnalysers(wxCommandEvent& event);
    void onDrumTranscription(wxCommandEvent& event);
    void onMeterAnalysisDone(wxThreadEvent& event);
    // Key events typed while the window itself has the focus go to the
    // project's active track.
    void onKey(wxKeyEvent& event);
    void onTimeScroll(wxScrollEvent& event);
    void onTimeScale(wxScrollEvent& event);
    void onRate(wxScrollEvent& event);
    void onYScroll(wxScrollEvent& event);
    void onYScale(wxScrollEvent& event);
    void onSize(wxSizeEvent& event);
    // The client size, or the least one where the window is smaller: the
    // rows are fitted to it.
    wxSize layoutSize() const;
    // The least client size of the controls without any row.
    wxSize leastClientSize;
    // The window's size less its client size when showAtSize showed it.
    wxSize shownFraming;
    static bool hasSpacers(const TrackRow& row);
    // The panel's window in the label column (its sizer where it has none).
    wxSizerItem* addPanel(TrackLabel* label);
    void detachPanel(TrackLabel* label);
    void showPanel(const TrackRow& row, bool show);
    // Lays out the columns after a row was added, or, while rows are being
    // added in a batch, once at its end.
    void layoutColumnsForNewRow();

    void enableMenuItem(int id, bool enable);

    SequencerTransport transport;
    std::unique_ptr<DialogSessionPrompts> prompts;
    // The project's life cycle; made after the controls, closed before them.
    std::unique_ptr<ProjectSession> session;
    int tool = SelectTool;
    wxMenuBar* menuBar = nullptr;
    wxButton* WxButton1 = nullptr;
    wxSlider* timeScaleSlider = nullptr;
    wxScrollBar* timeScrollBar = nullptr;
    wxBoxSizer* bottomRow = nullptr;
    wxBoxSizer* columnsSizer = nullptr;
    wxBoxSizer* mainSizer = nullptr;
    wxToggleButton* SegmentToolButton = nullptr;
    wxToggleButton* PenToolButton = nullptr;
    wxToggleButton* SelectToolButton = nullptr;
    wxToolBar* toolbar = nullptr;
    wxBoxSizer* trackColumn = nullptr;
    wxBoxSizer* labelColumn = nullptr;
    wxSlider* rateSlider = nullptr;
    wxSlider* yScaleSlider = nullptr;
    wxScrollBar* yScrollBar = nullptr;
    wxBoxSizer* yColumn = nullptr;
    wxMenu* transportMenu = nullptr;
    wxMenu* fileMenu = nullptr;
    wxMenu* transcriptionMenu = nullptr;
    wxMenu* toolsMenu = nullptr;
    double yScale = 1.0;
    std::vector<TrackRow> trackRows;
    // Open beginRows calls, and whether a layout waits for the last endRows.
    int rowBatchDepth = 0;
    bool rowLayoutDeferred = false;
    int rowLayoutCount = 0;
    // The audio import's questions and progress, shown with this window's
    // dialogs while the window lives.
    std::unique_ptr<DialogAudioImportUi> importUi;
    // The MIDI import's track choice, likewise.
    std::unique_ptr<DialogMidiImportUi> midiImportUi;
    DrumDialogOpener drumDialogOpener;

    wxDECLARE_EVENT_TABLE();
};
