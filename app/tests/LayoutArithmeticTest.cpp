// The main window's arithmetic, without windows: row heights, spacer drags,
// time control settings, window size checks, where log messages go and what
// happens to an exception a handler lets escape.

#include "app/LogPolicy.h"
#include "app/MainFrameApp.h"
#include "app/RowLayout.h"
#include "app/TimeScale.h"
#include "app/WindowSettings.h"
#include "testsupport/CapturingLog.h"
#include "testsupport/ModalAnswer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

TEST(RowLayout, RowsShareTheColumnTopDown)
{
    const struct {
        const char* what;
        std::vector<RowLayoutInput> rows;
        int available, first;
        double yScale;
        std::vector<int> heights;
        int shown;
    } cases[] = {
        {"all fit", {{23, true}, {65, false}}, 500, 0, 1.0, {23, 65}, 2},
        {"third row finds 12 px and is hidden", {{23, true}, {65, false}, {65, false}}, 100, 0, 1.0, {23, 65, 0}, 2},
        {"last row takes what is left less 5", {{23, true}, {200, false}, {65, false}}, 100, 0, 1.0, {23, 72, 0}, 2},
        {"rows 1 and 2 scrolled away, row 0 stays", {{23, true}, {65, false}, {65, false}, {65, false}}, 500, 2, 1.0,
         {23, 0, 0, 65}, 2},
        {"zoomed rows keep 20 px", {{23, true}, {65, false}}, 500, 0, 0.05, {23, 20}, 2},
        {"rulers and collapsed rows ignore the zoom", {{23, true}, {30, true}, {100, false}}, 500, 0, 2.0,
         {23, 30, 200}, 3},
        {"zoom truncates", {{65, false}}, 500, 0, 1.5, {97}, 1},
        {"nothing fits", {{65, false}}, 19, 0, 1.0, {0}, 0},
        // What is left less 5 would give the row 17 px.
        {"a row left below 20 px is hidden", {{100, true}, {60, false}}, 122, 0, 1.0, {100, 0}, 1},
        {"a row left 20 px is shown", {{100, true}, {60, false}}, 125, 0, 1.0, {100, 20}, 2},
        {"no rows", {}, 100, 0, 1.0, {}, 0},
    };
    for (const auto& c : cases) {
        const RowLayoutResult r = layoutRows(c.rows, c.available, c.first, c.yScale);
        EXPECT_EQ(r.heights, c.heights) << c.what;
        EXPECT_EQ(r.shown, c.shown) << c.what;
    }
}

TEST(RowLayout, RowsAndSpacersNeverPassTheColumn)
{
    const struct {
        const char* what;
        std::vector<int> heights, spacers;
        int available;
        std::vector<int> fitted;
        int shown;
    } cases[] = {
        {"room enough", {23, 65, 50}, {0, 3, 3}, 200, {23, 65, 50}, 3},
        // 23 + 65 + 3 + 97 + 3 = 191 in 190: the row cut to the rest gives 1.
        {"the last row gives the excess", {23, 65, 97}, {0, 3, 3}, 190, {23, 65, 96}, 3},
        {"a row left below 20 pixels goes", {23, 65, 21, 0}, {0, 3, 3, 3}, 113, {23, 65, 0, 0}, 2},
    };
    for (const auto& c : cases) {
        RowLayoutResult layout{c.heights, 0};
        for (int height : c.heights)
            layout.shown += height > 0;
        fitRowsWithSpacers(layout, c.spacers, c.available);
        EXPECT_EQ(layout.heights, c.fitted) << c.what;
        EXPECT_EQ(layout.shown, c.shown) << c.what;
    }
}

TEST(RowLayout, SpacerDragStaysWithin20And1024)
{
    EXPECT_EQ(draggedRowHeight(65, 10, 1.0), 75);
    EXPECT_EQ(draggedRowHeight(65, 10, 0.5), 85);   // one screen pixel is 2 px of preferred height
    EXPECT_EQ(draggedRowHeight(65, -100, 1.0), 20);
    EXPECT_EQ(draggedRowHeight(1000, 100, 1.0), 1024);
    EXPECT_EQ(draggedRowHeight(65, 1, 1.5), 65);    // 65.67 truncates
}

