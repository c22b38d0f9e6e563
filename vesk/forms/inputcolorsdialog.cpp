// The colour dialog of the input forms: object chooser, hue/saturation field, value bar, RGB
// fields and a preview form, all working directly on the shared form colours.
#include "inputcolorsdialog.h"

#include "pbutton.h"
#include "pcoloredit.h"
#include "pcolorluminancepicker.h"
#include "pcolorpicker.h"
#include "piconfactory.h"
#include "pinputlines.h"
#include "windowgrey.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QColor kButtonText(80, 0, 0);
const QColor kBackground = WindowGrey::kColour;

void fillBackground(QWidget *w, const QColor &colour)
{
    // Without this flag Qt lets a child widget show its parent's background, and the Window colour
    // set below would not be painted. The swatch depends on it as well as the containers.
    w->setAutoFillBackground(true);
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, colour);
    w->setPalette(palette);
}

QString boldTitleStyle()
{
    return QStringLiteral("QGroupBox { font-weight: bold; } QGroupBox::title { color: rgb(80,0,0); }");
}

void hsvOf(const QColor &colour, int &h, int &s, int &v)
{
    colour.getHsv(&h, &s, &v);
    if (h < 0) // grey has no hue; the picker shows it at the left edge
        h = 0;
}

// Buttons of the dialog never react to Return: the dialog ignores every key but Escape.
PButton *dialogButton(const QString &text, QWidget *parent)
{
    auto *button = new PButton(text, parent);
    // A QPushButton inside a QDialog is auto-default unless told otherwise, so clearing only the
    // default flag would not be enough.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// The layout of a row of buttons: 10 pixels apart, 5 from the edges.
QHBoxLayout *buttonRowLayout(QWidget *row)
{
    auto *layout = new QHBoxLayout(row);
    layout->setSpacing(10);
    layout->setContentsMargins(5, 5, 5, 5);
    return layout;
}

// Sets every form colour to its value in from.
void setAllColors(const InputColors &from)
{
    // Goes by index over the colour keys only; title_Bold keeps its value, whichever set is
    // copied.
    for (int i = 0; i < InputColors::keyCount; ++i)
        inputColors().colorByIndex(i) = from.colorByIndex(i);
}

} // namespace

QString colorDialogForPInputLines::objectText(int index)
{
    // The order must be that of InputColors::colorByIndex, since the index of a text is also the
    // id of its radio button and the index of the colour being edited.
    static const char *const texts[InputColors::keyCount] = {
        "Text (Eingabe)", "Markierter Text (Eingabe)", "Texthintergrund (Eingabe)",
        "Mark. Texthintergrund (Eingabe)", "Texthintergrund (Lesen)", "Text (Bezeichnung)",
        "Mark. Text (Bezeichnung)", "Text (Titel)", "Boxhintergrund", "Mark. Boxhintergrund",
        "Dreieck"};
    // An index outside the table gives a null string instead of reading past its end.
    return index >= 0 && index < InputColors::keyCount ? QString::fromUtf8(texts[index]) : QString();
}

