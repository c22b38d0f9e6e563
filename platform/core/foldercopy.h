// Copying a folder tree into another folder (the plain copy of the program folder).
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace Platform {

// Copies the folder `source` with everything in it into `targetFolder` as its sub-folder of the
// same name; when that name is taken there, as "<name> (2)", "(3)" ... Files keep their bytes,
// permissions and modification times; symbolic links are copied as links, never followed.
// `progress` (may be empty) gets the files done and their total and returns false to cancel.
// 0 on success; non-zero when the source is no folder or the target lies inside it (1), a file
// or folder could not be copied (2) or the copy was cancelled (3). A partial copy stays.
// The data behind a link is not in the copy: each link is added to `links` (when given; source
// paths, sorted) for the caller to name.
int copyFolderTreeWith(const QString &source, const QString &targetFolder,
                       const std::function<bool(int done, int total)> &progress,
                       QStringList *links = nullptr);

} // namespace Platform
