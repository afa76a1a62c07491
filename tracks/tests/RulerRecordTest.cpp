// The project-file records of ruler tracks, their panels and rulers: what
// is written, what a load restores, and damaged records that a load refuses.

#include "tracks/RulerTrackLabel.h"
#include "tracks/tests/ViewTestSupport.h"

#include <wx/combobox.h>
#include <wx/tglbtn.h>

#include <fstream>
#include <iterator>
#include <sstream>

using namespace viewtest;

namespace {

class RulerRecord : public ViewTest {
protected:
    // Two ruler tracks; the second ruler relative, snapping, at 2.5-12.5 s.
    void buildProject()
    {
        project()->addRulerTrack();
        RulerVis* second = ruler(1);
        second->setSpan(2.5, 12.5);
        wxCommandEvent relative(wxEVT_MENU, RulerVis::ID_RelativeTime);
        rulerTrack(1)->GetEventHandler()->ProcessEvent(relative);
        second->setSnap(true);
        second->setFollow(false); // not stored: a loaded ruler follows
    }

    // Loads text as a project file with no project open.
    bool load(const std::string& text)
    {
        frame->closeProject();
        writeFile(file("edited.qvt"), text);
        return frame->loadProject(file("edited.qvt"));
    }
};

} // namespace

TEST_F(RulerRecord, RecordsHoldTheFieldsInOrder)
{
    buildProject();
    const std::vector<std::string> saved = lines(save("a.qvt"));

    // RulerTrack: name, label, ruler, collapsed, height, visualisations.
    std::vector<std::string> track = words(saved[findRecord(saved, "RulerTrack", 1)]);
    const std::string name = rulerTrack(1)->getName();
    ASSERT_EQ(track.size(), 11u);
    EXPECT_EQ(track[2], std::to_string(name.size()));
    EXPECT_EQ(track[3] + " " + track[4], name);
    EXPECT_EQ(track[7], "false");
    EXPECT_EQ(track[8], "23");
    EXPECT_EQ(track[9], "1");
    const std::string labelId = track[5];
    const std::string rulerId = track[6];
    EXPECT_EQ(track[10], rulerId); // its one visualisation is its ruler

    std::vector<std::string> label = words(saved[findRecord(saved, "RulerTrackLabel", 1)]);
    ASSERT_EQ(label.size(), 5u);
    EXPECT_EQ(label[1], labelId);
    EXPECT_EQ(label[2], track[1]);
    EXPECT_EQ(label[3], rulerId);
    EXPECT_EQ(label[4], "-1"); // no partner
    EXPECT_EQ(saved[findRecord(saved, "RulerTrackLabel", 1)].back(), ' ');

    std::vector<std::string> ruler = words(saved[findRecord(saved, "RulerVis", 1)]);
    EXPECT_EQ(ruler[1], rulerId);
    EXPECT_EQ(join(ruler), "RulerVis " + rulerId + " " + track[1] + " -1 1 " + track[1] +
                               " 0 2.5 12.5 true false false false false false true ");
}

