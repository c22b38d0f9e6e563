// Shared parts of the tools' windows.
#include "toolwindows.h"

#include "xmltoolsui.h"

#include "dialoginput.h"
#include "pinputlines.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <memory>

namespace ToolWindows {

// Builds the small windows that the tools on stored invoices share. askInvoiceNumber() runs a
// modal prompt, so its caller waits for the text. A report window is made in two steps instead:
// reportWindow() builds it hidden and hands out its view for filling, then showCentred() sizes,
// places and shows it. The prompt is freed on return, while the report window has no parent and is
// freed by being closed.
QString askInvoiceNumber(const QString &caption, int width, int height, const QString &title)
{
    std::unique_ptr<dialogInput> dialog(new dialogInput(nullptr));
    dialog->setWindowTitle(caption);
    dialog->resize(width, height);
    dialog->inputLines->addTitle(title);
    dialog->inputLines->addNumberLine(QStringLiteral("Nummer"), 8, QString());
    dialog->inputLines->setLineKey(QStringLiteral("Nummer"));
    dialog->inputLines->setFocusLineByKey(QStringLiteral("Nummer"));
    dialog->inputLines->setForbidCopyPaste(true);
    // 1 is QDialog::Accepted; with another result the typed text is dropped.
    if (XmlToolsUi::exec(dialog.get()) != 1)
        return QString();
    return dialog->inputLines->text(QStringLiteral("Nummer")).simplified();
}

QWidget *reportWindow(const QString &caption, QTextBrowser **view)
{
    auto *window = new QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint
                                            | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(caption);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *browser = new QTextBrowser(window);
    browser->setReadOnly(true);
    browser->setFont(QApplication::font());
    layout->addWidget(browser);
    *view = browser;
    return window;
}

void showCentred(QWidget *window, int width, int height)
{
    // Resized before the move, because the offset to the centre is taken from the window's own
    // rect().
    window->resize(width, height);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        window->move(screen->geometry().center() - window->rect().center());
    window->show();
}

} // namespace ToolWindows
