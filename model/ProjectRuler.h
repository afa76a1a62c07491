#pragma once
// What the project uses of a time ruler (RulerVis implements it as an extra
// base; model tests use a fake). The ruler owns the visible time span of the
// tracks that use it.

#include "model/Serializable.h"

class ProjectTrack;

class ProjectRuler : public Serializable {
public:
    // Seconds.
    virtual void getSpan(double& start, double& end) const = 0;
    // Either value negative: logs "fishy setspan request, ignoring..." and
    // changes nothing; otherwise stores and propagates the span.
    virtual void setSpan(double start, double end) = 0;
    // Moves the span to start, keeping its width, and propagates it.
    virtual void setSpanStart(double start) = 0;
    // Appends a user track (redrawn when the span changes); duplicates allowed.
    virtual void addTrack(ProjectTrack* track) = 0;
};
