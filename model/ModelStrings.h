#pragma once
// The model keeps names and paths as UTF-8 bytes (std::string); windows take
// wxString. Conversions happen here, at the boundary.

#include <wx/string.h>

#include <string>

// Bytes that are not valid UTF-8 (a Latin-1 name from an old file) are shown
// as Latin-1 rather than dropped.
inline wxString toWxString(const std::string& bytes)
{
    wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    if (text.empty() && !bytes.empty())
        text = wxString::From8BitData(bytes.data(), bytes.size());
    return text;
}

inline std::string toModelString(const wxString& text)
{
    const wxScopedCharBuffer bytes = text.utf8_str();
    return std::string(bytes.data(), bytes.length());
}
