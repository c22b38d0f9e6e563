// The main road's invoice steps.
#include "atomicwriter.h"
#include "main_road_invoice.h"

#include "billingsettings.h"
#include "casestate.h"
#include "dialoginput.h"
#include "invoicefilesaver.h"
#include "invoicerun.h"
#include "lewindow.h"
#include "listboxes.h"
#include "mainsettings.h"
#include "pbutton.h"
#include "pdatalist.h"
#include "pinputlines.h"
#include "positionamount.h"
#include "practiceglobals.h"
#include "printsupport.h"
#include "psqlitedatabase.h"
#include "storeddocuments.h"
#include "storedinvoiceprinter.h"

#include <poppler-qt5.h>

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTest>

#include <cmath>
#include <memory>

namespace MainRoadInvoice {

namespace {


// Drives an invoice through the program's own windows, then checks what was stored, saved and
// printed against amounts worked out separately here. expectedAmounts gives the reference figures.
// createFromServiceWindow writes the slip settings, clicks the invoice button and reads the
// database and the stored PDFs back. saveAndPrint exports and prints those stored documents, so
// the invoice must have been made before it runs. Both steps gather complaints and return them
// joined, an empty string meaning success. Folder arguments are joined to file names directly, so
// they must end with a slash.
bool writeFile(const QString &file, const QByteArray &content)
{
    return Platform::writeFileAtomically(file, content);
}

// Data that poppler cannot load gives an empty string, which the callers' searches for an amount
// then report as missing.
QString pdfText(const QByteArray &pdf)
{
    // Poppler passes ownership of the document and of each page to the caller. The page pointer
    // lives inside the loop, so each page is freed before its document.
    std::unique_ptr<Poppler::Document> doc(Poppler::Document::loadFromData(pdf));
    if (!doc)
        return QString();
    QString text;
    for (int i = 0; i < doc->numPages(); ++i) {
        std::unique_ptr<Poppler::Page> page(doc->page(i));
        if (page)
            text += page->text(QRectF()) + QLatin1Char('\n');
    }
    return text;
}

// Accepts a font whose name holds "OCR" in upper or lower case, so a subset name such as
// "ABCDEF+OCRB" counts, but a font that is only referenced and not embedded does not.
bool hasEmbeddedOcrb(const QByteArray &pdf)
{
    std::unique_ptr<Poppler::Document> doc(Poppler::Document::loadFromData(pdf));
    if (!doc)
        return false;
    for (const Poppler::FontInfo &f : doc->fonts()) {
        if (f.name().contains(QLatin1String("OCR"), Qt::CaseInsensitive) && f.isEmbedded())
            return true;
    }
    return false;
}

} // namespace

Amounts expectedAmounts()
{
    // Before VAT: 00.0010 AL 9.27 + TL 7.29, 00.0020 twice AL 18.55 + TL 14.58, the medicament
    // twice 2.35.
    const double services = Platform::decimalNumber(billingValue(BillingValue::VatServices).value);
    const double medicaments = Platform::decimalNumber(billingValue(BillingValue::VatMedicaments).value);
    const QList<QPair<double, double>> nets
        = {{16.56, services}, {33.13, services}, {4.70, medicaments}};
    Amounts a;
    double sum = 0;
    for (const auto &n : nets) {
        // VAT is added and the result rounded for each position before summing, because the
        // archived positions are later compared one by one, as text, with these totals.
        const double total = Platform::roundedToRappen(n.first + Platform::vatOf(n.first, n.second));
        a.totals << QString::number(total, 'f', 2);
        sum += total;
    }
    // Adding doubles can leave a tiny remainder, so the sum is rounded once more before the 5
    // Rappen step uses it.
    sum = Platform::roundedToRappen(sum);
    a.total = QString::number(sum, 'f', 2);
    // Rounds to the nearest 0.05 by counting twentieths: 58.53 gives 1170.6, plus 0.5 is floored
    // to 1171, hence 58.55, while 58.52 gives 1170.4 and ends at 58.50.
    a.due = QString::number(std::floor(sum * 20.0 + 0.5 + 1e-9) / 20.0, 'f', 2);
    return a;
}

QString createFromServiceWindow(const QString &folder, const Amounts &amounts)
{
    // The amount without its point, "58.55" becoming "5855", for comparing with the coding line
    // and with digits printed apart.
    const QString dueCents = QString(amounts.due).remove(QLatin1Char('.'));
    // pmargins line 3: the ESR participant as the coding line carries it, line 7: the slip type
    // "01" (orange slip in francs) that starts the coding line; pkonto line 6: the customer
    // identification of the slip.
    QStringList margins = MainSettings::defaultFileText(QStringLiteral("pmargins")).split(QLatin1Char('\n'));
    // The default text may have fewer lines than the indexes set below, and a QStringList cannot
    // be assigned past its end.
    while (margins.size() < 8)
        margins << QString();
    margins[2] = QStringLiteral("010012341");
    margins[6] = QStringLiteral("01");
    if (!writeFile(folder + QStringLiteral("pmargins"), margins.join(QLatin1Char('\n')).toUtf8() + '\n')
        || !writeFile(folder + QStringLiteral("pkonto"),
                      "Beispielbank\n3000 Bern\n\n01-001234-1\n\n123456\n"))
        return QStringLiteral("slip settings not written");
    // The settings are read only after both files are written, so the invoice run below works with
    // the fixture's values.
    MainSettings::readSlipLayout();
    MainSettings::readBankAccount();
    MainSettings::readInvoiceTitles();

    QStringList asked;
    // Any question during the run counts as a failure: it is recorded and answered with the last
    // button. The lambda refers to local variables, so the previous asker has to be back in place
    // before this function returns.
    const auto previousBoxes = ListBoxes::setAsker([&](const ListBoxes::Box &box) {
        asked << box.title + QStringLiteral(": ") + box.text;
        return box.buttons.size() - 1; // the stopping answer
    });
    QString dialogProblem;
    // Stands in for the user at the options dialog. It changes nothing, compares the preset lines
    // with the wanted ones and accepts only when all of them match; each mismatch is noted with
    // the value found.
    const auto previousRunner = InvoiceRun::setDialogRunner([&](dialogInput *dlg) {
        PInputLines *l = dlg->inputLines;
        const QStringList want = {QStringLiteral("vergütungsart=Tiers Garant (TG)"),
                                  QStringLiteral("auswahl=Markierte Positionen"),
                                  QStringLiteral("adressat 1=Patient"), QStringLiteral("zahlender=Patient"),
                                  QStringLiteral("versnr=80756012345678901234")};
        for (const QString &w : want) {
            // The text before the first "=" is the line's key and everything after it the expected
            // value, so "adressat 1=Patient" checks the line "adressat 1" for "Patient".
            const QString key = w.section(QLatin1Char('='), 0, 0);
            if (l->text(key) != w.section(QLatin1Char('='), 1))
                dialogProblem += key + QStringLiteral(" \"") + l->text(key) + QStringLiteral("\" ");
        }
        return dialogProblem.isEmpty();
    });
    QString shown;
    const auto previousShown = InvoiceRun::setInvoiceShownHandler([&](const QString &n) { shown = n; });
    QString problem;
    {
        // The program's current patient and case are set before the window is built for the same
        // numbers. Inside this block failures go into problem instead of returning, so the
        // handlers are always restored below, after the window is destroyed.
        currentPatientNr = QStringLiteral("1");
        currentCaseNr = QStringLiteral("1");
        LEwindow w(nullptr, currentPatientNr, currentCaseNr, "childLEWspace");
        w.resize(1400, 800);
        w.show();
        if (!w.isBuilt() || !QTest::qWaitForWindowExposed(&w)) {
            problem = QStringLiteral("service window not shown");
        } else if (w.gridWidget()->numRows() != 3) {
            problem = QStringLiteral("%1 rows in the service window").arg(w.gridWidget()->numRows());
        } else {
            w.selectAll();
            PButton *make = nullptr;
            // Buttons are found by their caption, so a changed caption ends in the "no button"
            // message.
            for (PButton *b : w.findChildren<PButton *>()) {
                if (b->text() == QLatin1String("Rech. stellen"))
                    make = b;
            }
            if (!make || !make->isEnabled())
                problem = QStringLiteral("no button \"Rech. stellen\"");
            else
                QTest::mouseClick(make, Qt::LeftButton);
            // The click is handled before mouseClick returns, so the grid can be checked at once:
            // billed services must have left the window.
            if (problem.isEmpty() && w.gridWidget()->numRows() != 0)
                problem = QStringLiteral("%1 rows left in the service window").arg(w.gridWidget()->numRows());
        }
    }
    // Restored before the first return that follows, since the installed handlers point at locals
    // of this function.
    ListBoxes::setAsker(previousBoxes);
    InvoiceRun::setDialogRunner(previousRunner);
    InvoiceRun::setInvoiceShownHandler(previousShown);
    // A wrong preset is reported first, because it makes the runner refuse the dialog and so
    // explains a missing invoice better than the later checks would.
    if (!dialogProblem.isEmpty())
        return QStringLiteral("options dialog preset: ") + dialogProblem;
    if (!asked.isEmpty())
        return QStringLiteral("asked: ") + asked.join(QStringLiteral("; "));
    if (!problem.isEmpty())
        return problem;
    if (shown != QLatin1String("1"))
        return QStringLiteral("invoice number \"%1\", expected 1").arg(shown);

    PSQLiteDatabase db(folder + connectionSettings.databaseFile);
    if (!db.open())
        return QStringLiteral("practice database does not open");
    // Gives the first cell of the result, or an empty string when there is no row, so a query
    // without a result fails the comparison.
    const auto one = [&db](const QString &sql) {
        db.exec(sql);
        return db.rows().value(0).value(0);
    };
    QStringList wrong;
    if (one(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk;")) != QLatin1String("0"))
        wrong << QStringLiteral("open services left");
    // The cast sorts the positions by number; sorted as text, 10 would come before 2 and the list
    // would not line up with the expected totals.
    db.exec(QStringLiteral("SELECT total FROM r_rechpos_1_vesk WHERE r_nr = '1' ORDER BY CAST(i AS INTEGER);"));
    double sum = 0;
    QStringList totals;
    for (const QStringList &r : db.rows()) {
        totals << r.value(0);
        sum += r.value(0).toDouble();
    }
    if (totals != amounts.totals)
        wrong << QStringLiteral("archived positions ") + totals.join(QLatin1Char(' '));
    // Compared after formatting to two decimals, so the small errors of adding doubles do not
    // count as a difference.
    if (QString::number(sum, 'f', 2) != amounts.total)
        wrong << QStringLiteral("positions add up to ") + QString::number(sum, 'f', 2);
    db.exec(QStringLiteral("SELECT gesamt_betrag,esr,vergart,pat_nr,pat_fallnr FROM r_vesk WHERE nr = '1';"));
    const QStringList head = db.rows().value(0);
    if (head.value(0) != amounts.due)
        wrong << QStringLiteral("invoice row amount ") + head.value(0);
    // The amount takes ten digits after the two of the slip type: for 58.55 the characters from
    // index 2 must be "0000005855".
    if (head.value(1).mid(2, 10) != dueCents.rightJustified(10, QLatin1Char('0')))
        wrong << QStringLiteral("coding line ") + head.value(1);
    // The line has to end with the participant number written to pmargins above, followed by the
    // closing ">".
    if (!head.value(1).endsWith(QLatin1String("010012341>")))
        wrong << QStringLiteral("coding line participant ") + head.value(1);
    if (head.value(2) != QLatin1String("TG"))
        wrong << QStringLiteral("payment type ") + head.value(2);
    for (int kind : {StoredDocuments::OriginalEsr, StoredDocuments::CopyEsr, StoredDocuments::Slip}) {
        const StoredDocuments::Document d = StoredDocuments::load(&db, QStringLiteral("1"), kind);
        const QString text = pdfText(d.pdf);
        // With all blanks removed, digits that the slip prints in separate boxes run together, so
        // "5 8 5 5" is found as "5855".
        const QString spaced = text.simplified().remove(QLatin1Char(' '));
        if (!d.valid)
            wrong << StoredDocuments::fileNamePart(kind) + QStringLiteral(" not stored");
        else if (!text.contains(amounts.due) && !spaced.contains(dueCents))
            wrong << StoredDocuments::fileNamePart(kind) + QStringLiteral(" without the amount ") + amounts.due
                         + QStringLiteral(" (") + text.simplified().left(2000) + QStringLiteral(")");
        // Each of them carries the stored coding line (slip type 01: the same on all three) in
        // OCR-B; the invoice documents list the three positions and the amount due.
        if (!spaced.contains(QString(head.value(1)).remove(QLatin1Char(' '))))
            wrong << StoredDocuments::fileNamePart(kind)
                         + QStringLiteral(" without the coding line ") + head.value(1);
        // Checked only for a stored document, so one that is missing does not also get a complaint
        // about its font.
        if (d.valid && !hasEmbeddedOcrb(d.pdf))
            wrong << StoredDocuments::fileNamePart(kind)
                         + QStringLiteral(" without the OCR-B font");
        // The slip is left out because it does not list the positions. For the others,
        // simplified() reduces the gap between label and amount to one blank, so "Fälliger Betrag
        // 58.55" matches across columns.
        if (kind != StoredDocuments::Slip) {
            for (const QString &amount :
                 amounts.totals + QStringList{QStringLiteral("Fälliger Betrag ") + amounts.due}) {
                if (!text.simplified().contains(amount))
                    wrong << StoredDocuments::fileNamePart(kind) + QStringLiteral(" without ") + amount;
            }
        }
    }
    db.close();
    return wrong.join(QStringLiteral("; "));
}

QString saveAndPrint(const QString &folder, const QString &out, const Amounts &amounts)
{
    const QString dueCents = QString(amounts.due).remove(QLatin1Char('.'));
    PSQLiteDatabase db(folder + connectionSettings.databaseFile);
    if (!db.open())
        return QStringLiteral("practice database does not open");
    const QList<int> kinds = {StoredDocuments::OriginalEsr, StoredDocuments::CopyEsr, StoredDocuments::Slip};
    const InvoiceFileSaver::Result saved = InvoiceFileSaver::save(&db, {1}, kinds, out + QStringLiteral("pdf/"));
    QStringList wrong;
    // Both conditions matter: three files must be written and none reported as failed.
    if (saved.written.size() != 3 || !saved.failed.isEmpty())
        wrong << QStringLiteral("saved: ") + saved.written.join(QLatin1Char(' ')) + QStringLiteral(" failed: ")
                     + saved.failed.join(QLatin1Char(' '));
    for (const QString &name : saved.written) {
        QFile f(out + QStringLiteral("pdf/") + name);
        // A file that cannot be opened yields empty text and is therefore reported as lacking the
        // amount.
        const QString text = f.open(QIODevice::ReadOnly) ? pdfText(f.readAll()) : QString();
        if (!text.contains(amounts.due) && !text.simplified().remove(QLatin1Char(' ')).contains(dueCents))
            wrong << name + QStringLiteral(" without the amount ") + amounts.due;
    }

    // Both variables must be set before the first print job, as they send the output to files and
    // accept it without a dialog. They stay set for the rest of the process.
    qputenv("VESK_PRINT_TO_PDF_DIR", QFile::encodeName(out + QStringLiteral("print")));
    qputenv("VESK_PRINT_AUTO_ACCEPT", "1");
    for (int kind : kinds) {
        const StoredDocuments::Document d = StoredDocuments::load(&db, QStringLiteral("1"), kind);
        // Each document gets a fresh printer, so no setting carries over from one job to the next.
        QPrinter printer(QPrinter::HighResolution);
        StoredInvoicePrinter::setUp(printer);
        const QString error = StoredInvoicePrinter::printJob(
            printer, d.pdf, StoredDocuments::jobTitle(QStringLiteral("1"), kind, d.pages));
        if (!error.isEmpty())
            wrong << StoredDocuments::fileNamePart(kind) + QStringLiteral(" not printed: ") + error;
    }
    db.close();
    const QStringList jobs = QDir(out + QStringLiteral("print")).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    const QStringList notes = QDir(out + QStringLiteral("print")).entryList({QStringLiteral("*.json")}, QDir::Files);
    // Each job has to leave one PDF and one JSON note. The count covers the whole folder, so it
    // must hold no such files from an earlier run.
    if (jobs.size() != 3 || notes.size() != 3)
        wrong << QStringLiteral("%1 print jobs, %2 job notes").arg(jobs.size()).arg(notes.size());
    return wrong.join(QStringLiteral("; "));
}

} // namespace MainRoadInvoice
