// The salience stores inside a project: made by the import, stopped when the
// track or the project goes, made again when a saved project is reopened.

#include "analysis/Storage.h"

#include "model/Project.h"
#include "model/ProjectFile.h"
#include "model/Serialize.h"
#include "model/tests/AudioTestFiles.h"
#include "model/tests/FakeViews.h"
#include "testsupport/CapturingLog.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

// A named namespace: the unity build puts the test files into one source.
namespace storage_project_test {
namespace {

bool runToEnd(Storage& store)
{
    for (int i = 0; i < 120000 && store.isCalculating(); ++i) {
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        if (store.isCalculating())
            wxMilliSleep(2);
    }
    return !store.isCalculating();
}

// A project with one audio track imported from a mono WAV file of a harmonic
// tone, with the analysis engine's stores installed.
class StorageProject : public ::testing::Test {
protected:
    StorageProject()
    {
        Storage::registerFactory();
        project = std::make_unique<Project>();
        project->addRulerTrack();
        audiotest::writeWav(dir.file("tone.wav"), 1, 44100, seconds * 44100, [](int, std::int64_t f) {
            double x = 0.0;
            for (int h = 1; h <= 4; ++h)
                x += 0.1 * std::sin(2.0 * M_PI * h * 261.63 * f / 44100.0);
            return static_cast<std::int16_t>(std::lround(x * 32767.0));
        });
        row = project->importAudio(dir.file("tone.wav"));
    }

    ~StorageProject() override
    {
        closeProject();
        SalienceStore::setFactory(nullptr);
    }

    // As the main window closes a project: rows first, then the project.
    void closeProject()
    {
        host.owned.clear();
        project.reset();
        wxAppConsole::GetInstance()->ProcessPendingEvents();
    }

    Storage* store() const
    {
        return row ? dynamic_cast<Storage*>(row->getAudioDataTrack()->getStorage()) : nullptr;
    }

    void startRendering(Storage& s)
    {
        std::vector<std::uint8_t> rgb;
        s.render(0.0, 1.0, 100.0, 800.0, 16, 16, rgb);
        ASSERT_TRUE(s.isCalculating());
    }

    static constexpr int seconds = 12;
    CapturingLog log;
    audiotest::TempDir dir;
    FakeHost host;
    std::unique_ptr<Project> project;
    ProjectTrack* row = nullptr;
};

} // namespace

TEST_F(StorageProject, ClosingTheProjectDuringACalculationStopsTheWorker)
{
    ASSERT_NE(store(), nullptr);
    startRendering(*store());
    wxMilliSleep(5);
    closeProject();
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(StorageProject, DeletingTheAudioTrackDuringACalculationStopsTheWorker)
{
    ASSERT_NE(store(), nullptr);
    startRendering(*store());
    project->removeTrack(row);
    const auto owner = std::find_if(host.owned.begin(), host.owned.end(),
                                    [&](const std::unique_ptr<FakeTrack>& t) { return t.get() == row; });
    ASSERT_NE(owner, host.owned.end());
    host.owned.erase(owner);
    row = nullptr;
    wxAppConsole::GetInstance()->ProcessPendingEvents();
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(StorageProject, AReopenedProjectComputesItsImageAgain)
{
    ASSERT_NE(store(), nullptr);
    startRendering(*store());
    ASSERT_TRUE(runToEnd(*store()));
    const std::vector<double> computed = store()->copyMatrix();
    ASSERT_FALSE(computed.empty());

    std::string error;
    ASSERT_TRUE(saveProjectFile(dir.file("p.qvt"), *project, host.rows, error)) << error;
    closeProject();
    row = nullptr;

    registerFakeViewFactories();
    std::vector<ProjectTrack*> rows;
    Project* loaded = loadProjectFile(dir.file("p.qvt"), rows, error);
    ASSERT_NE(loaded, nullptr) << error;
    loaded->afterLoad();
    for (ProjectTrack* r : rows)
        if (r->kind() == TrackKind::Audio)
            row = r;
    ASSERT_NE(row, nullptr);
    Storage* reopened = store();
    ASSERT_NE(reopened, nullptr) << "afterLoad made the store";
    EXPECT_FALSE(reopened->isCalculating());
    EXPECT_EQ(reopened->getFrameCount(), 0) << "nothing of a store was saved";

    startRendering(*reopened);
    ASSERT_TRUE(runToEnd(*reopened));
    EXPECT_TRUE(reopened->copyMatrix() == computed);

    // Closing the reopened project while a recalculation runs is clean too.
    reopened->setGain(2.0);
    ASSERT_TRUE(reopened->isCalculating());
    row = nullptr;
    Serialize::discardLoadedObjects();
    wxAppConsole::GetInstance()->ProcessPendingEvents();
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

} // namespace storage_project_test
