/*
 * get() returns the installed implementation, or a static do-nothing default while none is
 * installed.
 */
#include "model/AudioImportUi.h"

namespace {

AudioImportUi defaultUi;
AudioImportUi* installed = nullptr;

} // namespace

AudioImportUi& AudioImportUi::get()
{
    return installed ? *installed : defaultUi;
}

void AudioImportUi::install(AudioImportUi* ui)
{
    installed = ui;
}
