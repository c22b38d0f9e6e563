// Canton codes from names in three languages, from postal codes, and the fixed choice lists.
#include "cantons.h"

#include "programfolder.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QtTest>

// Checks the canton lookups by comparing their results with fixed expectations. The slots ending
// in _data fill tables of named rows, and Qt Test runs the slot of the same name once per row. The
// name lookup and the two list checks need no files. The postal code checks point the global
// program folder at a temporary one, call the lookup and put the old folder back before they
// compare.
class TestCantons : public QObject
{
    Q_OBJECT
private slots:
    void cantonCode_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // The name doubles as the row's label, so a failure report shows which spelling broke.
        // Both strings are decoded as UTF-8 because the names carry umlauts and accents.
        const auto row = [](const char *name, const char *expected) {
            QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(expected);
        };
        // German
        row("Zürich", "ZH");
        // The spelling without the umlaut has to lead to the same code as the one with it.
        row("Zuerich", "ZH");
        row("Aargau", "AG");
        row("Luzern", "LU");
        row("Basel-Landschaft", "BL");
        row("Basel-Land", "BL");
        row("Basel-Stadt", "BS");
        row("Bern", "BE");
        row("Schwyz", "SZ");
        row("Schaffhausen", "SH");
        row("Thurgau", "TG");
        row("St. Gallen", "SG");
        row("Freiburg", "FR");
        row("Genf", "GE");
        row("Glarus", "GL");
        row("Graubünden", "GR");
        row("Jura", "JU");
        row("Neuenburg", "NE");
        row("Nidwalden", "NW");
        row("Obwalden", "OW");
        row("Solothurn", "SO");
        row("Tessin", "TI");
        row("Uri", "UR");
        row("Waadt", "VD");
        row("Wallis", "VS");
        row("Zug", "ZG");
        row("Appenzell Innerrhoden", "AI");
        row("Appenzell Ausserrhoden", "AR");
        row("Liechtenstein", "LI");
        // French
        row("Berne", "BE");
        row("Fribourg", "FR");
        row("Genève", "GE");
        row("Neuchâtel", "NE");
        row("Thurgovie", "TG");
        row("Valais", "VS");
        row("Vaud", "VD");
        // Italian
        row("Ticino", "TI");
        row("Berna", "BE");
        row("Friburgo", "FR");
        // abbreviations in any case, blanks around
        row("  Zürich  ", "ZH");
        row("zh", "ZH");
        row("bs", "BS");
        row(" vs ", "VS");
        row("Li", "LI");
        // names the table does not know come back exactly as given
        row("Basel", "Basel");
        row("Grisons", "Grisons");
        // The blanks must survive too: trimming serves the comparison, and an unknown name comes
        // back as it was passed in, not in its trimmed form.
        row("  Bâle-Campagne ", "  Bâle-Campagne ");
        row("Deutschland", "Deutschland");
        row("", "");
        row("   ", "   ");
    }
    void cantonCode()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // The leading :: is needed because the slot has the same name as the function under test
        // and would hide it.
        QCOMPARE(::cantonCode(name), expected);
    }

    // Each listed code is its own canton code, so a code stored in the data survives the lookup.
    void codeListIsSortedAndStable()
    {
        const QStringList codes = cantonCodeList();
        // 26 cantons plus LI.
        QCOMPARE(codes.size(), 27);
        QCOMPARE(codes.last(), QStringLiteral("LI"));
        // LI stands after the cantons, outside the alphabetical order, so it is cut off before the
        // sort check.
        QStringList cantons = codes.mid(0, 26);
        QStringList sorted = cantons;
        sorted.sort();
        QCOMPARE(cantons, sorted);
        // removeDuplicates returns how many entries it took out, so 0 means that the codes are
        // unique. It changes the list, which is why it comes after the order check.
        QCOMPARE(cantons.removeDuplicates(), 0);
        for (const QString &code : codes) {
            QCOMPARE(::cantonCode(code), code);
            QCOMPARE(::cantonCode(code.toLower()), code);
        }
    }

    void trustCentresComeInPairs()
    {
        const QStringList list = trustCenterList();
        QCOMPARE(list.size(), 24);
        QCOMPARE(list.first(), QStringLiteral("51 Ctésias (ohne Bild)"));
        QCOMPARE(list.at(18), QStringLiteral("60 TC züridoc (ohne Bild)"));
        QCOMPARE(list.last(), QStringLiteral("89 TC test (mit Bild)"));
        // Entries i and i + 1 form a pair, first without and then with the picture. The step of 2
        // relies on the even size checked above.
        for (int i = 0; i < list.size(); i += 2) {
            const QString without = list.at(i);
            const QString with = list.at(i + 1);
            QVERIFY2(without.endsWith(QLatin1String(" (ohne Bild)")), qPrintable(without));
            // The variant with the picture has the number of its partner plus 20: the last entry,
            // 89, needs a 69 before it.
            QCOMPARE(with.left(2).toInt(), without.left(2).toInt() + 20);
            // Past the two digits the pair may differ in the suffix alone, so swapping the suffix
            // must give the partner's text.
            QCOMPARE(with.mid(2).replace(QLatin1String("(mit Bild)"), QLatin1String("(ohne Bild)")),
                     without.mid(2));
        }
    }

    void cantonForPostalCode_data()
    {
        QTest::addColumn<QString>("postalCode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first line") << "1000" << "VD";
        QTest::newRow("later line") << "8001" << "ZH";
        QTest::newRow("blanks around") << " 3000 " << "BE";
        // The file below lists 6900 twice, with TI and later with GR. The earlier line wins.
        QTest::newRow("first of two") << "6900" << "TI";
        QTest::newRow("unknown") << "9999" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blank") << "  " << "";
    }
    void cantonForPostalCode()
    {
        QFETCH(QString, postalCode);
        QFETCH(QString, expected);
        TestSupport::TempProgramFolder folder;
        // Tab-separated lines with CRLF ends; \xfc is ü as a single Latin-1 byte, so the text is
        // not valid UTF-8.
        folder.write(QStringLiteral("plz_kt.txt"),
                     "1000\tVD\tLausanne\r\n3000\tBE\tBern\r\n6900\tTI\tLugano\r\n"
                     "8001\tZH\tZ\xfcrich\r\n6900\tGR\tfalsch\r\n");
        const QString saved = programFolder();
        setProgramFolder(folder.path());
        const QString result = ::cantonForPostalCode(postalCode);
        // The folder is restored before the comparison because a failing QCOMPARE returns at once
        // and would leave later tests with the temporary folder.
        setProgramFolder(saved);
        QCOMPARE(result, expected);
    }

    void cantonForPostalCodeWithoutFile()
    {
        // Nothing is written to this folder, so the lookup finds no plz_kt.txt and has to answer
        // with an empty string.
        TestSupport::TempProgramFolder folder;
        const QString saved = programFolder();
        setProgramFolder(folder.path());
        const QString result = ::cantonForPostalCode(QStringLiteral("8001"));
        setProgramFolder(saved);
        QCOMPARE(result, QString());
    }
};

VESK_TEST(TestCantons)
#include "tst_cantons.moc"
