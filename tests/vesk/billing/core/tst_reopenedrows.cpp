// Rows that come into a case's open services outside the service window (a services file, an
// undone invoice, a row taken off an invoice) are priced with their day and under their case's
// law: the percentage supplements of their date follow the day's main services, and a row that
// comes back after the case's law changed bills under the new law.
#include "billingfixture.h"
#include "billingruns.h"

#include "basetext.h"
#include "billingsettings.h"
#include "casestate.h"
#include "generatorrun.h"
#include "invoiceundo.h"
#include "invoicerun.h"
#include "lewindow.h"
#include "listboxes.h"
#include "messagesink.h"
#include "opencases.h"
#include "practiceschema.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "samplefolder.h"
#include "servicegrid.h"
#include "serviceexchange.h"

#include "testregistry.h"
#include "testsupport.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

namespace {

const char *const kReopenInsert
    = "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,preis,tpal,tptl,tpw,tpw_tl,total,"
      "liste,session,is_al,is_tl,mwst,bezif) VALUES ";

// 00.0010 (17.90) with its "+ 50 %" supplement (6.59) on 20.12.2024, as the window stores them.
const char *const kReopenDay
    = "(1,1,1,'20241220','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','17.90','TarM',1,'1','1',"
      "'8.100',''),"
      "(2,1,1,'20241220','1','00.9999','+ 50 % Zuschlag','','5.21','1.64','0.89','0.89','6.59','TarM',1,'1','1',"
      "'8.100','')";

bool setUvgValue(BillingFixture &f, const QString &value)
{
    const QString table = QStringLiteral("tpw_uvg_vesk");
    if (!f.db()->tableExists(table) && !f.exec(createTableSql(table)))
        return false;
    return f.exec(QStringLiteral("DELETE FROM tpw_uvg_vesk;"))
           && f.exec(QStringLiteral("INSERT INTO tpw_uvg_vesk (wert,datum_von,datum_bis,nr) "
                                    "VALUES (?,'20000101','99999999','1');"),
                     {value});
}

QString joined(BillingFixture &f, const QString &sql)
{
    QStringList out;
    for (const QStringList &r : f.rows(sql))
        out << r.join(QLatin1Char('|'));
    return out.join(QLatin1Char(' '));
}


// Each function of the program's sources that adds rows to a case's open services (an INSERT into
// rechpos_1_vesk, or insertCasePositions into it), as "file:function".
QStringList openRowWriters()
{
    QStringList writers;
    static const QRegularExpression insert(
        QStringLiteral("INSERT INTO rechpos_1_vesk\\b|insertCasePositions\\([^;]*?QStringLiteral\\(\"rechpos_1_vesk\"\\)"));
    // A definition starts at the line's first column: a return type, then its name and "(".
    static const QRegularExpression definition(QStringLiteral("^[A-Za-z][\\w:<>,&\\* ]*?\\b([A-Za-z_][\\w:]*)\\("),
                                               QRegularExpression::MultilineOption);
    const QString root = TestSupport::sourceDir() + QLatin1Char('/');
    for (const QString &folder : {QStringLiteral("vesk"), QStringLiteral("vesk_transfer"), QStringLiteral("vesk_validator"),
                                  QStringLiteral("vesk_card"), QStringLiteral("vesk_print"), QStringLiteral("platform")}) {
        QDirIterator it(root + folder, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            auto found = insert.globalMatch(text);
            while (found.hasNext()) {
                const int at = found.next().capturedStart();
                QString name;
                auto defs = definition.globalMatch(text.left(at));
                while (defs.hasNext())
                    name = defs.next().captured(1);
                writers << QDir(root).relativeFilePath(file.fileName()) + QLatin1Char(':') + name;
            }
        }
    }
    writers.removeDuplicates();
    writers.sort();
    return writers;
}

// The body of the function `name` defined in the source file path (from its definition to the
// first "}" at the line's start).
QString functionBody(const QString &path, const QString &name)
{
    QFile file(TestSupport::sourceDir() + QLatin1Char('/') + path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QString text = QString::fromUtf8(file.readAll());
    const QRegularExpression start(QStringLiteral("^[A-Za-z][^\\n;]*\\b") + QRegularExpression::escape(name)
                                       + QStringLiteral("\\([^;]*?\\n\\{"),
                                   QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = start.match(text);
    if (!m.hasMatch())
        return QString();
    const int end = text.indexOf(QStringLiteral("\n}"), m.capturedEnd());
    return text.mid(m.capturedStart(), end < 0 ? -1 : end - m.capturedStart());
}

} // namespace

class TestReopenedRows : public QObject
{
    Q_OBJECT

    std::optional<KeptBillingSettings> m_kept;

private slots:
    void init()
    {
        m_kept.emplace();
        useTestBillingValues();
        reductionFactorSwitch = false;
        Messages::setSink([](const Messages::Notice &) {});
        ListBoxes::setAsker([](const ListBoxes::Box &) { return 0; });
        InvoiceRun::setDialogRunner([](dialogInput *) { return true; });
    }
    void cleanup() { m_kept.reset(); }

    // The day holds 00.0010 and its supplement (6.59); a services file or the undo of an invoice
    // brings rows onto that day. The supplements are priced with the day's main services in the
    // same write (read back from the database), and the next run bills them so.
    void supplementsFollowTheDay_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("line"); // file: the line's position and count
        QTest::addColumn<QString>("stored"); // the day's supplements after the write, by amount
        QTest::newRow("file brings 00.0030") << "file" << "00.0030\t1" << "9.89";
        QTest::newRow("file brings a second 00.0010") << "file" << "00.0010\t2" << "13.18";
        QTest::newRow("file brings a second 00.9999") << "file" << "00.9999\t2" << "3.29 3.30";
        QTest::newRow("undo onto a day with 00.0030 typed since") << "undo" << "" << "9.89";
    }

    void supplementsFollowTheDay()
    {
        QFETCH(QString, path);
        QFETCH(QString, line);
        QFETCH(QString, stored);
        BillingFixture f;
        QVERIFY(f.isValid());
        setValidator(false); // in the fixture's own program folder
        const QString folder = f.folder();
        QVERIFY(SampleFolder::copyTariffsInto(folder));
        QVERIFY(addPercentSupplement(folder, QStringLiteral("0.93")));
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        QVERIFY(f.exec(QLatin1String(kReopenInsert) + QLatin1String(kReopenDay) + QLatin1Char(';')));
        currentPatientNr = currentCaseNr = QStringLiteral("1");
        if (path == QLatin1String("file")) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            const QStringList lines{QStringLiteral("16.12.2026 10:00:00"), QStringLiteral("x"), QStringLiteral("y"),
                                    QStringLiteral("columns"),
                                    QStringLiteral("1\t1\t1\t20241220\t1\t%1\tTarM\t%2\t\t")
                                        .arg(fields.value(0), fields.value(1))};
            const ServiceExchange::ImportResult r
                = ServiceExchange::storeFileLines(*f.db(), lines, nullptr, QStringLiteral("1"), QStringLiteral("1"));
            QVERIFY2(r.ok, qPrintable(r.error + QLatin1Char(' ') + r.detail));
            QCOMPARE(r.stored, 1);
            QCOMPARE(r.notices, QStringList());
        } else {
            const InvoiceMakeResult made = makeInvoice(f.request(QStringLiteral("1"), f.gridRows()));
            QVERIFY2(made.ok, qPrintable(made.error));
            // 00.0030 of that day recorded since, open, with the supplement billed.
            QVERIFY(f.exec(QStringLiteral("INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,liste,"
                                          "session,koerper,bezif) VALUES (3,1,1,'20241220','1','00.0030','TarM',1,'','');")));
            const InvoiceUndo::Result u = InvoiceUndo::undo(f.db(), {1});
            QVERIFY2(u.ok, qPrintable(u.error + QLatin1Char(' ') + u.detail));
            QCOMPARE(u.undone, QList<qint64>{1});
        }
        QCOMPARE(joined(f, QStringLiteral("SELECT total FROM rechpos_1_vesk WHERE pos_nr = '00.9999' "
                                          "ORDER BY CAST(total AS REAL);")),
                 stored);
        const GeneratorRun::Result run = runGenerator(f);
        QCOMPARE(run.created.size(), 1);
        QCOMPARE(joined(f, QStringLiteral("SELECT total FROM r_rechpos_1_vesk WHERE pos_nr = '00.9999' AND r_nr = '%1' "
                                          "ORDER BY CAST(total AS REAL);")
                               .arg(run.created.first())),
                 stored);
        QCOMPARE(f.amountDisagreement(QString::number(run.created.first())), QString());
    }

