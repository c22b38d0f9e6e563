/*
 * Lets the user start the creation of the XML invoice files from a dialog and follow it to its
 * end. The dialog's OK button copies the field values and hands them to a Z5::XmlCreation, which
 * runs synchronously and reports back through callbacks that drive the progress bar, pause and
 * resume the watchers and ask for cancellation. Because events are processed during the run, the
 * flags for running, cancelling and closing later decide what a second click or a close of the
 * window may do. Afterwards the messages are shown in a printable report window and listeners are
 * told that files have changed.
 */
#include "invoicexmlcreator.h"

#include "button.h"
#include "datastruct.h"
#include "dialogstart.h"
#include "fielddef.h"
#include "fileprint.h"
#include "hbox.h"
#include "inputview.h"
#include "inputwindow.h"
#include "message.h"
#include "printsupport.h"
#include "progressbar.h"
#include "tabledata.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>

namespace P5 {

namespace {

// The name is the key under which dialogValues reads the field again, so both places must use the
// same spelling. It is taken as Latin-1, while the label is a QString and may hold umlauts.
FieldDef field(int type, const char *name, const QString &label, const QStringList &choices = {})
{
    FieldDef f;
    f.type = type;
    f.dbname = QLatin1String(name);
    f.fieldname = label;
    f.combolist = choices;
    return f;
}

// With over at x = 100 and 800 wide, a widget 300 wide goes to x = 100 + 500 / 2 = 350. Without an
// over widget the position stays as it is.
void centreOver(QWidget *widget, QWidget *over)
{
    if (!over)
        return;
    const QRect o = over->frameGeometry();
    widget->move(o.x() + (o.width() - widget->width()) / 2, o.y() + (o.height() - widget->height()) / 2);
}

// Grows the create dialog until every section title fits in one line over its values and the
// last line lies inside the view (the view shows no scroll bar for less than one line more).
void fitCreateDialogToLines(InputWindow *dialog, InputView *view)
{
    // A view without a definition or without lines offers nothing to measure.
    const DataStruct *definition = view->dataStruct();
    if (!definition || view->lineCount() < 1)
        return;
    // The titles are measured in bold, which usually runs wider than the view's normal font.
    QFont bold = view->font();
    bold.setWeight(QFont::Bold);
    const QFontMetrics boldMetrics(bold);
    // A resize changes the rectangles that were measured, so the result is measured again. Four
    // passes at most keep this from going on without end if the layout never settles.
    for (int pass = 0; pass < 4; ++pass) {
        // Applies a pending layout now; otherwise the rectangles read below could still be those
        // from before the last resize.
        if (dialog->layout())
            dialog->layout()->activate();
        int wider = 0;
        for (int t = 0; t < definition->titleCount(); ++t) {
            const QRect values = view->valueRect(definition->titleFirstField(t));
            // A title 200 pixels wide over values 180 wide needs 200 + 8 - 180 = 28 more. The
            // widest shortage of all titles wins, and 0 means that every title fits.
            wider = qMax(wider, boldMetrics.horizontalAdvance(definition->titleText(t)) + 8
                                    - values.width());
        }
        const QRect last = view->lineRect(view->lineCount() - 1);
        // Half a line of room is kept under the last one. If that line ends at 400, is 20 high and
        // the view has 380, the dialog grows by 400 + 1 + 10 - 380 = 31.
        const int taller = last.bottom() + 1 + view->lineHeight() / 2 - view->height();
        if (wider <= 0 && taller <= 0)
            return;
        // Only shortages are added, so the dialog never shrinks here.
        dialog->resize(dialog->width() + qMax(0, wider), dialog->height() + qMax(0, taller));
    }
}

} // namespace

// The window is the QObject parent and deletes this object with itself. The filter on it lets
// eventFilter hold back a close while a run is active.
InvoiceXmlCreator::InvoiceXmlCreator(const Z5::CreationContext &c, QWidget *window)
    : QObject(window)
    , context(c)
    , m_window(window)
{
    if (window)
        window->installEventFilter(this);
}

bool InvoiceXmlCreator::eventFilter(QObject *watched, QEvent *event)
{
    // Only a close of the own window during a run is held back; everything else takes its normal
    // way.
    if (watched != m_window || event->type() != QEvent::Close || !m_creating)
        return QObject::eventFilter(watched, event);
    // The run is on the stack below this close (it processes events between the invoices): the
    // window must not go before the run has returned. Asked once; "Ja" stops the run after the
    // file being written, and the window closes when the run is over.
    event->ignore();
    // The user has already agreed to close, so further attempts are swallowed without asking
    // again.
    if (m_closeAfterRun)
        return true;
    // The question runs its own event loop, in which this object can be destroyed. The pointer is
    // therefore tested before any member is used after exec.
    QPointer<InvoiceXmlCreator> self(this);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Erstellen der XML-Dateien"),
                    QStringLiteral("Die XML-Dateien werden gerade erstellt. Abbrechen und schliessen?\n\n"
                                   "«Ja» hält nach der Datei an, die gerade geschrieben wird: die "
                                   "geschriebenen Dateien bleiben ganz. «Nein» erstellt weiter."),
                    QMessageBox::Yes | QMessageBox::No, m_window);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Ja"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Nein"));
    box.setDefaultButton(QMessageBox::No);
    // Escape or closing the box counts as "Nein", so the run is stopped only by an explicit "Ja".
    box.setEscapeButton(QMessageBox::No);
    const bool stop = box.exec() == QMessageBox::Yes;
    if (!self)
        return true;
    if (stop && m_creating) {
        // The cancel flag is read at the run's next cancelRequested call; the second flag makes
        // closeWindowAfterRun close the window once the run has returned.
        cancelCreation = true;
        m_closeAfterRun = true;
    } else if (stop && m_window) {
        // The run ended while the question was shown.
        QTimer::singleShot(0, m_window.data(), &QWidget::close);
    }
    return true;
}

