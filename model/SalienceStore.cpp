/*
 * Holds one store factory and one repaint handler in statics built on first use; the setters
 * replace them, and make and requestRepaint call whatever is installed.
 */
#include "model/SalienceStore.h"

#include <utility>

namespace {
SalienceStore::Factory& factory()
{
    static SalienceStore::Factory installed;
    return installed;
}

SalienceStore::RepaintHandler& repaintHandler()
{
    static SalienceStore::RepaintHandler installed;
    return installed;
}
} // namespace

void SalienceStore::setFactory(Factory made)
{
    factory() = std::move(made);
}

std::unique_ptr<SalienceStore> SalienceStore::make(AudioDataTrack& track)
{
    // Calling an empty std::function would throw, so no factory means no store.
    if (!factory())
        return nullptr;
    return factory()(track);
}

void SalienceStore::setRepaintHandler(RepaintHandler handler)
{
    repaintHandler() = std::move(handler);
}

void SalienceStore::requestRepaint(SalienceStore& store)
{
    if (repaintHandler())
        repaintHandler()(store);
}
