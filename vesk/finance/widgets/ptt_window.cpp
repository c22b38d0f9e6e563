// The bookkeeping window.
#include "ptt_window.h"

#include "bookingsdatabase.h"
#include "financeimport.h"
#include "listboxes.h"
#include "listfile.h"
#include "messagewindow.h"
#include "ownerfiles.h"
#include "pbutton.h"
#include "pbuttonsunken.h"
#include "plistedit.h"
#include "ppdfview.h"
#include "ppdfviewer.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "savefile.h"
#include "textimport.h"
#include "waitcursor.h"
#include "xmlfileview.h"

#include "dialoginput.h"
#include "financelists.h"
#include "pinputlines.h"

#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

// Runs the bookkeeping window: one list of rows that is loaded from a list file or imported from a
// folder, edited, filtered, saved, exported and carried into the accounts database. The rows live
// in m_list itself; m_listFile and m_listFileDigest tell which file they belong to and what it
// held, and m_importedList marks rows that belong to none yet. Loading, importing and closing
// first pass settleUnsaved, so edits are asked for before they are lost. Filters merely hide rows,
// and saving writes hidden ones too. Three separate viewer windows follow the current row and show
// its receipts.
PTT_Window::PTT_Window(QWidget *parent, const char *name, Qt::WindowFlags flags)
    : PWorkBox(parent, name, flags)
{
    // The row is placed in the layout before the list so that it stands above it, but it is filled
    // later by buildSearchRow, because the search fields are made by m_list.
    auto *searchRow = new QWidget(this);
    searchRow->setFixedHeight(32);
    boxLayout()->addWidget(searchRow);

    m_list = new PListEdit(this, true);
    m_list->showLineNumbers(true);
    m_list->setColumnTitles(Bookkeeping::columnTitles());
    m_list->breakText(Bookkeeping::Text, true);
    for (int dc :
         {int(Bookkeeping::Datum), int(Bookkeeping::KontoSoll), int(Bookkeeping::KontoHaben)})
        m_list->setColAlignment(dc, 68, 68);
    for (int dc : {int(Bookkeeping::BetragAvis), int(Bookkeeping::Gutschrift),
                   int(Bookkeeping::Lastschrift), int(Bookkeeping::Saldo)})
        m_list->setColAlignment(dc, 2, 2);
    m_list->setColSortDate(Bookkeeping::Datum);
    m_list->setNoSorting(true);
    boxLayout()->addWidget(m_list, 1);
    buildSearchRow(searchRow);
    connect(m_list, &PDataList::contextMenuRequested, this, &PTT_Window::listPopup);

    auto *row1 = new QWidget(this);
    auto *row1Layout = new QHBoxLayout(row1);
    row1Layout->setContentsMargins(0, 0, 0, 0);
    row1->setFixedHeight(32);
    // The row must already have its layout, since the button is added through it. Slots with
    // several overloads are passed with qOverload<>, which picks the one without parameters.
    auto addButton = [this](QWidget *row, const QString &text, void (PTT_Window::*slot)()) {
        auto *b = new PButton(text, row);
        b->setFixedHeight(32);
        row->layout()->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    addButton(row1, QStringLiteral("Daten importieren von PTT"),
              qOverload<>(&PTT_Window::dataImport));
    addButton(row1, QStringLiteral("Daten laden von Datei"), &PTT_Window::open);
    addButton(row1, QStringLiteral("Buchungen anzeigen"), &PTT_Window::extractBuchungen);
    addButton(row1, QStringLiteral("Konten anzeigen"), &PTT_Window::extractKonten);
    addButton(row1, QStringLiteral("Datumsflter"), &PTT_Window::datefilter);
    addButton(row1, QStringLiteral("Suchen"), &PTT_Window::search);
    addButton(row1, QStringLiteral("Alles anzeigen"), &PTT_Window::showAll);
    boxLayout()->addWidget(row1);

    auto *row2 = new QWidget(this);
    auto *row2Layout = new QHBoxLayout(row2);
    row2Layout->setContentsMargins(0, 0, 0, 0);
    row2->setFixedHeight(32);
    // The receipt buttons start disabled; actualizeShow enables each one when the current row has
    // a matching document.
    m_avisButton = new PButton(QStringLiteral("Avis Beleg"), row2);
    m_kreditorButton = new PButton(QStringLiteral("Kreditor Beleg"), row2);
    m_abrechButton = new PButton(QStringLiteral("Abrechnung Beleg"), row2);
    for (PButton *b : {m_avisButton, m_kreditorButton, m_abrechButton}) {
        b->setFixedHeight(32);
        b->setEnabled(false);
        row2Layout->addWidget(b);
    }
    row2Layout->addWidget(m_list->setButtonToExcel(row2));
    row2Layout->addWidget(m_list->setButtonToWord(row2));
    addButton(row2, QStringLiteral("Speichern -> .txt"), qOverload<>(&PTT_Window::saveTxt));
    addButton(row2, QStringLiteral("Speichern"), qOverload<>(&PTT_Window::save));
    addButton(row2, QStringLiteral("Speichern unter"), &PTT_Window::saveAs);
    PButtonSunken *adjust = m_list->setButtonAdjustCols(row2);
    adjust->setFixedHeight(32);
    row2Layout->addWidget(adjust);
    boxLayout()->addWidget(row2);

    connect(m_avisButton, &QPushButton::clicked, this, &PTT_Window::showAvis);
    connect(m_kreditorButton, &QPushButton::clicked, this, &PTT_Window::showKreditor);
    connect(m_abrechButton, &QPushButton::clicked, this, &PTT_Window::showAbrechBeleg);
    // Each change of the current row updates the receipt buttons and refills the viewer windows
    // that are open.
    connect(m_list, qOverload<int, int>(&PDataList::currentChanged), this,
            &PTT_Window::actualizeShow);

    const Qt::WindowFlags viewerFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                        | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint
                                        | Qt::WindowStaysOnTopHint;
    // Builds a window without a parent, so it stands beside the bookkeeping window, and hands its
    // PDF viewer back through the pointer. The destructor has to delete these windows.
    auto makeViewer = [&](PPdfViewer **pdf) {
        auto *window = new QWidget(nullptr, viewerFlags);
        auto *layout = new QVBoxLayout(window);
        *pdf = new PPdfViewer(window);
        layout->addWidget(*pdf, 1);
        return window;
    };
    m_avisWindow = makeViewer(&m_avisPdf);
    // The advice window holds two views, as an advice is either a PDF or an XML file; loadAvis
    // shows one and hides the other.
    m_avisXml = new XmlFileView(m_avisWindow);
    m_avisXml->hide();
    m_avisWindow->layout()->addWidget(m_avisXml);
    m_kreditorWindow = makeViewer(&m_kreditorPdf);
    m_abrechWindow = makeViewer(&m_abrechPdf);
    for (QWidget *w : {m_avisWindow, m_kreditorWindow, m_abrechWindow}) {
        auto *row = new QWidget(w);
        row->setFixedHeight(36);
        w->layout()->addWidget(row);
    }

    setCaption(QString());
}

// The viewer windows have no parent that would delete them. Their PDF viewers and the XML view are
// children and go with them.
PTT_Window::~PTT_Window()
{
    delete m_avisWindow;
    delete m_kreditorWindow;
    delete m_abrechWindow;
}

void PTT_Window::buildSearchRow(QWidget *row)
{
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *first = new QLabel(
        QStringLiteral("<nobr><b><font color=#500000>Suche nach&nbsp;</font></b>"), row);
    // The label's text is markup, so its width is measured on the plain words instead, with 10
    // pixels to spare.
    const QFontMetrics fm(first->font());
    first->setFixedWidth(fm.horizontalAdvance(QStringLiteral("Suche nach ")) + 10);
    layout->addWidget(first);
    const QList<QPair<QString, int>> fields{
        {QStringLiteral("Text:"), int(Bookkeeping::Text)},
        {QStringLiteral(" Gutschrift:"), int(Bookkeeping::Gutschrift)},
        {QStringLiteral(" Lastschrift:"), int(Bookkeeping::Lastschrift)}};
    for (const auto &f : fields) {
        QString html = QStringLiteral("<nobr>&nbsp;") + f.first;
        // Blanks become fixed ones so that the markup keeps the leading blank of a title. "
        // Gutschrift:" thus stands after two blanks, and the width below is measured on the same
        // text with two plain blanks.
        html.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
        auto *label = new QLabel(html, row);
        label->setFixedWidth(fm.horizontalAdvance(QLatin1Char(' ') + f.first) + 4);
        layout->addWidget(label);
        // The list makes the field for the given data column, which ties what is typed there to
        // that column's search.
        layout->addWidget(m_list->setSearchEd(row, f.second, false, true));
    }
    auto *end = new QLabel(row);
    end->setFixedWidth(10);
    layout->addWidget(end);
    const QList<QLabel *> labels = row->findChildren<QLabel *>();
    for (QLabel *l : labels) {
        // Without the automatic fill a label would not paint its own background, and the colour
        // set in the palette would have no effect.
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        p.setColor(QPalette::Window, QColor(185, 180, 180));
        l->setPalette(p);
    }
}

// Two sources are joined: m_rowsChanged records added, inserted and removed rows, the list records
// edited cells. Code that changes rows through the list's line methods must set the flag itself.
bool PTT_Window::hasUnsavedChanges() const
{
    return m_rowsChanged || !m_list->changedLines().isEmpty();
}

// Both marks are cleared together; with one left standing, hasUnsavedChanges would still report
// work to save.
void PTT_Window::markSaved()
{
    m_rowsChanged = false;
    m_list->clearChangedLines();
}

// Text still in an open cell editor is moved into the list here. This has to happen before the
// rows are checked for changes or saved, or the last entry would be left out.
void PTT_Window::commitPendingEdit()
{
    m_list->commitOpenEditor();
}

// Imported rows have no file of their own, so a name is asked for. False means that nothing was
// saved, be it a cancelled dialog, a refused overwrite or a failed write.
bool PTT_Window::saveUnsavedWork()
{
    return m_importedList ? saveUnderChosenName() : save(listFileName());
}

int PTT_Window::askUnsavedWork()
{
    ListBoxes::Box box = ListBoxes::question(this, windowTitle(), unsavedWorkQuestion(),
                                             {QStringLiteral("Ja"), QStringLiteral("Nein"),
                                              QStringLiteral("Abbrechen")});
    box.icon = ListBoxes::Warning;
    box.defaultButton = 0;
    // Escape counts as "Abbrechen" (2), so closing the question neither saves nor drops the rows.
    // An answer of 0 becomes Save, 1 Drop and anything else Cancel.
    box.escapeButton = 2;
    const int answer = ListBoxes::ask(box);
    return answer == 0 ? Save : answer == 1 ? Drop : Cancel;
}

// Stands before closing, loading and importing; the callers here give up on false and leave the
// rows as they are.
bool PTT_Window::settleUnsaved()
{
    return settleUnsavedWork();
}

void PTT_Window::closeEvent(QCloseEvent *event)
{
    if (!settleUnsaved()) {
        // The event must be ignored for the window to stay open; the signal then tells whoever
        // asked for the closing that it did not take place.
        event->ignore();
        emit closeRefused();
        return;
    }
    PWorkBox::closeEvent(event);
}

QStringList PTT_Window::rowTexts(int row) const
{
    QStringList texts;
    for (int dc = 0; dc < m_list->numDataCols(); ++dc)
        texts.append(m_list->cellText(row, dc));
    return texts;
}

// Hidden rows are among the result, because the loop runs over every row and does not ask whether
// it is shown. A filter therefore does not shorten what save writes.
Bookkeeping::Rows PTT_Window::listRows() const
{
    Bookkeeping::Rows rows;
    for (int r = 0; r < m_list->numRows(); ++r)
        rows.append(rowTexts(r));
    return rows;
}

void PTT_Window::refit()
{
    m_list->adjustAllColumnWidths();
    m_list->adjustAllRowHeights();
}

// Replaces all rows but touches neither the change marks nor the file's name and digest. The
// caller has to set those to match, as loadListFile and dataImport do.
void PTT_Window::setRows(const Bookkeeping::Rows &rows)
{
    m_list->viewport()->hide();
    m_list->removeAllLines();
    for (const Bookkeeping::Row &row : rows)
        m_list->addLine(row);
    m_list->viewport()->show();
    refit();
}

namespace {

// The hash by which the window tells whether its list file was changed by someone else.
QByteArray pttListFileDigest(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

// "Ja" (overwrite) or "Nein", the latter the default and Escape.
bool pttOverwriteAsked(QWidget *parent, const QString &text)
{
    ListBoxes::Box box = ListBoxes::question(parent, QStringLiteral("Liste speichern"), text,
                                             {QStringLiteral("Ja"), QStringLiteral("Nein")});
    box.icon = ListBoxes::Warning;
    box.defaultButton = 1;
    box.escapeButton = 1;
    return ListBoxes::ask(box) == 0;
}

QByteArray pttListFileDigestOf(const QString &fileName)
{
    // Empty when the file cannot be read whole: no list is known to be in it.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray bytes = file.readAll();
    // The error is tested after reading, because readAll gives back what it got without reporting
    // a failure. A readable but empty file still yields a digest of 20 bytes, so an empty result
    // means "not readable" and not "empty file".
    return file.error() == QFileDevice::NoError ? pttListFileDigest(bytes) : QByteArray();
}

} // namespace

// Reads the file twice: first to see whether it holds a list at all, so that nobody is asked about
// unsaved work for an unusable file, and again after that question. The rows in the window are
// replaced once the second reading has succeeded; until then a failure leaves the list as it was.
bool PTT_Window::loadListFile(const QString &fileName)
{
    WaitCursor wait;
    QByteArray bytes;
    Bookkeeping::Rows rows;
    // Written by this window in the local encoding, or by another program in its own.
    const auto read = [&]() {
        // Each run sets bytes and rows anew, so nothing of the first reading remains in the
        // second. The returned text is empty on success, otherwise it is the start of the message.
        QFile file(fileName);
        const bool readable = file.open(QIODevice::ReadOnly);
        bytes = readable ? file.readAll() : QByteArray();
        rows.clear();
        if (!readable)
            return QStringLiteral(" Die Datei konnte nicht gelesen werden: <br>");
        if (!Bookkeeping::parseListFile(TextImport::decode(bytes).text, m_list->numDataCols(),
                                        &rows))
            return QStringLiteral(" Die Datei enthält keine Liste (keine Zeile nach den "
                                  "Spaltentiteln): <br>");
        return QString();
    };
    QString problem = read();
    if (problem.isEmpty()) {
        // The question about unsaved work needs the normal pointer; waiting resumes for the second
        // reading.
        wait.set(false);
        if (!settleUnsaved())
            return false;
        wait.set(true);
        // "Ja" may have saved the list into this very file: what is loaded is the file as it
        // is now.
        problem = read();
    }
    if (!problem.isEmpty()) {
        wait.set(false);
        MessageWindow::notice(problem + fileName.toHtmlEscaped() + QLatin1Char(' '), 8000,
                              QStringLiteral("Fehler"));
        return false;
    }
    setRows(rows);
    // The marks are cleared after the rows are in, so the filling itself does not count as unsaved
    // work.
    markSaved();
    m_listFile = fileName;
    // The digest is taken from the bytes that gave these rows, not from a new look at the disk. A
    // change made to the file after the reading is therefore noticed on the next save.
    m_listFileDigest = pttListFileDigest(bytes);
    m_importedList = false;
    setCaption(fileName);
    return true;
}

// Without a list file the default name serves both as the target of a plain save and as the
// proposal in the file dialog.
QString PTT_Window::listFileName() const
{
    return m_listFile.isEmpty()
               ? programFolder() + QStringLiteral("finance/temp_kontoauszug_000.txt")
               : m_listFile;
}

void PTT_Window::open()
{
    const QString name = QFileDialog::getOpenFileName(nullptr, QStringLiteral("Datei wählen"),
                                                      programFolder() + QStringLiteral("finance"),
                                                      QStringLiteral("Dateien (*.txt)"));
    if (!name.isEmpty())
        loadListFile(name);
}

// Writes all rows to the given file and makes it the window's list file. If the file is the
// window's own, it is first compared with what the window last read or wrote there. Returns false
// when it cannot be read for that check, when overwriting is declined or when writing fails; the
// rows then still count as unsaved.
bool PTT_Window::save(QString fileName)
{
    WaitCursor wait;
    // The window's own file (the default file while it has none) must be as it left it.
    const bool ownFile
        = fileName == m_listFile || (m_listFile.isEmpty() && fileName == listFileName());
    const QByteArray onDisk
        = ownFile && QFileInfo::exists(fileName) ? pttListFileDigestOf(fileName) : QByteArray();
    // The file exists but gave no digest, so it could not be read. It cannot be told what would be
    // overwritten, and the save stops here.
    if (ownFile && QFileInfo::exists(fileName) && onDisk.isEmpty()) {
        wait.set(false);
        MessageWindow::notice(QStringLiteral(" Die Liste wurde nicht gespeichert: die bisherige Datei "
                                             "kann nicht gelesen werden (Lesefehler oder keine "
                                             "Berechtigung) und bleibt, wie sie ist: <br>")
                                  + fileName.toHtmlEscaped() + QLatin1Char(' '),
                              8000, QStringLiteral("Fehler"));
        return false;
    }
    // Unequal digests mean that the content is not what this window left there; equal ones let the
    // save go on without a question.
    if (ownFile && QFileInfo::exists(fileName) && onDisk != m_listFileDigest) {
        wait.set(false);
        if (!pttOverwriteAsked(nullptr,
                               QStringLiteral("Die Datei %1 wurde inzwischen geändert (in einem "
                                              "anderen Fenster oder Programm). Soll sie mit dieser "
                                              "Liste überschrieben werden? Die Änderungen in der "
                                              "Datei gehen dann verloren.")
                                   .arg(fileName)))
            return false;
        wait.set(true);
    }
    // The same bytes are written and hashed, so the digest kept below matches the file, and the
    // next save finds it unchanged.
    const QByteArray bytes
        = Bookkeeping::listFileText(Bookkeeping::columnTitles(), listRows()).toLocal8Bit();
    Platform::makeOwnerOnlyPath(QFileInfo(fileName).absolutePath());
    // The payers and amounts of the bookkeeping: for the practice's user only, as its database.
    if (!writeSecretFile(fileName, bytes)) {
        wait.set(false);
        MessageWindow::notice(QStringLiteral(" Die Liste konnte nicht gespeichert werden: <br>")
                                  + fileName.toHtmlEscaped() + QLatin1Char(' '),
                              8000, QStringLiteral("Fehler"));
        return false;
    }
    // The window takes over the file after the write has succeeded. The rows stop being an import
    // here, so further plain saves go to this file without asking for a name.
    m_listFile = fileName;
    m_listFileDigest = pttListFileDigest(bytes);
    m_importedList = false;
    setCaption(fileName);
    markSaved();
    return true;
}

// Exports the rows as text and leaves the change marks alone: an export does not count as saving,
// and closing still asks about unsaved edits.
bool PTT_Window::saveTxt(QString fileName)
{
    WaitCursor wait;
    QVector<bool> hidden;
    // One flag per row, in the order of listRows, so that the export can tell hidden rows from
    // shown ones by their position.
    for (int r = 0; r < m_list->numRows(); ++r)
        hidden.append(m_list->isLineHidden(r));
    const QString text = Bookkeeping::exportFileText(listRows(), hidden);
    if (!writeSecretFile(fileName, text.toLocal8Bit())) {
        wait.set(false);
        MessageWindow::notice(QStringLiteral(" Die Datei konnte nicht gespeichert werden: <br>")
                                  + fileName.toHtmlEscaped() + QLatin1Char(' '),
                              8000, QStringLiteral("Fehler"));
        return false;
    }
    // The caption names the export, but save() keeps writing the list file.
    setCaption(fileName);
    return true;
}

namespace {

// The asker sits in a static inside a function, created on first use and shared by all windows.
// While none is set it tests false, and the file dialog is used.
PTT_Window::FileNameAsker &pttFileNameAsker()
{
    static PTT_Window::FileNameAsker asker;
    return asker;
}

} // namespace

// Replaces the file dialog of saveUnderChosenName for every window of the program.
void PTT_Window::setFileNameAsker(FileNameAsker asker)
{
    pttFileNameAsker() = std::move(asker);
}

void PTT_Window::save()
{
    // The rows of an import belong to no list file yet: the file loaded before the import, or
    // the default file, may hold another list.
    if (m_importedList)
        saveUnderChosenName();
    else
        save(listFileName());
}

void PTT_Window::saveAs()
{
    saveUnderChosenName();
}

// Asks for a name and saves there. The dialog's own overwrite question is switched off, because
// this method asks with its own text, and the user would otherwise answer twice.
bool PTT_Window::saveUnderChosenName()
{
    const QString proposed = listFileName();
    const QString name = pttFileNameAsker()
                             ? pttFileNameAsker()(this, proposed)
                             : QFileDialog::getSaveFileName(
                                   this, QStringLiteral("Dateiname"), proposed,
                                   QStringLiteral("Dateien (*.txt)"), nullptr,
                                   QFileDialog::DontConfirmOverwrite);
    // An empty name is a cancelled dialog; the list stays unsaved.
    if (name.isEmpty())
        return false;
    // Full paths are compared, so a different spelling of the same place still counts as the
    // window's file. Imported rows have no own file, whatever was loaded before them.
    const bool ownFile = !m_importedList && !m_listFile.isEmpty()
                         && QFileInfo(name).absoluteFilePath()
                                == QFileInfo(m_listFile).absoluteFilePath();
    if (!ownFile && QFileInfo::exists(name)) {
        if (!pttOverwriteAsked(this, QStringLiteral("Die Datei %1 besteht bereits. Soll sie mit "
                                                    "dieser Liste überschrieben werden? Ihr "
                                                    "bisheriger Inhalt geht dann verloren.")
                                         .arg(name)))
            return false;
        // Asked for this very file: the check for a file changed since it was read is done.
        m_listFile = name;
        // With the digest of the file as it is now, save finds name and content as expected and
        // does not ask again. If the file cannot be read, the digest is empty and save refuses it.
        m_listFileDigest = pttListFileDigestOf(name);
    }
    return save(name);
}

void PTT_Window::saveTxt()
{
    QString folder = QDir::homePath();
    // A home path of fewer than 8 characters is not used: "/root" has 5 and gives way to the
    // program folder, while "/home/user" has 10 and leads to "/home/user/Desktop/post_000.txt".
    if (folder.length() < 8)
        folder = programFolder();
    // Trailing slashes of both kinds are removed before "/Desktop" is added, so that the path has
    // no double separator.
    while (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        folder.chop(1);
    folder += QStringLiteral("/Desktop");
    if (!QDir(folder).exists())
        folder = programFolder();
    // The program folder ends with a slash, and one is added again with the file name below.
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const QString name = QFileDialog::getSaveFileName(
        this, QStringLiteral("Dateiname"),
        QDir::toNativeSeparators(folder + QStringLiteral("/post_000.txt")),
        QStringLiteral("Dateien (*.txt)"));
    if (!name.isEmpty())
        saveTxt(name);
}

// Carries the booked rows into the database table, or shows the account sheets from the table that
// is already there. Without a table it writes at once. With one the user decides: "Ja" writes it
// anew from the rows, "Nein, weiter ..." leaves it and opens the sheets as a report, "Abbrechen"
// ends without either.
void PTT_Window::extractKonten()
{
    WaitCursor wait;
    const QString planFile = programFolder() + QStringLiteral("finance/kontoplan002.txt");
    qDebug() << (QFileInfo::exists(planFile) ? "Kontoplan gefunden" : "Keinen Kontoplan gefunden");
    const QMap<QString, QString> plan = Bookkeeping::readAccountPlan(planFile);

    Platform::makeOwnerOnlyPath(programFolder() + QStringLiteral("finance"));
    PSQLiteDatabase db(programFolder() + QStringLiteral("finance/konten001.db"));
    QString error;
    bool transferred = false;
    int booked = 0;
    Platform::RunReport report;
    if (!db.open()) {
        error = QStringLiteral("Datenbankdatei konnte nicht geöffnet werden");
    } else {
        if (db.tableExists(QStringLiteral("buchungen"))) {
            // The wait cursor is lifted for the question and set again afterwards if the work goes
            // on.
            wait.set(false);
            ListBoxes::Box box
                = ListBoxes::question(nullptr, QStringLiteral("Tabelle neu laden"),
                                      QStringLiteral("Soll die Tabelle neu angelegt werden?"),
                                      {QStringLiteral("Ja"), QStringLiteral("Nein, weiter ..."),
                                       QStringLiteral("Abbrechen")});
            box.icon = ListBoxes::Question;
            box.defaultButton = 0;
            box.escapeButton = 2; // Escape must not rebuild: it cancels
            const int answer = ListBoxes::ask(box);
            if (answer != 0) {
                if (answer == 1) {
                    Bookkeeping::Rows sheets;
                    // If the sheets cannot be made, the code runs on to the common end, where the
                    // error is shown.
                    if (Bookkeeping::accountSheets(&db, plan, &sheets, &error)) {
                        // The sheets are complete in memory by now, so the database can be closed
                        // before the report is built.
                        db.close();
                        // The report of an earlier run is closed before the new one takes its
                        // place.
                        if (m_report)
                            m_report->close();
                        m_report = new PListEdit(nullptr, true);
                        m_report->setAttribute(Qt::WA_DeleteOnClose);
                        m_report->setColumnTitles(Bookkeeping::accountSheetTitles());
                        m_report->breakText(2, true);
                        for (int dc : {0, 1, 3})
                            m_report->setColAlignment(dc, 68, 68);
                        m_report->setColAlignment(4, 2, 2);
                        m_report->setColAlignment(5, 2, 2);
                        m_report->setColSortDate(1);
                        m_report->setNoSorting(true);
                        for (const Bookkeeping::Row &r : sheets)
                            m_report->addLine(r);
                        m_report->resize(800, 800);
                        m_report->show();
                        m_report->adjustAllColumnWidths();
                        m_report->toExcel();
                        return;
                    }
                } else {
                    qDebug() << "Abgebrochen";
                    return;
                }
            }
            wait.set(true);
        }
        // An error from the account sheets also arrives here and keeps the table from being
        // written.
        if (error.isEmpty()) {
            QList<Bookkeeping::Booking> bookings;
            // An empty list of bookings is not written, so an existing table is not replaced by
            // nothing; the user is told below that no bookings were found.
            if (Bookkeeping::bookingsFromRows(listRows(), &bookings, &error, &report)
                && !bookings.isEmpty())
                transferred = Bookkeeping::writeBookings(&db, bookings, &error);
            booked = bookings.size();
            // The report counts rows as added only after a successful write; otherwise it says 0,
            // however many bookings were read.
            report.added = transferred ? booked : 0;
        }
        db.close();
    }
    wait.set(false);
    // The error comes first, since after one the number of bookings may be 0 as well and "Keine
    // Buchungen gefunden" would hide the cause. A complete transfer is reported briefly, an
    // incomplete one ten times as long.
    if (!error.isEmpty())
        MessageWindow::notice(
            QStringLiteral(" Daten NICHT erfolgreich in Datenbankdatei transferiert! \n\n") + error,
            20000, QStringLiteral("Datenbank FEHLER"));
    else if (booked == 0)
        MessageWindow::notice(QStringLiteral("Keine Buchungen gefunden."), 4000);
    else if (transferred)
        MessageWindow::notice(
            report.text(QStringLiteral(" Daten erfolgreich in Datenbankdatei transferiert! "),
                        QStringLiteral(" Nicht alle Daten wurden in die Datenbankdatei "
                                       "transferiert. ")),
            report.complete() ? 2000 : 20000, QStringLiteral("Datenbank Buchungen"));
}

// Leaves the rows that have an account in at least one of the two account columns. The rows are
// sorted out before anything is hidden, so the view stays untouched when there are no bookings.
void PTT_Window::extractBuchungen()
{
    WaitCursor wait;
    QList<int> unbooked;
    bool any = false;
    for (int r = 0; r < m_list->numRows(); ++r) {
        // Cells holding nothing but blanks count as empty.
        if (Bookkeeping::withoutBlanks(m_list->cellText(r, Bookkeeping::KontoSoll)).isEmpty()
            && Bookkeeping::withoutBlanks(m_list->cellText(r, Bookkeeping::KontoHaben)).isEmpty())
            unbooked.append(r);
        else
            any = true;
    }
    if (!any) {
        wait.set(false);
        MessageWindow::notice(QStringLiteral("Keine Buchungen gefunden."), 4000);
        return;
    }
    // These are data column indexes; the columns stay hidden until showAll or showAllCols brings
    // them back.
    for (int dc : {2, 5, 6, 9, 10, 11, 12})
        m_list->hideCol(dc);
    m_list->viewport()->hide();
    for (int r : unbooked)
        m_list->hideLine(r);
    for (int r = 0; r < m_list->numRows(); ++r) {
        if (m_list->isLineHidden(r))
            continue;
        // The trailing sign decides the column: "120.50-" is entered as "120.50" under
        // Lastschrift, "80.00+" as "80.00" under Gutschrift. An amount without a sign at its end
        // is not copied.
        QString a = Bookkeeping::withoutBlanks(m_list->cellText(r, Bookkeeping::BetragAvis));
        if (a.isEmpty())
            continue;
        // Written into the table directly: these are no edits of the user.
        if (a.endsWith(QLatin1Char('-'))) {
            a.chop(1);
            m_list->setCellText(r, Bookkeeping::Lastschrift, a);
        }
        if (a.endsWith(QLatin1Char('+'))) {
            a.chop(1);
            m_list->setCellText(r, Bookkeeping::Gutschrift, a);
        }
    }
    m_list->viewport()->show();
    refit();
}

void PTT_Window::datefilter()
{
    dialogInput dialog(nullptr, "");
    dialog.setWindowTitle(QStringLiteral("Suche gemäss Zeitraum"));
    dialog.resize(280, 150);
    PInputLines *lines = dialog.inputLines;
    // The proposed period is the whole previous year: in 2024 the dialog opens with 01.01.2023 to
    // 31.12.2023.
    const QString year = QString::number(QDate::currentDate().year() - 1);
    lines->addTitle(QStringLiteral("Zeitraum"));
    lines->addDateLine(QStringLiteral("Datum von"), QStringLiteral("01.01.") + year);
    lines->addDateLine(QStringLiteral("Datum bis"), QStringLiteral("31.12.") + year);
    lines->setFocusLine(0);
    lines->setForbidCopyPaste(true);
    // Anything but an accepted dialog leaves the list as it is.
    if (dialog.exec() != 1)
        return;
    dateFilter(lines->text(0).simplified(), lines->text(1).simplified());
}

// Hides the rows dated outside the period, both ends included. Rows hidden before stay hidden, so
// the filter narrows an earlier one; showAll undoes them together. Returns false and hides nothing
// when a bound is empty or no row fits.
bool PTT_Window::dateFilter(const QString &from, const QString &to)
{
    if (from.isEmpty() || to.isEmpty())
        return false;
    WaitCursor wait;
    const int start = from.toInt();
    const int end = to.toInt();
    QList<int> outside;
    bool inside = false;
    for (int r = 0; r < m_list->numRows(); ++r) {
        // Dates are compared as whole numbers, so cells and bounds must rise with time, as year,
        // month and day in a row do: from 20230101 to 20231231 the day 20230615 stays and 20240102
        // goes. A cell that is no number counts as 0 and falls before any positive start.
        const int day = m_list->cellValue(r, Bookkeeping::Datum).toInt();
        if (day < start || day > end)
            outside.append(r);
        else
            inside = true;
    }
    if (!inside) {
        wait.set(false);
        MessageWindow::notice(QStringLiteral("Daten in diesem Zeitraum nicht gefunden."), 4000);
        return false;
    }
    m_list->viewport()->hide();
    for (int r : outside)
        m_list->hideLine(r);
    m_list->viewport()->show();
    refit();
    return true;
}

void PTT_Window::search()
{
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("Buchhaltung Suche"),
                                               QStringLiteral("Text eingeben:"), QLineEdit::Normal,
                                               QString(), &ok);
    // An empty text would be found in every cell, so it starts no search.
    if (ok && !text.isEmpty())
        searchText(text);
}

// Hides the rows in which no cell contains the text, upper and lower case being equal. The rows
// are first gathered and then hidden, so a search without a hit changes nothing in the view.
bool PTT_Window::searchText(const QString &text)
{
    WaitCursor wait;
    QList<int> others;
    bool found = false;
    for (int r = 0; r < m_list->numRows(); ++r) {
        bool match = false;
        // The loop ends at the first matching cell; hidden columns are searched too.
        for (int dc = 0; dc < m_list->numDataCols() && !match; ++dc)
            match = m_list->cellText(r, dc).contains(text, Qt::CaseInsensitive);
        if (match)
            found = true;
        else
            others.append(r);
    }
    if (!found) {
        wait.set(false);
        // The search text is escaped so that signs such as "<" appear as typed and are not read as
        // markup.
        MessageWindow::notice(text.toHtmlEscaped() + QStringLiteral(": nicht gefunden."), 4000);
        return false;
    }
    m_list->viewport()->hide();
    for (int r : others)
        m_list->hideLine(r);
    m_list->viewport()->show();
    refit();
    return true;
}

// Takes back what the filters and extractBuchungen have hidden. The amounts that extractBuchungen
// wrote into the cells stay there.
void PTT_Window::showAll()
{
    WaitCursor wait;
    m_list->viewport()->hide();
    m_list->showAllLines();
    m_list->showAllCols();
    m_list->viewport()->show();
    refit();
}

void PTT_Window::listPopup(int row, int col, const QPoint &pos)
{
    // The list remembers the row and column under the mouse itself (popupRowHide, popupColHide).
    Q_UNUSED(row)
    Q_UNUSED(col)
    auto *menu = new QMenu(this);
    // popup returns at once while the menu is still open, so the menu lives on the heap and
    // deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Spalte verstecken"), this, &PTT_Window::hideCurrentCol);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Alle Spalten anzeigen"), this, &PTT_Window::showAllCols);
    menu->addSeparator();
    // The row is captured by value, because the action runs after this method has returned.
    menu->addAction(QStringLiteral("Zeile verstecken"), this,
                    [this, row]() { m_list->hideLine(row); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Alle Zeilen anzeigen"), this, &PTT_Window::showAllLines);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Markierte Zeile in Zwischenspeicher kopieren"), this,
                    &PTT_Window::copyRow_Selected);
    menu->addAction(QStringLiteral("Markierte Zeile in Zwischenspeicher ausschneiden"), this,
                    &PTT_Window::cutRow_Selected);
    menu->addAction(QStringLiteral("Zeile aus Zwischenspeicher einfügen (oberhalb)"), this,
                    &PTT_Window::insertRow_BeforeSelected);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Leere Zeile einfügen (oberhalb)"), this,
                    &PTT_Window::insertEmptyRow_BeforeSelected);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Kopie der Zeile einfügen (unterhalb)"), this,
                    &PTT_Window::copyToNext);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Kopie der Zeile ans Listen-Ende anfügen"), this,
                    &PTT_Window::copyToEnd);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Löschen"), this, &PTT_Window::deleteSelectedRows,
                    QKeySequence(Qt::Key_Delete));
    menu->popup(pos);
}

