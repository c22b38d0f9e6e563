// PScintilla: the text editor of the XML windows; a file dropped on it is named, not inserted.
#pragma once

#include <Qsci/qsciscintilla.h>

class PScintilla : public QsciScintilla
{
    Q_OBJECT
public:
    explicit PScintilla(QWidget *parent = nullptr, const char *name = nullptr);

signals:
    void droppedFileName(const QString &fileName);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

// True when the drag's first local file is a regular file (no folder, no symbolic link).
bool acceptsDroppedFiles(const QMimeData *data);
