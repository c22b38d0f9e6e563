// The invoice generator window: layout, delegating slots, the list, the creation run and printing.
#include "pbillgenerator.h"

#include "billnumbersprintdialog.h"
#include "generatordatabase.h"
#include "generatorrun.h"
#include "invoicenumbering.h"
#include "invoicewriter.h"
#include "listboxes.h"
#include "mainsettings.h"
#include "messagesink.h"
#include "opencases.h"
#include "pbutton.h"
#include "pbuttonsunken.h"
#include "plistedit.h"
#include "practicedatabase.h"
#include "programfolder.h"
#include "progressbar.h"
#include "psqlitedatabase.h"
#include "recorddeletions.h"
#include "regeneratebills.h"
#include "storeddocuments.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <memory>

namespace {

// The blanks at both ends are part of the text; the messages put together further down are padded
// the same way.
const QString noConnection = QStringLiteral(" Datenbankverbindung nicht hergestellt! ");
const QString nothingOpen = QStringLiteral(" Es sind keine Leistungen zum Abrechnen vorhanden! ");

// Makes one of the window's three bars. With 4 pixels of margin above and below, the fixed height
// of 32 leaves 24 pixels for the widgets inside. The QHBoxLayout set here is what add() relies on.
QFrame *hBox(QWidget *parent)
{
    auto *box = new QFrame(parent);
    auto *l = new QHBoxLayout(box);
    l->setSpacing(4);
    l->setContentsMargins(4, 4, 4, 4);
    box->setFixedHeight(32);
    return box;
}

// The cast is unchecked, so box must come from hBox(); a frame with another kind of layout, or
// with none, would be undefined behaviour here.
void add(QFrame *box, QWidget *w)
{
    static_cast<QHBoxLayout *>(box->layout())->addWidget(w);
}

} // namespace

// Each call makes a new connection object that belongs to the caller. The slots below open one for
// each action and close it as soon as the reading or the run is finished, so the window holds no
// connection while it is idle.
std::unique_ptr<PSQLiteDatabase> openGeneratorDatabase(bool quiet)
{
    std::unique_ptr<PSQLiteDatabase> db(new PSQLiteDatabase(QString()));
    if (!connectDatabase(db.get())) {
        if (!quiet)
            Messages::show(noConnection, 5000);
        // The unique_ptr destroys the unconnected object on this return, so callers need only the
        // null test.
        return nullptr;
    }
    return db;
}