// Works on the column the list noted when the menu was opened, so it belongs to that menu. Only
// the widths are fitted again here.
void PTT_Window::hideCurrentCol()
{
    m_list->popupColHide();
    m_list->adjustAllColumnWidths();
}

void PTT_Window::showAllCols()
{
    WaitCursor wait;
    m_list->viewport()->hide();
    m_list->showAllCols();
    refit();
    m_list->viewport()->show();
}

void PTT_Window::showAllLines()
{
    WaitCursor wait;
    m_list->viewport()->hide();
    m_list->showAllLines();
    refit();
    m_list->viewport()->show();
}

void PTT_Window::copyToEnd()
{
    const int r = m_list->currentRow();
    if (r < 0)
        return;
    // The texts are read from the current row before the list grows; the new last row then becomes
    // the current one.
    m_list->addLine(rowTexts(r));
    m_list->setCurrentLine(m_list->numRows() - 1);
    m_rowsChanged = true;
}

void PTT_Window::copyToNext()
{
    const int r = m_list->currentRow();
    if (r < 0)
        return;
    // The copy goes in at r, by the same call that inserts above a row. As both rows have the same
    // texts, making r + 1 current leaves the lower of the two marked, as if the copy had been put
    // below.
    if (m_list->insertLine(r, rowTexts(r)))
        m_rowsChanged = true;
    m_list->setCurrentLine(r + 1);
}

