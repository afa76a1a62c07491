// Real project files through the real readers: projects saved by the program
// (audio rows, rulers synchronised through their links, a meter, MIDI rows, a
// drum track with drum strips, band-accent views, two rulers each over an
// audio row and a MIDI row that carries every kind of view), kept in
// tests/corpus with their sample files, opened as they are and in many damaged
// forms. The model's fuzzer reads the same files with stand-ins for the
// windows; this replay reaches the records of the track windows, their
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
#include "tracks/TrackLabel.h"
#include "tracks/tests/ViewTestSupport.h"
#include "visualisations/BandAccents.h"
#include "visualisations/Drumtrans.h"
#include "visualisations/MeterGrid.h"
#include "visualisations/NoteGrid.h"
#include "visualisations/SalienceVisualisation.h"
#include "visualisations/YinVis.h"

#include <wx/button.h>
#include <wx/slider.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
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

// A damaged form of a project and the record its refusal must name.
struct RefusedForm {
    std::string what;
    std::string text;
    std::string named;
};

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

    // Each form is refused with an error naming its record, and leaves no
    // project and no rows behind.
    void expectRefused(const std::vector<RefusedForm>& forms)
    {
        for (const RefusedForm& form : forms) {
            SCOPED_TRACE(form.what);
            writeFile(file("damaged.qvt"), form.text);
            log.clear();
            EXPECT_FALSE(load(file("damaged.qvt")));
            EXPECT_TRUE(log.contains(form.named, wxLOG_Error)) << log.errorsText();
            EXPECT_EQ(frame->getProject(), nullptr);
            EXPECT_TRUE(frame->getTrackRows().empty());
        }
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

    // Two rulers, each with an audio row and a MIDI row under it; each MIDI
    // row carries every kind of view: its editor, note and meter grids, the
    // salience image of an audio row, the live pitch view, a band-accent view
    // and a drum strip. Records naming another row's objects meet here.
    frame->closeProject();
    frame->newProject();
    AudioTrack* firstTake = importTake("first", 300);
    auto* lead = dynamic_cast<MidiTrack*>(project()->addMidiTrack(nullptr, "Lead"));
    project()->addRulerTrack();
    AudioTrack* secondTake = importTake("second", 200);
    auto* bass = dynamic_cast<MidiTrack*>(project()->addMidiTrack(nullptr, "Bass"));
    ASSERT_TRUE(firstTake && secondTake && lead && bass);
    setMeter();
    const int riff = lead->getMidiDataTrack()->addEmptySegment(0.5, 1.0);
    lead->getMidiDataTrack()->addNote(riff, 0.5, 0.25, 64, 90, false);
    lead->getMidiDataTrack()->linkSegment(riff, 2.0);
    project()->updateLength();   // as the editor does after an edit
    const auto everyView = [&](MidiTrack* row, AudioTrack* input, int key) {
        auto* image = dynamic_cast<SalienceVisualisation*>(AddableVisualisations::addTo(*row, "FundaVis"));
        ASSERT_NE(image, nullptr);
        image->showInput(input->getAudioDataTrack());
        ASSERT_NE(AddableVisualisations::addTo(*row, "Yinvis"), nullptr);
        ASSERT_NE(AddableVisualisations::addTo(*row, "Band accents"), nullptr);
        row->insertDrumStrip(new Drumtrans(row, key));
        row->showMeterGrids();
    };
    everyView(lead, firstTake, 38);
    everyView(bass, secondTake, 36);
    guitest::pump();
    write("every_view_kind.qvt");
}

