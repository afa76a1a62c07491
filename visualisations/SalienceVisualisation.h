#pragma once
// The salience image ("FundaVis"): behind the notes of a MIDI track, how
// strongly each pitch sounds over time in a chosen audio track. It draws what
// the salience store of that audio data track renders for the track's span
// and note range, and stands first in the track's list, so it lies under the
// grids and the notes.
//
// Its control group "FundaVis" in the track's panel holds two sliders that
// tune the store's calculation ("neg.wght." -p / 100, "gain" p / 50 + 1);
// each change starts a new calculation, which the picture shows as it fills
// in. Several images may share one input, and with it one store.
//
// Input: none until "Show/Select input" (8911) chooses one (the only audio
// track, or one from a list); "Hide" (8910) hides the image and keeps it.
// When its input audio track is removed, the image hides and forgets it
// (forgetInput), so it never reaches freed data. On tracks without notes
// (audio, ruler) it is inert: it draws nothing and chooses no input.
//
// Painting: the rendered picture is kept and drawn again as long as the
// store, its version and the paint's span, size and note range are
// unchanged, so repaints for other reasons cost one blit.
//
// GUI thread only. The store's worker writes the matrix; render reads it
// under the store's mutex.

#include "visualisations/BackgroundLayer.h"
#include "visualisations/Visualisation.h"

#include <wx/bitmap.h>

#include <cstdint>
#include <vector>

class AudioDataTrack;
class SalienceStore;
class wxCommandEvent;
class wxMenu;
class wxScrollEvent;
class wxSizer;
class wxSlider;
class wxStaticBoxSizer;

class SalienceVisualisation : public Visualisation, public BackgroundLayer {
public:
    // Context submenu ids, bound on the track window.
    enum { ID_ShowSelectInput = 8911, ID_Hide = 8910 };
    // track may be null (the project-file factory): the controls are made
    // then, and placed in the panel when the record names the track.
    explicit SalienceVisualisation(TrackView* track);
    // Takes the control group out of the track's panel and destroys it.
    ~SalienceVisualisation() override;

    void draw(const PaintInfo& info) override;
    // draw's work: true when it drew, false when hidden, without an input or
    // store, or on a track without notes.
    bool drawImage(const PaintInfo& info);
    // Binds 8911 and 8910 on the track window and appends the submenu
    // "FundaVis" to the context menu.
    void attachMenu(TrackView* owner, wxMenu* contextMenu) override;

    // "Show/Select input": with no audio track the mark goes back to "Hide"
    // and nothing changes; with one it is taken at once; with several the
    // user picks one ("Select input audio track"; Cancel takes the first).
    void selectInput();
    // Shows the image with data as its input (what the chooser's answer does).
    void showInput(AudioDataTrack* data);
    void hide();
    // Shows the image, choosing an input first when none is set.
    void show();

    void onSelectInput(wxCommandEvent& event);
    void onHide(wxCommandEvent& event);
    void onToggle(wxCommandEvent& event);
    void onNegWeightSlider(wxScrollEvent& event);
    void onGainSlider(wxScrollEvent& event);

    // The input audio track is going away: hide and let go of it.
    void forgetInput();
    // True when the image is shown and draws from store.
    bool showsStore(const SalienceStore* store) const;

    bool isVisible() const { return visible; }
    bool isBackgroundShown() const override { return visible; }
    AudioDataTrack* getInput() const { return input; }
    wxSlider* getNegWeightSlider() const { return negWeightSlider; }
    wxSlider* getGainSlider() const { return gainSlider; }
    wxSizer* getControlGroup() const;
    bool areControlsPlaced() const { return controlsPlaced; }
    // The submenu (null while the context menu's entry holds none).
    wxMenu* getMenu() const { return menu; }
    // Stores render calls made (the rest of the paints reused a picture).
    int getRenderCount() const { return renderCount; }

    void serialize(std::ostream& out) const override;
    void serialize(std::istream& in) override;
    static Serializable* create(std::istream& in);
    void discardAfterFailedLoad() override;

protected:
    void onSubmenuDestroyed() override { menu = nullptr; }

private:
    void buildMenu();
    void buildControls();
    void placeControls();
    void checkMenuItem(int id);
    // The owner when it is a track with notes, else null.
    TrackView* noteTrack() const;
    // The input's store, null without input or store.
    SalienceStore* inputStore() const;
    void showWithInput();
    void updateOwnerBackground(TrackView& owner);
    void applySlider(wxScrollEvent& event, bool gain);
    // The rendered pixels into the kept picture (reused while its size stays).
    void copyToPicture(int width, int height);

    wxStaticBoxSizer* controlGroup = nullptr;
    wxSlider* negWeightSlider = nullptr;
    wxSlider* gainSlider = nullptr;
    bool controlsPlaced = false;
    bool visible = false;
    wxMenu* menu = nullptr;
    AudioDataTrack* input = nullptr;
    // Written to and read from the project file, used for nothing else.
    int recordSampleRate = 44100;
    double recordSecond = 0.0;
    double recordThird = 1.0;

    // The last applied slider positions: a thumb release is followed by a
    // scroll-changed event for the same position, which must not start a
    // second calculation.
    int appliedNegWeight = -1;
    int appliedGain = -1;

    // The last picture and what it was rendered from.
    struct PictureKey {
        const SalienceStore* store = nullptr;
        unsigned long version = 0;
        double t0 = 0.0, t1 = 0.0, fLow = 0.0, fHigh = 0.0;
        int width = 0, height = 0;
        bool operator==(const PictureKey& other) const;
    };
    PictureKey pictureKey;
    wxBitmap picture;
    std::vector<std::uint8_t> pixels;
    int renderCount = 0;
};