void PTT_Window::copyRow_Selected()
{
    const int r = m_list->currentRow();
    // Without a current row the buffer keeps what it held.
    if (r >= 0)
        m_rowBuffer = rowTexts(r);
}

void PTT_Window::cutRow_Selected()
{
    // The copy has to come first: after the deletion the row's texts are gone.
    copyRow_Selected();
    deleteSelectedRows();
}

void PTT_Window::insertRow_BeforeSelected()
{
    const int r = m_list->currentRow();
    // Without a copied or cut row there is nothing to insert. The buffer is not emptied
    // afterwards, so the same row can be inserted several times.
    if (r < 0 || m_rowBuffer.isEmpty())
        return;
    // The flag is set only when the list reports that the row was inserted.
    if (m_list->insertLine(r, m_rowBuffer))
        m_rowsChanged = true;
    m_list->setCurrentLine(r);
}

void PTT_Window::insertEmptyRow_BeforeSelected()
{
    const int r = m_list->currentRow();
    if (r < 0)
        return;
    QStringList empty;
    // One empty text per data column gives the new row the same width as the others.
    for (int dc = 0; dc < m_list->numDataCols(); ++dc)
        empty.append(QString());
    if (m_list->insertLine(r, empty))
        m_rowsChanged = true;
    m_list->setCurrentLine(r);
}

