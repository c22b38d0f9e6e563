// PPdfViewer: the controls and the file actions of the viewer window.
#include "ppdfviewer.h"
#include "atomicwriter.h"

#include "messagewindow.h"
#include "ppdfview.h"

#include <QBuffer>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Puts a row of buttons, a zoom box and a page label around one PPdfView and wires them up in the
// constructor. Paging, fitting and printing go straight to the view, while the file actions and
// the colour switch run through methods here. In the other direction the view's pageTextChanged
// and zoomChanged keep the label and the zoom box current. The file actions share a pattern: an
// empty path from the dialog means cancelled and ends them silently, and a failure is shown as a
// notice.
const int kZoomSteps[] = {25, 50, 75, 100, 125, 150, 200, 300, 400};

} // namespace

// Without a parent Qt::Window is added to the flags, which makes the frame a window of its own;
// with a parent the flags are taken as given. The view is built in the initialiser list because it
// is a const pointer and the connections below need it.
PPdfViewer::PPdfViewer(QWidget *parent, const char *name, Qt::WindowFlags flags)
    : QFrame(parent, parent ? flags : (flags | Qt::Window))
    , view(new PPdfView(this, "PPdfView"))
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setWindowTitle(QStringLiteral("PDF-Anzeige"));

    // Must exist before the first add(), as addButton() makes it the parent of each button.
    m_buttonRow = new QFrame(this);
    auto *row = new QHBoxLayout(m_buttonRow);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);

    // Buttons stand in the row in the order of these calls; the returned button is what connect()
    // hooks up.
    auto add = [&](const QString &objName, const QString &text, const QString &tip) {
        QToolButton *b = addButton(objName, text, tip);
        row->addWidget(b);
        return b;
    };
    connect(add(QStringLiteral("open"), QStringLiteral("Öffnen"), QStringLiteral("PDF-Datei öffnen")),
            &QToolButton::clicked, this, &PPdfViewer::openFile);
    connect(add(QStringLiteral("save"), QStringLiteral("Speichern"),
                QStringLiteral("PDF-Datei speichern unter")),
            &QToolButton::clicked, this, &PPdfViewer::saveFile);
    connect(add(QStringLiteral("prev"), QStringLiteral("<"), QStringLiteral("Seite zurück")),
            &QToolButton::clicked, view, &PPdfView::prevPage);
    connect(add(QStringLiteral("next"), QStringLiteral(">"), QStringLiteral("Seite vorwärts")),
            &QToolButton::clicked, view, &PPdfView::nextPage);
    connect(add(QStringLiteral("fitWidth"), QStringLiteral("Breite"),
                QStringLiteral("Seitenbreite einpassen")),
            &QToolButton::clicked, view, &PPdfView::setSizeFitWidth);
    connect(add(QStringLiteral("fitSize"), QStringLiteral("Ganze Seite"),
                QStringLiteral("Ganze Seite einpassen")),
            &QToolButton::clicked, view, &PPdfView::setSizeFitHV);
    m_colourButton = add(QStringLiteral("colour"), QStringLiteral("Farbe"),
                         QStringLiteral("In Grauskala anzeigen"));
    connect(m_colourButton, &QToolButton::clicked, this, &PPdfViewer::setColor);
    connect(add(QStringLiteral("text"), QStringLiteral("Text"),
                QStringLiteral("Text in eine Datei schreiben")),
            &QToolButton::clicked, this, &PPdfViewer::extractTextToFile);
    connect(add(QStringLiteral("picture"), QStringLiteral("Bild"),
                QStringLiteral("Bild der angezeigten Seite speichern")),
            &QToolButton::clicked, this, &PPdfViewer::savePagePicture);
    connect(add(QStringLiteral("print"), QStringLiteral("Drucken"), QStringLiteral("Drucken")),
            &QToolButton::clicked, view, &PPdfView::printWithDialog);
    row->addStretch(1);

    m_zoom = new QComboBox(this);
    m_zoom->setObjectName(QStringLiteral("zoom"));
    // Each entry carries its percentage as item data: "150%" holds 150. zoomChosen() reads that
    // number and showZoom() searches for it, so the label text is never parsed.
    for (int percent : kZoomSteps)
        m_zoom->addItem(QString::number(percent) + QLatin1Char('%'), percent);
    // Adding the first entry to an empty box selects it; -1 clears that, so 25% is not shown
    // before the view has announced its zoom.
    m_zoom->setCurrentIndex(-1);
    // Editable only to show fitted zooms such as "87%" that are not in the list.
    m_zoom->setEditable(true);
    // The line edit exists only once the box is editable, so this has to follow setEditable().
    // Read-only keeps typed text out; a zoom comes from the list alone.
    m_zoom->lineEdit()->setReadOnly(true);
    m_zoom->setMinimumContentsLength(5);
    m_zoom->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_zoom->setToolTip(QStringLiteral("Vergrösserung"));
    // activated() fires on a choice by the user, not on setCurrentIndex(). A zoom that showZoom()
    // displays is therefore not sent back to the view as a new setZoom().
    connect(m_zoom, QOverload<int>::of(&QComboBox::activated), this, &PPdfViewer::zoomChosen);

    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("pageLabel"));
    m_pageLabel->setMinimumWidth(80);
    // Appends the page count to the view's text: with 12 pages the label ends in " / 12".
    connect(view, &PPdfView::pageTextChanged, this, [this](const QString &text) {
        m_pageLabel->setText(text + QStringLiteral(" / ") + QString::number(view->pageCount()));
    });
    connect(view, &PPdfView::zoomChanged, this, &PPdfViewer::showZoom);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(m_buttonRow, 1);
    top->addWidget(m_zoom);
    top->addWidget(m_pageLabel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addLayout(top);
    layout->addWidget(view, 1);
    resize(640, 860);
}

