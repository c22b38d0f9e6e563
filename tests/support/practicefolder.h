// A temporary program folder laid out as a practice's, for the tests of the windows on it.
#pragma once

#include "testsupport.h"

#include <QList>
#include <QStringList>
#include <QVariantList>

namespace TestSupport {

// The shipped forms (data/programfolder/config_1), a German "vesk.ini" and an empty practice
// database "praxis.db"; the folder is the program's folder and the database its connection.
// isReady() is false when any of it could not be made.
class PracticeFolder : public TempProgramFolder
{
public:
    PracticeFolder();
    bool isReady() const { return m_ready; }

    QString database() const { return file(QStringLiteral("praxis.db")); }
    // The rows of a statement on the database, each value as text; none when it cannot be read.
    QList<QStringList> query(const QString &sql, const QVariantList &params = {}) const;
    // Runs a statement on the database; false on an error.
    bool exec(const QString &sql, const QVariantList &params = {}) const;

private:
    bool m_ready = false;
};

} // namespace TestSupport
