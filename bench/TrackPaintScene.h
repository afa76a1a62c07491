#pragma once
// What the paint benchmarks draw through: a window with id 1 to hold the
// tracks and their panels, the track under test and a bitmap it renders into
// as its paint would.

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

template <typename TrackType> struct TrackPaintScene {
    explicit TrackPaintScene(const char* title) : parent(new wxFrame(nullptr, 1, title)) {}
    ~TrackPaintScene()
    {
        parent->Destroy();
        wxTheApp->ProcessIdle();
    }
    TrackPaintScene(const TrackPaintScene&) = delete;
    TrackPaintScene& operator=(const TrackPaintScene&) = delete;

    // The track and the bitmap take the same size.
    void setSize(int width, int height)
    {
        track->SetClientSize(width, height);
        bitmap = wxBitmap(width, height, 24);
    }

    void paint()
    {
        wxMemoryDC dc(bitmap);
        track->render(dc);
    }

    wxFrame* parent;
    TrackType* track = nullptr;
    wxBitmap bitmap;
};
