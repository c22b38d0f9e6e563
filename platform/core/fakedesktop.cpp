/*
 * Funnels the three open calls through record, which logs the call before it takes the front
 * scripted result: results of false, true answer false, true and then defaultResult from there on.
 */
#include "fakedesktop.h"

namespace Platform {

bool FakeDesktop::record(const QString &operation, const QString &target, const QString &verb)
{
    calls.append({operation, target, verb});
    return results.isEmpty() ? defaultResult : results.takeFirst();
}

bool FakeDesktop::openDocument(const QString &path, const QString &verb)
{
    return record(QStringLiteral("document"), path, verb);
}

bool FakeDesktop::openUrl(const QString &rawUrl)
{
    return record(QStringLiteral("url"), rawUrl, QString());
}

bool FakeDesktop::openFolder(const QString &folder)
{
    return record(QStringLiteral("folder"), folder, QString());
}

} // namespace Platform
