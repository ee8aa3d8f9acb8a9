#include "runner/media/iso9660.h"

#include <cstring>
#include <vector>

#include "runner/shell/run_log.h"

ImageGeometry imageGeometry = {nullptr, 2352, 0, -1};
FoundFile foundFile = {0, 0};
uint8_t directoryBuffer[kDirectoryBufferSize];

namespace {

constexpr int64_t kScanWindow = 512000;
uint8_t rawSector[2352];

uint32_t little32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Reads length bytes at a file offset into dest; what lies outside the file (before its
// start or past its end) reads as zeros. False when anything was missing.
bool readFileRange(int64_t offset, uint8_t* dest, uint32_t length, bool seekNeeded) {
    std::memset(dest, 0, length);
    FILE* f = imageGeometry.file;
    if (!f) return false;
    int64_t skip = 0;
    if (offset < 0) {
        skip = -offset;
        if (skip >= length) return false;
        offset = 0;
        seekNeeded = true;
    }
    if (seekNeeded && fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    size_t want = length - static_cast<size_t>(skip);
    size_t got = std::fread(dest + skip, 1, want, f);
    return skip == 0 && got == want;
}

}  // namespace

void closeImage() {
    if (imageGeometry.file) std::fclose(imageGeometry.file);
    imageGeometry = {nullptr, 2352, 0, -1};
    foundFile = {0, 0};
    std::memset(directoryBuffer, 0, sizeof(directoryBuffer));
    std::memset(rawSector, 0, sizeof(rawSector));
}

int recogniseImage(const char* path) {
    closeImage();
    FILE* f = std::fopen(path, "rb");
    if (!f) return 1;
    // Every byte offset of the window is a candidate: read it once with room for the
    // last candidate's four bytes.
    std::vector<uint8_t> window(kScanWindow + 3);
    size_t got = std::fread(window.data(), 1, window.size(), f);
    int64_t first = -1, second = -1;
    for (size_t p = 0; p + 3 < got + 0 && p < static_cast<size_t>(kScanWindow); ++p) {
        if (window[p] == 'C' && window[p + 1] == 'D' && window[p + 2] == '0' && window[p + 3] == '0') {
            if (first < 0) {
                first = static_cast<int64_t>(p);
            } else {
                second = static_cast<int64_t>(p);
                break;
            }
        }
    }
    imageGeometry.file = f;
    if (second < 0) return 1;
    imageGeometry.sectorSize = static_cast<int32_t>(second - first);
    imageGeometry.dataOffset = first - (16LL * imageGeometry.sectorSize + 1) - 24;
    runLogPrintf("ISO: SIZE %d OFFSET %lld\n", imageGeometry.sectorSize,
                 static_cast<long long>(imageGeometry.dataOffset));
    std::fclose(f);
    imageGeometry.file = std::fopen(path, "rb");
    imageGeometry.lastSector = -1;
    return imageGeometry.file ? 0 : 1;
}

const uint8_t* readImageSectorNumber(int64_t n) {
    const int64_t size = imageGeometry.sectorSize;
    bool complete = true;
    switch (size) {
        case 2048:
            std::memset(rawSector, 0, sizeof(rawSector));
            complete = readFileRange(n * 2048 + imageGeometry.dataOffset + 24, rawSector + 24, 2048, true);
            {
                int64_t address = n + 150;
                if (address < 0) address = 0;
                rawSector[12] = static_cast<uint8_t>(((address / 4500 % 100) / 10) << 4 | (address / 4500 % 10));
                rawSector[13] = static_cast<uint8_t>(((address / 75 % 60) / 10) << 4 | (address / 75 % 60 % 10));
                rawSector[14] = static_cast<uint8_t>(((address % 75) / 10) << 4 | (address % 75 % 10));
            }
            imageGeometry.lastSector = -1;
            break;
        case 2340:
            std::memset(rawSector, 0, sizeof(rawSector));
            complete = readFileRange(n * 2340 + imageGeometry.dataOffset + 12, rawSector + 12, 2340, true);
            imageGeometry.lastSector = -1;
            break;
        case 2352: {
            // The controller reads a data track sector after sector: no repositioning then.
            bool next = imageGeometry.lastSector >= 0 && n == imageGeometry.lastSector + 1;
            complete = readFileRange(n * 2352 + imageGeometry.dataOffset, rawSector, 2352, !next);
            imageGeometry.lastSector = complete ? n : -1;
            break;
        }
        default:
            return rawSector;
    }
    if (!complete) runLogPrintf("ISO: SECTOR %lld OUTSIDE THE IMAGE, READ AS ZEROS\n", static_cast<long long>(n));
    return rawSector;
}

const uint8_t* readImageSector(uint8_t minute, uint8_t second, uint8_t frame) {
    return readImageSectorNumber(sectorNumber(minute, second, frame));
}

void loadRootDirectory() {
    const uint8_t* sector = readImageSectorNumber(16);
    // The root directory record sits at offset 156 of the primary volume descriptor.
    uint32_t extent = little32(sector + 24 + 156 + 2);
    std::memcpy(directoryBuffer, readImageSectorNumber(extent) + 24, 2048);
    std::memcpy(directoryBuffer + 2048, readImageSectorNumber(static_cast<int64_t>(extent) + 1) + 24, 2048);
}

bool findInRoot(const char* name) {
    foundFile = {0, 0};
    uint32_t offset = 0;
    while (offset <= kDirectoryBufferSize - 1) {
        const uint8_t* record = directoryBuffer + offset;
        uint32_t length = record[0];
        if (length == 0) return false;
        // A record must hold its fixed part and lie wholly inside the buffer.
        if (length < 34 || offset + length > kDirectoryBufferSize) {
            runLogPrintf("ISO: BROKEN DIRECTORY RECORD AT %u\n", offset);
            return false;
        }
        offset += length;
        if (record[33] == 0 || record[33] == 1 || (record[25] & 1)) continue;
        // The name runs up to its first zero byte, and never past its record.
        size_t nameLength = 0;
        while (33 + nameLength < length && record[33 + nameLength] != 0) ++nameLength;
        if (std::strlen(name) == nameLength && std::memcmp(record + 33, name, nameLength) == 0) {
            foundFile = {little32(record + 2), little32(record + 10)};
            return true;
        }
    }
    return false;
}