// These windows are created without a parent, so destroying this object would not remove them by
// itself.
InvoiceXmlCreator::~InvoiceXmlCreator()
{
    if (createDialog)
        createDialog->close();
    if (progressBar)
        progressBar->close();
    if (reportWindow)
        reportWindow->close();
}

void InvoiceXmlCreator::showDialogForCreatingXML()
{
    // An open dialog is brought to the front and keeps what has been typed; there is never a
    // second one beside it.
    if (createDialog) {
        createDialog->raise();
        createDialog->activateWindow();
        createDialog->show();
        createDialog->setFocus(Qt::OtherFocusReason);
        createDialog->inputView()->setFocusCurrentLine();
        return;
    }
    const Z5::DialogStart start = Z5::createDialogStart(context);

    auto *definition = new DataStruct;
    definition->addTitle({field(FieldDef::Text, "numbers", QStringLiteral("Rechnungsnummern"))},
                         QStringLiteral("Nummerneingabe (z.B. 2-5,7,9)"));
    definition->addTitle({field(FieldDef::Combo, "role", QStringLiteral("Rolle der Rechnung"), Z5::roleChoices()),
                          field(FieldDef::Number, "ean_transmitter", QStringLiteral("EAN Sender")),
                          field(FieldDef::Number, "ean_intermediate", QStringLiteral("EAN Intermediär")),
                          field(FieldDef::Combo, "print_medidata", QStringLiteral("MediData Druck an Patient"), Z5::printChoices()),
                          field(FieldDef::Combo, "sent_trustcenter", QStringLiteral("MediData Versand an Trustcenter"),
                                Z5::trustModeChoices()),
                          field(FieldDef::Combo, "type", QStringLiteral("Erstellen als"), Z5::typeChoices())},
                         QStringLiteral("Einstellungen"));
    definition->addTitle({field(FieldDef::Combo, "canton", QStringLiteral("Kanton der Leistungserbringung"), Z5::cantonChoices()),
                          field(FieldDef::Combo, "trustcenter", QStringLiteral("Trustcenter"), Z5::trustCenterChoices()),
                          field(FieldDef::Text, "nif", QStringLiteral("NIF (bei IV-Rechnungen)")),
                          field(FieldDef::Text, "esr_number", QStringLiteral("ESR-Teilnehmer-Nr"))},
                         QStringLiteral("Einzutragende Daten bei allen XML-Dateien"));
    definition->addTitle({field(FieldDef::Text, "prefix", QStringLiteral("Präfix Text")),
                          field(FieldDef::Combo, "set_prefix", QStringLiteral("Präfix setzen"), Z5::prefixModeChoices())},
                         QStringLiteral("Dateinamen ein Präfix voransetzen"));
    auto *data = new TableData;
    if (start.filled)
        data->appendValues(start.formRow);

    const QFont font = m_window ? m_window->font() : QApplication::font();
    auto *view = new InputView(nullptr, &font);
    view->setDataStruct(definition);
    view->setTableData(data, true);
    view->setAdjustWidth(true);
    auto *dialog = new InputWindow(view, nullptr, &font);
    createDialog = dialog;
    // The dialog frees itself when closed, whether by "Abbrechen", by the run or by the
    // destructor.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowFlags(dialog->windowFlags() | Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint);
    dialog->setFrameStyle(QFrame::Box | QFrame::Raised);
    // Qt deletes a window closed this way only later, from the event loop. inputViewClosing clears
    // the pointer at the signal already, so the next call builds a new dialog instead of raising
    // the dying one.
    connect(dialog, &HBox::closing, this, &InvoiceXmlCreator::inputViewClosing);
    dialog->setWindowTitle(Z5::createDialogTitle(context.targetName));
    dialog->setFont(font);
    view->setText(QStringLiteral(":"));
    dialog->setButtonBoxVisible(true);

    auto *ok = new Button(QStringLiteral("OK, weiter"), dialog->buttonBox());
    ok->setSizePolicy(QSizePolicy::Preferred, ok->sizePolicy().verticalPolicy());
    const int dpi = m_window ? m_window->logicalDpiY() : dialog->logicalDpiY();
    // Scales the button's preferred height by the screen resolution: 25 pixels at 96 dpi give 25 *
    // 96 / 100 = 24.
    dialog->buttonBox()->setFixedHeight(ok->sizeHint().height() * dpi / 100);
    auto *help = new Button(QStringLiteral("Hilfe"), dialog->buttonBox());
    help->setSizePolicy(QSizePolicy::Preferred, help->sizePolicy().verticalPolicy());
    auto *cancel = new Button(QStringLiteral("Abbrechen"), dialog->buttonBox());
    cancel->setSizePolicy(QSizePolicy::Preferred, cancel->sizePolicy().verticalPolicy());
    connect(ok, &QPushButton::clicked, this, &InvoiceXmlCreator::createXmlFiles);
    connect(help, &QPushButton::clicked, this, &InvoiceXmlCreator::helpCreatingXML);
    connect(cancel, &QPushButton::clicked, dialog, &QWidget::close);

    const QFontMetrics metrics(font);
    dialog->resize(int(2.5 * metrics.horizontalAdvance(QStringLiteral("MediData Versand an Trustcenter: "))),
                   26 * metrics.lineSpacing());
    dialog->show();
    // Fitting follows show so that it measures a dialog that is already laid out, and centring
    // follows fitting because it needs the final size.
    fitCreateDialogToLines(dialog, view);
    centreOver(dialog, m_window);
    dialog->raise();
    dialog->activateWindow();
    dialog->setFocus(Qt::OtherFocusReason);
    view->setFocusLine(0);
}

