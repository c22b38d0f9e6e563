// dialogInput: construction, the show sequence, sizing and the fold-out extension.
#include "dialoginput.h"

#include "dialogpalette.h"
#include "dialogparts.h"
#include "labeltriangle.h"
#include "messagewindow.h"
#include "pbutton.h"
#include "pinputlines.h"
#include "pplusminus.h"
#include "ptitlesbar.h"
#include "pupdown.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

// Builds a form with its buttons and runs it as a modal dialog. The constructor stacks an optional
// top box, the input lines and the button box in one frame and wires the keyboard path through
// them. Showing the dialog sizes it once and then leaves focus, marker and line layout to short
// timers. "OK" passes through acceptIfStorable(), while the other ways out close the dialog. The
// fold-out part is handled by DialogParts, which works on this object's extensionShown and
// moreText.
dialogInput::dialogInput(QWidget *parent, const char *name)
    : QDialog(parent)
    , moreText(QStringLiteral("Mehr >>>"))
{
    const QString ownName = QString::fromLatin1(name);
    setObjectName(ownName);
    setModal(true);
    setMinimumSize(60, 60);

    mainBox = new QFrame(this);
    mainBox->setFrameStyle(QFrame::Box | QFrame::Raised);
    auto *mainLayout = new QVBoxLayout(mainBox);
    mainLayout->setContentsMargins(10, 10, 10, 10);
    mainLayout->setSpacing(5);

    topBox = new QFrame(mainBox);
    auto *topLayout = new QHBoxLayout(topBox);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topBox->hide();
    mainLayout->addWidget(topBox);

    inputLines = new PInputLines(mainBox, QStringLiteral("Dialog") + ownName);
    inputLines->setMinimumSize(10, 10);
    if (ownName.contains(QLatin1String("NoTitle")))
        inputLines->setFrameStyle(QFrame::NoFrame);
    mainLayout->addWidget(inputLines, 1);

    buttonBox = new QFrame(mainBox);
    auto *buttons = new QHBoxLayout(buttonBox);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(15);
    buttonOk = new PButton(QStringLiteral("OK"), buttonBox);
    buttonCancel = new PButton(QStringLiteral("Abbrechen"), buttonBox);
    buttonMore = new PButton(moreText, buttonBox);
    buttons->addWidget(buttonOk);
    buttons->addWidget(buttonCancel);
    buttons->addWidget(buttonMore);
    buttonMore->hide();
    mainLayout->addWidget(buttonBox);

    DialogPalette::apply(this, {mainBox, topBox, buttonBox});

    connect(inputLines, &PInputLines::signalLastRowReturn, buttonOk,
            [this]() { buttonOk->setFocus(); });
    // Closes the tab circle: leaving the last button leads back to the first line. addExtension()
    // moves this link to the toggle button.
    connect(buttonCancel, &PButton::lostFocus, inputLines, &PInputLines::setFocusFirstLine);
    connect(buttonOk, &QPushButton::clicked, this, &dialogInput::acceptIfStorable);
    connect(buttonCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(inputLines, &PInputLines::pressedEscapeKey, this, &QWidget::close);
}

// "OK" gives the caller only dates and times that exist: a line holding a slip ("1.5.197",
// "1.1.1070") or half a time keeps the dialog open and is named, instead of handing on no date
// (which erases a stored one) or a date nobody meant.
void dialogInput::acceptIfStorable()
{
    // -1 means that no line is objected to, so a caller that checks the values itself goes
    // straight to accept().
    const int line = callerChecksValues ? -1 : inputLines->firstUnstorableLine();
    if (line >= 0) {
        MessageWindow::notice(QStringLiteral(" Im Feld \"%1\" steht kein gültiger Wert: bitte korrigieren. ")
                                  .arg(inputLines->lineName(line)),
                              6000);
        inputLines->setFocusLine(line);
        return;
    }
    accept();
}

PButton *dialogInput::addExtension(QWidget *w)
{
    extension = w;
    DialogParts::addExtension(mainBox, w, buttonMore, moreText);
    // The unique connection keeps a second addExtension() call from making one click run
    // showExtens() twice.
    connect(buttonMore, &QPushButton::toggled, this, &dialogInput::showExtens, Qt::UniqueConnection);
    // The toggle button is now the last button: tabbing past it leads back into the form.
    disconnect(buttonCancel, &PButton::lostFocus, inputLines, &PInputLines::setFocusFirstLine);
    connect(buttonMore, &PButton::lostFocus, inputLines, &PInputLines::setFocusFirstLine,
            Qt::UniqueConnection);
    return buttonMore;
}

void dialogInput::showExtens(bool show)
{
    DialogParts::showExtension(this, inputLines, extension, buttonMore, moreText, extensionShown,
                               show);
}

void dialogInput::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Both positions are relative to their own parents and are added up. The frame itself stays at
    // (0, 0) of the dialog, so it adds nothing.
    const QPoint okCentre = buttonOk->pos() + buttonBox->pos()
        + QPoint(buttonOk->width() / 2, buttonOk->height() / 2);
    QCursor::setPos(mapToGlobal(okCentre));

    // 0 means that no size was chosen before the show. With 6 rows of 25 pixels the height becomes
    // (6 + 4) * 25 = 250.
    if (dialogWidth == 0)
        dialogWidth = 300;
    if (dialogHeight == 0)
        dialogHeight = (inputLines->rowCount() + 4) * inputLines->rowHeight();
    // The flag is set before resize() because resizeEvent() leaves the frame alone until then. The
    // explicit resize of the frame also covers the case where the dialog already has this size and
    // gets no resize event.
    if (!sizedOnce) {
        sizedOnce = true;
        resize(dialogWidth, dialogHeight);
        mainBox->resize(size());
    }
    adjust();

    // The three steps run from the event loop, after this handler has returned, and in this order:
    // nudge the size, set the focus and marker, then adjust the lines again.
    QTimer::singleShot(50, this, &dialogInput::showMe);
    QTimer::singleShot(200, this, &dialogInput::setFocusFirstLine);
    QTimer::singleShot(300, inputLines, &PInputLines::adjustLines);

    if (!errorText.trimmed().isEmpty()) {
        auto *message = new MessageWindow(errorText, nullptr);
        errorWindow = message;
        // The caption is set before showAt(), and the message's own height is subtracted so that
        // its lower edge lies 10 pixels above the dialog.
        message->setCaption(QStringLiteral("Fehlermeldung"));
        message->showAt(errorTime < 1 ? 0 : errorTime, x(), y() - 10 - message->height());
    }
}

