/*
 * Lets the user set position, type size and spacing of the fields on a payment slip and see the
 * result as a PDF page. The form on the left holds 56 values in a fixed order; employ and
 * showTestSlip read them from there, saved or not, and draw the page shown on the right. The
 * stored layout is the file billopt in the program folder, and a digest taken when it is read
 * guards it against overwriting changes made elsewhere. Closing settles unsaved values and then
 * hides the window, and reopen reads the file again before showing it.
 */
#include "billopt.h"

#include "atomicwriter.h"
#include "mainsettings.h"
#include "messagewindow.h"
#include "pbutton.h"
#include "pinputlines.h"
#include "ppdfview.h"
#include "ppdfviewer.h"
#include "practiceglobals.h"
#include "windowgrey.h"
#include "programfolder.h"
#include "sliplayoutfile.h"
#include "slipsamplepage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QString billoptPath()
{
    return programFolder() + QStringLiteral("billopt");
}

using WindowGrey::manyColours;

// The texts are UTF-8 literals, which is why the constructor converts them with fromUtf8.
struct Group
{
    const char *title;
    QList<const char *> labels;
};

const char *const kX = "x-Wert";
const char *const kXRight = "x-Wert (rechtsbündig)";
const char *const kY = "y-Wert";
const char *const kSize = "Schriftgrösse";
const char *const kPitch = "Laufweite";

QList<Group> groups()
{
    return {
        {"Einzahlung für (Empfangsschein)", {kX, kY, kSize}},
        {"Zugunsten von (Empfangsschein)", {kX, kY, kSize}},
        {"Konto (Empfangsschein)", {kX, kY, kSize}},
        {"Währung (Empfangsschein)", {kX, kY, kSize}},
        {"Betrag vor Punkt (Empfangsschein)", {kXRight, kY, kSize}},
        {"Betrag nach Punkt (Empfangsschein)", {kX, kY, kSize}},
        {"Referenznummer (Empfangsschein)", {kX, kY, kSize}},
        {"Einbezahlt von (Empfangsschein)", {kX, kY, kSize}},
        {"Einzahlung für (Einzahlung Giro)", {kX, kY, kSize}},
        {"Zugunsten von (Einzahlung Giro)", {kX, kY, kSize}},
        {"Feld 'Konto' (Einzahlung Giro)", {kX, kY, kSize}},
        {"Währung (Einzahlung Giro)", {kX, kY, kSize}},
        {"Betrag vor Punkt (Einzahlung Giro)", {kXRight, kY, kSize}},
        {"Betrag nach Punkt (Einzahlung Giro)", {kX, kY, kSize}},
        {"Layoutcode (Einzahlung Giro)", {kX, kY, kSize}},
        {"Referenznummer (Einzahlung Giro)", {kX, kY, kSize}},
        {"Einbezahlt von (Einzahlung Giro)", {kX, kY, kSize}},
        {"ESR-Nummer (Einzahlung Giro)", {kXRight, kY, kSize, kPitch}},
        {"Alle Geldbeträge", {kPitch}},
    };
}