// Builds the window from top to bottom, then loads the list. The order matters: the search fields
// and two of the buttons need caseList, the popup menu connects to its signal, and reload() fills
// columns that must be set up by then. If the database cannot be opened, reload() returns early
// and the window still opens, with an empty list and the help text.
PBillGenerator::PBillGenerator(QWidget *parent, const char *name, Qt::WindowFlags flags)
    : PWorkBox(parent, name, flags)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Active, QPalette::ButtonText, QColor(80, 0, 0));
    pal.setColor(QPalette::Base, Qt::white);
    setPalette(pal);

    mainBox = new QFrame(this);
    mainBox->setFrameStyle(QFrame::Box | QFrame::Raised);
    auto *mainLayout = new QVBoxLayout(mainBox);
    mainLayout->setContentsMargins(4, 4, 4, 4);
    mainLayout->setSpacing(4);
    searchBox = hBox(mainBox);
    splitter = new QSplitter(Qt::Vertical, mainBox);
    // Without opaque resize the panes are laid out again when the handle is released, not at each
    // mouse move. Neither pane can be dragged shut.
    splitter->setOpaqueResize(false);
    splitter->setChildrenCollapsible(false);
    buttonBox1 = hBox(mainBox);
    buttonBox2 = hBox(mainBox);
    mainLayout->addWidget(searchBox);
    mainLayout->addWidget(splitter, 1);
    mainLayout->addWidget(buttonBox1);
    mainLayout->addWidget(buttonBox2);

    // A splitter places its children in the order they are created, so the list has to be made
    // before infoBox to be the upper pane.
    caseList = new PListEdit(splitter, true, "caseList");
    caseList->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    caseList->setMinimumSize(100, 100);
    caseList->setAddLineOnDoubleClick(false);
    caseList->setDropEnabled(false);
    caseList->setCaption(QStringLiteral("Noch nicht verrechnete Leistungen"));
    caseList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    infoBox = new QFrame(splitter);
    infoBox->setFrameStyle(QFrame::Box | QFrame::Raised);
    auto *infoLayout = new QVBoxLayout(infoBox);
    infoLayout->setContentsMargins(4, 4, 4, 4);
    // One text field serves several purposes: help() replaces its content, and a creation run
    // appends its header, one line per invoice and a refusal, if there is one.
    infoText = new QTextBrowser(infoBox);
    QPalette infoPal = infoText->palette();
    infoPal.setColor(QPalette::Base, QColor(245, 240, 255));
    infoText->setPalette(infoPal);
    infoLayout->addWidget(infoText);

    // Columns.
    caseList->setColumnTitles(OpenCases::columnTitles());
    // Titles are left-aligned in every column. Cells are centred unless the column holds free text
    // (left) or the amount (right), so a new column is centred until it is named here.
    for (int dc = 0; dc < CaseColumn::Count; ++dc) {
        int cell = Qt::AlignHCenter;
        if (dc == CaseColumn::Name || dc == CaseColumn::FirstName || dc == CaseColumn::Payer
            || dc == CaseColumn::Remark || dc == CaseColumn::Therapist)
            cell = Qt::AlignLeft;
        if (dc == CaseColumn::Total)
            cell = Qt::AlignRight;
        caseList->setColAlignment(dc, Qt::AlignLeft, cell);
    }
    // Numbers, birthdays and dates get a sort of their own, because compared as text "10" would
    // come before "9".
    caseList->setColSortNumber(CaseColumn::Nr);
    caseList->setColSortNumber(CaseColumn::CaseNr);
    caseList->setColSortBirthday(CaseColumn::Born);
    caseList->setColSortDate(CaseColumn::From);
    caseList->setColSortDate(CaseColumn::To);
    caseList->setColDecimals(CaseColumn::Total, 2);
    // These nine columns, the five with a selection list below, the remark and the therapist make
    // up the sixteen cells of a row. The six columns that the help text offers for changing by
    // double click are not among the nine.
    for (int dc : {CaseColumn::Nr, CaseColumn::CaseNr, CaseColumn::Name, CaseColumn::FirstName, CaseColumn::Born,
                   CaseColumn::From, CaseColumn::To, CaseColumn::Total, CaseColumn::Payer})
        caseList->setColNotEditable(dc, false);
    // These five selection lists are the same for every load. The therapist column gets its list
    // in fillList(), since its names come out of the cases read.
    caseList->setColComboItems(CaseColumn::Tiers, OpenCases::tiersItems());
    caseList->setColComboItems(CaseColumn::Law, OpenCases::lawItems());
    caseList->setColComboItems(CaseColumn::Reason, OpenCases::reasonItems());
    caseList->setColComboItems(CaseColumn::Guardian, OpenCases::guardianItems());
    caseList->setColComboItems(CaseColumn::Kind, OpenCases::kindItems());
    caseList->breakText(CaseColumn::Payer, true);
    caseList->breakText(CaseColumn::Remark, true);
    // Hidden from the start; showTherapeut() switches it on and off.
    caseList->hideCol(CaseColumn::Therapist);
    caseList->setAutoAdjustCols();
    caseList->setLetterCol(CaseColumn::Name);

    // Search bar.
    auto label = [this](const QString &html, const QString &measure, int extra = 0) {
        auto *l = new QLabel(html, searchBox);
        // The width is measured on the plain text, since the tags and &nbsp; of the HTML would be
        // counted as visible characters. extra makes room for the bold label, which is wider than
        // the regular font measured here.
        l->setFixedWidth(l->fontMetrics().horizontalAdvance(measure) + extra);
        add(searchBox, l);
        return l;
    };
    label(QStringLiteral("<nobr>&nbsp;&nbsp;Pat.-Nr:"), QStringLiteral("  Pat.-Nr:"));
    add(searchBox, caseList->setSearchEd(searchBox, CaseColumn::Nr, false, true));
    label(QStringLiteral("<nobr><b><font color=#500000>Suche nach&nbsp;</font></b>"), QStringLiteral("Suche nach "), 10);
    label(QStringLiteral("<nobr>&nbsp;Pat.-Name:"), QStringLiteral("  Pat.-Name:"));
    add(searchBox, caseList->setSearchEd(searchBox, CaseColumn::Name, false, true));
    label(QStringLiteral("<nobr>&nbsp;&nbsp;Pat.-Vorname:"), QStringLiteral("  Pat.-Vorname:"));
    add(searchBox, caseList->setSearchEd(searchBox, CaseColumn::FirstName, false, true));
    auto *gap = new QLabel(searchBox);
    gap->setFixedWidth(10);
    add(searchBox, gap);
    add(searchBox, caseList->setButtonBreakText(searchBox, {CaseColumn::Payer, CaseColumn::Remark}));
    PButtonSunken *adjust = caseList->setButtonAdjustCols(searchBox);
    // Shows the button pressed, in line with the setAutoAdjustCols() call above.
    adjust->setChecked(true);
    add(searchBox, adjust);

    // Has to follow the creation of caseList, whose context menu signal is connected in there.
    setPopupMenu(true);

    // Receiver and slot are passed as text so that one helper can serve slots of the window and of
    // the list (clearSelection, toExcel). The compiler does not check such a name: a misspelt slot
    // gives a warning at run time and a button that does nothing. A fixed button keeps its
    // measured width, while the others share the space left in the bar.
    auto button = [](QFrame *box, const QString &text, QObject *receiver, const char *slot, bool fixed = false) {
        auto *b = new PButton(text, box);
        const int width = b->fontMetrics().horizontalAdvance(QLatin1Char(' ') + text + QLatin1Char(' ')) + 20;
        if (fixed) {
            b->setFixedWidth(width);
        } else {
            b->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
            b->setMinimumWidth(width);
        }
        QObject::connect(b, SIGNAL(clicked()), receiver, slot);
        add(box, b);
        return b;
    };
    button(buttonBox1, QStringLiteral("Auswahl gemäss Kriterien"), this, SLOT(chooseBy()));
    button(buttonBox1, QStringLiteral("Nicht markierte Zeilen entfernen"), this, SLOT(removeUnselRows()));
    button(buttonBox1, QStringLiteral("Validieren"), this, SLOT(validate()));
    button(buttonBox1, QStringLiteral("Alle Zeilen markieren"), this, SLOT(selectAll()));
    // The empty brackets pick the overload without arguments, which bills the marked rows; the one
    // with two arguments does not match clicked().
    button(buttonBox1, QStringLiteral("Markierte Zeilen zu Rechnungen generieren"), this, SLOT(createSelected()));
    button(buttonBox1, QStringLiteral("Zurück generieren"), this, SLOT(regenerate()));
    button(buttonBox1, QStringLiteral("Erneut laden"), this, SLOT(reload()));
    button(buttonBox2, QStringLiteral("Hilfe"), this, SLOT(help()));
    button(buttonBox2, QStringLiteral("Drucken"), this, SLOT(print()));
    button(buttonBox2, QStringLiteral("Alle Zeilen entmarkieren"), caseList, SLOT(clearSelection()));
    button(buttonBox2, QStringLiteral("Alle auf TP setzen"), this, SLOT(allToTP()));
    button(buttonBox2, QStringLiteral("Alle auf TG setzen"), this, SLOT(allToTG()));
    button(buttonBox2, QStringLiteral("Bemerkung für alle setzen"), this, SLOT(bemerk()));
    // When the answer is VESK_DEFAULT the button is left out, and the therapist column then stays
    // hidden, as no other button here calls showTherapeut().
    if (getVESK_Type(QStringLiteral("VESK_DEFAULT")) != QLatin1String("VESK_DEFAULT"))
        button(buttonBox2, QStringLiteral("Therapeut"), this, SLOT(showTherapeut()), true);
    button(buttonBox2, QStringLiteral("Total aller Zeilen"), this, SLOT(total()), true);
    auto *excel = button(buttonBox2, QStringLiteral("-> Excel"), caseList, SLOT(toExcel()), true);
    // Replaces the width set by the helper with a slightly smaller one, measured without the two
    // surrounding blanks.
    excel->setFixedWidth(excel->fontMetrics().horizontalAdvance(QStringLiteral("-> Excel")) + 20);
    button(buttonBox2, QStringLiteral("Fenster schliessen"), this, SLOT(close()), true);

    // At this first load no cell can have been changed, so reload() goes ahead without a question.
    // The help comes second and is what the user sees in the lower pane.
    reload();
    help();
}

