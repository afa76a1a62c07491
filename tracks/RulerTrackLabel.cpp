#include "tracks/RulerTrackLabel.h"

#include "model/ModelStrings.h"
#include "model/Project.h"
#include "model/Serialize.h"
#include "tracks/SyncChoices.h"
#include "tracks/Track.h"
#include "visualisations/PanelControl.h"
#include "visualisations/RulerVis.h"
#include "visualisations/Transport.h"
#include "visualisations/ViewShell.h"

#include <wx/combobox.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/tglbtn.h>

#include <algorithm>
#include <ostream>

namespace {

Transport* openTransport()
{
    ViewShell* shell = ViewShell::get();
    return shell ? shell->getTransport() : nullptr;
}

} // namespace

RulerTrackLabel::RulerTrackLabel()
{
    wxWindow* parent = controlParent();
    row = new wxBoxSizer(wxHORIZONTAL);
    // The texts are the switches' names as they stand, untranslated.
    // Compact switches (see PanelControl.h): 32 x 23 pixels, wider where a
    // text needs it, so that they fit the ruler row's 23 pixels.
    followButton = newPanelControl<wxToggleButton>(parent, wxID_ANY, "follow", wxDefaultPosition,
                                                   wxSize(32, 23), wxBU_EXACTFIT);
    loopButton = newPanelControl<wxToggleButton>(parent, wxID_ANY, "loop", wxDefaultPosition, wxSize(32, 23),
                                                 wxBU_EXACTFIT);
    snapButton = newPanelControl<wxToggleButton>(parent, wxID_ANY, "snap", wxDefaultPosition, wxSize(32, 23),
                                                 wxBU_EXACTFIT);
    // The ruler starts following the play cursor.
    followButton->SetValue(true);
    followButton->Bind(wxEVT_TOGGLEBUTTON, &RulerTrackLabel::onFollow, this);
    loopButton->Bind(wxEVT_TOGGLEBUTTON, &RulerTrackLabel::onLoop, this);
    snapButton->Bind(wxEVT_TOGGLEBUTTON, &RulerTrackLabel::onSnap, this);
    row->Add(followButton, 0);
    row->Add(loopButton, 0);
    row->Add(snapButton, 0);

    // The sync choice is kept out of the row, hidden.
    syncChoice = newPanelControl<wxComboBox>(parent, wxID_ANY, "No sync", wxDefaultPosition, wxSize(60, 23), 0,
                                             nullptr, wxCB_READONLY);
    syncChoice->Hide();
    syncChoice->Bind(wxEVT_COMBOBOX, &RulerTrackLabel::onSyncChoice, this);

    sizer->Add(row, 0, 0, 0);
    sizer->Layout();
}

void RulerTrackLabel::setRuler(RulerVis* newRuler)
{
    ruler = newRuler;
}

void RulerTrackLabel::destroyControls()
{
    TrackLabel::destroyControls();
    row = nullptr;
    followButton = nullptr;
    loopButton = nullptr;
    snapButton = nullptr;
}

void RulerTrackLabel::showRulerSwitches()
{
    if (!ruler)
        return;
    if (followButton)
        followButton->SetValue(ruler->getFollow());
    if (snapButton)
        snapButton->SetValue(ruler->getSnap());
}

// --- switches ----------------------------------------------------------------

void RulerTrackLabel::onFollow(wxCommandEvent& event)
{
    if (ruler)
        ruler->setFollow(event.IsChecked());
}

void RulerTrackLabel::onSnap(wxCommandEvent& event)
{
    if (ruler)
        ruler->setSnap(event.IsChecked());
}

// The loop keeps the span it was pressed on, whatever the view does later.
void RulerTrackLabel::onLoop(wxCommandEvent& event)
{
    Transport* transport = openTransport();
    if (!transport)
        return;
    Project::markCurrentChanged();
    if (event.IsChecked()) {
        if (!ruler)
            return;
        double start = 0.0;
        double end = 0.0;
        ruler->getSpan(start, end);
        transport->setLoop(start, end);
    } else {
        transport->clearLoop();
    }
}

// --- synchronisation ---------------------------------------------------------

void RulerTrackLabel::onSyncChoice(wxCommandEvent&)
{
    synchronise(syncChoice->GetSelection());
}

void RulerTrackLabel::dropSyncPartner()
{
    if (syncPartner && ruler)
        syncPartner->unlinkRuler(ruler);
    if (ruler)
        ruler->setSyncPartner(nullptr);
    syncPartner = nullptr;
}

