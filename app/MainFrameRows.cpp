// MainFrame: the track rows (track window, control panel, two spacers) and
// their layout, as the project model and the session ask for them.
#include "app/MainFrame.h"

#include "app/RowLayout.h"
#include "app/TrackSpacerWindow.h"
#include "model/ModelStrings.h"
#include "model/Project.h"
#include "playback/AudioSettingsDialog.h"
#include "tracks/AudioTrack.h"
#include "tracks/MidiTrack.h"
#include "tracks/RulerTrack.h"
#include "tracks/RulerTrackLabel.h"
#include "tracks/Track.h"
#include "tracks/TrackLabel.h"

#include <wx/log.h>
#include <wx/menu.h>
#include <wx/scrolbar.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/toolbar.h>

#include <algorithm>


// ---------------------------------------------------------------------------
// Track rows and layout

void MainFrame::addTrackRow(Track* track, TrackLabel* label)
{
    // New rows and rows read from a file open tall enough for their panel.
    track->growToPanel();
    TrackRow row;
    row.track = track;
    row.label = label;
    row.labelItem = addPanel(label);
    row.trackItem = trackColumn->Add(track, 0, wxEXPAND, 0);
    row.trackSpacerItem = trackColumn->Add(TrackSpacerWindow::width, TrackSpacerWindow::height, 0, wxEXPAND, 0);
    row.labelSpacerItem = labelColumn->Add(TrackSpacerWindow::width, TrackSpacerWindow::height, 0, wxEXPAND, 0);
    row.trackSpacerItem->Show(false);
    row.labelSpacerItem->Show(false);
    trackRows.push_back(row);
}

void MainFrame::makeSpacers(TrackRow& row)
{
    if (row.trackSpacer)
        return;
    row.trackSpacer = new TrackSpacerWindow(row.track);
    row.labelSpacer = new TrackSpacerWindow(row.track);
    row.trackSpacerItem->AssignWindow(row.trackSpacer);
    row.trackSpacer->SetContainingSizer(trackColumn);
    row.labelSpacerItem->AssignWindow(row.labelSpacer);
    row.labelSpacer->SetContainingSizer(labelColumn);
}

void MainFrame::removeSpacer(wxSizer* column, wxSizerItem* place, TrackSpacerWindow* spacer)
{
    if (spacer) {
        column->Detach(spacer);
        spacer->Destroy();
    } else {
        column->Remove(column->GetChildren().IndexOf(place));
    }
}

wxSizerItem* MainFrame::addPanel(TrackLabel* label)
{
    if (wxWindow* panel = label->getWindow())
        return labelColumn->Add(panel, 0, 0, 0);
    return labelColumn->Add(label->getSizer(), 0, 0, 0);
}

void MainFrame::detachPanel(TrackLabel* label)
{
    if (wxWindow* panel = label->getWindow())
        labelColumn->Detach(panel);
    else
        labelColumn->Detach(label->getSizer());
}

void MainFrame::showPanel(const TrackRow& row, bool show)
{
    // All the panel's controls go with it, as with a sizer item (fitToHeight
    // then hides the groups that do not fit); shown before their window, so
    // that it maps them at once.
    if (show && row.labelItem->IsWindow())
        row.label->getSizer()->ShowItems(true);
    row.labelItem->Show(show);
    if (!show && row.labelItem->IsWindow())
        row.label->getSizer()->ShowItems(false);
}

void MainFrame::layoutColumnsForNewRow()
{
    if (rowBatchDepth > 0) {
        rowLayoutDeferred = true;
        return;
    }
    ++rowLayoutCount;
    columnsSizer->Layout();
}

void MainFrame::beginRows()
{
    ++rowBatchDepth;
}

void MainFrame::endRows()
{
    if (rowBatchDepth == 0 || --rowBatchDepth > 0 || !rowLayoutDeferred)
        return;
    rowLayoutDeferred = false;
    columnsSizer->Layout();
    layoutTracks();
}

