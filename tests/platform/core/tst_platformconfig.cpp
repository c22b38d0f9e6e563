// platform.ini with environment overrides, and the program-name helpers.
#include "platformconfig.h"
#include "platformnames.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QtTest>

// Checks how a setting is resolved from an environment variable, platform.ini and a default, and
// how program names, paths and Windows-1252 text are converted. The settings cases point
// Platform::setConfigFolder() at a temporary folder, read, then rewrite the file or VESK_TEST_KEY
// and read again. Variable and folder outlive a single case, so cleanup() resets both. The slots
// ending in _data fill tables whose rows Qt Test feeds to the slot of the same name without that
// ending.
class TestPlatformConfig : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function, including one left early by a failed check, so
    // no variable or folder leaks into the next case.
    void cleanup()
    {
        qunsetenv("VESK_TEST_KEY");
        // The temporary folder objects are locals of the finished test, so the configured path
        // must not stay on theirs.
        Platform::setConfigFolder(QString());
    }

    void settingSources()
    {
        // In the text below, the literal is split after \xdf because a hex escape takes in every
        // hex digit that follows, and "e" is one.
        TestSupport::TempProgramFolder folder;
        // Latin-1 bytes, CR LF ends, blanks around "=", an "=" inside the value, a key outside
        // any section and the same key in two sections.
        QVERIFY(folder.write(QStringLiteral("platform.ini"),
                             "Orphan = before any section\r\n"
                             "[Desktop]\r\n"
                             "  OpenCommand   =  fake --x=1 %1  \r\n"
                             "Broken line without equals\r\n"
                             "Empty =\r\n"
                             "[ Office ]\r\n"
                             "Word = /opt/Gr\xfc\xdf" "e/writer\r\n"
                             "OpenCommand = other\r\n"));
        // The file already exists when the folder is set, so the reads below need no
        // reloadConfig(), unlike the rewrite at the end.
        Platform::setConfigFolder(folder.path());

        const QString section = QStringLiteral("Desktop");
        const QString key = QStringLiteral("OpenCommand");
        // The variable is named but not set, so the lookup goes on to the file. The line splits at
        // its first "=" and both ends are trimmed, which keeps the "=" of "--x=1".
        QCOMPARE(Platform::setting(section, key, "VESK_TEST_KEY", QStringLiteral("dflt")),
                 QStringLiteral("fake --x=1 %1"));
        // The section is found although its header reads "[ Office ]", so blanks inside the
        // brackets do not count. A null variable name means that no environment override applies.
        QCOMPARE(Platform::setting(QStringLiteral("Office"), QStringLiteral("Word"), nullptr),
                 QStringLiteral("/opt/Grüße/writer"));
        QCOMPARE(Platform::setting(QStringLiteral("Office"), key, nullptr), QStringLiteral("other"));
        // An empty section name reaches the keys that stand before the first header.
        QCOMPARE(Platform::setting(QString(), QStringLiteral("Orphan"), nullptr),
                 QStringLiteral("before any section"));
        // A key present with an empty value is empty, not the default.
        QCOMPARE(Platform::setting(section, QStringLiteral("Empty"), nullptr, QStringLiteral("d")),
                 QString());
        QCOMPARE(Platform::setting(section, QStringLiteral("Missing"), nullptr, QStringLiteral("d")),
                 QStringLiteral("d"));

        // The environment wins over the file, even when empty.
        qputenv("VESK_TEST_KEY", "from env");
        QCOMPARE(Platform::setting(section, key, "VESK_TEST_KEY", QStringLiteral("dflt")),
                 QStringLiteral("from env"));
        qputenv("VESK_TEST_KEY", "");
        QCOMPARE(Platform::setting(section, key, "VESK_TEST_KEY", QStringLiteral("dflt")), QString());

        // A file written between reads is seen after reloadConfig().
        QVERIFY(folder.write(QStringLiteral("platform.ini"), "[Desktop]\nGraceMs = 250\n"));
        Platform::reloadConfig();
        QCOMPARE(Platform::settingInt(section, QStringLiteral("GraceMs"), nullptr, 1500), 250);
        // The rewritten file no longer has OpenCommand, so getting the default shows that a reload
        // drops old entries instead of merging. The variable is still set to empty here and would
        // win if it were named.
        QCOMPARE(Platform::setting(section, key, nullptr, QStringLiteral("dflt")), QStringLiteral("dflt"));
    }

    // The default login password never resolves to an empty text, and its built-in value is
    // the one the shipped platform.ini holds; other keys keep their empty values.
    void builtInValues()
    {
        const QString login = QStringLiteral("Login");
        const QString key = QStringLiteral("DefaultPassword");
        const QString builtIn = Platform::builtInSetting(login, key);
        QVERIFY(!builtIn.isEmpty());
        // Null, not merely empty, marks a key without a built-in value.
        QVERIFY(Platform::builtInSetting(QStringLiteral("Desktop"), QStringLiteral("OpenCommand")).isNull());

        TestSupport::TempProgramFolder shipped;
        QFile::copy(TestSupport::sourceDir() + QStringLiteral("/data/programfolder/platform.ini"),
                    shipped.file(QStringLiteral("platform.ini")));
        Platform::setConfigFolder(shipped.path());
        QCOMPARE(Platform::setting(login, key, "VESK_TEST_KEY"), builtIn);
        // Pins the literal too: the comparison above would still hold if the code and the shipped
        // file changed together.
        QCOMPARE(builtIn, QStringLiteral("tramolix"));

        TestSupport::TempProgramFolder folder;
        Platform::setConfigFolder(folder.path());
        QCOMPARE(Platform::setting(login, key, "VESK_TEST_KEY"), builtIn); // no platform.ini
        QVERIFY(folder.write(QStringLiteral("platform.ini"),
                             "[Login]\r\nDefaultPassword =  \r\n[Desktop]\r\nOpenCommand =\r\n"));
        // The folder stays the same and has already been read from, so the newly written file
        // needs an explicit reload.
        Platform::reloadConfig();
        QCOMPARE(Platform::setting(login, key, "VESK_TEST_KEY"), builtIn);
        QCOMPARE(Platform::setting(QStringLiteral("Desktop"), QStringLiteral("OpenCommand"), nullptr,
                                   QStringLiteral("d")),
                 QString());
        qputenv("VESK_TEST_KEY", "");
        // For this key an empty variable does not win, unlike OpenCommand in settingSources(). The
        // file's value is blank as well, so the lookup ends at the built-in one.
        QCOMPARE(Platform::setting(login, key, "VESK_TEST_KEY"), builtIn);
        qputenv("VESK_TEST_KEY", "eigenes1");
        QCOMPARE(Platform::setting(login, key, "VESK_TEST_KEY"), QStringLiteral("eigenes1"));
        QVERIFY(folder.write(QStringLiteral("platform.ini"), "[Login]\r\nDefaultPassword = andere99\r\n"));
        Platform::reloadConfig();
        // A non-empty variable would hide the file's value, so it has to go before the last check.
        qunsetenv("VESK_TEST_KEY");
        QCOMPARE(Platform::setting(login, key, "VESK_TEST_KEY"), QStringLiteral("andere99"));
    }

    void settingIntFallsBackOnText()
    {
        qputenv("VESK_TEST_KEY", "12x");
        // The whole text must be a number: "12x" gives the default 7, not its leading 12.
        QCOMPARE(Platform::settingInt(QStringLiteral("S"), QStringLiteral("K"), "VESK_TEST_KEY", 7), 7);
        qputenv("VESK_TEST_KEY", " 42 ");
        // Blanks around the number are accepted, so " 42 " gives 42.
        QCOMPARE(Platform::settingInt(QStringLiteral("S"), QStringLiteral("K"), "VESK_TEST_KEY", 7), 42);
    }

    void missingFileGivesDefaults()
    {
        TestSupport::TempProgramFolder folder;
        Platform::setConfigFolder(folder.path());
        QCOMPARE(Platform::setting(QStringLiteral("Desktop"), QStringLiteral("OpenCommand"), nullptr,
                                   QStringLiteral("xdg-open %1")),
                 QStringLiteral("xdg-open %1"));
    }

    // One trailing ".exe" goes, in any letter case, and backslashes become slashes; the case of
    // the remaining letters stays.
    void exeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("upper case") << QStringLiteral("VESK_CARD.EXE") << QStringLiteral("VESK_CARD");
        QTest::newRow("lower case") << QStringLiteral("vesk_card.exe") << QStringLiteral("vesk_card");
        QTest::newRow("mixed case") << QStringLiteral("AcroRd32.Exe") << QStringLiteral("AcroRd32");
        QTest::newRow("backslash folder") << QStringLiteral("medidata\\mediPortAppl.exe")
                                          << QStringLiteral("medidata/mediPortAppl");
        QTest::newRow("absolute windows path")
            << QStringLiteral("c:\\Programme\\Microsoft Office\\Office\\winword.exe")
            << QStringLiteral("c:/Programme/Microsoft Office/Office/winword");
        QTest::newRow("already linux") << QStringLiteral("vesk_transfer/vesk_validator")
                                       << QStringLiteral("vesk_transfer/vesk_validator");
        QTest::newRow("exe only inside") << QStringLiteral("my.exe.txt") << QStringLiteral("my.exe.txt");
        QTest::newRow("only the last") << QStringLiteral("a.exe.exe") << QStringLiteral("a.exe");
        QTest::newRow("empty") << QString() << QString();
    }

    void exeNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(Platform::exe(name), expected);
    }

    void windowsPaths()
    {
        // Only the separators change; the drive prefix "c:" is kept.
        QCOMPARE(Platform::fromWindowsPath(QStringLiteral("c:\\x\\y.pdf")), QStringLiteral("c:/x/y.pdf"));
        QCOMPARE(Platform::fromWindowsPath(QStringLiteral("/a/b")), QStringLiteral("/a/b"));
    }

    void ansiRoundTripKeepsEveryByte()
    {
        QByteArray all;
        // The counter is an int because a char could not reach 256 and the loop would not end.
        for (int b = 0; b < 256; ++b)
            all.append(static_cast<char>(b));
        // Windows-1252 leaves a few bytes such as 0x81 unassigned; they must survive the round
        // trip too.
        QCOMPARE(Platform::toAnsi(Platform::fromAnsi(all)), all);
        QCOMPARE(Platform::toAnsi(QStringLiteral("männlich")), QByteArray("m\xe4nnlich"));
    }

    // "ANSI" is Windows-1252: € and ‰ have bytes there (Latin-1 has control codes in their place).
    void ansiIsWindows1252_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("euro") << QStringLiteral("0.50 €") << QByteArray("0.50 \x80");
        QTest::newRow("per mille") << QStringLiteral("5‰") << QByteArray("5\x89");
        // The expected bytes are split after \x84 because the "a" that follows would be read as
        // part of the escape.
        QTest::newRow("quotes and dash") << QStringLiteral("„a“ – b…")
                                         << QByteArray("\x84"
                                                       "a\x93 \x96 b\x85");
        QTest::newRow("umlauts") << QStringLiteral("Zürich Öl ß")
                                 << QByteArray("Z\xfcrich \xd6l \xdf");
    }
    void ansiIsWindows1252()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(Platform::toAnsi(text), bytes);
        QCOMPARE(Platform::fromAnsi(bytes), text);
        QVERIFY(Platform::ansiCodec()->canEncode(text));
        // -1 means that every character has a byte, and the message is empty in just that case.
        QCOMPARE(Platform::firstNonAnsi(text), -1);
        QVERIFY(Platform::nonAnsiMessage(text).isEmpty());
    }

    void charactersOutsideAnsiAreNamed()
    {
        const QString text = QStringLiteral("a€\nb Ω c");
        QVERIFY(!Platform::ansiCodec()->canEncode(text));
        // Counted from 0: a, €, line feed, b, blank, then Ω at 5. The € is passed over since it
        // has a byte.
        QCOMPARE(Platform::firstNonAnsi(text), 5);
        const QString message = Platform::nonAnsiMessage(text);
        QVERIFY2(message.contains(QStringLiteral("„Ω“"))
                     && message.contains(QStringLiteral("U+03A9"))
                     && message.contains(QStringLiteral("Zeile 2")),
                 qPrintable(message));
        // A character beyond the basic plane is one character, named by its code point.
        const QString emoji = QString::fromUcs4(U"x\U0001F600");
        // The text holds three UTF-16 units, "x" and a surrogate pair, yet the pair yields a
        // single "?".
        QCOMPARE(Platform::toAnsi(emoji), QByteArray("x?"));
        QVERIFY(Platform::nonAnsiMessage(emoji).contains(QStringLiteral("U+1F600")));
        // A control code of a text read as Latin-1 keeps its byte: 0x80 stays 0x80 (read back: €).
        QCOMPARE(Platform::toAnsi(QString::fromLatin1("\x80\x9f")), QByteArray("\x80\x9f"));
        QCOMPARE(Platform::firstNonAnsi(QString::fromLatin1("\x80\x9f")), -1);
    }
};

// The .moc include below is needed because a class with Q_OBJECT is defined in a .cpp file.
VESK_TEST(TestPlatformConfig)
#include "tst_platformconfig.moc"
