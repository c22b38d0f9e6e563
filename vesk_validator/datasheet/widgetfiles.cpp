// DATA::Widget: loading text, tree, CSV and XML files into the sheet, saving it as a text file and
// exporting the shown rows as an HTML table for the office programs.
#include "widget.h"

#include "columndefs.h"
#include "csvsheet.h"
#include "openfailure.h"
#include "platformnames.h"
#include "rowblock.h"
#include "sheet.h"
#include "sheetscrollbar.h"
#include "sheettext.h"
#include "textcoding.h"
#include "textfile.h"
#include "view.h"
#include "xmlsax.h"
#include "xmltreeviewparser.h"

#include "message.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTextCodec>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace DATA {

namespace {

// What tells a file's versions apart: on Unix its inode (a file replaced whole gets a new one),
// size and times to the nanosecond; elsewhere size and time of change. Empty when the file is
// missing.
QByteArray filesStamp(const QString &path)
{
    if (path.isEmpty())
        return QByteArray();
#ifdef Q_OS_UNIX
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QByteArray();
    return QByteArray::number(qulonglong(st.st_dev)) + ':'
           + QByteArray::number(qulonglong(st.st_ino)) + ':'
           + QByteArray::number(qlonglong(st.st_size)) + ':'
           + QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.'
           + QByteArray::number(qlonglong(st.st_mtim.tv_nsec)) + ':'
           + QByteArray::number(qlonglong(st.st_ctim.tv_sec)) + '.'
           + QByteArray::number(qlonglong(st.st_ctim.tv_nsec));
#else
    const QFileInfo info(path);
    if (!info.exists())
        return QByteArray();
    return QByteArray::number(info.size()) + ':'
           + QByteArray::number(info.lastModified().toMSecsSinceEpoch());
#endif
}

// Titles of the two columns of an XML file shown as a tree.
const QString kFilesXmlTitleLine = QStringLiteral("Bezeichnung\tText\n");

// Nothing but white space (a text that setText leaves alone).
bool filesIsBlank(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

// Horizontal cell code of a column by its first 200 values: right (3) as soon as one is a number
// above 0, else centre (4) when all non-empty values are equally long, else left (2).
int filesValueAlignment(View *view, int column)
{
    const int n = qMin(view->rowCount(), 200);
    int firstLength = -1;
    bool mixed = false;
    for (int row = 0; row < n; ++row) {
        const QString value = view->cellValue(row, column, false);
        if (value.toDouble() > 0)
            return 3;
        if (value.isEmpty())
            continue;
        if (firstLength < 0)
            firstLength = value.size();
        else if (value.size() != firstLength)
            mixed = true;
    }
    return mixed ? 2 : 4;
}

// Bank statements: date columns centred, amount columns right, whatever the values say.
int filesBankAlignment(const QString &title, int code)
{
    const QString t = title.toLower();
    if (t.contains(QLatin1String("datum")) || t.contains(QLatin1String("valuta")))
        code = 4;
    if (t.contains(QLatin1String("gutschrift")) || t.contains(QLatin1String("lastschrift"))
        || t.contains(QLatin1String("saldo")))
        code = 3;
    return code;
}

// A question before loading, "Ja" the default, "Abbrechen" on Escape; Cancel also when the
// sheet was closed while the question was open.
int filesAskBeforeLoading(QWidget *sheet, QMessageBox::Icon icon, const QString &text,
                          const QString &title = QStringLiteral("Laden"))
{
    QMessageBox question(icon, title, text,
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, sheet);
    question.button(QMessageBox::Yes)->setText(QStringLiteral("Ja"));
    question.button(QMessageBox::No)->setText(QStringLiteral("Nein"));
    question.button(QMessageBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    question.setDefaultButton(QMessageBox::Yes);
    question.setEscapeButton(QMessageBox::Cancel);
    const QPointer<QWidget> alive(sheet);
    const int answer = question.exec();
    return alive ? answer : int(QMessageBox::Cancel);
}

// The XML document as outline lines; false with the parser's message when it is not whole.
bool filesXmlOutline(const QByteArray &bytes, const QString &text, bool fromText, QString *outline,
                     QString *error)
{
    P5::XML_TreeViewParser parser;
    parser.reset();
    const PXmlParseResult result
        = fromText ? parseXmlText(text, parser, true) : parseXml(bytes, parser, true);
    *outline = parser.result();
    if (result.ok)
        return true;
    *error
        = result.line > 0
              ? QStringLiteral("Das XML ist in Zeile %1, Spalte %2 fehlerhaft oder "
                               "unvollständig: %3")
                    .arg(result.line)
                    .arg(result.column)
                    .arg(result.message)
              : QStringLiteral("Das XML ist fehlerhaft oder unvollständig: %1").arg(result.message);
    return false;
}

// The text as file bytes in the 8-bit code page; false with the reason for a character the page
// lacks (it would be written as "?").
bool filesAnsiBytes(const QString &text, QByteArray *bytes, QString *error)
{
    QTextCodec::ConverterState state;
    *bytes = Platform::ansiCodec()->fromUnicode(text.constData(), text.size(), &state);
    if (state.invalidChars == 0)
        return true;
    bytes->clear();
    *error = Platform::nonAnsiMessage(text);
    return false;
}

// Characters the 8-bit code page lacks as HTML character references, so the table loses none.
QString filesHtmlAnsiSafe(const QString &text)
{
    if (Platform::firstNonAnsi(text) < 0)
        return text;
    QString out;
    out.reserve(text.size());
    const QVector<uint> codes = text.toUcs4();
    for (uint code : codes) {
        const QString character = QString::fromUcs4(&code, 1);
        if (Platform::firstNonAnsi(character) >= 0)
            out += QStringLiteral("&#%1;").arg(code);
        else
            out += character;
    }
    return out;
}

class FilesWaitCursor
{
public:
    FilesWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~FilesWaitCursor() { restore(); }
    void restore()
    {
        if (m_active)
            QGuiApplication::restoreOverrideCursor();
        m_active = false;
    }
    FilesWaitCursor(const FilesWaitCursor &) = delete;
    FilesWaitCursor &operator=(const FilesWaitCursor &) = delete;

private:
    bool m_active = true;
};

QString filesStartFolder()
{
    const QString desktop = QDir::homePath() + QStringLiteral("/Desktop");
    return QDir(desktop).exists() ? desktop : QDir::homePath();
}

} // namespace

// --- Loading ---------------------------------------------------------------------------------

void Widget::ensureView()
{
    if (m_view)
        return;
    // The widget does not own a view it is given; one it makes for itself lives as long as it.
    auto *ownSheet = new Sheet;
    auto *ownView = new View(this);
    connect(ownView, &QObject::destroyed, [ownSheet]() { delete ownSheet; });
    ownView->setSheet(ownSheet);
    Look look;
    look.font = font();
    ownView->setLook(look);
    setView(ownView, font());
}

void Widget::showSheetFromTop()
{
    if (!m_view)
        return;
    dropEditorOfOldSheet();
    m_view->hiddenRows = QVector<bool>(m_view->rowCount(), false).toList();
    setMultiView(1, 1);
    SplitView *first = panes.value(paneKey(0, 0));
    if (!first)
        return;
    first->firstRow = 0;
    first->firstColumn = 0;
    if (!m_verticalBars.isEmpty())
        m_verticalBars.first()->setMaximum(m_view->rowCount() - 1);
    syncHorizontalBar(first);
    syncVerticalBar(first);
}

void Widget::reportLoadFailure(const QString &path, const QString &reason)
{
    QMessageBox::warning(this, QStringLiteral("Laden"),
                         QStringLiteral("Die Datei\n%1\nwurde nicht geladen:\n\n%2")
                             .arg(QDir::toNativeSeparators(path), reason));
}

void Widget::markSaved()
{
    const Sheet *data = m_view ? m_view->sheet() : nullptr;
    savedStore = data ? data->sheetData() : nullptr;
    savedEditCount = savedStore ? savedStore->editCount : 0;
    stampedPath = filePathName;
    fileStamp = filesStamp(filePathName);
}

bool Widget::hasUnsavedEdits() const
{
    const Sheet *data = m_view ? m_view->sheet() : nullptr;
    const SheetData *store = data ? data->sheetData() : nullptr;
    return store && store == savedStore && store->editCount != savedEditCount;
}

bool Widget::askBeforeDroppingEdits(bool closing)
{
    if (!hasUnsavedEdits())
        return true;
    const int answer = filesAskBeforeLoading(
        this, QMessageBox::Question,
        QStringLiteral("Die Tabelle hat Änderungen, die noch nicht gespeichert "
                       "sind.\n\nSollen sie vor dem %1 gespeichert werden?")
            .arg(closing ? QStringLiteral("Schliessen") : QStringLiteral("Laden")),
        closing ? QStringLiteral("Schliessen") : QStringLiteral("Laden"));
    if (answer == QMessageBox::Cancel)
        return false;
    // The sheet's own file is the one the question is about: it is not asked for once more.
    return answer == QMessageBox::No || saveAndReport(false);
}

int Widget::askAboutLongQuote(const CsvSheet &csv)
{
    return filesAskBeforeLoading(
        this, QMessageBox::Warning,
        QStringLiteral("In Zeile %1 beginnt ein Feld mit einem Anführungszeichen, das erst in "
                       "Zeile %2 schliesst. Die Zeilen %1 bis %2 würden zu einem einzigen Feld."
                       "\n\nSollen solche Anführungszeichen als gewöhnliche Zeichen "
                       "gelesen werden?")
            .arg(csv.longQuoteLine)
            .arg(csv.longQuoteLine + csv.longQuoteLineEnds));
}

bool Widget::loadFromFile(const QString &path, bool isUtf8)
{
    if (!askBeforeDroppingEdits())
        return false;
    if (path.isEmpty()) {
        QString folder = QDir::homePath() + QStringLiteral("/Desktop");
        if (!filePathName.isEmpty() || !windowTitle().isEmpty()) {
            if (QFileInfo::exists(filePathName))
                folder = QFileInfo(filePathName).absoluteDir().absolutePath();
            else if (QFileInfo::exists(windowTitle()))
                folder = QFileInfo(windowTitle()).absolutePath();
        }
        if (!QDir(folder).exists())
            folder = QDir::homePath();
        const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Datei auswählen"),
                                                            folder, QString());
        if (chosen.isEmpty())
            return false;
        // The question about the edits has been answered: the load of the chosen file does not
        // put it again, and a load that fails leaves the edits counted as unsaved.
        const quint64 keep = savedEditCount;
        if (hasUnsavedEdits())
            savedEditCount = savedStore->editCount;
        const bool loaded = loadFromFile(chosen, isUtf8);
        if (!loaded && savedStore)
            savedEditCount = keep;
        return loaded;
    }

    ensureView();
    // The kind by the file's own name and suffix: a folder such as "Export.csv" or "Streets"
    // makes none, nor does a word that only holds the letters ("Streets.txt"); a name that
    // ends in "tree" ("mytree.txt", "tree_2.txt") is a tree.
    const QString suffix = QFileInfo(path).suffix().toLower();
    const bool csv = suffix == QLatin1String("csv");
    const bool xml = suffix == QLatin1String("xml");
    static const QRegularExpression treeWord(QStringLiteral("tree(?![a-z])"));
    const bool tree = !xml && treeWord.match(QFileInfo(path).fileName().toLower()).hasMatch();

    // Everything is read and converted before the sheet changes: a file that is not whole
    // leaves the sheet as it was.
    QString text;
    QString error;
    // A flat CSV file goes to the sheet as split rows; the other kinds as sheet text.
    bool csvTable = false;
    TextCoding::Encoding encoding = TextCoding::Encoding::ansi();
    QStringList csvTitles;
    QList<QStringList> csvRows;
    bool csvTitleFirst = false;
    if (xml && !csv) {
        // An XML file names its own encoding (UTF-8 when it names none); the parser reads it.
        QFile file(path);
        if (!file.exists()) {
            reportLoadFailure(path, QStringLiteral("Die Datei gibt es nicht."));
            return false;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            reportLoadFailure(
                path,
                QStringLiteral("Die Datei lässt sich nicht lesen (%1).").arg(file.errorString()));
            return false;
        }
        const QString tooLarge = textFileTooLarge(file.size());
        if (!tooLarge.isEmpty()) {
            reportLoadFailure(path, tooLarge);
            return false;
        }
        const QByteArray bytes = file.readAll();
        if (!filesXmlOutline(bytes, QString(), false, &text, &error)) {
            reportLoadFailure(path, error);
            return false;
        }
        // The outline holds whatever the XML file's encoding holds; its text is saved in UTF-8
        // with its mark, which keeps every character and reads back as it was.
        encoding = {QByteArrayLiteral("UTF-8"), true};
    } else {
        if (!readTextFile(path, isUtf8, &text, &error, &encoding)) {
            reportLoadFailure(path, error);
            return false;
        }
        if (csv) {
            CsvSheet parsed = readCsvSheet(text, xml || tree);
            if (parsed.longQuoteLine > 0) {
                const int answer = askAboutLongQuote(parsed);
                if (answer == QMessageBox::Cancel)
                    return false;
                if (answer == QMessageBox::Yes)
                    parsed = readCsvSheet(text, xml || tree, true);
            }
            text.clear();
            if (xml || tree)
                text = csvSheetText(parsed);
            else
                csvTable = takeCsvTable(parsed, &csvTitles, &csvRows, &csvTitleFirst);
        }
        if (xml && !filesXmlOutline(QByteArray(), text, true, &text, &error)) {
            reportLoadFailure(path, error);
            return false;
        }
    }
    if (xml)
        text = kFilesXmlTitleLine + text;
    if (!csvTable && filesIsBlank(text)) {
        reportLoadFailure(path, QStringLiteral("Die Datei enthält keine Daten."));
        return false;
    }

    filePathName = path;
    fileEncoding = encoding;
    Sheet *data = m_view->sheet();
    data->resetIndexes();
    if (m_view->columnDefs())
        m_view->columnDefs()->clear();
    m_view->resetState();

    int width = 0;
    if (xml || tree) {
        m_view->setLevelIndent(30);
        width = data->setText(text, true, m_view->font(), 0);
        m_view->applyColumnDefs(false);
        m_view->setColumnsEditable(true);
        m_view->setColumnEditable(0, false);
        const int columns = xml ? 2 : data->titles().size();
        for (int c = 0; c < columns; ++c) {
            m_view->setTitleAlignment(c, 5, 4);
            m_view->setColumnAlignment(c, (xml || c == 0) ? 2 : filesValueAlignment(m_view, c), 2);
        }
    } else {
        m_view->setLevelIndent(0);
        if (csvTable) {
            data->setTable(csvTitles, std::move(csvRows));
            data->setTitleLineIsFirstRow(csvTitleFirst);
        } else
            data->setText(text, false, m_view->font(), 0);
        m_view->applyColumnDefs(true);
        m_view->setColumnsEditable(true);
        const QStringList titles = data->titles();
        for (int c = 0; c < titles.size(); ++c) {
            m_view->setTitleAlignment(c, 5, 4);
            m_view->setColumnAlignment(
                c, filesBankAlignment(titles.at(c), filesValueAlignment(m_view, c)), 4);
        }
    }
    m_view->setTitles(data->titles());
    if (width > 0)
        m_view->setColumnWidth(0, width + 12 + treeIndentWidth(30, data->maxLevel()));
    if (xml)
        m_view->setColumnWidth(1, 680);
    setWindowTitle(QFileInfo(path).absoluteFilePath());
    showSheetFromTop();
    update();
    markSaved();
    return true;
}

QString Widget::loadStringFromFile(bool isUtf8)
{
    ensureView();
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Datei auswählen"),
                                                        filesStartFolder(), QString());
    if (chosen.isEmpty() || !QFileInfo::exists(chosen))
        return QString();
    QString text;
    QString error;
    TextCoding::Encoding encoding;
    if (!readTextFile(chosen, isUtf8, &text, &error, &encoding)) {
        reportLoadFailure(chosen, error);
        return QString();
    }
    const QString loaded = loadString(text, chosen);
    if (!loaded.isEmpty())
        fileEncoding = encoding;
    return loaded;
}