TEST_F(RulerRecord, LoadRestoresRulersAndPanels)
{
    buildProject();
    const std::string first = save("a.qvt");
    const std::string firstName = rulerTrack(1)->getName();
    const int nextName = RulerTrack::nameCounter;
    frame->closeProject();
    ASSERT_TRUE(frame->loadProject(file("a.qvt"))) << log.errorsText();

    ASSERT_EQ(frame->getTrackRows().size(), 2u);
    EXPECT_EQ(rulerTrack(1)->getName(), firstName);
    EXPECT_EQ(RulerTrack::nameCounter, nextName); // loaded names take no number
    RulerVis* loaded = ruler(1);
    double start = 0, end = 0;
    loaded->getSpan(start, end);
    EXPECT_EQ(start, 2.5);
    EXPECT_EQ(end, 12.5);
    EXPECT_TRUE(loaded->isTimeRuler());
    EXPECT_FALSE(loaded->isAbsoluteTime());
    EXPECT_TRUE(loaded->getSnap());
    EXPECT_TRUE(loaded->getFollow());
    EXPECT_EQ(loaded->getUserTracks(), std::vector<TrackView*>{rulerTrack(1)});
    EXPECT_EQ(loaded->getTrack(), rulerTrack(1));
    // The ruler's submenu is in the track's menu again, showing its mode.
    wxMenu* menu = rulerTrack(1)->getContextMenu();
    EXPECT_NE(menu->FindItem("Ruler"), wxNOT_FOUND);
    ASSERT_TRUE(loaded->getMenu());
    EXPECT_TRUE(loaded->getMenu()->IsChecked(RulerVis::ID_RelativeTime));
    // The panel shows the loaded switches.
    auto* panel = dynamic_cast<RulerTrackLabel*>(rulerTrack(1)->getLabel());
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->getRuler(), loaded);
    EXPECT_EQ(panel->getTrack(), rulerTrack(1));
    EXPECT_TRUE(panel->getSnapButton()->GetValue());
    EXPECT_TRUE(panel->getFollowButton()->GetValue());

    // Save, load, save: the last two files are the same bytes.
    const std::string second = save("b.qvt");
    frame->closeProject();
    ASSERT_TRUE(frame->loadProject(file("b.qvt"))) << log.errorsText();
    EXPECT_EQ(save("c.qvt"), second);
    EXPECT_FALSE(first.empty());
}

