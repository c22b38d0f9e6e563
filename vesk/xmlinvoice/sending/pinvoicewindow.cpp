/*
 * Shows two lists of invoice XML files, those waiting to be sent and those already sent, and lets
 * the user check, remove, archive and remind them. A folder's files are read into entries, whose
 * text blocks load a tree; later actions get from a row back to its file through the name kept in
 * the row's first child. Creating and sending invoices is merely signalled, while a reminder is
 * built here from the file and the database. Menu slots act on the row remembered when the menu
 * was built, so code that deletes rows must clear it. Some steps handle events, during which rows
 * or the window may vanish.
 */
#include "pinvoicewindow.h"

#include "atomicwriter.h"
#include "comobject.h"
#include "desktop.h"
#include "fileidentity.h"
#include "files.h"
#include "invoicecount.h"
#include "listfont.h"
#include "medidatasend.h"
#include "messagewindow.h"
#include "openfailure.h"
#include "ownerfiles.h"
#include "pbutton.h"
#include "pdatatree.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "psqlitedatabase.h"
#include "programfolder.h"
#include "progressbar.h"
#include "pxmlrequesthandler.h"
#include "reminderxml.h"
#include "schemastatechecker.h"
#include "sendjournal.h"
#include "sentrecord.h"
#include "textimport.h"
#include "windowgrey.h"
#include "xmlschemavalidation.h"
#include "xmlviewerlibrary.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QSplitter>
#include <QStyle>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QIcon tickIcon()
{
    return QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton);
}

// The counterpart of the tick, for a file that fails its schema. The circle is 10 pixels wide and
// inset by 2 in the 14 by 14 pixmap, which leaves its smoothed edge room on every side.
QIcon redDotIcon()
{
    QPixmap pm(14, 14);
    // A new pixmap has undefined content, so it is cleared before the circle is drawn; otherwise
    // the corners could show garbage.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(220, 0, 0));
    p.setPen(Qt::NoPen);
    p.drawEllipse(2, 2, 10, 10);
    return QIcon(pm);
}

QIcon folderIcon()
{
    return QApplication::style()->standardIcon(QStyle::SP_DirIcon);
}

QIcon sendIcon()
{
    return QApplication::style()->standardIcon(QStyle::SP_ArrowRight);
}

QIcon createIcon()
{
    return QApplication::style()->standardIcon(QStyle::SP_FileIcon);
}

QIcon trashIcon()
{
    return QApplication::style()->standardIcon(QStyle::SP_TrashIcon);
}

// Lets callers append a file name directly, however the folder was given: "a/b" and "a/b/" both
// become "a/b/". Used again on its own result it changes nothing.
QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Invoice rows in tree order (top-level rows only can be invoice rows).
QList<QTreeWidgetItem *> topRows(const PDataTree *list)
{
    // The pointers are copied out first, so a caller may delete rows while walking the result, as
    // refreshList does. Walking the live tree by index would skip the row after each deleted one.
    QList<QTreeWidgetItem *> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i);
    return rows;
}

// Compares the absolute paths as text, which evens out a trailing slash and a relative spelling.
// Symbolic links are not resolved, and the folders need not exist.
bool sameFolder(const QString &a, const QString &b)
{
    return QDir(a).absolutePath() == QDir(b).absolutePath();
}

} // namespace

