// Medicament codes completed to a GTIN, and the reasons for an encounter in the start-up language.
#include "creationcodes.h"
#include "testregistry.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// Runs completeMedicamentEan against a table of inputs and expected results, and readRfeCodes
// through a chain of settings and code files. The steps of the chain share one temporary folder,
// so their order matters: the built-in lists are tested before a code file exists.
class TestTransferCreationCodes : public QObject
{
    Q_OBJECT
private slots:
    void medicamentCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("gtin");
        // 7680 goes in front, then a check digit is added from the weights 1 and 3 in turn:
        // 768012345678 sums to 109, and 1 is missing to 110.
        QTest::newRow("eight digits") << "12345678" << "7680123456781";
        QTest::newRow("two groups of four") << " 1234 5678 " << "7680123456781";
        QTest::newRow("the twelve digits") << "768012345678" << "7680123456781";
        QTest::newRow("check digit 0") << "400638133393" << "4006381333931";
        QTest::newRow("complete GTIN") << "7680123456781" << "";
        QTest::newRow("eleven digits") << "12345678901" << "";
        // The letter keeps its place but adds nothing: without the 1 the sum is 108, so the check
        // digit becomes 2.
        QTest::newRow("letters count 0") << "7680A2345678" << "7680A23456782";
    }
    void medicamentCodes()
    {
        QFETCH(QString, code);
        QTEST(P5::completeMedicamentEan(code), "gtin");
    }

    void encounterCodes()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath("vesk.ini");
        const QString prefix = dir.filePath("codes");
        auto write = [](const QString &path, const QByteArray &text) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        // No settings, no file: the German built-in list of eight codes.
        QStringList codes = P5::readRfeCodes(ini, prefix);
        // The list is flat, code then text, so eight codes give 16 entries and index 14 is the
        // eighth code.
        QCOMPARE(codes.size(), 16);
        QCOMPARE(codes.mid(0, 2), (QStringList{"01", "Kontakt auf Wunsch des Patienten (Selbstzuweisung)"}));
        QCOMPARE(codes.at(14), QStringLiteral("09"));

        write(ini, "[Menus]\nSprache=Francais\n");
        codes = P5::readRfeCodes(ini, prefix);
        QCOMPARE(codes.at(1), QStringLiteral("Contact à la demande du patient"));
        QFile settings(ini);
        QVERIFY(settings.open(QIODevice::ReadOnly));
        const QByteArray saved = settings.readAll();
        QVERIFY2(QString::fromLatin1(saved).contains(QRegularExpression("Sprache beim Start\\s*=\\s*Francais")), saved.constData());
        settings.close();

        // Opening for writing truncates the file, so the start language stored by the previous
        // read is gone.
        write(ini, "[Menus]\nSprache=English\n");
        QVERIFY(P5::readRfeCodes(ini, prefix).isEmpty());

        // The file: lines with four cells count, others are ignored.
        write(ini, "[Menus]\nSprache=italiano\n");
        // The last line has four cells too, but its code is empty and it yields nothing. The
        // Italian cell comes back trimmed.
        write(prefix + "_rfecode.txt", "A1\tde\tfr\t it \nbad\tline\tonly\n\n\tno\tcode\there\n");
        QCOMPARE(P5::readRfeCodes(ini, prefix), (QStringList{"A1", "it"}));
        write(prefix + "_rfecode.txt", "bad\tline\n");
        QCOMPARE(P5::readRfeCodes(ini, prefix).size(), 16);
    }
};

VESK_TEST(TestTransferCreationCodes)
#include "tst_creationcodes.moc"
