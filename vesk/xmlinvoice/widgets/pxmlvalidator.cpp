// The XML schema validator window.
#include "pxmlvalidator.h"

#include "fileprint.h"
#include "ownerfiles.h"
#include "pbutton.h"
#include "programfolder.h"
#include "pscintilla.h"
#include "psearchdialog.h"
#include "savefile.h"
#include "schemachoice.h"
#include "startfolder.h"
#include "validationreport.h"
#include "xmlfiletext.h"
#include "xmlschemavalidation.h"
#include "xmltexthandlers.h"

#include <Qsci/qscilexerxml.h>
#include <Qsci/qsciprinter.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

// Edits an XML file and checks it against an XSD schema, with the editor above and the report
// below. Opening with a check runs openValidate(), loadFile(), validate() and
// showValidationResult(); the Validieren button runs revalidate(), which checks a temporary copy
// of the edited text. Line numbers in the report drive the marks, the selection and the jump on a
// double click. The methods share the file's path, disk stamp and encoding, the schema with a flag
// for one given explicitly, and the formatted flag, which bars saving over the file.
const QString kCaption = QStringLiteral("XML Schema Validator with Xerces");
// Doubles as a return value: validate() returns it in place of a report, and
// showValidationResult() recognises it by its text.
const QString kNoSchema = QStringLiteral("Schema Datei nicht gefunden");
const QString kTempFile = QStringLiteral("validate.xml");

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace

// ---- PResultPane ---------------------------------------------------------------------------

PResultPane::PResultPane(QWidget *parent) : QTextEdit(parent) {}

void PResultPane::mouseDoubleClickEvent(QMouseEvent *event)
{
    // cursorForPosition() gives the nearest text position, so a double click beside a line still
    // reports that line. The block number is what showLine() looks the text up by.
    const QTextCursor c = cursorForPosition(event->pos());
    emit doubleClicked(c.blockNumber(), c.positionInBlock());
    QTextEdit::mouseDoubleClickEvent(event);
}

// ---- PXmlValidator -------------------------------------------------------------------------