// Builds the window for one of two modes: trust center mode adds its manual and a second row of
// folder buttons, the other mode has buttons for sending the marked files and for the archive. The
// order matters towards the end: the lists must exist before their signals are connected, and both
// folders must be settled before they are loaded, because loadFolder picks the list by comparing
// folders.
PInvoice_Window::PInvoice_Window(QWidget *parent, bool trustCenterMode, const QString &createdFolder,
                                 const QString &transmittedFolder)
    : PWorkBox(parent, "childInvoiceWspace"),
      m_trustCenterMode(trustCenterMode),
      m_createdFolder(createdFolder),
      m_transmittedFolder(transmittedFolder)
{
    setFrameStyle(QFrame::Box | QFrame::Raised);
    setMargin(0);
    // The style's icons, looked up once for all buttons that show them.
    const QIcon sendPicture = sendIcon();
    const QIcon folderPicture = folderIcon();
    const QIcon tickPicture = tickIcon();
    setWindowIcon(sendPicture);
    setCaption(trustCenterMode ? QStringLiteral(" Rechnungen ans Trustcenter versenden")
                               : QStringLiteral(" Rechnungen an MediData versenden"));
    WindowGrey::paint(this);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    boxLayout()->addWidget(m_splitter, 1);
    // The list parameter is a reference to the member pointer, so the call itself sets
    // m_createdList or m_sentList. The list is created before the heading's buttons because the
    // PDF button is connected to it directly; the other two buttons go to slots of the window
    // chosen by sent.
    auto makePane = [this, &folderPicture, &tickPicture](const QString &title, PDataTree *&list,
                                                         bool sent) {
        auto *pane = new QWidget(m_splitter);
        auto *v = new QVBoxLayout(pane);
        v->setSpacing(0);
        v->setContentsMargins(0, 0, 0, 0);
        auto *heading = new QWidget(pane);
        heading->setFixedHeight(40);
        WindowGrey::paint(heading);
        auto *h = new QHBoxLayout(heading);
        h->setSpacing(4);
        h->setContentsMargins(4, 4, 4, 4);
        v->addWidget(heading);
        list = new PDataTree(pane, sent ? "sentList" : "createdList");
        v->addWidget(list, 1);
        auto *space = new QLabel(heading);
        space->setFixedWidth(10);
        h->addWidget(space);
        auto *label = new QLabel(title, heading);
        label->setTextFormat(Qt::RichText);
        h->addWidget(label);
        auto *folderButton = new PButton(folderPicture, QString(), heading);
        folderButton->setFixedSize(30, 26);
        h->addWidget(folderButton);
        auto *tick = new PButton(tickPicture, QString(), heading);
        tick->setFixedSize(30, 26);
        h->addWidget(tick);
        auto *pdf = new PButton(QStringLiteral("--> PDF"), heading);
        pdf->setFixedSize(pdf->fontMetrics().horizontalAdvance(QStringLiteral("-> PDF")) + 10, 26);
        h->addWidget(pdf);
        h->addStretch(1);
        connect(pdf, &QPushButton::clicked, list, &PDataTree::generatePDF);
        if (sent) {
            connect(folderButton, &QPushButton::clicked, this, &PInvoice_Window::showDirectorySent);
            connect(tick, &QPushButton::clicked, this, &PInvoice_Window::validateSentXML);
        } else {
            connect(folderButton, &QPushButton::clicked, this, &PInvoice_Window::showDirectory);
            connect(tick, &QPushButton::clicked, this, &PInvoice_Window::validateCreatedXML);
        }
        // The break button works on column 1, the same column that adjustColumns breaks for
        // measuring.
        list->setButtonBreakText(heading, {1});
        list->setButtonAdjustCols(heading);
    };
    makePane(QStringLiteral("<b><nobr><font color=#500000 size=+2>XML-Dateien zum Versand</b>"), m_createdList, false);
    makePane(QStringLiteral("<b><nobr><font color=#500000 size=+2>Versandte XML-Dateien</b>"), m_sentList, true);

    auto *buttonArea = new QWidget(this);
    WindowGrey::paint(buttonArea);
    // In trust center mode two rows of 36 pixels have to fit into the 76; otherwise the single row
    // takes the whole 40.
    buttonArea->setFixedHeight(trustCenterMode ? 76 : 40);
    boxLayout()->addWidget(buttonArea);
    auto *area = new QVBoxLayout(buttonArea);
    area->setSpacing(0);
    area->setContentsMargins(0, 0, 0, 0);
    auto *row1 = new QWidget(buttonArea);
    row1->setFixedHeight(trustCenterMode ? 36 : 40);
    area->addWidget(row1);
    auto *r1 = new QHBoxLayout(row1);
    r1->setSpacing(trustCenterMode ? 4 : 5);
    const int m1 = trustCenterMode ? 2 : 4;
    r1->setContentsMargins(m1, m1, m1, m1);
    const QFontMetrics fm(row1->font());
    // The sign of fixedExtra chooses the layout. Zero or more fixes the width at the measured text
    // plus that many pixels, so "Aktualisieren" with 10 is its text width plus 10. A negative
    // value makes the text width a minimum and lets the button expand if grow is set. The measured
    // text is separate from the shown one, so extra blanks in it can reserve room. The button is
    // returned so that the caller can connect it.
    auto add = [&](const QIcon &icon, const QString &text, const QString &measure, bool grow, int fixedExtra) {
        auto *b = new PButton(icon, text, row1);
        const int w = fm.horizontalAdvance(measure);
        if (fixedExtra >= 0) {
            b->setFixedWidth(w + fixedExtra);
        } else {
            b->setMinimumWidth(w);
            b->setSizePolicy(grow ? QSizePolicy::Expanding : QSizePolicy::Preferred, b->sizePolicy().verticalPolicy());
        }
        r1->addWidget(b);
        m_firstRow << b;
        return b;
    };
    const QString createText = QStringLiteral("Rechnungen als XML-Dateien für den Versand erstellen");
    connect(add(createIcon(), createText, QLatin1Char(' ') + createText + QLatin1Char(' '), true, -1),
            &QPushButton::clicked, this, &PInvoice_Window::signalCreateXML);
    connect(add(sendPicture, QStringLiteral(" Alle versenden "),
                QStringLiteral("  Alle versenden "), true, -1),
            &QPushButton::clicked, this, &PInvoice_Window::signalTransfer);
    if (!trustCenterMode) {
        connect(add(sendPicture, QStringLiteral(" Markierte versenden "),
                    QStringLiteral("  Markierte versenden "), true, -1),
                &QPushButton::clicked, this, &PInvoice_Window::sendSignalTransferList);
        connect(add(folderPicture, QStringLiteral(" Archiv"), QStringLiteral(" Archiv"), false, 30),
                &QPushButton::clicked, this, &PInvoice_Window::showDirectoryArchive);
    }
    connect(add(QIcon(), QStringLiteral("XSD-Handbuch"), QStringLiteral("XSD-Handbuch"), false, 10),
            &QPushButton::clicked, this, &PInvoice_Window::showDocXMLinvoice);
    if (trustCenterMode)
        connect(add(QIcon(), QStringLiteral("TrustX-Handbuch"), QStringLiteral("TrustX-Handbuch"), false, 10),
                &QPushButton::clicked, this, &PInvoice_Window::showDocTrustX);
    connect(add(QIcon(), QStringLiteral("Aktualisieren"), QStringLiteral("Aktualisieren"), false, 10),
            &QPushButton::clicked, this, &PInvoice_Window::fillDataAfterProof);
    // This button has no text, so the measured minimum is 0; its real width is fixed right
    // afterwards.
    PButton *bin = add(trashIcon(), QString(), QString(), false, -1);
    bin->setFixedWidth(32);
    bin->setToolTip(QStringLiteral("Markierte XML-Dateien löschen"));
    connect(bin, &QPushButton::clicked, this, &PInvoice_Window::deleteXMLfile);

    if (trustCenterMode) {
        auto *row2 = new QWidget(buttonArea);
        row2->setFixedHeight(36);
        area->addWidget(row2);
        auto *r2 = new QHBoxLayout(row2);
        r2->setSpacing(4);
        r2->setContentsMargins(2, 2, 2, 2);
        // Pairs each label with its slot as a member function pointer, so that another folder
        // button takes one more line here and nothing in the loop.
        const struct {
            const char *text;
            void (PInvoice_Window::*slot)();
        } folders[] = {
            {" Input-Ordner TrustX", &PInvoice_Window::showDirectoryInputTrustX},
            {" Valid-Ordner TrustX", &PInvoice_Window::showDirectoryValidTrustX},
            {" Output-Ordner TrustX", &PInvoice_Window::showDirectoryOutputTrustX},
            {" Archive-Ordner TrustX", &PInvoice_Window::showDirectoryArchiveTrustX},
            {" Error-Ordner TrustX", &PInvoice_Window::showDirectoryErrorTrustX},
            {" Log-Ordner TrustX", &PInvoice_Window::showDirectoryLogTrustX},
        };
        for (const auto &f : folders) {
            const QString text = QString::fromUtf8(f.text);
            auto *b = new PButton(folderPicture, text, row2);
            b->setMinimumWidth(b->fontMetrics().horizontalAdvance(text) + 30);
            r2->addWidget(b);
            m_trustXRow << b;
            connect(b, &QPushButton::clicked, this, f.slot);
        }
    }

    const QStringList leftTitles{QStringLiteral("Rechnungen zum Versand "), QStringLiteral("Daten    "), QStringLiteral("Schema")};
    const QStringList rightTitles{QStringLiteral("Versandte Rechnungen   "), QStringLiteral("Daten    "), QStringLiteral("Schema")};
    for (PDataTree *list : {m_createdList, m_sentList}) {
        list->setColumnTitles(list == m_createdList ? leftTitles : rightTitles);
        list->setColumnAlignments({1, 1, 1});
        list->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        list->setFont(listFont());
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    // Lets eventFilter see the Delete key pressed in this list. The sent list gets no such filter,
    // so the key removes nothing there.
    m_createdList->installEventFilter(this);
    connect(m_createdList, &PDataTree::contextMenuRequested, this, &PInvoice_Window::listviewPopup);
    connect(m_sentList, &PDataTree::contextMenuRequested, this, &PInvoice_Window::listviewSentPopup);

    // An empty folder argument selects the default below the program folder. This has to happen
    // before loading, since loadFolder compares with m_createdFolder.
    if (m_createdFolder.isEmpty())
        m_createdFolder = programFolder() + QStringLiteral("medidata/XMLinvoices/created");
    if (m_transmittedFolder.isEmpty())
        m_transmittedFolder = programFolder() + QStringLiteral("medidata/XMLinvoices/transmitted");
    loadFolder(m_createdFolder);
    loadFolder(m_transmittedFolder);
}

// The title alone is not enough: the file name is read from the first child, so a row without
// children cannot be traced back to a file. Null gives false, which lets callers pass a remembered
// row that has been cleared meanwhile.
bool PInvoice_Window::isInvoiceRow(const QTreeWidgetItem *row)
{
    return row && row->text(0).contains(QLatin1String("Rechnung Nr")) && row->childCount() > 0;
}

// Takes what follows the marker ", Name: " in column 1 of the first child. The marker is 8
// characters long: in "x, Name: inv_12" it stands at 1, so the name starts at 9 and is "inv_12".
// The result has neither folder nor ".xml", which callers add. It is empty if the row is no
// invoice row or the marker is missing.
QString PInvoice_Window::baseNameOfRow(const QTreeWidgetItem *row)
{
    if (!isInvoiceRow(row))
        return QString();
    const QString text = row->child(0)->text(1);
    const int at = text.indexOf(QLatin1String(", Name: "));
    return at < 0 ? QString() : text.mid(at + 8);
}

// Replaces the last folder of the path: "/m/transmitted/a.xml" becomes "/m/archive/a.xml". The
// folder's name must be exactly "transmitted"; any other gives an empty string, which
// putXMLfileToArchive reports as a failure for that file.
QString PInvoice_Window::archivePathFor(const QString &sentFile)
{
    const QFileInfo info(sentFile);
    const QFileInfo folder(info.absolutePath());
    if (folder.fileName() != QLatin1String("transmitted"))
        return QString();
    return folder.path() + QStringLiteral("/archive/") + info.fileName();
}

QString PInvoice_Window::trustXDownloadAddress()
{
    return QStringLiteral("https://www.trustx.ch/");
}

// Static and so shared by all windows. It bounds the sum of the file sizes in one fill of one
// list, not the single file. The message in fillList divides it down to whole megabytes, so 32 *
// 1024 * 1024 is shown as 32.
qint64 PInvoice_Window::s_listByteLimit = 32 * 1024 * 1024;

// Takes effect at the next fill; rows already loaded stay as they are.
void PInvoice_Window::setListByteLimit(qint64 bytes)
{
    s_listByteLimit = bytes;
}

// Anything that is not the created folder goes to the sent list; the folder is not compared with
// m_transmittedFolder. Files of other types may be among the names, because fillList keeps just
// those ending in ".xml".
void PInvoice_Window::loadFolder(const QString &folder)
{
    const QStringList files = listFiles(folder, QString());
    fillList(sameFolder(folder, m_createdFolder) ? m_createdList : m_sentList, files);
}

// Replaces all rows of one list. The files are read newest first, the entries are then sorted by
// their own order and joined into one text, from which the tree is loaded in one go; files not
// read follow at the end. Every row pointer into this list is invalid afterwards. With no paths
// the list is cleared and the schema check is skipped.
void PInvoice_Window::fillList(PDataTree *list, const QStringList &paths)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The remembered row is about to be deleted with the others. It is dropped before clear(), so
    // that no menu slot can follow a dangling pointer, not even from the events handled while
    // reading.
    if (list == m_createdList)
        m_popupRow = nullptr;
    else
        m_sentPopupRow = nullptr;
    list->clear();
    m_refreshOnActivate = false;
    PXmlRequestHandler handler;
    QList<RequestListEntry> entries;
    // Each file is within the limits of one document, but a folder of many large ones (the
    // files of others come to "received") would fill the memory with rows: together the files of
    // a list are read up to a limit, the rest listed by name. A long read shows its progress and
    // can be stopped; what was not read yet is listed the same way.
    qint64 readBytes = 0;
    bool stopped = false;
    QPointer<progressBar> progress;
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    QStringList unread;
    // The newest files first: they are the ones still to be sent or reminded; what the limit
    // leaves out is the oldest. Each file is looked at once, for its time and its size.
    struct Listed {
        QString path;
        FileIdentity file;
    };
    QVector<Listed> files;
    for (const QString &raw : paths) {
        const QString path = raw.trimmed();
        if (path.endsWith(QLatin1String(".xml")))
            files.append({path, FileIdentity::of(path)});
    }
    // The sort is stable, so files with the same modification time keep the order in which they
    // were passed in.
    std::stable_sort(files.begin(), files.end(), [](const Listed &a, const Listed &b) {
        return a.file.modifiedMs() > b.file.modifiedMs();
    });
    for (int i = 0; i < files.size(); ++i) {
        const QString &path = files.at(i).path;
        const qint64 size = files.at(i).file.sizeOrZero();
        // Tested anew for every file, so this is no cut at one point: with a limit of 32 MB and 30
        // read, a file of 5 MB is listed by name, while an older one of 1 MB after it is still
        // read. A file larger than the whole limit is never read. Once stopped is set, all further
        // files go to the unread ones.
        if (stopped || readBytes + size > s_listByteLimit) {
            unread << path;
            continue;
        }
        readBytes += size;
        RequestListEntry entry;
        if (readRequestFile(path, handler, entry))
            entries << entry;
        // Events are handled about every 300 ms and between files. A quick fill therefore shows no
        // progress window at all, and a click on cancel takes effect after the file being read.
        if (sinceEvents.elapsed() >= 300) {
            if (!progress) {
                progress = new progressBar(this);
                // Set before the window is shown: the events handled below must not let the user
                // work in the list while it is being rebuilt.
                progress->setWindowModality(Qt::ApplicationModal);
                progress->hideIcon();
                progress->setTotalSteps(int(files.size()));
                progress->setText(QStringLiteral("Die XML-Dateien werden gelesen ..."));
                connect(progress.data(), &progressBar::clickedCancel, this,
                        [&stopped] { stopped = true; });
                progress->show();
            }
            progress->setProgress(i + 1);
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            sinceEvents.restart();
        }
    }
    // Still null after a quick fill, and deleting null does nothing. Otherwise it has to go before
    // this function returns, because its cancel connection writes to the local variable stopped.
    delete progress;
    // Reading went by age so that the limit favours new files; what is shown follows the entries'
    // own order.
    std::stable_sort(entries.begin(), entries.end());
    QString text;
    for (const RequestListEntry &e : entries)
        text += e.block();
    for (const QString &path : qAsConst(unread))
        text += unreadFileBlock(path,
                                stopped ? QStringLiteral("Das Lesen wurde abgebrochen.")
                                        : QStringLiteral("Die Dateien dieser Liste sind zusammen "
                                                         "grösser als %1 MB; die weiteren werden "
                                                         "nicht gelesen.")
                                              .arg(s_listByteLimit / (1024 * 1024)));
    list->loadData(text, 0, 0, 0, false, 1);
    // The first path stands for all of them: the paths of one call are expected to come from one
    // folder, because showSchemaState looks for every row's file in it.
    if (!paths.isEmpty()) {
        const QString dir = QFileInfo(paths.first().trimmed()).absolutePath();
        showSchemaState(list, withSlash(sameFolder(dir, m_createdFolder) ? m_createdFolder : m_transmittedFolder));
    }
    // Only this list's rows changed: the other list keeps the widths fitted to its own rows.
    adjustColumns({list});
    QApplication::restoreOverrideCursor();
}

