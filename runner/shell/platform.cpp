#include "runner/shell/platform.h"

#include "runner/shell/headless_platform.h"

namespace {
Platform* current = nullptr;
}

Platform& platform() {
    if (!current) {
        static HeadlessPlatform fallback;
        current = &fallback;
    }
    return *current;
}

void setPlatform(Platform* p) { current = p; }
