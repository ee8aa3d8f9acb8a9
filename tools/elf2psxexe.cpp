// Wraps a little-endian MIPS ELF as a PSX-EXE: elf2psxexe input.elf output.exe [sp].
// Header: "PS-X EXE", pc at 0x10, gp at 0x14, load address 0x18, text size 0x1C,
// initial sp 0x30; the text from offset 0x800, padded to 2,048 bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

uint32_t u32(const std::vector<uint8_t>& d, size_t o) {
    if (o + 4 > d.size()) { std::fprintf(stderr, "elf2psxexe: truncated ELF\n"); std::exit(1); }
    return d[o] | d[o + 1] << 8 | d[o + 2] << 16 | static_cast<uint32_t>(d[o + 3]) << 24;
}
uint16_t u16(const std::vector<uint8_t>& d, size_t o) {
    if (o + 2 > d.size()) { std::fprintf(stderr, "elf2psxexe: truncated ELF\n"); std::exit(1); }
    return d[o] | d[o + 1] << 8;
}
void put32(std::vector<uint8_t>& d, size_t o, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[o + i] = (v >> (8 * i)) & 0xFF;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: elf2psxexe input.elf output.exe [sp]\n");
        return 2;
    }
    uint32_t sp = argc > 3 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 0)) : 0x801FFF00;
    FILE* in = std::fopen(argv[1], "rb");
    if (!in) { std::perror(argv[1]); return 1; }
    std::vector<uint8_t> elf;
    int c;
    while ((c = std::fgetc(in)) != EOF) elf.push_back(static_cast<uint8_t>(c));
    std::fclose(in);
    if (elf.size() < 52 || std::memcmp(elf.data(), "\x7f" "ELF", 4) != 0 || elf[4] != 1 || elf[5] != 1) {
        std::fprintf(stderr, "elf2psxexe: %s is not a 32-bit little-endian ELF\n", argv[1]);
        return 1;
    }
    uint32_t entry = u32(elf, 24), phoff = u32(elf, 28), shoff = u32(elf, 32);
    uint16_t phentsize = u16(elf, 42), phnum = u16(elf, 44), shentsize = u16(elf, 46), shnum = u16(elf, 48);

    uint32_t low = 0xFFFFFFFF, high = 0;
    for (int i = 0; i < phnum; ++i) {
        size_t ph = phoff + static_cast<size_t>(i) * phentsize;
        if (u32(elf, ph) != 1 || u32(elf, ph + 20) == 0) continue;  // PT_LOAD with memory
        uint32_t vaddr = u32(elf, ph + 8), memsz = u32(elf, ph + 20);
        if (vaddr < low) low = vaddr;
        if (vaddr + memsz > high) high = vaddr + memsz;
    }
    if (low >= high) { std::fprintf(stderr, "elf2psxexe: nothing to load\n"); return 1; }
    uint32_t size = (high - low + 0x7FF) & ~0x7FFu;
    std::vector<uint8_t> out(0x800 + size, 0);
    for (int i = 0; i < phnum; ++i) {
        size_t ph = phoff + static_cast<size_t>(i) * phentsize;
        if (u32(elf, ph) != 1) continue;
        uint32_t offset = u32(elf, ph + 4), vaddr = u32(elf, ph + 8), filesz = u32(elf, ph + 16);
        if (filesz == 0) continue;
        if (offset + static_cast<size_t>(filesz) > elf.size()) { std::fprintf(stderr, "elf2psxexe: bad segment\n"); return 1; }
        std::memcpy(&out[0x800 + (vaddr - low)], &elf[offset], filesz);
    }

    // gp from the _gp symbol when the program has one.
    uint32_t gp = 0;
    for (int i = 0; i < shnum; ++i) {
        size_t sh = shoff + static_cast<size_t>(i) * shentsize;
        if (u32(elf, sh + 4) != 2) continue;  // SHT_SYMTAB
        uint32_t symOff = u32(elf, sh + 16), symSize = u32(elf, sh + 20), link = u32(elf, sh + 24);
        size_t strSh = shoff + static_cast<size_t>(link) * shentsize;
        uint32_t strOff = u32(elf, strSh + 16);
        for (uint32_t s = 0; s + 16 <= symSize; s += 16) {
            uint32_t name = u32(elf, symOff + s);
            if (strOff + name + 4 <= elf.size() && std::strcmp(reinterpret_cast<char*>(&elf[strOff + name]), "_gp") == 0)
                gp = u32(elf, symOff + s + 4);
        }
    }

    std::memcpy(out.data(), "PS-X EXE", 8);
    put32(out, 0x10, entry);
    put32(out, 0x14, gp);
    put32(out, 0x18, low);
    put32(out, 0x1C, size);
    put32(out, 0x30, sp);
    FILE* f = std::fopen(argv[2], "wb");
    if (!f) { std::perror(argv[2]); return 1; }
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok ? 0 : 1;
}
