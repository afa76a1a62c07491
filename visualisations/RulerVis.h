#pragma once
// The time ruler of a ruler track, and the owner of a view's time span.
//
// Every track window shows the span of one ruler (its ruler). Changing the
// span (the project's scroll and zoom controls, a drag on the ruler, edge
// scrolling in a track, the play cursor's following) refreshes every user
// track of the ruler and is copied into the rulers synchronised with it:
// when ruler R is synchronised to S, S's linked rulers hold R and R's sync
// partner is S. A change goes down the links unconditionally and back up to
// the partner only while the partner's span differs, so a pair stops after
// one round; links never form a cycle (linkRuler refuses one, and a project
// file holding one is refused as damaged).
//
// As a time ruler it draws ticks with absolute or relative time labels; as a
// meter ruler it marks bars, beats and tatums of the project's meter (levels
// chosen by the zoom or by menu commands) and a custom grid. Every paint
// records what it drew (MeterMarks).
//
// A drag on the ruler scrolls (horizontal distance) and zooms (vertical
// distance; shift restricts it to scrolling); after each step the pointer is
// put back at the press position.

#include "model/ProjectRuler.h"
#include "visualisations/MeterMarks.h"
#include "visualisations/Visualisation.h"

#include <vector>

class ProjectTrack;
class TrackView;
class wxCommandEvent;
class wxMenu;
class wxMouseCaptureLostEvent;
class wxWindow;

class RulerVis : public Visualisation, public ProjectRuler {
public:
    // Menu command ids of the ruler's submenu.
    enum {
        ID_AbsoluteTime = 8000,
        ID_RelativeTime = 8001,
        ID_Tatums = 8003,
        ID_Bars = 8004,
        ID_Beats = 8005,
        ID_MeterByZoom = 8007,
        ID_MeterLevels = 8008,
        ID_CustomGrid = 8009,
    };

    // owner: the ruler track, or null for the project-file factory.
    explicit RulerVis(TrackView* owner);
    ~RulerVis() override;

    // --- span ---------------------------------------------------------------
    void getSpan(double& start, double& end) const override;
    // A negative or non-finite bound logs "fishy setspan request,
    // ignoring..." and changes nothing; otherwise stores and propagates.
    // An end before the start is accepted (tracks then report the empty span).
    void setSpan(double start, double end) override;
    // Moves the span to start, keeping its width exactly, and propagates.
    void setSpanStart(double start) override;
    // Refreshes the user tracks and copies the span down the links and back
    // to the sync partner.
    void propagateSpan();

    // --- user tracks and links ----------------------------------------------
    // Appends a user track (duplicates allowed); a track that is not a track
    // window is refused with an error.
    void addTrack(ProjectTrack* track) override;
    void addTrack(TrackView* track);
    // Removes every occurrence.
    void removeTrack(TrackView* track);
    const std::vector<TrackView*>& getUserTracks() const { return userTracks; }

    // Called on the partner S with the ruler R that synchronises to it:
    // S takes R into its links and gives R its span. Refused (logged, false)
    // when R is S or R already reaches S through links, which would make the
    // span go round forever.
    bool linkRuler(RulerVis* other);
    // Removes every occurrence of other from the links.
    void unlinkRuler(RulerVis* other);
    void setSyncPartner(RulerVis* partner) { syncPartner = partner; }
    RulerVis* getSyncPartner() const { return syncPartner; }
    const std::vector<RulerVis*>& getLinkedRulers() const { return linkedRulers; }
    // True when other can be reached from this ruler through links.
    bool reaches(const RulerVis* other) const;

    // --- switches -----------------------------------------------------------
    // Each switch and mode change counts as an edit of the project.
    void setSnap(bool on);
    bool getSnap() const { return snap; }
    void setFollow(bool on);
    // False during any drag on the ruler.
    bool getFollow() const { return dragging ? false : follow; }
    bool isZooming() const { return zooming; }
    bool isDragging() const { return dragging; }

