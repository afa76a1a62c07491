// The main window with a view of every kind and more rows than fit, scrolled
// and zoomed as a user would: the toolkit must never be handed a control
// smaller than it can draw, which it reports on standard error.

#include "app/MainFrame.h"
#include "app/MainFrameApp.h"
#include "app/Startup.h"
#include "app/WindowSettings.h"
#include "app/tests/DrumCommand.h"
#include "model/Project.h"
#include "testsupport/CapturingLog.h"
#include "testsupport/GuiTest.h"
#include "tracks/AddableVisualisations.h"
#include "tracks/Track.h"
#include "tracks/tests/ViewTestSupport.h"
#include "visualisations/Drumtrans.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/scrolbar.h>
#include <wx/slider.h>
#include <wx/utils.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Sends standard error (the file descriptor, where GTK writes) to a file
// while it lives.
class StandardErrorCapture {
public:
    explicit StandardErrorCapture(const std::string& path) : file(path)
    {
        std::fflush(stderr);
        saved = dup(2);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    ~StandardErrorCapture() { restore(); }

    // Gives standard error back and returns what was written to it.
    std::string finish()
    {
        restore();
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        saved = -1;
    }

    std::string file;
    int saved = -1;
};

// The lines of text that hold any of the words.
std::string linesWith(const std::string& text, const std::vector<std::string>& words)
{
    std::istringstream in(text);
    std::string found;
    for (std::string line; std::getline(in, line);)
        for (const std::string& word : words)
            if (line.find(word) != std::string::npos) {
                found += line + "\n";
                break;
            }
    return found;
}

class ToolkitWarnings : public viewtest::ViewTest {
protected:
    // Waits (up to thirty seconds, for a loaded machine) until the window has
    // painted again: the toolkit sizes and places every control of a frame
    // before painting.
    bool waitForFrame(wxWindow* window)
    {
        const int before = paints;
        window->Refresh();
        for (int i = 0; i < 3000 && paints == before; ++i) {
            guitest::pump();
            if (paints == before)
                wxMilliSleep(10);
        }
        return paints != before;
    }

    CapturingLog log;
    int paints = 0;
};

} // namespace

TEST_F(ToolkitWarnings, ManyRowsOfEveryViewKindLayOutWithoutToolkitWarnings)
{
    StandardErrorCapture capture(std::string(home.file("stderr.txt").fn_str()));
    Project* project = frame->getProject();
    ASSERT_NE(project, nullptr);
    for (const char* name : {"a", "b"})
        frame->addAudioTrack(name, 0.5f, 0.8f);
    // Every kind the user can add, on MIDI and audio rows, and a drum strip.
    for (int i = 0; i < 3; ++i) {
        auto* midi = dynamic_cast<Track*>(frame->addMidiTrack(nullptr, "midi"));
        ASSERT_NE(midi, nullptr);
        for (const AddableVisualisation& kind : AddableVisualisations::offeredOn(*midi))
            AddableVisualisations::addTo(*midi, wxGetTranslation(kind.name));
        midi->addVisualisation(new Drumtrans(midi, 36), true);
    }
    auto* audio = dynamic_cast<Track*>(frame->getTrackRows().at(1).track);
    for (const AddableVisualisation& kind : AddableVisualisations::offeredOn(*audio))
        AddableVisualisations::addTo(*audio, wxGetTranslation(kind.name));

    // Row 0, the ruler, never scrolls away.
    Track* ruler = frame->getTrackRows().at(0).track;
    ruler->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
        ++paints;
        event.Skip();
    });
    frame->layoutTracks();
    ASSERT_TRUE(waitForFrame(ruler));

    auto* scrollBar = static_cast<wxScrollBar*>(frame->FindWindow(1800));
    auto* zoom = static_cast<wxSlider*>(frame->FindWindow(1801));
    ASSERT_TRUE(scrollBar && zoom);
    ASSERT_TRUE(scrollBar->IsEnabled()) << "all rows fit: nothing overflows";
    const int rows = static_cast<int>(frame->getTrackRows().size());
    for (int first = 0; first < rows; ++first) {
        scrollBar->SetThumbPosition(first);
        wxScrollEvent event(wxEVT_SCROLL_CHANGED, scrollBar->GetId(), first, wxVERTICAL);
        event.SetEventObject(scrollBar);
        scrollBar->GetEventHandler()->ProcessEvent(event);
        ASSERT_TRUE(waitForFrame(ruler));
    }
    for (int position : {40, 7, 3, 1, 20}) {
        zoom->SetValue(position);
        wxScrollEvent event(wxEVT_SCROLL_CHANGED, zoom->GetId(), position, wxVERTICAL);
        event.SetEventObject(zoom);
        zoom->GetEventHandler()->ProcessEvent(event);
        ASSERT_TRUE(waitForFrame(ruler));
    }
    // Down to the least height the window allows, and back.
    for (int height : {300, 150, 40, 700}) {
        frame->SetSize(frame->GetSize().x, height);
        ASSERT_TRUE(waitForFrame(ruler));
    }

    const std::string errors = capture.finish();
    EXPECT_EQ(linesWith(errors, {"Negative content", "Gtk-CRITICAL"}), "");
}

