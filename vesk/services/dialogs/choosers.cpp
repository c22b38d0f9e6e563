// The therapist and invoice choosers of the service window, and the metatariff report.
#include "positiondialogs.h"

#include "casechooser.h"
#include "dialoglist.h"
#include "invoicechange.h"
#include "listfont.h"
#include "messagesink.h"
#include "metatariffadding.h"
#include "pbutton.h"
#include "pbuttonsunken.h"
#include "plistedit.h"
#include "practicedatabase.h"
#include "psqlitedatabase.h"
#include "validationreportwindow.h"
#include "waitcursor.h"
#include "windowgrey.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

namespace {

// The search row above a chooser's list: "Suche nach", then a label and a search field per
// column, a gap and the column-fit button.
void searchRow(dialogList &dialog, const QList<QPair<int, QString>> &fields, const QString &head = QString())
{
    // The cast gives null when the box has no horizontal layout. Labels and fields are then still
    // created as children of the box, but are not placed, hence the tests of row.
    auto *row = qobject_cast<QHBoxLayout *>(dialog.topBox->layout());
    // The grey label background is set only on screens with more than 8 bits of colour depth.
    const bool deep = QApplication::primaryScreen() && QApplication::primaryScreen()->depth() > 8;
    const auto label = [&](const QString &text, int width) {
        auto *l = new QLabel(text, dialog.topBox);
        if (width > 0)
            l->setFixedWidth(width);
        if (deep) {
            QPalette pal = l->palette();
            pal.setColor(QPalette::Window, WindowGrey::kColour);
            l->setPalette(pal);
            l->setAutoFillBackground(true);
        }
        if (row)
            row->addWidget(l);
    };
    // The standard heading contains markup, so its width is measured from the plain words, with 10
    // pixels to spare. A heading given by the caller keeps its natural width.
    if (head.isEmpty())
        label(QStringLiteral("<nobr><b><font color=#500000>Suche nach&nbsp;</font></b>"),
              dialog.fontMetrics().horizontalAdvance(QStringLiteral("Suche nach")) + 10);
    else
        label(head, 0);
    for (const auto &field : fields) {
        label(field.second, 0);
        // The field is bound to the list column in field.first and placed straight after its
        // label. The order of fields therefore sets both the screen order and the order in which
        // the edits are created, which chooseCase relies on.
        QLineEdit *edit = dialog.list->setSearchEd(dialog.topBox, field.first, false, true);
        if (row)
            row->addWidget(edit);
    }
    label(QString(), 10);
    if (row)
        row->addWidget(dialog.list->setButtonAdjustCols(dialog.topBox));
    dialog.topBox->show();
}

} // namespace

