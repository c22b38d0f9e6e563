#include "tpwwindow.h"

#include "messagesink.h"
#include "pbutton.h"
#include "plistedit.h"
#include "practicedatabase.h"
#include "psqlitedatabase.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QStyle>
#include <QVBoxLayout>

namespace {

TPW_Window::Asker &installedAsker()
{
    static TPW_Window::Asker asker;
    return asker;
}

int ask(QWidget *parent, const QString &title, const QString &text, const QStringList &buttons)
{
    if (installedAsker())
        return installedAsker()(title, text, buttons);
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent);
    QList<QAbstractButton *> added;
    for (const QString &b : buttons)
        added << box.addButton(b, QMessageBox::ActionRole);
    box.exec();
    const int index = added.indexOf(box.clickedButton());
    return index < 0 ? buttons.size() - 1 : index;
}

void notice(const QString &text, const QString &caption)
{
    Messages::show({text, 1600, caption, 0, 0, 0});
}

struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TPW_Window::Asker TPW_Window::setAsker(Asker asker)
{
    Asker previous = installedAsker();
    installedAsker() = std::move(asker);
    return previous;
}

TPW_Window::TPW_Window(QWidget *parent)
    : QDialog(parent)
{
    setModal(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Active, QPalette::ButtonText, QColor(80, 0, 0));
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Window, QColor(185, 180, 180));
    setPalette(pal);

    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(1, 1, 1, 1);
    box->setSpacing(3);

    auto *choiceRow = new QHBoxLayout;
    choiceRow->setContentsMargins(4, 4, 4, 4);
    choiceRow->setSpacing(4);
    auto *label = new QLabel(QStringLiteral("<nobr>&nbsp;Gesetz auswählen:"), this);
    label->setFixedWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("  Gesetz auswählen:")) + 4);
    m_choice = new QComboBox(this);
    m_choice->addItems(TaxPointTable::lawChoices());
    m_choice->setEditable(false);
    choiceRow->addWidget(label);
    choiceRow->addWidget(m_choice, 1);
    box->addLayout(choiceRow);

    m_table = new PListEdit(this, true, "tpwList");
    m_table->setColumnTitles({QString(), QStringLiteral("Datum von"), QStringLiteral("Datum bis"), QString()});
    m_table->setColDecimals(0, 3);
    m_table->setColMaxLength(0, 6);
    m_table->setColAlignment(0, Qt::AlignRight | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter);
    for (int dc : {1, 2}) {
        m_table->setColAlignment(dc, Qt::AlignCenter, Qt::AlignCenter);
        m_table->setColSortDate(dc);
    }
    for (int dc : {0, 1, 2})
        m_table->setColNotEditable(dc, true);
    m_table->setColNotEditable(3, false);
    m_table->hideCol(3);
    m_table->setAddLineOnDoubleClick(true);
    m_table->setFrameStyle(54);
    m_table->setMinimumSize(100, 100);
    box->addWidget(m_table, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 4, 4, 4);
    auto *newButton = new PButton(QStringLiteral("NEU"), this);
    auto *save = new PButton(QStringLiteral("Speichern"), this);
    m_update = new PButton(QStringLiteral("Aktualisieren"), this);
    auto *close = new PButton(QStringLiteral("Schliessen"), this);
    auto *remove = new PButton(style()->standardIcon(QStyle::SP_TrashIcon), QString(), this);
    remove->setFixedWidth(32);
    remove->setToolTip(QStringLiteral("Aktuelle Zeile löschen"));
    auto *printButton = new PButton(style()->standardIcon(QStyle::SP_FileIcon), QString(), this);
    printButton->setToolTip(QStringLiteral("Drucken"));
    for (QPushButton *b : {static_cast<QPushButton *>(newButton), static_cast<QPushButton *>(save), m_update,
                           static_cast<QPushButton *>(close), static_cast<QPushButton *>(remove),
                           static_cast<QPushButton *>(printButton)})
        buttons->addWidget(b);
    box->addLayout(buttons);

    connect(m_choice, &QComboBox::textActivated, this, &TPW_Window::setLaw);
    connect(newButton, &QPushButton::clicked, this, &TPW_Window::newTpw);
    connect(save, &QPushButton::clicked, this, &TPW_Window::saveTpw);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(remove, &QPushButton::clicked, this, &TPW_Window::deleteTpw);
    connect(printButton, &QPushButton::clicked, this, &TPW_Window::print);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        popup(m_table->currentRow(), m_table->currentColumn(), m_table->mapToGlobal(p));
    });

    setTitles();
    loadTpw();
    m_table->setAutoAdjustCols();
    setMinimumSize(450, 380);
}

