/*
 * Builds the window that lists patients on the left and shows one stored invoice document on the
 * right, and keeps a single instance of it for the program. A patient row gives a patient and case
 * number, these give the invoice numbers for the selector, and the chosen number together with the
 * chosen kind gives the PDF that loadPDF puts into the viewer. The current number is held in the
 * global selectedReNr, which the list, search and selector code write and loadPDF and print read.
 * A deletion stamp taken before numbers are read travels with them to the direct print. Each
 * database step opens its own short connection and gives up quietly when there is none.
 */
#include "billprint.h"

#include "invoicedirectprint.h"
#include "invoicelookup.h"
#include "messagesink.h"
#include "numberedit.h"
#include "pbutton.h"
#include "pbuttonsunken.h"
#include "pdatalist.h"
#include "piconfactory.h"
#include "ppdfview.h"
#include "ppdfviewer.h"
#include "practicedatabase.h"
#include "printsettings.h"
#include "windowgrey.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "storeddocuments.h"

#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QPointer>

#include <memory>

// The invoice number that loadPDF shows and print sends out. It is global, not per window, and the
// constructor puts it back to "0", so a new window starts without the number of the one before.
QString selectedReNr = QStringLiteral("0");

namespace {

using WindowGrey::manyColours;

const QColor kButton(210, 205, 205);
const QColor kTitle(80, 0, 0);
const int kNameCol = 2; // data column of the name

// Does nothing when manyColours() is false, so the widget keeps its own palette. The auto fill is
// needed because a plain QWidget does not paint its Window colour by itself.
void paint(QWidget *w, const QColor &colour = WindowGrey::kColour)
{
    if (!manyColours())
        return;
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// Button colour; the button may become narrower than its text, so that the window fits the
// width it is given on small screens.
void paintButton(PButton *b)
{
    if (manyColours())
        b->setButtonColor(kButton);
    // Sets the minimum width, so it undoes part of an earlier setFixedWidth; a fixed width has to
    // be set after this call.
    b->setMinimumWidth(24);
}

// A row of the window: a plain widget with a horizontal box.
QHBoxLayout *row(QWidget *parent, QVBoxLayout *into, int margin = 0, int spacing = 0)
{
    // The returned box is already installed on this widget. Callers reach the widget through
    // parentWidget() to give it a fixed height or to use it as parent for the row's controls.
    auto *w = new QWidget(parent);
    paint(w);
    auto *box = new QHBoxLayout(w);
    box->setContentsMargins(margin, margin, margin, margin);
    box->setSpacing(spacing);
    into->addWidget(w);
    return box;
}

// The spacer is created without a parent; adding it to the box hands it to the widget that the box
// lays out, which then owns it.
void addSpacer(QHBoxLayout *box, int width)
{
    auto *w = new QWidget;
    w->setFixedWidth(width);
    box->addWidget(w);
}

// A label of rich text, fixed to the width of `widthText` plus `extra` pixels.
QLabel *label(QHBoxLayout *box, const QString &text, const QString &widthText, int extra = 0)
{
    auto *l = new QLabel(text);
    // The width is measured on a separate plain text, because fontMetrics() would count the tags
    // and entities of the rich text as visible characters.
    l->setFixedWidth(l->fontMetrics().horizontalAdvance(widthText) + extra);
    box->addWidget(l);
    return l;
}

// Returns an open connection, or null when connecting fails, so callers need just one test. They
// close it as soon as their data is read, before filling widgets or opening a document.
std::unique_ptr<PSQLiteDatabase> connection()
{
    std::unique_ptr<PSQLiteDatabase> db(new PSQLiteDatabase);
    if (!connectDatabase(db.get()))
        db.reset();
    return db;
}

// The position in this list is the kind index that loadPDF hands to StoredDocuments, for example 2
// for "Einzahlungsschein". Reordering the texts without changing those indexes would open a
// different document than the entry names.
const char *const kKindTexts[] = {"Original (+ ESR)", "Kopie/Beleg (+ ESR)", "Einzahlungsschein",
                                  "Original ohne ESR", "Kopie/Beleg ohne ESR"};

} // namespace

// The steps depend on their order: the list must exist before its search field and column button
// are made, and the columns must be set before rows are added. Filling the list in step 3 touches
// only m_list, so it can run before the selector, the kinds and the viewer exist.
billPrint::billPrint(QWidget *parent, const char *name)
    : QSplitter(Qt::Horizontal, parent)
{
    // 1. name, frame, icon, colour, program folder
    setObjectName(name && *name ? QStringLiteral("billPrintWindow") : QStringLiteral("child"));
    selectedReNr = QStringLiteral("0");
    // Taken before step 6 reads the numbers for the selector, so that a deletion between the two
    // counts as later than the stamp.
    m_listed = RecordDeletions::stamp();
    setFrameStyle(QFrame::Box | QFrame::Raised);
    setWindowIcon(QIcon(PIconFactory(QStringLiteral("printAll"))));
    setWindowTitle(QStringLiteral("Rechnung suchen/drucken"));
    paint(this);
    // Changes the working directory of the whole process, not just of this window: relative file
    // names resolve against the program folder from here on.
    QDir::setCurrent(programFolder());

    // 2. the search side: name row and invoice-number row
    auto *left = new QWidget(this);
    paint(left);
    auto *leftBox = new QVBoxLayout(left);
    leftBox->setContentsMargins(0, 0, 0, 0);
    leftBox->setSpacing(0);
    m_list = new PDataList(left, true, "billPrintList");

    const QString searchText = QStringLiteral("<nobr><b><font color=#500000>Suche nach&nbsp;</font></b>");
    QHBoxLayout *nameRow = row(left, leftBox);
    label(nameRow, searchText, QStringLiteral("Suche nach "), 10);
    QLabel *nameLabel = label(nameRow, QStringLiteral("<nobr>&nbsp;Name: "), QStringLiteral("  Name: "));
    nameRow->addWidget(m_list->setSearchEd(nameRow->parentWidget(), kNameCol, false, true));
    addSpacer(nameRow, 10);
    PButtonSunken *adjust = m_list->setButtonAdjustCols(nameRow->parentWidget());
    adjust->setFixedHeight(adjust->sizeHint().height() - 4);
    if (!m_list->autoAdjustCols())
        m_list->setAutoAdjustCols();
    adjust->setSunken(true);
    nameRow->addWidget(adjust);
    addSpacer(nameRow, 5);

    QHBoxLayout *numberRow = row(left, leftBox);
    label(numberRow, searchText, QStringLiteral("Suche nach "), 10);
    QLabel *numberLabel = new QLabel(QStringLiteral("<nobr>&nbsp;Re.Nr:"));
    // Takes the width of the label in the row above, so that the two input fields start at the
    // same x position.
    numberLabel->setFixedWidth(nameLabel->width());
    numberRow->addWidget(numberLabel);
    m_numberEdit = new NumberEdit(numberRow->parentWidget());
    connect(m_numberEdit, &NumberEdit::pressedReturnKey, this, &billPrint::searchBillNr);
    numberRow->addWidget(m_numberEdit);
    addSpacer(numberRow, 10);
    m_searchButton = new PButton(QStringLiteral(">>"), numberRow->parentWidget());
    m_searchButton->setFixedHeight(18);
    paintButton(m_searchButton);
    // Has to follow paintButton, whose minimum of 24 pixels would otherwise replace the lower
    // bound of the fixed width.
    m_searchButton->setFixedWidth(adjust->sizeHint().width());
    connect(m_searchButton, &QPushButton::clicked, this, &billPrint::searchBillNr);
    numberRow->addWidget(m_searchButton);
    addSpacer(numberRow, 5);

    // 3. the patient list, filled with the patients in treatment
    QApplication::setOverrideCursor(Qt::WaitCursor);
    leftBox->addWidget(m_list, 1);
    setListColumns();
    showTreat();
    m_list->selectRow(0);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
    m_list->setLetterCol(kNameCol);
    QApplication::restoreOverrideCursor();
    // A double click goes through setAllReNrMax, which forgets the current number and so opens the
    // first invoice of the case. The button "Rechnungen anzeigen" keeps the current number if it
    // belongs to the case.
    connect(m_list, &PDataList::doubleClicked, this, [this](int, int, int, const QPoint &) {
        setAllReNrMax();
    });

    // 4. the list buttons
    QHBoxLayout *listButtons = row(left, leftBox, 3, 3);
    const struct {
        const char *text;
        void (billPrint::*slot)();
    } lists[] = {{"Alle Pat.", &billPrint::showAll},
                 {"Pat. in Beh.", &billPrint::showTreat},
                 {"Austritte", &billPrint::showOut}};
    for (const auto &l : lists) {
        auto *b = new PButton(QString::fromUtf8(l.text), listButtons->parentWidget());
        paintButton(b);
        connect(b, &QPushButton::clicked, this, l.slot);
        listButtons->addWidget(b);
    }

    // 5. the document side: the invoice-number selector
    auto *right = new QWidget(this);
    paint(right);
    auto *rightBox = new QVBoxLayout(right);
    rightBox->setContentsMargins(5, 5, 5, 5);
    rightBox->setSpacing(8);
    QHBoxLayout *choiceRow = row(right, rightBox);
    label(choiceRow, QStringLiteral("Rechnung Nr: "), QStringLiteral("Rechnung Nr: "), 10);
    m_invoices = new QComboBox(choiceRow->parentWidget());
    m_invoices->setEditable(false);
    // With this policy the box width follows the minimum length set below and not the longest
    // entry, so refilling the selector does not shift the row.
    m_invoices->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_invoices->setMinimumContentsLength(7);
    choiceRow->addWidget(m_invoices);
    choiceRow->parentWidget()->setFixedHeight(m_invoices->sizeHint().height());

    // 6. the invoices stored; without a connection the window ends here
    {
        // A return here skips steps 7 to 11: no kinds, page label, viewer or print buttons are
        // made, and show() is not called. This is why other methods test m_kinds, m_pages and
        // m_viewer before using them.
        std::unique_ptr<PSQLiteDatabase> db = connection();
        if (!db)
            return;
        m_invoices->addItems(InvoiceLookup::allInvoiceNumbers(db.get()));
        db->close();
    }
    // textActivated comes only from a choice by the user. The clear(), addItems() and
    // setCurrentIndex() calls in setAllReNr and showReNr therefore do not start a load of their
    // own.
    connect(m_invoices, &QComboBox::textActivated, this, &billPrint::setReNr);

    // 7. the document kinds and the page count
    addSpacer(choiceRow, 10);
    m_kinds = new QComboBox(choiceRow->parentWidget());
    m_kinds->setEditable(false);
    m_kinds->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_kinds->setMinimumContentsLength(12);
    for (const char *text : kKindTexts)
        m_kinds->addItem(QString::fromUtf8(text));
    connect(m_kinds, QOverload<int>::of(&QComboBox::activated), this,
            QOverload<int>::of(&billPrint::loadPDF));
    choiceRow->addWidget(m_kinds);
    addSpacer(choiceRow, 10);
    m_pages = new QLabel(choiceRow->parentWidget());
    m_pages->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Keeps the sunken frame invisible until loadPDF has a page text and widens the label to fit
    // it.
    m_pages->setFixedWidth(0);
    choiceRow->addWidget(m_pages);
    choiceRow->addStretch(1);

    // 8. "Rechnungen anzeigen"
    QHBoxLayout *showRow = row(left, leftBox, 3, 3);
    auto *showButton = new PButton(QStringLiteral("Rechnungen anzeigen"), showRow->parentWidget());
    paintButton(showButton);
    connect(showButton, &QPushButton::clicked, this, [this] { setAllReNr(); });
    showRow->addWidget(showButton);

    // 9. the viewer
    m_viewer = new PPdfViewer(right, "PDF Reader");
    m_viewer->hideControls();
    m_viewer->setFrameStyle(QFrame::Box | QFrame::Raised);
    rightBox->addWidget(m_viewer, 1);

    // 10. the direct-print buttons
    buildPrintGroup(right);
    rightBox->addWidget(m_printGroup);

    // The window takes the width its geometry gives it also on small screens: the panes may
    // become narrower than their rows, which are then cut at the right.
    left->setMinimumWidth(120);
    right->setMinimumWidth(240);

    // 11.
    show();
    m_viewer->show();
}

billPrint::~billPrint() = default;

// Gives the preset buttons of row 0 or 1, and an empty list for other indexes. The button for the
// payment slip printer is not included, as it is never added to m_rowButtons.
QList<PButton *> billPrint::printButtons(int rowIndex) const
{
    return rowIndex == 0 || rowIndex == 1 ? m_rowButtons[rowIndex] : QList<PButton *>();
}

// Makes one button for each preset with a caption, at most six in two rows of three, followed by
// the slip button. With 5 captions the rows hold 3 and 2 presets and the slip button closes the
// second; with 3 it closes the first and the second row shrinks to nothing.
void billPrint::buildPrintGroup(QWidget *pane)
{
    m_printGroup = new QGroupBox(QStringLiteral("Direktdruck (ohne Dialog)"), pane);
    paint(m_printGroup);
    QFont bold = m_printGroup->font();
    bold.setBold(true);
    m_printGroup->setFont(bold);
    if (manyColours()) {
        QPalette pal = m_printGroup->palette();
        pal.setColor(QPalette::WindowText, kTitle);
        m_printGroup->setPalette(pal);
    }
    // Child widgets inherit the bold font of the group title, so each button is given this normal
    // one explicitly.
    QFont normal = bold;
    normal.setBold(false);
    auto *groupBox = new QVBoxLayout(m_printGroup);
    groupBox->setContentsMargins(4, 4, 4, 4);
    groupBox->setSpacing(2);
    QHBoxLayout *rows[2];
    // The loop variable is a reference to the pointer, so that the assignment fills the array
    // itself.
    for (QHBoxLayout *&r : rows) {
        r = row(m_printGroup, groupBox, 0, 2);
        addSpacer(r, 1);
    }

    QStringList captions;
    for (const QString &preset : PrintSettings::presets()) {
        // Presets with an empty caption get no button and do not use up one of the six places.
        const QString caption = PrintSettings::buttonCaption(preset);
        if (!caption.isEmpty())
            captions << caption;
    }
    auto styled = [this, &normal](PButton *b) {
        b->setFont(normal);
        b->setCursor(Qt::PointingHandCursor);
        b->setFixedHeight(24);
        b->setFocusPolicy(Qt::NoFocus);
        paintButton(b);
    };
    for (int i = 0; i < captions.size() && i < 6; ++i) {
        const int r = i < 3 ? 0 : 1;
        auto *b = new PButton(captions.at(i), rows[r]->parentWidget());
        styled(b);
        // This overload of clicked carries a string, which arrives in print() as the label
        // selecting what is printed.
        connect(b, QOverload<const QString &>::of(&PButton::clicked), this, &billPrint::print);
        rows[r]->addWidget(b);
        m_rowButtons[r] << b;
    }
    auto *slipButton = new PButton(QStringLiteral("Drucker/-fach für EZ"), m_printGroup);
    styled(slipButton);
    connect(slipButton, &QPushButton::clicked, this, [this] { optionPrintEZ(); });
    if (captions.size() > 3) {
        rows[1]->addWidget(slipButton);
        addSpacer(rows[1], 1);
    } else {
        rows[0]->addWidget(slipButton);
        rows[1]->parentWidget()->setFixedHeight(0);
    }
    addSpacer(rows[0], 1);
    // Without captions the slip button has been added as well, but both rows and the group get
    // height 0, so the whole direct print area disappears.
    if (captions.isEmpty()) {
        rows[0]->parentWidget()->setFixedHeight(0);
        rows[1]->parentWidget()->setFixedHeight(0);
        m_printGroup->setFixedHeight(0);
    }
}

// ---- the patient list ------------------------------------------------------------------------

void billPrint::setListColumns()
{
    m_list->setColumnTitles({QStringLiteral("Pat.Nr"), QStringLiteral("Fall"),
                             QStringLiteral("Name      "), QStringLiteral("Vorname "),
                             QStringLiteral("geb.    ")});
    // The patient and case numbers sort by value, so 9 comes before 10, and the last column sorts
    // as a date; as plain text both would come out in the wrong order.
    m_list->setColSortNumber(0);
    m_list->setColSortNumber(1);
    m_list->setColSortDate(4);
    m_list->setColAlignment(0, 1, 2);
    m_list->setColAlignment(1, 1, 2);
}

// Replaces the list with the patients that mode selects. A "solo" mode carries an invoice number,
// which becomes the current one here. The override cursors form a stack, so each way out has to
// restore the one set at the start.
void billPrint::showPatientList(const QString &mode)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<PSQLiteDatabase> db = connection();
    // Leaves before the old rows are removed, so without a connection the list stays as it was.
    if (!db) {
        QApplication::restoreOverrideCursor();
        return;
    }
    if (mode.startsWith(QLatin1String("solo")))
        selectedReNr = InvoiceLookup::soloNumber(mode);
    m_list->setNumRows(0);
    setListColumns();
    const QList<QStringList> rows = InvoiceLookup::patientRows(db.get(), mode);
    db->close();

