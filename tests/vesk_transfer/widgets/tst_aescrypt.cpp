// AES file, text and byte-array encryption: format, key parsing, passwords, digest file.
#include "aes.h"
#include "aescrypt.h"
#include "asnobody.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// 64 digits, so a 32-byte key. The letters are upper case in the first half and lower case in the
// second, so each test that uses it parses both forms.
const char *kHexKey = "000102030405060708090A0B0C0D0E0F101112131415161718191a1b1c1d1e1f";
// Placed in the environment by initTestCase. The passwords test expects it unchanged for an empty
// password and as the tail of the key for a short one. It also has 64 digits.
const char *kKeyConstant = "7e1b04d8f62b7e90d14b8e06f27d94b0e17d4b20f86e0b9d14e7b02f86d49e1b";

// Returns exactly the bytes the encryption wrote to the stream: the 16-byte vector and the
// ciphertext for payloads of a block or more, the short form described below for smaller ones.
// Pass rc to see the result code; without it a failure shows only in the returned bytes.
QByteArray encryptRaw(const QByteArray &plain, const char *key, int *rc = nullptr)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    const int result = P5::encryptDataToStream(plain, &stream, key);
    if (rc)
        *rc = result;
    return out;
}

// Drops the result code, so a failed decryption is noticed only because the returned bytes differ
// from the expected plaintext.
QByteArray decryptRaw(const QByteArray &cipher, const char *key)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    P5::decryptDataToStream(cipher, &stream, key);
    return out;
}

// CBC-CS2 from plain CBC: zero-pad the last block, then, when it was partial, put the padded
// block's ciphertext before the first d bytes of the one before it.
QByteArray referenceCs2(const QByteArray &plain, const QByteArray &key, const QByteArray &iv)
{
    // Bytes in a partial last block, 0 when the length is a multiple of 16. For 33 bytes d is 1
    // and the padding adds 15 zero bytes, giving 48.
    const int d = plain.size() % 16;
    QByteArray padded = plain;
    if (d)
        padded.append(QByteArray(16 - d, '\0'));
    P5::AesEncryptContext e;
    P5::aesExpandEncryptKey(reinterpret_cast<const unsigned char *>(key.constData()), key.size(), &e);
    // The chaining block is handed over as writable memory, so a copy is used; data() detaches it
    // from iv, which stays as the caller passed it.
    QByteArray chain = iv;
    QByteArray cbc(padded.size(), '\0');
    P5::aesCbcEncrypt(reinterpret_cast<const unsigned char *>(padded.constData()),
                      reinterpret_cast<unsigned char *>(cbc.data()), padded.size(),
                      reinterpret_cast<unsigned char *>(chain.data()), &e);
    // With whole blocks only, nothing is swapped: the result is plain CBC.
    if (!d)
        return cbc;
    // A partial last block needs a full block before it, so plain must not have 1 to 15 bytes;
    // lengthsRoundTrip calls this only from 16 bytes on. For 33 bytes n is 3: block 0, then block
    // 2 whole, then the first byte of block 1, which is 16 + 16 + 1 = 33 bytes. For 17 bytes n is
    // 2 and the leading part is empty.
    const int n = padded.size() / 16;
    return cbc.left(16 * (n - 2)) + cbc.mid(16 * (n - 1), 16) + cbc.mid(16 * (n - 2), d);
}

// Permission bits including the set-id and sticky bits, or -1 when the file cannot be examined, so
// a missing file can never compare equal to 0600.
int fileMode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

