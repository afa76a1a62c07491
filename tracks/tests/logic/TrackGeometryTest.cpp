/*
 * Checks the window-free helpers behind a track's pointer and panel: the auto-scroll step when the
 * pointer nears a track's edges, pointer-to-time conversion, which label groups fit a panel height
 * and how the sync-partner list is refilled. Each helper is a free function, so the tests only
 * feed it numbers or names and compare the returned struct or vector.
 */
#include "tracks/PanelLayout.h"
#include "tracks/SyncChoices.h"
#include "tracks/TrackGeometry.h"

#include <gtest/gtest.h>

TEST(TrackGeometry, EdgeZonesScrollTheSpan)
{
    struct Case {
        const char* what;
        int x;
        int width;
        double start;
        bool scroll;
        double newStart;
        bool warp;
        int warpX;
    };
    // 100 pixels per second, 10 s span.
    const Case cases[] = {
        {"left zone", 3, 1000, 0.5, true, 0.38, true, 15},
        {"left zone stops at 0", 3, 1000, 0.05, true, 0.0, false, 0},
        {"right zone near the edge", 995, 1000, 0.0, true, 0.05, true, 985},
        {"right zone just inside", 986, 1000, 0.0, true, 0.14, true, 985},
        {"past the right edge never goes back", 1020, 1000, 2.0, true, 2.01, true, 985},
        {"middle", 500, 1000, 2.0, false, 2.0, false, 0},
        {"zone edges are outside", 15, 1000, 2.0, false, 2.0, false, 0},
    };
    // Every case spans 10 s at 100 px per second, so a scroll must move start and end together and
    // keep the 10 s length.
    for (const Case& c : cases) {
        AutoScrollStep step = autoScrollStep(c.x, c.width, c.start, c.start + 10.0, 100.0);
        EXPECT_EQ(step.scroll, c.scroll) << c.what;
        EXPECT_NEAR(step.start, c.newStart, 1e-12) << c.what;
        EXPECT_NEAR(step.end - step.start, 10.0, 1e-12) << c.what;
        EXPECT_EQ(step.warp, c.warp) << c.what;
        // The warp position is only checked when a warp is expected; otherwise it may hold
        // anything.
        if (c.warp) {
            EXPECT_EQ(step.warpX, c.warpX) << c.what;
        }
    }
    // No paint yet: no scale, no scroll.
    EXPECT_FALSE(autoScrollStep(3, 0, 1.0, 2.0, 0.0).scroll);
    EXPECT_FALSE(autoScrollStep(3, 500, 1.0, 2.0, 0.0).scroll);
}

TEST(TrackGeometry, MouseTimeIsSinglePrecision)
{
    EXPECT_EQ(mouseTime(250, 500, 0.0, 10.0), 5.0);
    EXPECT_EQ(mouseTime(0, 500, 12.5, 22.5), 12.5);
    // 1/3 of 0.1 s after 1000 s: the double result rounds to a float.
    double t = mouseTime(1, 3, 1000.0, 1000.1);
    // Rounding t to float and back leaves it unchanged, so t carries only float precision, even
    // though 1000.0333... would need a double.
    EXPECT_EQ(t, static_cast<double>(static_cast<float>(t)));
    EXPECT_NE(t, 1000.0 + 0.1 / 3.0);
    EXPECT_NEAR(t, 1000.0 + 0.1 / 3.0, 1e-4);
}

TEST(PanelLayout, GroupsFitTopDown)
{
    const std::vector<int> heights{20, 17, 20};
    // Heights 20, 17 and 20 add up to 57: 60 fits all three, 40 fits the first two (37), 20 fits
    // only the first.
    EXPECT_EQ(fitGroupsToHeight(heights, 60), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(fitGroupsToHeight(heights, 40), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(fitGroupsToHeight(heights, 20), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(fitGroupsToHeight(heights, 5), (std::vector<bool>{false, false, false}));
    // Once one is hidden, a later small group stays hidden too.
    EXPECT_EQ(fitGroupsToHeight({20, 30, 1}, 40), (std::vector<bool>{true, false, false}));
}

TEST(SyncChoices, RefillKeepsThePreviousEntryAndLeavesOutTheOwnTrack)
{
    // The own track "A" is dropped, leaving "No sync" and "B", and the previous "No sync" stays at
    // row 0.
    SyncChoiceRefill refill = refillSyncChoices({"No sync", "A", "B"}, "A", "No sync", 0);
    EXPECT_EQ(refill.entries, (std::vector<std::string>{"No sync", "B"}));
    EXPECT_EQ(refill.selection, 0);
    EXPECT_FALSE(refill.partnerLost);

    // With "A" dropped the list is "No sync", "B", "C", so the previous "C" lands at row 2.
    refill = refillSyncChoices({"No sync", "A", "B", "C"}, "A", "C", 2);
    EXPECT_EQ(refill.selection, 2);
    EXPECT_FALSE(refill.partnerLost);

    // The partner's name is gone: back to "No sync", partner dropped.
    refill = refillSyncChoices({"No sync", "A"}, "A", "B", 1);
    EXPECT_EQ(refill.selection, 0);
    EXPECT_TRUE(refill.partnerLost);

    // The first refill (never selected) counts as a change.
    refill = refillSyncChoices({"No sync", "B"}, "A", "No sync", -1);
    EXPECT_EQ(refill.selection, 0);
    EXPECT_TRUE(refill.partnerLost);
}
