// TextEdit: the tabbed rich-text editor window of the exports.
#pragma once

#include "unsavedwork.h"

#include <QMainWindow>

class QTabWidget;
class QTextEdit;

// A main window of editor pages, one QTextEdit per tab, with the ordinary file, edit and format
// actions. The caller sets caption and size and fills the pages through currentEditor(). Pages
// with unsaved changes are asked about before they close.
class TextEdit : public QMainWindow, public UnsavedWork
{
    Q_OBJECT
public:
    explicit TextEdit(QWidget *parent = nullptr, const char *name = nullptr);

    // The current page's editor; nullptr when no page is open.
    QTextEdit *currentEditor() const;
    QTabWidget *tabs() const { return m_tabs; }
    QString fileName(int page) const;

    // Opens the file as a new page (HTML for ".htm"/".html", every other file plain text) in
    // the encoding its bytes show (a byte-order mark; else valid UTF-8; else the 8-bit code page)
    // and notes that encoding, its line end and its state (size, time, digest) for the save; a
    // file open already only brings its page to the front. False with a German reason in *error
    // when it cannot be read or holds bytes that are no text.
    bool load(const QString &path, QString *error = nullptr);
    // Saves the current page: HTML for ".htm"/".html", otherwise plain text (non-breaking spaces
    // kept), in the encoding and with the line ends of the file it was loaded from (a new page:
    // UTF-8, LF), written atomically. Plain text with a character that encoding lacks is refused
    // with a German reason in *error; in HTML such a character becomes a character reference.
    // A save over the page's own file is refused when the file changed since the page read or
    // wrote it (another page or program saved it), so that neither version is lost unasked.
    bool saveAs(const QString &path, QString *error = nullptr);

public slots:
    void fileNew();
    void fileOpen();
    void fileSave();
    void fileSaveAs();
    void filePrint();
    // Closes the current page, asking first when it has unsaved changes.
    bool fileClose();

    // The close protocol: quitting and the program update ask about pages with unsaved changes.
    bool hasUnsavedWork() const override;
    bool saveUnsavedWork() override;
    void dropUnsavedWork() override;
    QWidget *unsavedWorkWindow() override { return this; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The page showing the file, -1 when none does.
    int pageOf(const QString &path) const;
    QTextEdit *addPage(const QString &title);
    bool maybeSave(int page);
    void setupActions();
    void updateTitle(int page);

    QTabWidget *m_tabs;
    int m_newCount = 0;
};
