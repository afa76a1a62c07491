#pragma once
// What a ruler drew at its last paint: the x positions (pixels, for that
// paint's width) and times (seconds) of its time ticks and of its bar, beat,
// tatum and custom-grid marks, only those inside the span it showed. A meter
// level draws at most one mark per pixel column, so its x list holds each
// column once while its times list holds every mark. The
// meter grid draws its lines at these positions and the snap search looks for
// the nearest of these times.

#include <vector>

struct MeterMarks {
    std::vector<int> tickX;   // minor ticks first, then major ticks
    std::vector<int> barX;
    std::vector<int> tatumX;
    std::vector<int> beatX;
    std::vector<int> gridX;
    std::vector<double> tickTimes; // in the order of tickX
    std::vector<double> barTimes;
    std::vector<double> tatumTimes;
    std::vector<double> beatTimes;
    std::vector<double> gridTimes;

    void clear()
    {
        tickX.clear();
        barX.clear();
        tatumX.clear();
        beatX.clear();
        gridX.clear();
        tickTimes.clear();
        barTimes.clear();
        tatumTimes.clear();
        beatTimes.clear();
        gridTimes.clear();
    }
};