// Without manyColours() the widget keeps its inherited palette. The background fill has to be
// switched on as well, since a child widget does not otherwise paint its Window colour.
void paintWindowAndButtons(QWidget *w, const QColor &colour)
{
    if (!manyColours())
        return;
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    pal.setColor(QPalette::Button, colour);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// One pixel wide, but the layout's spacing on both sides of it makes the visible gap.
QWidget *spacer(QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setFixedWidth(1);
    paintWindowAndButtons(w, WindowGrey::kColour);
    return w;
}

// One holder for the whole process, created on first use. While it is empty, chooseFile runs the
// dialog itself.
billOpt::FileDialogRunner &fileDialogRunner()
{
    static billOpt::FileDialogRunner runner;
    return runner;
}

// Kept like the runner above; while it is empty, saveAs puts up its own message box.
billOpt::OverwriteAsker &overwriteAsker()
{
    static billOpt::OverwriteAsker asker;
    return asker;
}

// The dialog's push button reading `from` gets the text `to` and at least its width + 10.
void relabel(QFileDialog &dialog, const QString &from, const QString &to)
{
    for (QPushButton *b : dialog.findChildren<QPushButton *>()) {
        // Done before the comparison, so the hand cursor goes to all push buttons of the dialog
        // and not just the renamed one.
        b->setCursor(Qt::PointingHandCursor);
        // The "&" marks the shortcut key: "&Save" has to match "Save". text() returns a copy, so
        // the button keeps its own.
        if (b->text().remove(QLatin1Char('&')) == from) {
            b->setText(to);
            const int need = b->fontMetrics().horizontalAdvance(to) + 10;
            // Widens a button that is too narrow for the new text; a wider one keeps its size.
            if (b->width() < need)
                b->setFixedWidth(need);
        }
    }
}

} // namespace

// The order of the steps matters: the lines must exist before readStored fills them, and the
// viewer and the sample values before employ draws the first page.
billOpt::billOpt(QWidget *parent, const char *name)
    : QSplitter(parent)
{
    // 1. frame, colour, caption
    setObjectName(name && *name ? QString::fromLatin1(name) : QStringLiteral("child"));
    setFrameStyle(QFrame::Box | QFrame::Raised);
    paintWindowAndButtons(this, WindowGrey::kColour);
    setWindowTitle(QStringLiteral("Einstellung der Felder vom Empfangs-/Einzahlungsschein"));
    portraitPage = true;

    // 2. the layout form
    auto *left = new QWidget(this);
    auto *leftBox = new QVBoxLayout(left);
    leftBox->setContentsMargins(0, 0, 0, 0);
    inputLines = new PInputLines(left, QStringLiteral("Dialog"));
    leftBox->addWidget(inputLines, 1);
    int line = 0;
    for (const Group &g : groups()) {
        inputLines->addTitle(QString::fromUtf8(g.title));
        for (const char *label : g.labels) {
            inputLines->addPriceLine(QString::fromUtf8(label), -1,
                                     line < 45 ? QStringLiteral("10.0") : QStringLiteral("10.00"),
                                     line == 52 ? 2 : 4);
            ++line;
        }
    }

    // 3. the layout in force, or the initial one
    readStored();

    // 4, 5. the two button rows
    auto row = [leftBox]() {
        auto *box = new QHBoxLayout;
        box->setContentsMargins(2, 2, 2, 2);
        box->setSpacing(3);
        leftBox->addLayout(box);
        return box;
    };
    auto button = [left](QHBoxLayout *box, const QString &text) {
        auto *b = new QPushButton(text, left);
        box->addWidget(b);
        return b;
    };
    QHBoxLayout *first = row();
    connect(button(first, QStringLiteral("Anwenden")), &QPushButton::clicked, this, &billOpt::employ);
    connect(button(first, QStringLiteral("Standard")), &QPushButton::clicked, this, &billOpt::standard);
    connect(button(first, QStringLiteral("Speichern")), &QPushButton::clicked, this, &billOpt::save);
    QHBoxLayout *second = row();
    connect(button(second, QStringLiteral("Laden von Datei")), &QPushButton::clicked, this, &billOpt::load);
    connect(button(second, QStringLiteral("Speichern in Datei")), &QPushButton::clicked, this,
            &billOpt::saveAs);
    auto *printBar = new QWidget(left);
    auto *printBox = new QHBoxLayout(printBar);
    printBox->setContentsMargins(0, 0, 0, 0);
    inputLines->makePrintButton(printBar);
    second->addWidget(printBar);
    inputLines->setPrintTitle(QStringLiteral("Druckereinstellungen für Einzahlungsschein"));

    // 6. the preview and the two test-slip buttons
    auto *right = new QWidget(this);
    paintWindowAndButtons(right, WindowGrey::kColour);
    auto *rightBox = new QVBoxLayout(right);
    rightBox->setContentsMargins(5, 5, 5, 5);
    rightBox->setSpacing(8);
    pdfViewer = new PPdfViewer(right, "PDF Reader");
    pdfViewer->hideControls();
    pdfViewer->setFrameStyle(QFrame::Box | QFrame::Raised);
    rightBox->addWidget(pdfViewer, 1);
    pdfViewer->show();
    auto *testRow = new QWidget(right);
    paintWindowAndButtons(testRow, WindowGrey::kColour);
    auto *testBox = new QHBoxLayout(testRow);
    testBox->setContentsMargins(0, 0, 0, 0);
    testBox->setSpacing(5);
    auto testButton = [testRow](const QString &text) {
        auto *b = new PButton(text, testRow);
        QFont f = b->font();
        f.setWeight(75);
        b->setFont(f);
        b->setCursor(Qt::PointingHandCursor);
        paintWindowAndButtons(b, QColor(210, 205, 205));
        // A click leaves the keyboard focus where it was, for instance in the value being tried
        // out.
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedHeight(28);
        return b;
    };
    testBox->addWidget(spacer(testRow));
    PButton *post = testButton(QStringLiteral("Neue Werte für Probedruck an Post"));
    testBox->addWidget(post);
    testBox->addWidget(spacer(testRow));
    PButton *bank = testButton(QStringLiteral("Neue Werte für Probedruck an Bank"));
    testBox->addWidget(bank);
    testBox->addWidget(spacer(testRow));
    rightBox->addWidget(testRow);
    connect(post, &QPushButton::clicked, this, &billOpt::newValueEZpost);
    connect(bank, &QPushButton::clicked, this, &billOpt::newValueEZbank);

    // 7. one column, shown, unchanged
    inputLines->setFormatHV();
    inputLines->arrangeLines(true);
    show();
    inputLines->show();
    inputLines->setUnmodified();

    // 8, 9.
    makeSampleValues();
    employ();
}

