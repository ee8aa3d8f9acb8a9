// The two exact-match command lists of the geometry coprocessor.
#pragma once
#include <cstdint>

#include "runner/cpu/gte.h"

struct GteListEntry {
    uint32_t commandWord;  // 0 ends a list
    GteFunction run;
};

// Words with (word AND 0x0FF00000) = 0x00400000.
extern const GteListEntry GteMatrixVectorList[];
// Every other listed word.
extern const GteListEntry GteGeneralList[];
