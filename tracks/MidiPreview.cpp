/*
 * Holds the installed preview; get returns it, or the silent default while none is.
 */
#include "tracks/MidiPreview.h"

namespace {

MidiPreview defaultPreview;
MidiPreview* installed = nullptr;

} // namespace

MidiPreview& MidiPreview::get()
{
    return installed ? *installed : defaultPreview;
}

void MidiPreview::install(MidiPreview* preview)
{
    installed = preview;
}
