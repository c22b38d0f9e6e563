// P5::Scintilla: the text editor sheet of the transfer program.
#pragma once

#include "diskstamp.h"
#include "lexerchoice.h"
#include "textcoding.h"
#include "unsavedwork.h"

#include <Qsci/qsciscintilla.h>

#include <QList>
#include <QPointer>

#include <functional>

class QComboBox;
class QToolBar;
class QsciPrinter;

namespace P5 {

class CmdAction;
class ScinMultiView;
class ScinSearchDialog;

// One editor sheet: a QScintilla editor with a fixed look, syntax colouring by file type, its own
// keys, bookmarks, comment navigation, find dialog, context menu, HTML conversions, hyphenation,
// printing and PDF export. It stands alone as a window (newSheet) or sits in a ScinMultiView. Its
// window title is its file name; an empty title means no file yet. The sheet owns its find
// dialog; lexers it makes belong to the sheet as well.
// Every sheet keeps the close protocol: a changed text is asked about when the sheet, the window
// holding it or the program closes, whichever way the sheet was made ("Neu", "Öffnen", a view).
class Scintilla : public QsciScintilla, public UnsavedWork
{
    Q_OBJECT
public:
    explicit Scintilla(QWidget *parent = nullptr);
    ~Scintilla() override;

    // A changed text of a writable sheet. A split sheet shows the document of its view's main
    // sheet, which alone answers for it, so that one text is asked about once.
    bool hasUnsavedWork() const override;
    // "Ja": saved as "Speichern" does (the file dialog for a sheet without a file).
    bool saveUnsavedWork() override { return save(); }
    // "Nein": the text counts as unchanged in every view of the document.
    void dropUnsavedWork() override;
    QWidget *unsavedWorkWindow() override { return window(); }
    QString unsavedWorkQuestion() const override;
    // The editor's own question box ("Datei schliessen": "Ja", "Nein", "Abbrechen").
    int askUnsavedWork() override;

    // Process-wide editor state, shared by all sheets.
    static Scintilla *currentSheet();       // the sheet that runs tool-bar commands, or null
    static void setCurrentSheet(Scintilla *sheet);
    static QWidget *sheetParent();          // parent of the latest constructed sheet
    static QList<CmdAction *> cmdActions(); // the tool bars' command actions in creation order
    static QComboBox *commentCombo();       // the edit tool bar's comment list, or null
    static QToolBar *toolBar(const QString &name); // "open", "edit", "quit" once made, else null
    static QString commentCharacter();

    // Makes the tool bar "open", "edit" or "quit" once; null for any other or a second call.
    static QToolBar *createToolBar(const QString &name, QWidget *parent);
    // Fills the comment combo with the comment lines of the sheet and connects it to the sheet.
    static void fillCommentCombo(Scintilla *sheet);
    // The comment-list entries of the text ("12: Kopf"), one per comment run.
    static QStringList commentEntries(const QStringList &lines, const QString &comment);

    static Scintilla *openFile(const QString &fileName, bool utf8);
    static Scintilla *openText(const QString &text, const QString &fileName, bool utf8 = true,
                               bool bom = false);
    static Scintilla *openText(const QString &text, const QString &fileName,
                               const TextCoding::Encoding &encoding);

