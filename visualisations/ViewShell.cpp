/*
 * Keeps the main shell pointer and the edit-tool listener list as file-level state, so any view
 * reaches them through static calls.
 */
#include "visualisations/ViewShell.h"

#include <algorithm>
#include <vector>

namespace {
ViewShell* mainShell = nullptr;

std::vector<ViewShell::ToolListener*>& toolListeners()
{
    static std::vector<ViewShell::ToolListener*> listeners;
    return listeners;
}
} // namespace

ViewShell* ViewShell::get()
{
    return mainShell;
}

void ViewShell::set(ViewShell* shell)
{
    mainShell = shell;
}

void ViewShell::addToolListener(ToolListener* listener)
{
    toolListeners().push_back(listener);
}

void ViewShell::removeToolListener(ToolListener* listener)
{
    auto& listeners = toolListeners();
    // Erases every copy of the listener, so one removal undoes repeated adds.
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void ViewShell::notifyToolChanged()
{
    // A copy: a listener may go away while the others are told.
    const std::vector<ToolListener*> listeners = toolListeners();
    // Only listeners still registered are told, so one that an earlier listener's call removed is
    // skipped.
    for (ToolListener* listener : listeners)
        if (std::find(toolListeners().begin(), toolListeners().end(), listener) != toolListeners().end())
            listener->editToolChanged();
}
