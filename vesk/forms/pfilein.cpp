// PFileIn: the file chooser.
#include "pfilein.h"

#include "plinein.h"

#include <QFileDialog>
#include <QPushButton>

// Lets the user pick an existing file in a dialog that starts from the current text, and writes
// the choice into the inherited edit field; cancelling keeps the old text.
PFileIn::PFileIn(QWidget *parent, const QString &name)
    : PLineButtonIn(parent, name)
{
    m_button->setToolTip(QStringLiteral("Mit Dateimanager einfügen"));
}

void PFileIn::setInput()
{
    m_edit->setFocus();
    QFileDialog dialog(this, QStringLiteral("Pfad + Dateinamen holen"), text(),
                       QStringLiteral("Dateien (*)"));
    // The loop below finds the buttons as child widgets, which only Qt's own dialog has.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Einfügen"));
    // Leaves 10 pixels beside the longer German label so that it is not cut off.
    const int wanted = dialog.fontMetrics().horizontalAdvance(QStringLiteral("Einfügen")) + 10;
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        button->setCursor(Qt::PointingHandCursor);
        if (button->text() == QStringLiteral("Einfügen") && button->width() < wanted)
            button->setMinimumWidth(wanted);
    }
    if (dialog.exec() == QDialog::Accepted) {
        const QStringList files = dialog.selectedFiles();
        if (!files.isEmpty() && !files.first().isEmpty())
            setText(files.first());
    }
    m_edit->setFocus();
}

#include "moc_pfilein.cpp"
