/*
 * Tests how a project keeps meter analysis results. It stores the bar, beat and tatum levels and
 * the band accent signals, and tells the host and the rows about them. It also reads one level
 * within a time window, builds a grid between neighbouring times of one level, and writes meter
 * files that are compared with golden files. Each test starts from the fixture's project with one
 * ruler track and reads logged messages through the capturing log.
 */
#include "model/tests/ProjectFixture.h"

#include "model/MeterResult.h"

namespace {

MeterResult* meterResult(std::vector<double> bars, std::vector<double> beats, std::vector<double> tatums,
                         int bands = 37)
{
    auto* result = new MeterResult;
    result->bars = new std::vector<double>(std::move(bars));
    result->beats = new std::vector<double>(std::move(beats));
    result->tatums = new std::vector<double>(std::move(tatums));
    result->bandAccents = new std::vector<std::vector<double>*>;
    for (int band = 0; band < bands; ++band)
        result->bandAccents->push_back(new std::vector<double>(band == 36 ? 0 : 2, 0.5));
    return result;
}

class ProjectMeterTest : public ProjectFixture {};

TEST_F(ProjectMeterTest, SetMeterStoresTheLevelsAndTellsTheViews)
{
    EXPECT_FALSE(project->hasMeter());
    project->addMidiTrack(nullptr, "Lead");
    // Only the first row is told that the meter changed, but both rows show meter grids; the log
    // counts 37 onsets, one per band signal.
    project->setMeter(meterResult({0, 2, 4}, {1, 2}, {0.5}));
    EXPECT_TRUE(project->hasMeter());
    EXPECT_EQ(1, host.meterReadyCalls);
    EXPECT_EQ(1, row(0)->onMeterChangedCalls);
    EXPECT_EQ(0, row(1)->onMeterChangedCalls);
    EXPECT_EQ(1, row(0)->showMeterGridsCalls);
    EXPECT_EQ(1, row(1)->showMeterGridsCalls);
    EXPECT_TRUE(log.contains("Meter analysis ready: tatums 1, beats = 2,  bars= 3, onsets = 37"));
}

TEST_F(ProjectMeterTest, GetMeterGivesTheTimesOfOneLevelInAClosedWindow)
{
    project->setMeter(meterResult({0, 2, 4}, {1, 2}, {0.5, 1.5}));
    project->generateGrid(MeterLevel::Beats, 3);
    // Both ends of the window count, so bars 2 and 4 lie within [2, 4]; a reversed window yields
    // nothing.
    EXPECT_EQ((std::vector<double>{2, 4}), project->getMeter(MeterLevel::Bars, 2, 4));
    EXPECT_TRUE(project->getMeter(MeterLevel::Bars, 4, 2).empty());
    EXPECT_EQ((std::vector<double>{1, 2}), project->getMeter(MeterLevel::Beats, 0, 10));
    EXPECT_EQ((std::vector<double>{1.5}), project->getMeter(MeterLevel::Tatums, 1, 10));
    // Three points between beats 1 and 2 split the gap into quarters: 1, 1.25, 1.5, 1.75, 2.
    EXPECT_EQ((std::vector<double>{1.0, 1.25, 1.5, 1.75, 2.0}), project->getMeter(MeterLevel::Grid, 0, 10));
    EXPECT_FALSE(log.hasErrors());
    // A level value outside the enum returns an empty list and logs an error, so the check for no
    // errors must come before this call.
    EXPECT_TRUE(project->getMeter(static_cast<MeterLevel>(3), 0, 10).empty());
    EXPECT_TRUE(log.contains("Project::getMeter failed - no requested meter level available.", wxLOG_Error));
}

TEST_F(ProjectMeterTest, GenerateGridFillsBetweenNeighboursOfOneLevel)
{
    project->setMeter(meterResult({0, 4}, {1, 2}, {}));
    // Zero points gives the level itself, an empty level gives an empty grid, and one point adds
    // the midpoint 2 between bars 0 and 4.
    project->generateGrid(MeterLevel::Bars, 0);
    EXPECT_EQ((std::vector<double>{0, 4}), project->getMeter(MeterLevel::Grid, 0, 10));
    project->generateGrid(MeterLevel::Tatums, 5);
    EXPECT_TRUE(project->getMeter(MeterLevel::Grid, 0, 10).empty());
    project->generateGrid(MeterLevel::Bars, 1);
    EXPECT_EQ((std::vector<double>{0, 2, 4}), project->getMeter(MeterLevel::Grid, 0, 10));
    // A new meter keeps the grid; a level without a source leaves it too.
    project->setMeter(meterResult({8}, {}, {}));
    project->generateGrid(MeterLevel::Grid, 1);
    EXPECT_TRUE(log.contains("generateGrid", wxLOG_Error));
    EXPECT_EQ((std::vector<double>{0, 2, 4}), project->getMeter(MeterLevel::Grid, 0, 10));
}

TEST_F(ProjectMeterTest, BandAccentsAreCopiedWithTheirFrameRate)
{
    std::vector<double> signal{9.0};
    // Each call returns the frame rate and replaces the signal with a copy of that band; an index
    // past the last band returns 0.0 instead.
    EXPECT_EQ(172.265625, project->getBandAccent(signal, 35));   // a new project: 36 empty signals
    EXPECT_TRUE(signal.empty());
    EXPECT_EQ(0.0, project->getBandAccent(signal, 36));
    project->setMeter(meterResult({1}, {1}, {1}));
    EXPECT_EQ(172.265625, project->getBandAccent(signal, 0));
    EXPECT_EQ((std::vector<double>{0.5, 0.5}), signal);
    EXPECT_EQ(172.265625, project->getBandAccent(signal, 36));
    EXPECT_TRUE(signal.empty());
    EXPECT_EQ(0.0, project->getBandAccent(signal, 37));
}

TEST_F(ProjectMeterTest, MeterFilesMatchTheGoldenFiles)
{
    TemporaryFolder folder;
    // These values must stay in step with the golden files, which are compared byte for byte.
    project->setMeter(meterResult({0.5, 1234.5678}, {0.5, 1, 1.5}, {0.5, 0.75, 1, 0.00001}));
    ASSERT_TRUE(project->writeMeterFile(folder.file("plain.met")));
    const std::string plain = readFile(folder.file("plain.met"));
    EXPECT_EQ(readFile(KORBELT_MODEL_TEST_DATA "/meter_without_grid.met"), plain);
    EXPECT_EQ(0, plain.rfind("3\n4\n", 0));
    EXPECT_EQ(4 + 4 + 3 + 2, std::count(plain.begin(), plain.end(), '\n'));
    EXPECT_EQ(std::string::npos, plain.find('\r'));

    // One point between beats 0.5, 1 and 1.5 gives five grid times, and the file gains six lines.
    project->generateGrid(MeterLevel::Beats, 1);
    ASSERT_TRUE(project->writeMeterFile(folder.file("grid.met")));
    const std::string grid = readFile(folder.file("grid.met"));
    EXPECT_EQ(readFile(KORBELT_MODEL_TEST_DATA "/meter_with_grid.met"), grid);
    EXPECT_EQ(5 + 4 + 3 + 2 + 5, std::count(grid.begin(), grid.end(), '\n'));
    // Writing leaves only the two meter files in the folder.
    EXPECT_EQ(2u, folder.entryCount());
}

TEST_F(ProjectMeterTest, AMeterFileThatCannotBeWrittenIsReported)
{
    // A write into a missing folder returns false and logs the path as an error.
    EXPECT_FALSE(project->writeMeterFile("/nonexistent-folder/x.met"));
    EXPECT_TRUE(log.contains("/nonexistent-folder/x.met", wxLOG_Error));
}

} // namespace