    // --- snap search --------------------------------------------------------
    // The mark of the last paint nearest to t (ticks on a time ruler; bars,
    // beats, tatums, then grid on a meter ruler, an earlier level winning on
    // equal distance); t itself when there is none.
    double nearestMark(double t) const;
    // The nearest element, -1 for an empty list.
    static double findNearest(const std::vector<double>& times, double t);

    // --- drawing and modes --------------------------------------------------
    void draw(const PaintInfo& info) override;
    void getMeterMarks(MeterMarks& out) const { out = marks; }
    // Meter ruler with levels chosen by the zoom, "by zoom" checked, span
    // passed on so the users redraw. Called when a meter analysis arrives.
    void setMeterRulerByZoom();
    bool isTimeRuler() const { return timeRuler; }
    bool isAbsoluteTime() const { return absoluteTime; }
    bool hasManualLevels() const { return manualLevels; }
    bool showsBars() const { return showBars; }
    bool showsBeats() const { return showBeats; }
    bool showsTatums() const { return showTatums; }
    bool showsGrid() const { return showGrid; }
    double getMinorStep() const { return minorStep; }
    double getMajorStep() const { return majorStep; }
    // The ruler's submenu; null once the track's context menu that held it
    // is gone.
    wxMenu* getMenu() const { return menu; }

    // --- events -------------------------------------------------------------
    void onMouse(MouseInfo& info) override;
    void onMouseCaptureLost(wxMouseCaptureLostEvent& event);
    void attachMenu(TrackView* owner, wxMenu* contextMenu) override;
    void onAbsoluteTime(wxCommandEvent& event);
    void onRelativeTime(wxCommandEvent& event);
    void onMeterByZoom(wxCommandEvent& event);
    void onMeterLevels(wxCommandEvent& event);
    void onCustomGrid(wxCommandEvent& event);

    // --- project file -------------------------------------------------------
    void serialize(std::ostream& out) const override;
    void serialize(std::istream& in) override;
    static Serializable* create(std::istream& in);
    const Serializable* serialIdentity() const override { return static_cast<const ProjectRuler*>(this); }
    // A ruler must be the ruler of the ruler track whose list holds it, and
    // each track it lists as a user must show it: a deleted track leaves the
    // user list of its own ruler only, and a ruler goes with the list that
    // holds it. A synchronised ruler is linked once from its partner, and
    // every ruler it links has it as partner. Its record may come before its
    // track's and its partner's, so this is checked once the whole file is
    // read.
    void checkOwners() const override;
    void discardAfterFailedLoad() override;

protected:
    void onSubmenuDestroyed() override { menu = nullptr; }

private:
    void buildMenu();
    void syncMenuMarks();
    void checkMenuItem(int id, bool on);
    bool isMenuItemChecked(int id) const;
    void connectCaptureLost();
    void releaseCapture();
    void drawTimeRuler(const PaintInfo& info);
    void drawMeterMarks(const PaintInfo& info);
    // Copies this ruler's span into target and propagates it there, unless
    // the span is unusable (logged as a fishy request).
    void copySpanTo(RulerVis* target);

    bool dragging = false;
    double spanStart = 0.0;
    double spanEnd = 10.0;
    double minorStep = 1.0;
    double majorStep = 10.0;
    bool timeRuler = true;
    bool absoluteTime = true;
    bool manualLevels = false;
    bool showBars = false;
    bool showBeats = false;
    bool showTatums = false;
    bool showGrid = false;
    MeterMarks marks;
    std::vector<TrackView*> userTracks;
    std::vector<RulerVis*> linkedRulers;
    RulerVis* syncPartner = nullptr;
    bool snap = false;
    bool follow = true;
    bool zooming = false;
    wxMenu* menu = nullptr;
    wxWindow* captureWindow = nullptr; // the window a drag captured the mouse on

    // One drag happens at a time, on whichever ruler.
    static int dragAnchorX;
    static int dragAnchorY;
    static bool skipNextMotion;
};
