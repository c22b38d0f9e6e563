// P5::ThreadFillData: fills a list of XML invoice files on a worker thread. The transfer window
// does not use it; it is offered to whoever wants a list filled without waiting. The files are read
// on the thread; the rows reach the list on the thread the list lives on, so the thread never
// touches the list itself.
#pragma once

#include "tableview.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QThread>

namespace P5 {


class ThreadFillData : public QThread
{
    Q_OBJECT
public:
    explicit ThreadFillData(QObject *parent = nullptr);
    ~ThreadFillData() override;

    void setTableView(TableView *view) { m_tableView = view; }
    void setDirectory(const QString &folder) { m_directory = folder; }
    // run does nothing while the flag is 0.
    void setActive(int active) { m_active = active; }

    // The rows of the files of the folder whose path ends with "xml" (any case), read as the
    // window reads them except that a request's "role" (not "modus") of "test" marks a test file.
    static QList<QStringList> readXmlFiles(const QString &folder);

signals:
    void rowsRead();

protected:
    void run() override;

private slots:
    // On the list's thread: the list's rows replaced by the rows read, columns 4 to 6 hidden,
    // not sorted.
    void putRows();

private:
    QPointer<TableView> m_tableView;
    QString m_directory;
    int m_active = 0;
    QList<QStringList> m_rows;
};

} // namespace P5
