// The built-in boot image (assembled from boot_image.s at build time), in ROM order.
#pragma once
#include <cstddef>
#include <cstdint>

extern const uint8_t builtinBootImage[];
extern const size_t builtinBootImageSize;
