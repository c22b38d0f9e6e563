// The choice of the practice's dignities and sections from the component's catalogue, stored in
// [Sumex] of vesk.ini for the next validation.
#include "button.h"
#include "inifile.h"
#include "message.h"
#include "sheet.h"
#include "tarmedvalidator.h"
#include "view.h"
#include "widget.h"

#include <QDialog>
#include <QDir>
#include <QFontMetrics>
#include <QPushButton>
#include <QVBoxLayout>

namespace Z5 {

namespace {

QPointer<QDialog> &runningChoiceDialog()
{
    static QPointer<QDialog> dialog;
    return dialog;
}

} // namespace

QWidget *TarmedValidator::openChoiceDialog()
{
    return runningChoiceDialog().data();
}

bool TarmedValidator::chooseCodes(const QString &title, const QList<QStringList> &rows,
                                  const QList<int> &widths, const QSize &size, QStringList *codes)
{
    auto *sheet = new DATA::Sheet;
    sheet->setRows(rows, -1, true);
    auto *view = new DATA::View;
    view->setSheet(sheet);
    view->setTitles(rows.first());

    auto *dialog = new QDialog;
    auto *box = new P5::VBox(dialog);
    box->setAttribute(Qt::WA_DeleteOnClose, false); // the dialog owns it
    auto *layout = new QVBoxLayout(dialog);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
    dialog->setWindowFlags(Qt::WindowStaysOnTopHint);
    dialog->setWindowTitle(title);

    auto *widget = new DATA::Widget(box);
    widget->setObjectName(QStringLiteral("choiceSheet"));
    widget->setScrollBarsVisible(true, false);
    QFont sheetFont = font();
    sheetFont.setPointSize(10);
    const QFontMetrics metrics(sheetFont);
    DATA::Look look;
    look.font = sheetFont;
    view->setLook(look);
    widget->setView(view, sheetFont);
    widget->setLevelIndent(0);
    for (int col = 0; col < widths.size(); ++col)
        view->setColumnWidth(col, widths.at(col));
    widget->setSearchColumn(1);
    view->applyColumnDefs(false);
    view->setColumnsEditable(false);
    widget->setContextMenuEnabled(false);
    widget->setRowNumbersVisible(false, false);
    widget->setMarkerStripsVisible(false, false);
    widget->setEditOption(false);
    widget->setConfirmRowDeletion(true);
    widget->setRowSelectionEnabled(true);

    auto *buttons = new P5::HBox(box);
    buttons->setAttribute(Qt::WA_DeleteOnClose, false);
    buttons->setFixedHeight(metrics.height() + 4);
    auto *choose = new P5::Button(QStringLiteral("Auswählen"), buttons);
    choose->setFixedHeight(metrics.height() + 4);
    auto *cancel = new P5::Button(QStringLiteral("Abbrechen"), buttons);
    cancel->setFixedHeight(metrics.height() + 4);
    connect(choose, &QPushButton::clicked, dialog, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::close);

    widget->view()->setCurrentRow(0);
    dialog->setModal(true);
    dialog->resize(size);
    dialog->show();
    widget->setFocus(Qt::OtherFocusReason);
    runningChoiceDialog() = dialog;
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (accepted) {
        QList<int> chosen = view->selectedRows();
        const int current = view->currentRow();
        // Without a current row (a Ctrl+click unmarked it) there is nothing more to add.
        if (current >= 0 && !chosen.contains(current))
            chosen << current;
        codes->clear();
        for (int row : chosen)
            *codes << widget->cellValue(row, 0, false);
    }
    delete dialog; // the widget first: it points to the view
    delete view;
    delete sheet;
    return accepted;
}

void TarmedValidator::storeChoice(const QString &key, const QStringList &codes)
{
    bool stored = false;
    {
        P5::IniFile ini(settingsPath(), true);
        if (ini.isLoaded()) {
            ini.setGroup(QStringLiteral("Sumex"));
            ini.writeEntry(key, codes, QLatin1Char(','));
            stored = ini.save(settingsPath());
        }
    }
    if (stored)
        return;
    // The dialog has closed as after every choice: without a word the user would take the
    // choice for stored and find the old lists at the next validation.
    P5::Message box(this);
    box.parseTags(
        QStringLiteral(
            "<warn><modal><title:Sumex Validator>Die Auswahl wurde nicht gespeichert: die "
            "Einstellungsdatei<br>%1<br>kann nicht gelesen oder geschrieben "
            "werden. Bitte prüfen Sie, ob sie vorhanden und beschreibbar ist, "
            "und wählen Sie danach erneut.")
            .arg(QDir::toNativeSeparators(settingsPath()).toHtmlEscaped()));
    box.setButtonTexts(1);
    box.exec();
}

void TarmedValidator::setDignities()
{
    QList<QStringList> rows{{QStringLiteral("Nr"), QStringLiteral("Bezeichnung")}};
    QString code, name;
    int flag1 = 0, flag2 = 0;
    catalogGetFirstQualitativeDignity(QStringLiteral("*"), code, name, flag1, flag2);
    rows << QStringList{code, name};
    while (catalogGetNextQualitativeDignity(code, name, flag1, flag2))
        rows << QStringList{code, name};
    QStringList codes;
    if (chooseCodes(QStringLiteral("Dignitäten auswählen"), rows, {60, 450}, QSize(500, 600),
                    &codes))
        storeChoice(QStringLiteral("Dignitaeten"), codes);
}

void TarmedValidator::setSections()
{
    QList<QStringList> rows{
        {QStringLiteral("Nr"), QStringLiteral("Bezeichnung"), QStringLiteral("EAN")}};
    QString code, name;
    int ean = 0;
    auto row = [&] {
        return QStringList{code, name, ean != 0 ? QStringLiteral("(EAN zwingend)") : QString()};
    };
    catalogGetFirstSection(QStringLiteral("*"), 0, code, name, ean);
    rows << row();
    while (catalogGetNextSection(code, name, ean))
        rows << row();
    QStringList codes;
    if (chooseCodes(QStringLiteral("Sparten auswählen"), rows, {60, 450, 250}, QSize(750, 600),
                    &codes))
        storeChoice(QStringLiteral("Sparten"), codes);
}

} // namespace Z5
