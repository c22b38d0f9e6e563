// The encrypted file and folder containers: round trips, refusals, hostile and cut files, cancel.
#include "aes.h"
#include "aespayload.h"
#include "backuprules.h"
#include "cryptfile.h"
#include "databasesnapshot.h"
#include "filecontainer.h"
#include "filesizelimit.h"
#include "foldercontainer.h"
#include "testregistry.h"
#include "testsupport.h"
#include "../backuptestfiles.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <functional>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace Container;

using BackupTestFiles::readWithPython;
using BackupTestFiles::tree;
using BackupTestFiles::writeWithPython;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

// Nearly every container here is written and read with this key. The Python reader is given the
// password "Praxis-2026" itself and derives its own key, so changing the text here means changing
// it in that test too. The raw key bytes are handed to the AES key expansion with a length of 32.
const QByteArray containerKey = cryptKeyText(QStringLiteral("Praxis-2026"));

// The same size and seed give the same bytes on every run, so a failing case can be repeated
// exactly. The size goes through int, so n must stay within the range of int.
QByteArray randomBytes(qint64 n, quint32 seed)
{
    // The array starts uninitialized; the two loops below have to cover every byte between them,
    // or the content would no longer depend on the seed alone.
    QByteArray data(int(n), Qt::Uninitialized);
    QRandomGenerator g(seed);
    // Fills whole 32-bit words as long as four bytes are left. For n = 17 it runs with i = 0, 4, 8
    // and 12 and stops at 16, because 16 + 4 exceeds 17.
    for (qint64 i = 0; i + 4 <= n; i += 4) {
        const quint32 v = g.generate();
        memcpy(data.data() + i, &v, 4);
    }
    // Takes the zero to three bytes the word loop left over. For n = 17, n / 4 * 4 is 16 and one
    // byte is written; for n = 16 the loop does not run.
    for (qint64 i = n / 4 * 4; i < n; ++i)
        data[int(i)] = char(g.generate());
    return data;
}

// Calls cancel() on the job's AES object once `after` bytes went by.
class CancelAfter : public Progress
{
public:
    // The AES object passed in has to be the one in the Job this progress belongs to, or the
    // cancel would reach a different run. It is kept by reference and must outlive this object.
    CancelAfter(AES &aes, qint64 after) : m_aes(aes), m_after(after) {}
    void begin(const QString &, qint64 total) override { totalSeen = total; }
    void setText(const QString &) override {}
    void advance(qint64 bytes) override
    {
        // Bytes are added up over all calls, and the check comes after adding. The call that
        // reaches the limit therefore cancels at once, and any later call cancels again.
        m_done += bytes;
        if (m_done >= m_after)
            m_aes.cancel();
    }
    void end() override { ended = true; }
    qint64 totalSeen = -1;
    // Lets a test check that a job closes its progress even when it was cancelled.
    bool ended = false;

private:
    AES &m_aes;
    qint64 m_after;
    qint64 m_done = 0;
};

// Runs without progress on an AES object of its own, so no cancel state or key schedule carries
// over between calls. The result is the error text, empty on success. The 32 is the key length in
// bytes.
QString encryptFile(const QString &source, const QString &target,
                    const QByteArray &key = containerKey)
{
    AES aes;
    return encryptFileContainer(Job{aes}, key, 32, source, target);
}

// The counterpart of encryptFile. A cancelled job returns an empty text as well, so tests that
// cancel build their own AES object and ask it afterwards instead of calling this helper.
QString decryptFile(const QString &source, const QString &target,
                    const QByteArray &key = containerKey)
{
    AES aes;
    return decryptFileContainer(Job{aes}, key, 32, source, target);
}

// Packs under the fixed containerKey. The options decide the layout, and whoever reads the
// container has to state the same compression and stored path again.
QString packFolder(const QString &folder, const QString &target,
                   const FolderWriteOptions &options = {})
{
    AES aes;
    return encryptFolderContainer(Job{aes}, containerKey, 32, folder, target, options);
}

// A folder of three files of 300000 bytes (one in a sub-folder) and a small one named `small`,
// packed into dir/c, which is returned ("" when it could not be written).
QString packedRestoreSource(const QTemporaryDir &dir, const QString &small)
{
    // The three large files add up to 900000 bytes. Tests that stop after 700000 bytes are thus
    // past the size of any two of them and still short of all three, which leaves a restore half
    // done.
    const QString src = dir.filePath(QStringLiteral("src"));
    const QString crypt = dir.filePath(QStringLiteral("c"));
    // Nothing here creates src or src/neu; the helper relies on writeFile to make the folders it
    // needs. The chain stops at the first write that fails.
    const bool written = writeFile(src + QStringLiteral("/a"), randomBytes(300000, 12))
                         && writeFile(src + QLatin1Char('/') + small, "from the backup")
                         && writeFile(src + QStringLiteral("/neu/b"), randomBytes(300000, 13))
                         && writeFile(src + QStringLiteral("/z"), randomBytes(300000, 14));
    // Packing is attempted only when all files were written. An empty error from packFolder means
    // success, and only then is the container path returned; callers have to check for an empty
    // result first.
    return written && packFolder(src, crypt).isEmpty() ? crypt : QString();
}

// Reads under the fixed containerKey. The default options fit a container packed with the default
// FolderWriteOptions; one written compressed or with its source path needs matching read options.
QString unpackFolder(const QString &source, const QString &target,
                     const FolderReadOptions &options = {})
{
    AES aes;
    return decryptFolderContainer(Job{aes}, containerKey, 32, source, target, options);
}

// A folder container written element by element, for files a writer never makes.
class HandMade
{
public:
    // The writer is bound to the buffer before the buffer is open. That holds because nothing is
    // written until the body has opened it.
    HandMade() : m_w(m_buffer)
    {
        m_buffer.open(QIODevice::WriteOnly);
        // The header is genuine: the folder marker, then the check value of the right key. A
        // reading therefore passes the password check and goes on to the records, which are what
        // these tests are about.
        m_w.writeZeroText(FolderMarker);
        m_w.writeZeroText(checkValue(containerKey));
        // Expands the key once for encryption; the file methods below reuse this schedule for
        // their payloads.
        aesExpandEncryptKey(reinterpret_cast<const unsigned char *>(containerKey.constData()), 32,
                            m_aes.context());
    }
    // Opens a folder record, type "2". The name is written as given, without any check, which is
    // how names such as ".." or "/tmp" get into a container.
    HandMade &enter(const QByteArray &name)
    {
        m_w.writeZeroText("2");
        m_w.writeCountedText(name);
        return *this;
    }
    // Closes the current folder, record type "1". Nothing counts how many folders are open, so a
    // test can write one leave too many or none at all.
    HandMade &leave()
    {
        m_w.writeZeroText("1");
        return *this;
    }
    // A file record whose size comes in the long form (-1, then 64 bits), as files of 2 GiB
    // and more are written.
    HandMade &longFile(const QByteArray &name, const QByteArray &content)
    {
        m_w.writeZeroText("0");
        m_w.writeCountedText(name);
        m_w.writeInt(-1);
        // The size element covers the payload, which is 16 bytes longer than the content: 4 bytes
        // of content are recorded as 20.
        m_w.writeInt64(content.size() + 16);
        // The payload goes straight into the buffer, past the element writer. Both append to the
        // same device, so the encrypted bytes have to follow directly on the size element just
        // written.
        encryptPayload(Job{m_aes}, content, m_buffer);
        return *this;
    }
    // The ordinary file record, type "0": counted name, size as one 32-bit element, encrypted
    // payload. Calling it twice with one name gives two records for the same file.
    HandMade &file(const QByteArray &name, const QByteArray &content)
    {
        m_w.writeZeroText("0");
        m_w.writeCountedText(name);
        m_w.writeInt(content.size() + 16);
        encryptPayload(Job{m_aes}, content, m_buffer);
        return *this;
    }
    // A file record whose size element claims `size` bytes, followed by `data` as it is.
    HandMade &claim(const QByteArray &name, qint64 size, const QByteArray &data)
    {
        // Nothing is encrypted or compared here: the claimed size and the bytes that follow may
        // disagree by any amount. The 64-bit form is used because the claims exceed what a 32-bit
        // element can hold.
        m_w.writeZeroText("0");
        m_w.writeCountedText(name);
        m_w.writeInt(-1);
        m_w.writeInt64(size);
        m_w.writeRaw(data);
        return *this;
    }
    // Writes whatever has been collected so far, header included. Open folders are not closed, so
    // a container without its last leave can be saved as it is.
    bool save(const QString &path) { return writeFile(path, m_buffer.data()); }

private:
    // Has to stay declared before m_w: members are constructed in the order of their declaration,
    // and the writer is built on this buffer.
    QBuffer m_buffer;
    ElementWriter m_w;
    AES m_aes;
};

} // namespace

// QtTest runs each private slot as a test, and a slot with the suffix _data supplies the rows for
// the slot of the same name. All of them run in one process, so a test that replaces the free room
// measure, the snapshot folder or the restore registry has to set it back, or the tests after it
// would run with it.
class TestContainers : public QObject
{
    Q_OBJECT
private slots:
    // The figures of a target without room never make it look enough: 0.6 MB needed, 0.4 MB free
    // (both once read "1 MB").
    void noRoomFigures()
    {
        // 600 * 1024 bytes are 0.586 MB and shown as 0.6. 500 * 1024 bytes are 0.488 MB and must
        // appear as 0.4, not as the nearest value 0.5: the free room is rounded down.
        const QString text = Container::noRoomText(QStringLiteral("/media/stick"), 600 * 1024, 500 * 1024);
        QVERIFY2(text.contains(QStringLiteral("Die Daten umfassen 0.6 MB, frei sind 0.4 MB.")), qPrintable(text));
        // A MB is 1024 * 1024 bytes here, so an exact 3 MB reads "3.0", and no room at all still
        // prints a figure, "0.0".
        QVERIFY(Container::noRoomText(QStringLiteral("/x"), 3 * 1024 * 1024, 0).contains(QStringLiteral("3.0 MB, frei sind 0.0 MB")));
    }

