/*
 * Validates files one after another on a worker thread and reports each result by signal. prepare
 * or setJobs fills m_jobs and m_run while the thread is idle; run then reads them without a lock,
 * so neither may be called during a run.
 */
#include "threadvalidate.h"

#include "schemavalidation.h"
#include "tableview.h"
#include "xmlfilerow.h"

namespace P5 {

ThreadValidate::ThreadValidate(QObject *parent) : QThread(parent)
{
    SchemaValidator::initialise();
}

ThreadValidate::~ThreadValidate()
{
    // A QThread must not be destroyed while it runs, so the run is ended before the base
    // destructor is reached.
    stopAndWait();
}

void ThreadValidate::prepare(int run)
{
    m_jobs.clear();
    m_run = run;
    if (!m_tableView)
        return;
    const int n = m_tableView->rowCount();
    for (int i = 0; i < n; ++i)
        m_jobs.append(m_tableView->cellText(i, TransferRow::Datei));
}

void ThreadValidate::setJobs(const QStringList &files, int run)
{
    m_jobs = files;
    m_run = run;
}

void ThreadValidate::stopAndWait()
{
    if (isRunning()) {
        // The flag is looked at between two files only, so the wait can last as long as one
        // validation.
        requestInterruption();
        wait();
    }
}

void ThreadValidate::run()
{
    SchemaValidator validator;
    const int runNumber = m_run;
    for (int i = 0; i < m_jobs.size() && !isInterruptionRequested(); ++i) {
        const QString &file = m_jobs.at(i);
        if (file.isEmpty())
            continue;
        const SchemaValidator::Result result = validator.validate(file);
        // No signal is sent here, so the file gets no verdict from this run.
        if (result == SchemaValidator::SchemaUnusable)
            continue;
        // A file that cannot be read is not valid: it is marked so, and the rows after it are
        // validated all the same.
        emit validated(file,
                       result == SchemaValidator::XmlUnreadable
                           ? SchemaValidator::resultText(SchemaValidator::Invalid)
                           : SchemaValidator::resultText(result),
                       runNumber, validator.lastStamp());
        if (i % 10 == 0)
            emit repaintRequested(runNumber);
    }
}

} // namespace P5

#include "moc_threadvalidate.cpp"
