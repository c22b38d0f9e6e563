// dialogList: construction, result buttons, sizing to the list and the fold-out extension.
#include "dialoglist.h"

#include "dialogpalette.h"
#include "dialogparts.h"
#include "pbutton.h"
#include "plistedit.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Builds a modal chooser around an editable list and reports the pressed button as the result of
// exec(). This helper makes the horizontal boxes above and below the list, all held with it in one
// main frame. The extra buttons, the fold-out toggle and the context menu stay out of sight until
// a caller asks for them. adjustToList() belongs after the columns are filled, since it derives
// the dialog's geometry from their widths.
QFrame *makeHBox(QWidget *parent, int spacing, int margin)
{
    auto *box = new QFrame(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margin, margin, margin, margin);
    return box;
}

} // namespace

dialogList::dialogList(QWidget *parent, const char *name, bool flat)
    : QDialog(parent)
{
    setObjectName(QString::fromLatin1(name));
    setModal(true);
    setMinimumSize(60, 60);

    const int margin = flat ? 0 : 4;
    const int spacing = flat ? 0 : 4;
    mainBox = new QFrame(this);
    mainBox->setFrameStyle(QFrame::Box | QFrame::Raised);
    auto *mainLayout = new QVBoxLayout(mainBox);
    mainLayout->setContentsMargins(flat ? 0 : 1, flat ? 0 : 1, flat ? 0 : 1, flat ? 0 : 1);
    mainLayout->setSpacing(flat ? 0 : 3);

    topBox = makeHBox(mainBox, spacing, margin);
    mainLayout->addWidget(topBox);

    list = new PListEdit(mainBox, true, "list");
    list->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    list->setMinimumSize(100, 100);
    list->setNoNewLines(true);
    list->setAddLineOnDoubleClick(false);
    mainLayout->addWidget(list, 1);

    buttonBox = makeHBox(mainBox, spacing, margin);
    if (flat)
        buttonBox->setFixedHeight(32);
    mainLayout->addWidget(buttonBox);
    // The cast holds because makeHBox() gives each box a QHBoxLayout.
    auto *buttons = static_cast<QHBoxLayout *>(buttonBox->layout());
    buttonOk = new PButton(QStringLiteral("OK"), buttonBox);
    button2 = new PButton(QStringLiteral("Button_2"), buttonBox);
    button3 = new PButton(QStringLiteral("Button_3"), buttonBox);
    button4 = new PButton(QStringLiteral("Button_4"), buttonBox);
    buttonCancel = new PButton(QStringLiteral("Abbrechen"), buttonBox);
    buttonMore = new PButton(QStringLiteral("Mehr >>>"), buttonBox);
    for (PButton *b : {buttonOk, button2, button3, button4, buttonCancel, buttonMore}) {
        buttons->addWidget(b);
        if (flat)
            b->setFixedHeight(32);
    }
    // The same height for the toggle button as for its neighbours; it is no result button.
    if (flat)
        buttonMore->setMinimumHeight(0);
    button2->hide();
    button3->hide();
    button4->hide();
    buttonMore->hide();
    moreText = buttonMore->text();

    extraBox = makeHBox(mainBox, spacing, margin);
    // The box takes no room until a caller gives it a height.
    extraBox->setFixedHeight(0);
    mainLayout->addWidget(extraBox);

    // Holds the default role so that no visible button is pressed by Return.
    m_hiddenDefault = new QPushButton(QString(), this);
    m_hiddenDefault->setGeometry(-100, -100, 1, 1);
    m_hiddenDefault->setDefault(true);
    m_hiddenDefault->setFocusPolicy(Qt::NoFocus);
    m_hiddenDefault->hide();

    DialogPalette::apply(this, {mainBox, topBox, buttonBox, extraBox});

    // accept() ends exec() with 1, while close() on a visible dialog rejects it and gives 0. The
    // list needs its own Escape link below because a key it handles itself does not reach
    // keyPressEvent().
    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(button2, &QPushButton::clicked, this, &dialogList::clickedOkayButton_2);
    connect(button3, &QPushButton::clicked, this, &dialogList::clickedOkayButton_3);
    connect(button4, &QPushButton::clicked, this, &dialogList::clickedOkayButton_4);
    connect(list, &PDataList::pressedEscapeKey, this, &QWidget::close);
}