// The dialog edits the shared colours in place, so m_startColors takes their state before any
// change; cancel, backObj and backAll restore from it. result may be null; otherwise okay and
// cancel write to it, and it has to outlive the dialog.
colorDialogForPInputLines::colorDialogForPInputLines(QWidget *parent, const InputColors &standardColors,
                                                     int *result)
    : QDialog(parent)
    , m_standardColors(standardColors)
    , m_startColors(inputColors())
    , m_result(result)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Farben der Eingabefenster einstellen"));
    setWindowIcon(QIcon(PIconFactory(QStringLiteral("colorInput"))));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Active, QPalette::ButtonText, kButtonText);
    palette.setColor(QPalette::Base, Qt::white);
    setPalette(palette);
    // The backgrounds are set only on screens with more than 8 bits of colour. Having no primary
    // screen counts as deep, and testing for that first keeps depth() from being called on a null
    // pointer.
    const bool deep = !QApplication::primaryScreen() || QApplication::primaryScreen()->depth() > 8;
    if (deep)
        fillBackground(this, kBackground);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *mainBox = new QFrame(this);
    mainBox->setFrameStyle(QFrame::Box | QFrame::Raised);
    outer->addWidget(mainBox);
    auto *mainLayout = new QVBoxLayout(mainBox);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);

    // Top: object chooser and swatch on the left, picker, value bar and RGB fields on the right.
    picker = new PColorPicker(nullptr, "picker");
    picker->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    editRed = new PColorEdit;
    editGreen = new PColorEdit;
    editBlue = new PColorEdit;
    auto *top = new QWidget(mainBox);
    // The height is worked out from the size hints of the picker and a colour field, which is why
    // these are created before they have a place in the dialog. They get their parent later, when
    // the layouts holding them are attached to the group box.
    top->setFixedHeight(picker->sizeHint().height() + 2 * (editRed->sizeHint().height() - 1) + 27);
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(5, 5, 5, 5);
    topLayout->setSpacing(5);

    auto *left = new QVBoxLayout;
    left->setSpacing(5);
    auto *chooser = new QGroupBox(QStringLiteral("Auswahl des Farbobjektes"), top);
    chooser->setStyleSheet(boldTitleStyle());
    auto *chooserLayout = new QVBoxLayout(chooser);
    objectButtons = new QButtonGroup(this);
    objectButtons->setExclusive(true);
    for (int i = 0; i < InputColors::keyCount; ++i) {
        auto *radio = new QRadioButton(objectText(i), chooser);
        radio->setStyleSheet(QStringLiteral("QRadioButton { color: black; font-weight: normal; }"));
        // The id is the colour index, so the group's signal can go straight to setPicker without a
        // lookup.
        objectButtons->addButton(radio, i);
        chooserLayout->addWidget(radio);
        // The first five objects, the colours of the input fields, are hidden and not left out, so
        // that ids and colour indices stay the same: the first visible button has the id 5.
        if (i < 5)
            radio->hide();
    }
    objectButtons->button(0)->setChecked(true);
    left->addWidget(chooser);
    auto *chosen = new QGroupBox(QStringLiteral("Ausgewählte Farbe"), top);
    chosen->setStyleSheet(boldTitleStyle());
    auto *chosenLayout = new QVBoxLayout(chosen);
    swatch = new QFrame(chosen);
    swatch->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    swatch->setFixedSize(160, 38);
    chosenLayout->addWidget(swatch);
    left->addWidget(chosen);
    topLayout->addLayout(left);

    auto *choice = new QGroupBox(QStringLiteral("Farbwahl / Helligkeit"), top);
    choice->setStyleSheet(boldTitleStyle());
    auto *choiceLayout = new QVBoxLayout(choice);
    choiceLayout->addSpacing(1);
    auto *pickers = new QHBoxLayout;
    pickers->setSpacing(5);
    pickers->setContentsMargins(0, 0, 0, 0);
    luminancePicker = new PColorLuminancePicker(nullptr, "luminancePicker");
    luminancePicker->setFixedWidth(20);
    luminancePicker->setFixedHeight(picker->sizeHint().height());
    pickers->addWidget(picker);
    pickers->addWidget(luminancePicker);
    choiceLayout->addLayout(pickers);
    choiceLayout->addSpacing(8);
    auto *fields = new QHBoxLayout;
    const QList<QPair<QString, PColorEdit *>> edits{{QStringLiteral(" Rot"), editRed},
                                                    {QStringLiteral(" Grün"), editGreen},
                                                    {QStringLiteral(" Blau"), editBlue}};
    for (const auto &edit : edits) {
        auto *label = new QLabel(edit.first, choice);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        fields->addWidget(label);
        edit.second->setFixedWidth(36);
        fields->addWidget(edit.second);
    }
    fields->addSpacing(10);
    choiceLayout->addLayout(fields);
    topLayout->addWidget(choice);
    mainLayout->addWidget(top);

    // Preview form.
    auto *previewBox = new QWidget(mainBox);
    auto *previewLayout = new QVBoxLayout(previewBox);
    previewLayout->setContentsMargins(5, 5, 5, 5);
    previewLayout->setSpacing(5);
    auto *previewLabel = new QLabel(QStringLiteral("  Vorschau:"), previewBox);
    previewLabel->setStyleSheet(QStringLiteral("font-weight: bold; color: rgb(80,0,0);"));
    previewLayout->addWidget(previewLabel);
    // The preview is a real input form and is told to take over the shared colours by
    // updateColors; each slot that changes a colour has to call that, directly or through
    // restored.
    preview = new PInputLines(previewBox, QStringLiteral("Dialog"));
    preview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    preview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    preview->addTitle(QStringLiteral("Name"));
    preview->addLine(QStringLiteral("Name"), QStringLiteral("Muster"));
    preview->addLine(QStringLiteral("Vorname"), QStringLiteral("Felix"));
    preview->addTitle(QStringLiteral("Adresse"));
    preview->addLine(QStringLiteral("Strasse"), QStringLiteral("Hauptstrasse 3"));
    preview->addLine(QStringLiteral("PLZ"), QStringLiteral("8000"));
    preview->addLine(QStringLiteral("Ort"), QStringLiteral("Zürich"));
    preview->setLineReadOnly(0, true);
    preview->setOneColumn();
    // Seven rows are the two titles and five lines added above. With both scroll bars off, a
    // further row needs a higher count here or it is cut off. A row height of 20 gives 7 * 22 + 12
    // = 166 pixels.
    preview->setFixedHeight(7 * (preview->rowHeight() + 2) + 12);
    previewLayout->addWidget(preview);
    mainLayout->addWidget(previewBox);

    // Button rows.
    auto *row1 = new QWidget(mainBox);
    QHBoxLayout *row1Layout = buttonRowLayout(row1);
    buttonBack = dialogButton(QStringLiteral("Zurück"), row1);
    buttonBackAll = dialogButton(QStringLiteral("Alle zurück"), row1);
    buttonStandard = dialogButton(QStringLiteral("Standard"), row1);
    buttonStandardAll = dialogButton(QStringLiteral("Alle Standard"), row1);
    buttonSunken = dialogButton(QStringLiteral("Einsenken"), row1);
    for (QPushButton *b : {buttonBack, buttonBackAll, buttonStandard, buttonStandardAll, buttonSunken})
        row1Layout->addWidget(b);
    auto *row2 = new QWidget(mainBox);
    QHBoxLayout *row2Layout = buttonRowLayout(row2);
    buttonOk = dialogButton(QStringLiteral("OK"), row2);
    buttonCancel = dialogButton(QStringLiteral("Abbrechen"), row2);
    row2Layout->addWidget(buttonOk);
    row2Layout->addWidget(buttonCancel);
    // The 10 are the margins of 5 above and below from buttonRowLayout. A button hint of 24 makes
    // the row 38 high.
    row1->setFixedHeight(buttonOk->sizeHint().height() + 4 + 10);
    mainLayout->addWidget(row1);
    mainLayout->addWidget(row2);

    if (deep) {
        // Has to come after all widgets are built, as findChildren sees only those that exist by
        // now. It searches all levels, so the filter names the containers to be coloured and
        // passes over the swatch, fields and pickers.
        for (QWidget *w : findChildren<QWidget *>()) {
            if (qobject_cast<QGroupBox *>(w) || w == top || w == previewBox || w == row1 || w == row2
                || w == mainBox)
                fillBackground(w, kBackground);
        }
    }

    connect(objectButtons, &QButtonGroup::idReleased, this, &colorDialogForPInputLines::setPicker);
    connect(buttonBack, &QPushButton::clicked, this, &colorDialogForPInputLines::backObj);
    connect(buttonBackAll, &QPushButton::clicked, this, &colorDialogForPInputLines::backAll);
    connect(buttonStandard, &QPushButton::clicked, this, &colorDialogForPInputLines::standardObj);
    connect(buttonStandardAll, &QPushButton::clicked, this, &colorDialogForPInputLines::standardAll);
    connect(buttonSunken, &QPushButton::clicked, this, &colorDialogForPInputLines::sunken);
    connect(buttonOk, &QPushButton::clicked, this, &colorDialogForPInputLines::okay);
    connect(buttonCancel, &QPushButton::clicked, this, &colorDialogForPInputLines::cancel);
    // Connected once here; from then on each slot that sets these widgets by program disconnects
    // first and connects again afterwards. An extra connect without its disconnect would make the
    // slots run twice per change.
    connectPickers();
    connectEdits();

    resize(465, top->height() + preview->height() + row1->height() + row2->sizeHint().height() + 40);
    // Fills swatch, pickers and fields for object 0, the one whose radio button was checked above.
    setPicker(0);
    // The delay lets the call run from the event loop and not during construction. With preview as
    // the receiver, the call is dropped should the preview be gone by then.
    QTimer::singleShot(150, preview, &PInputLines::setFocusFirstLine);
}

