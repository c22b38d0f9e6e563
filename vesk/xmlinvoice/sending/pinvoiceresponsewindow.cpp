/*
 * Shows the responses to invoices as a tree and runs the client program that fetches new ones from
 * MediData. fillList parses the XML files into sorted text blocks for the tree and notes which
 * files belong to which invoice, which showInvoice needs later. The popup slots work on the row
 * and column that buildPopup stored. A download goes from downloadResponses through the process
 * output to handleText, which logs it, and handleRecords, which updates the progress window.
 * medidataRespPrgEnd handles the remaining output, releases the process and reloads the list.
 */
#include "pinvoiceresponsewindow.h"

#include "desktop.h"
#include "externalprogram.h"
#include "files.h"
#include "listfont.h"
#include "medidataclient.h"
#include "messagewindow.h"
#include "ownerfiles.h"
#include "pbutton.h"
#include "pbuttonsunken.h"
#include "pdatatree.h"
#include "pinifile.h"
#include "pprogressbars.h"
#include "practicedatabase.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "pxmlrequesthandler.h"
#include "pxmlresponsehandler.h"
#include "reminderxml.h"
#include "sentrecord.h"
#include "windowgrey.h"
#include "xmlfilenaming.h"

#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLCDNumber>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// One viewer shared by all windows of this class, created at the first call. It stays empty until
// setInvoiceViewer is called, so showInvoice tests it before use.
PInvoiceResponse_Window::InvoiceViewer &invoiceViewer()
{
    static PInvoiceResponse_Window::InvoiceViewer viewer;
    return viewer;
}

// Therapist names of practices that keep their responses on the server unless told otherwise.
const char *const kKeepOnServerNames[] = {"demopraxis", "testpraxis"};

// The file name without ".xml", which the callers append. ", Dateiname: " has 13 characters, so
// "..., Dateiname: abc_12, TEST" gives "abc_12". Empty when the mark is missing.
QString responseFileName(const QString &column1)
{
    const QString text = column1.trimmed();
    const int at = text.indexOf(QLatin1String(", Dateiname: "));
    if (at < 0)
        return QString();
    QString name = text.mid(at + 13);
    name.remove(QLatin1String(", TEST"));
    return name;
}

} // namespace

// Takes effect for windows already open too, as showInvoice fetches the viewer at the time of the
// click.
void PInvoiceResponse_Window::setInvoiceViewer(InvoiceViewer viewer)
{
    invoiceViewer() = std::move(viewer);
}

