#include "runner/devices/cdrom_xa_decoder.h"

int xaDecodeSector(const uint8_t* soundGroups, bool stereo, int32_t history[2][2], int16_t* out) {
    int written = 0;
    for (int g = 0; g < kXaSoundGroups; ++g) {
        const uint8_t* group = soundGroups + g * kXaGroupBytes;
        // Eight sound units of 28 samples; unit u's parameters are header byte 4 + u, its
        // nibbles sit in byte u / 2 of every 4-byte data word, low nibble for even units.
        for (int u = 0; u < 8; ++u) {
            uint8_t parameter = group[4 + u];
            int shift = parameter & 0x0F;
            int filter = (parameter >> 4) & 3;
            int channel = stereo ? (u & 1) : 0;
            int32_t& last = history[channel][0];
            int32_t& beforeLast = history[channel][1];
            for (int j = 0; j < 28; ++j) {
                uint8_t byte = group[16 + j * 4 + (u >> 1)];
                int nibble = (u & 1) ? byte >> 4 : byte & 0xF;
                int16_t sample = xaDecodeSample(nibble, shift, filter, last, beforeLast);
                if (stereo) {
                    // Units 2k (left) and 2k+1 (right) cover the same 28 instants.
                    int frame = g * 112 + (u >> 1) * 28 + j;
                    out[frame * 2 + channel] = sample;
                } else {
                    out[written++] = sample;
                }
            }
        }
    }
    return stereo ? kXaSoundGroups * 112 : written;
}
