// TextEdit: the tabbed rich-text editor window of the exports.
#include "textedit.h"

#include "fileprint.h"
#include "textcoding.h"
#include "textimport.h"

#include <QAction>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>

namespace {

// Keeps one QTextEdit per tab and stores what belongs to its file (path, encoding, line end,
// stamp) as dynamic properties on the editor itself, so these go away with the page. load() reads
// a file's bytes, decodes them, turns the line ends into LF and sets the properties; saveAs()
// takes them back to write the text in the same form and then renews path and stamp. The
// document's modified flag is the shared state: it drives the star in the tab title, and the close
// protocol reads it to learn whether a save succeeded. Saving works on the current page, so code
// that walks the pages makes a page current before it saves it.
const char *const kFileProperty = "vesk_file";
// How the page's file was written, so that a save writes it back the same way: the encoding's
// codec name (empty: the 8-bit code page), whether it began with a byte-order mark, and its line
// end. A new page is written in UTF-8 without mark, lines ending in LF.
const char *const kCodecProperty = "vesk_codec";
const char *const kMarkProperty = "vesk_mark";
const char *const kLineEndProperty = "vesk_line_end";
// The file as the page last read or wrote it (fileStamp()): a save over a file changed since then
// by another page or program would silently undo that change, so it is refused.
const char *const kStampProperty = "vesk_stamp";

// Size, modification time and SHA-1 of the file's bytes; empty when it cannot be read.
QByteArray fileStamp(const QString &path)
{
    // The digest catches a change that leaves size and time alike. A new time alone also makes a
    // different stamp, even when the bytes are the same.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QFileInfo info(path);
    return QByteArray::number(info.size()) + ' '
           + QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + ' '
           + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex();
}

// Whether both name the same file (also by another way to it, when it exists).
bool sameFile(const QString &a, const QString &b)
{
    // A new page has no file name, so an empty name must match nothing, not even another empty
    // one.
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (a == b)
        return true;
    // The canonical path resolves links and relative parts but is empty for a file that does not
    // exist. Without the test for empty, two different missing files would count as the same one.
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

bool isHtmlFile(const QString &path)
{
    // Only the last suffix counts, in either case: "A.HTML" is HTML, "a.html.txt" is plain text.
    // load() and saveAs() both decide by this, so a page changes its format when it is saved under
    // a name with another suffix.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("htm") || suffix == QLatin1String("html");
}

// The editor's text as plain text: paragraph and line separators (and the marks of table cells)
// become line breaks; unlike QTextEdit::toPlainText() non-breaking spaces stay.
QString plainText(const QTextEdit *editor)
{
    // The raw text keeps Qt's internal separators, which would otherwise end up in the file as odd
    // characters. Each is replaced by one LF, the only line end saveAs() expects when it puts in
    // the page's own.
    QString text = editor->document()->toRawText();
    for (QChar &c : text) {
        const ushort u = c.unicode();
        if (u == QChar::ParagraphSeparator || u == QChar::LineSeparator || u == 0xfdd0 || u == 0xfdd1)
            c = QLatin1Char('\n');
    }
    return text;
}

// The encoding of a file's bytes: the byte-order mark names it; else UTF-8 when the bytes are
// valid UTF-8 (plain ASCII too); else the 8-bit code page.
TextCoding::Encoding encodingOf(const QByteArray &bytes)
{
    // The mark is tested first because it is explicit; the UTF-8 test comes before the code page
    // because it can fail, while the code page is the fallback for whatever is left.
    TextCoding::Encoding encoding;
    if (TextCoding::byteOrderMark(bytes, &encoding))
        return encoding;
    return TextImport::isValidUtf8(bytes) ? TextCoding::Encoding::utf8(false) : TextCoding::Encoding::ansi();
}

// The line end the text uses first: CR LF, a lone CR or LF (LF when there is none).
QString lineEndOf(const QString &text)
{
    // The first line end stands for the whole file, so a file with mixed ends is saved with one
    // kind. For "a\r\nb" the match is at 1 and the character at 2 is LF, giving CR LF; a CR as the
    // last character has nothing after it and counts as a lone CR.
    const int at = text.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
    if (at < 0 || text.at(at) == QLatin1Char('\n'))
        return QStringLiteral("\n");
    return text.midRef(at + 1, 1) == QLatin1String("\n") ? QStringLiteral("\r\n") : QStringLiteral("\r");
}

// Characters an HTML file's encoding lacks as character references, which every encoding holds.
QString withReferences(const QString &html, const TextCoding::Encoding &encoding)
{
    QString out;
    out.reserve(html.size());
    for (int i = 0; i < html.size(); ++i) {
        // A character beyond U+FFFF takes two QChars and must be tested and written as one:
        // U+1F600 becomes "&#128512;", not two references to half characters. The check against
        // the size keeps a high surrogate at the very end from reading past the text.
        const bool pair = html.at(i).isHighSurrogate() && i + 1 < html.size() && html.at(i + 1).isLowSurrogate();
        const QString character = html.mid(i, pair ? 2 : 1);
        if (TextCoding::firstMissing(character, encoding) < 0)
            out += character;
        else
            out += QStringLiteral("&#%1;").arg(character.toUcs4().value(0));
        // The low half has been handled together with the high one.
        if (pair)
            ++i;
    }
    return out;
}

} // namespace

TextEdit::TextEdit(QWidget *parent, const char *name)
    : QMainWindow(parent)
    , m_tabs(new QTabWidget(this))
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    m_tabs->setDocumentMode(true);
    setCentralWidget(m_tabs);
    setupActions();
}