PInvoiceResponse_Window::PInvoiceResponse_Window(QWidget *parent, const QString &folder)
    : PWorkBox(parent, "childInvoiceResponseWspace"), m_folder(folder)
{
    setFrameStyle(QFrame::Box | QFrame::Raised);
    setMargin(0);
    setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView));
    WindowGrey::paint(this);
    setCaption(QStringLiteral("Antworten auf Rechnungen"));

    m_tree = new PDataTree(this, "responseTree");
    boxLayout()->addWidget(m_tree, 1);
    auto *row = new QWidget(this);
    WindowGrey::paint(row);
    boxLayout()->addWidget(row);
    auto *h = new QHBoxLayout(row);
    h->setSpacing(5);
    h->setContentsMargins(4, 4, 4, 4);
    // Has no width and no text: it is there for the font metrics from which the button widths are
    // calculated.
    auto *measure = new QLabel(row);
    measure->setFixedWidth(0);
    h->addWidget(measure);
    const QFontMetrics fm = measure->fontMetrics();

    // Whether the download that deletes on the server is offered.
    bool offer = true;
    {
        PSQLiteDatabase db{QString()};
        // Without a database the names cannot be checked, so the deleting download is then offered
        // just when the ini file asks for it.
        if (!connectDatabase(&db)) {
            offer = false;
        } else {
            db.exec(QStringLiteral("SELECT name FROM therapeuten_1_vesk;"));
            for (const QStringList &r : db.rows()) {
                // Lower case without spaces, so that "Demo Praxis" is found by the fragment
                // "demopraxis".
                const QString name = r.value(0).toLower().remove(QLatin1Char(' '));
                for (const char *fragment : kKeepOnServerNames) {
                    if (name.contains(QLatin1String(fragment)))
                        offer = false;
                }
            }
            db.close();
        }
        PIniFile ini(veskIniPath());
        ini.setGroup(QStringLiteral("XML-Dateien"));
        // The names decide the default, the ini entry has the last word: with offer true a missing
        // entry counts as "Ja" and "Nein" takes the button away; with offer false a missing entry
        // counts as "Nein" and "Ja" brings it back.
        if (offer)
            offer = ini.readEntry(QStringLiteral("AcknowledgeResponse"), QStringLiteral("Ja")) != QLatin1String("Nein");
        else
            offer = ini.readEntry(QStringLiteral("AcknowledgeResponse"), QStringLiteral("Nein")) == QLatin1String("Ja");
    }

    // The minimum width comes from measureText, not from the caption, so a long caption need not
    // force a wide window. The slot must be a member of this class.
    auto add = [&](const QString &caption, const QString &measureText, void (PInvoiceResponse_Window::*slot)()) {
        auto *b = new PButton(caption, row);
        b->setSizePolicy(QSizePolicy::Preferred, b->sizePolicy().verticalPolicy());
        b->setMinimumWidth(fm.horizontalAdvance(measureText));
        h->addWidget(b);
        m_buttons << b;
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    add(QStringLiteral("Antworten von MediData holen"), QStringLiteral(" Antworten von MediData holen "),
        &PInvoiceResponse_Window::downloadXmlResponseFiles);
    // When not offered, the button is not made at all, rather than shown disabled.
    if (offer)
        m_deleteButton = add(QStringLiteral("Antworten holen und vom MediData Server löschen"),
                             QStringLiteral(" Antworten vom MediData Server löschen "),
                             &PInvoiceResponse_Window::downloadXmlResponseFiles_deleteFromServer);
    add(QStringLiteral("Dokumentation"), QStringLiteral(" Dokumentation "), &PInvoiceResponse_Window::showDocXSD);
    add(QStringLiteral("Fehler Code"), QStringLiteral(" Fehler Code "), &PInvoiceResponse_Window::showDocErrorCode);
    // Made by hand because its click goes to the tree, while add() connects to slots of this
    // window.
    auto *pdf = new PButton(QStringLiteral("--> PDF"), row);
    pdf->setFixedWidth(fm.horizontalAdvance(QStringLiteral("-> PDF")) + 10);
    h->addWidget(pdf);
    m_buttons << pdf;
    connect(pdf, &QPushButton::clicked, m_tree, &PDataTree::generatePDF);

    m_tree->setColumnTitles({QStringLiteral("Bezeichnung "), QStringLiteral("Text      ")});
    m_tree->setColumnAlignments({1, 1});
    m_tree->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_tree->setFont(listFont());
    connect(m_tree, &PDataTree::contextMenuRequested, this, &PInvoiceResponse_Window::listviewPopup);

    // Outer folders come first, so that each one exists before the folder inside it is made. This
    // has to precede the loading of the received folder below.
    for (const char *sub : {"medidata", "medidata/XMLresponses", "medidata/XMLresponses/received"})
        Platform::makeOwnerOnlyPath(programFolder() + QLatin1String(sub));
    loadFolder(programFolder() + QStringLiteral("medidata/XMLresponses/received"));

    m_tree->setColumnWidth(1, 300);
    m_tree->breakText(1, true);
    m_tree->setButtonBreakText(row, {1});
    PButtonSunken *adjust = m_tree->setButtonAdjustCols(row);
    if (adjust) {
        adjust->setCheckable(true);
        adjust->setChecked(true);
    }
    m_tree->setAutoAdjustCols(true);
    // Several rows can be marked at once, which deleteXMLfile relies on when it walks through the
    // selection.
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

PInvoiceResponse_Window::~PInvoiceResponse_Window()
{
    // A client still running belongs to this window's download: end it with the window.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        // Must come before kill(): otherwise the finished signal, sent while waitForFinished runs,
        // would call medidataRespPrgEnd and reload the list of a window that is being destroyed.
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(3000);
    }
    // The progress window was made without a parent, so it would outlive this window if it were
    // not deleted here.
    delete m_progressWindow;
}

void PInvoiceResponse_Window::loadFolder(const QString &folder)
{
    fillList(listFiles(folder, QString()));
}