PBillGenerator::~PBillGenerator()
{
    // The creation bar is made without a parent, so Qt does not delete it along with the window.
    // Outside a run the pointer is null, and deleting null does nothing.
    delete validateProgress;
    delete createProgress;
}

// Can be called repeatedly: switching on an existing menu returns that menu, switching off deletes
// it and returns null.
QMenu *PBillGenerator::setPopupMenu(bool on)
{
    if (!on) {
        // The signal stays connected after this. popup() still notes the row and column and shows
        // nothing while the pointer is null.
        delete popupMenu;
        popupMenu = nullptr;
        return nullptr;
    }
    if (popupMenu)
        return popupMenu;
    popupMenu = new QMenu(this);
    QMenu *master = popupMenu->addMenu(QStringLiteral("Stammdaten anzeigen"));
    master->addAction(QStringLiteral("Wichtigste Daten"), this, SLOT(kundeShowDatQuick()));
    master->addAction(QStringLiteral("Alle Daten"), this, SLOT(kundeShowDat()));
    popupMenu->addSeparator();
    popupMenu->addAction(QStringLiteral("Diese Zeile validieren"), this, SLOT(validateCurrent()));
    popupMenu->addSeparator();
    popupMenu->addAction(QStringLiteral("Vorschau Rechnung"), this, SLOT(preview()));
    popupMenu->addSeparator();
    popupMenu->addAction(QStringLiteral("Diese Zeile zu Rechnung generieren"), this, SLOT(createCurrent()));
    popupMenu->addAction(QStringLiteral("Markierte Zeilen zu Rechnungen generieren"), this, SLOT(createSelected()));
    popupMenu->addSeparator();
    popupMenu->addAction(QStringLiteral("Nicht markierte Zeilen entfernen"), this, SLOT(removeUnselRows()));
    popupMenu->addAction(QStringLiteral("Markierte Zeilen entfernen"), this, SLOT(removeSelRows()));
    // Since switching off leaves the connection in place, off and on again would connect a second
    // time, and each right click would run popup() twice. UniqueConnection prevents that.
    connect(caseList, SIGNAL(contextMenuRequested(int, int, const QPoint &)), this,
            SLOT(popup(int, int, const QPoint &)), Qt::UniqueConnection);
    return popupMenu;
}