void PTT_Window::deleteSelectedRows()
{
    const int before = m_list->numRows();
    m_list->removeSelectedRows(true);
    // The number of rows shows whether anything was removed; a call that removes none leaves the
    // list unmarked.
    if (m_list->numRows() != before)
        m_rowsChanged = true;
}

// Gives the full path of a document, or an empty text when the name is refused or no such file
// exists. The load methods take the empty text as "this row has no document".
QString PTT_Window::documentPath(const QString &folder, const QString &name) const
{
    // The cell is the user's text: only a plain file name inside the folder is taken.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name == QLatin1String("..") || name == QLatin1String("."))
        return QString();
    const QString path = programFolder() + folder + name;
    return QFileInfo(path).isFile() ? path : QString();
}

// Builds the name of the creditor receipt from the current row, which must exist; loadKreditor
// checks that first. The advice amount is preferred, the debit is taken when it is empty. A date
// value of 20240131 and "1 250.00-" give "20240131_1250.00.PDF".
QString PTT_Window::kreditorPath() const
{
    const int r = m_list->currentRow();
    QString amount = m_list->cellValue(r, Bookkeeping::BetragAvis);
    if (amount.isEmpty())
        amount = m_list->cellValue(r, Bookkeeping::Lastschrift);
    amount.remove(QLatin1Char(' '));
    amount.remove(QLatin1Char('-'));
    if (amount.isEmpty())
        return QString();
    return documentPath(QStringLiteral("postfinance/belege_kreditoren/"),
                        m_list->cellValue(r, Bookkeeping::Datum) + QLatin1Char('_') + amount
                            + QStringLiteral(".PDF"));
}