billOpt::~billOpt() = default;

// Hands back the previous runner, so a caller that replaces it for a while can put it back. The
// setting holds for all windows of this class.
billOpt::FileDialogRunner billOpt::setFileDialogRunner(FileDialogRunner runner)
{
    FileDialogRunner previous = fileDialogRunner();
    fileDialogRunner() = std::move(runner);
    return previous;
}

billOpt::OverwriteAsker billOpt::setOverwriteAsker(OverwriteAsker asker)
{
    OverwriteAsker previous = overwriteAsker();
    overwriteAsker() = std::move(asker);
    return previous;
}

// Called once, at construction, so the preview keeps the same reference however often it is
// redrawn. The participant number has to be ready before the coding line that contains it, and the
// coding line takes the reference without the blanks of its grouping.
void billOpt::makeSampleValues()
{
    sampleReference = SlipLayoutFile::groupedReference(
        SlipLayoutFile::sampleReference(bankAccount.customerNumber, QDateTime::currentDateTime()));
    sampleAccount = SlipLayoutFile::sampleAccount(bankAccount.accountNumber);
    sampleParticipantNumber = SlipLayoutFile::sampleParticipant(slipLayout.esrParticipant);
    QString digits = sampleReference;
    digits.remove(QLatin1Char(' '));
    sampleCodingLine = SlipLayoutFile::sampleCodingLine(digits, sampleParticipantNumber);
}

void billOpt::showPage(const QByteArray &pdf)
{
    PPdfView *view = pdfViewer->pdfView();
    view->setPdfData(pdf.constData(), uint(pdf.size()), PPdfView::FitWidth);
    // The opening runs the window's events: the window may be closed meanwhile.
    if (!view->loadData())
        return;
    // Scrolls to the foot of the page and keeps the horizontal position: contents 1400 high with
    // 600 visible start at 800.
    view->setContentsPos(view->contentsX(), view->contentsHeight() - view->visibleHeight());
}