void colorDialogForPInputLines::connectPickers()
{
    // Slots run in the order they were connected: first the colour is stored and shown, then the
    // RGB fields follow, then the value bar gets the new hue and saturation. The first two take
    // the missing third component from the bar's current value.
    connect(picker, &PColorPicker::newCol, this, &colorDialogForPInputLines::setColHS);
    connect(picker, &PColorPicker::newCol, this,
            qOverload<int, int>(&colorDialogForPInputLines::setRGB));
    connect(picker, &PColorPicker::newCol, luminancePicker, &PColorLuminancePicker::setCol);
    connect(luminancePicker, &PColorLuminancePicker::signalHsv, this,
            &colorDialogForPInputLines::setColHSV);
    connect(luminancePicker, &PColorLuminancePicker::signalHsv, this,
            qOverload<int, int, int>(&colorDialogForPInputLines::setRGB));
}

void colorDialogForPInputLines::disconnectPickers()
{
    // The null receiver removes every connection of this signal, including the one from the picker
    // to the value bar. A receiver connected elsewhere would be lost too, as connectPickers
    // restores only its own five.
    disconnect(picker, &PColorPicker::newCol, nullptr, nullptr);
    disconnect(luminancePicker, &PColorLuminancePicker::signalHsv, nullptr, nullptr);
}

