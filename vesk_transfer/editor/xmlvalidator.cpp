// The XML schema validator window: layout, file handling, formatting, validation and report.
#include "xmlvalidator.h"

#include "button.h"
#include "flowlayout.h"
#include "hbox.h"
#include "iconpixmap.h"
#include "schemacheck.h"
#include "programschema.h"
#include "scinmultiview.h"
#include "scintilla.h"
#include "startfolder.h"
#include "validationreport.h"
#include "xmlformatparser.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>

namespace P5 {

XmlValidator::XmlValidator(QWidget *parent) : QSplitter(parent)
{
    setWindowTitle(QStringLiteral("XML Schema Validator"));
    setOrientation(Qt::Vertical);
    m_startFolder = Platform::desktopStartFolder();

    auto *upper = new VBox(this);
    m_editorView = new ScinMultiView(upper);
    editor()->setCoding_UTF8();
    // Every write of the text ("Speichern", "Speichern unter", "Ja" on closing or quitting, from
    // any pane of the split editor) refuses an emptied text, for a 0-byte file would take the
    // invoice's place, and never writes among the sent and archived records.
    editor()->setWriteCheck(
        [this](const QString &file, const QString &text) { return acceptsWrite(file, text); });
    // The bar is one row 32 pixels high where the window is wide enough. Its buttons keep their
    // widths and break into a further row on a narrower window (at 700 pixels, the size the
    // transfer window opens it at, with a large font), so that the window never has to be wider
    // than its widest button and no label is cut.
    auto *bar = new QWidget(upper);
    auto *flow = new FlowLayout(bar);
    flow->setContentsMargins(3, 3, 3, 3);
    flow->setSpacing(3);

    m_reportView = new QTextEdit(this);
    m_reportView->resize(m_reportView->width(), 120);
    setStretchFactor(0, 6);
    setStretchFactor(1, 1);

    m_statusLabel = new QLabel(QStringLiteral("Zeile:, Zeichen: "), bar);
    m_statusLabel->setFrameStyle(QFrame::Box | QFrame::Raised);
    m_statusLabel->setFixedWidth(m_statusLabel->fontMetrics().horizontalAdvance(
        QStringLiteral(" Zeile: 000000, Zeichen: 0000000 ")));
    flow->addWidget(m_statusLabel);

    const QFontMetrics fm(font());
    auto make = [&](const char *icon, const QString &text, int width, const QString &tip) {
        const QString iconName = QString::fromLatin1(icon);
        auto *b = iconName.isEmpty() ? new Button(text, bar)
                                     : new Button(QIcon(iconPixmap(iconName)), text, bar);
        b->setFixedSize(width, 26);
        if (!tip.isEmpty())
            b->setToolTip(tip);
        flow->addWidget(b);
        return b;
    };
    auto fmw = [&fm](const char *t) { return fm.horizontalAdvance(QString::fromUtf8(t)); };
    m_undoButton = make("undo", QString(), 30, QStringLiteral("Rückgängig"));
    m_redoButton = make("redo", QString(), 30, QStringLiteral("Wiederherstellen"));
    Button *wrap = make("", QStringLiteral("R"), 30, QStringLiteral("Zeilenwechsel ändern"));
    Button *find = make("search", QString(), 30, QStringLiteral("Suchen"));
    Button *openButton = make("fileOpen", QStringLiteral("  Öffnen"), fmw("xxÖffnenxx") + 32, QString());
    m_saveButton = make("fileSave", QStringLiteral("  Speichern"), fmw("xxSpeichernxx") + 32, QString());
    Button *saveAsButton =
        make("", QStringLiteral(" Speichern unter "), fmw("xxSpeichern unterxx"), QString());
    m_formatButton = make("", QStringLiteral(" Formatieren "), fmw("xxFormatierenxx"), QString());
    m_formatButton->setCheckable(true);
    Button *validateButton = make("", QStringLiteral(" Validieren "), fmw("xxValidierenxx"), QString());
    Button *schemaButton =
        make("", QStringLiteral("Schema"), fmw("xxSchemaxx"), QStringLiteral("Schema (XSD-Datei) anzeigen"));
    m_docButton = make("fileOpen", QStringLiteral("  Dokumentation"), fmw("xxDokumentationxx") + 32, QString());
    m_docButton->hide();
    Button *printButton = make("print", QString(), 30, QStringLiteral("Drucken"));
    m_undoButton->setEnabled(false);
    m_redoButton->setEnabled(false);

    Scintilla *ed = editor();
    connect(m_reportView, &QTextEdit::cursorPositionChanged, this, &XmlValidator::showLine);
    connect(ed, &QsciScintilla::cursorPositionChanged, this, &XmlValidator::setStatus);
    connect(ed, &QsciScintilla::textChanged, this, &XmlValidator::updataReUndo);
    // A file dropped on the editor is loaded as "Öffnen" loads it.
    ed->setDropsLoadFiles(false);
    connect(ed, &Scintilla::fileDropped, this, &XmlValidator::openOther);
    connect(ed, &Scintilla::reloaded, this, &XmlValidator::validate);
    connect(m_undoButton, &QPushButton::clicked, this, &XmlValidator::undo);
    connect(m_redoButton, &QPushButton::clicked, this, &XmlValidator::redo);
    connect(wrap, &QPushButton::clicked, this, &XmlValidator::changeWrap);
    connect(find, &QPushButton::clicked, ed, &Scintilla::search);
    connect(openButton, &QPushButton::clicked, this, &XmlValidator::open);
    connect(m_saveButton, &QPushButton::clicked, this, &XmlValidator::save);
    connect(saveAsButton, &QPushButton::clicked, this, &XmlValidator::saveAs);
    connect(m_formatButton, &QPushButton::clicked, this, &XmlValidator::format);
    connect(validateButton, &QPushButton::clicked, this, &XmlValidator::validate);
    connect(schemaButton, &QPushButton::clicked, this, &XmlValidator::showSchema);
    connect(printButton, &QPushButton::clicked, this, &XmlValidator::print);
}

XmlValidator::~XmlValidator()
{
    delete m_schemaView;
}

Scintilla *XmlValidator::editor() const
{
    return m_editorView->mainSheet();
}

bool XmlValidator::loadFile(const QString &xmlFile)
{
    const QFileInfo info(xmlFile.trimmed());
    Scintilla *ed = editor();
    // The editor reads the file in the encoding it has and keeps that encoding for saving. Path,
    // schema and encoding of the window change only once it holds the new text: a file that
    // cannot be read, or an "Abbrechen" at the question about unsaved changes, leaves the window
    // saving to the file it shows.
    bool loaded = false;
    // A read-only editor takes no new text either; it is read-only again whatever the outcome.
    // What a command changed in a read-only text is never saved: no question about it, and no
    // save into the record on the way to the next file.
    if (ed->isReadOnly())
        ed->setModified(false);
    ed->setReadOnly(false);
    ed->loadFile(info.absoluteFilePath(), true, &loaded);
    ed->setReadOnly(m_readOnly);
    if (!loaded)
        return false;
    m_startFolder = info.absolutePath();
    m_xmlFile = info.absoluteFilePath();

    // The program's own schema for the document's namespace and version: a path the document
    // names is never followed, and a file lying beside the document is none of the program's.
    m_schemaFile = ProgramSchema::forDocument(ed->text());

    ed->setWrapMode(QsciScintilla::WrapNone);
    ed->markerDefine(QsciScintilla::SmallRectangle, 1);
    ed->setMarginSensitivity(0, true);
    ed->setMarkerForegroundColor(QColor(220, 220, 220));
    ed->setMarkerBackgroundColor(QColor(250, 0, 0));
    showTitle();
    deleteAllMarks();
    m_undoButton->setEnabled(false);
    m_redoButton->setEnabled(false);
    m_reportView->clear();
    return true;
}

XmlValidator *XmlValidator::windowFor(const QString &xmlFile)
{
    const QString path = QFileInfo(xmlFile.trimmed()).absoluteFilePath();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *validator = qobject_cast<XmlValidator *>(w);
        // A closed window waiting to be deleted is hidden and no longer counts.
        if (validator && !validator->m_xmlFile.isEmpty() && validator->m_xmlFile == path
            && validator->isVisible())
            return validator;
    }
    return nullptr;
}

