// A stored service keeps its values on every path that bills it: services recorded at 7.7 %,
// then the VAT rates, the tax-point value, an own tariff's and a medicament's price and the
// reduction changed, and every path bills exactly what is stored.
#include "billingfixture.h"
#include "billingruns.h"
#include "bothxmls.h"

#include "basetext.h"
#include "billingsettings.h"
#include "billedservicesclip.h"
#include "casestate.h"
#include "dayclinicperiod.h"
#include "dayclinicservices.h"
#include "daypricing.h"
#include "dialogdriver.h"
#include "generatorrun.h"
#include "invoicerequestfill.h"
#include "invoiceundo.h"
#include "invoicerun.h"
#include "leformany.h"
#include "lewindow.h"
#include "listboxes.h"
#include "mainsettings.h"
#include "manyentrystore.h"
#include "messagesink.h"
#include "opencases.h"
#include "patientscontroller.h"
#include "pworkbox.h"
#include "pbillgenerator.h"
#include "pdatainput.h"
#include "pinputlines.h"
#include "positionadding.h"
#include "positionamount.h"
#include "positionrow.h"
#include "practiceglobals.h"
#include "practiceschema.h"
#include "pricingcontext.h"
#include "pdatalist.h"
#include "plistedit.h"
#include "pdatatree.h"
#include "reminders.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "xmlbatchoptions.h"
#include "xmlbatchui.h"
#include "xmlcreation.h"
#include "xmlinvoicebatch.h"
#include "samplefolder.h"
#include "servicegrid.h"
#include "casestore.h"
#include "rowcalculation.h"
#include "serviceexchange.h"
#include "serviceexchangeui.h"
#include "servicewindowtyping.h"

#include "testregistry.h"

#include <QClipboard>
#include <QDirIterator>
#include <QMainWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QMdiArea>
#include <QMenu>
#include <QtTest>

namespace {

// What was stored, "number=total@rate" per service, sorted. The older row stored no rate: it
// bills its total without VAT ("0.00").
const QStringList kStored = {"00.0010=16.56@0.00", "00.0010=17.84@7.700", "2321636=4.82@2.500",
                             "T1=53.85@7.700"};

QStringList billedOf(const QList<QStringList> &rows, int number, int total, int vat)
{
    QStringList billed;
    for (const QStringList &r : rows) {
        const QString rate = r.value(vat).trimmed();
        billed << r.value(number).trimmed() + QLatin1Char('=') + r.value(total) + QLatin1Char('@')
                      + (rate.isEmpty() ? QStringLiteral("0.00") : rate);
    }
    billed.sort();
    return billed;
}

QStringList gridBilled(LEwindow &w)
{
    return billedOf(w.gridRows(), ServiceColumn::Number, ServiceColumn::Total, ServiceColumn::Vat);
}

const char *const kInsert = "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,preis,tpal,"
                            "tptl,tpw,tpw_tl,total,liste,session,is_al,is_tl,mwst,bezif) VALUES ";

// The case 1/1 of the fixture in its shipped case form, as the patient area opens it: the program
// folder gets the shipped forms, the patient list shows every patient, the form opens on row 0.
struct LawCaseForm
{
    QMainWindow window;
    QMdiArea *workspace = nullptr;
    PatientsController *patients = nullptr;
    QPointer<PDataInput> form;

    explicit LawCaseForm(const QString &folder)
    {
        const QDir shipped(TestSupport::sourceDir() + QStringLiteral("/data/programfolder/config_1"));
        QDir(folder).mkpath(QStringLiteral("config_1"));
        for (const QString &name : shipped.entryList(QDir::Files))
            QFile::copy(shipped.filePath(name), folder + QStringLiteral("config_1/") + name);
        workspace = new QMdiArea(&window);
        window.setCentralWidget(workspace);
        window.show();
        patients = new PatientsController(&window, workspace);
        if (PWorkBox *box = patients->showList(QStringLiteral("all"), QString()))
            form = patients->openCase(PatientsController::listOf(box), 0, true);
    }
    ~LawCaseForm()
    {
        PInputLines::setUnsavedChangesAsker([](const QString &) { return 1; });
        workspace->closeAllSubWindows();
        PInputLines::setUnsavedChangesAsker({});
    }
    // Sets the case's law in the form and saves it: true when the form saved.
    bool saveLaw(const QString &law)
    {
        if (!form)
            return false;
        form->form()->setText(QStringLiteral("zahl_gesetz"), law);
        return form->form()->save();
    }
};

// The case form of case 1/1 as another window opens it ("Wichtigste Daten" of the generator's or
// the many-patient entry's row menu, the service window's patient button), that window being the
// first one of the program: no patient list was opened before. The program folder gets the
// shipped forms.
struct CaseFormOfWindow
{
    std::unique_ptr<PBillGenerator> generator;
    std::unique_ptr<LEforMany> manyEntry;
    std::unique_ptr<LEwindow> serviceWindow;
    QPointer<PDataInput> form;

    CaseFormOfWindow(const QString &folder, const QString &window)
    {
        const QDir shipped(TestSupport::sourceDir() + QStringLiteral("/data/programfolder/config_1"));
        QDir(folder).mkpath(QStringLiteral("config_1"));
        for (const QString &name : shipped.entryList(QDir::Files))
            QFile::copy(shipped.filePath(name), folder + QStringLiteral("config_1/") + name);
        if (window == QLatin1String("generator")) {
            generator = std::make_unique<PBillGenerator>(nullptr, "childPBillGenerator");
            if (generator->list()->numRows() != 1)
                return;
            generator->setPopupCell(0, 2);
            generator->kundeShowDatQuick();
        } else if (window == QLatin1String("many-patient entry")) {
            manyEntry = std::make_unique<LEforMany>(nullptr, "childTarmedMany");
            QMenu *menu = manyEntry->setPopupMenu(true);
            if (!menu || manyEntry->grid()->numRows() != 1)
                return;
            emit manyEntry->grid()->contextMenuRequested(0, 3, QPoint());
            menu->hide();
            manyEntry->kundeShowDatQuick();
        } else {
            serviceWindow = std::make_unique<LEwindow>(nullptr, QStringLiteral("1"), QStringLiteral("1"),
                                                       "childLEWspace");
            serviceWindow->show();
            serviceWindow->kundeShowDat();
        }
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *input = qobject_cast<PDataInput *>(top);
            if (input && input->isVisible() && input->form()
                && input->form()->tableName() == QLatin1String("patienten_1_vesk"))
                form = input;
        }
    }
    // Closes the form (its typing given up), which refreshes the window that opened it.
    void close()
    {
        if (!form)
            return;
        PInputLines::setUnsavedChangesAsker([](const QString &) { return 1; });
        form->close();
        PInputLines::setUnsavedChangesAsker({});
        delete form.data();
    }
    ~CaseFormOfWindow() { close(); }
};

// Rows as one text, "a|b;c|d", so that a difference shows.
QString rowsText(const QList<QStringList> &rows)
{
    QStringList joined;
    for (const QStringList &r : rows)
        joined << r.join(QLatin1Char('|'));
    return joined.join(QLatin1Char(';'));
}

// A TARMED table of law (tpw_uvg_vesk, tpw_vvg_vesk) holding one value for all dates.
bool setLawValue(BillingFixture &f, const QString &law, const QString &value)
{
    const QString table = QStringLiteral("tpw_") + law.toLower() + QStringLiteral("_vesk");
    if (!f.db()->tableExists(table) && !f.exec(createTableSql(table)))
        return false;
    return f.exec(QStringLiteral("DELETE FROM ") + table + QLatin1Char(';'))
           && f.exec(QStringLiteral("INSERT INTO ") + table
                         + QStringLiteral(" (wert,datum_von,datum_bis,nr) VALUES (?,'20000101','99999999','1');"),
                     {value});
}

// The sample tariffs copied into the fixture's folder with the "+ 50 %" supplement 00.9999 in the
// TARMED catalogue (its chapter's reduced AL factor 0.93), the case's open services emptied for
// the rows a test stores.
bool prepareSupplementCatalogue(BillingFixture &f)
{
    const QString folder = f.folder();
    return SampleFolder::copyTariffsInto(folder)
           && addPercentSupplement(folder, QStringLiteral("0.93"))
           && f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;"));
}

// The case of the law changes, under KVG at 0.89: open 00.0010 of 20.12.2023 (17.84) and a
// medicament (4.82), the UVG tax-point value 1.00 at hand, the sample tariffs copied and the rule
// check off.
bool prepareLawChange(BillingFixture &f)
{
    if (!SampleFolder::copyTariffsInto(f.folder()) || !setLawValue(f, QStringLiteral("UVG"), QStringLiteral("1.00"))
        || !f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;"))
        || !f.exec(QLatin1String(kInsert)
                   + QStringLiteral("(1,1,1,'20231220','1','00.0010','Konsultation','','10.42','8.19',"
                                    "'0.89','0.89','17.84','TarM',1,'1','1','7.700',''),"
                                    "(2,1,1,'20231220','2','2321636','Dafalgan Supp 150 mg 10 Stk',"
                                    "'2.35','','','1.00','','4.82','Medi',1,'','','2.500','');")))
        return false;
    currentPatientNr = currentCaseNr = QStringLiteral("1");
    setValidator(false);
    return true;
}

// The rows of invoice number as archived, "position|value|total" by position.
QString lawArchived(BillingFixture &f, const QString &number)
{
    return rowsText(f.rows(QStringLiteral("SELECT pos_nr,tpw,total FROM r_rechpos_1_vesk WHERE r_nr = '") + number
                           + QStringLiteral("' ORDER BY pos_nr;")));
}

// Line `line` of the many-patient entry for Anna Muster, case 1/1: position on date (yyyyMMdd),
// count as typed.
ManyEntry::EntryRow manyEntryLine(int line, const QString &date, const QString &position, const QString &count)
{
    ManyEntry::EntryRow row;
    row.line = line;
    row.patientNr = row.caseNr = QStringLiteral("1");
    row.name = QStringLiteral("Muster");
    row.firstName = QStringLiteral("Anna");
    row.date = date;
    row.position = position;
    row.count = count;
    return row;
}

} // namespace

// The supplement rules a source that bills rows leaves out (path relative to the repository): a
// run over billed rows (it names rows that do not bill, or supplements without their main) that
// does not also refuse a supplement position without its reference, and a selection of rows to
// bill that is not checked for groups of rows split apart (a supplement from its main services, a
// surcharge from its analyses). The files that define the rules are no run.
QStringList runRuleGaps(const QString &path, QString text)
{
    static const QStringList definitions = {QStringLiteral("vesk/services/core/rowcalculation.cpp"),
                                            QStringLiteral("vesk/billing/core/invoicegrid.cpp"),
                                            QStringLiteral("vesk/services/core/servicegroups.cpp"),
                                            QStringLiteral("vesk/validation/core/positioncheck.cpp")};
    if (definitions.contains(path) || !path.endsWith(QLatin1String(".cpp")))
        return {};
    text.remove(QRegularExpression(QStringLiteral("//[^\\n]*")));
    text.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
    const auto calls = [&text](const char *names) {
        return QRegularExpression(QStringLiteral("\\b(?:%1)\\s*\\(").arg(QLatin1String(names))).match(text).hasMatch();
    };
    QStringList gaps;
    if (calls("unbilledRowsText|supplementsWithoutMain")
        && !calls("supplementsWithoutReferenceText|supplementsWithoutReference|runCheck"))
        gaps << path + QStringLiteral(": a run without the reference rule");
    if (calls("applySelection") && !calls("selectionRefusal"))
        gaps << path + QStringLiteral(": a selection without the supplement rule");
    return gaps;
}

// Where a TARMED row's own numbers and its amount part ways: AL and TL as its points x tax-point
// value x factor give them, against the parts every document reads from its amount
// (positionAmount: the XML's amount_mt and amount_tt, the PDF's AL and TL); "" when they agree.
QString numbersApartFromAmount(const Platform::PositionNumbers &n)
{
    double al = 0;
    double tl = 0;
    Platform::positionParts(n, &al, &tl);
    const Platform::PositionAmount a = Platform::positionAmount(n);
    const auto cents = [](double v) { return qRound64(Platform::roundedToRappen(v) * 100); };
    if (cents(al) == cents(a.al) && cents(tl) == cents(a.tl))
        return QString();
    return QStringLiteral("%1 at %2 / %3 points: they give AL %4 / TL %5, the amount AL %6 / TL %7")
        .arg(n.total, n.tpal, n.tptl, QString::number(al, 'f', 2), QString::number(tl, 'f', 2),
             QString::number(a.al, 'f', 2), QString::number(a.tl, 'f', 2));
}

// The numbers of a grid-shaped row.
Platform::PositionNumbers numbersOfGridRow(const QStringList &r)
{
    using namespace ServiceColumn;
    return {r.value(List), r.value(Quantity), r.value(Price), r.value(TpAl), r.value(TpTl), r.value(TpwAl),
            r.value(TpwTl), r.value(29), r.value(31), r.value(Total), r.value(Vat)};
}

// The supplement rows 00.9999 an invoice archived, in the order it lists them, as numbers.
QList<Platform::PositionNumbers> billedSupplements(BillingFixture &f)
{
    QList<Platform::PositionNumbers> numbers;
    f.db()->exec(QStringLiteral("SELECT liste,anzahl,preis,tpal,tptl,tpw,tpw_tl,is_al,is_tl,total,mwst "
                                "FROM r_rechpos_1_vesk WHERE pos_nr = '00.9999' ORDER BY rowid;"));
    for (const QStringList &r : f.db()->rows())
        numbers.append({r.value(0), r.value(1), r.value(2), r.value(3), r.value(4), r.value(5), r.value(6),
                        r.value(7), r.value(8), r.value(9), r.value(10)});
    return numbers;
}

// The records of a position in an XML invoice whose written amount_mt (4.0: amount.mt) is not its
// unit_mt x unit_factor_mt x scale_factor_mt x quantity to the Rappen, and the count of records.
QStringList recordsApart(const QString &xml, const QString &code, int *records)
{
    QStringList apart;
    *records = 0;
    const QRegularExpression tag(QStringLiteral("<[^<>]*\\bcode=\"") + QRegularExpression::escape(code)
                                 + QStringLiteral("\"[^<>]*>"));
    const auto attribute = [](const QString &element, const QString &name, const QString &otherwise) {
        const QRegularExpressionMatch m
            = QRegularExpression(QStringLiteral("\\s") + QString(name).replace(QLatin1Char('_'), QStringLiteral("[._]"))
                                 + QStringLiteral("=\"([^\"]*)\"")).match(element);
        return m.hasMatch() ? m.captured(1) : otherwise;
    };
    for (auto it = tag.globalMatch(xml); it.hasNext();) {
        const QString element = it.next().captured(0);
        if (!element.contains(QRegularExpression(QStringLiteral("\\samount[._]mt="))))
            continue;
        ++*records;
        const double fromFactors = attribute(element, QStringLiteral("unit_mt"), QStringLiteral("0")).toDouble()
                                   * attribute(element, QStringLiteral("unit_factor_mt"), QStringLiteral("1")).toDouble()
                                   * attribute(element, QStringLiteral("scale_factor_mt"), QStringLiteral("1")).toDouble()
                                   * attribute(element, QStringLiteral("quantity"), QStringLiteral("1")).toDouble();
        const double written = attribute(element, QStringLiteral("amount_mt"), QString()).toDouble();
        if (qRound64(Platform::roundedToRappen(fromFactors) * 100) != qRound64(written * 100))
            apart << element;
    }
    return apart;
}

