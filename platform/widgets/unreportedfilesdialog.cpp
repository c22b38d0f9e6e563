/*
 * Asks the user what to do with files that were handed over earlier without a report coming back.
 * askUnreportedFiles runs the dialog, which has one table row per file with a combo box for the
 * decision, and returns one choice per file in the order of the input. Hold is the fallback
 * throughout: it is preselected, it replaces choices that can't be read, and it is the answer for
 * each file when the dialog is not accepted. Callers can look up a single answer with choiceFor,
 * which applies the same fallback.
 */
#include "unreportedfilesdialog.h"

#include "germanbuttons.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Platform {

namespace {
// Order of the entries in each combo box. Hold must stay first, because the constructor preselects
// index 0.
const UnreportedChoice kOrder[] = {UnreportedChoice::Hold, UnreportedChoice::Arrived, UnreportedChoice::Resend};

// Names other than the two known here are shown unchanged.
QString programText(const QString &program)
{
    if (program == QLatin1String("vesk"))
        return QStringLiteral("Praxisprogramm (vesk)");
    if (program == QLatin1String("vesk_transfer"))
        return QStringLiteral("Übermittlungsprogramm (vesk_transfer)");
    return program;
}
} // namespace

// An answer whose length differs from count can't be matched to the files, so it is ignored as a
// whole: with 2 answers for 3 files, index 0 also gives Hold. The empty list is covered by this
// too.
UnreportedChoice choiceFor(const QList<UnreportedChoice> &answer, int count, int index)
{
    if (answer.size() != count || index < 0 || index >= count)
        return UnreportedChoice::Hold;
    return answer.at(index);
}

QString unreportedChoiceText(UnreportedChoice choice)
{
    switch (choice) {
    case UnreportedChoice::Arrived:
        return QStringLiteral("Angekommen");
    case UnreportedChoice::Resend:
        return QStringLiteral("Erneut senden");
    case UnreportedChoice::Hold:
        break;
    }
    // Placed after the switch, so a value outside the enum also gets the Hold text.
    return QStringLiteral("Zurückhalten");
}

UnreportedFilesDialog::UnreportedFilesDialog(const QList<UnreportedFile> &files, QWidget *parent)
    : QDialog(parent), m_count(files.size())
{
    setObjectName(QStringLiteral("UnreportedFilesDialog"));
    setWindowTitle(QStringLiteral("Versand ohne Meldung"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(
        QStringLiteral("Diese Dateien wurden bei einem früheren Versand dem MediData-Programm übergeben, ohne dass "
                       "eine Meldung zurückkam. Prüfen Sie im MediData-Portal für jede Datei, ob sie angekommen ist, "
                       "und wählen Sie:\n"
                       "• «Angekommen»: MediData hat die Rechnung; sie wird als versandt vermerkt und in den Ordner "
                       "der versandten Dateien verschoben.\n"
                       "• «Erneut senden»: MediData hat sie nicht; sie wird mit diesem Versand wieder übergeben.\n"
                       "• «Zurückhalten»: Sie entscheiden später; die Datei wird nicht versandt und beim nächsten "
                       "Versand wieder genannt."),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    m_table = new QTableWidget(files.size(), 5, this);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Datei"), QStringLiteral("Rechnung Nr"),
                                        QStringLiteral("Übergeben am"), QStringLiteral("Übergeben von"),
                                        QStringLiteral("Entscheid")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->verticalHeader()->hide();
    for (int row = 0; row < files.size(); ++row) {
        const UnreportedFile &f = files.at(row);
        m_table->setItem(row, 0, new QTableWidgetItem(f.name));
        // A number of 0 or less leaves the cell empty.
        m_table->setItem(row, 1, new QTableWidgetItem(f.number > 0 ? QString::number(f.number) : QString()));
        m_table->setItem(row, 2, new QTableWidgetItem(f.handedAt));
        m_table->setItem(row, 3, new QTableWidgetItem(programText(f.program)));
        auto *box = new QComboBox(m_table);
        box->setObjectName(QStringLiteral("Entscheid %1").arg(row));
        // The enum value travels as item data, so shownChoices does not depend on the position or
        // the text of an entry.
        for (const UnreportedChoice c : kOrder)
            box->addItem(unreportedChoiceText(c), static_cast<int>(c));
        box->setCurrentIndex(0);
        m_table->setCellWidget(row, 4, box);
    }
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Übernehmen"));
    // Only buttons still showing Qt's English text are changed: "Übernehmen" stays, while "Cancel"
    // becomes "Abbrechen".
    germanButtons(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(760, 360);
}

// Column 4 must match the column the constructor puts the combo boxes in. The result is null when
// that cell holds no combo box, which shownChoices reads as Hold.
QComboBox *UnreportedFilesDialog::choiceBox(int row) const
{
    return qobject_cast<QComboBox *>(m_table->cellWidget(row, 4));
}

QList<UnreportedChoice> UnreportedFilesDialog::shownChoices() const
{
    QList<UnreportedChoice> out;
    for (int row = 0; row < m_count; ++row) {
        const QComboBox *box = choiceBox(row);
        out << (box ? static_cast<UnreportedChoice>(box->currentData().toInt()) : UnreportedChoice::Hold);
    }
    return out;
}

QList<UnreportedChoice> UnreportedFilesDialog::choices() const
{
    // The combo boxes count only after the dialog was accepted. Before exec or after a cancel,
    // changed selections are dropped and the list holds m_count times Hold, so its length still
    // fits choiceFor.
    if (result() == QDialog::Accepted)
        return shownChoices();
    QList<UnreportedChoice> held;
    for (int row = 0; row < m_count; ++row)
        held << UnreportedChoice::Hold;
    return held;
}

QList<UnreportedChoice> askUnreportedFiles(QWidget *parent, const QList<UnreportedFile> &files)
{
    // Without files no dialog appears, and the empty result has one entry per file here too.
    if (files.isEmpty())
        return {};
    UnreportedFilesDialog dialog(files, parent);
    // The return value of exec is not needed, as choices() checks result() itself.
    dialog.exec();
    return dialog.choices();
}

} // namespace Platform
