// Minimal PNG writer for screenshots (24-bit RGB, uncompressed deflate blocks).
#pragma once
#include <cstdint>
#include <string>

namespace nuvex {

bool writePng(const std::string& path, const uint32_t* pixels, int width, int height);

}  // namespace nuvex
