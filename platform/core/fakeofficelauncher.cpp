/*
 * Answers existence from a set and logs each start, even when the scripted answer is false.
 */
#include "fakeofficelauncher.h"

namespace Platform {

bool FakeOfficeLauncher::exists(const QString &candidate) const
{
    return existing.contains(candidate);
}

bool FakeOfficeLauncher::start(const QString &candidate, const QString &filePath)
{
    starts.append({candidate, filePath});
    return startResult;
}

} // namespace Platform
