// Random programs run on our interpreter and on the Unicorn engine (an independent MIPS32
// implementation) from the same registers and memory must end with the same registers, HI,
// LO and data window. Left out, because the two machines define them differently on
// purpose: ADD/ADDI/SUB (Unicorn traps on overflow), division by zero (the console's
// results), opcode 0x14 (a branch-likely on MIPS32), branches in delay slots, unaligned
// LH/LW/SH/SW (address errors on MIPS32) and the system instructions.
#include <unicorn/unicorn.h>

#include <vector>

#include "cpu_test_machine.h"

namespace {

using namespace cputest;

constexpr uint32_t kCodeBase = 0x00010000;
constexpr uint32_t kDataBase = 0x00100000;
constexpr uint32_t kDataSize = 0x1000;
constexpr uint32_t kBaseRegister = 29;  // always kDataBase + 0x800: every load and store uses it
constexpr int kPrograms = 3000;
constexpr int kUnitsPerProgram = 48;

// splitmix64: the same sequence on every host and standard library.
struct Random {
    uint64_t state;
    uint32_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
    }
    uint32_t below(uint32_t n) { return next() % n; }
    uint32_t anyRegister() { return below(32); }
    uint32_t destination() {
        uint32_t r = 1 + below(30);  // 1..30, r29 replaced by r31
        return r == kBaseRegister ? 31 : r;
    }
    uint32_t value() {
        static const uint32_t kEdges[] = {0, 1, 2, 0xFFFFFFFF, 0x80000000, 0x7FFFFFFF, 0xFFFF, 0x8000, 31, 32};
        switch (below(4)) {
            case 0: return kEdges[below(10)];
            case 1: return below(64) - 32;
            default: return next();
        }
    }
};

// One straight-line instruction that is fine in a delay slot.
uint32_t simpleInstruction(Random& rng) {
    uint32_t d = rng.destination(), s = rng.anyRegister(), t = rng.anyRegister();
    uint32_t imm = rng.next() & 0xFFFF;
    switch (rng.below(9)) {
        case 0: {
            static const uint32_t kFuncts[] = {0x21, 0x23, 0x24, 0x25, 0x26, 0x27, 0x2A, 0x2B, 0x04, 0x06, 0x07};
            return rType(kFuncts[rng.below(11)], s, t, d);
        }
        case 1: {
            static const uint32_t kFuncts[] = {0x00, 0x02, 0x03};
            return rType(kFuncts[rng.below(3)], 0, t, d, rng.below(32));
        }
        case 2:
        case 3: {
            static const uint32_t kOps[] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
            uint32_t op = kOps[rng.below(7)];
            return iType(op, op == 0x0F ? 0 : s, d, imm);
        }
        case 4: {
            switch (rng.below(6)) {
                case 0: return rType(0x18, s, t, 0);  // mult
                case 1: return rType(0x19, s, t, 0);  // multu
                case 2: return rType(0x10, 0, 0, d);  // mfhi
                case 3: return rType(0x12, 0, 0, d);  // mflo
                case 4: return rType(0x11, s, 0, 0);  // mthi
                default: return rType(0x13, s, 0, 0); // mtlo
            }
        }
        case 5:
        case 6: {  // loads, aligned to their size except the partial-word forms
            static const uint32_t kOps[] = {0x20, 0x24, 0x21, 0x25, 0x23, 0x22, 0x26};
            static const uint32_t kAlign[] = {1, 1, 2, 2, 4, 1, 1};
            uint32_t k = rng.below(7);
            uint32_t offset = (rng.below(0x1000) - 0x800) & ~(kAlign[k] - 1);
            return iType(kOps[k], kBaseRegister, d, offset);
        }
        default: {  // stores
            static const uint32_t kOps[] = {0x28, 0x29, 0x2B, 0x2A, 0x2E};
            static const uint32_t kAlign[] = {1, 2, 4, 1, 1};
            uint32_t k = rng.below(5);
            uint32_t offset = (rng.below(0x1000) - 0x800) & ~(kAlign[k] - 1);
            return iType(kOps[k], kBaseRegister, t, offset);
        }
    }
}

enum class UnitKind { Simple, Divide, Branch, Jump, RegisterJump };

struct Unit {
    UnitKind kind;
    uint32_t size;  // words
    uint32_t address = 0;
};

struct Program {
    std::vector<uint32_t> words;
    uint32_t end = 0;  // where both machines stop, one word after the final NOP
};

