// The settings file class: reading, the written layout and when the file is touched.
#include "pinifile.h"

#include "asnobody.h"
#include "cppsource.h"
#include "filesizelimit.h"
#include "messagesink.h"
#include "settingsave.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtTest>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>
#include <memory>

namespace {

const QByteArray sample = "[Menus]\r\n"
                          "Sprache = deutsch\r\n"
                          "\r\n"
                          "[Rechnung]\n"
                          "  Kopf   =  Praxis # Zürich  \n"
                          "Leer =\n"
                          "Formel = a=b\n"
                          "Liste = ,KVG,,UVG,\n"
                          "ohne Gleichheitszeichen\n"
                          "Zahl = 42\n";

} // namespace

class TestPIniFile : public QObject
{
    Q_OBJECT
private slots:
    void readsValuesAsStored()
    {
        TestSupport::TempProgramFolder folder;
        folder.write(QStringLiteral("vesk.ini"), QByteArray(sample).replace("Zürich", "Z\xfcrich"));
        PIniFile ini(folder.file(QStringLiteral("vesk.ini")));
        QVERIFY(ini.isLoaded());
        QCOMPARE(ini.readEntry(QStringLiteral("Sprache"), QStringLiteral("ohne Gruppe")),
                 QStringLiteral("ohne Gruppe"));
        ini.setGroup(QStringLiteral("Rechnung"));
        QCOMPARE(ini.readEntry(QStringLiteral("Kopf")), QStringLiteral("Praxis # Zürich"));
        QCOMPARE(ini.readEntry(QStringLiteral("Leer"), QStringLiteral("def")), QString(""));
        QCOMPARE(ini.readEntry(QStringLiteral("Formel")), QStringLiteral("a=b"));
        QCOMPARE(ini.readEntry(QStringLiteral("Fehlt"), QStringLiteral("def")), QStringLiteral("def"));
        QCOMPARE(ini.readListEntry(QStringLiteral("Liste"), QLatin1Char(',')),
                 QStringList({QStringLiteral("KVG"), QStringLiteral("UVG")}));
        QCOMPARE(ini.readListEntry(QStringLiteral("Fehlt"), QLatin1Char(',')), QStringList());
        ini.setGroup(QStringLiteral("Menus"));
        QCOMPARE(ini.readEntry(QStringLiteral("Sprache")), QStringLiteral("deutsch"));
    }