TEST(TimeScale, ControlsFollowTheSpanInTenthsOfASecond)
{
    const struct {
        double start, end, length;
        bool scroll;
        int position, thumb, range, sliderMax, sliderValue;
    } cases[] = {
        {0, 10, 60, true, 0, 100, 1200, 1200, 100},
        {0, 120, 60, false, 0, 1200, 1200, 1200, 1200},
        {12.34, 15.0, 60, true, 123, 26, 1200, 1200, 26}, // truncated, not rounded
        {0.2, 0.7, 60, true, 2, 5, 1200, 1200, 5},        // 0.4999... s: the 5 tenths it was made of
        {5, 125, 60, true, 50, 1200, 1200, 1200, 1200},   // start not 0: scrollable
        {0, 200, 60, false, 0, 2000, 1200, 1200, 1200},   // the slider cannot pass its end
    };
    for (const auto& c : cases) {
        const TimeScaleSettings s = timeScaleSettings(c.start, c.end, c.length);
        EXPECT_TRUE(s.valid);
        EXPECT_EQ(s.scrollEnabled, c.scroll) << c.start << ".." << c.end;
        EXPECT_EQ(s.position, c.position) << c.start << ".." << c.end;
        EXPECT_EQ(s.thumb, c.thumb) << c.start << ".." << c.end;
        EXPECT_EQ(s.page, c.thumb) << c.start << ".." << c.end;
        EXPECT_EQ(s.range, c.range) << c.start << ".." << c.end;
        EXPECT_EQ(s.sliderMax, c.sliderMax) << c.start << ".." << c.end;
        EXPECT_EQ(s.sliderValue, c.sliderValue) << c.start << ".." << c.end;
    }
}

// An arrow key on the zoom slider sets the view length to the slider's value
// in tenths, from the view's start; the slider set back from that view must
// show the same value, or the key sticks (a span of 0.5 s from 0.2 s is
// 0.4999... s). A step of the scroll bar moves the view by a tenth and keeps
// its length. Every step, either way, from starts the scroll bar gives; the
// first step that does not show where it went is named.
TEST(TimeScale, EveryKeyStepMovesTheView)
{
    const double length = 3600.0;
    const int range = 10 * (3600 + 60);
    for (const int startTenths : {0, 2, 7, 10, 13, 123, 10001, 35999}) {
        const double start = startTenths / 10.0;
        int stuck = 0;
        for (int value = 1; value <= range && !stuck; ++value) {
            const TimeScaleSettings s = timeScaleSettings(start, start + value / 10.0, length);
            if (s.sliderValue != value || s.thumb != value || s.position != startTenths)
                stuck = value;
        }
        EXPECT_EQ(stuck, 0) << "zoomed from " << start << " s";
    }
    for (const int spanTenths : {1, 3, 5, 100}) {
        // Scrolling keeps the view's length: the end moves as far as the start.
        double start = 0.0;
        double end = spanTenths / 10.0;
        int stuck = -1;
        const auto scrollTo = [&](int position) {
            const double to = position / 10.0;
            end += to - start;
            start = to;
            const TimeScaleSettings s = timeScaleSettings(start, end, length);
            if (stuck < 0 && (s.position != position || s.thumb != spanTenths || s.sliderValue != spanTenths))
                stuck = position;
        };
        for (int position = 1; position <= range; ++position)
            scrollTo(position);
        for (int position = range - 1; position >= 0; --position)
            scrollTo(position);
        EXPECT_EQ(stuck, -1) << "scrolled with a span of " << spanTenths / 10.0 << " s";
    }
}

TEST(TimeScale, AbsurdSpansChangeNothingOrStayInRange)
{
    EXPECT_FALSE(timeScaleSettings(0, NAN, 60).valid);
    EXPECT_FALSE(timeScaleSettings(0, 10, INFINITY).valid);
    const TimeScaleSettings backwards = timeScaleSettings(10, 5, 60);
    EXPECT_TRUE(backwards.valid);
    EXPECT_EQ(backwards.thumb, 0);
    EXPECT_EQ(backwards.sliderValue, 1);
    const TimeScaleSettings huge = timeScaleSettings(0, 1e300, 1e300);
    EXPECT_GT(huge.range, 0);
    EXPECT_GE(huge.sliderValue, 1);
}

TEST(WindowSettings, GarbageSizesGiveDefaultsAndTheScreenBounds)
{
    const wxSize screen(1920, 1200);
    EXPECT_EQ(sanitizedWindowSize(1100, 700, screen), wxSize(1100, 700));
    EXPECT_EQ(sanitizedWindowSize(0, -5, screen), wxSize(1024, 686));
    EXPECT_EQ(sanitizedWindowSize(100000, 40000, screen), wxSize(1024, 686));
    EXPECT_EQ(sanitizedWindowSize(5000, 3000, screen), wxSize(1920, 1200));
    EXPECT_EQ(sanitizedWindowSize(1024, 686, wxSize(800, 600)), wxSize(800, 600));
    EXPECT_EQ(sanitizedWindowSize(1100, 700, wxSize()), wxSize(1100, 700)); // screen unknown
}

