// Drum strips, the band-accent view and the drum transcription dialog on a
// stand-in MIDI track: where the dialog puts the strips and what it does to
// the track, the strips' controls and menus, the background flag, what a
// rendered track shows, the records, and strips from a real meter analysis
// of a synthetic drum pattern.

#include "analysis/MeterAnalyserThread.h"
#include "model/MeterResult.h"
#include "model/tests/AudioTestFiles.h"
#include "testsupport/ModalAnswer.h"
#include "tracks/AudioTrack.h"
#include "tracks/tests/ViewTestSupport.h"
#include "visualisations/AccentColumns.h"
#include "visualisations/BandAccents.h"
#include "visualisations/DrumPresets.h"
#include "visualisations/Drumtrans.h"
#include "visualisations/DrumtransDialog.h"
#include "visualisations/tests/DrumTestSupport.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <cmath>
#include <memory>
#include <sstream>

using namespace viewtest;
using namespace drumtest;

namespace {

class DrumTest : public ViewTest {
protected:
    static constexpr int width = 400;
    static constexpr int height = 240;

    void TearDown() override
    {
        for (StandInMidiTrack* track : tracks) {
            TrackLabel* panel = track->panel;
            track->Destroy();
            delete panel;
        }
        tracks.clear();
        ViewTest::TearDown();
    }

    StandInMidiTrack* makeTrack(int noteKey = 35)
    {
        auto* track = new StandInMidiTrack(ruler(), noteKey);
        track->SetClientSize(width, height);
        tracks.push_back(track);
        return track;
    }

    // The dialog's Create with the drums of keys checked.
    void create(StandInMidiTrack* track, std::initializer_list<int> keys)
    {
        DrumtransDialog dialog(frame, 99, track, "");
        for (int key : keys)
            dialog.getCheckBoxes().at(checkBoxOf(key))->SetValue(true);
        dialog.createStrips();
    }

    // One frame per pixel column from time 0.
    wxImage render(Track* track)
    {
        ruler()->setSpan(0.0, width / bandAccentFrameRate);
        return renderTrack(track);
    }

    std::vector<StandInMidiTrack*> tracks;
};

} // namespace

TEST_F(DrumTest, CreateAddsStripsUnderTheNotesAndMakesADrumTrack)
{
    StandInMidiTrack* track = makeTrack();
    create(track, {46, 35});
    const std::vector<Visualisation*> list = track->getVisualisations();
    ASSERT_EQ(list.size(), 3u);
    auto* kick = dynamic_cast<Drumtrans*>(list[0]);
    auto* hihat = dynamic_cast<Drumtrans*>(list[1]);
    ASSERT_TRUE(kick && hihat);
    EXPECT_EQ(kick->getKey(), 35); // table order, whatever order the boxes were ticked in
    EXPECT_EQ(hihat->getKey(), 46);
    EXPECT_EQ(list[2], track->editor);
    EXPECT_EQ(track->low, 35);
    EXPECT_EQ(track->high, 46);
    EXPECT_EQ(track->channel, 9);
    EXPECT_EQ(track->patchName, "Drumset");
    EXPECT_TRUE(track->backgroundShown);
    EXPECT_EQ(track->panel->getSizer()->GetItemCount(), 2u);

    // A second run adds a second strip per drum, again under the notes.
    create(track, {36});
    ASSERT_EQ(track->getVisualisations().size(), 4u);
    EXPECT_EQ(track->getVisualisations()[3], track->editor);
    auto* bassDrum = dynamic_cast<Drumtrans*>(track->getVisualisations()[2]);
    ASSERT_TRUE(bassDrum);
    EXPECT_EQ(bassDrum->getPresetRow(), 2);
    EXPECT_EQ(track->low, 36);
    EXPECT_EQ(track->high, 36);
}

TEST_F(DrumTest, CreateWithNothingCheckedOnlyMakesTheDrumTrack)
{
    StandInMidiTrack* track = makeTrack();
    create(track, {});
    EXPECT_EQ(track->getVisualisations().size(), 1u);
    EXPECT_EQ(track->low, 30);
    EXPECT_EQ(track->high, 50);
    EXPECT_EQ(track->channel, 9);
    EXPECT_EQ(track->patchName, "Drumset");
    EXPECT_FALSE(track->backgroundShown);
}

