// The stored documents of an invoice: kinds of captions and choices, titles and file names,
// reading them back, saving a series as files, the printing state, and the number ranges.
#include "invoicefilesaver.h"
#include "invoicenumbers.h"
#include "practicedatabase.h"
#include "psqlitedatabase.h"
#include "sqlitebinary.h"
#include "storeddocuments.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace StoredDocuments;

namespace {

// Bytes with a zero, a quote and the escape characters of the binary encoding.
QByteArray sampleBytes(const QString &tag)
{
    // The tag makes each document different, so a mix-up between invoices or kinds shows in the
    // bytes.
    QByteArray b = "%PDF-1.4\n" + tag.toLatin1();
    // Added as a single char, because appending a C string stops at the first zero.
    b.append('\0');
    b.append("'\x01\x27\xff end");
    return b;
}

// Fills both tables: the printing state goes to r_vesk, page count and documents to r_pdf_vesk.
// The row has to be inserted first, since the documents are added by UPDATE, which changes nothing
// without a matching row.
void storeInvoice(PSQLiteDatabase &db, const QString &number, const QString &pages,
                  const QString &protect, bool withSlip = true)
{
    db.exec(QStringLiteral("INSERT INTO r_vesk (nr, protect) VALUES (?, ?);"), {number, protect});
    db.exec(QStringLiteral("INSERT INTO r_pdf_vesk (nr, seiten) VALUES (?, ?);"), {number, pages});
    for (int kind = 0; kind <= 4; ++kind) {
        if (kind == Slip && !withSlip)
            continue;
        // Invoice 7, kind 1 gets the tag 7/1, which the tests ask for again after loading.
        const QByteArray bytes = sampleBytes(number + QLatin1Char('/') + QString::number(kind));
        // Column names cannot be bound in SQL, so they are put into the statement's text, while
        // the values are bound. The length is that of the plain bytes, not of the encoded text.
        db.exec(QStringLiteral("UPDATE r_pdf_vesk SET %1 = ?, %2 = ? WHERE nr = ?;")
                    .arg(QLatin1String(lengthColumn(kind)), QLatin1String(dataColumn(kind))),
                {bytes.size(), sqliteEncodeBinary(bytes), number});
    }
}

// A missing invoice gives an empty text as well, so the result does not tell it from one with an
// empty state.
QString protectOf(PSQLiteDatabase &db, const QString &number)
{
    db.exec(QStringLiteral("SELECT protect FROM r_vesk WHERE nr = ?;"), {number});
    return db.rows().value(0).value(0);
}

} // namespace

