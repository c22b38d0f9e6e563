// Encrypted text files, the password file and the default login password.
#include "asnobody.h"
#include "cryptfile.h"
#include "testregistry.h"
#include "testsupport.h"

#include "platformconfig.h"

#include <QFile>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Checks how the program keeps its secrets on disk: settings text encrypted with a passphrase, and
// the login password as a 20-byte digest. The digest file pwd and the connection file db_con lie
// in the same folder and belong together: a digest that was cut short is accepted only if the
// password also fits db_con, and is then rewritten whole. Further tests cover the refusal to write
// protected files, the owner-only mode of the results and the source of the default login
// password. The tests compare raw bytes and file modes as well as return values, since a refused
// write must also leave the old file intact.
int fileMode(const QString &path)
{
    struct stat st {};
    // The mask drops the file type bits, so a regular file comes out as 0600 and not as 0100600. A
    // failed stat gives -1, which equals no mode and so fails the comparison in the caller.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

// Each test that touches files makes its own TempProgramFolder, so the names pwd and db_con can
// repeat without one test seeing another's files. The umask, the environment and the platform's
// config folder belong to the whole process, however, and the tests that change them set them
// back.
class TestCryptFile : public QObject
{
    Q_OBJECT
private slots:
    // The key text is one Latin-1 byte per character of the password, filled up from the constant.
    // Files already written can be read only as long as this derivation gives the same bytes.
    void keyText()
    {
        QCOMPARE(qstrlen(keyPaddingConstant), 37u);
        for (const char *c = keyPaddingConstant; *c; ++c)
            QVERIFY2(*c >= 'a' && *c <= 'z', keyPaddingConstant);
        // The password, then the constant from the position of the password's length on.
        const QByteArray k = cryptKeyText(QStringLiteral("Geheim123"));
        // "Geheim123" has 9 characters, so 37 - 9 = 28 letters of the constant follow. A password
        // longer than the constant, like the 40 letters below, is neither filled up nor cut.
        QCOMPARE(k.size(), 37);
        QCOMPARE(k, QByteArray("Geheim123") + QByteArray(keyPaddingConstant).mid(9));
        QCOMPARE(cryptKeyText(QString(40, QLatin1Char('p'))), QByteArray(40, 'p'));
        QCOMPARE(cryptKeyText(QStringLiteral("Zürich")).left(6), QByteArray("Z\xfcrich"));
        // A character outside Latin-1 gives "?" as it always has: files and passwords of earlier
        // versions stay readable.
        QCOMPARE(cryptKeyText(QStringLiteral("Preis€‰")).left(7), QByteArray("Preis??"));
        // The digest goes through the same conversion: both texts become the same bytes and so
        // have the same digest.
        QCOMPARE(passwordDigestText(QStringLiteral("Preis€")),
                 passwordDigestText(QStringLiteral("Preis?")));
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("1") << QStringLiteral("S");
        QTest::newRow("15") << QStringLiteral("SQLite\nlocalho");
        QTest::newRow("16") << QStringLiteral("SQLite\nlocalhos");
        QTest::newRow("17") << QStringLiteral("SQLite\nlocalhost");
        QString longText;
        // The last line added usually overshoots 1000 characters; left(1000) below cuts the text
        // to the exact length.
        for (int i = 0; longText.size() < 1000; ++i)
            longText += QStringLiteral("Zeile %1\n").arg(i);
        QTest::newRow("1000") << longText.left(1000);
        QTest::newRow("umlauts") << QStringLiteral("SQLite\nlocalhost\n/praxis/Müller & Söhne.db\nbenützer\nPaßwört\n0");
    }
    void roundTrip()
    {
        QFETCH(QString, text);
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("db_con"));
        QVERIFY(writeCryptFile(text, file, QStringLiteral("tramolix")));
        const QByteArray stored = folder.read(QStringLiteral("db_con"));
        // The file is 16 bytes longer than the text, whatever its length: the 16 characters of
        // "SQLite", a line break and "localhost" take 32 bytes, an empty text takes 16. One byte
        // per character also means that umlauts are stored as Latin-1, as UTF-8 would make that
        // row longer.
        QCOMPARE(stored.size(), text.size() + 16);
        // Shorter texts are left out: an empty text is contained in any bytes, and a single letter
        // can turn up in the encrypted ones by chance.
        if (text.size() >= 15)
            QVERIFY(!stored.contains(text.toLatin1()));
        QCOMPARE(readCryptFile(file, QStringLiteral("tramolix")), text);
    }

    // A wrong passphrase is not reported: reading gives a text of the same length with other
    // content. A caller has to judge by the content whether the passphrase was right.
    void wrongPassphraseGivesOtherText()
    {
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("backauto"));
        const QString text = QStringLiteral("Sicherung\n/home/praxis/backup\n12:30:00");
        QVERIFY(writeCryptFile(text, file, QStringLiteral("richtig!")));
        const QString wrong = readCryptFile(file, QStringLiteral("falsch!!"));
        QCOMPARE(wrong.size(), text.size());
        QVERIFY(wrong != text);
    }

    // Reading gives an empty text for a missing, an empty and a truncated file alike, so the
    // result alone does not tell these from a file that holds an encrypted empty text. Writing
    // reports its failure through the return value.
    void missingEmptyAndUnwritableFiles()
    {
        TestSupport::TempProgramFolder folder;
        QCOMPARE(readCryptFile(folder.file(QStringLiteral("fehlt")), QStringLiteral("x")), QString());
        folder.write(QStringLiteral("leer"), QByteArray());
        QCOMPARE(readCryptFile(folder.file(QStringLiteral("leer")), QStringLiteral("x")), QString());
        // A truncated file gives no crash, just nothing.
        folder.write(QStringLiteral("kurz"), QByteArray(7, 'k'));
        // Seven bytes are fewer than the 16 that even an empty text takes, so there is nothing to
        // decrypt.
        QCOMPARE(readCryptFile(folder.file(QStringLiteral("kurz")), QStringLiteral("x")), QString());

        // A write-protected file and a file in a missing folder stay as they were.
        const QString file = folder.file(QStringLiteral("db_con"));
        QVERIFY(writeCryptFile(QStringLiteral("alt"), file, QStringLiteral("pw")));
        const QByteArray before = folder.read(QStringLiteral("db_con"));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        QVERIFY(!writeCryptFile(QStringLiteral("neu"), file, QStringLiteral("pw")));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(folder.read(QStringLiteral("db_con")), before);
        QVERIFY(!writeCryptFile(QStringLiteral("neu"), folder.file(QStringLiteral("fehlt/db_con")),
                                QStringLiteral("pw")));
        // The failed write must not create the missing folder along with the file.
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("fehlt/db_con"))));
    }

    // Digests computed independently; "Praxis39" has a zero digest byte at index 5 and
    // "Praxis120" at index 0: the whole 20 bytes are stored all the same.
    void passwordFile_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("full digest") << QStringLiteral("abc")
                                     << QByteArray::fromHex("a9993e364706816aba3e25717850c26c9cd0d89d");
        QTest::newRow("latin-1 bytes") << QStringLiteral("ä")
                                       << QByteArray::fromHex("7e5c0f7aba32cf3e22fd30c4513a21e6d1c3aeff");
        QTest::newRow("zero at 5") << QStringLiteral("Praxis39")
                                   << QByteArray::fromHex("c5c061c2c500e4fb16367e70a19bb81ed9e6ea7c");
        QTest::newRow("zero at 0") << QStringLiteral("Praxis120")
                                   << QByteArray::fromHex("00c5a867846a6cbfe7f3b9dc0a954dee1a306c3d");
    }
    void passwordFile()
    {
        QFETCH(QString, password);
        QFETCH(QByteArray, stored);
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("pwd"));
        // The old content is longer than a digest, so a write that did not shorten the file would
        // leave a tail behind the 20 bytes.
        folder.write(QStringLiteral("pwd"), QByteArray("alter Inhalt, länger als zwanzig Zeichen"));
        QVERIFY(writePasswordHashFile(password, file));
        // Compared as hex, so that a failure shows the zero bytes and the others legibly.
        QCOMPARE(folder.read(QStringLiteral("pwd")).toHex(), stored.toHex());
        QVERIFY(checkPasswordHashFile(password, file));
        QVERIFY(!checkPasswordHashFile(password + QLatin1Char('x'), file));
        QVERIFY(!checkPasswordHashFile(password.toUpper() + QStringLiteral("Y"), file));
        // False here means that there was nothing to renew, not that the password is wrong: the
        // digest is already whole.
        QVERIFY(!renewPasswordHashFile(password, file));
    }

    // Both digests start with a zero byte: once the first is stored whole, the second no longer
    // opens it.
    void passwordWithLeadingZeroDigestOpensOnlyItself()
    {
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("pwd"));
        QVERIFY(writePasswordHashFile(QStringLiteral("praxis0029"), file));
        QCOMPARE(folder.read(QStringLiteral("pwd")).size(), 20);
        QVERIFY(checkPasswordHashFile(QStringLiteral("praxis0029"), file));
        // A comparison that ended at the first zero byte would have nothing left to compare here
        // and would accept both of these passwords.
        QVERIFY(!checkPasswordHashFile(QStringLiteral("praxis0428"), file));
        QVERIFY(!checkPasswordHashFile(QStringLiteral("Praxis120"), file));
    }

    // A digest of earlier versions, cut before its first zero byte, still opens with its password
    // and is written whole by the first renewal; a wrong password renews nothing.
    void cutDigestOfEarlierVersionsIsRenewed_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("cut");
        QTest::addColumn<QString>("other");
        QTest::newRow("zero at 0") << QStringLiteral("praxis0029") << QByteArray()
                                   << QStringLiteral("praxis0428");
        // The digest of "Praxis39" begins c5 c0 61 c2 c5 00, so a cut before the zero byte leaves
        // five bytes.
        QTest::newRow("zero at 5") << QStringLiteral("Praxis39")
                                   << QByteArray::fromHex("c5c061c2c5") << QStringLiteral("Praxis40");
    }
    void cutDigestOfEarlierVersionsIsRenewed()
    {
        QFETCH(QString, password);
        QFETCH(QByteArray, cut);
        QFETCH(QString, other);
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("pwd"));
        folder.write(QStringLiteral("pwd"), cut);
        // The connection file is encrypted with the same password. It is the second proof a cut
        // digest needs, above all in the row where nothing is left of the digest.
        QVERIFY(writeCryptFile(QStringLiteral("SQLite\n\npraxis.db\n\n\n0"), folder.file(QStringLiteral("db_con")), password));
        QVERIFY(!passwordHashFileUnverifiable(file));
        QVERIFY(checkPasswordHashFile(password, file));
        // Renewal checks the password itself; otherwise a mistyped one would be stored as the new
        // digest and lock out the right one.
        QVERIFY(!renewPasswordHashFile(QStringLiteral("ganzFalsch1"), file));
        QCOMPARE(folder.read(QStringLiteral("pwd")), cut);
        QVERIFY(renewPasswordHashFile(password, file));
        QCOMPARE(folder.read(QStringLiteral("pwd")), passwordDigestText(password));
        QCOMPARE(passwordDigestText(password).size(), 20);
        QCOMPARE(fileMode(file), 0600);
        QVERIFY(checkPasswordHashFile(password, file));
        // In the first row the other password also has a digest starting with zero, so it fitted
        // the cut digest; against the whole one it fails.
        QVERIFY(!checkPasswordHashFile(other, file));
        // A second renewal finds the whole digest and reports that it wrote nothing.
        QVERIFY(!renewPasswordHashFile(password, file));
    }

    // A digest cut to nothing matches about one password in 256: beside a connection file only
    // the password that encrypted it opens the program.
    void cutDigestNeedsTheConnectionFilesPassword()
    {
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("pwd"));
        // Makes sure of the premise: this digest starts with zero and so fits the empty file.
        // Without that, the refusals below would say nothing about the connection file.
        QVERIFY(passwordDigestText(QStringLiteral("praxis0428")).startsWith('\0'));
        folder.write(QStringLiteral("pwd"), QByteArray());
        QVERIFY(writeCryptFile(QStringLiteral("SQLite\n\npraxis.db\n\n\n0"), folder.file(QStringLiteral("db_con")),
                       QStringLiteral("praxis0029")));
        QVERIFY(!checkPasswordHashFile(QStringLiteral("praxis0428"), file));
        QVERIFY(!renewPasswordHashFile(QStringLiteral("praxis0428"), file));
        // The refused renewal left the file empty, so the right password can still renew it below.
        QCOMPARE(folder.read(QStringLiteral("pwd")), QByteArray());
        QVERIFY(checkPasswordHashFile(QStringLiteral("praxis0029"), file));
        QVERIFY(renewPasswordHashFile(QStringLiteral("praxis0029"), file));
        QCOMPARE(folder.read(QStringLiteral("pwd")), passwordDigestText(QStringLiteral("praxis0029")));
    }

    // Without a connection file (missing or empty) nothing can tell the right password from the
    // one in 256 that a digest cut to nothing also fits: a cut digest then opens for none, is
    // never renewed, and says so.
    void cutDigestWithoutConnectionFileOpensForNone_data()
    {
        QTest::addColumn<bool>("emptyConnectionFile");
        QTest::newRow("no db_con") << false;
        QTest::newRow("empty db_con") << true;
    }
    void cutDigestWithoutConnectionFileOpensForNone()
    {
        QFETCH(bool, emptyConnectionFile);
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("pwd"));
        folder.write(QStringLiteral("pwd"), QByteArray());
        if (emptyConnectionFile)
            folder.write(QStringLiteral("db_con"), QByteArray());
        // The first of the two is the password that is stored whole further down; even it is
        // refused, as nothing here could confirm it.
        for (const QString &password : {QStringLiteral("praxis0029"), QStringLiteral("praxis0428")}) {
            QVERIFY(!checkPasswordHashFile(password, file));
            QVERIFY(!renewPasswordHashFile(password, file));
        }
        QCOMPARE(folder.read(QStringLiteral("pwd")), QByteArray());
        // Being unverifiable takes both: a cut digest and no usable connection file. With a filled
        // db_con beside it, the same empty digest file is verifiable.
        QVERIFY(passwordHashFileUnverifiable(file));
        // A whole digest, and a missing password file, are no cut digests.
        QVERIFY(writePasswordHashFile(QStringLiteral("praxis0029"), file));
        // There is still no usable connection file, but a whole digest needs none: it decides by
        // itself.
        QVERIFY(!passwordHashFileUnverifiable(file));
        QVERIFY(checkPasswordHashFile(QStringLiteral("praxis0029"), file));
        QFile::remove(file);
        QVERIFY(!passwordHashFileUnverifiable(file));
    }

    // Without a password file no password is accepted, and a refused write leaves the old password
    // in force.
    void passwordFileMissingOrProtected()
    {
        TestSupport::TempProgramFolder folder;
        QVERIFY(!checkPasswordHashFile(QStringLiteral("abc"), folder.file(QStringLiteral("pwd"))));

        const QString file = folder.file(QStringLiteral("pwd"));
        QVERIFY(writePasswordHashFile(QStringLiteral("erstes!!"), file));
        QFile::setPermissions(file, QFile::ReadOwner);
        QVERIFY(!writePasswordHashFile(QStringLiteral("zweites!"), file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(checkPasswordHashFile(QStringLiteral("erstes!!"), file));
    }

    // The password file and the encrypted settings are readable by their owner only, whatever
    // the umask and the mode of the file they replace; in a write-protected program folder a
    // writable file is still written (in place).
    void secretFilesAreOwnerOnly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("db_con") << QStringLiteral("db_con");
        QTest::newRow("pwd") << QStringLiteral("pwd");
    }

    void secretFilesAreOwnerOnly()
    {
        QFETCH(QString, name);
        const bool passwordFile = name == QLatin1String("pwd");
        // QVERIFY returns from the function it stands in, here only from the lambda: a failed
        // write is recorded, but the test goes on. The checks of mode and content after each call
        // are therefore needed as well.
        const auto write = [&](const QString &file, const QString &value) {
            if (passwordFile)
                QVERIFY(writePasswordHashFile(value, file));
            else
                QVERIFY(writeCryptFile(value, file, QStringLiteral("tramolix")));
        };
        const auto check = [&](const QString &file, const QString &value) {
            return passwordFile ? checkPasswordHashFile(value, file)
                                : readCryptFile(file, QStringLiteral("tramolix")) == value;
        };
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(name);
        // With this umask a file created in the ordinary way would get 0644, so 0600 shows that
        // the writer sets the mode itself. The old mask is put back further down because it
        // applies to the whole process.
        const mode_t oldMask = ::umask(022);
        write(file, QStringLiteral("SQLite\nlocalhost\npraxis.db"));
        QCOMPARE(fileMode(file), 0600);

        // Widened to 0644 first, so that a writer taking over the mode of the file it replaces
        // would be noticed.
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        write(file, QStringLiteral("zweiter Inhalt"));
        QCOMPARE(fileMode(file), 0600);
        QVERIFY(check(file, QStringLiteral("zweiter Inhalt")));

        // A write-protected folder: as root the writing runs as user nobody, the owner of both.
        const QString dir = folder.path().chopped(1);
        // Widened again, because writing in place keeps the existing file and its mode unless the
        // writer narrows it.
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        // The folder's path ends in a slash, which was cut off for dir: with it, path() would give
        // the folder itself and not its parent. The parent is handed over too, so that nobody can
        // get through to the file.
        QVERIFY(TestSupport::AsNobody::handOver(QFileInfo(dir).path()));
        QVERIFY(TestSupport::AsNobody::handOver(dir));
        QVERIFY(TestSupport::AsNobody::handOver(file));
        // Without write permission on the folder no new file can be created in it or renamed over
        // the old one, which leaves only writing into the existing file.
        QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0555) == 0);
        const bool nobodyAvailable = TestSupport::AsNobody::available();
        {
            // The block limits the change of user to this one write; the folder's mode is set back
            // after it.
            TestSupport::AsNobody nobody;
            QCOMPARE(nobody.isActive(), nobodyAvailable);
            write(file, QStringLiteral("dritter Inhalt"));
        }
        QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0755) == 0);
        ::umask(oldMask);
        QVERIFY(check(file, QStringLiteral("dritter Inhalt")));
        QCOMPARE(fileMode(file), 0600);
        // Only the file itself may be left, hidden files included: a temporary file left over by
        // one of the writes would show up here.
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    // The environment variable takes precedence over the entry in platform.ini, which is read with
    // a CR LF line end and blanks around the equals sign.
    void defaultLoginPasswordFromPlatformSetting()
    {
        TestSupport::TempProgramFolder folder;
        folder.write(QStringLiteral("platform.ini"), QByteArray("[Login]\r\nDefaultPassword = aus-der-ini\r\n"));
        Platform::setConfigFolder(folder.path());
        // Cleared first, as a value from the environment the tests run in would hide the entry of
        // the ini file.
        qunsetenv("VESK_DEFAULT_PASSWORD");
        QCOMPARE(defaultLoginPassword(), QStringLiteral("aus-der-ini"));
        qputenv("VESK_DEFAULT_PASSWORD", "aus-der-umgebung");
        QCOMPARE(defaultLoginPassword(), QStringLiteral("aus-der-umgebung"));
        // Both settings outlive this test in the process, so they are reset for whatever runs
        // after it.
        qunsetenv("VESK_DEFAULT_PASSWORD");
        Platform::setConfigFolder(QString());
    }
};

VESK_TEST(TestCryptFile)
#include "tst_cryptfile.moc"
