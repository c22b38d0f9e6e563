// P5::ThreadValidate: validates the files of one list of the transfer window on its own thread.
// The rows' file paths are taken on the GUI thread when the run is prepared; the thread
// never touches the list. Each result goes back as a queued signal carrying the file path and the
// run number, so the window writes it into the row of that file, or drops it when the row is gone
// or a newer run has started.
#pragma once

#include <QStringList>
#include <QThread>

namespace P5 {

class TableView;

class ThreadValidate : public QThread
{
    Q_OBJECT
public:
    explicit ThreadValidate(QObject *parent = nullptr);
    ~ThreadValidate() override;

    void setTableView(TableView *view) { m_tableView = view; }
    TableView *tableView() const { return m_tableView; }

    // Takes the rows' files of the list in their shown order; GUI thread only, while the thread
    // does not run. Each is validated against the program's own schema for it.
    void prepare(int run);
    // For a run without a list: the files to validate.
    void setJobs(const QStringList &files, int run);
    int run() const { return m_run; }

    // Asks the run to end before its next row and waits for it.
    void stopAndWait();

signals:
    // On the validating thread; connect queued. result is "1" or "0"; stamp is the validated
    // bytes' stamp (SchemaValidator::lastStamp).
    void validated(const QString &file, const QString &result, int run, const QString &stamp);
    // Every 10 rows: the list may repaint.
    void repaintRequested(int run);

protected:
    void run() override;

private:
    TableView *m_tableView = nullptr;
    QStringList m_jobs;
    int m_run = 0;
};

} // namespace P5