QString Widget::loadString(const QString &str, const QString &path)
{
    ensureView();
    if (str.isEmpty() || path.isEmpty() || !QFileInfo::exists(path))
        return QString();
    if (!askBeforeDroppingEdits())
        return QString();
    filePathName = path;
    QString text = str;
    if (m_view->levelIndent < 1)
        m_view->sheet()->setText(text, false, m_view->font(), 0);
    else
        m_view->sheet()->setText(text, true, m_view->font(), m_view->levelIndent);
    markSaved();
    showSheetFromTop();
    update();
    return filePathName;
}

QString Widget::loadXML(const QString &xmlString)
{
    QString outline;
    QString error;
    filesXmlOutline(QByteArray(), xmlString, true, &outline, &error);
    return outline;
}

void Widget::setRows(const QList<QStringList> &rows, int columns, bool firstRowIsTitles)
{
    if (!m_view || !m_view->sheet())
        return;
    m_view->sheet()->setRows(rows, columns, firstRowIsTitles);
    savedStore = m_view->sheet()->sheetData();
    savedEditCount = savedStore->editCount;
    showSheetFromTop();
}

void Widget::setNewData(const QList<QStringList> &rows)
{
    if (!m_view || !m_view->sheet())
        return;
    auto *store = new SheetData;
    store->setRowBlock(new RowBlock(rows), QList<int>(), QList<int>());
    m_view->sheet()->setStore(store);
    savedStore = store;
    savedEditCount = store->editCount;
    showSheetFromTop();
}