    if (rows.isEmpty()) {
        const QString text = InvoiceLookup::noPatientsText(mode);
        Messages::show(text, 2000);
        // The message takes the place of a patient row in column 0, and the four other columns are
        // hidden so that their "0" fillers do not show. The next list with patients brings the
        // columns back through showAllCols().
        m_list->addLine({text, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                         QStringLiteral("0")});
        for (int dc = 1; dc <= 4; ++dc)
            m_list->hideCol(dc);
        m_list->adjustAllColumnWidths();
        QApplication::restoreOverrideCursor();
        return;
    }
    // Hidden while the rows are added, so that a long list is not repainted line by line.
    m_list->viewport()->hide();
    for (const QStringList &r : rows)
        m_list->addLine(r);
    m_list->viewport()->show();
    // Has to come before hideAllEmptyCols() below: columns hidden for the previous list may have
    // content in this one.
    m_list->showAllCols();
    m_list->sortColumn(kNameCol + 2, true, true);
    m_list->adjustAllColumnWidths();
    m_list->sortColumn(kNameCol + 2, true, true);
    m_list->hideAllEmptyCols();
    m_list->selectRow(0);
    QApplication::restoreOverrideCursor();
}

void billPrint::showAll()
{
    showPatientList(InvoiceLookup::allMode());
}

