/*
 * Builds the search dialog and keeps the lists of earlier texts, while the search itself is left
 * to overrides. The buttons and F3 lead to the virtual slots, which do nothing here. The histories
 * grow only through the two update methods, which closeEvent calls and a subclass can call after a
 * search. Hiding instead of closing keeps the texts and options for the next show.
 */
#include "searchdialog.h"

#include "hbox.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace P5 {

SearchDialog::SearchDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("P5SearchDialog"));
    setWindowTitle(QStringLiteral("Suchen/Ersetzen"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);

    layout->addWidget(new QLabel(QStringLiteral("Gesuchter Text:"), this));
    m_searchBox = new QComboBox(this);
    m_searchBox->setEditable(true);
    m_searchBox->insertItems(0, m_searchHistory);
    layout->addWidget(m_searchBox);

    layout->addWidget(new QLabel(QStringLiteral("Text ersetzen durch:"), this));
    m_replaceBox = new QComboBox(this);
    m_replaceBox->setEditable(true);
    m_replaceBox->insertItems(0, m_replaceHistory);
    layout->addWidget(m_replaceBox);

    auto *options = new QGroupBox(QStringLiteral("Einstellungen"), this);
    auto *optionsLayout = new QVBoxLayout(options);
    m_caseOption = new QCheckBox(QStringLiteral("Gross-/Kleinschreibung"), options);
    m_backwardsOption = new QCheckBox(QStringLiteral("Rückwärts suchen"), options);
    m_wholeWordsOption = new QCheckBox(QStringLiteral("Nur ganze Wörter"), options);
    optionsLayout->addWidget(m_caseOption);
    optionsLayout->addWidget(m_backwardsOption);
    optionsLayout->addWidget(m_wholeWordsOption);
    layout->addWidget(options);

    auto *buttons = new VBox(this);
    buttons->setMargin(10);
    buttons->setSpacing(10);
    auto *row1 = new HBox(buttons);
    row1->setSpacing(10);
    m_findButton = new QPushButton(QStringLiteral("Weiter-/suchen F3"), row1);
    // Holding the button down repeats clicked, and so find().
    m_findButton->setAutoRepeat(true);
    m_replaceButton = new QPushButton(QStringLiteral("Ersetzen"), row1);
    auto *row2 = new HBox(buttons);
    row2->setSpacing(10);
    m_cancelButton = new QPushButton(QStringLiteral("Abbrechen"), row2);
    m_replaceAllButton = new QPushButton(QStringLiteral("Alle ersetzen"), row2);
    layout->addWidget(buttons);

    // The slots are virtual, so these connections reach the overrides of a subclass.
    connect(m_findButton, &QPushButton::clicked, this, &SearchDialog::find);
    // Hiding does not go through closeEvent, so the histories stay as they are.
    connect(m_cancelButton, &QPushButton::clicked, this, &QWidget::hide);
    connect(m_replaceButton, &QPushButton::clicked, this, &SearchDialog::replace);
    connect(m_replaceAllButton, &QPushButton::clicked, this, &SearchDialog::replaceAll);
}

void SearchDialog::find()
{
}

bool SearchDialog::findTextRepeate()
{
    return false;
}

void SearchDialog::replace()
{
}

void SearchDialog::replaceAll()
{
}

// The comparison is exact: "Text" and "text" become two entries, and an empty text is also entered
// once. The box shows the newest entry first, while the history keeps the order of entry.
void SearchDialog::updateSearchList()
{
    const QString text = m_searchBox->currentText();
    if (m_searchHistory.contains(text))
        return;
    m_searchBox->insertItem(0, text);
    m_searchHistory.append(text);
}

void SearchDialog::updateReplaceList()
{
    const QString text = m_replaceBox->currentText();
    if (m_replaceHistory.contains(text))
        return;
    m_replaceBox->insertItem(0, text);
    m_replaceHistory.append(text);
}

void SearchDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F3)
        find();
    // Passed on for F3 as well; QDialog needs the other keys, such as Escape.
    QDialog::keyPressEvent(event);
}

void SearchDialog::closeEvent(QCloseEvent *event)
{
    updateSearchList();
    updateReplaceList();
    hide();
    // An ignored close event keeps Qt from going on with the close, so the dialog can be shown
    // again.
    event->ignore();
}

} // namespace P5

#include "moc_searchdialog.cpp"
