// P5::XmlValidator: the window in which one XML file is checked against its XSD schema.
#pragma once

#include "unsavedwork.h"

#include <QList>
#include <QSplitter>

class QLabel;
class QTextEdit;

namespace P5 {

class Button;
class ScinMultiView;
class Scintilla;

// The XML text in an editor above, a button bar, and a report pane below that tells whether the
// text is valid and, if not, the error with its line; a click into the report moves the editor to
// the error. The schema window (showSchema) has no parent; the validator closes and frees it.
class XmlValidator : public QSplitter, public UnsavedWork
{
    Q_OBJECT
public:
    // Edits of a writable file not saved yet; quitting the transfer program asks about them.
    bool hasUnsavedWork() const override;
    bool saveUnsavedWork() override;
    void dropUnsavedWork() override;
    QWidget *unsavedWorkWindow() override { return this; }
    explicit XmlValidator(QWidget *parent = nullptr);
    ~XmlValidator() override;

    // Loads the file into the window; false, with the window as it was, when the file cannot be
    // read or the user keeps the unsaved text ("Abbrechen"). Its schema is the program's own for
    // its namespace and version (ProgramSchema), chosen anew for the text at each validation.
    bool loadFile(const QString &xmlFile);
    // The shown validator window that holds the file, or null.
    static XmlValidator *windowFor(const QString &xmlFile);
    void bringToFront();
    // "Öffnen" and a dropped file: the file in this window and validated, or the window that
    // already holds it brought to the front. True when this window loaded it.
    bool openOther(const QString &xmlFile);
    void setDocumentation(const QString &file);
    // A window on a sent copy, which is a record: the text cannot be changed, "Speichern" and
    // "Formatieren" are off, and "Speichern unter" writes a copy to another file, which the
    // window then holds for editing. Files opened or dropped meanwhile are shown read-only too.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    // The folders of records (sent copies, the archive): a file in them is shown read-only
    // however it is opened, and "Speichern unter" writes nothing into them.
    static void setRecordFolders(const QStringList &folders);
    static bool isInRecordFolder(const QString &file);
    void setCodingAnsi();
    void setCodingUtf8();
    QString validationResult() const { return m_resultText; }
    bool hasMark(int line) const { return m_markedLines.contains(line); }
    void setMark(int line);
    QString schemaNamespace() const;
    QString schemaFileName() const;

    Scintilla *editor() const;
    QTextEdit *reportView() const { return m_reportView; }
    ScinMultiView *schemaView() const { return m_schemaView; }
    QLabel *statusLabel() const { return m_statusLabel; }
    Button *undoButton() const { return m_undoButton; }
    Button *redoButton() const { return m_redoButton; }
    Button *formatButton() const { return m_formatButton; }
    Button *saveButton() const { return m_saveButton; }
    QString xmlFile() const { return m_xmlFile; }
    QString schemaFile() const { return m_schemaFile; }
    QString startFolder() const { return m_startFolder; }
    QList<int> markedLines() const { return m_markedLines; }

public slots:
    void setStatus(int line, int index);
    void showLine();
    void showSchema();
    void showDoc();
    void open();
    void validate();
    void save();
    void saveAs();
    void print();
    void format();
    void changeWrap();
    void undo();
    void redo();
    void updataReUndo();
    void deleteAllMarks();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showResult(const QString &message);
    void showTitle();
    void selectNamedItem(const QString &piece, int line);
    bool writeText(const QString &fileName);
    // The write check of the editor: false, with the reason shown, for a text that must not be
    // written (an emptied one).
    bool acceptsText(const QString &text);
    // The write check of the editor, for every write of its text: false, with the reason shown,
    // for a file among the records (a sent invoice is never written over) and for an emptied text.
    bool acceptsWrite(const QString &fileName, const QString &text);

    ScinMultiView *m_editorView = nullptr;
    QTextEdit *m_reportView = nullptr;
    ScinMultiView *m_schemaView = nullptr;
    QLabel *m_statusLabel = nullptr;
    Button *m_undoButton = nullptr;
    Button *m_redoButton = nullptr;
    Button *m_docButton = nullptr;
    Button *m_formatButton = nullptr;
    Button *m_saveButton = nullptr;
    QString m_docFile;
    QString m_startFolder;
    QString m_xmlFile;
    QString m_schemaFile;
    QString m_resultText;
    QList<int> m_markedLines;
    bool m_readOnly = false;
};

} // namespace P5