void XmlValidator::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    editor()->setReadOnly(readOnly);
    m_saveButton->setEnabled(!readOnly);
    m_formatButton->setEnabled(!readOnly);
    updataReUndo();
    if (!m_xmlFile.isEmpty())
        showTitle();
}

void XmlValidator::showTitle()
{
    setWindowTitle(QStringLiteral("XML Schema Validator: ") + m_xmlFile
                   + (m_readOnly ? QStringLiteral(" (schreibgeschützt)") : QString()));
}

void XmlValidator::bringToFront()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

namespace {

QStringList &recordFolders()
{
    static QStringList folders;
    return folders;
}

} // namespace

void XmlValidator::setRecordFolders(const QStringList &folders)
{
    QStringList canonical;
    for (const QString &folder : folders) {
        if (folder.trimmed().isEmpty())
            continue;
        const QFileInfo info(folder.trimmed());
        const QString path = info.canonicalFilePath();
        canonical << (path.isEmpty() ? info.absoluteFilePath() : path);
    }
    recordFolders() = canonical;
}

bool XmlValidator::isInRecordFolder(const QString &file)
{
    const QFileInfo info(file.trimmed());
    // The folder the file is (or would be) in, links resolved.
    QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        folder = info.absolutePath();
    for (const QString &record : recordFolders()) {
        if (folder == record || folder.startsWith(record + QLatin1Char('/')))
            return true;
    }
    return false;
}