namespace PositionDialogs {

void showMetatariffReport(const QString &gridCaption, const QString &bundleNr, const QStringList &lines)
{
    // The last argument grows with the report: three lines give 250, and an empty report still
    // gives 100.
    ValidationReportWindow::showReport(gridCaption, metatariffReportParagraphs(bundleNr, lines),
                                       50 * (lines.size() + 2));
}

namespace {

// Both therapist choosers run through here. A failed connection, a cancelled dialog and a missing
// current row all return an entry with an empty nr, so callers need to test only that.
ListedTherapist runTherapistChooser(QWidget *parent, const QString &caption, bool forRole)
{
    ListedTherapist chosen;
    dialogList dialog(parent, "therapistChoice");
    {
        // The inner block limits the wait cursor to the preparation; it is gone before
        // dialog.exec() waits for the user.
        WaitCursor wait;
        dialog.setWindowTitle(caption);
        dialog.list->setFont(listFont());
        dialog.buttonOk->setText(QStringLiteral("Auswählen"));
        dialog.list->setColumnTitles(
            {QStringLiteral("Nr"), QStringLiteral("EAN     "), QStringLiteral("ZSR  "),
             forRole ? QStringLiteral("Name/Inst.   ") : QStringLiteral("Name   "),
             forRole ? QStringLiteral("Vorname/z.Hd.") : QStringLiteral("Vorname"),
             QStringLiteral("Postf."), QStringLiteral("Strasse"), QStringLiteral("PLZ"),
             QStringLiteral("Ort   ")});
        dialog.list->setColSortNumber(0);
        dialog.list->setLetterCol(forRole ? 3 : 2);
        // The fields search the columns their labels name.
        searchRow(dialog, {{3, QStringLiteral("<nobr>&nbsp;Name:")}, {4, QStringLiteral("<nobr>&nbsp;&nbsp;Vorname:")}});
        QObject::connect(dialog.list, SIGNAL(doubleClicked(int, int, int, const QPoint &)), &dialog, SLOT(accept()));
        if (forRole) {
            // Return and the space bar accept the line only in the role chooser; the other one is
            // left with double click and the dialog's buttons.
            dialog.list->setSignalReturn(true);
            QObject::connect(dialog.list, SIGNAL(pressedSpaceBar(int)), &dialog, SLOT(accept()));
            QObject::connect(dialog.list, SIGNAL(signalReturn(int)), &dialog, SLOT(accept()));
        }
        PSQLiteDatabase db;
        if (!connectDatabase(&db))
            return chosen;
        // Taken before the list is read: a deletion after it is one the list does not show.
        chosen.deletions = RecordDeletions::stamp(db);
        db.exec(QStringLiteral("SELECT nr,ean,zsr,name,vorname,postf,strasse,plz,ort FROM therapeuten_1_vesk ORDER BY nr;"));
        QList<QStringList> rows = db.rows();
        // The rows are already copied, so the connection need not stay open while the dialog is
        // up.
        db.close();
        // The sort is stable, so therapists with the same name stay in the order of nr from the
        // query. Names are compared by character code: capitals come before small letters, and a
        // leading "Ä" comes after "Z".
        std::stable_sort(rows.begin(), rows.end(),
                         [](const QStringList &a, const QStringList &b) { return a.value(3) < b.value(3); });
        for (const QStringList &r : rows)
            dialog.list->addLine(r);
        // Hiding and fitting columns depend on the cell contents, so they come after the last line
        // is added.
        dialog.hideAllEmptyCols();
        dialog.adjustToList();
    }
    // A fresh object is returned instead of chosen, which already carries the deletion stamp; a
    // cancelled choice thus hands back nothing at all.
    if (dialog.exec() != 1)
        return ListedTherapist();
    const int row = dialog.list->currentRow();
    if (row < 0)
        return ListedTherapist();
    // The nine cells match the nine columns of the query and of the titles; a new column has to be
    // added in all three places. The cells are kept as the list shows them, and only nr is
    // trimmed.
    for (int c = 0; c < 9; ++c)
        chosen.cells << dialog.list->cellText(row, c);
    chosen.nr = chosen.cells.value(0).trimmed();
    return chosen;
}

} // namespace

QString chooseTherapist(QWidget *parent)
{
    return runTherapistChooser(
        parent, QStringLiteral("Therapeut/in für die Leistungserfassung auswählen"), false).nr;
}

ListedTherapist chooseTherapistForRole(QWidget *parent, const QString &caption)
{
    return runTherapistChooser(parent, caption, true);
}

// Returns true only after both output numbers are set; on every false return they keep what the
// caller had in them.
bool chooseCase(QWidget *parent, CaseChoice form, const QString &currentPatientNr, const QString &currentCaseNr,
                QString *patientNr, QString *caseNr)
{
    const bool inWindow = form == CaseChoice::ServiceWindow;
    // Qt stacks override cursors, so each one set needs its own restore. In this function that
    // happens before the dialog runs and before each early return; a missed one would leave the
    // whole program with the wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    dialogList dialog(parent, inWindow ? "kundeChoose" : "LEnew");
    dialog.setWindowTitle(form == CaseChoice::ChangeInvoice
                              ? QStringLiteral("Patient/in auswählen, dessen Rechnung verändert werden soll")
                              : QStringLiteral("Patient/in für die Leistungserfassung auswählen"));
    if (parent)
        dialog.setWindowIcon(parent->windowIcon());
    dialog.list->setFont(listFont());
    dialog.buttonOk->setText(QStringLiteral("Auswählen"));
    dialog.button2->setText(QStringLiteral("Alle Pat."));
    dialog.button3->setText(QStringLiteral("Pat. in Beh."));
    dialog.button4->setText(QStringLiteral("Austritte"));
    for (PButton *b : {dialog.button2, dialog.button3, dialog.button4}) {
        // The width follows the caption in the current font; the service window's form adds 20
        // pixels.
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(b->text()) + (inWindow ? 20 : 0));
        b->show();
    }
    dialog.list->setColumnTitles({QStringLiteral("Nr "), QStringLiteral("Fall-Nr"), QStringLiteral("Name      "),
                                  QStringLiteral("Vorname "), QStringLiteral("geb.    "), QStringLiteral("Strasse+Nr"),
                                  QStringLiteral("PLZ "), QStringLiteral("Ort     "), QStringLiteral("Eintritt"),
                                  QStringLiteral("Austritt")});
    // Numbers and dates need their own sort kinds: as text, "10" would come before "9", and a date
    // written day first would sort by its day. The kinds are set before the list is filled and
    // sorted.
    for (int dc : {0, 1, 6})
        dialog.list->setColSortNumber(dc);
    for (int dc : {4, 8, 9})
        dialog.list->setColSortDate(dc);
    for (int dc : {0, 1, 4, 6, 8, 9})
        dialog.list->setColAlignment(dc, Qt::AlignHCenter, Qt::AlignHCenter);
    dialog.list->setLetterCol(2);
    dialog.list->setSignalReturn(true);
    // The service window's form has plain labels; the main window's the formatted ones.
    if (inWindow)
        searchRow(dialog, {{2, QStringLiteral("Name:")}, {3, QStringLiteral("Vorname:")}, {7, QStringLiteral("Ort:")}},
                  QStringLiteral("Suche nach "));
    else
        searchRow(dialog, {{2, QStringLiteral("<nobr>&nbsp;Name:")},
                           {3, QStringLiteral("<nobr>&nbsp;&nbsp;Vorname:")},
                           {7, QStringLiteral("<nobr>&nbsp;&nbsp;Ort:")}});
    // The edits are matched to their names by position. Both searchRow calls above create them as
    // Name, Vorname, Ort, so a field added or moved there needs the same change in editNames.
    const QList<QLineEdit *> edits = dialog.topBox->findChildren<QLineEdit *>();
    const QStringList editNames = {QStringLiteral("search_Name"), QStringLiteral("search_Vorname"),
                                   QStringLiteral("search_Ort")};
    for (int k = 0; k < edits.size() && k < editNames.size(); ++k)
        edits.at(k)->setObjectName(editNames.at(k));
    QObject::connect(dialog.list, SIGNAL(doubleClicked(int, int, int, const QPoint &)), &dialog, SLOT(accept()));
    QObject::connect(dialog.list, SIGNAL(signalReturn(int)), &dialog, SLOT(accept()));
    QObject::connect(dialog.list, SIGNAL(pressedSpaceBar(int)), &dialog, SLOT(accept()));
    CaseFilter filter = CaseFilter::InTreatment;
    // Each pass fills the list for one filter and runs the same dialog again, so its setup above
    // is done just once. The loop is left only by a return.
    for (;;) {
        // Without this the lines of the previous filter would stay in the list beside the new
        // ones.
        dialog.list->removeAllLines();
        PSQLiteDatabase db;
        if (!connectDatabase(&db)) {
            QApplication::restoreOverrideCursor();
            return false;
        }
        const QList<QStringList> lines = chooserLines(db, filter);
        // The connection is closed before the dialog runs, and the next filter opens a new one, so
        // none is held while the user is choosing.
        db.close();
        // An empty result ends the choice with a notice, also after a change of filter. The
        // service window instead shows the empty list, where another filter can still be picked.
        if (lines.isEmpty() && !inWindow) {
            Messages::Notice n;
            n.text = QStringLiteral("Keine Patienten zum Abrechnen vorhanden!");
            n.ms = 5000;
            n.caption = QStringLiteral("Information");
            Messages::show(n);
            QApplication::restoreOverrideCursor();
            return false;
        }
        for (const QStringList &line : lines)
            dialog.list->addLine(line);
        dialog.list->sortColumn(2 + 2);
        dialog.hideAllEmptyCols();
        dialog.adjustToList();
        // The line is looked up only after sorting, since sorting changes the row numbers. The
        // service window starts on its current case, the other forms on the first line; the range
        // test covers a case that is not listed and an empty list.
        const int current = inWindow ? dialog.list->findLine(0, currentPatientNr, 1, currentCaseNr) : 0;
        if (current >= 0 && current < dialog.list->numRows()) {
            dialog.list->setCurrentLine(current);
            if (!inWindow)
                dialog.list->selectLine(current);
        }
        QApplication::restoreOverrideCursor();
        const int result = dialog.exec();
        if (result == 1) {
            const int row = dialog.list->currentRow();
            // Accepting without a current row counts as a cancelled choice.
            if (row < 0)
                return false;
            *patientNr = dialog.list->cellText(row, 0);
            *caseNr = dialog.list->cellText(row, 1);
            return true;
        }
        // The results 2, 3 and 4 match the captions given to button2, button3 and button4. Any
        // other result, such as closing the dialog, ends the choice.
        if (result == 2)
            filter = CaseFilter::All;
        else if (result == 3)
            filter = CaseFilter::InTreatment;
        else if (result == 4)
            filter = CaseFilter::Discharged;
        else
            return false;
        // The next pass removes this cursor again, either just before the dialog runs or on one of
        // its early returns.
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
}

// An empty result means that no invoice was chosen: the database could not be opened, the case has
// no changeable invoice, or the user cancelled.
QString chooseInvoiceToChange(QWidget *parent, const QString &patientNr, const QString &caseNr)
{
    dialogList dialog(parent, "invoiceChoice");
    dialog.setWindowTitle(QStringLiteral("Rechnung auswählen zum Ändern"));
    dialog.list->setFont(listFont());
    dialog.buttonOk->setText(QStringLiteral("Auswählen"));
    dialog.list->setColumnTitles({QStringLiteral("Nr "), QStringLiteral("Datum"), QStringLiteral("Betrag")});
    // Numbers and amounts sort by value and the date by day, so invoice 9 comes before invoice 10.
    dialog.list->setColSortNumber(0);
    dialog.list->setColSortDate(1);
    dialog.list->setColSortNumber(2);
    for (int dc = 0; dc < 3; ++dc)
        dialog.list->setColAlignment(dc, 2, 2);
    dialog.list->setLetterCol(0);
    dialog.list->setSignalReturn(true);
    searchRow(dialog, {{0, QStringLiteral("<nobr>&nbsp;Nr:")}});
    QObject::connect(dialog.list, SIGNAL(doubleClicked(int, int, int, const QPoint &)), &dialog, SLOT(accept()));
    QObject::connect(dialog.list, SIGNAL(signalReturn(int)), &dialog, SLOT(accept()));
    QObject::connect(dialog.list, SIGNAL(pressedSpaceBar(int)), &dialog, SLOT(accept()));
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return QString();
    {
        // The wait cursor covers reading and filling only. Its block ends before the dialog runs,
        // and the early return inside leaves the block as well.
        WaitCursor wait;
        const QList<QStringList> lines = changeableInvoiceLines(db, patientNr, caseNr);
        db.close();
        // Without lines the dialog prepared above is never shown; the user gets the notice
        // instead.
        if (lines.isEmpty()) {
            Messages::Notice n;
            n.text = QStringLiteral(" Keine alte Rechnung zum Ändern bei diesem Patienten vorhanden! ");
            n.ms = 3000;
            Messages::show(n);
            return QString();
        }
        for (const QStringList &line : lines)
            dialog.list->addLine(line);
        dialog.adjustToList();
    }
    if (dialog.exec() != 1)
        return QString();
    const int row = dialog.list->currentRow();
    // The number is returned just as the list shows it, without trimming.
    return row >= 0 ? dialog.list->cellText(row, 0) : QString();
}

} // namespace PositionDialogs