// In a real modal run: Cancel and the title bar's close box end it with 0 and
// change nothing; Create ends it with 0 after making the strips.
TEST_F(DrumTest, DialogRunsEndWithZeroAndOnlyCreateChangesTheTrack)
{
    StandInMidiTrack* track = makeTrack();
    enum Ending { CloseBox, Cancel, Create };
    for (Ending ending : {CloseBox, Cancel, Create}) {
        DrumtransDialog dialog(frame, 99, track, "ignored");
        EXPECT_EQ(dialog.GetTitle(), "Drum transcription");
        EXPECT_EQ(dialog.getCheckBoxes().size(), 14u);
        guitest::ModalAnswer answer([&](wxDialog* shown) {
            dialog.getCheckBoxes()[0]->SetValue(true);
            if (ending == CloseBox) {
                guitest::closeByTitleBar(shown);
            } else {
                wxButton* button = ending == Cancel ? dialog.getCancelButton() : dialog.getCreateButton();
                shown->CallAfter([button] {
                    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
                    click.SetEventObject(button);
                    button->ProcessWindowEvent(click);
                });
            }
            return guitest::ModalAnswer::KeepRunning;
        });
        EXPECT_EQ(dialog.ShowModal(), 0);
        if (ending != Create) {
            EXPECT_EQ(track->getVisualisations().size(), 1u);
            EXPECT_EQ(track->channel, 0);
        }
    }
    EXPECT_EQ(stripsOf(track).size(), 1u);
    EXPECT_EQ(track->channel, 9);
}

// The strips lie under the notes: a rendered row shows the strip's grey
// columns in its own key row only, with the note on top.
TEST_F(DrumTest, StripsDrawTheirLevelsInTheirOwnKeyRowUnderTheNotes)
{
    project()->setMeter(madeUpMeter());
    StandInMidiTrack* track = makeTrack(35);
    create(track, {35, 38});
    // Range 35..38 over 240 pixels: four rows of 60, key 38 at the top.
    const wxImage image = render(track);
    const std::vector<Drumtrans*> strips = stripsOf(track);
    ASSERT_EQ(strips.size(), 2u);
    const std::vector<int> kick = asInts(expectedLevels(project(), strips[0]->getWeights(), width));
    const std::vector<int> snare = asInts(expectedLevels(project(), strips[1]->getWeights(), width));
    ASSERT_NE(kick, snare);

    for (int y : {180, 200, 239}) { // the first and last rows of key 35
        // The note, on top of the strip (cairo may shade a rectangle's edges).
        if (y > 180 && y < 239) {
            for (int x = 101; x < 119; ++x) {
                EXPECT_TRUE(isRed(image, x, y)) << x;
            }
        }
        EXPECT_EQ(withNote(rowLevels(image, y, width)), withNote(kick))
            << differences(rowLevels(image, y, width), kick);
    }
    EXPECT_EQ(rowLevels(image, 0, width), snare);    // key 38
    EXPECT_EQ(rowLevels(image, 59, width), snare);
    for (int y : {60, 119, 120, 179}) // keys 36 and 37 keep the background
        EXPECT_EQ(rowLevels(image, y, width), std::vector<int>(width, 255)) << y;
}

TEST_F(DrumTest, StripsDrawNothingWithoutBandSignalsAndStartOnceThereAreSome)
{
    StandInMidiTrack* track = makeTrack();
    create(track, {35});
    Drumtrans* strip = stripsOf(track)[0];
    // A new project holds 36 empty band signals: nothing to sum.
    const wxImage before = render(track);
    EXPECT_EQ(rowLevels(before, 230, width), std::vector<int>(width, 255));
    EXPECT_TRUE(strip->getStripValues().empty());

    project()->setMeter(madeUpMeter());
    const wxImage after = render(track);
    EXPECT_EQ(withNote(rowLevels(after, 230, width)),
              withNote(asInts(expectedLevels(project(), strip->getWeights(), width))));
}