// Replaces the whole list. Responses to the same invoice are joined under one top row, and files
// that are not well-formed are listed at the end instead of being dropped.
void PInvoiceResponse_Window::fillList(const QStringList &paths)
{
    // Set and restored as a pair: a return added between the two would leave the wait cursor on
    // for the whole application.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // clear() destroys the items, so the row remembered by the popup must be forgotten first. The
    // popup slots do nothing while m_row is null.
    m_row = nullptr;
    m_filesOfInvoice.clear();
    m_tree->clear();
    PXmlResponseHandler handler;
    handler.setOwnEans(ownResponseEans());
    QList<ResponseListEntry> entries;
    QString damaged;
    for (const QString &raw : paths) {
        const QString path = raw.trimmed();
        if (!path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) || !QFileInfo::exists(path))
            continue;
        const QString fileName = QFileInfo(path).fileName();
        const QString base = fileName.left(fileName.lastIndexOf(QLatin1Char('.')));
        // The part behind the last underscore serves as file id: "resp_12_987.xml" gives "987".
        // Without an underscore the whole base name is used.
        const int us = base.lastIndexOf(QLatin1Char('_'));
        handler.setFileId(us < 0 ? base : base.mid(us + 1));
        handler.setFileName(base);
        // One handler reads all files, so what it gathered from the file before must go before the
        // next parse.
        handler.reset();
        PXmlParseResult parsed;
        if (!parseXmlFile(path, handler, &parsed))
            continue;
        // A parse the handler itself broke off is no damage: what it had read by then is listed
        // like any other response.
        if (!parsed.ok && !parsed.stoppedByHandler) {
            damaged += damagedFileBlock(path, parsed, QString());
            continue;
        }
        entries << ResponseListEntry(handler.invoiceId(), handler.responseId(), handler.text(),
                                     handler.recipientEan());
        // Trimmed because showInvoice looks the files up by the trimmed id. Several responses to
        // one invoice collect under the same key.
        m_filesOfInvoice[handler.invoiceId().trimmed()] << path;
    }
    // Stable, so responses that rank equal keep the order in which their files were given.
    std::stable_sort(entries.begin(), entries.end());
    QString text;
    for (int i = 0; i < entries.size(); ++i) {
        QString block = entries[i].block;
        // The first line of a block is the invoice's own row. For a second response with the same
        // key it is cut off, so that the lines below it join the row already written. Comparing
        // with the neighbour alone is enough because the sort brings equal keys together. A block
        // of a single line then adds nothing.
        if (i > 0 && entries[i].key == entries[i - 1].key) {
            const int lf = block.indexOf(QLatin1Char('\n'));
            block = lf < 0 ? QString() : block.mid(lf + 1);
        }
        text += block;
    }
    text += damaged; // listed after the responses that could be read
    m_tree->loadData(text, 0, 0, 0, false, 1);
    QApplication::restoreOverrideCursor();
}

// Stores row and column for the slots of the menu, which get no arguments of their own. Building
// is kept apart from exec(), so the menu can be had without blocking. The menu is a child of this
// window, and the caller has to release it earlier if it should not live as long.
QMenu *PInvoiceResponse_Window::buildPopup(QTreeWidgetItem *row, int column)
{
    m_row = row;
    m_column = column;
    auto *menu = new QMenu(this);
    // Rows with "antwort" in the first column, in whatever case, are responses and not invoices,
    // so they get no invoice actions.
    if (row && !row->text(0).toLower().contains(QLatin1String("antwort"))) {
        menu->addAction(QStringLiteral("Rechnung anzeigen"), this, &PInvoiceResponse_Window::showInvoice);
        menu->addSeparator();
        menu->addAction(QStringLiteral("Von Versandliste entfernen"), this, &PInvoiceResponse_Window::deleteXMLfile);
        menu->addSeparator();
    }
    menu->addAction(QStringLiteral("Alle Kindpositionen öffnen"), this, &PInvoiceResponse_Window::openAllChildren);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Alle Kindpositionen schliessen"), this, &PInvoiceResponse_Window::closeAllChildren);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Spaltenbreite der Zelle optimieren"), this, &PInvoiceResponse_Window::listviewColsAdjust);
    return menu;
}

void PInvoiceResponse_Window::listviewPopup(QTreeWidgetItem *row, const QPoint &pos, int column)
{
    QMenu *menu = buildPopup(row, column);
    menu->exec(pos);
    // Without this the menus of all right clicks would pile up as children until the window is
    // destroyed.
    menu->deleteLater();
}

