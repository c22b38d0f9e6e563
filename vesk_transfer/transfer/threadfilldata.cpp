#include "threadfilldata.h"

#include "fileutils.h"
#include "tabledata.h"
#include "tablemodel.h"
#include "tableview.h"
#include "xmlfilerow.h"

#include <QCoreApplication>

namespace P5 {

ThreadFillData::ThreadFillData(QObject *parent)
    : QThread(parent)
{
    // The object lives on the list's thread, so the slot runs there.
    connect(this, &ThreadFillData::rowsRead, this, &ThreadFillData::putRows, Qt::QueuedConnection);
}

ThreadFillData::~ThreadFillData()
{
    wait();
}

QList<QStringList> ThreadFillData::readXmlFiles(const QString &folder)
{
    QList<QStringList> rows;
    const QStringList files = listFiles(folder, QStringLiteral("xml"), QDir::Readable | QDir::NoSymLinks);
    for (const QString &file : files) {
        bool ok = false;
        const QString text = TransferRow::readText(file, &ok);
        if (!ok)
            continue;
        const QStringList row = TransferRow::rowOf(file, text, QStringLiteral("role"));
        if (!row.isEmpty())
            rows.append(row);
        QCoreApplication::processEvents(); // the thread's own pending events
    }
    return rows;
}

void ThreadFillData::run()
{
    // The list itself is looked at on its own thread only, when the rows are put in.
    if (!m_active)
        return;
    m_rows = readXmlFiles(m_directory);
    emit rowsRead();
}

void ThreadFillData::putRows()
{
    TableView *list = m_tableView.data();
    const QList<QStringList> rows = std::move(m_rows);
    m_rows.clear();
    if (!list || !list->dataStruct() || !list->tableModel() || !list->tableModel()->data())
        return;
    list->clearRows();
    TableData *data = list->tableModel()->data();
    for (const QStringList &row : rows)
        data->appendRow(row);
    for (int c : {4, 5, 6})
        list->setColumnHidden(c, true);
    list->updateView();
}

} // namespace P5

#include "moc_threadfilldata.cpp"
