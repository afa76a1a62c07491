/*
 * Builds and runs the control panel beside a MIDI track row. The constructor stacks the built-in
 * control groups into a column, with a note-range column and a keyboard to their right. Most
 * handlers pass their control's change on to the track, its MIDI data or the current project.
 * fitToHeight and neededHeight decide which groups a row of a given height shows, keeping in
 * lastShownHeights, parallel to groups, the height each group had when last shown. On load,
 * serialize(istream) binds the track and data, and showLoadedState fills in the data's values once
 * the whole load is done.
 */
#include "tracks/MidiTrackLabel.h"

#include "model/MidiDataTrack.h"
#include "model/ModelStrings.h"
#include "model/Project.h"
#include "model/Serialize.h"
#include "tracks/MidiKeyboard.h"
#include "tracks/MidiPreview.h"
#include "tracks/MidiTrack.h"
#include "tracks/PanelLayout.h"
#include "tracks/PatchSelectDialog.h"
#include "visualisations/PanelControl.h"
#include "visualisations/ViewShell.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/scrolbar.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <algorithm>
#include <iterator>
#include <ostream>

namespace {

// Rows this tall or less show neither the note-range column nor the keyboard.
constexpr int smallestFullRow = 99;

// The least height of a column of controls, asked of the controls: a sizer
// reports none while they are hidden.
int controlsHeight(wxSizer* column)
{
    // Counts only windows placed directly in the column; items that are sizers or spacers add
    // nothing, which suits the note column since it holds only its four buttons and its scroll
    // bar.
    int height = 0;
    for (wxSizerItem* item : column->GetChildren())
        if (wxWindow* window = item->GetWindow())
            height += window->GetMinSize().GetHeight();
    return height;
}

// A collapsed track read from a file has no height stored to expand to.
constexpr int loadedExpandedHeight = MidiTrack::defaultHeight;

// One chooser for the whole program, held in a function-local static so it exists on first use; an
// empty function means none is installed.
MidiTrackLabel::PatchChooser& patchChooser()
{
    static MidiTrackLabel::PatchChooser chooser;
    return chooser;
}

// Same as the chooser: one shared runner, and an empty function means none is installed.
MidiTrackLabel::VisualisationControl& visualisationControl()
{
    static MidiTrackLabel::VisualisationControl control;
    return control;
}

// Exact-fit buttons stay close to their label's width instead of taking the toolkit's default
// button width.
template <class Button>
Button* compactButton(wxWindow* parent, int id, const wxString& text, const wxSize& size)
{
    return newPanelControl<Button>(parent, id, text, wxDefaultPosition, size, wxBU_EXACTFIT, wxDefaultValidator,
                                   "button");
}

} // namespace

// createControls reads this to enable the "..." button, so panels built before a chooser is
// installed keep that button disabled; onPatch still checks at click time.
void MidiTrackLabel::setPatchChooser(PatchChooser chooser)
{
    patchChooser() = std::move(chooser);
}

void MidiTrackLabel::setVisualisationControl(VisualisationControl control)
{
    visualisationControl() = std::move(control);
}

// With a null owner, as from the file factory, the controls are built but the keyboard and the
// name wait for serialize(istream), which knows the track.
MidiTrackLabel::MidiTrackLabel(MidiTrack* owner) : track(owner)
{
    // topRow holds the stretching groups column beside the fixed-width note column; the keyboard
    // is appended after them, on the right.
    topRow = new wxBoxSizer(wxHORIZONTAL);
    groupsColumn = new wxBoxSizer(wxVERTICAL);
    noteColumn = new wxBoxSizer(wxVERTICAL);
    sizer->Add(topRow, 1, wxEXPAND, 0);
    topRow->Add(groupsColumn, 1, wxEXPAND, 0);
    topRow->Add(noteColumn, 0, wxEXPAND, 0);

    wxWindow* parent = controlParent();
    nameGroup = new wxBoxSizer(wxHORIZONTAL);
    switchGroup = new wxBoxSizer(wxHORIZONTAL);
    velocityGroup = new wxBoxSizer(wxHORIZONTAL);
    instrumentGroup = new wxStaticBoxSizer(wxHORIZONTAL, parent, _("Instrument"));
    channelGroup = new wxStaticBoxSizer(wxHORIZONTAL, parent, _("Channel"));
    visualisationGroup = new wxBoxSizer(wxHORIZONTAL);
    createControls();
    // This order is the top-to-bottom order that fitGroupsToHeight hides from the bottom. In a
    // short row the visualisation group goes first and the name group last.
    for (wxSizer* group : {static_cast<wxSizer*>(nameGroup), static_cast<wxSizer*>(switchGroup),
                           static_cast<wxSizer*>(velocityGroup), instrumentGroup, channelGroup,
                           static_cast<wxSizer*>(visualisationGroup)})
        addControl(group);

    if (track) {
        createKeyboard();
        sizer->Layout();
        showTrackName();
    }
}

