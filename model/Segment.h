#pragma once
// A named piece of material that a data track places on the project's time axis.

#include <string>

class Segment {
public:
    // Named "Segment" (translated).
    Segment();
    explicit Segment(const std::string& name);
    virtual ~Segment();

    // Trims the front of the segment by dt seconds.
    virtual void moveStart(double dt) = 0;
    // Moves the end of the segment by dt seconds.
    virtual void moveEnd(double dt) = 0;

    std::string getName() const { return name; }
    void setName(const std::string& newName) { name = newName; }

protected:
    std::string name;   // UTF-8 bytes
};