// Measures the widths while the text of column 1 is broken, then takes the break back in the lists
// whose break button is off. The widths thus fit the broken text in either state of the button.
// Measuring before breaking would let one long line in column 1 set the width.
void PInvoice_Window::adjustColumns(const QList<PDataTree *> &lists)
{
    for (PDataTree *l : lists)
        l->breakText(1, true);
    for (PDataTree *l : lists)
        l->adjustAllColumnWidths();
    for (PDataTree *l : lists) {
        if (!l->isBreakButtonOn())
            l->breakText(1, false);
    }
}

// Puts a tick or a red dot into column 2 of the invoice rows and keeps the same result as a bool
// under Qt::UserRole, for code that needs the state and not the picture. The folder must end in a
// slash, since the file name is appended directly. Rows without a file get neither icon nor value.
void PInvoice_Window::showSchemaState(PDataTree *list, const QString &folder)
{
    const QString requestSchema = programFolder() + ReminderXml::requestSchemaName();
    const QString reminderSchema = programFolder() + ReminderXml::reminderSchemaName();
    // First against the schema the file names, then against the program folder's; each schema
    // is read once for the whole list.
    SchemaStateChecker checker;
    const QIcon tick = tickIcon();
    const QIcon redDot = redDotIcon();
    for (QTreeWidgetItem *row : topRows(list)) {
        if (!isInvoiceRow(row))
            continue;
        const QString file = folder + baseNameOfRow(row) + QStringLiteral(".xml");
        if (!QFileInfo::exists(file))
            continue;
        bool valid = checker.isValidAgainstOwnSchema(file);
        if (!valid) {
            // The path in lower case decides: with "remind" in it, as in "Remind_12.xml", the file
            // is checked as a reminder, otherwise as a request.
            const QString schema = file.toLower().contains(QLatin1String("remind")) ? reminderSchema : requestSchema;
            valid = checker.isValid(file, ReminderXml::invoiceNamespace(), schema);
        }
        row->setIcon(2, valid ? tick : redDot);
        row->setData(2, Qt::UserRole, valid);
    }
}

