// Writes the four 128 x 96 pictures the runner shows through the GPU plug-in:
// interp.bmp, dynarec.bmp, saved.bmp, loaded.bmp. Usage: make_pictures OUTPUT_DIR.
// Rows are stored top down (negative height), so the pixel data after the 54-byte header
// is the picture exactly as the runner hands it to the plug-in.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each row is 128 * 3 = 384 bytes, a multiple of four, so write adds no row padding; a width whose
// row bytes were not a multiple of four would need it.
constexpr int kWidth = 128;
constexpr int kHeight = 96;

// 5 x 7 capitals, one byte per row, bit 4 the left column.
struct Glyph {
    char letter;
    uint8_t rows[7];
};
// Characters not listed here match no entry in text, which leaves a blank cell one advance wide.
constexpr Glyph kFont[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}}, {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}}, {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}}, {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x1B, 0x11}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
};

struct Color {
    uint8_t r, g, b;
};

class Picture {
public:
    // Pixels are stored row-major from the top row, at index y * kWidth + x.
    explicit Picture(Color background) : pixels(kWidth * kHeight, background) {}

    // Any part of the rectangle outside the picture is clipped pixel by pixel, so callers may pass
    // negative or oversized coordinates.
    void fill(int x0, int y0, int w, int h, Color c) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) pixels[y * kWidth + x] = c;
    }

    // One line of text centred horizontally, each font dot drawn scale x scale.
    void text(const char* line, int y, int scale, Color c) {
        int advance = 6 * scale;
        // The width is the advance times the character count, minus the one-dot gap after the last
        // letter; for "DYNAREC" at scale 2 that is 7 * 12 - 2 = 82, so x starts at (128 - 82) / 2
        // = 23.
        int width = static_cast<int>(std::strlen(line)) * advance - scale;
        int x = (kWidth - width) / 2;
        for (const char* p = line; *p; ++p, x += advance) {
            // The font is searched linearly for each character, and every entry whose letter
            // matches is drawn.
            for (const Glyph& g : kFont) {
                if (g.letter != *p) continue;
                for (int row = 0; row < 7; ++row)
                    for (int col = 0; col < 5; ++col)
                        if (g.rows[row] & (0x10 >> col)) fill(x + col * scale, y + row * scale, scale, scale, c);
            }
        }
    }

    // The whole file is assembled in memory, header first and pixel data after it, before the path
    // is opened.
    bool write(const std::string& path) const {
        std::vector<uint8_t> file(54 + kWidth * kHeight * 3, 0);
        // Both helpers store values little-endian, as the BMP header requires.
        auto put16 = [&](int at, uint32_t v) { file[at] = v & 0xFF; file[at + 1] = (v >> 8) & 0xFF; };
        auto put32 = [&](int at, uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
        file[0] = 'B';
        file[1] = 'M';
        put32(2, static_cast<uint32_t>(file.size()));
        put32(10, 54);
        put32(14, 40);
        put32(18, kWidth);
        // The cast gives the two's complement of 96, which BMP readers take as a negative height,
        // meaning rows run top down.
        put32(22, static_cast<uint32_t>(-kHeight));
        put16(26, 1);
        put16(28, 24);
        put32(34, kWidth * kHeight * 3);
        put32(38, 2835);
        put32(42, 2835);
        // In 24-bit BMP pixel data the bytes are stored blue, green, red.
        for (int i = 0; i < kWidth * kHeight; ++i) {
            file[54 + i * 3] = pixels[i].b;
            file[54 + i * 3 + 1] = pixels[i].g;
            file[54 + i * 3 + 2] = pixels[i].r;
        }
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        // The file is closed even if the write fell short, and either failure makes the call
        // return false.
        bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
        return std::fclose(f) == 0 && ok;
    }

private:
    std::vector<Color> pixels;
};

// second may be null, which draws only one line. The title at y 10 (7 rows tall), the lines at 28
// and 50 (14 rows each) and the bar at rows 76 to 81 stay clear of one another and of the 4-pixel
// frame.
Picture makePicture(Color background, Color accent, const char* first, const char* second) {
    constexpr Color white{255, 255, 255};
    Picture p(background);
    // Frame, title bar and a bar along the bottom.
    p.fill(0, 0, kWidth, 4, accent);
    p.fill(0, kHeight - 4, kWidth, 4, accent);
    p.fill(0, 0, 4, kHeight, accent);
    p.fill(kWidth - 4, 0, 4, kHeight, accent);
    p.text("TAVUPSX", 10, 1, accent);
    p.text(first, 28, 2, white);
    if (second) p.text(second, 50, 2, white);
    p.fill(16, 76, kWidth - 32, 6, accent);
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pictures OUTPUT_DIR\n");
        // Status 2 marks a usage error, distinct from status 1 for a write failure.
        return 2;
    }
    std::string dir = argv[1];
    struct Item {
        const char* file;
        Color background, accent;
        const char* first;
        const char* second;
    };
    const Item items[] = {
        {"interp.bmp", {16, 40, 96}, {96, 160, 255}, "INTER-", "PRETER"},
        {"dynarec.bmp", {96, 24, 16}, {255, 140, 64}, "DYNAREC", "ENGINE"},
        {"saved.bmp", {16, 72, 32}, {96, 224, 128}, "STATE", "SAVED"},
        {"loaded.bmp", {72, 24, 88}, {200, 120, 255}, "STATE", "LOADED"},
    };
    for (const Item& item : items) {
        // The first file that fails to write ends the run with status 1, and the pictures after it
        // are not written. The output path is dir joined to the file name with a literal slash.
        if (!makePicture(item.background, item.accent, item.first, item.second).write(dir + "/" + item.file)) {
            std::fprintf(stderr, "make_pictures: cannot write %s/%s\n", dir.c_str(), item.file);
            return 1;
        }
    }
    return 0;
}
