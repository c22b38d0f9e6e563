// The tariff catalogues one pricing run reads, each opened once for the run.
#pragma once

#include <QString>

#include <functional>

class PSQLiteDatabase;

// The catalogue files below the program folder (tariffs/tariffs.db, the TARMED catalogues) that
// one pricing run reads: each is opened on first use and stays open until the run ends, so a run
// opens each catalogue once, however many rows it prices. Every pricing path reads the
// catalogues through a reading and opens them nowhere else.
//
// A reading made on a thread where one lives already joins it: the outermost reading of the
// thread is the run, and a pricing function that makes its own reading prices inside its
// caller's run when there is one. The run's connections are only read while it lives. One
// thread; a reading ends before the program folder changes.
class CatalogueReading
{
public:
    CatalogueReading();
    ~CatalogueReading();
    CatalogueReading(const CatalogueReading &) = delete;
    CatalogueReading &operator=(const CatalogueReading &) = delete;

    // The catalogue file (relative to the program folder), open; null when it is missing or does
    // not open, which is not tried again in the same run. A missing file is never created.
    PSQLiteDatabase *database(const QString &relativeFile = QStringLiteral("tariffs/tariffs.db"));
    // The same below the given program folder.
    PSQLiteDatabase *databaseIn(const QString &folder, const QString &relativeFile);

    // Called with the file's path each time a run opens a catalogue file; empty: none.
    static void setOpenHook(std::function<void(const QString &path)> hook);

private:
    struct Run;
    // The run of this thread; null while no reading lives.
    static thread_local Run *s_run;
    Run *m_run;
    bool m_outermost;
};
