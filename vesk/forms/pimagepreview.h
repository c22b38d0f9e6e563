// PImagePreview: the preview pane of a file dialog for small pictures (the invoice logo).
#pragma once

#include <QLabel>

class QFileDialog;
class QUrl;

// Shows the selected picture with its size, measured against the ideal logo size 104 x 56, or a
// short notice when the file is no picture or far too big.
class PImagePreview : public QLabel
{
    Q_OBJECT
public:
    explicit PImagePreview(QWidget *parent = nullptr);

    // Places the preview beside the file list of a (non-native) file dialog and follows its
    // current file.
    void installOn(QFileDialog *dialog);

public slots:
    void previewUrl(const QUrl &url);
    void previewFile(const QString &path);

signals:
    void lostFocus();
};