// With show false it merely tells whether the row has an advice that can be opened, which
// actualizeShow uses for the button; with true it also loads it. The remark must contain "avis" in
// any case, while the file ending is compared in lower case.
bool PTT_Window::loadAvis(bool show)
{
    const int r = m_list->currentRow();
    if (m_list->numRows() == 0 || r < 0)
        return false;
    if (!m_list->cellValue(r, Bookkeeping::Bemerkung).toLower().contains(QLatin1String("avis")))
        return false;
    const QString name = m_list->cellValue(r, Bookkeeping::Dateiname);
    const bool pdf = name.contains(QLatin1String(".pdf"));
    if (!pdf && !name.contains(QLatin1String(".xml")))
        return false;
    const QString path = documentPath(QStringLiteral("postfinance/avis/"), name);
    if (path.isEmpty())
        return false;
    if (!show)
        return true;
    if (pdf) {
        m_avisXml->hide();
        m_avisPdf->show();
        m_avisPdf->pdfView()->load(path);
        // The size is fitted after 800 and again after 1600 milliseconds, to give loading and
        // layout time. With the view named as receiver, a timer does nothing if the view has been
        // deleted meanwhile.
        QTimer::singleShot(800, m_avisPdf->pdfView(), &PPdfView::setSizeFitHV);
        QTimer::singleShot(1600, m_avisPdf->pdfView(), &PPdfView::setSizeFitHV);
    } else {
        m_avisPdf->hide();
        m_avisXml->show();
        m_avisXml->navigate(path);
    }
    m_avisWindow->setWindowTitle(path);
    return true;
}

