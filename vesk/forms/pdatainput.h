// PDataInput: the workspace window that shows one record of one table as a form, built from a
// form configuration file below config_1/.
#pragma once

#include "pworkbox.h"
#include "unsavedwork.h"

#include <QMainWindow>
#include <QMdiArea>

#include <QPointer>
#include <QRect>
#include <QStringList>

class PIniFile;
class PInputLines;

// A box window holding a top bar (search row), a tab-bar box, one PInputLines form and the
// form's bottom bar (save, new, fill and output buttons). Everything that tells one such window
// from another comes from its form configuration file; the window only reads it, builds itself
// once in loadConfig and asks the unsaved-changes question when it closes.
//
// Given a QMdiArea as parent the window puts itself into a sub-window of that area; it deletes
// itself when closed. The object name is "PDataInput" followed by the name given.
class PDataInput : public PWorkBox, public UnsavedWork
{
    Q_OBJECT
public:
    // The close protocol: the form's typing not saved is asked about also when the program
    // quits (closeEvent asks when the window closes).
    bool hasUnsavedWork() const override;
    bool saveUnsavedWork() override;
    void dropUnsavedWork() override;
    QWidget *unsavedWorkWindow() override { return this; }
    int askUnsavedWork() override;
    PDataInput(QWidget *parent, const QString &name);
    ~PDataInput() override;

    PInputLines *form() const { return m_form; }
    QWidget *topBar() const { return m_topBar; }
    QWidget *tabBarBox() const { return m_tabBarBox; }
    QWidget *bottomBar() const;
    bool isTopLevelWindow() const { return m_topLevel; }
    QString initialTexts() const { return m_initialTexts; }

    // Hands the settings to the form; true when the database file could be opened.
    bool setDatabase(const QString &driver, const QString &databaseFile, const QString &host,
                     int port, const QString &user, const QString &password);
    void loadConfigForNew(const QString &configFile, const QString &overrideFile,
                          QMainWindow *mainWindow, QMdiArea *workspace);
    // Builds the window from the configuration file and opens the record with the key values
    // (a new record with empty lists). Shows a wait cursor while it works.
    void loadConfig(const QString &configFile, const QString &overrideFile, QMainWindow *mainWindow,
                    QMdiArea *workspace, const QStringList &keyColumns,
                    const QStringList &keyValues);

    // Geometry of a window in a workspace W x H wide from the [geometry_start] values x, y,
    // width and height ("center" centres, "space", "space-N", "space+N" measure from the
    // workspace; 80 pixels or less fill it).
    static QRect workspaceGeometry(const QString &x, const QString &y, const QString &width,
                                   const QString &height, int workspaceWidth,
                                   int workspaceHeight);

signals:
    void closedForRefresh();
    void broken();
    void signalLastRowReturn();
    void pressedEscapeKey();
    void lineChanged(int line);
    void newCaption();
    void saveSuccess();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void fillBottomBar(PIniFile &ini, const QString &configFile);
    void applyGeometry(PIniFile &ini);

    bool m_topLevel = false;
    QWidget *m_topBar = nullptr;
    QWidget *m_tabBarBox = nullptr;
    PInputLines *m_form = nullptr;
    QString m_initialTexts;
    QPointer<QMainWindow> m_mainWindow;
    QPointer<QMdiArea> m_workspace;
    bool m_closeConfirmed = false;
    int m_closeDepth = 0;
};
