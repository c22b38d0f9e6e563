// A long session in one service window: everyday edits one after the other, each saved, and the
// percentage supplements of every day stored at the day's percentage after each of them.
#include "../dialogs/dialogdriver.h"
#include "billingfixture.h"
#include "billingsettings.h"
#include "casestate.h"
#include "lewindow.h"
#include "listboxes.h"
#include "mainsettings.h"
#include "messagesink.h"
#include "pdatalist.h"
#include "pricingcontext.h"
#include "psqlitedatabase.h"
#include "rowcalculation.h"
#include "samplefolder.h"
#include "servicegrid.h"
#include "servicewindowtyping.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QDirIterator>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

using namespace ServiceColumn;

namespace SessionTest {

const char *const kInsert = "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,preis,tpal,"
                            "tptl,tpw,tpw_tl,total,liste,session,is_al,is_tl,mwst,bezif) VALUES ";

// 18.12.: 00.0010 with "+ 50 %" 6.59; 19.12.: 00.0010 and 00.0030 with 9.89; 20.12.: 00.0010.
bool prepareSession(BillingFixture &f)
{
    const QString folder = f.folder();
    if (!SampleFolder::copyTariffsInto(folder) || !addPercentSupplement(folder, QStringLiteral("0.93")))
        return false;
    currentPatientNr = currentCaseNr = QStringLiteral("1");
    return f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;"))
           && f.exec(QLatin1String(kInsert) + QStringLiteral(
                  "(1,1,1,'20241218','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','17.90','TarM',1,'1','1','8.100',''),"
                  "(2,1,1,'20241218','1','00.9999','+ 50 % Zuschlag','','5.21','1.64','0.89','0.89','6.59','TarM',1,'1','1','8.100',''),"
                  "(3,1,1,'20241219','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','17.90','TarM',1,'1','1','8.100',''),"
                  "(4,1,1,'20241219','1','00.0030','Konsultation letzte 5 Min','','5.21','4.1','0.89','0.89','8.96','TarM',1,'1','1','8.100',''),"
                  "(5,1,1,'20241219','1','00.9999','+ 50 % Zuschlag','','7.82','2.46','0.89','0.89','9.89','TarM',1,'1','1','8.100',''),"
                  "(6,1,1,'20241220','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','17.90','TarM',1,'1','1','8.100','');"));
}

QStringList blankRow(const QString &date, const QString &number, const QString &count = QStringLiteral("1"))
{
    QStringList r;
    while (r.size() < Count)
        r << QString();
    r[Date] = date;
    r[Quantity] = count;
    r[Number] = number;
    r[List] = QStringLiteral("TarM");
    r[Session] = QStringLiteral("1");
    return r;
}

// The days whose stored supplements do not add up to what one supplement alone bills among the
// day's stored main services (a day with supplements and no main service is named as well).
QStringList daysOff(BillingFixture &f)
{
    const QList<QStringList> rows = f.rows(QStringLiteral("SELECT datum, pos_nr, anzahl, total FROM rechpos_1_vesk;"));
    QStringList off;
    for (const QString &day : QStringList{"20241218", "20241219", "20241220"}) {
        QList<QStringList> mains;
        double supplements = 0;
        int count = 0;
        for (const QStringList &r : rows) {
            if (r.value(0) != day)
                continue;
            if (r.value(1) == QLatin1String("00.9999")) {
                supplements += r.value(3).toDouble();
                ++count;
            } else {
                mains << blankRow(dateToDisplay(day), r.value(1), r.value(2));
            }
        }
        if (count == 0)
            continue;
        QList<QStringList> probe = mains;
        probe << blankRow(dateToDisplay(day), QStringLiteral("00.9999"));
        const double due = mains.isEmpty() ? 0.0
                                           : billedRows(probe, PricingContext{"D", "KVG", false}).last().value(Total).toDouble();
        if (std::lround(due * 100) != std::lround(supplements * 100))
            off << QStringLiteral("%1: %2 stored, %3 due").arg(day).arg(supplements, 0, 'f', 2).arg(due, 0, 'f', 2);
    }
    return off;
}

int rowOf(LEwindow &w, const QString &number, const QString &date, int skip = -1)
{
    const QList<QStringList> rows = w.gridRows();
    for (int r = 0; r < rows.size(); ++r) {
        if (r != skip && rows.at(r).value(Number) == number && rows.at(r).value(Date) == date)
            return r;
    }
    return -1;
}

void typeInto(LEwindow &w, int row, int column, const QString &text)
{
    w.edit(row, column, 1, QPoint());
    QVERIFY(ServiceWindowTyping::type(w, text));
    QTest::keyClick(w.cellEditor(), Qt::Key_Return);
}

void deleteRow(LEwindow &w, int row)
{
    w.gridWidget()->clearSelection();
    w.gridWidget()->selectRow(row);
    DialogDriver driver({clickButton("Ja")});
    w.posDelete();
}

// The practice's values of the stored rows (VAT of services 8.1 %), the questions answered with
// the first button, the notices kept quiet; all given back at the end.
struct Quiet
{
    QStringList values = billingValues;
    bool reduction = reductionFactorSwitch;
    Quiet()
    {
        billingValues = QStringList{"0.800", "0.890", "8.100", "2.600", "0.000", "0.000", "0.000", "1.000", "1.000", "1.000"};
        reductionFactorSwitch = false;
        Messages::setSink([](const Messages::Notice &) {});
        ListBoxes::setAsker([](const ListBoxes::Box &) { return 0; });
    }
    ~Quiet()
    {
        billingValues = values;
        reductionFactorSwitch = reduction;
        Messages::setSink({});
        ListBoxes::setAsker({});
    }
};


// The text from the brace that opens at or after from to the brace that closes it.
QString block(const QString &text, int from)
{
    const int open = text.indexOf(QLatin1Char('{'), from);
    int depth = 0;
    for (int i = open; open >= 0 && i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('{'))
            ++depth;
        else if (text.at(i) == QLatin1Char('}') && --depth == 0)
            return text.mid(open, i - open + 1);
    }
    return QString();
}

