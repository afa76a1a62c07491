/*
 * Builds the entries and selection of a ruler panel's sync choice.
 */
#include "tracks/SyncChoices.h"

SyncChoiceRefill refillSyncChoices(const std::vector<std::string>& names, const std::string& ownName,
                                   const std::string& previousText, int previousSelection)
{
    SyncChoiceRefill refill{{}, 0, false};
    for (const std::string& name : names) {
        if (name == ownName)
            continue;
        if (name == previousText)
            refill.selection = static_cast<int>(refill.entries.size());
        refill.entries.push_back(name);
    }
    // Selection 0 with a previous selection other than 0, including -1, counts as a lost partner.
    refill.partnerLost = refill.selection == 0 && previousSelection != 0;
    return refill;
}