// Follows an invoice's documents from the user's choice to the file on disk. Captions, presets and
// choices become lists of kinds, typed ranges become invoice numbers, and InvoiceFileSaver takes
// both to read, decode and write the documents. The database slots each build a practice database
// in a temporary folder and store their own invoices, so they share no state and can run in any
// order. Printing state is changed by markPrinted and must survive saving untouched.
class TestStoredDocuments : public QObject
{
    Q_OBJECT

private slots:
    // Kinds 0 and 1 are original and copy with ESR, 2 is the slip, 3 and 4 are original and copy
    // without. The beginning of an item decides, whatever its case: Orig+Kopie gives 0. Unknown
    // items are left out; order and repeats are kept.
    void kindsOfItems_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QList<int>>("kinds");
        QTest::newRow("caption") << "Orig+ / Kopie+ / EZ" << QList<int>{0, 1, 2};
        QTest::newRow("copies and plus") << "Kopie / kopie+ / Copy+ / Orig+Kopie / Beleg"
                                         << QList<int>{4, 1, 1, 0};
        QTest::newRow("languages") << "copie / copia+ / COPY" << QList<int>{4, 1, 4};
        QTest::newRow("repeats") << "Orig / Orig / Kopie" << QList<int>{3, 3, 4};
        QTest::newRow("nothing known") << "abc / Beleg" << QList<int>{};
    }
    void kindsOfItems()
    {
        QFETCH(QString, caption);
        QFETCH(QList<int>, kinds);
        QCOMPARE(kindsOfCaption(caption), kinds);
        // A preset is the same list with commas, so both functions have to agree on each row.
        QCOMPARE(kindsOfPreset(QString(caption).replace(QStringLiteral(" / "), QStringLiteral(","))),
                 kinds);
    }

    void kindsOfChoices()
    {
        const QString with = QStringLiteral("Mit Ref.nummer");
        const QString without = QStringLiteral("Ohne Ref.nummer");
        // The choice of reference number swaps 0 and 1 for 3 and 4; the slip stays 2 and comes
        // last.
        QCOMPARE(kindsOfChoice(QStringLiteral("Ganze Rechnung mit EZ"), with), (QList<int>{0, 1, 2}));
        QCOMPARE(kindsOfChoice(QStringLiteral("Ganze Rechnung mit EZ"), without), (QList<int>{3, 4, 2}));
        QCOMPARE(kindsOfChoice(QStringLiteral("Ganze Rechnung ohne EZ"), without), (QList<int>{3, 4}));
        QCOMPARE(kindsOfChoice(QStringLiteral("Nur Kopie/Rückf.beleg"), with), (QList<int>{1}));
        QCOMPARE(kindsOfChoice(QStringLiteral("Nur Einzahlungsschein (EZ)"), without), (QList<int>{2}));
        // Presets ignore the reference choice: "+" decides.
        QCOMPARE(kindsOfChoice(QStringLiteral("Orig+,Kopie+,EZ"), without), (QList<int>{0, 1, 2}));
        QCOMPARE(kindsOfChoice(QStringLiteral("xy,,zz"), with), QList<int>{});
    }

    void titlesAndFileNames()
    {
        QCOMPARE(jobTitle(QStringLiteral("12"), OriginalEsr, QStringLiteral("3")),
                 QStringLiteral("Rechnung Nr. 12, Original mit ESR, 3 Seiten"));
        // A slip counts as one page, however many the invoice has: 3 here and 4 in the last file
        // name both end up as 1.
        QCOMPARE(jobTitle(QStringLiteral("12"), Slip, QStringLiteral("3")),
                 QStringLiteral("Rechnung Nr. 12, Einzahlungsschein, 1 Seite"));
        QCOMPARE(jobTitle(QStringLiteral("7"), Copy, QString()),
                 QStringLiteral("Rechnung Nr. 7, Kopie/Rückf.beleg ohne ESR, 1 Seite"));
        // Zero, empty and non-numeric counts fall back to one page.
        for (const char *pages : {"1", "0", "", "x"})
            QCOMPARE(pageText(QLatin1String(pages)), QStringLiteral("1 Seite"));
        // Numbers are padded to six digits and longer ones kept whole. A, B and C stand for
        // original, copy and slip, so names sort by invoice, up to six digits, and then by kind.
        QCOMPARE(fileName(QStringLiteral("45"), Original, QStringLiteral("2")),
                 QStringLiteral("R000045_A_original_2S.pdf"));
        QCOMPARE(fileName(QStringLiteral("1234567"), Original, QStringLiteral("2")),
                 QStringLiteral("R1234567_A_original_2S.pdf"));
        QCOMPARE(fileName(QStringLiteral("123"), OriginalEsr, QStringLiteral("2")),
                 QStringLiteral("R000123_A_original_esr_2S.pdf"));
        QCOMPARE(fileName(QStringLiteral("9"), Slip, QStringLiteral("4")),
                 QStringLiteral("R000009_C_ez_1S.pdf"));
    }

    void numberRanges_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("syntax");
        QTest::addColumn<QList<qint64>>("numbers");
        QTest::newRow("example") << "1-5,7,23,34-36" << true
                                 << QList<qint64>{1, 2, 3, 4, 5, 7, 23, 34, 35, 36};
        // A reversed range is turned round and the result holds each number once, ascending: 5-3
        // gives 3, 4, 5, and the extra 4 adds nothing.
        QTest::newRow("reversed, no repeats") << "5-3, 4" << true << QList<qint64>{3, 4, 5};
        QTest::newRow("blanks at hyphen") << "7 - 9" << true << QList<qint64>{7, 8, 9};
        QTest::newRow("two commas") << "7,,8" << false << QList<qint64>{};
        QTest::newRow("letter") << "a" << false << QList<qint64>{};
    }
    void numberRanges()
    {
        QFETCH(QString, text);
        QFETCH(bool, syntax);
        QFETCH(QList<qint64>, numbers);
        QCOMPARE(InvoiceNumbers::matchesSyntax(text), syntax);
        QList<qint64> stored;
        // With 1 to 100 all stored, the ranges expand without gaps and the rows depend on the
        // parsing alone.
        for (qint64 n = 1; n <= 100; ++n)
            stored << n;
        // Expansion is tried with valid syntax only; the other rows do not use their numbers
        // column.
        if (syntax)
            QCOMPARE(InvoiceNumbers::expand(text, stored).numbers, numbers);
    }

    void rangesStandForStoredInvoicesOnly()
    {
        // Eight-digit numbering, a one-digit slip at the start of the range: the range holds
        // eighteen million numbers but only the invoices stored in it are listed.
        QList<qint64> stored{7, 2026001, 20260001, 20260002, 20260050};
        // 2026001 to 20260100 spans 18234100 numbers; 7 lies below it and drops out, the five
        // others remain.
        const InvoiceNumbers::Expansion slip =
            InvoiceNumbers::expand(QStringLiteral("2026001-20260100"), stored + QList<qint64>{20260100});
        QVERIFY(slip.error.isEmpty());
        QCOMPARE(slip.numbers, (QList<qint64>{2026001, 20260001, 20260002, 20260050, 20260100}));
        // Gaps stay gaps; a single number is taken as typed (it is skipped when printing).
        QCOMPARE(InvoiceNumbers::expand(QStringLiteral("1-10,8"), stored).numbers, (QList<qint64>{7, 8}));
    }

    void hugeRangeRefusedWithMessage()
    {
        const QList<qint64> stored{3, 250};
        // The refusal covers the whole input: even the valid 3 is not returned. The message names
        // 250, the highest stored number.
        const InvoiceNumbers::Expansion e = InvoiceNumbers::expand(QStringLiteral("3,1-999999999"), stored);
        QVERIFY(e.numbers.isEmpty());
        QVERIFY(e.error.contains(QStringLiteral("250")));
        // Size alone is no reason to refuse: a single number passes, though it is not stored.
        QCOMPARE(InvoiceNumbers::expand(QStringLiteral("999999999"), stored).numbers,
                 QList<qint64>{999999999});
    }

    void loadSaveAndProtect()
    {
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("praxis.db"));
        QVERIFY(createPracticeDatabase(file));
        PSQLiteDatabase db(file);
        QVERIFY(db.open());
        // Stored out of order, 7 before 3, so the ascending list of numbers below does not simply
        // repeat the order of insertion.
        storeInvoice(db, QStringLiteral("7"), QStringLiteral("2"), QStringLiteral("2"));
        storeInvoice(db, QStringLiteral("3"), QStringLiteral("1"), QString(), false);
        QCOMPARE(highestStoredNumber(&db), qint64(7));
        // Starts as false, so that true can come only from the call.
        bool ok = false;
        QCOMPARE(storedNumbers(&db, &ok), (QList<qint64>{3, 7}));
        QVERIFY(ok);

        const Document doc = load(&db, QStringLiteral("7"), CopyEsr);
        QVERIFY(doc.valid);
        QCOMPARE(doc.pdf, sampleBytes(QStringLiteral("7/1")));
        QCOMPARE(doc.pages, QStringLiteral("2"));
        const Document none = load(&db, QStringLiteral("3"), Slip);
        // found tells that the invoice has a row, valid that this kind has a usable document; a
        // missing slip sets the first alone.
        QVERIFY(none.found);
        QVERIFY(!none.valid);
        QVERIFY(!load(&db, QStringLiteral("99"), Original).found);
        // The number is bound: a quote in it finds nothing and breaks nothing.
        QVERIFY(!load(&db, QStringLiteral("7' OR '1'='1"), Original).found);

        // Invoices 7 and 3, whole invoice with slip, plain variants: 3 first, its missing slip
        // skipped; bytes as stored.
        QTemporaryDir target;
        QStringList labels;
        // 50 is not stored and 7 is passed before 3: the saver sorts, passes over the unknown
        // invoice and the missing slip, and goes on. The index given to the callback counts
        // invoices from 1, not files.
        const InvoiceFileSaver::Result result = InvoiceFileSaver::save(
            &db, {7, 3, 50}, kindsOfChoice(QStringLiteral("Ganze Rechnung mit EZ"), QStringLiteral("Ohne Ref.nummer")),
            target.path(), [&labels](int index, const QString &label) {
                labels << QString::number(index) + QLatin1Char(' ') + label;
                return true;
            });
        QCOMPARE(result.written,
                 (QStringList{"R000003_A_original_1S.pdf", "R000003_B_kopie_1S.pdf",
                              "R000007_A_original_2S.pdf", "R000007_B_kopie_2S.pdf",
                              "R000007_C_ez_1S.pdf"}));
        QCOMPARE(labels.first(), QStringLiteral("1 Rechnung Nr. 3, Original ohne ESR, 1 Seite: wird gespeichert ..."));
        QCOMPARE(labels.last(), QStringLiteral("2 Rechnung Nr. 7, Einzahlungsschein, 1 Seite: wird gespeichert ..."));
        QFile saved(QDir(target.path()).filePath(QStringLiteral("R000007_C_ez_1S.pdf")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), sampleBytes(QStringLiteral("7/2")));
        // Saving leaves the printing state alone.
        QCOMPARE(protectOf(db, QStringLiteral("7")), QStringLiteral("2"));

        // Printing state: "" -> "1", "2" -> "3", others stay; a second time changes nothing.
        storeInvoice(db, QStringLiteral("8"), QStringLiteral("1"), QStringLiteral("0"));
        storeInvoice(db, QStringLiteral("9"), QStringLiteral("1"), QStringLiteral("5"));
        // The second round meets the states 1, 3, 1 and 5 and has to leave them, so printing again
        // does not move the state on.
        for (int round = 0; round < 2; ++round) {
            for (const char *n : {"3", "7", "8", "9"})
                QVERIFY(markPrinted(&db, QLatin1String(n)));
        }
        QCOMPARE(protectOf(db, QStringLiteral("3")), QStringLiteral("1"));
        QCOMPARE(protectOf(db, QStringLiteral("7")), QStringLiteral("3"));
        QCOMPARE(protectOf(db, QStringLiteral("8")), QStringLiteral("1"));
        QCOMPARE(protectOf(db, QStringLiteral("9")), QStringLiteral("5"));
        db.close();
    }

    // Saved files hold exactly the stored bytes, whatever the bytes and the size; stored texts
    // the encoding cannot have written are named as failed and leave no file.
    void savedBytesAndDamagedTexts()
    {
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("praxis.db"));
        QVERIFY(createPracticeDatabase(file));
        PSQLiteDatabase db(file);
        QVERIFY(db.open());
        QList<QByteArray> docs;
        quint32 seed = 1;
        // Sizes up to 256 hold the values 0 to size - 1, so 256 has each byte value once; the two
        // larger ones go on with pseudo-random bytes.
        for (int size : {1, 2, 3, 255, 256, 4097, 30000}) {
            QByteArray b(size, Qt::Uninitialized);
            for (int i = 0; i < size; ++i) {
                // Unsigned arithmetic wraps around by definition, so the sequence is the same on
                // each run. The top byte is taken because the low bits of such a generator repeat
                // after a short period.
                seed = seed * 1664525u + 1013904223u;
                b[i] = char(i < 256 ? i : int(seed >> 24)); // every byte value early on
            }
            docs << b;
        }
        // The good documents get the numbers 1 to 7, the damaged ones 20 to 26. Files are written
        // in ascending order, so written and docs match index by index.
        QList<qint64> numbers;
        for (int i = 0; i < docs.size(); ++i) {
            const QString nr = QString::number(i + 1);
            numbers << i + 1;
            db.exec(QStringLiteral("INSERT INTO r_pdf_vesk (nr, seiten, orig_len, orig_pdf) VALUES (?, '1', ?, ?);"),
                    {nr, docs.at(i).size(), sqliteEncodeBinary(docs.at(i))});
        }
        // Damaged: an escape at the end, unknown escapes, a character above U+00FF.
        const QStringList damaged = {QStringLiteral("Aabc\x01"), QStringLiteral("Aab\x01\x05z"),
                                     QStringLiteral("Aab\u20ACz"), QStringLiteral("Aab\x01\u00E9")};
        for (int i = 0; i < damaged.size(); ++i) {
            numbers << 20 + i;
            db.exec(QStringLiteral("INSERT INTO r_pdf_vesk (nr, seiten, orig_len, orig_pdf) VALUES (?, '1', 9, ?);"),
                    {20 + i, damaged.at(i)});
        }
        // The same inside longer texts, where eight bytes are checked at a time: a continuation
        // byte without lead, a lead byte before an ASCII byte, the three bytes of U+20AC.
        const QString run = QStringLiteral("61616161616161616161");
        for (const QString &bad : {QStringLiteral("80"), QStringLiteral("C341"), QStringLiteral("E282AC")}) {
            // numbers already holds 7 + 4 entries, so this yields 24, then 25 and 26.
            numbers << 20 + numbers.size() - docs.size();
            // CAST of a blob to TEXT takes the bytes as they are, while a QString, being Unicode
            // text, could not carry a lone 80 or C341. The value is the byte 41, ten bytes 61, the
            // bad bytes and ten more 61, which puts the fault in the middle.
            db.exec(QStringLiteral("INSERT INTO r_pdf_vesk (nr, seiten, orig_len, orig_pdf) "
                                   "VALUES (%1, '1', 30, CAST(X'41%2%3%2' AS TEXT));")
                        .arg(numbers.last()).arg(run, bad));
        }
        QTemporaryDir target;
        const InvoiceFileSaver::Result result = InvoiceFileSaver::save(&db, numbers, {Original}, target.path());
        QCOMPARE(result.written.size(), docs.size());
        for (int i = 0; i < docs.size(); ++i) {
            QFile saved(QDir(target.path()).filePath(result.written.at(i)));
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QCOMPARE(saved.readAll(), docs.at(i));
        }
        QCOMPARE(result.failed, (QStringList{"R000020_A_original_1S.pdf", "R000021_A_original_1S.pdf",
                                             "R000022_A_original_1S.pdf", "R000023_A_original_1S.pdf",
                                             "R000024_A_original_1S.pdf", "R000025_A_original_1S.pdf",
                                             "R000026_A_original_1S.pdf"}));
        QCOMPARE(QDir(target.path()).entryList(QDir::Files).size(), docs.size()); // no temporary files
        db.close();
    }

    void stopAndUnwritableFile()
    {
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("praxis.db"));
        QVERIFY(createPracticeDatabase(file));
        PSQLiteDatabase db(file);
        QVERIFY(db.open());
        storeInvoice(db, QStringLiteral("1"), QStringLiteral("1"), QString());
        storeInvoice(db, QStringLiteral("2"), QStringLiteral("1"), QString());
        QTemporaryDir target;
        int calls = 0;
        // The callback is asked before a file is written. Its second answer is false, so invoice 2
        // is left out, while the file already written stays.
        const InvoiceFileSaver::Result stopped = InvoiceFileSaver::save(
            &db, {1, 2}, {Original}, target.path(), [&calls](int, const QString &) {
                return ++calls < 2;
            });
        QVERIFY(stopped.stopped);
        QCOMPARE(stopped.written, QStringList{"R000001_A_original_1S.pdf"});

        // The saver does not create a missing target folder; the file is listed as failed, by its
        // name without the path. The callback is optional.
        const InvoiceFileSaver::Result failed = InvoiceFileSaver::save(
            &db, {1}, {Original}, target.path() + QStringLiteral("/missing/folder"));
        QCOMPARE(failed.failed, QStringList{"R000001_A_original_1S.pdf"});
        db.close();
    }

    // A database another program holds locked cannot be read: nothing is saved, and the report
    // says so and names the invoices instead of telling where the files lie.
    void lockedDatabaseIsAFailure()
    {
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("praxis.db"));
        QVERIFY(createPracticeDatabase(file));
        PSQLiteDatabase db(file);
        QVERIFY(db.open());
        // Both invoices must be stored before the lock is taken, since it would keep this
        // connection from writing too.
        storeInvoice(db, QStringLiteral("1"), QStringLiteral("1"), QString());
        storeInvoice(db, QStringLiteral("2"), QStringLiteral("1"), QString());
        PSQLiteDatabase locker(file);
        QVERIFY(locker.open());
        locker.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE;"));
        // BEGIN EXCLUSIVE takes the lock at once, not at the first write, so it is in force while
        // the other connection tries to read.
        locker.exec(QStringLiteral("BEGIN EXCLUSIVE;"));
        // Without this check, a lock that was not obtained would show only as a puzzling failure
        // further down.
        QCOMPARE(locker.lastError(), QString());
        QTemporaryDir target;
        const InvoiceFileSaver::Result result
            = InvoiceFileSaver::save(&db, {2, 1}, {Original}, target.path());
        // Released before the checks, because a failing QCOMPARE leaves the slot at once.
        locker.exec(QStringLiteral("ROLLBACK;"));
        locker.close();
        QVERIFY(result.written.isEmpty());
        QVERIFY(result.readFailed);
        QCOMPARE(result.unread, (QList<qint64>{1, 2}));
        QVERIFY(!result.complete());
        QCOMPARE(QDir(target.path()).entryList(QDir::Files), QStringList());
        const QString text = InvoiceFileSaver::reportText(result, target.path());
        QVERIFY2(!text.contains(QStringLiteral("abgelegt")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("fehlgeschlagen")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Rechnungen Nr. 1, 2")), qPrintable(text));

        // A file that could not be written is a failure too; all written is success.
        InvoiceFileSaver::Result partly;
        // reportText needs just a Result and the folder, so these cases are built by hand without
        // the database.
        partly.written << QStringLiteral("R000001_A_original_1S.pdf");
        partly.failed << QStringLiteral("R000002_A_original_1S.pdf");
        const QString partlyText = InvoiceFileSaver::reportText(partly, target.path());
        QVERIFY(!partlyText.contains(QStringLiteral("abgelegt")));
        QVERIFY(partlyText.contains(QStringLiteral("R000002_A_original_1S.pdf")));
        // The same result without its failed entry counts as success, so the word refused above is
        // now required.
        partly.failed.clear();
        QVERIFY(InvoiceFileSaver::reportText(partly, target.path())
                    .contains(QStringLiteral("abgelegt")));
        db.close();
    }
};

VESK_TEST(TestStoredDocuments)
#include "tst_storeddocuments.moc"
