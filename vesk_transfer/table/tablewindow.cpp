// P5::TableWindow: definition file, loading of column definitions and rows, file slots.
#include "tablewindow.h"

#include "database.h"
#include "databasefactory.h"
#include "datastruct.h"
#include "inifile.h"
#include "message.h"
#include "savename.h"
#include "tabledata.h"
#include "tablemodel.h"
#include "tabletext.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace P5 {

namespace {

// Fills a table window with column definitions and rows, and writes the rows back as tab-separated
// text. createTableWindow reads an INI file and passes its entries through setProperty, which
// calls the loaders or stores connection values; the connection has to be stored before a select
// is set, because the select runs at once. Rows from files and queries both end in showData, which
// takes them over, builds a model and passes it on to the split panes. Loading and saving share
// the data file path, its encoding and the path of a refused file, which decide where and whether
// a save writes.
const QString errorTag = QStringLiteral("<font color=#aa0000>Error</font>: ");
const QString pathTag = QStringLiteral("<font color=#000088>");
const QString endTag = QStringLiteral("</font>");

void logLine(const QString &line)
{
    // noquote writes the text with its tags as it stands; without it QDebug would put the string
    // in quotes and escape characters in it.
    qDebug().noquote() << line;
}

// Reads a text file as the table text reader does (the 8-bit code page, or Unicode after a
// byte-order mark), logging a missing or unreadable file or one that does not decode.
TableText::TextFile readLogged(const QString &path)
{
    // A missing file is logged here but does not end the function: opening the probe fails too, so
    // it gives two log lines and a default TextFile.
    const QFileInfo info(path);
    if (!info.exists())
        logLine(errorTag + QStringLiteral("file not found (incorrect path?): ") + pathTag
                + info.fileName() + endTag);
    // The probe tells a file that cannot be opened from one that opens but does not decode. It is
    // closed before readFile opens the path for itself.
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly)) {
        logLine(errorTag + QStringLiteral("cannot open file (permissions?): ") + pathTag
                + info.fileName() + endTag);
        return TableText::TextFile();
    }
    probe.close();
    TableText::TextFile file = TableText::readFile(path);
    if (!file.ok)
        logLine(errorTag + QStringLiteral("file not read (encoding): ") + pathTag + info.fileName()
                + endTag);
    return file;
}

} // namespace

TableWindow::TableWindow(QWidget *parent)
    : TableEdit(parent)
{
}

TableWindow::~TableWindow()
{
    // Panes and cell editors read the definitions and rows until they are gone: they go first.
    resetMultiView();
    deleteCellEditor();
    // qDeleteAll frees the objects but leaves their pointers in the list, so each list is cleared
    // straight after it.
    qDeleteAll(m_ownedData);
    m_ownedData.clear();
    qDeleteAll(m_ownedDataStructs);
    m_ownedDataStructs.clear();
}

// Replaces all connection values together, without the trimming that setProperty does. No query
// runs until the next select is set.
void TableWindow::setConnectionData(const ConnectionData &data)
{
    m_connection = data;
}

// ---- Definition file -------------------------------------------------------------------------

TableWindow *createTableWindow(const QString &fileName, QWidget *parent)
{
    if (fileName.isEmpty()) {
        logLine(errorTag + QStringLiteral("name of Ini-File is empty"));
        return nullptr;
    }
    // The absolute form is logged and kept in the window, so it names the same file even if the
    // working directory changes later.
    const QString absolute = QFileInfo(fileName).absoluteFilePath();
    if (!QFileInfo::exists(fileName)) {
        logLine(errorTag + QStringLiteral("Ini-File not found: ") + pathTag + absolute + endTag);
        return nullptr;
    }
    IniFile ini(fileName, true);
    if (!ini.isLoaded()) {
        logLine(errorTag + QStringLiteral("could not open for reading: ") + pathTag + absolute + endTag);
        return nullptr;
    }
    logLine(QStringLiteral("Generating TableWindow with Ini-File: ") + pathTag + absolute + endTag);

    auto *window = new TableWindow(parent);
    // This comes before the first property, because the loaders name this path in their error
    // lines.
    window->setDefinitionFilePath(absolute);

    ini.setGroup(QStringLiteral("datastruct"));
    // This is set even when the entry is missing: the empty value makes loadDataStruct log that no
    // path is given. An empty data path or select below is skipped without a log line.
    window->setProperty(QStringLiteral("datastruct"), QStringLiteral("path"),
                        ini.readEntry(QStringLiteral("path"), QString()));

    ini.setGroup(QStringLiteral("data"));
    const QString dataPath = ini.readEntry(QStringLiteral("path"), QString());
    const QString select = ini.readEntry(QStringLiteral("select"), QString());
    if (!dataPath.isEmpty())
        window->setProperty(QStringLiteral("data"), QStringLiteral("path"), dataPath);
    // The connection entries are read only when there is a query to run. With both a path and a
    // select, the file is loaded first and the result of the query then replaces its rows.
    if (!select.isEmpty()) {
        ini.setGroup(QStringLiteral("db_connect"));
        for (const char *key : {"dbname", "driver", "encoding", "host", "password", "port", "user"})
            window->setProperty(QStringLiteral("db_connect"), QLatin1String(key),
                                ini.readEntry(QLatin1String(key), QString()));
        window->setProperty(QStringLiteral("data"), QStringLiteral("select"), select);
    }
    // Only read: the object writes nothing back (no entry was written).
    return window;
}