// Brings one list in line with its folder, without reading files if none was added; left means the
// created list. Rows whose file is gone are deleted, and the list is filled anew if fewer rows
// than files remain. With 5 rows, one file gone and 4 on disk, 4 rows stay and nothing is read;
// with a new file besides, 4 is less than 5 and everything is read. False means that the window
// was destroyed meanwhile, so the caller must not touch any member.
bool PInvoice_Window::refreshList(bool left)
{
    const QPointer<PInvoice_Window> alive(this);
    PDataTree *list = listOf(!left);
    const QString folder = folderOf(!left);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Hidden while rows are deleted and perhaps reloaded, so the states in between are not seen.
    list->viewport()->hide();
    const QStringList paths = listFiles(folder, QStringLiteral(".xml"));
    // The walk goes by the rows' file names, not by the rows: the events handled on the way (the
    // client reporting files as sent reloads the list) may delete every row, so the rows are
    // looked up again only after the last event.
    QStringList names;
    for (QTreeWidgetItem *row : topRows(list)) {
        if (isInvoiceRow(row))
            names << baseNameOfRow(row);
    }
    QSet<QString> gone;
    for (const QString &name : qAsConst(names)) {
        if (!QFileInfo::exists(withSlash(folder) + name + QStringLiteral(".xml")))
            gone.insert(name);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 30);
        // The override cursor belongs to the application and must be restored even now. List and
        // members are gone with the window, so nothing else may be touched.
        if (!alive) {
            QApplication::restoreOverrideCursor();
            return false;
        }
    }
    int count = 0;
    for (QTreeWidgetItem *row : topRows(list)) {
        // These rows fail isInvoiceRow, yet each stands for a file. Left out of the count, they
        // would keep it below the number of files, and every refresh would read the whole folder
        // again.
        if (row->text(0) == kDamagedFileTitle || row->text(0) == kUnreadFileTitle) {
            ++count; // listed, as damaged or not read
            continue;
        }
        if (!isInvoiceRow(row))
            continue;
        if (!gone.contains(baseNameOfRow(row))) {
            ++count;
            continue;
        }
        // Both remembered rows are compared before the deletion, because a menu slot would
        // otherwise use the freed item.
        if (row == m_popupRow)
            m_popupRow = nullptr;
        if (row == m_sentPopupRow)
            m_sentPopupRow = nullptr;
        delete row;
    }
    if (count < paths.size())
        fillList(list, paths);
    list->viewport()->show();
    adjustColumns({list});
    QApplication::restoreOverrideCursor();
    return true;
}

// Reads both folders completely, unlike fillDataAfterProof, which first tries to get by with
// removing rows.
void PInvoice_Window::fillData()
{
    loadFolder(m_createdFolder);
    loadFolder(m_transmittedFolder);
}

// The second list is refreshed just if the first call returned true: after false this object no
// longer exists.
void PInvoice_Window::fillDataAfterProof()
{
    if (refreshList(true))
        refreshList(false);
}

// Stores row and column before building the menu, since the slots behind the entries take no
// arguments and look them up there. The row may be null, for a click beside the rows; then the
// invoice entries are left out and the general ones remain. The menu is returned without being
// shown, and the caller has to dispose of it.
QMenu *PInvoice_Window::buildPopup(bool sent, QTreeWidgetItem *row, int column)
{
    if (sent) {
        m_sentPopupRow = row;
        m_sentPopupColumn = column;
    } else {
        m_popupRow = row;
        m_popupColumn = column;
    }
    auto *menu = new QMenu(this);
    if (isInvoiceRow(row)) {
        // A title containing "mahn" in any case, such as "Mahnung", marks a row that is a reminder
        // already; no further reminder is offered from it.
        if (!row->text(0).toLower().contains(QLatin1String("mahn"))) {
            QMenu *sub = menu->addMenu(QStringLiteral("Mahnung erstellen"));
            if (sent) {
                sub->addAction(QStringLiteral("Erste"), this, &PInvoice_Window::createReminder1transXMLfile);
                sub->addAction(QStringLiteral("Zweite"), this, &PInvoice_Window::createReminder2transXMLfile);
                sub->addAction(QStringLiteral("Dritte"), this, &PInvoice_Window::createReminder3transXMLfile);
            } else {
                sub->addAction(QStringLiteral("Erste"), this, &PInvoice_Window::createReminder1XMLfile);
                sub->addAction(QStringLiteral("Zweite"), this, &PInvoice_Window::createReminder2XMLfile);
                sub->addAction(QStringLiteral("Dritte"), this, &PInvoice_Window::createReminder3XMLfile);
            }
            // The TEST entry is offered just while this setting comes back empty.
            if (getVESK_Type(QStringLiteral("VESK_DEFAULT")).isEmpty()) {
                sub->addSeparator();
                if (sent)
                    sub->addAction(QStringLiteral("TEST"), this, &PInvoice_Window::createReminderTestTransXMLfile);
                else
                    sub->addAction(QStringLiteral("TEST"), this, &PInvoice_Window::createReminderTestXMLfile);
            }
            menu->addSeparator();
        }
        // Unlike the reminder entries, both of these work on the selected rows, through
        // selectedFiles, and not on the row remembered above.
        if (sent)
            menu->addAction(QStringLiteral("Ins Archiv bewegen"), this, &PInvoice_Window::putXMLfileToArchive);
        else
            menu->addAction(QStringLiteral("Von Versandliste entfernen"), this, &PInvoice_Window::deleteXMLfile);
        menu->addSeparator();
    }
    if (sent) {
        menu->addAction(QStringLiteral("Alle Kindpositionen öffnen"), this, &PInvoice_Window::openAllChildrenSent);
        menu->addSeparator();
        menu->addAction(QStringLiteral("Alle Kindpositionen schliessen"), this, &PInvoice_Window::closeAllChildrenSent);
        menu->addSeparator();
        menu->addAction(QStringLiteral("Spaltenbreite der Zelle optimieren"), this, &PInvoice_Window::listviewColsAdjustSent);
    } else {
        menu->addAction(QStringLiteral("Alle Kindpositionen öffnen"), this, &PInvoice_Window::openAllChildren);
        menu->addSeparator();
        menu->addAction(QStringLiteral("Alle Kindpositionen schliessen"), this, &PInvoice_Window::closeAllChildren);
        menu->addSeparator();
        menu->addAction(QStringLiteral("Spaltenbreite der Zelle optimieren"), this, &PInvoice_Window::listviewColsAdjust);
    }
    return menu;
}