TEST_F(RulerRecord, DamagedRulerRecordsAreRefused)
{
    buildProject();
    // Synchronise the second ruler to the first, so the first has a link.
    auto* panel = dynamic_cast<RulerTrackLabel*>(rulerTrack(1)->getLabel());
    ASSERT_TRUE(panel);
    panel->getSyncChoice()->SetSelection(1);
    panel->synchronise(1);
    ASSERT_TRUE(panel->isSynced());
    const std::vector<std::string> saved = lines(save("linked.qvt"));
    const size_t firstRuler = findRecord(saved, "RulerVis", 0);
    const size_t secondRuler = findRecord(saved, "RulerVis", 1);
    const std::vector<std::string> a = words(saved[firstRuler]);
    const std::vector<std::string> b = words(saved[secondRuler]);
    // RulerVis id owner partner nUsers users... nLinks links... start end flags
    ASSERT_EQ(a[4], "1");
    ASSERT_EQ(a[6], "1");
    ASSERT_EQ(a[7], b[1]);
    ASSERT_EQ(b[6], "0");

    auto edited = [&](size_t index, const std::vector<std::string>& record) {
        return withRecord(saved, index, record);
    };
    auto withSpan = [&](std::vector<std::string> record, const char* start, const char* end) {
        size_t links = std::stoul(record[5 + std::stoul(record[4])]);
        size_t at = 6 + std::stoul(record[4]) + links;
        record[at] = start;
        record[at + 1] = end;
        return record;
    };
    std::vector<std::string> selfLinked = a;
    selfLinked[7] = a[1];
    std::vector<std::string> cycle = b;
    cycle[6] = "1";
    cycle.insert(cycle.begin() + 7, a[1]);
    std::vector<std::string> ownerless = a;
    ownerless[2] = "-1";
    std::vector<std::string> userNotATrack = a;
    userNotATrack[5] = a[1];

    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"a ruler linked to itself", edited(firstRuler, selfLinked)},
        {"two rulers linked to each other", edited(secondRuler, cycle)},
        {"a span that ends before it starts", edited(firstRuler, withSpan(a, "5", "3"))},
        {"an empty span", edited(firstRuler, withSpan(a, "5", "5"))},
        {"a span of infinite length", edited(firstRuler, withSpan(a, "0", "1e999"))},
        {"a ruler without its track", edited(firstRuler, ownerless)},
        {"a user that is not a track", edited(firstRuler, userNotATrack)},
    };
    for (const auto& c : cases) {
        log.clear();
        EXPECT_FALSE(load(c.text)) << c.what;
        EXPECT_TRUE(log.hasErrors()) << c.what;
        EXPECT_EQ(frame->getProject(), nullptr) << c.what;
        EXPECT_TRUE(frame->getTrackRows().empty()) << c.what;
    }

    // Panels and tracks that lose what they need.
    std::vector<std::string> trackRecord = words(saved[findRecord(saved, "RulerTrack", 1)]);
    std::vector<std::string> noLabel = trackRecord;
    noLabel[5] = "-1";
    std::vector<std::string> noRuler = trackRecord;
    noRuler[6] = "-1";
    std::vector<std::string> labelRecord = words(saved[findRecord(saved, "RulerTrackLabel", 1)]);
    std::vector<std::string> panelWithoutTrack = labelRecord;
    panelWithoutTrack[2] = "-1";
    std::vector<std::string> partnerNotARuler = labelRecord;
    partnerNotARuler[4] = labelRecord[2];
    std::vector<std::string> panelWithoutPartner = labelRecord;
    panelWithoutPartner[4] = "-1";
    // The two halves of the pair: the partner's link and the ruler's partner.
    std::vector<std::string> unlinked = a;
    unlinked[6] = "0";
    unlinked.erase(unlinked.begin() + 7);
    std::vector<std::string> linkedTwice = a;
    linkedTwice[6] = "2";
    linkedTwice.insert(linkedTwice.begin() + 7, b[1]);
    std::vector<std::string> partnerless = b;
    partnerless[3] = "-1";
    const struct {
        const char* what;
        std::string text;
    } more[] = {
        {"a ruler track without its panel", edited(findRecord(saved, "RulerTrack", 1), noLabel)},
        {"a ruler track without its ruler", edited(findRecord(saved, "RulerTrack", 1), noRuler)},
        {"a panel without its track", edited(findRecord(saved, "RulerTrackLabel", 1), panelWithoutTrack)},
        {"a partner that is a track", edited(findRecord(saved, "RulerTrackLabel", 1), partnerNotARuler)},
        {"a panel without the partner its ruler has", edited(findRecord(saved, "RulerTrackLabel", 1), panelWithoutPartner)},
        {"a partner that does not link the ruler", edited(firstRuler, unlinked)},
        {"a partner that links the ruler twice", edited(firstRuler, linkedTwice)},
        {"a linked ruler without its partner", edited(secondRuler, partnerless)},
    };
    for (const auto& c : more) {
        log.clear();
        EXPECT_FALSE(load(c.text)) << c.what;
        EXPECT_TRUE(log.hasErrors()) << c.what;
        EXPECT_EQ(frame->getProject(), nullptr) << c.what;
    }

    // The file itself loads.
    std::string text;
    for (const std::string& line : saved)
        text += line + "\n";
    log.clear();
    EXPECT_TRUE(load(text)) << log.errorsText();
}