void Widget::defineColumn(int column, int fieldType, bool flag, int index, const QStringList &list)
{
    if (!m_view)
        return;
    m_view->defineColumn(column, fieldType, flag, index, list);
    update();
}

// --- Saving ----------------------------------------------------------------------------------

QString Widget::sheetText(const QStringList &titles, bool padRows)
{
    if (!m_view || !m_view->sheet())
        return QString();
    return sheetSaveText(*m_view->sheet(), titles, padRows, m_view->isTreeView());
}

bool Widget::writeTextFile(QString path, const QStringList &titles, bool padRows,
                           QString *errorText, bool askOverwrite)
{
    if (path.isEmpty()) {
        path = QFileDialog::getSaveFileName(this, QString(), QString(), QString());
        if (path.isEmpty())
            return false;
        filePathName = path;
    }
    // A file changed since this sheet was loaded from it or saved to it (by another window or
    // program) is not written over: that would silently undo the other change.
    if (!stampedPath.isEmpty() && QFileInfo(path) == QFileInfo(stampedPath)) {
        const QByteArray now = filesStamp(path);
        if (!now.isEmpty() && now != fileStamp) {
            if (errorText)
                *errorText = QStringLiteral("Die Datei wurde seit dem Laden verändert, etwa in "
                                            "einem anderen Fenster.");
            QMessageBox question(QMessageBox::Warning, QStringLiteral("Speichern"),
                                 QStringLiteral("Die Datei wurde seit dem Laden verändert, etwa "
                                                "in einem anderen Fenster, und wird nicht "
                                                "überschrieben.\n\nSoll sie neu geladen werden? "
                                                "Die Änderungen in dieser Tabelle gehen dabei "
                                                "verloren."),
                                 QMessageBox::Yes | QMessageBox::No, this);
            question.button(QMessageBox::Yes)->setText(QStringLiteral("Ja, neu laden"));
            question.button(QMessageBox::No)->setText(QStringLiteral("Nein"));
            question.setDefaultButton(QMessageBox::No);
            question.setEscapeButton(QMessageBox::No);
            const QPointer<Widget> self(this);
            if (question.exec() == QMessageBox::Yes && self) {
                // The reload drops the edits, as asked, without asking again; a reload that
                // fails leaves them counted as unsaved.
                const quint64 keep = savedEditCount;
                if (hasUnsavedEdits())
                    savedEditCount = savedStore->editCount;
                if (!loadFromFile(path, !fileEncoding.isAnsi()) && savedStore)
                    savedEditCount = keep;
            }
            return false;
        }
    }
    if (askOverwrite && QFileInfo::exists(path)) {
        QMessageBox question(QMessageBox::NoIcon, QStringLiteral("Speichern"),
                             QStringLiteral("Die Datei existiert bereits.\n\nSoll sie "
                                            "überschrieben werden?"),
                             QMessageBox::Yes | QMessageBox::No);
        question.button(QMessageBox::Yes)->setText(QStringLiteral("Ja"));
        question.button(QMessageBox::No)->setText(QStringLiteral("Nein, abbrechen"));
        question.setDefaultButton(QMessageBox::No);
        question.setEscapeButton(QMessageBox::No);
        const QPointer<Widget> self(this);
        if (question.exec() != QMessageBox::Yes || !self)
            return false;
    }
    QString error;
    QByteArray bytes;
    bool ok;
    if (fileEncoding.isAnsi()) {
        // The sheet is written in the code page in one pass; a text with a character the page
        // lacks goes through the codec once more, which names that character.
        ok = (m_view && m_view->sheet()
              && sheetSaveAnsi(*m_view->sheet(), titles, padRows, m_view->isTreeView(), &bytes))
             || filesAnsiBytes(sheetText(titles, padRows), &bytes, &error);
    } else {
        // A file read in UTF-8 (or UTF-16, UTF-32) is written in it again, with its mark when it
        // had one; a character the encoding cannot hold is named, not replaced.
        const QString text = sheetText(titles, padRows);
        error = TextCoding::missingMessage(text, fileEncoding);
        ok = error.isEmpty();
        if (ok)
            bytes = TextCoding::encode(text, fileEncoding);
    }
    if (ok) {
        FilesWaitCursor wait;
        ok = TextCoding::writeAtomically(path, bytes, &error);
    }
    if (!ok && errorText)
        *errorText = error;
    return ok;
}

