// What a long patient import tells its window while it runs.
#pragma once

#include <functional>

// Hears how many of the file's lines are handled so far and how many there are; returning false
// stops the import, which then writes nothing (its one transaction is rolled back).
using ImportProgress = std::function<bool(int done, int total)>;
