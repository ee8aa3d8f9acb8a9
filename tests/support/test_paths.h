// Where the tests find the build's programs, guest programs and the shared test material.
#pragma once
#include <string>

std::string distDir();                           // the runnable folder (tavurun, Plugins, ...)
std::string guestProgram(const std::string& name);  // build/guest/<name>.exe
std::string sharedDir();                          // ../shared beside the checkout (may be absent)
bool sharedAvailable(const std::string& relative);
// A fresh empty folder under the build tree for one test.
std::string scratchDir(const std::string& name);
