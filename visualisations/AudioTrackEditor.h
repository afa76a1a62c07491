#pragma once
// The waveform view of an audio track, and the owner of the track's audio
// data (AudioDataTrack): deleting the editor deletes the data track.
//
// It draws the placed samples of the visible span as a min/max envelope, one
// pixel column at a time, from a summary of 8-sample blocks (WaveformSummary,
// with coarser levels so a long recording fully in view paints as fast as a
// short one); when a pixel holds less than one sample it draws a line through
// the samples themselves. The summary is rebuilt whenever the data's change
// counter moves (import finished, normalize, segment moves).
//
// Mouse events go to the track's ruler, so the mouse acts on an audio track
// as on the ruler (double click seeks, a drag scrolls and zooms). The context
// menu gets "Normalize" and "Create FundaVis track".
//
// A colour display mode and a segment tool that drags a placed segment are
// built in but offered nowhere: no command toggles the mode and onMouse never
// hands events to the tool.
//
// GUI thread only.

#include "visualisations/Visualisation.h"
#include "visualisations/WaveformImage.h"
#include "visualisations/WaveformSummary.h"

#include <wx/bitmap.h>

#include <cstdint>
#include <vector>

class AudioDataTrack;
class wxCommandEvent;
class wxMouseCaptureLostEvent;

class AudioTrackEditor : public Visualisation {
public:
    // Context menu ids, bound on the track window.
    enum { ID_CreateFundaVis = 1234, ID_Normalize = 1236 };
    // Segment tool states.
    enum { ToolIdle = 0, ToolMoving = 1, ToolLeftEdge = 2, ToolRightEdge = 3 };

    // track and data may be null (the project-file factory); the editor owns
    // data.
    AudioTrackEditor(TrackView* track, AudioDataTrack* data);
    ~AudioTrackEditor() override;

    // A plain read: the audio thread reaches the data through the track.
    AudioDataTrack* getAudioDataTrack() const { return dataTrack; }

    void draw(const PaintInfo& info) override;
    // Hands the event to the track's ruler, unchanged.
    void onMouse(MouseInfo& info) override;
    // Appends "Normalize" and "Create FundaVis track" to the context menu
    // itself (no submenu) and binds them on the track window.
    void attachMenu(TrackView* owner, wxMenu* contextMenu) override;

    void onNormalize(wxCommandEvent& event);
    void onCreateFundaVis(wxCommandEvent& event);
    void onMouseCaptureLost(wxMouseCaptureLostEvent& event);

    // Summarises the data's samples in 8-sample blocks from time 0.
    void rebuildSummary();
    const WaveformSummary& getSummary() const { return summary; }
    // Extremes of the samples in [t0, t1) seconds: read directly when the
    // window is shorter than one block, else from the summary; (0, 0) for a
    // window starting at or past the data's end (or before 0), emptyMinMax
    // for a window holding no samples.
    MinMax getMinMax(double t0, double t1);

    void toggleColourMode();
    bool isColourMode() const { return colourMode; }

    // The segment tool: one call per mouse event.
    void segmentToolMouse(MouseInfo& info);
    int getToolState() const { return toolState; }

    void serialize(std::ostream& out) const override;
    void serialize(std::istream& in) override;
    static Serializable* create(std::istream& in);
    // Refuses an editor that is not its track's own (another in its list):
    // the track's audio data must be the editor's.
    void checkOwners() const override;
    // Lets go of the data track (the refused load discards it on its own).
    void discardAfterFailedLoad() override;

private:
    void segmentToolIdle(MouseInfo& info);
    // Sets the cursor for the pointer over a placement and answers the zone
    // (segmentZone), 3 over no placement.
    int segmentHitTest(MouseInfo& info);
    void drawSamples(const PaintInfo& info);
    void drawColumns(const PaintInfo& info);
    void setTrackCursor(int cursorId);
    void bindCaptureLost();
    // The samples are read as [-1, 1] doubles, kept on the 16-bit scale.
    static int sampleValue(double v);

    const int blockSize = WaveformSummary::blockSize;
    bool colourMode = false;
    WaveformSummary summary;
    // The data's change counter the summary was built from.
    unsigned summaryChangeCount = 0;
    AudioDataTrack* dataTrack = nullptr;
    int toolState = ToolIdle;
    double dragAnchor = 0.0;
    int segmentIndex = -1;

    // Reused from paint to paint.
    RgbImage image;
    std::vector<double> sampleBuffer;
    bool menuAttached = false;
};