ProjectTrack* MainFrame::addAudioTrack(const std::string& name, float pan, float volume)
{
    auto* track = new AudioTrack(name, pan, volume);
    if (Project* project = getProject())
        track->setRuler(dynamic_cast<RulerVis*>(project->getActiveRuler()));
    addTrackRow(track, track->getLabel());
    layoutColumnsForNewRow();
    Project::markCurrentChanged();
    return track;
}

ProjectTrack* MainFrame::addMidiTrack(MidiDataTrack* data, const std::string& name)
{
    auto* track = new MidiTrack(data, name);
    addTrackRow(track, track->getLabel());
    layoutColumnsForNewRow();
    Project::markCurrentChanged();
    return track;
}

ProjectTrack* MainFrame::addRulerTrack()
{
    auto* track = new RulerTrack(true);
    addTrackRow(track, track->getLabel());
    layoutColumnsForNewRow();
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
    if (AudioDataTrack* data = track->getAudioDataTrack())
        forgetSalienceInput(data);
    TrackLabel* panel = row->label;
    trackColumn->Detach(row->track);
    removeSpacer(trackColumn, row->trackSpacerItem, row->trackSpacer);
    detachPanel(panel);
    removeSpacer(labelColumn, row->labelSpacerItem, row->labelSpacer);
    trackRows.erase(row);
    // The panel goes with its row, its controls with it; the track window,
    // which the caller destroys, lets go of it here (TrackLabel's destructor).
    delete panel;
    Project::markCurrentChanged();
    layoutTracks();
}

void MainFrame::layoutTracks()
{
    if (!trackColumn || !labelColumn || !getProject())
        return;
    if (rowBatchDepth > 0) {
        rowLayoutDeferred = true;
        return;
    }
    ++rowLayoutCount;
    // The height the columns get at the window's present size, whatever
    // heights the rows had before: laid out with those, a window grown or
    // shrunk since would stretch or squeeze them.
    const int available = std::max(0, layoutSize().y - bottomRow->GetMinSize().y);
    const int labelWidth = labelColumn->GetSize().x;
    const int first = yScrollBar->GetThumbPosition();

    std::vector<RowLayoutInput> inputs;
    inputs.reserve(trackRows.size());
    for (const TrackRow& row : trackRows) {
        const bool rulerPanel = dynamic_cast<RulerTrackLabel*>(row.label) != nullptr;
        inputs.push_back({row.track->getPreferredHeight(), rulerPanel || row.track->isCollapsed()});
    }
    RowLayoutResult layout = layoutRows(inputs, available, first, yScale);
    std::vector<int> spacers;
    for (const TrackRow& row : trackRows)
        spacers.push_back(hasSpacers(row) ? row.trackSpacerItem->GetMinSize().y : 0);
    fitRowsWithSpacers(layout, spacers, available);

    for (std::size_t i = 0; i < trackRows.size(); ++i) {
        TrackRow& row = trackRows[i];
        const int h = layout.heights[i];
        if (h <= 0) {
            hideTrackRow(row);
            continue;
        }
        showTrackRow(row, h);
        // The track column stretches its rows across; a least width taken
        // from it would hold the window as wide as it was.
        row.trackItem->SetMinSize(0, h);
        // At least what the panel's shown controls need, as a sizer holds it.
        row.label->getSizer()->SetMinSize(labelWidth, h);
        if (row.labelItem->IsWindow())
            row.labelItem->SetMinSize(row.label->getSizer()->GetMinSize());
    }

    const int rows = static_cast<int>(trackRows.size());
    if (layout.shown < rows) {
        yScrollBar->SetScrollbar(first, layout.shown, rows, layout.shown, true);
        yScrollBar->Enable(true);
    } else {
        yScrollBar->Enable(false);
    }
    Layout();
    Refresh(true);
}