void MidiTrackLabel::createControls()
{
    wxWindow* parent = controlParent();
    // Controls inside a static box are the box's children, as GTK wants them.
    wxWindow* instrumentBox = static_cast<wxStaticBoxSizer*>(instrumentGroup)->GetStaticBox();
    wxWindow* channelBox = static_cast<wxStaticBoxSizer*>(channelGroup)->GetStaticBox();
    collapseButton = compactButton<wxButton>(parent, wxID_ANY, _("-"), wxSize(20, 20));
    // Wide enough for "+" too, so collapsing moves nothing.
    collapseButton->SetMinSize(compactSize(collapseButton, "+", collapseButton->GetMinSize()));
    collapseButton->Bind(wxEVT_BUTTON, &MidiTrackLabel::onCollapse, this);
    nameGroup->Add(collapseButton, 0, 0, 0);

    nameText = newPanelControl<wxTextCtrl>(parent, wxID_ANY, _("midi track"), wxDefaultPosition, wxSize(40, 20), 0,
                                           wxDefaultValidator, "text");
    nameText->Bind(wxEVT_TEXT, &MidiTrackLabel::onNameText, this);
    nameGroup->Add(nameText, 1, wxEXPAND, 0);

    // The switch texts are names as they stand, untranslated.
    muteButton = compactButton<wxToggleButton>(parent, wxID_ANY, "mute", wxSize(30, 17));
    muteButton->Bind(wxEVT_TOGGLEBUTTON, &MidiTrackLabel::onMute, this);
    switchGroup->Add(muteButton, 0, 0, 0);
    soloButton = compactButton<wxToggleButton>(parent, wxID_ANY, "solo", wxSize(25, 17));
    soloButton->Bind(wxEVT_TOGGLEBUTTON, &MidiTrackLabel::onSolo, this);
    switchGroup->Add(soloButton, 0, 0, 0);

    patchText = new wxStaticText(instrumentBox, wxID_ANY, _("Not selected"), wxDefaultPosition, wxDefaultSize, 0,
                                 "staticText");
    instrumentGroup->Add(patchText, 1, wxEXPAND, 0);
    patchButton = compactButton<wxButton>(instrumentBox, wxID_ANY, "...", wxSize(15, 15));
    patchButton->Bind(wxEVT_BUTTON, &MidiTrackLabel::onPatch, this);
    // Set once here from whether a chooser is installed at the time.
    patchButton->Enable(static_cast<bool>(patchChooser()));
    instrumentGroup->Add(patchButton, 0, 0, 0);

    wxArrayString channels;
    // The entries read 1 to 16, while the selection index is 0 to 15, the number the data keeps.
    // Index 9 shows "10", the drum channel.
    for (int channel = 1; channel <= 16; ++channel)
        channels.Add(wxString::Format("%d", channel));
    channelChoice = newPanelControl<wxChoice>(channelBox, wxID_ANY, wxDefaultPosition, wxSize(40, 24), channels, 0,
                                              wxDefaultValidator, "choice");
    channelChoice->SetSelection(0);
    channelChoice->Bind(wxEVT_CHOICE, &MidiTrackLabel::onChannel, this);
    channelGroup->Add(channelChoice, 1, wxEXPAND, 0);

    velocityGroup->Add(
        new wxStaticText(parent, wxID_ANY, _("velocity"), wxDefaultPosition, wxDefaultSize, 0, "staticText"), 0, 0,
        0);
    // The range is 0..100 and starts at 100; onVelocity divides by 100, so the data's volume runs
    // from 0.0 to 1.0.
    velocitySlider = newPanelControl<wxSlider>(parent, wxID_ANY, 100, 0, 100, wxDefaultPosition, wxSize(60, 15),
                                               wxSL_HORIZONTAL, wxDefaultValidator, "slider");
    // Both the drag and its end are bound, so the volume follows the thumb while it moves; the
    // gesture object decides which event ends the edit.
    velocitySlider->Bind(wxEVT_SCROLL_CHANGED, &MidiTrackLabel::onVelocity, this);
    velocitySlider->Bind(wxEVT_SCROLL_THUMBTRACK, &MidiTrackLabel::onVelocity, this);
    velocityGroup->Add(velocitySlider, 1, 0, 0);

    // These are in getRangeButton order: TopUp, TopDown, BottomUp, BottomDown. "+" marks the two
    // that widen the range (raise the top, lower the bottom), and "-" the two that narrow it.
    const char* rangeTexts[4] = {"+", "-", "-", "+"};
    for (int i = 0; i < 4; ++i) {
        // The scroll bar sits between the top pair and the bottom pair.
        if (i == 2) {
            noteScrollBar = newPanelControl<wxScrollBar>(parent, wxID_ANY, wxDefaultPosition, wxSize(15, -1),
                                                         wxSB_VERTICAL, wxDefaultValidator, "scrollBar");
            noteScrollBar->Bind(wxEVT_SCROLL_CHANGED, &MidiTrackLabel::onNoteScroll, this);
            noteScrollBar->Bind(wxEVT_SCROLL_THUMBTRACK, &MidiTrackLabel::onNoteScroll, this);
            noteColumn->Add(noteScrollBar, 1, wxEXPAND, 0);
        }
        rangeButtons[i] = compactButton<wxButton>(parent, wxID_ANY, _(rangeTexts[i]), wxSize(15, 15));
        rangeButtons[i]->Bind(wxEVT_BUTTON, &MidiTrackLabel::onRangeButton, this);
        noteColumn->Add(rangeButtons[i], 0, 0, 0);
    }

    visualisationButton = compactButton<wxButton>(parent, wxID_ANY, _("visualisation control"), wxSize(105, 15));
    visualisationButton->Bind(wxEVT_BUTTON, &MidiTrackLabel::onVisualisationControl, this);
    visualisationButton->Enable(static_cast<bool>(visualisationControl()));
    visualisationGroup->Add(visualisationButton, 0, 0, 0);
}

