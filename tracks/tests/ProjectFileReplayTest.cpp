// Real project files through the real readers: projects saved by the program
// (audio rows, rulers synchronised through their links, a meter, MIDI rows, a
// drum track with drum strips, band-accent views), kept in tests/corpus with
// their sample files, opened as they are and in many damaged forms. The
// model's fuzzer reads the same files with stand-ins for
// the windows; this replay reaches the records of the track windows, their
// panels and the visualisations. Each form must open or be refused with an
// error, never crash or leak (the sanitizer builds), and what opens must save
// and open again to the same bytes.
//
// The corpus is made by the disabled test below: run the test program with
// --gtest_also_run_disabled_tests --gtest_filter='*WriteTheCorpus' and
// KORBELT_CORPUS_OUT set to a folder, then copy what it wrote.

#include "model/MeterResult.h"
#include "model/tests/AudioTestFiles.h"
#include "tracks/AudioTrack.h"
#include "tracks/AudioTrackLabel.h"
#include "tracks/AddableVisualisations.h"
#include "tracks/MidiTrack.h"
#include "model/MidiDataTrack.h"
#include "tracks/RulerTrackLabel.h"
#include "tracks/tests/ViewTestSupport.h"
#include "visualisations/BandAccents.h"
#include "visualisations/Drumtrans.h"

#include <wx/button.h>
#include <wx/slider.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace viewtest;

namespace {

namespace fs = std::filesystem;

fs::path corpusFolder()
{
    return fs::path(__FILE__).parent_path() / "corpus";
}

std::vector<fs::path> corpusProjects()
{
    std::vector<fs::path> projects;
    for (const auto& entry : fs::directory_iterator(corpusFolder()))
        if (entry.path().extension() == ".qvt")
            projects.push_back(entry.path());
    std::sort(projects.begin(), projects.end());
    return projects;
}

// Items a damaged file may hold where a valid one has another: references to
// nothing and to the project, counts too large and negative, numbers out of
// every range, words where numbers belong.
const char* const replacements[] = {"-1", "0", "1", "2", "7", "-5", "1e300", "nan", "2147483647", "-2147483648",
                                    "x", "true", "false", "0.5", "100", "101", "1e-300"};
constexpr std::size_t replacementCount = sizeof replacements / sizeof replacements[0];

// The damaged forms of a file: every record left out, every item replaced
// (one value each, chosen by position), and cuts at every line end and in the
// middle of every line. The project record's own items are left to the
// model's fuzzer: each form costs a load with windows.
std::vector<std::string> damagedForms(const std::string& text)
{
    const std::vector<std::string> fileLines = lines(text);
    std::vector<std::string> forms;
    std::size_t k = 0;
    for (std::size_t i = 0; i < fileLines.size(); ++i) {
        std::string without;
        for (std::size_t j = 0; j < fileLines.size(); ++j)
            if (j != i)
                without += fileLines[j] + "\n";
        forms.push_back(without);

        const std::vector<std::string> items = words(fileLines[i]);
        if (items.empty() || items[0] == "Project")
            continue;
        for (std::size_t item = 1; item < items.size(); ++item, ++k) {
            std::vector<std::string> changed = items;
            changed[item] = replacements[k % replacementCount];
            if (changed[item] == items[item])
                changed[item] = replacements[(k + 1) % replacementCount];
            forms.push_back(withRecord(fileLines, i, changed));
        }
    }
    std::size_t lineEnd = 0;
    for (const std::string& line : fileLines) {
        forms.push_back(text.substr(0, lineEnd + line.size() / 2));
        lineEnd += line.size() + 1;
        forms.push_back(text.substr(0, lineEnd));
    }
    return forms;
}

class ProjectFileReplay : public ViewTest {
protected:
    // The corpus in a folder of its own, so that saving writes no file of it.
    void SetUp() override
    {
        ViewTest::SetUp();
        for (const auto& entry : fs::directory_iterator(corpusFolder()))
            fs::copy_file(entry.path(), fs::path(std::string(file(entry.path().filename().string()).fn_str())));
    }

    bool load(const wxString& path)
    {
        frame->setProjectChanged(false);
        frame->closeProject();
        return frame->loadProject(path);
    }
};

} // namespace

