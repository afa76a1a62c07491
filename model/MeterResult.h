#pragma once
// The result of one meter analysis, handed from the analysis worker to the
// project. Whoever holds it owns it and everything it points to: deleting the
// record frees the vectors too.

#include <vector>

struct MeterResult {
    std::vector<double>* bars = nullptr;    // seconds, ascending
    std::vector<double>* beats = nullptr;   // seconds
    std::vector<double>* tatums = nullptr;  // seconds
    // Band-accent signals at 172.265625 frames per second: 36 ERB bands, lowest
    // first, then an empty 37th.
    std::vector<std::vector<double>*>* bandAccents = nullptr;
    // Project::getSerial of the project the analysis ran for; the main window
    // drops a result whose project is no longer the open one.
    unsigned long projectSerial = 0;

    MeterResult() = default;
    MeterResult(const MeterResult&) = delete;
    MeterResult& operator=(const MeterResult&) = delete;
    ~MeterResult()
    {
        if (bandAccents) {
            for (std::vector<double>* signal : *bandAccents)
                delete signal;
            delete bandAccents;
        }
        delete bars;
        delete beats;
        delete tatums;
    }
};