PXmlValidator::PXmlValidator(QWidget *parent, const char *name) : QSplitter(Qt::Vertical, parent)
{
    if (name)
        setObjectName(QLatin1String(name));
    setWindowTitle(kCaption);
    setProperty(UnsavedWork::kForeignProperty, true);

    m_startFolder = Platform::desktopStartFolder();
    // A default that setSchemaFolder() can replace. loadFile() looks for the schema in this
    // folder, so another folder has to be set before a file is opened.
    m_schemaFolder = programFolder();

    auto *upper = new QWidget(this);
    auto *upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    upperLayout->setSpacing(0);
    m_editor = new PScintilla(upper, "editor");
    upperLayout->addWidget(m_editor);

    auto *bar = new QWidget(upper);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(3, 3, 3, 3);
    barLayout->setSpacing(3);
    bar->setFixedHeight(32);
    upperLayout->addWidget(bar);

    m_status = new QLabel(QStringLiteral("Zeile:, Zeichen: "), bar);
    m_status->setFrameStyle(QFrame::Box | QFrame::Raised);
    // A fixed width for a long sample text keeps the buttons beside it from shifting as the cursor
    // moves.
    m_status->setFixedWidth(
        m_status->fontMetrics().horizontalAdvance(QStringLiteral(" Zeile: 000000, Zeichen: 0000000 ")));
    barLayout->addWidget(m_status);

    // The widths are needed before the buttons exist, so the metrics come from the font of a
    // temporary QPushButton.
    const QFontMetrics fm(QPushButton().font());
    auto icon = [this](QStyle::StandardPixmap p, int size) {
        return style()->standardIcon(p).pixmap(size, size);
    };
    // Each call also adds its button to the layout, so the order of the calls below is the order
    // in the bar.
    auto make = [&](const QString &text, const QPixmap &pic, int w, const QString &tip) {
        auto *b = new PButton(bar, text, pic, Qt::NoFocus, w, 26, tip);
        barLayout->addWidget(b);
        return b;
    };
    m_undo = make(QString(), icon(QStyle::SP_ArrowBack, 22), 30, QStringLiteral("Rückgängig"));
    m_redo = make(QString(), icon(QStyle::SP_ArrowForward, 22), 30, QStringLiteral("Wiederherstellen"));
    PButton *wrap = make(QStringLiteral("R"), QPixmap(), 30, QStringLiteral("Zeilenwechsel ändern"));
    PButton *find = make(QString(), icon(QStyle::SP_FileDialogContentsView, 22), 30,
                         QStringLiteral("Suchen"));
    PButton *openButton = make(QStringLiteral("  Öffnen"), icon(QStyle::SP_DialogOpenButton, 16),
                               fm.horizontalAdvance(QStringLiteral("  Öffnen")) + 32, QString());
    m_save = make(QStringLiteral("  Speichern"), icon(QStyle::SP_DialogSaveButton, 16),
                  fm.horizontalAdvance(QStringLiteral("  Speichern")) + 32, QString());
    PButton *saveAsButton = make(QStringLiteral(" Speichern unter "), QPixmap(),
                                 fm.horizontalAdvance(QStringLiteral("  Speichern unter  ")), QString());
    m_format = make(QStringLiteral(" Formatieren "), QPixmap(),
                    fm.horizontalAdvance(QStringLiteral("  Formatieren  ")), QString());
    m_validate = make(QStringLiteral(" Validieren "), QPixmap(),
                      fm.horizontalAdvance(QStringLiteral("  Validieren  ")), QString());
    PButton *printButton = make(QString(), icon(QStyle::SP_FileDialogDetailedView, 16), 30,
                                QStringLiteral("Drucken"));
    // An empty label with stretch 1 takes the spare width and so keeps the buttons together.
    auto *rest = new QLabel(bar);
    rest->setFixedHeight(26);
    barLayout->addWidget(rest, 1);
    m_undo->setEnabled(false);
    m_redo->setEnabled(false);

    m_result = new PResultPane(this);
    addWidget(upper);
    addWidget(m_result);
    // Stretch 1 and 0: when the window grows, the editor takes the extra height and the result
    // pane keeps its own.
    setStretchFactor(0, 1);
    setStretchFactor(1, 0);
    setSizes({480, 120});

    QFont editorFont = m_editor->font();
    editorFont.setPixelSize(14);
    m_editor->setFont(editorFont);
    m_result->setFont(editorFont);

    // Highlighted text is drawn in the lexer's fonts, so the editor's font alone would not reach
    // it.
    auto *lexer = new QsciLexerXML(this);
    lexer->setDefaultFont(editorFont);
    lexer->setFont(editorFont);
    m_editor->setLexer(lexer);
    m_editor->setUtf8(true);
    m_editor->setWrapMode(QsciScintilla::WrapWord);
    m_editor->setMarginLineNumbers(0, true);
    // The width is measured from a sample text; three digits do until setMarginWidth() adapts it
    // to a loaded file.
    m_editor->setMarginWidth(0, QStringLiteral("000"));
    m_editor->setMarginSensitivity(0, true);
    m_editor->setTabWidth(3);
    // Marker number 1 is the one that toggleMark() and deleteAllMarks() work with.
    m_editor->markerDefine(QsciScintilla::SmallRectangle, 1);
    m_editor->setMarkerForegroundColor(QColor(220, 220, 220));
    m_editor->setMarkerBackgroundColor(QColor(250, 0, 0));

    m_printer = new QsciPrinter(QPrinter::HighResolution);

    // openValidate() is overloaded, so the one-argument form is picked explicitly. Through it a
    // dropped XML file is opened, while a dropped .xsd becomes the schema of the file already
    // open.
    connect(m_editor, &PScintilla::droppedFileName, this,
            QOverload<const QString &>::of(&PXmlValidator::openValidate));
    connect(m_editor, &QsciScintilla::cursorPositionChanged, this, &PXmlValidator::setStatus);
    connect(m_result, &PResultPane::doubleClicked, this, &PXmlValidator::showLine);
    connect(m_undo, &QPushButton::clicked, this, &PXmlValidator::undo);
    connect(m_redo, &QPushButton::clicked, this, &PXmlValidator::redo);
    connect(wrap, &QPushButton::clicked, this, &PXmlValidator::changeWrap);
    connect(find, &QPushButton::clicked, this, &PXmlValidator::showSearchDialog);
    connect(openButton, &QPushButton::clicked, this, &PXmlValidator::open);
    connect(m_save, &QPushButton::clicked, this, &PXmlValidator::save);
    connect(saveAsButton, &QPushButton::clicked, this, &PXmlValidator::saveAs);
    connect(m_format, &QPushButton::clicked, this, &PXmlValidator::format);
    connect(m_validate, &QPushButton::clicked, this, &PXmlValidator::revalidate);
    connect(printButton, &QPushButton::clicked, this, &PXmlValidator::print);
}

PXmlValidator *PXmlValidator::openWindow(const QString &xmlFile, const QString &xsdFile,
                                         const QSize &size)
{
    // The window is shown even when openValidate() fails, and a file can then be opened or dropped
    // into it. It deletes itself when closed, so the returned pointer is valid only until then.
    auto *w = new PXmlValidator();
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->openValidate(xmlFile, xsdFile);
    w->resize(size);
    w->show();
    return w;
}

PXmlValidator::~PXmlValidator()
{
    // The search dialog is created without a parent and the printer is no QObject, so Qt frees
    // neither along with the window. closeEvent() leaves m_search null when it has deleted the
    // dialog already.
    delete m_search;
    delete m_printer;
}

// A read-only window answers false whatever the modified flag says.
bool PXmlValidator::hasUnsavedWork() const
{
    // The formatting itself is no edit; typing in the formatted view is.
    return m_editor->isModified() && !m_editor->isReadOnly();
}

