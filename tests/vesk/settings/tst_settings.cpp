// The start-up settings readers: small files of the program folder and keys of vesk.ini.
#include "billingsettings.h"
#include "connectionfile.h"
#include "cppsource.h"
#include "cryptfile.h"
#include "mainsettings.h"
#include "messagesink.h"
#include "passwordchange.h"
#include "pinifile.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

// Runs the start-up readers against throwaway program folders and checks both what they leave in
// the global settings and what they leave on disk. Most tests create a temporary folder, point the
// program folder at it, plant the files under test, call the readers and compare. The readers take
// no folder argument, so setProgramFolder has to come before them, and loginPassword has to be set
// before db_con is read or written. These globals outlive a test, so a test that depends on a
// starting value sets it itself or relies on the declaration order in which Qt Test runs the
// slots. One test differs and scans the program's own sources for unchecked encrypted writes.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    // In an empty folder only db_con and rwerte are created. The other three readers keep their
    // values in memory and write nothing. slipLayout and invoiceTitles are not set here, so this
    // test belongs before those that load pmargins and rtitle.
    void firstStartWritesOnlyWhatItMust()
    {
        TestSupport::TempProgramFolder folder;
        setProgramFolder(folder.path());
        loginPassword = QStringLiteral("geheimnis1");
        connectionSettings = ConnectionSettings();

        QVERIFY(MainSettings::readConnectionFile());
        MainSettings::readBillingValues();
        MainSettings::readSlipLayout();
        MainSettings::readInvoiceTitles();
        MainSettings::readBankAccount();

        // Six lines in fixed order, with driver first, database file third and port last. Unset
        // fields stay as empty lines so that the later ones keep their position.
        QCOMPARE(readCryptFile(folder.file("db_con"), loginPassword),
                 QStringLiteral("SQLite\n\npraxis.db\n\n\n0"));
        // Ten values with three decimals and no newline after the last. The comparison is byte for
        // byte, so a change of number format shows here.
        QCOMPARE(folder.read("rwerte"), QByteArray("0.800\n0.970\n0.000\n0.000\n0.000\n0.000\n"
                                                   "0.000\n1.000\n1.000\n1.000"));
        QCOMPARE(billingValues.size(), 10);
        // The name is also the failure message, which tells which of the three files was created.
        for (const char *name : {"pmargins", "rtitle", "pkonto"})
            QVERIFY2(!QFile::exists(folder.file(name)), name);
        // The float is about 2.53999996, and QCOMPARE's tolerance for doubles is far narrower than
        // that gap, so a plain 2.54 would fail here.
        QCOMPARE(slipLayout.esrPitch, double(2.54f)); // single precision, as the file is read
        QCOMPARE(slipLayout.esrY, 278.5);
        QCOMPARE(invoiceTitles.value(1), QStringLiteral("Rückforderungsbeleg"));
    }

    // Workstation B changes the password while A runs under the old one: A's saves of the files
    // encrypted under the password are refused, naming the change, and db_con stays readable under
    // the new password at the next start.
    void passwordChangedElsewhereRefusesWritesUnderTheOldOne()
    {
        TestSupport::TempProgramFolder folder;
        setProgramFolder(folder.path());
        loginPassword = QStringLiteral("geheimnis1");
        connectionSettings = ConnectionSettings();
        // The folder starts out consistent, with the hash in pwd and db_con both belonging to the
        // old password, so the first refusal text is empty.
        QVERIFY(writePasswordHashFile(loginPassword, folder.file("pwd")));
        QVERIFY(ConnectionFile::write());
        QVERIFY(PasswordChange::staleLoginRefusal(QStringLiteral("Die Einstellung")).isEmpty());
        // B: the change, as its process commits it.
        QVERIFY(PasswordChange::commit(QStringLiteral("neuesPasswort2"), folder.file("pwd")));
        // Reading with the new password shows that the commit re-encrypted db_con. The text is
        // kept to compare with after the refused write.
        const QString text = readCryptFile(folder.file("db_con"), QStringLiteral("neuesPasswort2"));
        QVERIFY(!text.isEmpty());
        // A still holds the old one.
        loginPassword = QStringLiteral("geheimnis1");
        // An empty result means the password held in memory is still in force; otherwise the
        // result is the message for the user.
        const QString refusal = PasswordChange::staleLoginRefusal(QStringLiteral("Die Einstellung"));
        QVERIFY2(refusal.contains(QStringLiteral("anderen Arbeitsplatz")), qPrintable(refusal));
        QVERIFY(!ConnectionFile::write());
        // A refused write must leave the file alone. Had A's write gone through, db_con would be
        // encrypted under the old password and this read would not return the same text.
        QCOMPARE(readCryptFile(folder.file("db_con"), QStringLiteral("neuesPasswort2")), text);
        // The refusal depends on the password held now and does not stick: once A takes over the
        // new one, the same call returns an empty text.
        loginPassword = QStringLiteral("neuesPasswort2");
        QVERIFY(PasswordChange::staleLoginRefusal(QStringLiteral("Die Einstellung")).isEmpty());
    }

    // Every write of a file under loginPassword (writeCryptFile, Backup::writeAutoSettings) is
    // preceded in its function by the check that the password is still in force, but the start's
    // own first db_con, written right after the login checked the password (and the backup
    // setting's writer, a parameter of that name).
    void everyWriteUnderTheLoginPasswordChecksItIsInForce()
    {
        // One pass over the tokens of each source file. A stack of open braces tells where the
        // current function body begins, and each matching call is judged by the words between that
        // brace and the call.
        QStringList found;
        int writes = 0;
        for (const CppSource::File &file : CppSource::files(CppSource::programFolders())) {
            const QList<CppSource::Token> all = CppSource::tokens(CppSource::read(file));
            QList<QPair<int, bool>> open; // brace index, whether a namespace's
            // Index of the outermost brace that is not a namespace's, or -1 outside such a block.
            // Braces nested in it, of an if or a loop, do not move it, so a check made before an
            // inner block still counts.
            int functionStart = -1;
            for (int i = 0; i < all.size(); ++i) {
                const CppSource::Token &t = all.at(i);
                // Answers false for an index outside the list, so the look-backs by one or two
                // tokens need no bounds check at the start of a file.
                const auto word = [&](int k, const char *w) {
                    return k >= 0 && k < all.size() && all.at(k).kind == CppSource::Token::Word
                           && all.at(k).text == QLatin1String(w);
                };
                if (t.kind == CppSource::Token::Operator && t.text == QLatin1String("{")) {
                    // Covers both forms: in "namespace {" the keyword is one token back, in
                    // "namespace name {" two. Without this, a namespace would count as one huge
                    // function and a check in one function would cover the writes of the next.
                    const bool outer = word(i - 1, "namespace") || word(i - 2, "namespace");
                    open.append({i, outer});
                    if (!outer && functionStart < 0)
                        functionStart = i;
                } else if (t.kind == CppSource::Token::Operator && t.text == QLatin1String("}")) {
                    // This has to be tested before the brace is removed from the stack, since it
                    // compares the brace being closed with the one that opened the function.
                    if (!open.isEmpty() && open.last().first == functionStart)
                        functionStart = -1;
                    if (!open.isEmpty())
                        open.removeLast();
                } else if ((word(i, "writeCryptFile") || word(i, "writeAutoSettings")) && functionStart >= 0
                           && i + 1 < all.size() && all.at(i + 1).text == QLatin1String("(")) {
                    // The call's arguments, to its closing parenthesis.
                    int depth = 0;
                    // The loop starts on the call's own parenthesis, so depth is 1 inside the
                    // arguments. For writeCryptFile(text, folder.file("db_con"), loginPassword) it
                    // runs 1, 2, 1, 0, and the inner closing parenthesis does not end the search
                    // before loginPassword is seen.
                    bool underLogin = false;
                    for (int k = i + 1; k < all.size(); ++k) {
                        if (all.at(k).text == QLatin1String("("))
                            ++depth;
                        else if (all.at(k).text == QLatin1String(")") && --depth == 0)
                            break;
                        underLogin = underLogin || word(k, "loginPassword");
                    }
                    // Writes under some other password are outside the rule and are not counted.
                    if (!underLogin)
                        continue;
                    ++writes;
                    bool checked = false;
                    // Goes by order in the text: the check's name has to occur between the
                    // function's opening brace and the call. A check placed after the write does
                    // not count.
                    for (int k = functionStart; k < i && !checked; ++k)
                        checked = word(k, "staleLoginRefusal");
                    // The start: readConnectionFile, after the login.
                    int name = functionStart - 1;
                    // Walks back from the body's brace to the nearest opening parenthesis, so that
                    // the token before it is the function's name. For "readConnectionFile() {" it
                    // steps over ")" and stops at "(", and name - 1 is readConnectionFile.
                    while (name > 0 && all.at(name).text != QLatin1String("("))
                        --name;
                    const bool atStart = word(name - 1, "readConnectionFile");
                    // The backup setting's writer itself, whose callers are checked.
                    const bool writer = word(name - 1, "writeAutoSettings");
                    // Offenders are collected as file and line and reported together at the end,
                    // so one run lists them all.
                    if (!checked && !atStart && !writer)
                        found << QStringLiteral("%1:%2").arg(file.name).arg(t.line);
                }
            }
        }
        // Guards against an empty success: if the scan stopped recognising the calls, for example
        // after a rename, found would be empty too and the test would prove nothing.
        QVERIFY(writes >= 3); // db_con of the start and the dialog, backauto
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("\n"))));
    }

    // An SQLite database named with a backslash (written on Windows) is the same file for every
    // window that joins the name to the program folder; the connection file keeps its text.
    void databaseNameWithABackslash()
    {
        TestSupport::TempProgramFolder folder;
        setProgramFolder(folder.path());
        loginPassword = QStringLiteral("geheimnis1");
        // The name also carries a trailing blank. In memory the backslash becomes a slash and the
        // blank goes, while the file must keep both.
        const QString text = QStringLiteral("SQLite\n\ndaten\\praxis.db \n\n\n0");
        QVERIFY(writeCryptFile(text, folder.file("db_con"), loginPassword));
        QVERIFY(MainSettings::readConnectionFile());
        QCOMPARE(connectionSettings.databaseFile, QStringLiteral("daten/praxis.db"));
        QCOMPARE(readCryptFile(folder.file("db_con"), loginPassword), text);
    }

    // Files with every kind of irregular line at once: no number, blank, surrounded by spaces, too
    // many lines and too few.
    void existingFilesAreRead()
    {
        TestSupport::TempProgramFolder folder;
        setProgramFolder(folder.path());
        loginPassword = QStringLiteral("geheimnis1");
        QVERIFY(writeCryptFile(QStringLiteral("Firebird\nserver\nkunden.fdb\nsysdba\nmasterkey\n3050"),
                       folder.file("db_con"), loginPassword));
        QVERIFY(folder.write("rwerte", "0.8\n0.97\nabc\n\n7.6\n0\n0\n1\n1\n1\n9.99\n"));
        // Seven lines, one short of the pitch. The fourth is "x" where the font size belongs,
        // which reads as 0 without shifting the lines after it.
        QVERIFY(folder.write("pmargins", "20\n12.5\n01-12345-6\nx\n200\n270\nTC01"));
        QVERIFY(folder.write("rtitle", "A\nB\n C \n"));
        // \xfc is the single Latin-1 byte for ü, the 8-bit form of the file. The second line is
        // blank, so address2 is set beforehand to show that it survives.
        QVERIFY(folder.write("pkonto", "Bank AG\n\n8000 Z\xfcrich\n 01-2345-6 \n"));
        bankAccount.address2 = QStringLiteral("kept");

        QVERIFY(MainSettings::readConnectionFile());
        MainSettings::readBillingValues();
        MainSettings::readSlipLayout();
        MainSettings::readInvoiceTitles();
        MainSettings::readBankAccount();

        QCOMPARE(connectionSettings.driver, QStringLiteral("Firebird"));
        QCOMPARE(connectionSettings.databaseFile, QStringLiteral("kunden.fdb"));
        QCOMPARE(connectionSettings.port, 3050);
        // Normalised in memory, the file keeps what the user wrote; line 11 is ignored, "abc" is
        // no value (nothing prices with it), the empty line takes its start value.
        QCOMPARE(billingValues, QStringList({"0.800", "0.970", "", "0.000", "7.600", "0.000",
                                             "0.000", "1.000", "1.000", "1.000"}));
        QVERIFY(folder.read("rwerte").startsWith("0.8\n0.97\n"));
        QCOMPARE(slipLayout.leftMargin, 20.0);
        QCOMPARE(slipLayout.esrParticipant, QStringLiteral("01-12345-6"));
        QCOMPARE(slipLayout.esrFontSize, 0.0); // no number
        QCOMPARE(slipLayout.trustCentre, QStringLiteral("TC01"));
        // This is the double 2.54, unlike the single-precision start value checked in the first
        // test.
        QCOMPARE(slipLayout.esrPitch, 2.54);   // seven lines only
        // Titles keep their blanks, as " C " shows, whereas the account number in pkonto is
        // trimmed. The list has six entries although the file gives three.
        QCOMPARE(invoiceTitles, QStringList({"A", "B", " C ", "", "M", "M"}));
        QCOMPARE(bankAccount.address1, QStringLiteral("Bank AG"));
        QCOMPARE(bankAccount.address2, QStringLiteral("kept"));
        QCOMPARE(bankAccount.address3, QStringLiteral("8000 Zürich"));
        QCOMPARE(bankAccount.accountNumber, QStringLiteral("01-2345-6"));
    }

    // rwerte as an editor leaves it: "," as the decimal mark, a UTF-8 mark, CR LF. A value that
    // is no plain number or lies outside its bounds is no value (never its start value, never 0):
    // empty for pricing, reported with its line, and the file itself is left to the user.
    void billingValuesAsEditedByHand_data()
    {
        // An empty "reported" means that no notice may appear; otherwise it is a piece of text the
        // single notice must contain.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("reported");
        // The byte order mark is a literal of its own because a hex escape takes in every hex
        // digit that follows: joined to "0,89", the escape \xbf would swallow the 0.
        QTest::newRow("comma, BOM, CR LF")
            << QByteArray("\xef\xbb\xbf"
                          "0,89\r\n0,97\r\n7,7\r\n2,5\r\n0\r\n0\r\n0\r\n1\r\n1\r\n1\r\n")
            << QStringList({"0.890", "0.970", "7.700", "2.500", "0.000", "0.000", "0.000", "1.000",
                            "1.000", "1.000"})
            << QString();
        QTest::newRow("typing errors")
            << QByteArray("0.8x\n1'000\n0\n0\n0\n0\n0\n-1\n1\n1")
            << QStringList({"", "", "0.000", "0.000", "0.000", "0.000", "0.000", "", "1.000", "1.000"})
            << QStringLiteral(" Zeile 1: '0.8x' (");
        QTest::newRow("a unit or a slipped point")
            << QByteArray("1\n0.91 CHF\n8.1 %\n26\n8.1\n0\n8.1\n1\n1\n1")
            << QStringList({"1.000", "", "", "", "8.100", "0.000", "8.100", "1.000", "1.000", "1.000"})
            << QStringLiteral(" Zeile 2: '0.91 CHF' (");
    }

    void billingValuesAsEditedByHand()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, values);
        QFETCH(QString, reported);
        TestSupport::TempProgramFolder folder;
        setProgramFolder(folder.path());
        QVERIFY(folder.write("rwerte", file));
        QStringList notices;
        // setSink returns the sink that was installed before, which is needed to put it back.
        const Messages::Sink before
            = Messages::setSink([&notices](const Messages::Notice &n) { notices << n.text; });
        MainSettings::readBillingValues();
        // Restored before any comparison, because a failing QCOMPARE returns from the function at
        // once. The sink would then stay installed with a reference to the destroyed local list.
        Messages::setSink(before);
        QCOMPARE(billingValues, values);
        QCOMPARE(folder.read("rwerte"), file);
        if (reported.isEmpty()) {
            QVERIFY(notices.isEmpty());
        } else {
            QCOMPARE(notices.size(), 1);
            QVERIFY2(notices.first().contains(reported), qPrintable(notices.first()));
        }
    }

    // An empty db_con (an earlier version emptied it before a write that then failed) counts as
    // missing: the connection in use stays and the file is written anew, instead of six empty
    // fields that leave the practice without its database.
    void emptyConnectionFileCountsAsMissing()
    {
        TestSupport::TempProgramFolder folder;
        setProgramFolder(folder.path());
        loginPassword = QStringLiteral("geheimnis1");
        // The start values play the part of the connection in use: they must survive the empty
        // file and are what is then written to it.
        connectionSettings = ConnectionSettings();
        QVERIFY(folder.write("db_con", QByteArray()));
        QVERIFY(MainSettings::readConnectionFile());
        QCOMPARE(connectionSettings.driver, QStringLiteral("SQLite"));
        QCOMPARE(connectionSettings.databaseFile, QStringLiteral("praxis.db"));
        QCOMPARE(readCryptFile(folder.file("db_con"), loginPassword),
                 QStringLiteral("SQLite\n\npraxis.db\n\n\n0"));
    }

    // Files an editor saved as UTF-8 (with or without its mark) read as the text they hold; the
    // program's own 8-bit files as before.
    void filesSavedAsUtf8()
    {
        TestSupport::TempProgramFolder folder;
        setProgramFolder(folder.path());
        // The literal is split after \xbc because the next letter, c, is a hex digit and would
        // become part of the escape.
        QVERIFY(folder.write("rtitle", "Arztrechnung\nR\xc3\xbc"
                                       "ckforderungsbeleg\n"));
        QVERIFY(folder.write("pkonto", "\xef\xbb\xbf"
                                       "Bank AG\n\n8000 Z\xc3\xbcrich\n"));
        MainSettings::readInvoiceTitles();
        MainSettings::readBankAccount();
        QCOMPARE(invoiceTitles.value(1), QStringLiteral("Rückforderungsbeleg"));
        QCOMPARE(bankAccount.address1, QStringLiteral("Bank AG"));
        QCOMPARE(bankAccount.address3, QStringLiteral("8000 Zürich"));
        // The same title in 8-bit form. A lone \xfc followed by c is not valid UTF-8, which is how
        // the two encodings can be told apart without a mark.
        QVERIFY(folder.write("rtitle", "Arztrechnung\nR\xfc"
                                       "ckforderungsbeleg\n"));
        MainSettings::readInvoiceTitles();
        QCOMPARE(invoiceTitles.value(1), QStringLiteral("Rückforderungsbeleg"));
    }

    // A short pmargins replaces every value (missing lines read 0 or empty); a blank pkonto line
    // keeps the value it stands for.
    void shortLayoutFileAndBlankBankLine()
    {
        TestSupport::TempProgramFolder folder;
        setProgramFolder(folder.path());
        QVERIFY(folder.write("pmargins", "18\n11\n"));
        // A line of blanks counts as blank, so address1 stays "Alte Bank", while the second line
        // replaces "alt".
        QVERIFY(folder.write("pkonto", "  \nNeue Zeile\n"));
        bankAccount = BankAccount();
        bankAccount.address1 = QStringLiteral("Alte Bank");
        bankAccount.address2 = QStringLiteral("alt");
        MainSettings::readSlipLayout();
        MainSettings::readBankAccount();
        QCOMPARE(slipLayout.leftMargin, 18.0);
        QCOMPARE(slipLayout.topMargin, 11.0);
        QCOMPARE(slipLayout.esrFontSize, 0.0);
        QCOMPARE(slipLayout.esrX, 0.0);
        QCOMPARE(slipLayout.esrY, 0.0);
        QCOMPARE(slipLayout.esrPitch, 2.54);
        QCOMPARE(bankAccount.address1, QStringLiteral("Alte Bank"));
        QCOMPARE(bankAccount.address2, QStringLiteral("Neue Zeile"));
    }

    // Sizes 4 and 29 are kept, while 2 and 35 lie outside the limits. Those become 8, not the
    // nearest limit, and the file is rewritten with that size.
    void listFontLimits_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("rewritten");
        QTest::newRow("2") << 2 << 8 << true;
        QTest::newRow("4") << 4 << 4 << false;
        QTest::newRow("29") << 29 << 29 << false;
        QTest::newRow("35") << 35 << 8 << true;
    }

    void listFontLimits()
    {
        QFETCH(int, size);
        QFETCH(int, expected);
        QFETCH(bool, rewritten);
        TestSupport::TempProgramFolder folder;
        setProgramFolder(folder.path());
        QFont font(QStringLiteral("Sans"), size);
        const QByteArray stored = font.toString().toLatin1();
        QVERIFY(folder.write("font", stored));
        // The font passed in is only the fallback for a missing file. Its size 12 differs from
        // every expected size, so taking it by mistake would fail the test.
        MainSettings::readListFont(QFont(QStringLiteral("Serif"), 12));
        QCOMPARE(listFont().pointSize(), expected);
        QCOMPARE(folder.read("font") != stored, rewritten);
        if (rewritten) {
            QFont back;
            back.fromString(QString::fromLatin1(folder.read("font")));
            QCOMPARE(back.pointSize(), 8);
        }
    }

    void listFontWithoutFile()
    {
        TestSupport::TempProgramFolder folder;
        setProgramFolder(folder.path());
        MainSettings::readListFont(QFont(QStringLiteral("Serif"), 12));
        QCOMPARE(listFont().pointSize(), 12);
        QVERIFY(folder.write("font", ""));
        // Called with 7 so that the fallback can be told from the 12 already in use. An empty file
        // is not treated like a missing one.
        MainSettings::readListFont(QFont(QStringLiteral("Serif"), 7));
        QCOMPARE(listFont().pointSize(), 12); // an empty file changes nothing
    }

    // The flag is on unless the value is a known word for off, with surrounding blanks ignored.
    // The value is compared as text and not as a number, so "0" is off but "00" is on, and so is
    // an empty value.
    void logoFlag_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("on");
        QTest::newRow("YES") << "YES" << true;
        QTest::newRow("no") << "no" << false;
        QTest::newRow(" Nein ") << " Nein " << false;
        QTest::newRow("OFF") << "OFF" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("00") << "00" << true;
        QTest::newRow("empty") << "" << true;
    }

    void logoFlag()
    {
        QFETCH(QString, value);
        QFETCH(bool, on);
        QCOMPARE(MainSettings::logoFlagFromValue(value), on);
    }

    // The newest folder dated on or before today wins, with the day itself included. If today
    // precedes them all, the earliest is taken, as 1.1.2006 gives 20070101.
    void tarmedDateFolder_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("31.12.2008") << QDate(2008, 12, 31) << "20080101/";
        QTest::newRow("1.1.2006") << QDate(2006, 1, 1) << "20070101/";
        QTest::newRow("2.1.2010") << QDate(2010, 1, 2) << "20090101/";
        QTest::newRow("1.1.2008") << QDate(2008, 1, 1) << "20080101/";
    }

    void tarmedDateFolder()
    {
        QFETCH(QDate, today);
        QFETCH(QString, chosen);
        TestSupport::TempProgramFolder folder;
        setProgramFolder(folder.path());
        // "old" is no date and must never be chosen. mkpath also creates the missing parent
        // folders.
        for (const char *name : {"20070101", "20080101", "20090101", "old"})
            QVERIFY(QDir().mkpath(folder.file(QStringLiteral("tariffs/tar_list/deutsch/") + name)));
        QCOMPARE(MainSettings::chooseTarmedDateFolder(QStringLiteral("deutsch/"), today), chosen);
    }

    void tarmedSettingsFromIni()
    {
        TestSupport::TempProgramFolder folder;
        setProgramFolder(folder.path());
        QVERIFY(QDir().mkpath(folder.file("tariffs/tar_list/franz/20100101UVG")));
        QVERIFY(folder.write("vesk.ini", "[Tarmed]\r\nSprache=franz/\r\nKapitel=05\r\n"));
        // Only franz has a dated folder, so the search under deutsch finds nothing and returns an
        // empty name.
        QCOMPARE(MainSettings::chooseTarmedDateFolder(QStringLiteral("deutsch/"), QDate(2011, 1, 1)),
                 QString());
        PIniFile ini(folder.file("vesk.ini"));
        // Has to run before setTarmedListFiles, which takes no arguments and builds the paths from
        // the settings read here.
        MainSettings::readTarmedSettings(ini, QDate(2011, 1, 1));
        MainSettings::setTarmedListFiles();
        // The folder on disk ends in UVG, yet the setting holds the same date with KVG. The
        // chapter file combines franz, this folder and Kapitel=05, while the physio list stays at
        // deutsch.txt despite the language chosen.
        QCOMPARE(tarmedListSettings.dateFolder, QStringLiteral("20100101KVG/"));
        QCOMPARE(tarmedListSettings.chapterListFile,
                 folder.file("tariffs/tar_list/franz/20100101KVG/lists/05.txt"));
        QCOMPARE(tarmedListSettings.physioListFile, folder.file("physio_list/deutsch.txt"));
    }

    // The smaller screens leave 400 pixels of width and 300 of height: 1024 - 400 = 624 and 768 -
    // 300 = 468. For 320x240 both differences are negative and the minimum of 200 applies. From
    // 1280x1024 upwards the expected sizes no longer follow that subtraction.
    void windowSize_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("window");
        QTest::newRow("1920x1080") << QSize(1920, 1080) << QSize(1400, 900);
        QTest::newRow("1024x768") << QSize(1024, 768) << QSize(624, 468);
        QTest::newRow("800x600") << QSize(800, 600) << QSize(400, 300);
        QTest::newRow("2560x1440") << QSize(2560, 1440) << QSize(1700, 1240);
        QTest::newRow("1280x1024") << QSize(1280, 1024) << QSize(1200, 900);
        QTest::newRow("tiny") << QSize(320, 240) << QSize(200, 200);
    }

    void windowSize()
    {
        QFETCH(QSize, screen);
        QFETCH(QSize, window);
        QCOMPARE(MainSettings::mainWindowSize(screen), window);
    }

    void serverMessagesDue_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<bool>("due");
        // With the last fetch on 1 January and an interval of 5 days, the fetch is due on the 6th
        // itself but not yet on the 5th.
        QTest::newRow("6 Jan") << QByteArray("LetzteAbruf=20240101\r\nNachrichten=5\r\n")
                               << QDate(2024, 1, 6) << true;
        QTest::newRow("5 Jan") << QByteArray("LetzteAbruf=20240101\r\nNachrichten=5\r\n")
                               << QDate(2024, 1, 5) << false;
        QTest::newRow("defaults") << QByteArray() << QDate(2024, 1, 5) << true;
        // A word in place of the number of days switches the fetch off, however long ago the last
        // one was.
        QTest::newRow("switched off") << QByteArray("LetzteAbruf=19990101\r\nNachrichten=Ausschalten\r\n")
                                      << QDate(2024, 1, 6) << false;
        // A key that is present but empty means not due, while a missing key, as in the "defaults"
        // row, means due.
        QTest::newRow("empty date") << QByteArray("LetzteAbruf=\r\n") << QDate(2024, 1, 6) << false;
    }

    void serverMessagesDue()
    {
        QFETCH(QByteArray, section);
        QFETCH(QDate, today);
        QFETCH(bool, due);
        TestSupport::TempProgramFolder folder;
        setProgramFolder(folder.path());
        QVERIFY(folder.write("vesk.ini", "[vesk_webserver]\r\n" + section));
        QCOMPARE(MainSettings::serverMessagesDue(today), due);
    }

    void moduleSwitchesAndMarks()
    {
        TestSupport::TempProgramFolder folder;
        setProgramFolder(folder.path());
        // The reduction factor is set to "ja", which does not switch it on, unlike EIN and Ein for
        // the others. The rfe switch has no entry and is expected to be off.
        QVERIFY(folder.write("vesk.ini",
                             "[Berichtsmeldungen]\r\nAnzeige=EIN\r\n[DavUzodo]\r\nReduktionsfaktor=ja\r\n"
                             "[Labor]\r\nZuschlag=Ein\r\n[Validatoren]\r\nVESK=Aus\r\n"
                             "[Geburtstagsanzeige]\r\nVorwarnzeit(Tage)=3\r\n"
                             "[Rechnung]\r\nDatum=2024-02-30\r\nNummer=17\r\n"
                             "[Tariflisten]\r\nAnzeige=manuell\r\n"));
        QVERIFY(folder.write("_reporting.txt", "1\t00.0010\n"));
        // Both start as the opposite of what is expected, so the checks fail if the reader leaves
        // them untouched.
        bool validator = true, birthday = false;
        MainSettings::readModuleSwitches(&validator, &birthday);
        QVERIFY(reportingOn);
        QCOMPARE(reportingList, QStringList({"1", "00.0010"}));
        QVERIFY(!reductionFactorOn);
        QVERIFY(labSupplementOn);
        QVERIFY(!rfeCodesOn);
        QVERIFY(!validator);
        QVERIFY(birthday);

        QVERIFY(!pricingSwitchesUnread);

        // vesk.ini there and unreadable (every read fails): the user is told, the file stays,
        // and pricing waits instead of taking the switches' defaults.
        {
            TestSupport::TempProgramFolder unreadable;
            setProgramFolder(unreadable.path());
            // On Linux this file can be opened, but a read at its start fails because address 0 is
            // not mapped. That gives a read error even for root, whom file permissions would not
            // stop.
            QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), unreadable.file(QStringLiteral("vesk.ini"))));
            QStringList told;
            const Messages::Sink old = Messages::setSink([&](const Messages::Notice &n) { told << n.text; });
            MainSettings::readModuleSwitches(&validator, &birthday);
            Messages::setSink(old);
            QVERIFY(pricingSwitchesUnread);
            QCOMPARE(told.size(), 1);
            QVERIFY2(told.first().contains(QStringLiteral("vesk.ini' mit den Einstellungen kann nicht gelesen werden")),
                     qPrintable(told.first()));
            // Still a link, so the reader did not replace the unreadable file with a fresh one.
            QVERIFY(QFileInfo(unreadable.file(QStringLiteral("vesk.ini"))).isSymLink());
            // Back to the outer folder before the inner one goes out of scope, since the next
            // calls read the program folder again.
            setProgramFolder(folder.path());
        }

        // The price lookup reads the same reduction-factor switch the menu shows.
        QVERIFY(folder.write("vesk.ini", "[DavUzodo]\r\nReduktionsfaktor=EIN\r\n"));
        MainSettings::readModuleSwitches(&validator, &birthday);
        // A successful read clears the mark left by the failed one, so pricing does not stay
        // blocked.
        QVERIFY(!pricingSwitchesUnread);
        QVERIFY(reductionFactorOn);
        QVERIFY(reductionFactorSwitch);
        // Changing one name has to show under the other at once, which proves that both stand for
        // one state and not for a copy made while reading.
        reductionFactorOn = false;
        QVERIFY(!reductionFactorSwitch);

        QVERIFY(folder.write("vesk.ini",
                             "[Rechnung]\r\nDatum=2024-02-30\r\nNummer=17\r\n"
                             "[Tariflisten]\r\nAnzeige=manuell\r\n"));
        // The bill date and number marks follow from a usable stored value: 17 sets the number's
        // mark, while the impossible date leaves the date's mark off.
        const MainSettings::ChoiceMarks marks = MainSettings::readChoiceMarks();
        QVERIFY(!marks.billDateManual); // 30 February is no date
        QVERIFY(marks.billNumberManual);
        QVERIFY(marks.tariffDateKept);
    }
};

// The class carries Q_OBJECT and is declared in a .cpp file, so its moc file has to be included
// after the declaration.
VESK_TEST(TestSettings)
#include "tst_settings.moc"
