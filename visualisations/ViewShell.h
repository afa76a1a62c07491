#pragma once
// What the track windows, their panels and the visualisations use of the main
// window. The main window registers itself with ViewShell::set(this) when it
// is built and clears it with set(nullptr) when it is destroyed, as it does
// with ProjectHost; the views find it with ViewShell::get(), which is null
// outside the program (then they do without).

class ProjectTrack;
class Transport;
class wxWindow;

class ViewShell {
public:
    // Edit tools; the shell's current one reaches the visualisations in every
    // mouse event (MouseInfo::tool).
    enum EditTool { SelectTool = 0, PenTool = 1, SegmentTool = 2 };

    // Told when the edit tool changes, so that a drag the old tool left
    // standing (its release never arrived) ends before the new tool sees an
    // event.
    class ToolListener {
    public:
        virtual ~ToolListener() = default;
        virtual void editToolChanged() = 0;
    };

    virtual ~ViewShell() = default;

    static ViewShell* get();
    static void set(ViewShell* shell);

    // Listeners register for their lifetime; the main window calls
    // notifyToolChanged after every change of its tool.
    static void addToolListener(ToolListener* listener);
    static void removeToolListener(ToolListener* listener);
    static void notifyToolChanged();

    // The parent of track windows, panel controls and the views' dialogs.
    virtual wxWindow* getParentWindow() = 0;
    virtual int getTool() const = 0;
    // Lays the rows out again (after a row changed its preferred height).
    virtual void layoutTracks() = 0;
    // Brings the time scroll bar and zoom slider in line with the visible span
    // (seconds) and the open project's length; nothing without a project.
    virtual void setTimeScaleControls(double start, double end) = 0;
    // The open project's playback, or null when there is none.
    virtual Transport* getTransport() = 0;
    // Adds the MIDI track with its salience view next to the analysed
    // recording; null when none was added.
    virtual ProjectTrack* addAnalysisMidiTrack() = 0;
};
