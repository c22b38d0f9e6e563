// DATA::readTextFile: byte-order marks, the 8-bit code page default, forced UTF-8, short files, and
// the reporting reader's refusal of damaged files.
#include "testregistry.h"
#include "textfile.h"

#include <QTemporaryDir>
#include <QtTest>

// Writes byte strings to files in a temporary directory, reads them back through both forms of
// readTextFile and checks the text, the error and the detected encoding. The short form returns
// just the text, empty for a path it cannot read; the reporting form returns success or failure,
// fills text and error and can hand out the encoding. That encoding goes on to TextCoding, so that
// reading and encoding again can be compared with the file byte for byte. Small fixtures come from
// write(), while the tests of the size, line and cell bounds build their own large files and
// remove them at the end.
class TestTextFile : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Each call makes a new file, f1.txt, f2.txt and so on, so no data row sees the bytes of an
    // earlier one. The file is closed when f goes out of scope, before the caller reads it.
    QString write(const QByteArray &bytes)
    {
        static int n = 0;
        const QString name = dir.filePath(QStringLiteral("f%1.txt").arg(++n));
        QFile f(name);
        // QVERIFY returns without a value and cannot be used in a function that returns a QString,
        // so a failed write ends the run here.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write fixture");
        return name;
    }

private slots:
    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("forceUtf8");
        QTest::addColumn<QString>("expected");

        const QString ae = QString::fromUtf8("\xc3\xa4"); // ä
        // The literal is split before the a, which would otherwise be read as another digit of the
        // hex escape.
        QTest::newRow("utf-8 mark") << QByteArray("\xef\xbb\xbf"
                                                  "a\xc3\xa4")
                                    << false << QString("a" + ae);
        // Fixtures with null bytes give their length, since QByteArray would otherwise end at the
        // first null.
        QTest::newRow("utf-16le mark") << QByteArray("\xff\xfe"
                                                     "A\0\xe4\0",
                                                     6)
                                       << false << QString("A" + ae);
        QTest::newRow("utf-16be mark")
            << QByteArray("\xfe\xff\0A\0\xe4", 6) << false << QString("A" + ae);
        // This mark begins with FF FE, the whole UTF-16LE mark, so the longer one has to win:
        // taken as UTF-16, the file would read as U+0000, A, U+0000.
        QTest::newRow("utf-32le mark") << QByteArray("\xff\xfe\0\0"
                                                     "A\0\0\0",
                                                     8)
                                       << false << QStringLiteral("A");
        QTest::newRow("utf-32be mark")
            << QByteArray("\0\0\xfe\xff\0\0\0A", 8) << false << QStringLiteral("A");
        QTest::newRow("utf-16le mark alone") << QByteArray("\xff\xfe") << false << QString();
        QTest::newRow("empty file") << QByteArray() << false << QString();
        // Without a mark, bytes beyond ASCII that are valid UTF-8 are UTF-8 ("Società" must not
        // become "SocietÃ" and a no-break space); any other text is the 8-bit page.
        QTest::newRow("no mark: valid utf-8")
            << QByteArray("Societ\xc3\xa0") << false << QString::fromUtf8("Societ\xc3\xa0");
        // E4 would open a three-byte UTF-8 character, but C3 cannot continue it, so the whole text
        // falls back to the 8-bit page.
        QTest::newRow("no mark: latin-1")
            << QByteArray("a\xe4\xc3") << false << QString::fromLatin1("a\xe4\xc3");
        // The 8-bit code page of the saved files: its punctuation, and bytes it leaves unassigned
        // as they are.
        QTest::newRow("no mark: windows-1252")
            << QByteArray("\x80 \x96\x92\x81") << false
            << QString::fromUtf8("\xe2\x82\xac \xe2\x80\x93\xe2\x80\x99\xc2\x81");
        QTest::newRow("no mark, forced utf-8")
            << QByteArray("a\xc3\xa4") << true << QString("a" + ae);
        QTest::newRow("mark beats forced utf-8") << QByteArray("\xff\xfe"
                                                               "A\0",
                                                               4)
                                                 << true << QStringLiteral("A");
        QTest::newRow("line ends kept")
            << QByteArray("a\r\nb\rc\n") << false << QStringLiteral("a\r\nb\rc\n");
        // Short files: the missing bytes never complete a mark.
        QTest::newRow("one byte") << QByteArray("\xff") << false << QStringLiteral("\u00ff");
        // The short form passes null characters on as they are; the reporting form refuses a text
        // that holds them.
        QTest::newRow("half a utf-32be mark")
            << QByteArray("\0\0\xfe", 3) << false << QString::fromLatin1("\0\0\xfe", 3);
        QTest::newRow("utf-8 mark alone") << QByteArray("\xef\xbb\xbf") << false << QString();
    }

    void encodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, forceUtf8);
        QFETCH(QString, expected);
        QCOMPARE(DATA::readTextFile(write(bytes), forceUtf8), expected);
    }

    // The reporting reader refuses a text that is not the whole file.
    void damagedFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("forceUtf8");
        QTest::addColumn<QString>("reason");

        // The cut shows only because the mark settles on UTF-8: without it, a lone C3 at the end
        // would make the text an 8-bit one.
        QTest::newRow("utf-8 cut inside a character") << QByteArray("\xef\xbb\xbf"
                                                                    "a\xc3")
                                                      << false << "abgeschnitten";
        // After the two bytes of the mark and the two of A, a single byte is left over.
        QTest::newRow("utf-16 odd length") << QByteArray("\xff\xfe"
                                                         "A\0B",
                                                         5)
                                           << false << "abgeschnitten";
        QTest::newRow("latin-1 bytes forced to utf-8")
            << QByteArray("M\xfcller\n") << true << "Zeile 1";
        // These bytes are valid UTF-8 as well, so only the null characters give the wrong encoding
        // away.
        QTest::newRow("utf-16 without mark") << QByteArray("A\0B\0", 4) << false << "Null-Zeichen";
        // A surrogate is half of a UTF-16 pair, no character: a save would write U+FFFD for it.
        QTest::newRow("utf-32le surrogate")
            << QByteArray("\xff\xfe\0\0" "A\0\0\0" "\n\0\0\0" "\0\xd8\0\0", 16) << false
            << "Ab Zeile 2";
        QTest::newRow("utf-32be surrogate")
            << QByteArray("\0\0\xfe\xff" "\0\0\xdc\0" "\0\0\0A", 12) << false << "Ab Zeile 1";
        // 00 11 00 00 is 0x110000, one past the last code point.
        QTest::newRow("utf-32be past U+10FFFF")
            << QByteArray("\0\0\xfe\xff" "\0\x11\0\0", 8) << false << "Ab Zeile 1";
    }

    void damagedFilesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, forceUtf8);
        QFETCH(QString, reason);
        QString text;
        QString error;
        QVERIFY(!DATA::readTextFile(write(bytes), forceUtf8, &text, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    // The encoding a file was read in, for its save.
    void handsOutTheEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("forceUtf8");
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<bool>("bom");
        // ASCII bytes do not point to UTF-8, so the file is handed out like an 8-bit one, with no
        // codec name; only forceUtf8 makes the same bytes UTF-8.
        QTest::newRow("ascii") << QByteArray("abc") << false << QByteArray() << false;
        QTest::newRow("8-bit") << QByteArray("M\xfcller") << false << QByteArray() << false;
        QTest::newRow("utf-8") << QByteArray("M\xc3\xbcller") << false << QByteArray("UTF-8")
                               << false;
        QTest::newRow("utf-8 mark") << QByteArray("\xef\xbb\xbf" "abc") << false
                                    << QByteArray("UTF-8") << true;
        QTest::newRow("forced") << QByteArray("abc") << true << QByteArray("UTF-8") << false;
        QTest::newRow("utf-16le mark") << QByteArray("\xff\xfe" "A\0", 4) << false
                                       << QByteArray("UTF-16LE") << true;
    }

    void handsOutTheEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, forceUtf8);
        QFETCH(QByteArray, codec);
        QFETCH(bool, bom);
        QString text;
        QString error;
        TextCoding::Encoding encoding;
        QVERIFY(DATA::readTextFile(write(bytes), forceUtf8, &text, &error, &encoding));
        QCOMPARE(encoding.codec, codec);
        QCOMPARE(encoding.bom, bom);
    }

    // What was read, saved in the encoding it was read in, is the file again: characters beyond
    // U+FFFF (a pair in UTF-16) included.
    void savesWhatItRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("8-bit") << QByteArray("M\xfcller \x80 \x81\r\n");
        QTest::newRow("utf-8") << QByteArray("M\xc3\xbcller \xf0\x9f\x98\x80\n");
        // Only the first mark may be taken off. The second belongs to the text as U+FEFF; if it
        // were dropped too, the save would come out three bytes short.
        QTest::newRow("utf-8 mark twice") << QByteArray("\xef\xbb\xbf\xef\xbb\xbf" "a");
        QTest::newRow("utf-16le") << QByteArray("\xff\xfe" "A\0\x3d\xd8\x00\xde", 8);
        // 00 F6 01 00 is U+1F600, which a QString holds as the pair D83D DE00; the encoder has to
        // join the two again into one four-byte unit.
        QTest::newRow("utf-32le") << QByteArray("\xff\xfe\0\0" "\0\xf6\x01\0" "A\0\0\0", 12);
        QTest::newRow("utf-32be") << QByteArray("\0\0\xfe\xff" "\0\x01\xf6\0" "\0\x10\xff\xff", 12);
    }

    void savesWhatItRead()
    {
        QFETCH(QByteArray, bytes);
        QString text;
        QString error;
        TextCoding::Encoding encoding;
        QVERIFY2(DATA::readTextFile(write(bytes), false, &text, &error, &encoding),
                 qPrintable(error));
        // Comparing bytes rather than decoded text also shows a lost mark or a changed line end.
        QCOMPARE(TextCoding::encode(text, encoding).toHex(), bytes.toHex());
    }

    // Half of a UTF-16 pair (a UTF-16 file may hold one) is no character of UTF-8 or UTF-32: the
    // save names it instead of writing "?", U+FFFD or nothing in its place. UTF-16 keeps it.
    void loneSurrogateIsNamedWhereItCannotBeWritten_data()
    {
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("writable");
        // One text has a high half followed by an ordinary character, the other a low half as its
        // very last character with no high half before it: a scan has to catch both kinds and look
        // at the end of the text too.
        const QString inside = QStringLiteral("a\nb") + QChar(0xD83D) + QStringLiteral("c");
        const QString last = QStringLiteral("a\nb") + QChar(0xDE00);
        // Not even UTF-16 writes half a pair: no reader would take those bytes back.
        for (const char *codec : {"UTF-8", "UTF-32LE", "UTF-32BE", "UTF-16LE", "UTF-16BE"}) {
            QTest::addRow("%s, inside", codec) << QByteArray(codec) << inside << false;
            QTest::addRow("%s, at the end", codec) << QByteArray(codec) << last << false;
        }
        QTest::newRow("UTF-8, a pair") << QByteArray("UTF-8")
                                       << QString::fromUtf8("a\xf0\x9f\x98\x80") << true;
    }

    void loneSurrogateIsNamedWhereItCannotBeWritten()
    {
        QFETCH(QByteArray, codec);
        QFETCH(QString, text);
        QFETCH(bool, writable);
        // The mark must not change the verdict. For the writable text it must also be gone after
        // the trip back, since the decoded text has to equal the original.
        for (bool bom : {false, true}) {
            const TextCoding::Encoding encoding{codec, bom};
            const QString missing = TextCoding::missingMessage(text, encoding);
            if (writable) {
                QCOMPARE(missing, QString());
                QString back;
                QString error;
                QVERIFY2(TextCoding::decode(TextCoding::encode(text, encoding), encoding, &back,
                                            &error),
                         qPrintable(error));
                QCOMPARE(back, text);
            } else {
                // Both texts have one line feed before the half pair, so lines are counted from 1.
                QVERIFY2(missing.contains(QStringLiteral("in Zeile 2")), qPrintable(missing));
                QVERIFY2(missing.startsWith(QStringLiteral("Das Zeichen (U+D83D)"))
                             || missing.startsWith(QStringLiteral("Das Zeichen (U+DE00)")),
                         qPrintable(missing));
            }
        }
    }

    void reportingReaderAgreesOnWholeFiles()
    {
        const QString name = write(QByteArray("\xff\xfe"
                                              "A\0\xe4\0",
                                              6));
        QString text;
        QString error;
        QVERIFY(DATA::readTextFile(name, false, &text, &error));
        QCOMPARE(text, DATA::readTextFile(name, false));
        // text still holds the characters of the read before, so the next check shows that a
        // failed read clears it.
        QVERIFY(!DATA::readTextFile(dir.filePath("none.txt"), false, &text, &error));
        QCOMPARE(text, QString());
        QVERIFY(error.contains(QStringLiteral("gibt es nicht")));
    }

    // A file above the bound is refused for its size before it is read (a sparse file: its
    // bytes need not exist on disk); one at the bound is read.
    void largeFilesAreRefusedForTheirSize_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("read");
        QTest::newRow("at the bound") << DATA::kTextFileMaxBytes << true;
        QTest::newRow("1.2 GB") << qint64(1200) * 1024 * 1024 << false;
        // This size is beyond the int range: cut to 32 bits it would turn negative and pass as
        // small. The factor is widened to qint64 before multiplying for the same reason.
        QTest::newRow("2.5 GB") << qint64(2500) * 1024 * 1024 << false;
    }

    void largeFilesAreRefusedForTheirSize()
    {
        QFETCH(qint64, size);
        QFETCH(bool, read);
        const QString name = dir.filePath(QStringLiteral("large.txt"));
        {
            // The block closes the file, and so writes out its buffer, before the reader opens it.
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QVERIFY(file.write("N\n1\n") == 4);
            QVERIFY(file.resize(size));
        }
        QString text;
        QString error;
        if (read) {
            // At the bound only the size check is asked, and an empty message means accepted. The
            // file is not read here: resize fills it up with null bytes, which the reporting
            // reader refuses whatever the size.
            QCOMPARE(DATA::textFileTooLarge(size), QString());
        } else {
            QVERIFY(!DATA::readTextFile(name, false, &text, &error));
            QVERIFY(error.startsWith(QStringLiteral("Die Datei ist zu gross (")));
            QVERIFY(error.endsWith(QStringLiteral("es werden Dateien bis 256 MB gelesen.")));
            QCOMPARE(text, QString());
        }
        // The rows share one file name. After a failed check this line is not reached, and
        // Truncate lets the next row start afresh.
        QFile::remove(name);
    }

    // A file of short lines within the byte bound: its rows would take many times its size.
    void filesOfTooManyLinesAreRefused_data()
    {
        QTest::addColumn<qint64>("lines");
        QTest::addColumn<bool>("read");
        QTest::newRow("at the bound") << DATA::kTextFileMaxLines << true;
        QTest::newRow("one line more") << DATA::kTextFileMaxLines + 1 << false;
    }
    void filesOfTooManyLinesAreRefused()
    {
        QFETCH(qint64, lines);
        QFETCH(bool, read);
        const QString name = dir.filePath(QStringLiteral("lines.txt"));
        {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QByteArray bytes;
            bytes.reserve(int(lines * 2));
            for (qint64 i = 0; i < lines; ++i)
                bytes += "a\n";
            QVERIFY(file.write(bytes) == bytes.size());
        }
        QString text;
        QString error;
        // Every line ends in a line feed, and the message has to name exactly that many lines: the
        // empty rest after the last line feed is not counted as one.
        QCOMPARE(DATA::readTextFile(name, false, &text, &error), read);
        if (!read)
            QCOMPARE(error, QStringLiteral("Die Datei hat zu viele Zeilen (%1); es werden Dateien "
                                           "bis %2 Zeilen gelesen.")
                                .arg(lines)
                                .arg(DATA::kTextFileMaxLines));
        QFile::remove(name);
    }

    // A few lines of many empty cells within the byte bound: the cells would take gigabytes.
    void filesOfTooManyCellsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("separator");
        QTest::addColumn<qint64>("cells");
        QTest::addColumn<bool>("read");
        QTest::newRow("tabs at the bound") << QByteArray("\t") << DATA::kTextFileMaxCells << true;
        QTest::newRow("one tab more") << QByteArray("\t") << DATA::kTextFileMaxCells + 1 << false;
        // Semicolons count towards the bound just as tabs do.
        QTest::newRow("one semicolon more")
            << QByteArray(";") << DATA::kTextFileMaxCells + 1 << false;
    }
    void filesOfTooManyCellsAreRefused()
    {
        QFETCH(QByteArray, separator);
        QFETCH(qint64, cells);
        QFETCH(bool, read);
        const QString name = dir.filePath(QStringLiteral("cells.txt"));
        {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Two lines, the separators split between them.
            const qint64 separators = cells - 2;
            // A line of n separators has n + 1 cells, so two lines have two cells more than
            // separators. For 11 cells that makes 9 separators, 4 in the first line and 5 in the
            // second: 5 + 6 = 11. Subtracting the first half keeps the odd one.
            QByteArray bytes(int(separators / 2), separator.at(0));
            bytes += '\n';
            bytes += QByteArray(int(separators - separators / 2), separator.at(0));
            QVERIFY(file.write(bytes) == bytes.size());
        }
        QString text;
        QString error;
        QCOMPARE(DATA::readTextFile(name, false, &text, &error), read);
        if (!read)
            QCOMPARE(error, QStringLiteral("Die Datei hat zu viele Zellen (%1); es werden Dateien "
                                           "bis %2 Zellen gelesen.")
                                .arg(cells)
                                .arg(DATA::kTextFileMaxCells));
        QFile::remove(name);
    }

    void missingFileGivesEmptyText()
    {
        QCOMPARE(DATA::readTextFile(dir.filePath("none.txt"), false), QString());
        // A directory exists but cannot be read as a file, and has to end in the same empty text
        // as a missing path.
        QCOMPARE(DATA::readTextFile(dir.path(), false), QString());
    }
};

VESK_TEST(TestTextFile)
#include "tst_textfile.moc"