// The same two uses as loadAvis: a test for the button, or loading into the viewer. The row is
// checked before kreditorPath reads its cells.
bool PTT_Window::loadKreditor(bool show)
{
    if (m_list->numRows() == 0 || m_list->currentRow() < 0)
        return false;
    const QString path = kreditorPath();
    if (path.isEmpty())
        return false;
    if (show) {
        m_kreditorPdf->show();
        m_kreditorPdf->pdfView()->load(path);
        m_kreditorPdf->pdfView()->updateView();
    }
    return true;
}

bool PTT_Window::loadAbrechBeleg(bool show)
{
    const int r = m_list->currentRow();
    if (m_list->numRows() == 0 || r < 0)
        return false;
    // Here the row's file name alone decides; neither the remark nor the file ending is looked at.
    const QString path = documentPath(QStringLiteral("postfinance/belege_abrech/"),
                                      m_list->cellValue(r, Bookkeeping::Dateiname));
    if (path.isEmpty())
        return false;
    if (show) {
        m_abrechPdf->show();
        m_abrechPdf->pdfView()->load(path);
        m_abrechPdf->pdfView()->updateView();
    }
    return true;
}

// Shows a viewer window that has already been loaded and brings it to the front. The viewer may be
// null: showAvis passes none, because loadAvis sets its own timers for a PDF and an XML advice
// needs no fitting.
void PTT_Window::showViewer(QWidget *window, PPdfViewer *viewer, int width, int height)
{
    window->resize(width, height);
    window->show();
    if (viewer) {
        QTimer::singleShot(800, viewer->pdfView(), &PPdfView::setSizeFitHV);
        QTimer::singleShot(1600, viewer->pdfView(), &PPdfView::setSizeFitHV);
    }
    window->activateWindow();
}

