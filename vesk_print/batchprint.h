// Splitting the print helper's argument text and printing one file with its timeout.
#pragma once

#include <QByteArray>

#include <functional>

class PrintCommand;

namespace BatchPrint {

// The wait for one file grows with its size: size / 1000000 (integer division) + 1 minutes.
qint64 printTimeoutMinutes(qint64 sizeBytes);

// Hands every name of the argument text ("folder;name;name;") to print as folder text + name, in
// order, and returns how many print reports printed (a missing file is not). The folder text ends at
// the first ";"; after every later ";" the next character always starts the next name, even a ";".
// Characters after the last ";" are ignored; without a name the result is 0.
int printAll(const QByteArray &argumentText, const std::function<bool(const QByteArray &path)> &print);

// Prints one file through the print command and waits for the command to end, at most the file's
// timeout, polling every tick; then waits two more ticks. A file that cannot be opened is not
// printed and nothing is waited for. True when the file was handed to a started command.
bool printFile(const QByteArray &path, const PrintCommand &command, int tickMs);

// One tick is 1000 ms; VESK_PRINT_TICK_MS sets it for tests.
int tickMs();
void sleepMs(qint64 ms);

} // namespace BatchPrint
