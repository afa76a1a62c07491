#include "app/MainFrame.h"

#include "analysis/MeterAnalyserThread.h"
#include "analysis/MeterAnalyses.h"
#include "app/DialogSessionPrompts.h"
#include "app/RowLayout.h"
#include "app/TimeScale.h"
#include "app/ToolImages.h"
#include "app/TrackSpacerWindow.h"
#include "app/WindowSettings.h"
#include "app/korbelt.xpm"
#include "dialogs/AboutDialog.h"
#include "dialogs/DialogAudioImportUi.h"
#include "model/ModelStrings.h"
#include "model/Project.h"
#include "playback/Sequencer.h"
#include "session/ProjectSession.h"
#include "tracks/AudioTrack.h"
#include "tracks/RulerTrack.h"
#include "tracks/RulerTrackLabel.h"
#include "tracks/Track.h"
#include "tracks/TrackLabel.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/scrolbar.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/tglbtn.h>
#include <wx/toolbar.h>

#include <algorithm>

namespace {

MainFrame* theMainFrame = nullptr;

// Paths go to the model as the file system's bytes.
std::string pathBytes(const wxString& path)
{
    return std::string(path.fn_str());
}

wxString pathText(const std::string& path)
{
    return wxString(path.c_str(), *wxConvFileName);
}

const wxEventType scrollEventTypes[] = {
    wxEVT_SCROLL_TOP,      wxEVT_SCROLL_BOTTOM,   wxEVT_SCROLL_LINEUP,
    wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP,   wxEVT_SCROLL_PAGEDOWN,
    wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED,
};

// All nine scroll event kinds of a control, bound on the control itself so
// that an equal id elsewhere in the window never reaches the handler.
template <typename Control>
void bindScrollEvents(Control* control, void (MainFrame::*handler)(wxScrollEvent&), MainFrame* frame)
{
    for (wxEventType type : scrollEventTypes)
        control->Bind(wxEventTypeTag<wxScrollEvent>(type), handler, frame);
}

} // namespace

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
wxEND_EVENT_TABLE()

MainFrame::MainFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                     const wxSize& size, long style)
    : wxFrame(parent, id, title, position, size, style, "frame")
{
    theMainFrame = this;
    ProjectHost::setMain(this);
    ViewShell::set(this);
    Bind(meterReadyEventType, &MainFrame::onMeterAnalysisDone, this);
    createControls();
    prompts = std::make_unique<DialogSessionPrompts>(this);
    session = std::make_unique<ProjectSession>(*this, *prompts, this);
    setTool(SegmentTool);
    SetIcon(wxIcon(korbelt_xpm));
    importUi = std::make_unique<DialogAudioImportUi>(this);
    AudioImportUi::install(importUi.get());
}