// Builds the menus and the format toolbar. The actions stay enabled without a page, so each
// handler has to cope with there being no editor.
void TextEdit::setupActions()
{
    QMenu *file = menuBar()->addMenu(tr("&Datei"));
    file->addAction(tr("&Neu"), this, &TextEdit::fileNew, QKeySequence::New);
    file->addAction(tr("Ö&ffnen..."), this, &TextEdit::fileOpen, QKeySequence::Open);
    file->addAction(tr("&Speichern"), this, &TextEdit::fileSave, QKeySequence::Save);
    file->addAction(tr("Speichern &unter..."), this, &TextEdit::fileSaveAs);
    file->addSeparator();
    file->addAction(tr("&Drucken..."), this, &TextEdit::filePrint, QKeySequence::Print);
    file->addSeparator();
    file->addAction(tr("S&chliessen"), this, &TextEdit::fileClose, QKeySequence::Close);
    file->addAction(tr("&Beenden"), this, &QWidget::close);

    // Wraps a QTextEdit slot so that the editor is looked up when the action is triggered.
    // Connecting to an editor directly would tie the action to one page, and no page exists yet
    // when the menus are built.
    auto withEditor = [this](void (QTextEdit::*slot)()) {
        return [this, slot]() {
            if (QTextEdit *editor = currentEditor())
                (editor->*slot)();
        };
    };
    QMenu *edit = menuBar()->addMenu(tr("&Bearbeiten"));
    edit->addAction(tr("&Rückgängig"), this, withEditor(&QTextEdit::undo), QKeySequence::Undo);
    edit->addAction(tr("&Wiederholen"), this, withEditor(&QTextEdit::redo), QKeySequence::Redo);
    edit->addSeparator();
    edit->addAction(tr("&Ausschneiden"), this, withEditor(&QTextEdit::cut), QKeySequence::Cut);
    edit->addAction(tr("&Kopieren"), this, withEditor(&QTextEdit::copy), QKeySequence::Copy);
    edit->addAction(tr("&Einfügen"), this, withEditor(&QTextEdit::paste), QKeySequence::Paste);
    edit->addAction(tr("Alles &markieren"), this, withEditor(&QTextEdit::selectAll),
                    QKeySequence::SelectAll);

    QMenu *format = menuBar()->addMenu(tr("&Format"));
    QToolBar *bar = addToolBar(tr("Format"));
    // Makes a handler from a function that gets an empty format to fill and the format at the
    // cursor to read. Since only the one toggled property is set in the empty format, merging it
    // leaves font, size and the other attributes of the text alone.
    auto charFormat = [this](std::function<void(QTextCharFormat &, const QTextCharFormat &)> f) {
        return [this, f]() {
            QTextEdit *editor = currentEditor();
            if (!editor)
                return;
            QTextCharFormat change;
            f(change, editor->currentCharFormat());
            // textCursor() returns a copy, so selecting the word here formats it without showing a
            // selection to the user. The merge into the current format afterwards makes newly
            // typed text follow the toggle too.
            QTextCursor cursor = editor->textCursor();
            if (!cursor.hasSelection())
                cursor.select(QTextCursor::WordUnderCursor);
            cursor.mergeCharFormat(change);
            editor->mergeCurrentCharFormat(change);
        };
    };
    QAction *bold = format->addAction(tr("&Fett"), this,
                                      charFormat([](QTextCharFormat &c, const QTextCharFormat &o) {
                                          // Every weight above normal counts as bold and is
                                          // switched back to normal. The format at the cursor
                                          // decides for the whole selection, so a mixed selection
                                          // becomes uniform.
                                          c.setFontWeight(o.fontWeight() > QFont::Normal
                                                              ? QFont::Normal
                                                              : QFont::Bold);
                                      }),
                                      QKeySequence::Bold);
    QAction *italic = format->addAction(
        tr("&Kursiv"), this,
        charFormat([](QTextCharFormat &c, const QTextCharFormat &o) {
            c.setFontItalic(!o.fontItalic());
        }),
        QKeySequence::Italic);
    QAction *underline = format->addAction(
        tr("&Unterstrichen"), this,
        charFormat([](QTextCharFormat &c, const QTextCharFormat &o) {
            c.setFontUnderline(!o.fontUnderline());
        }),
        QKeySequence::Underline);
    // The toolbar shows the same QAction objects as the menu, so shortcut and handler exist once.
    bar->addAction(bold);
    bar->addAction(italic);
    bar->addAction(underline);
    format->addSeparator();
    // Alignment belongs to paragraphs: it applies to the one with the cursor or to those the
    // selection touches, so no word needs to be selected as for the character formats.
    auto align = [this](Qt::Alignment a) {
        return [this, a]() {
            if (QTextEdit *editor = currentEditor())
                editor->setAlignment(a);
        };
    };
    bar->addSeparator();
    bar->addAction(format->addAction(tr("&Links"), this, align(Qt::AlignLeft)));
    bar->addAction(format->addAction(tr("&Zentriert"), this, align(Qt::AlignHCenter)));
    bar->addAction(format->addAction(tr("&Rechts"), this, align(Qt::AlignRight)));
    bar->addAction(format->addAction(tr("&Blocksatz"), this, align(Qt::AlignJustify)));
}

