/*
 * Subtracts each group's minimum from the height left, top down, and shows a group while the
 * remainder stays non-negative.
 */
#include "tracks/PanelLayout.h"

std::vector<bool> fitGroupsToHeight(const std::vector<int>& minimumHeights, int height)
{
    std::vector<bool> shown;
    int remaining = height;
    for (int minimum : minimumHeights) {
        remaining -= minimum;
        shown.push_back(remaining >= 0);
    }
    return shown;
}
