// The window that shows a validation report.
#include "validationreportwindow.h"

#include "listfont.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>

// Shows a finished list of rich-text paragraphs in a window of its own, sized to the wanted height
// but kept within the screen. showReport is the usual way in: it constructs, shows and scrolls the
// window, which then belongs to itself and is deleted on closing, so it must live on the heap and
// a kept pointer ends with it.
ValidationReportWindow::ValidationReportWindow(const QString &caption, const QStringList &paragraphs,
                                               int height)
    : QTextBrowser(nullptr)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    setWindowTitle(caption);
    setReadOnly(true);
    setFont(listFont());
    QPalette p = palette();
    p.setColor(QPalette::Base, QColor(245, 240, 255));
    setPalette(p);
    for (const QString &paragraph : paragraphs)
        append(paragraph);

    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1024, 768);
    resize(600, qMin(height, screen.height() - 100));
    // Needs the size set just before: rect().center() is half the new size, which puts the middle
    // of the window on that of the screen.
    move(screen.center() - rect().center());
}

ValidationReportWindow *ValidationReportWindow::showReport(const QString &listCaption,
                                                           const QStringList &paragraphs, int height)
{
    auto *window = new ValidationReportWindow(QStringLiteral("VESK Validation der ") + listCaption,
                                              paragraphs, height);
    window->show();
    // Appending text can leave the view at the end, so it is set back to the heading.
    window->verticalScrollBar()->setValue(0);
    return window;
}

#include "moc_validationreportwindow.cpp"