MainFrame::~MainFrame()
{
    writeWindowGeometry(GetSize(), GetPosition());
    closeProject();
    session.reset();
    if (&AudioImportUi::get() == importUi.get())
        AudioImportUi::install(nullptr);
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
// Controls and menus

void MainFrame::createControls()
{
    const wxFont controlFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS).FaceName("MS Sans Serif"));

    toolbar = new wxToolBar(this, ID_ToolBar, wxDefaultPosition, wxSize(1033, 29), wxTB_HORIZONTAL | wxNO_BORDER,
                            "toolbar");
    toolbar->Enable(false);
    toolbar->SetFont(controlFont);

    SelectToolButton = new wxToggleButton(toolbar, ID_SelectToolButton, "Select", wxDefaultPosition, wxSize(75, 22),
                                          0, wxDefaultValidator, "SelectToolButton");
    SelectToolButton->Enable(false);
    toolbar->AddControl(SelectToolButton);
    PenToolButton = new wxToggleButton(toolbar, ID_PenToolButton, "Pen", wxDefaultPosition, wxSize(75, 22), 0,
                                       wxDefaultValidator, "PenToolButton");
    toolbar->AddControl(PenToolButton);
    SegmentToolButton = new wxToggleButton(toolbar, ID_SegmentToolButton, "Segment tool", wxDefaultPosition,
                                           wxSize(90, 22), 0, wxDefaultValidator, "SegmentToolButton");
    toolbar->AddControl(SegmentToolButton);
    for (wxToggleButton* button : {SelectToolButton, PenToolButton, SegmentToolButton})
        button->SetFont(controlFont);
    SelectToolButton->Bind(wxEVT_TOGGLEBUTTON, &MainFrame::onSelectTool, this);
    PenToolButton->Bind(wxEVT_TOGGLEBUTTON, &MainFrame::onPenTool, this);
    SegmentToolButton->Bind(wxEVT_TOGGLEBUTTON, &MainFrame::onSegmentTool, this);

    toolbar->AddTool(ID_PlayTool, wxEmptyString, wxBitmap(play_xpm), "Play");
    toolbar->AddTool(ID_StopTool, wxEmptyString, wxBitmap(stop_xpm), "Stop and rewind");
    toolbar->AddTool(ID_PauseTool, wxEmptyString, wxBitmap(pause_xpm), "Pause");

    mainSizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(mainSizer);
    SetAutoLayout(true);
    columnsSizer = new wxBoxSizer(wxHORIZONTAL);
    mainSizer->Add(columnsSizer, 1, wxEXPAND, 0);
    bottomRow = new wxBoxSizer(wxHORIZONTAL);
    mainSizer->Add(bottomRow, 0, wxEXPAND, 0);

    timeScrollBar = new wxScrollBar(this, ID_TimeScrollBar, wxDefaultPosition, wxSize(788, 26), wxSB_HORIZONTAL,
                                    wxDefaultValidator, "timeScrollBar");
    timeScrollBar->Enable(false);
    timeScrollBar->SetFont(controlFont);
    bottomRow->Add(timeScrollBar, 1, wxALIGN_CENTER_VERTICAL, 0);

    // Neither a selection range nor the no-border style on the sliders: GTK
    // shows neither, and with either of them it leaves the trough undrawn.
    timeScaleSlider = new wxSlider(this, ID_TimeScaleSlider, 30, 1, 240, wxDefaultPosition, wxSize(124, 30),
                                   wxSL_HORIZONTAL, wxDefaultValidator, "timeScaleSlider");
    timeScaleSlider->SetToolTip("Time scaler");
    timeScaleSlider->Enable(false);
    timeScaleSlider->SetFont(controlFont);
    bottomRow->Add(timeScaleSlider, 0, wxALIGN_CENTER_VERTICAL, 0);

    WxButton1 = new wxButton(this, ID_BottomButton, wxEmptyString, wxDefaultPosition, wxSize(30, 30), 0,
                             wxDefaultValidator, "WxButton1");
    WxButton1->SetFont(controlFont);
    bottomRow->Add(WxButton1, 0, wxALIGN_CENTER_VERTICAL, 0);

    createMenus();

    toolbar->SetToolBitmapSize(wxSize(16, 16));
    toolbar->Realize();
    SetToolBar(toolbar);

    SetTitle("Korbelt");

    Layout();
    GetSizer()->Fit(this);
    GetSizer()->SetSizeHints(this);
    Centre();

    // The tool bar and its toggles are never shown; the commands they carry
    // stay reachable through the menus.
    for (wxToggleButton* button : {SelectToolButton, PenToolButton, SegmentToolButton})
        button->Hide();
    toolbar->Hide();

    timeScaleSlider->SetRange(1, 240);
    timeScaleSlider->SetValue(30);

    labelColumn = new wxBoxSizer(wxVERTICAL);
    trackColumn = new wxBoxSizer(wxVERTICAL);
    yColumn = new wxBoxSizer(wxVERTICAL);
    columnsSizer->Add(labelColumn, 0, wxEXPAND, 0);
    columnsSizer->Add(trackColumn, 1, wxEXPAND, 0);
    columnsSizer->Add(yColumn, 0, wxEXPAND, 0);
    // The toolkit gives no room to a sizer whose items are all hidden, and
    // the rows start hidden: an empty spacer keeps both columns laid out, so
    // that the row layout learns the height it may fill.
    labelColumn->Add(0, 0, 0, 0, 0);
    trackColumn->Add(0, 0, 0, 0, 0);

    yScrollBar = new wxScrollBar(this, ID_YScrollBar, wxDefaultPosition, wxSize(24, 670), wxSB_VERTICAL,
                                 wxDefaultValidator, "yScrollBar");
    yScrollBar->SetScrollbar(0, 0, 0, 0);
    yScrollBar->Enable(false);
    // The bar stretches with the window; it must not hold the window taller
    // than the stored size, or the zoom slider under it falls off the bottom.
    yScrollBar->SetMinSize(wxSize(24, 20));
    yColumn->Add(yScrollBar, 1, wxALIGN_CENTER_HORIZONTAL, 0);

    yScaleSlider = new wxSlider(this, ID_YScaleSlider, 20, 1, 40, wxDefaultPosition, wxSize(24, 100),
                                wxSL_VERTICAL, wxDefaultValidator, _("yScaleSlider"));
    // GTK draws nothing of a vertical slider narrower than it asks for.
    yScaleSlider->SetMinSize(wxSize(std::max(24, yScaleSlider->GetBestSize().x), 100));
    yColumn->Add(yScaleSlider, 0, wxALIGN_CENTER_HORIZONTAL, 0);

    bindScrollEvents(timeScrollBar, &MainFrame::onTimeScroll, this);
    bindScrollEvents(timeScaleSlider, &MainFrame::onTimeScale, this);
    bindScrollEvents(yScrollBar, &MainFrame::onYScroll, this);
    bindScrollEvents(yScaleSlider, &MainFrame::onYScale, this);

    Layout();
    GetSizer()->Fit(this);
}