// A window stored smaller than its controls need (dragged small, or a
// settings file from elsewhere) opens at the least size that still draws
// every control: at 200 pixels the row scroll bar once got a negative height
// when the window first showed.
TEST_F(ToolkitWarnings, AWindowStoredTooSmallOpensWithoutToolkitWarnings)
{
    guitest::closeWindow(frame);
    {
        std::ofstream settings(std::string(home.file(".Korbelt").fn_str()));
        settings << "[window]\nwidth=1024\nheight=150\n";
    }
    StandardErrorCapture capture(std::string(home.file("stderr.txt").fn_str()));
    frame = createMainWindow();
    frame->newProject();
    frame->addAudioTrack("a", 0.5f, 0.8f);
    frame->layoutTracks();
    Track* ruler = frame->getTrackRows().at(0).track;
    ruler->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
        ++paints;
        event.Skip();
    });
    ASSERT_TRUE(waitForFrame(ruler));

    const std::string errors = capture.finish();
    EXPECT_EQ(linesWith(errors, {"Negative content", "Gtk-CRITICAL"}), "");
    auto* rowScrollBar = static_cast<wxScrollBar*>(frame->FindWindow("yScrollBar"));
    ASSERT_NE(rowScrollBar, nullptr);
    EXPECT_GE(rowScrollBar->GetSize().y, rowScrollBar->GetMinSize().y);
    EXPECT_GE(frame->GetSize().y, frame->GetMinSize().y);
}

namespace {

// A window manager (openbox) on the test's display for the fixture's life:
// it decorates the main window and answers its size requests in its own
// time, as on a desktop.
class ToolkitWarningsUnderWindowManager : public ToolkitWarnings {
protected:
    // The capture starts before the main window is made, so that its start
    // under the manager is heard too.
    void SetUp() override
    {
        ASSERT_TRUE(startWindowManager());
        stderrPath = std::string(wxFileName::CreateTempFileName("korbelt-stderr").fn_str());
        capture = std::make_unique<StandardErrorCapture>(stderrPath);
        ToolkitWarnings::SetUp();
    }

    void TearDown() override
    {
        ToolkitWarnings::TearDown();
        capture.reset();
        if (!stderrPath.empty())
            std::remove(stderrPath.c_str());
        if (windowManager > 0) {
            kill(windowManager, SIGTERM);
            waitpid(windowManager, nullptr, 0);
        }
    }

    // Waits until the window has a size event of the height and has painted
    // after it.
    bool waitForHeight(wxWindow* ruler, int height)
    {
        for (int i = 0; i < 3000 && lastHeight != height; ++i) {
            guitest::pump();
            if (lastHeight != height)
                wxMilliSleep(10);
        }
        return lastHeight == height && waitForFrame(ruler);
    }

