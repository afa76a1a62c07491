#pragma once
// The track window of one imported audio channel. A new audio track makes the
// data behind it (an AudioDataTrack), its waveform view AudioTrackEditor as
// its first visualisation (the editor owns the data track) and its panel
// AudioTrackLabel bound to that data.
//
// The audio callback never reaches this window: the project hands the mixer
// the data tracks themselves, listed when the track joins the project.

#include "tracks/Track.h"

class AudioDataTrack;
class AudioTrackEditor;

class AudioTrack : public Track {
public:
    // name: UTF-8 bytes; pan 0 left .. 1 right; volume a gain factor.
    AudioTrack(const std::string& name, float pan, float volume);
    // An empty shell for the project-file loader: no data, editor or panel
    // until the records are read.
    AudioTrack();

    TrackKind kind() const override { return TrackKind::Audio; }
    AudioDataTrack* getAudioDataTrack() const override;
    AudioTrackEditor* getEditor() const { return editor; }

    void onPaint(wxPaintEvent& event);

    void serialize(std::ostream& out) const override;
    void serialize(std::istream& in) override;
    static Serializable* create(std::istream& in);

private:
    // Also in the visualisation list, which owns it.
    AudioTrackEditor* editor = nullptr;
};