bool PXmlValidator::saveUnsavedWork()
{
    // saveFile() refuses a formatted text without a message, so the reason is given here. False
    // tells the caller that nothing was saved.
    if (m_formatted) {
        warn(QStringLiteral("Speichern"),
             QStringLiteral("Der formatierte Text wird nicht über die Datei gespeichert; mit "
                            "«Speichern unter» lässt er sich in eine andere Datei schreiben."));
        return false;
    }
    return saveFile();
}

void PXmlValidator::dropUnsavedWork()
{
    // Clears only the flag: the text stays in the editor, but hasUnsavedWork() answers false from
    // now on.
    m_editor->setModified(false);
}

void PXmlValidator::closeEvent(QCloseEvent *event)
{
    // When this returns false nothing has been taken down yet, and the window goes on with its
    // search dialog intact.
    if (!settleOnClose(event))
        return;
    // The dialog is a window of its own and would stay on the screen after this one is gone. The
    // null keeps the destructor from deleting it a second time.
    if (m_search) {
        m_search->close();
        delete m_search;
        m_search = nullptr;
    }
    QSplitter::closeEvent(event);
}

void PXmlValidator::setMarginWidth()
{
    // One digit more than the line count has, as spacing: 250 lines have 3 digits and give a width
    // of "0000".
    const int digits = QString::number(m_editor->lines()).size();
    m_editor->setMarginWidth(0, QString(digits + 1, QLatin1Char('0')));
}

void PXmlValidator::leaveFormatted()
{
    m_formatted = false;
    m_format->setDown(false);
    // setChecked() has no effect on a button that is not checkable, so it comes before
    // setCheckable(false).
    m_format->setChecked(false);
    m_format->setCheckable(false);
    m_save->setEnabled(!m_readOnly);
}

void PXmlValidator::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    m_editor->setReadOnly(readOnly);
    // Saving needs both: a window that may be written and a text that is not the formatted view.
    // leaveFormatted() applies the read-only half again when the view is left.
    m_save->setEnabled(!readOnly && !m_formatted);
}

void PXmlValidator::setEditorText(const QString &text)
{
    // The lock is lifted while the program sets the text and then put back from m_readOnly, so
    // read-only binds the user but not loading or formatting.
    m_editor->setReadOnly(false);
    m_editor->setText(text);
    m_editor->setReadOnly(m_readOnly);
}

void PXmlValidator::warn(const QString &title, const QString &text)
{
    QMessageBox::warning(this, title, text);
}

bool PXmlValidator::loadFile(const QString &path)
{
    if (!QFileInfo::exists(path))
        return false;
    // The file in the encoding it has: one that is not whole text in it is not shown, so that a
    // save cannot write replacement characters over it.
    const FileIdentity stamp = FileIdentity::of(path);
    // The stamp above is taken before this read: if another program writes the file in between,
    // saveFile() sees a difference and does not overwrite that change.
    const XmlFileText read = readXmlFileText(path);
    if (!read.ok) {
        warn(QStringLiteral("Öffnen"),
             QStringLiteral("Die Datei %1 kann nicht geöffnet werden.\n%2")
                 .arg(QDir::toNativeSeparators(path), read.error));
        return false;
    }
    // The window's state changes only from here on. A failure above leaves the former text, path
    // and schema in place.
    leaveFormatted();
    m_xmlFile = QFileInfo(path).absoluteFilePath();
    m_encoding = read.encoding;
    setEditorText(read.text);
    // Clears the history, so that Undo cannot go back to the text of the previous file.
    m_editor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    m_editor->setModified(false);
    m_diskStamp = stamp;
    m_startFolder = QFileInfo(path).absolutePath();

    // The program's own schema for the document's namespace and version, or none (never the
    // previous file's): a schema beside a file from outside is read only when the user chooses it.
    m_xsdFile = SchemaChoice::shippedSchema(read.text, m_schemaFolder);
    // A schema given earlier belonged to the former file. openValidate() sets one again after this
    // call when its caller named one.
    m_schemaGiven = false;

    // Connected once the first text is in, so that the first load does not run the slot. The flag
    // keeps later loads from adding a second connection, which would call the slot twice for each
    // change.
    if (!m_textChangedConnected) {
        connect(m_editor, &QsciScintilla::textChanged, this, &PXmlValidator::updataReUndo);
        m_textChangedConnected = true;
    }
    setWindowTitle(kCaption + QStringLiteral(": ") + m_xmlFile);
    setMarginWidth();
    deleteAllMarks();
    // Comes after the new text: from the second load on, updataReUndo() is connected and may have
    // switched the buttons while the text was set.
    m_undo->setEnabled(false);
    m_redo->setEnabled(false);
    m_result->clear();
    return true;
}