// exec handles events until the menu closes, so the list may have changed when it returns; the row
// is not used after it. deleteLater leaves the destruction to the event loop, after any handler
// still at work on the menu.
void PInvoice_Window::listviewPopup(QTreeWidgetItem *row, const QPoint &pos, int column)
{
    QMenu *menu = buildPopup(false, row, column);
    menu->exec(pos);
    menu->deleteLater();
}

void PInvoice_Window::listviewSentPopup(QTreeWidgetItem *row, const QPoint &pos, int column)
{
    QMenu *menu = buildPopup(true, row, column);
    menu->exec(pos);
    menu->deleteLater();
}

// Acts on the whole list; the remembered row is merely the condition that the menu was opened on a
// row that still exists.
void PInvoice_Window::openAll()
{
    if (m_popupRow)
        m_createdList->openAll();
}

void PInvoice_Window::closeAll()
{
    if (m_popupRow)
        m_createdList->closeAll();
}

// Does nothing if the menu was opened beside the rows or the list has been filled again since,
// because the remembered row is then null.
void PInvoice_Window::openAllChildren()
{
    if (!m_popupRow)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_createdList->openAllChildren(m_popupRow);
    QApplication::restoreOverrideCursor();
}

void PInvoice_Window::closeAllChildren()
{
    if (m_popupRow)
        m_createdList->closeAllChildren(m_popupRow);
}

// Fits the column to the one cell that was clicked, not to its longest text: a text 120 pixels
// wide gives a column of 130, and longer cells in other rows are cut off. A null row or a negative
// column is ignored. The row must belong to a tree, as treeWidget() is used unchecked.
void PInvoice_Window::colsAdjust(QTreeWidgetItem *row, int column)
{
    if (!row || column < 0)
        return;
    QTreeWidget *tree = row->treeWidget();
    tree->setColumnWidth(column, tree->fontMetrics().horizontalAdvance(row->text(column)) + 10);
}

void PInvoice_Window::listviewColsAdjust()
{
    colsAdjust(m_popupRow, m_popupColumn);
}

void PInvoice_Window::openAllSent()
{
    if (m_sentPopupRow)
        m_sentList->openAll();
}

void PInvoice_Window::openAllChildrenSent()
{
    if (!m_sentPopupRow)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_sentList->openAllChildren(m_sentPopupRow);
    QApplication::restoreOverrideCursor();
}

void PInvoice_Window::closeAllSent()
{
    if (m_sentPopupRow)
        m_sentList->closeAll();
}

void PInvoice_Window::closeAllChildrenSent()
{
    if (m_sentPopupRow)
        m_sentList->closeAllChildren(m_sentPopupRow);
}

void PInvoice_Window::listviewColsAdjustSent()
{
    colsAdjust(m_sentPopupRow, m_sentPopupColumn);
}

// Opens the validator for the first selected invoice row whose file still exists and then returns,
// so a selection of several rows opens one window. Selected child rows and rows with a missing
// file are passed over; if nothing suitable is left, nothing happens.
void PInvoice_Window::validateSelected(bool sent)
{
    PDataTree *list = listOf(sent);
    QTreeWidgetItemIterator it(list, QTreeWidgetItemIterator::Selected);
    for (; *it; ++it) {
        if (!isInvoiceRow(*it))
            continue;
        const QString file = withSlash(folderOf(sent)) + baseNameOfRow(*it) + QStringLiteral(".xml");
        if (!QFileInfo::exists(file))
            continue;
        // The schema is the one the file names, from the program folder. The copy of a record
        // sent already is shown read-only: it stays what was sent.
        QString error;
        if (!openXmlValidatorWindow(QFileInfo(file).absoluteFilePath(), QString(), programFolder(), &error,
                                    sent))
            QMessageBox::warning(this, QStringLiteral("XML-Validator"), error);
        return;
    }
}

void PInvoice_Window::validateCreatedXML()
{
    validateSelected(false);
}

void PInvoice_Window::validateSentXML()
{
    validateSelected(true);
}

// The menu entries pass no arguments, so these slots fix the level and the list whose remembered
// row is used. The "trans" ones take the invoice from the sent list; the reminder goes to the
// created folder in either case.
void PInvoice_Window::createReminder1XMLfile() { createReminderXml(QStringLiteral("1"), false); }
void PInvoice_Window::createReminder2XMLfile() { createReminderXml(QStringLiteral("2"), false); }
void PInvoice_Window::createReminder3XMLfile() { createReminderXml(QStringLiteral("3"), false); }
void PInvoice_Window::createReminderTestXMLfile() { createReminderXml(QStringLiteral("test"), false); }
void PInvoice_Window::createReminder1transXMLfile() { createReminderXml(QStringLiteral("1"), true); }
void PInvoice_Window::createReminder2transXMLfile() { createReminderXml(QStringLiteral("2"), true); }
void PInvoice_Window::createReminder3transXMLfile() { createReminderXml(QStringLiteral("3"), true); }
void PInvoice_Window::createReminderTestTransXMLfile() { createReminderXml(QStringLiteral("test"), true); }