void RulerTrackLabel::synchronise(int index)
{
    dropSyncPartner();
    Project* project = Project::getCurrent();
    if (index > 0 && index < static_cast<int>(syncChoice->GetCount()) && project && ruler) {
        const std::string chosen = toModelString(syncChoice->GetString(index));
        // Only a ruler track's ruler is a partner: another track of that name
        // would give some ruler, possibly this one.
        RulerVis* partner = nullptr;
        for (ProjectTrack* candidate : project->getRulerTracks())
            if (candidate->getName() == chosen) {
                if (Track* window = dynamic_cast<Track*>(candidate))
                    partner = window->getRuler();
                break;
            }
        if (partner && partner->linkRuler(ruler)) {
            ruler->setSyncPartner(partner);
            syncPartner = partner;
        }
    }
    if (project)
        project->updateSyncChoices();
}

void RulerTrackLabel::setSyncChoices(const std::vector<std::string>& names)
{
    // The project refills the choices whenever ruler tracks change and after
    // a load, once the ruler has read its switches: the buttons show them.
    showRulerSwitches();

    // The choice shows the partner the panel has, by its track's name: a panel
    // read from a file has its partner before its choice holds any entry.
    const std::string previousText = syncPartner && syncPartner->getTrack() ? syncPartner->getTrack()->getName()
                                                                           : toModelString(syncChoice->GetValue());
    const int previousSelection = syncChoice->GetSelection();
    SyncChoiceRefill refill =
        refillSyncChoices(names, track ? track->getName() : std::string(), previousText, previousSelection);
    syncChoice->Clear();
    for (const std::string& entry : refill.entries)
        syncChoice->Append(toWxString(entry));
    if (!refill.entries.empty())
        syncChoice->SetSelection(refill.selection);
    if (refill.partnerLost) {
        dropSyncPartner();
        // Nested: it ends, as this panel now has its new selection as the
        // previous one and loses it again only if it is no longer offered.
        if (Project* project = Project::getCurrent())
            project->updateSyncChoices();
    }
}

// --- project file ------------------------------------------------------------

void RulerTrackLabel::serialize(std::ostream& out) const
{
    const bool writing = Serialize::beginRecord(this, "RulerTrackLabel", out, [&] {
        wxLogMessage("RulerTracklabel serialized");
        Serialize::saveEach(out, track, ruler, syncPartner);
    });
    if (!writing)
        return;
    Serialize::writeRef(track, out);
    Serialize::writeRef(ruler ? ruler->serialIdentity() : nullptr, out);
    Serialize::writeRef(syncPartner ? syncPartner->serialIdentity() : nullptr, out);
    out.put('\n');
}

void RulerTrackLabel::serialize(std::istream& in)
{
    track = dynamic_cast<Track*>(Serialize::readRef(in));
    if (!track) {
        Serialize::reportDamage("a ruler panel without its ruler track");
        return;
    }
    // The track's record, read first, made this its panel.
    if (track != getHolderTrack()) {
        track = nullptr;
        Serialize::reportDamage("a ruler panel naming a track it is not the panel of");
        return;
    }
    ruler = dynamic_cast<RulerVis*>(Serialize::readRef(in));
    if (!ruler) {
        Serialize::reportDamage("a ruler panel without its ruler");
        return;
    }
    Serializable* partner = Serialize::readOptionalRef(in, "the sync partner of a ruler panel");
    syncPartner = dynamic_cast<RulerVis*>(partner);
    if (partner && !syncPartner)
        Serialize::reportDamage("a ruler panel synchronised to something that is not a ruler");
}

void RulerTrackLabel::checkOwners() const
{
    if (track && ruler && ruler != track->getRuler())
        Serialize::reportDamage("a ruler panel switching another track's ruler");
    else if (ruler && syncPartner != ruler->getSyncPartner())
        Serialize::reportDamage("a ruler panel synchronised to another ruler than its ruler is");
}

Serializable* RulerTrackLabel::create(std::istream& in)
{
    return Serialize::enterCreated(new RulerTrackLabel, in);
}

void RulerTrackLabel::discardAfterFailedLoad()
{
    // A refused load leaves no window behind, not even the hidden choice.
    if (syncChoice)
        syncChoice->Destroy();
    syncChoice = nullptr;
    delete this;
}
