/*
 * Answers the installed chooser, or a static default whose chooseTracks picks nothing.
 */
#include "model/MidiImportUi.h"

namespace {

MidiImportUi defaultUi;
MidiImportUi* installed = nullptr;

} // namespace

MidiImportUi& MidiImportUi::get()
{
    return installed ? *installed : defaultUi;
}

void MidiImportUi::install(MidiImportUi* ui)
{
    installed = ui;
}