void Widget::saveToFile()
{
    saveAndReport();
}

bool Widget::saveAndReport(bool askOverwrite)
{
    if (!m_view || !m_view->sheet())
        return false;
    if (filePathName.isEmpty()) {
        const QString chosen = QFileDialog::getSaveFileName(this, QString(), QString(), QString());
        if (!chosen.isEmpty())
            filePathName = chosen;
    }
    QString error;
    // The sheet is saved as tab-separated text, which would leave a CSV file unreadable for the
    // programs it came from and an XML file unreadable altogether; such a file stays as it is.
    const QString suffix = QFileInfo(filePathName).suffix().toLower();
    const bool foreignKind = suffix == QLatin1String("csv") || suffix == QLatin1String("xml");
    if (foreignKind) {
        error = QStringLiteral("Die Tabelle wird als Text mit Tabulatoren gespeichert; die CSV- "
                               "oder XML-Datei wäre danach unbrauchbar. Bitte mit «Speichern "
                               "unter» einen Namen mit der Endung .txt wählen.");
    } else if (!filePathName.isEmpty()
               && writeTextFile(filePathName, m_view->sheet()->titles(), true, &error,
                                askOverwrite)) {
        markSaved();
        auto *note = new P5::Message;
        note->setAttribute(Qt::WA_DeleteOnClose);
        note->setButtonTexts(0);
        note->parseTags(QStringLiteral("<info>Speichern war erfolgreich."));
        note->show(2000);
        return true;
    }
    QMessageBox::warning(this, QStringLiteral("Speichern"),
                         QStringLiteral("Die Datei wurde nicht gespeichert:\n") + filePathName
                             + QStringLiteral("\n\n") + error,
                         QMessageBox::Ok);
    return false;
}

