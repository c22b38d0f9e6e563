// What a run over many lines (an import, a transfer, a save of many rows) did with them. Every
// line it left out is named ("Zeile 4: ..."), sorted by what became of it, and the run says
// "erfolgreich" only when nothing was left out.
#pragma once

#include <QString>
#include <QStringList>

namespace Platform {

struct RunReport
{
    int added = 0;       // lines stored as new records
    int changed = 0;     // lines that changed a stored record
    QStringList skipped; // lines not stored (their record is there already, no account ...)
    QStringList refused; // lines not stored: unreadable, incomplete, refused by the database
    QStringList merged;  // lines taken into another line's record
    QStringList clipped; // lines stored shortened
    QStringList noted;   // lines stored with something the user must know (another number)

    // Nothing left out, merged or clipped.
    bool complete() const;
    // The success sentence when complete(); otherwise `partly`, the counts and every line left
    // out by group, at most `named` lines per group followed by "... und N weitere". Noted lines
    // follow either, as a group of their own.
    QString text(const QString &success, const QString &partly, int named = 10) const;
};

} // namespace Platform
