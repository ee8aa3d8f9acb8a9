// COP0: the status, cause and exception-PC registers, the system call and the
// interpreter's interrupt entry.
#pragma once
#include <cstdint>

// SYSCALL (SPECIAL funct 0x0C): continues at 0x00000080.
void syscallEntry();
// Moves the KU/IE pairs one level up; the current pair becomes kernel mode, interrupts off.
void pushKuIeStack();
// An interrupt is accepted only with IEc and status bit 10 both set.
inline bool interruptsAccepted(uint32_t status) { return (status & 0x401) == 0x401; }
// The interpreter's interrupt entry: Cause, push, EPC = pc, continue at 0x00000C80.
void enterInterpreterInterrupt();