void PBillGenerator::popup(int row, int col, const QPoint &pos)
{
    // Row and column are noted before the menu opens. QMenu::popup() returns at once, and the
    // chosen action runs later and takes its row from m_popupRow.
    m_popupRow = row;
    popupCol = col;
    if (popupMenu)
        popupMenu->popup(pos);
}

// ---- delegating slots -------------------------------------------------------------------------

void PBillGenerator::selectAll()
{
    for (int r = 0; r < caseList->numRows(); ++r)
        caseList->selectLine(r);
}

void PBillGenerator::validate()
{
    // -1 stands for all rows.
    checkBeforeInvoicing(-1);
}

void PBillGenerator::validateCurrent()
{
    // m_popupRow is -1 until the first right click, which checkBeforeInvoicing() would take as
    // "all rows"; the test keeps this command to a single row.
    if (caseList->numRows() > 0 && m_popupRow >= 0)
        checkBeforeInvoicing(m_popupRow);
}

void PBillGenerator::validateCancel()
{
    validateCanceled = true;
}

void PBillGenerator::preview()
{
    if (caseList->numRows() > 0 && m_popupRow >= 0)
        createSelected(true, m_popupRow);
}

void PBillGenerator::createCurrent()
{
    // Here too the test keeps out -1, which createSelected() would read as "the marked rows" and
    // so bill several cases instead of one.
    if (caseList->numRows() > 0 && m_popupRow >= 0)
        createSelected(false, m_popupRow);
}

void PBillGenerator::createSelected()
{
    createSelected(false, -1);
}

void PBillGenerator::createCancel()
{
    // Only sets the flag. The progress hook of the run reads it before the next invoice, so an
    // invoice already begun is still completed.
    createCanceled = true;
}

// ---- the list ----------------------------------------------------------------------------------

void PBillGenerator::reload()
{
    // The question comes before anything is touched. After a "no", and also without a connection,
    // the old list stays as it is.
    if (!mayDropChangedCells(QStringLiteral("Die Liste wird neu geladen")))
        return;
    std::unique_ptr<PSQLiteDatabase> db = openGeneratorDatabase();
    if (!db)
        return;
    // Decides between filling the list and the notice that nothing is open. In both cases the old
    // rows are cleared first. The connection is closed here because fillList() opens its own.
    const bool any = OpenCases::hasOpenServices(db.get());
    db->close();
    // Repainting is off while rows are removed and added; both branches below must switch it on
    // again, or the list would stay frozen.
    caseList->setUpdatesEnabled(false);
    clearList();
    if (any) {
        fillList();
        caseList->adjustAllColumnWidths();
        caseList->setUpdatesEnabled(true);
        caseList->clearSelection();
        caseList->viewport()->update();
    } else {
        caseList->setUpdatesEnabled(true);
        Messages::show(nothingOpen, 5000);
    }
}

void PBillGenerator::fillList()
{
    // Adds to the list without emptying it, which is up to the caller: reload() calls clearList()
    // first. A case already listed has its row refreshed by showCase() instead of appearing twice.
    std::unique_ptr<PSQLiteDatabase> db = openGeneratorDatabase();
    if (!db)
        return;
    QList<QStringList> rows;
    QStringList therapists;
    QString error;
    // Taken before the list is read: a case deleted afterwards is found by the run.
    const RecordDeletions::Stamp deletions = RecordDeletions::stamp(*db);
    const bool ok = OpenCases::load(db.get(), &rows, &therapists, &OpenCases::catalogueTotal, &error);
    // Runs parallel to rows: stamps.at(i) belongs to rows.at(i). read() gets the row by pointer
    // because it also sets cells from what it has just read, so it must run before the row is
    // shown.
    QList<RecordStamp> stamps;
    for (QStringList &row : rows)
        stamps << GeneratorCaseStore::read(*db, &row, deletions);
    db->close();
    // An error is reported but does not end the fill: the rows that load() has delivered are shown
    // all the same.
    if (!ok)
        Messages::show(QStringLiteral(" Die offenen Leistungen konnten nicht gelesen werden: ") + error + QLatin1Char(' '),
                       5000);
    // The selection list is set before the rows that use its names.
    caseList->setColComboItems(CaseColumn::Therapist, therapists);
    for (int i = 0; i < rows.size(); ++i)
        showCase(-1, rows.at(i), stamps.at(i));
    caseList->showLineNumbers(true);
}