void billPrint::showTreat()
{
    showPatientList(InvoiceLookup::treatMode());
}

void billPrint::showOut()
{
    showPatientList(InvoiceLookup::outMode());
}

// ---- the invoices of a patient ---------------------------------------------------------------

void billPrint::setAllReNr()
{
    setAllReNr(true);
}

// Fills the selector with the invoices of the selected patient row and picks the current number
// from them. With load false the caller loads the document itself, as showReNr does once it has
// set its own number.
void billPrint::setAllReNr(bool load)
{
    const int current = m_list->currentRow();
    if (current < 0)
        return;
    const QString patient = m_list->cellText(current, 0);
    const QString caseNr = m_list->cellText(current, 1);
    std::unique_ptr<PSQLiteDatabase> db = connection();
    if (!db)
        return;
    // Taken before the numbers are read: one freed between the two counts as freed.
    m_listed = RecordDeletions::stamp(*db);
    const QStringList numbers = InvoiceLookup::invoicesOfCase(db.get(), patient, caseNr);
    db->close();
    // A case without invoices leaves the selector, the window title and the shown document
    // unchanged.
    if (numbers.isEmpty())
        return;
    m_invoices->clear();
    m_invoices->addItems(numbers);
    // Keeps the current number if the case has it, otherwise takes the first. With the numbers 120
    // and 95, a current 95 gives index 1 and stays, while a current 80 gives -1 and becomes 120.
    const int chosen = selectedReNr.isEmpty() ? -1 : numbers.indexOf(selectedReNr);
    m_invoices->setCurrentIndex(chosen < 0 ? 0 : chosen);
    selectedReNr = m_invoices->currentText();
    // setCurrentIndex() does not emit activated, so the kind box and the document loaded below
    // have to be set to 0 separately to agree.
    if (m_kinds)
        m_kinds->setCurrentIndex(0);
    if (load)
        loadPDF(0);
    setWindowTitle(QStringLiteral("Rechnung suchen/drucken (") + m_list->cellText(current, 3)
                   + QLatin1Char(' ') + m_list->cellText(current, 2) + QStringLiteral(", Pat.Nr: ")
                   + patient + QStringLiteral(" / ") + caseNr + QLatin1Char(')'));
}