// Works on the whole tree; m_row merely has to be set, which means the last popup was opened on a
// row.
void PInvoiceResponse_Window::openAll()
{
    if (m_row)
        m_tree->openAll();
}

void PInvoiceResponse_Window::openAllChildren()
{
    if (!m_row)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_tree->openAllChildren(m_row);
    QApplication::restoreOverrideCursor();
}

void PInvoiceResponse_Window::closeAll()
{
    if (m_row)
        m_tree->closeAll();
}

void PInvoiceResponse_Window::closeAllChildren()
{
    if (m_row)
        m_tree->closeAllChildren(m_row);
}

// Fits the column to the clicked cell alone, plus 10 pixels, so longer texts in other rows may be
// cut. A column below 0 means the click hit no column.
void PInvoiceResponse_Window::listviewColsAdjust()
{
    if (m_row && m_column >= 0)
        m_tree->setColumnWidth(m_column, m_tree->fontMetrics().horizontalAdvance(m_row->text(m_column)) + 10);
}

// Opens the invoice after four checks in turn: the row is an invoice row, the response is not
// marked as meant for another recipient, the number has the form this practice uses, and a
// response file is tied to the invoice now in the database. The later three tell the user why
// nothing opens.
void PInvoiceResponse_Window::showInvoice()
{
    if (!m_row || !m_row->text(0).contains(QLatin1String("Rechnung Nr")))
        return;
    // Searches all columns, so the check does not depend on where the handler's text puts the
    // mark.
    for (int c = 0; c < m_row->columnCount(); ++c) {
        if (m_row->text(c).contains(PXmlResponseHandler::foreignRecipientMark())) {
            MessageWindow::notice(QStringLiteral(" Diese Antwort ist an einen anderen Empfänger gerichtet: "
                                                 "die Rechnung gehört nicht zu dieser Praxis. "),
                                  5000);
            return;
        }
    }
    // "Rechnung Nr. " and the invoice id as the response gives it: only the label's point goes,
    // so "1.2" is no number of ours rather than invoice 12.
    QString id = m_row->text(0).mid(m_row->text(0).indexOf(QLatin1String("Nr")) + 2);
    // "Rechnung Nr. 12" leaves ". 12" behind "Nr", then " 12", and "12" after trimming. With
    // "Rechnung Nr. 1.2" the inner point stays, and ownInvoiceNumber refuses "1.2".
    if (id.startsWith(QLatin1Char('.')))
        id.remove(0, 1);
    const QString number = ownInvoiceNumber(id.trimmed());
    if (number.isEmpty()) {
        MessageWindow::notice(QStringLiteral(" Die Rechnungsnummer dieser Antwort ist keine dieser Praxis. "), 5000);
        return;
    }
    // The invoice the responses name (its number, date and time stamp), never another given
    // their number since (the one undone and its number taken by the next invoice made).
    QString refused = QStringLiteral("Die Antworten zur Rechnung Nr. %1 sind nicht mehr lesbar.").arg(id.trimmed());
    // One file that belongs to this invoice is enough. If none does, the message carries the
    // reason given for the last file, or the text above when no file is noted for this id.
    bool ours = false;
    for (const QString &path : m_filesOfInvoice.value(id.trimmed())) {
        const SentRecord::FileOwner owner = SentRecord::whoseInvoice(path, connectedDatabaseFile());
        ours = ours || owner.kind == SentRecord::FileOwner::ThisInvoice;
        if (!ours && owner.kind != SentRecord::FileOwner::ThisInvoice)
            refused = owner.text;
    }
    if (!ours) {
        MessageWindow::notice(QLatin1Char(' ') + refused + QStringLiteral(" Die Rechnung wird nicht angezeigt. "), 8000);
        return;
    }
    // The viewer gets the bare number and a second text made from it, "solo12" for invoice 12.
    if (invoiceViewer())
        invoiceViewer()(number, QStringLiteral("solo") + number);
    else
        qDebug() << "Kein Fenster zum Anzeigen der Rechnung" << number;
}

// Holds one entry at most, the EAN_Sender of the ini file; empty when the file cannot be loaded or
// the entry is blank.
QStringList PInvoiceResponse_Window::ownResponseEans()
{
    PIniFile ini(veskIniPath());
    if (!ini.isLoaded())
        return {};
    ini.setGroup(QStringLiteral("XML-Dateien"));
    const QString sender = ini.readEntry(QStringLiteral("EAN_Sender"), QString()).trimmed();
    return sender.isEmpty() ? QStringList() : QStringList{sender};
}

