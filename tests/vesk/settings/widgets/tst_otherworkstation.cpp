// Two workstations share vesk.ini: a settings dialog's OK writes what its user changed, never a
// value it merely showed over the one another workstation saved while the dialog was open. Every
// dialog of the settings menu writes through the one writer that knows what was shown.
#include "billingvaluesdialog.h"
#include "cppsource.h"
#include "generaloptions.h"
#include "invoiceoptions.h"
#include "pinifile.h"
#include "pinputlines.h"
#include "settingsdialogdriver.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QInputDialog>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using SettingsDriver::answerForm;

// The calls in C++ source that write vesk.ini around SettingsFiles::writeChanged…: the direct
// writers, and save() on a PIniFile the source declares. Each as "file:line call".
QStringList iniWritesAround(const QString &name, const QString &text)
{
    static const QStringList writers = {QStringLiteral("writeIniEntries"),
                                        QStringLiteral("writeIniEntriesInGroups"),
                                        QStringLiteral("writeEntry")};
    const QList<CppSource::Token> t = CppSource::tokens(text);
    QStringList iniObjects;
    QStringList found;
    for (int i = 0; i + 1 < t.size(); ++i) {
        if (t.at(i).kind != CppSource::Token::Word)
            continue;
        if (t.at(i).text == QLatin1String("PIniFile") && t.at(i + 1).kind == CppSource::Token::Word)
            iniObjects << t.at(i + 1).text;
        const bool call = t.at(i + 1).kind == CppSource::Token::Operator && t.at(i + 1).text == QLatin1String("(");
        if (!call)
            continue;
        const bool onIni = i >= 2 && t.at(i).text == QLatin1String("save")
                           && (t.at(i - 1).text == QLatin1String(".") || t.at(i - 1).text == QLatin1String("->"))
                           && iniObjects.contains(t.at(i - 2).text);
        if (writers.contains(t.at(i).text) || onIni)
            found << QStringLiteral("%1:%2 %3").arg(name).arg(t.at(i).line).arg(t.at(i).text);
    }
    return found;
}

// Writes one key as another workstation would, while the dialog is open.
void otherWorkstationWrites(const QString &file, const QString &group, const QString &key,
                            const QString &value)
{
    PIniFile other(file);
    other.setGroup(group);
    other.writeEntry(key, value);
    QVERIFY(other.save());
}

} // namespace

class OtherWorkstationTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SettingsDriver::SettingsFolder> m_folder;

