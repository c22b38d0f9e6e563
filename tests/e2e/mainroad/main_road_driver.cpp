// The main road through the practice program's own code: the fixture's settings, the patient and
// her case typed into the new-patient form, the three services typed into the service window and
// saved. Writes one line per step into the
// steps file; exit code 0 only when every step it knows succeeded.
//
// e2e_main_road_driver <program folder> <steps file>
#include "atomicwriter.h"
#include "backup_step.h"
#include "billingvaluesdialog.h"
#include "billingsettings.h"
#include "casestate.h"
#include "lewindow.h"
#include "listboxes.h"
#include "main_road_invoice.h"
#include "mainroad_xml40.h"
#include "parts_step.h"
#include "mainsettings.h"
#include "masterdatacontroller.h"
#include "masterdatadriver.h"
#include "messagesink.h"
#include "patientdriver.h"
#include "patientscontroller.h"
#include "payments_step.h"
#include "pdatalist.h"
#include "pdftext.h"
#include "pinifile.h"
#include "pinputlines.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "servicegrid.h"
#include "servicewindowtyping.h"
#include "xml440_step.h"

#include <QApplication>
#include <QDialog>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QTest>
#include <QTextStream>

#include <cstdio>
#include <functional>

namespace {

QStringList stepLines;
QString stepsFile;

void writeSteps()
{
    if (!Platform::writeFileAtomically(stepsFile,
                                       (stepLines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()))
        qWarning("steps not written");
}

int fail(const QString &step, const QString &why)
{
    stepLines << QStringLiteral("failed ") + step;
    writeSteps();
    std::fprintf(stderr, "step failed: %s: %s\n", qPrintable(step), qPrintable(why));
    return 1;
}

bool exec(PSQLiteDatabase &db, const QString &sql, const QVariantList &params = {})
{
    db.exec(sql, params);
    if (!db.lastError().isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(db.lastError()));
        return false;
    }
    return true;
}

bool insert(PSQLiteDatabase &db, const QString &table, const QList<QPair<QString, QString>> &values)
{
    QStringList columns;
    QStringList marks;
    QVariantList params;
    for (const auto &v : values) {
        columns << v.first;
        marks << QStringLiteral("?");
        params << v.second;
    }
    return exec(db, QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(QLatin1Char(','))
                        + QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QStringLiteral(");"),
                params);
}

using namespace ServiceWindowTyping;

// Runs work on a main window and workspace of its own, with every question refused: the
// questions that came up are returned (a step with one has failed).
QStringList onOwnWorkspace(const std::function<void(QMainWindow &, QMdiArea *)> &work)
{
    QStringList questions;
    // An unsaved-changes question is answered "Abbrechen", a box closed without an answer.
    const auto previousUnsaved = PInputLines::setUnsavedChangesAsker([&](const QString &title) {
        questions << QStringLiteral("unsaved changes: ") + title;
        return 2;
    });
    const auto previousBoxes = ListBoxes::setAsker([&](const ListBoxes::Box &box) {
        questions << box.title + QStringLiteral(": ") + box.text;
        return -1;
    });
    {
        QMainWindow window;
        auto *workspace = new QMdiArea(&window);
        window.setCentralWidget(workspace);
        window.resize(1200, 900);
        window.show();
        work(window, workspace);
        workspace->closeAllSubWindows();
    }
    PInputLines::setUnsavedChangesAsker(previousUnsaved);
    ListBoxes::setAsker(previousBoxes);
    return questions;
}

// The fixture's patient and case: the form's lines and the texts typed into them.
const PatientDriver::Values patientForm = {
    {"anrede", "Frau"}, {"name", "Muster"}, {"vorname", "Anna"}, {"geschlecht", "weiblich"},
    {"geb", "02.03.1965"}, {"sprache", "deutsch"}, {"strasse", "Bernstrasse 1"}, {"plz", "3000"}, {"ort", "Bern"}, {"kanton", "BE"},
    {"land", "CH"}, {"eintritt", "02.11.2026"}, {"gesetz_kanton", "BE"}, {"gesetz_grund", "Krankheit"}, {"gesetz_typ", "Tiers garant"},
    {"gesetz_nr", "80756012345678901234"}, {"gesetz_ahv", "756.1234.5678.97"}, {"zahl_gesetz", "KVG"},
    {"zahl_nr", "33000"}, {"zahl_ean", "7601003900001"}, {"zahl_firma_bez", "Beispiel Krankenversicherung Nord AG"}};

// The row the form must have stored: the typed texts in the database's forms (dates yyyyMMdd,
// sex 1 female, reason 0 illness, law 0 KVG, payment 0 Tiers garant, the language as its text);
// the payer's name is kept whole.
const QList<QPair<QString, QString>> patientRow = {
    {"nr", "1"}, {"f_nr", "1"}, {"anrede", "Frau"}, {"name", "Muster"}, {"vorname", "Anna"},
    {"geschlecht", "1"}, {"geb", "19650302"}, {"sprache", "deutsch"}, {"strasse", "Bernstrasse 1"},
    {"plz", "3000"}, {"ort", "Bern"}, {"kanton", "BE"}, {"land", "CH"}, {"eintritt", "20261102"},
    {"austritt", ""}, {"gesetz_kanton", "BE"}, {"gesetz_grund", "0"}, {"gesetz_typ", "0"},
    {"gesetz_nr", "80756012345678901234"}, {"gesetz_ahv", "756.1234.5678.97"}, {"zahl_gesetz", "0"},
    {"zahl_nr", "33000"}, {"zahl_ean", "7601003900001"}, {"zahl_firma_bez", "Beispiel Krankenversicherung Nord AG"}};

// Creates the patient and case through the short new-patient form of the patient area, on a
// workspace of its own, and compares the stored row with the fixture. Empty when all went well,
// otherwise what failed.
QString createPatientThroughForm(const QString &folder)
{
    QString number;
    const QStringList questions
        = onOwnWorkspace([&number](QMainWindow &window, QMdiArea *workspace) {
              number = PatientDriver::createPatient(new PatientsController(&window, workspace),
                                                    patientForm);
          });
    if (!questions.isEmpty())
        return QStringLiteral("asked: ") + questions.join(QStringLiteral("; "));
    if (number != QLatin1String("1"))
        return QStringLiteral("the form was not saved as patient 1 (number \"%1\")").arg(number);

    QStringList columns;
    for (const auto &c : patientRow)
        columns << c.first;
    PSQLiteDatabase db(folder + connectionSettings.databaseFile);
    if (!db.open())
        return QStringLiteral("practice database does not open");
    db.exec(QStringLiteral("SELECT ") + columns.join(QLatin1Char(','))
            + QStringLiteral(" FROM patienten_1_vesk ORDER BY nr, f_nr;"));
    const QList<QStringList> rows = db.rows();
    db.close();
    if (rows.size() != 1)
        return QStringLiteral("%1 patient rows stored, expected 1").arg(rows.size());
    QStringList differences;
    for (int i = 0; i < patientRow.size(); ++i) {
        const QString got = rows.first().value(i);
        if (got != patientRow.at(i).second)
            differences << QStringLiteral("%1 \"%2\", expected \"%3\"").arg(patientRow.at(i).first, got,
                                                                           patientRow.at(i).second);
    }
    if (!differences.isEmpty())
        return QStringLiteral("stored patient differs: ") + differences.join(QStringLiteral("; "));
    return QString();
}

// The fixture's therapist 1 typed into the new-therapist form on a workspace of its own; the
// stored row is compared with what was typed. Empty when all went well.
QString createTherapistThroughForm(const QString &folder)
{
    const MasterDataDriver::Values therapist
        = {{"ean", "7601000000001"}, {"zsr", "Z123456"},  {"titel", "Dr. med."},
           {"name", "Beispiel"},     {"vorname", "Hans"}, {"strasse", "Marktgasse 1"},
           {"plz", "3011"},          {"ort", "Bern"},     {"kanton", "BE"}};
    QString number;
    const QStringList questions = onOwnWorkspace([&](QMainWindow &window, QMdiArea *workspace) {
        number = MasterDataDriver::createRecord(new MasterDataController(&window, workspace),
                                                MasterDataController::Therapists, therapist);
    });
    if (!questions.isEmpty())
        return QStringLiteral("asked: ") + questions.join(QStringLiteral("; "));
    if (number != QLatin1String("1"))
        return QStringLiteral("the form was not saved as therapist 1 (number \"%1\")").arg(number);
    QStringList columns{QStringLiteral("nr")};
    QStringList want{QStringLiteral("1")};
    for (const auto &v : therapist) {
        columns << v.first;
        want << v.second;
    }
    PSQLiteDatabase db(folder + connectionSettings.databaseFile);
    if (!db.open())
        return QStringLiteral("practice database does not open");
    db.exec(QStringLiteral("SELECT ") + columns.join(QLatin1Char(','))
            + QStringLiteral(" FROM therapeuten_1_vesk;"));
    const QList<QStringList> rows = db.rows();
    db.close();
    if (rows != QList<QStringList>{want})
        return QStringLiteral("stored therapists differ: %1 rows, first \"%2\"")
            .arg(rows.size())
            .arg(rows.value(0).join(QLatin1Char('|')));
    return QString();
}

// The VAT rates typed into the billing-values dialog and confirmed, as the practice enters them
// (an empty rate stays as it is). Empty when the dialog took them, otherwise what failed.
QString enterVatRates(const QString &services, const QString &medicaments)
{
    BillingValuesDialog dialog(nullptr);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return QStringLiteral("billing-values dialog not shown");
    // The dialog's lines: five tax-point values, then "MwSt für AL/TL", "MwSt für Medikamente".
    const QList<QPair<int, QString>> typed = {{5, services}, {6, medicaments}};
    for (const auto &t : typed) {
        if (t.second.isEmpty())
            continue;
        QLineEdit *line = dialog.inputLines->lineEdit(t.first);
        if (!line)
            return QStringLiteral("billing-values dialog without line %1").arg(t.first);
        line->setFocus();
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        QTest::keyClicks(line, t.second);
    }
    QTest::mouseClick(dialog.buttonOk, Qt::LeftButton);
    if (dialog.result() != QDialog::Accepted)
        return QStringLiteral("the billing-values dialog did not take the rates");
    return QString();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: e2e_main_road_driver <program folder> <steps file>\n");
        return 2;
    }
    QString folder = QString::fromLocal8Bit(argv[1]);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    stepsFile = QString::fromLocal8Bit(argv[2]);
    setProgramFolder(folder);
    // Notices go to the error output instead of windows.
    Messages::setSink([](const Messages::Notice &n) { std::fprintf(stderr, "notice: %s\n", qPrintable(n.text)); });