void TPW_Window::setTitles()
{
    setWindowTitle(m_law + QStringLiteral(": Taxpunktwerte mit Datum"));
    m_table->setColumnTitles({QStringLiteral("TPW    ") + m_law + QLatin1Char(' '), QStringLiteral("Datum von"),
                              QStringLiteral("Datum bis"), QString()});
    m_table->setCaption(QStringLiteral("Liste der Taxpunktwerte ") + m_law);
}

QList<TaxPointRow> TPW_Window::shownRows() const
{
    QList<TaxPointRow> rows;
    for (int r = 0; r < m_table->numRows(); ++r)
        rows.append({m_table->cellText(r, 0), m_table->cellText(r, 1), m_table->cellText(r, 2),
                     m_table->cellText(r, 3)});
    return rows;
}

void TPW_Window::loadTpw()
{
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return;
    WaitCursor wait;
    QList<TaxPointRow> rows;
    QString error;
    m_table->removeAllLines();
    if (!TaxPointTable::load(&db, m_law, &rows, &error))
        Messages::show({QStringLiteral(" Die Taxpunktwerte konnten nicht gelesen werden. "), 2500,
                        QStringLiteral("Fehler"), 0, 0, 0});
    for (const TaxPointRow &row : rows)
        m_table->addLineRaw({row.value, row.from, row.to, row.nr});
    m_table->clearChangedLines();
}

bool TPW_Window::hasUnsavedValues() const
{
    for (int row : m_table->changedLines())
        if (!m_table->cellText(row, 0).trimmed().isEmpty())
            return true;
    return false;
}

int TPW_Window::askUnsaved()
{
    return ask(this, windowTitle(),
               QStringLiteral("Sie haben Daten geändert und noch nicht gespeichert!\n\n"
                              "Sollen diese jetzt gespeichert werden?"),
               {QStringLiteral("Ja"), QStringLiteral("Nein"), QStringLiteral("Abbrechen")});
}

void TPW_Window::setLaw(const QString &choice)
{
    const QString key = TaxPointTable::lawKey(choice);
    if (choice == m_lawText)
        return;
    if (hasUnsavedValues()) {
        switch (askUnsaved()) {
        case 0:
            saveTpw();
            break;
        case 1:
            break;
        default:
            m_choice->setCurrentText(m_lawText.size() == 3 ? m_lawText + QStringLiteral(" (Tarmed)")
                                                            : m_lawText);
            return;
        }
    }
    m_table->clearChangedLines();
    m_law = key;
    m_lawText = choice;
    const QString lower = key.toLower();
    m_update->setEnabled(!lower.startsWith(QLatin1String("phy")) && !lower.startsWith(QLatin1String("lab")));
    setTitles();
    loadTpw();
}

void TPW_Window::newTpw()
{
    m_table->editNew();
    m_table->adjustAllColumnWidths();
}

void TPW_Window::deleteTpw()
{
    const int row = m_table->currentRow();
    if (m_table->numRows() == 0 || row < 0)
        return;
    bool ok = false;
    const int nr = m_table->cellText(row, 3).trimmed().toInt(&ok);
    if (!ok || nr == 0) {
        m_table->removeLine(row);
        return;
    }
    if (ask(this, QStringLiteral("Achtung!"), QStringLiteral("Zeile löschen?"),
            {QStringLiteral("Ja"), QStringLiteral("Nein")})
        != 0)
        return;
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return;
    if (TaxPointTable::deleteRow(&db, m_law, QString::number(nr)))
        m_table->removeLine(row);
}

void TPW_Window::popup(int, int, const QPoint &pos)
{
    QMenu menu(this);
    QAction *remove = menu.addAction(QStringLiteral("Zeile löschen"));
    remove->setShortcut(QKeySequence::Delete);
    if (menu.exec(pos) == remove)
        deleteTpw();
}

void TPW_Window::print()
{
    m_table->print(m_table->caption());
}

void TPW_Window::saveTpw()
{
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return;
    TaxPointTable::SaveResult result;
    {
        WaitCursor wait;
        result = TaxPointTable::save(&db, m_law, shownRows());
        db.close();
        m_table->clearChangedLines();
    }
    if (result.ok)
        notice(QStringLiteral(" Speichern war erfolgreich. "), QStringLiteral("Taxpunktwerte speichern"));
    else
        notice(QStringLiteral(" Speichern war nicht erfolgreich. "),
               QStringLiteral("FEHLER beim Taxpunktwerte speichern"));
}

void TPW_Window::closeEvent(QCloseEvent *event)
{
    if (hasUnsavedValues()) {
        const int answer = askUnsaved();
        if (answer == 2) {
            event->ignore();
            return;
        }
        if (answer == 0)
            saveTpw();
    }
    m_table->clearChangedLines();
    event->accept();
}