// Turns the id from a response into the plain number, or an empty text when it is not of this
// practice's form. With the prefix "AB", "AB_0012" gives "12", "12" gives "12" without a look at
// the ini file, and "XY_12" gives nothing.
QString PInvoiceResponse_Window::ownInvoiceNumber(const QString &invoiceId)
{
    // The batch writes the number, or the practice's prefix, "_" and the number.
    static const QRegularExpression form(QStringLiteral("^(?:(.+)_)?([0-9]+)$"));
    // The first group is greedy, so the split is at the last underscore: "A_B_12" has the prefix
    // "A_B" and the number "12".
    const QRegularExpressionMatch m = form.match(invoiceId);
    if (!m.hasMatch())
        return QString();
    if (!m.captured(1).isEmpty()) {
        PIniFile ini(veskIniPath());
        QString prefix;
        if (ini.isLoaded()) {
            ini.setGroup(QStringLiteral("XML-Dateien"));
            prefix = XmlFileNaming::cleanPrefix(ini.readEntry(QStringLiteral("Prefix"), QString()));
        }
        // Without a configured prefix an id that carries one is refused, as there is nothing to
        // compare it with.
        if (prefix.isEmpty() || m.captured(1) != prefix)
            return QString();
    }
    // The way through a number drops leading zeros, so the result matches a number written without
    // them.
    return QString::number(m.captured(2).toLongLong());
}

// Taking invoices off the list means deleting their response files from the folder. The first pass
// collects the marked invoice rows, the second, after the question, deletes the files named in all
// their child rows.
void PInvoiceResponse_Window::deleteXMLfile()
{
    QList<QTreeWidgetItem *> rows;
    QTreeWidgetItemIterator it(m_tree, QTreeWidgetItemIterator::Selected);
    for (; *it; ++it) {
        QTreeWidgetItem *row = *it;
        // Marked response rows are passed over, and child(0) below needs at least one child.
        if (!row->text(0).contains(QLatin1String("Rechnung Nr")) || row->childCount() == 0)
            continue;
        // The first child stands for the row: if its file is missing, the invoice is not offered
        // for removal.
        const QString name = responseFileName(row->child(0)->text(1));
        if (!name.isEmpty() && QFileInfo::exists(m_folder + QLatin1Char('/') + name + QStringLiteral(".xml")))
            rows << row;
    }
    if (rows.isEmpty())
        return;
    const QString text = rows.size() == 1
        ? QStringLiteral("Wollen Sie alle Antworten der XML-Datei der\n") + rows.first()->text(0)
              + QStringLiteral("\nvon der Liste entfernen?")
        : QStringLiteral("Wollen Sie alle Antworten der markierten XML-Rechnungsdateien von der Liste entfernen?");
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Von Liste entfernen"), text, QMessageBox::NoButton, this);
    QAbstractButton *yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("Nein, abbrechen"), QMessageBox::NoRole);
    box.exec();
    // Compared with "Ja" rather than with "Nein", so closing the box in another way also deletes
    // nothing.
    if (box.clickedButton() != yes)
        return;
    for (QTreeWidgetItem *row : rows) {
        for (int i = 0; i < row->childCount(); ++i) {
            const QString column1 = row->child(i)->text(1);
            // Child rows that name no file carry nothing to delete.
            if (!column1.contains(QLatin1String(", Dateiname:")))
                continue;
            const QString name = responseFileName(column1) + QStringLiteral(".xml");
            const QString file = m_folder + QLatin1Char('/') + name;
            if (!QFileInfo::exists(file))
                continue;
            // A failed removal goes to the debug output and does not stop the others.
            if (QFile::remove(file))
                qDebug() << "File deleted: " + name;
            else
                qDebug() << "File NOT deleted: " + name;
        }
    }
    // Read from the folder again instead of taking rows out of the tree, so a file that could not
    // be deleted appears again.
    loadFolder(m_folder);
}

void PInvoiceResponse_Window::showDocXSD()
{
    Platform::Desktop::instance().openDocument(programFolder() + QStringLiteral("mdinvoiceresponse_xml4.00_v1.1_d.pdf"));
}

