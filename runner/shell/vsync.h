// The per-frame step, run by both run loops at every emulated VSync.
#pragma once

void onVsync();
