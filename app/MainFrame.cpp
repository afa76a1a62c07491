/*
 * Builds and tears down the main window and handles its time, tool, transport and project
 * commands, most of which forward to the ProjectSession. The constructor registers this window
 * with process-wide hooks: the file's static pointer, ProjectHost, ViewShell, the salience repaint
 * handler and the two import UIs. The destructor undoes each one only if it still points here.
 * Transport commands look up the sequencer on every call and do nothing without one. Methods that
 * dereference session unguarded need it to exist, whereas getProject, getSequencer and the others
 * that check it work during teardown.
 */
#include "app/MainFrame.h"

#include "analysis/MeterAnalyserThread.h"
#include "analysis/MeterAnalyses.h"
#include "app/DialogSessionPrompts.h"
#include "app/TimeScale.h"
#include "app/WindowSettings.h"
#include "app/korbelt.xpm"
#include "dialogs/AboutDialog.h"
#include "dialogs/DialogAudioImportUi.h"
#include "dialogs/DialogMidiImportUi.h"
#include "model/Project.h"
#include "model/SalienceStore.h"
#include "playback/AudioSettingsDialog.h"
#include "playback/MidiConfDia.h"
#include "playback/PlaybackRate.h"
#include "playback/Sequencer.h"
#include "session/ProjectSession.h"
#include "tracks/MidiTrack.h"
#include "tracks/MidiTrackLabel.h"
#include "tracks/VisualisationControlDialog.h"
#include "visualisations/DrumtransDialog.h"
#include "visualisations/TrackView.h"

#include <wx/log.h>
#include <wx/scrolbar.h>
#include <wx/slider.h>
#include <wx/textentry.h>
#include <wx/tglbtn.h>

namespace {

// Set by the constructor and cleared by the destructor; MainFrame::get returns it.
MainFrame* theMainFrame = nullptr;

// Paths go to the model as the file system's bytes.
std::string pathBytes(const wxString& path)
{
    return std::string(path.fn_str());
}

wxString pathText(const std::string& path)
{
    // Decodes with the same converter that pathBytes encodes with, so a path survives the round
    // trip.
    return wxString(path.c_str(), *wxConvFileName);
}

} // namespace

// The tool bar's Play, Stop and Pause ids share the menu items' handlers. SPACE is caught earlier,
// by the char hook bound in the constructor, before EVT_CHAR reaches onKey.
wxBEGIN_EVENT_TABLE(MainFrame, wxFrame)
    EVT_MENU(MainFrame::ID_About, MainFrame::onAbout)
    EVT_MENU(MainFrame::ID_ImportAudio, MainFrame::onImportAudio)
    EVT_MENU(MainFrame::ID_NewProject, MainFrame::onNewProject)
    EVT_MENU(MainFrame::ID_NewMidiTrack, MainFrame::onNewMidiTrack)
    EVT_MENU(MainFrame::ID_NewRulerTrack, MainFrame::onNewRulerTrack)
    EVT_MENU(MainFrame::ID_PlayPause, MainFrame::onPlayPause)
    EVT_MENU(MainFrame::ID_Pause, MainFrame::onPause)
    EVT_MENU(MainFrame::ID_Stop, MainFrame::onStop)
    EVT_MENU(MainFrame::ID_AudioPreferences, MainFrame::onAudioPreferences)
    EVT_MENU(MainFrame::ID_RunTranscriber, MainFrame::onRunAnalysers)
    EVT_MENU(MainFrame::ID_DrumTranscription, MainFrame::onDrumTranscription)
    EVT_MENU(MainFrame::ID_MidiPreferences, MainFrame::onMidiPreferences)
    EVT_SIZE(MainFrame::onSize)
    EVT_MENU(MainFrame::ID_SelectTool, MainFrame::onSelectTool)
    EVT_MENU(MainFrame::ID_PenTool, MainFrame::onPenTool)
    EVT_MENU(MainFrame::ID_SegmentTool, MainFrame::onSegmentTool)
    EVT_MENU(MainFrame::ID_WriteMeterFile, MainFrame::onWriteMeterFile)
    EVT_MENU(MainFrame::ID_PlayTool, MainFrame::onPlayPause)
    EVT_MENU(MainFrame::ID_StopTool, MainFrame::onStop)
    EVT_MENU(MainFrame::ID_PauseTool, MainFrame::onPause)
    EVT_CLOSE(MainFrame::onClose)
    EVT_MENU(MainFrame::ID_CloseProject, MainFrame::onCloseProject)
    EVT_MENU(MainFrame::ID_Quit, MainFrame::onQuit)
    EVT_MENU(MainFrame::ID_ToolBar, MainFrame::onToolBar)
    EVT_MENU(MainFrame::ID_SaveProject, MainFrame::onSaveProject)
    EVT_MENU(MainFrame::ID_SaveProjectAs, MainFrame::onSaveProjectAs)
    EVT_MENU(MainFrame::ID_OpenProject, MainFrame::onLoadProject)
    EVT_CHAR(MainFrame::onKey)