// Shows the error codes in a window of its own, read from a Latin-1 text file with tab-separated
// columns. If the file cannot be opened or has fewer than two lines, no window appears.
void PInvoiceResponse_Window::showDocErrorCode()
{
    QFile f(programFolder() + QStringLiteral("medidata/invoice_response_error_code.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QStringList lines = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
    if (lines.size() < 2)
        return;
    auto *box = new PWorkBox(nullptr, "errorCodeWindow");
    // The window has no parent, so closing it is what frees it along with the widgets inside.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowIcon(windowIcon());
    box->setCaption(QStringLiteral("Fehlercode für Antwortdateien"));
    box->setHoldsNoRecords();
    box->setMargin(5);
    WindowGrey::paint(box);
    auto *search = new QWidget(box);
    WindowGrey::paint(search);
    auto *sh = new QHBoxLayout(search);
    sh->setContentsMargins(5, 5, 5, 5);
    sh->setSpacing(5);
    box->boxLayout()->addWidget(search);
    auto *label = new QLabel(QStringLiteral("<nobr><b><font color=#500000>Code suchen:&nbsp;</font></b>"), search);
    // Measured from the plain wording, since the label's own text contains markup that would be
    // counted as characters.
    label->setFixedWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("Code suchen: ")) + 18);
    sh->addWidget(label);
    auto *tree = new PDataTree(box, "errorCodes");
    tree->setCaption(QStringLiteral("Fehler Code für Antwortdateien"));
    tree->setColumnTitles({QStringLiteral("Code   "), QStringLiteral("Text                          ")});
    tree->setColumnAlignments({2, 1});
    tree->setFont(listFont());
    tree->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    tree->setSearchEdit(search, 0, false, false);
    tree->setButtonBreakText(search, {1});
    if (PButtonSunken *adjust = tree->setButtonAdjustCols(search)) {
        adjust->setCheckable(true);
        adjust->setChecked(true);
    }
    box->boxLayout()->addWidget(tree, 1);
    tree->setColumnWidth(1, 300);
    tree->breakText(1, true);
    auto *buttons = new QWidget(box);
    WindowGrey::paint(buttons);
    auto *bh = new QHBoxLayout(buttons);
    bh->setContentsMargins(5, 5, 5, 5);
    bh->setSpacing(5);
    box->boxLayout()->addWidget(buttons);
    auto *close = new PButton(QStringLiteral("Schliessen"), buttons);
    close->setMinimumWidth(200);
    bh->addWidget(close);
    connect(close, &QPushButton::clicked, box, &QWidget::close);
    auto *pdf = new PButton(QStringLiteral("-> PDF"), buttons);
    pdf->setFixedWidth(pdf->fontMetrics().horizontalAdvance(QStringLiteral("-> PDF")) + 10);
    bh->addWidget(pdf);
    connect(pdf, &QPushButton::clicked, tree, &PDataTree::generatePDF);
    QList<QStringList> rows;
    // Starts at 1 to leave out the first line. Empty fields are skipped, so "101", two tabs and
    // "Text" still give two columns; lines with fewer than two fields are dropped and fields
    // behind the second are ignored.
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        if (fields.size() >= 2)
            rows << QStringList{fields[0], fields[1]};
    }
    tree->loadDataQuick(rows, 2);
    box->resize(400, 600);
    box->setMinimumWidth(400);
    // Half of the 400 by 600 size set above, which puts the middle of the window on the middle of
    // the screen.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        box->move(screen->availableGeometry().center() - QPoint(200, 300));
    box->show();
    tree->setAutoAdjustCols(true);
    tree->adjustAllColumnWidths();
}

void PInvoiceResponse_Window::downloadXmlResponseFiles()
{
    downloadResponses(QStringLiteral("Nein"));
}

void PInvoiceResponse_Window::downloadXmlResponseFiles_deleteFromServer()
{
    downloadResponses(QStringLiteral("Ja"));
}

