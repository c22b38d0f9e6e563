// The checks of a sending of the transfer window (each file: sent before, a new version of a sent
// original, valid, its invoice as it is now) for 150 files, in a practice with 50,000 earlier
// sendings (each in the record of sendings and as a copy in a folder of sent files), against a
// floor: the same sending in a practice without any, plus one bare reading of what went out (the
// folder of sent files listed and the record's names read through the SQLite C API). The checks
// read what went out once per sending, so they cost about that floor; reading it for each file
// cost a multiple growing with the files sent. Prints "... = R (goal: at most G)". Not a test:
// target "bench_transfer_sentchecks" (also run by "bench"); BENCH_SENDINGS overrides the 50,000.
#include "benchmeasures.h"
#include "sentrecord.h"
#include "transferfixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <sqlite3.h>

namespace {

const int kFiles = 150;

QTextStream &out()
{
    static QTextStream stream(stdout);
    stream.setCodec("UTF-8");
    return stream;
}

// Earlier sendings of invoices 100001 and up: a row in the record of sendings and a copy in the
// folder of sent files of the XML 4.0 road (the window lists only its own folders; the checks
// read those of both roads).
bool addSendings(const TransferTest::Folder &f, int sendings)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(f.file(QStringLiteral("praxis.db"))).constData(), &db) != SQLITE_OK)
        return false;
    // The table and its index as the record of sendings makes them.
    sqlite3_exec(db, "CREATE TABLE versand_xml_vesk (pruefsumme CHAR(64) NOT NULL, datei VARCHAR(255) NOT NULL, "
                     "mdid VARCHAR(64), datum_uhr CHAR(19));"
                     "CREATE INDEX versand_xml_vesk_pruefsumme ON versand_xml_vesk (pruefsumme);",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO versand_xml_vesk (pruefsumme, datei, mdid, datum_uhr) VALUES (?, ?, ?, "
                       "'2026-01-01 10:00:00');",
                       -1, &st, nullptr);
    const QString transmitted = f.file(QStringLiteral("medidata/XMLinvoices/transmitted/"));
    QDir().mkpath(transmitted);
    bool ok = true;
    for (int i = 0; i < sendings && ok; ++i) {
        const QString name = QStringLiteral("Invoice_Orig_%1.xml").arg(100001 + i, 8, 10, QLatin1Char('0'));
        const QByteArray digest = SentRecord::digestOf(name.toUtf8()).toUtf8();
        const QByteArray n = name.toUtf8();
        const QByteArray id = QByteArray::number(i + 1);
        sqlite3_bind_text(st, 1, digest.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, n.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, id.constData(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
        QFile copy(transmitted + name.chopped(4) + QLatin1Char('_') + QString::fromLatin1(id) + QStringLiteral(".xml"));
        ok = ok && copy.open(QIODevice::WriteOnly);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return ok;
}

// One bare reading of what went out: the folder of sent files listed, the names of the record
// of sendings read.
qint64 bareReading(const TransferTest::Folder &f)
{
    const QStringList copies = QDir(f.file(QStringLiteral("medidata/XMLinvoices/transmitted")))
                                   .entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QStringList names;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(f.file(QStringLiteral("praxis.db"))).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr)
        == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT datei FROM versand_xml_vesk;", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return copies.size() + names.size();
}

struct Practice
{
    TransferTest::Folder f;
    P5::InvoiceTransfer_Window *w = nullptr;
    bool ok = false;

    explicit Practice(int sendings)
    {
        // Files of invoices 1 to 150, each of its own bytes, its invoice in the practice database.
        for (int i = 0; i < kFiles; ++i) {
            const QString path = f.copySample(QStringLiteral("existing44_%1.xml").arg(1 + i % 2), f.created,
                                              QStringLiteral("Invoice_Orig_%1.xml").arg(1 + i, 8, 10, QLatin1Char('0')));
            QByteArray bytes = TestSupport::readFile(path);
            bytes += "<!-- " + QByteArray::number(i) + " -->\n";
            if (!TestSupport::writeFile(path, bytes) || !f.registerInvoice(path))
                return;
        }
        if (sendings > 0 && !addSendings(f, sendings))
            return;
        // No client: the sending ends as soon as it is started, its files free again.
        QFile::remove(f.file(QStringLiteral("medidata440/mediPortAppl_v2")));
        w = TransferTest::openWindow(f);
        w->fillData();
        ok = TransferTest::settle(w, 120000) && w->createdList()->rowCount() == kFiles;
    }
    ~Practice() { delete w; }

    // One sending of every listed file: the time until the client is started, in ms (-1 when
    // the sending did not get that far: a check held a file back).
    double send()
    {
        QElapsedTimer t;
        t.start();
        w->transferAllToMediData();
        const double ms = t.nsecsElapsed() / 1e6;
        const bool started = w->isSending() || w->sendWindow();
        QElapsedTimer wait;
        wait.start();
        while (w->isSending() && wait.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (w->sendWindow())
            delete w->sendWindow();
        const QStringList messages = TransferTest::takeMessages();
        QCoreApplication::processEvents();
        if (!started || !messages.isEmpty()) {
            out() << "the sending did not start: " << messages.join(QStringLiteral(" | ")) << "\n";
            return -1;
        }
        return ms;
    }
};

} // namespace

int main(int argc, char **argv)
{
    // Both practices on the same processor, the fastest one now.
    const QString processors = TestSupport::runOnFastestProcessors(1);
    QApplication app(argc, argv);
    const int sendings = qEnvironmentVariableIsSet("BENCH_SENDINGS") ? qEnvironmentVariableIntValue("BENCH_SENDINGS")
                                                                     : 50000;
    out() << "processors: " << processors << "\n";
    Practice none(0);
    Practice many(sendings);
    if (!none.ok || !many.ok) {
        out() << "set-up failed\n";
        return 1;
    }
    // The best of five of each, taken in turns (a warm-up first).
    if (none.send() < 0 || many.send() < 0)
        return 1;
    double without = 1e300, reading = 1e300, checked = 1e300;
    for (int run = 0; run < 5; ++run) {
        const double a = none.send();
        QElapsedTimer t;
        t.start();
        if (bareReading(many.f) != 2 * sendings) {
            out() << "the bare reading missed sendings\n";
            return 1;
        }
        const double r = t.nsecsElapsed() / 1e6;
        const double b = many.send();
        if (a < 0 || b < 0)
            return 1;
        without = qMin(without, a);
        reading = qMin(reading, r);
        checked = qMin(checked, b);
    }
    out() << "checks of a sending of " << kFiles << " files: " << QString::number(checked, 'f', 1) << " ms after "
          << sendings << " earlier sendings, " << QString::number(without, 'f', 1)
          << " ms after none; one bare reading of the " << sendings
          << " sendings (folder and record): " << QString::number(reading, 'f', 1) << " ms\n";
    out() << "checks after " << sendings << " sendings / (checks after none + one bare reading) = "
          << QString::number(checked / (without + reading), 'f', 2) << " (goal: at most 1.5)\n";
    out().flush();
    return 0;
}