    // Settings as the main window reads them at start-up; VAT rates 0 unless the environment
    // names them, the reduced AL factor off.
    const QString vatServices = QString::fromLocal8Bit(qgetenv("VESK_E2E_VAT_ALTL")).trimmed();
    const QString vatMedicaments = QString::fromLocal8Bit(qgetenv("VESK_E2E_VAT_MEDI")).trimmed();
    const bool withVat = !vatServices.isEmpty() || !vatMedicaments.isEmpty();
    const QString vatText
        = withVat ? QStringLiteral("VAT AL/TL %1 %, VAT medicaments %2 %")
                        .arg(vatServices.isEmpty() ? QStringLiteral("0") : vatServices,
                             vatMedicaments.isEmpty() ? QStringLiteral("0") : vatMedicaments)
                  : QStringLiteral("VAT 0");
    const QString settings = QStringLiteral("settings (test start, invoice number 1, ") + vatText
                             + QStringLiteral(", reduced AL factor off, KVG tax-point value 0.89)");
    {
        if (!Platform::writeFileAtomically(
                folder + QStringLiteral("rwerte"),
                "0.800\n0.890\n0.000\n0.000\n0.000\n0.000\n0.000\n1.000\n1.000\n1.000\n"))
            return fail(settings, QStringLiteral("rwerte not written"));
    }
    // vesk.ini: login skipped the way the program allows for tests, invoice numbering from 1,
    // the reduced AL factor off.
    {
        PIniFile ini(folder + QStringLiteral("vesk.ini"));
        ini.setGroup(QStringLiteral("Debug"));
        ini.writeEntry(QStringLiteral("Start"), QStringLiteral("tiwela"));
        ini.setGroup(QStringLiteral("Rechnung"));
        ini.writeEntry(QStringLiteral("Nummer"), QStringLiteral("1"));
        ini.setGroup(QStringLiteral("DavUzodo"));
        ini.writeEntry(QStringLiteral("Reduktionsfaktor"), QStringLiteral("Aus"));
        if (!ini.save())
            return fail(settings, QStringLiteral("vesk.ini not written"));
    }
    // The OCR-B font of the payment slip, prepared as the program does at start-up.
    setupOcrbFont();
    if (!ocrbFontAvailable)
        return fail(settings,
                    QStringLiteral("no OCR-B font files in ") + folder + QStringLiteral("ocrb/"));
    MainSettings::readBillingValues();
    if (withVat) {
        const QString error = enterVatRates(vatServices, vatMedicaments);
        if (!error.isEmpty())
            return fail(settings, error);
        MainSettings::readBillingValues();
    }
    const MainRoadInvoice::Amounts amounts = MainRoadInvoice::expectedAmounts();
    reductionFactorSwitch = false;
    connectionSettings = ConnectionSettings();
    {
        PIniFile ini(folder + QStringLiteral("vesk.ini"));
        MainSettings::readTarmedSettings(ini, QDate::currentDate());
        MainSettings::setTarmedListFiles();
    }
    PSQLiteDatabase db(folder + connectionSettings.databaseFile);
    if (!db.open())
        return fail(settings, QStringLiteral("practice database does not open"));
    // The tax-point table of the program; its window comes with a later module.
    if (!exec(db, QStringLiteral("DELETE FROM tpw_kvg_vesk;"))
        || !insert(db, QStringLiteral("tpw_kvg_vesk"),
                   {{QStringLiteral("wert"), QStringLiteral("0.89")}, {QStringLiteral("datum_von"), QStringLiteral("20200101")},
                    {QStringLiteral("datum_bis"), QStringLiteral("99999999")}, {QStringLiteral("nr"), QStringLiteral("1")}}))
        return fail(settings, db.lastError());
    stepLines << QStringLiteral("ok ") + settings;

