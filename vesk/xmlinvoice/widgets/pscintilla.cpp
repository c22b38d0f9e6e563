// The editor widget with drag and drop of files.
#include "pscintilla.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {

// Turns a file dropped on the editor into a signal that carries its path. The enter and move
// handlers share one test to accept or refuse the drag while it hovers, and the drop handler then
// emits the first local file; further files in the same drop are not used.
QStringList localFiles(const QMimeData *data)
{
    QStringList files;
    if (!data)
        return files;
    const auto urls = data->urls();
    for (const QUrl &u : urls)
        if (u.isLocalFile())
            files << u.toLocalFile();
    return files;
}

} // namespace

bool acceptsDroppedFiles(const QMimeData *data)
{
    const QStringList files = localFiles(data);
    if (files.isEmpty() || files.first().isEmpty())
        return false;
    const QFileInfo info(files.first());
    // isFile() follows a symbolic link to its target, so links have to be ruled out by a test of
    // their own.
    return info.isFile() && !info.isSymLink();
}

PScintilla::PScintilla(QWidget *parent, const char *name) : QsciScintilla(parent)
{
    if (name)
        setObjectName(QLatin1String(name));
    setAcceptDrops(true);
}

void PScintilla::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptsDroppedFiles(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void PScintilla::dragMoveEvent(QDragMoveEvent *event)
{
    if (acceptsDroppedFiles(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void PScintilla::dropEvent(QDropEvent *event)
{
    const QStringList files = localFiles(event->mimeData());
    event->acceptProposedAction();
    if (!files.isEmpty())
        emit droppedFileName(files.first());
}

#include "moc_pscintilla.cpp"
