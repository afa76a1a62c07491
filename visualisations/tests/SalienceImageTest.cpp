// The salience image on a track with a note range: the picture its store
// renders lands unchanged on the track (checked on pixels, with a store of a
// known gradient), the request's times and frequencies, the cached picture,
// the sliders reaching the store once per change, the slider ids, the input
// chooser's cases, what it does on tracks without notes, the project-file
// record, and the real store lighting note 69's row for a 440 Hz tone.

#include "analysis/Storage.h"
#include "model/AudioDataTrack.h"
#include "model/tests/AudioTestFiles.h"
#include "testsupport/ModalAnswer.h"
#include "tracks/AudioTrack.h"
#include "tracks/MidiTrack.h"
#include "tracks/TrackLabel.h"
#include "tracks/tests/MidiTestFrame.h"
#include "tracks/tests/ViewTestSupport.h"
#include "visualisations/SalienceImageGeometry.h"
#include "visualisations/SalienceVisualisation.h"

#include <wx/menu.h>
#include <wx/slider.h>

#include <cmath>

using namespace viewtest;

namespace {

// One second of a tone at f Hz with five equal harmonics, or silence for 0.
std::int16_t harmonicTone(double f, std::int64_t frame)
{
    double v = 0.0;
    for (int k = 1; k <= 5 && f > 0.0; ++k)
        v += std::sin(2 * M_PI * k * f * frame / 44100.0);
    return static_cast<std::int16_t>(5000.0 * v);
}

class SalienceImage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.enter("korbelt-salience"));
        registerApplicationFactories();
        frame = new standin::Frame;
        frame->newProject();
        guitest::pump();
    }

    void TearDown() override
    {
        guitest::closeWindow(frame);
        Storage::registerFactory();
        home.leave();
    }

    Project* project() const { return frame->getProject(); }
    wxString file(const wxString& name) const { return home.file(name); }

    // A MIDI row of the project, with an image first in its list.
    standin::MidiRow* addMidiRow(SalienceVisualisation** image)
    {
        auto* row = dynamic_cast<standin::MidiRow*>(project()->addMidiTrack(nullptr, "MIDI track"));
        *image = new SalienceVisualisation(row);
        row->addVisualisation(*image, false);
        frame->layoutTracks();
        return row;
    }

    // An audio track of one second of tone (0: silence).
    AudioTrack* addAudio(const std::string& name, double f)
    {
        const std::string path = dir.file(name + ".wav");
        audiotest::writeWav(path, 1, 44100, 44100, [f](int, std::int64_t frame) { return harmonicTone(f, frame); });
        return dynamic_cast<AudioTrack*>(project()->importAudio(path));
    }

    // Paints the row at width x height over [start, end].
    wxImage paint(Track* row, double start, double end, int width, int height)
    {
        ruler()->setSpan(start, end);
        row->SetClientSize(width, height);
        return renderTrack(row);
    }

    // What the image draws alone for a paint of width x height over
    // [start, end] and the notes low..high, on white.
    wxImage drawAlone(SalienceVisualisation* image, double start, double end, int width, int height, int low,
                      int high, bool* drew = nullptr)
    {
        wxBitmap bitmap(width, height, 24);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            PaintInfo info;
            info.dc = &dc;
            info.width = width;
            info.height = height;
            info.spanStart = start;
            info.spanEnd = end;
            info.hasNoteRange = true;
            info.lowNote = low;
            info.highNote = high;
            const bool done = image->drawImage(info);
            if (drew)
                *drew = done;
        }
        return bitmap.ConvertToImage();
    }

    RulerVis* ruler() const { return dynamic_cast<RulerTrack*>(frame->getTrackRows().at(0).track)->getRuler(); }

    void sendScroll(wxSlider* slider, wxEventType type, int position)
    {
        slider->SetValue(position);
        wxScrollEvent event(type, slider->GetId(), position, wxHORIZONTAL);
        event.SetEventObject(slider);
        slider->GetEventHandler()->ProcessEvent(event);
    }

    CapturingLog log;
    standin::Frame* frame = nullptr;
    audiotest::TempDir dir;
    TempHome home;
};

standin::FakeStore* fakeStoreOf(AudioTrack* track)
{
    return dynamic_cast<standin::FakeStore*>(track->getAudioDataTrack()->getStorage());
}

} // namespace

