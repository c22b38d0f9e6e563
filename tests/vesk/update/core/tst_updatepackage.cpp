// The program update package: versions, the signature made by scripts/sign-update, the records
// (hostile names, climbing out, cut packages) and the installation with its roll-back.
#include "testregistry.h"
#include "testsupport.h"
#include "updatepackage.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using UpdatePackage::Entry;

namespace {

bool runSignTool(const QStringList &args)
{
    QProcess p;
    p.start(TestSupport::sourceDir() + QStringLiteral("/scripts/sign-update"), args);
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Package bytes written record by record, for what the writer never makes.
struct RawPackage
{
    QByteArray bytes;
    RawPackage &raw(const QByteArray &b)
    {
        bytes += b;
        return *this;
    }
    RawPackage &integer(qint32 v)
    {
        QByteArray b;
        QDataStream(&b, QIODevice::WriteOnly) << v;
        return raw(b);
    }
    RawPackage &zero(const QByteArray &t)
    {
        return integer(t.size() + 1).raw(t + QByteArray(1, '\0'));
    }
    RawPackage &counted(const QByteArray &t) { return integer(t.size()).raw(t); }
    RawPackage &file(const QByteArray &name, const QByteArray &content)
    {
        return zero("0").counted(name).integer(content.size()).raw(content);
    }
    static RawPackage start(const QByteArray &marker = "_DIRECTORY_MELTED_")
    {
        RawPackage p;
        p.zero(marker).counted("C:/build/vesk0000").zero("2").counted("vesk0000");
        return p;
    }
};

QStringList pathsOf(const QList<Entry> &entries)
{
    QStringList paths;
    for (const Entry &e : entries)
        paths << e.path;
    return paths;
}

} // namespace

class TstUpdatePackage : public QObject
{
    Q_OBJECT

private slots:
    void versions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qlonglong>("number");
        QTest::newRow("dotted") << "1.070.08" << 107008LL;
        QTest::newRow("one below") << "1.070.07" << 107007LL;
        QTest::newRow("blank around") << " 1.071.00\n" << 107100LL;
        QTest::newRow("no number") << "neu" << 0LL;
        QTest::newRow("empty") << "" << 0LL;
    }
    void versions()
    {
        QFETCH(QString, text);
        QFETCH(qlonglong, number);
        QCOMPARE(UpdatePackage::versionNumber(text), number);
    }

