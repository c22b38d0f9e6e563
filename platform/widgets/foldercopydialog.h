// The copy of a folder tree with its progress window.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace Platform {

// copyFolderTreeWith under a progress dialog with the title and a cancel button, owned by
// `owner`. 0 on success, non-zero otherwise (see copyFolderTreeWith, also for `links`).
int copyFolderTree(const QString &source, const QString &targetFolder, const QString &title,
                   QWidget *owner, QStringList *links = nullptr);

} // namespace Platform