// Without an open dialog every value is an empty string. The result is a copy, so it stays valid
// after the dialog has closed.
Z5::DialogValues InvoiceXmlCreator::dialogValues() const
{
    Z5::DialogValues v;
    if (!createDialog)
        return v;
    const InputView *view = createDialog->inputView();
    auto f = [&](const char *name) { return view->fieldValue(QLatin1String(name)); };
    v.numbers = f("numbers");
    v.role = f("role");
    v.eanTransmitter = f("ean_transmitter");
    v.eanIntermediate = f("ean_intermediate");
    v.printMedidata = f("print_medidata");
    v.sentTrustcenter = f("sent_trustcenter");
    v.type = f("type");
    v.canton = f("canton");
    v.trustcenter = f("trustcenter");
    v.nif = f("nif");
    v.esrNumber = f("esr_number");
    v.prefix = f("prefix");
    v.setPrefix = f("set_prefix");
    return v;
}

// The box deletes itself on closing. An empty title leaves the box's own title in place, and a
// null over leaves its position alone.
void InvoiceXmlCreator::showMessage(const QString &title, const QString &text, int ms, QWidget *over)
{
    auto *box = new Message(over);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (!title.isEmpty())
        box->setWindowTitle(title);
    box->parseTags(text);
    box->show(ms);
    centreOver(box, over);
}