void billPrint::setAllReNrMax()
{
    // An empty number makes setAllReNr skip its search for the current one and take the first of
    // the case.
    selectedReNr.clear();
    setAllReNr(true);
}

void billPrint::showReNr(const QString &nr)
{
    showReNr(nr, QString());
}

// Shows an invoice by its number and brings the list to its patient. An empty mode lists the
// patients in treatment or those who left, depending on the leaving date; "search" keeps the
// present list if the patient is in it and otherwise shows that patient alone; other modes go to
// showPatientList as they are.
void billPrint::showReNr(const QString &nr, QString mode)
{
    std::unique_ptr<PSQLiteDatabase> db = connection();
    if (!db)
        return;
    const RecordDeletions::Stamp listed = RecordDeletions::stamp(*db);
    const InvoiceLookup::Invoice invoice = InvoiceLookup::findInvoice(db.get(), nr);
    db->close();
    if (!invoice.found) {
        // Only a search typed by the user reports an unknown number; calls with another mode end
        // without a message.
        if (mode == QLatin1String("search"))
            Messages::show(QStringLiteral(" Rechnung Nr ") + nr + QStringLiteral(" ist nicht vorhanden! "),
                           2600);
        return;
    }
    if (invoice.patient.isEmpty() || invoice.caseNr.isEmpty())
        return;

    if (mode.isEmpty()) {
        showPatientList(invoice.leavingDate.trimmed().isEmpty() ? InvoiceLookup::treatMode()
                                                                : InvoiceLookup::outMode());
    } else if (mode == QLatin1String("search")) {
        if (m_list->findLine(0, invoice.patient, 1, invoice.caseNr) < 0)
            showPatientList(InvoiceLookup::soloMode(nr));
    } else {
        showPatientList(mode);
    }

    // setAllReNr can return before it refills the selector, so the numbers of the previous case
    // are removed here first.
    m_invoices->clear();
    const int line = m_list->findLine(0, invoice.patient, 1, invoice.caseNr);
    m_list->clearSelection();
    if (line >= 0)
        m_list->selectLine(line);
    // Called with false because it may choose another number of the case; loading now would show
    // that document first. The number wanted is set below and loaded once at the end.
    setAllReNr(false);
    // The number shown is the one found above, whatever the case's list read since.
    m_listed = listed;
    selectedReNr = nr;
    int index = m_invoices->findText(nr);
    // A number missing from the case's list is put on top, so that the selector always names the
    // document being shown.
    if (index < 0) {
        m_invoices->insertItem(0, nr);
        index = 0;
    }
    m_invoices->setCurrentIndex(index);
    if (m_kinds)
        m_kinds->setCurrentIndex(0);
    loadPDF(0);
}

