// Test double of the Word/Excel launcher.
#pragma once

#include "officelauncher.h"

#include <QList>
#include <QSet>

namespace Platform {

// Candidates exist when they are in `existing`; starts are recorded and answered with
// `startResult`. Starts nothing.
class FakeOfficeLauncher : public OfficeLauncher
{
public:
    struct Start {
        QString candidate;
        QString filePath;
    };

    bool exists(const QString &candidate) const override;
    bool start(const QString &candidate, const QString &filePath) override;

    QSet<QString> existing;
    bool startResult = true;
    QList<Start> starts;
};

} // namespace Platform
