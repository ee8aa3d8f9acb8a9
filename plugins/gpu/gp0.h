// The GP0 port: drawing commands, environment commands and copy data, word by word.
#pragma once
#include <cstdint>

namespace nuvex {

void gp0Write(uint32_t word);

// Words a command takes, including the command word (0 for poly-lines, which end at a marker).
int gp0CommandLength(uint32_t op);

// Environment commands E1-E6 (also replayed from a saved state).
void applyEnvironment(uint32_t word);

}  // namespace nuvex