void billPrint::searchBillNr()
{
    showReNr(m_numberEdit->text().trimmed(), QStringLiteral("search"));
}

// ---- showing a document ----------------------------------------------------------------------

void billPrint::loadPDF()
{
    loadPDF(0);
}

// Loads the document of kind index for selectedReNr into the viewer. When it is not found, the
// page count and the viewer keep what they show.
void billPrint::loadPDF(int index)
{
    std::unique_ptr<PSQLiteDatabase> db = connection();
    if (!db)
        return;
    const StoredDocuments::Document doc = StoredDocuments::load(db.get(), selectedReNr, index);
    db->close();
    if (!doc.found)
        return;
    if (m_pages) {
        // Set before the validity test, so the page count changes even when the PDF is not valid
        // and the viewer is left alone.
        const QString text = StoredDocuments::pageText(StoredDocuments::pagesOfKind(index, doc.pages));
        m_pages->setText(text);
        m_pages->setFixedWidth(m_pages->fontMetrics().horizontalAdvance(text) + 10);
    }
    if (!doc.valid || !m_viewer)
        return;
    PPdfView *view = m_viewer->pdfView();
    view->setPdfData(doc.pdf.constData(), uint(doc.pdf.size()), PrintSettings::viewerFitMode());
    view->viewport()->hide();
    // The opening runs the window's events: the window may be closed meanwhile.
    if (!view->loadData())
        return;
    view->viewport()->show();
    view->updateView();
    const int x = view->contentsX();
    // The slip is shown from the bottom of the page, other kinds from the top. With a content
    // height of 1100 and 700 visible, the slip view starts at 400 and ends exactly at the lower
    // edge.
    if (index == StoredDocuments::Slip)
        view->setContentsPos(x, view->contentsHeight() - view->visibleHeight());
    else
        view->setContentsPos(x, 0);
    // The view is the context object of these timers, so a call still pending when the view is
    // destroyed is dropped.
    for (int ms : {250, 500, 750})
        QTimer::singleShot(ms, view, &PPdfView::updateView);
}

