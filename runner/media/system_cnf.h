// The boot line of a disc's SYSTEM.CNF.
#pragma once
#include <cstddef>
#include <string>

// Matches text against "BOOT = cdrom:%s;2" the way a formatted read does: each blank of
// the pattern takes any run of white space (none included), the word is cut at a
// semicolon two places before its end. Empty when the text does not match.
std::string parseSystemCnfBoot(const char* text, size_t length);

// A boot name must stay inside the disc's root or the drive's folder: no "..", no drive
// or device colon.
bool bootNameIsSafe(const std::string& name);
