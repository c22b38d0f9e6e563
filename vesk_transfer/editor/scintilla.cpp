// The editor sheet: construction, process-wide state, lexers, encoding, keys, double click,
// title, printing and PDF export.
#include "scintilla.h"

#include "editorstate.h"
#include "iconpixmap.h"
#include "fileprint.h"
#include "message.h"
#include "printsupport.h"
#include "scinmultiview.h"
#include "scinsearchdialog.h"

#include <Qsci/qscilexerbash.h>
#include <Qsci/qscilexerbatch.h>
#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexercsharp.h>
#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjava.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexermakefile.h>
#include <Qsci/qscilexerpostscript.h>
#include <Qsci/qscilexerproperties.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qscilexertcl.h>
#include <Qsci/qscilexertex.h>
#include <Qsci/qscilexerxml.h>
#include <Qsci/qsciprinter.h>

#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QKeyEvent>
#include <QPrintDialog>
#include <QToolBar>

#include <cstring>

namespace P5 {

namespace EditorState {
// A plain pointer, unlike the QPointers below, so it does not become null by itself.
Scintilla *current = nullptr;
QPointer<QWidget> sheetParent;
// Filled by createToolBar and read by connectCommands; the order is that of the buttons.
QList<CmdAction *> actions;
QPointer<QComboBox> commentCombo;
QPointer<QToolBar> openBar;
QPointer<QToolBar> editBar;
QPointer<QToolBar> quitBar;
// Shared by all sheets: setting it changes what counts as a comment line in each of them.
QString comment = QStringLiteral("//");
} // namespace EditorState

// ---- process-wide state ------------------------------------------------------------------------

Scintilla *Scintilla::currentSheet()
{
    return EditorState::current;
}

void Scintilla::setCurrentSheet(Scintilla *sheet)
{
    // Null is allowed and means that no sheet answers the tool bars.
    EditorState::current = sheet;
}

QWidget *Scintilla::sheetParent()
{
    return EditorState::sheetParent;
}

QList<CmdAction *> Scintilla::cmdActions()
{
    return EditorState::actions;
}

QComboBox *Scintilla::commentCombo()
{
    return EditorState::commentCombo;
}

// Null stands both for an unknown name and for a bar that has not been built or has been deleted.
QToolBar *Scintilla::toolBar(const QString &name)
{
    if (name == QLatin1String("open"))
        return EditorState::openBar;
    if (name == QLatin1String("edit"))
        return EditorState::editBar;
    if (name == QLatin1String("quit"))
        return EditorState::quitBar;
    return nullptr;
}

QString Scintilla::commentCharacter()
{
    return EditorState::comment;
}

void Scintilla::setCommentCharacter(const QString &comment)
{
    // An empty comment string would make every line a comment and the scans endless.
    if (!comment.isEmpty())
        EditorState::comment = comment;
}

// ---- construction ------------------------------------------------------------------------------

Scintilla::Scintilla(QWidget *parent) : QsciScintilla(parent)
{
    setObjectName(QStringLiteral("P5Scintilla"));
    // Each new sheet overwrites this, a null parent included, so the value belongs to the sheet
    // constructed last.
    EditorState::sheetParent = parent;
    setWindowIcon(iconPixmap(QStringLiteral("zumo_ide")));
    m_multiView = nullptr;

    setMarginLineNumbers(0, true);
    setMarginWidth(0, QStringLiteral("00"));
    setMarginSensitivity(0, true);
    setAutoCompletionFillupsEnabled(true);
    setAutoCompletionSource(AcsAPIs);
    setAutoIndent(true);
    setTabIndents(true);
    setIndentationsUseTabs(true);
    setBackspaceUnindents(true);
    setIndentationGuides(true);
    setIndentationGuidesForegroundColor(QColor(190, 170, 170));
    setFolding(PlainFoldStyle, 2);
    setBraceMatching(SloppyBraceMatch);
    setMatchedBraceForegroundColor(QColor(255, 0, 0));
    setMatchedBraceBackgroundColor(QColor(235, 228, 228));
    setCaretLineVisible(true);
    setCaretLineBackgroundColor(QColor(235, 228, 228));
    markerDefine(SmallRectangle, 1);
    // Without a marker number these two colours apply to all markers, not just to marker 1 defined
    // above.
    setMarkerForegroundColor(QColor(220, 220, 220));
    setMarkerBackgroundColor(QColor(120, 180, 250));
    setAnnotationDisplay(AnnotationBoxed);
    // This is the class's own setUtf8, which also sets m_encoding, so a new sheet starts out as
    // UTF-8.
    setUtf8(true);
    setModified(false);
    setMouseTracking(true);
    setAcceptDrops(true);
    // In a scroll area the drag and drop events arrive through the viewport, so it has to accept
    // drops as well.
    viewport()->setAcceptDrops(true);

    // The dialog has no parent, so Qt does not free it with the sheet; the destructor does.
    m_searchDialog = new ScinSearchDialog(nullptr, Qt::WindowStaysOnTopHint);
    m_searchDialog->hide();

    connect(this, &QsciScintilla::textChanged, this, &Scintilla::adjustNumbers);
}

Scintilla::~Scintilla()
{
    // The find dialog and the tool bar must never act on a sheet that is gone.
    if (EditorState::current == this)
        EditorState::current = nullptr;
    delete m_searchDialog;
    delete m_printer;
}

void Scintilla::setWindowTitle(const QString &title)
{
    // A split sheet's title is its view's file name, which the main sheet holds.
    if (fileSheet() != this) {
        // The main sheet sets its own title and then calls followMainSheet, which brings the title
        // back to this sheet.
        fileSheet()->setWindowTitle(title);
        return;
    }
    QsciScintilla::setWindowTitle(title);
    // The cast to QWidget matters: QWidget::setWindowTitle is not virtual, so only the window
    // title is set. ScinMultiView's version would call this method again without end.
    if (parent() && parent()->objectName() == QLatin1String("P5ScinMultiView"))
        static_cast<QWidget *>(parent())->setWindowTitle(title);
    if (m_multiView)
        m_multiView->followMainSheet();
}

bool Scintilla::event(QEvent *event)
{
    return QsciScintilla::event(event);
}

void Scintilla::saveAll() {}

// ---- lexers and encoding -----------------------------------------------------------------------

void Scintilla::setLexerKind(LexerKind kind, bool courier)
{
    // Stays null for LexerKind::None, and setLexer(nullptr) then takes the highlighting off the
    // sheet.
    QsciLexer *lexer = nullptr;
    switch (kind) {
    case LexerKind::None:
        break;
    case LexerKind::Bash:
        lexer = new QsciLexerBash(QCoreApplication::instance());
        break;
    case LexerKind::Batch:
        lexer = new QsciLexerBatch(QCoreApplication::instance());
        break;
    case LexerKind::CPP:
        // The second argument keeps keywords case-sensitive.
        lexer = new QsciLexerCPP(QCoreApplication::instance(), false);
        break;
    case LexerKind::CSharp:
        lexer = new QsciLexerCSharp(QCoreApplication::instance());
        break;
    case LexerKind::CSS:
        lexer = new QsciLexerCSS(QCoreApplication::instance());
        break;
    case LexerKind::HTML:
        lexer = new QsciLexerHTML(QCoreApplication::instance());
        break;
    case LexerKind::Java:
        lexer = new QsciLexerJava(QCoreApplication::instance());
        break;
    case LexerKind::JavaScript:
        lexer = new QsciLexerJavaScript(QCoreApplication::instance());
        break;
    case LexerKind::Makefile:
        lexer = new QsciLexerMakefile(QCoreApplication::instance());
        break;
    case LexerKind::PostScript:
        lexer = new QsciLexerPostScript(QCoreApplication::instance());
        break;
    case LexerKind::Properties:
        lexer = new QsciLexerProperties(QCoreApplication::instance());
        break;
    case LexerKind::SQL:
        lexer = new QsciLexerSQL(QCoreApplication::instance());
        break;
    case LexerKind::TCL:
        lexer = new QsciLexerTCL(QCoreApplication::instance());
        break;
    case LexerKind::TeX:
        lexer = new QsciLexerTeX(QCoreApplication::instance());
        break;
    case LexerKind::XML:
        lexer = new QsciLexerXML(QCoreApplication::instance());
        break;
    }
    // The font has to be set on the lexer, because a sheet with a lexer takes its fonts from
    // there. Without a lexer the courier flag has no effect.
    if (lexer && courier)
        lexer->setDefaultFont(QFont(QStringLiteral("Courier"), 10, QFont::Normal, false));
    // Lexers live as long as the application: the split sheets of a view share the main
    // sheet's lexer, so a sheet may never free the one it drops.
    setLexer(lexer);
    m_lexerKind = kind;
}

void Scintilla::setUtf8(bool utf8)
{
    // A chosen encoding replaces the one read; a byte-order mark stays for UTF-8.
    const bool bom = m_encoding.bom;
    m_encoding = utf8 ? TextCoding::Encoding::utf8(bom) : TextCoding::Encoding::ansi();
    // The editor works in UTF-8 whichever encoding was chosen; only m_encoding remembers the
    // choice. Byte positions in the sheet are therefore UTF-8 positions for an ANSI file too.
    QsciScintilla::setUtf8(true);
}

void Scintilla::setCoding_ANSI()
{
    // The encoding belongs to the file, which a split sheet shares with its main sheet.
    fileSheet()->setUtf8(false);
}

void Scintilla::setCoding_UTF8()
{
    fileSheet()->setUtf8(true);
}

// These slots differ only in the kind they pass and leave the lexer's own fonts in place. Each
// call creates a new lexer, which stays until the application ends.
void Scintilla::setLex_NULL() { setLexerKind(LexerKind::None, false); }
void Scintilla::setLex_Bash() { setLexerKind(LexerKind::Bash, false); }
void Scintilla::setLex_Batch() { setLexerKind(LexerKind::Batch, false); }
void Scintilla::setLex_CPP() { setLexerKind(LexerKind::CPP, false); }
void Scintilla::setLex_CSharp() { setLexerKind(LexerKind::CSharp, false); }
void Scintilla::setLex_CSS() { setLexerKind(LexerKind::CSS, false); }
void Scintilla::setLex_HTML() { setLexerKind(LexerKind::HTML, false); }
void Scintilla::setLex_Java() { setLexerKind(LexerKind::Java, false); }
void Scintilla::setLex_JavaScript() { setLexerKind(LexerKind::JavaScript, false); }
void Scintilla::setLex_Makefile() { setLexerKind(LexerKind::Makefile, false); }
void Scintilla::setLex_PostScript() { setLexerKind(LexerKind::PostScript, false); }
void Scintilla::setLex_Properties() { setLexerKind(LexerKind::Properties, false); }
void Scintilla::setLex_SQL() { setLexerKind(LexerKind::SQL, false); }
void Scintilla::setLex_TCL() { setLexerKind(LexerKind::TCL, false); }
void Scintilla::setLex_TeX() { setLexerKind(LexerKind::TeX, false); }
void Scintilla::setLex_XML() { setLexerKind(LexerKind::XML, false); }

void Scintilla::fitLineNumberMargin()
{
    // The width is measured on a string of zeros one longer than the highest line number: 250
    // lines give "0000". A sheet with up to 9 lines gets "00", the width set in the constructor.
    setMarginWidth(0, QString(QString::number(lines()).size() + 1, QLatin1Char('0')));
}

// ---- keys --------------------------------------------------------------------------------------

void Scintilla::keyPressEvent(QKeyEvent *event)
{
    // The comparison is exact, so Ctrl together with Shift or Alt does not count and goes on to
    // the base class.
    const bool ctrl = event->modifiers() == Qt::ControlModifier;
    const int key = event->key();
    if (ctrl && key == Qt::Key_W) {
        // The main sheet of a view closes the window around it (after the close question),
        // never itself alone: that would leave the window without its editor.
        if (m_multiView && m_multiView->mainSheet() == this)
            window()->close();
        else
            close();
        return;
    }
    if (ctrl && key == Qt::Key_G && hasSelectedText()) {
        toggleSelectionCase();
        return;
    }
    // Qt reports Shift+Tab as Key_Backtab, so no modifier is tested. Without a selection only the
    // cursor's line is unindented.
    if (key == Qt::Key_Backtab) {
        if (hasSelectedText()) {
            unindentSelection();
        } else {
            int line, index;
            getCursorPosition(&line, &index);
            unindent(line);
        }
        return;
    }
    if (ctrl && key == Qt::Key_7) {
        commentUncommentLines();
        return;
    }
    // Swallowed here so that the base class does not act on them; keyReleaseEvent jumps between
    // the marks when the key comes up.
    if (ctrl && (key == Qt::Key_Period || key == Qt::Key_Comma))
        return;
    QsciScintilla::keyPressEvent(event);
}

void Scintilla::keyReleaseEvent(QKeyEvent *event)
{
    // Sent for each key before any handling, so listeners also see the keys that are used up
    // below.
    emit keyReleased(event);
    // These are the modifiers at the moment of release: Ctrl must still be held when the letter
    // comes up, otherwise the key is treated as an ordinary one.
    const bool ctrl = event->modifiers() == Qt::ControlModifier;
    const int key = event->key();
    if (key == Qt::Key_F1) {
        qDebug() << "F1";
        emit pressed_F1();
    } else if (key == Qt::Key_F2) {
        qDebug() << "F2";
        emit pressed_F2();
    } else if (key == Qt::Key_F3) {
        if (hasSelectedText())
            findSelectedText();
    } else if (ctrl && key == Qt::Key_F) {
        search();
    } else if (ctrl && key == Qt::Key_M) {
        setMark();
    } else if (ctrl && key == Qt::Key_Period) {
        gotoMarkBack();
    } else if (ctrl && key == Qt::Key_Comma) {
        gotoMarkCont();
    } else if (ctrl && key == Qt::Key_S) {
        save();
    } else if (ctrl && (key == Qt::Key_U || key == Qt::Key_R)) {
        // nothing
    } else {
        QsciScintilla::keyReleaseEvent(event);
        int line, index;
        getCursorPosition(&line, &index);
        // After an ordinary key the comment list is refilled only if the cursor's line starts with
        // the comment string, indentation aside, so the combo box follows a comment while it is
        // typed.
        if (text(line).trimmed().startsWith(EditorState::comment))
            fillCommentCombo(this);
    }
}

void Scintilla::toggleSelectionCase()
{
    int lineFrom, indexFrom, lineTo, indexTo;
    getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    const QString selected = selectedText();
    const QString upper = selected.toUpper();
    // Anything not fully in upper case goes to upper case first: "Abc" becomes "ABC", and the next
    // call makes it "abc".
    const QString replacement = selected == upper ? selected.toLower() : upper;
    beginUndoAction();
    const long start = positionFromLineIndex(lineFrom, indexFrom);
    const long end = positionFromLineIndex(lineTo, indexTo);
    // SCI_DELETERANGE wants a start and a length in bytes, so line and index are turned into
    // positions, both before the text changes. The undo group makes deleting and inserting one
    // step.
    SendScintilla(SCI_DELETERANGE, start, end - start);
    insertAt(replacement, lineFrom, indexFrom);
    setSelection(lineFrom, indexFrom, lineTo, indexTo);
    endUndoAction();
}

void Scintilla::unindentSelection()
{
    int lineFrom, indexFrom, lineTo, indexTo;
    getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    beginUndoAction();
    int last = lineTo;
    if (indexTo == 0 && lineTo > lineFrom)
        --last;
    // Only lines that begin with a tab are changed; lines indented with spaces stay as they are.
    for (int l = lineFrom; l <= last; ++l)
        if (text(l).startsWith(QLatin1Char('\t')))
            unindent(l);
    // The index is taken from the text after unindenting, and qMax keeps it at 0 for a line that
    // is empty or very short.
    setSelection(lineFrom, 0, last, qMax(0, text(last).size() - 2));
    endUndoAction();
}

void Scintilla::findSelectedText()
{
    // Text and cursor position are read first, because moving the cursor to the line start drops
    // the selection.
    const QString selected = selectedText();
    int line, index;
    getCursorPosition(&line, &index);
    setCursorPosition(line, 0);
    ensureCursorVisible();
    // Searches forwards from the old cursor position, ignoring case, and wraps at the end of the
    // text, so a text that occurs once is found again at its own place.
    findFirst(selected, false, false, false, true, true, line, index, true);
}

// ---- double click ------------------------------------------------------------------------------

void Scintilla::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The word is looked for at the cursor, not at the coordinates of the event.
    int line, index;
    getCursorPosition(&line, &index);
    emit doubleClicked(line, index);