wxEND_EVENT_TABLE()

MainFrame::MainFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                     const wxSize& size, long style)
    : wxFrame(parent, id, title, position, size, style, "frame")
{
    theMainFrame = this;
    ProjectHost::setMain(this);
    ViewShell::set(this);
    Bind(meterReadyEventType, &MainFrame::onMeterAnalysisDone, this);
    Bind(wxEVT_CHAR_HOOK, &MainFrame::onCharHook, this);
    // The handler captures this, so the destructor clears it before anything else.
    SalienceStore::setRepaintHandler([this](SalienceStore& store) { refreshSalienceRows(store); });
    setDrumDialogOpener([this](ProjectTrack& midiTrack) {
        DrumtransDialog::run(this, dynamic_cast<TrackView*>(&midiTrack));
    });
    // setTool below sets the toggle buttons and menu checks that createControls makes, so it must
    // come first.
    createControls();
    prompts = std::make_unique<DialogSessionPrompts>(this);
    // prompts is declared before session, so member order also destroys the session before the
    // prompts it refers to.
    session = std::make_unique<ProjectSession>(*this, *prompts, this);
    setTool(SegmentTool);
    SetIcon(wxIcon(korbelt_xpm));
    importUi = std::make_unique<DialogAudioImportUi>(this);
    AudioImportUi::install(importUi.get());
    midiImportUi = std::make_unique<DialogMidiImportUi>(this);
    MidiImportUi::install(midiImportUi.get());
    bindMidiCommands();
    MidiTrackLabel::setVisualisationControl([](MidiTrack& track) { VisualisationControlDialog::run(track); });
}

MainFrame::~MainFrame()
{
    SalienceStore::setRepaintHandler(nullptr);
    // sizeToStore removes the framing added when the window was shown, so the stored size does not
    // grow from run to run.
    writeWindowGeometry(sizeToStore(), GetPosition());
    // The project is closed through the session before the session itself is destroyed.
    closeProject();
    session.reset();
    // A hook is cleared only if it still holds this window's object; one installed since is left
    // alone.
    if (&AudioImportUi::get() == importUi.get())
        AudioImportUi::install(nullptr);
    if (&MidiImportUi::get() == midiImportUi.get())
        MidiImportUi::install(nullptr);
    releaseMidiServices();
    if (ProjectHost::getMain() == this)
        ProjectHost::setMain(nullptr);
    if (ViewShell::get() == this)
        ViewShell::set(nullptr);
    if (theMainFrame == this)
        theMainFrame = nullptr;
}

MainFrame* MainFrame::get()
{
    return theMainFrame;
}

// ---------------------------------------------------------------------------
// Time controls and edit tool

void MainFrame::setTimeScaleControls(double start, double end, double length)
{
    const TimeScaleSettings s = timeScaleSettings(start, end, length);
    // When timeScaleSettings finds the span invalid, the controls are left as they were.
    if (!s.valid)
        return;
    if (s.scrollEnabled) {
        timeScrollBar->Enable(true);
        timeScrollBar->SetScrollbar(s.position, s.thumb, s.range, s.page, true);
    } else {
        timeScrollBar->Enable(false);
    }
    timeScaleSlider->SetRange(1, s.sliderMax);
    timeScaleSlider->SetValue(s.sliderValue);
}

void MainFrame::setTimeScaleControls(double start, double end)
{
    if (Project* project = getProject())
        setTimeScaleControls(start, end, project->getLength());
}

void MainFrame::onTimeScroll(wxScrollEvent&)
{
    if (Project* project = getProject())
        project->setViewStart(timeScrollBar->GetThumbPosition() / 10.0);
}

void MainFrame::onTimeScale(wxScrollEvent&)
{
    if (Project* project = getProject())
        project->setViewLength(timeScaleSlider->GetValue() / 10.0);
}

void MainFrame::onRate(wxScrollEvent&)
{
    Sequencer* sequencer = getSequencer();
    if (!sequencer)
        return;
    sequencer->setRate(PlaybackRate::fromSlider(rateSlider->GetValue()));
    // The sequencer plays near 1 at exactly 1: the tip shows what it plays.
    rateSlider->SetToolTip(wxString::Format("Playback rate %.2f", sequencer->getRate()));
}

