// The day clinic's "Arzt" belongs to the days: the grid reads it from the flat rates of the days
// it shows, by date, and a save prices only the days the user changed, asking by name before it
// prices any other day again. Driven through the window on a practice database that also bills
// and remakes invoices, with the stored flat rates read back.
#include "billingfixture.h"
#include "dayclinicservices.h"
#include "dayclinicwindow.h"
#include "invoicemaking.h"
#include "listboxes.h"
#include "practiceglobals.h"
#include "servicegrid.h"

#include "testregistry.h"

#include <QMap>
#include <QScopeGuard>
#include <QtTest>
#include <memory>

namespace {

// The open flat rates of patient 1, case 1 as "yyyyMMdd code total", by date.
QStringList openFlatRates(BillingFixture &f)
{
    QStringList out;
    for (const QStringList &r : f.rows(QStringLiteral(
             "SELECT datum,pos_nr,total FROM rechpos_1_vesk WHERE k_nr = '1' AND k_f_nr = '1' "
             "AND liste = 'Talt' ORDER BY datum;")))
        out << r.join(QLatin1Char(' '));
    return out;
}

} // namespace

class TestDayClinicDoctor : public QObject
{
    Q_OBJECT

private slots:
    // Each row is a sequence of steps on patient 1, case 1 (the only case of the grid):
    //   "open dd.MM.yyyy"      a new window of the period starting that Monday
    //   "doctor on|off"        the "Arzt" box set
    //   "shows doctor on|off"  the "Arzt" box as the window shows it
    //   "tick|untick dd.MM.yyyy VN|V|N"  the day's half days set or cleared
    //   "save"                 "Speichern", the question about other days answered with `answer`
    //   "bill n", "remake n"   the case's open services billed as invoice n; invoice n made
    //                          anew unchanged ("Rech. ändern")
    //   "cancel n"             invoice n cancelled
    // Then the open flat rates, the last question's lines and the last save's report.
    void doctorFollowsTheDays_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("answer"); // 0 only the changed days, 1 these days too, 2 cancel
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QStringList>("stored");

        // This week's Monday and Tuesday without the doctor; a forgotten day of last week (in
        // the period before) entered with it: this week's next day is still without.
        QTest::newRow("forgotten day with Arzt after this week's days")
            << QStringList{"open 26.01.2026", "tick 26.01.2026 VN", "tick 27.01.2026 VN", "save",
                           "open 12.01.2026", "doctor on", "tick 22.01.2026 VN", "save",
                           "open 26.01.2026", "shows doctor off", "tick 28.01.2026 VN", "save"}
            << 0 << QStringList()
            << " Speichern von 1 Leistungsposition (davon 1 x ganztags) erfolgt. "
            << QStringList{"20260122 Ganztags (+) 95.00", "20260126 Ganztags 72.00",
                           "20260127 Ganztags 72.00", "20260128 Ganztags 72.00"};
        QTest::newRow("forgotten day without Arzt after this week's days with it")
            << QStringList{"open 26.01.2026", "doctor on", "tick 26.01.2026 VN",
                           "tick 27.01.2026 VN", "save", "open 12.01.2026", "doctor off",
                           "tick 22.01.2026 VN", "save", "open 26.01.2026", "shows doctor on",
                           "tick 28.01.2026 VN", "save"}
            << 0 << QStringList()
            << " Speichern von 1 Leistungsposition (davon 1 x ganztags) erfolgt. "
            << QStringList{"20260122 Ganztags 72.00", "20260126 Ganztags (+) 95.00",
                           "20260127 Ganztags (+) 95.00", "20260128 Ganztags (+) 95.00"};

        // January billed with the doctor, February without, January made anew unchanged: its
        // rows are stored last, but February is the later month.
        QTest::newRow("January remade after February")
            << QStringList{"open 12.01.2026", "doctor on", "tick 12.01.2026 VN", "save", "bill 1",
                           "open 09.02.2026", "shows doctor on", "doctor off",
                           "tick 09.02.2026 VN", "save", "bill 2", "remake 1",
                           "open 09.03.2026", "shows doctor off", "tick 09.03.2026 VN", "save"}
            << 0 << QStringList()
            << " Speichern von 1 Leistungsposition (davon 1 x ganztags) erfolgt. "
            << QStringList{"20260309 Ganztags 72.00"};