    // Shows the rows at the default size, then sweeps the window's height
    // through the heights where the last row is cut, 3 pixels at a time:
    // first as the program sets its size, then as the window manager gives
    // it the sizes a user asks for by dragging its border, 20 pixels up from
    // each height too, so that a row grows past the height a column or group
    // of its panel needs. The toolkit must not complain at any height.
    void sweepHeights()
    {
        frame->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            lastHeight = event.GetSize().y;
            ++sizeEvents;
            event.Skip();
        });
        Track* ruler = frame->getTrackRows().at(0).track;
        ruler->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
            ++paints;
            event.Skip();
        });
        frame->layoutTracks();
        ASSERT_TRUE(waitForFrame(ruler));
        // Shown before the manager told the size of its frame, the window
        // grew by it; the size stored on closing leaves that out, so that
        // the window does not grow from run to run.
        EXPECT_EQ(frame->sizeToStore(), wxSize(defaultWindowWidth, defaultWindowHeight));

        for (int height = 500; height <= 700; height += 3) {
            frame->SetSize(frame->GetSize().x, height);
            ASSERT_TRUE(waitForHeight(ruler, height)) << "the window did not get the height " << height;
        }
        for (int height = 480; height <= 680; height += 3)
            for (int step : {0, 20})
                ASSERT_TRUE(resizeByWindowManager(ruler, height + step))
                    << "the window manager did not give the window the height " << height + step;

        const std::string errors = capture->finish();
        EXPECT_EQ(linesWith(errors, {"Negative content", "Gtk-CRITICAL"}), "");
    }

    // Has the window manager make the window's inner height (menu bar and
    // all) height pixels, and waits until the window has its size event and
    // has painted after it. The toolkit lays out a window that the manager
    // resized while it hands the window its new size, and gives every
    // control the size it is laid out at at once.
    bool resizeByWindowManager(wxWindow* ruler, int height)
    {
        const int before = sizeEvents;
        const std::string command = "wmctrl -F -r '" + std::string(frame->GetTitle().utf8_str()) +
                                    "' -e 0,-1,-1,-1," + std::to_string(height);
        if (std::system(command.c_str()) != 0)
            return false;
        for (int i = 0; i < 3000 && sizeEvents == before; ++i) {
            guitest::pump();
            if (sizeEvents == before)
                wxMilliSleep(10);
        }
        return sizeEvents != before && waitForFrame(ruler);
    }

    // In the system's temporary folder: the fixture's home folder is made
    // after the capture starts.
    std::string stderrPath;
    std::unique_ptr<StandardErrorCapture> capture;
    int lastHeight = 0;
    int sizeEvents = 0;

private:
    bool startWindowManager()
    {
        windowManager = fork();
        if (windowManager == 0) {
            // Ends with the test program, whatever way that ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            execlp("openbox", "openbox", static_cast<char*>(nullptr));
            _exit(127);
        }
        if (windowManager < 0)
            return false;
        // The manager announces itself on the root window once it manages
        // windows; wmctrl -m fails until then.
        for (int i = 0; i < 300; ++i) {
            if (std::system("wmctrl -m >/dev/null 2>&1") == 0)
                return true;
            if (waitpid(windowManager, nullptr, WNOHANG) == windowManager) {
                windowManager = -1;
                ADD_FAILURE() << "openbox ended at its start";
                return false;
            }
            wxMilliSleep(100);
        }
        ADD_FAILURE() << "openbox did not start managing windows";
        return false;
    }

    pid_t windowManager = -1;
};

} // namespace

// Under a window manager the window gets its sizes from the manager, one
// after another while it starts, and the rows are fitted to each: at some
// heights the MIDI row's note scroll bar was squeezed, at the start the
// controls were laid out at a passing size, and GTK laid the first window out
// at a few pixels while the toolkit waited for the manager to tell the size
// of its frame.
TEST_F(ToolkitWarningsUnderWindowManager, StartsAndChangesHeightWithoutToolkitWarnings)
{
    // Rows above the MIDI row so that, through the sweep, it is the row cut
    // to what is left at the bottom, at heights around its note column's.
    for (const char* name : {"a", "b", "c", "d"})
        frame->addAudioTrack(name, 0.5f, 0.8f);
    ASSERT_NE(frame->addMidiTrack(nullptr, "midi"), nullptr);
    sweepHeights();
}

// A drum row made by the drum command, with three strip groups, under four
// audio rows: its panel is much taller than the window leaves it, and its
// note column shows once the row grows past the column's height.
TEST_F(ToolkitWarningsUnderWindowManager, ADrumRowChangesHeightWithoutToolkitWarnings)
{
    for (const char* name : {"a", "b", "c", "d"})
        frame->addAudioTrack(name, 0.5f, 0.8f);
    apptest::runDrumTranscriptionWithThreeStrips(*frame);
    sweepHeights();
}
