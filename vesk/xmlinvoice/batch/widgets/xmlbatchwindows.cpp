// The windows of the XML 4.0 batch.
#include "xmlbatchwindows.h"

#include "messagewindow.h"
#include "pboldbutton.h"
#include "progressbar.h"
#include "xmlviewerlibrary.h"
#include "storedinvoicecorrectiondialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

// Puts the batch's questions, progress and errors on screen for code that calls through the
// XmlBatchUi interface. progressOpen creates the progress window; the calls that set texts, steps
// and the busy bar act on that window and do nothing while none exists. The window deletes itself
// on closing, and the QPointer m_progress then becomes null, so late calls stay harmless. The Stop
// button reports back through the bool behind m_cancel, which belongs to the caller and must
// outlive the progress window. Questions block until answered, while the error window stays open
// on its own.
XmlBatchWindows::XmlBatchWindows(QWidget *parent, bool *xmlCancel)
    : m_parent(parent)
    , m_cancel(xmlCancel)
{
}

XmlBatchWindows::~XmlBatchWindows() = default;

// Returns the position of the clicked button in buttons, or buttons.size() when the clicked button
// is not one of those added. With {"Ja", "Nein"}, "Nein" gives 1 and an unmatched result gives 2,
// so callers must allow for one value past the list.
int XmlBatchWindows::ask(const QString &caption, const QString &text, const QStringList &buttons)
{
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::NoButton);
    QList<QAbstractButton *> added;
    for (const QString &b : buttons)
        added << box.addButton(b, QMessageBox::AcceptRole);
    // The first entry becomes the default button, so the order of the list also decides what the
    // Enter key triggers.
    if (!added.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton *>(added.first()));
    box.exec();
    const int index = added.indexOf(box.clickedButton());
    return index < 0 ? buttons.size() : index;
}

void XmlBatchWindows::inform(const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::NoButton);
    box.addButton(QStringLiteral("Ok"), QMessageBox::AcceptRole);
    box.exec();
}

// Handles pending events for at most ms milliseconds. User input is included, so a click on Stop
// can set the cancel flag during this call.
void XmlBatchWindows::processEvents(int ms)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
}

void XmlBatchWindows::setWaitCursor(bool on)
{
    m_waitCursor.set(on);
}

void XmlBatchWindows::setBusyTotal(int steps)
{
    if (m_progress)
        m_progress->busyBar()->setMaximum(steps);
}

void XmlBatchWindows::setBusyStep(int step)
{
    if (m_progress)
        m_progress->busyBar()->setValue(step);
}

void XmlBatchWindows::progressOpen(int totalSteps)
{
    m_progress = new progressBar(m_parent);
    m_progress->setAttribute(Qt::WA_DeleteOnClose);
    m_progress->setTotalSteps(totalSteps);
    m_progress->setCaption(QStringLiteral("Erstellen der XML-Dateien"));
    // A new QPixmap has undefined content, so it is filled before it serves as the icon.
    QPixmap icon(22, 22);
    icon.fill(QColor(0, 120, 200));
    m_progress->setIcon(icon);
    // Plain copies keep the lambda independent of this object, since the window may still be open
    // after this object is gone.
    bool *cancel = m_cancel;
    progressBar *window = m_progress;
    QObject::connect(m_progress, &progressBar::clickedCancel, m_progress, [cancel, window]() {
        // The Stop button: the batch looks at the flag between its steps.
        if (cancel)
            *cancel = true;
        // The flag is set before events are handled, so code that runs during these 200 ms already
        // sees the stop request.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
        window->close();
    });
    m_progress->show();
}

void XmlBatchWindows::progressText(const QString &text)
{
    if (m_progress)
        m_progress->setText(text);
}

void XmlBatchWindows::progressStep(int step)
{
    if (m_progress)
        m_progress->setProgress(step);
}

int XmlBatchWindows::progressCurrent() const
{
    return m_progress ? m_progress->totalSteps() : 0;
}

void XmlBatchWindows::progressClose(int delayMs)
{
    if (!m_progress)
        return;
    // With a delay the window stays usable until the timer fires. The window is also the timer's
    // context object, so if it is deleted earlier, the pending close is dropped.
    if (delayMs <= 0)
        m_progress->close();
    else
        QTimer::singleShot(delayMs, m_progress.data(), &QWidget::close);
}

// Returns at once and keeps no pointer: the window has no parent, and WA_DeleteOnClose frees it
// together with its child widgets.
void XmlBatchWindows::showWriteError(const QString &caption, const QString &html)
{
    auto *window = new QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint
                                            | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(caption);
    auto *layout = new QVBoxLayout(window);
    auto *view = new QTextBrowser(window);
    view->setReadOnly(true);
    view->setHtml(html);
    auto *close = new PBoldButton(QStringLiteral("Schliessen"), window);
    QObject::connect(close, &QPushButton::clicked, window, &QWidget::close);
    layout->addWidget(view);
    layout->addWidget(close);
    window->resize(600, 400);
    // Centring needs the size set just before. On a free area of 1920 x 1040 at 0,0 the centres
    // are 959,519 and 299,199, which puts the window at 660,320.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    window->show();
    view->moveCursor(QTextCursor::Start);
}

void XmlBatchWindows::openValidator(const QString &xmlFile, const QString &xsdFile)
{
    QString error;
    if (!openXmlValidatorWindow(xmlFile, xsdFile, QString(), &error))
        QMessageBox::warning(m_parent, QStringLiteral("XML-Validator"), error);
}

void XmlBatchWindows::finished(const QString &text)
{
    MessageWindow::notice(text, 7000);
}

bool XmlBatchWindows::correctInvoice(int invoiceNumber, const QMap<QString, QStringList> &checkEntries,
                                     const QString &errorHtml, bool *noDatabase)
{
    return StoredInvoiceCorrectionDialog::run(m_parent, invoiceNumber, checkEntries, errorHtml, QString(),
                                              noDatabase);
}