// Names are compared exactly, case included, and an unknown group or property is ignored. Nothing
// is returned, so a caller cannot tell from the call whether a load worked; failures go to the log
// or to a notice.
void TableWindow::setProperty(const QString &group, const QString &property, const QString &value)
{
    if (group == QLatin1String("datastruct")) {
        if (property == QLatin1String("path"))
            loadDataStruct(value);
    } else if (group == QLatin1String("data")) {
        if (property == QLatin1String("path"))
            loadDataPath(value);
        else if (property == QLatin1String("select"))
            runQuery(value);
    } else if (group == QLatin1String("db_connect")) {
        if (property == QLatin1String("dbname"))
            m_connection.dbname = value.trimmed();
        else if (property == QLatin1String("driver"))
            m_connection.driver = value.trimmed();
        else if (property == QLatin1String("host"))
            m_connection.host = value.trimmed();
        else if (property == QLatin1String("user"))
            m_connection.user = value.trimmed();
        else if (property == QLatin1String("password"))
            m_connection.password = value.trimmed();
        else if (property == QLatin1String("encoding"))
            m_connection.encoding = value.trimmed();
        else if (property == QLatin1String("port")) {
            // A port that is not a decimal number becomes 0: "5432" gives 5432, while "abc" and an
            // empty value both give 0.
            bool ok = false;
            const int port = value.trimmed().toInt(&ok, 10);
            m_connection.port = ok ? port : 0;
        }
    } else if (group == QLatin1String("layout")) {
        if (property == QLatin1String("top_bar")) {
            // The flag is kept even when there is no bar yet; addToolBarItems reads it when it
            // creates the bar.
            m_topVisible = truthValue(value);
            updateToolBarTop();
        } else if (property == QLatin1String("bottom_bar")) {
            m_bottomVisible = truthValue(value);
            updateToolBarBottom();
        }
    } else if (group == QLatin1String("top_bar") || group == QLatin1String("bottom_bar")) {
        const bool top = group == QLatin1String("top_bar");
        QString item;
        if (property == QLatin1String("button_save_to_file"))
            item = QStringLiteral("btx_saveToFile");
        else if (property == QLatin1String("button_save_to_file_as"))
            item = QStringLiteral("btx_saveToFileAs");
        else if (property == QLatin1String("button_load_from_file"))
            item = QStringLiteral("btx_loadFromFile");
        // A false value adds nothing, and it does not take away a button added earlier.
        if (!item.isEmpty() && truthValue(value))
            addToolBarItems(top, {item});
    }
}

// ---- Column definitions and rows -------------------------------------------------------------

void TableWindow::loadDataStruct(const QString &path)
{
    if (path.isEmpty()) {
        logLine(errorTag + QStringLiteral("no file path for datastruct set in: ") + pathTag
                + m_definitionFilePath + endTag);
        return;
    }
    logLine(QStringLiteral("DataStruct path: ") + pathTag + QFileInfo(path).absoluteFilePath() + endTag);
    // A file that cannot be opened does not stop the load: what fromText makes of the empty text
    // still replaces the current definitions.
    DataStruct *ds = DataStruct::fromText(readLogged(path).text);
    m_ownedDataStructs.append(ds);
    setDataStruct(ds);
    followInPanes();
    // Definitions no view uses any more are freed; the panes of a split view may still use one.
    for (int i = m_ownedDataStructs.size() - 1; i >= 0; --i) {
        // Going from the end lets takeAt remove entry i without moving those still to be checked:
        // taking out entry 2 of 0, 1, 2 leaves 0 and 1 in place. The definitions just loaded are
        // kept whatever the views report.
        DataStruct *d = m_ownedDataStructs.at(i);
        bool used = d == ds;
        for (TableView *v : TableView::allViews())
            used = used || v->dataStruct() == d;
        if (!used)
            delete m_ownedDataStructs.takeAt(i);
    }
}

