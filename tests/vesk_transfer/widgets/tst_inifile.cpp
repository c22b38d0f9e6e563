// P5::IniFile: parsing, typed reads, sorted and aligned saving, and vesk.ini shared with PIniFile.
#include "filesizelimit.h"
#include "inifile.h"
#include "pinifile.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

// Feeds small files to P5::IniFile and PIniFile and compares the values read as well as the exact
// bytes left on disk. Many tests put an object into a block of its own, because P5::IniFile saves
// pending changes in its destructor: the bytes are final only after the closing brace. PIniFile is
// saved explicitly wherever it writes. Several slots use the same file name in m_dir, so they
// write or remove that file before they start.
class TestIniFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Returns the path so that the call can stand inside a constructor; an empty string means that
    // the file could not be opened. The bytes go out unchanged, without text mode, so line ends
    // and 8-bit characters reach the parser as spelled. The file is closed on return, before
    // anyone reads it.
    QString write(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        f.write(content);
        return path;
    }

    // A file that is missing or cannot be opened gives an empty array, the same as an empty file.
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void parsing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("comment");

        // Only three blanks, "#" and a blank start a comment; every other "#" is the value's.
        // clang-format off
        QTest::newRow("written comment") << QByteArray("[A]\nb    = 1    # note\n") << "A" << "b" << "1" << "note";
        // The comment form is recognised directly after the equals sign too, which leaves an empty
        // value and not "# ff0000". With a single blank, as in the row "colour", the same text is
        // the value.
        QTest::newRow("comment of an empty value") << QByteArray("[A]\nx =    # ff0000\n") << "A" << "x" << "" << "ff0000";
        // The first comment form splits the line; a second one further on belongs to the comment.
        QTest::newRow("hash in the comment") << QByteArray("[A]\nx = a   # b   # c\n") << "A" << "x" << "a" << "b   # c";
        QTest::newRow("one blank before the hash") << QByteArray("[A]\nb = 1 # note\n") << "A" << "b" << "1 # note" << "";
        QTest::newRow("hash without blanks") << QByteArray("[A]\nx = a#b\n") << "A" << "x" << "a#b" << "";
        QTest::newRow("colour") << QByteArray("[A]\nx = #ff0000\n") << "A" << "x" << "#ff0000" << "";
        QTest::newRow("three blanks, no blank after the hash") << QByteArray("[A]\nx = a   #b\n") << "A" << "x" << "a   #b" << "";
        // Three blanks and a "#" at the very end of the line close it. With that mark the text
        // before it is the value as a whole, even if it holds the comment form itself, so such
        // values can be saved and read back.
        QTest::newRow("end mark") << QByteArray("[A]\nx = a   # b   #\n") << "A" << "x" << "a   # b" << "";
        // An older way of closing a line: one blank and "#" after a backslash. The mark is dropped
        // and the backslash stays, without taking in the next line.
        QTest::newRow("old mark after a backslash") << QByteArray("[A]\np = C:\\temp \\ #\n") << "A" << "p" << "C:\\temp \\" << "";
        // clang-format on
        QTest::newRow("trailing backslash kept") << QByteArray("[A]\r\np = C:\\data\\\r\n") << "A" << "p" << "C:\\data\\" << "";
        // Blank and backslash at the end continue the line: the backslash goes, the blank stays
        // and the next line is joined on. In the row above, the backslash follows a letter and is
        // plain text.
        QTest::newRow("continued line") << QByteArray("[A]\np = one \\\ntwo\n") << "A" << "p" << "one two" << "";
        // The indent of the second line is kept: one blank before the backslash and two after the
        // break make three.
        QTest::newRow("continued indented line") << QByteArray("[A]\np = one \\\n  two\n") << "A" << "p" << "one   two" << "";
        QTest::newRow("continuation twice") << QByteArray("[A]\np = a \\\nb \\\nc\n") << "A" << "p" << "a b c" << "";
        // A "#" at the start of a line does not comment it out; it is part of the key.
        QTest::newRow("hash starts a key") << QByteArray("[A]\n# x = 1\n") << "A" << "# x" << "1" << "";
        QTest::newRow("split at first equals") << QByteArray("[A]\nk = a=b\n") << "A" << "k" << "a=b" << "";
        // A lone E7 byte is not valid UTF-8, so the file is read as 8-bit. The "a" is spelled \x61
        // because a plain a would be taken as one more hex digit of \xe7.
        QTest::newRow("CR LF and umlaut in Latin-1") << QByteArray("[Menus]\r\nSprache = fran\xe7\x61is\r\n") << "Menus" << "Sprache" << QString::fromUtf8("français") << "";
    }

    void parsing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, comment);
        P5::IniFile ini(write(QStringLiteral("p.ini"), content));
        QVERIFY(ini.isLoaded());
        ini.setGroup(section);
        // The default tells a missing key from an empty value: rows expecting "" would get
        // "<missing>" if the key had not been parsed.
        QCOMPARE(ini.readEntry(key, QStringLiteral("<missing>")), value);
        // For a key that exists without a comment the result is an empty string, not the default.
        QCOMPARE(ini.readComment(key, QStringLiteral("<missing>")), comment);
    }

    void sectionsAndStrayLines()
    {
        // One line before any section, "noequals" without a separator and "=5" without a key:
        // three stray lines whose place in the saved file is checked below.
        const QString path = write(QStringLiteral("s.ini"),
                                   "k = v\n[A]\nk=1\nnoequals\n[B]\n[A]\nm=2\n=5\n");
        {
            P5::IniFile ini(path);
            // A repeated header continues its section; the current section is the last header's.
            QCOMPARE(ini.readEntry(QStringLiteral("m")), QStringLiteral("2"));
            QCOMPARE(ini.readEntry(QStringLiteral("k"), QStringLiteral("-")), QStringLiteral("1"));
            // setGroup trims its argument while readEntry does not trim the key: "  A  " selects
            // A, but " m " finds nothing on the next line.
            ini.setGroup(QStringLiteral("  A  "));
            QCOMPARE(ini.readEntry(QStringLiteral(" m "), QStringLiteral("-")), QStringLiteral("-"));
            // Nothing was changed, so the save succeeds without touching the file. Naming a path,
            // as the second save does, writes even then and so brings out the sorted layout.
            QVERIFY(ini.save(QString()));
            QCOMPARE(read(path), QByteArray("k = v\n[A]\nk=1\nnoequals\n[B]\n[A]\nm=2\n=5\n")); // not modified
            QVERIFY(ini.save(path));
        }
        // Lines that are no key of a section are kept: at the top, or above their section's keys.
        QCOMPARE(read(path), QByteArray("k = v\r\n[A]\r\nnoequals\r\n=5\r\nk = 1\r\nm = 2\r\n\r\n[B]\r\n"));
        {
            // PIniFile changes the one line and leaves the layout of the transfer program alone:
            // the bytes expected below differ from those above in "m = 3" only.
            PIniFile vesk(path);
            vesk.setGroup(QStringLiteral("A"));
            QCOMPARE(vesk.readEntry(QStringLiteral("k")), QStringLiteral("1"));
            vesk.writeEntry(QStringLiteral("m"), QStringLiteral("3"));
            QVERIFY(vesk.save());
        }
        QCOMPARE(read(path), QByteArray("k = v\r\n[A]\r\nnoequals\r\n=5\r\nk = 1\r\nm = 3\r\n\r\n[B]\r\n"));

        // Blanks inside the brackets are not part of the name, as vesk reads it.
        P5::IniFile blanks(write(QStringLiteral("b.ini"), "[ S ]\nk=v\n"));
        QCOMPARE(blanks.readEntry(QStringLiteral("k")), QStringLiteral("v"));
        blanks.setGroup(QStringLiteral(" S "));
        QCOMPARE(blanks.readEntry(QStringLiteral("k"), QStringLiteral("-")), QStringLiteral("v"));
    }

    // Both programs read a line ending in a blank and a backslash as continued by the next one.
    void bothReadersContinueLines()
    {
        // "erste \" has a blank before the backslash and continues; "C:\Daten\" has none, so k
        // stays a key of its own.
        const QString path = write(QStringLiteral("c.ini"),
                                   "[A]\nText = erste \\\nzweite\nPfad = C:\\Daten\\\nk = 1\n");
        P5::IniFile transfer(path, false);
        transfer.setGroup(QStringLiteral("A"));
        PIniFile vesk(path);
        vesk.setGroup(QStringLiteral("A"));
        // First the two readers are compared with each other, then with fixed values, so that both
        // being wrong in the same way would be noticed as well.
        for (const QString &key : {QStringLiteral("Text"), QStringLiteral("Pfad"), QStringLiteral("k")})
            QCOMPARE(vesk.readEntry(key, QStringLiteral("-")), transfer.readEntry(key, QStringLiteral("-")));
        QCOMPARE(vesk.readEntry(QStringLiteral("Text")), QStringLiteral("erste zweite"));
        QCOMPARE(vesk.readEntry(QStringLiteral("Pfad")), QStringLiteral("C:\\Daten\\"));
    }

    // vesk.ini with sections named twice, as an editor or an older program left it: what the
    // transfer program saves keeps every key, and vesk reads them as before.
    void repeatedSectionsSurviveASave()
    {
        // Each section stands twice with different keys, so a reader that kept just one of the two
        // blocks would lose a key.
        const QString path = write(QStringLiteral("vesk.ini"),
                                   "[XML-Dateien]\r\nPrefix = praxA\r\n[Rechnung]\r\nLogo = YES\r\n"
                                   "[XML-Dateien]\r\nRolle = TEST\r\n[Rechnung]\r\nFarbe = #0c2238\r\n");
        {
            P5::IniFile transfer(path);
            transfer.setGroup(QStringLiteral("XML-Dateien"));
            // Prefix is in the first block and Rolle in the second; both are reached through the
            // one section name.
            QCOMPARE(transfer.readEntry(QStringLiteral("Prefix")), QStringLiteral("praxA"));
            transfer.writeEntry(QStringLiteral("Rolle"), QStringLiteral("Produktion"));
            QVERIFY(transfer.save());
        }
        // Created after the transfer object is gone, so it reads the file as finally saved.
        PIniFile vesk(path);
        vesk.setGroup(QStringLiteral("XML-Dateien"));
        QCOMPARE(vesk.readEntry(QStringLiteral("Prefix")), QStringLiteral("praxA"));
        QCOMPARE(vesk.readEntry(QStringLiteral("Rolle")), QStringLiteral("Produktion"));
        vesk.setGroup(QStringLiteral("Rechnung"));
        QCOMPARE(vesk.readEntry(QStringLiteral("Logo")), QStringLiteral("YES"));
        QCOMPARE(vesk.readEntry(QStringLiteral("Farbe")), QStringLiteral("#0c2238"));
    }

    // The file is read as vesk reads it and written back in the encoding it had: UTF-8 with or
    // without a mark stays UTF-8, the 8-bit page stays 8-bit; a character the 8-bit page lacks
    // is refused, never written as "?".
    void encodingIsKept_data()
    {
        QTest::addColumn<QByteArray>("prefix"); // the bytes before the text
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("saved");
        const QString czech = QString::fromUtf8("Praxis Dvořák – Čapek");
        QTest::newRow("UTF-8 without mark") << QByteArray() << true << czech << true;
        QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF") << true << czech << true;
        QTest::newRow("8-bit") << QByteArray() << false << QString::fromUtf8("Zürich") << true;
        // "ř" is in neither Latin-1 nor Windows-1252, so this text cannot be written to an 8-bit
        // file.
        QTest::newRow("8-bit refuses what it lacks") << QByteArray() << false << czech << false;
    }

    void encodingIsKept()
    {
        QFETCH(QByteArray, prefix);
        QFETCH(bool, utf8);
        QFETCH(QString, written);
        QFETCH(bool, saved);
        const QString name = QString::fromUtf8("Müller");
        const QString text = QStringLiteral("[Diagnose]\r\nText = ") + name + QStringLiteral("\r\n");
        // The "ü" of the name makes the two forms distinguishable without a mark: C3 BC in UTF-8,
        // a lone FC in Latin-1, which is not valid UTF-8.
        const QByteArray original = prefix + (utf8 ? text.toUtf8() : text.toLatin1());
        const QString path = write(QStringLiteral("enc.ini"), original);
        {
            P5::IniFile transfer(path);
            transfer.setGroup(QStringLiteral("Diagnose"));
            QCOMPARE(transfer.readEntry(QStringLiteral("Text")), name);
            transfer.setGroup(QStringLiteral("Praxis"));
            transfer.writeEntry(QStringLiteral("Name"), written);
            QCOMPARE(transfer.save(), saved);
            // The error text is empty exactly when the save succeeded.
            QCOMPARE(transfer.errorString().isEmpty(), saved);
            if (!saved)
                QVERIFY(transfer.errorString().contains(QStringLiteral("nicht gespeichert")));
        }
        const QByteArray bytes = read(path);
        if (!saved) {
            // Compared after the block, so it covers the destructor too: the change still pending
            // there must not reach the file either.
            QCOMPARE(bytes, original);
            return;
        }
        QVERIFY(bytes.startsWith(prefix));
        QCOMPARE(bytes.contains("\xC3\xBC"), utf8); // "ü" in UTF-8
        // Neither text contains a question mark, so one in the file would be a replaced character.
        QVERIFY(!bytes.contains('?'));
        PIniFile vesk(path);
        vesk.setGroup(QStringLiteral("Diagnose"));
        QCOMPARE(vesk.readEntry(QStringLiteral("Text")), name);
        vesk.setGroup(QStringLiteral("Praxis"));
        QCOMPARE(vesk.readEntry(QStringLiteral("Name")), written);
    }

    void savingSortsAndAligns()
    {
        const QString path = m_dir.filePath(QStringLiteral("w.ini"));
        // Starting without a file shows that opening creates one, given that its folder exists.
        QFile::remove(path);
        {
            P5::IniFile ini(path);
            QVERIFY(ini.isLoaded()); // created empty
            ini.setGroup(QStringLiteral("alpha"));
            ini.writeEntry(QStringLiteral("x"), QStringLiteral("1"));
            ini.setGroup(QStringLiteral("Zeta"));
            // Written keys and values are trimmed: this is stored as "long" and "22".
            ini.writeEntry(QStringLiteral(" long "), QStringLiteral(" 22 "));
            ini.writeEntry(QStringLiteral("a"), 1);
            ini.writeComment(QStringLiteral("a"), QStringLiteral(" first "));
            ini.writeComment(QStringLiteral("nokey"), QStringLiteral("ignored on save"));
            // An empty value is an entry all the same: it is saved as "b    = " and read back as
            // empty, not as the default.
            ini.writeEntry(QStringLiteral("b"), QString());
            // Selecting a section is enough to create it, so "[Empty]" is saved without keys.
            ini.setGroup(QStringLiteral("Empty"));
        }
        // Capitals sort before small letters, which puts Zeta ahead of alpha. Keys are padded to
        // the longest one of their own section: four characters for "long", so "a" gets three
        // extra blanks, while "x" in alpha gets none. Sections are parted by an empty line and the
        // last one has none after it.
        QCOMPARE(read(path), QByteArray("[Empty]\r\n"
                                        "\r\n"
                                        "[Zeta]\r\n"
                                        "a    = 1    # first\r\n"
                                        "b    = \r\n"
                                        "long = 22\r\n"
                                        "\r\n"
                                        "[alpha]\r\n"
                                        "x = 1\r\n"));
        // What was written reads back, comments included.
        P5::IniFile again(path);
        again.setGroup(QStringLiteral("Zeta"));
        QCOMPARE(again.readEntry(QStringLiteral("a")), QStringLiteral("1"));
        QCOMPARE(again.readComment(QStringLiteral("a")), QStringLiteral("first"));
        QCOMPARE(again.readEntry(QStringLiteral("b"), QStringLiteral("-")), QString());
    }

    void trailingBackslashSurvivesSaving()
    {
        // "Root=\" is no continued line, but written as "Root = \" it would be one and swallow
        // the next key on reading; so would a comment "\" after "   # ".
        const QString path = write(QStringLiteral("bs.ini"),
                                   "[Paths]\r\nRoot=\\\r\nShare=x   # \\ #\r\nTemp=/tmp\r\n");
        {
            P5::IniFile ini(path);
            ini.setGroup(QStringLiteral("Paths"));
            // No blank stands before this backslash, so it is the whole value and Share is still
            // read as a key.
            QCOMPARE(ini.readEntry(QStringLiteral("Root")), QStringLiteral("\\"));
            // The " #" at the end of the line is a mark and not part of the comment, which is the
            // backslash alone.
            QCOMPARE(ini.readComment(QStringLiteral("Share")), QStringLiteral("\\"));
            // The path is given so that the file is rewritten although nothing was changed;
            // otherwise the second reading would just see the original bytes.
            QVERIFY(ini.save(path));
        }
        P5::IniFile again(path);
        again.setGroup(QStringLiteral("Paths"));
        QCOMPARE(again.readEntry(QStringLiteral("Root")), QStringLiteral("\\"));
        QCOMPARE(again.readEntry(QStringLiteral("Share")), QStringLiteral("x"));
        QCOMPARE(again.readComment(QStringLiteral("Share")), QStringLiteral("\\"));
        QCOMPARE(again.readEntry(QStringLiteral("Temp")), QStringLiteral("/tmp"));
    }

    void typedValues()
    {
        P5::IniFile ini(m_dir.filePath(QStringLiteral("typed.ini")));
        ini.setGroup(QStringLiteral("T"));
        // Doubles are written with six significant digits: 0.30000000000000004 becomes "0.3" and
        // 1234567 becomes "1.23457e+06", so the last digit is lost on the way.
        ini.writeEntry(QStringLiteral("d"), 0.1 + 0.2);
        ini.writeEntry(QStringLiteral("big"), 1234567.0);
        ini.writeEntry(QStringLiteral("neg"), -42);
        ini.writeEntry(QStringLiteral("flag"), true);
        // Plain char text is taken as Latin-1, where the byte FC is "ü".
        ini.writeEntry(QStringLiteral("latin"), "Z\xfcrich");
        // The separator follows each element, the last one included: "a;b;". Reading splits at
        // each separator and so returns a third, empty element; a list does not come back with the
        // length it was written with.
        ini.writeEntry(QStringLiteral("list"), QStringList{QStringLiteral("a"), QStringLiteral("b")}, QLatin1Char(';'));
        QCOMPARE(ini.readEntry(QStringLiteral("d")), QStringLiteral("0.3"));
        QCOMPARE(ini.readEntry(QStringLiteral("big")), QStringLiteral("1.23457e+06"));
        QCOMPARE(ini.readNumEntry(QStringLiteral("neg")), -42);
        QCOMPARE(ini.readEntry(QStringLiteral("flag")), QStringLiteral("1"));
        QCOMPARE(ini.readEntry(QStringLiteral("latin")), QString::fromUtf8("Zürich"));
        QCOMPARE(ini.readEntry(QStringLiteral("list")), QStringLiteral("a;b;"));
        QCOMPARE(ini.readListEntry(QStringLiteral("list"), QLatin1Char(';')),
                 (QStringList{QStringLiteral("a"), QStringLiteral("b"), QString()}));
        // A missing key gives an empty list, not a list with one empty string.
        QCOMPARE(ini.readListEntry(QStringLiteral("missing"), QLatin1Char(';')), QStringList());
        QCOMPARE(ini.readEntry(QStringLiteral("missing"), 7), QStringLiteral("7"));
        ini.writeEntry(QStringLiteral("text"), QStringLiteral("abc"));
        ini.writeEntry(QStringLiteral("empty"), QString());
        // Text that is no number reads as 0; the default is returned for an empty value, as the
        // next line shows. The same holds for doubles.
        QCOMPARE(ini.readNumEntry(QStringLiteral("text"), 5), 0);
        QCOMPARE(ini.readNumEntry(QStringLiteral("empty"), 5), 5);
        QCOMPARE(ini.readDoubleEntry(QStringLiteral("text"), 2.5), 0.0);
        QCOMPARE(ini.readDoubleEntry(QStringLiteral("d"), 2.5), 0.3);
    }

    void readBool_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("expected");
        const char *trueValues[] = {"1", "10", "2", "yes", "Yes", "true", "t", "on", "ON"};
        // The value is not simply converted to a number: "05" and "-1" are false although neither
        // is zero. "ja" is false as well, so German words are not understood.
        const char *falseValues[] = {"0", "05", "-1", "ja", "no", "off", "false"};
        for (const char *v : trueValues)
            QTest::newRow(v) << QString::fromLatin1(v) << true;
        for (const char *v : falseValues)
            QTest::newRow(v) << QString::fromLatin1(v) << false;
    }

    void readBool()
    {
        QFETCH(QString, value);
        QFETCH(bool, expected);
        P5::IniFile ini(m_dir.filePath(QStringLiteral("bool.ini")), false);
        ini.setGroup(QStringLiteral("B"));
        ini.writeEntry(QStringLiteral("k"), value);
        // The default is the opposite of what is expected, so a result taken from the default
        // would fail.
        QCOMPARE(ini.readBoolEntry(QStringLiteral("k"), !expected), expected);
        ini.writeEntry(QStringLiteral("k"), QString());
        // An empty value says neither yes nor no and leaves the decision to the default.
        QCOMPARE(ini.readBoolEntry(QStringLiteral("k"), true), true);
    }

    void noSectionAndFailedSave()
    {
        QTemporaryDir dir;
        const QString missingFolder = dir.filePath(QStringLiteral("nofolder/x.ini"));
        // The folder is missing, so no file can be created. The object still works in memory:
        // values written to it can be read although it is not loaded.
        P5::IniFile ini(missingFolder);
        QVERIFY(!ini.isLoaded());
        QVERIFY(!QFile::exists(missingFolder));
        ini.writeEntry(QStringLiteral("k"), QStringLiteral("v")); // no section: ignored
        QCOMPARE(ini.readEntry(QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("d"));
        ini.setGroup(QStringLiteral("S"));
        ini.writeEntry(QStringLiteral("k"), QStringLiteral("v"));
        // An empty path stands for the object's own file, as the message checked next shows.
        QVERIFY(!ini.save(QString()));
        QVERIFY2(ini.errorString().contains(missingFolder), qPrintable(ini.errorString()));
        // The failed save keeps the section and its values: the next read is what was written.
        QCOMPARE(ini.readEntry(QStringLiteral("k")), QStringLiteral("v"));
        ini.writeEntry(QStringLiteral("k"), QStringLiteral("changed"));
        QCOMPARE(ini.readEntry(QStringLiteral("k")), QStringLiteral("changed"));
        // Removing a section takes its keys along, so the read falls back to the default.
        ini.removeGroup(QStringLiteral("S"));
        QCOMPARE(ini.readEntry(QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("d"));
    }

    // The practice's vesk.ini on a full disk: the save fails, the file stays whole, and what was
    // written is still what is read (the invoice's prefix). A value written again unchanged does
    // not make the file worth writing.
    void fullDiskKeepsTheFileAndTheValues()
    {
        QByteArray original = "[XML-Dateien]\r\nPrefix = Praxis\r\nRolle = TEST\r\n";
        // Padding that gives the file some length: the first three lines have 46 bytes and the 80
        // sections 2550, together 2596. The limit set below is half of that, 1298, so a rewrite
        // cannot get to its end.
        for (int i = 0; i < 80; ++i)
            original += "[Sektion" + QByteArray::number(i) + "]\r\nSchluessel = Wert\r\n";
        const QString path = write(QStringLiteral("vesk.ini"), original);
        {
            P5::IniFile ini(path);
            ini.setGroup(QStringLiteral("XML-Dateien"));
            // Both values equal what the file holds, so the object counts as unchanged.
            ini.writeEntry(QStringLiteral("Prefix"), QStringLiteral("Praxis"));
            ini.writeEntry(QStringLiteral("Rolle"), QStringLiteral("TEST"));
            QVERIFY(ini.save()); // nothing changed: nothing written
            ini.writeEntry(QStringLiteral("Rolle"), QStringLiteral("Produktion"));
            // Kept outside the block so that the result is checked once the limit has ended; the
            // bytes of the file are also read without it.
            bool saved = true;
            {
                const TestSupport::FileSizeLimit full(rlim_t(original.size() / 2));
                QVERIFY(full.isSet());
                saved = ini.save();
            }
            QVERIFY(!saved);
            QCOMPARE(read(path), original);
            QVERIFY2(ini.errorString().contains(path), qPrintable(ini.errorString()));
            QCOMPARE(ini.readEntry(QStringLiteral("Prefix")), QStringLiteral("Praxis"));
            // The value that did not reach the disk is still held and still pending, which is why
            // the save after this one has something to write.
            QCOMPARE(ini.readEntry(QStringLiteral("Rolle")), QStringLiteral("Produktion"));
            // With room again the next save writes the change.
            QVERIFY(ini.save());
        }
        P5::IniFile again(path);
        again.setGroup(QStringLiteral("XML-Dateien"));
        QCOMPARE(again.readEntry(QStringLiteral("Rolle")), QStringLiteral("Produktion"));
        // The pattern and the Hidden filter would also catch a temporary file left beside vesk.ini
        // by the failed save.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("vesk.ini*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("vesk.ini")});
    }

    void readOnlyUseLeavesBytes()
    {
        // Unsorted sections, bare line feeds and keys without alignment: a rewrite of any kind
        // would change these bytes.
        const QByteArray original("[B]\nz=1\n[A]\ny = 2   # c\n");
        const QString path = write(QStringLiteral("ro.ini"), original);
        {
            P5::IniFile ini(path);
            ini.setGroup(QStringLiteral("A"));
            QCOMPARE(ini.readEntry(QStringLiteral("y")), QStringLiteral("2"));
            // Without a current section removeEntry does nothing and does not mark the object as
            // changed, so the destructor has nothing to save.
            ini.clearGroup();
            ini.removeEntry(QStringLiteral("y"));
        }
        QCOMPARE(read(path), original);
        // Written and saved explicitly: the save clears the modified state, so that the
        // destructor leaves what another program wrote afterwards.
        {
            P5::IniFile ini(path);
            ini.setGroup(QStringLiteral("A"));
            // A new value leaves the comment of its key in place, as the expected "y = 3   # c"
            // shows.
            ini.writeEntry(QStringLiteral("y"), 3);
            QVERIFY(ini.save());
            QCOMPARE(read(path), QByteArray("[A]\r\ny = 3   # c\r\n\r\n[B]\r\nz = 1\r\n"));
            // Plays the other program: the file now differs from what ini holds in memory.
            write(QStringLiteral("ro.ini"), "[A]\r\ny = 4\r\n");
            // Succeeds without writing, because nothing was changed since the last save. If it
            // wrote, y would be 3 again and section B would be back.
            QVERIFY(ini.save());
        }
        QCOMPARE(read(path), QByteArray("[A]\r\ny = 4\r\n"));
    }

    // vesk and the transfer program both rewrite vesk.ini; the keys both use must survive
    // either program's layout.
    void sharedWithPracticeProgram_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("prefix") << "XML-Dateien" << "Prefix" << "Rechnung_";
        QTest::newRow("role") << "XML-Dateien" << "Rolle" << QString::fromUtf8("Ärztin");
        QTest::newRow("sender ean") << "XML-Dateien" << "EAN Sender" << "7601000000000";
        QTest::newRow("intermediate ean") << "XML-Dateien" << "EAN Intermediate" << "7601001304307";
        QTest::newRow("language") << "Menus" << "Sprache beim Start" << QString::fromUtf8("français");
    }

    void sharedWithPracticeProgram()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        // The rows share this file, so it is removed first and each row starts from nothing.
        const QString path = m_dir.filePath(QStringLiteral("vesk.ini"));
        QFile::remove(path);
        {
            PIniFile vesk(path);
            // A section the transfer program does not touch here; it must come through its rewrite
            // unharmed.
            vesk.setGroup(QStringLiteral("Debug"));
            vesk.writeEntry(QStringLiteral("SQL"), QStringLiteral("off"));
            vesk.setGroup(section);
            vesk.writeEntry(key, value);
            vesk.writeEntry(QStringLiteral("a"), QStringLiteral("x"));
            QVERIFY(vesk.save());
        }
        {
            P5::IniFile transfer(path);
            transfer.setGroup(section);
            QCOMPARE(transfer.readEntry(key), value);
            // The long key makes the transfer program pad the shorter ones of this section on
            // saving, so vesk next has to find its keys with many blanks before the equals sign.
            transfer.writeEntry(QStringLiteral("longer key than the others"), QStringLiteral("y"));
        }
        {
            PIniFile vesk(path);
            vesk.setGroup(section);
            QCOMPARE(vesk.readEntry(key), value);
            QCOMPARE(vesk.readEntry(QStringLiteral("a")), QStringLiteral("x"));
            vesk.setGroup(QStringLiteral("Debug"));
            QCOMPARE(vesk.readEntry(QStringLiteral("SQL")), QStringLiteral("off"));
            vesk.setGroup(section);
            // A changed value shows that PIniFile replaces the padded line and does not add a
            // second one that the transfer program would overlook.
            vesk.writeEntry(key, value + QStringLiteral("2"));
            QVERIFY(vesk.save());
        }
        P5::IniFile transfer(path);
        transfer.setGroup(section);
        QCOMPARE(transfer.readEntry(key), value + QStringLiteral("2"));
        QCOMPARE(transfer.readEntry(QStringLiteral("longer key than the others")), QStringLiteral("y"));
    }

    // Values of vesk with "#" and ";" in them, and values that look like the comment form or end
    // in " \", come back unchanged whichever program saved the file last; the transfer
    // program's own comments survive vesk's save.
    void valuesSurviveEitherProgramsSave_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("folder") << "/daten/#1/esr";
        QTest::newRow("colour") << "#0c2238";
        QTest::newRow("two hashes") << "a#b#c";
        QTest::newRow("semicolon") << "x ; y";
        QTest::newRow("hash after one blank") << "Praxis # 2";
        // Would be cut to "a" if it were written as it is, since the text after the three blanks,
        // "#" and blank has the form of a comment.
        QTest::newRow("comment form") << "a   # b";
        QTest::newRow("ends like the end mark") << "a   #";
        // Written plainly this would take in the next line; with three keys of the same value in a
        // row, the following key would be lost.
        QTest::newRow("blank and backslash") << "C:\\temp \\";
        QTest::newRow("old mark") << "C:\\temp \\ #";
    }

    void valuesSurviveEitherProgramsSave()
    {
        QFETCH(QString, value);
        const QString path = m_dir.filePath(QStringLiteral("vesk.ini"));
        const QString group = QStringLiteral("Rechnung");
        // Three keys with one value, so that the value also stands before another key and at the
        // end of the section.
        const QStringList keys{QStringLiteral("ESR"), QStringLiteral("Farbe"), QStringLiteral("Z")};

        // vesk writes, the transfer program saves, vesk reads.
        QFile::remove(path);
        {
            PIniFile vesk(path);
            vesk.setGroup(group);
            for (const QString &key : keys)
                vesk.writeEntry(key, value);
            QVERIFY(vesk.save());
        }
        {
            P5::IniFile transfer(path);
            transfer.setGroup(group);
            for (const QString &key : keys)
                QCOMPARE(transfer.readEntry(key), value);
            // The value is written back unchanged and then given a comment, so it must be readable
            // both with and without something after it.
            transfer.writeEntry(QStringLiteral("Farbe"), value);
            transfer.writeComment(QStringLiteral("Farbe"), QStringLiteral("der Titel"));
            transfer.setGroup(QStringLiteral("XML-Dateien"));
            // A new key in another section, so the file has to be rewritten in any case when
            // transfer goes out of scope.
            transfer.writeEntry(QStringLiteral("Prefix"), QStringLiteral("P"));
        }
        {
            PIniFile vesk(path);
            vesk.setGroup(group);
            for (const QString &key : keys)
                QCOMPARE(vesk.readEntry(key), value);
        }

        // The transfer program writes, vesk saves, the transfer program reads.
        QFile::remove(path);
        {
            P5::IniFile transfer(path);
            transfer.setGroup(group);
            for (const QString &key : keys)
                transfer.writeEntry(key, value);
            // A difficult comment on purpose: it holds "#" and ";" and ends in blank and
            // backslash, which would continue the line if nothing closed it.
            transfer.writeComment(QStringLiteral("Z"), QStringLiteral("Ordner #2; alt \\"));
            transfer.writeComment(QStringLiteral("ESR"), QStringLiteral("Ordner"));
        }
        {
            PIniFile vesk(path);
            vesk.setGroup(group);
            for (const QString &key : keys)
                QCOMPARE(vesk.readEntry(key), value);
            // The new key gives vesk a reason to save; the lines it did not change must keep their
            // values and comments.
            vesk.writeEntry(QStringLiteral("Neu"), QStringLiteral("1"));
            QVERIFY(vesk.save());
        }
        P5::IniFile transfer(path);
        transfer.setGroup(group);
        for (const QString &key : keys)
            QCOMPARE(transfer.readEntry(key), value);
        QCOMPARE(transfer.readEntry(QStringLiteral("Neu")), QStringLiteral("1"));
        // A comment can follow a value only when the value does not hold the comment form.
        if (!value.contains(QLatin1String("   #"))) {
            QCOMPARE(transfer.readComment(QStringLiteral("ESR")), QStringLiteral("Ordner"));
            QCOMPARE(transfer.readComment(QStringLiteral("Z")),
                     QStringLiteral("Ordner #2; alt \\"));
        }
    }

    // A value ending in blank, backslash, blank is read trimmed, so it would take the next line
    // in: whichever program saves it, the key after it survives.
    void valueEndingInBlankBackslashBlankKeepsTheNextKey_data()
    {
        QTest::addColumn<bool>("transferWrites");
        QTest::newRow("practice program") << false;
        QTest::newRow("transfer program") << true;
    }
    void valueEndingInBlankBackslashBlankKeepsTheNextKey()
    {
        QFETCH(bool, transferWrites);
        const QString path = m_dir.filePath(QStringLiteral("continued.ini"));
        QFile::remove(path);
        // The blank at the end hides the danger: the raw text does not end in a backslash, the
        // trimmed one does, with a blank before it, and that is the form of a continued line.
        const QString value = QStringLiteral("D:\\Sicherung \\ ");
        if (transferWrites) {
            P5::IniFile transfer(path);
            transfer.setGroup(QStringLiteral("Sicherung"));
            transfer.writeEntry(QStringLiteral("1. Zielordner"), value);
            transfer.writeEntry(QStringLiteral("2. Zielordner"), QStringLiteral("E:\\"));
        } else {
            PIniFile vesk(path);
            vesk.setGroup(QStringLiteral("Sicherung"));
            vesk.writeEntry(QStringLiteral("1. Zielordner"), value);
            vesk.writeEntry(QStringLiteral("2. Zielordner"), QStringLiteral("E:\\"));
            QVERIFY(vesk.save());
        }
        PIniFile vesk(path);
        vesk.setGroup(QStringLiteral("Sicherung"));
        // Both programs return the value without its last blank; this loss is expected, that of
        // the second key is not.
        QCOMPARE(vesk.readEntry(QStringLiteral("1. Zielordner")), QStringLiteral("D:\\Sicherung \\"));
        QCOMPARE(vesk.readEntry(QStringLiteral("2. Zielordner")), QStringLiteral("E:\\"));
        P5::IniFile transfer(path);
        transfer.setGroup(QStringLiteral("Sicherung"));
        QCOMPARE(transfer.readEntry(QStringLiteral("1. Zielordner")), QStringLiteral("D:\\Sicherung \\"));
        QCOMPARE(transfer.readEntry(QStringLiteral("2. Zielordner")), QStringLiteral("E:\\"));
    }

    // A line break in a value or comment would make its rest a key of its own on the next read:
    // the save is refused by name and the file stays as it was.
    void lineBreakInAValueIsRefused()
    {
        const QByteArray original("[Praxis]\r\nName = Muster\r\n");
        const QString path = write(QStringLiteral("breaks.ini"), original);
        {
            P5::IniFile ini(path);
            ini.setGroup(QStringLiteral("Praxis"));
            // Written as it is, this would put a second "Name" line into the section, and the next
            // reader would take it for a key.
            ini.writeEntry(QStringLiteral("Name"), QStringLiteral("Zeile 1\nName = Evil"));
            QVERIFY(!ini.save());
            // The message gives key and section, so that the user can find the value among many.
            QVERIFY2(ini.errorString().contains(QStringLiteral("'Name' in [Praxis] enthält einen Zeilenumbruch")),
                     qPrintable(ini.errorString()));
        }
        // Read after the block: the destructor, which still holds the refused value, must not
        // write either.
        QCOMPARE(read(path), original);
        {
            P5::IniFile ini(path);
            ini.setGroup(QStringLiteral("Praxis"));
            // A carriage return alone counts as a line break too, and comments are held to the
            // same rule as values.
            ini.writeComment(QStringLiteral("Name"), QStringLiteral("a\r[Evil]"));
            QVERIFY(!ini.save());
        }
        QCOMPARE(read(path), original);
    }

    // A line whose bytes the file's encoding cannot read (a Latin-1 byte in a file marked as
    // UTF-8, half a character in UTF-16) would be written back as replacement characters:
    // neither program saves over it, and the message names the file and the line.
    void lineItsEncodingCannotReadIsNotSavedOver_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("transfer");
        // FC is the Latin-1 "ü" and cannot occur in UTF-8, while the mark says the file is UTF-8.
        // It stands in the second line, the one the message has to name.
        const QByteArray marked("\xEF\xBB\xBF[Praxis]\r\nAblage = C:\\Praxis\\B\xFCro\r\nName = x\r\n");
        // UTF-16 cut in the middle of a character.
        const QString wide = QStringLiteral("[Praxis]\r\nAblage = B");
        // The mark FF FE announces little-endian units, and the cast copies them in the byte order
        // of the machine, so this needs a little-endian one. Mark 2 bytes, 20 characters 40 bytes,
        // and one byte "r": 43 in all, an odd number, so the last character is half there.
        const QByteArray utf16 = QByteArray("\xFF\xFE")
            + QByteArray(reinterpret_cast<const char *>(wide.utf16()), wide.size() * 2) + "r";
        QTest::newRow("UTF-8 mark, practice program") << marked << false;
        QTest::newRow("UTF-8 mark, transfer program") << marked << true;
        QTest::newRow("UTF-16, practice program") << utf16 << false;
        QTest::newRow("UTF-16, transfer program") << utf16 << true;
    }
    void lineItsEncodingCannotReadIsNotSavedOver()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, transfer);
        const QString path = write(QStringLiteral("mixed.ini"), bytes);
        // Filled in either branch, since the object holding the message ends with its block.
        QString error;
        // The refused save keeps the section: what is read right after it (the prefix of the XML
        // files) is what the file and the caller hold, never a default.
        if (transfer) {
            P5::IniFile ini(path);
            ini.setGroup(QStringLiteral("Praxis"));
            ini.writeEntry(QStringLiteral("Name"), QStringLiteral("y"));
            QVERIFY(!ini.save());
            error = ini.errorString();
            QCOMPARE(ini.readEntry(QStringLiteral("Name")), QStringLiteral("y"));
            // Just not empty: the unreadable byte has no exact text to compare with, but the entry
            // itself must still be there.
            QVERIFY(!ini.readEntry(QStringLiteral("Ablage")).isEmpty());
        } else {
            PIniFile ini(path);
            ini.setGroup(QStringLiteral("Praxis"));
            ini.writeEntry(QStringLiteral("Name"), QStringLiteral("y"));
            QVERIFY(!ini.save());
            error = ini.errorString();
            QCOMPARE(ini.readEntry(QStringLiteral("Name")), QStringLiteral("y"));
            QVERIFY(!ini.readEntry(QStringLiteral("Ablage")).isEmpty());
        }
        QVERIFY2(error.contains(path) && error.contains(QStringLiteral("Zeile 2")), qPrintable(error));
        // Checked after the object has ended, so neither the refused save nor the destructor has
        // changed a byte.
        QCOMPARE(read(path), bytes);
    }

    // Two programs (two workstations of one program folder, or the transfer program beside the
    // practice program) save keys of their own into one settings file at the same time: each save
    // reads the file again under the folder's lock, so every key of both survives.
    void twoProcessesSavingAtOnceLoseNoKey_data()
    {
        QTest::addColumn<bool>("otherIsPractice");
        QTest::newRow("two transfer programs") << false;
        QTest::newRow("transfer and practice program") << true;
    }
    void twoProcessesSavingAtOnceLoseNoKey()
    {
        QFETCH(bool, otherIsPractice);
        const QString path = write(QStringLiteral("race.ini"), "[Start]\r\nda = 1\r\n");
        // A constant known at compile time, so the lambda below can use it without capturing it.
        const int perProcess = 100;
        // Opens a new object for each key, so each process goes through 100 rounds of reading,
        // changing and saving, and the rounds of both interleave. A save that wrote back an older
        // reading would drop the other's latest key.
        auto writeKeys = [&path](const QString &prefix, bool practice) {
            bool ok = true;
            for (int i = 0; i < perProcess; ++i) {
                if (practice) {
                    PIniFile ini(path);
                    ini.setGroup(QStringLiteral("Keys"));
                    ini.writeEntry(prefix + QString::number(i), QString::number(i));
                    // save() stands first in the expression, so it runs even after an earlier
                    // round has failed.
                    ok = ini.save() && ok;
                } else {
                    P5::IniFile ini(path);
                    ini.setGroup(QStringLiteral("Keys"));
                    ini.writeEntry(prefix + QString::number(i), QString::number(i));
                    ok = ini.save() && ok;
                }
            }
            return ok;
        };
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // _exit ends the child without exit handlers and without flushing output buffers copied
        // from the parent, so the test's report is not printed twice. The exit status is its one
        // way to tell whether its saves succeeded.
        if (child == 0)
            ::_exit(writeKeys(QStringLiteral("kind"), otherIsPractice) ? 0 : 1);
        // The result is kept and checked after waitpid, so a failure here does not leave the child
        // running on the file. The prefixes differ, so the two processes do not write a key in
        // common.
        const bool parentSaved = writeKeys(QStringLiteral("eltern"), false);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(parentSaved);
        // Exit by a signal would leave no usable status, so a normal end is asked for first.
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        P5::IniFile ini(path, false);
        ini.setGroup(QStringLiteral("Keys"));
        // Collects the missing keys instead of stopping at the first, so the report shows how many
        // of the 200 were lost and from which process.
        QStringList lost;
        for (int i = 0; i < perProcess; ++i)
            for (const QString &prefix : {QStringLiteral("kind"), QStringLiteral("eltern")})
                if (ini.readEntry(prefix + QString::number(i)) != QString::number(i))
                    lost << prefix + QString::number(i);
        QVERIFY2(lost.isEmpty(), qPrintable(QString::number(lost.size()) + QStringLiteral(" lost: ")
                                            + lost.join(QLatin1Char(' '))));
        // The key from before the race must have come through all 200 saves.
        ini.setGroup(QStringLiteral("Start"));
        QCOMPARE(ini.readEntry(QStringLiteral("da")), QStringLiteral("1"));
    }

    // A key written by another program after this object read the file stays when this object
    // saves its own, and a key this object removed is gone though the file still had it.
    void saveKeepsWhatOthersSavedMeanwhile()
    {
        const QString path = write(QStringLiteral("merge.ini"),
                                   "[XML-Dateien]\r\nPrefix = Praxis\r\nAlt = 1\r\n");
        // Reads the file before the other object writes to it, so Rolle is unknown to it until its
        // own save.
        P5::IniFile mine(path);
        mine.setGroup(QStringLiteral("XML-Dateien"));
        {
            P5::IniFile other(path);
            other.setGroup(QStringLiteral("XML-Dateien"));
            other.writeEntry(QStringLiteral("Rolle"), QStringLiteral("Produktion"));
            QVERIFY(other.save());
        }
        mine.writeEntry(QStringLiteral("Prefix"), QStringLiteral("Neu"));
        mine.removeEntry(QStringLiteral("Alt"));
        QVERIFY(mine.save());
        // The save also takes what it found in the file into the object, so the other's key can be
        // read without opening the file again.
        QCOMPARE(mine.readEntry(QStringLiteral("Rolle")), QStringLiteral("Produktion"));
        P5::IniFile again(path, false);
        again.setGroup(QStringLiteral("XML-Dateien"));
        QCOMPARE(again.readEntry(QStringLiteral("Prefix")), QStringLiteral("Neu"));
        QCOMPARE(again.readEntry(QStringLiteral("Rolle")), QStringLiteral("Produktion"));
        // "weg" comes back only if the key is gone. Merging with the file must not bring back Alt,
        // which the file still held at the time of the save.
        QCOMPARE(again.readEntry(QStringLiteral("Alt"), QStringLiteral("weg")), QStringLiteral("weg"));
    }

    // Marks written again and again by editors are no text: the first group stays a group, for
    // either program, and a save keeps the marks the file began with.
    void repeatedMarksHideNoGroup()
    {
        // Three UTF-8 marks in a row. Taking off just one would leave characters before "[Menus]",
        // so the line would not be seen as a header and Sprache would have no section.
        const QString path = write(QStringLiteral("marks.ini"),
                                   "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF[Menus]\r\nSprache = deutsch\r\n");
        {
            PIniFile vesk(path);
            vesk.setGroup(QStringLiteral("Menus"));
            QCOMPARE(vesk.readEntry(QStringLiteral("Sprache")), QStringLiteral("deutsch"));
            vesk.writeEntry(QStringLiteral("Start"), QStringLiteral("1"));
            QVERIFY2(vesk.save(), qPrintable(vesk.errorString()));
        }
        // All three marks are still there, the existing lines are unchanged, and the new key is
        // added at the end of its group.
        QCOMPARE(read(path), QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF[Menus]\r\nSprache = deutsch\r\n"
                                        "Start = 1\r\n"));
        P5::IniFile transfer(path);
        transfer.setGroup(QStringLiteral("Menus"));
        QCOMPARE(transfer.readEntry(QStringLiteral("Sprache")), QStringLiteral("deutsch"));
    }
};

VESK_TEST(TestIniFile)
#include "tst_inifile.moc"