// Adds an empty page, makes it current and returns its editor, which the tab widget owns. load()
// relies on the page being wired up before the text is set.
QTextEdit *TextEdit::addPage(const QString &title)
{
    auto *editor = new QTextEdit(m_tabs);
    const int page = m_tabs->addTab(editor, title);
    m_tabs->setCurrentIndex(page);
    // The index is looked up at each signal because closing an earlier tab shifts the later ones.
    // For an editor no longer in the tabs indexOf() gives -1, which updateTitle() ignores.
    connect(editor->document(), &QTextDocument::modificationChanged, this,
            [this, editor]() { updateTitle(m_tabs->indexOf(editor)); });
    editor->setFocus();
    return editor;
}

void TextEdit::fileNew()
{
    // The counter only grows, so closing "Neu 1" does not free its number: the next new page is
    // "Neu 2".
    addPage(tr("Neu %1").arg(++m_newCount));
}

QTextEdit *TextEdit::currentEditor() const
{
    // The cast yields nullptr for a null widget, which covers the case without tabs.
    return qobject_cast<QTextEdit *>(m_tabs->currentWidget());
}

QString TextEdit::fileName(int page) const
{
    // Empty for an index out of range (such as -1 without tabs) as well as for a page never saved;
    // fileSave() takes both as a reason to go to fileSaveAs().
    QWidget *w = m_tabs->widget(page);
    return w ? w->property(kFileProperty).toString() : QString();
}

void TextEdit::updateTitle(int page)
{
    auto *editor = qobject_cast<QTextEdit *>(m_tabs->widget(page));
    if (!editor)
        return;
    QString title = m_tabs->tabText(page);
    // The old star is removed before the state is looked at, so repeated calls cannot pile up
    // stars: "a.txt*" goes back to "a.txt" and gets one star again only if the document is
    // modified.
    if (title.endsWith(QLatin1Char('*')))
        title.chop(1);
    m_tabs->setTabText(page, editor->document()->isModified() ? title + QLatin1Char('*') : title);
}

int TextEdit::pageOf(const QString &path) const
{
    for (int page = 0; page < m_tabs->count(); ++page) {
        if (sameFile(fileName(page), path))
            return page;
    }
    return -1;
}

