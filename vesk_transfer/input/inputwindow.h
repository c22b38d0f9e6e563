// P5::InputWindow: the window around a form view; P5::TitlesBar: its tab bar of section titles.
#pragma once

#include "hbox.h"

#include <QTabBar>

namespace P5 {

class DataStruct;
class InputView;
class TableData;

// Shows the section titles of a form view as tabs: a click goes to the section, and a section
// change in the view moves the current tab (painted red) without calling the view back.
class TitlesBar : public QTabBar
{
    Q_OBJECT
public:
    explicit TitlesBar(QWidget *parent = nullptr);
    ~TitlesBar() override;

    void setInputView(InputView *view) { m_inputView = view; }
    InputView *inputView() const { return m_inputView; }

public slots:
    void setCurrentTab(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    InputView *m_inputView = nullptr;
};

// From top to bottom: an optional top row, the tab bar of section titles, the form view and an
// optional button row. Loads and saves the form's values as a settings file (one section per
// title, one key per field) and hands them to a stored procedure. Owns the view; deletes itself
// when closed. After a load or a save the window title is the settings file's name.
class InputWindow : public VBox
{
    Q_OBJECT
public:
    explicit InputWindow(QWidget *parent = nullptr, const QFont *font = nullptr);
    InputWindow(InputView *view, QWidget *parent = nullptr, const QFont *font = nullptr);
    ~InputWindow() override;

    InputView *inputView() const { return m_inputView; }
    TitlesBar *titlesBar() const { return m_titlesBar; }
    HBox *topBox() const { return m_topBox; }
    HBox *buttonBox() const { return m_buttonBox; }
    void setTopBoxVisible(bool visible);
    void setButtonBoxVisible(bool visible);
    void setDataStruct(DataStruct *dataStruct);
    void setTableData(TableData *data);
    void setFocusLine(int line);
    void setSeparatorsVisible(bool visible);
    void setAdjustWidth(bool adjust);
    TitlesBar *makeTitlesBar();

    // The connection the procedure saves use: driver name and database as for createDatabase().
    void setConnection(const QString &driverName, const QString &databaseName,
                       const QString &hostName, const QString &userName, const QString &password);

    // False (after telling the user) when the file cannot be read or written.
    bool loadFromIniFile(const QString &fileName);
    bool saveToIniFile(const QString &fileName);
    // False (after telling the user) when the database or the procedure refused the values.
    bool saveWithProcedure(const QString &procedureName);

public slots:
    void saveDataForConfig();
    void saveDataForConfigAs();
    void loadDataFromConfig();
    void saveData_procedure_insert();
    void saveData_procedure_update();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setUp(const QFont *font);
    // False, with a message naming the line, while a date or price line holds a value that
    // cannot be stored.
    bool linesCanBeSaved();

    TitlesBar *m_titlesBar = nullptr;
    InputView *m_inputView = nullptr;
    HBox *m_topBox = nullptr;
    HBox *m_buttonBox = nullptr;
    QString m_driverName;
    QString m_databaseName;
    QString m_hostName;
    QString m_userName;
    QString m_password;
};

// The name the save dialog's answer becomes: trimmed, and ".ini" appended when the filter offers
// "*.ini" and the name does not end in ".ini" (both compared case-sensitively).
QString iniFileNameFromDialog(const QString &chosen, const QString &selectedFilter);

} // namespace P5