    // A KVG case billed (00.0010 on 20.12. and 21.12.2024 at 0.89), then its law set to UVG (1.00):
    // the rows that come back open, by the undo or taken off in "Rech. ändern", bill under UVG at
    // the UVG value, on a UVG invoice; never at KVG's 0.89.
    void rowsReopenedAfterALawChangeBillUnderTheNewLaw_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("billed"); // the new invoice's rows: tax-point value and total
        QTest::newRow("undo") << "undo" << "1.00|19.20 1.00|19.20";
        QTest::newRow("taken off in Rech. ändern") << "take-off" << "1.00|19.20";
    }

    void rowsReopenedAfterALawChangeBillUnderTheNewLaw()
    {
        QFETCH(QString, path);
        QFETCH(QString, billed);
        BillingFixture f;
        QVERIFY(f.isValid());
        setValidator(false); // in the fixture's own program folder
        const QString folder = f.folder();
        QVERIFY(SampleFolder::copyTariffsInto(folder));
        QVERIFY(setUvgValue(f, QStringLiteral("1.00")));
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        QVERIFY(f.exec(QLatin1String(kReopenInsert)
                       + QStringLiteral("(1,1,1,'20241220','1','00.0010','Konsultation','','10.42','8.19','0.89',"
                                        "'0.89','17.90','TarM',1,'1','1','8.100',''),"
                                        "(2,1,1,'20241221','1','00.0010','Konsultation','','10.42','8.19','0.89',"
                                        "'0.89','17.90','TarM',1,'1','1','8.100','');")));
        currentPatientNr = currentCaseNr = QStringLiteral("1");
        const InvoiceMakeResult made = makeInvoice(f.request(QStringLiteral("1"), f.gridRows()));
        QVERIFY2(made.ok, qPrintable(made.error));
        // Everything is invoiced: the case form asks nothing and saves the new law.
        QVERIFY(f.exec(QStringLiteral("UPDATE patienten_1_vesk SET zahl_gesetz = '1' WHERE nr = 1 AND f_nr = 1;")));
        if (path == QLatin1String("undo")) {
            const InvoiceUndo::Result u = InvoiceUndo::undo(f.db(), {1});
            QVERIFY2(u.ok, qPrintable(u.error + QLatin1Char(' ') + u.detail));
        } else {
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QVERIFY(showServiceWindow(w, true));
            w.billDefChange(QStringLiteral("1"));
            QVERIFY(w.isChangeMode());
            int second = -1;
            const QList<QStringList> rows = w.gridRows();
            for (int r = 0; r < rows.size(); ++r) {
                if (dateToStored(rows.at(r).value(ServiceColumn::Date)) == QLatin1String("20241221"))
                    second = r;
            }
            QVERIFY(second >= 0);
            w.gridWidget()->clearSelection();
            w.gridWidget()->selectRow(second);
            w.posDelete();
            w.billDef();
            // The remade invoice keeps its law and its row as billed.
            QCOMPARE(joined(f, QStringLiteral("SELECT tpw,total FROM r_rechpos_1_vesk WHERE r_nr = '1';")),
                     QStringLiteral("0.89|17.90"));
            QCOMPARE(f.value(QStringLiteral("SELECT zahl_gesetz FROM r_patienten_1_vesk WHERE r_nr = '1';")),
                     QStringLiteral("0"));
        }
        const GeneratorRun::Result run = runGenerator(f);
        QCOMPARE(run.created.size(), 1);
        const QString nr = QString::number(run.created.first());
        QCOMPARE(f.value(QStringLiteral("SELECT zahl_gesetz FROM r_patienten_1_vesk WHERE r_nr = ?;"), {nr}),
                 QStringLiteral("1"));
        QCOMPARE(joined(f, QStringLiteral("SELECT printf('%.2f', tpw),total FROM r_rechpos_1_vesk WHERE r_nr = '%1' ORDER BY datum;")
                               .arg(nr)),
                 billed);
        QCOMPARE(f.amountDisagreement(nr), QString());
    }

    // Every writer of open rows either prices the supplements of the dates it adds to in the same
    // write (through priceStoredDays or the many-patient entry's pricing of a new row), or
    // its rows come from the service window's grid, which priced them as the user typed. A new
    // writer fails here until it is one of them.
    void everyWriterOfOpenRowsPricesTheDay()
    {
        const QMap<QString, QString> known{
            {QStringLiteral("vesk/services/core/serviceexchange.cpp:storeFileLines"), QStringLiteral("prices")},
            {QStringLiteral("vesk/billing/core/invoiceundo.cpp:restorePositions"), QStringLiteral("prices")},
            {QStringLiteral("vesk/billing/core/invoicemaking.cpp:makeInvoice"), QStringLiteral("prices")},
            {QStringLiteral("vesk/services/core/manyentrystore.cpp:saveRows"), QStringLiteral("prices")},
            // The writer of the day's pricing: a laboratory surcharge a day lacked.
            {QStringLiteral("vesk/services/core/daypricing.cpp:writePricedDays"), QStringLiteral("the day's pricing")},
            // The window prices each pasted row (calculateRow) before it saves the grid.
            {QStringLiteral("vesk/services/core/serviceexchange.cpp:storeClipboardLines"), QStringLiteral("window")},
            // Day-clinic flat rates: own tariff rows, no TARMED supplement follows them.
            {QStringLiteral("vesk/billing/dayclinic/core/dayclinicservices.cpp:save"), QStringLiteral("no TARMED")},
        };
        const QStringList writers = openRowWriters();
        QVERIFY(!writers.isEmpty());
        for (const QString &writer : writers) {
            QVERIFY2(known.contains(writer), qPrintable(QStringLiteral("unlisted writer of open rows: ") + writer));
            if (known.value(writer) != QLatin1String("prices"))
                continue;
            const QString body = functionBody(writer.section(QLatin1Char(':'), 0, 0), writer.section(QLatin1Char(':'), 1));
            static const QRegularExpression pricing(
                QStringLiteral("\\b(priceStoredDays|priceNewStored)\\s*\\("));
            QVERIFY2(pricing.match(body).hasMatch(),
                     qPrintable(writer + QStringLiteral(" adds open rows without pricing the supplements of their dates")));
        }
    }
};

VESK_TEST(TestReopenedRows)
#include "tst_reopenedrows.moc"