// Makes a reminder from the invoice of the remembered row. It passes through stages: whose invoice
// the file holds, its state in the database, building the text, permission to send, the schema
// check, and last the move to the final name and the journal entry. A failure before the move ends
// the method without touching an earlier reminder of the same name. A new stage that can refuse
// belongs before the move.
void PInvoice_Window::createReminderXml(const QString &level, bool fromSentList)
{
    QTreeWidgetItem *row = fromSentList ? m_sentPopupRow : m_popupRow;
    if (!isInvoiceRow(row))
        return;
    const QString invoicePath = withSlash(folderOf(fromSentList)) + baseNameOfRow(row) + QStringLiteral(".xml");
    QFile invoice(invoicePath);
    // The list may be older than the folder. A file that is gone or cannot be opened ends the
    // attempt without a message.
    if (!invoice.exists() || !invoice.open(QIODevice::ReadOnly))
        return;
    ReminderXml::Input in;
    in.level = level;
    in.fromSentList = fromSentList;
    in.invoicePath = invoicePath;
    in.invoiceText = QString::fromUtf8(invoice.readAll());
    invoice.close();
    // The test level has no remark file of its own: "test" reads reminder/remind_1.txt, while
    // in.level stays "test". A remark file that cannot be opened is no error; the reminder is then
    // built without its text.
    const QString remindLevel = level.toLower() == QLatin1String("test") ? QStringLiteral("1") : level;
    Platform::makeOwnerOnlyPath(programFolder() + QStringLiteral("reminder"));
    QFile remarkFile(programFolder() + QStringLiteral("reminder/remind_") + remindLevel + QStringLiteral(".txt"));
    if (remarkFile.open(QIODevice::ReadOnly))
        in.remarkFileText = TextImport::decode(remarkFile.readAll())
                                .text; // edited outside: any editor's encoding
    // The amounts and the state come from the database: a payment received since the invoice
    // lowers the amount due, and a paid or cancelled invoice gets no reminder. They are taken only
    // from the invoice the file holds: its number alone names whatever invoice has it now (after
    // an undo the next one made, in another database another practice's).
    const SentRecord::FileOwner owner = SentRecord::whoseInvoice(invoicePath, MediData::practiceDatabaseFile());
    // Any other kind ends here with the owner's own explanation. The number and the stamp used
    // further down are therefore those of an invoice that was recognised.
    if (owner.kind != SentRecord::FileOwner::ThisInvoice) {
        (new MessageWindow(QLatin1Char(' ') + owner.text + QStringLiteral(" Es wird keine Mahnung erstellt. "), nullptr))
            ->showCentered(8000);
        return;
    }
    const QString number = QString::number(owner.number);
    ReminderXml::InvoiceState state;
    {
        // The connection lives in this block alone and is closed before the reminder is built and
        // written. If it cannot be opened, no reminder is made, since its amounts would be
        // unchecked.
        PSQLiteDatabase db;
        if (!connectDatabase(&db))
            return;
        // The values are read by position: 0 tells whether the invoice counts, 1 is the paid flag,
        // 2 the amount paid, 3 the total, 4 the prepaid amount and 5 the reference compared with
        // the stamp. A change of the SELECT must keep this order. The number is bound as a
        // parameter; what is inserted into the text is an SQL expression.
        const QStringList row = db.firstRow(
            QStringLiteral("SELECT %1, bezahlt_ok, bezahlt_betrag, gesamt_betrag, anz_betrag, ref FROM r_vesk "
                           "WHERE nr = ? ORDER BY rowid LIMIT 1;")
                .arg(Platform::invoiceCancelledSql(QStringLiteral("r_vesk"))),
            {number});
        // Still the invoice the file was found to hold (not undone and made anew meanwhile).
        state.found = !row.isEmpty() && row.value(5).trimmed() == owner.stamp;
        // The invoice's own prepaid amount: the file may be one that already holds payments.
        if (state.found)
            in.invoicePrepaid = row.value(4).isNull() ? QStringLiteral("") : row.value(4);
        // Set just for an invoice that was found, so that a missing one is not also reported as
        // cancelled. With an empty result value() gives empty strings, which is why the lines
        // below need no check of their own.
        state.cancelled = state.found && !Platform::invoiceCounts(row.value(0));
        state.paidOk = row.value(1).trimmed() == QLatin1String("1");
        state.paid = row.value(2);
        state.total = row.value(3);
        db.close();
    }
    // An empty text means that nothing speaks against the reminder; otherwise the text is the
    // message for the user.
    const QString refused = ReminderXml::refusal(number, state);
    if (!refused.isEmpty()) {
        (new MessageWindow(refused, nullptr))->showCentered(8000);
        return;
    }
    in.amountPaid = state.paid;
    in.now = QDateTime::currentDateTime();
    in.version = programVersion;
    in.webAddress = QStringLiteral("https://www.vesk.ch/");
    // The builder reports its own refusals as texts too. The file name and the XML text of the
    // result are used after both nothingDue and invalidCharacter were found empty.
    const ReminderXml::Result r = ReminderXml::build(in);
    if (!r.nothingDue.isEmpty()) {
        (new MessageWindow(r.nothingDue, nullptr))->showCentered(8000);
        return;
    }
    if (!r.invalidCharacter.isEmpty()) {
        (new MessageWindow(QStringLiteral(" Die Mahnung wurde nicht erstellt:\n ")
                               + r.invalidCharacter + QLatin1Char(' '),
                           nullptr))
            ->showCentered(8000);
        return;
    }

    // Into the window's own list of files to send: the TrustCenter's input folder in its window,
    // MediData's folder of created files in MediData's.
    const QString createdFolder = withSlash(m_createdFolder);
    // The folder has to exist before the temporary file is written into it.
    Platform::makeOwnerOnlyPath(createdFolder);
    const QString target = createdFolder + r.fileName;
    // The one question whether a file of the invoice may go now by this window's road.
    const SentRecord::GoAhead go = SentRecord::SentFiles(MediData::practiceDatabaseFile(), programFolder())
                                       .mayGo(target, m_trustCenterMode ? SentRecord::Road::TrustCenter
                                                                        : SentRecord::Road::MediData);
    if (!go.goes()) {
        (new MessageWindow(QStringLiteral(" Die Mahnung wurde nicht erstellt:\n ") + go.text + QLatin1Char(' '), nullptr))
            ->showCentered(8000);
        return;
    }
    // The reminder is checked under a hidden name of its own: an earlier reminder of the same
    // name is replaced only by one that passed the check.
    const QString checked = createdFolder + QLatin1Char('.') + r.fileName + QStringLiteral(".pruefen");
    QString writeError;
    // The validator reads a file, so the text has to be on disk first. For "r.xml" the temporary
    // name is ".r.xml.pruefen": it lies in the target's folder and does not end in ".xml", so
    // fillList passes over it should it be left behind. Every failure from here to the move
    // removes it.
    if (!Platform::writeFileAtomically(checked, r.text.toUtf8(), &writeError)) {
        QFile::remove(checked);
        MessageWindow *w = new MessageWindow(
            QStringLiteral(" Die Mahnung konnte nicht geschrieben werden: \n ") + writeError + QLatin1Char(' '),
            nullptr);
        w->showCentered(5000);
        return;
    }

    QString schemaPath = programFolder() + ReminderXml::reminderSchemaName();
    const bool schemaPresent = QFileInfo::exists(schemaPath);
    // The validator returns its errors, so an empty result means valid. The first run goes by the
    // schema the file itself names; if it passes, the schema in the program folder is not needed
    // and may even be missing.
    bool valid = validateXmlWithSchema(checked, QString()).isEmpty();
    QString schemaErrors;
    if (!valid && schemaPresent) {
        // Namespace and schema path are handed over in one string separated by a blank, so a blank
        // inside the path would split it: "C:/My Files/r.xsd" becomes "C:/My%20Files/r.xsd". The
        // existence test above needs the unescaped path and therefore comes first.
        schemaPath.replace(QLatin1Char(' '), QLatin1String("%20"));
        schemaErrors = validateXmlWithSchema(checked, ReminderXml::invoiceNamespace() + QLatin1Char(' ') + schemaPath);
        valid = schemaErrors.isEmpty();
    } else if (!valid) {
        // Without the reminder schema in the program folder the file cannot be checked: an
        // unchecked reminder is not handed on as a valid one.
        QFile::remove(checked);
        (new MessageWindow(QStringLiteral(" Die Mahnung wurde nicht erstellt: das Schema zum Prüfen "
                                          "fehlt im Programmordner: \n ")
                               + QDir::toNativeSeparators(schemaPath) + QLatin1Char(' '),
                           nullptr))
            ->showCentered(8000);
        return;
    }
    if (!valid) {
        // The validator's errors go to the debug output; the user is told just that no valid
        // reminder came about.
        qDebug().noquote() << "Mahnung ungültig:" << target << schemaErrors;
        QFile::remove(checked);
        (new MessageWindow(QStringLiteral(" Es konnte keine valide Mahnung erstellt werden. "), nullptr))->showCentered(5000);
        return;
    }
    // Up to here the target name was not touched. If the move fails, the checked copy is removed
    // and the user gets the reason.
    if (!Platform::moveFileVerified(checked, target, &writeError)) {
        QFile::remove(checked);
        (new MessageWindow(QStringLiteral(" Die Mahnung konnte nicht geschrieben werden: \n ") + writeError
                               + QLatin1Char(' '),
                           nullptr))
            ->showCentered(5000);
        return;
    }
    // The invoice as it is now goes into the journal of sendings with the file: a payment or a
    // change booked before the reminder is sent holds it back then.
    {
        // Recorded after the move, so that the journal names a file that is in place, and with the
        // same bytes that were written. A failure here is logged as a warning and does not take
        // the reminder back. The journal object is gone before the events in refreshList are
        // handled.
        SentRecord::Journal journal(MediData::practiceDatabaseFile());
        if (!journal.isOpen() || !journal.recordWritten(target, r.text.toUtf8(), number.toInt()))
            qWarning("Mahnung nicht im Journal vermerkt: %s", qPrintable(journal.error()));
    }

    // Events are handled in there, and false means that the window is gone; the method then ends
    // without selecting a row or showing the message.
    if (!refreshList(true))
        return;
    // The refresh may have replaced all rows, so the new one is looked up by its file name; the
    // row from the start of the method must not be used any more.
    for (QTreeWidgetItem *item : topRows(m_createdList)) {
        if (!isInvoiceRow(item))
            continue;
        const QString name = baseNameOfRow(item) + QStringLiteral(".xml");
        if (name != r.fileName || !QFileInfo::exists(createdFolder + name))
            continue;
        // Single selection for a moment, so that making the item current leaves exactly this row
        // marked. Extended selection has to come back, because sending and removing work on
        // several marked rows.
        m_createdList->setSelectionMode(QAbstractItemView::SingleSelection);
        m_createdList->clearSelection();
        item->setSelected(true);
        m_createdList->setFocus();
        m_createdList->setCurrentItem(item);
        m_createdList->scrollToItem(item);
        m_createdList->setSelectionMode(QAbstractItemView::ExtendedSelection);
        break;
    }
    (new MessageWindow(QStringLiteral(" Die Mahnung ist im linken Fensterteil erstellt worden.\nSie kann nun versandt werden."), nullptr))
        ->showCentered(5000);
}