void MainFrame::createMenus()
{
    menuBar = new wxMenuBar;

    // The File menu keeps the order New, Import MIDI, Import audio, Export
    // MIDI, Close, Quit; the project file and meter file commands join it.
    fileMenu = new wxMenu;
    auto* newMenu = new wxMenu;
    newMenu->Append(ID_NewProject, "&Project\tCtrl+N");
    newMenu->Append(ID_NewMidiTrack, "&Midi track");
    newMenu->Append(ID_NewRulerTrack, "&Ruler track");
    fileMenu->Append(ID_NewMenu, "&New", newMenu);
    fileMenu->Append(ID_OpenProject, "&Open project...\tCtrl+O");
    fileMenu->Append(ID_SaveProject, "&Save project\tCtrl+S");
    fileMenu->Append(ID_SaveProjectAs, "Save project a&s...\tCtrl+Shift+S");
    fileMenu->Append(ID_ImportMidi, "I&mport MIDI...", "Import MIDI file to project");
    fileMenu->Append(ID_ImportAudio, "Import &audio...\tCtrl+A");
    fileMenu->Append(ID_ExportMidi, "Export &MIDI...\tCtrl+M");
    fileMenu->Append(ID_WriteMeterFile, "&Write meter file...");
    fileMenu->Append(ID_CloseProject, "&Close\tCtrl+W");
    fileMenu->Append(ID_Quit, "&Quit\tCtrl+Q");
    menuBar->Append(fileMenu, "&File");

    transportMenu = new wxMenu;
    transportMenu->Append(ID_PlayPause, "Play/pause\tSPACE");
    transportMenu->Append(ID_Stop, "&Stop");
    transportMenu->Append(ID_Pause, "P&ause");
    menuBar->Append(transportMenu, "T&ransport");

    transcriptionMenu = new wxMenu;
    transcriptionMenu->Append(ID_RunTranscriber, "&Run transcriber");
    menuBar->Append(transcriptionMenu, "Tr&anscription");

    auto* preferencesMenu = new wxMenu;
    preferencesMenu->Append(ID_AudioPreferences, "&Audio");
    preferencesMenu->Append(ID_MidiPreferences, "&MIDI");
    menuBar->Append(preferencesMenu, "&Preferences");

    auto* helpMenu = new wxMenu;
    helpMenu->Append(ID_About, "&About");
    menuBar->Append(helpMenu, "&Help");

    SetMenuBar(menuBar);

    for (int id : {ID_ImportMidi, ID_ExportMidi, ID_PlayPause, ID_Stop, ID_Pause, ID_RunTranscriber,
                   ID_SaveProject, ID_SaveProjectAs, ID_WriteMeterFile})
        enableMenuItem(id, false);
}

void MainFrame::enableMenuItem(int id, bool enable)
{
    if (menuBar && menuBar->FindItem(id))
        menuBar->Enable(id, enable);
}

// The commands a project makes usable.
void MainFrame::enableProjectCommands()
{
    for (int id : {ID_PlayPause, ID_Pause, ID_Stop, ID_SaveProject, ID_SaveProjectAs, ID_WriteMeterFile})
        enableMenuItem(id, true);
    toolbar->Enable(true);
}

// ---------------------------------------------------------------------------
// Track rows and layout

void MainFrame::addTrackRow(Track* track, TrackLabel* label)
{
    TrackRow row;
    row.track = track;
    row.label = label;
    row.trackSpacer = new TrackSpacerWindow(track);
    row.labelSpacer = new TrackSpacerWindow(track);
    trackRows.push_back(row);
    labelColumn->Add(label->getSizer(), 0, 0, 0);
    trackColumn->Add(track, 0, wxEXPAND, 0);
    trackColumn->Add(row.trackSpacer, 0, wxEXPAND, 0);
    labelColumn->Add(row.labelSpacer, 0, wxEXPAND, 0);
}

