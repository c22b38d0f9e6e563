// Timestamps of the start-up steps for the start-up benchmark: with VESK_BENCH_STEPS=1 in the
// environment every step writes "step <name> <ms>" to standard output, the milliseconds counted
// from start() (the first line of main). Without the variable nothing is written.
#pragma once

namespace StartupClock {

void start();
void step(const char *name);

} // namespace StartupClock