// Gives the selected invoice rows together with their paths, so that callers can delete a row once
// its file has been dealt with. Rows whose file is missing are left out, so one result may come
// from several marked rows. The pointers hold until the list is next filled or refreshed.
QList<QPair<QTreeWidgetItem *, QString>> PInvoice_Window::selectedFiles(bool sent) const
{
    QList<QPair<QTreeWidgetItem *, QString>> files;
    QTreeWidgetItemIterator it(listOf(sent), QTreeWidgetItemIterator::Selected);
    for (; *it; ++it) {
        if (!isInvoiceRow(*it))
            continue;
        const QString file = withSlash(folderOf(sent)) + baseNameOfRow(*it) + QStringLiteral(".xml");
        if (QFileInfo::exists(file))
            files << qMakePair(*it, file);
    }
    return files;
}

// True just for a click on "Ja" or the Enter key, since that button is the default. Closing the
// box in another way gives false, because the clicked button is then a different one or none. The
// cast is valid because addButton with a text creates a QPushButton.
bool PInvoice_Window::ask(const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::NoButton, this);
    QAbstractButton *yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("Nein, abbrechen"), QMessageBox::NoRole);
    box.setDefaultButton(static_cast<QPushButton *>(yes));
    box.exec();
    return box.clickedButton() == yes;
}

// Removes the marked files from the disk, not merely from the list, once the user has agreed. The
// bin button, the menu entry and the Delete key all end here. The question names the invoice if it
// is one file and speaks of all marked files otherwise.
void PInvoice_Window::deleteXMLfile()
{
    const auto files = selectedFiles(false);
    if (files.isEmpty())
        return;
    const QString text = files.size() == 1
        ? QStringLiteral("Wollen Sie die XML-Datei der\n") + files.first().first->text(0)
              + QStringLiteral("\nvon der Liste zum Versand entfernen?")
        : QStringLiteral("Wollen Sie alle markierten XML-Dateien von der Liste zum Versand entfernen?");
    if (!ask(QStringLiteral("Von Liste entfernen"), text))
        return;
    for (const auto &f : files) {
        // The row goes after its file was really removed. If that fails, for instance because the
        // file is locked, the row stays and the list still shows what lies in the folder.
        if (QFile::remove(f.second)) {
            if (f.first == m_popupRow)
                m_popupRow = nullptr;
            delete f.first;
        }
    }
}