// Runs when the user picks a number in the selector. A new number always starts with the first
// kind, and m_listed stays as it is because the number comes from the list read at that stamp.
void billPrint::setReNr(const QString &nr)
{
    selectedReNr = nr;
    if (m_kinds)
        m_kinds->setCurrentIndex(0);
    loadPDF(0);
}

void billPrint::showInReader()
{
    loadPDF(m_kinds ? m_kinds->currentIndex() : 0);
}

// ---- printing --------------------------------------------------------------------------------

void billPrint::showError(int code, const QString &a, const QString &b, const QString &c)
{
    qDebug().noquote() << QStringLiteral("Error: ") + QString::number(code) + QLatin1Char(' ') + a
                              + QLatin1Char(' ') + b + QLatin1Char(' ') + c;
}

// The leading :: reaches the free function of the same name, which the member would otherwise
// hide.
void billPrint::optionPrintEZ()
{
    ::optionPrintEZ(this);
}

// The stamp goes along with the number, so that the print code can tell whether records were
// deleted after the number was listed.
void billPrint::print(QString label)
{
    printInvoiceDocuments(selectedReNr, label, m_listed);
}

// ---- geometry --------------------------------------------------------------------------------

void billPrint::showEvent(QShowEvent *event)
{
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->geometry();
        const int w = g.width() - g.width() / 4;
        const int h = g.height() - g.height() / 10 - 60;
        if (w >= 100 && h >= 100) {
            resize(w, h);
            move((g.left() + g.right()) / 2 - (w - 1) / 2,
                 (g.top() + g.bottom()) / 2 - (h - 1) / 2 - 60);
        }
    }
    QSplitter::showEvent(event);
}