void PBillGenerator::regenerate()
{
    // The list afterwards shows the cases of the undone invoices only.
    if (!mayDropChangedCells(QStringLiteral("Nach dem Zurückgenerieren zeigt die Liste nur die Fälle der "
                                            "zurückgenommenen Rechnungen")))
        return;
    // The keys name the cases to list afterwards. With no keys the method ends below without
    // touching the list.
    const QStringList keys = regenerateBillsDialog();
    std::unique_ptr<PSQLiteDatabase> db = openGeneratorDatabase(true);
    if (!db)
        return;
    if (keys.isEmpty()) {
        db->close();
        return;
    }
    // Taken before the cases are read, for the same reason as in fillList().
    const RecordDeletions::Stamp deletions = RecordDeletions::stamp(*db);
    QList<QStringList> rows = OpenCases::casesOfKeys(db.get(), keys);
    QList<RecordStamp> stamps;
    for (QStringList &row : rows)
        stamps << GeneratorCaseStore::read(*db, &row, deletions);
    db->close();
    caseList->setUpdatesEnabled(false);
    // The old rows go even if casesOfKeys() found nothing, so the list holds no case outside the
    // chosen keys.
    clearList();
    caseList->clearSelection();
    for (int i = 0; i < rows.size(); ++i)
        showCase(-1, rows.at(i), stamps.at(i));
    caseList->setUpdatesEnabled(true);
    caseList->viewport()->update();
}

// Key of loadedCases. Both parts are trimmed so that a padded cell finds the same entry: " 12 "
// and "3" give "12_3". The underscore keeps patient 1, case 23 apart from patient 12, case 3.
QString PBillGenerator::caseKey(const QString &patientNr, const QString &caseNr)
{
    return patientNr.trimmed() + QLatin1Char('_') + caseNr.trimmed();
}

// Removes from the bottom up, because each removal moves the rows below it: for rows 2 and 5,
// removing 2 first would turn 5 into 4. The list of rows is taken by value, so sorting it leaves
// the caller's order alone. With no rows it just clears the selection.
void PBillGenerator::removeListRows(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    caseList->setUpdatesEnabled(false);
    for (int i = rows.size() - 1; i >= 0; --i)
        caseList->removeLine(rows.at(i));
    caseList->setUpdatesEnabled(true);
    caseList->clearSelection();
    caseList->viewport()->update();
}

// ---- creation run ------------------------------------------------------------------------------