void MainFrame::setTool(int newTool)
{
    tool = newTool;
    // All three buttons are cleared first, so at most one shows pressed; an unknown tool leaves
    // none pressed and no menu item checked.
    SelectToolButton->SetValue(false);
    PenToolButton->SetValue(false);
    SegmentToolButton->SetValue(false);
    int menuId = 0;
    switch (newTool) {
    case SelectTool: SelectToolButton->SetValue(true); menuId = ID_SelectTool; break;
    case PenTool: PenToolButton->SetValue(true); menuId = ID_PenTool; break;
    case SegmentTool: SegmentToolButton->SetValue(true); menuId = ID_SegmentTool; break;
    default: break;
    }
    // FindItem guards against a menu bar that lacks the item; menuId stays 0 for an unknown tool.
    if (menuId && menuBar && menuBar->FindItem(menuId))
        menuBar->Check(menuId, true);
    ViewShell::notifyToolChanged();
}

void MainFrame::onSelectTool(wxCommandEvent&)
{
    setTool(SelectTool);
}

void MainFrame::onPenTool(wxCommandEvent&)
{
    setTool(PenTool);
}

void MainFrame::onSegmentTool(wxCommandEvent&)
{
    setTool(SegmentTool);
}

void MainFrame::onToolBar(wxCommandEvent&) {}

// ---------------------------------------------------------------------------
// Transport: reachable only while a project, and with it a sequencer, exists;
// the hidden tool bar's tools stay enabled after a close, hence the checks.

void MainFrame::onPlayPause(wxCommandEvent&)
{
    Sequencer* sequencer = getSequencer();
    if (!sequencer)
        return;
    if (sequencer->isPlaying())
        sequencer->pause();
    else
        sequencer->play();
}

// SPACE plays or pauses wherever the focus is in this window, except in a
// field that takes text (a track's name), where it is a blank. The menu item
// shows SPACE, but on GTK its accelerator never fires while a track window
// has the focus.
void MainFrame::onCharHook(wxKeyEvent& event)
{
    // Only SPACE with no modifier counts, and only while a project is open. Outside a text field
    // it would otherwise go to the focused window.
    if (event.GetKeyCode() == WXK_SPACE && event.GetModifiers() == wxMOD_NONE && getSequencer() &&
        !dynamic_cast<wxTextEntry*>(wxWindow::FindFocus())) {
        // The command event only fills the handler's parameter. Returning without Skip consumes
        // the key.
        wxCommandEvent command(wxEVT_MENU, ID_PlayPause);
        onPlayPause(command);
        return;
    }
    event.Skip();
}

void MainFrame::onPause(wxCommandEvent&)
{
    if (Sequencer* sequencer = getSequencer())
        sequencer->pause();
}

void MainFrame::onStop(wxCommandEvent&)
{
    Sequencer* sequencer = getSequencer();
    if (!sequencer)
        return;
    sequencer->stop();
    // Stop alone keeps the position; the seek rewinds to the start.
    sequencer->seek(0.0);
}

void MainFrame::seekSequencer(double seconds)
{
    if (Sequencer* sequencer = getSequencer())
        sequencer->seek(seconds);
}

void MainFrame::stopSequencer()
{
    if (Sequencer* sequencer = getSequencer())
        sequencer->stop();
}

Transport* MainFrame::getTransport()
{
    // The transport is pointed at whatever sequencer is current on each call, so a replaced
    // project is followed. The result is null when none exists.
    transport.setSequencer(getSequencer());
    return getSequencer() ? &transport : nullptr;
}

// ---------------------------------------------------------------------------
// Project commands, forwarded to the session

Project* MainFrame::getProject() const
{
    return session ? session->getProject() : nullptr;
}

Sequencer* MainFrame::getSequencer() const
{
    return session ? session->getSequencer() : nullptr;
}

MeterAnalyses& MainFrame::getAnalyses()
{
    return session->getAnalyses();
}

void MainFrame::newProject()
{
    session->newProject();
}

void MainFrame::closeProject()
{
    if (session)
        session->closeProject();
}

bool MainFrame::saveProject(const wxString& file)
{
    return session->saveProject(pathBytes(file));
}

bool MainFrame::loadProject(const wxString& file)
{
    return session->loadProject(pathBytes(file));
}

std::string MainFrame::getProjectDir() const
{
    return session ? session->getProjectDir() : std::string();
}

void MainFrame::setProjectDir(const std::string& dir)
{
    if (session)
        session->setProjectDir(dir);
}

wxString MainFrame::getProjectFile() const
{
    return pathText(session->getProjectFile());
}

bool MainFrame::isProjectChanged() const
{
    return session && session->isChanged();
}

void MainFrame::setProjectChanged(bool changed)
{
    session->setChanged(changed);
}