        // A period billed with the doctor, its invoice cancelled, its days entered again to bill
        // them anew: the cancelled days say "Arzt", as long as no later day says otherwise.
        QTest::newRow("a cancelled invoice's days entered again")
            << QStringList{"open 12.01.2026", "doctor on", "tick 12.01.2026 VN", "tick 13.01.2026 VN",
                           "save", "bill 1", "cancel 1", "open 12.01.2026", "shows doctor on",
                           "tick 12.01.2026 VN", "tick 13.01.2026 VN", "save"}
            << 0 << QStringList()
            << " Speichern von 2 Leistungspositionen (davon 2 x ganztags) erfolgt. "
            << QStringList{"20260112 Ganztags (+) 95.00", "20260113 Ganztags (+) 95.00"};
        QTest::newRow("a cancelled invoice's days after a later day without Arzt")
            << QStringList{"open 12.01.2026", "doctor on", "tick 12.01.2026 VN", "save", "bill 1",
                           "doctor off", "tick 14.01.2026 VN", "save", "bill 2", "cancel 1",
                           "open 12.01.2026", "shows doctor off"}
            << 0 << QStringList() << QString() << QStringList();

        // Monday to Friday with the doctor; "Arzt" taken off to record Monday of week two
        // without: the question names the five days, which keep their 95.00 unless the user
        // has them priced again; "Abbrechen" stores nothing.
        const QStringList weekWithDoctor{"open 12.01.2026",    "doctor on",
                                         "tick 12.01.2026 VN", "tick 13.01.2026 VN",
                                         "tick 14.01.2026 VN", "tick 15.01.2026 VN",
                                         "tick 16.01.2026 VN", "save"};
        const QStringList weekNamed{"Muster Anna, 12.01.2026: Ganztags (+) 95.00 → Ganztags 72.00",
                                    "Muster Anna, 16.01.2026: Ganztags (+) 95.00 → Ganztags 72.00"};
        const QStringList week{"20260112", "20260113", "20260114", "20260115", "20260116"};
        QStringList weekKept, weekPricedAgain;
        for (const QString &day : week) {
            weekKept << day + QStringLiteral(" Ganztags (+) 95.00");
            weekPricedAgain << day + QStringLiteral(" Ganztags 72.00");
        }
        const QStringList oneDayWithout{"shows doctor on", "doctor off", "tick 19.01.2026 VN",
                                        "save"};
        QTest::newRow("Arzt off for a day of week two")
            << weekWithDoctor + oneDayWithout << 0 << weekNamed
            << " Speichern von 1 Leistungsposition (davon 1 x ganztags) erfolgt. "
            << weekKept + QStringList{"20260119 Ganztags 72.00"};
        QTest::newRow("Arzt off, the week priced again as agreed")
            << weekWithDoctor + oneDayWithout << 1 << weekNamed
            << " Speichern von 6 Leistungspositionen (davon 6 x ganztags) erfolgt. "
            << weekPricedAgain + QStringList{"20260119 Ganztags 72.00"};
        QTest::newRow("Arzt off, cancelled")
            << weekWithDoctor + oneDayWithout << 2 << weekNamed << "Speichern abgebrochen"
            << weekKept;

        // Three mornings with the doctor, then an afternoon without.
        QTest::newRow("Arzt off for an afternoon after three half days")
            << QStringList{"open 12.01.2026",   "doctor on",  "tick 12.01.2026 V",
                           "tick 13.01.2026 V", "tick 14.01.2026 V", "save",
                           "doctor off",        "tick 15.01.2026 N", "save"}
            << 0
            << QStringList{"Muster Anna, 13.01.2026: Halbtags (+) 70.00 → Halbtags 58.00"}
            << " Speichern von 1 Leistungsposition erfolgt. "
            << QStringList{"20260112 Halbtags (+) 70.00", "20260113 Halbtags (+) 70.00",
                           "20260114 Halbtags (+) 70.00", "20260115 Halbtags 58.00"};