// The places of the service window that take rows the pricing changed (a loop over a pricing's or
// the day's changed rows, or a member function that calls the pricing of other rows) without
// writing them through writeRepricedRow (or applyDayPricing, which does): "file: function or loop".
QStringList repricedRowsBypassing(QStringList *seen)
{
    QStringList found;
    const QString folder = TestSupport::sourceDir() + QStringLiteral("/vesk/services/widgets");
    QDirIterator it(folder, {"lewindow*.cpp"}, QDir::Files);
    const QRegularExpression loop(QStringLiteral("for\\s*\\([^;{]*:\\s*\\w+\\.changed\\s*\\)"));
    const QRegularExpression function(QStringLiteral("^\\S[^\\n;]*LEwindow::(\\w+)\\([^;]*?\\)\\s*(const\\s*)?\\n\\{"),
                                      QRegularExpression::MultilineOption);
    const QRegularExpression pricing(QStringLiteral("(::priceDays|priceServiceRow|labSurchargeChanges)\\s*\\("));
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {path + QStringLiteral(": not readable")};
        const QString text = QString::fromUtf8(file.readAll());
        for (auto m = loop.globalMatch(text); m.hasNext();) {
            const auto found_ = m.next();
            // The loop's body: a block, or the one statement after the header.
            const int after = found_.capturedEnd();
            const int brace = text.indexOf(QLatin1Char('{'), after);
            const int semicolon = text.indexOf(QLatin1Char(';'), after);
            const QString body = brace >= 0 && brace < semicolon ? block(text, after) : text.mid(after, semicolon - after);
            if (!body.contains(QLatin1String("writeRepricedRow(")))
                found << QFileInfo(path).fileName() + QStringLiteral(": ") + found_.captured(0);
        }
        for (auto m = function.globalMatch(text); m.hasNext();) {
            const auto f = m.next();
            const QString body = block(text, f.capturedEnd() - 1);
            if (body.contains(pricing))
                *seen << QStringLiteral("LEwindow::") + f.captured(1);
            if (body.contains(pricing) && !body.contains(QLatin1String("writeRepricedRow("))
                && !body.contains(QLatin1String("applyDayPricing(")))
                found << QFileInfo(path).fileName() + QStringLiteral(": LEwindow::") + f.captured(1);
        }
    }
    return found;
}

} // namespace SessionTest

using namespace SessionTest;

class TestLEwindowSession : public QObject
{
    Q_OBJECT
private slots:
    // The last steps of the session that lost a supplement's amount, from a freshly opened window:
    // a supplement's date typed onto a day with an equal supplement (4.95 / 4.94), the other one
    // deleted (the first is priced to the day's 9.89), then its date typed again: it keeps 9.89.
    // The session's own history is needed for the fault; its whole sequence is the seed 142 below.
    void supplementKeepsWhatTheProgramPriced()
    {
        Quiet quiet;
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(prepareSession(f));
        // 18.12.: 00.0010, 00.0030 and their 9.89; 19.12.: 00.0010 and its 6.59.
        QVERIFY(f.exec(QStringLiteral("UPDATE rechpos_1_vesk SET datum = '20241218' WHERE i = 4;")));
        QVERIFY(f.exec(QStringLiteral("UPDATE rechpos_1_vesk SET total = '9.89', tpal = '7.82', tptl = '2.46' WHERE i = 2;")));
        QVERIFY(f.exec(QStringLiteral("UPDATE rechpos_1_vesk SET total = '6.59', tpal = '5.21', tptl = '1.64' WHERE i = 5;")));
        LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
        QVERIFY(showServiceWindow(w, true));
        QCOMPARE(daysOff(f), QStringList());

        const int moved = SessionTest::rowOf(w, "00.9999", "19.12.2024");
        QVERIFY(moved >= 0);
        typeInto(w, moved, Date, "18.12.2024");
        w.saveAllRows();
        QCOMPARE(daysOff(f), QStringList());
        QCOMPARE(w.gridRows().value(moved).value(Total), QStringLiteral("4.94"));
        // Its next cell stands open while the other one is deleted.
        QVERIFY(w.cellEditor());
        deleteRow(w, SessionTest::rowOf(w, "00.9999", "18.12.2024", moved));
        w.saveAllRows();
        const int left = SessionTest::rowOf(w, "00.9999", "18.12.2024");
        QCOMPARE(w.gridRows().value(left).value(Total), QStringLiteral("9.89"));
        typeInto(w, left, Date, "18.12.2024");
        w.saveAllRows();
        QCOMPARE(w.gridRows().value(SessionTest::rowOf(w, "00.9999", "18.12.2024")).value(Total), QStringLiteral("9.89"));
        QCOMPARE(f.value(QStringLiteral("SELECT total FROM rechpos_1_vesk WHERE pos_nr = '00.9999';")),
                 QStringLiteral("9.89"));
        QCOMPARE(daysOff(f), QStringList());
    }