void colorDialogForPInputLines::connectEdits()
{
    for (PColorEdit *edit : {editRed, editGreen, editBlue})
        connect(edit, &QLineEdit::textChanged, this, &colorDialogForPInputLines::setColRGB);
}

void colorDialogForPInputLines::disconnectEdits()
{
    // Names receiver and slot, unlike disconnectPickers, so that other listeners to textChanged
    // stay connected.
    for (PColorEdit *edit : {editRed, editGreen, editBlue})
        disconnect(edit, &QLineEdit::textChanged, this, &colorDialogForPInputLines::setColRGB);
}

void colorDialogForPInputLines::setPicker(int index)
{
    // Setting the pickers by program must not write the colour back.
    disconnectPickers();
    // Set before anything is shown, since the colour slots write to whatever object this names. An
    // index out of range lands on the nearest end: -1 becomes 0 and 20 becomes 10.
    m_currentObject = qBound(0, index, InputColors::keyCount - 1);
    const QColor colour = inputColors().colorByIndex(m_currentObject);
    int h, s, v;
    hsvOf(colour, h, s, v);
    picker->setColor(h, s);
    luminancePicker->setColor(h, s, v);
    fillBackground(swatch, colour);
    // Each setText would otherwise run setColRGB while the other fields still hold the old
    // object's values. Going from 80, 0, 0 to 200, 195, 130, the first call would store 200, 0, 0
    // as the new object's colour.
    disconnectEdits();
    editRed->setText(QString::number(colour.red()));
    editGreen->setText(QString::number(colour.green()));
    editBlue->setText(QString::number(colour.blue()));
    connectEdits();
    connectPickers();
}

void colorDialogForPInputLines::setColHS(int hue, int saturation)
{
    setColHSV(hue, saturation, luminancePicker->value());
}