void Widget::saveToFileAs()
{
    const QString chosen = QFileDialog::getSaveFileName(this, QString(), QString(), QString());
    if (chosen.isEmpty())
        return;
    // The sheet stays bound to its file until the new one has really been written. The dialog
    // has asked before an existing file is replaced; that question is not put twice.
    const QString previous = filePathName;
    filePathName = chosen;
    if (!saveAndReport(false))
        filePathName = previous;
}

// --- HTML export -----------------------------------------------------------------------------

bool Widget::writeHtmlTable(QString path, const QString &extension, bool withTitles)
{
    if (!m_view || !m_view->sheet())
        return false;
    if (path.isEmpty())
        path = QStringLiteral("temp");
    if (!path.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive))
        path += QLatin1Char('.') + extension;
    path = QFileInfo(path).absoluteFilePath();
    const QStringList titles = m_view->titles();
    if (m_view->rowCount() < 1 || titles.isEmpty())
        return false;

    FilesWaitCursor wait;
    QList<int> columns;
    for (int c = 0; c < titles.size(); ++c) {
        if (!m_view->isColumnHidden(c))
            columns.append(c);
    }
    const auto align = [this](int column) {
        const int code = column < m_view->cellAlignH.size() ? m_view->cellAlignH[column] : 0;
        return code == 3   ? QStringLiteral("right")
               : code == 4 ? QStringLiteral("center")
                           : QStringLiteral("left");
    };
    // Titles, values and the window title are escaped: the office program would take a "<" or
    // "&" of a cell for markup and drop the text behind it.
    const QString span = QString::number(columns.size());
    QString html = QStringLiteral("<table border=1 cellspacing=0 cellpadding = 3>");
    html += QStringLiteral("<tr><td align=left colspan=") + span + QStringLiteral("><b>")
            + windowTitle().toHtmlEscaped() + QStringLiteral("</b></td></tr>");
    html += QStringLiteral("<tr><td align=left colspan=") + span + QStringLiteral("><b>")
            + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))
            + QStringLiteral("</b></td></tr>");
    if (withTitles) {
        html += QStringLiteral("<tr>");
        for (int c : qAsConst(columns))
            html += QStringLiteral("<td align=") + align(c) + QLatin1Char('>')
                    + titles.at(c).toHtmlEscaped() + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    const int rows = m_view->rowCount();
    for (int r = 0; r < rows; ++r) {
        if (m_view->isRowHidden(r))
            continue;
        html += QStringLiteral("<tr>");
        for (int c : qAsConst(columns))
            html += QStringLiteral("<td align=") + align(c) + QLatin1Char('>')
                    + m_view->cellValue(r, c, true).trimmed().toHtmlEscaped()
                    + QStringLiteral("</td>");
        if (r < rows - 1)
            html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");

    QString error;
    if (!TextCoding::writeAtomically(path, Platform::toAnsi(filesHtmlAnsiSafe(html)), &error)) {
        wait.restore();
        QMessageBox::warning(this, QStringLiteral("Exportieren"),
                             QStringLiteral("Die Tabelle wurde nicht geschrieben:\n") + path
                                 + QStringLiteral("\n\n") + error,
                             QMessageBox::Ok);
        return false;
    }
    // The failure box of the opener takes the wait cursor back itself.
    wait.restore();
    Platform::openFileWithVerb(path, QStringLiteral("open"), false, true);
    return true;
}

void Widget::exportTo(const QString &path, const QString &extension)
{
    const QFileInfo info(path);
    if (!m_view || info.baseName().isEmpty())
        return;
    const QString suffix = info.suffix().toLower() == extension ? info.suffix() : extension;
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.baseName();
    QString name;
    for (qint64 counter = 0;; ++counter) {
        name = stem + QStringLiteral("%1").arg(counter, 6, 10, QLatin1Char('0')) + QLatin1Char('.')
               + suffix;
        if (!QFileInfo::exists(name))
            break;
    }
    writeHtmlTable(name, extension, true);
}

void Widget::exportToExcel(const QString &path)
{
    exportTo(path, QStringLiteral("xls"));
}

void Widget::exportToWord(const QString &path)
{
    exportTo(path, QStringLiteral("doc"));
}

void Widget::toExcel()
{
    exportToExcel(filePathName);
}

void Widget::toWord()
{
    exportToWord(filePathName);
}

} // namespace DATA
