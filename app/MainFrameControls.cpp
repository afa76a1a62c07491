// MainFrame: building its controls and menus, and enabling the commands a
// project makes usable.
#include "app/MainFrame.h"

#include "app/ToolImages.h"
#include "playback/PlaybackRate.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/scrolbar.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/tglbtn.h>
#include <wx/toolbar.h>

#include <algorithm>

namespace {

// The least height the toolkit draws the control at: the size a control
// was made with is its best size to the toolkit library, not what GTK needs.
int leastToolkitHeight(wxWindow* control)
{
    const wxSize given = control->GetMinSize();
    control->SetMinSize(wxSize(given.x, -1));
    control->InvalidateBestSize();
    const int least = control->GetBestSize().y;
    control->SetMinSize(given);
    return least;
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

    // The playback rate, offered beside the zoom: v gives the rate v / 100 + 1.
    // Every new or loaded project starts at 0, the rate of its new sequencer.
    rateSlider = new wxSlider(this, ID_RateSlider, 0, PlaybackRate::sliderMinimum, PlaybackRate::sliderMaximum,
                              wxDefaultPosition, wxSize(100, 30), wxSL_HORIZONTAL, wxDefaultValidator, "rateSlider");
    rateSlider->SetToolTip("Playback rate 1.00");
    rateSlider->Enable(false);
    rateSlider->SetFont(controlFont);
    bottomRow->Add(rateSlider, 0, wxALIGN_CENTER_VERTICAL, 0);
    // It takes its room from the scroll bar's minimum, which stretches anyway,
    // so the bottom row still fits the window's default width.
    timeScrollBar->SetMinSize(wxSize(788 - 100, 26));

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
    // Below the least length GTK draws a scroll bar at, GTK complains of a
    // negative size and draws it wrongly.
    yScrollBar->SetMinSize(wxSize(24, std::max(20, leastToolkitHeight(yScrollBar))));
    yColumn->Add(yScrollBar, 1, wxALIGN_CENTER_HORIZONTAL, 0);

    yScaleSlider = new wxSlider(this, ID_YScaleSlider, 20, 1, 40, wxDefaultPosition, wxSize(24, 100),
                                wxSL_VERTICAL, wxDefaultValidator, _("yScaleSlider"));
    // GTK draws nothing of a vertical slider narrower than it asks for.
    yScaleSlider->SetMinSize(wxSize(std::max(24, yScaleSlider->GetBestSize().x), 100));
    yColumn->Add(yScaleSlider, 0, wxALIGN_CENTER_HORIZONTAL, 0);

    bindScrollEvents(timeScrollBar, &MainFrame::onTimeScroll, this);
    bindScrollEvents(timeScaleSlider, &MainFrame::onTimeScale, this);
    bindScrollEvents(rateSlider, &MainFrame::onRate, this);
    bindScrollEvents(yScrollBar, &MainFrame::onYScroll, this);
    bindScrollEvents(yScaleSlider, &MainFrame::onYScale, this);

    Layout();
    GetSizer()->Fit(this);
    // A stored or dragged size smaller than the columns' least sizes would
    // squeeze the controls below what the toolkit can draw.
    GetSizer()->SetSizeHints(this);
    leastClientSize = GetSizer()->GetMinSize();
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
    fileMenu->Append(ID_ImportAnnotations, _("Import a&nnotations..."), _("Import annotation file to project"));
    fileMenu->Append(ID_ExportAnnotations, _("Export annota&tions..."), _("Export MIDI tracks as annotations"));
    fileMenu->Append(ID_WriteMeterFile, "&Write meter file...");
    fileMenu->Append(ID_CloseProject, "&Close\tCtrl+W");
    fileMenu->Append(ID_Quit, "&Quit\tCtrl+Q");
    menuBar->Append(fileMenu, "&File");

    transportMenu = new wxMenu;
    transportMenu->Append(ID_PlayPause, "Play/pause\tSPACE");
    transportMenu->Append(ID_Stop, "&Stop");
    transportMenu->Append(ID_Pause, "P&ause");
    menuBar->Append(transportMenu, "T&ransport");

    // The edit tool, which the hidden tool bar's toggles would set.
    toolsMenu = new wxMenu;
    toolsMenu->AppendRadioItem(ID_SelectTool, "&Select");
    toolsMenu->AppendRadioItem(ID_PenTool, "&Pen");
    toolsMenu->AppendRadioItem(ID_SegmentTool, "Se&gment");
    menuBar->Append(toolsMenu, "&Tools");

    transcriptionMenu = new wxMenu;
    transcriptionMenu->Append(ID_RunTranscriber, "&Run transcriber");
    transcriptionMenu->Append(ID_DrumTranscription, "&Drum transcription...");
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
                   ID_SaveProject, ID_SaveProjectAs, ID_WriteMeterFile, ID_ImportAnnotations, ID_ExportAnnotations,
                   ID_DrumTranscription})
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
    for (int id : {ID_ImportMidi, ID_ExportMidi, ID_ImportAnnotations, ID_ExportAnnotations, ID_DrumTranscription})
        enableMenuItem(id, true);
    toolbar->Enable(true);
}
