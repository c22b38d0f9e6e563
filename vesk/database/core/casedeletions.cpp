// The in-memory record of deleted cases.
#include "casedeletions.h"

#include <QList>
#include <QPair>

namespace CaseDeletions {

namespace {

QList<QPair<QString, QString>> &deletions()
{
    static QList<QPair<QString, QString>> list;
    return list;
}

} // namespace

quint64 stamp()
{
    return quint64(deletions().size());
}

void record(const QString &patientNr, const QString &caseNr)
{
    deletions().append({patientNr.trimmed(), caseNr.trimmed()});
}

bool deletedSince(quint64 stamp, const QString &patientNr, const QString &caseNr)
{
    const QList<QPair<QString, QString>> &list = deletions();
    const QPair<QString, QString> key{patientNr.trimmed(), caseNr.trimmed()};
    for (int i = int(qMin<quint64>(stamp, quint64(list.size()))); i < list.size(); ++i) {
        if (list.at(i) == key)
            return true;
    }
    return false;
}

} // namespace CaseDeletions
