// padXaltor's exported entry points (for the tests, which link the plug-in's code directly).
#pragma once

#include "tavu_plugin.h"

extern "C" {
uint32_t PSEgetLibType(void);
const char* PSEgetLibName(void);
uint32_t PSEgetLibVersion(void);
long PADinit(long ports);
long PADshutdown(void);
long PADopen(TavuHostWindow* window);
long PADclose(void);
long PADreadPort1(PadReading* reading);
long PADreadPort2(PadReading* reading);
long PADquery(void);
long PADconfigure(void);
void PADabout(void);
long PADtest(void);
}