QString PXmlValidator::schemaFromText() const
{
    const QString text = m_editor->text();
    const QString lower = text.toLower();
    // The attribute name has to match exactly, the extension in upper or lower case.
    if (!text.contains(QLatin1String("xsi:schemaLocation")) || !lower.contains(QLatin1String(".xsd")))
        return QString();
    // Takes the word that ends in the first ".xsd". In xsi:schemaLocation="urn:a b.xsd" the last
    // blank before the extension stands before b, so the result is b.xsd. The name serves only for
    // the wording of the report.
    const int xsd = lower.indexOf(QLatin1String(".xsd"));
    const int blank = text.lastIndexOf(QLatin1Char(' '), xsd);
    const int start = blank < 0 ? 0 : blank + 1;
    return text.mid(start, xsd + 4 - start);
}

QString PXmlValidator::schemaNamespace() const
{
    // The namespace of the root element, however the document writes its schemaLocation (a line
    // break or blanks in it, another prefix, another pair first, or none at all): the schema is
    // the program's own for that namespace.
    QXmlStreamReader reader(m_editor->text());
    // atEnd() is also true after a parse error, so a text that breaks before its root element
    // gives an empty namespace. What follows the root's start tag is not parsed.
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            return reader.namespaceUri().toString();
    }
    return QString();
}

void PXmlValidator::setSchema(const QString &path)
{
    m_xsdFile = path;
    // Makes revalidate() keep this schema in place of choosing one from the text. It holds until
    // the next successful loadFile().
    m_schemaGiven = true;
}

void PXmlValidator::setSchemaFolder(const QString &folder)
{
    m_schemaFolder = folder;
}

QString PXmlValidator::runValidation(const QString &file) const
{
    // The namespace is read from the editor, the content from the given file: validate() passes
    // the file on disk, revalidate() a copy of the edited text.
    return validateXmlWithSchema(file, schemaLocationString(schemaNamespace(), m_xsdFile));
}

QString PXmlValidator::validate()
{
    deleteAllMarks();
    if (m_xsdFile.isEmpty() || !QFileInfo::exists(m_xsdFile))
        return kNoSchema;
    // An empty return stands for no errors; showValidationResult() makes the valid page from it.
    return runValidation(m_xmlFile);
}

void PXmlValidator::revalidate()
{
    // The validator reads the copy by its declaration, as it will read the saved file.
    QByteArray bytes;
    QString error;
    // The same two calls as in writeText(), so the bytes checked are the bytes a save would write.
    if (!xmlFileBytes(m_editor->text(), xmlSavingEncoding(m_editor->text(), m_encoding), &bytes,
                      &error)) {
        showRefusal(error);
        return;
    }
    // The text as edited names its namespace and version anew: its schema is chosen again (an
    // edit from 4.40 to 4.50 was checked against 4.40), unless the user gave one.
    if (!m_schemaGiven)
        m_xsdFile = SchemaChoice::shippedSchema(m_editor->text(), m_schemaFolder);
    if (m_xsdFile.isEmpty() || !QFileInfo::exists(m_xsdFile)) {
        showValidationResult(kNoSchema);
        return;
    }
    // The copy lies in a folder of its own in the temporary folder: the file's own folder may be
    // read-only (a share), and nothing is left beside it.
    QTemporaryDir folder;
    // Declared after the folder, so it is destroyed first: the file is closed before the folder is
    // removed with its contents.
    QFile copy(folder.isValid() ? folder.filePath(kTempFile) : QString());
    // The order counts: a valid folder, then the open, then a complete write, then the flush,
    // which brings out errors of data still held in the buffer.
    if (!folder.isValid() || !Platform::openOwnerOnly(copy, QIODevice::WriteOnly)
        || copy.write(bytes) != bytes.size() || !copy.flush()) {
        // Names the step that failed: the folder when it could not be made, otherwise the file in
        // it.
        const QString why = folder.isValid() ? copy.errorString() : folder.errorString();
        showRefusal(QStringLiteral("Die Datei kann nicht geprüft werden: die Kopie für die "
                                   "Prüfung kann im temporären Ordner %1 nicht geschrieben "
                                   "werden (%2).")
                        .arg(QDir::toNativeSeparators(QDir::tempPath()), why));
        return;
    }
    copy.close();
    // The folder is removed when this function returns, so the check has to be finished within
    // this call.
    showValidationResult(runValidation(QFileInfo(copy.fileName()).absoluteFilePath()));
}

void PXmlValidator::showRefusal(const QString &text)
{
    m_result->setReadOnly(false);
    // The text can hold paths and error messages, so it is escaped; only the fixed markup around
    // it is read as HTML.
    m_result->setHtml(XmlReport::invalidPage(QStringLiteral("<p><b>Validieren</b><br>")
                                             + text.toHtmlEscaped() + QStringLiteral("</p>")));
    m_result->setReadOnly(true);
}