namespace DayTable {

// The day of the table of paths, 20.12.2024, as the case's open services: "tarmed" two 00.0010
// (17.90 each) and their "+ 50 %" supplement 00.9999 (13.18); "lab" two analyses 1999.00
// ("Area(C)", 3.00 each) and the laboratory surcharge 4707.10 x 2 (3.00), with "Labor Zuschlag"
// on.
bool prepareDay(BillingFixture &f, const QString &kind)
{
    const QString folder = f.folder();
    if (!SampleFolder::copyTariffsInto(folder) || !addPercentSupplement(folder, QStringLiteral("0.93")))
        return false;
    const bool ok = addLabAnalysisAndSurcharge(folder);
    currentPatientNr = currentCaseNr = QStringLiteral("1");
    const QString rows
        = kind == QLatin1String("tarmed")
              ? QStringLiteral(
                    "(1,1,1,'20241220','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','17.90','TarM',1,'1','1','8.100',''),"
                    "(2,1,1,'20241220','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','17.90','TarM',1,'1','1','8.100',''),"
                    "(3,1,1,'20241220','1','00.9999','+ 50 % Zuschlag','','10.42','3.28','0.89','0.89','13.18','TarM',1,'1','1','8.100','');")
              : QStringLiteral(
                    "(1,1,1,'20241220','1','1999.00','Area(C) Testanalyse','','3.00','','1.00','','3.00','Lab',1,'','','0.000',''),"
                    "(2,1,1,'20241220','1','1999.00','Area(C) Testanalyse','','3.00','','1.00','','3.00','Lab',1,'','','0.000',''),"
                    "(3,1,1,'20241220','2','4707.10','Zuschlag Area C','','1.50','','1.00','','3.00','Lab',1,'','','0.000','');");
    return ok && f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")) && f.exec(QLatin1String(kInsert) + rows);
}

// Rows as "number xcount=total", sorted.
QString shown(const QList<QStringList> &rows)
{
    QStringList out;
    for (const QStringList &r : rows)
        out << r.value(ServiceColumn::Number).trimmed() + QStringLiteral(" x") + r.value(ServiceColumn::Quantity)
                   + QLatin1Char('=') + r.value(ServiceColumn::Total);
    out.sort();
    return out.join(QStringLiteral(", "));
}

// Each day of the case's open services (and, with billed, of each of its invoices) that its
// pricing as a whole would change: "where date: as stored -> priced whole". A laboratory surcharge
// left on a day without its analyses counts as well.
QStringList daysNotWhole(BillingFixture &f, bool billed)
{
    const PricingContext context{QStringLiteral("D"), QStringLiteral("KVG"), false};
    QStringList off;
    const auto check = [&](const QList<QStringList> &rows, const QString &where) {
        QStringList dates;
        for (const QStringList &r : rows)
            dates << dateToStored(r.value(ServiceColumn::Date).trimmed());
        dates.removeDuplicates();
        dates.sort();
        for (const QString &date : qAsConst(dates)) {
            QList<QStringList> day;
            for (const QStringList &r : rows) {
                if (dateToStored(r.value(ServiceColumn::Date).trimmed()) == date)
                    day << r;
            }
            QList<QStringList> whole = day;
            const DayPricing pricing = priceDays(whole, day, context);
            if (!pricing.isEmpty() || !labSurchargesWithoutAnalysis(day).isEmpty())
                off << where + date + QStringLiteral(": ") + shown(day) + QStringLiteral(" -> ") + shown(whole);
        }
    };
    CaseRows open;
    if (!loadCaseRows(*f.db(), QStringLiteral("1"), QStringLiteral("1"), context, &open))
        return {QStringLiteral("not read")};
    check(open.billed, QStringLiteral("offen "));
    if (!billed)
        return off;
    QMap<QString, QList<QStringList>> invoices;
    for (const ServicePosition &p :
         loadCasePositions(*f.db(), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("r_rechpos_1_vesk")))
        invoices[p.r_nr.trimmed()] << storedGridRow(p);
    for (auto it = invoices.cbegin(); it != invoices.cend(); ++it)
        check(billedRows(it.value(), context), QStringLiteral("Rechnung ") + it.key() + QLatin1Char(' '));
    return off;
}

// The grid row of the window showing the day's first row of number (-1 when none).
int rowOf(LEwindow &w, const QString &number)
{
    const QList<QStringList> rows = w.gridRows();
    for (int r = 0; r < rows.size(); ++r) {
        if (rows.at(r).value(ServiceColumn::Number) == number)
            return r;
    }
    return -1;
}

} // namespace DayTable

class TestStoredServices : public QObject
{
    Q_OBJECT

    std::optional<KeptBillingSettings> m_kept;
    int m_answer = 0; // the button every question of the run gets: 0 "Ja, weiter"

private slots:
    void init()
    {
        m_kept.emplace();
        m_answer = 0;
        billingValues = QStringList{"0.800", "0.890", "7.700", "2.500", "0.000",
                                    "0.000", "0.000", "1.000", "1.000", "1.000"};
        reductionFactorSwitch = false;
        // The service window's run writes the slip and its coding line as the generator does.
        useTestSlip();
        Messages::setSink([](const Messages::Notice &) {});
        ListBoxes::setAsker([this](const ListBoxes::Box &) { return m_answer; });
        InvoiceRun::setDialogRunner([](dialogInput *) { return true; });
    }
    void cleanup() { m_kept.reset(); }