Program generate(Random& rng) {
    std::vector<Unit> units;
    for (int i = 0; i < kUnitsPerProgram; ++i) {
        uint32_t pick = rng.below(20);
        if (pick < 12) units.push_back({UnitKind::Simple, 1});
        else if (pick < 13) units.push_back({UnitKind::Divide, 2});
        else if (pick < 17) units.push_back({UnitKind::Branch, 2});
        else if (pick < 19) units.push_back({UnitKind::Jump, 2});
        else units.push_back({UnitKind::RegisterJump, 4});
    }
    uint32_t address = kCodeBase;
    for (Unit& u : units) {
        u.address = address;
        address += 4 * u.size;
    }
    Program p;
    // Branches may target the final NOP, so no machine stops inside a taken branch.
    uint32_t finalNop = address;
    p.end = finalNop + 4;
    // A forward target: the start of a later unit or the final NOP.
    auto target = [&](size_t i) {
        size_t j = i + 1 + rng.below(static_cast<uint32_t>(std::min<size_t>(6, units.size() - i)));
        return j < units.size() ? units[j].address : finalNop;
    };
    for (size_t i = 0; i < units.size(); ++i) {
        const Unit& u = units[i];
        switch (u.kind) {
            case UnitKind::Simple: p.words.push_back(simpleInstruction(rng)); break;
            case UnitKind::Divide: {
                uint32_t s = rng.anyRegister(), t = rng.destination();
                p.words.push_back(iType(0x0D, t, t, 1));  // ori t, t, 1: never divide by zero
                p.words.push_back(rType(rng.below(2) ? 0x1A : 0x1B, s, t, 0));
                break;
            }
            case UnitKind::Branch: {
                uint32_t offset = ((target(i) - (u.address + 4)) >> 2) & 0xFFFF;
                uint32_t s = rng.anyRegister(), t = rng.anyRegister();
                uint32_t word;
                switch (rng.below(8)) {
                    case 0: word = iType(0x04, s, t, offset); break;
                    case 1: word = iType(0x05, s, t, offset); break;
                    case 2: word = iType(0x06, s, 0, offset); break;
                    case 3: word = iType(0x07, s, 0, offset); break;
                    case 4: word = regimm(0x00, s, offset); break;
                    case 5: word = regimm(0x01, s, offset); break;
                    // The linking forms: rs = r31 is unpredictable on MIPS32.
                    case 6: word = regimm(0x10, s == 31 ? 30 : s, offset); break;
                    default: word = regimm(0x11, s == 31 ? 30 : s, offset); break;
                }
                p.words.push_back(word);
                p.words.push_back(simpleInstruction(rng));
                break;
            }
            case UnitKind::Jump:
                p.words.push_back(jType(rng.below(2) ? 0x02 : 0x03, target(i)));
                p.words.push_back(simpleInstruction(rng));
                break;
            case UnitKind::RegisterJump: {
                uint32_t to = target(i);
                uint32_t r = rng.destination();
                uint32_t link = rng.destination();
                if (link == r) link = r == 31 ? 30 : 31;
                p.words.push_back(iType(0x0F, 0, r, to >> 16));
                p.words.push_back(iType(0x0D, r, r, to & 0xFFFF));
                p.words.push_back(rng.below(2) ? rType(0x08, r, 0, 0) : rType(0x09, r, 0, link));
                p.words.push_back(simpleInstruction(rng));
                break;
            }
        }
    }
    p.words.push_back(kNop);
    return p;
}

struct MachineState {
    uint32_t gpr[32];
    uint32_t hi, lo;
    uint8_t data[kDataSize];
};

class Unicorn {
public:
    Unicorn() {
        if (uc_open(UC_ARCH_MIPS, static_cast<uc_mode>(UC_MODE_MIPS32 | UC_MODE_LITTLE_ENDIAN), &uc_) != UC_ERR_OK) {
            uc_ = nullptr;
            return;
        }
        uc_ctl_set_cpu_model(uc_, UC_CPU_MIPS32_24KF);
        uc_mem_map(uc_, 0, 0x200000, UC_PROT_ALL);
    }
    ~Unicorn() {
        if (uc_) uc_close(uc_);
    }
    bool ready() const { return uc_ != nullptr; }