// Moves the marked sent files to the archive one by one. A failure is noted and the next file is
// tried, so three files of which one fails leave two archived and one line in the message at the
// end. Rows are deleted for the moved files alone.
void PInvoice_Window::putXMLfileToArchive()
{
    const auto files = selectedFiles(true);
    if (files.isEmpty())
        return;
    const QString text = files.size() == 1
        ? QStringLiteral("Wollen Sie die XML-Datei der\n") + files.first().first->text(0)
              + QStringLiteral("\n ins Archiv bewegen?")
        : QStringLiteral("Wollen Sie alle markierten XML-Dateien ins Archiv bewegen?");
    if (!ask(QStringLiteral("Archivieren"), text))
        return;
    QStringList failures;
    for (const auto &f : files) {
        // Only the folder "transmitted" becomes "archive"; a file without such an archive folder
        // (or one that would be its own archive) stays intact where it is.
        const QString target = archivePathFor(f.second);
        if (target.isEmpty() || QFileInfo(target).absoluteFilePath() == QFileInfo(f.second).absoluteFilePath()) {
            failures << QStringLiteral("Kein Archivordner für ") + QDir::toNativeSeparators(f.second);
            continue;
        }
        // The sent file goes only once its copy in the archive has been read back whole.
        QString error;
        // If the folder cannot be made, the move is not tried and error stays empty. The line
        // below relies on this to tell the two failures apart.
        if (!Platform::makeOwnerOnlyPath(QFileInfo(target).absolutePath())
            || !Platform::moveFileVerified(f.second, target, &error)) {
            failures << (error.isEmpty() ? QStringLiteral("Der Archivordner für %1 kann nicht angelegt werden.")
                                               .arg(QDir::toNativeSeparators(f.second))
                                         : error);
            continue;
        }
        if (f.first == m_sentPopupRow)
            m_sentPopupRow = nullptr;
        delete f.first;
    }
    if (!failures.isEmpty())
        QMessageBox::warning(this, QStringLiteral("Archivieren"),
             QStringLiteral("Nicht ins Archiv bewegt (die Datei bleibt, wo sie ist):\n\n")
                 + failures.join(QLatin1Char('\n')));
}

void PInvoice_Window::getXMLfileFromArchive() {}

void PInvoice_Window::showDocTrustX()
{
    const QString path = programFolder() + QStringLiteral("Benutzerhandbuch_VO_Dezade.pdf");
    if (!Platform::Desktop::instance().openDocument(path))
        Platform::reportOpenFailure(path);
}

void PInvoice_Window::showDocXMLinvoice()
{
    const QString path = programFolder() + QStringLiteral("mdinvoicerequest_xml4.00_v1.2_deutsch.pdf");
    if (!Platform::Desktop::instance().openDocument(path))
        Platform::reportOpenFailure(path);
}

// In the opened folder the user may delete or add files behind the window's back. The flag makes
// event() refresh both lists the next time the window becomes active.
void PInvoice_Window::openFolder(const QString &folder)
{
    Platform::Desktop::instance().openFolder(QDir::toNativeSeparators(folder));
    m_refreshOnActivate = true;
}

void PInvoice_Window::showDirectory()
{
    openFolder(m_createdFolder + QLatin1Char('/'));
}

void PInvoice_Window::showDirectorySent()
{
    openFolder(m_transmittedFolder + QLatin1Char('/'));
}

// Asks the installed COM control for its working folder. If the control cannot be set up, the user
// gets a message and the result is a null string. Callers test with isNull and then simply return,
// so this case must stay null and not become an empty but non-null string.
QString PInvoice_Window::trustXWorkDirectory()
{
    Platform::ComObject trustx;
    if (!trustx.setControl(QStringLiteral("{A40A4257-972B-4D62-80EB-ABA22D9283CD}"))) {
        (new MessageWindow(QStringLiteral(" TrustX-Praxis ist nicht installiert oder der Pfad ist nicht bekannt. \n ")
                               + QStringLiteral("\n Sie können TrustX-Praxis herunterladen und installieren unter: \n")
                               + QStringLiteral(" ") + trustXDownloadAddress() + QStringLiteral(" "),
                           nullptr))
            ->showCentered(20000);
        return QString();
    }
    return trustx.property("workDirectory").toString();
}

// In trust center mode the archive lies below the control's work directory, otherwise below the
// program folder. With the default folders the latter is the same place that archivePathFor
// derives for a sent file.
void PInvoice_Window::showDirectoryArchive()
{
    QString base;
    if (m_trustCenterMode) {
        base = trustXWorkDirectory();
        if (base.isNull())
            return;
    } else {
        base = programFolder() + QStringLiteral("medidata/XMLinvoices");
    }
    const QString folder = base + QStringLiteral("/archive/");
    Platform::makeOwnerOnlyFolder(folder);
    openFolder(folder);
}

// Common part of the slots below, which differ in the name of the subfolder: with a work directory
// W, "err" opens W/err. The directory is asked for at every call, so a changed setting is picked
// up. A null result ends silently because trustXWorkDirectory has already informed the user.
void PInvoice_Window::showTrustXFolder(const QString &subFolder)
{
    const QString work = trustXWorkDirectory();
    if (work.isNull())
        return;
    const QString folder = work + QLatin1Char('/') + subFolder;
    Platform::makeOwnerOnlyFolder(folder);
    openFolder(folder);
}

void PInvoice_Window::showDirectoryInputTrustX() { showTrustXFolder(QStringLiteral("input")); }
void PInvoice_Window::showDirectoryValidTrustX() { showTrustXFolder(QStringLiteral("valid")); }
void PInvoice_Window::showDirectoryOutputTrustX() { showTrustXFolder(QStringLiteral("output")); }
void PInvoice_Window::showDirectoryArchiveTrustX() { showTrustXFolder(QStringLiteral("archive")); }
void PInvoice_Window::showDirectoryErrorTrustX() { showTrustXFolder(QStringLiteral("err")); }
void PInvoice_Window::showDirectoryLogTrustX() { showTrustXFolder(QStringLiteral("logs")); }

// Passes on the paths of the marked invoice rows. Unlike selectedFiles it does not look whether
// the files still exist, and with nothing marked it emits an empty list; the receiver has to
// expect both.
void PInvoice_Window::sendSignalTransferList()
{
    QStringList files;
    QTreeWidgetItemIterator it(m_createdList, QTreeWidgetItemIterator::Selected);
    for (; *it; ++it) {
        if (isInvoiceRow(*it))
            files << m_createdFolder + QLatin1Char('/') + baseNameOfRow(*it) + QStringLiteral(".xml");
    }
    emit signalSelectedTransfer(files);
}

// The splitter shares out its real width in proportion to these numbers, so 50 and 50 make two
// equal halves at any window size. This runs at every show event: a divider moved by the user
// returns to the middle when the window is shown again.
void PInvoice_Window::showEvent(QShowEvent *event)
{
    PWorkBox::showEvent(event);
    m_splitter->setSizes({50, 50});
    QApplication::setOverrideCursor(Qt::WaitCursor);
    adjustColumns({m_createdList, m_sentList});
    QApplication::restoreOverrideCursor();
}

// The flag is cleared before the timer is started, so one opened folder leads to one refresh
// however often the window is activated afterwards. The refresh runs a second later from the event
// loop and not inside this handler; with this as its context, the timer call is dropped if the
// window is destroyed first. The event itself is passed on in every case.
bool PInvoice_Window::event(QEvent *e)
{
    if (m_refreshOnActivate && e->type() == QEvent::WindowActivate) {
        m_refreshOnActivate = false;
        QTimer::singleShot(1000, this, &PInvoice_Window::fillDataAfterProof);
    }
    return PWorkBox::event(e);
}

// Makes the Delete key work like the bin button. The key is not swallowed here: the base class's
// result decides whether the list receives it as well.
bool PInvoice_Window::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_createdList && e->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Delete)
        deleteXMLfile();
    return PWorkBox::eventFilter(watched, e);
}

#include "moc_pinvoicewindow.cpp"