void MainFrame::showTrackRow(TrackRow& row, int height)
{
    makeSpacers(row);
    row.track->setShown(true);
    row.trackItem->Show(true);
    showPanel(row, true);
    row.label->fitToHeight(height);
    const bool spacers = hasSpacers(row);
    row.trackSpacerItem->Show(spacers);
    row.labelSpacerItem->Show(spacers);
}

bool MainFrame::hasSpacers(const TrackRow& row)
{
    return !(dynamic_cast<RulerTrack*>(row.track) || row.track->isCollapsed());
}

void MainFrame::hideTrackRow(const TrackRow& row)
{
    row.track->setShown(false);
    row.trackItem->Show(false);
    row.trackSpacerItem->Show(false);
    showPanel(row, false);
    row.labelSpacerItem->Show(false);
}

void MainFrame::destroyRows()
{
    for (const TrackRow& row : trackRows) {
        trackColumn->Detach(row.track);
        row.track->Destroy();
        detachPanel(row.label);
        delete row.label;
        removeSpacer(labelColumn, row.labelSpacerItem, row.labelSpacer);
        removeSpacer(trackColumn, row.trackSpacerItem, row.trackSpacer);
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

void MainFrame::showAtSize(const wxSize& size)
{
    SetSize(size);
#ifdef __WXGTK__
    // The toolkit would wait with showing the window until the window
    // manager has told the size of its frame, and GTK meanwhile lays the
    // bare window out at a few pixels, below what its menu bar needs (a GTK
    // critical at every start).
    m_deferShow = false;
#endif
    Show(true);
    shownFraming = GetSize() - GetClientSize();
}

wxSize MainFrame::sizeToStore() const
{
    if (shownFraming == wxSize())
        return GetSize();
    return GetSize() - ((GetSize() - GetClientSize()) - shownFraming);
}

void MainFrame::onSize(wxSizeEvent& event)
{
    // The rows are fitted to the new size before anything is laid out at it.
    if (getProject())
        layoutTracks();
    else
        Layout();
    event.Skip();
}

wxSize MainFrame::layoutSize() const
{
    const wxSize client = GetClientSize();
    return wxSize(std::max(client.x, leastClientSize.x), std::max(client.y, leastClientSize.y));
}

bool MainFrame::Layout()
{
    // The window may pass through sizes below its least one (a few pixels
    // while the toolkit library shows it under a window manager): the controls
    // are then laid out at the least size and cut off at the window's edge,
    // never squeezed below what the toolkit can draw.
    wxSizer* sizer = GetSizer();
    if (!sizer)
        return wxFrame::Layout();
    // The rows are fitted to layoutSize; until then they may need more.
    const wxSize size = layoutSize();
    const wxSize least = sizer->GetMinSize();
    sizer->SetDimension(wxPoint(0, 0), wxSize(std::max(size.x, least.x), std::max(size.y, least.y)));
    return true;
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
    // The project's new sequencer plays at rate 1.
    rateSlider->SetValue(0);
    rateSlider->SetToolTip("Playback rate 1.00");
    rateSlider->Enable(true);
    if (!loaded)
        return;
    for (const TrackRow& row : trackRows)
        row.label->showLoadedState();
    columnsSizer->Layout();
    layoutTracks();
}

void MainFrame::projectClosing()
{
    // They would hand their devices to the sequencer, which closes next.
    AudioSettingsDialog::closeAll();
    transport.setSequencer(nullptr);
    for (int id : {ID_ImportMidi, ID_ExportMidi, ID_ImportAnnotations, ID_ExportAnnotations, ID_DrumTranscription})
        enableMenuItem(id, false);
    enableMenuItem(ID_RunTranscriber, false);
    for (int id : {ID_PlayPause, ID_Pause, ID_Stop, ID_SaveProject, ID_SaveProjectAs, ID_WriteMeterFile})
        enableMenuItem(id, false);
    timeScaleSlider->Enable(false);
    timeScrollBar->Enable(false);
    rateSlider->Enable(false);
}

void MainFrame::audioAvailable()
{
    enableMenuItem(ID_RunTranscriber, true);
}