void PBillGenerator::createSelected(bool preview, int row)
{
    // Three ways in: preview shows the one given row and stores no invoice; row -1 bills the
    // marked rows; any other row bills that row, marked or not. A row beyond the end of the list
    // is ignored, which also covers a popup row noted before the list became shorter.
    const int count = caseList->numRows();
    if (count == 0)
        return;
    QList<int> rows;
    if (preview) {
        if (row < 0 || row >= count)
            return;
        rows << row;
    } else if (row < 0) {
        for (int r = 0; r < count; ++r) {
            if (caseList->isRowSelected(r))
                rows << r;
        }
    } else {
        if (row >= count)
            return;
        rows << row;
    }
    if (rows.isEmpty()) {
        ListBoxes::ask({nullptr, ListBoxes::Warning, QStringLiteral("Meldung"),
                        QStringLiteral("Keine Patienten für die Rechnungserstellung markiert."),
                        {QStringLiteral("Abbrechen")}});
        return;
    }
    // The processEvents() calls and the progress window let clicks through while this method is
    // still working. Without this test a second click could start a run inside the first. It holds
    // back previews as well.
    if (GeneratorRun::isRunning() || createProgress) {
        Messages::show(QStringLiteral(" Es werden bereits Rechnungen erstellt. Bitte warten Sie, bis dieser Lauf "
                                      "beendet ist. "),
                       5000);
        return;
    }
    std::unique_ptr<PSQLiteDatabase> db = openGeneratorDatabase();
    if (!db)
        return;

    if (!preview) {
        // Text that contains this phrase is kept and the new header goes below it; anything else,
        // such as the help, is cleared first.
        if (!infoText->toHtml().contains(QStringLiteral("wurde erstellt:")))
            infoText->clear();
        infoBox->show();
        QApplication::processEvents();
        infoText->append(GeneratorRun::header(rows.size()));
    }
    QApplication::processEvents();
    // Read once, so every invoice of a run is made with the same settings even if they are changed
    // meanwhile.
    const GeneratorSettings settings = GeneratorSettings::read();
    QList<GeneratorCase> cases;
    // The cells come from the list and not from the database, so the user's changes count. cases
    // keeps the order of rows, which the outcomes rely on at the end: cases[i] is list row
    // rows[i].
    for (int r : rows) {
        QStringList cells;
        for (int dc = 0; dc < CaseColumn::Count; ++dc)
            cells << caseList->cellValue(r, dc);
        // Pairs the cells with the stamp from the time the case was read. For a key that is not in
        // loadedCases, value() returns a default-made stamp and inserts nothing.
        cases << GeneratorCase::fromCells(
            cells, loadedCases.value(caseKey(cells.value(CaseColumn::Nr), cells.value(CaseColumn::CaseNr))).stamp);
    }

    if (preview) {
        // From here to restoreOverrideCursor() there must be no return: override cursors are
        // stacked, and one left over would keep the wait cursor on the whole application.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QList<ServicePosition> positions;
        // The preview shows what the run would bill: the case as stored now where the cells were
        // left alone.
        GeneratorCase shown = cases.first();
        QString error = GeneratorCaseStore::settle(*db, &shown);
        const QString language = GeneratorInvoice::caseLanguage(db.get(), shown);
        // The && stops at the first failure, so after a failed settle() the services are not read
        // and error keeps its text.
        bool ok = error.isEmpty()
                  && GeneratorInvoice::readServices(db.get(), shown, language, &positions, nullptr, &error);
        InvoiceWriteResult written;
        // The number the run would give this invoice: the same numbering rule, not simply the
        // highest stored number + 1 (a start number leaves the gaps below the highest to fill).
        const InvoiceNumbering::Result number
            = InvoiceNumbering::next(db.get(), settings.numberSetting);
        // An empty number means that none could be given. It is looked at only while ok still
        // holds, so an earlier error is not overwritten.
        if (ok && number.number.isEmpty()) {
            ok = false;
            error = number.error;
        }
        if (ok) {
            const InvoiceWriteRequest w = GeneratorInvoice::prepare(
                db.get(), shown, language, number.number, positions, settings);
            ok = writeInvoicePdf(false, false, true, w.invoiceDate, db.get(), w.language, w.positions,
                                 w.invoiceData, w.addresseeLines1, w.addresseeLines2, w.lawCode, w.invoiceTime,
                                 w.watermarkOn, w.payerLines, w.watermarkOriginal, w.watermarkCopy, &written);
            error = written.error;
        }
        // Success and failure both pass here, and the method returns below before the run. A
        // preview therefore leaves createdBillNumbers, the report and the rows of the list
        // unchanged.
        db->close();
        QApplication::restoreOverrideCursor();
        if (!ok)
            Messages::show(QStringLiteral(" Die Vorschau konnte nicht erstellt werden: ") + error + QLatin1Char(' '), 5000);
        return;
    }

    mainBox->show();
    caseList->adjustAllColumnWidths();
    // Clears a cancel left from before; otherwise the first call of the progress hook would stop
    // the new run at once.
    createCanceled = false;
    // While this pointer is set, the test above refuses another run from this window. It has no
    // parent, so it is deleted by hand after the run.
    createProgress = new progressBar(nullptr);
    createProgress->setTotalSteps(rows.size());
    createProgress->setCaption(QStringLiteral("Erstellen der Rechnungen"));
    createProgress->hideIcon();
    createProgress->hideBusyBar();
    connect(createProgress, SIGNAL(clickedCancel()), this, SLOT(createCancel()));
    createProgress->show();
    // Puts the separator in front of the numbers to come: "101" becomes "101," and, with 102
    // added, "101,102". If the run adds nothing, the trailing comma is cut off again below.
    if (!createdBillNumbers.trimmed().isEmpty())
        createdBillNumbers += QLatin1Char(',');

    GeneratorRun::Hooks hooks;
    // Asked before each invoice; returning false ends the run. The cancel is tested before the
    // wait cursor is set, so a cancelled step leaves no cursor behind. After true, done must
    // follow exactly once to take the cursor off again.
    hooks.progress = [this](int position, const QString &number) {
        if (createCanceled)
            return false;
        createProgress->setText(QStringLiteral("Die Rechnung Nr. ") + number + QStringLiteral(" wird erstellt ..."));
        createProgress->setProgress(position);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return true;
    };
    hooks.done = [this](const GeneratorRun::Outcome &o) {
        QApplication::restoreOverrideCursor();
        infoText->append(o.reportLine);
    };
    // The run has ended when this returns, so the hooks may use this and createProgress, and the
    // connection can be closed right after.
    const GeneratorRun::Result result = GeneratorRun::run(db.get(), cases, settings, hooks);
    db->close();
    db.reset();
    createProgress->close();
    delete createProgress;
    // Setting the pointer to null is what allows the next run.
    createProgress = nullptr;
    createCanceled = false;
    if (!result.refused.isEmpty()) {
        // The same refusal goes to two places: escaped here, because append() would read "<" or
        // "&" as markup, and as it stands in the message.
        infoText->append(QStringLiteral("<font color=#FF0000>") + result.refused.toHtmlEscaped() + QStringLiteral("</font>"));
        Messages::show(QLatin1Char(' ') + result.refused + QLatin1Char(' '), 5000);
    }
    // Every invoice stored, also before a cancel, is printable with "Drucken".
    createdBillNumbers += OpenCases::numbersAsRuns(result.created);
    if (createdBillNumbers.endsWith(QLatin1Char(',')))
        createdBillNumbers.chop(1);
    // Only the invoiced rows leave the list: a row whose invoice could not be made, or that a
    // cancel did not reach, stays with its services still open.
    QList<int> gone;
    for (const GeneratorRun::Outcome &o : result.outcomes) {
        // index counts within this run, not within the list. With rows 1, 4 and 7, a successful
        // outcome of index 1 removes list row 4. The rows are collected and removed together after
        // the run, so the loop does not shift the numbers it still needs.
        if (o.ok && o.index >= 0 && o.index < rows.size())
            gone << rows.at(o.index);
    }
    removeListRows(gone);
}