void MidiTrackLabel::createKeyboard()
{
    // Returns early when a keyboard already exists, so the constructor and serialize(istream)
    // together make only one. It also returns early after destroyControls, when there is no row to
    // put a keyboard in.
    if (keyboard || !topRow)
        return;
    keyboard = new MidiKeyboard(controlParent(), track);
    topRow->Add(keyboard, 0, wxEXPAND, 0);
}

wxButton* MidiTrackLabel::getRangeButton(RangeButton button) const
{
    // This mapping must match the rangeTexts order in createControls; onRangeButton relies on it
    // to tell which button fired.
    switch (button) {
    case RangeButton::TopUp: return rangeButtons[0];
    case RangeButton::TopDown: return rangeButtons[1];
    case RangeButton::BottomUp: return rangeButtons[2];
    case RangeButton::BottomDown: return rangeButtons[3];
    }
    return nullptr;
}

void MidiTrackLabel::showTrackName()
{
    if (track && nameText)
        nameText->ChangeValue(toWxString(track->getName()));
}

void MidiTrackLabel::setDataTrack(MidiDataTrack* data)
{
    // The channel is shown without being written back; the instrument text is not refreshed here.
    dataTrack = data;
    showTrackName();
    if (dataTrack)
        setChannel(dataTrack->getChannel());
}

