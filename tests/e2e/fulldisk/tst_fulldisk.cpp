// The writers of the programs' files on a full disk, one row each: the write reports failure, the
// file it would replace stays whole and no temporary file is left beside it.
#include "aes.h"
#include "bankaccountfile.h"
#include "cryptfile.h"
#include "filecontainer.h"
#include "filemoves.h"
#include "filesizelimit.h"
#include "financeimport.h"
#include "listcolors.h"
#include "listfont.h"
#include "mappedimport.h"
#include "medidatasend.h"
#include "programfolder.h"
#include "sentrecord.h"
#include "sliplayoutfile.h"
#include "sumexsetting.h"
#include "testregistry.h"
#include "testsupport.h"
#include "xmlbatchoptions.h"

#include <QDir>
#include <QFont>
#include <QSet>
#include <QtTest>

#include <functional>
#include <sqlite3.h>

namespace {

// A writer of one file: the path it writes, relative to the program folder, and the call, true
// when it reports success.
struct Writer
{
    QString file;
    // The folder comes with its closing slash: the calls append file names to it directly. Where a
    // call reports errors as text, an empty text counts as success.
    std::function<bool(const QString &folder)> write;
};

// Built anew on each call and keyed by row name. The data function takes only the keys and the
// test looks its writer up again by name, so the callables stay out of the QTest data table.
QMap<QString, Writer> writers()
{
    QMap<QString, Writer> w;
    // The folder argument goes unused: BankAccountFile::write() is given no path, so the file
    // lands in the folder under test only because setProgramFolder() was called first.
    w.insert(QStringLiteral("bank account"),
             {QStringLiteral("pkonto"), [](const QString &) {
                  return BankAccountFile::write({QStringLiteral("Praxis Muster"),
                                                 QStringLiteral("Bahnhofstrasse 1"),
                                                 QStringLiteral("3000 Bern"),
                                                 QStringLiteral("01-12345-6"), QStringLiteral("1"),
                                                 QStringLiteral("123456")});
              }});
    w.insert(QStringLiteral("slip layout"), {QStringLiteral("mine.cfg"), [](const QString &folder) {
                 QStringList values;
                 for (int i = 0; i < 56; ++i)
                     values << QStringLiteral("10 20");
                 return SlipLayoutFile::write(folder + QStringLiteral("mine.cfg"), values);
             }});
    w.insert(QStringLiteral("list colours"), {QStringLiteral("rgb_list"), [](const QString &folder) {
                 return saveListColors(folder + QStringLiteral("rgb_list"));
             }});
    // The target lies in a subfolder and its name starts with a dot, so the test has to list the
    // target's own directory, hidden files included.
    w.insert(QStringLiteral("receipt names"),
             {QStringLiteral("abrechnungen/.vesk-belegnamen"), [](const QString &folder) {
                  Bookkeeping::Settlement s;
                  s.head = QStringList{QStringLiteral("Kasse"), QStringLiteral("1.2.2026"),
                                       QStringLiteral("120.00")};
                  s.entries = {{QStringLiteral("17"), QStringLiteral("120.00")}};
                  return Bookkeeping::recordSettlementReceiptNames(
                      folder + QStringLiteral("abrechnungen"), {s},
                      {QStringLiteral("Kasse_2026-02-01_120.00.pdf")});
              }});
    w.insert(QStringLiteral("encrypted file"), {QStringLiteral("brief.crypt"), [](const QString &folder) {
                 AES aes;
                 return Container::encryptFileContainer(Container::Job{aes},
                                                        cryptKeyText(QStringLiteral("Praxis-2026")),
                                                        32, folder + QStringLiteral("brief.txt"),
                                                        folder + QStringLiteral("brief.crypt"))
                     .isEmpty();
             }});
    // The password must match the one the test uses to build alt.crypt, or the final write, with
    // room again, could not succeed.
    w.insert(QStringLiteral("decrypted file"), {QStringLiteral("brief.txt"), [](const QString &folder) {
                 AES aes;
                 return Container::decryptFileContainer(Container::Job{aes},
                                                        cryptKeyText(QStringLiteral("Praxis-2026")),
                                                        32, folder + QStringLiteral("alt.crypt"),
                                                        folder + QStringLiteral("brief.txt"))
                     .isEmpty();
             }});
    w.insert(QStringLiteral("connection file"), {QStringLiteral("db_con"), [](const QString &folder) {
                 return writeCryptFile(QStringLiteral("SQLite\n\npraxis.db\n\n\n0"),
                                       folder + QStringLiteral("db_con"), QStringLiteral("pw"));
             }});
    w.insert(QStringLiteral("import mapping"), {QStringLiteral("patImp.cf"), [](const QString &folder) {
                 return MappedImport::writeMapping(folder + QStringLiteral("patImp.cf"),
                                                   {QStringLiteral("nr"), QStringLiteral("f_nr"),
                                                    QStringLiteral("name"), QStringLiteral("vorname")});
             }});
    w.insert(QStringLiteral("list font"), {QStringLiteral("font"), [](const QString &folder) {
                 return writeListFontFile(QFont(QStringLiteral("DejaVu Sans"), 14),
                                                        folder + QStringLiteral("font"));
             }});
    // Two writes count as one writer. Because of &&, writePath() runs only after writeFirst()
    // succeeded, so a failing first write leaves the second untried. Neither is given a path: both
    // depend on the program folder set by the test.
    w.insert(QStringLiteral("XML batch settings"), {QStringLiteral("vesk.ini"), [](const QString &) {
                 XmlBatchOptions::Lines lines;
                 lines.prefix = QStringLiteral("Neu");
                 lines.prefixXml = QStringLiteral("Ja");
                 return XmlBatchOptions::writeFirst(lines).isEmpty()
                        && XmlBatchOptions::writePath(QStringLiteral("/srv/xml")).isEmpty();
             }});
    w.insert(QStringLiteral("validator settings"), {QStringLiteral("vesk.ini"), [](const QString &folder) {
                 return Z5::storeSumexSetting(folder + QStringLiteral("vesk.ini"), QStringLiteral("Dignitaeten"),
                                              QStringLiteral("0000,1100,"));
             }});
    return w;
}

} // namespace

class TestFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void oldFileStaysWhole_data()
    {
        QTest::addColumn<QString>("writer");
        for (const QString &name : writers().keys())
            QTest::newRow(qPrintable(name)) << name;
    }
    void oldFileStaysWhole()
    {
        QFETCH(QString, writer);
        const Writer w = writers().value(writer);
        TestSupport::TempProgramFolder folder;
        QVERIFY(folder.isValid());
        setProgramFolder(folder.path());
        // Starts with a settings section, which suits the two rows that write vesk.ini. With the
        // filler the file is 20046 bytes long, so a target cut short or begun anew shows in the
        // comparison.
        QByteArray old = "[XML-Dateien]\r\nPrefix = Praxis\r\nRolle = TEST\r\n";
        old += QByteArray(20000, '#');
        QVERIFY(folder.write(w.file, old));
        // The inputs of the rows that read a file of their own.
        QVERIFY(folder.write(QStringLiteral("brief.txt"), QByteArray(30000, 'b')));
        // This row needs a container to decrypt, so one is made from neu.txt while there is room.
        // Its target is brief.txt, which has just been filled with 30000 'b'; the old content has
        // to be written again, or the comparison after the failed write would find the wrong
        // bytes.
        if (writer == QLatin1String("decrypted file")) {
            AES aes;
            QVERIFY(folder.write(QStringLiteral("neu.txt"), QByteArray(30000, 'n')));
            QCOMPARE(Container::encryptFileContainer(
                         Container::Job{aes}, cryptKeyText(QStringLiteral("Praxis-2026")), 32,
                         folder.file(QStringLiteral("neu.txt")), folder.file(QStringLiteral("alt.crypt"))),
                     QString());
            QVERIFY(folder.write(w.file, old));
        }
        const QString dir = QFileInfo(folder.file(w.file)).absolutePath();
        QVERIFY(QDir().mkpath(folder.path() + QStringLiteral("medidata/XMLinvoices/transmitted")));
        // Taken after the inputs are in place, so that they do not count as leftovers. Both
        // listings come in QDir's default order by name; one extra, missing or renamed file makes
        // them differ.
        const QStringList before = QDir(dir).entryList(QDir::Files | QDir::Hidden);
        // Starts as true, the failing value, so the check below passes only when the writer itself
        // answered false.
        bool shown = true;
        {
            // The limit holds for the life of this object. The inner block ends it before the
            // checks and before the final write, which needs the room.
            const TestSupport::FileSizeLimit full(16);
            QVERIFY(full.isSet());
            shown = w.write(folder.path());
        }
        QVERIFY(!shown);
        QCOMPARE(folder.read(w.file), old);
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), before);
        QVERIFY(QDir(folder.path() + QStringLiteral("medidata/XMLinvoices/transmitted"))
                    .entryList(QDir::Files | QDir::Hidden)
                    .isEmpty());
        // With room again the same writer goes through.
        QVERIFY(w.write(folder.path()));
    }

    // The clearing network accepts an invoice while the disk is full, so that neither the record of
    // sendings in the practice database nor a copy in the folder of sent files can be written.
    // The invoice is never handed to the client again: the file itself is moved into the folder of
    // sent files (a rename needs no room), or, when it was replaced by a new version meanwhile,
    // the sending stays known for the rest of the run.
    void acceptedInvoiceNeverHandedAgain_data()
    {
        // The first column picks the program whose sending code runs, the second whether the file
        // under created holds other bytes than those sent. The rows cover the four combinations.
        QTest::addColumn<bool>("transfer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("practice program") << false << false;
        QTest::newRow("practice program, replaced while sent") << false << true;
        QTest::newRow("transfer program") << true << false;
        QTest::newRow("transfer program, replaced while sent") << true << true;
    }
    // Prepares the invoice and the database with room, then runs the step that follows acceptance
    // under the limit. The accepted bytes are passed in as {{path, sent}}, apart from what the
    // file on disk holds.
    void acceptedInvoiceNeverHandedAgain()
    {
        QFETCH(bool, transfer);
        QFETCH(bool, replaced);
        TestSupport::TempProgramFolder folder;
        QVERIFY(folder.isValid());
        const QString sub = transfer ? QStringLiteral("medidata440/XMLinvoices/") : QStringLiteral("medidata/XMLinvoices/");
        const QString name = QStringLiteral("Invoice_Orig_00000017.xml");
        const QByteArray sent = "<?xml version=\"1.0\"?><invoice:request role=\"production\">" + QByteArray(30000, 'x')
                                + "</invoice:request>";
        // The array is copied first because replace() changes it in place and sent must keep its
        // bytes. Both versions have the same length, so only the content tells them apart.
        const QByteArray newer = QByteArray(sent).replace('x', 'y');
        // In the replaced rows the new version is there from the start. To the code under test
        // this looks like a file exchanged during the transmission, since the bytes given as sent
        // differ from those on disk.
        QVERIFY(folder.write(sub + QStringLiteral("created/") + name, replaced ? newer : sent));
        QVERIFY(QDir().mkpath(folder.path() + sub + QStringLiteral("transmitted")));
        const QString path = folder.file(sub + QStringLiteral("created/") + name);
        const QString transmitted = folder.path() + sub + QStringLiteral("transmitted");
        const QString record = folder.file(QStringLiteral("praxis.db"));
        {
            // A whole practice database (an empty file is none: nothing records into it).
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(record).constData(), &db), SQLITE_OK);
            // sqlite3_open() alone writes nothing to a new file; creating a table does.
            QCOMPARE(sqlite3_exec(db, "CREATE TABLE patienten_1_vesk (nr INTEGER);", nullptr, nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(db);
        }
        // Opened once with room, so that a failure to record further down comes from the limit and
        // not from an unusable database.
        QVERIFY(SentRecord::Store(record).isOpen());
        {
            const TestSupport::FileSizeLimit full(1024);
            QVERIFY(full.isSet());
            if (transfer) {
                bool left = false, notRecorded = false;
                // The reference becomes part of the moved file's name: Invoice_Orig_00000017.xml
                // turns into Invoice_Orig_00000017_4711ABCD.xml. notRecorded must come back true,
                // which shows that the limit really kept the sending out of the database.
                P5::FileMoves::moveAccepted(path, QStringLiteral("4711ABCD"), transmitted, {{path, sent}}, &left, record,
                                            &notRecorded);
                QVERIFY(notRecorded);
            } else {
                // deliverFile() has to take the invoice out of pending although the sending could
                // not be written down.
                QSet<QString> pending{path};
                MediData::deliverFile(folder.path(), path, QStringLiteral("4711ABCD"), pending, {{path, sent}}, record);
                QVERIFY(pending.isEmpty());
            }
        }
        const QStringList kept = QDir(transmitted).entryList(QDir::Files);
        if (replaced) {
            // The new version stays, not sent yet; it is no second original under the name sent.
            QCOMPARE(folder.read(sub + QStringLiteral("created/") + name), newer);
        } else {
            // Moved, not copied: gone from created, the only file in transmitted, and byte for
            // byte what was sent.
            QVERIFY(!QFileInfo::exists(path));
            QCOMPARE(kept, QStringList{QStringLiteral("Invoice_Orig_00000017_4711ABCD.xml")});
            QCOMPARE(folder.read(sub + QStringLiteral("transmitted/") + kept.first()), sent);
        }
        // Asked through a new Store once the limit is gone, by the digest of the bytes sent and
        // not by file name. ok starts as false, so the lookup itself has to report that it worked.
        bool ok = false;
        QVERIFY(SentRecord::Store(record).contains(SentRecord::digestOf(sent), &ok));
        QVERIFY(ok);
        // The next "send all" hands nothing to the client.
        if (!QFileInfo::exists(path))
            return;
        // Only the two replaced rows get here; in the others the move left nothing at path. The
        // file holds bytes that were not sent, yet under the name of an accepted original, and
        // both programs must hold it back.
        if (transfer) {
            bool recordOk = false;
            QVERIFY(P5::FileMoves::resentOriginal(path, folder.path(), record, &recordOk));
            QVERIFY(recordOk);
        } else {
            // The file is the only candidate given to the plan. It must turn up under
            // resentOriginals instead of files, so that it is reported and not silently dropped.
            const MediData::SendPlan plan = MediData::planSend(folder.path(), {path}, QStringLiteral("7601000000000"),
                                                               QStringLiteral("60"), record);
            QVERIFY(plan.files.isEmpty());
            QCOMPARE(plan.resentOriginals, QStringList{path});
        }
    }
};

VESK_TEST(TestFullDisk)
#include "tst_fulldisk.moc"