bool TextEdit::load(const QString &path, QString *error)
{
    // The file is not read again when a page shows it, so unsaved changes in that page stay as
    // they are.
    const int open = pageOf(path);
    if (open >= 0) {
        m_tabs->setCurrentIndex(open);
        return true;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Die Datei konnte nicht gelesen werden:\n%1").arg(path);
        return false;
    }
    const QByteArray bytes = file.readAll();
    const TextCoding::Encoding encoding = encodingOf(bytes);
    QString text;
    QString reason;
    if (!TextCoding::decode(bytes, encoding, &text, &reason)) {
        if (error)
            *error = QStringLiteral("Die Datei %1 ist keine lesbare Textdatei: %2").arg(path, reason);
        return false;
    }
    // The line end has to be taken before the next step replaces it. There CR LF goes first;
    // replacing the lone CR first would turn each CR LF into two line breaks.
    const QString lineEnd = lineEndOf(text);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // The page is added only once reading and decoding have succeeded, so a failed load leaves no
    // empty tab behind.
    QTextEdit *editor = addPage(QFileInfo(path).fileName());
    if (isHtmlFile(path))
        editor->setHtml(text);
    else
        editor->setPlainText(text);
    // Filling the page is no change by the user; with the flag set, closing an untouched page
    // would ask about saving.
    editor->document()->setModified(false);
    editor->setProperty(kFileProperty, path);
    editor->setProperty(kCodecProperty, encoding.codec);
    editor->setProperty(kMarkProperty, encoding.bom);
    editor->setProperty(kLineEndProperty, lineEnd);
    editor->setProperty(kStampProperty, fileStamp(path));
    return true;
}

bool TextEdit::saveAs(const QString &path, QString *error)
{
    QTextEdit *editor = currentEditor();
    if (!editor || path.isEmpty()) {
        if (error)
            *error = QStringLiteral("Es ist keine Seite zum Speichern offen.");
        return false;
    }
    const bool html = isHtmlFile(path);
    // The page's own file, changed since the page read or wrote it: saving would undo that change.
    const QString own = editor->property(kFileProperty).toString();
    // The stamp is compared only when the target is the page's own file and still exists. A file
    // deleted meanwhile holds no other version to lose and is simply written anew.
    if (!own.isEmpty() && sameFile(own, path) && QFileInfo::exists(path)
        && fileStamp(path) != editor->property(kStampProperty).toByteArray()) {
        if (error)
            *error = QStringLiteral("Die Datei %1 wurde nicht gespeichert:\nSie wurde geändert, seit sie hier "
                                    "geöffnet oder gespeichert wurde (in einer anderen Seite oder von einem "
                                    "anderen Programm). Speichern Sie den Text unter einem anderen Namen, "
                                    "um keine der beiden Fassungen zu verlieren.")
                         .arg(path);
        return false;
    }
    // The test is whether the property exists, not whether it is empty, because an empty codec
    // name means the 8-bit code page. A page that was never loaded lacks the property and keeps
    // UTF-8. Saving under another name does not change the encoding either.
    TextCoding::Encoding encoding = TextCoding::Encoding::utf8(false);
    if (editor->property(kCodecProperty).isValid())
        encoding = TextCoding::Encoding{editor->property(kCodecProperty).toByteArray(),
                                        editor->property(kMarkProperty).toBool()};
    QString text;
    if (html) {
        // The charset is written into the HTML head, so it must name the encoding the bytes really
        // get. The code page has an empty codec name and needs one spelled out here.
        const QByteArray charset = encoding.isAnsi() ? QByteArrayLiteral("windows-1252") : encoding.codec;
        text = withReferences(editor->document()->toHtml(charset), encoding);
    } else {
        text = plainText(editor);
        // Saved as "?" the letter would be lost without a word.
        const QString missing = TextCoding::missingMessage(text, encoding);
        if (!missing.isEmpty()) {
            if (error)
                *error = QStringLiteral("Die Datei %1 wurde nicht gespeichert:\n%2\nEntfernen Sie das "
                                        "Zeichen oder speichern Sie den Text als HTML.")
                             .arg(path, missing);
            return false;
        }
    }
    // Up to here the text has only LF. A new page has no stored line end, gets an empty string and
    // stays with LF; for a page loaded with CR LF, "a\nb" is written as "a\r\nb".
    const QString lineEnd = editor->property(kLineEndProperty).toString();
    if (!lineEnd.isEmpty() && lineEnd != QLatin1String("\n"))
        text.replace(QLatin1Char('\n'), lineEnd);
    QString reason;
    if (!TextCoding::writeAtomically(path, TextCoding::encode(text, encoding), &reason)) {
        if (error)
            *error = QStringLiteral("Die Datei konnte nicht gespeichert werden:\n%1\n%2").arg(path, reason);
        return false;
    }
    // Reached only after a successful write, so a failed save leaves path, stamp and modified flag
    // as they were. The stamp must be taken anew from the file just written, or the next save
    // would take our own change for a foreign one and refuse it.
    editor->setProperty(kFileProperty, path);
    editor->setProperty(kStampProperty, fileStamp(path));
    m_tabs->setTabText(m_tabs->currentIndex(), QFileInfo(path).fileName());
    editor->document()->setModified(false);
    return true;
}

