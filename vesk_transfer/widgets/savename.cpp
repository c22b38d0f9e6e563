// The name a save dialog's answer is written to once a suffix has been appended to it.
#include "savename.h"

#include "message.h"

#include <QFileInfo>

namespace P5 {

QString nameWithSuffix(const QString &typed, const QString &suffix, Qt::CaseSensitivity cs)
{
    QString name = typed.trimmed();
    if (name.isEmpty() || suffix.isEmpty() || name.endsWith(suffix, cs))
        return name;
    return name + suffix;
}

bool mayReplaceAppendedName(QWidget *parent, const QString &typed, const QString &written, const QString &title)
{
    const QFileInfo target(written);
    if (QFileInfo(typed.trimmed()).absoluteFilePath() == target.absoluteFilePath() || !target.exists())
        return true;
    Message box(parent);
    const QString text = QStringLiteral("<warn><question><title:") + title.toHtmlEscaped()
                         + QStringLiteral(">Die Datei<br><br>") + target.absoluteFilePath().toHtmlEscaped()
                         + QStringLiteral("<br><br>existiert bereits. Soll sie ersetzt werden?");
    box.parseTags(text);
    // "Nein" is the default and the answer to Escape.
    return box.exec() == 1;
}

} // namespace P5