bool XmlValidator::openOther(const QString &xmlFile)
{
    // A file that another window already shows is edited there: two windows on one file would
    // each save over the other's changes.
    XmlValidator *other = windowFor(xmlFile);
    if (other && other != this) {
        other->bringToFront();
        return false;
    }
    // A record is shown read-only whichever way it came; another file opened from a window on
    // a record is the user's to edit.
    const bool wasReadOnly = m_readOnly;
    m_readOnly = isInRecordFolder(xmlFile);
    if (!loadFile(xmlFile)) {
        m_readOnly = wasReadOnly;
        editor()->setReadOnly(m_readOnly);
        return false;
    }
    setReadOnly(m_readOnly);
    validate();
    return true;
}

void XmlValidator::setDocumentation(const QString &file)
{
    m_docFile = file;
    m_docButton->show();
    connect(m_docButton, &QPushButton::clicked, this, &XmlValidator::showDoc);
}

void XmlValidator::setCodingAnsi()
{
    editor()->setCoding_ANSI();
}

void XmlValidator::setCodingUtf8()
{
    editor()->setCoding_UTF8();
}

void XmlValidator::setMark(int line)
{
    if (m_markedLines.contains(line)) {
        m_markedLines.removeAll(line);
        editor()->markerDelete(line, 1);
    } else {
        m_markedLines.append(line);
        std::sort(m_markedLines.begin(), m_markedLines.end());
        editor()->markerAdd(line, 1);
    }
}

QString XmlValidator::schemaNamespace() const
{
    return P5::schemaNamespace(editor()->text());
}

QString XmlValidator::schemaFileName() const
{
    return P5::schemaFileName(editor()->text());
}

void XmlValidator::setStatus(int line, int index)
{
    m_statusLabel->setText(XmlReport::cursorStatus(line, index));
}

void XmlValidator::selectNamedItem(const QString &piece, int line)
{
    const QString name = XmlReport::namedItem(piece);
    if (name.isEmpty())
        return;
    Scintilla *ed = editor();
    const int c = ed->text(line).indexOf(name);
    if (c < 0)
        return;
    ed->findFirst(name, false, true, false, false, true, -1, -1, false);
    ed->setSelection(line, c, line, c + name.size());
}

void XmlValidator::showLine()
{
    const QString report = m_reportView->toPlainText();
    const int at = report.indexOf(QStringLiteral("Zeile: "));
    const QString after = at < 0 ? QString() : report.mid(at + 7);
    const int line = qMax(0, XmlReport::leadingNumber(after)) - 1;
    Scintilla *ed = editor();
    int cursorLine = line;
    if (line < 0) {
        int index;
        ed->getCursorPosition(&cursorLine, &index);
    }
    ed->setSelection(cursorLine, 1, cursorLine, 1);
    ed->setCursorPosition(cursorLine, 0);
    if (line >= 0) {
        selectNamedItem(after, line);
        ed->ensureLineVisible(line);
        if (line > 0)
            ed->ensureLineVisible(line - 1);
        ed->ensureCursorVisible();
    }
    ed->setFocus();
}

void XmlValidator::showSchema()
{
    if (!QFileInfo(m_schemaFile).isFile())
        return;
    if (!m_schemaView) {
        m_schemaView = new ScinMultiView(nullptr);
        m_schemaView->mainSheet()->setCoding_UTF8();
    }
    m_schemaView->mainSheet()->loadFile(m_schemaFile, true);
    m_schemaView->resize(800, 600);
    m_schemaView->show();
}

