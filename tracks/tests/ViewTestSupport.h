#pragma once
// Shared by the track and visualisation GUI tests: the main window with an
// open project (one ruler track), a plain track kind for routing tests and a
// visualisation that records what reaches it.

#include "app/MainFrame.h"
#include "app/MainFrameApp.h"
#include "app/Startup.h"
#include "model/Project.h"
#include "testsupport/CapturingLog.h"
#include "testsupport/GuiTest.h"
#include "testsupport/TempHome.h"
#include "tracks/RulerTrack.h"
#include "tracks/Track.h"
#include "visualisations/MouseInfo.h"
#include "visualisations/PaintInfo.h"
#include "visualisations/RulerVis.h"
#include "visualisations/Visualisation.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/tglbtn.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace viewtest {

// A mouse event at (x, y) handed to the window as the toolkit would.
inline void sendMouse(wxWindow* window, wxEventType type, int x, int y, bool left, bool shift = false)
{
    wxMouseEvent event(type);
    event.SetEventObject(window);
    event.SetId(window->GetId());
    event.SetX(x);
    event.SetY(y);
    event.SetLeftDown(left);
    event.SetShiftDown(shift);
    window->GetEventHandler()->ProcessEvent(event);
}

// A click on the button as the toolkit reports it.
inline void pressButton(wxButton* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

// The item with the text at or below from, or an invalid id.
inline wxTreeItemId findTreeItem(wxTreeCtrl* tree, const wxTreeItemId& from, const wxString& text)
{
    if (tree->GetItemText(from) == text)
        return from;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(from, cookie); child.IsOk();
         child = tree->GetNextChild(from, cookie)) {
        const wxTreeItemId found = findTreeItem(tree, child, text);
        if (found.IsOk())
            return found;
    }
    return wxTreeItemId();
}

// A click on the toggle button that leaves it on or off.
inline void toggle(wxToggleButton* button, bool on)
{
    button->SetValue(on);
    wxCommandEvent event(wxEVT_TOGGLEBUTTON, button->GetId());
    event.SetEventObject(button);
    event.SetInt(on ? 1 : 0);
    button->GetEventHandler()->ProcessEvent(event);
}

// Project files as text: the whole file, its lines, a line's words, and
// words joined back into a record line.
inline std::string readFile(const wxString& path)
{
    std::ifstream in(std::string(path.fn_str()), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const wxString& path, const std::string& bytes)
{
    std::ofstream(std::string(path.fn_str()), std::ios::binary) << bytes;
}

inline std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

inline std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

inline std::string join(const std::vector<std::string>& items)
{
    std::string out;
    for (const std::string& item : items)
        out += item + " ";
    return out;
}

// The file's text with line index replaced by the record made of words.
inline std::string withRecord(const std::vector<std::string>& fileLines, size_t index,
                              const std::vector<std::string>& words)
{
    std::string text;
    for (size_t i = 0; i < fileLines.size(); ++i)
        text += (i == index ? join(words) : fileLines[i]) + "\n";
    return text;
}

// The index of the nth line that is a record of token.
inline size_t findRecord(const std::vector<std::string>& fileLines, const std::string& token, int nth = 0)
{
    for (size_t i = 0; i < fileLines.size(); ++i)
        if (fileLines[i].rfind(token + " ", 0) == 0 && nth-- == 0)
            return i;
    ADD_FAILURE() << "no " << token << " record";
    return 0;
}

// A track of no particular kind (it scrolls at the edges like audio and MIDI
// tracks) that records its repaints and popup requests.
class PlainTrack : public Track {
public:
    explicit PlainTrack(const std::string& trackName, bool* destroyed = nullptr)
        : Track(trackName), destroyedFlag(destroyed)
    {
        setPreferredHeight(65);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) { paintThroughBuffer(); });
    }
    ~PlainTrack() override
    {
        if (destroyedFlag)
            *destroyedFlag = true;
    }

    TrackKind kind() const override { return TrackKind::Audio; }
    void serialize(std::ostream&) const override {}
    void serialize(std::istream&) override {}

    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override
    {
        ++refreshes;
        Track::Refresh(eraseBackground, rect);
    }

    using Track::autoScroll;
    using Track::drawCursorLine;

    int refreshes = 0;
    int popups = 0;

