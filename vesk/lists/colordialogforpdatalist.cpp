// colorDialogForPDataList: the dialog for the seven program-wide list colours.
#include "colordialogforpdatalist.h"

#include "pcoloredit.h"
#include "pcolorluminancepicker.h"
#include "pcolorpicker.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Lets the user recolour the entries of listColors(), which the dialog writes to directly. The
// selected row of the list is the index of the colour being edited. Input from the pickers arrives
// in hsvChosen() and from the number fields in rgbTyped(); both pass through setCurrentColour(),
// which stores the colour, and showColour() then brings the other controls into line. Two copies
// of the whole set, the standard one and the one found at opening, serve to undo changes.
QIcon swatch(const QColor &colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

} // namespace

colorDialogForPDataList::colorDialogForPDataList(const ListColorSet &standardColours,
                                                 QWidget *parent)
    : QDialog(parent)
    , m_standard(standardColours)
    , m_before(listColors())
    , m_items(new QListWidget(this))
    , m_picker(new PColorPicker(this))
    , m_luminance(new PColorLuminancePicker(this))
    , m_red(new PColorEdit(this))
    , m_green(new PColorEdit(this))
    , m_blue(new PColorEdit(this))
    , m_preview(new QLabel(this))
    , m_standardButton(new QPushButton(tr("Standard"), this))
    , m_okButton(new QPushButton(tr("OK"), this))
    , m_cancelButton(new QPushButton(tr("Abbrechen"), this))
{
    setModal(true);
    setWindowTitle(tr("Farbeinstellungen Listenfenster"));

    // The order is fixed: a row number is used directly as the index into listColors(), so a name
    // moved here would edit another entry's colour.
    const QStringList names = {tr("Hintergrund erste Zeilen"), tr("Hintergrund zweite Zeilen"),
                               tr("Text"),                     tr("Markierter Text"),
                               tr("Dreieck"),                  tr("Markiertes Dreieck"),
                               tr("Vertikalen Linien")};
    m_items->addItems(names);
    m_items->setMinimumWidth(200);
    m_preview->setFixedSize(60, 24);
    // The preview shows its colour as the palette's Window colour, which a plain label paints only
    // with this switched on.
    m_preview->setAutoFillBackground(true);
    m_preview->setFrameShape(QFrame::Box);
    for (PColorEdit *edit : {m_red, m_green, m_blue})
        edit->setFixedWidth(50);

    auto *pickers = new QHBoxLayout;
    pickers->addWidget(m_picker, 1);
    pickers->addWidget(m_luminance);
    auto *values = new QFormLayout;
    values->addRow(tr("Rot:"), m_red);
    values->addRow(tr("Grün:"), m_green);
    values->addRow(tr("Blau:"), m_blue);
    values->addRow(tr("Farbe:"), m_preview);
    auto *right = new QVBoxLayout;
    right->addLayout(pickers, 1);
    right->addLayout(values);
    auto *top = new QHBoxLayout;
    top->addWidget(m_items);
    top->addLayout(right, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_standardButton);
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    m_okButton->setDefault(true);
    // Accepting has nothing to store, since each change is already in listColors().
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &colorDialogForPDataList::reject);
    connect(m_standardButton, &QPushButton::clicked, this,
            &colorDialogForPDataList::restoreStandard);
    connect(m_items, &QListWidget::currentRowChanged, this, &colorDialogForPDataList::showCurrent);
    // A new hue/saturation keeps the value: the luminance bar takes it and reports all three.
    connect(m_picker, &PColorPicker::newCol, m_luminance, &PColorLuminancePicker::setCol);
    connect(m_luminance, &PColorLuminancePicker::newHsv, this,
            &colorDialogForPDataList::hsvChosen);
    connect(m_luminance, &PColorLuminancePicker::signalHsv, this,
            &colorDialogForPDataList::hsvChosen);
    // textEdited comes only from the user's typing, not from setText(), so filling the fields in
    // showColour() does not come back as input.
    for (PColorEdit *edit : {m_red, m_green, m_blue})
        connect(edit, &QLineEdit::textEdited, this, &colorDialogForPDataList::rgbTyped);

    refreshSwatches();
    // Must follow the connections: the change of row from none to 0 calls showCurrent(), which
    // fills the controls for the first time.
    m_items->setCurrentRow(0);
}

// Replaces the whole set, not just the selected colour. The selected row stays the same and sends
// no signal, so the controls are refreshed by hand. Cancelling afterwards still brings back
// m_before.
void colorDialogForPDataList::restoreStandard()
{
    listColors() = m_standard;
    refreshSwatches();
    showCurrent();
}

void colorDialogForPDataList::reject()
{
    // Put back before the base class closes the dialog, so that code reacting to the rejection
    // already finds the old colours.
    listColors() = m_before;
    QDialog::reject();
}

void colorDialogForPDataList::showCurrent()
{
    const int row = m_items->currentRow();
    // The row is -1 while nothing is selected.
    if (row >= 0 && row < ListColorCount)
        showColour(listColors().at(row), true);
}

void colorDialogForPDataList::showColour(const QColor &colour, bool withEdits)
{
    // While this is set, setCurrentColour() returns at once, so a signal sent by a picker as it is
    // being set cannot be taken for a choice by the user.
    m_updating = true;
    const int hue = qMax(0, colour.hsvHue()); // greys have no hue
    m_picker->setColor(hue, colour.hsvSaturation());
    m_luminance->setColor(hue, colour.hsvSaturation(), colour.value());
    if (withEdits) {
        m_red->setText(QString::number(colour.red()));
        m_green->setText(QString::number(colour.green()));
        m_blue->setText(QString::number(colour.blue()));
    }
    QPalette palette = m_preview->palette();
    palette.setColor(QPalette::Window, colour);
    m_preview->setPalette(palette);
    m_updating = false;
}

void colorDialogForPDataList::setCurrentColour(const QColor &colour, bool fromEdits)
{
    const int row = m_items->currentRow();
    // An invalid colour leaves the entry as it was: a red value of 300, for example, is outside 0
    // to 255 and makes the whole QColor invalid.
    if (m_updating || row < 0 || row >= ListColorCount || !colour.isValid())
        return;
    listColors()[row] = colour;
    m_items->item(row)->setIcon(swatch(colour));
    // The fields being typed in keep their text (an emptied field would otherwise turn to "0").
    showColour(colour, !fromEdits);
}

// The limits keep fromHsv() within its valid range: a hue of 360 becomes 359, and -1, Qt's hue for
// greys, becomes 0.
void colorDialogForPDataList::hsvChosen(int hue, int saturation, int value)
{
    setCurrentColour(QColor::fromHsv(qBound(0, hue, 359), qBound(0, saturation, 255),
                                     qBound(0, value, 255)),
                     false);
}

// Reads all three fields whichever one was typed in. With red emptied, green 80 and blue 40, the
// entry becomes (0, 80, 40) while the red field stays empty.
void colorDialogForPDataList::rgbTyped()
{
    // An emptied field counts as 0 while the user types the new number.
    setCurrentColour(QColor(m_red->text().toInt(), m_green->text().toInt(),
                            m_blue->text().toInt()),
                     true);
}

// Needed where the whole set may differ from the icons, at opening and after restoring the
// standard; a single edit renews only its own icon.
void colorDialogForPDataList::refreshSwatches()
{
    for (int i = 0; i < ListColorCount && i < m_items->count(); ++i)
        m_items->item(i)->setIcon(swatch(listColors().at(i)));
}

#include "moc_colordialogforpdatalist.cpp"