// ---- printing and help -------------------------------------------------------------------------

void PBillGenerator::print()
{
    // White space alone counts as empty. In that case the print dialog opens without numbers and
    // no database is needed.
    createdBillNumbers = createdBillNumbers.simplified();
    if (!createdBillNumbers.isEmpty()) {
        std::unique_ptr<PSQLiteDatabase> db = openGeneratorDatabase(true);
        if (!db)
            return;
        // The function passed in tells whether r_vesk has a row for a number, so the numbers are
        // held against the invoices stored now. The result replaces the member, and a later run
        // appends to this tidied list.
        createdBillNumbers = OpenCases::normalisedNumbers(createdBillNumbers, [&db](qint64 n) {
            db->exec(QStringLiteral("SELECT esr FROM r_vesk WHERE nr = ?;"), {QString::number(n)});
            return db->rowCount() > 0;
        });
        db->close();
    }
    billNumbersPrintDialog(false, createdBillNumbers);
}

void PBillGenerator::help()
{
    infoBox->show();
    infoText->clear();
    // Puts a rule and a coloured heading before each paragraph, one for each button explained.
    const auto section = [](const QString &label, const QString &text) -> QString {
        return QStringLiteral("<br><br><hr><font color=#005555><b>") + label + QStringLiteral("</b>:</font><br><br>") + text;
    };
    // setHtml() replaces the whole field, including the report of an earlier run. The numbers for
    // printing are not affected, as they are kept in createdBillNumbers.
    infoText->setHtml(
        QStringLiteral("<hr><b>Hilfe:</b><br><br>")
        + QStringLiteral("Die Liste zeigt pro Patient und Fall eine Zeile mit den Leistungen, die noch nicht verrechnet "
                         "wurden. Die Spalten 'TP/TG', 'Gesetz', 'Grund', 'Vormund', 'Rechnungsart' und 'Bemerkung' "
                         "können durch einen Doppelklick in die Zelle geändert werden und gelten dann anstelle der "
                         "Einstellungen in den Stammdaten des Patienten. Geänderte Zellen bleiben, auch wenn die "
                         "Stammdaten einer Zeile korrigiert werden; 'Erneut laden' und das Schliessen des Fensters "
                         "fragen, bevor sie verworfen werden. Mit der rechten Maustaste öffnet sich ein Menu "
                         "mit den Stammdaten und der Vorschau der Rechnung. Die Knöpfe sind dazu gedacht, von links "
                         "nach rechts verwendet zu werden.")
        + section(QStringLiteral("Auswahl gemäss Kriterien"),
                  QStringLiteral("Markiert die Zeilen, deren Zeitraum, Betrag, Versicherung oder Patientenname den "
                                 "eingegebenen Kriterien entspricht."))
        + section(QStringLiteral("Nicht markierte Zeilen entfernen"),
                  QStringLiteral("Entfernt alle Zeilen, die nicht markiert sind, aus der Liste (nicht aus der Datenbank)."))
        + section(QStringLiteral("Validieren"),
                  QStringLiteral("Überprüft die Stammdaten der Zeilen. Die Meldungen erscheinen in diesem Feld, Fehler "
                                 "sind mit roten Pfeilen markiert."))
        + section(QStringLiteral("Alle Zeilen markieren"), QStringLiteral("Markiert alle Zeilen der Liste."))
        + section(QStringLiteral("Markierte Zeilen zu Rechnungen generieren"),
                  QStringLiteral("Erstellt pro markierte Zeile eine Rechnung mit allen offenen Leistungen des Zeitraums. "
                                 "Der Lauf kann zwischen zwei Rechnungen abgebrochen werden."))
        + section(QStringLiteral("Zurück generieren"),
                  QStringLiteral("Macht die zuletzt erstellten Rechnungen rückgängig; ihre Leistungen werden wieder "
                                 "offen. Eine Rechnung, die bezahlt (auch teilweise oder mit einer Anzahlung), "
                                 "gemahnt, storniert oder bereits versandt ist (an MediData oder das TrustCenter, "
                                 "auch dem MediData-Programm übergeben ohne Rückmeldung), wird nicht "
                                 "zurückgeneriert: dann bleiben alle gewählten Rechnungen unverändert, und die "
                                 "Meldung nennt die Rechnung. Eine versandte Rechnung wird storniert, nicht "
                                 "zurückgeneriert: ihre Nummer bleibt ihr."))
        + section(QStringLiteral("Erneut laden"), QStringLiteral("Liest alle offenen Leistungen neu ein. Sind Zellen geändert, wird zuerst "
                                                            "gefragt, ob diese Änderungen verworfen werden sollen."))
        + section(QStringLiteral("Drucken"),
                  QStringLiteral("Öffnet den Rechnungsdruck mit den Nummern der in diesem Fenster erstellten Rechnungen.")));
}

