// The dialogs of the tariff tools.
#include "tariffbuilddialogs.h"

#include "dialog.h"
#include "messagewindow.h"
#include "programfolder.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDesktopWidget>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Holds the replacement for the folder dialog. Being a static inside the function, it is created
// at first use, and the returned reference lets setFolderChooser exchange it. While it is empty,
// the real dialog is shown.
TariffBuildDialogs::Chooser &tariffFolderChooser()
{
    static TariffBuildDialogs::Chooser chooser;
    return chooser;
}

TariffBuildDialogs::Chooser &tariffFileChooser()
{
    static TariffBuildDialogs::Chooser chooser;
    return chooser;
}

// "Ok"/"Abbrechen" row below the content of a tool dialog; the pointer goes onto okText.
void addTariffDialogButtons(dialog &d, QVBoxLayout *box, const QString &okText)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(5, 5, 5, 5);
    row->setSpacing(5);
    // Both buttons are children of the dialog, which deletes them, and their object names let them
    // be found from outside.
    auto *ok = new QPushButton(okText, &d);
    ok->setObjectName(QStringLiteral("ok"));
    auto *cancel = new QPushButton(QStringLiteral("Abbrechen"), &d);
    cancel->setObjectName(QStringLiteral("cancel"));
    row->addWidget(ok);
    row->addWidget(cancel);
    box->addLayout(row);
    // The dialog functions below read the outcome only from exec(): accepted for the first button,
    // rejected for the second.
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    d.setCursorWidget(ok);
}

} // namespace

namespace TariffBuildDialogs {

// An empty chooser brings the real dialog back.
void setFolderChooser(Chooser chooser)
{
    tariffFolderChooser() = std::move(chooser);
}

void setFileChooser(Chooser chooser)
{
    tariffFileChooser() = std::move(chooser);
}

QString chooseFolder(QWidget *parent, const QString &caption)
{
    // With a chooser set, no window opens and its answer is returned untouched, without the
    // trimming of slashes below.
    if (tariffFolderChooser())
        return tariffFolderChooser()(caption);
    QFileDialog d(parent, caption, QString(), QStringLiteral("Ordner (*)"));
    d.setFileMode(QFileDialog::Directory);
    d.setOption(QFileDialog::ShowDirsOnly, true);
    // Qt's own dialog is needed here: the buttons adjusted below are child widgets, which a native
    // dialog does not offer.
    d.setOption(QFileDialog::DontUseNativeDialog, true);
    d.setLabelText(QFileDialog::Accept, QStringLiteral("Auswählen"));
    d.setLabelText(QFileDialog::Reject, QStringLiteral("Abbrechen"));
    // Done after the labels are set, since the width depends on the new text. A button is only
    // ever widened, to its text plus 10 pixels, never narrowed.
    for (QPushButton *b : d.findChildren<QPushButton *>()) {
        b->setCursor(Qt::PointingHandCursor);
        const int w = b->fontMetrics().horizontalAdvance(b->text()) + 10;
        if (b->width() < w)
            b->setFixedWidth(w);
    }
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return QString();
    QString folder = d.selectedFiles().first();
    // Callers append "/..." to a folder, so "/data/lists/" becomes "/data/lists". The size test
    // keeps the root "/" from becoming empty, which would look like a cancelled choice.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QString chooseFile(QWidget *parent, const QString &caption)
{
    if (tariffFileChooser())
        return tariffFileChooser()(caption);
    // A save dialog also accepts the name of a file that does not exist yet. It asks no question
    // about overwriting, so a caller that replaces an existing file has to ask itself. Cancelling
    // gives an empty string.
    return QFileDialog::getSaveFileName(parent, caption, programFolder(),
                                        QStringLiteral("Dateien (*)"), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

bool confirm(const QString &caption, const QString &text, const QString &okText)
{
    dialog d(nullptr, "tariffToolQuestion", true);
    d.setWindowTitle(caption);
    auto *box = new QVBoxLayout(&d);
    box->setContentsMargins(5, 5, 5, 5);
    auto *label = new QLabel(text, &d);
    label->setObjectName(QStringLiteral("text"));
    box->addWidget(label);
    addTariffDialogButtons(d, box, okText);
    // Closing the window without a button counts as a refusal, as QDialog then rejects.
    return d.exec() == QDialog::Accepted;
}

// Returns the position in items, not the text, so equal entries stay distinct. The result is -1 on
// cancel and also for an empty list, where the combo box has no current entry.
int chooseItem(const QString &caption, const QStringList &items)
{
    dialog d(nullptr, "tariffToolChoice", true);
    d.setWindowTitle(caption);
    auto *box = new QVBoxLayout(&d);
    box->setContentsMargins(5, 5, 5, 5);
    auto *combo = new QComboBox(&d);
    combo->addItems(items);
    box->addWidget(combo);
    addTariffDialogButtons(d, box, QStringLiteral("Ok"));
    if (d.exec() != QDialog::Accepted)
        return -1;
    return combo->currentIndex();
}

int chooseLanguage()
{
    dialog d(nullptr, "tariffToolLanguage", true);
    d.setWindowTitle(QStringLiteral("Tarmed-Listen erstellen"));
    auto *box = new QVBoxLayout(&d);
    box->setContentsMargins(5, 5, 5, 5);
    auto *group = new QGroupBox(QStringLiteral("Sprache auswählen"), &d);
    auto *groupBox = new QVBoxLayout(group);
    auto *buttons = new QButtonGroup(&d);
    // The order is fixed: the position becomes the button id and so the result, and it has to
    // match the numbers tarmedListLanguage takes (0 German, 1 French, 2 Italian).
    const QStringList names{QStringLiteral("Deutsch"), QStringLiteral("Französisch"),
                            QStringLiteral("Italienisch")};
    for (int i = 0; i < names.size(); ++i) {
        auto *radio = new QRadioButton(names.at(i), group);
        // One language is chosen from the start, and the exclusive button group keeps it so;
        // checkedId() therefore gives -1 in no accepted case, and -1 stays free for cancel.
        radio->setChecked(i == 0);
        buttons->addButton(radio, i);
        groupBox->addWidget(radio);
    }
    box->addWidget(group);
    addTariffDialogButtons(d, box, QStringLiteral("Ok"));
    d.adjustSize();
    if (d.exec() != QDialog::Accepted)
        return -1;
    return buttons->checkedId();
}

void showMessage(const QString &text, int ms)
{
    // Created with new, so the window is not destroyed when this function returns.
    auto *w = new MessageWindow(text, QApplication::desktop());
    w->showCentered(ms);
}

} // namespace TariffBuildDialogs
