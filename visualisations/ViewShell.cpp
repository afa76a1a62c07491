#include "visualisations/ViewShell.h"

namespace {
ViewShell* mainShell = nullptr;
}

ViewShell* ViewShell::get()
{
    return mainShell;
}

void ViewShell::set(ViewShell* shell)
{
    mainShell = shell;
}