void XmlValidator::showDoc()
{
    if (m_docFile.right(4).toLower() == QLatin1String(".pdf"))
        qDebug().noquote() << "show Doc: " + m_docFile;
}

void XmlValidator::open()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("XML-Datei öffnen"), m_startFolder,
                                                      QStringLiteral("XML-Dateien (*.xml *.XML)"));
    if (file.isEmpty())
        return;
    openOther(file);
}

bool XmlValidator::writeText(const QString &fileName)
{
    // Written whole through a temporary file in the encoding the file was read with; a failure
    // is shown by the editor.
    return editor()->writeFile(fileName, editor()->isUtf8());
}

bool XmlValidator::acceptsText(const QString &text)
{
    if (!text.trimmed().isEmpty())
        return true;
    QMessageBox::warning(this, QStringLiteral("Speichern"),
                         QStringLiteral("Der Text ist leer und wird nicht gespeichert:\n")
                             + (m_xmlFile.isEmpty() ? editor()->windowTitle() : m_xmlFile)
                             + QStringLiteral("\n\nEine leere Datei wäre keine Rechnung mehr. Mit "
                                              "«Rückgängig» kommt der Text zurück."));
    return false;
}

bool XmlValidator::acceptsWrite(const QString &fileName, const QString &text)
{
    if (isInRecordFolder(fileName)) {
        QMessageBox::warning(this, QStringLiteral("Speichern"),
                             QStringLiteral("Die Datei ist eine gesendete oder archivierte Rechnung "
                                            "und wird nicht überschrieben:\n")
                                 + QFileInfo(fileName).absoluteFilePath()
                                 + QStringLiteral("\n\nMit «Speichern unter» lässt sich der Text in "
                                                  "eine andere Datei schreiben."));
        return false;
    }
    return acceptsText(text);
}

void XmlValidator::save()
{
    if (m_readOnly || m_xmlFile.isEmpty())
        return;
    // Never over a file changed since it was loaded, nor anew where a file was moved away (a sent
    // invoice would be in created/ again, ready to be sent a second time): the editor says so.
    if (!editor()->mayWriteOver(m_xmlFile))
        return;
    writeText(m_xmlFile);
}

void XmlValidator::saveAs()
{
    if (!acceptsText(editor()->text()))
        return;
    const QString file =
        QFileDialog::getSaveFileName(this, QStringLiteral("XML-Datei speichern"), m_startFolder,
                                     QStringLiteral("XML-Dateien (*.xml)"), nullptr,
                                     QFileDialog::DontConfirmOverwrite);
    if (file.isEmpty())
        return;
    // Nothing is written among the records: a file there counts as sent.
    if (isInRecordFolder(file)) {
        QMessageBox::warning(this, QStringLiteral("Speichern unter"),
                             QStringLiteral("In diesem Ordner liegen gesendete oder archivierte "
                                            "Rechnungen; hier wird nichts gespeichert:\n")
                                 + QFileInfo(file).absolutePath()
                                 + QStringLiteral("\n\nBitte einen anderen Ordner wählen."));
        return;
    }
    // Its own name again, while that file was moved away (sent) or changed since it was loaded:
    // the editor says so, and nothing is created anew in created/.
    if (!m_xmlFile.isEmpty()
        && QFileInfo(file).absoluteFilePath() == QFileInfo(m_xmlFile).absoluteFilePath()
        && !editor()->mayWriteOver(m_xmlFile))
        return;
    // The copy goes to another file; the record itself stays as it was sent.
    if (m_readOnly && QFileInfo(file).absoluteFilePath() == m_xmlFile) {
        QMessageBox::warning(this, QStringLiteral("Speichern unter"),
                             QStringLiteral("Die Datei ist eine gesendete Rechnung und wird nicht "
                                            "überschrieben:\n")
                                 + m_xmlFile + QStringLiteral("\n\nBitte einen anderen Namen wählen."));
        return;
    }
    if (QFileInfo::exists(file)) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Speichern unter"),
                        QStringLiteral("Die Datei existiert bereits. Soll diese überschrieben werden?"),
                        QMessageBox::NoButton, this);
        QPushButton *yes = box.addButton(QStringLiteral("Ja, speichern"), QMessageBox::YesRole);
        QPushButton *no = box.addButton(QStringLiteral("Nein, abbrechen"), QMessageBox::NoRole);
        box.setDefaultButton(no);
        box.setEscapeButton(no);
        box.exec();
        if (box.clickedButton() != yes)
            return;
    }
    if (!writeText(file))
        return;
    // The copy is the user's own file, to be edited.
    const bool wasReadOnly = m_readOnly;
    m_readOnly = false;
    if (loadFile(file))
        setReadOnly(false);
    else
        setReadOnly(wasReadOnly);
    validate();
}