    const QString lineText = text(line);
    auto isWordChar = [this](QChar c, const QString &extra) {
        if (extra.contains(c))
            return true;
        // The lexer's own set of word characters decides if there is one. It is a list of plain
        // chars, so characters from 128 up are turned away before strchr; without such a list
        // letters, digits and the underscore count.
        const char *chars = QsciScintilla::lexer() ? QsciScintilla::lexer()->wordCharacters() : nullptr;
        if (chars)
            return c.unicode() < 128 && std::strchr(chars, char(c.unicode())) != nullptr;
        return c.isLetterOrNumber() || c == QLatin1Char('_');
    };
    // Grows from the cursor in both directions; end is the first index outside the word. If
    // neither neighbour fits, the result is empty.
    auto wordAround = [&](const QString &extra, int *from) {
        int start = index;
        int end = index;
        while (end < lineText.size() && isWordChar(lineText.at(end), extra))
            ++end;
        while (start > 0 && isWordChar(lineText.at(start - 1), extra))
            --start;
        *from = start;
        return lineText.mid(start, end - start);
    };
    int from = 0;
    QString word = wordAround(QStringLiteral(".-_"), &from);
    bool hasDigit = false;
    for (QChar c : word)
        if (c.isDigit())
            hasDigit = true;
    // A dot stays in the word only if there is a digit as well: "3.14" is selected whole, while in
    // "object.name" only the part around the cursor is taken.
    if (word.contains(QLatin1Char('.')) && !hasDigit)
        word = wordAround(QStringLiteral("-_"), &from);
    // With no word at the cursor the base class handles the double click in its usual way.
    if (word.isEmpty()) {
        QsciScintilla::mouseDoubleClickEvent(event);
        return;
    }
    setSelection(line, from, line, from + word.size());
}