    ScinMultiView *multiView() const { return m_multiView; }
    void setMultiView(ScinMultiView *view) { m_multiView = view; }
    // The sheet that answers for the document's file: the main sheet of the view for a split
    // sheet, else the sheet itself. A split sheet shows the main sheet's document, so its file,
    // disk stamp, write check and encoding are the main sheet's: every save, load, drop, reload
    // and choice of encoding of a split sheet is the main sheet's own, and a split sheet never
    // writes anything of its own making.
    Scintilla *fileSheet();
    const Scintilla *fileSheet() const;
    ScinSearchDialog *searchDialog() const { return m_searchDialog; }
    QList<int> markList() const { return m_markList; }
    int rightClickedLine() const { return m_rightClickedLine; }
    void setRightClickedLine(int line) { m_rightClickedLine = line; }
    QsciPrinter *printer() const { return m_printer; }
    bool hasByteOrderMark() const { return fileSheet()->m_encoding.bom; }
    // The encoding the sheet's file is written in: the one it was read in (UTF-8, UTF-16 or
    // UTF-32 after a byte-order mark, one an XML declaration names), or as chosen: UTF-8 or the
    // 8-bit code page ("ANSI"). The widget always holds its text as UTF-8, so that every
    // character typed or inserted stays the character it is; the encoding only decides the
    // bytes saved.
    void setUtf8(bool utf8) override;
    bool isUtf8() const { return fileSheet()->m_encoding.isUtf8(); }
    TextCoding::Encoding encoding() const { return fileSheet()->m_encoding; }
    void setEncoding(const TextCoding::Encoding &encoding) { fileSheet()->m_encoding = encoding; }

    void connectCommands();
    // Sets the lexer chosen for a file type, with "Courier" 10 points as its default font.
    void setLexerKind(LexerKind kind, bool courier);
    LexerKind lexerKind() const { return m_lexerKind; }
    void fitLineNumberMargin();
    // The path of the PDF that toPdf writes.
    QString pdfFileName() const;

    // Puts the file's text into this sheet after the close question; *loaded (when given) says
    // whether it did. An unreadable file is shown and leaves the sheet as it was.
    Scintilla *loadFile(const QString &fileName, bool utf8, bool *loaded = nullptr);
    // Whether the sheet may write its text over the file: true for any file but the one it read
    // or last wrote, and for that one while it is as the sheet left it. A file that has gone from
    // its place (moved away after sending, deleted) is named and never created anew; a file that
    // another window or program changed is not written over, and the user may load it again
    // (reloadFromDisk), dropping the sheet's changes.
    bool mayWriteOver(const QString &fileName);
    // Reads the sheet's file again (after a refused save); false when it cannot be read.
    bool reloadFromDisk();
    // The absolute path of the file the sheet read or last wrote; empty for a sheet without one.
    QString diskFile() const { return fileSheet()->m_diskFile; }
    // With false, a file dropped on the sheet (or on a split sheet of its view) is not loaded by
    // it but handed on (fileDropped), so that the window holding the sheet loads it as its own
    // "Öffnen" does.
    void setDropsLoadFiles(bool load) { m_dropsLoadFiles = load; }
    // Writes the text in the sheet's encoding (utf8 as isUtf8()), or else in UTF-8 or the 8-bit
    // code page as utf8 says; an XML declaration's encoding goes first (savingEncoding).
    // Every write of the sheet's text goes through it ("Speichern", "Speichern unter", "Ja" on
    // closing or quitting); the write check, when set, may refuse the text first.
    bool writeFile(const QString &fileName, bool utf8);
    // The window holding the sheet decides which texts may be written where (an XML invoice
    // never empty, a sent record never written over): the check gets the file and the text,
    // tells the user why it refuses and answers false; nothing is written then. Set on the main
    // sheet of a view, it holds for every sheet of it.
    using WriteCheck = std::function<bool(const QString &fileName, const QString &text)>;
    void setWriteCheck(WriteCheck check) { m_writeCheck = std::move(check); }
    // Whether the sheet may be closed: unchanged, read-only, or the question answered "Ja" (and
    // saved) or "Nein". The close protocol's question (settleUnsavedWork).
    bool closeQuestion();