ProjectTrack* MainFrame::addAudioTrack(const std::string& name, float pan, float volume)
{
    auto* track = new AudioTrack(name, pan, volume);
    if (Project* project = getProject())
        track->setRuler(dynamic_cast<RulerVis*>(project->getActiveRuler()));
    addTrackRow(track, track->getLabel());
    columnsSizer->Layout();
    Project::markCurrentChanged();
    return track;
}

ProjectTrack* MainFrame::addMidiTrack(MidiDataTrack*, const std::string& name)
{
    wxLogError(_("MIDI track \"%s\" cannot be shown: MIDI track windows are not available yet."),
               toWxString(name));
    return nullptr;
}

ProjectTrack* MainFrame::addRulerTrack()
{
    auto* track = new RulerTrack(true);
    addTrackRow(track, track->getLabel());
    columnsSizer->Layout();
    Project::markCurrentChanged();
    return track;
}

void MainFrame::removeTrack(ProjectTrack* track)
{
    auto row = std::find_if(trackRows.begin(), trackRows.end(),
                            [track](const TrackRow& r) { return static_cast<ProjectTrack*>(r.track) == track; });
    if (row == trackRows.end()) {
        wxLogError("MainFrame::removeTrack couldn't find track.");
        return;
    }
    trackColumn->Detach(row->track);
    trackColumn->Detach(row->trackSpacer);
    labelColumn->Detach(row->label->getSizer());
    labelColumn->Detach(row->labelSpacer);
    row->trackSpacer->Destroy();
    row->labelSpacer->Destroy();
    trackRows.erase(row);
    Project::markCurrentChanged();
    layoutTracks();
}

void MainFrame::layoutTracks()
{
    if (!trackColumn || !labelColumn || !getProject())
        return;
    // The heights the column sizers received at their last layout pass.
    const int available = trackColumn->GetSize().y;
    const int width = trackColumn->GetSize().x;
    const int labelWidth = labelColumn->GetSize().x;
    const int first = yScrollBar->GetThumbPosition();

    std::vector<RowLayoutInput> inputs;
    inputs.reserve(trackRows.size());
    for (const TrackRow& row : trackRows) {
        const bool rulerPanel = dynamic_cast<RulerTrackLabel*>(row.label) != nullptr;
        inputs.push_back({row.track->getPreferredHeight(), rulerPanel || row.track->isCollapsed()});
    }
    const RowLayoutResult layout = layoutRows(inputs, available, first, yScale);

    for (std::size_t i = 0; i < trackRows.size(); ++i) {
        const TrackRow& row = trackRows[i];
        const int h = layout.heights[i];
        if (h <= 0) {
            hideTrackRow(row);
            continue;
        }
        showTrackRow(row, h);
        trackColumn->SetItemMinSize(row.track, width, h);
        labelColumn->SetItemMinSize(row.label->getSizer(), labelWidth, h);
    }

    const int rows = static_cast<int>(trackRows.size());
    if (layout.shown < rows) {
        yScrollBar->SetScrollbar(first, layout.shown, rows, layout.shown, true);
        yScrollBar->Enable(true);
    } else {
        yScrollBar->Enable(false);
    }
    columnsSizer->Layout();
    Refresh(true);
}

void MainFrame::showTrackRow(const TrackRow& row, int height)
{
    row.track->setShown(true);
    trackColumn->Show(row.track, true);
    labelColumn->Show(row.label->getSizer(), true);
    row.label->fitToHeight(height);
    const bool spacers = !(dynamic_cast<RulerTrack*>(row.track) || row.track->isCollapsed());
    trackColumn->Show(row.trackSpacer, spacers);
    labelColumn->Show(row.labelSpacer, spacers);
}

void MainFrame::hideTrackRow(const TrackRow& row)
{
    row.track->setShown(false);
    trackColumn->Show(row.track, false);
    trackColumn->Show(row.trackSpacer, false);
    labelColumn->Show(row.label->getSizer(), false);
    labelColumn->Show(row.labelSpacer, false);
}

void MainFrame::destroyRows()
{
    for (const TrackRow& row : trackRows) {
        trackColumn->Detach(row.track);
        row.track->Destroy();
        labelColumn->Detach(row.label->getSizer());
        delete row.label;
        labelColumn->Detach(row.labelSpacer);
        row.labelSpacer->Destroy();
        trackColumn->Detach(row.trackSpacer);
        row.trackSpacer->Destroy();
    }
    trackRows.clear();
}

