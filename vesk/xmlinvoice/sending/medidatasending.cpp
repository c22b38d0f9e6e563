/*
 * Drives two background runs for XML invoices, one that sends files and one that fetches the list
 * of invoices sent in a date range, and starts two external transfer programs. Both runs follow
 * the same path: settings and folders are prepared, a run object is created and started, and its
 * signals feed a MediDataProgressBox until it reports finished. At most one run of each kind is
 * active, held in m_sendRun and m_listRun, which double as the busy guards. The list run also
 * builds a hidden result window when a result is announced and fills it once the result is
 * complete. The TrustCenter start first checks each waiting file and goes no further if one is
 * held back.
 */
#include "medidatasending.h"

#include "dialoginput.h"
#include "files.h"
#include "medidatasend.h"
#include "medidatasentlist.h"
#include "messagewindow.h"
#include "ownerfiles.h"
#include "pboldbutton.h"
#include "pdatatree.h"
#include "pinifile.h"
#include "pinputlines.h"
#include "pprogressbars.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "pworkbox.h"
#include "sendjournal.h"
#include "sentrecord.h"
#include "transferprograms.h"
#include "windowgrey.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLCDNumber>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextEdit>

namespace {

const QString kSend = QStringLiteral("sendInvoice");
const QString kList = QStringLiteral("getAllInvoicesSend");

// Blocks until the user confirms. It is only the default behind the replaceable criticalBox
// pointer, so code in this class calls the pointer and not this function.
void defaultCriticalBox(QWidget *parent, const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::NoButton, parent);
    box.addButton(QStringLiteral("Okay"), QMessageBox::AcceptRole);
    box.exec();
}