    // A file an editor saved again: with a UTF-8 mark the first group stays a group (it was
    // read as "\u00ef\u00bb\u00bf[Menus]" and lost at the next save); UTF-8 text keeps its umlauts.
    void readsAFileSavedAsUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("UTF-8 with mark") << QByteArray("\xef\xbb\xbf") + sample;
        QTest::newRow("UTF-8 without mark") << sample;
        QTest::newRow("8-bit") << QByteArray(sample).replace("Zürich", "Z\xfcrich");
    }
    void readsAFileSavedAsUtf8()
    {
        QFETCH(QByteArray, bytes);
        TestSupport::TempProgramFolder folder;
        folder.write(QStringLiteral("vesk.ini"), bytes);
        PIniFile ini(folder.file(QStringLiteral("vesk.ini")));
        ini.setGroup(QStringLiteral("Menus"));
        QCOMPARE(ini.readEntry(QStringLiteral("Sprache")), QStringLiteral("deutsch"));
        ini.setGroup(QStringLiteral("Rechnung"));
        QCOMPARE(ini.readEntry(QStringLiteral("Kopf")), QStringLiteral("Praxis # Zürich"));
    }

    // Line ends of CR alone or mixed read as lines (a file of CR alone was one line: every value
    // unknown, and a save added its groups again), and a file that begins with two or more
    // marks keeps them all through any number of saves (one was lost per save).
    void lineEndsAndMarksAreKept_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("marks");
        QByteArray lf = sample;
        lf.replace("\r\n", "\n");
        QTest::newRow("CR alone") << QByteArray(lf).replace('\n', '\r') << 0;
        QByteArray mixed = lf;
        mixed.replace("deutsch\n", "deutsch\r").replace("[Rechnung]\n", "[Rechnung]\r\n")
            .replace("Leer =\n", "Leer =\r");
        QTest::newRow("CR, CR LF and LF mixed") << mixed << 0;
        QTest::newRow("two marks") << QByteArray("\xef\xbb\xbf\xef\xbb\xbf") + sample << 2;
        QTest::newRow("three marks, CR alone")
            << QByteArray("\xef\xbb\xbf\xef\xbb\xbf\xef\xbb\xbf") + QByteArray(lf).replace('\n', '\r')
            << 3;
    }
    void lineEndsAndMarksAreKept()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, marks);
        TestSupport::TempProgramFolder folder;
        folder.write(QStringLiteral("vesk.ini"), bytes);
        const QString file = folder.file(QStringLiteral("vesk.ini"));
        for (int save = 0; save < 2; ++save) {
            PIniFile ini(file);
            ini.setGroup(QStringLiteral("Menus"));
            QCOMPARE(ini.readEntry(QStringLiteral("Sprache")), QStringLiteral("deutsch"));
            ini.setGroup(QStringLiteral("Rechnung"));
            QCOMPARE(ini.readEntry(QStringLiteral("Kopf")), QStringLiteral("Praxis # Zürich"));
            QCOMPARE(ini.readEntry(QStringLiteral("Leer"), QStringLiteral("def")), QString(""));
            QCOMPARE(ini.readEntry(QStringLiteral("Zahl")), QStringLiteral("42"));
            ini.writeEntry(QStringLiteral("Neu"), QString::number(save));
            QVERIFY2(ini.save(), qPrintable(ini.errorString()));
            const QByteArray saved = folder.read(QStringLiteral("vesk.ini"));
            QCOMPARE(saved.count("[Rechnung]"), 1);
            QCOMPARE(saved.left(3 * marks), QByteArray("\xef\xbb\xbf").repeated(marks));
            QVERIFY(!saved.mid(3 * marks).startsWith("\xef\xbb\xbf"));
        }
    }

    // A save writes the file in the encoding it was read in: the names written read back as they
    // were (they were written as "Dvo?ák & ?ukasz" and the save reported success), and a file
    // saved again without change keeps its bytes. The 8-bit page cannot hold them: refused, the
    // file left as it was.
    void savesInTheEncodingItWasRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("saved");
        QTest::newRow("UTF-8 with mark") << QByteArray("\xef\xbb\xbf") + sample << true;
        QTest::newRow("UTF-8 without mark") << QByteArray(sample) << true;
        const QString wide = QString::fromUtf8(sample);
        QTest::newRow("UTF-16 LE") << QByteArray("\xff\xfe")
            + QByteArray(reinterpret_cast<const char *>(wide.utf16()), wide.size() * 2) << true;
        QTest::newRow("8-bit") << QByteArray(sample).replace("Zürich", "Z\xfcrich") << false;
        QTest::newRow("ASCII") << QByteArray(sample).replace("Zürich", "Zuerich") << false;
    }
    void savesInTheEncodingItWasRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, saved);
        TestSupport::TempProgramFolder folder;
        folder.write(QStringLiteral("vesk.ini"), bytes);
        const QString file = folder.file(QStringLiteral("vesk.ini"));
        const QString names = QStringLiteral("Dvořák & Łukasz");
        QByteArray before;
        {
            PIniFile ini(file);
            ini.setGroup(QStringLiteral("Rechnung"));
            ini.writeEntry(QStringLiteral("Zahl"), QStringLiteral("43"));
            QVERIFY2(ini.save(), qPrintable(ini.errorString()));
            before = folder.read(QStringLiteral("vesk.ini"));
            QCOMPARE(before.left(2), bytes.left(2));
            ini.writeEntry(QStringLiteral("Name"), names);
            QCOMPARE(ini.save(), saved);
            QCOMPARE(ini.errorString().contains(QStringLiteral("„ř“")), !saved);
        }
        PIniFile again(file);
        again.setGroup(QStringLiteral("Rechnung"));
        QCOMPARE(again.readEntry(QStringLiteral("Zahl")), QStringLiteral("43"));
        QCOMPARE(again.readEntry(QStringLiteral("Name")), saved ? names : QString());
        if (!saved)
            QCOMPARE(folder.read(QStringLiteral("vesk.ini")), before);
        again.writeEntry(QStringLiteral("Zahl"), QStringLiteral("44"));
        again.writeEntry(QStringLiteral("Zahl"), QStringLiteral("43"));
        QVERIFY(again.save(file));
        QCOMPARE(folder.read(QStringLiteral("vesk.ini")).left(3), bytes.left(3));
    }

    void readBoolAndNum_data()
    {
        QTest::addColumn<QString>("value"); // "<missing>" leaves the key out
        QTest::addColumn<bool>("boolDefaultFalse");
        QTest::addColumn<bool>("boolDefaultTrue");
        QTest::addColumn<int>("num"); // default -1
        QTest::newRow("1") << "1" << true << true << 1;
        QTest::newRow("0") << "0" << false << false << 0;
        QTest::newRow("-3") << "-3" << true << true << -3;
        QTest::newRow("on") << "on" << false << false << 0;
        QTest::newRow("off") << "off" << false << false << 0;
        QTest::newRow("true") << "true" << false << false << 0;
        QTest::newRow("12abc") << "12abc" << false << false << 0;
        QTest::newRow("empty") << "" << false << true << -1;
        QTest::newRow("missing") << "<missing>" << false << true << -1;
    }
    void readBoolAndNum()
    {
        QFETCH(QString, value);
        QFETCH(bool, boolDefaultFalse);
        QFETCH(bool, boolDefaultTrue);
        QFETCH(int, num);
        TestSupport::TempProgramFolder folder;
        QByteArray content("[G]\r\n");
        if (value != QLatin1String("<missing>"))
            content += "K = " + value.toLatin1() + "\r\n";
        folder.write(QStringLiteral("a.ini"), content);
        PIniFile ini(folder.file(QStringLiteral("a.ini")));
        ini.setGroup(QStringLiteral("G"));
        QCOMPARE(ini.readBoolEntry(QStringLiteral("K"), false), boolDefaultFalse);
        QCOMPARE(ini.readBoolEntry(QStringLiteral("K"), true), boolDefaultTrue);
        QCOMPARE(ini.readNumEntry(QStringLiteral("K"), -1), num);
    }

    void writesSortedLatin1CrLf()
    {
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("vesk.ini"));
        {
            PIniFile ini(file);
            QVERIFY(ini.isLoaded());
            QVERIFY(QFileInfo::exists(file));
            ini.writeEntry(QStringLiteral("vorher"), QStringLiteral("ohne Gruppe geht nichts"));
            ini.setGroup(QStringLiteral("b"));
            ini.writeEntry(QStringLiteral("z"), QStringLiteral("Müller # kein Kommentar"));
            ini.writeEntry(QStringLiteral("a"), true);
            ini.writeEntry(QStringLiteral("B"), false);
            ini.setGroup(QStringLiteral("A"));
            ini.writeEntry(QStringLiteral("liste"), QStringList({QStringLiteral("KVG"), QStringLiteral("UVG")}),
                           QLatin1Char(','));
            ini.writeEntry(QStringLiteral("acht"), "Bit");
            ini.setGroup(QStringLiteral("a"));
            ini.writeEntry(QStringLiteral("x"), QStringLiteral("1"));
            QVERIFY(ini.save());
        }
        QCOMPARE(folder.read(QStringLiteral("vesk.ini")),
                 QByteArray("[A]\r\nacht = Bit\r\nliste = KVG,UVG,\r\n"
                            "\r\n[a]\r\nx = 1\r\n"
                            "\r\n[b]\r\nB = 0\r\na = 1\r\nz = M\xfcller # kein Kommentar\r\n"));
        PIniFile again(file);
        again.setGroup(QStringLiteral("b"));
        QCOMPARE(again.readEntry(QStringLiteral("z")), QStringLiteral("Müller # kein Kommentar"));
    }

    // The transfer program writes vesk.ini too: its comments after "   # " are no part of the
    // value and stay behind the value when vesk saves; a value that would read as such a comment
    // or continue the line there is written with the end mark.
    void keepsTheTransferProgramsComments()
    {
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("vesk.ini"));
        folder.write(QStringLiteral("vesk.ini"), "[XML-Dateien]\r\n"
                                                 "Prefix = P      # Vorsilbe\r\n"
                                                 "Rolle  =        # leer\r\n"
                                                 "Ziel   = a   # b   #\r\n");
        {
            PIniFile ini(file);
            ini.setGroup(QStringLiteral("XML-Dateien"));
            QCOMPARE(ini.readEntry(QStringLiteral("Prefix")), QStringLiteral("P"));
            QCOMPARE(ini.readEntry(QStringLiteral("Rolle"), QStringLiteral("-")), QString(""));
            QCOMPARE(ini.readEntry(QStringLiteral("Ziel")), QStringLiteral("a   # b"));
            ini.writeEntry(QStringLiteral("Prefix"), QStringLiteral("Q"));
            ini.writeEntry(QStringLiteral("Pfad"), QStringLiteral("C:\\temp \\"));
            QVERIFY(ini.save());
        }
        QCOMPARE(folder.read(QStringLiteral("vesk.ini")), QByteArray("[XML-Dateien]\r\n"
                                                                     "Pfad = C:\\temp \\   #\r\n"
                                                                     "Prefix = Q   # Vorsilbe\r\n"
                                                                     "Rolle =    # leer\r\n"
                                                                     "Ziel = a   # b   #\r\n"));
    }

    // The file is touched only when something was written since loading or the last save.
    void savesOnlyWhenWritten()
    {
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("vesk.ini"));
        const QByteArray original("[X]\nk=v\n"); // not in the written layout
        folder.write(QStringLiteral("vesk.ini"), original);
        {
            PIniFile ini(file);
            ini.setGroup(QStringLiteral("Neu")); // creating a group writes nothing
            QCOMPARE(ini.readEntry(QStringLiteral("k")), QString());
            QVERIFY(ini.save()); // unchanged: nothing written, still true
        }
        QCOMPARE(folder.read(QStringLiteral("vesk.ini")), original);
        {
            PIniFile ini(file);
            ini.setGroup(QStringLiteral("X"));
            ini.writeEntry(QStringLiteral("k"), QStringLiteral("v")); // the value it already has
            QVERIFY(ini.save());
        }
        QCOMPARE(folder.read(QStringLiteral("vesk.ini")), original);

        {
            PIniFile ini(file);
            ini.setGroup(QStringLiteral("X"));
            ini.writeEntry(QStringLiteral("k"), QStringLiteral("w"));
            QVERIFY(ini.save());
            QCOMPARE(folder.read(QStringLiteral("vesk.ini")), QByteArray("[X]\r\nk = w\r\n"));
            // Saved, so the destructor must not write again over what someone else wrote since.
            folder.write(QStringLiteral("vesk.ini"), "[X]\r\nk = von anderem Programm\r\n");
        }
        QCOMPARE(folder.read(QStringLiteral("vesk.ini")), QByteArray("[X]\r\nk = von anderem Programm\r\n"));

        // save(name) writes even without changes and moves the object to the new path.
        {
            PIniFile ini(file);
            QVERIFY(ini.save(folder.file(QStringLiteral("kopie.ini"))));
            QCOMPARE(ini.fileName(), folder.file(QStringLiteral("kopie.ini")));
        }
        QCOMPARE(folder.read(QStringLiteral("kopie.ini")), QByteArray("[X]\r\nk = von anderem Programm\r\n"));
    }

    // A file read before is read as it is now, however it changed since: the kept groups of an
    // unchanged file are taken only while its identity is the same.
    void readsTheFileAsItIsNow_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("rewritten in place, same size") << "inPlace";
        QTest::newRow("replaced by another file") << "replaced";
        QTest::newRow("saved by another object") << "saved";
        QTest::newRow("removed and made anew") << "recreated";
    }

    void readsTheFileAsItIsNow()
    {
        QFETCH(QString, change);
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("vesk.ini"));
        folder.write(QStringLiteral("vesk.ini"), "[G]\r\nk = alt\r\n");
        QThread::msleep(80); // older than the clock's resolution: its groups are kept
        auto valueNow = [&file]() {
            PIniFile ini(file);
            ini.setGroup(QStringLiteral("G"));
            return ini.readEntry(QStringLiteral("k"));
        };
        QCOMPARE(valueNow(), QStringLiteral("alt"));
        {
            // What one object does to its groups stays its own until it saves.
            PIniFile ini(file);
            ini.setGroup(QStringLiteral("Neu"));
            QVERIFY(ini.save());
        }
        QCOMPARE(valueNow(), QStringLiteral("alt"));
        {
            PIniFile copy(file);
            QVERIFY(copy.save(folder.file(QStringLiteral("kopie.ini"))));
        }
        QCOMPARE(folder.read(QStringLiteral("kopie.ini")), QByteArray("[G]\r\nk = alt\r\n"));

        if (change == QLatin1String("inPlace")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.write("[G]\r\nk = neu\r\n");
        } else if (change == QLatin1String("replaced")) {
            folder.write(QStringLiteral("anders.ini"), "[G]\r\nk = neu\r\n");
            QVERIFY(::rename(QFile::encodeName(folder.file(QStringLiteral("anders.ini"))).constData(),
                             QFile::encodeName(file).constData())
                    == 0);
        } else if (change == QLatin1String("saved")) {
            PIniFile ini(file);
            ini.setGroup(QStringLiteral("G"));
            ini.writeEntry(QStringLiteral("k"), QStringLiteral("neu"));
            QVERIFY(ini.save());
        } else {
            QVERIFY(QFile::remove(file));
            folder.write(QStringLiteral("vesk.ini"), "[G]\r\nk = neu\r\n");
        }
        QCOMPARE(valueNow(), QStringLiteral("neu"));
        QThread::msleep(80);
        QCOMPARE(valueNow(), QStringLiteral("neu"));
    }

    // A value with a line break (pasted into a form line) would end early and put its rest into
    // the file as groups and keys: it is refused, the file stays as it was.
    void lineBreakInAValueIsRefused_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("LF and a group") << QStringLiteral("Praxis Muster\n[Rechnung]\nLogo = 0");
        QTest::newRow("CR LF") << QStringLiteral("Praxis Muster\r\nBahnhofstrasse 1");
        QTest::newRow("CR") << QStringLiteral("Praxis Muster\rtab\tKey = x");
    }
    void lineBreakInAValueIsRefused()
    {
        QFETCH(QString, value);
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("vesk.ini"));
        const QByteArray original("[Praxis]\r\nAdresse = alt\r\n\r\n[Rechnung]\r\nLogo = 1\r\n");
        folder.write(QStringLiteral("vesk.ini"), original);
        {
            PIniFile ini(file);
            ini.setGroup(QStringLiteral("Praxis"));
            ini.writeEntry(QStringLiteral("Adresse"), value);
            QVERIFY(!ini.save());
            QVERIFY2(ini.errorString().contains(QStringLiteral("Zeilenumbruch")), qPrintable(ini.errorString()));
        } // the destructor writes nothing
        QCOMPARE(folder.read(QStringLiteral("vesk.ini")), original);
    }

    // Two objects on one file: each save keeps what the other saved since it was read.
    void twoObjectsOnOneFileKeepEachOthersChanges()
    {
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("vesk.ini"));
        folder.write(QStringLiteral("vesk.ini"), "[A]\r\neins = 1\r\nzwei = 2   # Kommentar\r\n");
        PIniFile first(file);
        PIniFile second(file);
        first.setGroup(QStringLiteral("A"));
        first.writeEntry(QStringLiteral("eins"), QStringLiteral("erstes"));
        second.setGroup(QStringLiteral("B"));
        second.writeEntry(QStringLiteral("neu"), QStringLiteral("zweites"));
        second.setGroup(QStringLiteral("A"));
        second.writeEntry(QStringLiteral("zwei"), QStringLiteral("zweites"));
        QVERIFY(first.save());
        QVERIFY(second.save());
        // A later save of the first object writes only its own change again.
        first.writeEntry(QStringLiteral("drei"), QStringLiteral("3"));
        QVERIFY(first.save());
        QCOMPARE(folder.read(QStringLiteral("vesk.ini")),
                 QByteArray("[A]\r\ndrei = 3\r\neins = erstes\r\nzwei = zweites   # Kommentar\r\n"
                            "\r\n[B]\r\nneu = zweites\r\n"));
        second.setGroup(QStringLiteral("A"));
        QCOMPARE(second.readEntry(QStringLiteral("eins")), QStringLiteral("erstes"));
    }

    // Two processes saving keys into vesk.ini at once: each save re-reads and replaces the file
    // under the folder's lock, so every key of both survives.
    void twoProcessesSavingAtOnceLoseNoKey()
    {
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("vesk.ini"));
        folder.write(QStringLiteral("vesk.ini"), "[Start]\r\nda = 1\r\n");
        const int perProcess = 100;
        auto writeKeys = [&file](const QString &prefix) {
            bool ok = true;
            for (int i = 0; i < perProcess; ++i) {
                PIniFile ini(file);
                ini.setGroup(QStringLiteral("Keys"));
                ini.writeEntry(prefix + QString::number(i), QString::number(i));
                ok = ini.save() && ok;
            }
            return ok;
        };
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0)
            ::_exit(writeKeys(QStringLiteral("kind")) ? 0 : 1);
        const bool parentSaved = writeKeys(QStringLiteral("eltern"));
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(parentSaved);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        PIniFile ini(file);
        ini.setGroup(QStringLiteral("Keys"));
        QStringList lost;
        for (int i = 0; i < perProcess; ++i) {
            for (const QString &prefix : {QStringLiteral("kind"), QStringLiteral("eltern")}) {
                if (ini.readEntry(prefix + QString::number(i)) != QString::number(i))
                    lost << prefix + QString::number(i);
            }
        }
        QVERIFY2(lost.isEmpty(), qPrintable(QString::number(lost.size()) + QStringLiteral(" lost: ")
                                            + lost.join(QLatin1Char(' '))));
        ini.setGroup(QStringLiteral("Start"));
        QCOMPARE(ini.readEntry(QStringLiteral("da")), QStringLiteral("1"));
    }

    // Text of the 8-bit page whose bytes are also UTF-8 (a mark's bytes, "Ã¤") reads back as it
    // was written, as a value and as a line of its own, and saving again gives the same bytes.
    void eightBitTextThatReadsAsUtf8IsKept_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("value"); // of [A] wert
        QTest::addColumn<QString>("kept");  // in the saved file, read as UTF-8
        QTest::newRow("value of a mark's bytes") << QByteArray("[A]\r\nwert=\xa0\xef\xbb\xbf\r\n")
                                                  << QString::fromUtf8("ï»¿") << QString::fromUtf8("wert = ï»¿");
        QTest::newRow("value of a UTF-8 letter's bytes") << QByteArray("[A]\r\nwert=\xa0\xc3\xa4\r\n")
                                                          << QString::fromUtf8("Ã¤") << QString::fromUtf8("wert = Ã¤");
        QTest::newRow("a mark's bytes as a line") << QByteArray("\xa0\xef\xbb\xbf\r\n[A]\r\nwert=1\r\n")
                                                   << QStringLiteral("1") << QString::fromUtf8("ï»¿\r\n[A]");
    }
    void eightBitTextThatReadsAsUtf8IsKept()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, value);
        QFETCH(QString, kept);
        TestSupport::TempProgramFolder folder;
        folder.write(QStringLiteral("vesk.ini"), bytes);
        const QString file = folder.file(QStringLiteral("vesk.ini"));
        {
            PIniFile ini(file);
            ini.setGroup(QStringLiteral("A"));
            QCOMPARE(ini.readEntry(QStringLiteral("wert")), value);
            ini.writeEntry(QStringLiteral("neu"), QStringLiteral("1"));
            QVERIFY2(ini.save(), qPrintable(ini.errorString()));
        }
        const QByteArray first = folder.read(QStringLiteral("vesk.ini"));
        QVERIFY2(QString::fromUtf8(first).contains(kept), first.constData());
        {
            PIniFile ini(file);
            ini.setGroup(QStringLiteral("A"));
            QCOMPARE(ini.readEntry(QStringLiteral("wert")), value);
            ini.writeEntry(QStringLiteral("neu"), QStringLiteral("2"));
            QVERIFY(ini.save());
            ini.writeEntry(QStringLiteral("neu"), QStringLiteral("1"));
            QVERIFY(ini.save());
        }
        QCOMPARE(folder.read(QStringLiteral("vesk.ini")), first);
    }

    void unwritableFileLeftAlone()
    {
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("vesk.ini"));
        folder.write(QStringLiteral("vesk.ini"), "[G]\r\nk = alt\r\n");
        QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup);
        {
            PIniFile ini(file);
            QVERIFY(ini.isLoaded());
            ini.setGroup(QStringLiteral("G"));
            ini.writeEntry(QStringLiteral("k"), QStringLiteral("neu"));
            QVERIFY(!ini.save());
        } // the destructor writes nothing
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(folder.read(QStringLiteral("vesk.ini")), QByteArray("[G]\r\nk = alt\r\n"));

        // A file in a missing folder can be neither created nor loaded nor saved.
        PIniFile missing(folder.file(QStringLiteral("fehlt/vesk.ini")));
        QVERIFY(!missing.isLoaded());
        missing.setGroup(QStringLiteral("G"));
        missing.writeEntry(QStringLiteral("k"), QStringLiteral("v"));
        QVERIFY(!missing.save());
    }

    // A file that cannot be read is never saved over: neither by an object that could not read
    // it nor by one that read it before it became unreadable (a read error of the disk). save()
    // and saveSettingOrTell() refuse and say why, the destructor writes nothing, and the file
    // stays byte for byte.
    void unreadableFileNeverSavedOver_data()
    {
        QTest::addColumn<bool>("atLoad");
        QTest::addColumn<bool>("tell");
        QTest::newRow("unreadable when loaded, save") << true << false;
        QTest::newRow("unreadable when loaded, saveSettingOrTell") << true << true;
        QTest::newRow("unreadable before the save, save") << false << false;
        QTest::newRow("unreadable before the save, saveSettingOrTell") << false << true;
    }
    void unreadableFileNeverSavedOver()
    {
        QFETCH(bool, atLoad);
        QFETCH(bool, tell);
        if (::geteuid() == 0 && !TestSupport::AsNobody::available())
            QSKIP("As root, a file without permissions stays readable and there is no user nobody.");
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("vesk.ini"));
        QVERIFY(folder.write(QStringLiteral("vesk.ini"), sample));
        // Nobody reaches the folder and owns the file, so only its permissions keep it from reading.
        QVERIFY(TestSupport::AsNobody::handOver(QFileInfo(folder.path() + QStringLiteral("..")).absoluteFilePath()));
        QVERIFY(TestSupport::AsNobody::handOver(folder.path()));
        QVERIFY(TestSupport::AsNobody::handOver(file));
        QStringList told;
        const Messages::Sink saved = Messages::setSink([&told](const Messages::Notice &n) { told << n.text; });
        bool result = true;
        QString error;
        {
            TestSupport::AsNobody nobody;
            std::unique_ptr<PIniFile> ini;
            if (!atLoad)
                ini.reset(new PIniFile(file));
            // Writable but not readable, as a file whose reads fail: the writer would replace it.
            QFile::setPermissions(file, QFile::WriteOwner);
            if (atLoad)
                ini.reset(new PIniFile(file));
            const bool loaded = ini->isLoaded();
            ini->setGroup(QStringLiteral("Tarmed"));
            ini->writeEntry(QStringLiteral("Kapitel"), QStringLiteral("00"));
            result = tell ? saveSettingOrTell(*ini) : ini->save();
            error = ini->errorString();
            ini.reset();
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
            QCOMPARE(loaded, !atLoad);
        }
        Messages::setSink(saved);
        QVERIFY(!result);
        QVERIFY2(error.contains(QStringLiteral("nicht gelesen")) && error.contains(file), qPrintable(error));
        QCOMPARE(told.size(), tell ? 1 : 0);
        if (tell)
            QVERIFY2(told.first().contains(QStringLiteral("nicht gespeichert")) && told.first().contains(file),
                     qPrintable(told.first()));
        QCOMPARE(folder.read(QStringLiteral("vesk.ini")), sample);
    }

    // Since the destructor never saves, an object that writes entries saves them in the same
    // scope, through save() (whose result the compiler makes the caller look at) or
    // saveSettingOrTell(). The scan reads every program's code for objects declared there.
    void everyWrittenObjectIsSaved()
    {
        QStringList unsaved;
        int objects = 0;
        for (const CppSource::File &f : CppSource::files(CppSource::programFolders())) {
            const QList<CppSource::Token> t = CppSource::tokens(CppSource::read(f));
            for (int i = 0; i + 2 < t.size(); ++i) {
                if (t.at(i).kind != CppSource::Token::Word || t.at(i).text != QLatin1String("PIniFile")
                    || t.at(i + 1).kind != CppSource::Token::Word
                    || (t.at(i + 2).text != QLatin1String("(") && t.at(i + 2).text != QLatin1String("{")))
                    continue;
                if (i > 0 && t.at(i - 1).text == QLatin1String("::"))
                    continue; // a member function's definition (PIniFile::PIniFile)
                const QString name = t.at(i + 1).text;
                bool written = false, savedThere = false;
                int depth = 0;
                for (int j = i + 2; j < t.size(); ++j) {
                    const QString &w = t.at(j).text;
                    if (w == QLatin1String("{"))
                        ++depth;
                    else if (w == QLatin1String("}") && --depth < 0)
                        break;
                    if (w != name || j + 2 >= t.size())
                        continue;
                    const bool member = t.at(j + 1).text == QLatin1String(".");
                    written = written || (member && t.at(j + 2).text == QLatin1String("writeEntry"));
                    savedThere = savedThere || (member && t.at(j + 2).text == QLatin1String("save"))
                                 || (j >= 2 && t.at(j - 1).text == QLatin1String("(")
                                     && t.at(j - 2).text == QLatin1String("saveSettingOrTell"));
                }
                ++objects;
                if (written && !savedThere)
                    unsaved << f.name + QLatin1Char(':') + QString::number(t.at(i).line) + QStringLiteral(": ") + name;
            }
        }
        QVERIFY(objects > 20); // the scan found the program's objects at all
        QVERIFY2(unsaved.isEmpty(), qPrintable(unsaved.join(QLatin1Char('\n'))));
    }

    // A full disk: the save fails with the writer's reason, and saveSettingOrTell tells the user.
    void fullDiskSaveTellsTheReason()
    {
        TestSupport::TempProgramFolder folder;
        const QByteArray old = "[G]\r\nk = alt\r\n" + QByteArray(4000, ';') + "\r\n";
        QVERIFY(folder.write(QStringLiteral("vesk.ini"), old));
        QStringList told;
        const Messages::Sink saved = Messages::setSink([&told](const Messages::Notice &n) { told << n.text; });
        {
            const TestSupport::FileSizeLimit full(1024);
            QVERIFY(full.isSet());
            PIniFile ini(folder.file(QStringLiteral("vesk.ini")));
            ini.setGroup(QStringLiteral("G"));
            ini.writeEntry(QStringLiteral("k"), QStringLiteral("neu"));
            QVERIFY(!saveSettingOrTell(ini));
            QVERIFY2(ini.errorString().contains(QStringLiteral("grösser als erlaubt")), qPrintable(ini.errorString()));
        }
        Messages::setSink(saved);
        QCOMPARE(folder.read(QStringLiteral("vesk.ini")), old);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(QStringLiteral("nicht gespeichert")) && told.first().contains(QStringLiteral("vesk.ini")),
                 qPrintable(told.first()));
    }
};

VESK_TEST(TestPIniFile)
#include "tst_pinifile.moc"