void MidiTrackLabel::setNoteScrollBar(int low, int high)
{
    // The bar runs downward while notes run upward, so the position is measured from the top
    // limit. For low 48 and high 72 the position is 84 - 72 = 12, thumb and page 24, range 84;
    // onNoteScroll undoes this.
    if (noteScrollBar)
        noteScrollBar->SetScrollbar(highestNoteLimit - high, high - low, highestNoteLimit, high - low, true);
}

void MidiTrackLabel::showScrollBar()
{
    if (track)
        setNoteScrollBar(track->getLowNote(), track->getHighNote());
}

void MidiTrackLabel::setChannel(int index)
{
    // Indices outside 0..15 leave the selection as it is, so an unallocated channel such as -1
    // changes nothing shown.
    if (channelChoice && index >= 0 && index < 16)
        channelChoice->SetSelection(index);
}

void MidiTrackLabel::highlightNote(int note)
{
    if (!keyboard)
        return;
    // Notes 0..127 fit a signed char.
    keyboard->setHighlightedNote(static_cast<signed char>(note));
    keyboard->Refresh(true);
}

void MidiTrackLabel::setPatchName(const wxString& text)
{
    if (!patchText)
        return;
    patchText->SetLabel(text);
    // Laid out again, since the new text may need a different width.
    sizer->Layout();
}

void MidiTrackLabel::showInstrument()
{
    if (dataTrack)
        setPatchName(PatchSelectDialog::shownName(dataTrack->getChannel(), dataTrack->getProgram()));
}

void MidiTrackLabel::playNote()
{
    if (keyboard)
        keyboard->preview();
}

void MidiTrackLabel::setCollapsed(bool on)
{
    if (!track)
        return;
    // On collapse, expandedHeight is taken from the track's current preferred height before it
    // shrinks; on expand, the track gets that height back.
    collapsed = on;
    if (collapseButton)
        collapseButton->SetLabel(on ? _("+") : _("-"));
    if (on) {
        expandedHeight = track->getPreferredHeight();
        // A collapsed row is just high enough for the name group, which holds the collapse button
        // needed to expand it again; without a name group the height is 0.
        track->setPreferredHeight(nameGroup ? nameGroup->GetMinSize().GetHeight() : 0);
    } else {
        track->setPreferredHeight(expandedHeight);
    }
    // The track learns the state after its height is set; relaying out the rows is left to the
    // caller, as onCollapse does.
    track->setCollapsed(on);
}

// --- groups and row height -----------------------------------------------------

void MidiTrackLabel::addControl(wxSizer* group)
{
    // groups and lastShownHeights grow together, so index i in one matches index i in the other.
    groupsColumn->Add(group, 0, wxEXPAND, 0);
    groups.push_back(group);
    // The height is taken while the group is shown, when it still reports a real minimum.
    lastShownHeights.push_back(group->GetMinSize().GetHeight());
    sizer->Layout();
}

void MidiTrackLabel::removeControl(wxSizer* group)
{
    // Clear(true) deletes the group's windows before the group is detached from the column.
    group->Clear(true);
    groupsColumn->Detach(group);
    auto found = std::find(groups.begin(), groups.end(), group);
    if (found != groups.end()) {
        // The height at the same index is erased first, while found still points into groups,
        // keeping the two vectors aligned.
        lastShownHeights.erase(lastShownHeights.begin() + (found - groups.begin()));
        groups.erase(found);
    }
    sizer->Layout();
}

void MidiTrackLabel::fitToHeight(int height)
{
    // Neither the note-range column nor the keyboard shows in a short row,
    // nor in a row shorter than the column: the toolkit cannot draw the
    // column's scroll bar squeezed below its least height.
    const bool full = height > smallestFullRow && (!noteColumn || height >= controlsHeight(noteColumn));
    if (noteColumn)
        topRow->Show(noteColumn, full, true);
    if (keyboard)
        topRow->Show(keyboard, full);
    // A hidden group reports no minimum height, so it counts with the height
    // it had when last shown; else a second fit at the same height would show
    // it again.
    std::vector<int> minimumHeights;
    for (size_t i = 0; i < groups.size(); ++i) {
        // Only a shown group reports a real minimum, so only a shown group refreshes its stored
        // height.
        if (groupsColumn->IsShown(groups[i]))
            lastShownHeights[i] = groups[i]->GetMinSize().GetHeight();
        minimumHeights.push_back(lastShownHeights[i]);
    }
    // Example: stored heights 25, 20 and 20 in a 50-pixel row show the first two and hide the
    // third.
    const std::vector<bool> shown = fitGroupsToHeight(minimumHeights, height);
    for (size_t i = 0; i < groups.size(); ++i)
        groupsColumn->Show(groups[i], shown[i], true);
    // Called only after the show flags change, so the layout places just what is now shown.
    layOutAtHeight(height);
}