// Starts the client and opens its progress window. deleteFlag, "Ja" or "Nein", goes to the client
// as its last argument and is the sole difference between the two download buttons.
void PInvoiceResponse_Window::downloadResponses(const QString &deleteFlag)
{
    // One download at a time: process, parser, output buffer and progress pointers exist once per
    // window.
    if (isDownloading())
        return;
    const QString p = programFolder();
    // The list names outer folders before inner ones, and all must be there before the client gets
    // its temp and log paths.
    for (const char *sub : {"medidata", "medidata/XMLresponses", "medidata/XMLresponses/received",
                            "medidata/log_R", "medidata/temp_R"})
        Platform::makeOwnerOnlyPath(p + QLatin1String(sub));
    QString sender, timeOut;
    {
        PIniFile ini(p + QStringLiteral("vesk.ini"));
        ini.setGroup(QStringLiteral("XML-Dateien"));
        sender = ini.readEntry(QStringLiteral("EAN_Sender"), QString());
        timeOut = ini.readEntry(QStringLiteral("TimeOut"), QStringLiteral("60"));
    }
    const QStringList args{p,
                           p + QStringLiteral("medidata/temp_R"),
                           p + QStringLiteral("medidata/log_R/"),
                           p + QStringLiteral("medidata/"),
                           QStringLiteral("https://mediport1.medidata.ch/"),
                           QStringLiteral("https://mediport2.medidata.ch/"),
                           timeOut,
                           QStringLiteral("getInvoiceResponses"),
                           sender,
                           ReminderXml::invoiceNamespace() + QStringLiteral(" MDInvoiceResponse_400.xsd"),
                           deleteFlag};
    auto *process = new QProcess(this);
    Platform::ExternalProgram::prepare(*process, Platform::ExternalProgram::MediPortResponses,
                                       p + QStringLiteral("medidata\\mediPortAppl_R.exe"), args,
                                       p + QStringLiteral("medidata"), true);
    // Parser and output buffer start afresh, so an unfinished record or old counters of an earlier
    // download cannot run into this one.
    m_parser = ResponseDownloadParser();
    m_output.clear();
    // Marks the download as running before the start. The mark must be taken back on both ways
    // out, after a failed start below and in medidataRespPrgEnd.
    m_running += QStringLiteral("getInvoiceResponses");
    m_process = process;
    process->start();
    // Blocks for up to five seconds. After a failed start mark and process are cleared before the
    // message box opens, so the next click can try again.
    if (!process->waitForStarted(5000)) {
        m_running.remove(QStringLiteral("getInvoiceResponses"));
        process->deleteLater();
        m_process = nullptr;
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Vesk-MediPort-Programm:"),
                        QStringLiteral("Das Programm konnte nicht ausgeführt werden."), QMessageBox::NoButton);
        box.addButton(QStringLiteral("Okay"), QMessageBox::AcceptRole);
        box.exec();
        return;
    }
    // Connected after a successful start, so a failed one is dealt with entirely above and never
    // reaches medidataRespPrgEnd.
    connect(process, &QProcess::readyReadStandardOutput, this, &PInvoiceResponse_Window::medidataRespPrgOutput);
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &PInvoiceResponse_Window::medidataRespPrgEnd);

    // The flags leave out the close button, and forbidClose holds until medidataRespPrgEnd allows
    // closing, so the cancel button stays in view while the client runs.
    auto *window = new PWorkBox(nullptr, "", Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint
                                                 | Qt::CustomizeWindowHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setCaption(QStringLiteral("Holen der Antworten von MediData"));
    window->setEmitClosed(true);
    window->forbidClose();
    auto *view = new QTextEdit(window);
    view->setReadOnly(true);
    window->boxLayout()->addWidget(view, 1);
    auto *bars = new PProgressBars(window);
    window->boxLayout()->addWidget(bars);
    // Takes off the button's preset action, since here it has to kill the process instead.
    bars->disconnectCancel();
    bars->totalBar->setMaximum(1000);
    bars->totalBar->setValue(0);
    bars->fileBar->hide();
    bars->setLabels(QString(), QString());
    QPalette pal = bars->lcd->palette();
    pal.setColor(QPalette::WindowText, QColor(40, 80, 40));
    pal.setColor(QPalette::Window, QColor(210, 230, 210));
    bars->lcd->setPalette(pal);
    bars->lcd->setAutoFillBackground(true);
    bars->lcd->setSegmentStyle(QLCDNumber::Filled);
    bars->lcd->setDigitCount(5);
    bars->lcd->display(QStringLiteral("00/00"));
    // Killing also makes the process report finished, so a cancelled download goes through
    // medidataRespPrgEnd like a completed one.
    connect(bars->cancelButton, &QPushButton::clicked, process, &QProcess::kill);
    view->append(QStringLiteral("<b>Die Verbindung zum Medidata-Server wird aufgebaut ...<br><br>... bitte warten ...</b><br>"));
    window->resize(370, 400);
    // Half of the 370 by 400 size, to centre the window.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - QPoint(185, 200));
    window->show();
    m_progressWindow = window;
    m_view = view;
    m_bars = bars;
}

