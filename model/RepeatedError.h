#pragma once
// One report for a fault met once per item: an operation that meets the same
// fault for every note, span or record of a damaged file logs it once with
// the count, so a file of a million bad items gives one message instead of a
// million, each kept for the user's message box.

#include <wx/string.h>

#include <cstddef>

// The count in decimal with a comma between groups of three digits
// ("12,345"), the same in every locale.
wxString countWithSeparators(std::size_t count);

// Logs the error once: nothing for a count of 0, the message as it stands
// for 1, and "message (12,345 times)" for more.
void logRepeatedError(const wxString& message, std::size_t count);