void PXmlValidator::showValidationResult(const QString &result)
{
    m_result->setReadOnly(false);
    // revalidate() comes here without having cleared the marks of the previous check.
    deleteAllMarks();
    const QString prefix = XmlReport::headlineStart(false);
    const QString suffix = XmlReport::headlineEnd(false);

    // Tested first, because this text is not empty either and would otherwise be shown as a list
    // of errors.
    if (result.contains(kNoSchema)) {
        const QString named = schemaFromText();
        if (named.isEmpty())
            m_result->setHtml(QStringLiteral("<html><body bgcolor=#DDBBBB>") + prefix
                              + QStringLiteral("<b>Eintrag eines XSD-Schema <u>nicht</u> gefunden.</b>")
                              + suffix
                              + QStringLiteral("<br>Die XML-Datei kann deshalb nicht geprüft werden. "
                                               "Ziehen Sie eine XSD-Schema-Datei in das Fenster oder "
                                               "tragen Sie das XSD-Schema in die XML-Datei ein."
                                               "</body></html>"));
        else
            m_result->setHtml(
                QStringLiteral("<html><body bgcolor=#DDBBBB>") + prefix
                + QStringLiteral("<b>XSD-Schema Datei <u>nicht</u> gefunden: </b>")
                + named.toHtmlEscaped() + suffix
                + QStringLiteral("<br>Die XML-Datei kann deshalb nicht geprüft werden. "
                                 "Es ist keines der Schemas des Programms; ziehen Sie die "
                                 "XSD-Schema-Datei in das Fenster, um gegen sie zu prüfen."
                                 "</body></html>"));
    } else if (!result.isEmpty()) {
        m_result->setHtml(XmlReport::invalidPage(result));
        bool first = true;
        // After the split a piece begins with its line number: "Zeile: 12" leaves "12". Text ahead
        // of the first "Zeile: " becomes a piece too and is skipped when leadingNumber() gives a
        // negative value for it.
        const QStringList pieces = result.split(QStringLiteral("Zeile: "), Qt::SkipEmptyParts);
        for (const QString &piece : pieces) {
            const int number = XmlReport::leadingNumber(piece);
            if (number < 0)
                continue;
            // The report counts lines from 1 and the editor from 0, so 12 becomes 11. A 0 becomes
            // -1 and is skipped.
            const int line = number - 1;
            if (line < 0)
                continue;
            // toggleMark() would take an existing mark away, so a second error on the same line
            // must not call it.
            if (!m_marks.contains(line))
                toggleMark(line);
            // Only the first error moves the view and the selection; the later ones just get a
            // mark.
            if (first) {
                first = false;
                selectQuotedName(piece, line);
                m_editor->ensureLineVisible(line);
                if (line > 0)
                    m_editor->ensureLineVisible(line - 1);
            }
        }
    } else {
        m_result->setHtml(XmlReport::validPage(m_xmlFile));
    }
    m_result->setReadOnly(true);
}

void PXmlValidator::selectQuotedName(const QString &text, int line)
{
    const QString name = XmlReport::namedItem(text);
    if (name.isEmpty())
        return;
    // A name of 5 characters found at index 8 is selected from 8 to 13. When the line does not
    // hold the name, the selection stays as it was.
    const int at = m_editor->text(line).indexOf(name);
    if (at >= 0)
        m_editor->setSelection(line, at, line, at + name.size());
}

void PXmlValidator::showLine(int paragraph, int)
{
    // A number without a block gives an invalid block with empty text, so nothing is found below
    // and only the focus moves.
    const QString text = m_result->document()->findBlockByNumber(paragraph).text();
    const int at = text.indexOf(QStringLiteral("Zeile: "));
    // 7 is the length of "Zeile: ". A paragraph without it gives -1, and the test below then skips
    // the jump.
    const int number = at < 0 ? -1 : XmlReport::leadingNumber(text.mid(at + 7));
    const int line = number - 1;
    if (number >= 0 && line >= 0) {
        // Set before the selection, because selectQuotedName() may find nothing; the cursor then
        // stays at the start of the line.
        m_editor->setCursorPosition(line, 0);
        selectQuotedName(text, line);
        m_editor->ensureLineVisible(line);
        if (line > 0)
            m_editor->ensureLineVisible(line - 1);
        m_editor->ensureCursorVisible();
    }
    m_editor->setFocus();
}