// Draws the preview from the values now in the form and stores nothing, so a layout can be tried
// before saving. The sample values stay the same between calls, while the payee is fetched again
// on each one.
void billOpt::employ()
{
    QStringList layout;
    // 56 is the number of labels in groups(); fromValues receives the values in that order.
    for (int i = 0; i < 56; ++i)
        layout << inputLines->text(i);
    SlipSamplePage::PageData data;
    data.kind = SlipSamplePage::PageData::Preview;
    data.bankLines = SlipSamplePage::previewBankLines(
        {bankAccount.address1, bankAccount.address2, bankAccount.address3}, bankAccount.customerNumber);
    data.payee = SlipSamplePage::payeeFromDatabase();
    data.account = sampleAccount;
    data.francs = QStringLiteral("2875");
    data.rappen = QStringLiteral("85");
    data.groupedReference = sampleReference;
    data.codingLine = sampleCodingLine;
    showPage(SlipSamplePage::draw(PaymentSlipLayout::fromValues(layout), data, portraitPage,
                                  ocrbFontAvailable));
}

// Unlike the preview, it makes new test data from the current time on each call and prints the
// bank address and account number as they are set. Any kind other than "Bank" is drawn as the post
// slip.
void billOpt::showTestSlip(QString kind)
{
    QStringList layout;
    for (int i = 0; i < 56; ++i)
        layout << inputLines->text(i);
    const SlipSamplePage::TestData test = SlipSamplePage::makeTestData(
        bankAccount.customerNumber, slipLayout.esrParticipant, QDateTime::currentDateTime());
    SlipSamplePage::PageData data;
    data.kind = kind == QLatin1String("Bank") ? SlipSamplePage::PageData::TestBank
                                              : SlipSamplePage::PageData::TestPost;
    data.bankLines = QStringList{bankAccount.address1, bankAccount.address2, bankAccount.address3};
    data.payee = SlipSamplePage::payeeFromDatabase();
    data.account = bankAccount.accountNumber;
    // The amount is split at its point: "12.35" gives francs "12" and rappen "35". Without a point
    // the whole text would be francs and rappen empty.
    data.francs = test.amount.section(QLatin1Char('.'), 0, 0);
    data.rappen = test.amount.section(QLatin1Char('.'), 1);
    data.groupedReference = test.groupedReference;
    data.codingLine = test.codingLine;
    showPage(SlipSamplePage::draw(PaymentSlipLayout::fromValues(layout), data, portraitPage,
                                  ocrbFontAvailable));
}

void billOpt::newValueEZpost()
{
    showTestSlip(QStringLiteral("Post"));
}

void billOpt::newValueEZbank()
{
    showTestSlip(QStringLiteral("Bank"));
}

// Switches between portrait, the state at the start, and the other page format; test slips drawn
// later follow it too.
void billOpt::changeFormat()
{
    portraitPage = !portraitPage;
    employ();
}

// Writes the whole form and returns true only when the file was written. On failure the form stays
// marked as modified, so closing the window asks about the values again.
bool billOpt::writeForm(const QString &path)
{
    // Both paths are made absolute, so a different spelling of the folder does not hide that
    // billopt is meant. The digest check concerns that file alone; other files are written without
    // it.
    const bool billopt = QFileInfo(path).absoluteFilePath() == QFileInfo(billoptPath()).absoluteFilePath();
    // A digest other than the one taken at the last reading or writing means that someone else
    // changed the file, and writing would silently undo that change.
    if (billopt && Platform::fileDigest(path) != loadedDigest) {
        MessageWindow::notice(QStringLiteral(" Die Datei 'billopt' wurde inzwischen geändert (in einem anderen "
                                             "Fenster oder Programm). \n\n"
                                             " Die Einstellungen wurden nicht gespeichert; Ihre Eingaben "
                                             "bleiben im Fenster. Um die geänderte Datei zu sehen, schliessen "
                                             "Sie das Fenster und öffnen Sie es neu. "),
                              8000, QStringLiteral("Fehler"));
        return false;
    }
    QString error;
    if (!inputLines->writeToFile(0, inputLines->lineCount(), path, &error)) {
        MessageWindow::notice(QLatin1Char(' ') + error
                                  + QStringLiteral(" Die Änderungen bleiben im Fenster. "),
                              6000, QStringLiteral("Konfiguration speichern"));
        return false;
    }
    // The file now differs from what was read. Without the new digest, the next save would take
    // this window's own change for a foreign one.
    if (billopt)
        loadedDigest = Platform::fileDigest(path);
    MessageWindow::notice(QStringLiteral(" Speichern war erfolgreich. "), 1600,
                          QStringLiteral("Konfiguration speichern"));
    inputLines->setUnmodified();
    return true;
}

