// The language files and the translation of menu and invoice texts.
#include "translation.h"

#include "practiceglobals.h"
#include "programfolder.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QtTest>

namespace {

// Latin-1 like the files the practice keeps; CR LF on one line, an empty line, a repeated key.
const QByteArray kMenuFile = "Datei\tFichier\tFile\tdrei\n"
                             "Neuer Patient\tNouveau patient\tNuovo paziente\r\n"
                             "\n"
                             "Nur franz\xf6sisch\tSeulement\n"
                             "Leer italienisch\t\tVuoto\n"
                             "Gr\xf6sse\tTaille\tAltezza\n"
                             "  Hilfe  \tAide\tAiuto\n"
                             "Ersetzt\talt\talt\n"
                             "Ersetzt\tneu\tnuovo\n";

} // namespace

// The dictionaries under test are globals, so each test starts from a freshly loaded menu
// dictionary and an empty bill dictionary, and leaves both empty.
class TestTranslation : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        menuDictionary.clear();
        billDictionary.clear();
        QVERIFY(m_folder.write(QStringLiteral("tariffs/languageMenues.txt"), kMenuFile));
        QVERIFY(loadTranslationFile(m_folder.file(QStringLiteral("tariffs/languageMenues.txt")),
                                    menuDictionary));
    }
    void cleanup()
    {
        menuDictionary.clear();
        billDictionary.clear();
    }

    void readsTheFileFormat()
    {
        // Eight lines with text give seven entries: "Ersetzt" occurs twice and shares one key, and
        // the empty line adds none.
        QCOMPARE(menuDictionary.size(), 7);
        const TranslationEntry datei = menuDictionary.value(QStringLiteral("Datei"));
        QCOMPARE(datei.french, QStringLiteral("Fichier"));
        QCOMPARE(datei.italian, QStringLiteral("File"));
        QCOMPARE(datei.third, QStringLiteral("drei"));
        // This line ends in CR LF; the CR must not stay attached to its last column.
        QCOMPARE(menuDictionary.value(QStringLiteral("Neuer Patient")).italian,
                 QStringLiteral("Nuovo paziente"));
        QCOMPARE(menuDictionary.value(QStringLiteral("Leer italienisch")).italian,
                 QStringLiteral("Vuoto"));
        QCOMPARE(menuDictionary.value(QStringLiteral("Leer italienisch")).french, QString());
        QCOMPARE(menuDictionary.value(QStringLiteral("Grösse")).french, QStringLiteral("Taille"));
        // For a repeated key the later line wins: "nuovo", not "alt".
        QCOMPARE(menuDictionary.value(QStringLiteral("Ersetzt")).italian, QStringLiteral("nuovo"));
        // A file that cannot be loaded returns false and leaves the entries already present.
        QVERIFY(!loadTranslationFile(m_folder.file(QStringLiteral("fehlt.txt")), menuDictionary));
        QCOMPARE(menuDictionary.size(), 7);
    }

    // The order is French, Italian, third text; a fourth value is ignored. Refilling the same
    // entry with one value must clear the Italian and third texts of the first call.
    void setFromListFillsMissingTexts()
    {
        TranslationEntry entry;
        entry.setFromList(
            {QStringLiteral("fr"), QStringLiteral("it"), QStringLiteral("x"), QStringLiteral("y")});
        QCOMPARE(entry.third, QStringLiteral("x"));
        entry.setFromList({QStringLiteral("nur")});
        QCOMPARE(entry.french, QStringLiteral("nur"));
        QCOMPARE(entry.italian, QString());
        QCOMPARE(entry.third, QString());
    }

    // The language may be a full name or a single letter, in either case. Where no translation is
    // found, the text comes back exactly as passed, blanks included.
    void translateMenuText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("french") << "Datei" << "français" << "Fichier";
        QTest::newRow("French upper case") << "Datei" << "Francais" << "Fichier";
        QTest::newRow("italian") << "Datei" << "italiano" << "File";
        QTest::newRow("german") << "Datei" << "deutsch" << "Datei";
        QTest::newRow("other language") << "Datei" << "english" << "Datei";
        QTest::newRow("umlaut key") << "Grösse" << "f" << "Taille";
        QTest::newRow("padding put back") << "  Datei   " << "f" << "  Fichier   ";
        // Runs of blanks inside the text are reduced to one for the lookup, so this finds "Neuer
        // Patient"; the inner spacing of the result is the translation's own.
        QTest::newRow("inner blanks") << "Neuer   Patient" << "i" << "Nuovo paziente";
        QTest::newRow("inner and outer blanks") << " Neuer \t Patient " << "f"
            << " Nouveau patient ";
        // The file keeps this key with its blanks. The exact text is looked up first, and such a
        // hit returns the translation without adding padding: "Aide".
        QTest::newRow("padded key found as it is") << "  Hilfe  " << "f" << "Aide";
        // Keys are not trimmed on loading, so "Hilfe" does not match the padded key and stays
        // untranslated.
        QTest::newRow("padded key, other padding") << "Hilfe" << "f" << "Hilfe";
        // The line for this key ends after the French column; an empty Italian text counts as no
        // translation.
        QTest::newRow("empty translation") << "Nur französisch" << "i" << "Nur französisch";
        QTest::newRow("empty french") << " Leer italienisch" << "f" << " Leer italienisch";
        QTest::newRow("unknown") << "Unbekannt" << "f" << "Unbekannt";
        QTest::newRow("blank") << "   " << "f" << "   ";
        QTest::newRow("empty") << "" << "f" << "";
    }
    void translateMenuText()
    {
        QFETCH(QString, text);
        QFETCH(QString, language);
        QFETCH(QString, expected);
        // The leading :: is required, because the test slot of the same name hides the global
        // function inside the class.
        QCOMPARE(::translateMenuText(text, language), expected);
    }

    void menuTextsFollowTheStartLanguage()
    {
        // The global language is restored before the comparison, since a failing QCOMPARE returns
        // at once and would leave it changed for later tests.
        const QString saved = menuLanguage;
        menuLanguage = QStringLiteral("italiano");
        const QString italian = ::translateMenuText(QStringLiteral("Datei"));
        menuLanguage = saved;
        QCOMPARE(italian, QStringLiteral("File"));
    }

    // translateText takes the language first, translateMenuText takes it second. Each looks only
    // in its own dictionary: "Datei" is unknown to invoices and "Rechnung" to menus.
    void invoiceTextsUseTheirOwnDictionary()
    {
        TranslationEntry rechnung;
        rechnung.setFromList({QStringLiteral("Facture"), QStringLiteral("Fattura")});
        billDictionary.insert(QStringLiteral("Rechnung"), rechnung);
        QCOMPARE(::translateText(QStringLiteral("F"), QStringLiteral("Rechnung")),
                 QStringLiteral("Facture"));
        // Only surrounding blanks are set aside for the lookup; the colon remains part of the key,
        // so " Rechnung:" is not found.
        QCOMPARE(::translateText(QStringLiteral("i"), QStringLiteral(" Rechnung:")),
                 QStringLiteral(" Rechnung:"));
        QCOMPARE(::translateText(QStringLiteral("i"), QStringLiteral(" Rechnung ")),
                 QStringLiteral(" Fattura "));
        QCOMPARE(::translateText(QStringLiteral("f"), QStringLiteral("Datei")),
                 QStringLiteral("Datei"));
        QCOMPARE(::translateMenuText(QStringLiteral("Rechnung"), QStringLiteral("f")),
                 QStringLiteral("Rechnung"));
    }

    void loadsBothDictionariesFromTheProgramFolder()
    {
        // This leftover entry must disappear although there is no bill file to replace it: unlike
        // a failed loadTranslationFile, loading both dictionaries does not keep old entries.
        billDictionary.insert(QStringLiteral("alt"), TranslationEntry());
        const QString saved = programFolder();
        setProgramFolder(m_folder.path());
        loadTranslationDictionaries(); // the bill file is missing
        setProgramFolder(saved);
        QCOMPARE(menuDictionary.size(), 7);
        QVERIFY(billDictionary.isEmpty());
    }

private:
    // Shared by the tests of this object; init writes the menu file into it anew before each one.
    TestSupport::TempProgramFolder m_folder;
};

VESK_TEST(TestTranslation)
#include "tst_translation.moc"
