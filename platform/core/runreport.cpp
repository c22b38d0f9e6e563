/*
 * Builds the closing message of a run from the counts and line lists its caller has filled in.
 * complete() decides which of the two sentences text() opens with, and addGroup then appends each
 * list that has entries under a heading with its full count.
 */
#include "runreport.h"

namespace Platform {

bool RunReport::complete() const
{
    return skipped.isEmpty() && refused.isEmpty() && merged.isEmpty() && clipped.isEmpty();
}

namespace {

void addGroup(QString *text, const QStringList &lines, const QString &title, int named)
{
    if (lines.isEmpty())
        return;
    *text += QStringLiteral("\n\n%1 %2:").arg(lines.size()).arg(title);
    // With 12 lines and named 10, the heading says 12, ten lines follow and the last one reads
    // "... und 2 weitere".
    for (int i = 0; i < lines.size() && i < named; ++i)
        *text += QStringLiteral("\n") + lines.at(i);
    if (lines.size() > named)
        *text += QStringLiteral("\n... und %1 weitere").arg(lines.size() - named);
}

} // namespace

QString RunReport::text(const QString &success, const QString &partly, int named) const
{
    // The counts are not added on this path, so a success sentence that should show them must
    // already contain them.
    if (complete()) {
        QString text = success;
        addGroup(&text, noted, QStringLiteral("mit Hinweis"), named);
        return text;
    }
    QString text = partly;
    QStringList done;
    // The added count is shown even when it is 0, the changed count only when there is one.
    done << QStringLiteral("%1 hinzugefügt").arg(added);
    if (changed > 0)
        done << QStringLiteral("%1 geändert").arg(changed);
    text += QStringLiteral("\n\n") + done.join(QStringLiteral(", ")) + QLatin1Char('.');
    addGroup(&text, skipped, QStringLiteral("übersprungen"), named);
    addGroup(&text, refused, QStringLiteral("abgelehnt"), named);
    addGroup(&text, merged, QStringLiteral("zusammengefasst"), named);
    addGroup(&text, clipped, QStringLiteral("gekürzt gespeichert"), named);
    addGroup(&text, noted, QStringLiteral("mit Hinweis"), named);
    return text;
}

} // namespace Platform