void billOpt::save()
{
    writeForm(billoptPath());
}

// Returns the chosen path, or an empty string when the user cancels.
QString billOpt::chooseFile(bool saving)
{
    QFileDialog dialog(this, saving ? QStringLiteral("Einstellungen speichern")
                                    : QStringLiteral("Einstellungen laden"),
                       programFolder());
    // relabel looks for push buttons among the dialog's children, which a native system dialog
    // does not have.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setModal(true);
    dialog.setNameFilters({QStringLiteral("Dateien (*)"), QStringLiteral("Konfigurationsdateien (*.cfg)")});
    if (saving) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // saveAs asks about overwriting itself, because it may still append ".cfg" and the dialog
        // would check the name without it.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        dialog.selectNameFilter(QStringLiteral("Konfigurationsdateien (*.cfg)"));
        relabel(dialog, QStringLiteral("Save"), QStringLiteral("Speichern"));
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.selectNameFilter(QStringLiteral("Dateien (*)"));
        // Both possible captions are tried; the one that is not there simply matches no button.
        relabel(dialog, QStringLiteral("Open"), QStringLiteral("Laden"));
        relabel(dialog, QStringLiteral("OK"), QStringLiteral("Laden"));
    }
    // Reached after the dialog is fully set up, so a runner sees the same filters, modes and
    // captions as the user would.
    if (fileDialogRunner())
        return fileDialogRunner()(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

void billOpt::saveAs()
{
    QString name = chooseFile(true);
    if (name.isEmpty())
        return;
    // Done before the existence check, so the question concerns the file really written: "slip" is
    // checked as "slip.cfg". As a result the name can never be billopt itself, and writeForm's
    // digest check does not apply here.
    if (!name.endsWith(QLatin1String(".cfg")))
        name += QStringLiteral(".cfg");
    if (QFile::exists(name)) {
        const QString text = QStringLiteral("Die Datei\n\n") + name
                             + QStringLiteral("\n\nexistiert bereits!\n\nSoll sie trotzdem überschrieben werden?");
        bool yes;
        if (overwriteAsker()) {
            yes = overwriteAsker()(text);
        } else {
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Achtung!"), text, QMessageBox::NoButton);
            QAbstractButton *ja = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
            box.addButton(QStringLiteral("Nein, abbrechen"), QMessageBox::NoRole);
            box.setDefaultButton(static_cast<QPushButton *>(ja));
            box.exec();
            // Anything but a click on "Ja", including closing the box, counts as no. "Ja" is the
            // default button, so Enter overwrites.
            yes = box.clickedButton() == ja;
        }
        if (!yes)
            return;
    }
    writeForm(name);
}

void billOpt::load()
{
    // The file's values replace those shown: values typed and not saved are asked about first.
    if (!settleUnsavedWork())
        return;
    const QString name = chooseFile(false);
    if (name.isEmpty() || !QFile::exists(name))
        return;
    // The values go into the form alone: billopt and its digest stay as they are until
    // "Speichern". For that reason setUnmodified is not called here, unlike in readStored.
    if (!inputLines->readFromFile(name, true))
        return;
    employ();
    MessageWindow::notice(QStringLiteral(" Laden war erfolgreich. "), 1600,
                          QStringLiteral("Konfiguration laden"));
}

void billOpt::standard()
{
    if (!settleUnsavedWork())
        return;
    // The standard list is separate from the initial list that readStored uses when there is no
    // billopt. Nothing is written to the file here.
    inputLines->setTextsFromString(SlipLayoutFile::standardList(), true);
    MessageWindow::notice(QStringLiteral(" Standardwerte wurden geladen. "), 1600,
                          QStringLiteral("Konfiguration laden"));
}

// Runs at each showing, so a reopened window is sized and centred again.
void billOpt::showEvent(QShowEvent *event)
{
    QSplitter::showEvent(event);
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect r = screen->geometry();
    // Three quarters of the screen's width, and nine tenths of its height less 60. A screen of
    // 1920 x 1080 gives 1440 x 912, placed at 240, 24; the last 60 in the move lifts the window
    // above the centre.
    const int w = r.width() - r.width() / 4;
    const int h = r.height() - r.height() / 10 - 60;
    // On a very small screen, or one reporting no size, the window keeps the size it has.
    if (w < 100 || h < 100)
        return;
    resize(w, h);
    move((r.left() + r.right()) / 2 - (w - 1) / 2, (r.top() + r.bottom()) / 2 - (h - 1) / 2 - 60);
}

void billOpt::resizeEvent(QResizeEvent *event)
{
    QSplitter::resizeEvent(event);
    // The test covers a resize that arrives while there is no viewer yet.
    if (pdfViewer)
        pdfViewer->pdfView()->viewportExtent();
}

bool billOpt::hasUnsavedWork() const
{
    return inputLines->isModified();
}

// Always aims at billopt, even if the values came from another file. False, from a failed write or
// a file changed elsewhere, means the values are still unsaved.
bool billOpt::saveUnsavedWork()
{
    return writeForm(billoptPath());
}

void billOpt::dropUnsavedWork()
{
    // The window lives on hidden and is shown again: what was declined must not come back as
    // if stored, nor be written with the next "Speichern".
    readStored();
    // The preview may still show the dropped values, so it is drawn again from those just read.
    employ();
}

void billOpt::readStored()
{
    const QString file = billoptPath();
    // Taken before the values are read: a file changed meanwhile no longer matches it.
    loadedDigest = Platform::fileDigest(file);
    if (QFile::exists(file))
        inputLines->readFromFile(file, true);
    else
        inputLines->setTextsFromString(SlipLayoutFile::initialList(), true);
    // Filling the lines is no input by the user; with the mark left on, closing an untouched
    // window could ask about changes.
    inputLines->setUnmodified();
}

void billOpt::reopen()
{
    // A hidden window holds nothing unsaved (closing settled it), but billopt may have been
    // changed since: it shows the file as it is now.
    if (!isVisible()) {
        readStored();
        employ();
    }
    // A window that is already visible is merely brought to the front, so values typed in it are
    // kept.
    show();
    raise();
    activateWindow();
}

int billOpt::askUnsavedWork()
{
    const int answer = PInputLines::askUnsavedChanges(windowTitle());
    // 0 is save and 1 is drop; any other answer cancels, so an unexpected one loses nothing.
    return answer == 0 ? Save : answer == 1 ? Drop : Cancel;
}

void billOpt::closeEvent(QCloseEvent *event)
{
    // Brings a minimised window back to its normal size before anything is asked; a maximised one
    // is left as it is.
    if (!isMaximized())
        showNormal();
    // A failed write keeps the window open with the changes.
    if (!settleOnClose(event)) {
        // Tells listeners that the closing was broken off, so that they do not count on the window
        // being gone.
        emit broken();
        return;
    }
    // Hidden, not deleted: the object with its form and viewer is used again by reopen.
    hide();
    event->accept();
}

#include "moc_billopt.cpp"
