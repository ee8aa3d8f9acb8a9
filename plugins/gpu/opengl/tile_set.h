// Which 32 x 32 tiles of video memory (1x halfwords) are marked, for the renderer's
// coherence bookkeeping. Rectangles wrap at the edges of video memory like VRAM does.
#pragma once
#include <cstdint>

namespace dazo {

class TileSet {
public:
    static constexpr int kTile = 32, kColumns = 1024 / kTile, kRows = 512 / kTile;

    void mark(int x, int y, int w, int h) {
        forEachPiece(x, y, w, h, [this](int r, uint32_t bits) { rows_[r] |= bits; });
    }
    bool any(int x, int y, int w, int h) const {
        bool hit = false;
        forEachPiece(x, y, w, h, [this, &hit](int r, uint32_t bits) { hit = hit || (rows_[r] & bits); });
        return hit;
    }
    bool empty() const {
        for (uint32_t r : rows_)
            if (r) return false;
        return true;
    }
    void clear() {
        for (uint32_t& r : rows_) r = 0;
    }
    // Unmarks the tiles the rectangle touches and calls fn(x, y, w, h) for each run of them
    // that was marked (1x halfwords, inside video memory).
    template <typename Fn>
    void take(int x, int y, int w, int h, Fn fn) {
        uint32_t want[kRows] = {};
        forEachPiece(x, y, w, h, [&want](int r, uint32_t bits) { want[r] |= bits; });
        for (int r = 0; r < kRows; ++r) {
            uint32_t bits = rows_[r] & want[r];
            rows_[r] &= ~bits;
            runs(r, bits, fn);
        }
    }
    template <typename Fn>
    void takeAll(Fn fn) {
        for (int r = 0; r < kRows; ++r) {
            uint32_t bits = rows_[r];
            rows_[r] = 0;
            runs(r, bits, fn);
        }
    }

private:
    uint32_t rows_[kRows] = {};

    template <typename Fn>
    static void runs(int r, uint32_t bits, Fn& fn) {
        const uint64_t b = bits;
        for (int c = 0; c < kColumns;) {
            if (!((b >> c) & 1)) {
                ++c;
                continue;
            }
            int start = c;
            while (c < kColumns && ((b >> c) & 1)) ++c;
            fn(start * kTile, r * kTile, (c - start) * kTile, kTile);
        }
    }
    template <typename Fn>
    static void forEachPiece(int x, int y, int w, int h, Fn fn) {
        if (w <= 0 || h <= 0) return;
        if (w > 1024) w = 1024;
        if (h > 512) h = 512;
        x &= 1023;
        y &= 511;
        int xs[2][2] = {{x, x + w > 1024 ? 1024 - x : w}, {0, x + w > 1024 ? x + w - 1024 : 0}};
        int ys[2][2] = {{y, y + h > 512 ? 512 - y : h}, {0, y + h > 512 ? y + h - 512 : 0}};
        for (auto& yp : ys) {
            if (yp[1] <= 0) continue;
            for (auto& xp : xs) {
                if (xp[1] <= 0) continue;
                int c0 = xp[0] / kTile, c1 = (xp[0] + xp[1] - 1) / kTile;
                uint32_t bits = static_cast<uint32_t>(((uint64_t(1) << (c1 + 1)) - 1) & ~((uint64_t(1) << c0) - 1));
                for (int r = yp[0] / kTile; r <= (yp[0] + yp[1] - 1) / kTile; ++r) fn(r, bits);
            }
        }
    }
};

}  // namespace dazo