void dialogList::clickedOkayButton_2()
{
    // 0 and 1 are QDialog's Rejected and Accepted, so the extra buttons start at 2.
    done(2);
}

void dialogList::clickedOkayButton_3()
{
    done(3);
}

void dialogList::clickedOkayButton_4()
{
    done(4);
}

QMenu *dialogList::setPopupMenu(bool on)
{
    // Each call drops the former menu together with its actions, so a pointer returned earlier
    // must not be used any more.
    delete popupMenu;
    popupMenu = nullptr;
    if (!on)
        return nullptr;
    popupMenu = new QMenu(this);
    // The connection outlives the menu: after setPopupMenu(false) it still calls popup(), which
    // then finds null and does nothing. Being unique, it is not doubled when a menu is set again.
    connect(list, &PDataList::contextMenuRequested, this, &dialogList::popup, Qt::UniqueConnection);
    return popupMenu;
}

void dialogList::popup(int, int, const QPoint &globalPos)
{
    if (popupMenu)
        popupMenu->popup(globalPos);
}

void dialogList::hideAllEmptyCols()
{
    list->hideAllEmptyCols();
}

PButton *dialogList::addExtension(QWidget *w)
{
    extension = w;
    // Also stores the toggle button's present text in moreText, so a caller's own text has to be
    // set before this call.
    DialogParts::addExtension(mainBox, w, buttonMore, moreText);
    connect(buttonMore, &QPushButton::toggled, this, &dialogList::showExtens, Qt::UniqueConnection);
    return buttonMore;
}

void dialogList::showExtens(bool show)
{
    DialogParts::showExtension(this, list, extension, buttonMore, moreText, extensionShown,
                               show);
}

// Works on numbers alone, without touching the dialog. Columns of 600, a caption of 200 and a 1920
// x 1080 screen give w = 555, x = 960 - 277 = 683, y = 390 and a width of 595. Columns of 2000
// give w = 1955; as 1910 exceeds 1344, w becomes 1344, x 288 and the width 1384.
QRect dialogList::listGeometry(int columnsWidth, int captionWidth, const QSize &screen)
{
    int w = columnsWidth - 45;
    const int W = screen.width();
    const int H = screen.height();
    if (w - 45 > W * 70 / 100)
        w = W * 70 / 100;
    const int x = W / 2 - w / 2;
    const int y = H / 2 - 150;
    // A long caption wins over the columns and over the screen limit: with a caption of 600, w is
    // at least 670.
    const int c = captionWidth + 70;
    if (c > w)
        w = c;
    return QRect(x, y, w + 40, 320);
}

void dialogList::adjustToList()
{
    const int cols = list->numCols();
    // Columns of width 0 are skipped so that hidden ones stay hidden. With 8 columns this fits 2
    // to 6, while the sum below runs to 7 and so takes in the last column, which is not fitted
    // here.
    for (int c = 2; c <= cols - 2; ++c) {
        if (list->columnWidth(c) != 0)
            list->adjustColumn(c);
    }
    int sum = 0;
    for (int c = 2; c <= cols - 1; ++c)
        sum += list->columnWidth(c);
    // A size set by the caller wins. A default QSize is invalid, which selects the primary screen.
    QSize screen = m_screenSize;
    if (!screen.isValid() && QGuiApplication::primaryScreen())
        screen = QGuiApplication::primaryScreen()->geometry().size();
    setGeometry(listGeometry(sum, fontMetrics().horizontalAdvance(windowTitle()), screen));
    // Lets the new geometry reach the list before its columns are fitted to it. Other pending
    // events run here too, so callers must be ready for their slots to be called.
    QApplication::processEvents(QEventLoop::AllEvents, 200);
    list->adjustAllColumnWidths();
}

void dialogList::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // -1 leaves the list's current row as it is. A start line is applied at each show, so it also
    // replaces the choice left by an earlier exec().
    if (startLine >= 0)
        list->setCurrentLine(startLine);
}

void dialogList::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The dialog has no layout of its own: the main box always fills it.
    mainBox->resize(size());
}

void dialogList::keyPressEvent(QKeyEvent *event)
{
    // Calls QWidget's handler instead of QDialog's, which keeps Return away from the default
    // button handling.
    if (!DialogParts::closeOnEscape(this, event))
        QWidget::keyPressEvent(event);
}

#include "moc_dialoglist.cpp"
