// The validator window in-process: the command-line texts, the validation run's calls and errors
// against the Sumex stand-in (read from the layer's own trace).
#include "comobject.h"
#include "sumexfixture.h"
#include "tarmedvalidator.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <QtTest>

using namespace Z5;

namespace {

ServiceData tarmedService(const QString &code, const QString &date, double quantity = 1)
{
    ServiceData s;
    s.code = code;
    s.date = date;
    s.quantity = quantity;
    s.session = 1;
    return s;
}

// Call text and arguments before the call of every traced call whose text starts with the word.
QStringList tracedCalls(const QString &word)
{
    QStringList picked;
    for (const QString &line : Platform::ComRegistry::trace()) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.value(1).startsWith(word))
            picked << f.value(2);
    }
    return picked;
}

} // namespace

class TstTarmedValidator : public QObject
{
    Q_OBJECT

    TestSupport::SumexFixture m_fixture;

private slots:
    void initTestCase() { qputenv("VESK_COMPONENTS", m_fixture.componentsFolder().toLocal8Bit()); }
    void init() { Platform::ComRegistry::clearTrace(); }

    void languageLetters_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<int>("type");
        QTest::newRow("F") << "F"
                           << "F" << 2;
        QTest::newRow("Deutsch") << "Deutsch"
                                 << "G" << 1;
        QTest::newRow("d") << " d "
                           << "G" << 1;
        QTest::newRow("italiano") << "italiano"
                                  << "I" << 3;
        QTest::newRow("e") << "e"
                           << "E" << 4;
        QTest::newRow("x") << "x"
                           << "G" << 1;
        QTest::newRow("empty") << ""
                               << "G" << 1;
    }

    void languageLetters()
    {
        QFETCH(QString, argument);
        QFETCH(QString, letter);
        QFETCH(int, type);
        QCOMPARE(ValidatorText::languageLetter(argument), letter);
        QCOMPARE(ValidatorText::languageType(letter), type);
    }

    // Short and odd arguments are read without running past their items.
    void parsing()
    {
        const BasicData d
            = ValidatorText::parseBasicData(QStringLiteral("BasicData|02.03.1988|x|2|7|A|B|26|1"));
        QCOMPARE(d.birthDate, QStringLiteral("02.03.1988"));
        QCOMPARE(d.sex, 0);
        QCOMPARE(d.medicalRole, 2);
        QCOMPARE(d.ean2, QStringLiteral("B"));
        QCOMPARE(d.law, 1);
        QCOMPARE(d.settlementType, 0);
        QVERIFY(d.ean3.isEmpty());
        QVERIFY(!d.complete);
        const QList<ServiceData> s = ValidatorText::parseServiceData(
            QStringLiteral("ServiceData|00.0010|00.0005|1.5|02.03.2018|2|1##x"));
        QCOMPARE(s.size(), 3);
        QCOMPARE(s[0].referenceCode, QStringLiteral("00.0005"));
        QCOMPARE(s[0].quantity, 1.5);
        QCOMPARE(s[0].side, 1);
        QVERIFY(s[1].code.isEmpty());
        QCOMPARE(s[2].quantity, 0.0);
        QCOMPARE(QList<bool>({s[0].complete, s[1].complete, s[2].complete}),
                 QList<bool>({true, false, false}));
        for (const char *odd : {"nan", "-inf", "1e999"}) {
            const QList<ServiceData> one = ValidatorText::parseServiceData(
                QStringLiteral("ServiceData|00.0010||%1|02.03.2018|1|0").arg(QLatin1String(odd)));
            QCOMPARE(one.value(0).quantity, 0.0);
        }
    }

    // Codes of a hand-written [Sumex] list with blanks or TABs after the commas reach the
    // component as the codes they are; empty items stay items.
    void settingsListsWithBlanks()
    {
        TestSupport::TempProgramFolder folder;
        QVERIFY(folder.write(QStringLiteral("vesk.ini"),
                             "[Sumex]\r\nDignitaeten = 1100, 0500 ,,\t3000\r\n"
                             "Sparten = 0001 , 0002\r\n"));
        TarmedValidator window(true);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.setProgramFolder(folder.path());
        window.parseBasicData(QStringLiteral("BasicData|02.03.1988|1|0|0|E|E|26|0|0|0|E||"));
        QCOMPARE(window.basicData().dignities, QStringList({"1100", "0500", "", "3000"}));
        QCOMPARE(window.basicData().sections, QStringList({"0001", "0002"}));
        // 00.0020 needs the dignity 0500.
        window.parseServiceData(QStringLiteral("ServiceData|00.0020||1|02.03.2018|1|0"));
        QVERIFY(window.validate().isEmpty());
    }

    // Errors in sorted order, equal codes in the order they came, the abort text trimmed.
    void runCollectsErrors()
    {
        auto *window = new TarmedValidator(true);
        QVERIFY(window->isValidatorInstalled());
        BasicData d;
        d.birthDate = QStringLiteral("02.03.1988");
        d.ean2 = QStringLiteral("E2");
        d.dignities = QStringList{QStringLiteral("1100")};
        window->setBasicData(d);
        window->setServices(
            {tarmedService(QStringLiteral("00.0020"), QStringLiteral("05.03.2018")),
             tarmedService(QStringLiteral("00.0015"), QStringLiteral("02.03.2018")),
             tarmedService(QStringLiteral("00.0020"), QStringLiteral("01.03.2018"), 2)});
        const QList<ValidationError> errors = window->validate();
        QCOMPARE(errors.size(), 2);
        QCOMPARE(errors[0].date, QStringLiteral("05.03.2018"));
        QCOMPARE(errors[1].date, QStringLiteral("01.03.2018"));
        QCOMPARE(errors[1].quantity, 2.0);
        QCOMPARE(errors[0].text, QStringLiteral("Dignität 0500 fehlt"));
        QCOMPARE(tracedCalls(QStringLiteral("setpatient")),
                 QStringList({"[1988-03-02T00:00:00.000, 0]"}));
        QCOMPARE(ValidatorText::answerLine(errors),
                 QStringLiteral("00.0020#05.03.2018#1#1#Dignität 0500 "
                                "fehlt|00.0020#01.03.2018#1#2#Dignität 0500 fehlt"));
        delete window;
        QVERIFY(tracedCalls(QStringLiteral("close")).size() >= 1);
    }

    // A case the component refuses (a one-digit or an empty birth date reaches it as an invalid
    // date) gives one error without a code, and no service is passed: its verdict on them would
    // pass for one on the real case.
    void refusedCaseIsNoVerdict()
    {
        for (const QString &birth : {QStringLiteral("2.3.1988"), QString()}) {
            Platform::ComRegistry::clearTrace();
            TarmedValidator window(true);
            window.setAttribute(Qt::WA_DeleteOnClose, false);
            BasicData d;
            d.birthDate = birth;
            d.dignities = QStringList{QStringLiteral("0500")};
            window.setBasicData(d);
            window.setServices({tarmedService(QStringLiteral("00.0010"), QStringLiteral("02.03.2018"))});
            const QList<ValidationError> errors = window.validate();
            QCOMPARE(errors.size(), 1);
            QVERIFY(errors[0].code.isEmpty());
            QCOMPARE(errors[0].text,
                     QStringLiteral("Der Sumex Validator hat die Angaben zum Patienten mit dem "
                                    "Geburtsdatum „%1“ abgewiesen (Ungültiges Geburtsdatum); die "
                                    "Leistungen wurden nicht geprüft.")
                         .arg(birth));
            QCOMPARE(tracedCalls(QStringLiteral("setpatient")), QStringList({"[, 0]"}));
            QVERIFY(tracedCalls(QStringLiteral("addservice")).isEmpty());
        }
    }

    // Many services of one code keep the order in which they came (a plain sort moves them).
    void equalCodesKeepTheirOrder()
    {
        QList<ServiceData> services;
        for (int i = 0; i < 40; ++i) {
            services << tarmedService(
                i % 3 ? QStringLiteral("00.0020") : QStringLiteral("00.0010"),
                QDate(2018, 1, 1).addDays(i).toString(QStringLiteral("dd.MM.yyyy")));
        }
        QList<ServiceData> sorted = services;
        ValidatorText::sortByCode(&sorted);
        QStringList expected, dates;
        for (const QString &code : {QStringLiteral("00.0010"), QStringLiteral("00.0020")}) {
            for (const ServiceData &s : services)
                if (s.code == code)
                    expected << s.date;
        }
        for (const ServiceData &s : sorted)
            dates << s.date;
        QCOMPARE(dates, expected);
    }

    // The worker window: report view, the two choice buttons and "Schliessen"; the font argument
    // sizes window and report, a size of 0 or less changes nothing.
    void workerWindow()
    {
        TarmedValidator window(true);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        QVERIFY(window.reportView());
        QStringList captions;
        for (QPushButton *b : window.findChildren<QPushButton *>())
            captions << b->text();
        QCOMPARE(captions, QStringList({"Dignitäten setzen", "Sparten setzen", "Schliessen"}));
        QVERIFY(window.findChildren<QRadioButton *>().isEmpty());
        const qreal before = window.font().pointSizeF();
        // Texts that are no size leave the font as it is ("nan" and "inf" read as numbers).
        for (const char *odd : {"0", "-3", "nan", "inf", "abc"}) {
            window.setFontSizeArgument(QLatin1String(odd));
            QCOMPARE(window.font().pointSizeF(), before);
        }
        window.setFontSizeArgument(QStringLiteral("14"));
        QCOMPARE(window.font().pointSize(), 14);
        QCOMPARE(window.reportView()->font().pointSize(), 14);
    }

    // Without the component: the text that it is missing, no buttons, no calls.
    void notInstalledWindow()
    {
        QTemporaryDir empty;
        qputenv("VESK_COMPONENTS", empty.path().toLocal8Bit());
        TarmedValidator window(true);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        qputenv("VESK_COMPONENTS", m_fixture.componentsFolder().toLocal8Bit());
        QVERIFY(!window.isValidatorInstalled());
        QVERIFY(window.reportView()->toPlainText().contains(QStringLiteral("nicht installiert")));
        QVERIFY(window.findChildren<QPushButton *>().isEmpty());
    }

    // The test window: eleven buttons; "Start" opens in the checked language and reads the
    // version properties.
    void testWindowStart()
    {
        TarmedValidator window(false);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        QVERIFY(!window.reportView());
        QCOMPARE(window.findChildren<QPushButton *>().size(), 11);
        const QList<QRadioButton *> languages = window.findChildren<QRadioButton *>();
        QCOMPARE(languages.size(), 4);
        QVERIFY(languages[0]->isChecked());
        languages[2]->click();
        QPushButton *start = nullptr;
        for (QPushButton *b : window.findChildren<QPushButton *>())
            if (b->text() == QLatin1String("Start"))
                start = b;
        QVERIFY(start);
        Platform::ComRegistry::clearTrace();
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(tracedCalls(QStringLiteral("open")), QStringList({"[3]"}));
        QCOMPARE(tracedCalls(QStringLiteral("setdate")),
                 QStringList({"[2017-01-01T00:00:00.000]"}));
        QCOMPARE(tracedCalls(QStringLiteral("property:ModulVersionText")).size(), 1);
    }

    // The report: an error without code shows only its heading and its text; texts are escaped.
    void reportRows()
    {
        ValidationError coded;
        coded.code = QStringLiteral("00.0010");
        coded.quantity = 1;
        coded.text = QStringLiteral("a <b> c");
        ValidationError bare;
        bare.text = QStringLiteral("ohne Code");
        const QString html = ValidatorText::reportTable({coded, bare});
        QCOMPARE(html.count(QStringLiteral("Tarmedziffer:")), 1);
        QCOMPARE(html.count(QStringLiteral("FEHLER:")), 2);
        QVERIFY(html.contains(QStringLiteral("<td align=left>1.00</td>")));
        QVERIFY(html.contains(QStringLiteral("a &lt;b&gt; c")));
    }
};

VESK_TEST(TstTarmedValidator)
#include "tst_tarmedvalidator.moc"
