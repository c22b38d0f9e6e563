/*
 * Path and name helpers that keep no state between calls; only the desktop lookup asks the file
 * system.
 */
#include "pdffiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace P5 {

QString withoutTrailingSeparator(const QString &folder)
{
    // Just one separator goes: "C:/a//" gives "C:/a/", while a lone "/" stays, since cutting it
    // would leave nothing.
    if (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        return folder.left(folder.size() - 1);
    return folder;
}

QString desktopStartFolder(const QString &homePath)
{
    QString home = homePath.isEmpty() ? QDir::homePath() : homePath;
    if (home.size() < 8)
        home = QStringLiteral("C:/Windows");
    const QString desktop = withoutTrailingSeparator(home) + QStringLiteral("/Desktop");
    if (QFileInfo(desktop).isDir())
        return desktop;
    return QCoreApplication::applicationDirPath();
}

QString safeFontFileStem(const QString &fontName)
{
    QString stem;
    // Goes by UTF-16 units, so a character stored as a surrogate pair becomes two underscores.
    for (const QChar c : fontName) {
        const ushort u = c.unicode();
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
                           || u == '+' || u == '-' || u == '_';
        stem += plain ? c : QLatin1Char('_');
    }
    stem.truncate(64);
    // Tested after the cut: 64 replaced characters followed by letters still give "font".
    bool onlyFill = true;
    for (const QChar c : stem)
        onlyFill = onlyFill && c == QLatin1Char('_');
    return stem.isEmpty() || onlyFill ? QStringLiteral("font") : stem;
}

} // namespace P5