// Takes ownership of data, which must be allocated with new and not be in the list already, or it
// would be deleted twice. The earlier rows are freed last, after the window and its panes have
// switched to the new model.
void TableWindow::showData(TableData *data)
{
    m_ownedData.append(data);
    auto *model = new TableModel;
    model->setData(data);
    setModel(model, false);
    // A new model numbers the column titles; the loaded column definitions name them again.
    if (const DataStruct *ds = dataStruct()) {
        // Titles follow the field order, so the first field names the first column. Without
        // definitions, or with definitions that have no fields, the numbers set by the model stay.
        QStringList titles;
        for (int i = 0; i < ds->fieldCount(); ++i)
            titles.append(ds->field(i).fieldname);
        if (!titles.isEmpty())
            adjustColumnWidths(titles, false);
    }
    followInPanes();
    // Table data no view shows any more is freed; panes may still show an earlier one.
    for (int i = m_ownedData.size() - 1; i >= 0; --i) {
        TableData *d = m_ownedData.at(i);
        if (d == data)
            continue;
        // The check covers each view that allViews returns, not just the panes of this window, so
        // rows still on show elsewhere are kept.
        bool used = false;
        for (TableView *v : TableView::allViews())
            used = used || v->tableData() == d;
        if (!used)
            delete m_ownedData.takeAt(i);
    }
}

// The panes are handed the window's own definitions and model, not copies, which is why the
// loaders ask the views before deleting anything. A part the window does not have is not passed
// on, and the pane keeps what it has.
void TableWindow::followInPanes()
{
    // The split panes show the window's rows under its column titles, whatever was loaded.
    for (TableView *pane : multiViews()) {
        if (dataStruct())
            pane->setDataStruct(dataStruct());
        if (headerShown())
            pane->adjustColumnWidths(headerTitles(), true);
        if (tableModel())
            pane->setModel(tableModel(), false);
        pane->update();
    }
}

void TableWindow::loadDataPath(const QString &path)
{
    if (path.isEmpty()) {
        logLine(errorTag + QStringLiteral("no file path for data values set in: ") + pathTag
                + m_definitionFilePath + endTag);
        return;
    }
    const QString absolute = QFileInfo(path).absoluteFilePath();
    logLine(QStringLiteral("Data file path: ") + pathTag + absolute + endTag);
    const TableText::TextFile file = readLogged(path);
    // The path is kept even when the file is missing, so a later save can create the file there as
    // long as its folder exists.
    m_dataFilePath = absolute;
    m_dataEncoding = file.encoding;
    // An earlier block on saving is lifted first and set again only for a file that exists but was
    // not read. A missing file has no content that a save could destroy.
    m_unreadDataFile.clear();
    if (!file.ok && QFileInfo::exists(path)) {
        m_unreadDataFile = absolute;
        showNotice(QStringLiteral("<warn><title:Laden>Die Datei<br><br>") + absolute.toHtmlEscaped()
                   + QStringLiteral("<br><br>wurde nicht geladen: ") + file.error.toHtmlEscaped()
                   + QStringLiteral("<br><br>Die Tabelle bleibt leer, und die Datei wird beim "
                                    "Speichern nicht überschrieben."));
    }
    // Unlike a reload, this goes on after a failed read: the table made from the returned text
    // replaces the earlier rows.
    TableData *data = TableData::fromText(file.text, true);
    // The rows are patient data: only their number goes to the log.
    logLine(QString(95, QLatin1Char('-')));
    logLine(QStringLiteral("Data rows read: ") + QString::number(data->rowCount()));
    showData(data);
}

