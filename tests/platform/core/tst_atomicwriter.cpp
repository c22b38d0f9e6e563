// The one writer of whole files: a full disk, a write-protected file, a folder in the way, a link
// and a missing folder leave the old file whole and name the file; the verified copy and move; and
// no source of the suite writes a file past it.
#include "atomicwriter.h"
#include "filesizelimit.h"
#include "testregistry.h"
#include "testsupport.h"
#include "textcoding.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <sys/stat.h>

namespace {

// The ways a file is written through the writer, each returning success and the error text.
enum class Way { Whole, Stream, Chunks, TextCoding, Secret };

bool writeBy(Way way, const QString &path, const QByteArray &content, QString *error)
{
    switch (way) {
    case Way::Whole:
        return Platform::writeFileAtomically(path, content, error);
    case Way::Secret:
        return Platform::writeFileAtomically(path, content, error,
                                             Platform::AtomicWriter::Access::OwnerOnly);
    case Way::TextCoding:
        return TextCoding::writeAtomically(path, content, error);
    case Way::Stream: {
        // A stream ignores what its device says; the writer does not.
        Platform::AtomicWriter writer(path);
        if (!writer.open()) {
            *error = writer.errorString();
            return false;
        }
        QTextStream stream(&writer.device());
        stream << QString::fromLatin1(content);
        stream.flush();
        const bool ok = writer.commit();
        *error = writer.errorString();
        return ok;
    }
    case Way::Chunks: {
        Platform::AtomicWriter writer(path);
        bool ok = writer.open();
        for (int at = 0; ok && at < content.size(); at += 1000)
            ok = writer.write(content.mid(at, 1000));
        // commit() after a failed write still fails, and says why.
        ok = writer.commit() && ok;
        *error = writer.errorString();
        return ok;
    }
    }
    return false;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

class TestAtomicWriter : public QObject
{
    Q_OBJECT

private slots:
    void fullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<int>("size");
        // Under and over the 16 KB a buffered device keeps until its final flush.
        for (int size : {3000, 40000}) {
            QTest::addRow("whole %d", size) << int(Way::Whole) << size;
            QTest::addRow("stream %d", size) << int(Way::Stream) << size;
            QTest::addRow("chunks %d", size) << int(Way::Chunks) << size;
            QTest::addRow("text coding %d", size) << int(Way::TextCoding) << size;
            QTest::addRow("secret %d", size) << int(Way::Secret) << size;
        }
    }
    void fullDiskKeepsTheOldFile()
    {
        QFETCH(int, way);
        QFETCH(int, size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vesk.ini"));
        const QByteArray old = "[XML-Dateien]\r\nPrefix = Praxis\r\n";
        QVERIFY(TestSupport::writeFile(path, old));
        const QByteArray content(size, 'n');
        QString error;
        bool written = true;
        {
            const TestSupport::FileSizeLimit full(rlim_t(size / 2));
            QVERIFY(full.isSet());
            written = writeBy(Way(way), path, content, &error);
        }
        QVERIFY(!written);
        QCOMPARE(TestSupport::readFile(path), old);
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("vesk.ini")});
        QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("grösser als erlaubt")), qPrintable(error));

        // With room again the same write goes through.
        QVERIFY(writeBy(Way(way), path, content, &error));
        QCOMPARE(TestSupport::readFile(path), content);
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("vesk.ini")});
    }

    // What is in the way of a write: the old state stays and the reason is named.
    void refusedTargets_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("reason");
        QTest::newRow("write-protected file") << "readonly" << "schreibgeschützt";
        QTest::newRow("folder of the name") << "folder" << "Ordner";
        QTest::newRow("missing folder") << "missing" << "Ordner existiert nicht";
        QTest::newRow("no file name") << "empty" << "Kein Dateiname";
    }
    void refusedTargets()
    {
        QFETCH(QString, setup);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("pkonto"));
        if (setup == QLatin1String("readonly")) {
            QVERIFY(TestSupport::writeFile(path, "alt"));
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        } else if (setup == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (setup == QLatin1String("missing")) {
            path = dir.filePath(QStringLiteral("fehlt/pkonto"));
        } else {
            path.clear();
        }
        QString error;
        QVERIFY(!Platform::writeFileAtomically(path, "neu", &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        if (setup == QLatin1String("readonly")) {
            QCOMPARE(TestSupport::readFile(path), QByteArray("alt"));
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        }
        if (setup == QLatin1String("folder"))
            QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(filesIn(dir.path()), setup == QLatin1String("readonly")
                                          ? QStringList{QStringLiteral("pkonto")}
                                          : QStringList());
    }

    // A link stays a link: the file it names is written. A replaced file keeps its permissions;
    // a secret one is its owner's only.
    void linksAndPermissions()
    {
        QTemporaryDir dir;
        const QString real = dir.filePath(QStringLiteral("shared/vesk.ini"));
        QVERIFY(TestSupport::writeFile(real, "alt"));
        const QString link = dir.filePath(QStringLiteral("vesk.ini"));
        QVERIFY(QFile::link(real, link));
        QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QVERIFY(Platform::writeFileAtomically(link, "neu"));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(TestSupport::readFile(real), QByteArray("neu"));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(real).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0640);

        const QString secret = dir.filePath(QStringLiteral("pwd"));
        QVERIFY(TestSupport::writeFile(secret, "alt"));
        QVERIFY(QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        QVERIFY(Platform::writeFileAtomically(secret, "neu", nullptr,
                                              Platform::AtomicWriter::Access::OwnerOnly));
        QCOMPARE(::stat(QFile::encodeName(secret).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
    }

    // An abandoned writer leaves nothing behind; the target is untouched until commit().
    void cancelLeavesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("billopt"));
        QVERIFY(TestSupport::writeFile(path, "alt"));
        {
            Platform::AtomicWriter writer(path);
            QVERIFY(writer.open());
            QVERIFY(writer.write("neu"));
            QCOMPARE(TestSupport::readFile(path), QByteArray("alt"));
        }
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("billopt")});
        QCOMPARE(TestSupport::readFile(path), QByteArray("alt"));
        // Never opened: commit() fails and says so.
        Platform::AtomicWriter unopened(path);
        QVERIFY(!unopened.commit());
        QVERIFY(!unopened.errorString().isEmpty());
    }

    // A move writes and reads back the copy before it removes the source: on a full disk the
    // source stays and an archived file of the name stays whole.
    void verifiedMove_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::addColumn<bool>("full");
        QTest::newRow("new target") << false << false;
        QTest::newRow("replaced target") << true << false;
        QTest::newRow("new target, full disk") << false << true;
        QTest::newRow("replaced target, full disk") << true << true;
    }
    void verifiedMove()
    {
        QFETCH(bool, targetExists);
        QFETCH(bool, full);
        QTemporaryDir dir;
        const QString from = dir.filePath(QStringLiteral("transmitted/r1_ID7.xml"));
        const QString to = dir.filePath(QStringLiteral("archive/r1_ID7.xml"));
        const QByteArray sent(5000, 'x');
        QVERIFY(TestSupport::writeFile(from, sent));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("archive"))));
        if (targetExists)
            QVERIFY(TestSupport::writeFile(to, "archiviert"));
        QString error;
        bool moved = false;
        {
            const TestSupport::FileSizeLimit limit(full ? 1000 : RLIM_INFINITY);
            moved = Platform::moveFileVerified(from, to, &error);
        }
        QCOMPARE(moved, !full);
        if (full) {
            QCOMPARE(TestSupport::readFile(from), sent);
            QCOMPARE(QFileInfo::exists(to), targetExists);
            if (targetExists)
                QCOMPARE(TestSupport::readFile(to), QByteArray("archiviert"));
            QVERIFY2(error.contains(QDir::toNativeSeparators(to)), qPrintable(error));
        } else {
            QVERIFY(!QFileInfo::exists(from));
            QCOMPARE(TestSupport::readFile(to), sent);
        }
        QCOMPARE(filesIn(dir.filePath(QStringLiteral("archive"))),
                 QFileInfo::exists(to) ? QStringList{QStringLiteral("r1_ID7.xml")} : QStringList());

        // A source that cannot be read is named and nothing is made.
        QVERIFY(!Platform::copyFileVerified(dir.filePath(QStringLiteral("fehlt.xml")),
                                            dir.filePath(QStringLiteral("neu.xml")), &error));
        QVERIFY(error.contains(QStringLiteral("fehlt.xml")));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("neu.xml"))));
    }

    // Every file of the suite is written through the one writer: a QSaveFile commits a file
    // whose last buffered bytes never reached the disk.
    void noOtherWriterInTheSources()
    {
        const QString self = QFileInfo(QStringLiteral(__FILE__)).fileName();
        QStringList found;
        for (const char *folder : {"platform", "vesk", "vesk_transfer", "vesk_validator",
                                   "vesk_card", "vesk_print", "tests", "fuzz"}) {
            QDirIterator it(TestSupport::sourceDir() + QLatin1Char('/') + QLatin1String(folder),
                            {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (QFileInfo(path).fileName() == self)
                    continue;
                if (TestSupport::readFile(path).contains("QSaveFile"))
                    found << path.mid(TestSupport::sourceDir().size() + 1);
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // Nor does a printer write a file straight into its target (a full stick would leave a cut
    // PDF): only Platform::FilePrint names the printer's file, and every window that runs a print
    // dialog (which offers "print to file") puts what it printed in place through it.
    void noPrintingStraightIntoAFile()
    {
        // Dialogs whose printer paints nothing here: the slip printer's choice, and the invoices
        // that go through PPdfView's printing.
        const QStringList elsewhere{QStringLiteral("vesk/printing/widgets/invoicedirectprint.cpp"),
                                    QStringLiteral("vesk/printing/widgets/chooseexportfolder.cpp")};
        const QRegularExpression dialog(QStringLiteral("QPrintDialog [A-Za-z]+\\("));
        QStringList found;
        for (const char *folder : {"platform", "vesk", "vesk_transfer", "vesk_validator", "vesk_card", "vesk_print"}) {
            QDirIterator it(TestSupport::sourceDir() + QLatin1Char('/') + QLatin1String(folder),
                            {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                const QString name = path.mid(TestSupport::sourceDir().size() + 1);
                const QString text = QString::fromUtf8(TestSupport::readFile(path));
                if (text.contains(QLatin1String("setOutputFileName"))
                    && !name.startsWith(QLatin1String("platform/print/")))
                    found << name + QStringLiteral(": setOutputFileName");
                if (text.contains(dialog) && !text.contains(QLatin1String("Platform::FilePrint"))
                    && !elsewhere.contains(name))
                    found << name + QStringLiteral(": print dialog without FilePrint");
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

VESK_TEST(TestAtomicWriter)
#include "tst_atomicwriter.moc"