// Appends the client's raw output under a line with date and time. When the log cannot be opened
// the text is left out without a message, and the download goes on.
void PInvoiceResponse_Window::appendLog(const QString &text)
{
    QFile log(programFolder() + QStringLiteral("medidata/XMLresponses/vesk_getResponses.log"));
    if (!Platform::openOwnerOnly(log, QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QString entry = QStringLiteral("--------------")
                          + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MMM-dd-hh:mm:ss.zzz"))
                          + QStringLiteral("--------------\n") + text;
    log.write(entry.toUtf8());
}

void PInvoiceResponse_Window::medidataRespPrgOutput()
{
    if (!isDownloading() || !m_process)
        return;
    handleText(m_output.decode(m_process->readAllStandardOutput()));
}

// The text is logged as received, before it is cut into records, so the log also shows what the
// parser does not use. An incomplete record waits in m_output for the next piece.
void PInvoiceResponse_Window::handleText(const QString &text)
{
    if (text.isEmpty())
        return;
    appendLog(text);
    handleRecords(m_output.feed(text));
}

// Called for complete records and, at the end, for an unclosed last one. View and bars are tested
// because the progress window can be gone by then.
void PInvoiceResponse_Window::handleRecords(const QStringList &records)
{
    if (records.isEmpty())
        return;
    const ResponseDownloadParser::Outcome outcome = m_parser.handle(records);
    for (const QString &m : outcome.messages) {
        if (m_view)
            m_view->append(m);
    }
    if (m_bars) {
        // The maximum is set before the value, because QProgressBar ignores a value outside its
        // range. In the same way the digit count is set before the text that needs the room.
        m_bars->totalBar->setMaximum(m_parser.totalSteps());
        m_bars->totalBar->setValue(m_parser.progress());
        m_bars->lcd->setDigitCount(m_parser.lcdDigits());
        m_bars->lcd->display(m_parser.lcdText());
    }
    if (outcome.terminate)
        terminateClient();
}

// Asks the client to end; the cleaning up is left to medidataRespPrgEnd, which runs when the
// process has finished.
void PInvoiceResponse_Window::terminateClient()
{
    MediData::terminateThenKill(m_process, this);
}

// Runs after a normal end, a requested one and a cancelled one. The remaining output is handled
// first, while parser, window and process are still in place; after that the window is released,
// the mark removed and the process given up.
void PInvoiceResponse_Window::medidataRespPrgEnd()
{
    if (isDownloading()) {
        // Output that came in after the last read signal would be lost with the process.
        if (m_process)
            handleText(m_output.decode(m_process->readAllStandardOutput()));
        // A last record without a closing separator.
        const QString rest = m_output.takeRest();
        if (!rest.trimmed().isEmpty())
            handleRecords({rest});
        qDebug() << "Vesk-Medidata-Programm für getInvoiceResponses beendet.";
        if (m_progressWindow) {
            m_progressWindow->allowClose();
            m_progressWindow->setInWorkspace();
        }
        if (m_bars) {
            // The same button now closes the window. Its earlier connection to kill() ends when
            // the process object is deleted.
            connect(m_bars->cancelButton, &QPushButton::clicked, m_progressWindow.data(), &QWidget::close);
            m_bars->cancelButton->setText(QStringLiteral("Schliessen"));
        }
        m_running.remove(QStringLiteral("getInvoiceResponses"));
    }
    if (m_process) {
        // This slot is called by the process's own signal, so the object may not be deleted until
        // control is back in the event loop.
        m_process->deleteLater();
        m_process = nullptr;
    }
    // Also done after a cancelled run, so files that had already arrived are listed.
    loadFolder(programFolder() + QStringLiteral("medidata/XMLresponses/received"));
}

// Column widths are adjusted again whenever the window is shown, after the base class has handled
// the event.
void PInvoiceResponse_Window::showEvent(QShowEvent *event)
{
    PWorkBox::showEvent(event);
    m_tree->adjustAllColumnWidths();
}

#include "moc_pinvoiceresponsewindow.cpp"