        // A day of week one with the doctor made a half day while "Arzt" shows week two's
        // day without: the day keeps its own mark.
        QTest::newRow("a full day made half keeps its Arzt")
            << QStringList{"open 12.01.2026", "doctor on", "tick 13.01.2026 VN", "save",
                           "doctor off", "tick 19.01.2026 VN", "save",
                           "open 12.01.2026", "shows doctor off", "untick 13.01.2026 N", "save"}
            << 0 << QStringList()
            << " Speichern von 1 Leistungsposition erfolgt. "
            << QStringList{"20260113 Halbtags (+) 70.00", "20260119 Ganztags 72.00"};
    }
    void doctorFollowsTheDays()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, answer);
        QFETCH(QStringList, asked);
        QFETCH(QString, report);
        QFETCH(QStringList, stored);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        const ConnectionSettings savedSettings = connectionSettings;
        connectionSettings = ConnectionSettings();
        connectionSettings.databaseFile = QStringLiteral("praxis.db");
        QStringList questions;
        const ListBoxes::Asker oldAsker = ListBoxes::setAsker([&](const ListBoxes::Box &box) {
            questions << box.text;
            return answer;
        });
        const auto restore = qScopeGuard([&] {
            ListBoxes::setAsker(oldAsker);
            connectionSettings = savedSettings;
        });

        std::unique_ptr<DayClinicWindow> w;
        QMap<QString, QList<QStringList>> billed; // the grid rows of each invoice
        QString lastReport;
        QStringList wrongMarks; // the "shows" steps the window did not show
        const auto day = [](const QString &text) {
            return QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
        };
        for (const QString &step : steps) {
            const QStringList words = step.split(QLatin1Char(' '));
            const QString &verb = words.first();
            if (verb == QLatin1String("open")) {
                w = std::make_unique<DayClinicWindow>(day(words.at(1)));
                w->setEmitClosed(false);
                QVERIFY(w->fill());
                QCOMPARE(w->list()->numRows(), 2);
                QCOMPARE(w->list()->cellText(1, 0).trimmed(), QStringLiteral("1"));
            } else if (verb == QLatin1String("doctor")) {
                w->list()->setChecked(1, 5, words.at(1) == QLatin1String("on"));
            } else if (verb == QLatin1String("shows")) {
                // Compared last, so that a wrong mark shows what it stored.
                if (w->list()->isChecked(1, 5) != (words.at(2) == QLatin1String("on")))
                    wrongMarks << step;
            } else if (verb == QLatin1String("tick") || verb == QLatin1String("untick")) {
                const int weekday = w->period().weekdays.indexOf(day(words.at(1)));
                QVERIFY2(weekday >= 0, qPrintable(step));
                const int c = w->period().firstColumns.at(weekday);
                const bool on = verb == QLatin1String("tick");
                if (words.at(2).contains(QLatin1Char('V')))
                    w->list()->setChecked(1, c, on);
                if (words.at(2).contains(QLatin1Char('N')))
                    w->list()->setChecked(1, c + 1, on);
            } else if (verb == QLatin1String("save")) {
                questions.clear();
                lastReport = w->save().report();
            } else if (verb == QLatin1String("bill")) {
                const QList<QStringList> rows = f.gridRows();
                QVERIFY(!rows.isEmpty());
                const InvoiceMakeResult made = makeInvoice(f.request(words.at(1), rows));
                QVERIFY2(made.ok, qPrintable(made.error + QLatin1Char(' ') + made.detail));
                billed.insert(words.at(1), rows);
            } else if (verb == QLatin1String("remake")) {
                QList<QStringList> rows = billed.value(words.at(1));
                for (QStringList &row : rows)
                    row[ServiceColumn::Invoice] = words.at(1);
                const InvoiceMakeResult made = makeInvoice(f.request(words.at(1), rows, true));
                QVERIFY2(made.ok, qPrintable(made.error + QLatin1Char(' ') + made.detail));
            } else if (verb == QLatin1String("cancel")) {
                QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET storno = '1' WHERE nr = ?;"), {words.at(1)}));
            } else {
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            }
        }
        QCOMPARE(openFlatRates(f), stored);
        QVERIFY2(lastReport.contains(report), qPrintable(lastReport));
        QCOMPARE(questions.size(), asked.isEmpty() ? 0 : 1);
        for (const QString &line : asked)
            QVERIFY2(questions.first().contains(line), qPrintable(questions.first()));
        QCOMPARE(wrongMarks, QStringList());
    }

    // The days priced again are those the user was shown: a save told of other days (one
    // stored meanwhile with the other mark, or none agreed) writes nothing.
    void repricingOnlyAsAgreed()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        QVERIFY(f.exec(QStringLiteral(
            "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,pos_nr,liste,preis,total) VALUES "
            "(1,1,1,'20260112','Ganztags (+)','Talt','95.00','95.00'),"
            "(2,1,1,'20260113','Ganztags (+)','Talt','95.00','95.00');")));
        const DayClinic::Period p = DayClinic::Period::of(QDate(2026, 1, 12));
        const DayClinic::Loaded loaded = DayClinic::load(f.db(), p);
        QList<DayClinic::GridRow> rows = loaded.rows;
        QCOMPARE(rows.size(), 1);
        QVERIFY(rows.at(0).doctor);
        rows[0].doctor = false;
        const QStringList shown{"Muster Anna, 12.01.2026: Ganztags (+) 95.00 → Ganztags 72.00"};
        const QStringList none;
        for (const QStringList *agreed : {&shown, &none}) {
            const DayClinic::SaveResult r
                = DayClinic::save(f.db(), p, rows, &loaded, {false, nullptr, agreed});
            QVERIFY(!r.ok);
            QVERIFY2(r.report().contains(QStringLiteral("nichts gespeichert")),
                     qPrintable(r.report()));
        }
        QCOMPARE(openFlatRates(f),
                 (QStringList{"20260112 Ganztags (+) 95.00", "20260113 Ganztags (+) 95.00"}));
    }
};

VESK_TEST(TestDayClinicDoctor)
#include "tst_dayclinicdoctor.moc"
