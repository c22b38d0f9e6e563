// The day clinic: periods, the grid read from the services, the flat rates written back in one
// transaction without touching other services, and the presence list file.
#include "atomicwriter.h"
#include "dayclinicperiod.h"
#include "dayclinicservices.h"
#include "dayclinicwindow.h"
#include "casedeletions.h"
#include "listboxes.h"
#include "messagesink.h"
#include "pbutton.h"
#include "plistedit.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "testsupport.h"
#include "unsavedwork.h"

#include "testregistry.h"

#include <QAbstractButton>
#include <memory>
#include <QScopeGuard>
#include <QTextCodec>
#include <QtTest>

namespace {

// Clicks the window's button of that text.
bool clickButton(QWidget &w, const QString &text)
{
    for (QAbstractButton *b : w.findChildren<QAbstractButton *>()) {
        if (b->text() == text) {
            QTest::mouseClick(b, Qt::LeftButton);
            return true;
        }
    }
    return false;
}

// A practice database with two cases in the program folder.
struct DayClinicFixture
{
    TestSupport::TempProgramFolder folder;
    QString saved = programFolder();
    PSQLiteDatabase db;
    bool ok = false;

    DayClinicFixture()
    {
        setProgramFolder(folder.path());
        connectionSettings = ConnectionSettings();
        connectionSettings.databaseFile = QStringLiteral("praxis.db");
        const QString file = folder.file(QStringLiteral("praxis.db"));
        ok = createPracticeDatabase(file);
        db.setDatabaseName(file);
        ok = ok && db.open();
        run("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,geb) VALUES "
            "(1,1,'Muster','Anna','19650302');");
        run("INSERT INTO patienten_1_vesk (nr,f_nr,name,gname,vorname,geb) VALUES "
            "(2,1,'','Heim','Beat','19700101');");
        run("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,austritt) VALUES "
            "(3,1,'Weg','Ida','20081201');");
    }
    ~DayClinicFixture()
    {
        db.close();
        connectionSettings = ConnectionSettings();
        setProgramFolder(saved);
    }
    void run(const char *sql, const QVariantList &params = {})
    {
        db.exec(QLatin1String(sql), params);
        if (!db.lastError().isEmpty()) {
            qWarning("%s: %s", sql, qPrintable(db.lastError()));
            ok = false;
        }
    }
    // The grid as a window reads it, with the deletions stamp taken before.
    DayClinic::Loaded loaded(const QList<DayClinic::GridRow> &rows)
    {
        return {rows, RecordDeletions::stamp(db), {}};
    }
    // "yyyyMMdd code" of every service.
    QStringList days()
    {
        QStringList d;
        for (const QStringList &s : services())
            d << s.at(1) + QLatin1Char(' ') + s.at(2);
        return d;
    }
    QList<QStringList> services()
    {
        db.exec(QStringLiteral("SELECT k_nr,datum,pos_nr,preis,total,liste,i FROM rechpos_1_vesk "
                               "ORDER BY k_nr,datum,pos_nr;"));
        return db.rows();
    }
};

} // namespace

class TestDayClinic : public QObject
{
    Q_OBJECT

private slots:
    void periods()
    {
        const QDate anchor
            = DayClinic::anchor(QStringLiteral("21"), QStringLiteral("12"), QStringLiteral("2008"));
        const QDate reference = DayClinic::referenceDay(QDate(2009, 1, 7), anchor);
        QCOMPARE(reference, QDate(2009, 1, 19));
        const QList<QDate> starts = DayClinic::periodStarts(reference);
        QCOMPARE(starts.size(), 19);
        QCOMPARE(starts.first(), QDate(2009, 1, 5));
        QCOMPARE(starts.last(), QDate(2008, 4, 28));
        QVERIFY(
            DayClinic::periodEntry(starts.first()).startsWith(QStringLiteral("05.01.2009 - 19. ")));
        QCOMPARE(
            DayClinic::anchor(QStringLiteral("21"), QStringLiteral("13"), QStringLiteral("2008")),
            QDate(2008, 12, 28));

        const DayClinic::Period p = DayClinic::Period::of(QDate(2009, 1, 5));
        QCOMPARE(p.titles.size(), 28);
        QCOMPARE(p.weekdays.size(), 10);
        QCOMPARE(p.weekendColumns, (QList<int>{16, 27}));
        QCOMPARE(p.firstColumns.last(), 25); // Friday of week two: 25 and 26
        const QStringList header = p.headerRow();
        QCOMPARE(header.at(16), QStringLiteral("Sa/So"));
        QCOMPARE(header.at(27), QString());
        QVERIFY(header.at(6).endsWith(QStringLiteral(" V")));
    }

    // Reading: "Arzt" from the latest billed flat rate; a stored "Ganztags" marks both half days.
    // Saving: the marked days become flat rates under keys above those of their case's rows,
    // other services of those days stay, the report counts them.
    void gridAndFlatRates()
    {
        DayClinicFixture f;
        QVERIFY(f.ok);
        const DayClinic::Period p = DayClinic::Period::of(QDate(2009, 1, 5));
        f.run("INSERT INTO r_rechpos_1_vesk (r_nr,k_nr,k_f_nr,datum,pos_nr) VALUES "
              "(7,1,1,'20081201','Halbtags (+)');");
        f.run("INSERT INTO r_vesk (nr,storno) VALUES (7,'');");
        f.run("INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,pos_nr,liste) VALUES "
              "(1,2,1,'20090116','Ganztags','Talt');");
        f.run("INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,pos_nr,liste) VALUES "
              "(2,2,1,'20090106','00.0010','TarM');");
        QVERIFY(f.ok);
        QList<DayClinic::GridRow> rows = DayClinic::loadRows(&f.db, p);
        QCOMPARE(rows.size(), 2); // the case with an exit date is not listed
        QCOMPARE(rows.at(0).name, QStringLiteral("Heim"));
        QVERIFY(!rows.at(0).doctor);
        QVERIFY(rows.at(0).halfDays.at(18) && rows.at(0).halfDays.at(19));
        QVERIFY(!rows.at(0).halfDays.at(2)); // a TARMED service marks no half day
        QCOMPARE(rows.at(1).name, QStringLiteral("Muster"));
        QVERIFY(rows.at(1).doctor);

        rows[1].halfDays[2] = rows[1].halfDays[3] = true; // Tuesday, both halves, with "Arzt"
        rows[0].halfDays[18] = false;                     // Friday of week two: only "N"
        rows[0].halfDays[9] = true;                       // Friday of week one: only "N"
        const DayClinic::SaveResult r = DayClinic::save(&f.db, p, rows);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.positions, 3);
        QCOMPARE(r.fullDays, 1);
        QCOMPARE(
            r.report(),
            QStringLiteral(" Speichern von 3 Leistungspositionen (davon 1 x ganztags) erfolgt. "));
        QCOMPARE(f.services(), (QList<QStringList>{
                                   {"1", "20090106", "Ganztags (+)", "95.00", "95.00", "Talt", "1"},
                                   {"2", "20090106", "00.0010", "", "", "TarM", "2"},
                                   {"2", "20090109", "Halbtags", "58.00", "58.00", "Talt", "3"},
                                   {"2", "20090116", "Halbtags", "58.00", "58.00", "Talt", "4"},
                               }));