void PXmlValidator::format()
{
    const QString original = m_editor->text();
    if (isBlank(original))
        return;
    if (m_formatted) {
        // Back to the file as it is on disk: typing in the formatted view is asked about first.
        if (!settleUnsavedWork())
            return;
        leaveFormatted();
        // The formatted view keeps no copy of the original text, so it is read from the file
        // again.
        openValidate(m_xmlFile, QString());
        return;
    }
    // Leaving the formatted view reads the file again: edits not saved are asked about first.
    if (!settleUnsavedWork())
        return;
    // Override cursors are stacked, so both ways out below have to restore it; a missed one would
    // leave the wait cursor on for the whole program.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PXmlFormatHandler handler;
    handler.reset();
    // The editor's text is decoded already: the encoding its declaration names is not applied
    // again.
    const PXmlParseResult parsed = parseXmlText(original, handler, true);
    // What stands before the root element (declaration, document type, comments) stays as it is.
    const int root = xmlRootElementPosition(original);
    // A position of 0 or below leaves the prolog empty. Otherwise the blanks around it are dropped
    // and exactly one line break separates it from the root element.
    QString prolog = root > 0 ? original.left(root).trimmed() : QString();
    if (!prolog.isEmpty())
        prolog += QLatin1Char('\n');
    const QString formatted = prolog + handler.strippedText();
    // The formatted text stands in the editor's place (and may be saved under another name): a
    // broken text, or one the formatting would change, stays as it is.
    if (!parsed.ok || !sameXmlContent(original, formatted)) {
        // The reason depends on which of the two tests failed, the parsing or the comparison of
        // the content. On this path the editor's text and its marks stay untouched.
        const QString why = parsed.ok ? formatChangedContentMessage()
                                      : QStringLiteral("Der Text ist kein wohlgeformtes XML (")
                                            + damagedXmlText(parsed)
                                            + QStringLiteral(") und wird nicht formatiert.");
        m_result->setReadOnly(false);
        m_result->setHtml(XmlReport::invalidPage(QStringLiteral("<p><b>Formatieren</b><br>")
                                                 + why.toHtmlEscaped() + QStringLiteral("</p>")));
        m_result->setReadOnly(true);
        QApplication::restoreOverrideCursor();
        return;
    }
    setEditorText(formatted);
    // Setting the text counts as a change. With the flag cleared afterwards, hasUnsavedWork()
    // reacts only to what is typed from now on.
    m_editor->setModified(false);
    setMarginWidth();
    deleteAllMarks();
    m_redo->setEnabled(false);
    m_undo->setEnabled(false);
    // From here saveFile() refuses the text, which leaves saveAs() as the way to write it.
    m_formatted = true;
    m_format->setCheckable(true);
    m_format->setChecked(true);
    m_save->setEnabled(false);
    // Formatting moves lines, so an earlier report would point to the wrong ones; the formatted
    // text is checked anew.
    revalidate();
    QApplication::restoreOverrideCursor();
}

void PXmlValidator::changeWrap()
{
    m_editor->setWrapMode(m_editor->wrapMode() == QsciScintilla::WrapNone ? QsciScintilla::WrapWord
                                                                          : QsciScintilla::WrapNone);
}

void PXmlValidator::showSearchDialog()
{
    // Created on first use and then kept, so the text and options last from one search to the
    // next. The connection is made here only, or each search would run several times.
    if (!m_search) {
        m_search = new PSearchDialog();
        connect(m_search, &PSearchDialog::doSearch, this, &PXmlValidator::search);
    }
    // Set each time, because another file may have been opened since the dialog was last shown.
    m_search->setWindowTitle(QStringLiteral("Textsuche in: ") + QFileInfo(m_xmlFile).fileName());
    m_search->show();
    m_search->activateWindow();
    m_search->setFocus();
    m_search->comboBox()->setFocus();
}

void PXmlValidator::search(const QString &text, bool regularExpression, bool caseSensitive,
                           bool wholeWords, bool forward)
{
    // After a hit the cursor stands at the end of the selection, and going back from there would
    // find the same hit again; so it is moved to the start first. Without a selection the values
    // are -1 and the cursor stays.
    if (!forward) {
        int lineFrom, indexFrom, lineTo, indexTo;
        m_editor->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
        if (lineFrom >= 0)
            m_editor->setCursorPosition(lineFrom, indexFrom);
    }
    // The true after wholeWords lets the search go on from the other end of the text, -1 and -1
    // start it at the cursor, and the last true makes the hit visible.
    const bool found = m_editor->findFirst(text, regularExpression, caseSensitive, wholeWords, true,
                                           forward, -1, -1, true);
    // Only texts that were found are kept, each of them once. The newest goes to the front of the
    // history but to the end of the open dialog's list; a dialog built later takes the order of
    // the history.
    if (found && !searchHistory.contains(text)) {
        searchHistory.prepend(text);
        if (m_search)
            m_search->comboBox()->addItem(text);
    }
    setFocus();
    activateWindow();
    show();
    if (!found) {
        // The search dialog stays on top of other windows, so the message needs the same flag not
        // to come up behind it.
        QMessageBox box(QMessageBox::Information, QStringLiteral("Suche"),
                        QStringLiteral("Der Text:\n\n") + text
                            + QStringLiteral("\n\nkonnte nicht gefunden werden."),
                        QMessageBox::Ok, nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
        box.exec();
    }
}

bool PXmlValidator::openValidate(const QString &fileXMLpathName)
{
    return openValidate(fileXMLpathName, QString());
}

bool PXmlValidator::openValidate(const QString &fileXMLpathName, const QString &fileXSDpathName)
{
    if (fileXMLpathName.isEmpty())
        return false;
    // A schema is not opened as text but applied to the file already loaded. Without such a file
    // there is nothing to check and the call fails.
    if (fileXMLpathName.right(4).toLower() == QLatin1String(".xsd")) {
        if (m_xmlFile.isEmpty())
            return false;
        setSchema(fileXMLpathName);
        showValidationResult(validate());
        return true;
    }
    if (!QFileInfo::exists(fileXMLpathName))
        return false;
    if (!loadFile(QFileInfo(fileXMLpathName).absoluteFilePath()))
        return false;
    // Has to follow loadFile(), which picks the program's schema and resets m_schemaGiven; set
    // earlier, the given schema would be lost.
    if (!fileXSDpathName.isEmpty())
        setSchema(fileXSDpathName);
    showValidationResult(validate());
    // True means that the file was loaded, not that it is valid.
    return true;
}

// Unlike a drop, this only loads the file: loadFile() empties the result pane, and the check waits
// for the Validieren button.
void PXmlValidator::open()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Eine Datei wählen zum Öffnen"),
                                                      m_startFolder, QStringLiteral("XML-Dateien (*.xml)"));
    // Another file replaces the text: edits not saved are asked about first.
    if (!file.isEmpty() && settleUnsavedWork())
        loadFile(file);
}

