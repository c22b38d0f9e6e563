// Benchmark of the question whether an invoice went out (SentRecord::findSending, asked once per
// invoice by the undo, the "Rech. ändern" chooser and the annulment check): a practice with many
// earlier sendings, each in the record of sendings and as a copy in a folder of sent files.
// Prints the time of one question at 5,000 and 50,000 earlier sendings (BENCH_SENDINGS
// overrides them). Not a test: target "bench_sentrecord_run" (also run by "bench").
#include "sentrecord.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <sqlite3.h>

namespace {

bool fill(const TestSupport::TempProgramFolder &folder, int sendings)
{
    const QString db = folder.file(QStringLiteral("praxis.db"));
    sqlite3 *h = nullptr;
    if (sqlite3_open(db.toUtf8().constData(), &h) != SQLITE_OK)
        return false;
    // The table as the record of sendings makes it.
    sqlite3_exec(h, "CREATE TABLE r_vesk (nr INT4); CREATE TABLE versand_xml_vesk (pruefsumme CHAR(64) NOT NULL, "
                    "datei VARCHAR(255) NOT NULL, mdid VARCHAR(64), datum_uhr CHAR(19));",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(h, "BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO versand_xml_vesk (pruefsumme, datei, mdid, datum_uhr) VALUES (?, ?, ?, '2026-01-01 10:00:00');",
                       -1, &s, nullptr);
    const QString transmitted = folder.path() + QStringLiteral("medidata/XMLinvoices/transmitted/");
    QDir().mkpath(transmitted);
    for (int i = 1; i <= sendings; ++i) {
        const QString name = QStringLiteral("Invoice_Orig_%1.xml").arg(i + 1000, 8, 10, QLatin1Char('0'));
        const QByteArray digest = SentRecord::digestOf(name.toUtf8()).toUtf8();
        const QByteArray n = name.toUtf8();
        const QByteArray id = QByteArray::number(i);
        sqlite3_bind_text(s, 1, digest.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, n.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, id.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(s);
        sqlite3_reset(s);
        QFile copy(transmitted + name.chopped(4) + QLatin1Char('_') + QString::number(i) + QStringLiteral(".xml"));
        if (!copy.open(QIODevice::WriteOnly))
            return false;
    }
    sqlite3_finalize(s);
    sqlite3_exec(h, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(h);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QList<int> sizes{5000, 50000};
    if (qEnvironmentVariableIsSet("BENCH_SENDINGS"))
        sizes = {qEnvironmentVariableIntValue("BENCH_SENDINGS")};
    for (const int sendings : sizes) {
        TestSupport::TempProgramFolder folder;
        if (!folder.isValid() || !fill(folder, sendings)) {
            out << "set-up failed\n";
            return 1;
        }
        const QString db = folder.file(QStringLiteral("praxis.db"));
        QElapsedTimer t;
        t.start();
        const int asks = 20;
        int sent = 0;
        for (int k = 0; k < asks; ++k) {
            // Half of them sent (numbers from 1001), half never.
            const SentRecord::SentTrace trace = SentRecord::findSending(db, folder.path(), k % 2 ? 1000 + k : 900 + k);
            sent += trace.sent ? 1 : 0;
        }
        out << "findSending at " << sendings << " earlier sendings: " << double(t.nsecsElapsed()) / 1e6 / asks
            << " ms per invoice (" << sent << " of " << asks << " sent)\n";
        out.flush();
    }
    return 0;
}
