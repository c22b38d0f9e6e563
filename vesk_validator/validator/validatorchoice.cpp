// The choice of the practice's dignities and sections from the component's catalogue, stored in
// [Sumex] of vesk.ini for the next validation.
#include "atomicwriter.h"
#include "button.h"
#include "inilines.h"
#include "message.h"
#include "platformnames.h"
#include "sumexsetting.h"
#include "sheet.h"
#include "tarmedvalidator.h"
#include "view.h"
#include "widget.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPushButton>
#include <QScopedPointer>
#include <QTextCodec>
#include <QVBoxLayout>

namespace Z5 {

namespace {

QPointer<QDialog> &runningChoiceDialog()
{
    static QPointer<QDialog> dialog;
    return dialog;
}

// The header name of a section line ("[ Sumex ]" gives "Sumex"), or a null text.
QString sumexSectionName(const QString &line)
{
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return QString();
    return t.mid(1, t.size() - 2).trimmed();
}

} // namespace

bool storeSumexSetting(const QString &path, const QString &key, const QString &value, QString *error)
{
    // Read, edit and replace under the folder's settings lock every other save of vesk.ini takes,
    // so a save of the practice program between this read and this replace is not written over.
    IniLine::SaveLock lock(path);
    if (!lock.isHeld()) {
        if (error)
            *error = lock.errorString();
        return false;
    }
    QByteArray bytes;
    if (QFileInfo::exists(path)) {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly) || (bytes = in.readAll(), in.error() != QFileDevice::NoError)) {
            if (error)
                *error = QStringLiteral("Die Datei ") + path + QStringLiteral(" kann nicht gelesen werden: ")
                         + in.errorString();
            return false;
        }
    }
    QByteArray mark;
    QTextCodec *codec = Platform::ansiCodec();
    if (bytes.startsWith("\xef\xbb\xbf")) {
        mark = bytes.left(3);
        codec = QTextCodec::codecForName("UTF-8");
    } else if (bytes.startsWith("\xff\xfe")) {
        mark = bytes.left(2);
        codec = QTextCodec::codecForName("UTF-16LE");
    } else if (bytes.startsWith("\xfe\xff")) {
        mark = bytes.left(2);
        codec = QTextCodec::codecForName("UTF-16BE");
    }
    QString text = codec->toUnicode(bytes.mid(mark.size()));
    const bool crlf = text.contains(QLatin1String("\r\n")) || !text.contains(QLatin1Char('\n'));
    const QString eol = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    const QString cr = crlf ? QStringLiteral("\r") : QString();
    const QString entry = key + QStringLiteral(" = ") + value;

    QStringList lines = text.split(QLatin1Char('\n')); // a line keeps its "\r"
    // Of two [Sumex] sections the settings reader keeps the last one only.
    int section = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (sumexSectionName(lines.at(i)) == QLatin1String("Sumex"))
            section = i;
    }
    if (section < 0) {
        if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
            text += eol;
        text += QStringLiteral("[Sumex]") + eol + entry + eol;
    } else {
        int end = section + 1;
        while (end < lines.size() && sumexSectionName(lines.at(end)).isNull())
            ++end;
        bool replaced = false;
        int lastFilled = section;
        for (int i = section + 1; i < end; ++i) {
            const QString line = lines.at(i).trimmed();
            const int eq = line.indexOf(QLatin1Char('='));
            if (eq > 0 && line.left(eq).trimmed() == key) {
                if (replaced) { // a later duplicate would win when read
                    lines.removeAt(i--);
                    --end;
                    continue;
                }
                const bool hadCr = lines.at(i).endsWith(QLatin1Char('\r'));
                lines[i] = entry + (hadCr ? QStringLiteral("\r") : QString());
                replaced = true;
            }
            if (!line.isEmpty())
                lastFilled = i;
        }
        if (!replaced) {
            if (lastFilled == lines.size() - 1) { // the last line of the file, without its end
                lines[lastFilled] += cr;
                lines.append(entry);
            } else {
                lines.insert(lastFilled + 1, entry + cr);
            }
        }
        text = lines.join(QLatin1Char('\n'));
    }

    const QScopedPointer<QTextEncoder> encoder(codec->makeEncoder(QTextCodec::IgnoreHeader));
    return Platform::writeFileAtomically(path, mark + encoder->fromUnicode(text), error);
}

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

void TarmedValidator::storeChoice(const QString &key, const QStringList &chosen)
{
    // The row of empty cells that an empty catalogue shows is no entry: an empty code stored
    // would reach the component in place of "9999".
    QStringList codes = chosen;
    codes.removeAll(QString());
    if (codes.isEmpty()) {
        // No marked and no current row (a Ctrl+click unmarked the last one), or only empty
        // codes: an empty value would wipe the stored choice.
        P5::Message box(this);
        box.parseTags(QStringLiteral("<info><modal><title:Sumex Validator>Es wurde nichts "
                                     "ausgewählt; die bisherige Auswahl bleibt gespeichert."));
        box.setButtonTexts(1);
        box.exec();
        return;
    }
    QString value;
    for (const QString &code : codes)
        value += code + QLatin1Char(',');
    QString error;
    const bool stored = storeSumexSetting(settingsPath(), key, value.trimmed(), &error);
    if (stored)
        return;
    // The dialog has closed as after every choice: without a word the user would take the
    // choice for stored and find the old lists at the next validation.
    P5::Message box(this);
    box.parseTags(
        QStringLiteral(
            "<warn><modal><title:Sumex Validator>Die Auswahl wurde nicht gespeichert: die "
            "Einstellungsdatei<br>%1<br>kann nicht gelesen oder geschrieben "
            "werden (%2). Bitte prüfen Sie, ob sie vorhanden und beschreibbar ist, "
            "und wählen Sie danach erneut.")
            .arg(QDir::toNativeSeparators(settingsPath()).toHtmlEscaped(), error.toHtmlEscaped()));
    box.setButtonTexts(1);
    box.exec();
}

void TarmedValidator::setDignities()
{
    m_choosing = true;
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
    m_choosing = false;
    if (m_quitAfterChoice)
        QCoreApplication::quit();
}

void TarmedValidator::setSections()
{
    m_choosing = true;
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
    m_choosing = false;
    if (m_quitAfterChoice)
        QCoreApplication::quit();
}

} // namespace Z5
