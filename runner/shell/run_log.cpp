#include "runner/shell/run_log.h"

#include <cstdarg>
#include <cstdio>

namespace {
FILE* logFile = nullptr;
}

void runLogOpen() {
    if (logFile) std::fclose(logFile);
    logFile = std::fopen("log.txt", "w");
}

void runLogPrintf(const char* format, ...) {
    if (!logFile) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(logFile, format, args);
    va_end(args);
}

void runLogFlush() {
    if (logFile) std::fflush(logFile);
}

void runLogClose() {
    if (logFile) std::fclose(logFile);
    logFile = nullptr;
}
