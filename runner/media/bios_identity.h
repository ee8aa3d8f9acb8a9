// Which BIOS image is loaded: only the revision the trap sites were laid out for may be
// patched; any other image boots untouched.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

using Md5Digest = std::array<uint8_t, 16>;

Md5Digest md5(const uint8_t* data, size_t size);
std::string md5Hex(const Md5Digest& digest);

// SCPH-1001, version 2.2 of 1995-12-04.
constexpr const char* kTrapBiosMd5 = "924e392ed05558ffdb115408c263dccf";

// True when the 512 KB image is the revision the trap sites fit.
bool biosTakesTraps(const uint8_t* image, size_t size);

// Tests build synthetic images that carry the kernel words at the trap sites; this lets such
// an image take traps. Never set by the runner itself.
void trustAnyBiosForTests(bool trust);