void dialogInput::adjust()
{
    // Popup menu, copy and paste, hiding and history are switched off again at every show, so a
    // caller's own setting of these made before exec() does not last.
    inputLines->setForbidPopup(true);
    inputLines->setForbidCopyPaste(true);
    inputLines->setForbidHiding(true);
    inputLines->enableHistory(false);
    inputLines->adjustLines();
    inputLines->horizontalScrollBar()->setValue(0);
    inputLines->verticalScrollBar()->setValue(0);
}

void dialogInput::showMe()
{
    // Resizing to the present size would send no event. One pixel more and back makes the frame
    // and its contents lay themselves out again and ends at the old size.
    const int w = width();
    const int h = height();
    resize(w, h + 1);
    resize(w, h);
}

void dialogInput::setFocusFirstLine()
{
    if (!inputLines)
        return;
    // The line is focused first because the marker is placed from the field this returns; without
    // a field the marker stays where it is.
    QWidget *field = inputLines->setFocusLine(startLine);
    inputLines->horizontalScrollBar()->setValue(0);
    inputLines->verticalScrollBar()->setValue(0);
    LabelTriangle *marker = inputLines->triangle();
    QWidget *contents = inputLines->contentsWidget();
    if (!field || !marker || !contents || !field->parentWidget())
        return;
    // Just left of the field, centred on its line.
    QWidget *row = field->parentWidget();
    // Field and row are both mapped to the contents widget, as the marker is moved in those
    // coordinates. A field at x = 120 with a marker 10 wide puts it at x = 110; a row at y = 50,
    // 24 high, with a marker 10 high gives y = 57.
    const QPoint rowPos = row->mapTo(contents, QPoint(0, 0));
    const QPoint fieldPos = field->mapTo(contents, QPoint(0, 0));
    marker->move(fieldPos.x() - marker->width(),
                 rowPos.y() + (row->height() - marker->height()) / 2);
}

void dialogInput::resizeEvent(QResizeEvent *event)
{
    // Before the first show only a size the caller chose counts, not Qt's own fitting.
    if (isVisible() || testAttribute(Qt::WA_Resized)) {
        dialogWidth = width();
        dialogHeight = height();
    }
    // Until showEvent() has given the first size the frame is not resized here; showEvent() does
    // that itself.
    if (sizedOnce) {
        QDialog::resizeEvent(event);
        mainBox->resize(size());
    }
}

void dialogInput::keyPressEvent(QKeyEvent *event)
{
    // Goes past QDialog's handler, which would press a default button on Return.
    if (!DialogParts::closeOnEscape(this, event))
        QWidget::keyPressEvent(event);
}

#include "moc_dialoginput.cpp"