    // A medium that runs full while the container is written: the message gives the figures of
    // the run (the room free at its start, what it had written when the medium was full), since
    // the room free at the start alone may exceed the data, here 50 MB for 3 MB, and read as if
    // it had been enough. The copy of the database on the same medium is named as taking room.
    void ranFullFiguresAreThoseOfTheRun_data()
    {
        QTest::addColumn<bool>("compress");
        QTest::newRow("compressed") << true;
        QTest::newRow("plain") << false;
    }
    void ranFullFiguresAreThoseOfTheRun()
    {
        QFETCH(bool, compress);
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("daten"));
        // 3 MB of random bytes, which compression cannot shrink noticeably. Zeros or text would
        // fit below the 1 MB limit when compressed, and the "compressed" row would never run full.
        QByteArray bytes(3 * 1024 * 1024, '\0');
        QRandomGenerator generator(7);
        // fillRange counts in 32-bit words: 3145728 bytes are 786432 words.
        generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        QVERIFY(writeFile(src + QStringLiteral("/zufall.bin"), bytes));
        const QString targetFolder = dir.filePath(QStringLiteral("ziel"));
        // Created beforehand so that the last check, an empty folder, speaks of what the run left
        // behind and not of a folder that was never there.
        QVERIFY(QDir().mkpath(targetFolder));
        // The snapshot folder lies in the same temporary directory as the target and so on the
        // same medium. That is the condition for the sentence about the database copy expected in
        // the message.
        DatabaseSnapshot::setSnapshotFolder(dir.filePath(QStringLiteral("kopien")));
        int measured = 0;
        // The first question gets 50 MB, every later one 0. The expected "beim Start waren 50.0 MB
        // frei" thus proves that the figure from the start of the run was kept and not measured
        // again after the failure.
        setFreeRoomMeasure([&measured](const QString &) -> qint64 {
            return measured++ == 0 ? 50 * 1024 * 1024 : 0;
        });
        // Resets both settings even when a check returns early. The guard is declared after
        // `measured`, so it is destroyed first and the lambda is gone before the counter it refers
        // to.
        auto restore = qScopeGuard([] {
            setFreeRoomMeasure({});
            DatabaseSnapshot::setSnapshotFolder(QString());
        });
        FolderWriteOptions w;
        w.compress = compress;
        QString error;
        {
            // Caps file size at 1 MB, which makes a write fail half-way as on a full medium. The
            // enclosing block bounds the life of the limit, so the checks below run after it has
            // ended.
            const TestSupport::FileSizeLimit full(1024 * 1024);
            QVERIFY(full.isSet());
            error = packFolder(src, targetFolder + QStringLiteral("/daten.dir.crypt"), w);
        }
        // All three figures follow from the setup: 3 MB of source, 50 MB from the first
        // measurement, 1 MB written when the limit struck.
        QVERIFY2(error.contains(QStringLiteral(
                     "Die Daten umfassen 3.0 MB, beim Start waren 50.0 MB frei, nach 1.0 MB des "
                     "Backups war das Laufwerk voll."))
                     && error.contains(targetFolder)
                     && error.contains(QStringLiteral("Zwischenkopie der Datenbank liegt auf "
                                                      "demselben Laufwerk")),
                 qPrintable(error));
        // Hidden entries count too, so a partial container under a temporary dot name would be
        // found as well.
        QVERIFY(QDir(targetFolder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    // A target inside the folder backed up: the room needed is what is packed, not the earlier
    // backups lying there (left out) nor the private folder of the database copies.
    void roomCheckCountsOnlyWhatIsPacked()
    {
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("vesk0000"));
        // The one file that should be packed has 1 MB. The two below have 2 MB each and must not
        // count: with either of them the sum would be 3 MB, with both 5 MB.
        QVERIFY(writeFile(src + QStringLiteral("/daten.bin"), QByteArray(1024 * 1024, 'd')));
        const QString older = src + QStringLiteral("/Backup/backup_vesk0000_20270101_220000");
        QVERIFY(writeFile(older, QByteArray(2 * 1024 * 1024, 'b')));
        const QString copies = src + QStringLiteral("/kopien");
        QVERIFY(writeFile(copies + QStringLiteral("/praxis.db"), QByteArray(2 * 1024 * 1024, 'k')));
        // The copies are not named in leaveOut further down. They stay out of the container
        // because this is set as the snapshot folder.
        DatabaseSnapshot::setSnapshotFolder(copies);
        // 1.5 MB free: enough for the 1 MB that is packed, too little as soon as one of the 2 MB
        // files is counted.
        setFreeRoomMeasure([](const QString &) -> qint64 { return 1536 * 1024; });
        auto restore = qScopeGuard([] {
            setFreeRoomMeasure({});
            DatabaseSnapshot::setSnapshotFolder(QString());
        });
        FolderWriteOptions w;
        // Only the earlier backup is named. The new target lies in the same Backup folder and must
        // not end up inside itself.
        w.leaveOut = QStringList{older};
        const QString target = src + QStringLiteral("/Backup/backup_vesk0000_20270102_220000");
        const QString error = packFolder(src, target, w);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Together the two bounds show what went in. More than 1 MB means daten.bin is there,
        // stored uncompressed; less than 2 MB means neither the old backup nor the database copy
        // is.
        QVERIFY(QFileInfo(target).size() > 1024 * 1024);
        QVERIFY(QFileInfo(target).size() < 2 * 1024 * 1024);

        // Data that does not fit is still refused, with the figure of what would be packed.
        setFreeRoomMeasure([](const QString &) -> qint64 { return 512 * 1024; });
        // The container of the first run has to go, or the final check that no target exists could
        // not tell a refused run from the successful one before it.
        QVERIFY(QFile::remove(target));
        const QString refused = packFolder(src, target, w);
        // 512 * 1024 bytes are exactly 0.5 MB. The 1.0 MB shows that the refusal names the size of
        // daten.bin alone.
        QVERIFY2(refused.contains(QStringLiteral("Die Daten umfassen 1.0 MB, frei sind 0.5 MB")),
                 qPrintable(refused));
        QVERIFY(!QFileInfo::exists(target));
    }

    void payloadStreamsMatchTheInMemoryPayload_data()
    {
        QTest::addColumn<int>("size");
        // The sizes sit on and beside multiples of the AES block of 16 bytes and of 65536, where a
        // streamed loop goes over into its next round. 65551 is 65536 + 15, one byte short of
        // another full block; 0 has no content block at all.
        for (int size : {0, 1, 15, 16, 17, 31, 32, 33, 48, 65535, 65536, 65537, 65551, 200000})
            QTest::newRow(qPrintable(QString::number(size))) << size;
    }
    void payloadStreamsMatchTheInMemoryPayload()
    {
        // The streamed cipher and the base library's in-memory payload read each other's output.
        QFETCH(int, size);
        // The seed depends on the size, so each row has content of its own instead of a longer or
        // shorter cut of the same bytes.
        const QByteArray plain = randomBytes(size, quint32(size) + 7);
        // Two objects, because encryption and decryption need different key schedules and each is
        // expanded into the context of its own AES object.
        AES enc, dec;
        aesExpandEncryptKey(reinterpret_cast<const unsigned char *>(containerKey.constData()), 32,
                            enc.context());
        aesExpandDecryptKey(reinterpret_cast<const unsigned char *>(containerKey.constData()), 32,
                            dec.context());
        QBuffer streamed;
        streamed.open(QIODevice::WriteOnly);
        QVERIFY(encryptPayload(Job{enc}, plain, streamed));
        // The payload is exactly 16 bytes longer than the content and not padded to full blocks: 0
        // gives 16, 17 gives 33. The size elements in the containers rest on this.
        QCOMPARE(streamed.data().size(), size + 16);
        bool ok = false;
        // The flag is checked in addition to the bytes, since for size 0 an empty result alone
        // would not tell success from failure.
        QCOMPARE(aesDecryptPayload(streamed.data(), *dec.context(), &ok), plain);
        QVERIFY(ok);

        // Now the other direction: the library encrypts in memory and the streamed code decrypts.
        const QByteArray memory = aesEncryptPayload(plain, *enc.context());
        QBuffer in;
        in.setData(memory);
        in.open(QIODevice::ReadOnly);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        // The length passed is that of the whole payload, its extra 16 bytes included, not that of
        // the content.
        QVERIFY(decryptPayload(Job{dec}, in, memory.size(), out));
        QCOMPARE(out.data(), plain);
    }

    void fileContainerRoundTrips_data()
    {
        QTest::addColumn<qint64>("size");
        // The loop variable is qint64 because QtTest requires the type of each value to match the
        // type its column was declared with.
        for (qint64 size : {0, 1, 15, 16, 17, 100000})
            QTest::newRow(qPrintable(QString::number(size))) << size;
        // A file far larger than any of the block sizes tested above, so reading and writing have
        // to go through many rounds.
        QTest::newRow("100 MB") << qint64(100) * 1000 * 1000;
    }
    void fileContainerRoundTrips()
    {
        QFETCH(qint64, size);
        QTemporaryDir dir;
        // The umlaut makes the number of characters and of bytes differ: 11 characters, but 12
        // bytes in UTF-8. The layout checks below would catch a name counted in characters.
        const QString source = dir.filePath(QStringLiteral("Brief ä.doc"));
        const QByteArray plain = randomBytes(size, 42);
        QVERIFY(writeFile(source, plain));
        const QString crypt = source + QStringLiteral(".file.crypt");
        QCOMPARE(encryptFile(source, crypt), QString());
        const QByteArray container = readFile(crypt);
        const QByteArray name = QFile::encodeName(QStringLiteral("Brief ä.doc"));
        // Marker, check value, name, size + 16, payload.
        QVERIFY(container.startsWith(QByteArray("\0\0\0\x11_FILE_ENCRYPTED_\0", 21)));
        // The marker checked above takes 21 bytes: a 4-byte length of 0x11 = 17, the 16 characters
        // of the text and its closing zero byte.
        const QByteArray check = checkValue(containerKey);
        // Offset of the length of the name: the marker, then the check value with its own 4-byte
        // length in front and its zero byte behind. The name is a counted text instead, with the
        // length in front and nothing behind.
        const int nameAt = 21 + 4 + check.size() + 1;
        QCOMPARE(container.mid(21 + 4, check.size()), check);
        QCOMPARE(container.mid(nameAt + 4, name.size()), name);
        QBuffer b;
        b.setData(container.mid(nameAt + 4 + name.size(), 4));
        b.open(QIODevice::ReadOnly);
        // Lets the program's own element reader take the 4 bytes that follow the name, so the byte
        // order is not repeated here.
        ElementReader r(b);
        QCOMPARE(qint64(r.readInt()), size + 16);
        // The sum has to match exactly, which also proves that nothing follows the payload. For
        // size 17 the payload makes up 33 of these bytes.
        QCOMPARE(qint64(container.size()), nameAt + 4 + name.size() + 4 + size + 16);
        struct stat st
        {
        };
        QCOMPARE(::stat(QFile::encodeName(crypt).constData(), &st), 0);
        // Only the owner may read and write the container. The mode is compared in full, so a
        // further permission bit for group or others fails.
        QCOMPARE(int(st.st_mode & 0777), 0600);

        const QString back = dir.filePath(QStringLiteral("back"));
        QCOMPARE(decryptFile(crypt, back), QString());
        QVERIFY(readFile(back) == plain);
    }

    void fileContainerRefusals()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("a.txt"));
        // One plain file serves twice: as the source of a valid container and, below, as an input
        // that has no marker.
        QVERIFY(writeFile(source, randomBytes(1000, 1)));
        const QString crypt = dir.filePath(QStringLiteral("a.txt.file.crypt"));
        QCOMPARE(encryptFile(source, crypt), QString());
        // All refused decryptions below share this path; the single check after them shows that
        // none of them created it.
        const QString target = dir.filePath(QStringLiteral("out"));