    // Every place of the window that takes rows the pricing changed besides the row the user
    // changed writes them through writeRepricedRow, which moves the row's baselines with them;
    // the scan finds a loop or a function that would write them around it.
    void repricedRowsGoThroughOneWriter()
    {
        QStringList seen;
        QCOMPARE(repricedRowsBypassing(&seen), QStringList());
        // The scan reads the functions it is about.
        for (const char *name : {"LEwindow::calculateRow", "LEwindow::priceDays"})
            QVERIFY2(seen.contains(QLatin1String(name)), qPrintable(seen.join(", ")));
    }

    // Seeded sessions of 20 everyday edits (a main's count typed, a date typed, a row deleted
    // with "Ja", a main or a supplement typed in a new row), each saved: after every save each
    // day's supplements add up to the day's percentage.
    void randomSessionsKeepTheDaysPercentage_data()
    {
        QTest::addColumn<int>("seed");
        for (int seed : {142, 147, 34, 83, 134, 7})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void randomSessionsKeepTheDaysPercentage()
    {
        QFETCH(int, seed);
        Quiet quiet;
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(prepareSession(f));
        LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
        QVERIFY(showServiceWindow(w, true));
        QRandomGenerator random{quint32(seed)};
        const QStringList days = {"18.12.2024", "19.12.2024", "20.12.2024"};
        QStringList steps;
        for (int step = 0; step < 20; ++step) {
            const QList<QStringList> rows = w.gridRows();
            const int op = random.bounded(4);
            const int r = rows.isEmpty() ? -1 : random.bounded(rows.size());
            if (op == 0 && r >= 0 && rows.at(r).value(Number) != QLatin1String("00.9999")) {
                const QString count = QString::number(1 + random.bounded(3));
                w.edit(r, Quantity, 1, QPoint());
                if (!ServiceWindowTyping::type(w, count))
                    continue;
                QTest::keyClick(w.cellEditor(), Qt::Key_Return);
                steps << QStringLiteral("count %1 %2 -> %3").arg(rows.at(r).value(Number), rows.at(r).value(Date), count);
            } else if (op == 1 && r >= 0) {
                const QString day = days.at(random.bounded(3));
                w.edit(r, Date, 1, QPoint());
                if (!ServiceWindowTyping::type(w, day))
                    continue;
                QTest::keyClick(w.cellEditor(), Qt::Key_Return);
                steps << QStringLiteral("date %1 %2 -> %3").arg(rows.at(r).value(Number), rows.at(r).value(Date), day);
            } else if (op == 2 && r >= 0) {
                deleteRow(w, r);
                steps << QStringLiteral("delete %1 %2").arg(rows.at(r).value(Number), rows.at(r).value(Date));
            } else {
                const QString day = days.at(random.bounded(3));
                const QString number = random.bounded(2) ? QStringLiteral("00.9999") : QStringLiteral("00.0030");
                w.editNew();
                using ServiceWindowTyping::type;
                if (!(type(w, day) && ServiceWindowTyping::tab(w) && type(w, "1") && ServiceWindowTyping::tab(w)
                      && type(w, number) && ServiceWindowTyping::tab(w)))
                    continue;
                QTest::keyClick(w.cellEditor(), Qt::Key_Down);
                steps << QStringLiteral("add %1 %2").arg(number, day);
            }
            w.saveAllRows();
            const QStringList off = daysOff(f);
            QVERIFY2(off.isEmpty(), qPrintable(off.join("; ") + " after: " + steps.join("; ")));
        }
    }
};

VESK_TEST(TestLEwindowSession)
#include "tst_lewindowsession.moc"