bool MainFrame::confirmDiscard(bool canCancel)
{
    return session->confirmDiscard(canCancel);
}

void MainFrame::onNewProject(wxCommandEvent&)
{
    session->commandNew();
}

void MainFrame::onCloseProject(wxCommandEvent&)
{
    session->commandClose();
}

void MainFrame::onNewMidiTrack(wxCommandEvent&)
{
    if (!getProject())
        newProject();
    // The change mark is set only when a track was added; the rows are laid out either way.
    if (getProject()->addMidiTrack(nullptr, "MIDI track"))
        getProject()->markChanged();
    layoutTracks();
}

void MainFrame::onNewRulerTrack(wxCommandEvent&)
{
    if (!getProject())
        newProject();
    getProject()->addRulerTrack();
}

void MainFrame::onSaveProject(wxCommandEvent&)
{
    session->commandSave();
}

void MainFrame::onSaveProjectAs(wxCommandEvent&)
{
    session->commandSaveAs();
}

void MainFrame::onLoadProject(wxCommandEvent&)
{
    session->commandOpen();
}

void MainFrame::onQuit(wxCommandEvent&)
{
    // Close(false) lets onClose veto the close.
    Close(false);
}

void MainFrame::onClose(wxCloseEvent& event)
{
    // When the close cannot be vetoed, the question is asked without a Cancel button.
    if (!confirmDiscard(event.CanVeto())) {
        event.Veto();
        return;
    }
    // Playback stops before the project closes. Destroy defers deleting the frame to idle time.
    stopSequencer();
    closeProject();
    Destroy();
}

// ---------------------------------------------------------------------------
// Import, export and analysis, forwarded to the session

ProjectTrack* MainFrame::importAudio(const wxString& file)
{
    return session->importAudio(pathBytes(file));
}

void MainFrame::onImportAudio(wxCommandEvent&)
{
    session->commandImportAudio();
}

void MainFrame::onWriteMeterFile(wxCommandEvent&)
{
    session->commandWriteMeterFile();
}

ProjectTrack* MainFrame::selectAudioTrack(const wxString& title)
{
    // The title goes as UTF-8, whereas paths go as file-system bytes.
    return session->selectAudioTrack(std::string(title.utf8_str()));
}

void MainFrame::runAnalysers(ProjectTrack* audioTrack)
{
    session->runAnalysers(audioTrack);
}

void MainFrame::onDrumTranscription(wxCommandEvent&)
{
    runDrumTranscription();
}

void MainFrame::onRunAnalysers(wxCommandEvent&)
{
    session->commandRunAnalysers();
}

void MainFrame::onMeterAnalysisDone(wxThreadEvent& event)
{
    // meterReadyEventType is bound in the constructor, so the worker's result arrives here on the
    // main thread.
    session->meterAnalysisDone(event);
}

// Both commands act on the open project's sequencer, so they make a project
// when none is open.
void MainFrame::onAudioPreferences(wxCommandEvent&)
{
    // A project is made first so that the dialog's choice has a sequencer to go to.
    if (!getProject())
        newProject();
    // Modeless; OK hands the choice to the sequencer current then, and closing
    // the project closes every such dialog.
    auto* dialog = new AudioSettingsDialog(this, 1, "Audio Settings", wxDefaultPosition, wxDefaultSize,
                                           wxCAPTION | wxCLOSE_BOX | wxDIALOG_NO_PARENT);
    dialog->Show();
}

void MainFrame::onMidiPreferences(wxCommandEvent&)
{
    if (!getProject())
        newProject();
    Sequencer* sequencer = getSequencer();
    if (!sequencer)
        return;
    MidiConfDia dialog(this, sequencer->getMidiOutputNames(), 1, "MIDI output device selection",
                       wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX | wxSTAY_ON_TOP);
    // -1: Cancel, nothing chosen or the close box; the port stays.
    const int choice = dialog.ShowModal();
    // The sequencer is fetched again after the modal loop, because the project may have been
    // closed or replaced while the dialog ran.
    sequencer = getSequencer();
    if (choice >= 0 && sequencer)
        sequencer->selectMidiOutput(static_cast<std::uint8_t>(choice));
}

void MainFrame::onMeterReady(bool) {}

// ---------------------------------------------------------------------------
// Dialogs

void MainFrame::onAbout(wxCommandEvent&)
{
    auto* about = new AboutDialog(this, 1, "About", wxDefaultPosition, wxDefaultSize,
                                  wxCAPTION | wxRESIZE_BORDER | wxCLOSE_BOX | wxSTAY_ON_TOP | wxDIALOG_NO_PARENT);
    about->ShowModal();
}
