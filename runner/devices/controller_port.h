// The controller and memory-card port at 0x1F801040.
#pragma once
#include <cstdint>

// Five-byte answers of each port; bytes 3 and 4 are the button word, filled every frame.
extern uint8_t responsePort1[5];
extern uint8_t responsePort2[5];

uint8_t padPortReadData();   // byte read of 0x1F801040
