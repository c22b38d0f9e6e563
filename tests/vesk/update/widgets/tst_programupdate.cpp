// The program update against a loopback FTP server: a signed package installed into a test
// program folder with the own medicaments carried into the tariff database it brings; an
// unsigned, wrongly signed, cut or hostile package refused with nothing changed.
#include "ftptestservers.h"
#include "listboxes.h"
#include "pprogressbars.h"
#include "practiceglobals.h"
#include "psqlitedatabase.h"
#include "samplefolder.h"
#include "testregistry.h"
#include "testsupport.h"
#include "updatefixture.h"
#include "updatepackage.h"
#include "updatestamp.h"
#include "updatewindows.h"

#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

namespace {

using namespace UpdateFixture;

// Sets up one run of the program update: for as long as it lives, the settings made for the given
// port hold, programVersion is fixed and questions are answered without a user. Create it after
// the server has started, because it needs the port, and before the UpdateWindows, so that the
// windows are destroyed first, while the asker is still installed.
struct ProgramServer
{
    // The asker's lambda keeps this object's address, so the object must stay where it was built
    // and must not be copied while the asker is installed.
    ProgramServer(SampleFolder &f, quint16 port) : m_settings(f, port)
    {
        m_version = programVersion;
        // The fixed version lies between the served ones: below 1.071.00, which therefore counts
        // as new, and above 1.070.07, which olderOrEqualVersion offers.
        programVersion = QStringLiteral("1.070.08");
        // setAsker hands back the asker that was installed until now; it is kept so that the
        // destructor can put it back.
        m_asker = ListBoxes::setAsker([this](const ListBoxes::Box &box) {
            asked << box.text;
            return 0; // "Ja, weiter"
        });
    }
    // Also runs when a failed QVERIFY returns early from a test, so the version and the asker do
    // not leak into the tests that follow.
    ~ProgramServer()
    {
        programVersion = m_version;
        ListBoxes::setAsker(m_asker);
    }
    // The texts of the questions in the order they came up; the tests check how many there were
    // and what the last one said.
    QStringList asked;

private:
    ServerSettings m_settings;
    QString m_version;
    ListBoxes::Asker m_asker;
};

// Returns the own medicaments' names sorted, so that the result can be compared with a fixed list.
// A database that does not open gives an empty list, which fails a comparison with expected names.
QStringList ownNames(const QString &db)
{
    PSQLiteDatabase d(db);
    if (!d.open())
        return {};
    d.exec(QStringLiteral("SELECT BEZ_D FROM MEDIKAMENTE WHERE GRUPPE = 'Eigene' ORDER BY BEZ_D;"));
    QStringList names;
    for (const QStringList &r : d.rows())
        names << r.value(0);
    d.close();
    return names;
}

// The folder's files (below the program folder, not hidden) with their contents.
QMap<QString, QByteArray> snapshot(const QString &root)
{
    // The map is sorted by relative path, so two snapshots compare equal whatever order the
    // directory iterator delivers.
    QMap<QString, QByteArray> files;
    // Hidden files are listed too, so a file left in .update_download or .update_staging would
    // show up as a difference. Folders are not listed: an empty one goes unnoticed here, which is
    // why package() looks for these two by name.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(root).relativeFilePath(path);
        // The relative path is compared, so just the vesk.ini directly in the root is left out;
        // changes to the settings do not count as changes to the program.
        if (rel != QLatin1String("vesk.ini"))
            files.insert(rel, readAll(path));
    }
    return files;
}

// The program update has ended: its button ends the program or closes the window.
bool updateEnded(UpdateWindows &updates)
{
    // bars() is tested first because it may be null while no window exists; that lets a test poll
    // this from the moment it starts the update.
    return updates.bars()
           && (updates.bars()->cancelButton->text() == QStringLiteral("Beenden")
               || updates.bars()->cancelButton->text() == QStringLiteral("Schliessen"));
}

} // namespace

