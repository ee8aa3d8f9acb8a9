// CD-ROM XA ADPCM: 18 sound groups of 128 bytes per sector, 4-bit samples, four
// prediction filters.
#pragma once
#include <cstdint>

constexpr int kXaSoundGroups = 18;
constexpr int kXaGroupBytes = 128;
constexpr int kXaSamplesPerSector = 4032;  // mono; a stereo sector holds 2016 per channel

// Filter weights in 1/64.
constexpr int32_t kXaFilterPositive[4] = {0, 60, 115, 98};
constexpr int32_t kXaFilterNegative[4] = {0, 0, -52, -55};

// history[c] = {last sample, the one before} of channel c (0 = left or mono, 1 = right);
// it carries over from sector to sector. Stereo output is interleaved left, right.
// Returns the number of samples per channel.
int xaDecodeSector(const uint8_t* soundGroups, bool stereo, int32_t history[2][2], int16_t* out);

// One sample of the decoder's arithmetic, shared with tests that build sound groups.
inline int16_t xaDecodeSample(int nibble, int shiftField, int filter, int32_t& last, int32_t& beforeLast) {
    int32_t t = static_cast<int32_t>(static_cast<uint32_t>(nibble & 0xF) << 28) >> 28;
    // Shift fields above 12 are reserved; they behave like 9.
    int shift = shiftField > 12 ? 9 : shiftField;
    int32_t s = ((t * 4096) >> shift) + ((last * kXaFilterPositive[filter & 3] + beforeLast * kXaFilterNegative[filter & 3] + 32) >> 6);
    if (s > 32767) s = 32767;
    if (s < -32768) s = -32768;
    beforeLast = last;
    last = s;
    return static_cast<int16_t>(s);
}