// An empty return means no choice was made, whether the dialog was cancelled or nothing was
// selected; transferTrustCenter then gives up with a notice.
QString defaultChooseProgram(QWidget *parent, const QString &startPath)
{
    QFileDialog dialog(parent, QStringLiteral("Wähle das Programm trustxui.exe"), startPath,
                       QStringLiteral("Programme (*.exe *)"));
    dialog.setObjectName(QStringLiteral("Programm TrustX suchen"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

// XML-Dateien settings of vesk.ini: sender EAN and time-out; "" and "60" when unreadable.
void readClientSettings(QString &sender, QString &timeOut)
{
    // Both outputs get their fallback before the ini file is opened, so the early return below
    // leaves no value of an earlier call in them.
    sender.clear();
    timeOut = QStringLiteral("60");
    PIniFile ini(veskIniPath());
    if (!ini.isLoaded())
        return;
    ini.setGroup(QStringLiteral("XML-Dateien"));
    sender = ini.readEntry(QStringLiteral("EAN_Sender"), QString());
    timeOut = ini.readEntry(QStringLiteral("TimeOut"), QStringLiteral("60"));
}

} // namespace

// These three static function pointers carry the user dialogs of this class. Replacing one changes
// the dialog for every instance, and a replacement must keep the meaning of the result, such as an
// empty string for no program chosen.
QList<Platform::UnreportedChoice> (*MediDataSending::unreportedQuestion)(QWidget *parent, const QList<Platform::UnreportedFile> &files)
    = Platform::askUnreportedFiles;
void (*MediDataSending::criticalBox)(QWidget *, const QString &, const QString &) = defaultCriticalBox;
QString (*MediDataSending::chooseProgram)(QWidget *, const QString &) = defaultChooseProgram;

// ---- progress box --------------------------------------------------------------------------

MediDataProgressBox::MediDataProgressBox(const QString &caption, int totalSteps, int lcdDigits, const QString &lcdText,
                                         QObject *parent)
    : QObject(parent)
{
    // The window has no parent, so no other widget deletes it; it frees itself on closing through
    // WA_DeleteOnClose, and the last connection of this constructor then takes the box object
    // along.
    auto *box = new PWorkBox(nullptr, "", Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setCaption(caption);
    box->setEmitClosed(true);
    // Closing is locked while the client works, so that its messages and its end have a window to
    // go to. clientEnded lifts the lock.
    box->forbidClose();
    m_view = new QTextEdit(box);
    m_view->setReadOnly(true);
    box->boxLayout()->addWidget(m_view, 1);
    m_bars = new PProgressBars(box);
    box->boxLayout()->addWidget(m_bars);
    m_bars->disconnectCancel();
    m_bars->totalBar->setMaximum(totalSteps);
    m_bars->totalBar->setValue(0);
    m_bars->fileBar->hide();
    m_bars->setLabels(QString(), QString());
    QPalette pal = m_bars->lcd->palette();
    pal.setColor(QPalette::WindowText, QColor(40, 80, 40));
    pal.setColor(QPalette::Window, QColor(210, 230, 210));
    m_bars->lcd->setPalette(pal);
    m_bars->lcd->setAutoFillBackground(true);
    m_bars->lcd->setSegmentStyle(QLCDNumber::Filled);
    m_bars->lcd->setDigitCount(lcdDigits);
    m_bars->lcd->display(lcdText);
    // One button has two roles, chosen by m_ended at the time of the click. Before the client has
    // ended it only emits cancelClicked, which the controller connects to the run's cancel, and
    // the window stays open; afterwards it closes the window.
    connect(m_bars->cancelButton, &QPushButton::clicked, this, [this] {
        if (!m_ended)
            emit cancelClicked();
        else if (m_box)
            m_box->close();
    });
    m_view->append(QStringLiteral("<b>Die Verbindung zum Medidata-Server wird aufgebaut ...<br><br>... bitte warten ...</b><br>"));
    box->resize(370, 400);
    // The offset is half of the 370 x 400 size set just above, which centres the window. With an
    // available area of 1920 x 1080 at the origin, the centre is (959, 539) and the top left
    // corner lands at (774, 339). Change both places together.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        box->move(screen->availableGeometry().center() - QPoint(185, 200));
    box->show();
    m_box = box;
    // The box object lives as long as its window. deleteLater runs from the event loop, so for a
    // moment the object still exists without a window, which is why the methods below test m_box
    // first.
    connect(box, &QObject::destroyed, this, &QObject::deleteLater);
}

PWorkBox *MediDataProgressBox::box() const
{
    return m_box;
}

void MediDataProgressBox::append(const QString &message)
{
    if (m_box)
        m_view->append(message);
}

// Takes over a complete set of counters from a parser. The maximum is set before the value, and
// the value is capped at it: progress 12 with 10 steps shows as 10. The digit count likewise goes
// before the text, so that the text is shown at its new width.
void MediDataProgressBox::setCounters(int totalSteps, int progress, int lcdDigits, const QString &lcdText)
{
    if (!m_box)
        return;
    m_bars->totalBar->setMaximum(totalSteps);
    m_bars->totalBar->setValue(qMin(progress, totalSteps));
    m_bars->lcd->setDigitCount(lcdDigits);
    m_bars->lcd->display(lcdText);
}

// Switches the box from cancelling to closing. m_ended is set even when the window is gone; with a
// window, closing is allowed and the button is relabelled to match what a click now does.
void MediDataProgressBox::clientEnded()
{
    m_ended = true;
    if (!m_box)
        return;
    m_box->allowClose();
    m_box->setInWorkspace();
    m_bars->cancelButton->setText(QStringLiteral("Schliessen"));
}

// ---- controller ----------------------------------------------------------------------------

MediDataSending::MediDataSending(QWidget *mainWindow, QMdiArea *workspace)
    : QObject(mainWindow), m_main(mainWindow), m_workspace(workspace)
{
}

MediDataSending::~MediDataSending() = default;

MediData::SendRun *MediDataSending::sendRun() const { return m_sendRun; }
MediData::SentListRun *MediDataSending::sentListRun() const { return m_listRun; }
MediDataProgressBox *MediDataSending::sendBox() const { return m_sendBox; }
MediDataProgressBox *MediDataSending::listBox() const { return m_listBox; }
PWorkBox *MediDataSending::sentListWindow() const { return m_sentListWindow; }
PDataTree *MediDataSending::sentListTree() const { return m_sentListTree; }

// Gives the names of the active runs, joined without a separator: empty when idle, "sendInvoice"
// or "getAllInvoicesSend" for one run, "sendInvoicegetAllInvoicesSend" for both. Callers that look
// for one name should test for containment, not equality.
QString MediDataSending::running() const
{
    QString names;
    if (m_sendRun)
        names += kSend;
    if (m_listRun)
        names += kList;
    return names;
}

// Offers everything in the 'created' folder to send(). The guard repeats the one there so that the
// folder isn't listed for nothing during a run.
void MediDataSending::sendAll()
{
    if (m_sendRun)
        return;
    send(listFiles(programFolder() + QStringLiteral("medidata/XMLinvoices/created"), QString()), false);
}

// Plans the sending, tells the user about each file left out, and starts the client with what
// remains. The selected flag changes only the wording of two notices, not which files go.
void MediDataSending::send(const QStringList &items, bool selected)
{
    if (m_sendRun)
        return;
    const QString p = programFolder();
    // Each parent folder stands before its subfolders, and all are in place before planSend works
    // with the program folder. Keep that order when adding one.
    for (const char *sub : {"medidata", "medidata/XMLinvoices", "medidata/XMLinvoices/transmitted",
                            "medidata/XMLinvoices/created", "medidata/log", "medidata/temp"})
        Platform::makeOwnerOnlyPath(p + QLatin1String(sub));
    QString sender, timeOut;
    readClientSettings(sender, timeOut);
    const QString record = MediData::practiceDatabaseFile();
    // The decision about every item falls in planSend; the rest of this method only reports and
    // acts on the plan. The callback lets the planner put a question to the user about files
    // handed over earlier without a report, so a dialog may open in the middle of planning.
    const MediData::SendPlan plan = MediData::planSend(p, items, sender, timeOut, record, [this](const QList<Platform::UnreportedFile> &files) {
        return unreportedQuestion(m_main, files);
    });
    // This error and the two after it end the method before a run exists, so nothing is sent when
    // the plan could not be made reliably. Each is reported with the planner's own text.
    if (!plan.lockError.isEmpty()) {
        MessageWindow::notice(QStringLiteral(" Es wurde nichts versandt. \n ") + plan.lockError + QLatin1Char(' '), 10000);
        return;
    }
    if (!plan.recordError.isEmpty()) {
        MessageWindow::notice(QStringLiteral(" Es wurde nichts versandt: die Liste der versandten Rechnungen "
                                             "in der Datenbank kann nicht gelesen werden. \n ")
                                  + plan.recordError + QLatin1Char(' '),
                              10000);
        return;
    }
    if (!plan.handedError.isEmpty()) {
        MessageWindow::notice(QStringLiteral(" Es wurde nichts versandt. \n ") + plan.handedError + QLatin1Char(' '),
                              10000);
        return;
    }
    // Every item that does not go is named; nothing is left out without a word.
    bool named = false;
    // Shows one notice per group and stays silent for an empty one. Only file names appear:
    // "a/1.xml" and "b/2.xml" become "1.xml, 2.xml". It also sets named, which later suppresses
    // the general notice that there was nothing to send.
    auto nameFiles = [&named](const QString &intro, const QStringList &paths, const QString &outro = QString()) {
        if (paths.isEmpty())
            return;
        QStringList names;
        for (const QString &path : paths)
            names << QFileInfo(path).fileName();
        MessageWindow::notice(intro + names.join(QStringLiteral(", ")) + QLatin1Char(' ') + outro, 10000);
        named = true;
    };
    // Sent before (the record of sendings holds their bytes): never sent again. A file left
    // behind by a send whose removal failed is removed now when its copy is kept.
    for (const QString &path : plan.alreadySentWithCopy)
        MediData::removeSentFile(path);
    nameFiles(QStringLiteral(" Diese Dateien wurden bereits versandt und werden nicht noch einmal versandt: \n "),
              plan.alreadySent);
    nameFiles(QStringLiteral(" Unter diesem Namen wurde bereits ein Original versandt; die geänderte Datei wird "
                             "nicht als zweites Original versandt: \n "),
              plan.resentOriginals,
              QStringLiteral("\n Erstellen Sie die Rechnung als Kopie oder als Korrektur neu. "));
    nameFiles(QStringLiteral(" Diese Dateien sind Byte für Byte gleich wie eine andere Datei dieses Versands "
                             "und werden nicht noch einmal versandt: \n "),
              plan.doubled);
    nameFiles(QStringLiteral(" Diese Dateien gehören zur selben Rechnung, sind aber verschieden; keine davon "
                             "wird versandt: \n "),
              plan.sameInvoice,
              QStringLiteral("\n Entfernen Sie die Fassung, die nicht gelten soll, aus dem Ordner 'created'. "));
    // Held files come as pairs whose second part is the finished reason text, so they are joined
    // as they are and don't go through nameFiles. The named flag must then be set by hand, as in
    // the two blocks that follow.
    if (!plan.held.isEmpty()) {
        QStringList reasons;
        for (const auto &held : plan.held)
            reasons << held.second;
        MessageWindow::notice(QStringLiteral(" Diese Dateien werden nicht versandt und bleiben im Ordner 'created': \n ")
                                  + reasons.join(QStringLiteral(" \n ")) + QLatin1Char(' '),
                              10000);
        named = true;
    }
    if (!plan.arrived.isEmpty()) {
        MessageWindow::notice(QStringLiteral(" Diese Dateien sind nach Ihrer Angabe bei MediData angekommen: \n ")
                                  + plan.arrived.join(QStringLiteral(" \n ")) + QLatin1Char(' '),
                              10000);
        named = true;
    }
    if (!plan.unreported.isEmpty()) {
        MessageWindow::notice(QStringLiteral(" Diese Dateien wurden einem früheren Versand übergeben, ohne dass eine "
                                             "Meldung zurückkam; sie bleiben zurückgehalten, bis Sie entscheiden, ob sie "
                                             "angekommen sind oder erneut gesendet werden: \n ")
                                  + plan.unreported.join(QStringLiteral(", ")) + QLatin1Char(' '),
                              10000);
        named = true;
    }
    nameFiles(QStringLiteral(" Diese Dateien enden nicht auf '.xml' und werden nicht versandt: \n "), plan.notXml);
    nameFiles(QStringLiteral(" Diese Dateien gibt es nicht mehr; sie wurden nicht versandt: \n "), plan.missing);
    // The general notice appears only if no group was reported. If two files were chosen and both
    // were sent before, the user has already read their names, and a message that nothing was
    // selected would be wrong.
    if (plan.files.isEmpty()) {
        if (!named)
            MessageWindow::notice(
                selected ? QStringLiteral(" Sie haben keine Rechnungen zum Versand markiert. ")
                         : QStringLiteral(
                             " Es sind keine XML-Dateien von Rechnungen zum Versand erstellt worden. "),
                10000);
        return;
    }
    // Applies only when every remaining file is marked as a test: with 3 files of which 1 is a
    // test, the run goes ahead. The empty plan must have been dealt with before, since 0 == 0
    // would hold here too. No run follows, so the copies made for handing over are removed.
    if (plan.testFiles == plan.files.size()) {
        MediData::removeHandedCopies(plan);
        MessageWindow::notice(
            (selected ? QStringLiteral(" Sie haben nur XML-Dateien mit Testmarkierung ausgewählt. "
                                       "\n Diese können Sie zur Überprüfung an '")
                      : QStringLiteral(" Sie haben nur XML-Dateien als Test erstellt. \n Diese "
                                       "können Sie zur Überprüfung an '"))
                + MediData::supportAddress() + QStringLiteral("' schicken. "),
            10000);
        return;
    }
    // The run is a child of this object and is stored before start(), so that running() and the
    // guards already see it while it starts.
    auto *run = new MediData::SendRun(p, plan, this);
    m_sendRun = run;
    if (!run->start()) {
        // The reason is copied before the run is deleted, because it can't be asked for
        // afterwards. A reason known to the run goes into a notice; without one the critical box
        // reports that the program could not be executed.
        const QString why = run->startError();
        delete run;
        if (!why.isEmpty())
            MessageWindow::notice(QStringLiteral(" Es wurde nichts versandt. \n ") + why + QLatin1Char(' '), 10000);
        else
            criticalBox(m_main, QStringLiteral("Vesk-MediPort-Programm:"), QStringLiteral("Das Programm konnte nicht ausgeführt werden."));
        return;
    }
    // The box is created only after a successful start, so a failed one leaves no progress window
    // behind. countersChanged isn't connected yet, so the first LCD values are read straight from
    // the parser.
    const MediData::SendOutputParser &parser = run->parser();
    auto *box = new MediDataProgressBox(QStringLiteral("Transfer der XML-Dateien an MediData"), plan.files.size(),
                                        parser.lcdDigits(), parser.lcdText(), this);
    m_sendBox = box;
    connect(box, &MediDataProgressBox::cancelClicked, run, &MediData::SendRun::cancel);
    connect(run, &MediData::SendRun::message, box, &MediDataProgressBox::append);
    // With box as the context object, Qt drops this connection when the box is destroyed, so the
    // lambda can't run on a dead box. The run is the sender and therefore alive whenever it is
    // called.
    connect(run, &MediData::SendRun::countersChanged, box, [box, run] {
        const MediData::SendOutputParser &p = run->parser();
        box->setCounters(p.totalSteps(), p.progress(), p.lcdDigits(), p.lcdText());
    });
    connect(run, &MediData::SendRun::fileSent, this, &MediDataSending::fileSent);
    // The box is told first so that its button turns into a close button; the window then stays
    // open for reading the messages until the user closes it.
    connect(run, &MediData::SendRun::finished, this, [this, run, box] {
        qDebug() << "Vesk-Medidata-Programm für sendInvoice beendet.";
        if (box)
            box->clientEnded();
        // The handler runs inside a signal of the run itself, so deleting it directly would
        // destroy the object that is still emitting.
        run->deleteLater();
        // Cleared only if it still points to this run, so the end of an older run can't release
        // the guard of a newer one.
        if (m_sendRun == run)
            m_sendRun = nullptr;
    });
}

// Asks the user for the date range and passes it to the overload that does the request. Cancelling
// the dialog requests nothing.
void MediDataSending::requestSentList()
{
    if (m_listRun)
        return;
    const QString p = programFolder();
    for (const char *sub : {"medidata", "medidata/XMLgetSent", "medidata/XMLgetSent/received", "medidata/log_S", "medidata/temp_S"})
        Platform::makeOwnerOnlyPath(p + QLatin1String(sub));
    dialogInput dialog(m_main, "NoTitle");
    dialog.setWindowTitle(QStringLiteral("Datumsbereich der Suche"));
    dialog.resize(380, 120);
    const QDate today = QDate::currentDate();
    // The proposed range is the last month up to today. addMonths falls back to the last day of a
    // shorter month: on 31 March the start is 28 February, or 29 February in a leap year.
    dialog.inputLines->addDateLine(QStringLiteral("Datum von"), today.addMonths(-1).toString(QStringLiteral("dd.MM.yyyy")));
    dialog.inputLines->setLineKey(QStringLiteral("DatumVon"));
    dialog.inputLines->addDateLine(QStringLiteral("Datum bis"), today.toString(QStringLiteral("dd.MM.yyyy")));
    dialog.inputLines->setLineKey(QStringLiteral("DatumBis"));
    dialog.setStartLine(0);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The lines are read back by the keys set above, not by position. The overload tests m_listRun
    // again, which matters because events are processed while the dialog is open and a run could
    // have begun meanwhile.
    requestSentList(dialog.inputLines->text(QStringLiteral("DatumVon")), dialog.inputLines->text(QStringLiteral("DatumBis")));
}

// Can be called without the dialog, which is why it has its own guard and prepares the folders
// itself.
void MediDataSending::requestSentList(const QString &fromYmd, const QString &toYmd)
{
    if (m_listRun)
        return;
    const QString p = programFolder();
    for (const char *sub : {"medidata", "medidata/XMLgetSent", "medidata/XMLgetSent/received", "medidata/log_S", "medidata/temp_S"})
        Platform::makeOwnerOnlyPath(p + QLatin1String(sub));
    // The given dates are completed with today's date as reference before use. The arguments of
    // the client and the caption both take this completed range, so the window title names what
    // was really asked for.
    const MediData::DateRange range = MediData::completeRange(fromYmd, toYmd, QDate::currentDate());
    QString sender, timeOut;
    readClientSettings(sender, timeOut);
    auto *run = new MediData::SentListRun(p, MediData::sentListArguments(p, timeOut, sender, range), this);
    m_listRun = run;
    if (!run->start()) {
        delete run;
        criticalBox(m_main, QStringLiteral("Vesk-MediPort-Programm:"), QStringLiteral("Das Programm konnte nicht ausgeführt werden."));
        return;
    }
    const QString caption = QStringLiteral("Versandte Rechnungen bei MediData vom ") + range.from + QStringLiteral(" bis ") + range.to;
    // The number of documents isn't known yet, so 1000 steps and "00/00" serve as starting values
    // until the first countersChanged. The 5 digits match the five characters of that text.
    auto *box = new MediDataProgressBox(caption, 1000, 5, QStringLiteral("00/00"), this);
    m_listBox = box;
    connect(box, &MediDataProgressBox::cancelClicked, run, &MediData::SentListRun::cancel);
    connect(run, &MediData::SentListRun::message, box, &MediDataProgressBox::append);
    connect(run, &MediData::SentListRun::countersChanged, box, [box, run] {
        const MediData::SentListParser &p = run->parser();
        box->setCounters(p.totalSteps(), p.progress(), p.lcdDigits(), p.lcdText());
    });
    // The result arrives in two stages: the announcement builds the hidden window, the completed
    // data fills and shows it. The caption is captured by value, so the window keeps the range of
    // its own request.
    connect(run, &MediData::SentListRun::resultAnnounced, this, [this, caption] { buildSentListWindow(caption); });
    connect(run, &MediData::SentListRun::resultComplete, this, &MediDataSending::showSentList);
    connect(run, &MediData::SentListRun::finished, this, [this, run, box] {
        qDebug() << "Vesk-Medidata-Programm für getAllInvoicesSend beendet.";
        if (box)
            box->clientEnded();
        run->deleteLater();
        if (m_listRun == run)
            m_listRun = nullptr;
    });
}

// Prepares an empty result window with a tree and two buttons, and makes it the current one. In a
// workspace it stays hidden until showSentList has data for it.
void MediDataSending::buildSentListWindow(const QString &caption)
{
    // Each request gets a window of its own under its own range: a window that shows an earlier
    // request's documents stays as it is, one that never got its documents goes.
    if (m_sentListWindow && !m_sentListWindow->isVisible()) {
        // Inside a workspace the QMdiSubWindow owns the box, so the frame is deleted and takes its
        // content with it; deleting only the box would leave an empty frame behind.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(m_sentListWindow->parentWidget()))
            sub->deleteLater();
        else
            m_sentListWindow->deleteLater();
    }
    // Letting go of the old pointers doesn't close a visible earlier window; it only stops being
    // the target of showSentList.
    m_sentListWindow = nullptr;
    m_sentListTree = nullptr;
    auto *window = new PWorkBox(m_workspace, "sentListWindow");
    window->setCaption(caption);
    window->setMargin(0);
    window->setFrameStyle(QFrame::Panel | QFrame::Raised);
    window->setWindowIcon(QApplication::windowIcon());
    window->setBackgroundColor(WindowGrey::kColour);
    auto *tree = new PDataTree(window);
    tree->setColumnTitles({QStringLiteral("Bezeichnung "), QStringLiteral("Text      ")});
    tree->setColumnAlignments({1, 1});
    tree->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    window->boxLayout()->addWidget(tree, 1);
    auto *row = new QWidget(window);
    auto *layout = new QHBoxLayout(row);
    layout->setSpacing(5);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *spacer = new QLabel(row);
    spacer->setFixedWidth(0);
    layout->addWidget(spacer);
    auto *close = new PBoldButton(QStringLiteral("Schliessen"), row);
    close->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    close->setMinimumWidth(close->fontMetrics().horizontalAdvance(QStringLiteral(" Abbrechen ")));
    layout->addWidget(close);
    auto *pdf = new PBoldButton(QStringLiteral("--> PDF"), row);
    pdf->setFixedWidth(pdf->fontMetrics().horizontalAdvance(QStringLiteral("-> PDF")) + 10);
    layout->addWidget(pdf);
    window->boxLayout()->addWidget(row);
    connect(close, &QPushButton::clicked, window, &QWidget::close);
    connect(pdf, &QPushButton::clicked, tree, &PDataTree::generatePDF);
    // addSubWindow wraps the box in a frame that becomes its parent. Closing the frame deletes it
    // together with the box and the tree. Without a workspace the box remains a window of its own.
    if (m_workspace) {
        QMdiSubWindow *sub = m_workspace->addSubWindow(window);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowTitle(caption);
        window->setInWorkspace();
        sub->hide();
    }
    m_sentListWindow = window;
    m_sentListTree = tree;
}

// Fills the current result window and brings it up. Without a window, the text is dropped and
// nothing is shown. The tree is cleared first, so a second result replaces the first and isn't
// added to it.
void MediDataSending::showSentList(const QString &treeText)
{
    if (!m_sentListWindow || !m_sentListTree)
        return;
    m_sentListTree->clear();
    m_sentListTree->loadData(treeText, 0, 0, 0, false);
    m_sentListTree->resizeColumnToContents(0);
    m_sentListTree->setColumnWidth(1, 200);
    // Size and visibility must be set on the outermost widget: the MDI frame if there is one,
    // otherwise the box itself. The box and tree are shown separately as well, since showing a
    // frame doesn't reveal a child that was hidden explicitly.
    QWidget *frame = m_sentListWindow->parentWidget() && qobject_cast<QMdiSubWindow *>(m_sentListWindow->parentWidget())
                         ? m_sentListWindow->parentWidget()
                         : m_sentListWindow.data();
    frame->resize(680, 480);
    frame->show();
    m_sentListWindow->show();
    m_sentListTree->show();
}

// Shows a protocol as plain text, so any markup in it appears literally. The view has no parent,
// and closing it merely hides it; its lifetime is therefore up to the caller who receives the
// pointer.
QTextEdit *MediDataSending::showProtocol(const QString &path)
{
    const TransferPrograms::Protocol protocol = TransferPrograms::protocolOf(path);
    auto *view = new QTextEdit(nullptr);
    view->setAcceptRichText(true);
    view->setPlainText(protocol.text);
    view->setWindowTitle(protocol.title);
    view->resize(600, 400);
    view->show();
    return view;
}

// The result tells the caller whether the program was started; a failure has by then been shown to
// the user, so the caller needn't report it again.
bool MediDataSending::startTransferProgram(const QString &mode)
{
    if (TransferPrograms::startTransferProgram(mode, programFolder(), connectionSettings.databaseFile, versionString))
        return true;
    criticalBox(m_main, QStringLiteral("Vesk-Programm für Transfer an MediData:"), QStringLiteral("Das Programm konnte nicht ausgeführt werden."));
    return false;
}

namespace {

// Of the invoice files waiting for TrustX, those the record of sendings holds back, each with why:
// the invoice's state, amount and stamp now (the journal's check), and whether a file of it may
// go now at all (sent as an original or handed to a MediData client, by the one question every
// road asks; one file per invoice waits); a file that cannot be read is named too.
QStringList heldBack(const SentRecord::SentFiles &sent, SentRecord::Journal &journal)
{
    // Collects at most one line per waiting file, from the first test that it fails. With three
    // files, one refused by the record, one unreadable and one in order, the result has two
    // entries.
    QStringList holds;
    for (const QString &path : sent.waiting()) {
        // Without a record no file can be judged, so that single text is returned at once and
        // replaces whatever was collected so far.
        const SentRecord::GoAhead go = sent.mayGo(path, SentRecord::Road::TrustCenter);
        if (go.reason == SentRecord::GoAhead::NoRecord)
            return {go.text};
        if (!go.goes()) {
            holds << QDir::toNativeSeparators(path) + QStringLiteral(": ") + go.text;
            continue;
        }
        // The content is read only for files that passed the first question, because the journal's
        // check needs the bytes as they are now. A file that can't be opened counts as held, since
        // its state can't be confirmed.
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            holds << QStringLiteral("Die Datei ") + QDir::toNativeSeparators(path)
                         + QStringLiteral(" kann nicht gelesen werden (") + f.errorString() + QStringLiteral(").");
            continue;
        }
        const SentRecord::Hold hold = journal.check(path, f.readAll());
        if (hold.reason != SentRecord::Hold::None)
            holds << QDir::toNativeSeparators(path) + QStringLiteral(": ") + hold.text;
    }
    return holds;
}

} // namespace

// An empty list means that the start may go on. The database is expected with its folder, as
// transferTrustCenter passes it; this method adds nothing to the path.
QStringList MediData::trustCenterHolds(const QString &programFolder, const QString &databaseFile)
{
    // A file there of another database's invoice of the same number is none of this database's.
    const SentRecord::SentFiles sent(databaseFile, programFolder);
    // With nothing waiting, the journal isn't even created.
    if (sent.waiting().isEmpty())
        return {};
    SentRecord::Journal journal(databaseFile);
    return heldBack(sent, journal);
}

// Works in four steps, each of which can end the start with a message: check the waiting files,
// see whether the program is known, settle its path, start it.
void MediDataSending::transferTrustCenter()
{
    const QString download = QStringLiteral("\n Sie können TrustX-Praxis herunterladen und installieren unter: \n");
    const QString address = QStringLiteral(" https://www.trustx.ch ");
    // TrustX sends everything in its input folders: a file of an invoice undone, cancelled or
    // changed since it was written holds the whole start, naming each such file.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The check may read many files, hence the wait cursor. Qt stacks override cursors, so each
    // set needs its own restore, and it must come before a message box opens, or the user would
    // face the box with an hourglass.
    const QStringList holds = MediData::trustCenterHolds(programFolder(), programFolder() + connectionSettings.databaseFile);
    QApplication::restoreOverrideCursor();
    if (!holds.isEmpty()) {
        criticalBox(m_main, QStringLiteral("Versand über das TrustCenter"),
                    QStringLiteral("TrustX wird nicht gestartet: es würde diese Dateien versenden, die nicht mehr "
                                   "gelten:\n\n")
                        + holds.join(QStringLiteral("\n"))
                        + QStringLiteral("\n\nEntfernen Sie diese Dateien aus der Liste zum Versand und erstellen "
                                         "Sie die Rechnungen, wo nötig, neu."));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool present = TransferPrograms::describeTrustX();
    QApplication::restoreOverrideCursor();
    if (!present) {
        MessageWindow::notice(
            QStringLiteral(" TrustX-Praxis konnte nicht gestartet werden. \n ")
                + QStringLiteral("\n Der Pfad ist nicht bekannt oder es ist nicht installiert. \n")
                + download + address,
            20000);
        return;
    }
    // The user is asked only when no candidate is known. The choice must be an existing file; a
    // cancelled dialog, a folder or a vanished path ends the start with a short notice.
    QString program = TransferPrograms::trustxProgramCandidate();
    if (program.isEmpty()) {
        program = chooseProgram(m_main, TransferPrograms::trustxFirstPath());
        if (program.isEmpty() || !QFileInfo(program).isFile()) {
            MessageWindow::notice(
                QStringLiteral(" Das TrustX Programm konnte nicht gestartet werden. "), 4000);
            return;
        }
    }
    // A known candidate wasn't tested for existence above, so a path that no longer leads to a
    // program shows up here, and the notice names it for the user to check.
    if (!TransferPrograms::startTrustX(program))
        MessageWindow::notice(QStringLiteral(" TrustX-Praxis konnte nicht gestartet werden. \n ")
                                  + QStringLiteral(" Die Programmdatei: ") + program
                                  + QStringLiteral(" existiert nicht. "),
                              20000);
}

#include "moc_medidatasending.cpp"