protected:
    void popupContextMenu(int, int) override { ++popups; }

private:
    bool* destroyedFlag;
};

// Records draw, mouse and key calls in a log shared by several instances.
class RecordingVis : public Visualisation {
public:
    RecordingVis(Track* owner, const wxString& visName, std::vector<std::string>* calls)
        : Visualisation(owner, visName), log(calls)
    {
    }

    void draw(const PaintInfo& info) override
    {
        log->push_back("draw " + std::string(name.utf8_str()));
        lastPaint = info;
    }
    void onMouse(MouseInfo& info) override
    {
        log->push_back("mouse " + std::string(name.utf8_str()));
        lastMouse = info;
        lastMouse.event = nullptr;
    }
    void onChar(wxKeyEvent&) override { log->push_back("key " + std::string(name.utf8_str())); }

    std::vector<std::string>* log;
    PaintInfo lastPaint;
    MouseInfo lastMouse;
};

// The main window (id 1) with a new project: one ruler track, active.
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.enter("korbelt-views"));
        registerApplicationFactories();
        frame = createMainWindow();
        frame->newProject();
        guitest::pump();
    }

    void TearDown() override
    {
        guitest::closeWindow(frame);
        home.leave();
    }

    Project* project() const { return frame->getProject(); }
    RulerTrack* rulerTrack(size_t row = 0) const
    {
        return dynamic_cast<RulerTrack*>(frame->getTrackRows().at(row).track);
    }
    RulerVis* ruler(size_t row = 0) const { return rulerTrack(row)->getRuler(); }
    // The rulers of rows a and b move together: a span set on either reaches
    // the other.
    void expectSpansLinked(size_t a, size_t b) const
    {
        double start = 0, end = 0;
        ruler(b)->setSpan(3.0, 8.0);
        ruler(a)->getSpan(start, end);
        EXPECT_EQ(start, 3.0);
        EXPECT_EQ(end, 8.0);
        ruler(a)->setSpan(1.0, 2.0);
        ruler(b)->getSpan(start, end);
        EXPECT_EQ(start, 1.0);
        EXPECT_EQ(end, 2.0);
    }
    wxString file(const wxString& name) const { return home.file(name); }

    // Saves the project under name in the home folder and returns the file.
    std::string save(const wxString& name)
    {
        EXPECT_TRUE(frame->saveProject(file(name))) << log.errorsText();
        return readFile(file(name));
    }

    // Closes the project without asking and opens the saved file again.
    bool reopen(const wxString& name)
    {
        frame->setProjectChanged(false);
        frame->closeProject();
        return frame->loadProject(file(name));
    }

    CapturingLog log;
    MainFrame* frame = nullptr;
    TempHome home;
};

// The toolkit paints a shown window when its frame clock next ticks; waits
// until the track has painted once (the bound only keeps a broken build from
// hanging the run).
inline bool waitForPaint(Track* track)
{
    for (int i = 0; i < 3000 && !track->getPaintBuffer().IsOk(); ++i) {
        guitest::pump();
        if (!track->getPaintBuffer().IsOk())
            wxMilliSleep(10);
    }
    return track->getPaintBuffer().IsOk();
}

// Renders a track as its paint would, at its client size, into a bitmap.
inline wxImage renderTrack(Track* track)
{
    wxSize size = track->GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        track->render(dc);
    }
    return bitmap.ConvertToImage();
}

inline int brightness(const wxImage& image, int x, int y)
{
    return (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y)) / 3;
}

// Cairo draws one-pixel lines crisp but may shade their ends: tests look at
// the interior of lines only.
inline bool dark(const wxImage& image, int x, int y)
{
    return brightness(image, x, y) < 80;
}

inline bool light(const wxImage& image, int x, int y)
{
    return brightness(image, x, y) > 180;
}

} // namespace viewtest
