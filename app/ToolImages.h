#pragma once
// 16 x 16 two-colour images (black on transparent) of the transport tools.

static const char* const play_xpm[] = {
"16 16 2 1", "  c None", ". c #000000",
"                ", "                ", "   .            ", "   ..           ",
"   ...          ", "   ....         ", "   .....        ", "   ......       ",
"   ......       ", "   .....        ", "   ....         ", "   ...          ",
"   ..           ", "   .            ", "                ", "                "};

// A filled 10 x 10 square.
static const char* const stop_xpm[] = {
"16 16 2 1", "  c None", ". c #000000",
"                ", "                ", "                ", "   ..........   ",
"   ..........   ", "   ..........   ", "   ..........   ", "   ..........   ",
"   ..........   ", "   ..........   ", "   ..........   ", "   ..........   ",
"   ..........   ", "                ", "                ", "                "};

// Two upright bars of 4 x 10 pixels, one pixel apart.
static const char* const pause_xpm[] = {
"16 16 2 1", "  c None", ". c #000000",
"                ", "                ", "                ", "    .... ....   ",
"    .... ....   ", "    .... ....   ", "    .... ....   ", "    .... ....   ",
"    .... ....   ", "    .... ....   ", "    .... ....   ", "    .... ....   ",
"    .... ....   ", "                ", "                ", "                "};
