// Test double of the desktop actions.
#pragma once

#include "desktop.h"

#include <QList>

namespace Platform {

// Records every call and answers with scripted results: the next value of `results` when there
// is one, else `defaultResult`. Opens nothing.
class FakeDesktop : public Desktop
{
public:
    struct Call {
        QString operation; // "document", "url" or "folder"
        QString target;
        QString verb; // only for "document"
        bool operator==(const Call &other) const
        {
            return operation == other.operation && target == other.target && verb == other.verb;
        }
    };

    bool openDocument(const QString &path, const QString &verb = QString()) override;
    bool openUrl(const QString &rawUrl) override;
    bool openFolder(const QString &folder) override;

    QList<Call> calls;
    QList<bool> results;
    bool defaultResult = true;

private:
    bool record(const QString &operation, const QString &target, const QString &verb);
};

} // namespace Platform
