/*
 * Builds and serves the track window of a time ruler. A full track makes its RulerVis, adds it as
 * its visualisation, makes it the current project's active ruler, and gives it a RulerTrackLabel
 * panel wired to both ruler and track. Painting runs through the base class's buffer, with
 * paintBackground preparing the context. Saving writes the common record start, with no editor,
 * and then the visualisation list; loading reads both back into a shell that create makes.
 */
#include "tracks/RulerTrack.h"

#include "model/Project.h"
#include "model/Serialize.h"
#include "tracks/RulerTrackLabel.h"
#include "visualisations/RulerVis.h"

#include <wx/dc.h>
#include <wx/intl.h>

int RulerTrack::nameCounter = 1;

RulerTrack::RulerTrack(bool full) : Track("Track with no name")
{
    // A shell gets no ruler, panel or name here: the loader fills them from the file.
    if (full) {
        RulerVis* newRuler = new RulerVis(this);
        setRuler(newRuler);
        addVisualisation(newRuler, true);
        if (Project* project = Project::getCurrent())
            project->setActiveRuler(newRuler);
        RulerTrackLabel* panel = new RulerTrackLabel;
        setLabel(panel);
        panel->setRuler(newRuler);
        panel->setTrack(this);
        // With nameCounter at 3 this gives the translated "Ruler " followed by 3.
        name = std::string((wxGetTranslation("Ruler ") + wxString::Format("%d", nameCounter)).utf8_str());
        ++nameCounter;
    }
    // 23 pixels matches the height of the panel's switches.
    setPreferredHeight(23);
    Bind(wxEVT_PAINT, &RulerTrack::onPaint, this);
}

void RulerTrack::onMeterChanged()
{
    if (ruler)
        ruler->setMeterRulerByZoom();
}

bool RulerTrack::isSynced() const
{
    const RulerTrackLabel* panel = dynamic_cast<const RulerTrackLabel*>(label);
    return panel && panel->isSynced();
}

void RulerTrack::setSyncChoices(const std::vector<std::string>& names)
{
    if (RulerTrackLabel* panel = dynamic_cast<RulerTrackLabel*>(label))
        panel->setSyncChoices(names);
}

void RulerTrack::onPaint(wxPaintEvent&)
{
    paintThroughBuffer();
}

// The ruler's ticks and labels draw with what this leaves in the context:
// black lines and text in the window's font on the window's background.
void RulerTrack::paintBackground(wxDC& dc)
{
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    dc.SetFont(GetFont());
    dc.SetTextForeground(*wxBLACK);
}

void RulerTrack::serialize(std::ostream& out) const
{
    if (!beginTrackRecord(out, "RulerTrack", "RulerTrack serialized", nullptr))
        return;
    // Ruler tracks store no editor reference, so the reader must also pass false to keep the
    // fields aligned.
    writeRecordStart(out, false, nullptr);
    writeRecordVisualisations(out);
}

void RulerTrack::serialize(std::istream& in)
{
    Serializable* editor = nullptr;
    if (!readRecordStart(in, false, editor))
        return;
    // A panel of another kind would make isSynced false and setSyncChoices do nothing.
    if (label && !dynamic_cast<RulerTrackLabel*>(label)) {
        Serialize::reportDamage("a ruler track with another kind of panel");
        return;
    }
    readRecordVisualisations(in);
}

void RulerTrack::checkOwners() const
{
    if (ruler && ruler->getHolder() != this)
        Serialize::reportDamage("a ruler track showing a ruler its list does not hold");
}

Serializable* RulerTrack::create(std::istream& in)
{
    // A shell neither becomes the active ruler nor advances nameCounter.
    return enterLoaded(new RulerTrack(false), in);
}