void TextEdit::fileOpen()
{
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Datei öffnen"), QString(),
        tr("Texte (*.txt *.htm *.html);;Alle Dateien (*)"));
    QString error;
    // An empty path means the dialog was cancelled, which is no error.
    if (!path.isEmpty() && !load(path, &error))
        QMessageBox::warning(this, tr("Fehler:"), error);
}

void TextEdit::fileSave()
{
    // With no tab open the name is empty too, and fileSaveAs() then returns without a dialog.
    const QString path = fileName(m_tabs->currentIndex());
    if (path.isEmpty()) {
        fileSaveAs();
        return;
    }
    QString error;
    if (!saveAs(path, &error))
        QMessageBox::warning(this, tr("Fehler:"), error);
}

void TextEdit::fileSaveAs()
{
    if (!currentEditor())
        return;
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Speichern unter"), fileName(m_tabs->currentIndex()),
        tr("HTML (*.htm *.html);;Text (*.txt)"));
    QString error;
    if (!path.isEmpty() && !saveAs(path, &error))
        QMessageBox::warning(this, tr("Fehler:"), error);
}

void TextEdit::filePrint()
{
    QTextEdit *editor = currentEditor();
    if (!editor)
        return;
    // The order matters: the dialog sets up the printer, then the guard for file output takes it
    // over before anything is drawn, and finish() reports the result after printing.
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A file the printer writes (the dialog's "print to file") is replaced only by a whole PDF.
    Platform::FilePrint file(printer);
    editor->print(&printer);
    QString error;
    if (!file.finish(&error))
        QMessageBox::warning(this, tr("Fehler"), error);
}

// True when the page may go: unchanged, saved, or given up by the user. After "No" the modified
// flag stays set, so the text is still treated as unsaved if the window remains open.
bool TextEdit::maybeSave(int page)
{
    auto *editor = qobject_cast<QTextEdit *>(m_tabs->widget(page));
    if (!editor || !editor->document()->isModified())
        return true;
    // fileSave() works on the current page, and the user should see the text being asked about.
    m_tabs->setCurrentIndex(page);
    const auto answer = QMessageBox::question(
        this, tr("Achtung!"),
        tr("Der Text \"%1\" wurde geändert.\nWollen Sie die Änderungen speichern?")
            .arg(m_tabs->tabText(page)),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Yes) {
        fileSave();
        // fileSave() returns nothing, so the flag tells the outcome: it is still set when the save
        // failed or the file dialog was cancelled, and the page then has to stay.
        return !editor->document()->isModified();
    }
    return true;
}

bool TextEdit::fileClose()
{
    const int page = m_tabs->currentIndex();
    if (page < 0 || !maybeSave(page))
        return false;
    // removeTab() takes the page out without deleting it, and afterwards the index may stand for
    // the next page. The pointer is therefore fetched first and the editor deleted by hand.
    QWidget *editor = m_tabs->widget(page);
    m_tabs->removeTab(page);
    delete editor;
    return true;
}

bool TextEdit::hasUnsavedWork() const
{
    for (int page = 0; page < m_tabs->count(); ++page) {
        auto *editor = qobject_cast<QTextEdit *>(m_tabs->widget(page));
        if (editor && editor->document()->isModified())
            return true;
    }
    return false;
}

// Saves page by page and stops at the first one still modified afterwards, leaving that page in
// front. Pages saved before it stay saved.
bool TextEdit::saveUnsavedWork()
{
    for (int page = 0; page < m_tabs->count(); ++page) {
        auto *editor = qobject_cast<QTextEdit *>(m_tabs->widget(page));
        if (!editor || !editor->document()->isModified())
            continue;
        m_tabs->setCurrentIndex(page);
        fileSave();
        if (editor->document()->isModified())
            return false;
    }
    return true;
}

void TextEdit::dropUnsavedWork()
{
    // Clears only the flags; texts and pages remain. A later closeEvent() then finds nothing to
    // ask about.
    for (int page = 0; page < m_tabs->count(); ++page) {
        if (auto *editor = qobject_cast<QTextEdit *>(m_tabs->widget(page)))
            editor->document()->setModified(false);
    }
}

void TextEdit::closeEvent(QCloseEvent *event)
{
    // Nothing is removed during the questions, so a cancel at the third page leaves the window
    // with all its pages, though the ones answered with "Yes" are already saved.
    for (int page = 0; page < m_tabs->count(); ++page) {
        if (!maybeSave(page)) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

#include "moc_textedit.cpp"
