/*
 * One process-wide host pointer: setMain replaces it, getMain returns it.
 */
#include "model/ProjectHost.h"

namespace {
ProjectHost* mainHost = nullptr;
}

ProjectHost* ProjectHost::getMain()
{
    return mainHost;
}

void ProjectHost::setMain(ProjectHost* host)
{
    mainHost = host;
}
