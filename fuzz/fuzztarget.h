// Fuzz targets: one small function per parser of outside data, fed with arbitrary bytes.
//
// Each target file defines its run function and its seeds in a namespace named after the target
// (the regression test compiles all target files together) and names them with VESK_FUZZ_TARGET.
// In the fuzz build (VESK_FUZZ_ENTRY set) that makes the libFuzzer entry points of one fuzzer
// binary; in the normal build it registers the target, so that the regression test runs the
// inputs that once found faults through the very same function.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace Fuzz {

using RunFunction = void (*)(const QByteArray &data);
using SeedFunction = QList<QByteArray> (*)();

struct Target {
    const char *name;
    RunFunction run;
    SeedFunction seeds;
    bool gui;
    // Whether the target may open connections to other hosts' addresses (its own loopback
    // server). Without it the fuzzer stops on any connection to an internet address and on any
    // name look-up: no file fed to a parser may reach the network.
    bool network;
};

int registerTarget(const Target &target);
const QList<Target> &targets();
const Target *findTarget(const QString &name);

// Stops the process with a message when a property the parser promises does not hold (kept in
// release builds, unlike Q_ASSERT, so that the fuzzer sees it as a crash).
void check(bool condition, const char *what);

// For GUI targets whose code asks or warns in a modal message box: from now on every such box
// is closed as soon as it shows, as a user would answer it, so that the run goes on.
void answerModalWindows();

// A private folder for the files some readers need; made once per process, removed at exit.
QString scratchFolder();
// Writes data to a file of the scratch folder and returns its path.
QString writeScratchFile(const QString &name, const QByteArray &data);

// A file of the shared folder beside the checkout (schemas, samples), read at run time.
QString sharedFile(const QString &relativePath);

// Fuzzer start: the application object, settings the parsers read from the environment, and the
// seed corpus written into the first corpus folder on the command line when that is empty.
void initialize(int *argc, char ***argv, const Target &target);

} // namespace Fuzz

#ifdef VESK_FUZZ_ENTRY
#define VESK_FUZZ_TARGET_IMPL(name, run, seeds, gui, network)                                      \
    extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)                                   \
    {                                                                                              \
        Fuzz::initialize(argc, argv, Fuzz::Target{#name, run, seeds, gui, network});               \
        return 0;                                                                                  \
    }                                                                                              \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)                        \
    {                                                                                              \
        /* A copy: QByteArray's own data ends in a zero byte, as the parsers may expect. */        \
        run(QByteArray(reinterpret_cast<const char *>(data), static_cast<int>(size)));             \
        return 0;                                                                                  \
    }
#else
#define VESK_FUZZ_TARGET_IMPL(name, run, seeds, gui, network)                                      \
    static const int vesk_fuzz_registered_##name                                                   \
        = Fuzz::registerTarget(Fuzz::Target{#name, run, seeds, gui, network});
#endif

// A target that needs only QtCore, one that needs a QApplication (widgets), and one that talks to
// a server of its own on the loopback address.
#define VESK_FUZZ_TARGET(name, run, seeds) VESK_FUZZ_TARGET_IMPL(name, run, seeds, false, false)
#define VESK_FUZZ_GUI_TARGET(name, run, seeds) VESK_FUZZ_TARGET_IMPL(name, run, seeds, true, false)
#define VESK_FUZZ_NETWORK_TARGET(name, run, seeds)                                                 \
    VESK_FUZZ_TARGET_IMPL(name, run, seeds, false, true)
