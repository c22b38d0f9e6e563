// The program's pseudo-random byte generator (IVs of the encrypted payloads).
#pragma once

// Fills buffer with n bytes of a multiply-with-carry generator (multipliers 36969 and 18000),
// seeded once per run from the system's random source.
void randomByte(unsigned char *buffer, int n);