// ---- row commands ------------------------------------------------------------------------------

void PBillGenerator::removeRows(bool selected)
{
    if (caseList->numRows() == 0)
        return;
    caseList->setUpdatesEnabled(false);
    // Goes from the bottom up so that a removal does not move rows still to be tested. Comparing
    // with selected serves both commands. Removing the unmarked rows when none is marked empties
    // the list.
    for (int r = caseList->numRows() - 1; r >= 0; --r) {
        if (caseList->isRowSelected(r) == selected)
            caseList->removeLine(r);
    }
    // Numbers the lines afresh, since the removals leave gaps.
    caseList->showLineNumbers(true);
    caseList->setUpdatesEnabled(true);
    caseList->clearSelection();
    caseList->viewport()->update();
}

void PBillGenerator::removeSelRows()
{
    removeRows(true);
}

void PBillGenerator::removeUnselRows()
{
    removeRows(false);
}

void PBillGenerator::allToTP()
{
    // Applies to every row, marked or not, and replaces a choice made earlier in single cells.
    for (int r = 0; r < caseList->numRows(); ++r)
        caseList->setCellText(r, CaseColumn::Tiers, QStringLiteral("TP"));
}

void PBillGenerator::allToTG()
{
    for (int r = 0; r < caseList->numRows(); ++r)
        caseList->setCellText(r, CaseColumn::Tiers, QStringLiteral("TG"));
}

void PBillGenerator::total()
{
    if (caseList->numRows() == 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    double sum = 0;
    for (int r = 0; r < caseList->numRows(); ++r)
        sum += caseList->cellValue(r, CaseColumn::Total).trimmed().toDouble();
    QApplication::restoreOverrideCursor();
    Messages::Notice n;
    n.text = QStringLiteral(" Das Total aller Zeilen ist: \nFr. ") + QString::number(sum, 'f', 2);
    n.caption = QStringLiteral("Total");
    n.ms = 6000;
    Messages::show(n);
}

void PBillGenerator::showTherapeut()
{
    // The button holds no state of its own, so the list is asked whether the column is visible.
    // The window gets 60 pixels narrower or wider with it, and pressing twice brings back the
    // former width.
    if (caseList->columnWidth(CaseColumn::Therapist + 2) > 0 && !caseList->isColHidden(CaseColumn::Therapist)) {
        caseList->hideCol(CaseColumn::Therapist);
        caseList->breakText(CaseColumn::Therapist, false);
        resize(width() - 60, height());
    } else {
        caseList->breakText(CaseColumn::Therapist, true);
        caseList->showCol(CaseColumn::Therapist);
        resize(width() + 60, height());
    }
    // Needed after both branches, to spread the columns over the new window width.
    caseList->adjustAllColumnWidths();
}

#include "moc_pbillgenerator.cpp"