int MidiTrackLabel::neededHeight() const
{
    if (!groupsColumn)
        return 0;
    int groupsHeight = 0;
    for (size_t i = 0; i < groups.size(); ++i)
        groupsHeight += groupsColumn->IsShown(groups[i]) ? groups[i]->GetMinSize().GetHeight() : lastShownHeights[i];
    // The result is at least smallestFullRow + 1, the least height at which fitToHeight can show
    // the note column and keyboard. Example: groups summing to 80 and a column of 90 give 100.
    return std::max({groupsHeight, smallestFullRow + 1, noteColumn ? controlsHeight(noteColumn) : 0});
}

void MidiTrackLabel::destroyControls()
{
    // Every control pointer is nulled after the base call, so each guard in this class treats the
    // panel as empty.
    TrackLabel::destroyControls();
    lastShownHeights.clear();
    topRow = groupsColumn = noteColumn = nullptr;
    nameGroup = switchGroup = velocityGroup = visualisationGroup = nullptr;
    channelGroup = instrumentGroup = nullptr;
    patchText = nullptr;
    collapseButton = patchButton = visualisationButton = nullptr;
    for (wxButton*& button : rangeButtons)
        button = nullptr;
    velocitySlider = nullptr;
    channelChoice = nullptr;
    noteScrollBar = nullptr;
    nameText = nullptr;
    muteButton = soloButton = nullptr;
    keyboard = nullptr;
    // The controls go when the track does, and its data with it.
    track = nullptr;
    dataTrack = nullptr;
}

void MidiTrackLabel::showLoadedState()
{
    if (!track)
        return;
    if (dataTrack) {
        // The track's name, as loaded, is copied onto the data.
        dataTrack->setName(track->getName());
        setChannel(dataTrack->getChannel());
        showInstrument();
        if (velocitySlider)
            velocitySlider->SetValue(std::clamp(static_cast<int>(dataTrack->getVolume() * 100.0f + 0.5f), 0, 100));
        if (muteButton)
            muteButton->SetValue(dataTrack->isMuted());
    }
    showScrollBar();
    // setCollapsed is not called here: it would store the track's current, collapsed height as the
    // height to expand to.
    if (track->isCollapsed() && !collapsed) {
        // The collapsed height is the track's; what to expand to is not stored.
        collapsed = true;
        expandedHeight = loadedExpandedHeight;
        if (collapseButton)
            collapseButton->SetLabel(_("+"));
    }
}

// --- handlers --------------------------------------------------------------------

void MidiTrackLabel::onCollapse(wxCommandEvent&)
{
    if (!track)
        return;
    // setCollapsed changes only the preferred height, so the shell is asked to lay the rows out
    // again.
    setCollapsed(!collapsed);
    if (ViewShell* shell = ViewShell::get())
        shell->layoutTracks();
}

void MidiTrackLabel::onNameText(wxCommandEvent&)
{
    // Each keystroke renames the track. showTrackName uses ChangeValue, which sends no text event,
    // so it does not loop back here.
    if (track && nameText)
        track->setName(toModelString(nameText->GetValue()));
}

void MidiTrackLabel::onMute(wxCommandEvent& event)
{
    MidiDataTrack* data = track ? track->getMidiDataTrack() : nullptr;
    // Without data the toggle changes only the button, and nothing is marked changed.
    if (!data)
        return;
    if (event.IsChecked())
        data->mute();
    else
        data->unmute();
    Project::markCurrentChanged();
}