// The project text that the first save after opening it must write: a row
// stored lower than its panel needs has grown to that height on load; every
// other height, and every other item, is as it was read. A row is found by
// its name, which its record holds as a byte count and the bytes.
static std::string withRowsGrownToTheirPanels(const std::string& text, const MainFrame& frame)
{
    std::string out;
    for (const std::string& line : lines(text)) {
        std::vector<std::string> fields = words(line);
        if (fields.size() < 3 || (fields[0] != "AudioTrack" && fields[0] != "MidiTrack")) {
            out += line + "\n";
            continue;
        }
        // "token id length name label editor ruler collapsed height ..."
        const std::size_t nameStart = fields[0].size() + fields[1].size() + fields[2].size() + 3;
        const std::string name = line.substr(nameStart, std::stoul(fields[2]));
        std::vector<std::string> after = words(line.substr(nameStart + name.size()));
        const TrackRow* row = nullptr;
        for (const TrackRow& candidate : frame.getTrackRows())
            if (candidate.track->getName() == name)
                row = &candidate;
        if (!row || after.size() < 5) {
            ADD_FAILURE() << "no row for " << line;
        } else if (!row->track->isCollapsed()) {
            after[4] = std::to_string(std::max(std::stoi(after[4]), row->label->neededHeight()));
        }
        out += line.substr(0, nameStart + name.size()) + " " + join(after) + "\n";
    }
    return out;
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
        // Synchronised rulers keep their links. The first save may differ
        // from the corpus only in the height of a row stored lower than its
        // panel needs; the second, after opening the first, not at all.
        ASSERT_TRUE(frame->saveProject(file("first.qvt"))) << log.errorsText();
        const std::string first = readFile(file("first.qvt"));
        EXPECT_EQ(first, withRowsGrownToTheirPanels(readFile(path), *frame));
        ASSERT_TRUE(load(file("first.qvt"))) << log.errorsText();
        ASSERT_TRUE(frame->saveProject(file("second.qvt"))) << log.errorsText();
        EXPECT_EQ(readFile(file("second.qvt")), first);
    }
}

namespace {

// One test per corpus project, so that the test program's shards share the
// replay: each form costs a load with windows and a new sequencer.
class DamagedProjectReplay : public ProjectFileReplay, public ::testing::WithParamInterface<std::string> {};

std::vector<std::string> corpusProjectNames()
{
    std::vector<std::string> names;
    for (const fs::path& project : corpusProjects())
        names.push_back(project.filename().string());
    return names;
}

} // namespace

TEST_P(DamagedProjectReplay, DamagedFormsOpenOrAreRefused)
{
    const std::string project = GetParam();
    const std::string text = readFile(file(project));
    const std::vector<std::string> forms = damagedForms(text);
    // At most about 100 forms a project, spread evenly over all of them:
    // every form of every project would take minutes under the sanitizers,
    // and the model's fuzzer goes through these projects too.
    const std::size_t stride = (forms.size() + 99) / 100;
    int opened = 0;
    for (std::size_t i = 0; i < forms.size(); i += stride) {
        SCOPED_TRACE(project + " form " + std::to_string(i));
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
    // Some damage is harmless (a pan of 0 instead of 1): the replay must also
    // have gone through the paths after a good load.
    EXPECT_GT(opened, 0);
    frame->setProjectChanged(false);
    frame->closeProject();
}

INSTANTIATE_TEST_SUITE_P(Corpus, DamagedProjectReplay, ::testing::ValuesIn(corpusProjectNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param.substr(0, info.param.find('.'));
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                                 '_');
                             return name;
                         });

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

namespace {

// every_view_kind.qvt, its records as words, and edits of them.
class EveryViewKind {
public:
    explicit EveryViewKind(const std::string& text) : fileLines(lines(text))
    {
        for (const std::string& line : fileLines)
            records.push_back(words(line));
    }

    // The nth record of a token (as words), and its index.
    std::vector<std::string>& record(const std::string& token, int nth = 0)
    {
        return records[findRecord(fileLines, token, nth)];
    }
    std::string id(const std::string& token, int nth = 0) { return record(token, nth)[1]; }

    // The file with the records as they stand now, and extra records before
    // the closing one.
    std::string text(const std::vector<std::string>& extra = {}) const
    {
        std::string out;
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (i + 1 == records.size())
                for (const std::string& line : extra)
                    out += line + "\n";
            out += join(records[i]) + "\n";
        }
        return out;
    }

    // A track's visualisation list: the count, then the ids, ending the record.
    static std::vector<std::string> listOf(const std::vector<std::string>& track, std::size_t countAt)
    {
        return std::vector<std::string>(track.begin() + static_cast<long>(countAt) + 1, track.end());
    }
    static void setList(std::vector<std::string>& track, std::size_t countAt, const std::vector<std::string>& list)
    {
        track.resize(countAt);
        track.push_back(std::to_string(list.size()));
        track.insert(track.end(), list.begin(), list.end());
    }