        // A write that fails leaves every service as it was.
        const QList<QStringList> before = f.services();
        f.run("CREATE TRIGGER tk_full BEFORE INSERT ON rechpos_1_vesk WHEN NEW.datum = '20090116' "
              "BEGIN SELECT "
              "RAISE(ABORT, 'voll'); END;");
        rows[1].halfDays[2] = false;
        const DayClinic::SaveResult failed = DayClinic::save(&f.db, p, rows);
        QVERIFY(!failed.ok);
        QVERIFY(failed.report().contains(QStringLiteral("nicht gespeichert")));
        QCOMPARE(f.services(), before);

        DayClinic::SaveResult one;
        one.ok = true;
        one.positions = 1;
        QCOMPARE(one.report(), QStringLiteral(" Speichern von 1 Leistungsposition erfolgt. "));
    }

    // A billed day shows as billed, and neither the grid, a ticked cell nor a presence list
    // makes its flat rate again: the day is billed once.
    void billedDaysStay()
    {
        DayClinicFixture f;
        QVERIFY(f.ok);
        const DayClinic::Period p = DayClinic::Period::of(QDate(2009, 1, 5));
        // Wednesday of week one billed on invoice 8 (Monday 0, Tuesday 1, Wednesday 2).
        f.run("INSERT INTO r_rechpos_1_vesk (r_nr,k_nr,k_f_nr,datum,pos_nr) VALUES "
              "(8,1,1,'20090107','Ganztags');");
        f.run("INSERT INTO r_vesk (nr,storno) VALUES (8,'0');");
        QVERIFY(f.ok);
        QList<DayClinic::GridRow> rows = DayClinic::loadRows(&f.db, p);
        QCOMPARE(rows.at(1).patient, QStringLiteral("1"));
        QVERIFY(rows.at(1).billedDays.at(2));
        QVERIFY(rows.at(1).halfDays.at(4) && rows.at(1).halfDays.at(5));
        const DayClinic::Loaded loaded = f.loaded(rows);
        // Saved as filled, without a grid to compare, and with the day cleared: nothing written.
        QCOMPARE(DayClinic::save(&f.db, p, rows, &loaded).positions, 0);
        QCOMPARE(DayClinic::save(&f.db, p, rows).positions, 0);
        rows[1].halfDays[4] = rows[1].halfDays[5] = false;
        const DayClinic::SaveResult cleared = DayClinic::save(&f.db, p, rows, &loaded);
        QVERIFY(cleared.ok);
        QCOMPARE(cleared.billedKept, 1);
        QVERIFY(cleared.report().contains(QStringLiteral("bereits verrechnete")));
        QCOMPARE(f.days(), QStringList{});

        // The window: the billed day is ticked, a presence list that marks it saves nothing.
        DayClinicWindow window(p.start);
        QVERIFY(window.fill());
        const int wednesday = p.firstColumns.at(2);
        int row = 1;
        while (window.list()->cellText(row, 0).trimmed() != QLatin1String("1"))
            ++row;
        QVERIFY(window.list()->isChecked(row, wednesday));
        QVERIFY(window.list()->isChecked(row, wednesday + 1));
        QVERIFY(window.saveToFile());
        QVERIFY(window.loadFromFile());
        window.list()->setChecked(row, wednesday, true);
        window.list()->setChecked(row, p.firstColumns.at(3), true); // Thursday: a new day
        QStringList asked; // the list's new day is named; the billed one is not
        const ListBoxes::Asker oldAsker = ListBoxes::setAsker([&asked](const ListBoxes::Box &box) {
            asked << box.text;
            return 0;
        });
        const DayClinic::SaveResult saved = window.save();
        ListBoxes::setAsker(oldAsker);
        QVERIFY2(saved.ok, qPrintable(saved.error));
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().contains(QStringLiteral("Muster Anna, 08.01.2009: keine → Halbtags 58.00"))
                     && !asked.first().contains(QStringLiteral("07.01.2009")),
                 qPrintable(asked.first()));
        QCOMPARE(f.days(), QStringList{QStringLiteral("20090108 Halbtags")});
        window.setEmitClosed(false);

        // Invoice 77, cancelled, billed Friday of week one: the day is free again, in the
        // grid and when saved. The same day on invoice 8, not cancelled, stays billed.
        f.run("INSERT INTO r_vesk (nr,storno) VALUES (77,'1');");
        f.run("INSERT INTO r_rechpos_1_vesk (r_nr,k_nr,k_f_nr,datum,pos_nr) VALUES "
              "(77,1,1,'20090109','Ganztags');");
        QVERIFY(f.ok);
        rows = DayClinic::loadRows(&f.db, p);
        QVERIFY(rows.at(1).billedDays.at(2));
        QVERIFY(!rows.at(1).billedDays.at(4));
        QVERIFY(!rows.at(1).halfDays.at(8) && !rows.at(1).halfDays.at(9));
        const DayClinic::Loaded again = f.loaded(rows);
        rows[1].halfDays[8] = rows[1].halfDays[9] = true;
        const DayClinic::SaveResult rebilled = DayClinic::save(&f.db, p, rows, &again);
        QVERIFY2(rebilled.ok, qPrintable(rebilled.error));
        QCOMPARE(rebilled.positions, 1);
        QCOMPARE(f.days(), (QStringList{QStringLiteral("20090108 Halbtags"),
                                        QStringLiteral("20090109 Ganztags")}));
    }

    // "Arzt" shows what the case's flat rates say, whatever other service was saved after them:
    // a medicament saved after Monday's "Ganztags (+)" leaves it ticked, so Tuesday is billed
    // with the doctor as well (95.00, not 72.00). The same for the first tick of a new period
    // after a month ending with a medicament, and a cancelled invoice's flat rate says nothing.
    void doctorFromTheStoredFlatRates()
    {
        DayClinicFixture f;
        QVERIFY(f.ok);
        const DayClinic::Period p = DayClinic::Period::of(QDate(2009, 1, 5));
        f.run("INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,pos_nr,liste,preis,total) VALUES "
              "(1,1,1,'20090105','Ganztags (+)','Talt','95.00','95.00');");
        f.run("INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,pos_nr,liste,preis,total) VALUES "
              "(2,1,1,'20090105','7680123456789','Medi','12.50','12.50');");
        // Case 2: December billed with the doctor, ending with a medicament.
        f.run("INSERT INTO r_vesk (nr,storno) VALUES (5,'');");
        f.run("INSERT INTO r_rechpos_1_vesk (r_nr,k_nr,k_f_nr,datum,pos_nr,liste) VALUES "
              "(5,2,1,'20081229','Halbtags (+)','Talt');");
        f.run("INSERT INTO r_rechpos_1_vesk (r_nr,k_nr,k_f_nr,datum,pos_nr,liste) VALUES "
              "(5,2,1,'20081230','7680123456789','Medi');");
        QVERIFY(f.ok);
        QList<DayClinic::GridRow> rows = DayClinic::loadRows(&f.db, p);
        QCOMPARE(rows.at(1).patient, QStringLiteral("1"));
        QVERIFY(rows.at(1).doctor);
        QCOMPARE(rows.at(0).patient, QStringLiteral("2"));
        QVERIFY(rows.at(0).doctor);
        const DayClinic::Loaded loaded = f.loaded(rows);
        rows[1].halfDays[2] = rows[1].halfDays[3] = true; // Tuesday of patient 1
        rows[0].halfDays[0] = rows[0].halfDays[1] = true; // Monday of patient 2
        const DayClinic::SaveResult r = DayClinic::save(&f.db, p, rows, &loaded);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(f.services(), (QList<QStringList>{
                                   {"1", "20090105", "7680123456789", "12.50", "12.50", "Medi", "2"},
                                   {"1", "20090105", "Ganztags (+)", "95.00", "95.00", "Talt", "1"},
                                   {"1", "20090106", "Ganztags (+)", "95.00", "95.00", "Talt", "3"},
                                   {"2", "20090105", "Ganztags (+)", "95.00", "95.00", "Talt", "1"},
                               }));

        // Case 2 billed otherwise: December 29 without the doctor on invoice 6, December 31
        // with the doctor on invoice 7, cancelled (the day was not attended). The cancelled flat
        // rate stands last in the archive but bills nothing.
        f.run("DELETE FROM rechpos_1_vesk WHERE k_nr = '2';");
        f.run("DELETE FROM r_rechpos_1_vesk WHERE k_nr = '2';");
        f.run("INSERT INTO r_vesk (nr,storno) VALUES (6,'');");
        f.run("INSERT INTO r_rechpos_1_vesk (r_nr,k_nr,k_f_nr,datum,pos_nr,liste) VALUES "
              "(6,2,1,'20081229','Halbtags','Talt');");
        f.run("INSERT INTO r_vesk (nr,storno) VALUES (7,'1');");
        f.run("INSERT INTO r_rechpos_1_vesk (r_nr,k_nr,k_f_nr,datum,pos_nr,liste) VALUES "
              "(7,2,1,'20081231','Halbtags (+)','Talt');");
        QVERIFY(f.ok);
        rows = DayClinic::loadRows(&f.db, p);
        QCOMPARE(rows.at(0).patient, QStringLiteral("2"));
        QVERIFY(!rows.at(0).doctor);
    }

    // Two windows on one period: the second keeps the days the first saved, and a day the
    // first changed since the second was filled is refused there, not overwritten.
    void twoWindows()
    {
        DayClinicFixture f;
        QVERIFY(f.ok);
        DayClinicWindow one(QDate(2009, 1, 5)), two(QDate(2009, 1, 5));
        QVERIFY(one.fill() && two.fill());
        const int monday = one.period().firstColumns.at(0);
        const int tuesday = one.period().firstColumns.at(1);
        one.list()->setChecked(2, monday, true);
        one.list()->setChecked(2, monday + 1, true);
        QVERIFY(one.save().ok);
        two.list()->setChecked(2, tuesday, true);
        QVERIFY(two.save().ok);
        QCOMPARE(f.days(), (QStringList{"20090105 Ganztags", "20090106 Halbtags"}));

        QVERIFY(one.fill() && two.fill());
        one.list()->setChecked(2, monday, false);
        one.list()->setChecked(2, monday + 1, false);
        QVERIFY(one.save().ok);
        two.list()->setChecked(2, monday + 1, false); // Monday morning only, on a stale grid
        const DayClinic::SaveResult refused = two.save();
        QVERIFY(!refused.ok);
        QVERIFY(refused.report().contains(QStringLiteral("05.01.2009")));
        QCOMPARE(f.days(), (QStringList{"20090106 Halbtags"}));
        one.setEmitClosed(false);
        two.setEmitClosed(false);
    }

    // A day ticked "N" only is stored as a half day and read back as "V": after saving it, the
    // window holds it as stored, so the next change to that day (to "V", beside another
    // patient's days) is saved, not refused as changed elsewhere. A day that was changed
    // elsewhere is refused, and "Neu laden" (after "Nein" to saving) shows what is stored.
    void halfDayStaysAsSaved()
    {
        DayClinicFixture f;
        QVERIFY(f.ok);
        DayClinicWindow w(QDate(2009, 1, 5));
        QVERIFY(w.fill());
        PListEdit *list = w.list();
        const int tuesday = w.period().firstColumns.at(1);
        const int wednesday = w.period().firstColumns.at(2);
        const int thursday = w.period().firstColumns.at(3);
        QCOMPARE(list->cellText(2, 0), QStringLiteral("1")); // Muster; row 1 is Heim
        list->setChecked(2, tuesday + 1, true);
        QVERIFY(w.save().ok);
        QCOMPARE(f.days(), QStringList{"20090106 Halbtags"});
        QVERIFY(!w.hasUnsavedWork());

        list->setChecked(2, tuesday + 1, false);
        list->setChecked(2, tuesday, true);
        list->setChecked(1, wednesday, true);
        list->setChecked(1, thursday, true);
        const DayClinic::SaveResult again = w.save();
        QVERIFY2(again.ok, qPrintable(again.report()));
        QCOMPARE(f.days(), (QStringList{"20090106 Halbtags", "20090107 Halbtags",
                                        "20090108 Halbtags"}));

        // Tuesday made a full day elsewhere: the stale window's change is refused and names
        // the reload; the button asks about the ticks and reads the day as stored.
        f.run("UPDATE rechpos_1_vesk SET pos_nr = 'Ganztags' WHERE datum = '20090106';");
        QVERIFY(f.ok);
        list->setChecked(2, tuesday, false);
        const DayClinic::SaveResult refused = w.save();
        QVERIFY(!refused.ok);
        QVERIFY2(refused.report().contains(QStringLiteral("«Neu laden»")),
                 qPrintable(refused.report()));
        QList<int> answers{UnsavedWork::Drop};
        const UnsavedWork::Asker old = UnsavedWork::setAsker(
            [&answers](QWidget *, const QString &) { return answers.takeFirst(); });
        QVERIFY(clickButton(w, QStringLiteral("Neu laden")));
        UnsavedWork::setAsker(old);
        QVERIFY(answers.isEmpty());
        QVERIFY(list->isChecked(2, tuesday) && list->isChecked(2, tuesday + 1));
        QVERIFY(!w.hasUnsavedWork());
        w.setEmitClosed(false);
    }

    // A day billed (by the generator, in another window) while the grid is open: the grid's
    // change of that day is left, named by patient and date, and the grid shows the day as
    // billed, so that nothing unsaved is left behind that is not stored; another patient's tick
    // of the same save is stored.
    void dayBilledWhileTheGridIsOpen()
    {
        DayClinicFixture f;
        QVERIFY(f.ok);
        DayClinicWindow w(QDate(2009, 1, 5));
        QVERIFY(w.fill());
        PListEdit *list = w.list();
        const int monday = w.period().firstColumns.at(0);
        const int tuesday = w.period().firstColumns.at(1);
        QCOMPARE(list->cellText(2, 0), QStringLiteral("1")); // Muster Anna; row 1 is Heim
        list->setChecked(2, monday, true);
        list->setChecked(2, monday + 1, true);
        QVERIFY(w.save().ok);
        QCOMPARE(f.days(), QStringList{"20090105 Ganztags"});

        // Billed as invoice 9: the flat rate moves to the invoice's positions.
        f.run("INSERT INTO r_vesk (nr,storno) VALUES (9,'0');");
        f.run("INSERT INTO r_rechpos_1_vesk (r_nr,k_nr,k_f_nr,datum,pos_nr) VALUES "
              "(9,1,1,'20090105','Ganztags');");
        f.run("DELETE FROM rechpos_1_vesk WHERE datum = '20090105';");
        QVERIFY(f.ok);

        list->setChecked(2, monday + 1, false); // a half day, on the stale grid
        list->setChecked(1, tuesday, true);     // another patient's day
        const DayClinic::SaveResult saved = w.save();
        QVERIFY2(saved.ok, qPrintable(saved.report()));
        QCOMPARE(saved.billedKept, 1);
        QVERIFY2(saved.report().contains(QStringLiteral("1 bereits verrechneter Tag blieb unverändert: "
                                                        "Muster Anna (Patient 1, Fall 1) am 05.01.2009")),
                 qPrintable(saved.report()));
        QCOMPARE(f.days(), QStringList{"20090106 Halbtags"});
        // The grid shows what was billed, and holds nothing that is not stored.
        QVERIFY(list->isChecked(2, monday) && list->isChecked(2, monday + 1));
        QVERIFY(!w.hasUnsavedWork());
        // A further click on the day is stopped at the cell.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QRect cell = list->visualRect(list->model()->index(2, monday + 1 + 2));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(list->isChecked(2, monday + 1));
        // (the same click on a day not billed ticks it)
        const QRect free = list->visualRect(list->model()->index(1, monday + 2));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, free.center());
        QVERIFY(list->isChecked(1, monday));
        w.setEmitClosed(false);
    }

    // A flat rate marked in the service window after the grid read it (not obligatory, a
    // delegated therapist, session 2): the stale grid's change of that day (full day, or "Arzt"
    // with the day priced again on "Auch diese Tage ändern") is refused by the patient's name
    // and the date, the marked row stays; after "Neu laden" the change replaces the flat rate
    // and the new one keeps the marks.
    void flatRateMarkedElsewhere_data()
    {
        QTest::addColumn<bool>("reload");
        QTest::addColumn<bool>("doctor");
        QTest::addColumn<QString>("code");
        QTest::newRow("stale, full day") << false << false << "Halbtags";
        QTest::newRow("stale, Arzt") << false << true << "Halbtags";
        QTest::newRow("reloaded, full day") << true << false << "Ganztags";
        QTest::newRow("reloaded, Arzt") << true << true << "Halbtags (+)";
    }
    void flatRateMarkedElsewhere()
    {
        QFETCH(bool, reload);
        QFETCH(bool, doctor);
        QFETCH(QString, code);
        DayClinicFixture f;
        QVERIFY(f.ok);
        DayClinicWindow w(QDate(2009, 1, 5));
        QVERIFY(w.fill());
        PListEdit *list = w.list();
        const int tuesday = w.period().firstColumns.at(1);
        QCOMPARE(list->cellText(2, 2), QStringLiteral("Muster"));
        list->setChecked(2, tuesday, true);
        QVERIFY(w.save().ok);
        f.run("UPDATE rechpos_1_vesk SET pflicht = '#', th_nr = '3', session = '2' "
              "WHERE k_nr = 1 AND datum = '20090106';");
        QVERIFY(f.ok);
        if (reload)
            QVERIFY(w.fill());
        if (doctor)
            list->setChecked(2, 5, true);
        else
            list->setChecked(2, tuesday + 1, true);
        QStringList asked;
        const ListBoxes::Asker oldAsker = ListBoxes::setAsker([&asked](const ListBoxes::Box &box) {
            asked << box.text;
            return 1; // "Auch diese Tage ändern"
        });
        const DayClinic::SaveResult r = w.save();
        ListBoxes::setAsker(oldAsker);
        QCOMPARE(asked.size(), doctor ? 1 : 0);
        QCOMPARE(r.ok, reload);
        if (!reload) {
            QVERIFY2(r.report().contains(QStringLiteral("Muster Anna"))
                         && r.report().contains(QStringLiteral("06.01.2009"))
                         && r.report().contains(QStringLiteral("nichts gespeichert")),
                     qPrintable(r.report()));
            QVERIFY(!r.report().contains(QStringLiteral("erfolgt")));
        }
        f.db.exec(QStringLiteral("SELECT pos_nr,pflicht,th_nr,session FROM rechpos_1_vesk;"));
        QCOMPARE(f.db.rows(), (QList<QStringList>{{code, "#", "3", "2"}}));
        w.setEmitClosed(false);
    }

    // Every way the window writes flat rates keeps a flat rate marked elsewhere since it was
    // read: "Speichern", "Ja" when the window is closed, and saving ticks read from a presence
    // list. Each refuses, and the marked row stays as it is.
    void everyPathKeepsAMarkedFlatRate_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("Speichern") << "button";
        QTest::newRow("Ja beim Schliessen") << "close";
        QTest::newRow("Präsenzliste") << "list";
    }
    void everyPathKeepsAMarkedFlatRate()
    {
        QFETCH(QString, path);
        DayClinicFixture f;
        QVERIFY(f.ok);
        DayClinicWindow w(QDate(2009, 1, 5));
        QVERIFY(w.fill());
        PListEdit *list = w.list();
        const int tuesday = w.period().firstColumns.at(1);
        list->setChecked(2, tuesday, true);
        QVERIFY(w.save().ok);
        f.run("UPDATE rechpos_1_vesk SET pflicht = '#' WHERE k_nr = 1 AND datum = '20090106';");
        QVERIFY(f.ok);
        list->setChecked(2, tuesday + 1, true); // a full day
        QStringList shown;
        const Messages::Sink oldSink
            = Messages::setSink([&shown](const Messages::Notice &n) { shown << n.text; });
        // Reading the list asks about the ticks first: they are in the list, "Nein" drops them.
        const int answer = path == QLatin1String("list") ? UnsavedWork::Drop : UnsavedWork::Save;
        const UnsavedWork::Asker oldAsker
            = UnsavedWork::setAsker([answer](QWidget *, const QString &) { return answer; });
        const auto restore = qScopeGuard([&] {
            Messages::setSink(oldSink);
            UnsavedWork::setAsker(oldAsker);
        });
        if (path == QLatin1String("button")) {
            QVERIFY(clickButton(w, QStringLiteral("Speichern")));
        } else if (path == QLatin1String("close")) {
            QVERIFY(!w.settleUnsavedWork());
        } else {
            // The list holds the full day; the grid goes back to what it read, so reading the
            // list asks nothing (a "Nein" would read the days again and see the mark).
            QVERIFY(w.saveToFile());
            list->setChecked(2, tuesday + 1, false);
            QVERIFY(!w.hasUnsavedWork());
            QVERIFY(w.loadFromFile());
            QVERIFY(!w.save().ok);
        }
        QVERIFY2(shown.join(QLatin1Char('|')).contains(QStringLiteral("Muster Anna")),
                 qPrintable(shown.join(QLatin1Char('|'))));
        f.db.exec(QStringLiteral("SELECT pos_nr,pflicht FROM rechpos_1_vesk;"));
        QCOMPARE(f.db.rows(), (QList<QStringList>{{"Halbtags", "#"}}));
        QVERIFY(w.hasUnsavedWork());
        w.setEmitClosed(false);
    }

    // The grid read on Anna's case 1/1; the case is deleted (by this program or another
    // workstation) and its number given to Bruno: a day ticked on the old row is refused by
    // the case's number and name, nothing is stored under Bruno.
    void caseNumberGivenAgainRefused_data()
    {
        QTest::addColumn<bool>("elsewhere");
        QTest::newRow("other workstation") << true;
        QTest::newRow("this program") << false;
    }
    void caseNumberGivenAgainRefused()
    {
        QFETCH(bool, elsewhere);
        DayClinicFixture f;
        QVERIFY(f.ok);
        DayClinicWindow w(QDate(2009, 1, 5));
        QVERIFY(w.fill());
        QCOMPARE(w.list()->cellText(2, 2), QStringLiteral("Muster"));
        f.run("BEGIN;");
        f.run("DELETE FROM patienten_1_vesk WHERE nr = 1 AND f_nr = 1;");
        if (elsewhere)
            QVERIFY(CaseDeletions::recordIn(f.db, "1", "1"));
        f.run("COMMIT;");
        if (!elsewhere)
            CaseDeletions::record("1", "1");
        f.run("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname) VALUES (1,1,'Bruno','Beat');");
        QVERIFY(f.ok);
        const int monday = w.period().firstColumns.at(0);
        w.list()->setChecked(2, monday, true);
        w.list()->setChecked(2, monday + 1, true);
        const DayClinic::SaveResult r = w.save();
        QVERIFY(!r.ok);
        QVERIFY2(r.report().contains(QStringLiteral("Der Fall 1 von Patient 1 (Muster) wurde "
                                                    "inzwischen gelöscht")),
                 qPrintable(r.report()));
        QVERIFY(f.services().isEmpty());
        w.setEmitClosed(false);
    }

    // A case deleted while the grid is open: its ticks are refused by the case's number and
    // name, nothing is stored (no flat rate without a case), and the other rows stay unwritten
    // too, with or without the loaded grid to compare with.
    void caseDeletedMeanwhileRefused_data()
    {
        QTest::addColumn<bool>("withLoaded");
        QTest::newRow("grid compared") << true;
        QTest::newRow("whole grid") << false;
    }

    void caseDeletedMeanwhileRefused()
    {
        QFETCH(bool, withLoaded);
        DayClinicFixture f;
        QVERIFY(f.ok);
        const DayClinic::Period p = DayClinic::Period::of(QDate(2009, 1, 5));
        const DayClinic::Loaded loaded = DayClinic::load(&f.db, p);
        QCOMPARE(loaded.rows.size(), 2);
        QList<DayClinic::GridRow> rows = loaded.rows;
        rows[0].halfDays[0] = true; // Heim, Monday morning
        rows[1].halfDays[2] = rows[1].halfDays[3] = true; // Muster, Tuesday
        f.run("DELETE FROM patienten_1_vesk WHERE nr = 1 AND f_nr = 1;"); // Muster's case
        QVERIFY(f.ok);
        const DayClinic::SaveResult r = DayClinic::save(&f.db, p, rows, withLoaded ? &loaded : nullptr);
        QVERIFY(!r.ok);
        QVERIFY2(r.report().contains(QStringLiteral("Der Fall 1 von Patient 1 (Muster) wurde inzwischen gelöscht")),
                 qPrintable(r.report()));
        QVERIFY(!r.report().contains(QStringLiteral("erfolgt")));
        QVERIFY(f.services().isEmpty());
    }

    // Two windows on one period: the second does not write its presence list over the one the
    // first wrote since the second opened the period; it names the file and keeps its tick.
    // «Neu laden» asks about the tick first: "Abbrechen" keeps it unread, "Ja" stores it and
    // then shows the first one's list. Read once, the list is the second window's to write.
    void presenceListWrittenElsewhere()
    {
        DayClinicFixture f;
        QVERIFY(f.ok);
        DayClinicWindow one(QDate(2009, 1, 5)), two(QDate(2009, 1, 5));
        QVERIFY(one.fill() && two.fill());
        const int monday = one.period().firstColumns.at(0);
        const int tuesday = one.period().firstColumns.at(1);
        one.list()->setChecked(2, monday, true); // Muster
        QVERIFY(one.saveToFile());
        // The list names patients, their birth dates and days: its owner's only, as its folder.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(int(QFileInfo(one.presenceFile()).permissions() & others), 0);
        QCOMPARE(int(QFileInfo(QFileInfo(one.presenceFile()).path()).permissions() & others), 0);
        QFile file(one.presenceFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray first = file.readAll();
        file.close();

        two.list()->setChecked(1, tuesday, true); // Heim
        QList<int> answers{1, 0, 0}; // "Abbrechen", then «Neu laden» twice
        QStringList asked;
        const ListBoxes::Asker old = ListBoxes::setAsker([&](const ListBoxes::Box &box) {
            asked << box.text;
            return answers.takeFirst();
        });
        QList<int> settle{UnsavedWork::Cancel, UnsavedWork::Save};
        const UnsavedWork::Asker oldAsker = UnsavedWork::setAsker(
            [&settle](QWidget *, const QString &) { return settle.takeFirst(); });
        const auto restore = qScopeGuard([&] {
            ListBoxes::setAsker(old);
            UnsavedWork::setAsker(oldAsker);
        });
        QVERIFY(!two.saveToFile());
        QVERIFY(two.list()->isChecked(1, tuesday));
        QVERIFY(!two.saveToFile()); // «Neu laden», the tick's question "Abbrechen"
        QVERIFY(two.list()->isChecked(1, tuesday) && !two.list()->isChecked(2, monday));
        QVERIFY(two.hasUnsavedWork());
        QVERIFY(!two.saveToFile()); // «Neu laden», the tick saved first
        QVERIFY(answers.isEmpty() && settle.isEmpty());
        QCOMPARE(asked.size(), 3);
        QVERIFY2(asked.first().contains(QStringLiteral("verändert"))
                     && asked.first().contains(QStringLiteral("2009_01_05.txt")),
                 qPrintable(asked.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), first);
        file.close();
        QCOMPARE(f.days(), QStringList{"20090106 Halbtags"});
        QVERIFY(two.list()->isChecked(2, monday));
        two.list()->setChecked(1, tuesday, true);
        QVERIFY(two.saveToFile());
        QCOMPARE(asked.size(), 3);
        one.setEmitClosed(false);
        two.setEmitClosed(false);
    }

    // The list written yesterday; after a restart a new window of the period ticks Heim's
    // Tuesday and writes the list: it names the existing list and asks. "Abbrechen" keeps the
    // file and the tick; "Ersetzen" writes the window's ticks.
    void presenceListOfAnEarlierWindow()
    {
        DayClinicFixture f;
        QVERIFY(f.ok);
        const DayClinic::Period p = DayClinic::Period::of(QDate(2009, 1, 5));
        const int monday = p.firstColumns.at(0), tuesday = p.firstColumns.at(1);
        QByteArray first;
        {
            DayClinicWindow w(QDate(2009, 1, 5));
            QVERIFY(w.fill());
            w.list()->setChecked(2, monday, true); // Muster
            QVERIFY(w.saveToFile());
            QFile file(w.presenceFile());
            QVERIFY(file.open(QIODevice::ReadOnly));
            first = file.readAll();
            w.setEmitClosed(false);
        }
        DayClinicWindow w(QDate(2009, 1, 5));
        QVERIFY(w.fill());
        w.list()->setChecked(1, tuesday, true); // Heim
        QList<int> answers{1, 0}; // "Abbrechen", then "Ersetzen"
        QList<ListBoxes::Box> asked;
        const ListBoxes::Asker old = ListBoxes::setAsker([&](const ListBoxes::Box &box) {
            asked << box;
            return answers.takeFirst();
        });
        const auto restore = qScopeGuard([old] { ListBoxes::setAsker(old); });
        QFile file(w.presenceFile());
        QVERIFY(!w.saveToFile());
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().buttons, (QStringList{"Ersetzen", "Abbrechen"}));
        QCOMPARE(asked.first().defaultButton, 1);
        QVERIFY2(asked.first().text.contains(QStringLiteral("2009_01_05.txt")),
                 qPrintable(asked.first().text));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), first);
        file.close();
        QVERIFY(w.list()->isChecked(1, tuesday) && w.hasUnsavedWork());
        QVERIFY(w.saveToFile());
        QVERIFY(answers.isEmpty());
        QVERIFY(w.saveToFile()); // written by this window: no more question
        QCOMPARE(asked.size(), 2);
        DayClinicWindow reader(QDate(2009, 1, 5));
        QVERIFY(reader.fill() && reader.loadFromFile());
        QVERIFY(reader.list()->isChecked(1, tuesday) && !reader.list()->isChecked(2, monday));
        w.setEmitClosed(false);
        reader.setEmitClosed(false);
    }

    // A presence list written in the morning (Muster's Monday), the day corrected at noon, the
    // list read in the afternoon (in the same window or a new one) and Heim's Tuesday ticked:
    // the save names every day it would change, as stored → list, and "Abbrechen" (the
    // default) keeps the noon's flat rate; "Ändern und speichern" stores the list's days.
    void olderPresenceListOverCorrectedDays_data()
    {
        QTest::addColumn<bool>("secondWindow");
        QTest::addColumn<bool>("fullDay");  // the morning's Monday
        QTest::addColumn<QString>("noon");  // the correction: "half", "doctor", "absent"
        QTest::addColumn<QString>("stored"); // Muster's Monday after the noon
        QTest::addColumn<QString>("listed"); // and after the list is saved
        QTest::newRow("half day at noon") << false << true << "half" << "Halbtags 58.00"
                                          << "Ganztags 72.00";
        QTest::newRow("Arzt at noon, second window")
            << true << true << "doctor" << "Ganztags (+) 95.00" << "Ganztags 72.00";
        QTest::newRow("absent, second window")
            << true << false << "absent" << "keine" << "Halbtags 58.00";
    }
    void olderPresenceListOverCorrectedDays()
    {
        QFETCH(bool, secondWindow);
        QFETCH(bool, fullDay);
        QFETCH(QString, noon);
        QFETCH(QString, stored);
        QFETCH(QString, listed);
        DayClinicFixture f;
        QVERIFY(f.ok);
        // Muster's Monday as "code total", or "keine".
        PSQLiteDatabase *db = &f.db;
        const auto monday = [db]() {
            db->exec(QStringLiteral("SELECT pos_nr, total FROM rechpos_1_vesk WHERE k_nr = 1;"));
            const QList<QStringList> r = db->rows();
            return r.isEmpty() ? QStringLiteral("keine") : r.first().join(QLatin1Char(' '));
        };
        auto morning = std::make_unique<DayClinicWindow>(QDate(2009, 1, 5));
        morning->setEmitClosed(false);
        QVERIFY(morning->fill());
        const int mo = morning->period().firstColumns.at(0);
        const int tu = morning->period().firstColumns.at(1);
        QCOMPARE(morning->list()->cellText(2, 2), QStringLiteral("Muster"));
        morning->list()->setChecked(2, mo, true);
        morning->list()->setChecked(2, mo + 1, fullDay);
        QVERIFY(morning->saveToFile());
        QVERIFY(morning->save().ok);
        if (noon == QLatin1String("half"))
            morning->list()->setChecked(2, mo + 1, false);
        else if (noon == QLatin1String("doctor"))
            morning->list()->setChecked(2, 5, true);
        else
            morning->list()->setChecked(2, mo, false);
        {
            // "Arzt" at noon is meant for Monday: "Auch diese Tage ändern".
            const ListBoxes::Asker old
                = ListBoxes::setAsker([](const ListBoxes::Box &) { return 1; });
            const auto restore = qScopeGuard([old] { ListBoxes::setAsker(old); });
            QVERIFY(morning->save().ok);
        }
        QCOMPARE(monday(), stored);

        std::unique_ptr<DayClinicWindow> second;
        DayClinicWindow *w = morning.get();
        if (secondWindow) {
            second = std::make_unique<DayClinicWindow>(QDate(2009, 1, 5));
            second->setEmitClosed(false);
            QVERIFY(second->fill());
            w = second.get();
        }
        QVERIFY(w->loadFromFile());
        w->list()->setChecked(1, tu, true); // Heim
        QList<int> answers{1, 0}; // "Abbrechen", then "Ändern und speichern"
        QList<ListBoxes::Box> asked;
        const ListBoxes::Asker old = ListBoxes::setAsker([&](const ListBoxes::Box &box) {
            asked << box;
            return answers.takeFirst();
        });
        const auto restore = qScopeGuard([old] { ListBoxes::setAsker(old); });
        const DayClinic::SaveResult kept = w->save();
        QVERIFY(!kept.ok);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().defaultButton, 1);
        QCOMPARE(asked.first().buttons.value(1), QStringLiteral("Abbrechen"));
        for (const QString &line : {QStringLiteral("Muster Anna, 05.01.2009: %1 → %2").arg(stored, listed),
                                    QStringLiteral("Heim Beat, 06.01.2009: keine → Halbtags 58.00")})
            QVERIFY2(asked.first().text.contains(line), qPrintable(asked.first().text));
        QCOMPARE(monday(), stored);
        QVERIFY(!f.days().contains(QStringLiteral("20090106 Halbtags")));
        const DayClinic::SaveResult saved = w->save();
        QVERIFY2(saved.ok, qPrintable(saved.report()));
        QVERIFY(answers.isEmpty());
        QCOMPARE(monday(), listed);
        QVERIFY(f.days().contains(QStringLiteral("20090106 Halbtags")));
    }

    // One window: the list written in the morning, Heim's Tuesday stored at noon, the list
    // read again in the afternoon and saved: the save names Heim's flat rate before deleting
    // it; "Abbrechen" keeps it, "Löschen und speichern" deletes it and the report names it. A
    // save told of other deletions than it would make writes nothing.
    void olderPresenceListOverNewerDays()
    {
        DayClinicFixture f;
        QVERIFY(f.ok);
        DayClinicWindow w(QDate(2009, 1, 5));
        QVERIFY(w.fill());
        PListEdit *list = w.list();
        const int monday = w.period().firstColumns.at(0);
        const int tuesday = w.period().firstColumns.at(1);
        QCOMPARE(list->cellText(1, 2), QStringLiteral("Heim"));
        list->setChecked(2, monday, true);
        QVERIFY(w.saveToFile());
        list->setChecked(1, tuesday, true);
        QVERIFY(w.save().ok);
        QCOMPARE(f.days(), (QStringList{"20090105 Halbtags", "20090106 Halbtags"}));

        // The core refuses deletions not agreed to, and names them on trial.
        const DayClinic::Loaded loaded = DayClinic::load(&f.db, w.period());
        QList<DayClinic::GridRow> older = loaded.rows;
        older[0].halfDays[2] = false; // Heim's Tuesday
        const QStringList none;
        const DayClinic::SaveResult unagreed
            = DayClinic::save(&f.db, w.period(), older, &loaded, {false, &none});
        QVERIFY(!unagreed.ok);
        const DayClinic::SaveResult trial
            = DayClinic::save(&f.db, w.period(), older, &loaded, {true, nullptr});
        QVERIFY(trial.ok);
        QCOMPARE(trial.deleted, QStringList{"Heim Beat, 06.01.2009, Halbtags"});
        QCOMPARE(f.days(), (QStringList{"20090105 Halbtags", "20090106 Halbtags"}));

        QList<int> answers{1, 0}; // "Abbrechen", then "Löschen und speichern"
        QStringList asked;
        const ListBoxes::Asker old = ListBoxes::setAsker([&](const ListBoxes::Box &box) {
            asked << box.text;
            return answers.takeFirst();
        });
        const auto restore = qScopeGuard([old] { ListBoxes::setAsker(old); });
        QVERIFY(w.loadFromFile());
        QVERIFY(!list->isChecked(1, tuesday));
        const DayClinic::SaveResult kept = w.save();
        QVERIFY(!kept.ok);
        QVERIFY2(asked.value(0).contains(QStringLiteral("Heim Beat, 06.01.2009: Halbtags 58.00 → keine")),
                 qPrintable(asked.value(0)));
        QVERIFY(!kept.report().contains(QStringLiteral("Keine Leistungspositionen")));
        QCOMPARE(f.days(), (QStringList{"20090105 Halbtags", "20090106 Halbtags"}));
        const DayClinic::SaveResult deleted = w.save();
        QVERIFY2(deleted.ok, qPrintable(deleted.report()));
        QVERIFY2(deleted.report().contains(
                     QStringLiteral("1 Tagespauschale gelöscht: Heim Beat, 06.01.2009, Halbtags")),
                 qPrintable(deleted.report()));
        QVERIFY(answers.isEmpty());
        QCOMPARE(f.days(), QStringList{"20090105 Halbtags"});
        w.setEmitClosed(false);
    }

    // A presence list of Muster Anna 1/1; the case is deleted and 1/1 given to Bruno: the list
    // read in a new window leaves Muster's row out, names it and whom the number names now,
    // and the save stores nothing under Bruno. The other rows of the list are read.
    void presenceListOfCaseGivenAgain()
    {
        DayClinicFixture f;
        QVERIFY(f.ok);
        const int monday = DayClinic::Period::of(QDate(2009, 1, 5)).firstColumns.at(0);
        {
            DayClinicWindow w(QDate(2009, 1, 5));
            QVERIFY(w.fill());
            QCOMPARE(w.list()->cellText(2, 2), QStringLiteral("Muster"));
            w.list()->setChecked(2, monday, true);
            w.list()->setChecked(2, monday + 1, true);
            w.list()->setChecked(1, monday, true); // Heim
            QVERIFY(w.saveToFile());
            w.setEmitClosed(false);
        }
        f.run("BEGIN;");
        f.run("DELETE FROM patienten_1_vesk WHERE nr = 1 AND f_nr = 1;");
        QVERIFY(CaseDeletions::recordIn(f.db, "1", "1"));
        f.run("COMMIT;");
        f.run("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,geb) VALUES "
              "(1,1,'Bruno','Beat','19800101');");
        QVERIFY(f.ok);

        QStringList shown;
        const Messages::Sink old
            = Messages::setSink([&shown](const Messages::Notice &n) { shown << n.text; });
        const auto restore = qScopeGuard([old] { Messages::setSink(old); });
        QStringList asked;
        const ListBoxes::Asker oldAsker = ListBoxes::setAsker([&asked](const ListBoxes::Box &box) {
            asked << box.text;
            return 0; // "Ändern und speichern"
        });
        const auto restoreAsker = qScopeGuard([oldAsker] { ListBoxes::setAsker(oldAsker); });
        DayClinicWindow w(QDate(2009, 1, 5));
        QVERIFY(w.fill());
        QVERIFY(w.loadFromFile());
        QVERIFY2(shown.join(QLatin1Char('|')).contains(
                     QStringLiteral("Muster Anna (Patient 1, Fall 1): die Nummer bezeichnet "
                                    "jetzt Bruno Beat")),
                 qPrintable(shown.join(QLatin1Char('|'))));
        QCOMPARE(w.list()->numRows(), 2);
        QCOMPARE(w.list()->cellText(1, 2), QStringLiteral("Heim"));
        const DayClinic::SaveResult r = w.save();
        QVERIFY2(r.ok, qPrintable(r.report()));
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().contains(QStringLiteral("Heim Beat, 05.01.2009: keine → Halbtags 58.00"))
                     && !asked.first().contains(QStringLiteral("Bruno")),
                 qPrintable(asked.first()));
        QCOMPARE(f.services(), (QList<QStringList>{
                                   {"2", "20090105", "Halbtags", "58.00", "58.00", "Talt", "1"}}));
        w.setEmitClosed(false);
    }

    // Whom a list row still names: a name or a birth date corrected since is the same
    // patient; another birth date, or the same name with another first name, is not.
    void casesOfList_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("birth");
        QTest::addColumn<bool>("taken");
        QTest::newRow("as stored") << "Muster" << "Anna" << "02.03.1965" << true;
        QTest::newRow("name corrected since") << "Mustre" << "Anna" << "02.03.1965" << true;
        QTest::newRow("birth missing in the list") << "Muster" << "Anna" << "" << true;
        QTest::newRow("other birth date") << "Muster" << "Anna" << "02.03.1966" << false;
        QTest::newRow("no birth, other first name") << "Muster" << "Otto" << "" << false;
        QTest::newRow("other patient") << "Zahn" << "Bruno" << "02.03.1965" << false;
    }
    void casesOfList()
    {
        QFETCH(QString, name);
        QFETCH(QString, firstName);
        QFETCH(QString, birth);
        QFETCH(bool, taken);
        DayClinicFixture f;
        QVERIFY(f.ok);
        const QList<QStringList> rows{{"1", "1", name, firstName, birth},
                                      {"9", "1", "Niemand", "Nora", ""}};
        const DayClinic::ListedCases listed = DayClinic::casesOfList(&f.db, rows);
        QVERIFY(listed.error.isEmpty());
        QCOMPARE(listed.rows.size(), taken ? 1 : 0);
        QCOMPARE(listed.refused.size(), taken ? 1 : 2);
        QVERIFY(listed.refused.last().startsWith(
            QStringLiteral("Niemand Nora (Patient 9, Fall 1): der Fall ist gelöscht")));
    }

    // The window: the presence list written and read back carries its marks as ticks, so that
    // saving the loaded grid writes them.
    void presenceList()
    {
        DayClinicFixture f;
        QVERIFY(f.ok);
        // The list is written anew after each filling ("Ersetzen") and its ticks saved ("Ändern
        // und speichern"); the questions themselves are tested above.
        const ListBoxes::Asker oldBoxes = ListBoxes::setAsker([](const ListBoxes::Box &) { return 0; });
        const auto restoreBoxes = qScopeGuard([oldBoxes] { ListBoxes::setAsker(oldBoxes); });
        DayClinicWindow w(QDate(2009, 1, 5));
        QVERIFY(w.fill());
        PListEdit *list = w.list();
        QCOMPARE(list->numRows(), 3);
        list->setChecked(2, 6, true);
        list->setChecked(2, 7, true);
        QVERIFY(w.saveToFile());
        QVERIFY(QFileInfo::exists(f.folder.path()
                                  + QStringLiteral("/Praesenzlisten_TK/2009_01_05.txt")));
        QVERIFY(w.fill());
        QVERIFY(!list->isChecked(2, 6));
        QVERIFY(w.loadFromFile());
        QCOMPARE(list->numRows(), 3);
        QVERIFY(list->isChecked(2, 6) && list->isChecked(2, 7));
        QVERIFY(w.save().ok);
        QCOMPARE(f.services().size(), 1);
        QCOMPARE(f.services().first().at(2), QStringLiteral("Ganztags"));

        // Names with a tab, a line feed or a backslash, a hidden column and a hidden row: the
        // list read back gives the same names and ticks.
        const QString name = QStringLiteral("Mus\tter");
        const QString firstName = QStringLiteral("An\r\nna \\t");
        f.db.exec(QStringLiteral("UPDATE patienten_1_vesk SET name = ?, vorname = ? WHERE nr = 1;"),
                  {name, firstName});
        QVERIFY(w.fill());
        list->setChecked(2, 8, true);
        list->setChecked(1, 5, true);
        list->hideCol(8);
        list->hideLine(1);
        QVERIFY(w.saveToFile());
        QVERIFY(w.fill());
        QVERIFY(w.loadFromFile());
        QCOMPARE(list->numRows(), 3);
        QCOMPARE(list->cellText(2, 2), name);
        QCOMPARE(list->cellText(2, 3), firstName);
        QCOMPARE(list->cellText(1, 2), QStringLiteral("Heim"));
        for (int dc = 5; dc < w.period().titles.size(); ++dc) {
            QCOMPARE(list->isChecked(2, dc), dc == 6 || dc == 7 || dc == 8);
            QCOMPARE(list->isChecked(1, dc), dc == 5);
        }
        QVERIFY(w.save().ok);
        QCOMPARE(f.days(), (QStringList{"20090105 Ganztags", "20090106 Halbtags"}));

        // Ordinary values are written as the grid's text always was; a list written with empty
        // columns left out is read by its titles, its marks on their own days.
        list->showAllCols();
        list->showAllLines();
        f.db.exec(QStringLiteral("UPDATE patienten_1_vesk SET name = 'Muster', vorname = 'Anna' "
                                 "WHERE nr = 1;"));
        QVERIFY(w.fill());
        QVERIFY(w.saveToFile());
        QFile written(w.presenceFile());
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLocal8Bit(written.readAll()), list->toText());
        written.close();
        list->hideAllEmptyCols();
        QVERIFY(list->isColHidden(5) && list->isColHidden(27) && !list->isColHidden(8));
        QVERIFY(Platform::writeFileAtomically(w.presenceFile(), list->toText().toLocal8Bit()));
        list->showAllCols();
        QVERIFY(w.fill());
        QVERIFY(w.loadFromFile());
        for (int dc = 5; dc < w.period().titles.size(); ++dc)
            QCOMPARE(list->isChecked(2, dc), dc == 6 || dc == 7 || dc == 8);
        QCOMPARE(list->cellText(2, 2), QStringLiteral("Muster"));

        // In an 8-bit locale: "Müller" is written in it, a name it cannot hold in UTF-8.
        QTextCodec *locale = QTextCodec::codecForLocale();
        const auto restoreLocale = qScopeGuard([locale] { QTextCodec::setCodecForLocale(locale); });
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
        for (const QString &latin : {QStringLiteral("Müller"), QStringLiteral("Łukasiewicz")}) {
            f.db.exec(QStringLiteral("UPDATE patienten_1_vesk SET name = ? WHERE nr = 1;"),
                      {latin});
            QVERIFY(w.fill());
            QVERIFY(w.saveToFile());
            QFile file(w.presenceFile());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll().contains("M\xfcller"), latin.startsWith(QLatin1Char('M')));
            QVERIFY(w.fill());
            QVERIFY(w.loadFromFile());
            QCOMPARE(list->cellText(2, 2), latin);
        }

        // Ticks not saved: reading the list asks first; "Abbrechen" keeps them, "Nein" reads it.
        QVERIFY(w.fill());
        list->setChecked(2, 9, true);
        QVERIFY(w.hasUnsavedWork());
        QList<int> answers{UnsavedWork::Cancel, UnsavedWork::Drop};
        const UnsavedWork::Asker old
            = UnsavedWork::setAsker([&answers](QWidget *, const QString &) { return answers.takeFirst(); });
        QVERIFY(!w.loadFromFile());
        QVERIFY(list->isChecked(2, 9));
        QVERIFY(w.loadFromFile());
        QVERIFY(!list->isChecked(2, 9));
        QVERIFY(answers.isEmpty());
        UnsavedWork::setAsker(old);
        w.setEmitClosed(false);
    }
};

VESK_TEST(TestDayClinic)
#include "tst_dayclinic.moc"