TEST_F(DrumTest, ControlsReachOnlyTheirOwnStrip)
{
    StandInMidiTrack* track = makeTrack();
    create(track, {35, 38});
    const std::vector<Drumtrans*> strips = stripsOf(track);
    const std::vector<double> kickWeights = strips[0]->getWeights();

    // The width slider dragged to 5 with start 15: bands 15-19.
    wxSlider* slider = strips[1]->getWidthSlider();
    slider->SetValue(5);
    wxScrollEvent drag(wxEVT_SCROLL_THUMBTRACK, slider->GetId(), 5, wxHORIZONTAL);
    drag.SetEventObject(slider);
    slider->ProcessWindowEvent(drag);
    std::vector<double> window(37, 0.0);
    for (int band = 15; band < 20; ++band)
        window[band] = 1.0;
    EXPECT_EQ(strips[1]->getWeights(), window);
    EXPECT_EQ(strips[0]->getWeights(), kickWeights);

    // The preset choice: "Bass Drum 1" sets key 36 and its weights.
    wxChoice* choice = strips[1]->getPresetChoice();
    EXPECT_EQ(choice->GetCount(), 15u);
    choice->SetSelection(2);
    wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
    chosen.SetInt(2);
    chosen.SetEventObject(choice);
    choice->ProcessWindowEvent(chosen);
    EXPECT_EQ(strips[1]->getKey(), 36);
    EXPECT_EQ(strips[1]->getKeyText()->GetLabel(), "key 36");
    EXPECT_EQ(strips[1]->getWeights()[2], 0.5);
    EXPECT_EQ(strips[0]->getKey(), 35);

    // "+" on the first strip: 35 -> 36 takes the "Bass Drum 1" preset.
    wxButton* plus = groupButton(strips[0], "+");
    ASSERT_NE(plus, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, plus->GetId());
    click.SetEventObject(plus);
    plus->ProcessWindowEvent(click);
    EXPECT_EQ(strips[0]->getKey(), 36);
    EXPECT_EQ(strips[0]->getPresetChoice()->GetSelection(), 2);
    EXPECT_TRUE(project()->getChangeCount() > 0);
}

TEST_F(DrumTest, CalculateWeightsFollowsTheVisibleSpanAndSurvivesSilence)
{
    StandInMidiTrack* track = makeTrack();
    create(track, {36});
    Drumtrans* strip = stripsOf(track)[0];
    ruler()->setSpan(0.0, 2.0);
    const std::vector<double> before = strip->getWeights();
    strip->calculateWeights(); // 36 empty bands: no sum above 0
    EXPECT_EQ(strip->getWeights(), before);

    project()->setMeter(madeUpMeter());
    log.clear();
    strip->calculateWeights();
    // The span's frames 0 to trunc(2 x 172.265625) - 1 = 343: bands 0-2
    // count 0..9, bands 5-12 0..6, so band 0 is the strongest.
    double tens = 0.0;
    double sevens = 0.0;
    for (int frame = 0; frame < 344; ++frame) {
        tens += frame % 10;
        sevens += frame % 7;
    }
    const std::vector<double>& w = strip->getWeights();
    EXPECT_NEAR(w[0], 1.0, 1e-6);
    EXPECT_NEAR(w[1], 0.9, 1e-6);
    EXPECT_NEAR(w[5], sevens / tens - 0.5, 1e-6); // the largest sum is held in single precision
    EXPECT_EQ(w[13], 0.0);
    EXPECT_EQ(w[36], 0.0);
    for (double weight : w)
        EXPECT_FALSE(std::isnan(weight));
    EXPECT_TRUE(log.contains("Drumtrans: new band weights:"));
    EXPECT_TRUE(log.contains("Band 36 = 0.000000"));
}

// The background flag follows the list: shown exactly while a shown strip
// is in it, through show, hide, add and delete.
TEST_F(DrumTest, BackgroundFlagIsComputedFromTheShownStrips)
{
    StandInMidiTrack* track = makeTrack();
    create(track, {35, 38});
    std::vector<Drumtrans*> strips = stripsOf(track);
    strips[0]->setVisible(false);
    EXPECT_TRUE(track->backgroundShown);
    strips[1]->setVisible(false);
    EXPECT_FALSE(track->backgroundShown);
    strips[0]->setVisible(true);
    EXPECT_TRUE(track->backgroundShown);
    track->deleteVisualisation(strips[0]);
    EXPECT_FALSE(track->backgroundShown);
    create(track, {42});
    EXPECT_TRUE(track->backgroundShown);

    // The submenu's Hide reaches the newest strip.
    guitest::sendMenuCommand(track, Drumtrans::ID_Hide);
    EXPECT_FALSE(stripsOf(track).back()->isVisible());
    EXPECT_FALSE(track->backgroundShown);
    const wxImage hidden = render(track);
    EXPECT_EQ(rowLevels(hidden, 100, width), std::vector<int>(width, 255));
    guitest::sendMenuCommand(track, Drumtrans::ID_Show);
    EXPECT_TRUE(track->backgroundShown);
}