    std::vector<std::string> fileLines;
    std::vector<std::vector<std::string>> records;
};

// Field positions: MIDI track "MidiTrack id 4 Lead label editor ruler
// collapsed height low high background count ...", audio track "AudioTrack
// id 7 first_L label editor ruler collapsed height count ...".
constexpr std::size_t midiListCount = 12;
constexpr std::size_t audioListCount = 9;

} // namespace

TEST_F(ProjectFileReplay, RecordsNamingAnotherRowsObjectsAreRefused)
{
    const std::string good = readFile(file("every_view_kind.qvt"));
    EveryViewKind base(good);
    const std::string lead = base.id("MidiTrack", 0);
    const std::string bass = base.id("MidiTrack", 1);
    const std::string firstTake = base.id("AudioTrack", 0);
    const std::string secondTake = base.id("AudioTrack", 1);
    ASSERT_EQ(base.record("MidiTrack", 0)[3], "Lead");

    std::vector<RefusedForm> cases;
    // Each kind of view on the first MIDI row naming the second as its track.
    for (const char* token : {"MidiTrackEditor", "NoteGrid", "MeterGrid", "YinVis", "BandAccents", "Drumtrans",
                              "Saliance2Visualisation"}) {
        EveryViewKind crossed(good);
        std::vector<std::string>& view = crossed.record(token, 0);
        ASSERT_EQ(view[2], lead) << token;
        view[2] = bass;
        cases.push_back({std::string(token) + " naming the other MIDI row", crossed.text(),
                         "\"" + std::string(token) + "\" record " + view[1]});
    }
    // A record naming another row's object through a field.
    const struct {
        const char* what;
        const char* token;
        std::size_t field;
        std::string value;
    } fields[] = {
        {"a MIDI panel naming the other MIDI row", "MidiTrackLabel", 2, bass},
        {"a MIDI panel controlling the other row's data", "MidiTrackLabel", 3, base.record("MidiTrackLabel", 1)[3]},
        {"an audio panel naming the other audio row", "AudioTrackLabel", 2, secondTake},
        {"an audio panel controlling the other row's data", "AudioTrackLabel", 3, base.record("AudioTrackLabel", 1)[3]},
        {"an audio editor naming the other audio row", "AudioTrackEditor", 2, secondTake},
        {"a ruler naming a MIDI row as its ruler track", "RulerVis", 2, lead},
        {"a ruler panel switching the other ruler", "RulerTrackLabel", 3, base.id("RulerVis", 1)},
        {"a ruler track showing the other ruler", "RulerTrack", 6, base.id("RulerVis", 1)},
    };
    for (const auto& f : fields) {
        EveryViewKind crossed(good);
        crossed.record(f.token)[f.field] = f.value;
        cases.push_back({f.what, crossed.text(), "\"" + std::string(f.token) + "\" record " + crossed.id(f.token)});
    }
    {
        // The first ruler listing, among its users, a row of the second ruler.
        EveryViewKind crossed(good);
        std::vector<std::string>& ruler = crossed.record("RulerVis", 0);
        ASSERT_EQ(ruler[6] + " " + ruler[7], firstTake + " " + lead);
        ruler[7] = bass;
        cases.push_back({"a ruler listing the other ruler's row", crossed.text(), "\"RulerVis\" record " + ruler[1]});
    }
    {
        // The second MIDI row's list holding the first one's note grid too.
        EveryViewKind crossed(good);
        std::vector<std::string>& track = crossed.record("MidiTrack", 1);
        std::vector<std::string> list = EveryViewKind::listOf(track, midiListCount);
        list.push_back(crossed.id("NoteGrid", 0));
        EveryViewKind::setList(track, midiListCount, list);
        cases.push_back({"a note grid in two rows' lists", crossed.text(), "\"MidiTrack\" record " + bass});
    }
    {
        EveryViewKind crossed(good);
        std::vector<std::string>& track = crossed.record("MidiTrack", 0);
        std::vector<std::string> list = EveryViewKind::listOf(track, midiListCount);
        list.push_back(crossed.id("NoteGrid", 0));
        EveryViewKind::setList(track, midiListCount, list);
        cases.push_back({"a note grid twice in one list", crossed.text(), "\"MidiTrack\" record " + lead});
    }
    {
        // The live pitch view moved, whole, onto the audio row: it is not
        // offered there.
        EveryViewKind crossed(good);
        const std::string pitch = crossed.id("YinVis", 0);
        std::vector<std::string>& from = crossed.record("MidiTrack", 0);
        std::vector<std::string> list = EveryViewKind::listOf(from, midiListCount);
        list.erase(std::find(list.begin(), list.end(), pitch));
        EveryViewKind::setList(from, midiListCount, list);
        std::vector<std::string>& to = crossed.record("AudioTrack", 0);
        std::vector<std::string> audioList = EveryViewKind::listOf(to, audioListCount);
        audioList.push_back(pitch);
        EveryViewKind::setList(to, audioListCount, audioList);
        crossed.record("YinVis", 0)[2] = firstTake;
        cases.push_back({"a live pitch view on an audio row", crossed.text(), "\"YinVis\" record " + pitch});
    }
    {
        // Two placements of the linked segment with one id:
        // "MidiDataTrack id next channel program volume mute count (segment start id selected)...".
        EveryViewKind crossed(good);
        std::vector<std::string>& data = crossed.record("MidiDataTrack", 0);
        ASSERT_EQ(data[7], "3");
        ASSERT_EQ(data[14], "1");
        data[18] = data[14];
        cases.push_back({"two placements with one id", crossed.text(), "\"MidiDataTrack\" record " + data[1]});
    }
    {
        // A salience image showing audio data no row holds.
        EveryViewKind crossed(good);
        const std::string orphan = std::to_string(crossed.records.size() - 1);
        crossed.record("Saliance2Visualisation", 0)[3] = orphan;
        cases.push_back({"a salience image showing data no row holds",
                         crossed.text({"AudioDataTrack " + orphan + " 0 0.8 0.5 false "}),
                         "\"AudioDataTrack\" record " + orphan});
    }

    expectRefused(cases);
    // The file the cases were made from opens.
    log.clear();
    EXPECT_TRUE(load(file("every_view_kind.qvt"))) << log.errorsText();
    frame->setProjectChanged(false);
    frame->closeProject();
}

