// Placeholder until the MDEC lands.
#include "runner/devices/mdec.h"

void mdecReset() {}
uint32_t mdecReadStatus() { return 0; }
void mdecWriteCommand(uint32_t) {}
void mdecInputTransfer(uint32_t, uint32_t, uint32_t) {}
void mdecOutputTransfer(uint32_t, uint32_t, uint32_t) {}