// A deleted strip leaves nothing behind that could reach it: its controls,
// its group and its menu entry are gone, and its commands go nowhere.
TEST_F(DrumTest, DeletingAStripTakesItsControlsAndMenuWithIt)
{
    StandInMidiTrack* track = makeTrack();
    const size_t menuItems = track->getContextMenu()->GetMenuItemCount();
    create(track, {38});
    Drumtrans* strip = stripsOf(track)[0];
    const std::vector<wxWeakRef<wxWindow>> controls = groupWindows(strip);
    EXPECT_EQ(track->getContextMenu()->GetMenuItemCount(), menuItems + 1);
    ASSERT_EQ(controls.size(), 9u); // six controls and three texts
    track->deleteVisualisation(strip);
    for (size_t i = 0; i < controls.size(); ++i)
        EXPECT_FALSE(controls[i]) << i;
    EXPECT_EQ(track->panel->getSizer()->GetItemCount(), 0u);
    EXPECT_EQ(track->getContextMenu()->GetMenuItemCount(), menuItems);
    guitest::sendMenuCommand(track, Drumtrans::ID_Hide);
    guitest::sendMenuCommand(track, Drumtrans::ID_Show);
}

TEST_F(DrumTest, TheRecordKeepsTrackKeyAndVisibility)
{
    StandInMidiTrack* track = makeTrack();
    create(track, {38});
    Drumtrans* strip = stripsOf(track)[0];
    strip->setVisible(false);

    oidMap.clear();
    Serialize::savePhase = false;
    std::ostringstream out;
    strip->serialize(out);
    Serialize::saveMap(out);
    Serialize::savePhase = false;
    const std::vector<std::string> records = lines(out.str());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], "Drumtrans 0 1 38 false ");
    EXPECT_EQ(records[1], "MidiTrack 1 ");

    // Read back into what the factory makes, on another track whose list
    // (read first, as the track's record comes first) holds it.
    StandInMidiTrack* other = makeTrack();
    loadMap.clear();
    loadMap[1] = static_cast<Track*>(other);
    std::istringstream in("0 1 38 false \n");
    Serializable* made = Drumtrans::create(in);
    auto* loaded = dynamic_cast<Drumtrans*>(made);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getKey(), 55);
    other->insertDrumStrip(loaded);
    std::istringstream record("1 38 false \n");
    loaded->serialize(record);
    EXPECT_EQ(loaded->getTrack(), other);
    EXPECT_EQ(loaded->getKey(), 38);
    EXPECT_FALSE(loaded->isVisible());
    EXPECT_EQ(loaded->getPresetRow(), 3);
    EXPECT_EQ(loaded->getKeyText()->GetLabel(), "key 38");
    EXPECT_TRUE(loaded->getGroup().isPlaced());
    EXPECT_FALSE(other->backgroundShown);

    // A key no button can reach is not taken.
    std::istringstream badLine("2 1 200 true \n");
    Drumtrans* bad = dynamic_cast<Drumtrans*>(Drumtrans::create(badLine));
    ASSERT_NE(bad, nullptr);
    other->insertDrumStrip(bad);
    std::istringstream badRecord("1 200 true \n");
    bad->serialize(badRecord);
    EXPECT_EQ(bad->getTrack(), nullptr);
    EXPECT_FALSE(bad->getGroup().isPlaced());
    bad->discardAfterFailedLoad();
    loadMap.clear();
}