// Errors and warnings wait to be shown to the user; information and
// diagnostics go to the diagnostics stream only.
TEST(LogPolicy, ErrorsForTheUserDiagnosticsToStandardError)
{
    FILE* diagnostics = std::tmpfile();
    ASSERT_NE(diagnostics, nullptr);
    {
        auto* policy = new KorbeltLog(diagnostics);
        wxLog* previous = wxLog::SetActiveTarget(policy);
        wxLogMessage("Project::updateLength Project 12.5 seconds long");
        wxLogVerbose("a diagnostic");
        EXPECT_EQ(policy->pendingForUser(), 0u);
        wxLogError("The file could not be written.");
        wxLogWarning("Careful.");
        EXPECT_EQ(policy->pendingForUser(), 2u);
        policy->discardPending();
        wxLog::SetActiveTarget(previous);
        delete policy;
    }
    std::rewind(diagnostics);
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, diagnostics))
        text += buffer;
    std::fclose(diagnostics);
    EXPECT_NE(text.find("Project::updateLength Project 12.5 seconds long"), std::string::npos) << text;
    EXPECT_EQ(text.find("could not be written"), std::string::npos) << text;
}

// However many messages are logged before the event loop shows them, the
// message box gets a bounded number: the first ones, errors before warnings,
// and a line counting the rest. A file with 200,000 faulty notes once kept
// 200,000 lines for one box and froze the window while it was built.
TEST(LogPolicy, TheMessageBoxQueueIsBoundedAndKeepsErrors)
{
    constexpr size_t bound = KorbeltLog::maxPendingForUser;
    const struct {
        const char* what;
        int warningsBefore, errors, warningsAfter;
        size_t keptErrors, keptWarnings;
        const char* countLine;   // the last line, or nullptr when nothing was left out
    } cases[] = {
        {"a million errors", 0, 1000000, 0, bound, 0, "... and 999,900 more messages"},
        {"as many errors as the bound", 0, int(bound), 0, bound, 0, nullptr},
        {"one error more", 0, int(bound) + 1, 0, bound, 0, "... and 1 more message"},
        {"errors take the place of waiting warnings", int(bound) + 50, 30, 0, 30, bound - 30,
         "... and 80 more messages"},
        {"warnings after the errors that fill it", 0, int(bound) + 30, 10, bound, 0, "... and 40 more messages"},
    };
    for (const auto& c : cases) {
        FILE* diagnostics = std::tmpfile();
        ASSERT_NE(diagnostics, nullptr);
        auto* policy = new KorbeltLog(diagnostics);
        wxLog* previous = wxLog::SetActiveTarget(policy);
        for (int i = 0; i < c.warningsBefore; ++i)
            wxLogWarning("warning %d", i);
        for (int i = 0; i < c.errors; ++i)
            wxLogError("error %d", i);
        for (int i = 0; i < c.warningsAfter; ++i)
            wxLogWarning("late warning %d", i);

        const wxArrayString messages = policy->messagesForUser();
        EXPECT_EQ(policy->pendingForUser(), messages.size()) << c.what;
        EXPECT_EQ(messages.size(), c.keptErrors + c.keptWarnings + (c.countLine ? 1 : 0)) << c.what;
        size_t errors = 0;
        size_t warnings = 0;
        for (const wxString& message : messages) {
            errors += message.StartsWith("error ") ? 1 : 0;
            warnings += message.StartsWith("warning ") ? 1 : 0;
        }
        EXPECT_EQ(errors, c.keptErrors) << c.what;
        EXPECT_EQ(warnings, c.keptWarnings) << c.what;
        if (!messages.empty()) {
            EXPECT_EQ(messages[0], c.warningsBefore ? "warning 0" : "error 0") << c.what;   // the first are kept
        }
        if (c.countLine) {
            EXPECT_EQ(messages.Last(), c.countLine) << c.what;
        }

        // Shown once, counting line and all; the next error starts afresh.
        {
            guitest::ModalAnswer answer([](wxDialog*) { return wxID_OK; });
            policy->Flush();
            EXPECT_EQ(answer.count(), 1) << c.what;
        }
        EXPECT_EQ(policy->pendingForUser(), 0u) << c.what;
        wxLogError("error after");
        const wxArrayString after = policy->messagesForUser();
        EXPECT_EQ(after.size(), 1u) << c.what;
        EXPECT_EQ(after.empty() ? wxString() : after[0], "error after") << c.what;
        policy->discardPending();
        wxLog::SetActiveTarget(previous);
        delete policy;
        std::fclose(diagnostics);
    }
}

} // namespace

namespace {

// A handler that throws is reported and the program goes on.
TEST(EscapedException, IsLoggedAsAnError)
{
    CapturingLog log;
    try {
        throw std::out_of_range("vector::_M_range_check");
    } catch (...) {
        logCurrentException();
    }
    EXPECT_TRUE(log.contains("vector::_M_range_check", wxLOG_Error));
}

} // namespace