    db.close();
    // The biller typed into the new-therapist form of the master data and saved.
    const QString typed = QStringLiteral("therapist 1 typed into the therapist form");
    const QString therapistError = createTherapistThroughForm(folder);
    if (!therapistError.isEmpty())
        return fail(typed, therapistError);
    stepLines << QStringLiteral("ok ") + typed;

    // The patient and her case typed into the short new-patient form and saved; the payer's
    // lines are filled with the insurer of the sample partner list.
    const QString created = QStringLiteral("patient and case created through the new-patient form");
    const QString patientError = createPatientThroughForm(folder);
    if (!patientError.isEmpty())
        return fail(created, patientError);
    stepLines << QStringLiteral("ok ") + created;

    // The three services typed into the service window of the case.
    const QString entered = QStringLiteral("services entered in the service window");
    currentPatientNr = QStringLiteral("1");
    currentCaseNr = QStringLiteral("1");
    bool ok = false;
    {
        LEwindow w(nullptr, currentPatientNr, currentCaseNr, "childLEWspace");
        if (!w.isBuilt())
            return fail(entered, QStringLiteral("service window without database"));
        w.resize(1400, 800);
        w.show();
        if (!QTest::qWaitForWindowExposed(&w))
            return fail(entered, QStringLiteral("window not shown"));
        w.editNew();
        // 1. TARMED 00.0010, quantity 1; 2. 00.0020, quantity 2, with its reference position;
        // 3. the medicament by its pharmacode, quantity 2.
        ok = type(w, QStringLiteral("02.11.2026")) && tab(w) && type(w, QStringLiteral("1")) && tab(w)
             && type(w, QStringLiteral("00.0010")) && nextRow(w) && tab(w) && type(w, QStringLiteral("2")) && tab(w)
             && type(w, QStringLiteral("00.0020")) && tab(w) && type(w, QStringLiteral("00.0010")) && nextRow(w)
             && tab(w) && type(w, QStringLiteral("2")) && tab(w) && type(w, QStringLiteral("2321636"));
        if (!ok)
            return fail(entered, QStringLiteral("no cell editor where one was expected"));
        const PDataList *grid = w.gridWidget();
        const QStringList expected = amounts.totals;
        if (grid->numRows() != 3)
            return fail(entered, QStringLiteral("%1 rows in the grid").arg(grid->numRows()));
        for (int r = 0; r < 3; ++r) {
            if (grid->cellText(r, ServiceColumn::Total) != expected.at(r))
                return fail(entered, QStringLiteral("row %1: total %2, expected %3")
                                         .arg(r + 1)
                                         .arg(grid->cellText(r, ServiceColumn::Total), expected.at(r)));
        }
        stepLines << QStringLiteral("ok ") + entered;
        // The arrow down from the last cell saves the case; Escape then leaves the cell as stored
        // (it takes back only what was typed since the cell was opened).
        QTest::keyClick(w.cellEditor(), Qt::Key_Down);
        QTest::keyClick(w.cellEditor(), Qt::Key_Escape);
    }