void XmlValidator::print()
{
    editor()->print();
}

void XmlValidator::format()
{
    Scintilla *ed = editor();
    if (m_readOnly || ed->text().trimmed().isEmpty())
        return;
    validate();
    if (!m_resultText.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool ok = false;
    QString message;
    const QString formatted = formatXmlText(ed->text(), &ok, &message);
    if (ok && formatted != ed->text()) {
        // One undo step, so that the formatting can be taken back.
        ed->beginUndoAction();
        ed->selectAll(true);
        ed->replaceSelectedText(formatted);
        ed->endUndoAction();
    }
    ed->fitLineNumberMargin();
    deleteAllMarks();
    validate();
    if (!ok && !message.isEmpty() && m_resultText.isEmpty())
        showResult(QStringLiteral("<p><b>Formatieren</b><br>") + message.toHtmlEscaped()
                   + QStringLiteral("</p>"));
    QApplication::restoreOverrideCursor();
}

void XmlValidator::changeWrap()
{
    Scintilla *ed = editor();
    ed->setWrapMode(ed->wrapMode() == QsciScintilla::WrapWord ? QsciScintilla::WrapNone
                                                              : QsciScintilla::WrapWord);
}

void XmlValidator::undo()
{
    editor()->undo();
    updataReUndo();
}

void XmlValidator::redo()
{
    editor()->redo();
    updataReUndo();
}

void XmlValidator::updataReUndo()
{
    m_undoButton->setEnabled(!m_readOnly && editor()->isUndoAvailable());
    m_redoButton->setEnabled(!m_readOnly && editor()->isRedoAvailable());
}

void XmlValidator::deleteAllMarks()
{
    m_markedLines.clear();
    editor()->markerDeleteAll(1);
}

void XmlValidator::validate()
{
    m_resultText.clear();
    deleteAllMarks();
    // The text as it is now names its namespace and version: its schema is chosen for it (an edit
    // from 4.40 to 4.50 is never checked against 4.40).
    m_schemaFile = ProgramSchema::forDocument(editor()->text());
    m_resultText = checkAgainstSchema(editor()->text(), m_schemaFile);
    showResult(m_resultText);
}

void XmlValidator::showResult(const QString &message)
{
    m_reportView->setReadOnly(false);
    deleteAllMarks();
    // Setting the page moves the report's cursor; the editor is placed below, once.
    const QSignalBlocker blocker(m_reportView);
    if (message.isEmpty()) {
        m_reportView->setHtml(XmlReport::validPage(m_xmlFile));
    } else {
        m_reportView->setHtml(XmlReport::invalidPage(message));
        const QStringList pieces = message.split(QStringLiteral("Zeile: "), Qt::SkipEmptyParts);
        bool first = true;
        for (const QString &piece : pieces) {
            const int line = XmlReport::leadingNumber(piece) - 1;
            if (line < 0)
                continue;
            if (!m_markedLines.contains(line))
                setMark(line);
            if (first) {
                first = false;
                selectNamedItem(piece, line);
                editor()->ensureLineVisible(line);
                if (line > 0)
                    editor()->ensureLineVisible(line - 1);
            }
        }
    }
    m_reportView->setReadOnly(true);
}

bool XmlValidator::hasUnsavedWork() const
{
    const Scintilla *sheet = editor();
    return sheet && sheet->isModified() && !sheet->isReadOnly();
}

bool XmlValidator::saveUnsavedWork()
{
    return editor() && editor()->save();
}

void XmlValidator::dropUnsavedWork()
{
    if (editor())
        editor()->setModified(false);
}

void XmlValidator::closeEvent(QCloseEvent *event)
{
    // The schema window first asks about its own typing: "Abbrechen" there keeps it and this
    // window, and a "Nein" here afterwards gives up nothing of the schema window's.
    if (m_schemaView && !m_schemaView->close()) {
        event->ignore();
        return;
    }
    if (!editor()->closeQuestion()) {
        event->ignore();
        return;
    }
    editor()->close();
    QSplitter::closeEvent(event);
}

} // namespace P5

#include "moc_xmlvalidator.cpp"