TEST(SalienceImageGeometry, RequestsTheNoteRowEdgesAndWholePixelTimes)
{
    // Notes 48..76: from the lower edge of 48 to the upper edge of 76.
    SalienceRequest r = salienceRequest(10.013, 15.013, 500, 200, 76, 48);
    ASSERT_TRUE(r.valid);
    EXPECT_NEAR(r.fLow, 127.09, 0.005);
    EXPECT_NEAR(r.fHigh, 678.57, 0.005);
    EXPECT_NEAR(noteFrequency(69), 440.0, 0.001);
    // 0.01 s per pixel: 10.013 goes back to 10.01.
    EXPECT_NEAR(r.t0, 10.01, 1e-9);
    EXPECT_DOUBLE_EQ(r.t1, 15.013);
    // A pixel duration exact in binary keeps a whole-multiple start.
    EXPECT_DOUBLE_EQ(salienceRequest(10.0, 18.0, 512, 100, 76, 48).t0, 10.0);
    // The same rule as the waveform's columns: 10.0 at 0.01 s per pixel
    // gives 9.99 (fmod of a value 0.01 cannot hold exactly).
    EXPECT_NEAR(salienceRequest(10.0, 15.0, 500, 100, 76, 48).t0, 9.99, 1e-9);

    // Nothing to ask for: no pixels, an empty or inverted span, no notes.
    for (SalienceRequest bad : {salienceRequest(0, 1, 0, 100, 76, 48), salienceRequest(0, 1, 100, 0, 76, 48),
                                salienceRequest(1, 1, 100, 100, 76, 48), salienceRequest(2, 1, 100, 100, 76, 48),
                                salienceRequest(0, 1, 100, 100, 40, 48)})
        EXPECT_FALSE(bad.valid);
}

TEST(SalienceImageGeometry, SliderPositionsAndChooserAnswers)
{
    EXPECT_DOUBLE_EQ(gainOfSlider(0), 1.0);
    EXPECT_DOUBLE_EQ(gainOfSlider(45), 1.9);
    EXPECT_DOUBLE_EQ(gainOfSlider(100), 3.0);
    EXPECT_DOUBLE_EQ(negWeightOfSlider(0), 0.0);
    EXPECT_DOUBLE_EQ(negWeightOfSlider(100), -1.0);
    // Cancel (-1), the close box's 5101 and any other answer outside the
    // list take the first track.
    EXPECT_EQ(inputIndexOfChoice(2, 3), 2);
    for (int answer : {-1, 3, 5101, 10000})
        EXPECT_EQ(inputIndexOfChoice(answer, 3), 0) << answer;
}

TEST_F(SalienceImage, TheStoresPictureCoversTheTrack)
{
    standin::FakeStoreFactory fakes(&Storage::registerFactory);
    AudioTrack* audio = addAudio("tone", 440);
    ASSERT_NE(audio, nullptr) << log.errorsText();
    SalienceVisualisation* image = nullptr;
    standin::MidiRow* row = addMidiRow(&image);
    image->showInput(audio->getAudioDataTrack());
    EXPECT_TRUE(row->isBackgroundShown());

    EXPECT_EQ(row->getVisualisations().front(), image);
    standin::FakeStore* store = fakeStoreOf(audio);
    store->renders.clear();
    bool drew = false;
    const wxImage picture = drawAlone(image, 10.013, 15.013, 500, 120, 48, 76, &drew);
    EXPECT_TRUE(drew);
    ASSERT_EQ(store->renders.size(), 1u);
    const standin::FakeStore::Render& r = store->renders[0];
    EXPECT_NEAR(r.t0, 10.01, 1e-9);
    EXPECT_DOUBLE_EQ(r.t1, 15.013);
    EXPECT_NEAR(r.fLow, 127.09, 0.005);
    EXPECT_NEAR(r.fHigh, 678.57, 0.005);
    EXPECT_EQ(r.width, 500);
    EXPECT_EQ(r.height, 120);
    // Pixel (x, y) of the store is pixel (x, y) of the track.
    for (auto [x, y] : {std::pair{0, 0}, {499, 0}, {0, 119}, {499, 119}, {260, 61}}) {
        EXPECT_EQ(picture.GetRed(x, y), x % 256) << x << "," << y;
        EXPECT_EQ(picture.GetGreen(x, y), y % 256) << x << "," << y;
        EXPECT_EQ(picture.GetBlue(x, y), 77) << x << "," << y;
    }
}