// Saved projects: a band-accent view reopens on its track and draws what it
// drew; a strip on a track that is not a MIDI track, and a band-accent view
// without a track, make the file damaged.
TEST_F(DrumTest, BandAccentRecordsReopenAndDamagedRecordsAreRefused)
{
    audiotest::TempDir dir;
    audiotest::writeWav(dir.file("beat.wav"), 1, 44100, 3 * 44100);
    auto* audio = dynamic_cast<AudioTrack*>(frame->importAudio(dir.file("beat.wav")));
    ASSERT_NE(audio, nullptr) << log.errorsText();
    project()->setMeter(madeUpMeter());
    auto* view = new BandAccents(audio);
    audio->addVisualisation(view, true);
    view->setVisible(false);
    ASSERT_TRUE(frame->saveProject(file("accents.qvt"))) << log.errorsText();
    const std::string saved = readFile(file("accents.qvt"));
    const std::vector<std::string> fileLines = lines(saved);
    const size_t index = findRecord(fileLines, "BandAccents");
    const std::vector<std::string> record = words(fileLines[index]);
    ASSERT_EQ(record.size(), 4u);
    EXPECT_EQ(record[3], "false");

    ASSERT_TRUE(frame->loadProject(file("accents.qvt"))) << log.errorsText();
    BandAccents* reopened = nullptr;
    AudioTrack* reopenedTrack = nullptr;
    for (ProjectTrack* each : project()->getTracks())
        if (auto* candidate = dynamic_cast<AudioTrack*>(each))
            for (Visualisation* visualisation : candidate->getVisualisations())
                if ((reopened = dynamic_cast<BandAccents*>(visualisation)) != nullptr) {
                    reopenedTrack = candidate;
                    break;
                }
    ASSERT_NE(reopened, nullptr);
    EXPECT_FALSE(reopened->isVisible());
    EXPECT_TRUE(reopened->getGroup().isPlaced());
    ASSERT_TRUE(frame->saveProject(file("again.qvt")));
    EXPECT_EQ(readFile(file("again.qvt")), saved);

    // Shown again, it draws the reopened project's 36 bands.
    reopened->setVisible(true);
    reopenedTrack->SetClientSize(360, 360);
    ruler()->setSpan(0.0, 360 / bandAccentFrameRate);
    const wxImage image = renderTrack(reopenedTrack);
    EXPECT_EQ(image.GetRed(9, 355), accentLevel(9.0)); // band 0, frame 9
    EXPECT_EQ(image.GetRed(6, 300), accentLevel(6.0)); // band 6 (rows 291-300)
    EXPECT_EQ(image.GetRed(6, 0), 0);                   // band 36: none

    // A strip on the audio track, and a band-accent view without a track.
    std::vector<std::string> damaged = record;
    damaged[0] = "Drumtrans";
    damaged.insert(damaged.begin() + 3, "38");
    writeFile(file("strip.qvt"), withRecord(fileLines, index, damaged));
    log.clear();
    EXPECT_FALSE(frame->loadProject(file("strip.qvt")));
    EXPECT_TRUE(log.contains("not on a MIDI track", wxLOG_Error)) << log.errorsText();

    std::vector<std::string> trackless = record;
    trackless[2] = "-1";
    writeFile(file("trackless.qvt"), withRecord(fileLines, index, trackless));
    log.clear();
    EXPECT_FALSE(frame->loadProject(file("trackless.qvt")));
    EXPECT_TRUE(log.contains("not on a track", wxLOG_Error)) << log.errorsText();
}

TEST_F(DrumTest, BandAccentViewKeepsTheSignalsOfItsFirstPaint)
{
    StandInMidiTrack* track = makeTrack();
    auto* view = new BandAccents(track);
    track->addVisualisation(view, false);
    view->setVisible(false);
    render(track);
    EXPECT_TRUE(view->getSignals().empty()); // hidden: fetches and draws nothing
    view->setVisible(true);
    // Before any analysis: black strips.
    wxImage image = render(track);
    EXPECT_EQ(image.GetRed(5, 235), 0);
    EXPECT_TRUE(isRed(image, 110, 175)); // the note (key 35 of 30..50) is drawn over it
    project()->setMeter(madeUpMeter());
    image = render(track);
    EXPECT_EQ(image.GetRed(5, 235), 0);
    EXPECT_EQ(view->getSignals().size(), 37u);
    EXPECT_TRUE(view->getSignals()[0].empty());
}

// Correction of the reopened strip: a loaded project holds 36 band signals,
// not 37; the strip still draws the columns it drew before.
TEST_F(DrumTest, StripsDrawTheSameColumnsAfterTheProjectIsReopened)
{
    audiotest::TempDir dir;
    audiotest::writeWav(dir.file("beat.wav"), 1, 44100, 3 * 44100);
    ASSERT_NE(frame->importAudio(dir.file("beat.wav")), nullptr) << log.errorsText();
    project()->setMeter(madeUpMeter());
    StandInMidiTrack* track = makeTrack(60);
    create(track, {38});
    const std::vector<int> before = rowLevels(render(track), 100, width);
    ASSERT_NE(before, std::vector<int>(width, 0));

    ASSERT_TRUE(frame->saveProject(file("drums.qvt"))) << log.errorsText();
    for (StandInMidiTrack* each : tracks) {
        TrackLabel* panel = each->panel;
        each->Destroy();
        delete panel;
    }
    tracks.clear();
    ASSERT_TRUE(frame->loadProject(file("drums.qvt"))) << log.errorsText();
    std::vector<double> band;
    EXPECT_EQ(project()->getBandAccent(band, 36), 0.0);
    StandInMidiTrack* reopened = makeTrack(60);
    create(reopened, {38});
    EXPECT_EQ(rowLevels(render(reopened), 100, width), before);
}

