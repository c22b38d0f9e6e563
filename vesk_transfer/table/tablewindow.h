// P5::TableWindow: a complete editable table window built from an INI definition file.
#pragma once

#include "tableedit.h"
#include "textcoding.h"

#include <QStringList>

class QToolBar;

namespace P5 {

class DataStruct;
class TableData;

// The connection a table window runs its SELECT over, in the order of the definition file.
struct ConnectionData {
    QString driver;
    QString dbname;
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString encoding;
};

// Column definitions, rows and tool bars are configured by name through setProperty (group,
// property, value). Rows come from a table text file or from the result of an SQL SELECT. What
// the window reports goes to the debug log, never the rows of the table and never the password.
// The window owns the column definitions and table data it loads.
class TableWindow : public TableEdit
{
    Q_OBJECT
public:
    explicit TableWindow(QWidget *parent = nullptr);
    ~TableWindow() override;

    void setConnectionData(const ConnectionData &data);
    ConnectionData connectionData() const { return m_connection; }
    void setDefinitionFilePath(const QString &path) { m_definitionFilePath = path; }
    void setDataFilePath(const QString &path) { m_dataFilePath = path; }
    QString definitionFilePath() const { return m_definitionFilePath; }
    QString dataFilePath() const { return m_dataFilePath; }

    QToolBar *addToolBarItems(bool top, const QStringList &items);
    void updateToolBarTop();
    void updateToolBarBottom();
    QToolBar *topToolBar() const { return m_topBar; }
    QToolBar *bottomToolBar() const { return m_bottomBar; }
    bool topBarVisible() const { return m_topVisible; }
    bool bottomBarVisible() const { return m_bottomVisible; }

    // Writes the rows as table text (tab between cells, CR LF between rows) to the file,
    // atomically, in the encoding the data file was read in (TableText::writeFile: a character
    // the 8-bit code page lacks makes it UTF-8, and *notice says so); false, with the reason in
    // *error, when it cannot be written.
    bool writeDataFile(const QString &fileName, QString *error = nullptr,
                       QString *notice = nullptr);
    // The encoding the data file is written in.
    TextCoding::Encoding dataEncoding() const { return m_dataEncoding; }

    // A value counts as true when it converts to 1, starts with y or Y, or reads "true".
    static bool truthValue(const QString &value);
    // "All files (*)", preceded by "Files (*.<suffix>)" when the path's file name has a suffix.
    static QString fileFilter(const QString &path);

    using QObject::setProperty;

public slots:
    void setProperty(const QString &group, const QString &property, const QString &value);
    void reloadDataFromFile();
    void loadDataFromFile();
    void saveDataToFile();
    void saveDataToFileAs();
    void saveDataToFtp();
    void saveDataToHtml();
    void setVisibilityToolBarTop(bool visible);
    void setVisibilityToolBarBottom(bool visible);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void loadDataStruct(const QString &path);
    void loadDataPath(const QString &path);
    void runQuery(const QString &select);
    void showData(TableData *data);
    void followInPanes();
    void saveTo(const QString &fileName);
    // Reads a data file for showing; null, after a warning, when it is not read.
    TableData *readDataFile(const QString &path);
    void showNotice(const QString &tags);
    void placeBar(QToolBar *bar, bool visible, bool top);

    QToolBar *m_topBar = nullptr;
    QToolBar *m_bottomBar = nullptr;
    bool m_topVisible = false;
    bool m_bottomVisible = false;
    QString m_definitionFilePath;
    QString m_dataFilePath;
    TextCoding::Encoding m_dataEncoding;
    // The data file path whose file was refused when read: it is not written over by a save,
    // which would replace the file by what the window shows.
    QString m_unreadDataFile;
    ConnectionData m_connection;

    QList<DataStruct *> m_ownedDataStructs;
    QList<TableData *> m_ownedData;
};

// Builds a table window from the definition file (sections "datastruct", "data", "db_connect");
// null, with a log line, when the name is empty or the file is missing or unreadable.
TableWindow *createTableWindow(const QString &fileName, QWidget *parent = nullptr);

} // namespace P5
