// Benchmark of saving stored invoices as PDF files: 500 invoices with their five documents read
// from the practice database, decoded and written through InvoiceFileSaver, beside a bare
// program that reads the same rows with the SQLite C API, decodes them and writes the bytes with
// stdio. Not a test: target
// "bench_invoicefiles" (also run by "bench").
#include "invoicefilesaver.h"
#include "practicedatabase.h"
#include "psqlitedatabase.h"
#include "sqlitebinary.h"
#include "storeddocuments.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <sqlite3.h>

#include <cstring>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <functional>

namespace {

// One timed run of work(folder) into a new empty folder; making and removing the folder is not
// timed.
double runMs(const std::function<void(const QString &)> &work)
{
    QTemporaryDir out;
    QElapsedTimer t;
    t.start();
    work(out.path());
    return t.nsecsElapsed() / 1e6;
}

// A stand-in of a stored invoice document: compressed PDF content is close to random bytes.
QByteArray document(int size, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char(gen.generate() & 0xff);
    return QByteArray("%PDF-1.4\n") + b;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    const QString dbFile = QDir(work.path()).filePath(QStringLiteral("praxis.db"));
    if (!createPracticeDatabase(dbFile))
        return 1;
    PSQLiteDatabase db(dbFile);
    if (!db.open())
        return 1;

    const int invoices = 500;
    // Sizes as the writer makes them: about 30 KiB per invoice document, 15 KiB for the slip.
    const int sizes[] = {30000, 30000, 15000, 30000, 30000};
    QList<qint64> numbers;
    qint64 totalBytes = 0;
    db.exec(QStringLiteral("BEGIN;"));
    for (int n = 1; n <= invoices; ++n) {
        numbers << n;
        const QString number = QString::number(n);
        db.exec(QStringLiteral("INSERT INTO r_pdf_vesk (nr, seiten) VALUES (?, '2');"), {number});
        for (int kind = 0; kind <= 4; ++kind) {
            const QByteArray pdf = document(sizes[kind], quint32(n * 10 + kind));
            db.exec(QStringLiteral("UPDATE r_pdf_vesk SET %1 = ?, %2 = ? WHERE nr = ?;")
                        .arg(QLatin1String(StoredDocuments::lengthColumn(kind)),
                             QLatin1String(StoredDocuments::dataColumn(kind))),
                    {pdf.size(), sqliteEncodeBinary(pdf), number});
            totalBytes += pdf.size();
        }
    }
    db.exec(QStringLiteral("COMMIT;"));
    const QList<int> kinds = {0, 1, 2, 3, 4};

    const int rounds = 5;
    int written = 0;
    const auto saverRun = [&](const QString &folder) {
        written = InvoiceFileSaver::save(&db, numbers, kinds, folder).written.size();
    };
    // The bare program: the same rows through the SQLite C API, decoded with the C decoder, the
    // bytes written with stdio. What a hand-written export of the stored documents would do.
    const auto bareRun = [&](const QString &target) {
        const QByteArray folder = QFile::encodeName(target) + '/';
        sqlite3 *h = nullptr;
        sqlite3_open_v2(QFile::encodeName(dbFile).constData(), &h, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(h, "SELECT nr,seiten,orig_esr_len,orig_esr_pdf,kopie_esr_len,kopie_esr_pdf,"
                              "ez_len,ez_pdf,orig_len,orig_pdf,kopie_len,kopie_pdf FROM r_pdf_vesk;",
                           -1, &st, nullptr);
        QByteArray buffer;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString number = QString::number(sqlite3_column_int64(st, 0));
            for (int kind = 0; kind <= 4; ++kind) {
                const unsigned char *text = sqlite3_column_text(st, 3 + 2 * kind);
                const int length = sqlite3_column_int(st, 2 + 2 * kind);
                if (!text)
                    continue;
                buffer.resize(int(std::strlen(reinterpret_cast<const char *>(text))) + 1);
                const int n = sqliteDecodeBinary(text, reinterpret_cast<unsigned char *>(buffer.data()));
                const QByteArray path = folder + QFile::encodeName(StoredDocuments::fileName(
                                                     number, kind, QStringLiteral("2")));
                FILE *f = std::fopen(path.constData(), "wb");
                if (!f)
                    continue;
                std::fwrite(buffer.constData(), 1, size_t(qMin(n, length)), f);
                std::fclose(f);
            }
        }
        sqlite3_finalize(st);
        sqlite3_close(h);
    };
    // The rounds of the two alternate, so that both meet the same load of a shared machine; the
    // best round of each counts.
    double saver = 1e300;
    double bare = 1e300;
    for (int i = 0; i < rounds; ++i) {
        saver = qMin(saver, runMs(saverRun));
        bare = qMin(bare, runMs(bareRun));
    }
    db.close();

    QTextStream out(stdout);

    out << "saving " << invoices << " stored invoices as files (" << written << " files, "
        << totalBytes / (1024 * 1024) << " MiB): " << QString::number(saver, 'f', 1) << " ms\n"
        << "bare program (SQLite C API, C decoder, stdio): " << QString::number(bare, 'f', 1) << " ms\n"
        << "saving / bare program = " << QString::number(saver / bare, 'f', 2)
        << " (goal: at most 2)\n";
    return written == invoices * 5 ? 0 : 1;
}