void TableWindow::runQuery(const QString &select)
{
    QString statement = select.trimmed();
    if (statement.isEmpty()) {
        logLine(errorTag + QStringLiteral("no select command set in: ") + pathTag
                + m_definitionFilePath + endTag);
        return;
    }
    const ConnectionData &c = m_connection;
    // Only the driver and the database name are required. Host, user, password and port may be
    // empty or 0 and are passed on as they are. Each return before showData leaves the rows on
    // show as they were.
    if (c.driver.isEmpty() || c.dbname.isEmpty()) {
        logLine(errorTag + QStringLiteral("missing database connection data in: ") + pathTag
                + m_definitionFilePath + endTag);
        return;
    }
    std::unique_ptr<Database> db(createDatabase(c.driver, c.dbname, c.host, c.user, c.password, c.port));
    if (!db)
        return;
    // Only reading: read-only where the driver offers it.
    if (!db->open(true)) {
        logLine(QStringLiteral("Connection data:"));
        logLine(QStringLiteral("driver: ") + c.driver);
        logLine(QStringLiteral("dbname: ") + c.dbname);
        logLine(QStringLiteral("host: ") + c.host);
        logLine(QStringLiteral("user: ") + c.user);
        logLine(errorTag + QStringLiteral("connection to database failed. Are the connection data correct? Is the server running?</font>"));
        return;
    }
    // The trimming above lets this test see the real last character, even after trailing spaces or
    // line breaks. "select * from t" becomes "select * from t;", and a statement that already ends
    // so is not changed.
    if (!statement.endsWith(QLatin1Char(';')))
        statement += QLatin1Char(';');
    db->exec(statement, false, c.encoding, QString());
    // The rows are held in a local list, so the connection can be closed and released before the
    // table is built.
    const QList<QStringList> rows = db->resultRows();
    db->close();
    db.reset();

    auto *data = new TableData;
    data->setRows(rows);
    showData(data);
    setWindowTitle(QStringLiteral("Data of table: ") + statement + QStringLiteral(", ") + c.dbname);
}

// Reads the current data file again from disk. Without a path, or when the file is gone, the table
// and the block on saving stay as they are.
void TableWindow::reloadDataFromFile()
{
    if (m_dataFilePath.isEmpty() || !QFileInfo::exists(m_dataFilePath))
        return;
    if (TableData *data = readDataFile(m_dataFilePath)) {
        showData(data);
        m_unreadDataFile.clear();
    } else {
        // The window still shows the older rows, which may differ from what the file now holds.
        // This mark makes saveTo refuse to write them over it until a read succeeds.
        m_unreadDataFile = m_dataFilePath;
    }
    repaint();
}

// The caller gets a new table and has to pass it to showData or delete it. The encoding is taken
// over only after a good read, so a refused file does not change how the data file is saved.
TableData *TableWindow::readDataFile(const QString &path)
{
    const TableText::TextFile file = TableText::readFile(path);
    if (!file.ok) {
        showNotice(QStringLiteral("<warn><title:Laden>Die Datei<br><br>")
                   + QFileInfo(path).absoluteFilePath().toHtmlEscaped()
                   + QStringLiteral("<br><br>wurde nicht geladen: ") + file.error.toHtmlEscaped()
                   + QStringLiteral("<br><br>Die Tabelle zeigt weiter, was sie zeigte."));
        return nullptr;
    }
    m_dataEncoding = file.encoding;
    return TableData::fromText(file.text, true);
}

void TableWindow::showNotice(const QString &tags)
{
    // The notice has no parent and deletes itself when closed, so nothing here has to keep it. Its
    // text is parsed for tags, which is why callers escape file names and error texts: an angle
    // bracket in a name would otherwise be read as a tag.
    auto *notice = new Message(nullptr);
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->parseTags(tags);
    notice->showMessage();
}

// ---- File dialogs and writing ----------------------------------------------------------------

QString TableWindow::fileFilter(const QString &path)
{
    // Only the part after the last dot counts: "list.old.txt" gives "Files (*.txt);;All files
    // (*)", while "list" and "list." give just "All files (*)". Qt separates the filters by two
    // semicolons.
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString all = QStringLiteral("All files (*)");
    if (dot < 0 || dot == name.size() - 1)
        return all;
    return QStringLiteral("Files (*.") + name.mid(dot + 1) + QStringLiteral(");;") + all;
}

void TableWindow::loadDataFromFile()
{
    const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("Open file"),
                                                      QFileInfo(m_dataFilePath).absolutePath(),
                                                      fileFilter(m_dataFilePath));
    if (name.isEmpty() || !QFileInfo::exists(name))
        return;
    // Override cursors are stacked, so no return may come between this call and the restore below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TableData *data = readDataFile(name);
    // A refused file changes nothing: rows, path, encoding and the block on saving stay those of
    // the earlier file.
    if (data) {
        showData(data);
        m_dataFilePath = QFileInfo(name).absoluteFilePath();
        m_unreadDataFile.clear();
        repaint();
    }
    QApplication::restoreOverrideCursor();
}

