// "log.txt": the run log every subsystem appends diagnostic lines to.
#pragma once

void runLogOpen();                    // creates (truncates) log.txt in the working directory
void runLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void runLogFlush();
void runLogClose();