    // The menu a right click at the point (widget coordinates) opens; the caller owns it.
    QMenu *buildContextMenu(const QPoint &pos);

signals:
    void sendCommand(const QString &command);
    void sendSetMark(int line);
    void closing();
    void hiding();
    void sendMarkList(const QList<int> &lines);
    void doubleClicked(int line, int index);
    void dropped();
    void fileDropped(const QString &fileName);
    void reloaded();
    void pressed_F1();
    void pressed_F2();
    void keyReleased(QKeyEvent *event);

public slots:
    void setWindowTitle(const QString &title);
    void print();
    static Scintilla *newSheet();
    static Scintilla *open();
    bool save();
    bool saveAs();
    void saveAll();
    void splitVertical();
    void splitHorizontal();
    void unsplit();
    void search();
    void actualizeMarks();
    void gotoComment(const QString &entry);
    void commentForward();
    void commentBack();
    bool hasMark(int line) const;
    void setMarkRightClicked();
    void setCommentCharacter(const QString &comment);
    void setAllCommentsAsMarks();
    void setMark(int line);
    void setMark();
    bool gotoMark(int line);
    void gotoMarkForward();
    void gotoMarkBack();
    void gotoMarkCont();
    void deleteAllMarks();
    void commentUncommentLines();
    // False (and said) when the PDF could not be written whole; an older one then stays.
    bool toPdf();
    void executeCommand(const QString &word);
    void adjustNumbers();
    void changeWrapMode();
    void insertTrennstrich();
    void insertZ(const QString &text);
    void insertZ001();
    void insertZ002();
    void insertZ003();
    void insertZ004();
    void insertZ005();
    void insertZ006();
    void insertZ007();
    void insertZ008();
    void insertZ009();
    void insertZ010();
    void insertZ011();
    void insertZ012();
    void insertZ013();
    void insertZ014();
    void insertZ015();
    void insertZ016();
    void insertZ017();
    void insertZ018();
    void insertZ019();
    void setHyphens();
    void removeHyphens();
    void convertUmlauteToHtmlCode();
    void convertSonderzeichenToHtmlCode();
    void convertFrenchToHtmlCode();
    void convertToHtmlCode();
    void decodeHtmlUmlaute();
    void decodeHtmlSpecialChars();
    void decodeHtmlSpecialCharsQuotes();
    void decodeHtmlSpecialCharsNoQuotes();
    void setCoding_ANSI();
    void setCoding_UTF8();
    void setLex_NULL();
    void setLex_Bash();
    void setLex_Batch();
    void setLex_CPP();
    void setLex_CSharp();
    void setLex_CSS();
    void setLex_HTML();
    void setLex_Java();
    void setLex_JavaScript();
    void setLex_Makefile();
    void setLex_PostScript();
    void setLex_Properties();
    void setLex_SQL();
    void setLex_TCL();
    void setLex_TeX();
    void setLex_XML();
    void setMarkList(const QList<int> &lines);
    bool closeMe(QCloseEvent *event);

protected:
    bool event(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void gotoLine(int line);
    bool isCommentLine(int line) const;
    void convertWith(int table);
    // Replaces the selection by the text in one undo step and selects the old range again.
    void replaceSelection(const QString &text);
    void toggleSelectionCase();
    void unindentSelection();
    void findSelectedText();
    [[nodiscard]] bool renderDocument(QsciPrinter *printer);
    void putText(const QString &text, const QString &title, LexerKind kind, bool zumomod);
    void rememberDiskFile(const QString &fileName, const DiskStamp &stamp);

    ScinMultiView *m_multiView = nullptr;
    QList<int> m_markList;
    QsciPrinter *m_printer = nullptr;
    ScinSearchDialog *m_searchDialog = nullptr;
    int m_rightClickedLine = -1;
    int m_lastLineCount = 0;
    LexerKind m_lexerKind = LexerKind::None;
    TextCoding::Encoding m_encoding = TextCoding::Encoding::utf8(false);
    QString m_diskFile;
    DiskStamp m_diskStamp;
    bool m_dropsLoadFiles = true;
    WriteCheck m_writeCheck;
};

// The process-wide pieces that live with the editor state (not owned by a sheet).
class CmdAction : public QAction
{
    Q_OBJECT
public:
    CmdAction(const QString &command, const QIcon &icon, const QString &text, QObject *parent);
    CmdAction(const QString &command, const QString &text, QObject *parent);

    QString commandWord() const { return m_cmd; }

signals:
    void command(const QString &word);

public slots:
    void sendCommand();

private:
    QString m_cmd;
};

} // namespace P5