void TableWindow::saveDataToFileAs()
{
    QString selected;
    QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Save data to file"),
                                                QFileInfo(m_dataFilePath).absolutePath(),
                                                fileFilter(m_dataFilePath), &selected);
    setFocus(Qt::OtherFocusReason);
    if (name.isEmpty() || !QFileInfo(name).absoluteDir().exists())
        return;
    const QString typed = name;
    const QString fileName = QFileInfo(m_dataFilePath).fileName();
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // The ending includes its dot, such as ".txt" for "list.txt". It is used only when the chosen
    // filter contains it: "Files (*.txt)" passes ".txt" to nameWithSuffix, and "All files (*)"
    // passes an empty ending.
    const QString ending = dot >= 0 && dot < fileName.size() - 1 ? fileName.mid(dot) : QString();
    name = nameWithSuffix(typed, selected.contains(ending) ? ending : QString());
    // The dialog asked about the name as typed; the appended ending may point at another file.
    if (!mayReplaceAppendedName(this, typed, name, QStringLiteral("Speichern")))
        return;
    // The data file path does not move to the new name: a later plain save or reload still uses
    // the earlier file.
    saveTo(name);
}

void TableWindow::saveDataToFile()
{
    // Only the folder has to exist, since the file itself can be created. An empty path, or one
    // whose folder is gone, leads to the dialog instead.
    if (!m_dataFilePath.isEmpty() && QFileInfo(m_dataFilePath).absoluteDir().exists())
        saveTo(m_dataFilePath);
    else
        saveDataToFileAs();
}

bool TableWindow::writeDataFile(const QString &fileName, QString *error, QString *notice)
{
    // Cells as they stand (not stripped), so that a file read in is written back unchanged; a
    // row without any text is an empty line.
    QStringList lines;
    if (const TableData *data = tableData()) {
        for (const QStringList &row : data->rows()) {
            bool blank = true;
            for (const QString &cell : row)
                blank = blank && cell.isEmpty();
            // The cells "a", "" and "b" give a line with two tabs between a and b, while three
            // empty cells give an empty line and not two tabs.
            lines.append(blank ? QString() : row.join(QLatin1Char('\t')));
        }
    }
    // writeFile may change the encoding, so it works on a copy. The change is taken over only
    // after a successful write to the data file itself; saving under another name leaves the
    // member alone. CR LF stands between the rows, with none added after the last.
    TextCoding::Encoding encoding = m_dataEncoding;
    if (!TableText::writeFile(fileName, lines.join(QStringLiteral("\r\n")), &encoding, error,
                              notice))
        return false;
    if (QFileInfo(fileName).absoluteFilePath() == m_dataFilePath)
        m_dataEncoding = encoding;
    return true;
}

void TableWindow::saveTo(const QString &fileName)
{
    const QString absolute = QFileInfo(fileName).absoluteFilePath();
    // Absolute paths are compared, so a relative name for the refused file matches too, and saving
    // under a chosen name is stopped just like a plain save.
    if (!m_unreadDataFile.isEmpty() && absolute == m_unreadDataFile) {
        logLine(errorTag + QStringLiteral("not written, file was not read: ") + pathTag + absolute
                + endTag);
        showNotice(QStringLiteral("<warn><title:Speichern>Die Datei<br><br>")
                   + absolute.toHtmlEscaped()
                   + QStringLiteral("<br><br>wurde beim Laden nicht gelesen und wird deshalb "
                                    "nicht überschrieben: ihr Inhalt ginge verloren. Speichern "
                                    "Sie die Tabelle unter einem anderen Namen."));
        return;
    }
    QString error;
    QString notice;
    if (writeDataFile(fileName, &error, &notice)) {
        logLine(QStringLiteral("Data saved to: ") + pathTag + absolute + endTag);
        // A successful write can still have something to tell, such as a changed encoding, so the
        // notice is handled apart from the error.
        if (!notice.isEmpty())
            showNotice(QStringLiteral("<info><title:Speichern>Die Datei<br><br>")
                       + absolute.toHtmlEscaped() + QStringLiteral("<br><br>")
                       + notice.toHtmlEscaped());
        return;
    }
    logLine(errorTag + QStringLiteral("could not write: ") + pathTag + absolute + endTag);
    showNotice(QStringLiteral("<warn><title:Speichern>Die Datei<br><br>") + absolute.toHtmlEscaped()
               + QStringLiteral("<br><br>konnte nicht geschrieben werden: ")
               + error.toHtmlEscaped());
}

void TableWindow::saveDataToFtp()
{
}

void TableWindow::saveDataToHtml()
{
}

} // namespace P5

#include "moc_tablewindow.cpp"
