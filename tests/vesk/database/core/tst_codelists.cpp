// Reason-for-encounter codes and reporting rules read from the program folder.
#include "codelists.h"

#include "pinifile.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QtTest>

// Runs the two file readers against small text files and inspects the global lists they fill,
// rfeCodes and reportingList. Both lists are flat: entries i and i + 1 belong together. Since the
// readers work on globals and on the current program folder, init saves all three and switches to
// a fresh temporary folder, and cleanup restores them. Qt Test calls this pair around every test
// function and every data row, so a failing row leaves nothing behind for the next.
class TestCodeLists : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_folder.reset(new TestSupport::TempProgramFolder);
        m_saved = programFolder();
        setProgramFolder(m_folder->path());
        m_savedCodes = rfeCodes;
        m_savedReporting = ::reportingList;
    }
    void cleanup()
    {
        // The old folder becomes current again before the temporary one is deleted at the end.
        setProgramFolder(m_saved);
        rfeCodes = m_savedCodes;
        ::reportingList = m_savedReporting;
        m_folder.reset();
    }

    void rfeCodesFromTheFile_data()
    {
        QTest::addColumn<QString>("language"); // "<fehlt>": no [Menus] Sprache
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("deutsch") << "deutsch" << QStringList{"01", "Wunsch", "03", "Zuweisung"};
        QTest::newRow("missing means deutsch") << "<fehlt>"
            << QStringList{"01", "Wunsch", "03", "Zuweisung"};
        // The language picks the text column: deutsch the second, français the third, italiano the
        // fourth.
        QTest::newRow("français") << "français" << QStringList{"01", "Demande", "03", "Envoi é"};
        QTest::newRow("Italiano") << "Italiano" << QStringList{"01", "Richiesta", "03", ""};
    }
    void rfeCodesFromTheFile()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, expected);
        // For the marker no vesk.ini is written at all, so the reader has to manage without the
        // file.
        if (language != QLatin1String("<fehlt>"))
            QVERIFY(m_folder->write(QStringLiteral("vesk.ini"),
                                    "[Menus]\r\nSprache = " + language.toLatin1() + "\r\n"));
        QVERIFY(m_folder->write(QStringLiteral("_rfecode.txt"),
                                "\r\n 01 \t Wunsch \tDemande\tRichiesta\r\n"
                                "\r\n"
                                "02\tf\xfcnf\tFelder\tsind\tzuviel\r\n"
                                "  \tohne Code\tsans\tsenza\r\n"
                                "03\tZuweisung\tEnvoi \xe9\t\r\n"
                                "04\tdrei\tFelder\n"));
        // An old entry shows that reading replaces the list and does not append to it.
        rfeCodes = QStringList{"alt"};
        readRfeCodes();
        QCOMPARE(rfeCodes, expected);

        const QString read
            = language == QLatin1String("<fehlt>") ? QStringLiteral("deutsch") : language;
        // Reading also leaves its mark in vesk.ini: the language used must stand there as "Sprache
        // beim Start", spelled as it was read, or deutsch if none was set.
        PIniFile ini(m_folder->file(QStringLiteral("vesk.ini")));
        ini.setGroup(QStringLiteral("Menus"));
        QCOMPARE(ini.readEntry(QStringLiteral("Sprache beim Start")), read);
    }

    void builtInCodesWhenTheFileGivesNone()
    {
        // The literal is split after \xe7 because the following a is a hex digit and would be
        // taken into the escape.
        QVERIFY(m_folder->write(QStringLiteral("vesk.ini"), "[Menus]\r\nSprache = fran\xe7"
                                                            "ais\r\n"));
        // The first line has four fields but no code, the second has too few fields, so no line is
        // usable.
        QVERIFY(m_folder->write(QStringLiteral("_rfecode.txt"), "\t\t\t\r\nnur\tzwei\r\n"));
        readRfeCodes();
        QCOMPARE(rfeCodes.size(), 16);
        QStringList codes;
        for (int i = 0; i < rfeCodes.size(); i += 2)
            codes << rfeCodes.at(i);
        QCOMPARE(codes, QStringList({"01", "03", "04", "05", "06", "07", "08", "09"}));
        QCOMPARE(rfeCodes.at(1), QStringLiteral("Contact à la demande du patient"));
        // Index 13 is the text of the seventh pair, code 08.
        QCOMPARE(rfeCodes.at(13),
                 QStringLiteral("Contact demandé par l'assureur, l'autorité,l'employeur"));

        // A missing file must lead to the built-in texts just as an unusable one does.
        QFile::remove(m_folder->file(QStringLiteral("_rfecode.txt")));
        QVERIFY(m_folder->write(QStringLiteral("vesk.ini"), "[Menus]\r\nSprache = italiano\r\n"));
        readRfeCodes();
        QCOMPARE(rfeCodes.at(3), QStringLiteral("Contatto tramite richiesta di un medico"));
        QCOMPARE(builtInRfeCodes(QStringLiteral("deutsch")).at(15),
                 QStringLiteral("Delegierte Leistung"));
    }

    void reportingRules()
    {
        // A line counts if it has exactly two fields and the first is not blank. " 45-48 " is
        // trimmed and keeps its empty second field, and the last line passes with a bare LF. The
        // blank line and those with a blank first field, three fields or one field drop out.
        QVERIFY(m_folder->write(QStringLiteral("_reporting.txt"),
                                "20,45-48,78-79,101\t02.0010,02.0020\r\n"
                                " 45-48 \t\r\n"
                                "\n"
                                "  \t02.0030\r\n"
                                "1\t2\t3\r\n"
                                "nur eins\r\n"
                                "7\t 02.0080 \n"));
        ::reportingList = QStringList{"alt"};
        loadReportingFile();
        QCOMPARE(::reportingList, QStringList({"20,45-48,78-79,101", "02.0010,02.0020", "45-48", "",
                                               "7", "02.0080"}));

        // Without the file the list has to end up empty; the entries from the first load must not
        // linger.
        QFile::remove(m_folder->file(QStringLiteral("_reporting.txt")));
        loadReportingFile();
        QVERIFY(::reportingList.isEmpty());
    }

private:
    QScopedPointer<TestSupport::TempProgramFolder> m_folder;
    QString m_saved;
    QStringList m_savedCodes;
    QStringList m_savedReporting;
};

VESK_TEST(TestCodeLists)
#include "tst_codelists.moc"