    const QString saved = QStringLiteral("services saved");
    db.open();
    db.exec(QStringLiteral("SELECT i,datum,anzahl,pos_nr,total,liste FROM rechpos_1_vesk WHERE k_nr = '1' AND "
                           "k_f_nr = '1' ORDER BY CAST(i AS INTEGER);"));
    const QList<QStringList> rows = db.rows();
    db.close();
    const QList<QStringList> want
        = {{"1", "20261102", "1", "00.0010", amounts.totals.value(0), "TarM"},
           {"2", "20261102", "2", "00.0020", amounts.totals.value(1), "TarM"},
           {"3", "20261102", "2", "2321636", amounts.totals.value(2), "Medi"}};
    if (rows != want) {
        QStringList got;
        for (const QStringList &r : rows)
            got << r.join(QLatin1Char(' '));
        return fail(saved, QStringLiteral("stored rows: ") + got.join(QStringLiteral("; ")));
    }
    stepLines << QStringLiteral("ok ") + saved;

    const QString invoiced = QStringLiteral("invoice created from the service window (Tiers garant, ESR slip)");
    const QString invoiceError = MainRoadInvoice::createFromServiceWindow(folder, amounts);
    if (!invoiceError.isEmpty())
        return fail(invoiced, invoiceError);
    stepLines << QStringLiteral("ok ") + invoiced;

