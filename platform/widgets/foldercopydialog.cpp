/*
 * Runs a folder copy under a window-modal progress dialog, whose cancel state goes back to the
 * copy as the callback's result.
 */
#include "foldercopydialog.h"

#include "foldercopy.h"

#include <QCoreApplication>
#include <QProgressDialog>

namespace Platform {

int copyFolderTree(const QString &source, const QString &targetFolder, const QString &title,
                   QWidget *owner, QStringList *links)
{
    QProgressDialog dialog(title, QStringLiteral("Abbrechen"), 0, 1, owner);
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(500);
    return copyFolderTreeWith(source, targetFolder, [&dialog](int done, int total) {
        // A range of 0 to 0 would show a busy indicator, so the maximum is at least 1.
        dialog.setMaximum(qMax(1, total));
        dialog.setValue(done);
        QCoreApplication::processEvents();
        return !dialog.wasCanceled();
    }, links);
}

} // namespace Platform