void PTT_Window::showAvis()
{
    // The window opens only if the document was loaded, so a row without one opens nothing.
    if (loadAvis(true))
        showViewer(m_avisWindow, nullptr, 600, 900);
}

void PTT_Window::showKreditor()
{
    if (loadKreditor(true))
        showViewer(m_kreditorWindow, m_kreditorPdf, 500, 700);
}

void PTT_Window::showAbrechBeleg()
{
    if (loadAbrechBeleg(true))
        showViewer(m_abrechWindow, m_abrechPdf, 500, 700);
}

// Runs when the current row changes. All views are hidden first, so an open window turns blank for
// a row without a document instead of still showing the previous row's receipt.
void PTT_Window::actualizeShow()
{
    m_avisXml->hide();
    m_avisPdf->hide();
    m_kreditorPdf->hide();
    m_abrechPdf->hide();
    // A closed window is not loaded; its button does that when it is pressed.
    if (m_avisWindow->isVisible())
        loadAvis(true);
    if (m_kreditorWindow->isVisible())
        loadKreditor(true);
    if (m_abrechWindow->isVisible())
        loadAbrechBeleg(true);
    // These calls just test, so the buttons can be set without loading three documents for each
    // row.
    const QList<QPair<PButton *, bool>> buttons{{m_avisButton, loadAvis(false)},
                                                {m_kreditorButton, loadKreditor(false)},
                                                {m_abrechButton, loadAbrechBeleg(false)}};
    for (const auto &b : buttons) {
        b.first->setEnabled(b.second);
        b.first->setButtonColor(b.second ? QColor(185, 255, 180) : QColor(185, 180, 180));
    }
}

