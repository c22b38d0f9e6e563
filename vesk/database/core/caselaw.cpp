// The law of a case as its stored code says.
#include "caselaw.h"

QStringList caseLawNames()
{
    return {QStringLiteral("KVG"), QStringLiteral("UVG"), QStringLiteral("IVG"),
            QStringLiteral("MVG"), QStringLiteral("VVG"), QStringLiteral("Andere")};
}

QString lawOfCode(const QString &code)
{
    bool ok = false;
    const int n = code.trimmed().toInt(&ok);
    const QStringList names = caseLawNames();
    // A form line that stores the item text holds the law's name.
    for (const QString &name : names) {
        if (!ok && code.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return name;
    }
    if (!ok || n < 0 || n >= names.size())
        return names.first();
    return names.at(n);
}
