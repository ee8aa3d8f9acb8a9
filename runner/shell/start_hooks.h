// Steps of the machine start that belong to parts built later (saved states, the
// recompiler loop). Empty hooks are skipped.
#pragma once

struct StartHooks {
    void (*askStateFile)();      // state mode 1: the file dialog
    void (*loadChosenState)();   // state modes 1 and 2: replace the machine state
    void (*runSelectedLoop)();   // the recompiler loop when CPUTYPE is off; never returns
};

extern StartHooks startHooks;