void PXmlValidator::save()
{
    saveFile();
}

bool PXmlValidator::saveFile()
{
    // No message here: the save button is disabled in both states, and saveUnsavedWork() gives its
    // own for the formatted view.
    if (m_formatted || m_editor->isReadOnly())
        return false;
    // A refusal is always said: without a message the user would take the file as saved.
    if (isBlank(m_editor->text())) {
        warn(QStringLiteral("Speichern"),
             QStringLiteral("Der Text ist leer und wird nicht gespeichert. Die Datei bleibt, wie "
                            "sie war."));
        return false;
    }
    if (m_xmlFile.isEmpty()) {
        warn(QStringLiteral("Speichern"),
             QStringLiteral("Dieser Text gehört zu keiner Datei und ist nicht gespeichert; mit "
                            "«Speichern unter» lässt er sich in eine Datei schreiben."));
        return false;
    }
    // Tested before the stamps are compared, so that a missing file gets its own message and not
    // the question about a changed one.
    if (!QFileInfo::exists(m_xmlFile)) {
        warn(QStringLiteral("Speichern"),
             QStringLiteral("Die Datei ist nicht mehr an ihrem Platz:\n%1\n\nSie wurde seit dem "
                            "Laden verschoben oder gelöscht und wird nicht neu angelegt. Der Text "
                            "ist nicht gespeichert; mit «Speichern unter» lässt er sich in eine "
                            "andere Datei schreiben.")
                 .arg(QDir::toNativeSeparators(m_xmlFile)));
        return false;
    }
    // The file differs from what was loaded or last saved. A reload puts the text from disk in
    // place of the edited one, so the result is false either way: the edits were not saved.
    if (FileIdentity::of(m_xmlFile) != m_diskStamp) {
        if (askReloadOfChangedFile(this, m_xmlFile))
            loadFile(m_xmlFile);
        return false;
    }
    if (!writeText(m_xmlFile, QStringLiteral("Speichern")))
        return false;
    // Writing changes the file itself. With the old stamp the next save would take that for a
    // change from outside.
    m_diskStamp = FileIdentity::of(m_xmlFile);
    m_editor->setModified(false);
    return true;
}

// Shared by saveFile() and saveAs(). Each failure is reported here under the given title, so the
// callers just return; the path, stamp and modified flag are theirs to update after success.
bool PXmlValidator::writeText(const QString &file, const QString &title)
{
    const TextCoding::Encoding encoding = xmlSavingEncoding(m_editor->text(), m_encoding);
    QByteArray bytes;
    QString error;
    if (!xmlFileBytes(m_editor->text(), encoding, &bytes, &error)) {
        warn(title, QStringLiteral("Die Datei wird nicht gespeichert.\n") + error);
        return false;
    }
    if (!mayReplaceFile(file)) {
        warn(title, QStringLiteral("Die Datei %1 ist schreibgeschützt und wird nicht "
                                   "gespeichert.")
                        .arg(QDir::toNativeSeparators(file)));
        return false;
    }
    if (!TextCoding::writeAtomically(file, bytes, &error)) {
        warn(title, QStringLiteral("Die Datei %1 konnte nicht gespeichert werden: %2")
                        .arg(QDir::toNativeSeparators(file), error));
        return false;
    }
    // Taken over only after the write has succeeded, so a failed save leaves the former encoding
    // as the basis for the next one.
    m_encoding = encoding;
    return true;
}

