// The fault shim linked into a test program, which then arms it itself:
// the faults as ODELIX_FAULTS would name them (tests/support/fault_shim.cpp),
// counted afresh; empty to fail nothing.
#pragma once

extern "C" {
void ArmFileFaults(const char* faults);
// How many of the armed faults have struck.
unsigned StruckFileFaults();
}