// The tests share no members: each builds its own sample folder and server folder, starts
// veskUpdateProof() and waits for the button text that marks the end before it looks at the log
// and the files.
class TstProgramUpdate : public QObject
{
    Q_OBJECT

private slots:
    // The kind steers the branches of package(): 0 must install, 1 to 4 must be refused. Kinds 3
    // and 4 carry a valid signature, so their refusal has to come from the package's contents.
    void package_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("signed") << 0;
        QTest::newRow("unsigned") << 1;
        QTest::newRow("wrongly signed") << 2;
        QTest::newRow("cut, signed") << 3;
        QTest::newRow("hostile, signed") << 4;
    }
    // Runs one package through the whole update. All kinds share the setup and differ in the bytes
    // served or the signature; afterwards either the new files are checked one by one or the
    // folder must equal its snapshot.
    void package()
    {
        QFETCH(int, kind);
        SampleFolder f;
        QTemporaryDir keys;
        // The private key stays in a folder of its own; the matching public key goes into the
        // program folder as vesk_update_key.pem.
        const QString key = keys.filePath("private.pem");
        QVERIFY(
            signTool(QStringList{"--new-key", key, f.file(QStringLiteral("vesk_update_key.pem"))}));
        // The public half of this second pair never reaches the program folder, so what it signs
        // for kind 2 is a well-formed signature that does not match the installed key.
        const QString otherKey = keys.filePath("other.pem");
        QVERIFY(signTool(QStringList{"--new-key", otherKey, keys.filePath("other.pub")}));
        QVERIFY(f.write(QStringLiteral("vesk"), "altes programm"));
        QVERIFY(f.insert(QStringLiteral("tariffs/tariffs.db"), QStringLiteral("MEDIKAMENTE"),
                         {"BEZ_D", "PHARMACODE", "PREIS", "GRUPPE"},
                         {{"Eigene Salbe", "1", "1.00", "Eigene"}}));
        // Read after the insert, so these bytes still contain "Eigene Salbe". The DELETE on the
        // copy below takes it out; if the name is there after the update, it was carried over and
        // did not come with the package.
        const QByteArray newTariffs = readAll(f.file(QStringLiteral("tariffs/tariffs.db")));
        {
            // The package's database has no own medicaments.
            QVERIFY(f.write(QStringLiteral("new.db"), newTariffs));
            QVERIFY(f.exec(QStringLiteral("new.db"),
                           QStringLiteral("DELETE FROM MEDIKAMENTE WHERE GRUPPE = 'Eigene';")));
        }
        QList<UpdatePackage::Entry> entries{
            {"vesk", "neues programm"},
            {"tariffs/tariffs.db", readAll(f.file(QStringLiteral("new.db")))},
            {"help/neu.html", "<p>neu</p>"}};
        // The entries already hold its bytes; the helper file must not stay in the program folder.
        QFile::remove(f.file(QStringLiteral("new.db")));
        // Kinds 0 to 2 serve the package compressed, while the other tests of this class serve the
        // bare output of UpdatePackage::write and expect it to install as well.
        QByteArray package = qCompress(UpdatePackage::write(entries, "C:/vesk0000"));
        // Just the first 200 bytes are kept, and they are signed as they are. The signature
        // therefore matches, and the cut has to be noticed when the package is read.
        if (kind == 3)
            package = UpdatePackage::write(entries, "C:/vesk0000").left(200);
        // The second entry's path leads out of the program folder. The harmless entry "vesk"
        // beside it must not be installed either: the package is refused as a whole.
        if (kind == 4)
            package
                = UpdatePackage::write({{"vesk", "x"}, {"../ausserhalb.txt", "x"}}, "C:/vesk0000");
        QTemporaryDir root;
        QVERIFY(writeFile(root.filePath("vesk_version_win"), "1.071.00"));
        QVERIFY(writeFile(root.filePath("vesk_medidata_update_win"), package));
        // Version file and package are signed in one call, after their last change. Kind 1 skips
        // this, so the server has no signature to offer.
        if (kind != 1)
            QVERIFY(
                signTool(QStringList{kind == 2 ? otherKey : key, root.filePath("vesk_version_win"),
                                     root.filePath("vesk_medidata_update_win")}));
        // Taken after the test's last own write into the folder and before the update starts, so
        // any difference found later was made by the update.
        const QMap<QString, QByteArray> before = snapshot(f.path());

        PyFtpServer server;
        QVERIFY2(
            server.start(root.path(), QString::fromLatin1(user()), QString::fromLatin1(password())),
            qPrintable(server.output()));
        ProgramServer settings(f, server.port());
        UpdateWindows updates;
        // Connected before the start so that an early signal would be counted too.
        QSignalSpy quit(&updates, &UpdateWindows::quitRequested);
        updates.veskUpdateProof();
        // The update goes on in the event loop, which this macro keeps running until the end
        // button shows or 20 seconds have passed.
        QTRY_VERIFY_WITH_TIMEOUT(updateEnded(updates), 20000);
        // simplified() turns line breaks and runs of blanks into single spaces, so the messages
        // are found however the log breaks them.
        const QString log = updates.log()->toPlainText().simplified();
        QVERIFY(log.contains(QStringLiteral("Die neue VESK-Version 1.071.00 steht zur Verfügung")));
        // This holds for the refused kinds as well: the question comes up once in every row,
        // whatever becomes of the package.
        QCOMPARE(settings.asked.size(), 1); // the backup question
        if (kind == 0) {
            QVERIFY2(log.contains(QStringLiteral("VESK wurde erfolgreich aktualisiert!")),
                     qPrintable(log));
            QCOMPARE(readAll(f.file(QStringLiteral("vesk"))), QByteArray("neues programm"));
            // The replaced program must remain beside the new one under this name, with its old
            // contents.
            QCOMPARE(readAll(f.file(QStringLiteral("veskOld00"))), QByteArray("altes programm"));
            // The bytes alone are not enough: without the execute permission the new program could
            // not be started.
            QVERIFY(QFileInfo(f.file(QStringLiteral("vesk"))).isExecutable());
            QCOMPARE(readAll(f.file(QStringLiteral("help/neu.html"))), QByteArray("<p>neu</p>"));
            QCOMPARE(ownNames(f.file(QStringLiteral("tariffs/tariffs.db"))),
                     QStringList{"Eigene Salbe"});
            // After a successful update the button asks for the program to end. The test only
            // counts the signal, so the test process goes on.
            QTest::mouseClick(updates.bars()->cancelButton, Qt::LeftButton);
            QCOMPARE(quit.count(), 1);
        } else {
            QVERIFY2(log.contains(QStringLiteral("VESK wurde nicht aktualisiert!")),
                     qPrintable(log.right(400)));
            // Compares the set of files as well as their contents: neither a changed file nor an
            // additional one such as veskOld00 or help/neu.html may be there.
            QCOMPARE(snapshot(f.path()), before);
            QCOMPARE(updates.bars()->cancelButton->text(), QStringLiteral("Schliessen"));
            QCOMPARE(quit.count(), 0);
        }
        // Both working folders must be gone after success and after refusal alike.
        QVERIFY(!QFileInfo::exists(f.file(QStringLiteral(".update_download"))));
        QVERIFY(!QFileInfo::exists(f.file(QStringLiteral(".update_staging"))));
    }

    // A package built before the last tariff update brings an older tariff database: the
    // program is updated, the installed prices stay, and the log names both dates.
    void olderTariffsOfThePackageAreLeftOut()
    {
        SampleFolder f;
        QTemporaryDir keys;
        const QString key = keys.filePath("private.pem");
        QVERIFY(
            signTool(QStringList{"--new-key", key, f.file(QStringLiteral("vesk_update_key.pem"))}));
        const QString installed = f.file(QStringLiteral("tariffs/tariffs.db"));
        // Copied before the stamps are written, so the two databases start out identical and the
        // stamp is what tells them apart.
        QVERIFY(f.write(QStringLiteral("older.db"), readAll(installed)));
        // Stamps read year, month, day, hour, minute, second: the installed database is of 1 March
        // 2026, the one in the package of 1 January 2025.
        for (const auto &stamp : {qMakePair(installed, QStringLiteral("20260301000000")),
                                  qMakePair(f.file(QStringLiteral("older.db")),
                                            QStringLiteral("20250101000000"))}) {
            PSQLiteDatabase d(stamp.first);
            QVERIFY(d.open());
            QVERIFY(writeUpdateStamp(d, QStringLiteral("UPDATE_TARIFFS_VESK"), stamp.second));
            d.close();
        }
        // Read after the stamp was written and the database closed; this is the state that must
        // survive the update byte for byte.
        const QByteArray installedBytes = readAll(installed);
        QTemporaryDir root;
        QVERIFY(writeFile(root.filePath("vesk_version_win"), "1.071.00"));
        QVERIFY(writeFile(root.filePath("vesk_medidata_update_win"),
                          UpdatePackage::write({{"vesk", "neues programm"},
                                                {"tariffs/tariffs.db",
                                                 readAll(f.file(QStringLiteral("older.db")))}},
                                               "C:/vesk0000")));
        QVERIFY(signTool(QStringList{key, root.filePath("vesk_version_win"),
                                     root.filePath("vesk_medidata_update_win")}));
        PyFtpServer server;
        QVERIFY(server.start(root.path(), QString::fromLatin1(user()),
                             QString::fromLatin1(password())));
        ProgramServer settings(f, server.port());
        UpdateWindows updates;
        updates.veskUpdateProof();
        QTRY_VERIFY_WITH_TIMEOUT(updateEnded(updates), 20000);
        const QString log = updates.log()->toPlainText().simplified();
        QVERIFY2(log.contains(QStringLiteral("VESK wurde erfolgreich aktualisiert!")),
                 qPrintable(log.right(400)));
        QVERIFY2(log.contains(QStringLiteral("älter als die installierte")), qPrintable(log));
        // The two results belong together: the program comes from the package while the tariff
        // database stays as it was.
        QCOMPARE(readAll(f.file(QStringLiteral("vesk"))), QByteArray("neues programm"));
        QCOMPARE(readAll(installed), installedBytes);
    }

    // A damaged tariffs.db must not block the program update whose package brings a new one:
    // asked, the package is installed and the unreadable file stays beside the new database.
    void damagedTariffDatabaseDoesNotBlock()
    {
        SampleFolder f;
        QTemporaryDir keys;
        const QString key = keys.filePath("private.pem");
        QVERIFY(
            signTool(QStringList{"--new-key", key, f.file(QStringLiteral("vesk_update_key.pem"))}));
        // The intact database is read before the next lines overwrite it; it becomes the one the
        // package brings.
        const QByteArray newTariffs = readAll(f.file(QStringLiteral("tariffs/tariffs.db")));
        // 8192 equal bytes lack the header every SQLite file starts with, so the file exists but
        // cannot be read as a database.
        const QByteArray damaged(8192, '\x5a');
        QVERIFY(f.write(QStringLiteral("tariffs/tariffs.db"), damaged));
        QTemporaryDir root;
        QVERIFY(writeFile(root.filePath("vesk_version_win"), "1.071.00"));
        QVERIFY(writeFile(
            root.filePath("vesk_medidata_update_win"),
            UpdatePackage::write({{"vesk", "neues programm"}, {"tariffs/tariffs.db", newTariffs}},
                                 "C:/vesk0000")));
        QVERIFY(signTool(QStringList{key, root.filePath("vesk_version_win"),
                                     root.filePath("vesk_medidata_update_win")}));
        PyFtpServer server;
        QVERIFY(server.start(root.path(), QString::fromLatin1(user()),
                             QString::fromLatin1(password())));
        ProgramServer settings(f, server.port());
        UpdateWindows updates;
        updates.veskUpdateProof();
        QTRY_VERIFY_WITH_TIMEOUT(updateEnded(updates), 20000);
        const QString log = updates.log()->toPlainText().simplified();
        QVERIFY2(log.contains(QStringLiteral("VESK wurde erfolgreich aktualisiert!")),
                 qPrintable(log.right(400)));
        // ProgramServer answers both with the first button, so the update goes on after each.
        QCOMPARE(settings.asked.size(), 2); // the backup, then the unreadable database
        QVERIFY(settings.asked.last().contains(QStringLiteral("lässt sich nicht lesen")));
        QCOMPARE(readAll(f.file(QStringLiteral("vesk"))), QByteArray("neues programm"));
        QCOMPARE(readAll(f.file(QStringLiteral("tariffs/tariffs.db"))), newTariffs);
        // The kept file's name has a variable part, so it is looked up by pattern; exactly one may
        // exist, with the damaged bytes unchanged.
        const QStringList kept = QDir(f.file(QStringLiteral("tariffs")))
                                     .entryList({QStringLiteral("tariffs_old_*.db")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(readAll(f.file(QStringLiteral("tariffs/") + kept.first())), damaged);
    }

    // Offers 1.070.07 to a program at 1.070.08. The server folder holds neither package nor
    // signature, so the comparison of versions alone has to end the run.
    void olderOrEqualVersion()
    {
        SampleFolder f;
        QTemporaryDir root;
        QVERIFY(writeFile(root.filePath("vesk_version_win"), "1.070.07"));
        PyFtpServer server;
        QVERIFY(server.start(root.path(), QString::fromLatin1(user()),
                             QString::fromLatin1(password())));
        ProgramServer settings(f, server.port());
        UpdateWindows updates;
        updates.veskUpdateProof();
        // bars() is used without a null check here, so the window has to exist by the time
        // veskUpdateProof() returns.
        QTRY_COMPARE_WITH_TIMEOUT(updates.bars()->cancelButton->text(),
                                  QStringLiteral("Schliessen"), 15000);
        QVERIFY(updates.log()->toPlainText().contains(
            QStringLiteral("Ein Update ist nicht notwendig")));
        // The backup question belongs to an update that will take place; without a newer version
        // it must not come up.
        QVERIFY(settings.asked.isEmpty());
    }
};

VESK_TEST(TstProgramUpdate)
#include "tst_programupdate.moc"