void PTT_Window::dataImport()
{
    const QString dir = QFileDialog::getExistingDirectory(
        nullptr, QStringLiteral("Wählen Sie das Verzeichnis für den Import aus:"),
        programFolder() + QStringLiteral("postfinance"));
    // Naming the window's own list makes the import replace its rows; the overload with a folder
    // alone passes null and so gets a new list window.
    dataImport(dir, m_list);
}

void PTT_Window::dataImport(QString dirName)
{
    dataImport(dirName, nullptr);
}

void PTT_Window::dataImport(QString dirName, PListEdit *dList)
{
    // A cancelled folder dialog imports nothing (an empty name is no folder).
    if (dirName.isEmpty())
        return;
    // The import replaces the window's rows: the user's unsaved accounts are asked for first.
    if (dList == m_list && !settleUnsaved())
        return;
    WaitCursor wait;
    Bookkeeping::ImportReport report;
    // financePdfText is handed in as the reader for PDF files, so the import itself needs no
    // access to the viewer classes.
    const Bookkeeping::Rows rows = Bookkeeping::importFolder(
        dirName, Bookkeeping::importSettings(veskIniPath()), financePdfText, &report);
    PListEdit *target = dList;
    if (!target) {
        // A list made here has no parent and deletes itself when the user closes it.
        target = new PListEdit(nullptr, true);
        target->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (target == m_list) {
        // The window's own list keeps its set-up (word break, alignments); the rows are new and
        // belong to no list file: the one loaded before holds another list.
        m_list->showAllCols();
        setRows(rows);
        // The imported rows start without edits, as these marks count changes made after the
        // import.
        m_rowsChanged = false;
        m_list->clearChangedLines();
        // Name and digest go together: a digest left from the earlier file would be compared with
        // a different one.
        m_listFile.clear();
        m_listFileDigest.clear();
        // From here on save asks for a name instead of writing to the default file, until a save
        // or a loaded file gives the rows a home.
        m_importedList = true;
    } else {
        fillImportList(target, rows);
    }
    if (target != m_list) {
        target->resize(1400, 800);
        target->show();
    }
    setCaption(dirName);
    wait.set(false);
    if (!report.notes.isEmpty())
        MessageWindow::notice(report.notes.join(QStringLiteral("<br>")), 0,
                              QStringLiteral("Import"));
}

#include "moc_ptt_window.cpp"