void colorDialogForPInputLines::setColHSV(int hue, int saturation, int value)
{
    // QColor::fromHsv gives an invalid colour for components out of range, hence the bounds; a hue
    // of 360 becomes 359. -1 is let through because Qt uses it for colours without a hue.
    const QColor colour = QColor::fromHsv(qBound(-1, hue, 359), qBound(0, saturation, 255),
                                          qBound(0, value, 255));
    // Takes effect in the shared colours at once, before OK is pressed; cancel is what undoes it.
    inputColors().colorByIndex(m_currentObject) = colour;
    fillBackground(swatch, colour);
    preview->updateColors();
}

void colorDialogForPInputLines::setRGB(int hue, int saturation)
{
    setRGB(hue, saturation, luminancePicker->value());
}

void colorDialogForPInputLines::setRGB(int hue, int saturation, int value)
{
    // Only the fields are updated here, as setColHSV has stored the colour. If they stayed
    // connected, each setText would call setColRGB, which would store a half-updated mix and move
    // the pickers under the user's hand.
    disconnectEdits();
    const QColor colour = QColor::fromHsv(qBound(-1, hue, 359), qBound(0, saturation, 255),
                                          qBound(0, value, 255));
    editRed->setText(QString::number(colour.red()));
    editGreen->setText(QString::number(colour.green()));
    editBlue->setText(QString::number(colour.blue()));
    connectEdits();
}

void colorDialogForPInputLines::setColRGB()
{
    // Runs on every change of a field, so unfinished input has to give a colour too: an empty or
    // unreadable text counts as 0, and 300 is taken as 255.
    const QColor typed(qBound(0, editRed->text().toInt(), 255), qBound(0, editGreen->text().toInt(), 255),
                       qBound(0, editBlue->text().toInt(), 255));
    int h, s, v;
    typed.getHsv(&h, &s, &v);
    // The typed components are kept exactly: the way over hue, saturation and value could round.
    inputColors().colorByIndex(m_currentObject) = typed;
    fillBackground(swatch, typed);
    preview->updateColors();
    // With the signals connected, setting the pickers could send the colour back through setColHSV
    // and replace the exact components just stored.
    disconnectPickers();
    // getHsv reports a hue of -1 for greys; the pickers get 0 instead, as in hsvOf.
    picker->setColor(qMax(0, h), s);
    luminancePicker->setColor(qMax(0, h), s, v);
    connectPickers();
}

void colorDialogForPInputLines::restored()
{
    // The common end of the four restoring buttons, called once the shared colours are changed.
    // setPicker reloads swatch, pickers and fields but does not touch the preview, so that is
    // refreshed separately.
    preview->updateColors();
    setPicker(m_currentObject);
}

void colorDialogForPInputLines::backObj()
{
    // Only the selected object goes back to its state at opening; changes to the other objects are
    // kept.
    inputColors().colorByIndex(m_currentObject) = m_startColors.colorByIndex(m_currentObject);
    restored();
}

void colorDialogForPInputLines::backAll()
{
    setAllColors(m_startColors);
    restored();
}

void colorDialogForPInputLines::standardObj()
{
    // The standard colours are those the caller handed to the constructor, not necessarily
    // InputColors::defaults().
    inputColors().colorByIndex(m_currentObject) = m_standardColors.colorByIndex(m_currentObject);
    restored();
}

void colorDialogForPInputLines::standardAll()
{
    setAllColors(m_standardColors);
    restored();
}

void colorDialogForPInputLines::sunken()
{
}

void colorDialogForPInputLines::okay()
{
    // The colours are already in place, so accepting only reports the choice. Nothing is written
    // to the settings file here; that is left to the caller.
    if (m_result)
        *m_result = 1;
    accept();
}

void colorDialogForPInputLines::cancel()
{
    // Undoes all edits, including those made by the standard buttons, before the dialog closes, so
    // the caller finds the colours as they were at opening.
    setAllColors(m_startColors);
    if (m_result)
        *m_result = 0;
    reject();
}

int showInputColorsDialog(const InputColors &standardColors, QWidget *parent)
{
    // Starts at 0 so that only okay can make the answer 1, whichever way the dialog is closed. It
    // is declared before the dialog, which holds its address, and is therefore destroyed after it.
    int result = 0;
    colorDialogForPInputLines dialog(parent, standardColors, &result);
    dialog.exec();
    return result;
}

#include "moc_inputcolorsdialog.cpp"
