// PXmlValidator: the window in which one XML file is shown in an editor, validated against its
// schema, formatted, searched, marked, edited, saved and printed.
#pragma once

#include "fileidentity.h"
#include "textcoding.h"
#include "unsavedwork.h"

#include <QList>
#include <QSplitter>
#include <QTextEdit>

class PButton;
class PScintilla;
class PSearchDialog;
class QLabel;
class QsciPrinter;

// The result view; a double click names the paragraph and the position in it.
class PResultPane : public QTextEdit
{
    Q_OBJECT
public:
    explicit PResultPane(QWidget *parent = nullptr);

signals:
    void doubleClicked(int paragraph, int position);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

class PXmlValidator : public QSplitter, public UnsavedWork
{
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ isReadOnly)
public:
    explicit PXmlValidator(QWidget *parent = nullptr, const char *name = nullptr);
    ~PXmlValidator() override;

    // The close protocol: edits not saved to the file are asked about when the window closes,
    // another file is opened or the program quits.
    bool hasUnsavedWork() const override;
    bool saveUnsavedWork() override;
    // A read-only window shows and validates its text but is never changed or saved over its
    // file ("Speichern" is off); the copy of a record sent already is opened so.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    void dropUnsavedWork() override;
    QWidget *unsavedWorkWindow() override { return this; }
    // Saves the text over the file it was read from, only while the file on disk is still the
    // one read (or last written); false, with a message, otherwise.
    bool saveFile();

    // What the callers do: a new window without parent, openValidate, the size, shown. The window
    // deletes itself when it is closed.
    static PXmlValidator *openWindow(const QString &xmlFile, const QString &xsdFile, const QSize &size);

    // False, with a message, when the file cannot be read whole in its encoding; the window then
    // keeps what it showed.
    bool loadFile(const QString &path);
    // The schema file named in xsi:schemaLocation of the editor text, or "".
    QString schemaFromText() const;
    QString schemaNamespace() const;
    // A schema the user dropped or a caller passed: it stays for this file, edits or not.
    void setSchema(const QString &path);
    // Where the schemas a document names are looked up (by their bare name): the program's own,
    // programFolder() unless set. A schema elsewhere is used only when the user drops or passes
    // it.
    void setSchemaFolder(const QString &folder);
    void toggleMark(int line);
    void showValidationResult(const QString &result);
    // A validation that could not run, with its reason, in the result pane.
    void showRefusal(const QString &text);

    PScintilla *editor() const { return m_editor; }
    PResultPane *resultPane() const { return m_result; }
    QLabel *statusLabel() const { return m_status; }
    PSearchDialog *searchDialog() const { return m_search; }
    QString xmlFile() const { return m_xmlFile; }
    QString xsdFile() const { return m_xsdFile; }
    QString startFolder() const { return m_startFolder; }
    bool isFormatted() const { return m_formatted; }
    // The encoding the text was read in and is saved in (UTF-8 for a new text).
    TextCoding::Encoding encoding() const { return m_encoding; }
    QList<int> marks() const { return m_marks; }
    PButton *undoButton() const { return m_undo; }
    PButton *redoButton() const { return m_redo; }
    PButton *saveButton() const { return m_save; }
    PButton *formatButton() const { return m_format; }
    PButton *validateButton() const { return m_validate; }

public slots:
    QString validate();
    void revalidate();
    void format();
    void changeWrap();
    void showSearchDialog();
    void search(const QString &text, bool regularExpression, bool caseSensitive, bool wholeWords,
                bool forward);
    bool openValidate(const QString &fileXMLpathName);
    bool openValidate(const QString &fileXMLpathName, const QString &fileXSDpathName);
    void open();
    void save();
    void saveAs();
    void print();
    bool isMark(int line);
    void setMark();
    void gotoMarkForward();
    void gotoMarkBack();
    void gotoMarkCont();
    void deleteAllMarks();
    void showLine(int paragraph, int position);
    void showDoc();
    void updataReUndo();
    void setStatus(int line, int index);
    void undo();
    void redo();

protected:
    void closeEvent(QCloseEvent *event) override;

public slots:
    // For the program's quitting, across the library boundary: first every window is asked
    // (an UnsavedWork::Outcome), then the declined ones are dropped.
    int answerUnsavedWork() { return UnsavedWork::answerUnsavedWork(); }
    void dropDeclinedWork() { dropUnsavedWork(); }

protected:

private:
    QString runValidation(const QString &file) const;
    void setMarginWidth();
    void selectQuotedName(const QString &text, int line);
    void gotoLine(int line);
    // The first mark below the cursor line, or -1.
    int markAfterCursor() const;
    void leaveFormatted();
    void warn(const QString &title, const QString &text);
    // Writes the editor's text in the encoding it is saved in; false, with a message, when the
    // encoding cannot hold a character or the file cannot be written (then unchanged).
    bool writeText(const QString &file, const QString &title);

    PScintilla *m_editor;
    PResultPane *m_result;
    QLabel *m_status;
    PButton *m_undo;
    PButton *m_redo;
    PButton *m_save;
    PButton *m_format;
    PButton *m_validate;
    PSearchDialog *m_search = nullptr;
    QsciPrinter *m_printer;
    bool m_formatted = false;
    bool m_readOnly = false;
    // Puts a text into the editor, also when it is read-only.
    void setEditorText(const QString &text);
    bool m_textChangedConnected = false;
    QString m_startFolder;
    QString m_xmlFile;
    // The file on disk as read or last written by this window.
    FileIdentity m_diskStamp;
    QString m_xsdFile;
    // m_xsdFile was given by setSchema(), not chosen by the program for the text.
    bool m_schemaGiven = false;
    QString m_schemaFolder;
    QList<int> m_marks;
    TextCoding::Encoding m_encoding = TextCoding::Encoding::utf8(false);
};
