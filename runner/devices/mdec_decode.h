// Macroblock decoding: run-length codes to coefficients, inverse transform, colour conversion.
#pragma once
#include <cstdint>

// Stream position k to natural (row-major) index.
extern const uint8_t MdecZigZag[64];
// Fast-IDCT prescale factors by natural index, 16384 × a(u) × a(v).
extern const int32_t MdecAanScale[64];

// Reads one macroblock's codes from RAM at mdec.inputPosition (wrapping within RAM and
// advancing it) and leaves six inverse-transformed blocks: colour 0, colour 1, Y0..Y3.
void mdecDecodeMacroblock(int32_t blocks[6][64]);
// In-place inverse transform of one block; n is the last zig-zag position used plus one.
void mdecInverseTransform(int32_t block[64], int n);
// 16 × 16 pixels: 3 bytes a pixel (768 bytes) or one 15-bit halfword a pixel (512 bytes).
void mdecConvert24(const int32_t blocks[6][64], uint8_t* out);
void mdecConvert15(const int32_t blocks[6][64], uint8_t* out);