void InvoiceXmlCreator::createXmlFiles()
{
    // The run processes events, so a second click on OK can arrive here while the first call is
    // still on the stack.
    if (m_creating)
        return;
    // Read before the run starts, because beforeWriting closes the dialog that holds the fields.
    const Z5::DialogValues values = dialogValues();
    // Both flags may still be set from an earlier request and would stop this run or close the
    // window after it.
    cancelCreation = false;
    m_closeAfterRun = false;
    // The bar of the previous run may still be waiting for its delayed close.
    if (progressBar)
        progressBar->close();
    auto *progress = new ProgressBar(nullptr);
    progressBar = progress;
    progress->setRange(0, 100);
    progress->setWindowTitle(QStringLiteral("Erstellen der XML-Dateien"));
    connect(progress, qOverload<>(&ProgressBar::clickedCancel), this, &InvoiceXmlCreator::cancelCreating);
    progress->show();
    progress->setText(QStringLiteral("  Bitte warten ...  "));

    // The run processes events between the invoices: whatever happens meanwhile, no callback
    // touches this object or its window once they are gone, and the run then stops.
    QPointer<InvoiceXmlCreator> self(this);
    Z5::XmlCreation creation(context);
    // Messages are centred over the dialog while it is open and over the main window after it has
    // closed.
    creation.showMessage = [self](const QString &title, const QString &text, int ms) {
        if (self)
            self->showMessage(title, text, ms,
                              self->createDialog ? static_cast<QWidget *>(self->createDialog.data())
                                                 : self->m_window.data());
    };
    creation.setRange = [self](int minimum, int maximum) {
        if (self && self->progressBar)
            self->progressBar->setRange(minimum, maximum);
    };
    creation.setValue = [self](int value) {
        if (self && self->progressBar)
            self->progressBar->setValue(value);
    };
    creation.setText = [self](const QString &text) {
        if (self && self->progressBar)
            self->progressBar->setText(text);
    };
    // Processing events is what lets a click on cancel or a close of the window take effect during
    // the run. The pointer is tested after it, since those events may have destroyed this object;
    // that too counts as a cancel.
    creation.cancelRequested = [self]() {
        QCoreApplication::processEvents();
        return !self || self->cancelCreation;
    };
    // From here on the settings can no longer be edited, and pausing the watchers keeps them from
    // reacting to each file as it is written.
    creation.beforeWriting = [self]() {
        if (!self)
            return;
        if (self->progressBar)
            self->progressBar->setWindowTitle(QStringLiteral("Erstellen der XML-Dateien"));
        if (self->createDialog)
            self->createDialog->close();
        emit self->pauseWatchers();
    };
    bool writing = false;
    // The local flag is captured by reference, which holds because creation lives in the same call
    // and does not outlast it.
    creation.afterWriting = [self, &writing]() {
        writing = true;
        if (self)
            emit self->resumeWatchers();
    };
    m_creating = true;
    const Z5::CreationOutcome outcome = creation.run(values);
    // This object went away during the run, so no member may be touched; only locals are used up
    // to here.
    if (!self)
        return;
    // Cleared before any closing below, as eventFilter would otherwise hold back the window's
    // close again.
    m_creating = false;
    lastOutcome = outcome;
    cancelCreation = false;

    // Any end other than Written removes the bar at once and shows no report window.
    if (lastOutcome.end != Z5::CreationOutcome::Written) {
        if (progressBar)
            progressBar->close();
        // Stopped while writing: the files written so far were not seen by the paused watchers.
        if (writing)
            emit createdFilesChanged();
        closeWindowAfterRun();
        return;
    }
    // The timer keeps its own pointer to this run's bar. If a new run starts within the 300 ms,
    // progressBar already names another bar, which must not be closed by this timer.
    QPointer<ProgressBar> closing = progressBar;
    QTimer::singleShot(300, this, [closing]() {
        if (closing)
            closing->close();
    });
    // No report is opened when the user has asked to close, since the window is about to go.
    if (!lastOutcome.report.isEmpty() && !m_closeAfterRun)
        showReport(values.numbers, lastOutcome.report);
    emit createdFilesChanged();
    closeWindowAfterRun();
}

void InvoiceXmlCreator::closeWindowAfterRun()
{
    if (!m_closeAfterRun)
        return;
    // Reset first, so that one request leads to one close.
    m_closeAfterRun = false;
    if (progressBar)
        progressBar->close();
    // Closed from the event loop, after the click that started the run has returned.
    if (m_window)
        QTimer::singleShot(0, m_window.data(), &QWidget::close);
}