QToolButton *PPdfViewer::addButton(const QString &name, const QString &text, const QString &tip)
{
    auto *b = new QToolButton(m_buttonRow);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoRaise(true);
    return b;
}

// Finds a button by the object name given in the constructor, such as "print"; an unknown name
// gives nullptr.
QToolButton *PPdfViewer::button(const QString &objectName) const
{
    return m_buttonRow->findChild<QToolButton *>(objectName);
}

void PPdfViewer::hideControls()
{
    m_buttonRow->hide();
    m_zoom->hide();
    m_pageLabel->hide();
}

// The button's text names the mode now shown and its tooltip what the next click does: the first
// click turns m_colour from true to false, giving "Grau" with "In Farbe anzeigen".
void PPdfViewer::setColor()
{
    m_colour = !m_colour;
    view->setColor(m_colour);
    m_colourButton->setText(m_colour ? QStringLiteral("Farbe") : QStringLiteral("Grau"));
    m_colourButton->setToolTip(m_colour ? QStringLiteral("In Grauskala anzeigen")
                                        : QStringLiteral("In Farbe anzeigen"));
    // Has to stay the last statement: events run while the data loads, so the window may be gone
    // on return and no member may be touched after it.
    pdfView()->loadData();
}

void PPdfViewer::zoomChosen(int index)
{
    // An index without data yields 0 and is skipped; 150 becomes the factor 1.5.
    const int percent = m_zoom->itemData(index).toInt();
    if (percent > 0)
        view->setZoom(percent / 100.0);
}

void PPdfViewer::showZoom()
{
    const int percent = qRound(view->zoom() * 100);
    const int index = m_zoom->findData(percent);
    // Comes before setEditText(), since selecting an index, -1 included, replaces the text in the
    // line edit.
    m_zoom->setCurrentIndex(index);
    if (index < 0)
        m_zoom->setEditText(QString::number(percent) + QLatin1Char('%'));
}

void PPdfViewer::openFile()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("PDF-Datei öffnen"),
                                                      QString(), QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    if (!view->load(path))
        MessageWindow::notice(
            QStringLiteral("Die Datei konnte nicht als PDF geöffnet werden:<br>") + path, 3000);
}

void PPdfViewer::saveFile()
{
    // Tests the bytes, not hasDocument(): data the view holds can be saved even when no document
    // is open.
    if (view->pdfData().isEmpty())
        return;
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("PDF-Datei speichern"),
                                                      QString(), QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!Platform::writeFileAtomically(path, view->pdfData(), &error))
        MessageWindow::notice(error, 5000);
}

void PPdfViewer::extractTextToFile()
{
    if (!view->hasDocument())
        return;
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Text speichern"),
                                                      QString(), QStringLiteral("Text (*.txt)"));
    // The empty path of a cancelled dialog stops the test before extractText() runs, so cancelling
    // brings no notice.
    if (!path.isEmpty() && !view->extractText(path))
        MessageWindow::notice(
            QStringLiteral("Der Text konnte nicht gespeichert werden:<br>") + path, 3000);
}

void PPdfViewer::savePagePicture()
{
    if (!view->hasDocument())
        return;
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Bild der Seite speichern"),
                                                      QString(), QStringLiteral("Bild (*.png)"));
    if (path.isEmpty())
        return;
    // Encoded in memory first: the picture goes through the one writer of the suite (whole or
    // not at all, its owner's only).
    QByteArray png;
    // QBuffer writes straight into png, so the array is complete once save() returns.
    QBuffer buffer(&png);
    // The steps run in this order and the first failure skips the rest: a picture that cannot be
    // encoded never reaches the file at path. One notice covers all of them.
    if (!buffer.open(QIODevice::WriteOnly) || !view->pageImage(view->currentPage()).save(&buffer, "PNG")
        || !Platform::writeFileAtomically(path, png))
        MessageWindow::notice(
            QStringLiteral("Das Bild konnte nicht gespeichert werden:<br>") + path, 3000);
}

#include "moc_ppdfviewer.cpp"