private slots:
    void init() { m_folder.reset(new SettingsDriver::SettingsFolder); }
    void cleanup() { m_folder.reset(); }

    // Each dialog is opened on the file's values, another workstation stores a new value of one
    // key meanwhile, and the user presses OK without changing that line: the new value stays.
    void okLeavesTheOtherWorkstationsValue_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("theirs");
        QTest::addColumn<int>("dialog");

        QTest::newRow("Kalendarium") << QByteArray("[Kalendarium]\r\nMonatsbeginn = Aus\r\nMonatsende = Aus\r\n")
                                     << "Kalendarium" << "Monatsende" << "Ein" << 0;
        QTest::newRow("PDF-Geometrie")
            << QByteArray("[PDF-Viewer]\r\nAuto = ON\r\nheight = 400\r\nview = FitH\r\nwidth = 400\r\n"
                          "x-pos = 10\r\ny-pos = 40\r\n")
            << "PDF-Viewer" << "x-pos" << "60" << 1;
        QTest::newRow("Internetserver") << QByteArray("[vesk_webserver]\r\nNachrichten = 5\r\n")
                                        << "vesk_webserver" << "Nachrichten" << "Ausschalten" << 2;
        QTest::newRow("Geburtstagsanzeige") << QByteArray("[Geburtstagsanzeige]\r\nVorwarnzeit(Tage) = 2\r\n")
                                            << "Geburtstagsanzeige" << "Vorwarnzeit(Tage)" << "7" << 3;
        QTest::newRow("Postfach") << QByteArray("[Rechnung]\r\nPostfach = 1\r\n") << "Rechnung"
                                  << "Postfach" << "0" << 4;
        QTest::newRow("Zahlungsfrist") << QByteArray("[Rechnung]\r\nZahlungsfrist = 30\r\n") << "Rechnung"
                                       << "Zahlungsfrist" << "45" << 5;
        QTest::newRow("Standarddiagnose")
            << QByteArray("[Standarddiagnose]\r\nCode = \r\nKatalog = 3\r\nText = Husten\r\n")
            << "Standarddiagnose" << "Text" << "Schnupfen" << 6;
        QTest::newRow("Validator") << QByteArray("[Validatoren]\r\nVESK = EIN\r\n") << "Validatoren"
                                   << "VESK" << "AUS" << 7;
    }

    void okLeavesTheOtherWorkstationsValue()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, group);
        QFETCH(QString, key);
        QFETCH(QString, theirs);
        QFETCH(int, dialog);
        QVERIFY(m_folder->write(QStringLiteral("vesk.ini"), before));
        const QString ini = m_folder->file(QStringLiteral("vesk.ini"));
        const auto meanwhile = [&]() { otherWorkstationWrites(ini, group, key, theirs); };
        // The form dialogs: OK on what they show.
        const auto formOk = [&]() { answerForm([&](PInputLines *) { meanwhile(); }); };
        // The item and number dialogs: OK on the item they opened on.
        const auto itemOk = [&]() {
            onNextModal<QInputDialog>([&](QInputDialog *d) {
                meanwhile();
                d->accept();
            });
        };
        switch (dialog) {
        case 0: formOk(); QVERIFY(InvoiceOptions::editCalendar(nullptr)); break;
        case 1: formOk(); QVERIFY(GeneralOptions::editPdfViewer(nullptr)); break;
        case 2: itemOk(); QVERIFY(GeneralOptions::editServerMessages(nullptr)); break;
        case 3: itemOk(); QVERIFY(GeneralOptions::editBirthdayNotice(nullptr)); break;
        case 4: formOk(); QVERIFY(InvoiceOptions::editPostBox(nullptr)); break;
        case 5: itemOk(); QVERIFY(InvoiceOptions::editPaymentPeriod(nullptr)); break;
        case 6: formOk(); QVERIFY(InvoiceOptions::editStandardDiagnosis(nullptr)); break;
        case 7:
            // The switch dialog opens on the other state: choosing the state it showed as the
            // current one ("Einschalten" while on) changes nothing.
            onNextModal<QInputDialog>([&](QInputDialog *d) {
                meanwhile();
                d->setTextValue(QStringLiteral("Einschalten"));
                d->accept();
            });
            runValidatorSwitch(nullptr);
            break;
        }
        PIniFile after(ini);
        after.setGroup(group);
        QCOMPARE(after.readEntry(key), theirs);
    }

    // What the user changes is written, and only that: the key another workstation changed
    // keeps its new value beside it. The three keys of the standard diagnosis are one diagnosis:
    // a change of one writes all three as the dialog shows them.
    void changedLinesAreWrittenAlone()
    {
        QVERIFY(m_folder->write(QStringLiteral("vesk.ini"),
                                "[Kalendarium]\r\nMonatsbeginn = Aus\r\nMonatsende = Aus\r\n"
                                "[Standarddiagnose]\r\nCode = \r\nKatalog = 3\r\nText = Husten\r\n"));
        const QString ini = m_folder->file(QStringLiteral("vesk.ini"));
        answerForm([&](PInputLines *l) {
            otherWorkstationWrites(ini, QStringLiteral("Kalendarium"), QStringLiteral("Monatsende"),
                                   QStringLiteral("Ein"));
            l->setText(0, QStringLiteral("Automatisieren"));
        });
        QVERIFY(InvoiceOptions::editCalendar(nullptr));
        QVERIFY2(m_folder->ini().contains("Monatsbeginn = Auto\r\nMonatsende = Ein\r\n"), m_folder->ini().constData());

        answerForm([&](PInputLines *l) {
            otherWorkstationWrites(ini, QStringLiteral("Standarddiagnose"), QStringLiteral("Text"),
                                   QStringLiteral("Schnupfen"));
            l->setText(0, QStringLiteral("ICD10"));
            l->setText(1, QStringLiteral("J00"));
        });
        QVERIFY(InvoiceOptions::editStandardDiagnosis(nullptr));
        QVERIFY2(m_folder->ini().contains("[Standarddiagnose]\r\nCode = J00\r\nKatalog = 0\r\nText = Husten\r\n"),
                 m_folder->ini().constData());
    }

    // The dialogs of the settings menu write vesk.ini through SettingsFiles::writeChanged… only:
    // a new dialog that writes another way fails here.
    void dialogsWriteOnlyWhatWasChanged()
    {
        // The scan itself sees the ways around.
        QCOMPARE(iniWritesAround(QStringLiteral("probe"),
                                 QStringLiteral("void f() { SettingsFiles::writeIniEntries(g, k, v);\n"
                                                "PIniFile ini(p); ini.writeEntry(k, v);\n"
                                                "PIniFile file(p); if (!file.save()) return;\n"
                                                "// writeEntry(k, v) in a comment\n"
                                                "image.save(&buffer); }")),
                 QStringList({QStringLiteral("probe:1 writeIniEntries"), QStringLiteral("probe:2 writeEntry"),
                              QStringLiteral("probe:3 save")}));
        const QList<CppSource::File> files = CppSource::files({QStringLiteral("vesk/settings/widgets")});
        QVERIFY(files.size() > 5);
        QStringList found;
        for (const CppSource::File &file : files)
            found << iniWritesAround(file.name, CppSource::read(file));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

VESK_TEST(OtherWorkstationTest)
#include "tst_otherworkstation.moc"
