/*
 * Stores the segment's name; the default constructor takes the translated label as UTF-8.
 */
#include "model/Segment.h"

#include <wx/intl.h>

Segment::Segment()
    : name(_("Segment").utf8_str().data())
{
}

Segment::Segment(const std::string& name)
    : name(name)
{
}

Segment::~Segment() = default;