TEST_F(SalienceImage, UnchangedViewsAreNotRenderedAgain)
{
    standin::FakeStoreFactory fakes(&Storage::registerFactory);
    AudioTrack* audio = addAudio("tone", 440);
    SalienceVisualisation* image = nullptr;
    addMidiRow(&image);
    image->showInput(audio->getAudioDataTrack());
    standin::FakeStore* store = fakeStoreOf(audio);

    store->renders.clear();
    const int before = image->getRenderCount();
    drawAlone(image, 0.0, 1.0, 300, 100, 48, 76);
    drawAlone(image, 0.0, 1.0, 300, 100, 48, 76);
    EXPECT_EQ(store->renders.size(), 1u);
    // New rows arrived.
    store->version = 2;
    drawAlone(image, 0.0, 1.0, 300, 100, 48, 76);
    EXPECT_EQ(store->renders.size(), 2u);
    // Another span, size or note range.
    drawAlone(image, 0.5, 1.0, 300, 100, 48, 76);
    drawAlone(image, 0.5, 1.0, 300, 90, 48, 76);
    drawAlone(image, 0.5, 1.0, 300, 90, 48, 80);
    EXPECT_EQ(store->renders.size(), 5u);
    EXPECT_EQ(image->getRenderCount() - before, 5);
}

TEST_F(SalienceImage, AHiddenOrInputlessImageDrawsNothing)
{
    standin::FakeStoreFactory fakes(&Storage::registerFactory);
    AudioTrack* audio = addAudio("tone", 440);
    SalienceVisualisation* image = nullptr;
    standin::MidiRow* row = addMidiRow(&image);

    wxBitmap bitmap(50, 40, 24);
    wxMemoryDC dc(bitmap);
    PaintInfo info;
    info.dc = &dc;
    info.width = 50;
    info.height = 40;
    info.spanStart = 0.0;
    info.spanEnd = 1.0;
    info.highNote = 76;
    info.lowNote = 48;
    info.hasNoteRange = true;
    // Hidden, no input.
    EXPECT_FALSE(image->drawImage(info));
    // Hidden with an input.
    image->showInput(audio->getAudioDataTrack());
    image->hide();
    EXPECT_FALSE(image->isVisible());
    EXPECT_FALSE(row->isBackgroundShown());
    EXPECT_FALSE(image->drawImage(info));
    // Shown but the paint has no pixels.
    image->show();
    info.width = 0;
    EXPECT_FALSE(image->drawImage(info));
    info.width = 50;
    EXPECT_TRUE(image->drawImage(info));
    // Shown, its input's audio track removed: the image hides and forgets it.
    project()->removeTrack(audio);
    EXPECT_FALSE(image->isVisible());
    EXPECT_EQ(image->getInput(), nullptr);
    EXPECT_FALSE(image->drawImage(info));
    dc.SelectObject(wxNullBitmap);
    audio->Destroy();
}

TEST_F(SalienceImage, SlidersReachTheStoreOncePerChange)
{
    standin::FakeStoreFactory fakes(&Storage::registerFactory);
    AudioTrack* audio = addAudio("tone", 440);
    SalienceVisualisation* image = nullptr;
    addMidiRow(&image);
    wxSlider* gain = image->getGainSlider();
    wxSlider* neg = image->getNegWeightSlider();
    ASSERT_TRUE(gain && neg);
    EXPECT_EQ(gain->GetValue(), 45);
    EXPECT_EQ(neg->GetValue(), 33);

    // Before an input is chosen the sliders reach nothing and break nothing.
    sendScroll(gain, wxEVT_SCROLL_CHANGED, 20);
    EXPECT_FALSE(log.hasErrors());

    image->showInput(audio->getAudioDataTrack());
    standin::FakeStore* store = fakeStoreOf(audio);
    log.clear();
    // A released thumb sends its release and then scroll-changed: one change.
    sendScroll(gain, wxEVT_SCROLL_THUMBRELEASE, 0);
    sendScroll(gain, wxEVT_SCROLL_CHANGED, 0);
    sendScroll(gain, wxEVT_SCROLL_CHANGED, 100);
    EXPECT_EQ(store->gains, (std::vector<double>{1.0, 3.0}));
    std::vector<std::string> messages;
    for (const CapturingLog::Entry& entry : log.entries())
        if (entry.level == wxLOG_Message)
            messages.push_back(entry.text);
    EXPECT_EQ(messages, (std::vector<std::string>{"1", "3"}));
    sendScroll(neg, wxEVT_SCROLL_CHANGED, 100);
    sendScroll(neg, wxEVT_SCROLL_CHANGED, 0);
    EXPECT_EQ(store->negWeights, (std::vector<double>{-1.0, 0.0}));
    // Informational only: nothing pops up.
    EXPECT_FALSE(log.contains("", wxLOG_Warning));
}

