#pragma once
// Which control groups of a track panel fit into a row of a given height.

#include <vector>

// minimumHeights: each group's minimum height, top to bottom, in pixels.
// Groups are shown top-down while the heights so far fit; once one does not
// fit, it and every later group are hidden.
std::vector<bool> fitGroupsToHeight(const std::vector<int>& minimumHeights, int height);