TEST_F(ProjectFileReplay, DISABLED_WriteTheCorpus)
{
    const char* out = std::getenv("KORBELT_CORPUS_OUT");
    ASSERT_NE(out, nullptr) << "set KORBELT_CORPUS_OUT to the folder to write to";
    const auto write = [&](const std::string& name) {
        ASSERT_TRUE(frame->saveProject(wxFileName(out, name).GetFullPath())) << log.errorsText();
    };
    audiotest::TempDir dir;
    const auto importTake = [&](const std::string& name, std::int64_t frames) {
        const std::string path = dir.file(name + ".wav");
        audiotest::writeWav(path, 1, 44100, frames);
        auto* track = dynamic_cast<AudioTrack*>(frame->importAudio(path));
        EXPECT_NE(track, nullptr) << log.errorsText();
        return track;
    };

    // One ruler and one short audio row at its import settings.
    frame->closeProject();
    frame->newProject();
    importTake("plain", 300);
    write("plain_audio.qvt");

    // Two rulers, the second synchronised to the first, relative and
    // snapping; two audio rows with changed panels, one collapsed; a meter.
    frame->closeProject();
    frame->newProject();
    project()->addRulerTrack();
    ruler(1)->setSpan(2.5, 12.5);
    ruler(1)->setSnap(true);
    wxCommandEvent relative(wxEVT_MENU, RulerVis::ID_RelativeTime);
    rulerTrack(1)->GetEventHandler()->ProcessEvent(relative);
    auto* second = dynamic_cast<RulerTrackLabel*>(rulerTrack(1)->getLabel());
    ASSERT_NE(second, nullptr);
    second->synchronise(1);
    ASSERT_EQ(second->getSyncPartner(), ruler(0));
    AudioTrack* left = importTake("left", 400);
    AudioTrack* right = importTake("right", 200);
    ASSERT_TRUE(left && right);
    auto* panel = dynamic_cast<AudioTrackLabel*>(right->getLabel());
    ASSERT_NE(panel, nullptr);
    wxSlider* volume = panel->getVolumeSlider();
    volume->SetValue(35);
    wxScrollEvent moved(wxEVT_SCROLL_CHANGED, volume->GetId(), 35, wxHORIZONTAL);
    moved.SetEventObject(volume);
    volume->GetEventHandler()->ProcessEvent(moved);
    wxCommandEvent collapse(wxEVT_BUTTON, panel->getCollapseButton()->GetId());
    collapse.SetEventObject(panel->getCollapseButton());
    panel->getCollapseButton()->GetEventHandler()->ProcessEvent(collapse);
    ASSERT_TRUE(right->isCollapsed());
    const auto setMeter = [&] {
        auto* result = new MeterResult;
        result->bars = new std::vector<double>{0.5, 2.5};
        result->beats = new std::vector<double>{0.5, 1.0, 1.5, 2.0, 2.5};
        result->tatums = new std::vector<double>{0.75, 1.25};
        result->bandAccents = new std::vector<std::vector<double>*>;
        for (int band = 0; band < 37; ++band)
            result->bandAccents->push_back(new std::vector<double>(band == 36 ? 0 : 3, band / 10.0));
        project()->setMeter(result);
    };
    setMeter();
    write("rulers_audio_meter.qvt");

    // A MIDI row with notes in a placement linked twice, its range moved, its
    // panel changed and its meter grid shown; an annotation row, collapsed.
    frame->closeProject();
    frame->newProject();
    auto* midi = dynamic_cast<MidiTrack*>(project()->addMidiTrack(nullptr, "Melody"));
    ASSERT_NE(midi, nullptr);
    MidiDataTrack* data = midi->getMidiDataTrack();
    const int placement = data->addEmptySegment(0.5, 1.5);
    data->addNote(placement, 0.5, 0.25, 60, 100, false);
    data->addNote(placement, 1.0, 0.5, 67, 64, true);
    data->linkSegment(placement, 2.5);
    data->setChannel(3);
    data->setVolume(0.5f);
    midi->scrollNoteRange(72);
    midi->showMeterGrids();
    project()->createAnnotationTrack("verse", {0.5, 1.5});
    write("midi_rows.qvt");

    // The start-up path: a recording and the MIDI track whose salience image
    // shows it under the notes.
    frame->closeProject();
    frame->newProject();
    ASSERT_NE(importTake("startup", 500), nullptr);
    ASSERT_NE(frame->addAnalysisMidiTrack(), nullptr);
    guitest::pump();
    write("startup_salience.qvt");

    // An audio row showing the band accents of a meter, hidden.
    frame->closeProject();
    frame->newProject();
    AudioTrack* take = importTake("accents", 300);
    ASSERT_NE(take, nullptr);
    setMeter();
    auto* accents = new BandAccents(take);
    take->addVisualisation(accents, true);
    accents->setVisible(false);
    write("band_accents.qvt");

    // A drum track: two drum strips under the notes (the second hidden) and a
    // band-accent view, on channel 9, its range narrowed to the drums.
    frame->closeProject();
    frame->newProject();
    setMeter();
    auto* drums = dynamic_cast<MidiTrack*>(project()->addMidiTrack(nullptr, "Drums"));
    ASSERT_NE(drums, nullptr);
    auto* kick = new Drumtrans(drums, 36);
    drums->insertDrumStrip(kick);
    auto* hihat = new Drumtrans(drums, 42);
    drums->insertDrumStrip(hihat);
    hihat->setVisible(false);
    drums->addVisualisation(new BandAccents(drums), false);
    drums->showNoteRange(36, 42);
    drums->makeDrumTrack();
    write("drum_track.qvt");

    // A MIDI row with a live pitch view and a second meter grid, the view
    // moved under the grids.
    frame->closeProject();
    frame->newProject();
    auto* sung = dynamic_cast<MidiTrack*>(project()->addMidiTrack(nullptr, "Voice"));
    ASSERT_NE(sung, nullptr);
    ASSERT_NE(AddableVisualisations::addTo(*sung, "Yinvis"), nullptr);
    ASSERT_NE(AddableVisualisations::addTo(*sung, "Meter Grid"), nullptr);
    std::vector<Visualisation*> order = sung->getVisualisations();
    std::swap(order[1], order[3]);
    sung->setVisualisations(order);
    write("pitch_view.qvt");
}

