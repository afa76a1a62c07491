#include "model/AnnotationReader.h"

#include <wx/log.h>
#include <wx/string.h>

#include <cmath>

bool readAnnotations(std::istream& in, const AnnotationLabelHandler& onLabel)
{
    std::string word;
    while (in >> word) {
        std::string label = word;
        while (label.back() != ':') {
            if (!(in >> word))
                return false;
            label += " " + word;
        }
        label.pop_back();
        wxLogMessage("%s", wxString::FromUTF8(label));

        std::vector<double> times;
        for (;;) {
            double value = 66666667.0;
            in >> value;
            if (in.bad()) {
                wxLogMessage("stream bad, next label...");
                break;
            }
            // A failed read stores 0 (or the largest double), not the value
            // set before it, so the failure itself ends the label's numbers.
            // The bound holds for the time taken, so ends written negated
            // cannot bring in a time beyond it either.
            if (in.fail() || std::fabs(value) > 66666666.0) {
                wxLogMessage("found end");
                break;
            }
            wxLogMessage("%g", value);
            times.push_back(std::fabs(value));
        }
        in.clear();
        onLabel(label, times);
    }
    return true;
}
