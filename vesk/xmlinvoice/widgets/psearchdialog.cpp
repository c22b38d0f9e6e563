// The search dialog of the XML editor.
#include "psearchdialog.h"

#include "pbutton.h"
#include "windowgrey.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

// Offers a search form that does no searching itself: search() reads the widgets and emits
// doSearch(), and the connected window looks for the text. The dialog stays open after that, so
// the same button serves for the next hit. searchHistory is a global that each dialog copies into
// its combo box once, while it is built; this code only reads it, and the receiver of the signal
// adds to it.
QStringList searchHistory;

namespace {

void shade(QWidget *w)
{
    // Only displays with more than 8 bits of colour get the fixed grey; on others the palette
    // stays as it was. Without auto fill a plain child widget would show its parent's background
    // and not its own Window colour.
    if (w->depth() > 8) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, WindowGrey::kColour);
        p.setColor(QPalette::Button, WindowGrey::kColour);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    }
}

QWidget *row(QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(3, 3, 3, 3);
    l->setSpacing(5);
    shade(w);
    return w;
}

} // namespace

PSearchDialog::PSearchDialog(QWidget *parent, const char *name)
    : QFrame(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    if (name)
        setObjectName(QLatin1String(name));
    setWindowTitle(QStringLiteral("Text suchen"));
    setFrameStyle(QFrame::Box | QFrame::Raised);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(5);
    shade(this);

    QWidget *first = row(this);
    auto *label = new QLabel(
        QStringLiteral("<nobr><b><font color=#500000>Suchen nach:&nbsp;</font></b>"), first);
    shade(label);
    label->setFixedWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("Suchen nach: ")) + 10);
    m_combo = new QComboBox(first);
    m_combo->setEditable(true);
    m_combo->addItems(searchHistory);
    // Adding items to an empty combo box makes the first one current. These two calls leave the
    // field empty while the history stays in the list.
    m_combo->setCurrentIndex(-1);
    m_combo->setEditText(QString());
    shade(m_combo);
    first->layout()->addWidget(label);
    first->layout()->addWidget(m_combo);

    QWidget *second = row(this);
    QFont bold = font();
    bold.setWeight(75);
    auto *searchButton = new PButton(QStringLiteral("Suchen/Weitersuchen"), second);
    auto *cancelButton = new PButton(QStringLiteral("Abbrechen"), second);
    for (auto *b : {searchButton, cancelButton}) {
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        b->setFont(bold);
        second->layout()->addWidget(b);
    }
    searchButton->setMinimumWidth(
        label->fontMetrics().horizontalAdvance(QStringLiteral(" Suchen/Weitersuchen ")));
    cancelButton->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral(" Abbrechen ")));
    connect(searchButton, &QPushButton::clicked, this, &PSearchDialog::search);
    connect(cancelButton, &QPushButton::clicked, this, &QWidget::close);
    // Both rows take the combo box's height plus the 3-pixel margins that row() sets above and
    // below: a size hint of 24 gives 30.
    const int rowHeight = m_combo->sizeHint().height();
    first->setFixedHeight(rowHeight + 6);
    second->setFixedHeight(rowHeight + 6);

    QWidget *third = row(this);
    auto *criteria = new QGroupBox(QStringLiteral("Suchkriterien"), third);
    auto *criteriaLayout = new QVBoxLayout(criteria);
    m_words = new QCheckBox(QStringLiteral("Nur ganze Wörter"), criteria);
    m_case = new QCheckBox(QStringLiteral("Gross/Kleinschreibung beachten"), criteria);
    m_regex = new QCheckBox(QStringLiteral("Regular Expression"), criteria);
    auto *directionBox = new QGroupBox(QStringLiteral("Richtung"), third);
    auto *directionLayout = new QVBoxLayout(directionBox);
    auto *forward = new QRadioButton(QStringLiteral("Vorwärts"), directionBox);
    auto *backward = new QRadioButton(QStringLiteral("Rückwärts"), directionBox);
    forward->setChecked(true);
    m_direction = new QButtonGroup(this);
    m_direction->setExclusive(true);
    // The ids carry the direction: 0 is forward, 1 is backward, and search() compares with 1.
    m_direction->addButton(forward, 0);
    m_direction->addButton(backward, 1);
    // The bold font is for the box titles, but children inherit it, so the loops below give the
    // check boxes and radio buttons the dialog's own font back.
    for (QWidget *w : {static_cast<QWidget *>(criteria), static_cast<QWidget *>(directionBox)}) {
        QFont f = w->font();
        f.setBold(true);
        w->setFont(f);
        shade(w);
    }
    for (QCheckBox *c : {m_words, m_case, m_regex}) {
        c->setFont(font());
        shade(c);
        criteriaLayout->addWidget(c);
    }
    for (QRadioButton *r : {forward, backward}) {
        r->setFont(font());
        shade(r);
        directionLayout->addWidget(r);
    }
    third->layout()->addWidget(criteria);
    third->layout()->addWidget(directionBox);
    connect(m_direction, &QButtonGroup::idReleased, this,
            &PSearchDialog::setDirection);

    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(third);

    // Has to come before the move, since rect() must have its final size for the centre to be
    // right.
    adjustSize();
    if (const QScreen *screen = this->screen())
        move(screen->geometry().center() - rect().center());
    m_combo->setFocus();
}

void PSearchDialog::setDirection(int id)
{
    m_directionId = id;
}

void PSearchDialog::search()
{
    const QString text = m_combo->currentText();
    if (text.isEmpty())
        return;
    // checkedId() is -1 when no button is checked, so comparing with 1 makes forward the fallback.
    const bool forward = m_direction->checkedId() != 1;
    // Four neighbouring bools: a swapped pair would still compile. The order is regular
    // expression, case, whole words, forward, which is not the order of the boxes on the screen.
    emit doSearch(text, m_regex->isChecked(), m_case->isChecked(), m_words->isChecked(), forward);
}

void PSearchDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    // Also runs after close(). The constructor does not set WA_DeleteOnClose, so closing only
    // hides the dialog and the object can still be used.
    QFrame::keyPressEvent(event);
}

#include "moc_psearchdialog.cpp"