void MidiTrackLabel::onSolo(wxCommandEvent& event)
{
    Project* project = Project::getCurrent();
    // Solo state goes to the project, keyed by track; without a current project the button changes
    // nothing else.
    if (project && track)
        project->setSolo(track, event.IsChecked());
}

void MidiTrackLabel::onPatch(wxCommandEvent&)
{
    // The chooser gets this panel and returns a program, patchDrumSet or patchCancelled; with none
    // installed, a click does nothing.
    if (patchChooser())
        applyPatchChoice(patchChooser()(*this));
}

void MidiTrackLabel::applyPatchChoice(int result)
{
    // Cancel leaves the channel and program untouched, and so does a panel with no data.
    if (result == patchCancelled || !dataTrack)
        return;
    Project* project = Project::getCurrent();
    const int old = dataTrack->getChannel();
    const int oldProgram = dataTrack->getProgram();
    // Only a channel in 0..15 is released; a value such as -1 is left alone.
    if (project && old >= 0 && old < 16)
        project->releaseMidiChannel(old);
    if (result == patchDrumSet) {
        // Drums take channel index 9 and keep the data's program; no program change is sent.
        setChannel(9);
        dataTrack->setChannel(9);
    } else {
        int channel = project ? project->allocateMidiChannel() : -1;
        // When the project gives no channel, or there is no project, the track stays on its old
        // channel.
        if (channel == -1)
            channel = old;
        dataTrack->setChannel(channel);
        setChannel(channel);
        dataTrack->setProgram(static_cast<unsigned>(result));
        // The program change goes out through MidiPreview on the channel just set.
        MidiPreview::get().sendProgramChange(static_cast<unsigned char>(channel), static_cast<unsigned char>(result));
    }
    // The patch the track had, chosen again on the channel it had, is no edit.
    if (dataTrack->getChannel() != old || dataTrack->getProgram() != oldProgram)
        Project::markCurrentChanged();
    if (ViewShell* shell = ViewShell::get())
        shell->layoutTracks();
}

void MidiTrackLabel::onChannel(wxCommandEvent& event)
{
    // Reselecting the current entry is no change and marks nothing.
    if (!dataTrack || event.GetSelection() == dataTrack->getChannel())
        return;
    const int old = dataTrack->getChannel();
    dataTrack->setChannel(event.GetSelection());
    // Channel 10 (index 9) plays the drum set whatever the program: the text
    // follows the channel into and out of it, as a reopened project shows it.
    const int drums = 9;
    // Between two non-drum channels the text stays, since the program is unchanged.
    if (old == drums || event.GetSelection() == drums)
        showInstrument();
    Project::markCurrentChanged();
}

void MidiTrackLabel::onVelocity(wxScrollEvent& event)
{
    MidiDataTrack* data = track ? track->getMidiDataTrack() : nullptr;
    if (!data)
        return;
    // Slider 0..100 becomes volume 0.0..1.0: position 73 gives 0.73.
    const float volume = static_cast<float>(event.GetPosition()) / 100.0f;
    // What plays follows the thumb at once; a gesture is one edit, and none
    // when it ends where it began.
    const bool edit = velocityGesture.endsAnEdit(data->getVolume(), volume, event);
    data->setVolume(volume);
    if (edit)
        Project::markCurrentChanged();
}

bool MidiTrackLabel::steppedRange(RangeButton button, int& low, int& high)
{
    // Each step moves one note. The top stops at highestNoteLimit, the bottom at lowestNoteLimit,
    // and neither passes the other, so low <= high holds. With low and high both at 60, both
    // narrowing buttons return false.
    switch (button) {
    case RangeButton::TopUp:
        if (high >= highestNoteLimit)
            return false;
        ++high;
        return true;
    case RangeButton::TopDown:
        if (high <= low)
            return false;
        --high;
        return true;
    case RangeButton::BottomUp:
        if (low >= high)
            return false;
        ++low;
        return true;
    case RangeButton::BottomDown:
        if (low <= lowestNoteLimit)
            return false;
        --low;
        return true;
    }
    return false;
}

void MidiTrackLabel::refreshRange()
{
    if (track)
        track->Refresh(true);
    if (keyboard)
        keyboard->Refresh(true);
}

