#pragma once
// The levels of the project's meter, as Project::getMeter and
// Project::generateGrid take them. The numbers are those the meter's levels
// have always had (3 is no level).

enum class MeterLevel : int {
    Bars = 0,
    Beats = 1,
    Tatums = 2,
    Grid = 4,   // the custom grid generated from one of the others
};