TEST_F(RulerRecord, ARefusedLoadFreesWhatItBuiltWhereverItStops)
{
    // The first ruler synchronised to the second, so the second ruler is
    // registered (and read) before its own track: discarding then meets a
    // ruler whose track has already gone.
    buildProject();
    auto* panel = dynamic_cast<RulerTrackLabel*>(rulerTrack(0)->getLabel());
    ASSERT_TRUE(panel);
    panel->getSyncChoice()->SetSelection(1);
    panel->synchronise(1);
    ASSERT_TRUE(panel->isSynced());
    rulerTrack(1)->setName("two\nRulerVis 3 lines");
    const std::vector<std::string> saved = lines(save("synced.qvt"));

    // Damage each record in turn (its first field after the id), so the
    // load stops at every point.
    int refused = 0;
    for (size_t i = 1; i + 1 < saved.size(); ++i) {
        std::vector<std::string> record = words(saved[i]);
        if (record.size() < 3 || (record[0] != "RulerTrack" && record[0] != "RulerVis" &&
                                  record[0] != "RulerTrackLabel"))
            continue;
        record[2] = "x";
        std::string text;
        for (size_t j = 0; j < saved.size(); ++j)
            text += (j == i ? join(record) : saved[j]) + "\n";
        log.clear();
        EXPECT_FALSE(load(text)) << saved[i];
        EXPECT_EQ(frame->getProject(), nullptr);
        ++refused;
    }
    EXPECT_GE(refused, 6); // two tracks, two panels, two rulers (and the name's second line)

    // Undamaged, it loads, the name with its line feed included.
    std::string text;
    for (const std::string& line : saved)
        text += line + "\n";
    log.clear();
    ASSERT_TRUE(load(text)) << log.errorsText();
    EXPECT_EQ(rulerTrack(1)->getName(), "two\nRulerVis 3 lines");
    auto* loaded = dynamic_cast<RulerTrackLabel*>(rulerTrack(0)->getLabel());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getSyncPartner(), ruler(1));
    EXPECT_EQ(ruler(1)->getLinkedRulers(), std::vector<RulerVis*>{ruler(0)});
    EXPECT_EQ(loaded->getSyncChoice()->GetValue(), wxString::FromUTF8("two\nRulerVis 3 lines"));
}

TEST_F(RulerRecord, ASynchronisedRulerStaysSoThroughSaveAndOpen)
{
    buildProject();
    auto* panel = dynamic_cast<RulerTrackLabel*>(rulerTrack(1)->getLabel());
    ASSERT_TRUE(panel);
    // The user picks the first ruler track in the second one's choice.
    wxComboBox* choice = panel->getSyncChoice();
    ASSERT_EQ(choice->GetCount(), 2u);
    choice->SetSelection(1);
    wxCommandEvent pick(wxEVT_COMBOBOX, choice->GetId());
    pick.SetEventObject(choice);
    pick.SetInt(1);
    choice->GetEventHandler()->ProcessEvent(pick);
    ASSERT_EQ(panel->getSyncPartner(), ruler(0));
    const wxString partnerName = wxString::FromUTF8(rulerTrack(0)->getName());
    const std::string made = save("made.qvt");

    // Opened, saved, opened again and saved. The first save differs from
    // the user's only in the project's length, which a load takes from the
    // content (none here); the second is the bytes of the first.
    auto records = [](const std::string& text) {
        std::vector<std::string> all = lines(text);
        return std::vector<std::string>(all.begin() + 1, all.end());
    };
    std::vector<std::string> saves;
    const char* const steps[][2] = {{"made.qvt", "first.qvt"}, {"first.qvt", "second.qvt"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step[0]);
        frame->closeProject();
        ASSERT_TRUE(frame->loadProject(file(step[0]))) << log.errorsText();
        EXPECT_FALSE(log.hasErrors()) << log.errorsText();
        auto* loaded = dynamic_cast<RulerTrackLabel*>(rulerTrack(1)->getLabel());
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->getSyncPartner(), ruler(0));
        EXPECT_EQ(ruler(1)->getSyncPartner(), ruler(0));
        EXPECT_EQ(ruler(0)->getLinkedRulers(), std::vector<RulerVis*>{ruler(1)});
        // The choice shows the partner, and the partner is offered to no one.
        EXPECT_EQ(loaded->getSyncChoice()->GetSelection(), 1);
        EXPECT_EQ(loaded->getSyncChoice()->GetValue(), partnerName);
        auto* other = dynamic_cast<RulerTrackLabel*>(rulerTrack(0)->getLabel());
        ASSERT_TRUE(other);
        EXPECT_EQ(other->getSyncChoice()->GetCount(), 1u);
        saves.push_back(save(step[1]));
        EXPECT_EQ(records(saves.back()), records(made));
    }
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves[1], saves[0]);

    // The link works: the span goes both ways.
    expectSpansLinked(0, 1);
}