        QCOMPARE(decryptFile(crypt, target, cryptKeyText(QStringLiteral("Falsch-2026"))),
                 QStringLiteral("Falsches Passwort"));
        // The password check gives the same message as the decryption but takes no target, so a
        // wrong password can be reported before anything is written.
        QCOMPARE(checkFileContainerPassword(cryptKeyText(QStringLiteral("Falsch-2026")), crypt),
                 QStringLiteral("Falsches Passwort"));
        QCOMPARE(checkFileContainerPassword(containerKey, crypt), QString());
        QCOMPARE(decryptFile(source, target), QStringLiteral("Die Datei ist nicht verschlüsselt!"));
        // A path that does not exist and a path that is a folder get the same answer.
        QCOMPARE(decryptFile(dir.filePath(QStringLiteral("none")), target),
                 QStringLiteral("Es ist keine Datei!"));
        QCOMPARE(decryptFile(dir.path(), target), QStringLiteral("Es ist keine Datei!"));
        AES aes;
        // The container and the key are right here; the length of 20 bytes alone is the reason for
        // the refusal.
        QCOMPARE(decryptFileContainer(Job{aes}, containerKey, 20, crypt, target),
                 QStringLiteral("Die Schlüssellänge ist nicht korrekt"));
        // A folder container is no file container.
        QCOMPARE(packFolder(dir.path(), dir.filePath(QStringLiteral("../k62-dir.crypt"))),
                 QString());
        // The folder container begins with a different marker, so for the file reader it counts as
        // not encrypted at all. It lies beside the temporary directory because that directory
        // itself was the folder packed.
        QCOMPARE(decryptFile(dir.filePath(QStringLiteral("../k62-dir.crypt")), target),
                 QStringLiteral("Die Datei ist nicht verschlüsselt!"));
        // QTemporaryDir removes just its own tree, so this file next to it has to be deleted by
        // hand.
        QFile::remove(dir.filePath(QStringLiteral("../k62-dir.crypt")));
        QVERIFY(!QFileInfo::exists(target));

