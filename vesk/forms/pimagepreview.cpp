// PImagePreview: the measures of the selected picture.
#include "pimagepreview.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QImage>
#include <QUrl>

// Shows a small picture with its measures while the user moves through a file dialog. installOn
// connects the dialog's current file to previewFile, which loads it, sorts out what cannot be
// shown and builds a rich text from the rest.
PImagePreview::PImagePreview(QWidget *parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setMinimumWidth(100);
}

void PImagePreview::installOn(QFileDialog *dialog)
{
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // The extra column is taken from the grid layout of Qt's own dialog, so the native one is
    // switched off first.
    if (auto *grid = qobject_cast<QGridLayout *>(dialog->layout()))
        grid->addWidget(this, 0, grid->columnCount(), grid->rowCount(), 1);
    connect(dialog, &QFileDialog::currentChanged, this, &PImagePreview::previewFile);
}

void PImagePreview::previewUrl(const QUrl &url)
{
    // A URL that is not a local file gives an empty path and ends as no picture.
    previewFile(url.toLocalFile());
}

void PImagePreview::previewFile(const QString &path)
{
    const QImage picture(path);
    // An unreadable file gives a null image of width 0.
    if (picture.width() == 0) {
        setText(QStringLiteral("Keine Grafik"));
        return;
    }
    if (picture.width() > 200 || picture.height() > 100) {
        setText(QStringLiteral("Grafik ist viel zu gross."));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The path is quoted and escaped so that blanks or markup in a file name cannot break the
    // preview text.
    QString html = QStringLiteral("<p>BxH: ") + QString::number(picture.width()) + QLatin1Char('x')
        + QString::number(picture.height()) + QStringLiteral("</p>") + QStringLiteral("<img src=\"")
        + path.toHtmlEscaped() + QStringLiteral("\">") + QStringLiteral("<p>Ideale Grösse: 104x56</p>");
    // A picture of 150x60 is shown with both notes, one of 104x56 with neither.
    if (picture.width() > 104)
        html += QStringLiteral("<p>Zu breit!</p>");
    if (picture.height() > 56)
        html += QStringLiteral("<p>Zu hoch!</p>");
    setTextFormat(Qt::RichText);
    setText(html);
    QApplication::restoreOverrideCursor();
}

#include "moc_pimagepreview.cpp"
