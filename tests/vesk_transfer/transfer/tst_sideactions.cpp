// Side actions of the window: removing and archiving marked files (byte-exact, watchers paused and
// resumed), stored invoice PDFs read with a bound number, the help page of the create dialog.
#include "button.h"
#include "database.h"
#include "databasefactory.h"
#include "filemoves.h"
#include "filesizelimit.h"
#include "invoicexmlcreator.h"
#include "pdfview.h"
#include "pdfviewer.h"
#include "printsupport.h"
#include "scintilla.h"
#include "sentrecord.h"
#include "sqlite2binary.h"
#include "tablecolors.h"
#include "tablemodel.h"
#include "testregistry.h"
#include "testsupport.h"
#include "xmlvalidator.h"
#include "transferfixture.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <QtTest>

#include <sqlite3.h>

#include <memory>

using namespace TransferTest;
using P5::InvoiceTransfer_Window;

namespace {

QByteArray smallPdf()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawText(100, 100, QStringLiteral("Rechnung"));
    }
    return buffer.data();
}

// A created file whose request_id is the given text, in a fresh folder.
QString invoiceWithId(const Folder &f, const QString &name, const QString &id)
{
    const QString path = f.created + QLatin1Char('/') + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QStringLiteral("<invoice:request><invoice:invoice request_id=\"%1\" request_date=\"2024-01-02\"/>"
                              "</invoice:request>").arg(id).toUtf8());
    return path;
}

// A created or sent 4.40 invoice of the samples (patient Spitzkiel, 5217.76, time stamp
// 1491828540) whose request_id is the given text.
void invoiceFile(const QString &path, const QString &id)
{
    QByteArray bytes = TestSupport::readFile(sampleFile(QStringLiteral("existing44_1.xml")));
    bytes.replace("request_id=\"000001000001\"", "request_id=\"" + id.toUtf8() + '"');
    TestSupport::writeFile(path, bytes);
}

// The stored documents of invoice 1234 in the practice database: no slip document (length 0),
// the original without slip filled.
bool storeInvoicePdf(const Folder &f, const QByteArray &pdf)
{
    std::unique_ptr<P5::Database> db(P5::createDatabase(QStringLiteral("sqlite3"), f.base + "/praxis.db"));
    if (!db || !db->open())
        return false;
    const bool ok
        = db->exec(QStringLiteral(
              "CREATE TABLE r_pdf_vesk (nr TEXT, seiten TEXT, orig_esr_len INT4, orig_esr_pdf TEXT, orig_len INT4, "
              "orig_pdf TEXT, kopie_esr_len INT4, kopie_esr_pdf TEXT, kopie_len INT4, kopie_pdf TEXT, ez_len INT4, "
              "ez_pdf TEXT);"))
          && db->execBound(QStringLiteral("INSERT INTO r_pdf_vesk (nr, orig_esr_len, orig_esr_pdf, orig_len, orig_pdf) "
                                          "VALUES (?, 0, ' ', ?, ?);"),
                           {QStringLiteral("1234"), pdf.size(), P5::encodeSqliteBinaryText(pdf)});
    db->close();
    return ok;
}

// Invoice 1234 as the practice database archived it: "this" the invoice of invoiceFile(), "other"
// another invoice of the number (the file's undone and the number given to the same patient's
// next invoice), "other patient" another patient's invoice of the same total, "changed" the
// file's invoice of another amount since, "undone" none.
bool archiveInvoice(const Folder &f, const QString &state)
{
    if (!f.exec("CREATE TABLE r_patienten_1_vesk (r_nr INT4, name VARCHAR(35), geb CHAR(8));"))
        return false;
    if (state == QLatin1String("undone"))
        return true;
    const bool same = state == QLatin1String("this") || state == QLatin1String("changed");
    return f.exec("INSERT INTO r_vesk (nr, storno, ref, datum_uhr, gesamt_betrag) VALUES ('1234', '0', ?, ?, ?);",
                  {same ? QStringLiteral("1491828540") : QStringLiteral("1796112000"),
                   same ? QStringLiteral("10.04.2017 14:49:00") : QStringLiteral("01.12.2026 08:00:00"),
                   state == QLatin1String("changed") ? QStringLiteral("20.00") : QStringLiteral("5217.76")})
           && f.exec("INSERT INTO r_patienten_1_vesk (r_nr, name, geb) VALUES ('1234', ?, '19570414');",
                     {state == QLatin1String("other patient") ? QStringLiteral("Muster") : QStringLiteral("Spitzkiel")});
}

