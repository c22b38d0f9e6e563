// The font configuration read ahead: reading it (the configuration files and the font caches)
// is the largest single wait before the first window can draw its text, and nothing else in the
// start needs it before then, so a thread reads it while the application object is being made.
#pragma once

namespace FontWarmUp {

// Starts reading the font configuration on a thread of its own (once).
void start();
// Waits until that reading is done; at once when it is done or was never started.
void finish();

} // namespace FontWarmUp
