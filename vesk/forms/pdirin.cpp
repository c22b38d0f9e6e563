// PDirIn: the folder chooser.
#include "pdirin.h"

#include "plinein.h"

#include <QFileDialog>
#include <QPushButton>

// Lets the user pick a folder in a dialog that starts from the current text, and writes the choice
// into the edit field inherited from PLineButtonIn.
PDirIn::PDirIn(QWidget *parent, const QString &name)
    : PLineButtonIn(parent, name)
{
    m_button->setToolTip(QStringLiteral("Mit Dateimanager einfügen"));
}

void PDirIn::setInput()
{
    m_edit->setFocus();
    QFileDialog dialog(this, QStringLiteral("Wählen Sie einen Ordner aus:"), text());
    dialog.setObjectName(QStringLiteral("Pfad vom Ordner holen"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // Cancelling or an empty selection keeps the old text; the focus returns to the edit field
    // either way.
    if (dialog.exec() == QDialog::Accepted) {
        const QStringList folders = dialog.selectedFiles();
        if (!folders.isEmpty() && !folders.first().isEmpty())
            setText(folders.first());
    }
    m_edit->setFocus();
}

#include "moc_pdirin.cpp"