// A real meter analysis of a synthetic pattern: a kick (a decaying 60 Hz
// sine) on the whole seconds and a snare (noise between 300 and 1100 Hz) half
// a second after each. The kick strip peaks on the kicks, the snare strip on
// the snares.
TEST_F(DrumTest, StripsOfARealAnalysisPeakOnTheirOwnDrum)
{
    constexpr int rate = 44100;
    constexpr int seconds = 8;
    std::vector<double> snareNoise(rate / 4);
    // Band-limited noise: 41 partials 20 Hz apart with fixed pseudo-random
    // phases.
    unsigned seed = 12345;
    std::vector<double> phases;
    for (int k = 0; k <= 40; ++k) {
        seed = seed * 1103515245u + 12345u;
        phases.push_back(2 * M_PI * ((seed >> 8) % 1000) / 1000.0);
    }
    for (size_t n = 0; n < snareNoise.size(); ++n) {
        double v = 0.0;
        for (int k = 0; k <= 40; ++k)
            v += std::sin(2 * M_PI * (300.0 + 20.0 * k) * n / rate + phases[k]);
        snareNoise[n] = v / 41.0 * 4.0;
    }
    auto sample = [&](int, std::int64_t f) {
        const double t = static_cast<double>(f) / rate;
        const double inSecond = t - std::floor(t);
        double v = 0.0;
        if (inSecond < 0.3)
            v += 0.7 * std::exp(-inSecond / 0.08) * std::sin(2 * M_PI * 60.0 * inSecond);
        const double sinceSnare = inSecond - 0.5;
        if (sinceSnare >= 0.0 && sinceSnare < 0.25)
            v += 0.5 * std::exp(-sinceSnare / 0.05) * snareNoise[static_cast<size_t>(sinceSnare * rate)];
        return static_cast<std::int16_t>(std::lround(std::max(-1.0, std::min(1.0, v)) * 32000.0));
    };
    audiotest::TempDir dir;
    audiotest::writeWav(dir.file("drums.wav"), 1, rate, static_cast<std::int64_t>(seconds) * rate, sample);
    auto* audio = dynamic_cast<AudioTrack*>(frame->importAudio(dir.file("drums.wav")));
    ASSERT_NE(audio, nullptr) << log.errorsText();

    wxEvtHandler receiver;
    MeterAnalyserThread analysis(&receiver, audio->getAudioDataTrack(), project()->getLength(),
                                 project()->getSerial());
    ASSERT_EQ(analysis.Create(), wxTHREAD_NO_ERROR);
    ASSERT_EQ(analysis.Run(), wxTHREAD_NO_ERROR);
    analysis.Wait();
    std::unique_ptr<MeterResult> result = analysis.takeResult();
    ASSERT_TRUE(result);
    project()->setMeter(result.release());

    StandInMidiTrack* track = makeTrack();
    create(track, {36, 38});
    render(track);
    const std::vector<Drumtrans*> strips = stripsOf(track);
    ASSERT_EQ(strips.size(), 2u);
    // The strongest value from 0.05 s before to 0.15 s after each hit, on
    // average over the hits after the first second (the analysis settles).
    auto peakAround = [](const std::vector<double>& values, double offset) {
        double total = 0.0;
        int hits = 0;
        for (int second = 1; second < seconds - 1; ++second) {
            const long from = std::lround((second + offset - 0.05) * bandAccentFrameRate);
            const long to = std::lround((second + offset + 0.15) * bandAccentFrameRate);
            double peak = 0.0;
            for (long f = from; f < to && f < static_cast<long>(values.size()); ++f)
                peak = std::max(peak, values[f]);
            total += peak;
            ++hits;
        }
        return total / hits;
    };
    const std::vector<double>& kick = strips[0]->getStripValues();
    const std::vector<double>& snare = strips[1]->getStripValues();
    ASSERT_FALSE(kick.empty());
    ASSERT_FALSE(snare.empty());
    EXPECT_GT(peakAround(kick, 0.0), 2.0 * peakAround(kick, 0.5));
    EXPECT_GT(peakAround(snare, 0.5), 2.0 * peakAround(snare, 0.0));
}