TEST_F(ProjectFileReplay, RealProjectsOpenAndSaveTheSameBytes)
{
    const std::vector<fs::path> projects = corpusProjects();
    ASSERT_GE(projects.size(), 3u);
    for (const fs::path& project : projects) {
        SCOPED_TRACE(project.filename().string());
        const wxString path = file(project.filename().string());
        ASSERT_TRUE(load(path)) << log.errorsText();
        EXPECT_FALSE(log.hasErrors()) << log.errorsText();
        // The first save may differ from the corpus only where a ruler had a
        // sync partner: it is dropped at the first refill of its (hidden)
        // choice after a load. A project without one is saved as it was read.
        ASSERT_TRUE(frame->saveProject(file("first.qvt"))) << log.errorsText();
        if (project.filename() == "plain_audio.qvt") {
            EXPECT_EQ(readFile(file("first.qvt")), readFile(path));
        }
        ASSERT_TRUE(load(file("first.qvt"))) << log.errorsText();
        ASSERT_TRUE(frame->saveProject(file("second.qvt"))) << log.errorsText();
        EXPECT_EQ(readFile(file("second.qvt")), readFile(file("first.qvt")));
    }
}

TEST_F(ProjectFileReplay, DamagedRealProjectsOpenOrAreRefused)
{
    for (const fs::path& project : corpusProjects()) {
        const std::string text = readFile(file(project.filename().string()));
        const std::vector<std::string> forms = damagedForms(text);
        // At most about 100 forms a project, spread evenly over all of them:
        // every form of every project would take minutes under the
        // sanitizers, and the model's fuzzer goes through these projects too.
        const std::size_t stride = (forms.size() + 99) / 100;
        int opened = 0;
        for (std::size_t i = 0; i < forms.size(); i += stride) {
            SCOPED_TRACE(project.filename().string() + " form " + std::to_string(i));
            writeFile(file("damaged.qvt"), forms[i]);
            log.clear();
            if (!load(file("damaged.qvt"))) {
                EXPECT_TRUE(log.hasErrors()) << "refused without a word";
                EXPECT_EQ(frame->getProject(), nullptr);
                continue;
            }
            ++opened;
            // What opens saves, and what it saved opens to the same bytes.
            ASSERT_TRUE(frame->saveProject(file("first.qvt"))) << log.errorsText();
            const std::string first = readFile(file("first.qvt"));
            ASSERT_TRUE(load(file("first.qvt"))) << log.errorsText();
            ASSERT_TRUE(frame->saveProject(file("second.qvt"))) << log.errorsText();
            EXPECT_EQ(readFile(file("second.qvt")), first);
        }
        // Some damage is harmless (a pan of 0 instead of 1): the replay must
        // also have gone through the paths after a good load.
        EXPECT_GT(opened, 0) << project.filename().string();
    }
    frame->setProjectChanged(false);
    frame->closeProject();
}

TEST_F(ProjectFileReplay, ATrackTheProjectDoesNotListIsFreed)
{
    // plain_audio.qvt with its audio row left out of the project's track list,
    // the ruler's users and the closing record: the track, its panel, editor, data, segment
    // and channel are records nothing refers to. The load keeps the ruler row
    // and frees them through their own discard operations (the sanitizer
    // builds catch a leak or a double free).
    std::vector<std::string> fileLines = lines(readFile(file("plain_audio.qvt")));
    std::vector<std::string> project = words(fileLines.front());
    ASSERT_EQ(project[3] + " " + project[4] + " " + project[5], "2 1 4");
    project.erase(project.begin() + 5);
    project[3] = "1";
    fileLines.front() = join(project);
    ASSERT_EQ(fileLines.back(), "MainFrame 2 1 4 ");
    fileLines.back() = "MainFrame 1 1 ";
    // The ruler's user tracks: count, then the tracks.
    const std::size_t rulerLine = findRecord(fileLines, "RulerVis");
    std::vector<std::string> ruler = words(fileLines[rulerLine]);
    ASSERT_EQ(ruler[4] + " " + ruler[5] + " " + ruler[6], "2 1 4");
    ruler.erase(ruler.begin() + 6);
    ruler[4] = "1";
    fileLines[rulerLine] = join(ruler);
    std::string text;
    for (const std::string& line : fileLines)
        text += line + "\n";
    writeFile(file("unlisted.qvt"), text);

    ASSERT_TRUE(load(file("unlisted.qvt"))) << log.errorsText();
    ASSERT_EQ(frame->getTrackRows().size(), 1u);
    ASSERT_TRUE(frame->saveProject(file("saved.qvt"))) << log.errorsText();
    EXPECT_EQ(readFile(file("saved.qvt")).find("AudioTrack"), std::string::npos);
    frame->setProjectChanged(false);
    frame->closeProject();
}