// Runs the encryption functions against round trips, a reference built from plain CBC, a fixed
// known answer and exact console messages. All tests share m_dir, so a file left by one test or
// data row is still there for the next; they use separate names or remove the file first. Qt Test
// calls initTestCase before the others, which the password tests rely on for the key constant.
class TestAesCrypt : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Runs fn while standard output goes to a file; returns what was printed.
    template <typename Fn>
    QByteArray captureStdout(Fn fn)
    {
        // Text still buffered from before the call must go to the real output, not into the
        // capture file.
        fflush(stdout);
        const QString path = m_dir.filePath(QStringLiteral("stdout.txt"));
        // Keeps a second descriptor for the real standard output, since the dup2 below replaces
        // the one stdout writes to. Opening with "w" empties the file, so each capture starts
        // afresh.
        const int saved = dup(fileno(stdout));
        FILE *f = fopen(QFile::encodeName(path).constData(), "w");
        dup2(fileno(f), fileno(stdout));
        // A failing QCOMPARE inside fn returns from that lambda only; the redirection is still
        // undone and the calling test goes on with its next statement.
        fn();
        // The buffer has to be written out while the descriptor still points to the file. After
        // the dup2 below, the text would appear on the real output and the capture would be empty.
        fflush(stdout);
        dup2(saved, fileno(stdout));
        ::close(saved);
        fclose(f);
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        return in.readAll();
    }