    const QString printed = QStringLiteral("invoice documents saved as files and printed");
    const QString printError = MainRoadInvoice::saveAndPrint(folder, QFileInfo(stepsFile).absolutePath() + QLatin1Char('/'), amounts);
    if (!printError.isEmpty())
        return fail(printed, printError);
    stepLines << QStringLiteral("ok ") + printed;

    // The XML 4.0 request of the stored invoice, once the archive holds it.
    {
        const QString xml40 = QStringLiteral("XML 4.0 request written by the batch");
        db.open();
        const int stored = db.exec(QStringLiteral("SELECT nr FROM r_vesk ORDER BY CAST(nr AS INTEGER) LIMIT 1;"));
        const int number = db.rows().value(0).value(0).toInt();
        db.close();
        if (stored <= 0)
            return fail(xml40, QStringLiteral("no stored invoice"));
        const QString error = runXml40Step(folder, number);
        if (!error.isEmpty())
            return fail(xml40, error);
        stepLines << QStringLiteral("ok ") + xml40;
    }

    // The invoice as a generalInvoiceRequest 4.40 file, once the invoice exists.
    const QString xml440 = QStringLiteral("generalInvoiceRequest 4.40 written by the transfer program");
    db.open();
    const bool invoiceStored = db.exec(QStringLiteral("SELECT nr FROM r_vesk WHERE nr = '1';")) > 0;
    db.close();
    if (!invoiceStored)
        return fail(xml440, QStringLiteral("invoice 1 is not stored"));
    const QString xmlError = writeXml440Step(folder, QStringLiteral("1"));
    if (!xmlError.isEmpty())
        return fail(xml440, xmlError);
    stepLines << QStringLiteral("ok ") + xml440;

    // Every output carries the same parts of the invoice, to the Rappen.
    const QString agree = QStringLiteral("invoice parts agree on PDF, invoice row, XML 4.0 and 4.40");
    const QString out = QFileInfo(stepsFile).absolutePath();
    const QString partsError = runPartsStep(folder, QStringLiteral("1"), out + QStringLiteral("/xml40"),
                                            out + QStringLiteral("/xml440"));
    if (!partsError.isEmpty())
        return fail(agree, partsError);
    stepLines << QStringLiteral("ok ") + agree;

    // The invoice paid through the payments window, each payment file imported twice.
    const QString paid
        = QStringLiteral("invoice paid through the ESR import of the payments window");
    const QString payError = runPaymentsStep(
        folder, QFileInfo(stepsFile).absolutePath() + QLatin1Char('/'), QStringLiteral("1"));
    if (!payError.isEmpty())
        return fail(paid, payError);
    stepLines << QStringLiteral("ok ") + paid;
    // A full backup of the program folder, restored beside it.
    const QString backup = QStringLiteral("full backup into OUT/backup restored into OUT/restored");
    const QString backupError = runBackupStep(folder, QFileInfo(stepsFile).absolutePath());
    if (!backupError.isEmpty())
        return fail(backup, backupError);
    stepLines << QStringLiteral("ok ") + backup;
    writeSteps();
    return 0;
}