    uc_err run(const Program& p, MachineState& s) {
        uc_mem_write(uc_, kCodeBase, p.words.data(), p.words.size() * 4);
        uc_ctl_remove_cache(uc_, static_cast<uint64_t>(kCodeBase), static_cast<uint64_t>(p.end));
        uc_mem_write(uc_, kDataBase, s.data, kDataSize);
        for (int r = 1; r < 32; ++r) uc_reg_write(uc_, UC_MIPS_REG_0 + r, &s.gpr[r]);
        uc_reg_write(uc_, UC_MIPS_REG_HI, &s.hi);
        uc_reg_write(uc_, UC_MIPS_REG_LO, &s.lo);
        uc_err err = uc_emu_start(uc_, kCodeBase, p.end, 0, 10000);
        for (int r = 0; r < 32; ++r) uc_reg_read(uc_, UC_MIPS_REG_0 + r, &s.gpr[r]);
        uc_reg_read(uc_, UC_MIPS_REG_HI, &s.hi);
        uc_reg_read(uc_, UC_MIPS_REG_LO, &s.lo);
        uint32_t pc = 0;
        uc_reg_read(uc_, UC_MIPS_REG_PC, &pc);
        uc_mem_read(uc_, kDataBase, s.data, kDataSize);
        // Unicorn may report the stop on the final NOP itself, which changes nothing.
        if (err == UC_ERR_OK && pc != p.end && pc != p.end - 4) err = UC_ERR_EXCEPTION;
        return err;
    }

private:
    uc_engine* uc_ = nullptr;
};

class CpuDifferential : public CpuMachine {
protected:
    // Our interpreter through its real run loop; the stop word after the program ends it.
    bool runOurs(const Program& p, MachineState& s) {
        std::memcpy(MainRam + kCodeBase, p.words.data(), p.words.size() * 4);
        ramWord(p.end) = kStopWord;
        std::memcpy(MainRam + kDataBase, s.data, kDataSize);
        cpu = {};
        std::memcpy(cpu.gpr, s.gpr, sizeof s.gpr);
        cpu.hi = s.hi;
        cpu.lo = s.lo;
        cpu.pc = kCodeBase;
        resetTimingState();
        testPlatform().messages.clear();
        bool stoppedAtEnd = run(2) == RunEnd::Stopped && cpu.pc == p.end;
        std::memcpy(s.gpr, cpu.gpr, sizeof s.gpr);
        s.hi = cpu.hi;
        s.lo = cpu.lo;
        std::memcpy(s.data, MainRam + kDataBase, kDataSize);
        return stoppedAtEnd;
    }
};

std::string describe(const Program& p) {
    std::string text;
    char line[32];
    for (size_t i = 0; i < p.words.size(); ++i) {
        std::snprintf(line, sizeof line, "  %08x: %08x\n", kCodeBase + static_cast<uint32_t>(4 * i), p.words[i]);
        text += line;
    }
    return text;
}

TEST_F(CpuDifferential, RandomProgramsMatchUnicorn) {
    Unicorn unicorn;
    ASSERT_TRUE(unicorn.ready());
    int failures = 0;
    for (int n = 0; n < kPrograms && failures < 3; ++n) {
        Random rng{0x7A7D0000ull + static_cast<uint64_t>(n)};
        Program program = generate(rng);
        MachineState start{};
        for (int r = 1; r < 32; ++r) start.gpr[r] = rng.value();
        start.gpr[kBaseRegister] = kDataBase + 0x800;
        start.hi = rng.next();
        start.lo = rng.next();
        for (uint32_t i = 0; i < kDataSize; ++i) start.data[i] = static_cast<uint8_t>(rng.next());

        MachineState ours = start, theirs = start;
        bool ourEnd = runOurs(program, ours);
        uc_err err = unicorn.run(program, theirs);
        bool same = ourEnd && err == UC_ERR_OK && std::memcmp(ours.gpr, theirs.gpr, sizeof ours.gpr) == 0 &&
                    ours.hi == theirs.hi && ours.lo == theirs.lo &&
                    std::memcmp(ours.data, theirs.data, kDataSize) == 0;
        if (same) continue;
        ++failures;
        std::string report = "program seed " + std::to_string(n) + (ourEnd ? "" : " (ours did not reach the end)") +
                             (err == UC_ERR_OK ? "" : std::string(" (unicorn: ") + uc_strerror(err) + ")") + "\n";
        char line[96];
        for (int r = 1; r < 32; ++r) {
            if (ours.gpr[r] == theirs.gpr[r]) continue;
            std::snprintf(line, sizeof line, "  r%d ours %08x unicorn %08x\n", r, ours.gpr[r], theirs.gpr[r]);
            report += line;
        }
        std::snprintf(line, sizeof line, "  hi %08x/%08x lo %08x/%08x\n", ours.hi, theirs.hi, ours.lo, theirs.lo);
        report += line;
        for (uint32_t i = 0; i < kDataSize; ++i) {
            if (ours.data[i] == theirs.data[i]) continue;
            std::snprintf(line, sizeof line, "  first data difference at +%03x\n", i);
            report += line;
            break;
        }
        ADD_FAILURE() << report << describe(program);
    }
}

}  // namespace