void Scintilla::dragEnterEvent(QDragEnterEvent *event)
{
    // Whatever is dragged is accepted, here and in dragMoveEvent, without looking at the data or
    // asking the base class.
    event->acceptProposedAction();
}

void Scintilla::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
}

// ---- printing and PDF --------------------------------------------------------------------------

bool Scintilla::renderDocument(QsciPrinter *printer)
{
    // A file the printer writes is replaced only by a whole PDF.
    Platform::FilePrint file(*printer);
    printer->setPageMargins(QMarginsF(15, 15, 10, 10), QPageLayout::Millimeter);
    printer->setMagnification(0);
    printer->setWrapMode(WrapWord);
    // Both -1 values mean from the first line to the last.
    printer->printRange(this, -1, -1);
    QString error;
    // finish() tells whether the output is complete and otherwise fills in the error text, which
    // is shown to the user before false is returned.
    if (file.finish(&error))
        return true;
    auto *box = new Message(nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setButtonTexts(1);
    // parseTags reads words in angle brackets as tags, so the error text is escaped; a "<" in a
    // file name would otherwise be taken for one.
    box->parseTags(QStringLiteral("<critic><title:Fehler>") + error.toHtmlEscaped());
    box->show(15000);
    return false;
}

void Scintilla::print()
{
    // Each run starts with a new printer, so no setting of an earlier print or PDF export carries
    // over. The last one stays in the member until the next run or the destructor.
    delete m_printer;
    m_printer = new QsciPrinter(QPrinter::HighResolution);
    Platform::PrintSupport::instance().selectPrinter(*m_printer, QString());
    QPrintDialog dialog(m_printer, this);
    dialog.setWindowTitle(QStringLiteral("Drucken"));
    if (hasSelectedText())
        dialog.setOption(QAbstractPrintDialog::PrintSelection, true);
    if (!Platform::PrintSupport::instance().execDialog(dialog))
        return;
    // Qt takes 0 to 0 as all pages. If only one end is 0 the range is incomplete, and everything
    // is printed.
    if (m_printer->fromPage() == 0 || m_printer->toPage() == 0)
        m_printer->setFromTo(0, 0);
    m_printer->setDocName(windowTitle());
    Platform::PrintSupport::instance().prepare(*m_printer);
    (void)renderDocument(m_printer);
}

QString Scintilla::pdfFileName() const
{
    // The ending is added to the whole title, so "notes.txt" gives "notes.txt_000.pdf".
    return windowTitle() + QStringLiteral("_000.pdf");
}

bool Scintilla::toPdf()
{
    delete m_printer;
    m_printer = new QsciPrinter(QPrinter::HighResolution);
    // The target has to be set before renderDocument, which creates its FilePrint from this
    // printer. No dialog is shown on this path.
    Platform::FilePrint::setPdfTarget(*m_printer, pdfFileName());
    return renderDocument(m_printer);
}

// ---- command actions ---------------------------------------------------------------------------

CmdAction::CmdAction(const QString &command, const QIcon &icon, const QString &text, QObject *parent)
    : QAction(icon, text, parent), m_cmd(command)
{
    setObjectName(QStringLiteral("P5CmdAction"));
    setToolTip(text);
    // A click travels from triggered through sendCommand to the command signal, which carries the
    // stored word to executeCommand of each connected sheet.
    connect(this, &QAction::triggered, this, &CmdAction::sendCommand);
}

CmdAction::CmdAction(const QString &command, const QString &text, QObject *parent)
    : QAction(text, parent), m_cmd(command)
{
    setToolTip(text);
    connect(this, &QAction::triggered, this, &CmdAction::sendCommand);
}

void CmdAction::sendCommand()
{
    emit command(m_cmd);
}

} // namespace P5

#include "moc_scintilla.cpp"
