/*
 * Groups a count's digits with commas and logs a fault that repeated that many times as one error
 * line carrying the count.
 */
#include "model/RepeatedError.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <string>

wxString countWithSeparators(std::size_t count)
{
    const std::string digits = std::to_string(count);
    std::string grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits left: for 12345 that
        // is only index 2, giving "12,345".
        if (i != 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return wxString::FromAscii(grouped.c_str());
}

void logRepeatedError(const wxString& message, std::size_t count)
{
    if (count == 0)
        return;
    if (count == 1)
        wxLogError("%s", message);
    else
        wxLogError(_("%s (%s times)"), message, countWithSeparators(count));
}