TEST_F(SalienceImage, InputChoiceByNumberOfAudioTracks)
{
    standin::FakeStoreFactory fakes(&Storage::registerFactory);
    SalienceVisualisation* image = nullptr;
    standin::MidiRow* row = addMidiRow(&image);

    // None: the mark goes back to "Hide", nothing else changes.
    {
        guitest::ModalAnswer answer([](wxDialog*) { return wxID_CANCEL; });
        image->getMenu()->Check(SalienceVisualisation::ID_ShowSelectInput, true);
        guitest::sendMenuCommand(row, SalienceVisualisation::ID_ShowSelectInput);
        EXPECT_EQ(answer.count(), 0);
        EXPECT_TRUE(image->getMenu()->IsChecked(SalienceVisualisation::ID_Hide));
        EXPECT_FALSE(image->isVisible());
        EXPECT_EQ(image->getInput(), nullptr);
    }
    // One: taken at once, no dialog.
    AudioTrack* first = addAudio("first", 220);
    {
        guitest::ModalAnswer answer([](wxDialog*) { return wxID_CANCEL; });
        guitest::sendMenuCommand(row, SalienceVisualisation::ID_ShowSelectInput);
        EXPECT_EQ(answer.count(), 0);
        EXPECT_EQ(image->getInput(), first->getAudioDataTrack());
        EXPECT_TRUE(image->isVisible());
        EXPECT_TRUE(image->getMenu()->IsChecked(SalienceVisualisation::ID_ShowSelectInput));
    }
    AudioTrack* second = addAudio("second", 330);
    AudioTrack* third = addAudio("third", 440);
    // Several: the chooser; a choice, Cancel and the close box.
    {
        guitest::ModalAnswer answer([](wxDialog*) { return 2; });
        guitest::sendMenuCommand(row, SalienceVisualisation::ID_ShowSelectInput);
        ASSERT_EQ(answer.count(), 1);
        EXPECT_EQ(answer.seen()[0], "Select input audio track");
        EXPECT_EQ(image->getInput(), third->getAudioDataTrack());
    }
    {
        guitest::ModalAnswer answer([](wxDialog*) { return -1; });
        guitest::sendMenuCommand(row, SalienceVisualisation::ID_ShowSelectInput);
        EXPECT_EQ(image->getInput(), first->getAudioDataTrack());
    }
    image->showInput(second->getAudioDataTrack());
    {
        guitest::ModalAnswer answer([](wxDialog* dialog) {
            guitest::closeByTitleBar(dialog);
            return guitest::ModalAnswer::KeepRunning;
        });
        guitest::sendMenuCommand(row, SalienceVisualisation::ID_ShowSelectInput);
        EXPECT_EQ(image->getInput(), first->getAudioDataTrack());
    }
    // "Hide" from the menu.
    guitest::sendMenuCommand(row, SalienceVisualisation::ID_Hide);
    EXPECT_FALSE(image->isVisible());
    EXPECT_FALSE(row->isBackgroundShown());
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(SalienceImage, OnATrackWithoutNotesItIsInert)
{
    standin::FakeStoreFactory fakes(&Storage::registerFactory);
    AudioTrack* audio = addAudio("tone", 440);
    auto* image = new SalienceVisualisation(audio);
    audio->addVisualisation(image, true);
    guitest::sendMenuCommand(audio, SalienceVisualisation::ID_ShowSelectInput);
    EXPECT_FALSE(image->isVisible());
    EXPECT_EQ(image->getInput(), nullptr);
    // Even when shown by hand it draws nothing there.
    image->showInput(audio->getAudioDataTrack());
    paint(audio, 0.0, 1.0, 200, 80);
    EXPECT_TRUE(fakeStoreOf(audio)->renders.empty());
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(SalienceImage, DeletingTheImageTakesItsControlsAndMenuOut)
{
    SalienceVisualisation* image = nullptr;
    standin::MidiRow* row = addMidiRow(&image);
    const wxSizer* group = image->getControlGroup();
    EXPECT_TRUE(row->getLabel()->holdsControl(group));
    const size_t entries = row->getContextMenu()->GetMenuItemCount();
    const int sliderId = image->getGainSlider()->GetId();
    row->releaseVisualisation(image);
    EXPECT_EQ(row->getContextMenu()->GetMenuItemCount(), entries - 1);
    delete image;
    EXPECT_FALSE(row->getLabel()->holdsControl(group));
    EXPECT_EQ(wxWindow::FindWindowById(sliderId, frame), nullptr);
    // The menu command no longer reaches anything.
    guitest::sendMenuCommand(row, SalienceVisualisation::ID_ShowSelectInput);
}

TEST_F(SalienceImage, SavedAfterStartUpTheImageComesBackAndComputesAgain)
{
    // The start-up path: a recording, then the MIDI track with its image,
    // which takes the only recording as its input; a second image never shown.
    AudioTrack* audio = addAudio("tone", 440);
    ASSERT_NE(audio, nullptr);
    auto* midi = dynamic_cast<MidiTrack*>(frame->addAnalysisMidiTrack());
    ASSERT_NE(midi, nullptr);
    guitest::pump();
    midi->addVisualisation(new SalienceVisualisation(midi), true);
    ASSERT_TRUE(frame->saveProject(file("image.qvt"))) << log.errorsText();

    const std::vector<std::string> saved = lines(readFile(file("image.qvt")));
    const std::vector<std::string> shown = words(saved[findRecord(saved, "Saliance2Visualisation", 0)]);
    const std::vector<std::string> fresh = words(saved[findRecord(saved, "Saliance2Visualisation", 1)]);
    // Token, id, track, input, visible, 44100, 0, 1.
    ASSERT_EQ(fresh.size(), 8u);
    EXPECT_EQ(fresh[3], "-1");
    EXPECT_EQ(fresh[4], "false");
    EXPECT_EQ(std::vector<std::string>(fresh.begin() + 5, fresh.end()), (std::vector<std::string>{"44100", "0", "1"}));
    EXPECT_NE(shown[3], "-1");
    EXPECT_EQ(shown[4], "true");

    frame->closeProject();
    ASSERT_TRUE(frame->loadProject(file("image.qvt"))) << log.errorsText();
    MidiTrack* loadedMidi = nullptr;
    AudioTrack* loadedAudio = nullptr;
    for (const TrackRow& row : frame->getTrackRows()) {
        if (auto* m = dynamic_cast<MidiTrack*>(row.track))
            loadedMidi = m;
        if (auto* a = dynamic_cast<AudioTrack*>(row.track))
            loadedAudio = a;
    }
    ASSERT_TRUE(loadedMidi && loadedAudio);
    std::vector<SalienceVisualisation*> images;
    for (Visualisation* v : loadedMidi->getVisualisations())
        if (auto* image = dynamic_cast<SalienceVisualisation*>(v))
            images.push_back(image);
    ASSERT_EQ(images.size(), 2u);
    // Back on top of the same input, under the notes.
    SalienceVisualisation* image = images[0];
    EXPECT_EQ(loadedMidi->getVisualisations().front(), image);
    EXPECT_EQ(image->getInput(), loadedAudio->getAudioDataTrack());
    EXPECT_TRUE(image->isVisible());
    EXPECT_TRUE(loadedMidi->isBackgroundShown());
    EXPECT_TRUE(image->getMenu()->IsChecked(SalienceVisualisation::ID_ShowSelectInput));
    EXPECT_TRUE(image->areControlsPlaced());
    EXPECT_EQ(image->getGainSlider()->GetValue(), 45);
    EXPECT_EQ(images[1]->getInput(), nullptr);
    EXPECT_FALSE(images[1]->isVisible());
    EXPECT_TRUE(images[1]->getMenu()->IsChecked(SalienceVisualisation::ID_Hide));
    EXPECT_TRUE(images[1]->areControlsPlaced());

    // Nothing of the store was saved: a new one, which the first draw starts.
    auto* store = dynamic_cast<Storage*>(loadedAudio->getAudioDataTrack()->getStorage());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->getRunCount(), 0);
    bool drew = false;
    drawAlone(image, 0.0, 1.0, 200, 100, 48, 76, &drew);
    EXPECT_TRUE(drew);
    EXPECT_EQ(store->getRunCount(), 1);
    for (int i = 0; i < 12000 && !store->isFinished(); ++i) {
        guitest::pump();
        wxMilliSleep(5);
    }
    EXPECT_TRUE(store->isFinished());

    // Saving again writes the same file.
    ASSERT_TRUE(frame->saveProject(file("again.qvt")));
    EXPECT_EQ(readFile(file("again.qvt")), readFile(file("image.qvt")));
}

TEST_F(SalienceImage, DamagedRecordsAreRefused)
{
    AudioTrack* audio = addAudio("tone", 440);
    auto* image = new SalienceVisualisation(audio);
    audio->addVisualisation(image, true);
    image->showInput(audio->getAudioDataTrack());
    ASSERT_TRUE(frame->saveProject(file("good.qvt")));
    const std::vector<std::string> saved = lines(readFile(file("good.qvt")));
    const size_t at = findRecord(saved, "Saliance2Visualisation");
    const std::vector<std::string> record = words(saved[at]);
    // The project's own id (0) is no track and no audio data.
    struct Case {
        const char* what;
        size_t field;
        const char* value;
    };
    for (const Case& c : {Case{"no track", 2, "-1"}, Case{"track is not a track", 2, "0"},
                          Case{"input is not audio data", 3, "0"}}) {
        std::vector<std::string> damaged = record;
        damaged[c.field] = c.value;
        writeFile(file("bad.qvt"), withRecord(saved, at, damaged));
        frame->closeProject();
        log.clear();
        EXPECT_FALSE(frame->loadProject(file("bad.qvt"))) << c.what;
        EXPECT_TRUE(log.hasErrors()) << c.what;
        EXPECT_EQ(frame->getProject(), nullptr) << c.what;
    }
    // Cut short.
    std::vector<std::string> shortRecord(record.begin(), record.begin() + 5);
    writeFile(file("bad.qvt"), withRecord(saved, at, shortRecord));
    log.clear();
    EXPECT_FALSE(frame->loadProject(file("bad.qvt")));
    frame->newProject();
}

TEST_F(SalienceImage, A440HzToneLightsNoteSixtyNinesRow)
{
    // The real store: notes 57..81 over 250 rows (10 per note), so note 69's
    // row is rows 120..129 from the top.
    AudioTrack* audio = addAudio("a440", 440);
    ASSERT_NE(audio, nullptr);
    SalienceVisualisation* image = nullptr;
    standin::MidiRow* row = addMidiRow(&image);
    row->setNoteRange(57, 81);
    image->showInput(audio->getAudioDataTrack());
    auto* store = dynamic_cast<Storage*>(audio->getAudioDataTrack()->getStorage());
    ASSERT_NE(store, nullptr);
    drawAlone(image, 0.0, 1.0, 100, 250, 57, 81);
    for (int i = 0; i < 12000 && !store->isFinished(); ++i) {
        guitest::pump();
        wxMilliSleep(5);
    }
    ASSERT_TRUE(store->isFinished());
    const wxImage picture = drawAlone(image, 0.0, 1.0, 100, 250, 57, 81);

    // Row brightness summed over the middle columns (the tone's frames).
    std::vector<long> rowSum(250, 0);
    for (int y = 0; y < 250; ++y)
        for (int x = 20; x < 80; ++x)
            rowSum[y] += picture.GetRed(x, y) + picture.GetGreen(x, y) + picture.GetBlue(x, y);
    const int brightest = static_cast<int>(std::max_element(rowSum.begin(), rowSum.end()) - rowSum.begin());
    // The row's frequency, as render derives it, is within a note of 440 Hz.
    const double rowNote = 81.5 - (brightest + 0.5) / 10.0;
    EXPECT_NEAR(rowNote, 69.0, 0.5) << "brightest row " << brightest;
    EXPECT_GT(rowSum[brightest], 0);
}