void MainFrame::onYScroll(wxScrollEvent&)
{
    layoutTracks();
}

void MainFrame::onYScale(wxScrollEvent&)
{
    yScale = yScaleSlider->GetValue() / 20.0;
    layoutTracks();
}

void MainFrame::onSize(wxSizeEvent& event)
{
    // Lay the window out for its new size first, so that the rows are fitted
    // to the column height they will really get, not the one before.
    Layout();
    layoutTracks();
    event.Skip();
}

// ---------------------------------------------------------------------------
// Time controls and edit tool

void MainFrame::setTimeScaleControls(double start, double end, double length)
{
    const TimeScaleSettings s = timeScaleSettings(start, end, length);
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
    // No rate control exists yet.
    if (rateSlider && getSequencer())
        getSequencer()->setRate(rateSlider->GetValue() / 100.0 + 1.0);
}

void MainFrame::setTool(int newTool)
{
    tool = newTool;
    SelectToolButton->SetValue(false);
    PenToolButton->SetValue(false);
    SegmentToolButton->SetValue(false);
    switch (newTool) {
    case SelectTool: SelectToolButton->SetValue(true); break;
    case PenTool: PenToolButton->SetValue(true); break;
    case SegmentTool: SegmentToolButton->SetValue(true); break;
    default: break;
    }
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
    transport.setSequencer(getSequencer());
    return getSequencer() ? &transport : nullptr;
}

// ---------------------------------------------------------------------------
// Rows as the session sees them

std::vector<ProjectTrack*> MainFrame::rowTracks() const
{
    std::vector<ProjectTrack*> tracks;
    for (const TrackRow& row : trackRows)
        tracks.push_back(row.track);
    return tracks;
}

void MainFrame::showLoadedRows(const std::vector<ProjectTrack*>& tracks)
{
    for (ProjectTrack* loaded : tracks) {
        // The loader hands out only track windows as rows.
        auto* track = dynamic_cast<Track*>(loaded);
        if (track && track->getLabel())
            addTrackRow(track, track->getLabel());
    }
}

void MainFrame::projectOpened(bool loaded)
{
    toolbar->Enable(true);
    enableProjectCommands();
    // A loaded project can be zoomed as a new one can.
    timeScaleSlider->Enable(true);
    if (!loaded)
        return;
    for (const TrackRow& row : trackRows)
        row.label->showLoadedState();
    columnsSizer->Layout();
    layoutTracks();
}

void MainFrame::projectClosing()
{
    transport.setSequencer(nullptr);
    enableMenuItem(ID_ExportMidi, false);
    enableMenuItem(ID_RunTranscriber, false);
    for (int id : {ID_PlayPause, ID_Pause, ID_Stop, ID_SaveProject, ID_SaveProjectAs, ID_WriteMeterFile})
        enableMenuItem(id, false);
    timeScaleSlider->Enable(false);
    timeScrollBar->Enable(false);
}

void MainFrame::audioAvailable()
{
    enableMenuItem(ID_RunTranscriber, true);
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
    Close(false);
}

void MainFrame::onClose(wxCloseEvent& event)
{
    if (!confirmDiscard(event.CanVeto())) {
        event.Veto();
        return;
    }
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

ProjectTrack* MainFrame::addAnalysisMidiTrack()
{
    // The MIDI track with its salience view comes with the MIDI track
    // windows; until then start-up adds nothing beside the recording.
    wxLogMessage("MainFrame::addAnalysisMidiTrack: no MIDI track windows yet, nothing added.");
    return nullptr;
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
    return session->selectAudioTrack(std::string(title.utf8_str()));
}

void MainFrame::runAnalysers(ProjectTrack* audioTrack)
{
    session->runAnalysers(audioTrack);
}

void MainFrame::onRunAnalysers(wxCommandEvent&)
{
    session->commandRunAnalysers();
}

void MainFrame::onMeterAnalysisDone(wxThreadEvent& event)
{
    session->meterAnalysisDone(event);
}

void MainFrame::onAudioPreferences(wxCommandEvent&)
{
    wxLogWarning(_("Audio devices cannot be chosen in this version."));
}

void MainFrame::onMidiPreferences(wxCommandEvent&)
{
    wxLogWarning(_("MIDI output ports cannot be chosen in this version."));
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