    // The version file as an editor may have saved it: its text is the version all the same.
    void versionFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain") << QByteArray("1.071.00");
        QTest::newRow("CR LF") << QByteArray("1.071.00\r\n");
        QTest::newRow("UTF-8 BOM") << QByteArray("\xef\xbb\xbf"
                                                 "1.071.00\n");
        QTest::newRow("UTF-16 BOM") << QByteArray("\xff\xfe"
                                                  "1\0.\0"
                                                  "0\0"
                                                  "7\0"
                                                  "1\0.\0"
                                                  "0\0"
                                                  "0\0",
                                                  18);
    }
    void versionFile()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(UpdatePackage::versionText(bytes), QStringLiteral("1.071.00"));
        QCOMPARE(UpdatePackage::versionNumber(UpdatePackage::versionText(bytes)), 107100LL);
    }

    void signatureOfTheTool()
    {
        QTemporaryDir dir;
        const QString key = dir.filePath("private.pem"), pub = dir.filePath("public.pem");
        QVERIFY(runSignTool({"--new-key", key, pub}));
        QCOMPARE(QFile::permissions(key) & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
        const QString version = dir.filePath("vesk_version_win"),
                      package = dir.filePath("vesk_medidata_update_win");
        QVERIFY(writeBytes(version, "1.071.00"));
        QVERIFY(writeBytes(package, UpdatePackage::write({{"vesk", "neu"}}, "C:/vesk0000")));
        QVERIFY(runSignTool({key, version, package}));
        const QByteArray sig = readBytes(package + ".sig");
        QString error;
        QVERIFY2(UpdatePackage::verify("1.071.00", package, sig, pub, &error), qPrintable(error));

        // Another version text, a changed package, another key, no signature: refused.
        QVERIFY(!UpdatePackage::verify("1.071.01", package, sig, pub, &error));
        QVERIFY(!UpdatePackage::verify("1.071.00", package, QByteArray(), pub, &error));
        QVERIFY(error.contains(QStringLiteral("keine gültige Signatur")));
        const QString otherKey = dir.filePath("other.pem"), otherPub = dir.filePath("other.pub");
        QVERIFY(runSignTool({"--new-key", otherKey, otherPub}));
        QVERIFY(!UpdatePackage::verify("1.071.00", package, sig, otherPub, &error));
        QVERIFY(writeBytes(package, UpdatePackage::write({{"vesk", "bös"}}, "C:/vesk0000")));
        QVERIFY(!UpdatePackage::verify("1.071.00", package, sig, pub, &error));
        QVERIFY(error.contains(QStringLiteral("stimmt nicht")));
    }

    // Downloaded tariff data under the clock of a Swiss practice. A stamp is the publisher's wall
    // clock: one in the hour the spring change skips is as good as any. The stamp of an
    // installed list counts only while its signature belongs to the list beside it (and not to
    // a list put back by hand, or to another list).
    void dataStampsAndTheInstalledList_data()
    {
        QTest::addColumn<QString>("installedStamp");
        QTest::addColumn<QString>("installedBy"); // "download" or how the list came by hand
        QTest::addColumn<QString>("servedStamp");
        QTest::addColumn<QString>("refusal");     // "" when the served list is taken
        QTest::newRow("stamp in the skipped hour") << "" << "" << "20260329023000" << "";
        QTest::newRow("older than one of the skipped hour")
            << "20260329023000" << "download" << "20260329013000" << "vom 29.03.2026 01:30:00 "
            "und damit älter als die installierte vom 29.03.2026 02:30:00";
        QTest::newRow("newer than one of the skipped hour")
            << "20260329023000" << "download" << "20260329033000" << "";
        QTest::newRow("the autumn hour that comes twice")
            << "20261025023000" << "download" << "20261025021500" << "älter als die installierte";
        QTest::newRow("an older list put back by hand")
            << "20260601120000" << "list put back" << "20260501120000" << "";
        QTest::newRow("the signature of another list copied beside it")
            << "20260601120000" << "signature of another list" << "20260501120000" << "";
    }
    void dataStampsAndTheInstalledList()
    {
        QFETCH(QString, installedStamp);
        QFETCH(QString, installedBy);
        QFETCH(QString, servedStamp);
        QFETCH(QString, refusal);
        const TestSupport::TimeZoneForTest zurich("Europe/Zurich");
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Praxis Müller")) + QLatin1Char('/');
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(runSignTool({"--new-key", dir.filePath("private.pem"),
                             folder + QStringLiteral("vesk_update_key.pem")}));
        const QString key = dir.filePath("private.pem");
        const QString installed = folder + QStringLiteral("labList.txt");
        if (!installedStamp.isEmpty()) {
            QVERIFY(writeBytes(installed, "installiert\r\n"));
            QVERIFY(runSignTool({"--data", key, installed, installedStamp}));
            if (installedBy == QLatin1String("list put back")) {
                QVERIFY(writeBytes(installed, "von Hand\r\n"));
            } else if (installedBy == QLatin1String("signature of another list")) {
                const QString other = folder + QStringLiteral("migel.txt");
                QVERIFY(writeBytes(other, "installiert\r\n"));
                QVERIFY(runSignTool({"--data", key, other, installedStamp, installed + ".sig"}));
            }
        }
        const QString staged = dir.filePath(QStringLiteral("neu"));
        QVERIFY(QDir().mkpath(staged));
        const QString served = staged + QStringLiteral("/labList.txt");
        QVERIFY(writeBytes(served, "neu\r\n"));
        QVERIFY(runSignTool({"--data", key, served, servedStamp}));
        QString error, stamp;
        const bool taken = UpdatePackage::verifyDownloadedData(
            QStringLiteral("labList.txt"), served, folder, &stamp, &error, installed);
        QVERIFY2(taken == refusal.isEmpty(), qPrintable(error));
        if (!taken) {
            QVERIFY2(error.contains(refusal), qPrintable(error));
            return;
        }
        QCOMPARE(stamp, servedStamp);
        // Put in place over the list in use (never missing meanwhile), the list and its
        // signature are the installed ones, the next list of the same stamp is taken again.
        QVERIFY(UpdatePackage::placeSignedFile(served, installed));
        QCOMPARE(readBytes(installed), QByteArray("neu\r\n"));
        QCOMPARE(UpdatePackage::installedStamp(QStringLiteral("labList.txt"), installed, folder),
                 servedStamp);
    }

    void records()
    {
        // "2" root, "0" a, "2" x, "0" b, "1", "0" c: a and c in the root, b in x.
        RawPackage p = RawPackage::start();
        p.file("a", "A").zero("2").counted("x").file("b", "B").zero("1").file("c", "C").zero("1");
        QString error;
        QList<Entry> entries = UpdatePackage::read(p.bytes, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(pathsOf(entries), (QStringList{"a", "x/b", "c"}));
        // The same compressed as a whole, and what the writer makes, read the same.
        QCOMPARE(pathsOf(UpdatePackage::read(qCompress(p.bytes), &error)), pathsOf(entries));
        // A tag the reader does not know carries no data and is passed over.
        RawPackage unknown = RawPackage::start();
        unknown.file("a", "A").zero("7").file("b", "B");
        QCOMPARE(pathsOf(UpdatePackage::read(unknown.bytes, &error)), (QStringList{"a", "b"}));
        const QList<Entry> written{
            {"vesk", "1"}, {"tariffs/tariffs.db", "2"}, {"tariffs/x/y.txt", "3"}, {"z", "4"}};
        entries = UpdatePackage::read(UpdatePackage::write(written, "src"), &error);
        QCOMPARE(pathsOf(entries), pathsOf(written));
        QCOMPARE(entries.at(2).content, QByteArray("3"));
    }

    void hostilePackagesRefused_data()
    {
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<QString>("error");
        QTest::newRow("wrong marker")
            << RawPackage::start("_DIRECTORY_ENCRYPTED_").file("a", "A").bytes
            << "Die Datei hat nicht das korrekte Format!";
        RawPackage rootOne;
        rootOne.zero("_DIRECTORY_MELTED_").counted("src").zero("1").counted("x");
        QTest::newRow("root is 1") << rootOne.bytes << "Die Struktur ist unerwartet!";
        QTest::newRow("dot dot") << RawPackage::start().file("../../etc/passwd", "x").bytes
                                 << "unzulässigen Dateinamen";
        QTest::newRow("slash") << RawPackage::start().file("/etc/passwd", "x").bytes
                               << "unzulässigen Dateinamen";
        QTest::newRow("backslash")
            << RawPackage::start().file("..\\vesk.ini", "x").bytes << "unzulässigen Dateinamen";
        QTest::newRow("folder dot dot")
            << RawPackage::start().zero("2").counted("..").file("a", "x").bytes
            << "unzulässigen Ordnernamen";
        QTest::newRow("climbs above")
            << RawPackage::start().file("a", "A").zero("1").zero("1").file("b", "B").bytes
            << "aus dem Programmordner hinaus";
        QByteArray cut = RawPackage::start().file("vesk", QByteArray(100, 'v')).bytes;
        cut.chop(30);
        QTest::newRow("cut") << cut << "unvollständig";
        QByteArray cutTag = RawPackage::start().file("a", "A").bytes
                            + QByteArray("\0\0\0\2"
                                         "0",
                                         5);
        QTest::newRow("cut in a tag") << cutTag << "unvollständig";
        // A length far past the end is a cut package, not a request for 2 GB of memory.
        // Compressed packages claim their unpacked size in front; a claim no deflate stream of
        // that length can hold (160 MB from 40 bytes) is refused without reserving it.
        QTest::newRow("claimed size beyond any compression")
            << QByteArray::fromBase64("CZ0JCQkJCQkJCQkJCQkJCQkJAAAJCQkJCQkJCQkJCQkJCQkJCQkJCQkAAA==")
            << "nicht das korrekte Format";
        QTest::newRow("length past the end")
            << RawPackage::start().zero("0").counted("vesk").integer(0x7ffffff0).raw("xy").bytes
            << "unvollständig";
    }
    void hostilePackagesRefused()
    {
        QFETCH(QByteArray, package);
        QFETCH(QString, error);
        QString got;
        QVERIFY(UpdatePackage::read(package, &got).isEmpty());
        QVERIFY2(got.contains(error), qPrintable(got));
    }

    void installSwapsWhenAllIsThere()
    {
        TestSupport::TempProgramFolder folder;
        QVERIFY(folder.write("vesk", "alt-programm"));
        QVERIFY(folder.write("tariffs/tariffs.db", "alte-tarife"));
        QVERIFY(folder.write("behalten.txt", "bleibt"));
        QString seenStaging;
        QString error;
        QVERIFY2(UpdatePackage::install(
                     {{"vesk", "neues-programm"},
                      {"tariffs/tariffs.db", "neue-tarife"},
                      {"help/neu.html", "h"}},
                     folder.path(),
                     [&](const QString &staging, QString *) {
                         seenStaging = staging;
                         return writeBytes(staging + "/tariffs/tariffs.db", "neue-tarife+eigene");
                     },
                     &error),
                 qPrintable(error));
        QCOMPARE(folder.read("vesk"), QByteArray("neues-programm"));
        QCOMPARE(folder.read("veskOld00"), QByteArray("alt-programm"));
        QVERIFY(QFileInfo(folder.file("vesk")).isExecutable());
        QCOMPARE(folder.read("tariffs/tariffs.db"), QByteArray("neue-tarife+eigene"));
        QCOMPARE(folder.read("help/neu.html"), QByteArray("h"));
        QCOMPARE(folder.read("behalten.txt"), QByteArray("bleibt"));
        QVERIFY(!QFileInfo::exists(seenStaging));
        QVERIFY(!QFileInfo::exists(folder.file(UpdatePackage::keptFolderName())));
    }

    // Programs of the package are executable after the update, not only the suite's own: scripts,
    // ELF files, and files that replace an executable one; other files are not.
    void installedProgramsKeepTheirExecuteBit()
    {
        TestSupport::TempProgramFolder folder;
        QVERIFY(folder.write("medidata/start-client", "alt"));
        QFile::setPermissions(folder.file("medidata/start-client"),
                              QFile::permissions(folder.file("medidata/start-client"))
                                  | QFile::ExeOwner);
        QString error;
        QVERIFY2(UpdatePackage::install({{"medidata/mediport.sh", "#!/bin/sh\nexit 0\n"},
                                         {"vesk_transfer/helper", QByteArray("\x7f"
                                                                     "ELF\2\1\1")},
                                         {"medidata/start-client", "neu"},
                                         {"help/liesmich.txt", "Text"}},
                                        folder.path(), nullptr, &error),
                 qPrintable(error));
        QVERIFY(QFileInfo(folder.file("medidata/mediport.sh")).isExecutable());
        QVERIFY(QFileInfo(folder.file("vesk_transfer/helper")).isExecutable());
        QVERIFY(QFileInfo(folder.file("medidata/start-client")).isExecutable());
        QVERIFY(!QFileInfo(folder.file("help/liesmich.txt")).isExecutable());
    }

    // A file that cannot take its place, or a step before the swap that fails, leaves the
    // program folder as it was.
    void failedInstallChangesNothing_data()
    {
        QTest::addColumn<bool>("prepareFails");
        QTest::newRow("target cannot be replaced") << false;
        QTest::newRow("preparation fails") << true;
    }
    void failedInstallChangesNothing()
    {
        QFETCH(bool, prepareFails);
        TestSupport::TempProgramFolder folder;
        QVERIFY(folder.write("vesk", "alt-programm"));
        QVERIFY(folder.write("help/a.txt", "alt-a"));
        QVERIFY(folder.write("help/block/inside.txt", "x")); // a folder where the package has a file
        QList<Entry> entries{{"vesk", "neu"}, {"help/a.txt", "neu-a"}};
        if (!prepareFails)
            entries << Entry{"help/block", "datei statt ordner"};
        QString error;
        QVERIFY(!UpdatePackage::install(
            entries, folder.path(),
            [&](const QString &, QString *e) {
                *e = QStringLiteral("nein");
                return !prepareFails;
            },
            &error));
        QCOMPARE(folder.read("vesk"), QByteArray("alt-programm"));
        QCOMPARE(folder.read("help/a.txt"), QByteArray("alt-a"));
        QCOMPARE(folder.read("help/block/inside.txt"), QByteArray("x"));
        QVERIFY(!QFileInfo::exists(folder.file("veskOld00")));
        QVERIFY(!QFileInfo::exists(folder.file(UpdatePackage::stagingFolderName())));
        QVERIFY(!QFileInfo::exists(folder.file(UpdatePackage::keptFolderName())));
    }

    // A signed package may bring anything, but an update writes only the program's own files
    // (programs, libraries, help, schemas, tariffs): the practice's database, secret and settings
    // files, invoices, responses, payments, reminders and bookkeeping are never written,
    // wherever they lie, nor anything else not on the list.
    void installWritesOnlyProgramFiles()
    {
        TestSupport::TempProgramFolder folder;
        const QStringList own{"praxis.db", "daten/praxis.db", "mandant2.db", "pwd",
                              "db_con", "backauto", "vesk.ini", "config_1/geo_kd.cf",
                              "medi_backup/eigene.txt", "daten/praxis.db-journal",
                              "medidata/XMLinvoices/created/rechnung_4711.xml",
                              "medidata/XMLinvoices/transmitted/rechnung_4710.xml",
                              "medidata/XMLresponses/received/antwort_4710.xml",
                              "esr/zahlung_2026.v11", "reminder/remind_1.txt",
                              "finance/kontoplan002.txt", "platform.ini", "vesk_update_key.pem",
                              "sqlqueries.txt", "tariffs/tariffs.db-journal"};
        QList<Entry> entries{{"vesk", "neu"},
                             {"tariffs/tariffs.db", "neue-tarife"},
                             {"help/neu.html", "h"},
                             {"libvesk_network.so", "lib"},
                             {"xsd_files/neu.xsd", "x"},
                             {"medidata/medidata.db", "partner"}};
        for (const QString &path : own) {
            QVERIFY(folder.write(path, "eigen"));
            entries << Entry{path, "vom-paket"};
        }
        const QStringList unknown{"neu.db", "liesmich.txt", "tools/helper", "neu/ordner.txt"};
        for (const QString &path : unknown)
            entries << Entry{path, "vom-paket"};
        QString error;
        QStringList leftOut;
        QVERIFY2(UpdatePackage::install(entries, folder.path(), nullptr, &error,
                                        QStringLiteral("daten/praxis.db"), &leftOut),
                 qPrintable(error));
        for (const QString &path : own)
            QVERIFY2(folder.read(path) == QByteArray("eigen"), qPrintable(path));
        for (const QString &path : unknown)
            QVERIFY2(!QFileInfo::exists(folder.file(path)), qPrintable(path));
        QCOMPARE(leftOut, own + unknown);
        QCOMPARE(folder.read("vesk"), QByteArray("neu"));
        QCOMPARE(folder.read("tariffs/tariffs.db"), QByteArray("neue-tarife"));
        QCOMPARE(folder.read("help/neu.html"), QByteArray("h"));
        QCOMPARE(folder.read("medidata/medidata.db"), QByteArray("partner"));
        // A package of practice files only installs nothing.
        QVERIFY(!UpdatePackage::install({{"pwd", "x"}}, folder.path(), nullptr, &error));
        QCOMPARE(folder.read("pwd"), QByteArray("eigen"));
    }

    // An update killed while its files took their places: the next start finishes it, or, when
    // a file cannot take its place, puts every replaced file back.
    void interruptedInstallFinishedOrUndoneAtTheNextStart_data()
    {
        QTest::addColumn<bool>("blocked");
        QTest::newRow("finished") << false;
        QTest::newRow("undone") << true;
    }
    void interruptedInstallFinishedOrUndoneAtTheNextStart()
    {
        QFETCH(bool, blocked);
        TestSupport::TempProgramFolder folder;
        const QString staging = UpdatePackage::stagingFolderName() + QLatin1Char('/');
        const QString kept = UpdatePackage::keptFolderName() + QLatin1Char('/');
        // Before the stop: vesk had been replaced, a.txt moved aside, b.txt and neu.txt not yet.
        QVERIFY(folder.write("vesk", "neu"));
        QVERIFY(folder.write("veskOld00", "alt"));
        QVERIFY(folder.write(kept + "a.txt", "alt-a"));
        QVERIFY(folder.write(staging + "a.txt", "neu-a"));
        QVERIFY(folder.write("b.txt", "alt-b"));
        QVERIFY(folder.write(staging + "b.txt", "neu-b"));
        QVERIFY(folder.write(staging + "neu.txt", "neu"));
        if (blocked)
            QVERIFY(folder.write("neu.txt/eigen.txt", "eigen")); // a folder in its place
        QVERIFY(folder.write(UpdatePackage::journalName(),
                             "1\tvesk\n1\ta.txt\n1\tb.txt\n0\tneu.txt\nEND\n"));
        const QString message = UpdatePackage::recoverInterrupted(folder.path());
        if (!blocked) {
            QVERIFY2(message.contains(QStringLiteral("zu Ende geführt")), qPrintable(message));
            QCOMPARE(folder.read("vesk"), QByteArray("neu"));
            QCOMPARE(folder.read("a.txt"), QByteArray("neu-a"));
            QCOMPARE(folder.read("b.txt"), QByteArray("neu-b"));
            QCOMPARE(folder.read("neu.txt"), QByteArray("neu"));
        } else {
            QVERIFY2(message.contains(QStringLiteral("rückgängig gemacht")), qPrintable(message));
            QCOMPARE(folder.read("vesk"), QByteArray("alt"));
            QCOMPARE(folder.read("a.txt"), QByteArray("alt-a"));
            QCOMPARE(folder.read("b.txt"), QByteArray("alt-b"));
            QCOMPARE(folder.read("neu.txt/eigen.txt"), QByteArray("eigen"));
            QVERIFY(!QFileInfo::exists(folder.file("veskOld00")));
        }
        QVERIFY(!QFileInfo::exists(folder.file(UpdatePackage::journalName())));
        QVERIFY(!QFileInfo::exists(folder.file(UpdatePackage::stagingFolderName())));
        QVERIFY(!QFileInfo::exists(folder.file(UpdatePackage::keptFolderName())));
        QCOMPARE(UpdatePackage::recoverInterrupted(folder.path()), QString());
    }

    // Killed while a failed install put the old files back: a.txt's new copy was already
    // removed, its old one not yet back. The next start must not take that for a finished move.
    void interruptedRollBackKeepsTheReplacedFile()
    {
        TestSupport::TempProgramFolder folder;
        QVERIFY(folder.write(UpdatePackage::keptFolderName() + "/a.txt", "alt-a"));
        QVERIFY(folder.write("b.txt", "alt-b"));
        QVERIFY(folder.write(UpdatePackage::stagingFolderName() + "/b.txt", "neu-b"));
        QVERIFY(folder.write(UpdatePackage::journalName(), "1\ta.txt\n1\tb.txt\nEND\n"));
        const QString message = UpdatePackage::recoverInterrupted(folder.path());
        QVERIFY2(message.contains(QStringLiteral("rückgängig gemacht")), qPrintable(message));
        QCOMPARE(folder.read("a.txt"), QByteArray("alt-a"));
        QCOMPARE(folder.read("b.txt"), QByteArray("alt-b"));
        QVERIFY(!QFileInfo::exists(folder.file(UpdatePackage::keptFolderName())));
    }
};

VESK_TEST(TstUpdatePackage)
#include "tst_updatepackage.moc"