        // A container never decrypts over itself, and encrypting never overwrites its source.
        const QByteArray before = readFile(crypt);
        // Comparing the bytes before and after matters more than the error: opening the target for
        // writing before noticing that it is the source would already have emptied the container.
        QVERIFY(!decryptFile(crypt, crypt).isEmpty());
        QCOMPARE(readFile(crypt), before);
        QVERIFY(!encryptFile(source, source).isEmpty());
    }

    void cutFileContainerIsRefused()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("a.bin"));
        QVERIFY(writeFile(source, randomBytes(70000, 2)));
        const QString crypt = dir.filePath(QStringLiteral("a.crypt"));
        QCOMPARE(encryptFile(source, crypt), QString());
        const QByteArray whole = readFile(crypt);
        const QString target = dir.filePath(QStringLiteral("out"));
        // Even the shortest cut keeps the 21 bytes of the marker, so the reader takes the file for
        // a container and has to answer "damaged" instead of "not encrypted". The last cut lacks a
        // single byte.
        for (int cut : {30, 50, 60, 1000, whole.size() - 1}) {
            QVERIFY(writeFile(dir.filePath(QStringLiteral("cut")), whole.left(cut)));
            QCOMPARE(decryptFile(dir.filePath(QStringLiteral("cut")), target), textDamaged());
            QVERIFY2(!QFileInfo::exists(target), qPrintable(QString::number(cut)));
        }
        // A small one at every length.
        for (const int size : {0, 15, 16, 17, 40}) {
            // Source and container are written over for each size; encrypting onto an existing
            // container is allowed and replaces it.
            QVERIFY(writeFile(source, randomBytes(size, 2)));
            QCOMPARE(encryptFile(source, crypt), QString());
            const QByteArray small = readFile(crypt);
            // Starts with an empty file. Short cuts fall inside the marker, where the message may
            // be another one, so the loop asks for some error and not for a certain text.
            for (int cut = 0; cut < small.size(); ++cut) {
                QVERIFY(writeFile(dir.filePath(QStringLiteral("cut")), small.left(cut)));
                QVERIFY2(!decryptFile(dir.filePath(QStringLiteral("cut")), target).isEmpty(),
                         qPrintable(QString::number(cut)));
                QVERIFY2(!QFileInfo::exists(target), qPrintable(QString::number(cut)));
            }
        }
        // Bytes appended to a container make it no container of this writer either.
        QVERIFY(writeFile(dir.filePath(QStringLiteral("cut")), whole + "x"));
        // `whole` is still the container of the 70000 bytes; the loop above worked on its own
        // copies.
        QCOMPARE(decryptFile(dir.filePath(QStringLiteral("cut")), target), textDamaged());
        QVERIFY(!QFileInfo::exists(target));
    }

    void cancelLeavesNoContainer()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("a.bin"));
        // 1048576 bytes against a cancel at 200000, so most of the file is still to come when the
        // cancel arrives.
        QVERIFY(writeFile(source, randomBytes(1 << 20, 3)));
        const QString crypt = dir.filePath(QStringLiteral("a.crypt"));
        AES aes;
        CancelAfter progress(aes, 200000);
        // A cancel is no error and returns an empty text. Callers have to ask isCancelled() to
        // tell it from success.
        QCOMPARE(encryptFileContainer(Job{aes, &progress}, containerKey, 32, source, crypt),
                 QString());
        QVERIFY(aes.isCancelled());
        QVERIFY(progress.ended);
        // The listing includes hidden files, so a temporary file under a dot name would show up
        // beside the source.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("a.bin")});
    }

    // "Datei verschlüsseln" of a database another connection commits to while it is read: the
    // container holds the database as it stood at one moment (here just before the commit), a
    // whole database, never pages of before and after the commit mixed.
    void databaseFileIsEncryptedFromOneMoment()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("praxis.db"));
        // Each row holds a text of 200 characters, so 4000 rows make at least 800000 bytes.
        const int rows = 4000;
        sqlite3 *raw = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(source).constData(), &raw), SQLITE_OK);
        // Takes over the connection and closes it when the test ends. It stays open during the
        // encryption, as the program's own connection would.
        std::unique_ptr<sqlite3, int (*)(sqlite3 *)> writer(raw, &sqlite3_close);
        // The rollback journal mode writes a commit into the database file itself, so pages on
        // disk change at that moment. With a write-ahead log the main file could stay as it was
        // and the test would prove little.
        const QByteArray fill
            = "PRAGMA journal_mode=DELETE; CREATE TABLE a (id INTEGER PRIMARY KEY, t TEXT); "
              "CREATE TABLE b (id INTEGER PRIMARY KEY, t TEXT); "
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
              + QByteArray::number(rows) + ") INSERT INTO a SELECT i, printf('%0200d', i) FROM n;";
        QCOMPARE(sqlite3_exec(writer.get(), fill.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        // The commit below is triggered at 4 * 65536 = 262144 bytes. In a smaller file that point
        // would not be reached.
        QVERIFY(QFileInfo(source).size() > 4 * (1 << 16));

        // Once a quarter of the file went by, the writer moves every second row from a to b in
        // one transaction.
        class CommitMidway : public Progress
        {
        public:
            explicit CommitMidway(sqlite3 *db) : m_db(db) {}
            void begin(const QString &, qint64) override {}
            void setText(const QString &) override {}
            void advance(qint64 bytes) override
            {
                m_done += bytes;
                // Commits once. If the statement fails, `committed` stays false, the next call
                // tries again, and the check after the encryption reports it when none succeeded.
                if (committed || m_done < 4 * (1 << 16))
                    return;
                // Moves the 2000 rows with an even id. It runs inside the progress call, so in the
                // middle of the encryption; for it to succeed, the encryption may not hold a lock
                // on the database at that time.
                committed = sqlite3_exec(m_db,
                                         "BEGIN; INSERT INTO b SELECT * FROM a WHERE id % 2 = 0; "
                                         "DELETE FROM a WHERE id % 2 = 0; COMMIT;",
                                         nullptr, nullptr, nullptr)
                            == SQLITE_OK;
            }
            void end() override {}
            bool committed = false;

        private:
            sqlite3 *m_db;
            qint64 m_done = 0;
        } progress(writer.get());

        const QString crypt = dir.filePath(QStringLiteral("praxis.db.file.crypt"));
        {
            AES aes;
            QCOMPARE(encryptFileContainer(Job{aes, &progress}, containerKey, 32, source, crypt),
                     QString());
        }
        // Without this check the test would also pass when no commit took place and the file
        // simply never changed.
        QVERIFY(progress.committed);
        const QString back = dir.filePath(QStringLiteral("zurueck.db"));
        QCOMPARE(decryptFile(crypt, back), QString());
        // An empty text means that no damage was found. Mixed pages from before and after the
        // commit can break the structure of the file, which row counts alone need not show.
        QCOMPARE(DatabaseSnapshot::damage(QFile::encodeName(back), false), QString());
        sqlite3 *copyRaw = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(back).constData(), &copyRaw,
                                 SQLITE_OPEN_READONLY, nullptr),
                 SQLITE_OK);
        std::unique_ptr<sqlite3, int (*)(sqlite3 *)> copy(copyRaw, &sqlite3_close);
        sqlite3_stmt *stmt = nullptr;
        // Both counts come from one statement and so from the same state of the file.
        QCOMPARE(sqlite3_prepare_v2(copy.get(),
                                    "SELECT (SELECT count(*) FROM a), (SELECT count(*) FROM b)", -1,
                                    &stmt, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
        const int inA = sqlite3_column_int(stmt, 0);
        const int inB = sqlite3_column_int(stmt, 1);
        // The statement has to be finalized before the connection is closed: sqlite3_close refuses
        // while statements are open.
        sqlite3_finalize(stmt);
        // Holds for either whole state, 4000 + 0 or 2000 + 2000. A mixture could show rows twice
        // or lose them.
        QCOMPARE(inA + inB, rows);
        QCOMPARE(inB, 0); // the moment before the commit
    }

    void folderContainerRoundTrips_data()
    {
        QTest::addColumn<bool>("compress");
        QTest::addColumn<bool>("storePath");
        QTest::newRow("plain") << false << false;
        QTest::newRow("compressed, stored path") << true << true;
    }
    void folderContainerRoundTrips()
    {
        QFETCH(bool, compress);
        QFETCH(bool, storePath);
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("daten"));
        // 254 bytes, one below the limit of 255 that common Linux file systems set for a name. A
        // temporary file named after it with a longer suffix could not be created.
        const QString longName = QString(250, QLatin1Char('n')) + QStringLiteral(".txt");
        QVERIFY(writeFile(src + QStringLiteral("/.hidden"), "secret"));
        QVERIFY(writeFile(src + QStringLiteral("/.config/x.ini"), "[a]\nb=1\n"));
        QVERIFY(writeFile(src + QStringLiteral("/Über Grösse/Zürich €.txt"), randomBytes(3000, 4)));
        QVERIFY(writeFile(src + QStringLiteral("/") + longName, "long"));
        QVERIFY(writeFile(src + QStringLiteral("/empty"), QByteArray()));
        // 184 and 185 bytes lie on the two sides of the compression limit: with the 16 extra bytes
        // they make 200 and 201.
        QVERIFY(writeFile(src + QStringLiteral("/b184"), QByteArray(184, 'a')));
        QVERIFY(writeFile(src + QStringLiteral("/b185"), QByteArray(185, 'a')));
        // Sizes around the compressed piece of 524288 bytes: exactly one, a little less than one,
        // exactly two, and two plus one byte. One of the files consists of equal bytes and shrinks
        // strongly, the others hardly at all.
        QVERIFY(writeFile(src + QStringLiteral("/big/p524288"), randomBytes(524288, 5)));
        QVERIFY(writeFile(src + QStringLiteral("/big/p524280"), randomBytes(524280, 6)));
        QVERIFY(writeFile(src + QStringLiteral("/big/p1048576"), QByteArray(1048576, 'z')));
        QVERIFY(writeFile(src + QStringLiteral("/big/p1048577"), randomBytes(1048577, 7)));
        // Folders without any file have to come back too, so they need records of their own.
        QVERIFY(QDir().mkpath(src + QStringLiteral("/leer/tiefer")));
        // A link to the parent would pack the tree without end; links are left out.
        QCOMPARE(::symlink("..", QFile::encodeName(src + QStringLiteral("/big/loop")).constData()),
                 0);
        // The second link points to an ordinary file inside the tree. It is left out as well: the
        // rule is about links, not about where they lead.
        QCOMPARE(
            ::symlink("../empty", QFile::encodeName(src + QStringLiteral("/big/link")).constData()),
            0);

        const QString crypt = dir.filePath(QStringLiteral("daten.dir.crypt"));
        FolderWriteOptions w;
        w.compress = compress;
        w.storeSourcePath = storePath;
        w.trailer = "_VESK_BACKUP_ENCRYPTED_COMPRESSED_V001_20261212_143000";
        QStringList links;
        // The list is filled during packing through this pointer, so it has to live until
        // packFolder returns.
        w.leftOutLinks = &links;
        QCOMPARE(packFolder(src, crypt, w), QString());
        // Left out, and named for the caller to tell.
        QCOMPARE(links, QStringList({src + QStringLiteral("/big/link"),
                                     src + QStringLiteral("/big/loop")}));
        // No key is passed here, nor for the stored source path below: both can be read without
        // the password.
        QCOMPARE(readTrailer(crypt), w.trailer);
        if (storePath)
            QCOMPARE(readStoredSourcePath(crypt), src);
        QCOMPARE(checkFolderContainerPassword(containerKey, crypt), QString());
        QCOMPARE(checkFolderContainerPassword(cryptKeyText(QStringLiteral("Falsch-2026")), crypt),
                 QStringLiteral("Falsches Passwort"));

        const QString back = dir.filePath(QStringLiteral("back"));
        FolderReadOptions r;
        // The container is read with the settings it was written with; the reader is told them and
        // does not find them out by itself.
        r.compressed = compress;
        r.sourcePathStored = storePath;
        QCOMPARE(unpackFolder(crypt, back, r), QString());
        // The links were left out of the container on purpose, so they are taken out of the
        // expected tree as well. Everything else has to match by name and content.
        QMap<QString, QByteArray> want = tree(src);
        want.remove(QStringLiteral("big/loop"));
        want.remove(QStringLiteral("big/link"));
        QCOMPARE(tree(back), want);
        // A restored file may not be readable for others.
        QCOMPARE(QFileInfo(back + QStringLiteral("/b184")).permissions() & QFileDevice::ReadOther,
                 QFileDevice::Permissions());

        // Which paths it holds files at or below, from its records alone: a folder of empty
        // folders, a link left out and a mere beginning of a name hold none.
        AES walk;
        QByteArrayList held;
        // Asks for two folders and a file that count, and for five paths that do not. "bi" is
        // there because a plain comparison of beginnings would find it in "big".
        QCOMPARE(folderPathsHeld(Job{walk}, containerKey, crypt,
                                 {"big", "big/p1048577", "leer", "leer/tiefer", "bi", "big/link",
                                  QString::fromUtf8("Über Grösse").toUtf8(), "fehlt"},
                                 r, &held),
                 QString());
        // The order of the answer is not part of what is tested, so it is sorted before the
        // comparison.
        std::sort(held.begin(), held.end());
        QCOMPARE(held, QByteArrayList(
                           {"big", "big/p1048577", QString::fromUtf8("Über Grösse").toUtf8()}));
        QVERIFY(!folderPathsHeld(Job{walk}, cryptKeyText(QStringLiteral("Falsch-2026")), crypt,
                                 {"big"}, r, &held)
                     .isEmpty());
    }

    // Files and folders that go away while the tree is packed (a database journal, a temporary
    // folder) are simply not there; the backup still succeeds with everything else.
    void entriesThatVanishWhilePackingAreLeftOut()
    {
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        // The file "eins" sets off the removal below. The two other victims have names that sort
        // after a_dir, so they are still to come when it is packed.
        QVERIFY(writeFile(src + QStringLiteral("/a_dir/eins"), "eins"));
        QVERIFY(writeFile(src + QStringLiteral("/z_dir/zwei"), "zwei"));
        QVERIFY(writeFile(src + QStringLiteral("/b.txt-journal"), "weg"));
        QVERIFY(writeFile(src + QStringLiteral("/c.txt"), "bleibt"));
        struct Remover : Progress
        {
            QString src;
            void begin(const QString &, qint64) override {}
            void setText(const QString &text) override
            {
                // The text of the progress names the file being worked on, set off by spaces. When
                // "eins" comes up, a whole folder and a single file vanish, after the packing has
                // begun and before their turn.
                if (text.contains(QLatin1String(" eins "))) {
                    QDir(src + QStringLiteral("/z_dir")).removeRecursively();
                    QFile::remove(src + QStringLiteral("/b.txt-journal"));
                }
            }
            void advance(qint64) override {}
            void end() override {}
        } remover;
        remover.src = src;
        AES aes;
        const QString crypt = dir.filePath(QStringLiteral("c"));
        QCOMPARE(encryptFolderContainer(Job{aes, &remover}, containerKey, 32, src, crypt, {}),
                 QString());
        QCOMPARE(unpackFolder(crypt, dir.filePath(QStringLiteral("back"))), QString());
        // tree(src) is read after the removal, so it holds what is left. Had a vanished entry been
        // packed after all, the restored tree would have one more and the comparison would fail.
        QCOMPARE(tree(dir.filePath(QStringLiteral("back"))), tree(src));
    }

    void compressedPiecesAreCountedFromTheSize()
    {
        // S <= 200 is one plain payload, anything above is compressed chunks of 524288 bytes.
        QTemporaryDir dir;
        // The folder holds a single file whose name stays "a", so the two containers differ only
        // in how its content is stored.
        const QString src = dir.filePath(QStringLiteral("r"));
        QVERIFY(writeFile(src + QStringLiteral("/a"), QByteArray(184, 'a')));
        const QString plain = dir.filePath(QStringLiteral("plain"));
        FolderWriteOptions w;
        w.compress = true;
        QCOMPARE(packFolder(src, plain, w), QString());
        // With 184 bytes of content the payload is 184 + 16 = 200 bytes, stored plain. Taking
        // these off leaves the bytes of header and records, the same for both containers.
        const qint64 headerAndRecords = readFile(plain).size() - 200;
        // One byte more makes 201 and crosses the limit.
        QVERIFY(writeFile(src + QStringLiteral("/a"), QByteArray(185, 'a')));
        QCOMPARE(packFolder(src, plain, w), QString());
        // 185 equal bytes shrink: the file is one compressed chunk, far below 201 bytes.
        QVERIFY(readFile(plain).size() - headerAndRecords < 100);
        const QString back = dir.filePath(QStringLiteral("back"));
        FolderReadOptions r;
        r.compressed = true;
        QCOMPARE(unpackFolder(plain, back, r), QString());
        // The reader has to apply the same limit to the recorded size, or it would take the
        // compressed piece for a plain payload.
        QCOMPARE(readFile(back + QStringLiteral("/a")), QByteArray(185, 'a'));
    }

    void fileListContainer()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("vesk0000"));
        QVERIFY(writeFile(root + QStringLiteral("/vesk.ini"), "[Backup]\n"));
        QVERIFY(writeFile(root + QStringLiteral("/config_1/geo_kd.cf"), randomBytes(500, 8)));
        QVERIFY(writeFile(root + QStringLiteral("/config_1/geo_ga.cf"), "x"));
        QVERIFY(writeFile(root + QStringLiteral("/ocrb/ocrb.pfb"), randomBytes(300, 9)));
        QVERIFY(writeFile(root + QStringLiteral("/other"), "not listed"));
        // The files are given as absolute paths below the root; the file "other" lies there too
        // but is not named.
        const QStringList files = {
            root + QStringLiteral("/vesk.ini"), root + QStringLiteral("/config_1/geo_kd.cf"),
            root + QStringLiteral("/config_1/geo_ga.cf"), root + QStringLiteral("/ocrb/ocrb.pfb")};
        const QString crypt = dir.filePath(QStringLiteral("list"));
        AES aes;
        FolderWriteOptions w;
        w.storeSourcePath = true;
        w.trailer = "_VESK_DAT_OPT_BACKUP_ENCRYPTED_COMPRESSED_V001_20261212_143000";
        QCOMPARE(encryptFileListContainer(Job{aes}, containerKey, 32, root, files, crypt, w),
                 QString());
        const QString back = dir.filePath(QStringLiteral("back"));
        FolderReadOptions r;
        // Compression is not switched on in the write options above, yet the container has to be
        // read as compressed: a container made from a file list is written that way.
        r.compressed = true;
        r.sourcePathStored = true;
        QCOMPARE(unpackFolder(crypt, back, r), QString());
        QMap<QString, QByteArray> want = tree(root);
        // What was not listed must not appear in the restored tree; the sub-folders of the listed
        // files must.
        want.remove(QStringLiteral("other"));
        QCOMPARE(tree(back), want);
    }

    void hostileContainersAreRefused_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("parent name") << 0;
        QTest::newRow("slash in a file name") << 1;
        QTest::newRow("parent folder") << 2;
        QTest::newRow("one leave too many") << 3;
        QTest::newRow("first record no folder") << 4;
        QTest::newRow("absolute folder") << 5;
        QTest::newRow("size 2^63 - 1") << 6;
        QTest::newRow("size 2^63 - 1, compressed") << 7;
        QTest::newRow("zero byte in a name") << 8;
        QTest::newRow("nothing after the root") << 9;
    }
    void hostileContainersAreRefused()
    {
        QFETCH(int, kind);
        QTemporaryDir dir;
        // Two levels below the temporary directory, so that a name like "../../escaped" would land
        // in that directory itself, where the comparison at the end sees it.
        const QString target = dir.filePath(QStringLiteral("ziel/restored"));
        QVERIFY(QDir().mkpath(target));
        // The target exists and holds a file of its own, so the clean-up may not simply delete the
        // whole folder.
        QVERIFY(writeFile(target + QStringLiteral("/keep.txt"), "keep"));
        HandMade c;
        switch (kind) {
        case 0:
            // Most cases begin with a valid file "ok". The refusal then comes when something has
            // already been restored, and that has to be taken back.
            c.enter("root").file("ok", "fine").file("..", "evil").leave();
            break;
        case 1:
            c.enter("root").file("ok", "fine").file("../../escaped", "evil").leave();
            break;
        case 2:
            c.enter("root").file("ok", "fine").enter("..").file("escaped", "evil").leave().leave();
            break;
        case 3:
            // The second leave closes more folders than were opened. Followed blindly, it would
            // put the next file beside the target folder.
            c.enter("root").file("ok", "fine").leave().leave().file("escaped", "evil");
            break;
        case 4:
            // No root folder has been opened when the first record closes one.
            c.leave().file("escaped", "evil");
            break;
        case 5:
            c.enter("root")
                .file("ok", "fine")
                .enter("/tmp")
                .file("escaped", "evil")
                .leave()
                .leave();
            break;
        case 6:
        case 7:
            // The largest signed 64-bit number: adding anything to it overflows, and just 5000
            // bytes really follow. The reader must neither compute with it unchecked nor try to
            // reserve that much.
            c.enter("root")
                .file("ok", "fine")
                .claim("huge", std::numeric_limits<qint64>::max(), randomBytes(5000, 40));
            break;
        case 8:
            // The length 3 is given explicitly; without it the name would end at the zero byte and
            // be an ordinary "a".
            c.enter("root").file("ok", "fine").file(QByteArray("a\0b", 3), "evil").leave();
            break;
        case 9:
            // The root folder is never closed, so the end of the file comes where another record
            // is due.
            c.enter("root").file("ok", "fine");
            break;
        }
        const QString crypt = dir.filePath(QStringLiteral("hostile"));
        QVERIFY(c.save(crypt));
        FolderReadOptions options;
        // Only case 7 is read as compressed, which sends the same huge size through the code for
        // compressed pieces.
        options.compressed = kind == 7;
        const QString error = unpackFolder(crypt, target, options);
        // Either text is accepted, since the cases differ in whether the structure or the amount
        // of data gives them away.
        QVERIFY2(error == textUnexpectedStructure() || error == textDamaged(), qPrintable(error));
        // Nothing escaped, nothing made stays, what was there is untouched.
        QCOMPARE(tree(dir.path()).keys(),
                 QStringList({QStringLiteral("hostile"), QStringLiteral("ziel"),
                              QStringLiteral("ziel/restored"),
                              QStringLiteral("ziel/restored/keep.txt")}));
        QCOMPARE(readFile(target + QStringLiteral("/keep.txt")), QByteArray("keep"));
    }

    void namesAreTheFileSystemsBytesAndSizesMayBeLong()
    {
        QTemporaryDir dir;
        const QByteArray src = QFile::encodeName(dir.filePath(QStringLiteral("src")));
        QVERIFY(::mkdir(src.constData(), 0700) == 0);
        // A Latin-1 name that is no UTF-8: kept byte for byte.
        const QByteArray latin1Name("\xe4rger \xfc.txt");
        // The byte 0xe4 followed by "r" is no valid UTF-8. The file is made with system calls on
        // the raw bytes, so no conversion of names by Qt stands between the test and the disk.
        const QByteArray path = src + '/' + latin1Name;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "inhalt", 6), ssize_t(6));
        ::close(fd);
        const QString crypt = dir.filePath(QStringLiteral("c"));
        QCOMPARE(packFolder(QFile::decodeName(src), crypt), QString());
        const QByteArray back = QFile::encodeName(dir.filePath(QStringLiteral("back")));
        QCOMPARE(unpackFolder(crypt, QFile::decodeName(back)), QString());
        QFile restored;
        // Opened by its raw bytes: this succeeds only if the restored name is the same byte for
        // byte.
        const int rfd = ::open(QByteArray(back + '/' + latin1Name).constData(), O_RDONLY);
        QVERIFY(rfd >= 0);
        // With AutoCloseHandle the QFile takes over the descriptor, so close() below ends it and
        // no separate close is needed.
        QVERIFY(restored.open(rfd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        QCOMPARE(restored.readAll(), QByteArray("inhalt"));
        restored.close();
        // Removing such a tree takes those names too and never follows a link out of it.
        QVERIFY(writeFile(dir.filePath(QStringLiteral("outside/keep")), "keep"));
        // A link inside the restored folder that leads to a folder outside. The removal has to
        // delete the link and leave its destination alone.
        QCOMPARE(::symlink(QFile::encodeName(dir.filePath(QStringLiteral("outside"))).constData(), QByteArray(back + "/link").constData()), 0);
        QVERIFY(removeFolderTree(QFile::decodeName(back)));
        QVERIFY(!QFileInfo::exists(QFile::decodeName(back)));
        QCOMPARE(readFile(dir.filePath(QStringLiteral("outside/keep"))), QByteArray("keep"));

        // The long form of the size on a file of a few bytes, which exercises that way of reading
        // without a file of 2 GiB.
        HandMade longForm;
        longForm.enter("root").longFile("gross", "lang gezählt").leave();
        QVERIFY(longForm.save(dir.filePath(QStringLiteral("long"))));
        QCOMPARE(unpackFolder(dir.filePath(QStringLiteral("long")), dir.filePath(QStringLiteral("longback"))), QString());
        QCOMPARE(readFile(dir.filePath(QStringLiteral("longback/gross"))),
                 QByteArray("lang gezählt"));
    }

    void cutFolderContainerIsRefusedAndTakenBack()
    {
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        QVERIFY(writeFile(src + QStringLiteral("/a"), randomBytes(5000, 10)));
        // 700000 random bytes make two compressed pieces, one of 524288 and one of 175712 bytes of
        // content, so a cut can fall inside a file that has already been partly written.
        QVERIFY(writeFile(src + QStringLiteral("/sub/b"), randomBytes(700000, 11)));
        QVERIFY(writeFile(src + QStringLiteral("/z"), "last"));
        const QString crypt = dir.filePath(QStringLiteral("c"));
        FolderWriteOptions w;
        w.compress = true;
        w.trailer = "_VESK_BACKUP_ENCRYPTED_COMPRESSED_V001_20261212_143000";
        QCOMPARE(packFolder(src, crypt, w), QString());
        const QByteArray whole = readFile(crypt);
        FolderReadOptions r;
        r.compressed = true;
        // The trailer takes 62 bytes at the end: 54 of text and 8 around it. Cutting 70 therefore
        // reaches into the records before it, and cutting 1 damages just the trailer. The cut at
        // 300000 falls inside the largest file.
        for (int cut : {70, 200, 3000, 6000, 300000, whole.size() - 70, whole.size() - 1}) {
            const QString cutFile = dir.filePath(QStringLiteral("cut"));
            QVERIFY(writeFile(cutFile, whole.left(cut)));
            const QString target = dir.filePath(QStringLiteral("new"));
            QCOMPARE(unpackFolder(cutFile, target, r), textDamaged());
            // The target did not exist before, so after the refusal the folder itself has to be
            // gone and not merely be empty.
            QVERIFY2(!QFileInfo::exists(target), qPrintable(QString::number(cut)));
        }
        // Read with the wrong options the records do not fit either.
        QVERIFY(!unpackFolder(crypt, dir.filePath(QStringLiteral("new"))).isEmpty());
        // The container holds compressed files but was read with the default options; whatever was
        // written before the mismatch was noticed is gone again.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("new"))));
    }

    // Every shorter length of a backup-like container, each record boundary among them, is
    // refused and leaves nothing behind; the reading options of both kinds. Only the cut that
    // takes exactly the trailer away still holds the whole tree.
    void containerCutAtEveryLengthIsRefused()
    {
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        QVERIFY(writeFile(src + QStringLiteral("/leer"), QByteArray()));
        // Small files keep the container short, since it is unpacked once for every byte of its
        // length. Their sizes still cover an empty file, a plain payload and, with 400 bytes, a
        // compressed piece.
        QVERIFY(writeFile(src + QStringLiteral("/a"), randomBytes(17, 30)));
        QVERIFY(writeFile(src + QStringLiteral("/sub/b"), randomBytes(400, 31)));
        QVERIFY(QDir().mkpath(src + QStringLiteral("/sub/leer")));
        for (const bool compress : {false, true}) {
            const QString crypt = dir.filePath(QStringLiteral("c"));
            FolderWriteOptions w;
            w.compress = compress;
            w.storeSourcePath = true;
            w.trailer = "_VESK_BACKUP_ENCRYPTED_COMPRESSED_V001_20261212_143000";
            QCOMPARE(packFolder(src, crypt, w), QString());
            const QByteArray whole = readFile(crypt);
            FolderReadOptions r;
            r.compressed = compress;
            r.sourcePathStored = true;
            const QString cutFile = dir.filePath(QStringLiteral("cut"));
            const QString target = dir.filePath(QStringLiteral("new"));
            for (int cut = 0; cut < whole.size(); ++cut) {
                QVERIFY(writeFile(cutFile, whole.left(cut)));
                const QString error = unpackFolder(cutFile, target, r);
                // The trailer element takes its text plus 8 bytes, here 62. Without exactly these
                // the records are complete and the reader does not ask for a trailer, so this one
                // length must succeed.
                if (cut == whole.size() - 8 - w.trailer.size()) {
                    QCOMPARE(error, QString());
                    QCOMPARE(tree(target), tree(src));
                    // Every other round expects the target to be absent afterwards, so the folder
                    // restored here has to be removed before the next cut.
                    QVERIFY(removeFolderTree(target));
                    continue;
                }
                QVERIFY2(!error.isEmpty(), qPrintable(QString::number(cut)));
                QVERIFY2(!QFileInfo::exists(target), qPrintable(QString::number(cut)));
            }
            // The uncut container comes last: it shows that the refusals above were due to the
            // cuts and not to the options or the key.
            QCOMPARE(unpackFolder(crypt, target, r), QString());
            QCOMPARE(tree(target), tree(src));
            QVERIFY(removeFolderTree(target));
        }
    }

    void anIndependentReaderReadsTheContainers()
    {
        // A reader written from the layout alone (Python, the standard AES of the cryptography
        // package) gets back every byte.
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        // 1200000 bytes need three pieces of at most 524288, the last one only partly filled.
        QVERIFY(writeFile(src + QStringLiteral("/praxis.db"), randomBytes(1200000, 20)));
        QVERIFY(writeFile(src + QStringLiteral("/.versteckt"), randomBytes(17, 21)));
        QVERIFY(writeFile(src + QStringLiteral("/ä ö/klein"), randomBytes(15, 22)));
        QVERIFY(writeFile(src + QStringLiteral("/ä ö/x.txt"), QByteArray(5000, 'x')));
        const QString crypt = dir.filePath(QStringLiteral("c"));
        FolderWriteOptions w;
        w.compress = true;
        w.storeSourcePath = true;
        w.trailer = "_VESK_BACKUP_ENCRYPTED_COMPRESSED_V001_20261212_143000";
        QCOMPARE(packFolder(src, crypt, w), QString());
        // The reader gets the password as text, not containerKey, so the derivation of the key is
        // compared as well as the layout and the cipher.
        TestSupport::RunResult run
            = readWithPython(QStringLiteral("folder"), crypt, QStringLiteral("Praxis-2026"),
                             dir.filePath(QStringLiteral("py")),
                             {QStringLiteral("--stored-path"), QStringLiteral("--compressed")});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(tree(dir.filePath(QStringLiteral("py"))), tree(src));

        // The same comparison for a single file, whose container has a marker and a header of its
        // own.
        QCOMPARE(encryptFile(src + QStringLiteral("/praxis.db"), dir.filePath(QStringLiteral("f"))),
                 QString());
        run = readWithPython(QStringLiteral("file"), dir.filePath(QStringLiteral("f")),
                             QStringLiteral("Praxis-2026"), dir.filePath(QStringLiteral("f.out")));
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QVERIFY(readFile(dir.filePath(QStringLiteral("f.out")))
                == readFile(src + QStringLiteral("/praxis.db")));
        // And it refuses the wrong password as the program does.
        run = readWithPython(QStringLiteral("file"), dir.filePath(QStringLiteral("f")),
                             QStringLiteral("Falsch-2026"), dir.filePath(QStringLiteral("g")));
        // The Python reader reports a refused password by its exit code of 1, while a successful
        // run ends with 0.
        QCOMPARE(run.exitCode, 1);
    }

    // The other way round: a writer written from the layout alone (Python) packs a tree and
    // single files under a password with umlauts; the restore and the decryption of the program
    // read them back equal. The sizes sit on the edges of the payload (16, 17 bytes), of
    // compression (184, 185) and of the compressed pieces (524288); an empty file and an empty
    // folder are kept.
    void anIndependentWriterIsRead_data()
    {
        // The two rows stand for the two ways a folder container is read back: directly by the
        // folder decryption, or through the plan and the restore of a backup.
        QTest::addColumn<bool>("backup");
        QTest::newRow("folder (encryption menu)") << false;
        QTest::newRow("manual backup (compressed, source path, trailer)") << true;
    }
    void anIndependentWriterIsRead()
    {
        QFETCH(bool, backup);
        QTemporaryDir dir;
        // The umlauts matter because the key depends on how the password is turned into bytes, and
        // both sides have to agree on that. It is not the password behind containerKey, so the
        // short helpers at the top cannot be used here.
        const QString password = QStringLiteral("Grüezi-Ärztin");
        const QString src = dir.filePath(QStringLiteral("src"));
        QVERIFY(writeFile(src + QStringLiteral("/leer"), QByteArray()));
        QVERIFY(QDir().mkpath(src + QStringLiteral("/Ordner ohne Dateien")));
        QVERIFY(writeFile(src + QStringLiteral("/.versteckt"), randomBytes(16, 30)));
        QVERIFY(writeFile(src + QStringLiteral("/Bücher/Überweisung 17"), randomBytes(17, 31)));
        QVERIFY(writeFile(src + QStringLiteral("/Bücher/grenze184"), randomBytes(184, 32)));
        QVERIFY(writeFile(src + QStringLiteral("/Bücher/grenze185"), randomBytes(185, 33)));
        QVERIFY(writeFile(src + QStringLiteral("/Bücher/Ärzte/ein Stück"), randomBytes(524288, 34)));
        QVERIFY(writeFile(src + QStringLiteral("/daten.bin"), randomBytes(1200001, 35)));
        QVERIFY(writeFile(src + QStringLiteral("/Bücher/Ärzte/leer"), QByteArray()));
        const QString crypt = dir.filePath(QStringLiteral("c"));
        // When writing, --stored-path is followed by the path to store; the reader in the test
        // before takes it as a mere switch.
        const QStringList options
            = backup ? QStringList{QStringLiteral("--compressed"), QStringLiteral("--stored-path"),
                                   src,
                                   QStringLiteral("--trailer"),
                                   QStringLiteral("_VESK_BACKUP_ENCRYPTED_COMPRESSED_V001_"
                                                  "20261212_143000")}
                     : QStringList();
        TestSupport::RunResult run
            = writeWithPython(QStringLiteral("folder"), src, password, crypt, options);
        QVERIFY2(run.exitCode == 0, run.err.constData());
        const QString target = dir.filePath(QStringLiteral("zurück"));
        AES aes;
        if (backup) {
            // The plan is made from the container alone, without the password, and has to
            // recognise compression and stored path by itself. The other branch states its options
            // directly.
            const Backup::RestorePlan plan = Backup::planRestore(crypt);
            QVERIFY(plan.readable && plan.compressed && plan.sourcePathStored);
            QCOMPARE(plan.storedSource, src);
            QStringList damaged;
            QCOMPARE(Backup::restoreBackup(Job{aes}, cryptKeyText(password), crypt, plan,
                                                target, QString(), &damaged),
                     QString());
            // The restore also reports damaged files through this list; it is checked apart from
            // the returned error text.
            QCOMPARE(damaged, QStringList());
        } else {
            QCOMPARE(decryptFolderContainer(Job{aes}, cryptKeyText(password), 32, crypt, target, {}),
                     QString());
        }
        QCOMPARE(tree(target), tree(src));

        // The three files have 17, 0 and 1200001 bytes: just over one block, nothing at all, and a
        // long one with an odd end.
        for (const QString &name :
             {QStringLiteral("Bücher/Überweisung 17"), QStringLiteral("leer"),
              QStringLiteral("daten.bin")}) {
            const QString file = dir.filePath(QStringLiteral("datei"));
            const QString out = dir.filePath(QStringLiteral("aus"));
            run = writeWithPython(QStringLiteral("file"), src + QLatin1Char('/') + name, password,
                                  file);
            QVERIFY2(run.exitCode == 0, run.err.constData());
            AES back;
            QCOMPARE(decryptFileContainer(Job{back}, cryptKeyText(password), 32, file, out),
                     QString());
            QVERIFY2(readFile(out) == readFile(src + QLatin1Char('/') + name), qPrintable(name));
            // Removed after each round, so the next comparison cannot succeed on the output of the
            // round before.
            QVERIFY(QFile::remove(out));
        }
    }

    void cancelledRestoreRemovesOnlyWhatItMade()
    {
        QTemporaryDir dir;
        const QString crypt = packedRestoreSource(dir, QStringLiteral("keep.txt"));
        QVERIFY(!crypt.isEmpty());
        // The user chose an existing folder with files of its own.
        const QString target = dir.filePath(QStringLiteral("live"));
        // The target shares the folder "neu" with the container but no file. The restore must take
        // back the "neu/b" it adds there while leaving "neu" and "neu/own", which it did not make.
        QVERIFY(writeFile(target + QStringLiteral("/praxis.db"), "live data"));
        QVERIFY(writeFile(target + QStringLiteral("/neu/own"), "own"));
        const QMap<QString, QByteArray> before = tree(target);
        AES aes;
        // More than two of the large files have gone by at 700000 bytes, so there are complete
        // files to remove as well as the one being written.
        CancelAfter progress(aes, 700000);
        QCOMPARE(decryptFolderContainer(Job{aes, &progress}, containerKey, 32, crypt, target, {}),
                 QString());
        QVERIFY(aes.isCancelled());
        QMap<QString, QByteArray> after = tree(target);
        // Equal trees mean that nothing added remains and nothing of the user's was removed or
        // changed.
        QCOMPARE(after, before);
    }

    // A cancelled restore puts back each file it replaced. When one cannot go back (a folder
    // now lies in its place), its journal stays and with it the folder in the registry: the next
    // start, the way clear, puts it back.
    void rollbackThatCannotPutAFileBackKeepsItsJournal()
    {
        QTemporaryDir dir;
        const QString crypt = packedRestoreSource(dir, QStringLiteral("praxis.db"));
        QVERIFY(!crypt.isEmpty());
        const QString target = dir.filePath(QStringLiteral("live"));
        // "praxis.db" and "a" are also in the container and get replaced; "own" is not and must
        // stay untouched.
        QVERIFY(writeFile(target + QStringLiteral("/praxis.db"), "live data"));
        QVERIFY(writeFile(target + QStringLiteral("/a"), "old a"));
        QVERIFY(writeFile(target + QStringLiteral("/own"), "own"));
        const QMap<QString, QByteArray> before = tree(target);
        const QString registry = dir.filePath(QStringLiteral("pending"));
        setRestoreRegistry(registry);
        // Declared right after the registry is set, so the setting is taken back even when one of
        // the checks below ends the test.
        auto forget = qScopeGuard([] { setRestoreRegistry(QString()); });

        // Once the restored "a" took the place of the old one, a folder takes its place in turn,
        // and the run is cancelled.
        struct Obstruct : Progress
        {
            AES *aes = nullptr;
            QString blocked;
            bool placed = false;
            void begin(const QString &, qint64) override {}
            void setText(const QString &) override {}
            void advance(qint64) override
            {
                // The size tells when the moment has come: the old "a" has 5 bytes, the restored
                // one 300000. As soon as that size is seen, the replacement is in place.
                if (placed || QFileInfo(blocked).size() != 300000)
                    return;
                // The folder in the way is not empty, so neither renaming a file onto it nor
                // removing an empty folder gets it out of the way.
                placed = QFile::remove(blocked) && QDir().mkpath(blocked + QStringLiteral("/im Weg"));
                // Only now is the run cancelled, so that the rollback meets the obstacle.
                aes->cancel();
            }
            void end() override {}
        };
        AES aes;
        Obstruct obstruct;
        obstruct.aes = &aes;
        obstruct.blocked = target + QStringLiteral("/a");
        QCOMPARE(decryptFolderContainer(Job{aes, &obstruct}, containerKey, 32, crypt, target, {}),
                 QString());
        QVERIFY(obstruct.placed);
        // The journal lies inside the target folder, while the registry is a file elsewhere that
        // leads the next start to it. Both have to remain, since one without the other could not
        // bring the file back.
        QVERIFY(QFileInfo::exists(target + QStringLiteral("/.vesk-restore-journal")));
        QVERIFY(QFileInfo::exists(registry));

        // Clears the way, as a user would before starting the program again.
        QVERIFY(QDir(target + QStringLiteral("/a")).removeRecursively());
        const QStringList messages = recoverInterruptedRestores();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains(QStringLiteral("rückgängig")), qPrintable(messages.first()));
        // The old "a" is back with its content, although the first rollback had to leave it.
        QCOMPARE(tree(target), before);
        // Hidden entries are listed too: neither the journal nor a put-aside copy may remain once
        // everything is undone.
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"a", "own", "praxis.db"}));
        // With nothing pending any more, the registry file itself disappears.
        QVERIFY(!QFileInfo::exists(registry));
    }

    // A restore into an existing folder that is killed half-way (no clean-up runs) is taken back
    // at the next start from its journal: the folder is as before, no hidden copies remain. A
    // second program started while the restore still runs leaves it alone.
    void killedRestoreIsUndoneAtTheNextStart()
    {
        QTemporaryDir dir;
        const QString crypt = packedRestoreSource(dir, QStringLiteral("praxis.db"));
        QVERIFY(!crypt.isEmpty());
        const QString target = dir.filePath(QStringLiteral("live"));
        QVERIFY(writeFile(target + QStringLiteral("/praxis.db"), "live data"));
        QVERIFY(writeFile(target + QStringLiteral("/a"), "old a"));
        QVERIFY(writeFile(target + QStringLiteral("/own"), "own"));
        const QMap<QString, QByteArray> before = tree(target);
        const QString registry = dir.filePath(QStringLiteral("pending"));
        // Set before the fork, so that the child records its restore in the same registry that the
        // parent reads later.
        setRestoreRegistry(registry);

        // The kill: a child process, held in the middle of the restore, ended without any
        // clean-up.
        struct Hold : Progress
        {
            qint64 after = 0;
            qint64 done = 0;
            int told = -1;
            void begin(const QString &, qint64) override {}
            void setText(const QString &) override {}
            void advance(qint64 bytes) override
            {
                done += bytes;
                // Reports to the parent by one byte in the pipe and then does not return. The
                // restore is held at this point with its files open and its journal written.
                if (done >= after) {
                    (void)!::write(told, "x", 1);
                    // pause() returns after a handled signal, hence the loop around it.
                    for (;;)
                        ::pause();
                }
            }
            void end() override {}
        };
        int pipeEnds[2];
        QCOMPARE(::pipe(pipeEnds), 0);
        const pid_t child = ::fork();
        // The child does nothing but the restore and leaves through _exit, so it neither runs on
        // into the remaining tests nor executes the destructors of the parent's objects, such as
        // the one that deletes the temporary directory.
        if (child == 0) {
            AES aes;
            Hold hold;
            hold.after = 700000;
            hold.told = pipeEnds[1];
            decryptFolderContainer(Job{aes, &hold}, containerKey, 32, crypt, target, {});
            ::_exit(3);
        }
        // Ends the child when a check fails before the deliberate kill below. Otherwise it would
        // go on waiting in its loop after the test is over.
        struct Reap
        {
            pid_t pid;
            ~Reap()
            {
                // The test for a positive pid matters: after a failed fork the value is -1, and
                // kill(-1) would signal every process the user may signal, while 0 would hit the
                // own process group.
                if (pid > 0 && ::kill(pid, SIGKILL) == 0)
                    ::waitpid(pid, nullptr, 0);
            }
        } reap{child};
        char held = 0;
        // Blocks until the child has written its byte, so from here on the restore is known to
        // stand at its holding point. No waiting time has to be guessed.
        QCOMPARE(::read(pipeEnds[0], &held, 1), ssize_t(1));
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        const QMap<QString, QByteArray> during = tree(target);
        // Makes sure the child had already changed the folder; otherwise there would be nothing to
        // undo and the rest would prove nothing.
        QVERIFY(during != before);
        // The child is alive, so its entry belongs to a running restore: no message, and the
        // comparison below shows that no file was touched.
        QCOMPARE(recoverInterruptedRestores(), QStringList());
        QCOMPARE(tree(target), during);
        // SIGKILL cannot be caught, so none of the child's own clean-up can run.
        QCOMPARE(::kill(child, SIGKILL), 0);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // The child has been collected and its pid may be given to another process, so the
        // destructor must not signal it any more.
        reap.pid = 0;
        // Confirms that the signal ended the child. Had it left through _exit, the restore would
        // have finished and the case would be another one.
        QVERIFY(WIFSIGNALED(status));
        QVERIFY(QFileInfo::exists(registry));
        // The next start without the folder's medium: nothing to take back yet, the entry stays
        // and is named; the start after, with the medium back, takes it back.
        const QString away = dir.filePath(QStringLiteral("medium-aus"));
        // Renaming the folder stands for a medium that is not connected: the path in the registry
        // leads nowhere for the moment.
        QVERIFY(QDir().rename(target, away));
        const QStringList absent = recoverInterruptedRestores();
        QCOMPARE(absent.size(), 1);
        QVERIFY2(absent.first().contains(target)
                     && absent.first().contains(QStringLiteral("nicht erreichbar")),
                 qPrintable(absent.first()));
        // Dropping the entry here would lose the way to the journal for good, although the folder
        // comes back later.
        QVERIFY(QFileInfo::exists(registry));
        QVERIFY(QDir().rename(away, target));
        // Third call in this test: the first left the running restore alone, the second did not
        // find the folder, this one undoes the restore.
        const QStringList messages = recoverInterruptedRestores();
        setRestoreRegistry(QString());
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains(QStringLiteral("rückgängig")), qPrintable(messages.first()));
        // The replaced files are back and the new ones gone, done by a process that did not run
        // the restore and has only the journal to go by.
        QCOMPARE(tree(target), before);
        // No hidden copies or journal left either.
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"a", "own", "praxis.db"}));
        QVERIFY(!QFileInfo::exists(registry));
    }

    // While a reading writes its folder, another reading into that folder, one inside it or one
    // that holds it (also by another name) is refused before it writes; a folder beside it may be
    // written, also one whose name begins with the same letters. The folder is free once the
    // reading has ended.
    void aFolderBeingWrittenIsRefusedToAnotherReading()
    {
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        QVERIFY(writeFile(src + QStringLiteral("/a"), randomBytes(5000, 21)));
        QVERIFY(writeFile(src + QStringLiteral("/sub/b"), "b"));
        const QString crypt = dir.filePath(QStringLiteral("c"));
        QCOMPARE(packFolder(src, crypt), QString());
        const QString target = dir.filePath(QStringLiteral("ziel"));
        QVERIFY(QDir().mkpath(target));
        // A second name for the same folder, so that a comparison of the paths as text would not
        // notice the conflict.
        QVERIFY(QFile::link(target, dir.filePath(QStringLiteral("verweis"))));
        // The flag tells whether the reading may go ahead. "ziel2" begins with the same letters as
        // "ziel" but is a folder beside it, so comparing beginnings without regard to the
        // separator would wrongly refuse it.
        const QList<QPair<QString, bool>> cases = {
            {target, false},
            {target + QStringLiteral("/"), false},
            {target + QStringLiteral("/sub"), false},
            {target + QStringLiteral("/neu"), false},
            {dir.path(), false},
            {dir.filePath(QStringLiteral("verweis")), false},
            {dir.filePath(QStringLiteral("ziel2")), true},
            {dir.filePath(QStringLiteral("anders")), true},
        };
        struct DuringTheReading : Progress
        {
            std::function<void()> once;
            void begin(const QString &, qint64) override
            {
                // The function is taken out and cleared before it runs, so it runs once even if
                // begin() is called again.
                if (once)
                    std::exchange(once, nullptr)();
            }
            void setText(const QString &) override {}
            void advance(qint64) override {}
            void end() override {}
        } progress;
        QStringList wrong;
        // Runs inside begin() of the outer reading, which by then must have claimed its folder.
        // Failures are collected in `wrong` because QCOMPARE in here would leave just the lambda
        // and not the test.
        progress.once = [&] {
            for (const auto &c : cases) {
                AES other;
                const QString error
                    = decryptFolderContainer(Job{other}, containerKey, 32, crypt, c.first, {});
                // A mismatch goes both ways: a reading that should have been refused but went
                // through, or one that was refused although its folder is free.
                if (error.isEmpty() != c.second)
                    wrong << c.first + QStringLiteral(": ") + error;
                else if (!c.second && !error.contains(QFileInfo(target).canonicalFilePath()))
                    wrong << c.first + QStringLiteral(" names not the busy folder: ") + error;
            }
        };
        AES aes;
        QCOMPARE(decryptFolderContainer(Job{aes, &progress}, containerKey, 32, crypt, target, {}),
                 QString());
        // Lists every case that went wrong with its path and message, instead of stopping at the
        // first.
        QCOMPARE(wrong, QStringList());
        QCOMPARE(tree(target), tree(src));
        // A refusal has to come before anything is created. This folder did not exist and is in
        // neither tree, so a trace of it could come only from the refused reading.
        QVERIFY(!QFileInfo::exists(target + QStringLiteral("/neu")));
        // The same folder was refused while the outer reading ran; now that it has ended, the
        // claim is gone.
        QCOMPARE(unpackFolder(crypt, target + QStringLiteral("/sub")), QString());
        QCOMPARE(tree(target + QStringLiteral("/sub")).value(QStringLiteral("a")),
                 tree(src).value(QStringLiteral("a")));
    }

    // A restore into a folder that already holds some of the files: when it stops before the end
    // (cancel, cut or hostile file) the files it replaced come back as they were; when it ends,
    // nothing but the restored files is left.
    void replacedFilesComeBackWhenTheRestoreStops_data()
    {
        // The kinds are 0 for a cancel, 1 for a cut container, 2 for a bad record after the same
        // name twice, and 3 for the same name twice with a proper end.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("error");
        // The content of keep.txt afterwards: "live" whenever the restore stopped, and "zwei", the
        // later of the two records, when it went through.
        QTest::addColumn<QByteArray>("keepAfter");
        QTest::newRow("cancel") << 0 << QString() << QByteArray("live");
        QTest::newRow("cut") << 1 << textDamaged() << QByteArray("live");
        QTest::newRow("same name twice, then hostile")
            << 2 << textUnexpectedStructure() << QByteArray("live");
        QTest::newRow("same name twice, complete") << 3 << QString() << QByteArray("zwei");
    }
    void replacedFilesComeBackWhenTheRestoreStops()
    {
        QFETCH(int, kind);
        QFETCH(QString, error);
        QFETCH(QByteArray, keepAfter);
        QTemporaryDir dir;
        const QString crypt = dir.filePath(QStringLiteral("c"));
        const QString target = dir.filePath(QStringLiteral("live"));
        QVERIFY(writeFile(target + QStringLiteral("/keep.txt"), "live"));
        QVERIFY(writeFile(target + QStringLiteral("/own"), "own"));
        QMap<QString, QByteArray> want = tree(target);
        HandMade c;
        // Used by kinds 1 to 3. For kind 0 the container comes from packFolder and this one is
        // never saved.
        c.enter("root");
        if (kind == 0) {
            const QString src = dir.filePath(QStringLiteral("src"));
            QVERIFY(writeFile(src + QStringLiteral("/keep.txt"), "aus dem Backup"));
            // 600000 bytes against a cancel at 100000, so the restore is stopped inside this file.
            QVERIFY(writeFile(src + QStringLiteral("/z"), randomBytes(600000, 15)));
            QCOMPARE(packFolder(src, crypt), QString());
        } else if (kind == 1) {
            c.file("keep.txt", "aus dem Backup").file("z", randomBytes(5000, 16)).leave();
            QVERIFY(c.save(crypt));
            // The closing record takes just a few bytes, so cutting 100 reaches into the payload
            // of z. keep.txt has been replaced by then.
            QVERIFY(writeFile(crypt, readFile(crypt).chopped(100)));
        } else {
            // The second record replaces a file that the restore itself has made. If that copy
            // were put aside as the original, a rollback would bring back "eins" instead of
            // "live".
            c.file("keep.txt", "eins").file("keep.txt", "zwei");
            if (kind == 2)
                c.file("..", "evil");
            c.leave();
            QVERIFY(c.save(crypt));
        }
        AES aes;
        // The containers of the other kinds hold a few thousand bytes at most, so a limit of 2^30
        // is never reached and one progress object serves all rows.
        CancelAfter progress(aes, kind == 0 ? 100000 : 1 << 30);
        QCOMPARE(decryptFolderContainer(Job{aes, &progress}, containerKey, 32, crypt, target, {}),
                 error);
        // The returned text is empty for the cancel and for the complete restore alike; this is
        // what tells the two apart.
        QCOMPARE(aes.isCancelled(), kind == 0);
        want[QStringLiteral("keep.txt")] = keepAfter;
        // Compares the whole folder, so a left-over z, a put-aside copy or a change to "own" would
        // be noticed as well.
        QCOMPARE(tree(target), want);
    }
};

// The .moc file included after this holds the meta-object code QtTest needs to find the slots; it
// has to be included here because the Q_OBJECT class is defined in a .cpp file and not in a
// header.
VESK_TEST(TestContainers)
#include "tst_containers.moc"
