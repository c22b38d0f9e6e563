// The readers of the invoice settings in vesk.ini.
#include "invoicesettings.h"

#include "programfolder.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QtTest>

namespace {

// Marks a key that is absent, which the readers may treat differently from a key with an empty
// value.
const char kMissing[] = "<fehlt>";

// One settings line, or nothing for a key the file leaves out.
QByteArray line(const char *key, const QString &value)
{
    if (value == QLatin1String(kMissing))
        return QByteArray();
    // "Zahlungsfrist" with "45" gives "Zahlungsfrist = 45" and CRLF. Latin-1 makes each umlaut a
    // single byte in the file.
    return QByteArray(key) + " = " + value.toLatin1() + "\r\n";
}

} // namespace

// Writes small vesk.ini files and checks what the setting readers make of them. init gives every
// test and data row a fresh temporary program folder, a test fills it through writeIni, and then
// the readers are called, which find the file through the global program folder. The data tables
// use a marker for absent keys, which line turns into no text at all. cleanup restores the folder
// even after a failed check.
class TestInvoiceSettings : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_folder.reset(new TestSupport::TempProgramFolder);
        m_saved = programFolder();
        setProgramFolder(m_folder->path());
    }
    void cleanup()
    {
        setProgramFolder(m_saved);
        m_folder.reset();
    }

    void therapistSetting()
    {
        // One key with a value, one with blanks and one with nothing. The last two count as not
        // set and give the default passed in.
        writeIni("[Therapeut]\r\nchefNr = 3\r\nchefNrLe =    \r\nchefNrEZ =\r\n");
        QCOMPARE(::therapistSetting(QStringLiteral("chefNr"), QStringLiteral("1")),
                 QStringLiteral("3"));
        QCOMPARE(::therapistSetting(QStringLiteral("chefNrLe"), QStringLiteral("3")),
                 QStringLiteral("3"));
        QCOMPARE(::therapistSetting(QStringLiteral("chefNrEZ"), QStringLiteral("1")),
                 QStringLiteral("1"));
        QCOMPARE(::therapistSetting(QStringLiteral("chefNrCopy"), QString()), QString());
        // Key names are matched by case: chefnr does not find chefNr, so the default comes back.
        QCOMPARE(::therapistSetting(QStringLiteral("chefnr"), QStringLiteral("1")),
                 QStringLiteral("1"));
    }

    void unreadableFileGivesTheDefaults()
    {
        // This folder does not exist. cleanup resets the program folder, so the test need not do
        // it.
        setProgramFolder(m_folder->path() + QStringLiteral("fehlt/"));
        QCOMPARE(::therapistSetting(QStringLiteral("chefNr"), QStringLiteral("1")),
                 QStringLiteral("1"));
        QCOMPARE(billPaymentPeriod(30), 30);
        QVERIFY(billSupplementTLOn(true));
        QVERIFY(!billSupplementTLOn(false));
        QVERIFY(billPreviewMarkOn());
        // Without settings the month end is not applied, and the date comes back unchanged.
        QCOMPARE(billCalendarMonthEnd(QStringLiteral("15.02.2024"), QString()),
                 QStringLiteral("15.02.2024"));
    }

    void rechnung_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("period");     // default 30
        QTest::addColumn<bool>("markOn");    // Vorschauzeichen and WasserzeichenKopie alike
        QTest::addColumn<int>("supplement"); // -1: the default
        QTest::newRow("missing") << kMissing << 30 << true << -1;
        // Empty is not the same as missing: the period still falls back to 30, but the supplement
        // is off whatever default the caller passes.
        QTest::newRow("empty") << "" << 30 << true << 0;
        QTest::newRow("number") << "45" << 45 << true << 0;
        QTest::newRow("0") << "0" << 0 << false << 0;
        // The words for no switch the mark off in any case. As a period such a word is no number
        // and gives 0, not the default 30.
        QTest::newRow("no") << "no" << 0 << false << 0;
        QTest::newRow("NEIN") << "NEIN" << 0 << false << 0;
        QTest::newRow("Off") << "Off" << 0 << false << 0;
        QTest::newRow("ja") << "ja" << 0 << true << 1;
        QTest::newRow("JA") << "JA" << 0 << true << 1;
        // For the supplement the digit 1 does not count as yes, while the mark stays on because
        // the value is none of the words for no.
        QTest::newRow("1") << "1" << 1 << true << 0;
        // The whole value has to match: "nein danke" is not a no, so the mark stays on, and it is
        // not a yes either, so the supplement is off.
        QTest::newRow("nein danke") << "nein danke" << 0 << true << 0;
    }
    void rechnung()
    {
        QFETCH(QString, value);
        QFETCH(int, period);
        QFETCH(bool, markOn);
        QFETCH(int, supplement);
        // All four keys get the same value, so one row shows how differently the readers take it.
        writeIni("[Rechnung]\r\n" + line("Zahlungsfrist", value) + line("Vorschauzeichen", value)
                 + line("WasserzeichenKopie", value) + line("NachforderungTL", value));
        QCOMPARE(billPaymentPeriod(30), period);
        QCOMPARE(billPreviewMarkOn(), markOn);
        QCOMPARE(billWatermarkCopyOn(), markOn);
        // Asked with both defaults, since -1 means that the caller's default comes back. For 0 and
        // 1 the default must have no influence.
        QCOMPARE(billSupplementTLOn(true), supplement < 0 ? true : supplement == 1);
        QCOMPARE(billSupplementTLOn(false), supplement < 0 ? false : supplement == 1);
    }

    void calendar_data()
    {
        QTest::addColumn<QString>("monthly");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("expectedStart");
        QTest::addColumn<QString>("expectedEnd");
        // With all keys missing even an interim invoice keeps its service date, so a missing key
        // does not mean Auto.
        QTest::newRow("defaults: service dates") << kMissing << kMissing << kMissing
            << "Zwischenrechnung" << "15.02.2024" << "15.02.2024" << "15.02.2024";
        // Monatsweise alone moves both ends to the month's bounds; February 2024 has 29 days.
        QTest::newRow("Monatsweise ein, leap year") << "Ein" << kMissing << kMissing << ""
            << "15.02.2024" << "01.02.2024" << "29.02.2024";
        // Monatsweise wins over Aus in both other keys, and the result keeps the format of the
        // date passed in.
        QTest::newRow("yyyyMMdd stays yyyyMMdd") << "yes" << "Aus" << "Aus" << "" << "20230215"
            << "20230201" << "20230228";
        QTest::newRow("own keys on and 2") << "0" << "2" << "ON" << "" << "31.12.2023"
            << "01.12.2023" << "31.12.2023";
        // The two ends are set independently: the start moves to the first of the month and the
        // end stays on the service date.
        QTest::newRow("only the start") << "" << "ja" << "Aus" << "" << "10.04.2024" << "01.04.2024"
            << "10.04.2024";
        // With Auto the kind of invoice decides. An interim invoice covers the whole month, from
        // 01.04. to 30.04.
        QTest::newRow("auto, interim invoice") << "" << "Auto" << "Auto" << "Zwischenrechnung"
            << "10.04.2024" << "01.04.2024" << "30.04.2024";
        // A final invoice starts on the first of the month but ends on the service date, as
        // nothing follows it.
        QTest::newRow("auto, final invoice") << "" << "auto" << "AUTO" << "Schlussrechnung"
            << "10.04.2024" << "01.04.2024" << "10.04.2024";
        // The mirror image: a first invoice starts on the service date and runs to the month's
        // end. For these two keys 0 means Auto.
        QTest::newRow("auto as 0, first invoice") << "" << "0" << "0" << "Erste Rechnung"
            << "10.04.2024" << "10.04.2024" << "30.04.2024";
        QTest::newRow("Aus") << "" << "Aus" << "Aus" << "" << "10.04.2024" << "10.04.2024"
            << "10.04.2024";
        // Text that cannot be read as a date passes through unchanged, even with Monatsweise on.
        QTest::newRow("not a date") << "ein" << kMissing << kMissing << "" << "bald" << "bald"
            << "bald";
    }
    void calendar()
    {
        QFETCH(QString, monthly);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, kind);
        QFETCH(QString, date);
        QFETCH(QString, expectedStart);
        QFETCH(QString, expectedEnd);
        writeIni("[Kalendarium]\r\n" + line("Monatsweise", monthly) + line("Monatsbeginn", start)
                 + line("Monatsende", end));
        QCOMPARE(billCalendarMonthStart(date, kind), expectedStart);
        QCOMPARE(billCalendarMonthEnd(date, kind), expectedEnd);
    }

    void defaultDiagnosis_data()
    {
        QTest::addColumn<QStringList>("given");    // catalogue, code, text
        QTest::addColumn<QStringList>("settings"); // Katalog, Code, Text ("<fehlt>": no line)
        QTest::addColumn<bool>("named");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("present");
        const QStringList none = {"", "", ""};
        // The case has no code and no text, so all three values come from the settings, and number
        // 0 is turned into ICD10.
        QTest::newRow("taken from the settings") << none
            << QStringList{"0", "M54.5", "Rückenschmerz"} << true
            << QStringList{"ICD10", "M54.5", "Rückenschmerz"} << true;
        // A text without a code is enough for a diagnosis.
        QTest::newRow("catalogue defaults to 0") << none << QStringList{kMissing, "", "Verspannung"}
            << true << QStringList{"ICD10", "", "Verspannung"} << true;
        // A catalogue alone is no diagnosis. With blank code and text on both sides the result is
        // false and the given 3 is cleared too.
        QTest::newRow("blank settings: no diagnosis") << QStringList{"3", "", ""}
            << QStringList{"3", "  ", ""} << true << none << false;
        // A code in the case is enough to keep the settings out entirely; its empty text is not
        // filled with x.
        QTest::newRow("case has its own") << QStringList{"5", "A01", ""}
            << QStringList{"0", "M54.5", "x"} << true << QStringList{"ICPC", "A01", ""} << true;
        // A text alone also counts as the case's own diagnosis. Number 6 becomes an empty name.
        QTest::newRow("catalogue 6 has no name") << QStringList{"6", "", "frei"} << none << true
            << QStringList{"", "", "frei"} << true;
        // A number outside the known catalogues is handed back as it is.
        QTest::newRow("unknown catalogue stays") << QStringList{"9", "X", ""} << none << true
            << QStringList{"9", "X", ""} << true;
        QTest::newRow("names for 1 to 4") << QStringList{"4", "Q65", ""} << none << true
            << QStringList{"Geb.g.", "Q65", ""} << true;
        // With named false the catalogue stays a number, here 1, even when it comes from the
        // settings.
        QTest::newRow("numbers kept for the caller") << none << QStringList{"1", "K1", ""} << false
            << QStringList{"1", "K1", ""} << true;
    }
    void defaultDiagnosis()
    {
        QFETCH(QStringList, given);
        QFETCH(QStringList, settings);
        QFETCH(bool, named);
        QFETCH(QStringList, expected);
        QFETCH(bool, present);
        writeIni("[Standarddiagnose]\r\n" + line("Katalog", settings.at(0))
                 + line("Code", settings.at(1)) + line("Text", settings.at(2)));
        // The function takes these as input and overwrites them with the result, so it gets copies
        // and not the row's own list.
        QString catalogue = given.at(0), code = given.at(1), text = given.at(2);
        QCOMPARE(::defaultDiagnosis(catalogue, code, text, named), present);
        QCOMPARE(QStringList({catalogue, code, text}), expected);
    }

private:
    // Puts the file into the folder that init made current, so it has to run before the reader
    // under test is called.
    void writeIni(const QByteArray &content)
    {
        QVERIFY(m_folder->write(QStringLiteral("vesk.ini"), content));
    }

    // Owns the temporary folder of the running test; init replaces it and cleanup deletes it.
    QScopedPointer<TestSupport::TempProgramFolder> m_folder;
    QString m_saved;
};

VESK_TEST(TestInvoiceSettings)
#include "tst_invoicesettings.moc"
