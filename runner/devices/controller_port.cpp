// Placeholder until the controller port lands.
#include "runner/devices/controller_port.h"

uint8_t responsePort1[5] = {0xFF, 0x41, 0x5A, 0xFF, 0xFF};
uint8_t responsePort2[5] = {0xFF, 0x41, 0x5A, 0xFF, 0xFF};

uint8_t padPortReadData() { return 0; }
