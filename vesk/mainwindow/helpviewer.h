// The help windows of the practice program: a single help page with its print button, and the
// manual with contents pane, page pane, page order, zoom and printing.
#pragma once

#include <QSplitter>
#include <QStringList>
#include <QWidget>
#include <functional>

class PButton;
class QPrinter;
class QTextBrowser;

namespace Help {

// Path of a help file below programFolder() ("help/tarmed/index.html").
QString file(const QString &relative);
// The missing-file notice (" Datei 'index.html' im Ordner 'vesk0000/<folder>' nicht gefunden. ")
// for a help folder such as "help/tarmed"; shown centred for 6 s.
void showMissing(const QString &folder);

// The manual's page order, index 0 "titel.html" to 20 "farbe.html".
const QStringList &pageOrder();
// Index of the file name that ends the source (after "\" became "/"); 0 when not in the order.
int pageIndex(const QString &source);

// Replaces the print dialog of the manual for tests and unattended runs; returns the previous
// hook. nullptr restores the dialog.
using PrintDialogHook = std::function<bool(QPrinter &)>;
PrintDialogHook setPrintDialogHook(PrintDialogHook hook);

} // namespace Help

// A top-level window with one help page in a rich-text browser that follows links, and the
// buttons "Drucken" (printRequested()) and "Schliessen". Deletes itself when closed.
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    HelpWindow(const QString &caption, const QString &file);

    QTextBrowser *view() const { return m_view; }

signals:
    void printRequested();

private:
    QTextBrowser *m_view;
};

// The manual: a horizontal splitter with the contents (help/inhalt.html) on the left and the
// page view with its button bar on the right. A link in the contents opens in the page view.
// Deletes itself when closed.
class ManualWindow : public QSplitter
{
    Q_OBJECT
public:
    ManualWindow();

    QTextBrowser *contentsView() const { return m_contents; }
    QTextBrowser *pageView() const { return m_page; }

public slots:
    // The contents stay on help/inhalt.html; the page view shows the link.
    void setSource(const QString &link);
    void pageBackward();
    void pageForward();
    // One point larger / smaller, keeping the reading position (scrolled by a twentieth).
    void zoomIn();
    void zoomOut();
    // Back to 10 points at the same scroll position.
    void zoomStd();
    // Prints the page view's text with one-inch margins and page numbers.
    void print();

private:
    void reload();

    QTextBrowser *m_contents;
    QTextBrowser *m_page;
};
