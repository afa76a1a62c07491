#pragma once
// Refilling a ruler panel's choice of rulers to synchronise with.

#include <string>
#include <vector>

struct SyncChoiceRefill {
    std::vector<std::string> entries; // the names offered, the panel's own track left out
    int selection;                    // entry to select
    bool partnerLost;                 // the partner is no longer offered (or this is the first refill): unsync
};

// names: the list the project offers ("No sync" first); ownName: the panel's
// own track; previousText, previousSelection: the choice before the refill
// (selection -1 when it never had one). The previous text stays selected
// when it is still offered (its last occurrence), otherwise the first entry.
SyncChoiceRefill refillSyncChoices(const std::vector<std::string>& names, const std::string& ownName,
                                   const std::string& previousText, int previousSelection);