TEST_F(ProjectFileReplay, ReferencesToIdsWithoutARecordAreRefused)
{
    // Each reference that may be none, naming an id past the file's records
    // or a negative one other than -1: the next save would drop the link.
    const std::string good = readFile(file("every_view_kind.qvt"));
    const struct {
        const char* token;
        std::size_t field;
    } references[] = {
        {"MidiTrackLabel", 3},           // its data
        {"AudioTrackLabel", 3},          // its data
        {"Saliance2Visualisation", 3},   // its input
        {"RulerVis", 3},                 // its sync partner
        {"RulerTrackLabel", 4},          // its sync partner
    };
    for (const auto& reference : references) {
        for (const char* id : {"99", "-2"}) {
            SCOPED_TRACE(std::string(reference.token) + " naming " + id);
            EveryViewKind dangling(good);
            std::vector<std::string>& record = dangling.record(reference.token, 1);
            record[reference.field] = id;
            writeFile(file("dangling.qvt"), dangling.text());
            log.clear();
            EXPECT_FALSE(load(file("dangling.qvt")));
            EXPECT_TRUE(log.contains("\"" + std::string(reference.token) + "\" record " + record[1], wxLOG_Error))
                << log.errorsText();
            EXPECT_TRUE(log.contains(std::string("is ") + id + ", an id that no record of the file has", wxLOG_Error))
                << log.errorsText();
            EXPECT_EQ(frame->getProject(), nullptr);
            EXPECT_TRUE(frame->getTrackRows().empty());
        }
    }
    // None is no damage: an image without an input opens, and so does what
    // it saves.
    EveryViewKind none(good);
    none.record("Saliance2Visualisation", 1)[3] = "-1";
    writeFile(file("none.qvt"), none.text());
    log.clear();
    ASSERT_TRUE(load(file("none.qvt"))) << log.errorsText();
    ASSERT_TRUE(frame->saveProject(file("saved.qvt"))) << log.errorsText();
    EXPECT_TRUE(load(file("saved.qvt"))) << log.errorsText();
    frame->setProjectChanged(false);
    frame->closeProject();
}