bool runSql(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    const bool ok = sqlite3_open(QFile::encodeName(file).constData(), &db) == SQLITE_OK
                    && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A practice database with five patients and 3000 rows of filling in pages of 1 KiB, made as
// kind says: "gut" (whole), "fremdes Journal" (an older copy of it with the hot journal of a
// later write beside it, as when a backup is copied in by hand over a crashed file), "Kopf"
// (the page size in the header overwritten), "Seite" (its third page overwritten) or "leer"
// (0 bytes).
bool makePracticeDatabase(const QString &file, const QString &kind)
{
    if (kind == QLatin1String("leer"))
        return writeBytes(file, QByteArray());
    if (!runSql(file, "PRAGMA page_size = 1024; CREATE TABLE patienten_1_vesk (nr INTEGER, name TEXT);"
                      "INSERT INTO patienten_1_vesk VALUES (1, 'A'), (2, 'B'), (3, 'C'), (4, 'D'), (5, 'E');"
                      "CREATE TABLE fuellung (x TEXT);"
                      "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 3000)"
                      " INSERT INTO fuellung SELECT 'Zeile' || i FROM k;"))
        return false;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = f.readAll();
    f.close();
    if (kind == QLatin1String("Kopf")) {
        bytes[16] = '\x00';
        bytes[17] = '\x07';
        return writeBytes(file, bytes);
    }
    if (kind == QLatin1String("Seite")) {
        bytes.replace(2 * 1024, 1024, QByteArray(1024, '\x55'));
        return writeBytes(file, bytes);
    }
    if (kind != QLatin1String("fremdes Journal"))
        return true;
    // Two later commits, then a writer whose pages spilled into the file: its journal is taken
    // while the transaction is open.
    if (!runSql(file, "DELETE FROM patienten_1_vesk; UPDATE fuellung SET x = 'Mitte' WHERE rowid < 10;"))
        return false;
    QByteArray journal;
    {
        sqlite3 *db = nullptr;
        if (sqlite3_open(QFile::encodeName(file).constData(), &db) != SQLITE_OK
            || sqlite3_exec(db, "PRAGMA cache_size = 10; BEGIN; UPDATE fuellung SET x = x || x || x;",
                            nullptr, nullptr, nullptr)
                   != SQLITE_OK) {
            sqlite3_close(db);
            return false;
        }
        QFile j(file + QStringLiteral("-journal"));
        if (j.open(QIODevice::ReadOnly))
            journal = j.readAll();
        sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    return journal.size() > 1024 && writeBytes(file, bytes)
           && writeBytes(file + QStringLiteral("-journal"), journal);
}

int patientCount(const QString &file)
{
    sqlite3 *db = nullptr;
    int count = -1;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, "SELECT count(*) FROM patienten_1_vesk;", -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        count = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return count;
}

QList<P5::PdfViewer *> viewers()
{
    QList<P5::PdfViewer *> list;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *v = qobject_cast<P5::PdfViewer *>(w))
            if (v->isVisible())
                list << v;
    return list;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

class TestTransferSideActions : public QObject
{
    Q_OBJECT
private slots:
    void archiveMovesBytesAndListFollows()
    {
        Folder f;
        // Latin-1 bytes that are not UTF-8 must arrive unchanged.
        const QByteArray latin = readAll(sampleFile("existing44_1.xml")).replace("production", "producti\xF6n");
        QVERIFY(f.program.write("medidata440/XMLinvoices/transmitted/A_00000001_77.xml", latin));
        f.copySample(QStringLiteral("existing44_2.xml"), f.transmitted, QStringLiteral("B_00000002_78.xml"));
        QVERIFY(f.program.write("medidata440/XMLinvoices/archive/A_00000001_77.xml", "older"));
        QPointer<InvoiceTransfer_Window> w = openWindow(f);
        w->fillData();
        QVERIFY(settle(w));
        QCOMPARE(w->transmittedList()->rowCount(), 2);

        // "Nein, abbrechen" leaves everything.
        markRows(w->transmittedList(), {0, 1});
        QString seen;
        answerNextBox(QStringLiteral("Nein, abbrechen"), &seen);
        w->putXMLfileToArchive();
        QCOMPARE(seen, QStringLiteral("Archivieren|Wollen Sie alle markierten XML-Dateien ins Archiv bewegen?\n\n")
                           + QFileInfo(w->transmittedList()->cellText(0, 4)).fileName() + QLatin1Char('\n')
                           + QFileInfo(w->transmittedList()->cellText(1, 4)).fileName());
        QCOMPARE(w->transmittedList()->rowCount(), 2);

        const int fills = w->fillCount(1);
        markRows(w->transmittedList(), {0, 1});
        answerNextBox(QStringLiteral("Ja"));
        w->putXMLfileToArchive();
        QCOMPARE(w->transmittedList()->rowCount(), 0);
        QCOMPARE(readAll(f.archive + "/A_00000001_77.xml"), latin);
        QCOMPARE(readAll(f.archive + "/B_00000002_78.xml"), readAll(sampleFile("existing44_2.xml")));
        QVERIFY(QDir(f.transmitted).entryList({"*.xml"}, QDir::Files).isEmpty());
        // The list's own change did not refill it; a later change does.
        QTest::qWait(500);
        QCOMPARE(w->fillCount(1), fills);
        f.copySample(QStringLiteral("existing44_2.xml"), f.transmitted, QStringLiteral("C_00000003_79.xml"));
        QTRY_COMPARE_WITH_TIMEOUT(w->transmittedList()->rowCount(), 1, 5000);

        // Without the archive folder the file stays in its row, and the message names it.
        QVERIFY(QDir(f.archive).removeRecursively());
        takeMessages();
        markRows(w->transmittedList(), {0});
        answerNextBox(QStringLiteral("Ja"));
        w->putXMLfileToArchive();
        QCOMPARE(w->transmittedList()->rowCount(), 1);
        QVERIFY(QFile::exists(f.transmitted + "/C_00000003_79.xml"));
        const QString said = takeMessages().join(QString());
        QVERIFY2(said.contains(QStringLiteral("Nicht ins Archiv bewegt"))
                     && said.contains(QStringLiteral("C_00000003_79.xml")),
                 qPrintable(said));
        delete w;
    }

    void archiveRefusals()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("a.xml");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("abc");
        out.close();
        // No archive folder: the file stays whole where it is.
        QVERIFY(!P5::FileMoves::moveToArchive(file, dir.filePath("missing")));
        QCOMPARE(readAll(file), QByteArray("abc"));
        // Already in the archive folder: not emptied.
        QVERIFY(!P5::FileMoves::moveToArchive(file, dir.path()));
        QCOMPARE(readAll(file), QByteArray("abc"));
        QVERIFY(!P5::FileMoves::moveToArchive(dir.filePath("none.xml"), dir.path()));
        // Accepted files: only those sent. Any id is MediData's: one that may not be part of a name
        // gives a name of safe characters in the sent folder, its own for each id.
        QDir(dir.path()).mkdir("sent");
        QCOMPARE(P5::FileMoves::moveAccepted(file, "12", dir.filePath("sent"), {}), QString());
        const QHash<QString, QByteArray> sent{{file, QByteArray("abc")}};
        QSet<QString> targets;
        for (const QString &id : {QStringLiteral("../x"), QStringLiteral(".._x"), QStringLiteral(".hidden"),
                                  QStringLiteral("a b"), QString(), QStringLiteral("Petrovi\u0107"), QString(70, 'x')}) {
            QVERIFY(TestSupport::writeFile(file, "abc"));
            const QString target = P5::FileMoves::moveAccepted(file, id, dir.filePath("sent"), sent);
            QCOMPARE(QFileInfo(target).path(), dir.filePath("sent"));
            QVERIFY2(QRegularExpression(QStringLiteral("^a_[A-Za-z0-9_-][A-Za-z0-9._-]{0,63}\\.xml$"))
                         .match(QFileInfo(target).fileName())
                         .hasMatch(),
                     qPrintable(target));
            QVERIFY(!targets.contains(target));
            targets.insert(target);
            QCOMPARE(readAll(target), QByteArray("abc"));
            QVERIFY(!QFile::exists(file));
        }
        QVERIFY(TestSupport::writeFile(file, "abc"));
        QCOMPARE(P5::FileMoves::moveAccepted(file, "MD-12.3_x", dir.filePath("sent"), sent),
                 dir.filePath("sent/a_MD-12.3_x.xml"));
        QVERIFY(!QFile::exists(file));
    }

    // The disk fills while an accepted file is moved: there is no room for a copy, so the file
    // itself is renamed into the sent folder, and it is on record as sent.
    void acceptedOnFullDiskStaysOnRecord()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("created") && QDir(dir.path()).mkdir("sent"));
        const QString file = dir.filePath("created/R_1.xml");
        const QByteArray bytes(65536, 'x');
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        out.close();
        const QString record = dir.filePath("praxis.db");
        QVERIFY(runSql(record, "CREATE TABLE patienten_1_vesk (nr INTEGER);"));
        {
            SentRecord::Store store(record);
            QVERIFY(store.add({SentRecord::digestOf("frueher"), "R_0.xml", "ID0"}));
        }
        const QHash<QString, QByteArray> sent{{file, bytes}};
        bool sourceLeft = false;
        bool notRecorded = false;
        QString moved = QStringLiteral("-");
        {
            const TestSupport::FileSizeLimit full(32768);
            QVERIFY(full.isSet());
            moved = P5::FileMoves::moveAccepted(file, "ID1", dir.filePath("sent"), sent, &sourceLeft,
                                                record, &notRecorded);
        }
        QCOMPARE(moved, dir.filePath("sent/R_1_ID1.xml"));
        QVERIFY(!notRecorded);
        QVERIFY(!sourceLeft);
        QVERIFY(!QFile::exists(file));
        QCOMPARE(readAll(moved), bytes);
        bool recordOk = false;
        SentRecord::Store store(record);
        QVERIFY(store.contains(SentRecord::digestOf(bytes), &recordOk));
        QVERIFY(recordOk);
    }

    // Every way this program writes to the practice database goes through the guard the practice
    // program uses: a database with the journal of another state beside it, a damaged or an empty
    // one is never written, whatever the practice program saw of it. The accepted file's sending
    // is then kept in memory and named, its copy in the folder of sent files holds it as sent.
    void writesOnlyIntoAWholePracticeDatabase_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("kind");
        for (const char *path : {"Versand vermerken", "sqlite2", "sqlite3"}) {
            for (const char *kind : {"gut", "fremdes Journal", "Kopf", "Seite", "leer"}) {
                // The drivers make a database in a missing or empty file, as they always did.
                if (QByteArray(path) != "Versand vermerken" && QByteArray(kind) == "leer")
                    continue;
                QTest::addRow("%s, %s", path, kind) << QString::fromLatin1(path) << QString::fromUtf8(kind);
            }
        }
    }
    void writesOnlyIntoAWholePracticeDatabase()
    {
        QFETCH(QString, path);
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString record = dir.filePath("praxis.db");
        QVERIFY(makePracticeDatabase(record, kind));
        const bool good = kind == QLatin1String("gut");
        const QByteArray before = readAll(record);
        const QByteArray journalBefore = readAll(record + QStringLiteral("-journal"));

        if (path == QLatin1String("Versand vermerken")) {
            QVERIFY(QDir(dir.path()).mkdir("created") && QDir(dir.path()).mkdir("sent"));
            const QString file = dir.filePath("created/R_1.xml");
            const QByteArray bytes("<rechnung/>");
            QVERIFY(writeBytes(file, bytes));
            bool sourceLeft = false;
            bool notRecorded = false;
            const QString moved = P5::FileMoves::moveAccepted(file, "ID1", dir.filePath("sent"), {{file, bytes}},
                                                              &sourceLeft, record, &notRecorded);
            QCOMPARE(moved, dir.filePath("sent/R_1_ID1.xml"));
            QCOMPARE(readAll(moved), bytes);
            QCOMPARE(notRecorded, !good);
            // Not on record: the file stays where it was, beside its copy.
            QCOMPARE(sourceLeft, !good);
            QCOMPARE(QFile::exists(file), !good);
            // Known as sent for the rest of the run either way.
            bool recordOk = false;
            SentRecord::Store lookup(record, true);
            QVERIFY(lookup.contains(SentRecord::digestOf(bytes), &recordOk));
            QVERIFY(recordOk);
        } else {
            std::unique_ptr<P5::Database> db(P5::createDatabase(path, record));
            QVERIFY(db);
            const bool open = db->open(false);
            QCOMPARE(open, good);
            if (open) {
                QVERIFY(db->execBound(QStringLiteral("INSERT INTO fuellung VALUES (?);"), {QStringLiteral("neu")}));
                db->close();
            } else {
                QVERIFY(!db->lastError().isEmpty());
            }
        }
        if (good) {
            QCOMPARE(patientCount(record), 5);
            QVERIFY(readAll(record) != before);
        } else {
            QCOMPARE(readAll(record), before);
            QCOMPARE(readAll(record + QStringLiteral("-journal")), journalBefore);
        }
        if (kind == QLatin1String("fremdes Journal")) {
            // Without the journal that does not belong to it, the file still holds its patients.
            QVERIFY(QFile::remove(record + QStringLiteral("-journal")));
            QCOMPARE(patientCount(record), 5);
        }
    }

    // Looking up whether a file was sent reads the record and nothing else: a practice database
    // without the table holds no sending and keeps its bytes; a missing one is not created.
    void lookupsOfTheRecordWriteNothing()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("sent"));
        const QString file = dir.filePath("R_Orig_1.xml");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write("abc") == 3);
        out.close();
        const QString record = dir.filePath("praxis.db");
        {
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(record).constData(), &db), SQLITE_OK);
            QCOMPARE(sqlite3_exec(db, "CREATE TABLE patienten_1_vesk (nr INTEGER);", nullptr,
                                  nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(db);
        }
        const QByteArray before = readAll(record);
        bool recordOk = false;
        QVERIFY(!P5::FileMoves::sentBefore(file, dir.path(), record, &recordOk));
        QVERIFY(recordOk);
        QVERIFY(!P5::FileMoves::resentOriginal(file, dir.path(), record, &recordOk));
        QVERIFY(recordOk);
        QCOMPARE(readAll(record), before);
        QVERIFY(!QFileInfo::exists(record + QStringLiteral("-journal")));

        const QString missing = dir.filePath("fehlt/praxis.db");
        QVERIFY(QDir(dir.path()).mkdir("fehlt"));
        P5::FileMoves::sentBefore(file, dir.path(), missing, &recordOk);
        QVERIFY(!recordOk);
        QVERIFY(QDir(dir.filePath("fehlt")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }

    // The transfer program's checks before a sending read every folder of sent files, of both
    // roads and the TrustCenter's output: a copy with the same bytes is sent before, a copy of
    // the name with other bytes makes the file a new version of a sent original.
    void sentInAnyFolderOfSentFiles()
    {
        const QString root = QStringLiteral("/p/");
        const QStringList folders = SentRecord::sentFolders(root);
        QVERIFY(folders.size() >= 5);
        for (const QString &sentFolder : folders) {
            for (const bool sameBytes : {true, false}) {
                QTemporaryDir dir;
                const QString base = dir.path() + QLatin1Char('/');
                const QString file = base + QStringLiteral("medidata440/XMLinvoices/created/Invoice_Orig_00000001.xml");
                QVERIFY(TestSupport::writeFile(file, "<a/>"));
                QVERIFY(TestSupport::writeFile(base + sentFolder.mid(root.size()) + QStringLiteral("/Invoice_Orig_00000001_77.xml"),
                                               sameBytes ? QByteArray("<a/>") : QByteArray("<b/>")));
                const QString row = sentFolder + (sameBytes ? QStringLiteral(" same bytes") : QStringLiteral(" other bytes"));
                bool recordOk = false;
                QVERIFY2(P5::FileMoves::sentBefore(file, base, QString(), &recordOk) == sameBytes, qPrintable(row));
                QVERIFY(recordOk);
                QVERIFY2(P5::FileMoves::resentOriginal(file, base, QString(), &recordOk), qPrintable(row));
                QVERIFY(recordOk);
            }
        }
    }

    void deleteMarkedFiles()
    {
        Folder f;
        // Three distinct invoices, listed by their numbers.
        const QString first = invoiceWithId(f, "D_1.xml", "PRAXIS_201");
        const QString middle = invoiceWithId(f, "D_2.xml", "PRAXIS_202");
        const QString last = invoiceWithId(f, "D_3.xml", "PRAXIS_203");
        QPointer<InvoiceTransfer_Window> w = openWindow(f);
        w->fillData();
        QVERIFY(settle(w));
        QCOMPARE(column(w->createdList(), 4), (QStringList{first, middle, last}));
        QVERIFY(w->createdList()->markedRows().isEmpty());
        w->deleteXMLfile(); // nothing marked: no question
        markRows(w->createdList(), {1});
        QString seen;
        answerNextBox(QStringLiteral("Ja"), &seen);
        w->deleteXMLfile();
        QCOMPARE(seen, QStringLiteral("Von Liste entfernen|Wollen Sie die markierte XML-Datei von der Liste zum Versand entfernen?\n\nD_2.xml"));
        QCOMPARE(column(w->createdList(), 4), (QStringList{first, last}));
        QVERIFY(!QFile::exists(middle));
        QVERIFY(QFile::exists(first) && QFile::exists(last));
        delete w;
    }

    // A click marks row 0 and the arrow keys then move the current row down to row 2: row 2 is
    // shown as the current row but not as marked (no red text), the questions name the marked
    // file only, "Markierte versenden" sends it and leaves the current row's file in the list.
    void currentRowIsShownApartFromTheMarks()
    {
        Folder f;
        f.scenario(QStringLiteral("auto\n"));
        // Three invoices listed in the order of their numbers.
        auto invoice = [&f](int number) {
            const QString path = f.copySample(QStringLiteral("existing44_2.xml"), f.created,
                                              QStringLiteral("Rechnung_%1.xml").arg(number, 8, 10, QLatin1Char('0')));
            writeBytes(path, readAll(path).replace("request_id=\"000001000001\"",
                                                   QStringLiteral("request_id=\"%1\"").arg(number, 12, 10, QLatin1Char('0')).toUtf8()));
            f.registerInvoice(path);
            return path;
        };
        const QString a = invoice(123), b = invoice(124), c = invoice(125);
        QPointer<InvoiceTransfer_Window> w = openWindow(f);
        w->fillData();
        QVERIFY(settle(w));
        P5::TableView *list = w->createdList();
        QCOMPARE(column(list, 4), (QStringList{a, b, c}));

        auto clickAndGoDown = [&] {
            list->clearSelection();
            const QPoint p(20, list->rowTops().at(0) + 3);
            QMouseEvent move(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(list, &move);
            QMouseEvent down(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(list, &down);
            QMouseEvent up(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(list, &up);
            QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Down);
        };
        clickAndGoDown();
        QCOMPARE(list->currentRow(), 2);
        QCOMPARE(list->markedRows(), QList<int>{0});

        // Red text only in the marked row; the current row has its red edges.
        const QImage img = list->grab().toImage();
        const QVector<int> tops = list->rowTops();
        QVERIFY(tops.size() >= 4);
        auto redText = [&](int row) {
            for (int y = tops[row] + 2; y < tops[row + 1] - 1; ++y)
                for (int x = 0; x < img.width() - 30; ++x)
                    if (img.pixelColor(x, y) == P5::TableColors::highlight())
                        return true;
            return false;
        };
        QVERIFY(redText(0));
        QVERIFY(!redText(1));
        QVERIFY(!redText(2));
        QCOMPARE(img.pixelColor(40, tops[2]), P5::TableColors::highlight());
        QCOMPARE(img.pixelColor(40, tops[3]), P5::TableColors::highlight());

        // The removal names the marked file; "Nein, abbrechen" keeps all three.
        QString seen;
        answerNextBox(QStringLiteral("Nein, abbrechen"), &seen);
        w->deleteXMLfile();
        QCOMPARE(seen, QStringLiteral("Von Liste entfernen|Wollen Sie die markierte XML-Datei von der Liste zum "
                                      "Versand entfernen?\n\nRechnung_00000123.xml"));
        QVERIFY(QFile::exists(a) && QFile::exists(b) && QFile::exists(c));

        // "Markierte versenden" sends the marked file only.
        QVERIFY(settle(w));
        clickAndGoDown();
        QCOMPARE(list->markedRows(), QList<int>{0});
        w->transferSelectedToMediData();
        QTRY_VERIFY_WITH_TIMEOUT(!w->isSending(), 15000);
        QVERIFY(!QFile::exists(a));
        QCOMPARE(QDir(f.transmitted).entryList({QStringLiteral("Rechnung_00000123*")}, QDir::Files).size(), 1);
        QVERIFY(QFile::exists(b) && QFile::exists(c));
        takeMessages();
        delete w;
    }

    // Several marked files are named one per line; a long list shows the first ten and gives all
    // of them under "Details".
    void removalQuestionNamesTheFiles()
    {
        Folder f;
        QStringList files;
        for (int i = 0; i < 12; ++i)
            files << invoiceWithId(f, QStringLiteral("E_%1.xml").arg(i, 2, 10, QLatin1Char('0')),
                                   QStringLiteral("PRAXIS_%1").arg(700 + i));
        QPointer<InvoiceTransfer_Window> w = openWindow(f);
        w->resize(1200, 1200); // every row shown, to be clicked
        w->fillData();
        QVERIFY(settle(w));
        QCOMPARE(column(w->createdList(), 4), files);

        markRows(w->createdList(), {0, 2});
        QString seen;
        answerNextBox(QStringLiteral("Nein, abbrechen"), &seen);
        w->deleteXMLfile();
        QCOMPARE(seen, QStringLiteral("Von Liste entfernen|Wollen Sie alle markierten XML-Dateien von der Liste "
                                      "zum Versand entfernen?\n\nE_00.xml\nE_02.xml"));

        QList<int> all;
        for (int i = 0; i < 12; ++i)
            all << i;
        markRows(w->createdList(), all);
        QString details;
        auto *timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, &details, &seen]() {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen = box->text();
            details = box->detailedText();
            timer->stop();
            timer->deleteLater();
            for (QAbstractButton *b : box->buttons())
                if (b->text() == QStringLiteral("Nein, abbrechen"))
                    b->click();
        });
        timer->start();
        w->deleteXMLfile();
        QVERIFY2(seen.endsWith(QStringLiteral("\nE_09.xml\n… und 2 weitere (alle unter «Details»)")), qPrintable(seen));
        QVERIFY(!seen.contains(QStringLiteral("E_10.xml")));
        QCOMPARE(details.split(QLatin1Char('\n')).size(), 12);
        QVERIFY(details.contains(QStringLiteral("E_11.xml")));
        for (const QString &file : files)
            QVERIFY(QFile::exists(file));
        delete w;
    }

    // While the question is open a sending (or anything else) changes the folder: the files the
    // user marked are the ones handled, however the list was refilled and sorted meanwhile, and
    // the list shows the folder afterwards.
    void folderChangesWhileAsking_data()
    {
        QTest::addColumn<bool>("archive");
        QTest::newRow("remove from the list to send") << false;
        QTest::newRow("move to the archive") << true;
    }

    void folderChangesWhileAsking()
    {
        QFETCH(bool, archive);
        Folder f;
        const QString folder = archive ? f.transmitted : f.created;
        auto write = [&](const QString &name, const QString &id) {
            const QString path = folder + QLatin1Char('/') + name;
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(QStringLiteral("<invoice:request><invoice:invoice request_id=\"%1\" "
                                      "request_date=\"2024-01-02\"/>"
                                      "</invoice:request>")
                           .arg(id)
                           .toUtf8());
            return path;
        };
        const QString a = write("A.xml", "PRAXIS_300");
        const QString b = write("B.xml", "PRAXIS_400");
        const QString c = write("C.xml", "PRAXIS_500");
        QPointer<InvoiceTransfer_Window> w = openWindow(f);
        w->fillData();
        QVERIFY(settle(w));
        P5::TableView *list = archive ? w->transmittedList() : w->createdList();
        QCOMPARE(column(list, 4), (QStringList{a, b, c}));
        markRows(list, {1}); // B

        // A new invoice that sorts first arrives while the question is open; the answer comes
        // only after the watchers would have refilled the list.
        QString n;
        bool answered = false;
        QTimer::singleShot(10, [&] {
            QTRY_VERIFY(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
            n = write("N.xml", "PRAXIS_100");
            QTest::qWait(1200);
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            for (QAbstractButton *button : box->buttons())
                if (button->text() == QStringLiteral("Ja"))
                    button->click();
            answered = true;
        });
        if (archive)
            w->putXMLfileToArchive();
        else
            w->deleteXMLfile();
        QVERIFY(answered);
        QVERIFY(!QFile::exists(b));
        QVERIFY(QFile::exists(a) && QFile::exists(c) && QFile::exists(n));
        QCOMPARE(QFile::exists(f.archive + "/B.xml"), archive);
        QVERIFY(!QFile::exists(f.archive + "/A.xml"));
        // The list follows the folder: the new file is listed, the handled one is not.
        QTRY_COMPARE_WITH_TIMEOUT(column(list, 4), (QStringList{n, a, c}), 5000);
        QVERIFY(settle(w));
        // And the watchers are back: a later file is noticed.
        const QString later = write("L.xml", "PRAXIS_600");
        QTRY_COMPARE_WITH_TIMEOUT(column(list, 4), (QStringList{n, a, c, later}), 5000);
        delete w;
    }

    // A second double-click on a created invoice brings its validator window forward instead of
    // opening another one that would save over the first one's changes.
    void oneValidatorWindowPerFile()
    {
        Folder f;
        f.copySample(QStringLiteral("existing44_2.xml"), f.created, QStringLiteral("A_00000042_1.xml"));
        QPointer<InvoiceTransfer_Window> w = openWindow(f);
        w->fillData();
        QVERIFY(settle(w));
        QCOMPARE(w->createdList()->rowCount(), 1);
        w->createdList()->setCurrentRow(0);
        w->validateCreatedXML();
        w->validateCreatedXML();
        QList<P5::XmlValidator *> open;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *v = qobject_cast<P5::XmlValidator *>(top))
                if (v->isVisible())
                    open << v;
        QCOMPARE(open.size(), 1);
        QCOMPARE(open.first()->xmlFile(), f.created + QStringLiteral("/A_00000042_1.xml"));
        QPointer<P5::XmlValidator> validator = open.first();
        emit w->appExit();
        QTRY_VERIFY(validator.isNull());
        delete w;
    }

    // "Validieren" on a row checks the file against the program's own schema for the namespace and
    // version the file names: never one guessed from words in its text (a 4.50 invoice checked
    // against the 4.0 schema), nor a schema lying beside it in the invoice folder.
    void validateTakesTheProgramsSchema_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QByteArray>("named"); // the schema name the file gives instead of 4.40's
        QTest::addColumn<bool>("laxBeside");   // a lax schema under 4.40's name in the invoice folder
        QTest::addColumn<QString>("result");   // a part of the validator's result
        QTest::newRow("a version the program lacks") << "existing44_2.xml" << QByteArray("generalInvoiceRequest_450.xsd")
                                                     << false << "Schema Datei konnte nicht gelesen werden";
        QTest::newRow("a lax schema beside the invoice") << "erroneous44_2.xml" << QByteArray() << true
                                                         << "Zeile: 72";
    }
    void validateTakesTheProgramsSchema()
    {
        QFETCH(QString, sample);
        QFETCH(QByteArray, named);
        QFETCH(bool, laxBeside);
        QFETCH(QString, result);
        Folder f;
        const QString file = f.copySample(sample, f.created, QStringLiteral("A_00000042_1.xml"));
        if (!named.isEmpty())
            QVERIFY(writeBytes(file, readAll(file).replace("generalInvoiceRequest_440.xsd", named)));
        if (laxBeside) {
            const QString beside = f.created + QStringLiteral("/generalInvoiceRequest_440.xsd");
            QFile::remove(beside);
            QVERIFY(writeBytes(beside, "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                                       "targetNamespace=\"http://www.forum-datenaustausch.ch/invoice\">"
                                       "<xs:element name=\"request\"><xs:complexType><xs:sequence>"
                                       "<xs:any processContents=\"skip\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>"
                                       "</xs:sequence><xs:anyAttribute processContents=\"skip\"/></xs:complexType>"
                                       "</xs:element></xs:schema>"));
        }
        QPointer<InvoiceTransfer_Window> w = openWindow(f);
        w->fillData();
        QVERIFY(settle(w));
        QCOMPARE(w->createdList()->rowCount(), 1);
        w->createdList()->setCurrentRow(0);
        w->validateCreatedXML();
        QPointer<P5::XmlValidator> validator = P5::XmlValidator::windowFor(file);
        QVERIFY(validator);
        QVERIFY2(validator->validationResult().contains(result), qPrintable(validator->validationResult()));
        emit w->appExit();
        QTRY_VERIFY(validator.isNull());
        delete w;
    }

    // A sent copy opens read-only: typing changes nothing, "Speichern" is off and writes nothing,
    // closing asks nothing; the window on a created file stays editable.
    void sentCopyOpensReadOnly()
    {
        Folder f;
        const QString sent = f.copySample(QStringLiteral("existing44_2.xml"), f.transmitted,
                                          QStringLiteral("A_00000042_1.xml"));
        f.copySample(QStringLiteral("existing44_2.xml"), f.created, QStringLiteral("B_00000043_1.xml"));
        const QByteArray before = readAll(sent);
        QPointer<InvoiceTransfer_Window> w = openWindow(f);
        w->fillData();
        QVERIFY(settle(w));
        QCOMPARE(w->transmittedList()->rowCount(), 1);
        w->transmittedList()->setCurrentRow(0);
        w->validateTransmittedXML();
        QPointer<P5::XmlValidator> validator = P5::XmlValidator::windowFor(sent);
        QVERIFY(validator);
        QVERIFY(validator->isReadOnly());
        QVERIFY(!validator->saveButton()->isEnabled());
        QVERIFY(!validator->formatButton()->isEnabled());
        QVERIFY(validator->windowTitle().endsWith(QStringLiteral("(schreibgeschützt)")));
        validator->editor()->setFocus();
        validator->editor()->setCursorPosition(0, 0);
        QTest::keyClicks(validator->editor(), QStringLiteral("<!-- x -->"));
        QVERIFY(!validator->editor()->isModified());
        validator->save();
        validator->format();
        QCOMPARE(readAll(sent), before);

        w->createdList()->setCurrentRow(0);
        w->validateCreatedXML();
        QPointer<P5::XmlValidator> editable = P5::XmlValidator::windowFor(f.created + QStringLiteral("/B_00000043_1.xml"));
        QVERIFY(editable && editable != validator);
        QVERIFY(!editable->isReadOnly() && editable->saveButton()->isEnabled());

        emit w->appExit();
        QTRY_VERIFY(validator.isNull());
        QTRY_VERIFY(editable.isNull());
        QCOMPARE(readAll(sent), before);
        delete w;
    }

    void storedInvoicePdf()
    {
        Folder f;
        const QByteArray pdf = smallPdf();
        QVERIFY(storeInvoicePdf(f, pdf));
        QVERIFY(archiveInvoice(f, QStringLiteral("this")));
        invoiceFile(f.created + "/a.xml", "PRAXIS_1234");
        invoiceWithId(f, "b.xml", "x_1' OR '1'='1");
        QPointer<InvoiceTransfer_Window> w = openWindow(f);
        w->fillData();
        QVERIFY(settle(w));
        const int a = column(w->createdList(), 4).indexOf(f.created + "/a.xml");
        const int b = 1 - a;

        w->createdList()->setCurrentRow(a);
        w->showPdfCreated();
        QList<P5::PdfViewer *> open = viewers();
        QCOMPARE(open.size(), 1);
        QCOMPARE(open.first()->windowTitle(), QStringLiteral("Rechnung Nr. PRAXIS_1234  - PDF Viewer"));
        QCOMPARE(open.first()->size(), QSize(940, 1000));
        // The stored document itself is shown: its one page, with its text.
        QCOMPARE(open.first()->pdfView()->pageCount(), 1);
        QVERIFY(open.first()->pdfView()->failureText().isEmpty());
        QVERIFY(open.first()->pdfView()->findText(QStringLiteral("Rechnung"), true));

        // A quote in the id reaches no statement: the file holds no invoice to show.
        w->createdList()->setCurrentRow(b);
        w->showPdfCreated();
        QCOMPARE(viewers().size(), 1);
        takeMessages();
        // No current row: nothing.
        w->createdList()->setCurrentRow(-1);
        w->showPdfCreated();
        QCOMPARE(viewers().size(), 1);
        QVERIFY(takeMessages().isEmpty());

        // The window's end closes its viewers.
        QPointer<P5::PdfViewer> viewer = open.first();
        emit w->appExit();
        QTRY_VERIFY(viewer.isNull());
        delete w;
    }

    // "Dokument anzeigen" shows the stored document of the invoice the file holds, on both lists,
    // and of no other: a file whose number names another invoice now (the file's undone and the
    // number given to the next invoice made, another patient's of the same total), an undone
    // invoice or one changed since is refused by name and no document opens.
    void pdfOnlyOfTheInvoiceTheFileHolds_data()
    {
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("told"); // "" the document opens
        for (const bool sent : {false, true}) {
            const char *list = sent ? "transmitted" : "created";
            QTest::addRow("%s, this invoice", list) << sent << "this" << "";
            QTest::addRow("%s, another invoice of the number", list)
                << sent << "other" << "die Praxisdatenbank unter dieser Nummer aber eine andere Rechnung";
            QTest::addRow("%s, another patient's of the same total", list)
                << sent << "other patient" << "(vom 01.12.2026, Patient Muster)";
            QTest::addRow("%s, undone", list) << sent << "undone" << "rückgängig gemacht oder gelöscht";
            QTest::addRow("%s, changed since", list)
                << sent << "changed" << "(Betrag 5217.76 in der Datei, 20.00 gespeichert)";
        }
    }

    void pdfOnlyOfTheInvoiceTheFileHolds()
    {
        QFETCH(bool, sent);
        QFETCH(QString, state);
        QFETCH(QString, told);
        Folder f;
        QVERIFY(storeInvoicePdf(f, smallPdf()));
        QVERIFY(archiveInvoice(f, state));
        const QString file = sent ? QString(f.transmitted + "/Invoice_Orig_00001234_4711.xml")
                                  : QString(f.created + "/Invoice_Orig_00001234.xml");
        invoiceFile(file, "1234");
        QPointer<InvoiceTransfer_Window> w = openWindow(f);
        w->fillData();
        QVERIFY(settle(w));
        P5::TableView *list = sent ? w->transmittedList() : w->createdList();
        QCOMPARE(list->rowCount(), 1);
        list->setCurrentRow(0);
        takeMessages();
        if (sent)
            w->showPdfTransmitted();
        else
            w->showPdfCreated();
        const QStringList shown = takeMessages();
        if (told.isEmpty()) {
            QCOMPARE(viewers().size(), 1);
            QVERIFY(shown.isEmpty());
        } else {
            QVERIFY(viewers().isEmpty());
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown.first().contains(told), qPrintable(shown.first()));
            QVERIFY2(shown.first().contains(QFileInfo(file).fileName()), qPrintable(shown.first()));
        }
        emit w->appExit();
        QTRY_VERIFY(viewers().isEmpty());
        delete w;
    }

    // The printout of a list opens the file the export wrote, under the list's title; when the
    // export wrote nothing no viewer opens (the export has said why).
    void listPrintout()
    {
        Folder f;
        invoiceWithId(f, "a.xml", "PRAXIS_1234");
        QPointer<InvoiceTransfer_Window> w = openWindow(f);
        w->fillData();
        QVERIFY(settle(w));
        const QString old = QDir::currentPath();
        QTemporaryDir work;
        QVERIFY(QDir::setCurrent(work.path()));
        // A "temp.pdf" that cannot be replaced (a viewer of an earlier printout holds it).
        QVERIFY(QDir().mkdir(QStringLiteral("temp.pdf")));
        w->showPdfListCreated();
        QList<P5::PdfViewer *> open = viewers();
        QCOMPARE(open.size(), 1);
        P5::PdfView *view = open.first()->pdfView();
        QCOMPARE(view->fileName(),
                 QDir(work.path()).absoluteFilePath(QStringLiteral("temp-1.pdf")));
        QCOMPARE(view->pageCount(), 1);
        QVERIFY(view->findText(QStringLiteral("XML-Dateien zum Versand ("), true));
        QVERIFY(view->findText(QStringLiteral("Rechnung Nr. PRAXIS_1234"), true));
        w->showPdfListTransmitted();
        open = viewers();
        QCOMPARE(open.size(), 2);
        P5::PdfView *second
            = open.at(0)->pdfView() == view ? open.at(1)->pdfView() : open.at(0)->pdfView();
        QCOMPARE(second->fileName(),
                 QDir(work.path()).absoluteFilePath(QStringLiteral("temp-2.pdf")));
        QVERIFY(second->findText(QStringLiteral("Versandte XML-Dateien ("), true));
        emit w->appExit();
        QTRY_VERIFY(viewers().isEmpty());

        // A folder that takes no file: no viewer of an older file.
        QStringList told;
        P5::Message::setShowHook([&](P5::Message *m) {
            told << m->text();
            m->close();
        });
        QTemporaryDir gone;
        QVERIFY(QDir::setCurrent(gone.path()));
        QVERIFY(gone.remove());
        w->showPdfListCreated();
        QDir::setCurrent(old);
        QVERIFY(viewers().isEmpty());
        QTRY_COMPARE(told.size(), 1);
        P5::Message::setShowHook(nullptr);
        QVERIFY(told.first().contains(QStringLiteral("nicht geschrieben")));
        delete w;
    }

    // The report of a creation is printed on A4 at the printer's resolution, not with the
    // printer's defaults (screen resolution, its own paper).
    void reportPrintout()
    {
        struct Recording : Platform::PrintSupport
        {
            QString file;
            QPageSize::PageSizeId paper = QPageSize::Custom;
            int resolution = 0;
            int dialogs = 0;
            bool execDialog(QPrintDialog &dialog) override
            {
                ++dialogs;
                QPrinter *printer = dialog.printer();
                paper = printer->pageLayout().pageSize().id();
                resolution = printer->resolution();
                printer->setOutputFormat(QPrinter::PdfFormat);
                printer->setOutputFileName(file);
                return true;
            }
        } print;
        QTemporaryDir dir;
        print.file = dir.filePath(QStringLiteral("report.pdf"));
        Folder f;
        QPointer<InvoiceTransfer_Window> w = openWindow(f);
        QTextBrowser report;
        report.setHtml(QStringLiteral("<b>Bericht</b><br>Rechnung 1: erstellt"));
        w->creator()->reportBrowser = &report;
        Platform::PrintSupport::setInstance(&print);
        // A real dialog would wait for the user: it is refused, and the test fails.
        QTimer refuse;
        QObject::connect(&refuse, &QTimer::timeout, [] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                d->reject();
        });
        refuse.start(50);
        w->printErrorInfo();
        Platform::PrintSupport::setInstance(nullptr);
        QCOMPARE(print.dialogs, 1);
        QCOMPARE(int(print.paper), int(QPageSize::A4));
        QVERIFY2(print.resolution >= 300, qPrintable(QString::number(print.resolution)));
        QVERIFY(readAll(print.file).startsWith("%PDF"));
        delete w;
    }

    void helpOfTheCreateDialog()
    {
        Folder f;
        QPointer<InvoiceTransfer_Window> w = openWindow(f);
        w->helpCreatingXML();
        QTextBrowser *help = nullptr;
        for (QWidget *t : QApplication::topLevelWidgets())
            if (t->objectName() == QLatin1String("Hilfe") && t->isVisible())
                help = qobject_cast<QTextBrowser *>(t);
        QVERIFY(help);
        QCOMPARE(help->windowTitle(), QStringLiteral("Hilfe"));
        QVERIFY(help->width() >= 600 && help->height() >= 400);
        const QString text = help->toPlainText();
        for (const char *heading : {"Rechnungsnummern", "Rolle der Rechnung", "EAN Sender", "ESR-Teilnehmer-Nr", "Präfix setzen"})
            QVERIFY2(text.contains(QString::fromUtf8(heading)), heading);
        QVERIFY(text.contains(QStringLiteral("Bevor Sie Rechnungen produktiv abschicken, sollten Sie zuvor immer Test-Rechnungen versandt haben!")));
        // "Senden als" offers what the dialog offers: no reminders, no cancellations.
        QVERIFY(text.contains(QStringLiteral("'Original' oder als 'Kopie vom Original'")));
        QVERIFY(!text.contains(QStringLiteral("Mahnung oder Storno")));
        // Not closed by the window's end.
        emit w->appExit();
        QVERIFY(help->isVisible());
        help->close();
        delete w;
    }
};

VESK_TEST(TestTransferSideActions)
#include "tst_sideactions.moc"