void InvoiceXmlCreator::showReport(const QString &numbers, const QString &report)
{
    // A new report replaces the one still open.
    if (reportWindow)
        reportWindow->close();
    auto *window = new VBox(nullptr);
    reportWindow = window;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setFrameStyle(QFrame::Box | QFrame::Raised);
    window->setWindowTitle(QStringLiteral("Meldungen beim Erstellen der XML-Dateien"));
    auto *browser = new QTextBrowser(window);
    reportBrowser = browser;
    auto *row = new HBox(window);
    row->setSpacing(6);
    row->setMargin(3);
    new QLabel(row);
    auto *print = new Button(QStringLiteral("Drucken"), row);
    auto *close = new Button(QStringLiteral("Schliessen"), row);
    new QLabel(row);
    // The added 6 makes up for the margin of 3 above and below, so the buttons are not squeezed.
    row->setFixedHeight(qMax(QFontMetrics(window->font()).lineSpacing(), print->sizeHint().height()) + 6);
    connect(print, &QPushButton::clicked, this, &InvoiceXmlCreator::printErrorInfo);
    connect(close, &QPushButton::clicked, window, &QWidget::close);
    // The numbers are typed text and are escaped, so a "<" shows as itself. The report is inserted
    // as HTML and has to bring its own markup, for example for line breaks.
    browser->setHtml(QStringLiteral("<br><b>Meldungen beim Erstellen der XML-Dateien:<br>Rechnung-Nr ")
                     + numbers.toHtmlEscaped() + QStringLiteral("</b><br><br>") + report);

    // A document of 500 x 300 becomes 540 x 380 with the room for frame and buttons, then 600 x
    // 400 by the minimum. Over a main window of 1000 x 700 the limit is 960 x 660; a smaller main
    // window never pushes the limit below 600 x 400.
    QSize size = browser->document()->size().toSize() + QSize(40, 80);
    size = size.expandedTo(QSize(600, 400));
    const QRect available = m_window ? m_window->geometry()
                                     : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                                         : QRect(0, 0, 1024, 768));
    size = size.boundedTo(QSize(qMax(600, available.width() - 40), qMax(400, available.height() - 40)));
    window->resize(size);
    window->show();
    centreOver(window, m_window);
    window->raise();
    window->activateWindow();
    browser->setFocus();
}

void InvoiceXmlCreator::inputViewClosing()
{
    createDialog = nullptr;
}

void InvoiceXmlCreator::helpCreatingXML()
{
    showMessage(QStringLiteral("Hilfe"),
                QStringLiteral("<info>Geben Sie die Nummern der Rechnungen ein (z.B. 2-5,7,9), wählen Sie die "
                               "Einstellungen und klicken Sie auf 'OK, weiter'. Für jede Rechnung wird eine "
                               "XML-Datei im Ordner der erstellten Dateien geschrieben."),
                60000, createDialog ? static_cast<QWidget *>(createDialog.data()) : m_window.data());
}

// Only sets the flag; the run ends when it next calls cancelRequested, not inside this click.
void InvoiceXmlCreator::cancelCreating()
{
    cancelCreation = true;
}

void InvoiceXmlCreator::printErrorInfo()
{
    // The browser belongs to the report window and is gone once that has closed.
    if (!reportBrowser)
        return;
    // A4 at the printer's own resolution, not the screen's, whatever the printer's defaults are.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setDocName(QStringLiteral("Bericht XML-Dateien"));
    Platform::PrintSupport &support = Platform::PrintSupport::instance();
    support.selectPrinter(printer, QString());
    QPrintDialog dialog(&printer, reportWindow);
    // Cancelling the dialog prints nothing and leaves the report open.
    if (!support.execDialog(dialog))
        return;
    support.prepare(printer);
    // A file the printer writes (the dialog's "print to file") is replaced only by a whole PDF.
    Platform::FilePrint file(printer);
    reportBrowser->print(&printer);
    QString error;
    // Success is known only after finish, so a failure is shown here, over the report window, with
    // the text it supplied.
    if (!file.finish(&error))
        QMessageBox::warning(reportWindow, QStringLiteral("Fehler"), error);
}

} // namespace P5

#include "moc_invoicexmlcreator.cpp"