void billPrint::resizeEvent(QResizeEvent *event)
{
    QSplitter::resizeEvent(event);
}

// ---- the one window of the program -----------------------------------------------------------

QPointer<billPrint> &billPrintInstance()
{
    static QPointer<billPrint> instance;
    return instance;
}

namespace {

billPrint *newInstance()
{
    auto *window = new billPrint(nullptr, "");
    // Closing deletes the window, which in turn empties the instance pointer.
    window->setAttribute(Qt::WA_DeleteOnClose);
    billPrintInstance() = window;
    // The constructor returns before its own show() when it has no connection; this call brings up
    // the window in that case too. The window is the timer's context, so nothing happens if it is
    // deleted earlier.
    QTimer::singleShot(200, window, &QWidget::show);
    return window;
}

} // namespace

// Always starts with a fresh window: an open one is closed and replaced. The connection is tried
// first, so that without a database the open window stays and the caller gets null.
billPrint *openBillPrint()
{
    {
        std::unique_ptr<PSQLiteDatabase> db = connection();
        if (!db)
            return nullptr;
        db->close();
    }
    if (billPrint *open = billPrintInstance()) {
        // Emptied before close(), so that the closing window no longer counts as the instance
        // while its events run.
        billPrintInstance() = nullptr;
        open->setAttribute(Qt::WA_DeleteOnClose);
        open->close();
    }
    billPrint *window = newInstance();
    // Works on the first patient row, which the constructor has selected, and shows an invoice of
    // that patient at once.
    window->setAllReNr(true);
    return window;
}

// Reuses the open window if there is one, unlike openBillPrint. It is hidden while the list and
// document change and shown again by a timer; showNormal also brings it back from a minimised
// state.
billPrint *showInvoiceInBillPrint(const QString &nr)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    billPrint *window = billPrintInstance();
    if (window) {
        window->hide();
        QTimer::singleShot(500, window, &QWidget::showNormal);
    } else {
        window = newInstance();
    }
    window->showReNr(nr, InvoiceLookup::soloMode(nr));
    QApplication::restoreOverrideCursor();
    return window;
}

#include "moc_billprint.cpp"
