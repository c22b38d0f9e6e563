// dialogSQL: the console that runs one SQL statement typed by the user on the practice database.
#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class PButton;
class PSQLiteDatabase;
class QComboBox;
class QTextEdit;

// Modal. The statement combo offers the history newest first below an empty input. A statement
// that may change data is run only after the user confirms it; a statement runs on a thread of
// its own, and "Abbrechen" (or Escape) stops it and keeps the console open. okay() runs the statement once and
// keeps its result, which the caller shows (so that a statement that changes data does so once);
// the statement enters the history when it is new, and the dialog is accepted. A statement the
// database refuses, or a text of several statements (of which only the first would run), leaves
// the dialog open with the reason in the message area and runs nothing. The database is
// programFolder() + the database file of connectionSettings; a missing file is never created.
class dialogSQL : public QDialog
{
    Q_OBJECT
public:
    // history (oldest first) and result may be null.
    dialogSQL(QWidget *parent, QStringList *history, QString *result);

    QComboBox *statementBox() const { return m_statement; }
    QTextEdit *messageArea() const { return m_message; }
    PButton *okButton() const { return m_ok; }
    PButton *tablesButton() const { return m_tables; }

    // The result of the accepted statement: its column names and rows.
    QStringList columnNames() const { return m_columns; }
    QList<QStringList> rows() const { return m_rows; }

    // True while a statement runs.
    bool isRunning() const { return m_running; }

public slots:
    void okay();
    void showTables();
    // Stops a running statement (the console stays open), else closes the console.
    void reject() override;

signals:
    void lostFocus();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QComboBox *m_statement;
    QTextEdit *m_message;
    PButton *m_ok;
    PButton *m_tables;
    PButton *m_cancel;
    QStringList *m_history;
    QString *m_result;
    QStringList m_columns;
    QList<QStringList> m_rows;
    bool m_running = false;
    bool m_stopped = false;
    PSQLiteDatabase *m_runningDb = nullptr;
};