private slots:
    void initTestCase()
    {
        // Set for the whole process, before any password is turned into a key.
        qputenv("VESK_KEY_CONSTANT", kKeyConstant);
    }

    void lengthsRoundTrip_data()
    {
        QTest::addColumn<int>("length");
        // The lengths lie on both sides of the block boundaries: nothing, less than a block, exact
        // multiples, and one byte more or less than a multiple.
        for (int n : {0, 1, 15, 16, 17, 31, 32, 33, 100})
            QTest::newRow(qPrintable(QString::number(n))) << n;
    }

    void lengthsRoundTrip()
    {
        QFETCH(int, length);
        QByteArray plain;
        // The values do not repeat within 100 bytes, because 7 is odd and the sequence modulo 256
        // only repeats after 256 steps. Exchanged blocks or bytes therefore show up in the
        // comparison.
        for (int i = 0; i < length; ++i)
            plain.append(char(i * 7 + 3));
        int rc = -1;
        const QByteArray cipher = encryptRaw(plain, kHexKey, &rc);
        QCOMPARE(rc, 0);
        // The output grows by 16 bytes whatever the length; there is no padding, so 17 bytes
        // become 33 and an empty payload becomes 16.
        QCOMPARE(cipher.size(), length + 16);
        QCOMPARE(decryptRaw(cipher, kHexKey), plain);
        // From one full block on, the output starts with the vector, so it can be fed to the
        // reference. Smaller payloads have another layout, checked in shortPayloadKnownAnswer.
        if (length >= 16) {
            const QByteArray key = QByteArray::fromHex(kHexKey);
            QCOMPARE(cipher.mid(16).toHex(), referenceCs2(plain, key, cipher.left(16)).toHex());
        }
    }

    // Below 16 bytes: the first L bytes of the vector, then one block E(the vector's last 16 - L
    // bytes, then the plaintext xor the vector's first L bytes).
    void shortPayloadKnownAnswer()
    {
        const QByteArray plain("Praxis");
        // Vector f0 .. ff, made with an independent AES implementation.
        const QByteArray known = QByteArray::fromHex("f0f1f2f3f4f535fde8c0744bd75fb2ce252257f73227");
        // With L = 6 the 22 bytes are f0 to f5 followed by one 16-byte block. Decrypting a fixed
        // input makes the check independent of the vector generator and of this program's own
        // encryption.
        QCOMPARE(decryptRaw(known, kHexKey), plain);

        // Encrypting draws its own vector: the block decrypts to its tail and the masked text.
        const QByteArray cipher = encryptRaw(plain, kHexKey);
        QCOMPARE(cipher.size(), 6 + 16);
        const QByteArray key = QByteArray::fromHex(kHexKey);
        P5::AesDecryptContext d;
        P5::aesExpandDecryptKey(reinterpret_cast<const unsigned char *>(key.constData()), key.size(), &d);
        QByteArray block(16, '\0');
        // The encrypted block starts after the 6 clear bytes of the vector, hence the offset.
        P5::aesDecryptBlock(reinterpret_cast<const unsigned char *>(cipher.constData()) + 6,
                            reinterpret_cast<unsigned char *>(block.data()), &d);
        // Rebuilds the masked text from the part of the vector that is sent in clear. In the fixed
        // example above, "P" is 50 and the vector byte f0, which gives a0.
        QByteArray masked(6, '\0');
        for (int i = 0; i < 6; ++i)
            masked[i] = char(plain[i] ^ cipher[i]);
        // The first 10 bytes of the block are the vector's tail. They appear nowhere else in the
        // output, so there is nothing to compare them with; only the last 6 are checked.
        QCOMPARE(block.mid(10).toHex(), masked.toHex());
    }

    void keyParsing_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("printed");
        const QByteArray k64 = QByteArray(kHexKey);
        QTest::newRow("64 digits") << k64 << 0 << QByteArray();
        QTest::newRow("32 digits") << k64.left(32) << 0 << QByteArray();
        QTest::newRow("48 digits") << k64.left(48) << 0 << QByteArray();
        // Both 65-character rows expect the same code: the length limit is reported even when the
        // surplus character is not a hexadecimal digit.
        QTest::newRow("65th digit") << k64 + "0" << -3 << QByteArray("The key value is too long\n");
        QTest::newRow("65th not a digit") << k64 + "z" << -3 << QByteArray("The key value is too long\n");
        QTest::newRow("33 digits") << k64.left(33) << -4 << QByteArray("The key length must be 32, 48 or 64 hexadecimal digits\n");
        QTest::newRow("40 digits") << k64.left(40) << -4 << QByteArray("The key length must be 32, 48 or 64 hexadecimal digits\n");
        // An empty key is a length error, -4. A null key pointer gives -2 instead, see
        // streamAndFileErrors.
        QTest::newRow("empty") << QByteArray("") << -4 << QByteArray("The key length must be 32, 48 or 64 hexadecimal digits\n");
        // Four characters replace the first four digits, so the length stays 64 and only the "g"
        // is wrong.
        QTest::newRow("not hex") << QByteArray("00g1") + k64.mid(4) << -2 << QByteArray("key must be in hexadecimal notation\n");
    }

    void keyParsing()
    {
        QFETCH(QByteArray, key);
        QFETCH(int, code);
        QFETCH(QByteArray, printed);
        const QString file = m_dir.filePath(QStringLiteral("k.bin"));
        // The previous row may have left the file behind, and the last check would then find it
        // although this row's key was refused.
        QFile::remove(file);
        // 1 is none of the expected codes, so a call that never assigned rc could not pass.
        int rc = 1;
        const QByteArray out = captureStdout([&] { rc = P5::encryptDataToFile("abc", 3, file, key.constData()); });
        QCOMPARE(rc, code);
        QCOMPARE(out, printed);
        QCOMPARE(QFile::exists(file), code == 0); // key errors come before the file is created
    }

    // Encrypts with the key in lower case and decrypts with it in upper case, so both must parse
    // to the same bytes.
    void caseOfDigitsDoesNotMatter()
    {
        const QByteArray lower = QByteArray(kHexKey).toLower();
        const QByteArray upper = QByteArray(kHexKey).toUpper();
        const QByteArray cipher = encryptRaw("Praxis Muster", lower.constData());
        QCOMPARE(decryptRaw(cipher, upper.constData()), QByteArray("Praxis Muster"));
    }

    void streamAndFileErrors()
    {
        QByteArray target;
        QDataStream stream(&target, QIODevice::WriteOnly);
        QByteArray printed = captureStdout([&] {
            QCOMPARE(P5::encryptDataToStream("x", &stream, nullptr), -2);
            QCOMPARE(P5::encryptDataToStream("x", nullptr, kHexKey), -5);
            QCOMPARE(P5::decryptDataToStream("x", nullptr, kHexKey), -5);
        });
        // One message per call, in call order; the null key is reported with the same text as a
        // wrong digit.
        QCOMPARE(printed, QByteArray("key must be in hexadecimal notation\nThe stream could not be opened\n"
                                     "The stream could not be opened\n"));

        // The preset text shows that a failed decryption leaves the caller's string alone.
        QString text = QStringLiteral("kept");
        printed = captureStdout([&] {
            QCOMPARE(P5::decryptFileToString(text, m_dir.filePath(QStringLiteral("missing")), kHexKey), -5);
            QCOMPARE(P5::encryptDataToFile("x", 1, m_dir.filePath(QStringLiteral("no/dir/f")), kHexKey), -6);
        });
        QCOMPARE(printed, QByteArray("The input file could not be opened\nThe output file could not be opened\n"));
        QCOMPARE(text, QStringLiteral("kept"));

        // A full stream device refuses the bytes: -8 and nothing printed.
        QBuffer small;
        small.open(QIODevice::ReadOnly);
        QDataStream readOnly(&small);
        // Must be announced before the write. It covers one warning, and Qt Test fails the test if
        // that warning does not come.
        QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QBuffer): ReadOnly device");
        printed = captureStdout([&] { QCOMPARE(P5::encryptDataToStream("abc", &readOnly, kHexKey), -8); });
        QCOMPARE(printed, QByteArray());

        // A damaged file shorter than the vector.
        const QString shortFile = m_dir.filePath(QStringLiteral("short.bin"));
        QFile f(shortFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 10 bytes, less than the 16 of a vector, so reading ends early and gives -7.
        f.write("0123456789");
        f.close();
        printed = captureStdout([&] { QCOMPARE(P5::decryptFileToString(text, shortFile, kHexKey), -7); });
        QCOMPARE(printed, QByteArray("Error reading from input file\n"));
    }

    void fileRoundTripAppendsLatin1()
    {
        const QString file = m_dir.filePath(QStringLiteral("data.bin"));
        // The length is passed explicitly because the data contains a zero byte: 6 bytes, the zero
        // and 8 more make 15. The "e" is written as \x65 since a plain e after \xfc would be taken
        // as a further hexadecimal digit of that escape.
        const QByteArray data("Gr\xfc\x65zi\0mit Null", 15);
        QCOMPARE(P5::encryptDataToFile(data.constData(), data.size(), file, kHexKey), 0);
        QCOMPARE(QFileInfo(file).size(), qint64(data.size() + 16));
        // The leading ">" must survive, which shows that the decrypted text is appended and does
        // not replace the string.
        QString text = QStringLiteral(">");
        QCOMPARE(P5::decryptFileToString(text, file, kHexKey), 0);
        QCOMPARE(text, QStringLiteral(">") + QString::fromLatin1(data.constData(), data.size()));
    }

    void passwords()
    {
        const QString file = m_dir.filePath(QStringLiteral("text.enc"));
        const QString text = QString::fromUtf8("Behandlung vom 3. März, Fr. 125.–");
        QByteArray printed = captureStdout([&] { P5::encryptTextToFile(text, file, QStringLiteral("geheim")); });
        QCOMPARE(printed, QByteArray());
        // Outside Latin-1 becomes "?".
        const QString expected = QString::fromUtf8("Behandlung vom 3. März, Fr. 125.?");
        QCOMPARE(P5::decryptFileToText(file, QStringLiteral("geheim")), expected);
        // A wrong password is not reported as an error. The result is other text of the same
        // length, since each byte becomes one character.
        const QString wrong = P5::decryptFileToText(file, QStringLiteral("falsch"));
        QCOMPARE(wrong.size(), expected.size());
        QVERIFY(wrong != expected);

        // A missing file gives an empty string and prints nothing, unlike decryptFileToString,
        // which prints a message for it.
        printed = captureStdout([&] {
            QCOMPARE(P5::decryptFileToText(m_dir.filePath(QStringLiteral("none.enc")), QStringLiteral("x")), QString());
        });
        QCOMPARE(printed, QByteArray());

        // Zero and non-ASCII bytes must come through, so the length of 11 is given instead of
        // letting the constructor stop at the first zero.
        const QByteArray bytes("\x00\x01\xff payload", 11);
        const QByteArray cipher = P5::encryptBytes(bytes, QStringLiteral("pw"));
        QCOMPARE(cipher.size(), bytes.size() + 16);
        QCOMPARE(P5::decryptBytes(cipher, QStringLiteral("pw")), bytes);

        // 32 characters fill the key themselves; 33 are refused.
        const QString p32(32, QLatin1Char('a'));
        QCOMPARE(P5::keyFromPassword(p32), QByteArray(32, 'a').toHex());
        QCOMPARE(P5::keyFromPassword(QString()), QByteArray(kKeyConstant));
        // The password's bytes replace the start of the constant: "ab" becomes 6162, and the
        // constant continues from its fifth digit, so the key keeps 64 digits.
        QCOMPARE(P5::keyFromPassword(QStringLiteral("ab")), QByteArray("6162") + QByteArray(kKeyConstant).mid(4));
        QVERIFY(!P5::encryptBytes(bytes, p32).isEmpty());
        printed = captureStdout([&] { QCOMPARE(P5::encryptBytes(bytes, p32 + QLatin1Char('a')), QByteArray()); });
        QCOMPARE(printed, QByteArray("The key value is too long\n"));
    }

    // Encrypted files and the password file are readable by their owner only, whatever the
    // umask and the mode of the file they replace; in a write-protected folder a writable file
    // is still written (in place).
    void secretFilesAreOwnerOnly_data()
    {
        QTest::addColumn<bool>("passwordFile");
        QTest::newRow("encrypted text") << false;
        QTest::newRow("password file") << true;
    }

    void secretFilesAreOwnerOnly()
    {
        QFETCH(bool, passwordFile);
        // encryptTextToFile has its result ignored here, so true says nothing about success in
        // that row; holds and fileMode do the checking.
        const auto write = [&](const QString &file, const QString &value) {
            if (passwordFile)
                return P5::writePasswordFile(value, file);
            P5::encryptTextToFile(value, file, QStringLiteral("geheim"));
            return true;
        };
        const auto holds = [&](const QString &file, const QString &value) {
            return passwordFile ? P5::checkPasswordFile(value, file)
                                : P5::decryptFileToText(file, QStringLiteral("geheim")) == value;
        };
        // A folder of its own, because its owner and mode are changed below and m_dir serves the
        // other tests.
        QTemporaryDir base;
        const QString dir = base.path() + QStringLiteral("/secret");
        QVERIFY(QDir().mkpath(dir));
        const QString file = dir + QStringLiteral("/vesk_data");
        // With this mask an ordinarily created file would get 0644, so 0600 can only come from the
        // writing function.
        const mode_t oldMask = ::umask(022);
        QVERIFY(write(file, QStringLiteral("erster Inhalt")));
        QCOMPARE(fileMode(file), 0600);

        const QFile::Permissions readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        // Widens the existing file to 0644. Writing again must bring it back to 0600 and not take
        // over the old mode.
        QVERIFY(QFile::setPermissions(file, readable));
        QVERIFY(write(file, QStringLiteral("zweiter Inhalt")));
        QCOMPARE(fileMode(file), 0600);
        QVERIFY(holds(file, QStringLiteral("zweiter Inhalt")));

        // A write-protected folder: as root the writing runs as user nobody, the owner of both.
        QVERIFY(QFile::setPermissions(file, readable));
        // The base folder is handed over too, since a temporary directory is open to its owner
        // only and the file below it could not be reached by another user.
        for (const QString &path : {base.path(), dir, file})
            QVERIFY(TestSupport::AsNobody::handOver(path));
        // Without write permission on the folder no file can be created, renamed or removed in it;
        // only writing into the existing file remains. Root is not bound by this, hence the change
        // of user.
        QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0555) == 0);
        bool written = false;
        const bool nobodyAvailable = TestSupport::AsNobody::available();
        {
            TestSupport::AsNobody nobody;
            QCOMPARE(nobody.isActive(), nobodyAvailable);
            // Only stored here and verified further down: a failing QVERIFY returns at once and
            // would leave the folder protected and the umask changed.
            written = write(file, QStringLiteral("dritter Inhalt"));
        }
        // Makes the folder writable again so that the temporary directory can be removed with its
        // contents.
        QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0755) == 0);
        ::umask(oldMask);
        QVERIFY(written);
        QVERIFY(holds(file, QStringLiteral("dritter Inhalt")));
        QCOMPARE(fileMode(file), 0600);
        // Hidden files are listed as well, so a temporary file left behind by any of the three
        // writes would be found.
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("vesk_data")});
    }

    void vectorsChangeWithinARunButRepeatAcrossRuns()
    {
        // Text and key are the same, so the outputs can differ only through the vector.
        QVERIFY(encryptRaw("same text", kHexKey) != encryptRaw("same text", kHexKey));
        // A fresh process starts the generator from the same seeds: the first file is the same.
        const QString program = QCoreApplication::applicationFilePath();
        const QStringList args{QStringLiteral("-only"), QStringLiteral("FirstEncryption")};
        // Without this variable FirstEncryption::print skips and prints no CIPHER line.
        const QStringList env{QStringLiteral("VESK_FIRST_ENCRYPTION=1")};
        const TestSupport::RunResult a = TestSupport::runProgram(program, args, env);
        const TestSupport::RunResult b = TestSupport::runProgram(program, args, env);
        const int at = a.out.indexOf("CIPHER=");
        QVERIFY2(at >= 0, a.out.constData());
        const QByteArray line = a.out.mid(at, a.out.indexOf('\n', at) - at);
        // Guards against a bare prefix, which would match in b as well. The 9-byte text should
        // give 9 + 16 = 25 bytes, or 50 digits, and 57 characters with "CIPHER=".
        QVERIFY(line.size() > 40);
        QVERIFY(b.out.contains(line));
    }

    void passwordDigestFile()
    {
        const QString file = m_dir.filePath(QStringLiteral("pwd"));
        QVERIFY(P5::writePasswordFile(QString::fromUtf8("Passwört"), file));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray stored = f.readAll();
        // A SHA-1 digest has 20 bytes, which Base64 writes as 28 characters including one "=". The
        // file holds just that, with no line end.
        QCOMPARE(stored.size(), 28);
        QCOMPARE(stored, QCryptographicHash::hash(QString::fromUtf8("Passwört").toUtf8(),
                                                  QCryptographicHash::Sha1).toBase64());
        QVERIFY(P5::checkPasswordFile(QString::fromUtf8("Passwört"), file));
        QVERIFY(!P5::checkPasswordFile(QStringLiteral("Passwort"), file));
        QVERIFY(!P5::checkPasswordFile(QStringLiteral("x"), m_dir.filePath(QStringLiteral("nopwd"))));
        // A line end after the digest is tolerated, but a shortened or altered digest is not. The
        // 27-character case lacks only the closing "=", and the last case keeps the length of 28
        // but has a zero byte at index 10, so a comparison that stopped there would miss the
        // difference.
        QVERIFY(P5::passwordMatchesDigest(QString::fromUtf8("Passwört"), stored + "\r\n"));
        QVERIFY(!P5::passwordMatchesDigest(QString::fromUtf8("Passwört"), stored.left(27)));
        QVERIFY(!P5::passwordMatchesDigest(QString::fromUtf8("Passwört"), stored.left(10) + '\0' + stored.mid(11)));
        QVERIFY(!P5::writePasswordFile(QStringLiteral("x"), m_dir.filePath(QStringLiteral("no/dir/pwd"))));
    }
};

// Run in a child process by vectorsChangeWithinARunButRepeatAcrossRuns: prints the first
// encryption of the process.
class FirstEncryption : public QObject
{
    Q_OBJECT
private slots:
    void print()
    {
        // In a normal run of all tests the variable is not set and this class only reports a skip.
        if (qEnvironmentVariableIsEmpty("VESK_FIRST_ENCRYPTION"))
            QSKIP("runs only as the child of the generator test");
        printf("CIPHER=%s\n", encryptRaw("same text", kHexKey).toHex().constData());
        fflush(stdout);
    }
};

VESK_TEST(TestAesCrypt)
VESK_TEST(FirstEncryption)
#include "tst_aescrypt.moc"