TEST_F(ProjectFileReplay, EveryViewOfTheRowLeftBehindOutlivesTheDeletedRows)
{
    ASSERT_TRUE(load(file("every_view_kind.qvt"))) << log.errorsText();
    MidiTrack* lead = nullptr;
    std::vector<Track*> deleted;
    for (const auto& row : frame->getTrackRows()) {
        const std::string name = row.track->getName();
        if (name == "Lead")
            lead = dynamic_cast<MidiTrack*>(row.track);
        else if (name == "Bass" || name == "first_L")   // the other MIDI row, and the lead's salience input
            deleted.push_back(dynamic_cast<Track*>(row.track));
    }
    ASSERT_NE(lead, nullptr);
    ASSERT_EQ(deleted.size(), 2u);
    for (Track* track : deleted) {
        wxCommandEvent remove(wxEVT_MENU, Track::ID_DeleteTrack);
        track->GetEventHandler()->ProcessEvent(remove);
        guitest::pump();
    }
    ASSERT_EQ(frame->getTrackRows().size(), 4u);

    // Every view of the remaining row hides, shows and draws.
    const std::vector<int> hide{Drumtrans::ID_Hide, BandAccents::ID_Hide, YinVis::ID_Hide,
                                MeterGrid::ID_Hide, NoteGrid::ID_Hide, SalienceVisualisation::ID_Hide};
    const std::vector<int> show{Drumtrans::ID_Show, BandAccents::ID_Show, YinVis::ID_Show, MeterGrid::ID_Show,
                                NoteGrid::ID_Show};
    for (int command : hide)
        guitest::sendMenuCommand(lead, command);
    for (int command : show)
        guitest::sendMenuCommand(lead, command);
    lead->SetClientSize(200, 120);
    renderTrack(lead);
    lead->Refresh();
    guitest::pump();

    ASSERT_TRUE(frame->saveProject(file("left.qvt"))) << log.errorsText();
    const std::string saved = readFile(file("left.qvt"));
    EXPECT_EQ(saved.find("Bass"), std::string::npos);
    ASSERT_TRUE(load(file("left.qvt"))) << log.errorsText();
    ASSERT_TRUE(frame->saveProject(file("again.qvt"))) << log.errorsText();
    EXPECT_EQ(readFile(file("again.qvt")), saved);
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
    frame->setProjectChanged(false);
    frame->closeProject();
}

TEST_F(ProjectFileReplay, RecordsWithItemsLeftOverAndChannelsAtAnotherRateAreRefused)
{
    const std::string good = readFile(file("every_view_kind.qvt"));
    const EveryViewKind base(good);
    std::vector<RefusedForm> cases;
    // One item more than its fields at the end of a record of every kind.
    for (std::size_t i = 0; i + 1 < base.records.size(); ++i) {
        EveryViewKind longer(good);
        std::vector<std::string>& record = longer.records[i];
        record.push_back("0");
        cases.push_back({"an item after the fields of " + record[0] + " " + record[1], longer.text(),
                         "\"" + record[0] + "\" record " + record[1]});
    }
    // "AudioLibObject id rate flag length name": a length shorter than the
    // name leaves the name's rest on the line.
    {
        EveryViewKind shorter(good);
        std::vector<std::string>& channel = shorter.record("AudioLibObject");
        ASSERT_EQ(channel[2] + " " + channel[4] + " " + channel[5], "44100 7 first_L");
        channel[4] = "5";
        cases.push_back({"a channel name longer than its length", shorter.text(), "\"AudioLibObject\" record " + channel[1]});
    }
    for (const char* rate : {"0", "1", "7", "19", "48000", "99999999", "2147483647"}) {
        EveryViewKind other(good);
        std::vector<std::string>& channel = other.record("AudioLibObject", 1);
        channel[2] = rate;
        cases.push_back({std::string("a channel at ") + rate + " Hz", other.text(),
                         "\"AudioLibObject\" record " + channel[1]});
    }

    expectRefused(cases);
}
