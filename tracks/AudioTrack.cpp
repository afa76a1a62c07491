#include "tracks/AudioTrack.h"

#include "model/AudioDataTrack.h"
#include "model/Serialize.h"
#include "tracks/AudioTrackLabel.h"
#include "visualisations/AudioTrackEditor.h"

#include <wx/dcclient.h>
#include <wx/sizer.h>

#include <algorithm>

namespace {

// The height of a new track, unless its panel needs more to show every
// control (the toolkit's text heights leave no room for the pan slider in
// 65 pixels).
constexpr int audioTrackHeight = 65;

} // namespace

AudioTrack::AudioTrack(const std::string& trackName, float pan, float volume) : Track("Track with no name")
{
    setName(trackName);
    auto* data = new AudioDataTrack(pan, volume);
    editor = new AudioTrackEditor(this, data);
    addVisualisation(editor, true);
    setPreferredHeight(audioTrackHeight);
    auto* panel = new AudioTrackLabel(this);
    panel->setDataTrack(data);
    setLabel(panel);
    setPreferredHeight(std::max(audioTrackHeight, panel->getSizer()->GetMinSize().GetHeight()));
    Bind(wxEVT_PAINT, &AudioTrack::onPaint, this);
}

AudioTrack::AudioTrack() : Track("Track with no name")
{
    setPreferredHeight(audioTrackHeight);
    Bind(wxEVT_PAINT, &AudioTrack::onPaint, this);
}

AudioDataTrack* AudioTrack::getAudioDataTrack() const
{
    return editor ? editor->getAudioDataTrack() : nullptr;
}

// The editor paints every pixel of the area, so the buffer is not cleared.
void AudioTrack::onPaint(wxPaintEvent&)
{
    paintThroughBuffer();
}

void AudioTrack::serialize(std::ostream& out) const
{
    if (!beginTrackRecord(out, "AudioTrack", "AudioTrack serialized", editor))
        return;
    writeRecordStart(out, true, editor);
    writeRecordVisualisations(out);
}

void AudioTrack::serialize(std::istream& in)
{
    Serializable* editorRef = nullptr;
    if (!readRecordStart(in, true, editorRef))
        return;
    if (!dynamic_cast<AudioTrackLabel*>(label)) {
        Serialize::reportDamage("an audio track with another kind of panel");
        return;
    }
    editor = dynamic_cast<AudioTrackEditor*>(editorRef);
    if (!editor) {
        Serialize::reportDamage("an audio track without its audio editor");
        return;
    }
    if (!readRecordVisualisations(in))
        return;
    // The list owns the editor: one it does not hold would never be freed,
    // and its data would play with no row to show it.
    if (std::find(visualisations.begin(), visualisations.end(), editor) == visualisations.end()) {
        editor = nullptr;
        Serialize::reportDamage("an audio track that does not show its audio editor");
    }
}

Serializable* AudioTrack::create(std::istream& in)
{
    return enterLoaded(new AudioTrack, in);
}