void PXmlValidator::saveAs()
{
    if (isBlank(m_editor->text())) {
        warn(QStringLiteral("Speichern unter"),
             QStringLiteral("Der Text ist leer und wird nicht gespeichert."));
        return;
    }
    // DontConfirmOverwrite switches off the dialog's own question, because the one below takes its
    // place, with "Nein" as the default and as the answer to Escape.
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Datei speichern unter"),
                                                      m_startFolder, QStringLiteral("XML-Dateien (*.xml)"),
                                                      nullptr, QFileDialog::DontConfirmOverwrite);
    if (file.isEmpty())
        return;
    if (QFileInfo::exists(file)) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Speichern unter"),
                        QStringLiteral("Die Datei existiert bereits. Soll diese überschrieben werden?"),
                        QMessageBox::NoButton, nullptr);
        QPushButton *yes = box.addButton(QStringLiteral("Ja, speichern"), QMessageBox::YesRole);
        QPushButton *no = box.addButton(QStringLiteral("Nein, abbrechen"), QMessageBox::NoRole);
        box.setDefaultButton(no);
        box.setEscapeButton(no);
        box.exec();
        if (box.clickedButton() != yes)
            return;
    }
    if (!writeText(file, QStringLiteral("Speichern unter")))
        return;
    // From now on the window belongs to the new file: its title, later saves and the stamp they
    // compare with refer to it.
    m_xmlFile = QFileInfo(file).absoluteFilePath();
    m_diskStamp = FileIdentity::of(m_xmlFile);
    m_editor->setModified(false);
    setWindowTitle(kCaption + QStringLiteral(": ") + m_xmlFile);
}

void PXmlValidator::print()
{
    QPrintDialog dialog(m_printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A file the printer writes (the dialog's "print to file") is replaced only by a whole PDF.
    Platform::FilePrint file(*m_printer);
    m_printer->printRange(m_editor);
    QString error;
    if (!file.finish(&error))
        QMessageBox::warning(this, QStringLiteral("Fehler"), error);
}

bool PXmlValidator::isMark(int line)
{
    return m_marks.contains(line);
}

void PXmlValidator::toggleMark(int line)
{
    // m_marks mirrors the markers in the editor, so each branch changes both.
    if (m_marks.contains(line)) {
        m_marks.removeAll(line);
        m_editor->markerDelete(line, 1);
    } else {
        m_marks << line;
        // Kept in ascending order, because markAfterCursor() takes the first larger entry and
        // gotoMarkBack() walks down from the end.
        std::sort(m_marks.begin(), m_marks.end());
        m_editor->markerAdd(line, 1);
    }
}

void PXmlValidator::setMark()
{
    int line, index;
    m_editor->getCursorPosition(&line, &index);
    toggleMark(line);
}

void PXmlValidator::gotoLine(int line)
{
    // The line counts from 0, as the entries of m_marks do.
    m_editor->setCursorPosition(line, 0);
    m_editor->ensureLineVisible(line);
    m_editor->ensureCursorVisible();
}

int PXmlValidator::markAfterCursor() const
{
    int line, index;
    m_editor->getCursorPosition(&line, &index);
    // A mark on the cursor's own line does not count. With marks on 3, 9 and 20, a cursor on 9
    // gives 20 and a cursor on 20 gives -1.
    for (int m : qAsConst(m_marks))
        if (m > line)
            return m;
    return -1;
}

void PXmlValidator::gotoMarkForward()
{
    // A single mark is reached from anywhere, even when it lies behind the cursor. With several,
    // the cursor stays put once it is past the last one.
    if (m_marks.size() == 1) {
        gotoLine(m_marks.first());
        return;
    }
    const int next = markAfterCursor();
    if (next >= 0)
        gotoLine(next);
}

void PXmlValidator::gotoMarkBack()
{
    if (m_marks.size() == 1) {
        gotoLine(m_marks.first());
        return;
    }
    int line, index;
    m_editor->getCursorPosition(&line, &index);
    // Going down from the end, the first smaller entry is the nearest one before the cursor: marks
    // on 3, 9 and 20 with the cursor on 9 lead to 3.
    for (int i = m_marks.size() - 1; i >= 0; --i)
        if (m_marks.at(i) < line) {
            gotoLine(m_marks.at(i));
            return;
        }
}

void PXmlValidator::gotoMarkCont()
{
    if (m_marks.isEmpty())
        return;
    // Goes round: past the last mark it starts again at the first. A single mark is its own
    // target, so no search is needed.
    const int next = m_marks.size() == 1 ? -1 : markAfterCursor();
    gotoLine(next >= 0 ? next : m_marks.first());
}

void PXmlValidator::deleteAllMarks()
{
    // Both go together: an entry left in the list would make the next toggleMark() on that line
    // remove a marker where one should be added.
    m_marks.clear();
    m_editor->markerDeleteAll(1);
}

void PXmlValidator::showDoc() {}

void PXmlValidator::updataReUndo()
{
    m_undo->setEnabled(m_editor->isUndoAvailable());
    m_redo->setEnabled(m_editor->isRedoAvailable());
}

void PXmlValidator::setStatus(int line, int index)
{
    m_status->setText(XmlReport::cursorStatus(line, index));
}

void PXmlValidator::undo()
{
    m_editor->undo();
    updataReUndo(); // the editor reports the change before its undo history has moved
}

void PXmlValidator::redo()
{
    m_editor->redo();
    // Called directly for the same reason as in undo().
    updataReUndo();
}

#include "moc_pxmlvalidator.cpp"