    void everyPathBillsTheStoredValues_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *path :
             {"window", "run, validator on", "run, validator off", "cancelled run", "generator",
              "undo", "Rech. ändern", "Alte Rechnung neu erstellen", "Daten ändern",
              "case list", "reminder", "Kopieren aus Rechnung"})
            QTest::newRow(path) << QString::fromUtf8(path);
    }

    void everyPathBillsTheStoredValues()
    {
        QFETCH(QString, path);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(SampleFolder::copyTariffsInto(f.folder()));
        // Recorded while VAT was 7.7 % (2.5 % for medicaments), the tax-point value 0.89, T1
        // 50.00; the second 00.0010 by an older version that stored no VAT rate; the
        // medicament of the next year.
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        QVERIFY(f.exec(QStringLiteral(
            "INSERT INTO tarife_vesk (nr,text,sfr) VALUES ('T1','Eigene Leistung','50.00');")));
        QVERIFY(f.exec(QStringLiteral(
            "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,preis,tpal,tptl,"
            "tpw,tpw_tl,total,liste,session,is_al,is_tl,mwst,bezif) VALUES "
            "(1,1,1,'20231220','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','17.84',"
            "'TarM',1,'1','1','7.700',''),"
            "(2,1,1,'20231220','1','T1','Eigene Leistung','50.00','','','1.00','','53.85','Talt',1,"
            "'','','7.700',''),"
            "(3,1,1,'20231220','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','16.56',"
            "'TarM',1,'','','',''),"
            "(4,1,1,'20240105','2','2321636','Dafalgan Supp 150 mg 10 Stk','2.35','','','1.00','',"
            "'4.82','Medi',1,'','','2.500','');")));
        currentPatientNr = currentCaseNr = QStringLiteral("1");
        const QString storedSql = QStringLiteral("SELECT * FROM rechpos_1_vesk ORDER BY i;");

        // An invoice made of them before anything changed: the one to change or remake.
        const bool changePath = path == QString::fromUtf8("Rech. ändern")
                                || path == QString::fromUtf8("Alte Rechnung neu erstellen");
        // The invoice cancelled and billed again: its services copied and pasted into the case.
        const bool reissuePath = path == QLatin1String("Kopieren aus Rechnung");
        if (changePath || reissuePath || path == QLatin1String("reminder")) {
            const InvoiceMakeResult made = makeInvoice(f.request(QStringLiteral("1"), f.gridRows()));
            QVERIFY2(made.ok, qPrintable(made.error + QLatin1Char(' ') + made.detail));
        }

        // Then the rates, the tax-point value, the own tariff's and the medicament's price and the
        // reduction change.
        billingValues[int(BillingValue::VatServices)] = QStringLiteral("8.100");
        billingValues[int(BillingValue::VatMedicaments)] = QStringLiteral("2.600");
        QVERIFY(f.exec(QStringLiteral("UPDATE tpw_kvg_vesk SET wert = '0.95';")));
        QVERIFY(f.exec(QStringLiteral(
            "UPDATE tarife_vesk SET sfr = '60.00', text = 'Neu benannt' WHERE nr = 'T1';")));
        {
            PSQLiteDatabase tariffs(programFolder() + QStringLiteral("tariffs/tariffs.db"));
            QVERIFY(tariffs.open());
            tariffs.exec(QStringLiteral("UPDATE MEDIKAMENTE SET PREIS = '3.00' WHERE PHARMACODE = "
                                        "'2321636' OR SM_NR = '2321636';"));
            QVERIFY(tariffs.lastError().isEmpty());
            tariffs.close();
        }
        reductionFactorSwitch = true;
        const QList<QStringList> before = f.rows(storedSql);
        const auto archived = [&f](const QString &number) {
            return billedOf(f.rows(QStringLiteral("SELECT pos_nr,total,mwst FROM r_rechpos_1_vesk "
                                                  "WHERE r_nr = '")
                                   + number + QStringLiteral("';")),
                            0, 1, 2);
        };
        const auto open = [&f] {
            return billedOf(f.rows(QStringLiteral("SELECT pos_nr,total,mwst FROM rechpos_1_vesk;")),
                            0, 1, 2);
        };

        if (path == QLatin1String("reminder")) {
            // The reminder bills what the invoice billed, with the texts it carried.
            const InvoiceWriteRequest reminder
                = Reminders::buildRequest(f.db(), QStringLiteral("1"), 1, QStringLiteral("D"));
            QList<QStringList> positions;
            QStringList ownTexts;
            for (const ServicePosition &p : reminder.positions) {
                positions << QStringList{p.pos_nr, p.total, p.mwst};
                if (p.pos_nr == QLatin1String("T1"))
                    ownTexts << p.pos_text;
            }
            QCOMPARE(billedOf(positions, 0, 1, 2), kStored);
            QCOMPARE(ownTexts, QStringList{QStringLiteral("Eigene Leistung")});
            return;
        }

        if (path == QLatin1String("generator") || path == QLatin1String("undo")
            || path == QLatin1String("case list")) {
            QList<QStringList> cases;
            QVERIFY(OpenCases::load(f.db(), &cases, nullptr));
            QCOMPARE(cases.size(), 1);
            if (path == QLatin1String("case list")) {
                // The case's amount in the generator's list: 93.07.
                QVERIFY2(cases.first().contains(QStringLiteral("93.07")),
                         qPrintable(cases.first().join(QLatin1Char('|'))));
                return;
            }
            GeneratorSettings settings = GeneratorSettings::read();
            settings.writer.esrParticipant = QStringLiteral("010012341");
            settings.writer.slipType = QStringLiteral("04");
            settings.writer.customerIdentification = QStringLiteral("123456");
            const GeneratorRun::Result run = GeneratorRun::run(
                f.db(), {GeneratorCaseStore::loaded(f.db(), cases.first())}, settings, {});
            QCOMPARE(run.created.size(), 1);
            const QString number = QString::number(run.created.first());
            QCOMPARE(archived(number), kStored);
            QCOMPARE(f.amountDisagreement(number), QString());
            if (path == QLatin1String("undo")) {
                const InvoiceUndo::Result undone = InvoiceUndo::undo(f.db(), run.created);
                QVERIFY2(undone.ok, qPrintable(undone.error + undone.detail));
                // The open services are back exactly as they were, texts and values.
                const QString values = QStringLiteral(
                    "SELECT pos_nr,pos_text,preis,tpal,tptl,tpw,tpw_tl,total,mwst FROM rechpos_1_vesk "
                    "ORDER BY pos_nr,total;");
                QCOMPARE(open(), kStored);
                QCOMPARE(f.rows(values).value(0).value(1), QStringLiteral("Konsultation"));
                QCOMPARE(f.rows(values).value(3).value(1), QStringLiteral("Eigene Leistung"));
            }
            return;
        }

        if (reissuePath) {
            QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET storno = '1' WHERE nr = 1;")));
            QApplication::clipboard()->setText(BilledServicesClip::text(f.db(), QStringLiteral("1")));
        }
        LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
        QVERIFY(showServiceWindow(w));
        // Opening writes nothing, and the window shows what is stored.
        QCOMPARE(f.rows(storedSql), before);
        if (!changePath && !reissuePath)
            QCOMPARE(gridBilled(w), kStored);

        if (reissuePath) {
            w.addLEfromClipboard();
            QCOMPARE(gridBilled(w), kStored);
            QCOMPARE(open(), kStored);
            setValidator(false);
            w.billDef();
            const QString number = f.value(QStringLiteral("SELECT MAX(nr) FROM r_vesk;"));
            QCOMPARE(number, QStringLiteral("2"));
            QCOMPARE(archived(number), kStored);
            QCOMPARE(f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = 2;")),
                     QStringLiteral("93.05"));
            QCOMPARE(f.amountDisagreement(number), QString());
            return;
        }

        if (path == QLatin1String("run, validator on") || path == QLatin1String("run, validator off")) {
            setValidator(path == QLatin1String("run, validator on"));
            w.billDef();
            const QString number = f.value(QStringLiteral("SELECT MAX(nr) FROM r_vesk;"));
            QVERIFY(!number.isEmpty());
            QCOMPARE(archived(number), kStored);
            QCOMPARE(f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = ?;"), {number}),
                     QStringLiteral("93.05"));
            // The document, the slip's coding line and the XML 4.0 request bill the same.
            QCOMPARE(f.amountDisagreement(number), QString());
        } else if (path == QLatin1String("cancelled run")) {
            // The services span two years: the run asks, and is stopped.
            setValidator(true);
            m_answer = 1;
            w.billDef();
            QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_vesk;")), QStringLiteral("0"));
            QCOMPARE(gridBilled(w), kStored);
            // The next save stores the grid: still the stored values.
            w.gridWidget()->setCellText(0, ServiceColumn::SaveMark, QString());
            w.saveAllRows();
            QCOMPARE(open(), kStored);
        } else if (changePath) {
            w.billDefChange(QStringLiteral("1"));
            QVERIFY(w.isChangeMode());
            QCOMPARE(gridBilled(w), kStored);
            if (path == QLatin1String("Alte Rechnung neu erstellen")) {
                setValidator(false);
                // Made anew, the invoice's changes are stored: leaving the change asks nothing.
                QStringList asked;
                ListBoxes::setAsker([&asked](const ListBoxes::Box &b) {
                    asked << b.text;
                    return 0;
                });
                w.billDef();
                ListBoxes::setAsker([this](const ListBoxes::Box &) { return m_answer; });
                QVERIFY(!w.isChangeMode());
                for (const QString &question : qAsConst(asked))
                    QVERIFY2(!question.contains(QStringLiteral("noch nicht übernommen")), qPrintable(question));
                QCOMPARE(archived(QStringLiteral("1")), kStored);
                QCOMPARE(f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = '1';")),
                         QStringLiteral("93.05"));
                QCOMPARE(f.amountDisagreement(QStringLiteral("1")), QString());
            }
        } else if (path == QString::fromUtf8("Daten ändern")) {
            // Confirmed without a change: nothing priced again, nothing else stored.
            w.gridWidget()->selectRow(1);
            DialogDriver driver({fillAndOk({})});
            w.change();
            QCOMPARE(driver.pending(), 0);
            QCOMPARE(gridBilled(w), kStored);
            QCOMPARE(open(), kStored);
        }
    }

    // Every run over billed rows in the programs keeps both supplement rules: a supplement
    // position is refused without its reference, and a selection never splits a supplement from
    // its main services.
    void everyRunKeepsTheSupplementRules()
    {
        QStringList gaps;
        int files = 0;
        for (const QString &top : {QStringLiteral("vesk"), QStringLiteral("vesk_transfer"),
                                   QStringLiteral("vesk_validator"), QStringLiteral("vesk_card"),
                                   QStringLiteral("vesk_print"), QStringLiteral("platform")}) {
            QDirIterator it(TestSupport::sourceDir() + QLatin1Char('/') + top, {QStringLiteral("*.cpp")},
                            QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                ++files;
                gaps << runRuleGaps(path.mid(TestSupport::sourceDir().size() + 1), QString::fromUtf8(file.readAll()));
            }
        }
        QVERIFY(files > 100);
        QVERIFY2(gaps.isEmpty(), qPrintable(gaps.join(QLatin1Char('\n'))));
    }

    // The scan finds a run or a selection that leaves a rule out, and not one that keeps it.
    void runRuleScanFindsGaps_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("gaps");
        QTest::newRow("run without reference rule") << "const QString t = unbilledRowsText(rows);" << 1;
        QTest::newRow("main rule only") << "for (auto &r : supplementsWithoutMain (rows)) f(r);" << 1;
        QTest::newRow("run with both") << "unbilledRowsText(rows);\nsupplementsWithoutReferenceText(positions);" << 0;
        QTest::newRow("run with the group check")
            << "unbilledRowsText(rows);\nServiceGroups::runCheck(rows, elsewhere, law, on);" << 0;
        QTest::newRow("rule only in a comment")
            << "unbilledRowsText(rows); // supplementsWithoutReferenceText(positions)" << 1;
        QTest::newRow("selection unchecked") << "InvoiceGrid::applySelection(rows, marked, m, a, b, n, c, p);" << 1;
        QTest::newRow("selection checked")
            << "InvoiceGrid::applySelection(rows, marked, m, a, b, n, c, p);\nselectionRefusal(rows, marked, c, law);"
            << 0;
        QTest::newRow("named in a comment") << "/* unbilledRowsText(rows) */ f();" << 0;
    }
    void runRuleScanFindsGaps()
    {
        QFETCH(QString, code);
        QFETCH(int, gaps);
        QCOMPARE(runRuleGaps(QStringLiteral("vesk/x.cpp"), code).size(), gaps);
    }

    // 00.0020 is a supplement position of 00.0010: billed without it on its day (deleted, or
    // never entered), the window's run, with the rule check on or off, and the generator refuse
    // and name it, and every service stays open. With its reference it is billed.
    void aSupplementWithoutItsReferenceIsRefusedByName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reference"); // the date of the stored 00.0010, "" for none
        for (const char *path : {"run, check off", "run, check on", "generator"}) {
            QTest::newRow(QByteArray(QByteArray(path) + ", reference deleted").constData())
                << QString::fromLatin1(path) << QString();
            QTest::newRow(QByteArray(QByteArray(path) + ", reference on another day").constData())
                << QString::fromLatin1(path) << QStringLiteral("20240111");
            QTest::newRow(QByteArray(QByteArray(path) + ", reference billed").constData())
                << QString::fromLatin1(path) << QStringLiteral("20240110");
        }
    }
    void aSupplementWithoutItsReferenceIsRefusedByName()
    {
        QFETCH(QString, path);
        QFETCH(QString, reference);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(SampleFolder::copyTariffsInto(f.folder()));
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        QString rows = QStringLiteral("(2,1,1,'20240110','1','00.0020','Konsultation, weitere 5 Min.','','10.42',"
                                      "'8.19','0.89','0.89','17.84','TarM',1,'1','1','7.700','')");
        if (!reference.isEmpty()) {
            rows += QStringLiteral(",(1,1,1,'") + reference
                    + QStringLiteral("','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','17.84','TarM',"
                                     "1,'1','1','7.700','')");
        }
        QVERIFY(f.exec(QLatin1String(kInsert) + rows + QLatin1Char(';')));
        const int open = reference.isEmpty() ? 1 : 2;
        const bool billed = reference == QLatin1String("20240110");
        currentPatientNr = currentCaseNr = QStringLiteral("1");
        QString said;
        if (path.startsWith(QLatin1String("run"))) {
            ListBoxes::setAsker([&said](const ListBoxes::Box &b) {
                said += b.text;
                return 0;
            });
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QVERIFY(showServiceWindow(w));
            setValidator(path.endsWith(QLatin1String("on")));
            w.billDef();
            ListBoxes::setAsker({});
        } else {
            const GeneratorRun::Result run = runGenerator(f);
            QCOMPARE(run.outcomes.size(), 1);
            QCOMPARE(run.outcomes.first().ok, billed);
            said = run.outcomes.first().error;
            QCOMPARE(run.created.size(), billed ? 1 : 0);
        }
        if (billed) {
            QVERIFY2(!said.contains(QStringLiteral("Bezugsleistung")), qPrintable(said));
            QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_rechpos_1_vesk;")), QStringLiteral("2"));
            return;
        }
        QVERIFY2(said.contains(QStringLiteral("ohne ihre Bezugsleistung am selben Tag verrechnet: 00.0020 vom "
                                              "10.01.2024 (ohne 00.0010)")),
                 qPrintable(said));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_vesk;")), QStringLiteral("0"));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_rechpos_1_vesk;")), QStringLiteral("0"));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk;")), QString::number(open));
    }

    // A row that cannot be billed (no list, or no amount and nothing prices it) is never archived
    // with an invoice it is not billed on: the window's run and the generator refuse and name it,
    // and every service stays open.
    void aRowThatDoesNotBillIsRefusedByName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("named");
        const QString noList = QStringLiteral(
            "(2,1,1,'20240110','1','','Pauschale alt','25.00','','','1','','25.00','',1,'','','','')");
        const QString noTotal = QStringLiteral(
            "(2,1,1,'20240110','1','T9','Gelöschter Tarif','','','','','','','Talt',1,'','','','')");
        for (const char *path : {"run", "generator"}) {
            QTest::newRow(QByteArray(QByteArray(path) + ", no list").constData())
                << QString::fromLatin1(path) << noList << QStringLiteral("\"Pauschale alt\" vom 10.01.2024");
            QTest::newRow(QByteArray(QByteArray(path) + ", no amount").constData())
                << QString::fromLatin1(path) << noTotal << QStringLiteral("T9 vom 10.01.2024");
        }
    }

    void aRowThatDoesNotBillIsRefusedByName()
    {
        QFETCH(QString, path);
        QFETCH(QString, row);
        QFETCH(QString, named);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(SampleFolder::copyTariffsInto(f.folder()));
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        QVERIFY(f.exec(QLatin1String(kInsert)
                       + QStringLiteral("(1,1,1,'20240110','1','00.0010','Konsultation','','10.42','8.19',"
                                        "'0.89','0.89','17.84','TarM',1,'1','1','7.700',''),")
                       + row + QLatin1Char(';')));
        currentPatientNr = currentCaseNr = QStringLiteral("1");
        QString said;
        if (path == QLatin1String("run")) {
            ListBoxes::setAsker([&said](const ListBoxes::Box &b) {
                said += b.text;
                return 0;
            });
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QVERIFY(showServiceWindow(w));
            setValidator(false);
            w.billDef();
        } else {
            const GeneratorRun::Result run = runGenerator(f);
            QCOMPARE(run.outcomes.size(), 1);
            QVERIFY(!run.outcomes.first().ok);
            said = run.outcomes.first().error;
            QVERIFY(run.created.isEmpty());
        }
        QVERIFY2(said.contains(named) && said.contains(QStringLiteral("nicht verrechnet")), qPrintable(said));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_vesk;")), QStringLiteral("0"));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_rechpos_1_vesk;")), QStringLiteral("0"));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk;")), QStringLiteral("2"));
    }

    // Services read in from a file are stored without a text or an amount: whichever path prices
    // them (the window on opening, or the generator) finds the text in the case's language, and
    // the invoice carries it.
    void rowsReadInFromAFileBillTheirTexts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        for (const char *path : {"window", "generator"}) {
            QTest::newRow(QByteArray(QByteArray(path) + ", deutsch").constData())
                << QString::fromLatin1(path) << "D" << "Konsultation";
            QTest::newRow(QByteArray(QByteArray(path) + ", français").constData())
                << QString::fromLatin1(path) << "F" << "Consultation";
        }
    }

    void rowsReadInFromAFileBillTheirTexts()
    {
        QFETCH(QString, path);
        QFETCH(QString, language);
        QFETCH(QString, text);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(SampleFolder::copyTariffsInto(f.folder()));
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        QVERIFY(f.exec(QStringLiteral("UPDATE patienten_1_vesk SET sprache = ?;"), {language}));
        QVERIFY(f.exec(QStringLiteral("INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,liste,session,"
                                      "koerper,bezif) VALUES (1,1,1,'20240110','1','00.0010','TarM',1,'','');")));
        currentPatientNr = currentCaseNr = QStringLiteral("1");
        if (path == QLatin1String("window")) {
            ListBoxes::setAsker([](const ListBoxes::Box &) { return 0; });
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QVERIFY(showServiceWindow(w));
            const QString stored = f.value(QStringLiteral("SELECT pos_text FROM rechpos_1_vesk;"));
            QVERIFY2(stored.startsWith(text), qPrintable(stored));
            setValidator(false);
            w.billDef();
        } else {
            const GeneratorRun::Result run = runGenerator(f);
            QCOMPARE(run.created.size(), 1);
        }
        const QString billed = f.value(QStringLiteral("SELECT pos_text FROM r_rechpos_1_vesk;"));
        QVERIFY2(billed.startsWith(text), qPrintable(billed));
    }

    // The many-patient entry stores its services without an amount; with the reduction on, the
    // consultation's supplement is billed at its reduced factor (once), not at nothing, and no
    // service is closed unbilled: 10.42 x 0.93 x 0.89 = 8.62 + 8.19 x 0.89 = 7.29, + 7.7 % = 17.14.
    void manyEntrySupplementIsBilled()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        const QString folder = f.folder();
        QVERIFY(SampleFolder::copyTariffsInto(folder));
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        reductionFactorSwitch = true;
        QList<ManyEntry::EntryRow> rows;
        for (const char *position : {"00.0010", "00.0020"}) {
            rows << manyEntryLine(rows.size() + 1, QStringLiteral("20240110"), QString::fromLatin1(position),
                                  QStringLiteral("1"));
        }
        QVERIFY(ManyEntry::saveRows(*f.db(), folder, rows).committed);
        const GeneratorRun::Result run = runGenerator(f);
        QCOMPARE(run.created.size(), 1);
        const QString number = QString::number(run.created.first());
        QCOMPARE(billedOf(f.rows(QStringLiteral("SELECT pos_nr,total,is_al FROM r_rechpos_1_vesk;")), 0, 1, 2),
                 QStringList({"00.0010=17.14@0.93", "00.0020=17.14@0.93"}));
        QCOMPARE(f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = ?;"), {number}),
                 QStringLiteral("34.30"));
        QCOMPARE(f.amountDisagreement(number), QString());
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk;")), QStringLiteral("0"));
    }

    // "Daten ändern" on a row no catalogue prices (a day-clinic flat rate, a medicament the list
    // no longer holds): a new count is billed at the row's own amount per unit and its own VAT
    // rate; a corrected date keeps its amount. Never today's VAT, never the old total for two.
    // A day bills one flat rate at most: its count of 2 is refused, the row stays as it was.
    void changedRowNoCataloguePricesKeepsItsUnitPrice_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("billed");
        const QString dayClinic = QStringLiteral(
            "(1,1,1,'20240111','1','Ganztags (+)','Tagespauschale','95.00','','','1','','95.00','Talt',1,'','',"
            "'0.000','')");
        const QString medicament = QStringLiteral(
            "(1,1,1,'20240110','1','9999999','Eigenes Mittel','12.30','','','1.00','','12.60','Medi',1,'','',"
            "'2.500','')");
        QTest::newRow("day clinic, date") << dayClinic << "Datum" << "12.01.2024" << "Ganztags (+)=95.00@0.000";
        QTest::newRow("day clinic, count") << dayClinic << "Anzahl" << "2" << "Ganztags (+)=95.00@0.000";
        QTest::newRow("medicament gone, count") << medicament << "Anzahl" << "2" << "9999999=25.20@2.500";
    }

    void changedRowNoCataloguePricesKeepsItsUnitPrice()
    {
        QFETCH(QString, row);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, billed);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(SampleFolder::copyTariffsInto(f.folder()));
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        QVERIFY(f.exec(QLatin1String(kInsert) + row + QLatin1Char(';')));
        billingValues[int(BillingValue::VatServices)] = QStringLiteral("8.100");
        currentPatientNr = currentCaseNr = QStringLiteral("1");
        LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
        QVERIFY(showServiceWindow(w));
        w.gridWidget()->selectRow(0);
        DialogDriver driver({fillAndOk({{field, value}})});
        w.change();
        QCOMPARE(driver.pending(), 0);
        QCOMPARE(billedOf(f.rows(QStringLiteral("SELECT pos_nr,total,mwst FROM rechpos_1_vesk;")), 0, 1, 2),
                 QStringList{billed});
    }

    // A row added from a catalogue tree is priced as the same service typed into the grid: the
    // window's case, the provider's reduction and the price valid at the service's date.
    void treeRowPricedAsTyped_data()
    {
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QStringList>("item");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("billed");
        // Reduced AL factor 0.93: 17.14 at 7.7 %, not 17.84 at the full factor.
        QTest::newRow("TARMED, reduction on")
            << "tarmedGrTree" << QStringList{"00.0010", "Konsultation"} << "10.01.2024" << "00.0010"
            << "00.0010=17.14@0.93";
        // The tree shows today's price 3.75; on 15.12.2022 it was 3.90 (+ 2.5 % = 4.00).
        QTest::newRow("medicament, an earlier date")
            << "mediTree"
            << QStringList{"Dafalgan Tabl 500 mg 16 Stk", "Paracetamol", "3.75", "47505012", "", "", "", "2180791"}
            << "15.12.2022" << "47505012" << "47505012=4.00@";
    }

    void treeRowPricedAsTyped()
    {
        QFETCH(QString, tree);
        QFETCH(QStringList, item);
        QFETCH(QString, date);
        QFETCH(QString, typed);
        QFETCH(QString, billed);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(SampleFolder::copyTariffsInto(f.folder()));
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        reductionFactorSwitch = true;
        currentPatientNr = currentCaseNr = QStringLiteral("1");
        LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
        QVERIFY(showServiceWindow(w, true));
        auto *catalogue = w.findChild<PDataTree *>(tree);
        QVERIFY(catalogue);
        auto *line = new QTreeWidgetItem(catalogue, item);
        line->setIcon(0, PDataTree::positionPixmap());
        {
            DialogDriver driver({fillAndOk({{"Datum", date}, {"Anzahl", "1"}})});
            if (tree == QLatin1String("mediTree"))
                w.moveMedi(line);
            else
                w.moveTarmed(line);
            QTRY_COMPARE(driver.pending(), 0);
        }
        using namespace ServiceWindowTyping;
        w.editNew();
        QVERIFY(type(w, date) && tab(w) && type(w, QStringLiteral("1")) && tab(w) && type(w, typed) && tab(w));
        QTest::keyClick(w.cellEditor(), Qt::Key_Down);
        const QList<QStringList> rows = w.gridRows();
        QVERIFY(rows.size() >= 2);
        const auto shown = [](const QStringList &r) -> QString {
            return r.value(ServiceColumn::Number) + QLatin1Char('=') + r.value(ServiceColumn::Total)
                   + QLatin1Char('@') + (r.value(ServiceColumn::List) == QLatin1String("TarM") ? r.value(29) : QString());
        };
        QCOMPARE(shown(rows.at(0)), billed);
        QCOMPARE(shown(rows.at(1)), billed);
        for (int c : {int(ServiceColumn::Price), int(ServiceColumn::TpAl), int(ServiceColumn::TpwAl),
                      int(ServiceColumn::Vat), 29, 31})
            QCOMPARE(rows.at(0).value(c), rows.at(1).value(c));
    }

    // A service stored without an amount (many-patient entry, import) is priced at the VAT rate in
    // force at its date: services of December 2023 entered after the practice set 8.1 % bill
    // 7.7 %, one of January 2024 8.1 %.
    void aNewRowTakesTheVatRateOfItsDate()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(SampleFolder::copyTariffsInto(f.folder()));
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        QVERIFY(f.exec(QStringLiteral(
            "INSERT INTO tarife_vesk (nr,text,sfr) VALUES ('T1','Eigene Leistung','60.00');")));
        QVERIFY(f.exec(QStringLiteral(
            "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,liste,session,koerper,bezif,"
            "pos_text,pos_text2) VALUES "
            "(1,1,1,'20231220','1','00.0010','TarM','1','','','',''),"
            "(2,1,1,'20231220','1','T1','Talt','1','','','',''),"
            "(3,1,1,'20240110','1','00.0010','TarM','1','','','','');")));
        billingValues[int(BillingValue::VatServices)] = QStringLiteral("8.100");
        currentPatientNr = currentCaseNr = QStringLiteral("1");
        LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
        QVERIFY(showServiceWindow(w));
        QCOMPARE(gridBilled(w), QStringList({"00.0010=17.84@7.700", "00.0010=17.90@8.100", "T1=64.62@7.700"}));
    }

    // A correction of a stored row bills the price valid at the service's date. Own tariffs, own
    // medicaments, the own tax-point value and the reduction keep no dated history: the row's own
    // unit price is that price, so a corrected count keeps it (T1 stored at 50.00 in 2023, its
    // price 60.00 since); a count typed and taken back gives the old total back. A change of a
    // main service prices its "+ %" supplement in the same change, and one left without its main
    // is refused by name by the run. A supplement carrying the reduced factor bills it.
    void aCorrectionBillsThePriceOfTheServiceDate_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("billed");
        QTest::addColumn<QString>("refused");
        const QString ownTariff = QStringLiteral(
            "(1,1,1,'20231220','1','T1','Eigene Leistung','50.00','','','1.00','','53.85','Talt',1,'','','7.700','')");
        const QString ownPoints = QStringLiteral(
            "(1,1,1,'20231220','1','T2','Punkte','','10','','0.80','','8.62','Talt',1,'','','7.700','')");
        const QString ownMedicament = QStringLiteral(
            "(1,1,1,'20231220','1','9900001','Eigene Salbe','10.00','','','1.00','','10.25','Medi',1,'','','2.500','')");
        const QString reduced = QStringLiteral(
            "(1,1,1,'20240110','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','17.20','TarM',1,'0.93','1',"
            "'8.100','')");
        // 00.0010 twice with its supplement: 50 % of AL 20.84, 20 % of TL 16.38.
        const QString session = QStringLiteral(
            "(1,1,1,'20241220','2','00.0010','Konsultation','','10.42','8.19','0.89','0.89','35.81','TarM',1,'1','1',"
            "'8.100',''),"
            "(2,1,1,'20241220','1','00.9999','+ 50 % Zuschlag','','10.42','3.28','0.89','0.89','13.18','TarM',1,'1','1',"
            "'8.100','')");
        const QString sessionAndNextDay = session + QStringLiteral(
            ",(3,1,1,'20241221','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','17.90','TarM',1,'1','1',"
            "'8.100','')");
        const QString reducedMain = QStringLiteral(
            "(1,1,1,'20241220','2','00.0010','Konsultation','','10.42','8.19','0.89','0.89','34.41','TarM',1,'0.93','1',"
            "'8.100','')");
        QTest::newRow("own tariff, count typed") << ownTariff << "type 2" << QStringList{"T1=107.70@7.700"} << "";
        QTest::newRow("own tariff, count typed and taken back")
            << ownTariff << "type 2, type 1" << QStringList{"T1=53.85@7.700"} << "";
        QTest::newRow("own tariff, Daten ändern") << ownTariff << "Daten ändern 2" << QStringList{"T1=107.70@7.700"} << "";
        QTest::newRow("own tariff, Rech. ändern")
            << ownTariff << "Rech. ändern 2" << QStringList{"T1=107.70@7.700"} << "";
        // Under change the grid holds the invoice's rows under keys it numbers anew: an edited row
        // is compared with the invoice's row, never with an open service of the case that had the
        // same key before. "Rech. ändern: <steps>", the open rows recorded after the invoice.
        QTest::newRow("own tariff, Rech. ändern, an open service")
            << ownTariff << "Rech. ändern: open 00.0010; count 2" << QStringList{"T1=107.70@7.700"} << "";
        QTest::newRow("own tariff, Rech. ändern, count typed back, an open service")
            << ownTariff << "Rech. ändern: open 00.0010; count 2; count 1" << QStringList{"T1=53.85@7.700"} << "";
        QTest::newRow("own tariff, Rech. ändern, date typed back")
            << ownTariff << "Rech. ändern: date 21.12.2023; date 20.12.2023" << QStringList{"T1=53.85@7.700"} << "";
        QTest::newRow("own tariff, Rech. ändern, date typed back, an open service")
            << ownTariff << "Rech. ändern: open 00.0010; date 21.12.2023; date 20.12.2023"
            << QStringList{"T1=53.85@7.700"} << "";
        QTest::newRow("own tariff no longer listed, Rech. ändern, an open service")
            << ownTariff << "Rech. ändern: open 00.0010; T1 gone; count 2" << QStringList{"T1=107.70@7.700"} << "";
        QTest::newRow("own tariff no longer listed, Rech. ändern, Daten ändern")
            << ownTariff << "Rech. ändern: open 00.0010; T1 gone; Daten ändern 2" << QStringList{"T1=107.70@7.700"}
            << "";
        QTest::newRow("reduced row, Rech. ändern, an open medicament")
            << reduced << "Rech. ändern: open 9900001; count 2" << QStringList{"00.0010=34.41@8.100"} << "";
        // 00.0010 once with its supplement: AL 50 % of 10.42 = 5.21, TL 20 % of 8.19 = 1.64, 6.59.
        const QString sessionOnce = QStringLiteral(
            "(1,1,1,'20241220','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','17.90','TarM',1,'1','1',"
            "'8.100',''),"
            "(2,1,1,'20241220','1','00.9999','+ 50 % Zuschlag','','5.21','1.64','0.89','0.89','6.59','TarM',1,'1','1',"
            "'8.100','')");
        // The same supplement typed a second time shares the day's 6.59, then taken off again: the
        // one left bills the whole day's percentage.
        QTest::newRow("supplement typed twice, the second taken off")
            << sessionOnce << "Rech. ändern: add 00.9999 20.12.2024; off 00.9999"
            << QStringList{"00.0010=17.90@8.100", "00.9999=6.59@8.100"} << "";
        // Two equal supplements share the day's 6.59 to the Rappen, one of them the remainder.
        QTest::newRow("supplement typed twice")
            << sessionOnce << "Rech. ändern: add 00.9999 20.12.2024"
            << QStringList{"00.0010=17.90@8.100", "00.9999=3.29@8.100", "00.9999=3.30@8.100"} << "";
        QTest::newRow("supplement typed three times")
            << sessionOnce << "Rech. ändern: add 00.9999 20.12.2024; add 00.9999 20.12.2024"
            << QStringList{"00.0010=17.90@8.100", "00.9999=2.19@8.100", "00.9999=2.19@8.100", "00.9999=2.21@8.100"}
            << "";
        QTest::newRow("reduced row, Rech. ändern, date typed back")
            << reduced << "Rech. ändern: date 11.01.2024; date 10.01.2024" << QStringList{"00.0010=17.20@8.100"}
            << "";
        QTest::newRow("own tariff by points, own tax-point value raised")
            << ownPoints << "type 2" << QStringList{"T2=17.23@7.700"} << "";
        QTest::newRow("own medicament, price raised")
            << ownMedicament << "type 2" << QStringList{"9900001=20.50@2.500"} << "";
        QTest::newRow("reduced row, reduction switched off")
            << reduced << "type 2" << QStringList{"00.0010=34.41@8.100"} << "";
        // Main 1 x: AL 10.42 x 50 % = 5.21, TL 8.19 x 20 % = 1.64; 4.64 + 1.46 = 6.10 + 8.1 %.
        QTest::newRow("supplement, main count corrected")
            << session << "type 1" << QStringList{"00.0010=17.90@8.100", "00.9999=6.59@8.100"} << "";
        QTest::newRow("supplement, main moved")
            << session << "Daten ändern 21.12.2024" << QStringList{"00.0010=35.81@8.100", "00.9999=0.00@8.100"}
            << "00.9999 vom 20.12.2024";
        // A main service goes off the invoice only with the day's supplement: the take-off is
        // refused by name and the invoice made anew as it was.
        QTest::newRow("supplement, main taken off the invoice")
            << sessionAndNextDay << "Rech. ändern, main off"
            << QStringList{"00.0010=17.90@8.100", "00.0010=35.81@8.100", "00.9999=13.18@8.100"} << "";
        // From the catalogue tree for 02.11.: priced from the main service of its date, past the
        // row of 03.11. listed between them; for a date without a main service it is refused.
        const QString twoDays = QStringLiteral(
            "(1,1,1,'20241102','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','17.90','TarM',1,'1','1',"
            "'8.100',''),"
            "(2,1,1,'20241103','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','17.90','TarM',1,'1','1',"
            "'8.100','')");
        QTest::newRow("supplement from the tree, a row of another date between")
            << twoDays << "tree 02.11.2024"
            << QStringList{"00.0010=17.90@8.100", "00.0010=17.90@8.100", "00.9999=6.59@8.100"} << "";
        QTest::newRow("supplement from the tree, no main service on its date")
            << twoDays << "tree 04.11.2024" << QStringList{"00.0010=17.90@8.100", "00.0010=17.90@8.100"}
            << "Der Zuschlag '00.9999' bezieht sich auf keine Tarmed-Leistung dieses Falls vom 04.11.2024";
        // The supplement recorded after both main services of its date, 00.0010 and 39.0010: AL 50 %
        // of (10.42 + 6.25) = 8.34, TL 20 % of (8.19 + 78.43) = 17.32; 7.42 + 15.41 + 8.1 % = 24.68.
        // The grid sorts it between them (and stores them in its order); it still counts both,
        // wherever they stand.
        const QString twoMains = QStringLiteral(
            "(1,1,1,'20241220','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','17.90','TarM',1,'1','1',"
            "'8.100',''),"
            "(2,1,1,'20241220','1','39.0010','Röntgen','','6.25','78.43','0.89','0.89','81.47','TarM',1,'1','1',"
            "'8.100',''),"
            "(3,1,1,'20241220','1','00.9999','+ 50 % Zuschlag','','8.34','17.32','0.89','0.89','24.68','TarM',1,'1',"
            "'1','8.100','')");
        // 00.0010 x 2: AL 50 % of (20.84 + 6.25) = 13.55, TL 20 % of (16.38 + 78.43) = 18.96;
        // 12.06 + 16.87 + 8.1 % = 31.27.
        QTest::newRow("supplement listed between its mains, main corrected")
            << twoMains << "00.0010 count 2"
            << QStringList{"00.0010=35.81@8.100", "00.9999=31.27@8.100", "39.0010=81.47@8.100"} << "";
        // 00.0030 (AL 5.21, TL 4.10) added that day: AL 50 % of 21.88 = 10.94, TL 20 % of 90.72 =
        // 18.14; 9.74 + 16.14 + 8.1 % = 27.98.
        QTest::newRow("supplement listed between its mains, a main added that day")
            << twoMains << "add 00.0030 20.12.2024"
            << QStringList{"00.0010=17.90@8.100", "00.0030=8.96@8.100", "00.9999=27.98@8.100",
                           "39.0010=81.47@8.100"}
            << "";
        // 00.0030 of 19.12. (AL 5.21, TL 4.10: 8.96) moved to the day of the supplement and on:
        // there it raised the supplement to 50 % of 15.63 = 7.82 and 20 % of 12.29 = 2.46 (9.89);
        // moved away again, the supplement is priced back to 6.59, whichever day the row ends on.
        const QString sessionAndDayBefore = sessionOnce + QStringLiteral(
            ",(3,1,1,'20241219','1','00.0030','Konsultation, jede weiteren 5 Min.','','5.21','4.10','0.89','0.89',"
            "'8.96','TarM',1,'1','1','8.100','')");
        QTest::newRow("a main moved to the supplement's day and back")
            << sessionAndDayBefore << "00.0030 date 20.12.2024, 00.0030 date 19.12.2024"
            << QStringList{"00.0010=17.90@8.100", "00.0030=8.96@8.100", "00.9999=6.59@8.100"} << "";
        QTest::newRow("a main moved through the supplement's day")
            << sessionAndDayBefore << "00.0030 date 20.12.2024, 00.0030 date 18.12.2024"
            << QStringList{"00.0010=17.90@8.100", "00.0030=8.96@8.100", "00.9999=6.59@8.100"} << "";
        QTest::newRow("supplement moved to a day without its main")
            << session << "00.9999 date 21.12.2024"
            << QStringList{"00.0010=35.81@8.100", "00.9999=0.00@8.100"} << "00.9999 vom 21.12.2024";
        QTest::newRow("own tariff, date typed and typed back")
            << ownTariff << "T1 date 21.12.2023, T1 date 20.12.2023" << QStringList{"T1=53.85@7.700"} << "";
        // The reduced AL factor 0.93 the supplement writes is the factor it bills: 10.42 x 0.89 x
        // 0.93 = 8.62 + 3.28 x 0.89 = 2.92, 11.54 + 8.1 % = 12.47.
        QTest::newRow("supplement with the reduction")
            << reducedMain << "type supplement" << QStringList{"00.0010=34.41@8.100", "00.9999=12.47@8.100"} << "";
    }

    void aCorrectionBillsThePriceOfTheServiceDate()
    {
        QFETCH(QString, rows);
        QFETCH(QString, change);
        QFETCH(QStringList, billed);
        QFETCH(QString, refused);
        BillingFixture f;
        QVERIFY(f.isValid());
        const QString folder = f.folder();
        QVERIFY(prepareSupplementCatalogue(f));
        QVERIFY(f.exec(QStringLiteral("INSERT INTO tarife_vesk (nr,text,sfr) VALUES ('T1','Eigene Leistung','50.00');")));
        QVERIFY(f.exec(QStringLiteral("INSERT INTO tarife_vesk (nr,text,tp) VALUES ('T2','Punkte','10');")));
        {
            PSQLiteDatabase tariffs(folder + QStringLiteral("tariffs/tariffs.db"));
            QVERIFY(tariffs.open());
            tariffs.exec(QStringLiteral("INSERT INTO MEDIKAMENTE (BEZ_D,PREIS,PHARMACODE,GRUPPE,DAT_VON,DAT_BIS) "
                                        "VALUES ('Eigene Salbe','10.00','9900001','Eigene',20200101,99991231);"));
            QVERIFY(tariffs.lastError().isEmpty());
            tariffs.close();
        }
        QVERIFY(f.exec(QLatin1String(kInsert) + rows + QLatin1Char(';')));
        billingValues[int(BillingValue::VatServices)] = QStringLiteral("8.100");
        reductionFactorSwitch = change == QLatin1String("type supplement");
        currentPatientNr = currentCaseNr = QStringLiteral("1");
        const bool changeMode = change.startsWith(QStringLiteral("Rech. ändern"));
        // "Rech. ändern: <step>; <step>": the steps after the colon, typed in the invoice's row.
        QStringList changeSteps;
        if (change.startsWith(QStringLiteral("Rech. ändern: ")))
            changeSteps = change.mid(14).split(QStringLiteral("; "));
        if (changeMode) {
            const InvoiceMakeResult made = makeInvoice(f.request(QStringLiteral("1"), f.gridRows()));
            QVERIFY2(made.ok, qPrintable(made.error + QLatin1Char(' ') + made.detail));
            // Services recorded after the invoice stay open in the case.
            if (changeSteps.contains(QStringLiteral("open 00.0010")))
                QVERIFY(f.exec(QLatin1String(kInsert)
                               + QStringLiteral("(10,1,1,'20231221','1','00.0010','Konsultation','','10.42','8.19',"
                                                "'0.89','0.89','17.90','TarM',1,'1','1','8.100','');")));
            if (changeSteps.contains(QStringLiteral("open 9900001")))
                QVERIFY(f.exec(QLatin1String(kInsert)
                               + QStringLiteral("(10,1,1,'20240111','1','9900001','Eigene Salbe','10.00','','',"
                                                "'1.00','','10.25','Medi',1,'','','2.500','');")));
            if (changeSteps.contains(QStringLiteral("T1 gone")))
                QVERIFY(f.exec(QStringLiteral("DELETE FROM tarife_vesk WHERE nr = 'T1';")));
        }

        // Since then: the own tariff's price, the own tax-point value and the own medicament's
        // price raised, the reduction switched off.
        QVERIFY(f.exec(QStringLiteral("UPDATE tarife_vesk SET sfr = '60.00' WHERE nr = 'T1';")));
        billingValues[int(BillingValue::OwnTariffTaxPoint)] = QStringLiteral("1.000");
        {
            PSQLiteDatabase tariffs(folder + QStringLiteral("tariffs/tariffs.db"));
            QVERIFY(tariffs.open());
            tariffs.exec(QStringLiteral("UPDATE MEDIKAMENTE SET PREIS = '12.00' WHERE PHARMACODE = '9900001';"));
            tariffs.close();
        }

        QString said;
        ListBoxes::setAsker([&said](const ListBoxes::Box &b) {
            said += b.text;
            return 0;
        });
        Messages::setSink([&said](const Messages::Notice &n) { said += n.text; });
        LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
        QVERIFY(showServiceWindow(w, true));
        if (changeMode) {
            w.billDefChange(QStringLiteral("1"));
            QVERIFY(w.isChangeMode());
        }
        using namespace ServiceWindowTyping;
        const auto typeCount = [&w](const QString &count) {
            w.edit(0, ServiceColumn::Quantity, 1, QPoint());
            if (!type(w, count))
                return false;
            QTest::keyClick(w.cellEditor(), Qt::Key_Return);
            return true;
        };
        if (change == QLatin1String("type 2") || change == QLatin1String("type 1")) {
            QVERIFY(typeCount(change.mid(5)));
        } else if (change == QLatin1String("type 2, type 1")) {
            QVERIFY(typeCount(QStringLiteral("2")));
            QVERIFY(typeCount(QStringLiteral("1")));
        } else if (change.startsWith(QStringLiteral("add "))) {
            // A new row typed: "add <position> <date>".
            const QStringList parts = change.split(QLatin1Char(' '));
            w.editNew();
            QVERIFY(type(w, parts.at(2)) && tab(w) && type(w, QStringLiteral("1")) && tab(w) && type(w, parts.at(1))
                    && tab(w));
            QTest::keyClick(w.cellEditor(), Qt::Key_Down);
            w.saveAllRows();
        } else if (changeSteps.isEmpty()
                   && (change.contains(QStringLiteral(" count ")) || change.contains(QStringLiteral(" date ")))) {
            // "<position> count|date <value>", one or more, in the row of that position wherever
            // the grid lists it.
            for (const QString &step : change.split(QStringLiteral(", "))) {
                const QStringList parts = step.split(QLatin1Char(' '));
                int row = -1;
                const QList<QStringList> shown = w.gridRows();
                for (int r = 0; r < shown.size() && row < 0; ++r) {
                    if (shown.at(r).value(ServiceColumn::Number) == parts.at(0))
                        row = r;
                }
                QVERIFY2(row >= 0, qPrintable(step));
                w.edit(row, parts.at(1) == QLatin1String("date") ? ServiceColumn::Date : ServiceColumn::Quantity, 1,
                       QPoint());
                QVERIFY(type(w, parts.at(2)));
                QTest::keyClick(w.cellEditor(), Qt::Key_Return);
            }
            w.saveAllRows();
        } else if (change.startsWith(QStringLiteral("Daten ändern"))) {
            const QString value = change.mid(13);
            w.gridWidget()->selectRow(0);
            DialogDriver driver({fillAndOk({{value.contains(QLatin1Char('.')) ? "Datum" : "Anzahl", value}})});
            w.change();
            QCOMPARE(driver.pending(), 0);
        } else if (!changeSteps.isEmpty()) {
            for (const QString &step : qAsConst(changeSteps)) {
                const QString value = step.section(QLatin1Char(' '), 1);
                if (step.startsWith(QStringLiteral("count "))) {
                    QVERIFY(typeCount(value));
                } else if (step.startsWith(QStringLiteral("date "))) {
                    w.edit(0, ServiceColumn::Date, 1, QPoint());
                    QVERIFY(type(w, value));
                    QTest::keyClick(w.cellEditor(), Qt::Key_Return);
                } else if (step.startsWith(QStringLiteral("add "))) {
                    // A new row typed into the invoice: "add <position> <date>".
                    const QStringList parts = step.split(QLatin1Char(' '));
                    w.editNew();
                    QVERIFY(type(w, parts.at(2)) && tab(w) && type(w, QStringLiteral("1")) && tab(w)
                            && type(w, parts.at(1)) && tab(w));
                    QTest::keyClick(w.cellEditor(), Qt::Key_Down);
                } else if (step.startsWith(QStringLiteral("off "))) {
                    // The last row of that position taken off the invoice.
                    int row = -1;
                    const QList<QStringList> shown = w.gridRows();
                    for (int r = 0; r < shown.size(); ++r) {
                        if (shown.at(r).value(ServiceColumn::Number) == value)
                            row = r;
                    }
                    QVERIFY2(row >= 0, qPrintable(step));
                    w.gridWidget()->clearSelection();
                    w.gridWidget()->selectRow(row);
                    w.posDelete();
                } else if (step.startsWith(QStringLiteral("Daten ändern "))) {
                    w.gridWidget()->selectRow(0);
                    DialogDriver driver({fillAndOk({{"Anzahl", step.mid(13)}})});
                    w.change();
                    QCOMPARE(driver.pending(), 0);
                }
            }
        } else if (change == QStringLiteral("Rech. ändern 2")) {
            QVERIFY(typeCount(QStringLiteral("2")));
        } else if (change == QStringLiteral("Rech. ändern, main off")) {
            w.gridWidget()->clearSelection();
            w.gridWidget()->selectRow(0);
            w.posDelete();
            QCOMPARE(w.gridRows().size(), 3);
            QVERIFY2(said.contains(QStringLiteral("00.0010 vom 20.12.2024 kann nur mit 00.9999 desselben Tages von der "
                                                  "Rechnung genommen werden")),
                     qPrintable(said));
        } else if (change.startsWith(QStringLiteral("tree "))) {
            auto *catalogue = w.findChild<PDataTree *>("tarmedGrTree");
            QVERIFY(catalogue);
            auto *line = new QTreeWidgetItem(catalogue, QStringList{"00.9999", "+ 50 % Zuschlag"});
            line->setIcon(0, PDataTree::positionPixmap());
            // The entry dialog, then the question after the supplement where one comes.
            DialogDriver driver({fillAndOk({{"Datum", change.mid(5)}}), fillAndOk({})});
            w.moveTarmed(line);
            QTRY_VERIFY(driver.pending() <= 1);
        } else if (change == QLatin1String("type supplement")) {
            w.editNew();
            QVERIFY(type(w, QStringLiteral("20.12.2024")) && tab(w) && type(w, QStringLiteral("1")) && tab(w)
                    && type(w, QStringLiteral("00.9999")) && tab(w));
            QTest::keyClick(w.cellEditor(), Qt::Key_Down);
            w.saveAllRows();
            // The numbers it writes give its amount: points x tax-point value x scale factor.
            const QStringList supplement = w.gridRows().value(1);
            QCOMPARE(supplement.value(29), QStringLiteral("0.93"));
            QCOMPARE(supplement.value(ServiceColumn::TpAl), QStringLiteral("10.42"));
            QCOMPARE(supplement.value(ServiceColumn::TpTl), QStringLiteral("3.28"));
        }
        if (changeMode) {
            QCOMPARE(gridBilled(w), billed);
            setValidator(false);
            w.billDef();
            if (refused.isEmpty()) {
                QCOMPARE(billedOf(f.rows(QStringLiteral("SELECT pos_nr,total,mwst FROM r_rechpos_1_vesk "
                                                        "WHERE r_nr = '1';")),
                                  0, 1, 2),
                         billed);
                QCOMPARE(f.amountDisagreement(QStringLiteral("1")), QString());
            }
        } else {
            QCOMPARE(billedOf(f.rows(QStringLiteral("SELECT pos_nr,total,mwst FROM rechpos_1_vesk;")), 0, 1, 2),
                     billed);
            if (!refused.isEmpty() && !change.startsWith(QStringLiteral("tree "))) {
                setValidator(false);
                w.billDef();
            }
        }
        if (change.startsWith(QStringLiteral("tree "))) {
            // Refused by name, never kept at its percentages as tax points.
            QVERIFY2(said.contains(refused), qPrintable(said));
            QCOMPARE(w.gridRows().size(), billed.size());
        } else if (!refused.isEmpty()) {
            // The run names the supplement and makes no invoice of it.
            QVERIFY2(said.contains(refused) && said.contains(QStringLiteral("nicht verrechnet")), qPrintable(said));
            QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_vesk;")), changeMode ? QStringLiteral("1")
                                                                                          : QStringLiteral("0"));
        }
    }

    // A stored service corrected on every path that corrects one (typed into the service window,
    // "Daten ändern", typed into an invoice under "Rech. ändern", the many-patient entry), read back
    // from the database and billed. What has a dated history (the catalogue, a tax-point list the
    // practice keeps, the VAT rate) is priced at the service's date; what has none comes from the
    // row: the value of "Andere Abrechnungswerte" the row was priced at (the practice keeps no
    // list; the value raised or lowered since), an own tariff's price, the reduction of a row an
    // older version stored without factors; a percentage supplement counts once. A date the
    // practice's tax-point list or the catalogue does not cover leaves the row as it was, and the
    // user is told why.
    void aCorrectionTakesFromTheRowWhatHasNoDatedHistory_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("since");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("invoiced");
        QTest::addColumn<QString>("said");
        const QString consultation = QStringLiteral(
            "(1,1,1,'20231220','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','17.84','TarM',1,'1','1',"
            "'7.700','')");
        // Under UVG, from its catalogue: 9.57 + 8.19 at 1.00, + 7.7 %.
        const QString uvgConsultation = QStringLiteral(
            "(1,1,1,'20231220','1','00.0010','Konsultation','','9.57','8.19','1.00','1.00','19.13','TarM',1,'1','1',"
            "'7.700','')");
        // 50 % of AL 10.42, 20 % of TL 8.19 at 0.89: 4.64 + 1.46, + 7.7 %.
        const QString withSupplement = consultation + QStringLiteral(
            ",(2,1,1,'20231220','1','00.9999','+ 50 % Zuschlag','','5.21','1.64','0.89','0.89','6.57','TarM',1,'1',"
            "'1','7.700','')");
        const QString withoutFactors = QStringLiteral(
            "(1,1,1,'20231220','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','17.84','TarM',1,'',''"
            ",'7.700','')");
        const QString ownTariff = QStringLiteral(
            "(1,1,1,'20231220','1','T1','Eigene Leistung','50.00','','','1.00','','53.85','Talt',1,'','','7.700','')");
        const QString lateConsultation = QStringLiteral(
            "(1,1,1,'20261102','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','17.90','TarM',1,'1','1',"
            "'8.100','')");
        const QStringList all = {"typing", "Daten ändern", "Rech. ändern", "many-patient"};
        const QStringList typed = {"typing", "Rech. ändern"};
        const QStringList inTheWindow = {"typing", "Daten ändern", "Rech. ändern"};
        struct Case
        {
            const char *name;
            QString rows;
            const char *since;
            QStringList paths;
            const char *change;
            QStringList stored;
            const char *invoiced;
            const char *said;
        };
        // 2 x 10.42 and 2 x 8.19 at 0.89 (33.13) + 7.7 %: 35.68; at 0.95 it would be 38.08.
        const QList<Case> cases = {
            {"Andere Abrechnungswerte raised, count", consultation, "KVG default 0.950", all, "00.0010 count 2",
             {"20231220 00.0010=35.68"}, "35.70", ""},
            // 2 x 9.57 and 2 x 8.19 at 1.00 (35.52) + 7.7 %: 38.26; at 0.92 it would be 35.20.
            {"Andere Abrechnungswerte lowered, UVG, count", uvgConsultation, "UVG default 0.920", all,
             "00.0010 count 2", {"20231220 00.0010=38.26"}, "38.25", ""},
            {"Andere Abrechnungswerte raised, supplement count", withSupplement, "KVG default 0.950", all,
             "00.9999 count 2", {"20231220 00.0010=17.84", "20231220 00.9999=6.57"}, "24.40", ""},
            {"row without factors, reduction switched on", withoutFactors, "reduction on", all, "00.0010 count 2",
             {"20231220 00.0010=35.68"}, "35.70", ""},
            {"own tariff, reference typed", ownTariff, "own tariff 60.00", typed, "T1 reference 00.0010",
             {"20231220 T1=53.85"}, "53.85", ""},
            {"date the tax-point list does not cover", lateConsultation, "", inTheWindow, "00.0010 date 02.11.2016",
             {"20261102 00.0010=17.90"}, "17.90", "02.11.2016 keinen Wert an"},
            {"date the catalogue does not cover", lateConsultation, "", inTheWindow, "00.0010 date 01.01.1930",
             {"20261102 00.0010=17.90"}, "17.90", "Die Position 00.0010 gibt es im Katalog am 01.01.1930 nicht."},
            {"date the list covers and the catalogue does not", lateConsultation, "KVG list from 1900", inTheWindow,
             "00.0010 date 01.01.2003", {"20261102 00.0010=17.90"}, "17.90",
             "Die Position 00.0010 gibt es im Katalog am 01.01.2003 nicht."},
        };
        for (const Case &c : cases) {
            for (const QString &path : c.paths)
                QTest::addRow("%s, %s", c.name, qPrintable(path))
                    << c.rows << QString::fromUtf8(c.since) << path << QString::fromUtf8(c.change) << c.stored
                    << QString::fromUtf8(c.invoiced) << QString::fromUtf8(c.said);
        }
    }

    void aCorrectionTakesFromTheRowWhatHasNoDatedHistory()
    {
        QFETCH(QString, rows);
        QFETCH(QString, since);
        QFETCH(QString, path);
        QFETCH(QString, change);
        QFETCH(QStringList, stored);
        QFETCH(QString, invoiced);
        QFETCH(QString, said);
        BillingFixture f;
        QVERIFY(f.isValid());
        const QString folder = f.folder();
        QVERIFY(prepareSupplementCatalogue(f));
        QVERIFY(f.exec(QStringLiteral("INSERT INTO tarife_vesk (nr,text,sfr) VALUES ('T1','Eigene Leistung','50.00');")));
        // Stored while the value of "Andere Abrechnungswerte" was 0.89 for KVG and 1.00 for UVG,
        // the practice keeping no list of its own.
        if (since.endsWith(QStringLiteral("default 0.950")))
            QVERIFY(f.exec(QStringLiteral("DELETE FROM tpw_kvg_vesk;")));
        if (since.startsWith(QStringLiteral("UVG"))) {
            QVERIFY(f.exec(QStringLiteral("UPDATE patienten_1_vesk SET zahl_gesetz = '1';")));
            if (f.db()->tableExists(QStringLiteral("tpw_uvg_vesk")))
                QVERIFY(f.exec(QStringLiteral("DELETE FROM tpw_uvg_vesk;")));
        }
        if (since == QLatin1String("KVG list from 1900"))
            QVERIFY(f.exec(QStringLiteral("UPDATE tpw_kvg_vesk SET datum_von = '19000101';")));
        QVERIFY(f.exec(QLatin1String(kInsert) + rows + QLatin1Char(';')));
        currentPatientNr = currentCaseNr = QStringLiteral("1");
        const bool changeMode = path == QString::fromUtf8("Rech. ändern");
        if (changeMode) {
            const InvoiceMakeResult made = makeInvoice(f.request(QStringLiteral("1"), f.gridRows()));
            QVERIFY2(made.ok, qPrintable(made.error + QLatin1Char(' ') + made.detail));
        }
        // Since then:
        if (since == QLatin1String("KVG default 0.950"))
            billingValues[int(BillingValue::TarmedKvgTaxPoint)] = QStringLiteral("0.950");
        if (since == QLatin1String("UVG default 0.920"))
            billingValues[int(BillingValue::TarmedUvgTaxPoint)] = QStringLiteral("0.920");
        if (since == QLatin1String("reduction on"))
            reductionFactorSwitch = true;
        if (since == QLatin1String("own tariff 60.00"))
            QVERIFY(f.exec(QStringLiteral("UPDATE tarife_vesk SET sfr = '60.00' WHERE nr = 'T1';")));

        QString told;
        ListBoxes::setAsker([&told](const ListBoxes::Box &b) {
            told += b.text;
            return 0;
        });
        Messages::setSink([&told](const Messages::Notice &n) { told += n.text; });
        // "<position> count|date|reference <value>"
        const QStringList parts = change.split(QLatin1Char(' '));
        const QString position = parts.at(0);
        const QString field = parts.at(1);
        const QString value = parts.at(2);
        const auto services = [&f](const QString &sql) {
            QStringList shown;
            for (const QStringList &r : f.rows(sql))
                shown << r.value(0) + QLatin1Char(' ') + r.value(1) + QLatin1Char('=') + r.value(2);
            shown.sort();
            return shown;
        };
        const QString open = QStringLiteral("SELECT datum,pos_nr,total FROM rechpos_1_vesk;");
        QString number;
        if (path == QLatin1String("many-patient")) {
            const ManyEntry::EntryRow entry = manyEntryLine(1, QStringLiteral("20231220"), position, value);
            const ManyEntry::SaveResult saved = ManyEntry::saveRows(*f.db(), folder, {entry});
            QVERIFY(saved.committed);
            QCOMPARE(services(open), stored);
            const GeneratorRun::Result run = runGenerator(f);
            QCOMPARE(run.created.size(), 1);
            number = QString::number(run.created.first());
        } else {
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QVERIFY(showServiceWindow(w, true));
            if (changeMode) {
                w.billDefChange(QStringLiteral("1"));
                QVERIFY(w.isChangeMode());
            }
            int row = -1;
            const QList<QStringList> shown = w.gridRows();
            for (int r = 0; r < shown.size() && row < 0; ++r) {
                if (shown.at(r).value(ServiceColumn::Number) == position)
                    row = r;
            }
            QVERIFY2(row >= 0, qPrintable(change));
            if (path == QString::fromUtf8("Daten ändern")) {
                w.gridWidget()->selectRow(row);
                DialogDriver driver({fillAndOk({{field == QLatin1String("date") ? "Datum" : "Anzahl", value}})});
                w.change();
                QCOMPARE(driver.pending(), 0);
            } else {
                const int column = field == QLatin1String("date")    ? ServiceColumn::Date
                                   : field == QLatin1String("count") ? ServiceColumn::Quantity
                                                                     : ServiceColumn::Reference;
                w.edit(row, column, 1, QPoint());
                QVERIFY(ServiceWindowTyping::type(w, value));
                QTest::keyClick(w.cellEditor(), Qt::Key_Return);
                w.saveAllRows();
            }
            if (!changeMode)
                QCOMPARE(services(open), stored);
            setValidator(false);
            w.billDef();
            number = changeMode ? QStringLiteral("1") : f.value(QStringLiteral("SELECT MAX(nr) FROM r_vesk;"));
            QVERIFY(!number.isEmpty());
        }
        QCOMPARE(services(QStringLiteral("SELECT datum,pos_nr,total FROM r_rechpos_1_vesk WHERE r_nr = '") + number
                          + QStringLiteral("';")),
                 stored);
        QCOMPARE(f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = ?;"), {number}), invoiced);
        QCOMPARE(f.amountDisagreement(number), QString());
        // A correction refused says why; one made refuses nothing.
        QVERIFY2(said.isEmpty() ? !told.contains(QStringLiteral("Die Position bleibt, wie sie war."))
                                : told.contains(said) && told.contains(QStringLiteral("Die Position bleibt, wie sie war.")),
                 qPrintable(told));
    }

    // The case's law changes from KVG to UVG in its case form while 00.0010 of 20.12.2023 is open,
    // priced under KVG at 0.89 (17.84). The form asks; with "Neu berechnen" the law is saved and
    // every path bills the service under UVG, from the UVG catalogue at UVG's 1.00 (AL 9.57, TL
    // 8.19, 19.13 with 7.7 %) in a UVG
    // invoice; "Abbrechen" saves nothing. An invoice made under KVG before the change and made
    // anew afterwards stays a KVG invoice at 0.89. The generator refuses a list law that is not
    // the case's by name.
    void aLawChangePricesOpenServicesUnderTheNewLaw_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *path : {"window run", "generator", "Abbrechen", "Alte Rechnung neu erstellen",
                                 "generator, list law"})
            QTest::newRow(path) << QString::fromUtf8(path);
    }

    void aLawChangePricesOpenServicesUnderTheNewLaw()
    {
        QFETCH(QString, path);
        BillingFixture f;
        QVERIFY(f.isValid());
        const QString folder = f.folder();
        QVERIFY(prepareLawChange(f));
        const QString kvgRows = QStringLiteral("00.0010|0.89|17.84;2321636|1.00|4.82");
        const QString uvgRows = QStringLiteral("00.0010|1|19.13;2321636|1.00|4.82");

        if (path == QLatin1String("generator, list law")) {
            // The list says UVG, the case is still KVG: the services priced under KVG are named.
            const GeneratorRun::Result run = runGenerator(f, QStringLiteral("UVG"));
            QCOMPARE(run.outcomes.size(), 1);
            QVERIFY(!run.outcomes.first().ok);
            QVERIFY2(run.outcomes.first().error.contains(QStringLiteral("00.0010 vom 20.12.2023")),
                     qPrintable(run.outcomes.first().error));
            QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_vesk;")), QStringLiteral("0"));
            return;
        }
        const bool remake = path == QLatin1String("Alte Rechnung neu erstellen");
        if (remake) {
            const InvoiceMakeResult made = makeInvoice(f.request(QStringLiteral("1"), f.gridRows()));
            QVERIFY2(made.ok, qPrintable(made.error + QLatin1Char(' ') + made.detail));
            QCOMPARE(f.value(QStringLiteral("SELECT zahl_gesetz FROM r_patienten_1_vesk WHERE r_nr = '1';")),
                     QStringLiteral("0"));
        }

        QStringList asked;
        const int answer = path == QLatin1String("Abbrechen") ? 1 : 0;
        ListBoxes::setAsker([&asked, answer](const ListBoxes::Box &b) {
            asked << b.text;
            return answer;
        });
        {
            LawCaseForm caseForm(folder);
            QVERIFY(caseForm.form);
            QCOMPARE(caseForm.saveLaw(QStringLiteral("UVG")), answer == 0);
            if (answer == 1) {
                // Kept as typed; a change that leaves the law as it is asks nothing.
                QCOMPARE(caseForm.form->form()->text(QStringLiteral("zahl_gesetz")), QStringLiteral("UVG"));
                caseForm.form->form()->setText(QStringLiteral("ort"), QStringLiteral("Thun"));
                QVERIFY(caseForm.saveLaw(QStringLiteral("KVG")));
                QCOMPARE(asked.size(), 1);
                QCOMPARE(f.value(QStringLiteral("SELECT ort FROM patienten_1_vesk;")), QStringLiteral("Thun"));
            }
        }
        ListBoxes::setAsker([this](const ListBoxes::Box &) { return m_answer; });
        if (remake) {
            // Nothing was open: nothing to ask.
            QCOMPARE(asked, QStringList());
        } else {
            QCOMPARE(asked.size(), 1);
            QVERIFY2(asked.first().contains(QStringLiteral("von KVG zu UVG"))
                         && asked.first().contains(QStringLiteral("00.0010 vom 20.12.2023")),
                     qPrintable(asked.first()));
        }
        if (answer == 1) {
            QCOMPARE(f.value(QStringLiteral("SELECT zahl_gesetz FROM patienten_1_vesk;")), QStringLiteral("0"));
            QCOMPARE(rowsText(f.rows(QStringLiteral("SELECT pos_nr,tpw,total FROM rechpos_1_vesk ORDER BY pos_nr;"))),
                     kvgRows);
            return;
        }
        QCOMPARE(f.value(QStringLiteral("SELECT zahl_gesetz FROM patienten_1_vesk;")), QStringLiteral("1"));

        if (path == QLatin1String("generator")) {
            const GeneratorRun::Result run = runGenerator(f);
            QCOMPARE(run.created.size(), 1);
            const QString number = QString::number(run.created.first());
            QCOMPARE(lawArchived(f, number), uvgRows);
            QCOMPARE(f.value(QStringLiteral("SELECT zahl_gesetz FROM r_patienten_1_vesk WHERE r_nr = ?;"), {number}),
                     QStringLiteral("1"));
            QCOMPARE(f.amountDisagreement(number), QString());
            return;
        }

        LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
        QVERIFY(showServiceWindow(w));
        QVERIFY2(w.windowTitle().endsWith(QStringLiteral("Gesetz: UVG)")), qPrintable(w.windowTitle()));
        if (remake) {
            w.billDefChange(QStringLiteral("1"));
            QVERIFY(w.isChangeMode());
            w.billDef();
            QVERIFY(!w.isChangeMode());
            // The invoice made anew is still the KVG invoice it was, at KVG's 0.89.
            QCOMPARE(lawArchived(f, QStringLiteral("1")), kvgRows);
            QCOMPARE(f.value(QStringLiteral("SELECT zahl_gesetz FROM r_patienten_1_vesk WHERE r_nr = '1';")),
                     QStringLiteral("0"));
            QCOMPARE(f.amountDisagreement(QStringLiteral("1")), QString());
            return;
        }
        w.billDef();
        const QString number = f.value(QStringLiteral("SELECT MAX(nr) FROM r_vesk;"));
        QVERIFY(!number.isEmpty());
        QCOMPARE(lawArchived(f, number), uvgRows);
        QCOMPARE(f.value(QStringLiteral("SELECT zahl_gesetz FROM r_patienten_1_vesk WHERE r_nr = ?;"), {number}),
                 QStringLiteral("1"));
        QCOMPARE(f.amountDisagreement(number), QString());
    }

    // The same law change in the case form that another window opens, that window being the first
    // of the program: the generator's and the many-patient entry's "Wichtigste Daten", the
    // service window's own. The form asks, naming 00.0010 priced under KVG; "Neu berechnen" saves
    // the law and the next invoice bills the service under UVG at 1.00 (19.13, not KVG's 17.84 at
    // 0.89): the generator's "Rechnung erstellen", the generator run, the service window's run.
    // "Abbrechen" saves nothing.
    void aLawChangeInTheCaseFormOfAnyWindowAsks_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("answer"); // 0 "Neu berechnen", 1 "Abbrechen"
        QTest::newRow("generator") << "generator" << 0;
        QTest::newRow("generator, Abbrechen") << "generator" << 1;
        QTest::newRow("many-patient entry") << "many-patient entry" << 0;
        QTest::newRow("many-patient entry, Abbrechen") << "many-patient entry" << 1;
        QTest::newRow("service window") << "service window" << 0;
    }

    void aLawChangeInTheCaseFormOfAnyWindowAsks()
    {
        QFETCH(QString, window);
        QFETCH(int, answer);
        BillingFixture f;
        QVERIFY(f.isValid());
        const QString folder = f.folder();
        QVERIFY(prepareLawChange(f));
        // The generator window's run writes the slip of this layout.
        QFile layout(folder + QStringLiteral("pmargins"));
        QVERIFY(layout.open(QIODevice::WriteOnly));
        layout.write("15.0\n10.0\n010012341\n11.5\n202.0\n278.5\n04\n2.54");
        layout.close();
        QStringList asked;
        ListBoxes::setAsker([&asked, answer](const ListBoxes::Box &b) {
            asked << b.text;
            return answer;
        });

        CaseFormOfWindow opened(folder, window);
        QVERIFY(opened.form);
        opened.form->form()->setText(QStringLiteral("zahl_gesetz"), QStringLiteral("UVG"));
        QCOMPARE(opened.form->form()->save(), answer == 0);
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().contains(QStringLiteral("von KVG zu UVG"))
                     && asked.first().contains(QStringLiteral("00.0010 vom 20.12.2023")),
                 qPrintable(asked.first()));
        opened.close();
        ListBoxes::setAsker([this](const ListBoxes::Box &) { return m_answer; });
        if (answer == 1) {
            QCOMPARE(f.value(QStringLiteral("SELECT zahl_gesetz FROM patienten_1_vesk;")), QStringLiteral("0"));
            QCOMPARE(rowsText(f.rows(QStringLiteral("SELECT pos_nr,tpw,total FROM rechpos_1_vesk ORDER BY pos_nr;"))),
                     QStringLiteral("00.0010|0.89|17.84;2321636|1.00|4.82"));
            return;
        }
        QCOMPARE(f.value(QStringLiteral("SELECT zahl_gesetz FROM patienten_1_vesk;")), QStringLiteral("1"));

        if (opened.generator) {
            // The row follows the form: the list shows UVG and what the run bills under it.
            QCOMPARE(opened.generator->list()->cellValue(0, CaseColumn::Law), QStringLiteral("UVG"));
            QCOMPARE(opened.generator->list()->cellValue(0, CaseColumn::Total), QStringLiteral("23.95"));
            opened.generator->list()->selectLine(0);
            opened.generator->createSelected();
        } else if (opened.manyEntry) {
            QCOMPARE(runGenerator(f).created.size(), 1);
        } else {
            QVERIFY2(opened.serviceWindow->windowTitle().endsWith(QStringLiteral("Gesetz: UVG)")),
                     qPrintable(opened.serviceWindow->windowTitle()));
            opened.serviceWindow->billDef();
        }
        const QString number = f.value(QStringLiteral("SELECT MAX(nr) FROM r_vesk;"));
        QVERIFY(!number.isEmpty());
        QCOMPARE(lawArchived(f, number), QStringLiteral("00.0010|1|19.13;2321636|1.00|4.82"));
        QCOMPARE(f.value(QStringLiteral("SELECT zahl_gesetz FROM r_patienten_1_vesk WHERE r_nr = ?;"), {number}),
                 QStringLiteral("1"));
        QCOMPARE(f.amountDisagreement(number), QString());
    }

    // A VVG case (zahl_gesetz 4) with the VVG tax-point value 1.05: the window says "Gesetz: VVG",
    // and a service stored without an amount is priced from the KVG catalogue at 1.05 (AL 10.94,
    // TL 8.60, 21.04 with 7.7 %) when the window opens it, in the generator's list and in the generator's invoice.
    // Opening writes that row and nothing else: the older row without a VAT rate, with its "*"
    // and its key 5, stays as stored.
    void aVvgCaseIsPricedAtTheVvgValue_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *path : {"window", "case list", "generator"})
            QTest::newRow(path) << QString::fromUtf8(path);
    }

    void aVvgCaseIsPricedAtTheVvgValue()
    {
        QFETCH(QString, path);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(SampleFolder::copyTariffsInto(f.folder()));
        QVERIFY(setLawValue(f, QStringLiteral("VVG"), QStringLiteral("1.05")));
        QVERIFY(f.exec(QStringLiteral("UPDATE patienten_1_vesk SET zahl_gesetz = '4';")));
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        QVERIFY(f.exec(QStringLiteral(
            "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,preis,tpal,tptl,tpw,"
            "tpw_tl,total,liste,session,is_al,is_tl,mwst,bezif,pflicht) VALUES "
            "(5,1,1,'20231220','2','2321636','Dafalgan Supp 150 mg 10 Stk','2.35','','','1.00','','4.82',"
            "'Medi',1,'','','','','*');")));
        QVERIFY(f.exec(QStringLiteral("INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,liste,session,"
                                      "koerper,bezif) VALUES (9,1,1,'20231220','1','00.0010','TarM',1,'','');")));
        currentPatientNr = currentCaseNr = QStringLiteral("1");
        const QString olderRow = QStringLiteral("SELECT * FROM rechpos_1_vesk WHERE pos_nr = '2321636';");
        const QList<QStringList> older = f.rows(olderRow);

        if (path == QLatin1String("case list")) {
            QList<QStringList> cases;
            QVERIFY(OpenCases::load(f.db(), &cases, nullptr));
            QCOMPARE(cases.size(), 1);
            QCOMPARE(cases.first().value(CaseColumn::Law), QStringLiteral("VVG"));
            QCOMPARE(cases.first().value(CaseColumn::Total), QStringLiteral("25.86"));
            return;
        }
        if (path == QLatin1String("generator")) {
            const GeneratorRun::Result run = runGenerator(f);
            QCOMPARE(run.created.size(), 1);
            const QString number = QString::number(run.created.first());
            QCOMPARE(rowsText(f.rows(QStringLiteral("SELECT tpw,total FROM r_rechpos_1_vesk WHERE pos_nr = '00.0010';"))),
                     QStringLiteral("1.05|21.04"));
            QCOMPARE(f.value(QStringLiteral("SELECT zahl_gesetz FROM r_patienten_1_vesk WHERE r_nr = ?;"), {number}),
                     QStringLiteral("4"));
            return;
        }
        LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
        QVERIFY(showServiceWindow(w));
        QVERIFY2(w.windowTitle().endsWith(QStringLiteral("Gesetz: VVG)")), qPrintable(w.windowTitle()));
        QCOMPARE(rowsText(f.rows(QStringLiteral("SELECT i,tpw,tpw_tl,total FROM rechpos_1_vesk WHERE pos_nr = '00.0010';"))),
                 QStringLiteral("9|1.05|1.05|21.04"));
        QCOMPARE(rowsText(f.rows(olderRow)), rowsText(older));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk;")), QStringLiteral("2"));
    }

    // Rows this version stores without scale factors, a day clinic's flat rates and the
    // laboratory surcharge, are invoiced and written as XML 4.0 (chosen through the batch's
    // selection) and 4.40 (the transfer program's run): each file valid under its published
    // schema, bills the stored amounts, and no invoice is refused as made by an old version.
    void blankFactorRowsAreWrittenAsXml_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("billed");
        QTest::newRow("day clinic") << "day clinic" << "95.00";
        // 9100.00 twice at 2.00 points, its surcharge 4707.10 at 1.50 points, value 1.00, VAT 0.
        QTest::newRow("lab surcharge") << "lab surcharge" << "7.00";
    }
    void blankFactorRowsAreWrittenAsXml()
    {
        QFETCH(QString, kind);
        QFETCH(QString, billed);
        BillingFixture f;
        QVERIFY(f.isValid());
        const QString folder = QFileInfo(f.file()).absolutePath();
        QVERIFY(SampleFolder::copyTariffsInto(folder + QLatin1Char('/')));
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        QVERIFY(f.exec(QLatin1String(kInsuranceData)));
        currentPatientNr = currentCaseNr = QStringLiteral("1");

        if (kind == QLatin1String("day clinic")) {
            // Monday 02.11.2026, the whole day with the doctor: "Ganztags (+)".
            const DayClinic::Period period = DayClinic::Period::of(QDate(2026, 11, 2));
            DayClinic::GridRow row;
            row.patient = row.caseNumber = QStringLiteral("1");
            row.doctor = true;
            for (int i = 0; i < period.weekdays.size(); ++i) {
                row.halfDays << (i == 0) << (i == 0);
                row.billedDays << false;
            }
            const DayClinic::SaveResult saved = DayClinic::save(f.db(), period, {row});
            QVERIFY2(saved.ok && saved.positions == 1, qPrintable(saved.report()));
        } else {
            {
                PSQLiteDatabase tariffs(folder + QStringLiteral("/tariffs/tariffs.db"));
                QVERIFY(tariffs.open());
                tariffs.exec(QStringLiteral(
                    "INSERT INTO LABOR (CODE,NAME,TP,VALID_FROM,VALID_TO,LANGUAGE) VALUES "
                    "('9100.00','Area(C) Analyse','2.00','20000101','99991231','D'),"
                    "('4707.10','Zuschlag C','1.50','20000101','99991231','D');"));
                QVERIFY2(tariffs.lastError().isEmpty(), qPrintable(tariffs.lastError()));
                tariffs.close();
            }
            const bool savedSwitch = labSupplementOn;
            labSupplementOn = true;
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QVERIFY(showServiceWindow(w));
            auto *lab = w.findChild<PDataTree *>(QStringLiteral("laborTree"));
            QVERIFY(lab);
            auto *line = new QTreeWidgetItem(lab, QStringList{"9100.00", "", "", "", ""});
            line->setIcon(0, PDataTree::positionPixmap());
            {
                DialogDriver driver({fillAndOk({{"Datum", "02.11.2026"}, {"Anzahl", "2"}, {"Session", "1"}})});
                w.moveLabor(line);
                QTRY_COMPARE(driver.pending(), 0);
            }
            labSupplementOn = savedSwitch;
            w.saveAllRows();
            QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk WHERE pos_nr = '4707.10';")),
                     QStringLiteral("1"));
            // The pricing now gives the surcharge its factors; a surcharge recorded by an older
            // version has none.
            QVERIFY(f.exec(QStringLiteral("UPDATE rechpos_1_vesk SET is_al = '', is_tl = '' "
                                          "WHERE pos_nr = '4707.10';")));
        }
        // The flat rate and the surcharge are stored without scale factors.
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk WHERE pos_nr IN "
                                        "('Ganztags (+)','4707.10') AND COALESCE(TRIM(is_al),'') = '' "
                                        "AND COALESCE(TRIM(is_tl),'') = '';")),
                 QStringLiteral("1"));
        const InvoiceMakeResult made = makeInvoice(f.request(QStringLiteral("1"), f.gridRows()));
        QVERIFY2(made.ok, qPrintable(made.error + QLatin1Char(' ') + made.detail));
        QCOMPARE(f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = '1';")), billed);

        QString text40, text440;
        writeBothXmls(f, folder, &text40, &text440);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(text40.contains(QStringLiteral("amount_due=\"") + billed + QLatin1Char('"')), qPrintable(text40));
        QVERIFY2(text440.contains(QStringLiteral("amount_due=\"") + billed + QLatin1Char('"')), qPrintable(text440.left(6000)));
    }

    // A percentage supplement stored without an amount (older entries, the services file, the
    // exchange) bills the same on every path, whether it is listed before its main service of
    // the day, between its mains or after them: it counts the main services of its date wherever
    // they stand. The many-patient entry stores the supplement it takes priced the same way.
    void aSupplementStoredWithoutAmountBillsAlikeInAnyOrder_data()
    {
        QTest::addColumn<QString>("mains");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("total");
        const QString consultation = QStringLiteral(
            "(1,1,1,'20241220','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','17.90','TarM',1,'1','1',"
            "'8.100','')");
        const QString twice = QStringLiteral(
            "(1,1,1,'20241220','2','00.0010','Konsultation','','10.42','8.19','0.89','0.89','35.81','TarM',1,'1','1',"
            "'8.100','')");
        const QString xray = QStringLiteral(
            "(2,1,1,'20241220','1','39.0010','Röntgen','','6.25','78.43','0.89','0.89','81.47','TarM',1,'1','1',"
            "'8.100','')");
        // Listed before 39.0010: AL 50 % of 6.25 = 3.13, TL 20 % of 78.43 = 15.69; 2.79 + 13.96
        // + 8.1 % = 18.11. Between 00.0010 and 39.0010: 24.68 (as typed, above). After 00.0010
        // twice: 13.18.
        const QList<std::tuple<const char *, QString, QString>> orders = {
            {"listed before its main", xray, "18.11"},
            {"listed between its mains", consultation + QLatin1Char(',') + xray, "24.68"},
            {"listed after its main", twice, "13.18"},
        };
        for (const auto &order : orders) {
            for (const char *path : {"window", "generator", "Rech. ändern", "many-patient entry", "exchange"})
                QTest::newRow(qPrintable(QString::fromUtf8(path) + QStringLiteral(", ")
                                         + QString::fromLatin1(std::get<0>(order))))
                    << std::get<1>(order) << QString::fromUtf8(path) << std::get<2>(order);
        }
    }

    void aSupplementStoredWithoutAmountBillsAlikeInAnyOrder()
    {
        QFETCH(QString, mains);
        QFETCH(QString, path);
        QFETCH(QString, total);
        BillingFixture f;
        QVERIFY(f.isValid());
        const QString folder = f.folder();
        QVERIFY(prepareSupplementCatalogue(f));
        QVERIFY(f.exec(QLatin1String(kInsert) + mains + QLatin1Char(';')));
        billingValues[int(BillingValue::VatServices)] = QStringLiteral("8.100");
        currentPatientNr = currentCaseNr = QStringLiteral("1");
        const QString supplementSql = QStringLiteral(
            "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,liste,session,koerper,bezif) "
            "VALUES (3,1,1,'20241220','1','00.9999','TarM',1,'','');");
        const auto supplementOf = [](const QList<QStringList> &rows) {
            for (const QStringList &r : rows) {
                if (r.value(ServiceColumn::Number).trimmed() == QLatin1String("00.9999"))
                    return r.value(ServiceColumn::Total);
            }
            return QStringLiteral("(none)");
        };

        if (path == QLatin1String("many-patient entry")) {
            const ManyEntry::EntryRow r
                = manyEntryLine(1, QStringLiteral("20241220"), QStringLiteral("00.9999"), QStringLiteral("1"));
            const ManyEntry::SaveResult saved = ManyEntry::saveRows(*f.db(), folder, {r});
            QVERIFY2(saved.committed && saved.refusedLines.isEmpty(), qPrintable(saved.paragraphs.join('\n')));
            QCOMPARE(f.value(QStringLiteral("SELECT total FROM rechpos_1_vesk WHERE pos_nr = '00.9999';")), total);
            return;
        }
        if (path == QLatin1String("exchange")) {
            // A services file lists the supplement first: it is a known position, priced among
            // the file's rows from the main services of its date.
            QList<QStringList> rows;
            rows << QVector<QString>(ServiceColumn::Count).toList();
            rows[0][ServiceColumn::Date] = QStringLiteral("20.12.2024");
            rows[0][ServiceColumn::Quantity] = QStringLiteral("1");
            rows[0][ServiceColumn::Number] = QStringLiteral("00.9999");
            rows[0][ServiceColumn::List] = QStringLiteral("TarM");
            for (const ServicePosition &p : loadCasePositions(*f.db(), QStringLiteral("1"), QStringLiteral("1")))
                rows << storedGridRow(p);
            QCOMPARE(ServiceExchange::unpricedRows(rows, QStringLiteral("D"), QStringLiteral("KVG")), QStringList());
            QList<bool> priced;
            const QList<QStringList> billed = billedRows(rows, PricingContext{"D", "KVG", false}, &priced);
            QVERIFY(priced.value(0));
            QCOMPARE(supplementOf(billed), total);
            // Stored as the file gives it, without an amount: the case bills it at the same.
            QVERIFY(f.exec(supplementSql));
            QCOMPARE(supplementOf(f.gridRows()), total);
            return;
        }
        QVERIFY(f.exec(supplementSql));
        if (path == QLatin1String("generator")) {
            const GeneratorRun::Result run = runGenerator(f);
            QCOMPARE(run.created.size(), 1);
            QCOMPARE(f.value(QStringLiteral("SELECT total FROM r_rechpos_1_vesk WHERE pos_nr = '00.9999';")), total);
            return;
        }
        if (path == QString::fromUtf8("Rech. ändern")) {
            // An invoice of an older version that archived the supplement without its amount.
            QVERIFY(f.exec(QStringLiteral("INSERT INTO r_rechpos_1_vesk SELECT * FROM rechpos_1_vesk;")));
            QVERIFY(f.exec(QStringLiteral("UPDATE r_rechpos_1_vesk SET r_nr = '1';")));
            QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        }
        LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
        QVERIFY(showServiceWindow(w));
        if (path == QString::fromUtf8("Rech. ändern")) {
            w.billDefChange(QStringLiteral("1"));
            QVERIFY(w.isChangeMode());
        }
        QCOMPARE(supplementOf(w.gridRows()), total);
    }

    // Equal supplements of one day stored without an amount (the services file, the exchange, an
    // older version) share the day's 6.59 to the Rappen on every path, the first of them listed
    // taking the Rappen left over, and each stores points that give its own amount.
    void equalSupplementsStoredWithoutAmountShareTheDay_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("path");
        for (const char *path : {"generator", "window run", "window opened"}) {
            QTest::newRow(qPrintable(QStringLiteral("two, ") + QString::fromLatin1(path))) << 2 << QString::fromLatin1(path);
            QTest::newRow(qPrintable(QStringLiteral("three, ") + QString::fromLatin1(path))) << 3 << QString::fromLatin1(path);
        }
    }

    void equalSupplementsStoredWithoutAmountShareTheDay()
    {
        QFETCH(int, count);
        QFETCH(QString, path);
        BillingFixture f;
        QVERIFY(f.isValid());
        const QString folder = f.folder();
        QVERIFY(SampleFolder::copyTariffsInto(folder));
        QVERIFY(addPercentSupplement(folder, QStringLiteral("0.93")));
        billingValues[int(BillingValue::VatServices)] = QStringLiteral("8.100");
        currentPatientNr = currentCaseNr = QStringLiteral("1");
        QString rows = QStringLiteral(
            "(1,1,1,'20241220','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','17.90','TarM',1,'1','1',"
            "'8.100','')");
        for (int k = 0; k < count; ++k)
            rows += QStringLiteral(",(%1,1,1,'20241220','1','00.9999','','','','','','','','TarM',1,'','','','')").arg(k + 2);
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        QVERIFY(f.exec(QLatin1String(kInsert) + rows + QLatin1Char(';')));
        // The day's 6.59 (see above): the first 3.30, then 3.29; or 2.21, 2.19, 2.19.
        const QStringList expected = count == 2 ? QStringList{"3.30", "3.29"} : QStringList{"2.21", "2.19", "2.19"};

        QList<Platform::PositionNumbers> supplements;
        if (path == QLatin1String("generator")) {
            const GeneratorRun::Result run = runGenerator(f);
            QCOMPARE(run.created.size(), 1);
            supplements = billedSupplements(f);
        } else {
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QVERIFY(showServiceWindow(w));
            if (path == QLatin1String("window opened")) {
                for (const QStringList &r : w.gridRows()) {
                    if (r.value(ServiceColumn::Number).trimmed() == QLatin1String("00.9999"))
                        supplements << numbersOfGridRow(r);
                }
            } else {
                setValidator(false);
                w.billDef();
                QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_vesk;")), QStringLiteral("1"));
                supplements = billedSupplements(f);
            }
        }
        QStringList totals;
        QStringList apart;
        for (const Platform::PositionNumbers &n : supplements) {
            totals << n.total;
            apart << numbersApartFromAmount(n);
        }
        QCOMPARE(totals, expected);
        apart.removeAll(QString());
        QCOMPARE(apart, QStringList());
    }

    // Equal supplements of a day share its amount to the Rappen, and each stores the points that
    // give its share: across ten kinds of day at the VAT rates a practice bills, priced as the
    // window prices each new row and as a run bills them stored without an amount. Their sum is
    // what one supplement bills that day; each bills the same Rappen but the first, which takes
    // what is left, and each amount is one its own parts give at its rate (AL and TL with the VAT
    // of their sum, as every output reads it back: at 8.1 % the day's 11.83 of 00.0010 + 00.0015
    // with three supplements is 3.93 + 3.95 + 3.95, not 3.95 + 3.94 + 3.94, as no net gives 3.94
    // with its VAT at 8.1 %).
    void equalSupplementsShareTheDayWithTheirOwnNumbers_data()
    {
        QTest::addColumn<QStringList>("mains");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("rate");
        const QList<QStringList> days = {{"00.0010"},
                                         {"00.0010", "00.0030"},
                                         {"00.0010", "00.0010", "00.0030"},
                                         {"00.0010", "00.0015"},
                                         {"00.0010", "00.0010", "00.0015", "00.0030"}};
        for (const char *rate : {"8.100", "7.700", "3.800", "2.600"}) {
            for (const QStringList &mains : days) {
                for (int count = 2; count <= 3; ++count)
                    QTest::newRow(qPrintable(mains.join(QLatin1Char('+')) + QStringLiteral(" x %1 at %2 %")
                                                                               .arg(count)
                                                                               .arg(QLatin1String(rate))))
                        << mains << count << QString::fromLatin1(rate);
            }
        }
    }

    void equalSupplementsShareTheDayWithTheirOwnNumbers()
    {
        QFETCH(QStringList, mains);
        QFETCH(int, count);
        QFETCH(QString, rate);
        BillingFixture f;
        QVERIFY(f.isValid());
        const QString folder = f.folder();
        QVERIFY(SampleFolder::copyTariffsInto(folder));
        QVERIFY(addPercentSupplement(folder, QStringLiteral("0.93")));
        billingValues[int(BillingValue::VatServices)] = rate;
        const PricingContext context{QStringLiteral("D"), QStringLiteral("KVG"), false};
        const auto row = [](const QString &number, int session) {
            QStringList r = QVector<QString>(ServiceColumn::Count).toList();
            r[ServiceColumn::Date] = QStringLiteral("20.12.2024");
            r[ServiceColumn::Quantity] = QStringLiteral("1");
            r[ServiceColumn::Number] = number;
            r[ServiceColumn::List] = QStringLiteral("TarM");
            r[ServiceColumn::Session] = QString::number(session);
            return r;
        };
        // Typed one after the other, as the window prices each new row; the first with the
        // supplement once gives the day's amount.
        QList<QStringList> typed;
        QString day;
        for (const QString &m : mains) {
            typed << row(m, 1);
            QVERIFY(priceServiceRow(typed, typed.size() - 1, {}, context).priced);
        }
        QList<QStringList> stored = typed;
        for (int k = 0; k < count; ++k) {
            typed << row(QStringLiteral("00.9999"), k + 1);
            QVERIFY(priceServiceRow(typed, typed.size() - 1, {}, context).priced);
            if (k == 0)
                day = typed.last().value(ServiceColumn::Total);
            stored << row(QStringLiteral("00.9999"), k + 1);
        }
        const auto cents = [](double amount) { return qRound64(Platform::roundedToRappen(amount) * 100); };
        QList<bool> priced;
        const QList<QStringList> billed = billedRows(stored, context, &priced);
        QStringList apart;
        QList<QStringList> sharesOf;
        for (const QList<QStringList> &rows : {typed, billed}) {
            QStringList totals;
            qint64 sum = 0;
            for (const QStringList &r : rows) {
                if (r.value(ServiceColumn::Number) != QLatin1String("00.9999"))
                    continue;
                QCOMPARE(r.value(ServiceColumn::Vat), rate);
                totals << r.value(ServiceColumn::Total);
                sum += cents(r.value(ServiceColumn::Total).toDouble());
                const Platform::PositionNumbers n = numbersOfGridRow(r);
                apart << numbersApartFromAmount(n);
                // The amount its own parts give: AL and TL with the VAT of their sum.
                const Platform::PositionAmount a = Platform::positionAmount(n);
                const double net = a.al + a.tl;
                if (cents(net + Platform::vatOf(net, rate.toDouble())) != cents(a.total))
                    apart << r.value(ServiceColumn::Total) + QStringLiteral(": not AL ") + QString::number(a.al, 'f', 2)
                                 + QStringLiteral(" + TL ") + QString::number(a.tl, 'f', 2) + QStringLiteral(" with VAT");
            }
            QCOMPARE(totals.size(), count);
            QCOMPARE(sum, cents(day.toDouble()));
            QCOMPARE(QSet<QString>(totals.begin() + 1, totals.end()).size(), 1);
            sharesOf << totals;
        }
        QCOMPARE(sharesOf.value(1), sharesOf.value(0));
        apart.removeAll(QString());
        QCOMPARE(apart, QStringList());
    }

    // Two sessions of one day, 00.0010 and 00.0010 + 00.0030, a supplement typed for each: they
    // share the day's 16.49 (AL 50 % of 26.05 = 13.03, TL 20 % of 20.48 = 4.10; 11.60 + 3.65 +
    // 8.1 %), each with the points that give its amount, and both XML standards write amounts
    // their own factors give.
    void twoSessionsWithASupplementEachWriteTheirOwnNumbers()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        const QString folder = QFileInfo(f.file()).absolutePath();
        QVERIFY(SampleFolder::copyTariffsInto(folder + QLatin1Char('/')));
        QVERIFY(addPercentSupplement(folder + QLatin1Char('/'), QStringLiteral("0.93")));
        QVERIFY(f.exec(QLatin1String(kInsuranceData)));
        billingValues[int(BillingValue::VatServices)] = QStringLiteral("8.100");
        currentPatientNr = currentCaseNr = QStringLiteral("1");
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        QVERIFY(f.exec(QLatin1String(kInsert) + QStringLiteral(
            "(1,1,1,'20241220','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','17.90','TarM',1,'1','1',"
            "'8.100',''),"
            "(2,1,1,'20241220','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','17.90','TarM',2,'1','1',"
            "'8.100',''),"
            "(3,1,1,'20241220','1','00.0030','Konsultation letzte 5 Min','','5.21','4.1','0.89','0.89','8.96','TarM',2,"
            "'1','1','8.100','');")));
        LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
        QVERIFY(showServiceWindow(w, true));
        using namespace ServiceWindowTyping;
        for (int k = 0; k < 2; ++k) {
            w.editNew();
            QVERIFY(type(w, QStringLiteral("20.12.2024")) && tab(w) && type(w, QStringLiteral("1")) && tab(w)
                    && type(w, QStringLiteral("00.9999")) && tab(w));
            QTest::keyClick(w.cellEditor(), Qt::Key_Down);
            w.saveAllRows();
        }
        QStringList totals;
        for (const QStringList &r : f.gridRows()) {
            if (r.value(ServiceColumn::Number).trimmed() != QLatin1String("00.9999"))
                continue;
            totals << r.value(ServiceColumn::Total) + QLatin1Char('@') + r.value(ServiceColumn::TpAl) + QLatin1Char('/')
                          + r.value(ServiceColumn::TpTl);
            QCOMPARE(numbersApartFromAmount(numbersOfGridRow(r)), QString());
        }
        totals.sort();
        QCOMPARE(totals, (QStringList{"8.24@6.52/2.04", "8.25@6.52/2.06"}));

        setValidator(false);
        w.billDef();
        QCOMPARE(f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = '1';")), QStringLiteral("61.25"));
        QCOMPARE(f.amountDisagreement(QStringLiteral("1")), QString());
        QString text40, text440;
        writeBothXmls(f, folder, &text40, &text440);
        if (QTest::currentTestFailed())
            return;
        for (const QString &xml : {text40, text440}) {
            int records = 0;
            QCOMPARE(recordsApart(xml, QStringLiteral("00.9999"), &records), QStringList());
            QCOMPARE(records, 2);
        }
    }

    // 00.0020 typed after 00.0010 of session 1: the typed row stores no session, which every run
    // and document reads as session 1, so the rule check finds its reference in its session and
    // the window's run bills both rows as the generator does.
    void aTypedSupplementFindsItsReferenceInSessionOne_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("window run, validator off") << "window run, validator off";
        QTest::newRow("window run, validator on") << "window run, validator on";
        QTest::newRow("generator") << "generator";
    }

    void aTypedSupplementFindsItsReferenceInSessionOne()
    {
        QFETCH(QString, path);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(SampleFolder::copyTariffsInto(f.folder()));
        billingValues[int(BillingValue::VatServices)] = QStringLiteral("8.100");
        currentPatientNr = currentCaseNr = QStringLiteral("1");
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        QVERIFY(f.exec(QLatin1String(kInsert) + QStringLiteral(
            "(1,1,1,'20241220','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','17.90','TarM',1,'1','1',"
            "'8.100','');")));
        QStringList said;
        Messages::setSink([&said](const Messages::Notice &n) { said << n.text; });
        LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
        QVERIFY(showServiceWindow(w, true));
        using namespace ServiceWindowTyping;
        w.editNew();
        QVERIFY(type(w, QStringLiteral("20.12.2024")) && tab(w) && type(w, QStringLiteral("1")) && tab(w)
                && type(w, QStringLiteral("00.0020")) && tab(w));
        QTest::keyClick(w.cellEditor(), Qt::Key_Down);
        w.saveAllRows();
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk WHERE pos_nr = '00.0020';")),
                 QStringLiteral("1"));
        if (path == QLatin1String("generator")) {
            const GeneratorRun::Result run = runGenerator(f);
            QCOMPARE(run.created.size(), 1);
        } else {
            setValidator(path.endsWith(QLatin1String("on")));
            w.billDef();
        }
        QVERIFY2(!said.join(QLatin1Char(' ')).contains(QLatin1String("Bezugsleistung")), qPrintable(said.join('|')));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_rechpos_1_vesk;")), QStringLiteral("2"));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_vesk;")), QStringLiteral("1"));
    }

    // The generator's list shows for a case what its run bills: 00.0010 twice stored at 35.81
    // and its supplement stored without an amount, which the run prices from the services above
    // it (the list used to price it alone, at nothing, and showed 35.81).
    void theCaseListShowsWhatTheRunBills()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(prepareSupplementCatalogue(f));
        QVERIFY(f.exec(QLatin1String(kInsert)
                       + QStringLiteral("(1,1,1,'20241220','2','00.0010','Konsultation','','10.42','8.19',"
                                        "'0.89','0.89','35.81','TarM',1,'','','8.100','');")));
        QVERIFY(f.exec(QStringLiteral("INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,liste,session,"
                                      "koerper,bezif) VALUES (2,1,1,'20241220','1','00.9999','TarM',1,'','');")));
        QList<QStringList> cases;
        QVERIFY(OpenCases::load(f.db(), &cases, nullptr));
        QCOMPARE(cases.size(), 1);
        const QString listed = cases.first().value(CaseColumn::Total);
        const GeneratorRun::Result run = runGenerator(f);
        QCOMPARE(run.created.size(), 1);
        const QString billed = f.value(QStringLiteral("SELECT printf('%.2f', SUM(total)) FROM r_rechpos_1_vesk;"));
        QVERIFY2(amountOf(billed) > 35.81, qPrintable(billed));
        QCOMPARE(listed, billed);
    }

    // Every path that adds, removes, moves or recounts a row of a day prices the day: a day of two
    // 00.0010 with their "+ 50 %" supplement, and a day of two analyses with the laboratory
    // surcharge, each run through the paths' everyday changes of one row; then every day stored
    // (open, and billed where the path writes an invoice of the day) is the day priced whole.
    void everyPathPricesTheDay_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("change");
        const auto row = [](const char *path, const char *kind, const char *change) {
            QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3").arg(QString::fromUtf8(path), QLatin1String(kind),
                                                                      QLatin1String(change))))
                << QString::fromUtf8(path) << QString::fromLatin1(kind) << QString::fromLatin1(change);
        };
        for (const char *kind : {"tarmed", "lab"}) {
            for (const char *change : {"add", "remove", "recount", "move"})
                row("typing", kind, change);
            for (const char *change : {"recount", "move"})
                row("Daten ändern", kind, change);
            row("paste", kind, "add");
            row("file", kind, "add");
            row("take-off", kind, "remove");
            row("undo", kind, "add");
            row("partial invoice", kind, "bill one");
            row("day clinic", kind, "add");
            row("generator", kind, "bill");
        }
        row("Daten ändern", "lab", "session");
        for (const char *change : {"add", "remove", "recount", "move"})
            row("many-patient entry", "tarmed", change);
    }
    void everyPathPricesTheDay()
    {
        QFETCH(QString, path);
        QFETCH(QString, kind);
        QFETCH(QString, change);
        const bool lab = labSupplementOn;
        labSupplementOn = true;
        const auto restore = qScopeGuard([lab] { labSupplementOn = lab; });
        billingValues[int(BillingValue::VatServices)] = QStringLiteral("8.100");
        BillingFixture f;
        QVERIFY(f.isValid());
        setValidator(false);
        QVERIFY(DayTable::prepareDay(f, kind));
        const QString folder = f.folder();
        QCOMPARE(DayTable::daysNotWhole(f, true), QStringList());
        const QString number = kind == QLatin1String("tarmed") ? QStringLiteral("00.0010") : QStringLiteral("1999.00");
        bool billed = false; // the path writes an invoice of the day: its days are checked too

        const auto openWindow = [] {
            auto w = std::make_unique<LEwindow>(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            w->resize(1400, 800);
            w->show();
            return w;
        };
        if (path == QLatin1String("typing")) {
            auto w = openWindow();
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            const int r = DayTable::rowOf(*w, number);
            QVERIFY(r >= 0);
            using ServiceWindowTyping::type;
            using ServiceWindowTyping::tab;
            if (change == QLatin1String("add")) {
                w->editNew();
                QVERIFY(type(*w, "20.12.2024") && tab(*w) && type(*w, "1") && tab(*w) && type(*w, number) && tab(*w));
                QTest::keyClick(w->cellEditor(), Qt::Key_Down);
            } else if (change == QLatin1String("remove")) {
                w->gridWidget()->clearSelection();
                w->gridWidget()->selectRow(r);
                DialogDriver driver({clickButton("Ja")});
                w->posDelete();
            } else {
                w->edit(r, change == QLatin1String("recount") ? ServiceColumn::Quantity : ServiceColumn::Date, 1, QPoint());
                QVERIFY(type(*w, change == QLatin1String("recount") ? "2" : "21.12.2024"));
                QTest::keyClick(w->cellEditor(), Qt::Key_Return);
            }
            w->saveAllRows();
        } else if (path == QString::fromUtf8("Daten ändern")) {
            auto w = openWindow();
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            const int r = DayTable::rowOf(*w, number);
            QVERIFY(r >= 0);
            w->gridWidget()->selectRow(r);
            const QString field = change == QLatin1String("recount") ? QStringLiteral("Anzahl")
                                  : change == QLatin1String("move")  ? QStringLiteral("Datum")
                                                                     : QStringLiteral("Session");
            const QString value = change == QLatin1String("recount") ? QStringLiteral("2")
                                  : change == QLatin1String("move")  ? QStringLiteral("21.12.2024")
                                                                     : QStringLiteral("2");
            DialogDriver driver({fillAndOk({{field, value}})});
            w->change();
            QCOMPARE(driver.pending(), 0);
        } else if (path == QLatin1String("paste")) {
            auto w = openWindow();
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            QStringList pasted = w->gridRows().value(DayTable::rowOf(*w, number));
            pasted[ServiceColumn::Quantity] = QStringLiteral("2");
            QApplication::clipboard()->setText(ServiceExchange::clipboardText({pasted}));
            w->addLEfromClipboard();
        } else if (path == QLatin1String("file")) {
            QStringList row = f.gridRows().value(0);
            row[ServiceColumn::Quantity] = QStringLiteral("2");
            const QStringList lines{QStringLiteral("Datum/Zeit"), QStringLiteral("Rechnungssteller:"),
                                    QStringLiteral("Leistungserbringer:"), ServiceExchange::fileColumns().join('\t'),
                                    ServiceExchange::gridServiceLine(row, QStringLiteral("1"), QStringLiteral("1"))};
            // The day holds the position under another count: added as the user answers "Ja".
            const ServiceExchange::ImportResult stored = ServiceExchange::storeFileLines(
                *f.db(), lines, nullptr, QString(), QString(), ServiceExchange::FileAnswers{false, true});
            QVERIFY2(stored.ok && stored.stored == 1, qPrintable(stored.error + stored.detail));
        } else if (path == QLatin1String("many-patient entry")) {
            // The entry's own service of the day, 00.0030, added; then changed as its row stored it.
            ManyEntry::EntryRow row
                = manyEntryLine(1, QStringLiteral("20241220"), QStringLiteral("00.0030"), QStringLiteral("1"));
            const ManyEntry::SaveResult added = ManyEntry::saveRows(*f.db(), folder, {row});
            QVERIFY2(added.committed && added.addedCount == 1, qPrintable(added.paragraphs.join('\n')));
            if (change != QLatin1String("add")) {
                row.written = added.writtenRows.value(1);
                if (change == QLatin1String("recount"))
                    row.count = QStringLiteral("2");
                else if (change == QLatin1String("remove"))
                    row.count = QStringLiteral("0");
                else
                    row.date = QStringLiteral("20241221");
                const ManyEntry::SaveResult changed = ManyEntry::saveRows(*f.db(), folder, {row});
                QVERIFY2(changed.committed && changed.savedCount == 1, qPrintable(changed.paragraphs.join('\n')));
            }
        } else if (path == QLatin1String("take-off")) {
            // The day billed as invoice 1, one of its rows taken off in "Rech. ändern".
            QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.gridRows())).ok);
            auto w = openWindow();
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            w->billDefChange(QStringLiteral("1"));
            QVERIFY(w->isChangeMode());
            w->gridWidget()->clearSelection();
            w->gridWidget()->selectRow(DayTable::rowOf(*w, number));
            w->posDelete();
            w->billDef();
            QVERIFY(!w->isChangeMode());
            billed = true;
        } else if (path == QLatin1String("undo")) {
            // The day billed as invoice 1; meanwhile one more of its main services is recorded
            // open, priced alone; then the invoice is undone.
            QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.gridRows())).ok);
            QVERIFY(f.exec(QLatin1String(kInsert)
                           + (kind == QLatin1String("tarmed")
                                  ? QStringLiteral("(10,1,1,'20241220','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','17.90','TarM',1,'1','1','8.100',''),"
                                                   "(11,1,1,'20241220','1','00.9999','+ 50 % Zuschlag','','5.21','1.64','0.89','0.89','6.59','TarM',1,'1','1','8.100','');")
                                  : QStringLiteral("(10,1,1,'20241220','1','1999.00','Area(C) Testanalyse','','3.00','','1.00','','3.00','Lab',1,'','','0.000',''),"
                                                   "(11,1,1,'20241220','1','4707.10','Zuschlag Area C','','1.50','','1.00','','1.50','Lab',1,'','','0.000','');"))));
            QCOMPARE(DayTable::daysNotWhole(f, true), QStringList());
            const InvoiceUndo::Result undone = InvoiceUndo::undo(f.db(), {1});
            QVERIFY2(undone.ok, qPrintable(undone.error + undone.detail));
        } else if (path == QLatin1String("partial invoice")) {
            const QList<QStringList> rows = f.gridRows();
            int one = -1;
            for (int r = 0; r < rows.size() && one < 0; ++r)
                one = rows.at(r).value(ServiceColumn::Number) == number ? r : -1;
            // One row of the day's group alone is refused by the invoice's making itself, whatever
            // asked for it: the day stays open and whole.
            const QString invoices = f.value(QStringLiteral("SELECT COUNT(*) FROM r_vesk;"));
            const InvoiceMakeResult made = makeInvoice(f.request(QStringLiteral("1"), rows, false, {one}));
            QVERIFY2(!made.ok && made.error.contains(QLatin1String("kann nur mit")), qPrintable(made.error + made.detail));
            QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_vesk;")), invoices);
        } else if (path == QLatin1String("day clinic")) {
            // Friday 20.12.2024 ticked whole in the day clinic.
            const DayClinic::Period period = DayClinic::Period::of(QDate(2024, 12, 16));
            DayClinic::GridRow row;
            row.patient = row.caseNumber = QStringLiteral("1");
            for (int i = 0; i < period.weekdays.size(); ++i) {
                const bool friday = period.weekdays.at(i) == QDate(2024, 12, 20);
                row.halfDays << friday << friday;
                row.billedDays << false;
            }
            const DayClinic::SaveResult saved = DayClinic::save(f.db(), period, {row});
            QVERIFY2(saved.ok && saved.positions == 1, qPrintable(saved.report()));
        } else if (path == QLatin1String("generator")) {
            QCOMPARE(runGenerator(f).created.size(), 1);
            billed = true;
        }
        const QStringList off = DayTable::daysNotWhole(f, billed);
        QVERIFY2(off.isEmpty(), qPrintable(off.join(QStringLiteral("; "))));
    }

    // A day's laboratory rows added together, the surcharge among them (two analyses 1999.00 and
    // 4707.10 x 2, 9.00): every path that adds several rows at once prices their day once, after
    // all are in, so the day bills one 4707.10 x 2. The case's open rows (or the invoice under
    // change, a medicament of 4.82 besides) are read back. A count typed into the surcharge by
    // hand follows its analyses as well. A day's consultations copied with their "+ 50 %"
    // supplement listed first bill it whole (49.00) as well: the supplement finds the main
    // services added with it.
    void aDaysLabRowsAddedTogetherBillOneSurcharge_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *path : {"paste into the case", "paste under change", "file under change", "bundle",
                                 "bundle under change", "Daten ändern of the surcharge", "surcharge typed",
                                 "paste into the case, tarmed", "file under change, tarmed"})
            QTest::newRow(path) << QString::fromUtf8(path);
    }
    void aDaysLabRowsAddedTogetherBillOneSurcharge()
    {
        QFETCH(QString, path);
        const bool lab = labSupplementOn;
        labSupplementOn = true;
        const auto restore = qScopeGuard([lab] {
            labSupplementOn = lab;
            ServiceExchangeUi::setFileAsker({});
            ServiceExchangeUi::setAsker({});
        });
        BillingFixture f;
        QVERIFY(f.isValid());
        setValidator(false);
        const bool tarmed = path.contains(QLatin1String("tarmed"));
        billingValues[int(BillingValue::VatServices)] = QStringLiteral("8.100");
        QVERIFY(DayTable::prepareDay(f, tarmed ? QStringLiteral("tarmed") : QStringLiteral("lab")));
        QList<QStringList> day = f.gridRows();
        // Copied with the supplement above its main services.
        if (tarmed)
            day.move(day.size() - 1, 0);
        const QString whole = tarmed ? QStringLiteral("00.0010 x1=17.90, 00.0010 x1=17.90, 00.9999 x1=13.18")
                                     : QStringLiteral("1999.00 x1=3.00, 1999.00 x1=3.00, 4707.10 x2=3.00");
        QCOMPARE(DayTable::shown(day), whole);
        const bool underChange = path.contains(QLatin1String("under change"));
        const bool onTheDay = path == QString::fromUtf8("Daten ändern of the surcharge") || path == QLatin1String("surcharge typed");
        if (!onTheDay)
            QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        if (underChange) {
            // Invoice 1: a medicament of another day, changed to take the day's rows.
            QVERIFY(f.exec(QLatin1String(kInsert)
                           + QStringLiteral("(4,1,1,'20241210','2','2321636','Dafalgan Supp 150 mg 10 Stk','2.35','','','1.00',"
                                            "'','4.82','Medi',1,'','','2.500','');")));
            QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.gridRows())).ok);
        }
        if (path.startsWith(QLatin1String("bundle"))) {
            QVERIFY(f.exec(QStringLiteral("INSERT INTO metatitel_vesk (nr,text) VALUES ('L1','Labor');")));
            QVERIFY(f.exec(QStringLiteral(
                "INSERT INTO metatarife_2_vesk (metaNr,anz,nr,text,liste,bezif) VALUES "
                "('L1','1','1999.00','Area(C) Testanalyse','Lab',''),('L1','1','1999.00','Area(C) Testanalyse','Lab',''),"
                "('L1','2','4707.10','Zuschlag Area C','Lab','');")));
        }
        const QString file = f.folder() + QStringLiteral("labor.txt");
        if (path.startsWith(QLatin1String("file"))) {
            QStringList lines = ServiceExchange::fileHeader(QDateTime(QDate(2024, 12, 21), QTime(18, 0)),
                                                            QStringLiteral("1.070.08"), ServiceExchange::Party{},
                                                            ServiceExchange::Party{});
            for (const QStringList &row : day)
                lines << ServiceExchange::gridServiceLine(row, QStringLiteral("1"), QStringLiteral("1"));
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(ServiceExchange::fileBytes(lines));
            out.close();
            ServiceExchangeUi::setFileAsker([file](const QString &, bool) { return file; });
            ServiceExchangeUi::setAsker([](const QString &, const QString &) { return true; });
        }
        QApplication::clipboard()->setText(ServiceExchange::clipboardText(day));
        {
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QVERIFY(showServiceWindow(w));
            if (underChange) {
                w.billDefChange(QStringLiteral("1"));
                QVERIFY(w.isChangeMode());
            }
            if (path.startsWith(QLatin1String("paste into the case"))) {
                w.addLEfromClipboard();
            } else if (path == QLatin1String("paste under change")) {
                w.addWinLEfromClipboard();
            } else if (path.startsWith(QLatin1String("file under change"))) {
                w.addWinLEfromFile();
            } else if (path.startsWith(QLatin1String("bundle"))) {
                PDataTree *meta = w.metaTreeWidget();
                QCOMPARE(meta->topLevelItemCount(), 1);
                DialogDriver driver({fillAndOk({{"Datum", "20.12.2024"}})});
                w.moveMetatarif(meta->topLevelItem(0));
                QCOMPARE(driver.pending(), 0);
            } else if (path == QLatin1String("surcharge typed")) {
                // A second surcharge typed onto the day: it is counted from the analyses too.
                using ServiceWindowTyping::type;
                using ServiceWindowTyping::tab;
                w.editNew();
                QVERIFY(type(w, "20.12.2024") && tab(w) && type(w, "2") && tab(w) && type(w, "4707.10") && tab(w));
                if (w.cellEditor())
                    QTest::keyClick(w.cellEditor(), Qt::Key_Down);
                w.saveAllRows();
            } else {
                w.gridWidget()->clearSelection();
                const int r = DayTable::rowOf(w, QStringLiteral("4707.10"));
                QVERIFY(r >= 0);
                w.gridWidget()->selectRow(r);
                DialogDriver driver({fillAndOk({{"Anzahl", "5"}})});
                w.change();
                QCOMPARE(driver.pending(), 0);
            }
            if (underChange) {
                w.billDef();
                QVERIFY(!w.isChangeMode());
            }
        }
        if (underChange) {
            QList<QStringList> billed;
            for (const QStringList &r : f.rows(QStringLiteral(
                     "SELECT pos_nr,anzahl,total FROM r_rechpos_1_vesk WHERE r_nr = 1 AND pos_nr <> '2321636';"))) {
                QStringList row;
                for (int c = 0; c < ServiceColumn::Count; ++c)
                    row << QString();
                row[ServiceColumn::Number] = r.value(0);
                row[ServiceColumn::Quantity] = r.value(1);
                row[ServiceColumn::Total] = r.value(2);
                billed << row;
            }
            QCOMPARE(DayTable::shown(billed), whole);
            QCOMPARE(f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = 1;")),
                     tarmed ? QStringLiteral("53.80") : QStringLiteral("13.80"));
        } else {
            QCOMPARE(DayTable::shown(f.gridRows()), whole);
        }
        const QStringList off = DayTable::daysNotWhole(f, underChange);
        QVERIFY2(off.isEmpty(), qPrintable(off.join(QStringLiteral("; "))));
    }
};

VESK_TEST(TestStoredServices)
#include "tst_storedservices.moc"