void MidiTrackLabel::onRangeButton(wxCommandEvent& event)
{
    if (!track)
        return;
    const RangeButton buttons[] = {RangeButton::TopUp, RangeButton::TopDown, RangeButton::BottomUp,
                                   RangeButton::BottomDown};
    // All four buttons share this handler, so the pressed one is found by comparing the event's
    // source object.
    const auto pressed = std::find_if(std::begin(buttons), std::end(buttons), [&](RangeButton button) {
        return getRangeButton(button) == event.GetEventObject();
    });
    if (pressed == std::end(buttons))
        return;
    const RangeButton button = *pressed;
    int low = track->getLowNote();
    int high = track->getHighNote();
    // At a bound nothing changes and nothing is refreshed.
    if (!steppedRange(button, low, high))
        return;
    // The track, the scroll bar, and then the drawn rows and keyboard all take the same new range.
    track->setNoteRange(low, high);
    setNoteScrollBar(low, high);
    refreshRange();
}

void MidiTrackLabel::onNoteScroll(wxScrollEvent& event)
{
    if (!track)
        return;
    // 84 - position undoes setNoteScrollBar: position 12 passes 72, the high note it stood for.
    track->scrollNoteRange(highestNoteLimit - event.GetPosition());
    if (keyboard)
        keyboard->Refresh(true);
}

void MidiTrackLabel::onVisualisationControl(wxCommandEvent&)
{
    // The dialog is given the track, not this panel.
    if (track && visualisationControl())
        visualisationControl()(*track);
}

// --- project file ------------------------------------------------------------

void MidiTrackLabel::serialize(std::ostream& out) const
{
    // A false result from beginRecord ends the write here. The lambda it receives passes track and
    // dataTrack to saveEach and logs oidMap's size.
    if (!Serialize::beginRecord(this, "MidiTrackLabel", out, [&] {
            Serialize::saveEach(out, track, dataTrack);
            wxLogMessage(_("oidmap size after MidiTrackLabel %d"), static_cast<int>(oidMap.size()));
        }))
        return;
    // References are written track first, then data, the order serialize(istream) reads them back
    // in.
    Serialize::writeRef(track, out);
    Serialize::writeRef(dataTrack, out);
    out.put('\n');
}

void MidiTrackLabel::serialize(std::istream& in)
{
    // A reference to anything but a MidiTrack counts as missing.
    track = dynamic_cast<MidiTrack*>(Serialize::readRef(in));
    if (!track) {
        Serialize::reportDamage("a MIDI panel without its track");
        return;
    }
    // The track's record, read first, made this its panel.
    if (static_cast<Track*>(track) != getHolderTrack()) {
        // The track is dropped so the guards on track in the other methods see none.
        track = nullptr;
        Serialize::reportDamage("a MIDI panel naming a track it is not the panel of");
        return;
    }
    Serializable* data = Serialize::readOptionalRef(in, "the data of a MIDI panel");
    // No data reference is allowed, but a reference to something other than MIDI data is reported
    // as damage.
    dataTrack = dynamic_cast<MidiDataTrack*>(data);
    if (data && !dataTrack) {
        Serialize::reportDamage("a MIDI panel controlling something that is not MIDI data");
        return;
    }
    // The name comes first, then the keyboard the constructor skipped for a null owner, then the
    // note range on the bar.
    showTrackName();
    // The data's own record comes later in the file: its channel, volume and
    // mute are shown once the whole load is done (showLoadedState).
    createKeyboard();
    showScrollBar();
    sizer->Layout();
}

void MidiTrackLabel::checkOwners() const
{
    // Only checked when both are bound; a panel without data passes.
    if (track && dataTrack && dataTrack != track->getMidiDataTrack())
        Serialize::reportDamage("a MIDI panel controlling another track's data");
}

Serializable* MidiTrackLabel::create(std::istream& in)
{
    // Built with a null track, so the constructor skips the keyboard and the name, which
    // serialize(istream) supplies.
    return Serialize::enterCreated(new MidiTrackLabel(nullptr), in);
}
