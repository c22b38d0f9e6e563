// The transfer window's side actions: stored invoice PDFs, list printouts, handbooks, folders,
// the XML validator window, removing and archiving files, and the creation of XML files.
#include "invoicetransferwindow.h"

#include "database.h"
#include "databasefactory.h"
#include "filemoves.h"
#include "fileutils.h"
#include "filesystemwatcher.h"
#include "inputwindow.h"
#include "message.h"
#include "invoicexmlcreator.h"
#include "pdfview.h"
#include "pdfviewer.h"
#include "sentrecord.h"
#include "sqlite2binary.h"
#include "tablemodel.h"
#include "tableview.h"
#include "xmlfilerow.h"
#include "xmlvalidator.h"

#include <QAbstractTextDocumentLayout>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>

namespace P5 {

// ---- Invoice PDFs ---------------------------------------------------------------------------

void InvoiceTransfer_Window::showPdfCreated()
{
    showPdf(tableCreated);
}

void InvoiceTransfer_Window::showPdfTransmitted()
{
    showPdf(tableTransmitted);
}

// Shows the stored PDF of the invoice whose XML file is in the current row. The file's path gives
// its text and, through SentRecord::whoseInvoice, the invoice number; that number selects the row
// in r_pdf_vesk, and the decoded bytes go to a viewer window. An early return without a current
// row, database file or readable invoice text is silent; a file whose invoice cannot be matched
// brings a message.
void InvoiceTransfer_Window::showPdf(TableView *list)
{
    // The current row is checked against the visible rows as well, because a list that has been
    // refilled or shortened may leave it pointing past the end.
    if (!list || list->currentRow() < 0 || !list->tableModel()
        || list->currentRow() >= list->tableModel()->visibleRowCount())
        return;
    if (databaseFile.isEmpty() || !QFileInfo(databaseFile).isFile())
        return;
    const QString path = list->cellText(list->currentRow(), TransferRow::Datei);
    bool ok = false;
    const QString text = TransferRow::readText(path, &ok);
    if (!ok || !text.contains(QLatin1String("invoice")))
        return;
    // requestId ends up in the viewer's title and nowhere else. The database lookup uses
    // owner.number, so a file without a readable request_id still opens its document, with no
    // number in the title.
    QString requestId;
    if (text.contains(QLatin1String("invoice:invoice")) || text.contains(QLatin1String("invoice:reminder"))) {
        // The search starts at the invoice:invoice element when there is one, so that a request_id
        // standing earlier in the file is not taken. A text with just invoice:reminder is searched
        // from its beginning.
        const int at = text.indexOf(QLatin1String("invoice:invoice"));
        const QString piece = at >= 0 ? text.mid(at) : text;
        const int key = piece.indexOf(QLatin1String("request_id"));
        if (key >= 0) {
            // The value is what stands between the next two double quotes: for request_id="1234",
            // q1 is the opening quote, q2 the closing one, and the piece of length q2 - q1 - 1 is
            // 1234. If either quote is missing, q2 is -1 and requestId stays empty.
            const int q1 = piece.indexOf(QLatin1Char('"'), key);
            const int q2 = q1 >= 0 ? piece.indexOf(QLatin1Char('"'), q1 + 1) : -1;
            if (q2 > q1)
                requestId = piece.mid(q1 + 1, q2 - q1 - 1).trimmed();
        }
    }
    // The stored documents are those of the invoice the file holds, never of whatever invoice has
    // its number now (after an undo the next one made, another patient's): otherwise refused by
    // name.
    const SentRecord::FileOwner owner = SentRecord::whoseInvoice(path, databaseFile);
    if (owner.kind != SentRecord::FileOwner::ThisInvoice) {
        // The box is not modal and outlives this method, so it is created on the heap and deletes
        // itself when closed.
        auto *box = new Message;
        box->setAttribute(Qt::WA_DeleteOnClose);
        const QString refusal = owner.text + QStringLiteral(" Das Dokument wird nicht angezeigt.");
        // The text is escaped before it goes into the tagged message, so that characters such as <
        // or & in it are shown and not read as markup. The warn tag is put in front afterwards and
        // therefore keeps its effect.
        box->parseTags(QStringLiteral("<warn>") + refusal.toHtmlEscaped());
        box->setModal(false);
        box->show(15000);
        return;
    }
    const QString number = QString::number(owner.number);

    // The connection belongs to this method. Whatever return is added below has to delete db, and
    // also close it once open has succeeded, as the existing ones do.
    Database *db = createDatabase(QStringLiteral("sqlite2"), databaseFile);
    if (!db)
        return;
    if (!db->open(true)) {
        qDebug() << db->lastError();
        delete db;
        return;
    }
    // The length and data columns of the four stored variants, in order of preference: the first
    // pair with content is shown. The originals come before the copies, and within each the esr
    // variant comes before the plain one.
    static const char *const documents[][2] = {{"orig_esr_len", "orig_esr_pdf"},
                                               {"orig_len", "orig_pdf"},
                                               {"kopie_esr_len", "kopie_esr_pdf"},
                                               {"kopie_len", "kopie_pdf"}};
    qint64 length = 0;
    QByteArray data;
    bool present = false;
    // The loop stops at the first variant with content. If orig_esr_pdf is empty and orig_pdf is
    // filled, the second pass sets present and the kopie columns are not queried.
    for (int i = 0; i < 4 && !present; ++i) {
        // The number is bound, never written into the statement.
        const QString sql = QStringLiteral("SELECT %1,%2 FROM r_pdf_vesk WHERE nr = ?;")
                                .arg(QLatin1String(documents[i][0]), QLatin1String(documents[i][1]));
        if (!db->execBound(sql, {number}, true)) {
            qDebug() << "Fehler: " << db->lastError();
            db->close();
            delete db;
            return;
        }
        const QList<RawRow> rows = db->resultRawRows();
        if (rows.isEmpty()) {
            // No row on the first query means that the table holds nothing for this number. The
            // other variants are columns of the same row, so asking for them would bring nothing
            // either.
            if (i == 0) {
                db->close();
                delete db;
                return;
            }
        } else if (rows.first().size() >= 2) {
            // A length that is not a number converts to 0 and so counts as no document in the test
            // below.
            length = QString::fromLatin1(rows.first().at(0)).trimmed().toLongLong();
            data = rows.first().at(1);
        }
        // Both parts are needed: a length other than 0 and data that is more than white space.
        // Otherwise the next variant is tried.
        present = length != 0 && !data.isNull() && !data.trimmed().isEmpty();
    }
    if (!present) {
        qDebug() << "Fehler: keinen Inhalt für die PDF-Rechnung in der Datenbank gefunden.";
        db->close();
        delete db;
        return;
    }
    // The decoder grows its own buffer; what goes beyond the stored length is cut off.
    auto *bytes = new QByteArray(decodeSqliteBinaryArray(data.constData()));
    // With a stored length of 5000 and 5003 decoded bytes, the last 3 are dropped. A result
    // shorter than the stored length is passed on as it is.
    if (length > 0 && bytes->size() > length)
        bytes->truncate(int(length));
    auto *viewer = new PdfViewer;
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    // The viewer is given a pointer to the buffer, so the buffer is freed when the viewer is
    // destroyed and not at the end of this method. This covers every way the viewer can go,
    // including while it is still loading.
    connect(viewer, &QObject::destroyed, [bytes] { delete bytes; });
    connect(this, &InvoiceTransfer_Window::appExit, viewer, &QWidget::close);
    // The viewer may be closed while its opening is waited for (the program ending).
    const QPointer<PdfViewer> alive(viewer);
    viewer->load(bytes, QString());
    // The viewer is gone here and its destroyed signal has already freed bytes, so just the
    // database is left to clean up. Touching viewer or bytes after this point would use freed
    // memory.
    if (!alive) {
        db->close();
        delete db;
        return;
    }
    viewer->pdfView()->setSizeFitH();
    viewer->resize(940, 1000);
    viewer->setTitle(QStringLiteral("Rechnung Nr. ") + requestId + QStringLiteral("  - PDF Viewer"));
    viewer->show();
    db->close();
    delete db;
}

// ---- List printouts, handbooks, folders -------------------------------------------------------

void InvoiceTransfer_Window::showPdfListCreated()
{
    showPdfList(tableCreated);
}

void InvoiceTransfer_Window::showPdfListTransmitted()
{
    showPdfList(tableTransmitted);
}

// Prints the list to a temporary PDF and opens that file in a viewer of its own. It works on the
// whole list, so unlike showPdf it needs no current row.
void InvoiceTransfer_Window::showPdfList(TableView *list)
{
    if (!list)
        return;
    // The export names the file it wrote: "temp.pdf", or another name while a viewer still holds
    // that one. When it wrote nothing it has told the user so, and no older file is shown.
    const QString written = list->generatePDFtoTempFile();
    if (written.isEmpty())
        return;
    auto *viewer = new PdfViewer;
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->resize(580, 842);
    viewer->show();
    // Connected before the load, so that a program exit during the opening also closes this
    // viewer. It has no parent window that would take it along.
    connect(this, &InvoiceTransfer_Window::appExit, viewer, &QWidget::close);
    // Closing the viewer while the document opens ends the opening; the viewer is gone then.
    viewer->pdfView()->load(written, QString());
}

void InvoiceTransfer_Window::showDocTrustX()
{
    openWithApplication(QFileInfo(baseDir + QStringLiteral("/Benutzerhandbuch_VO_Dezade.pdf")).absoluteFilePath(),
                        false, true);
}

void InvoiceTransfer_Window::showDocXMLinvoice()
{
    openWithApplication(
        QFileInfo(baseDir + QStringLiteral("/mdinvoicerequest_xml4.00_v1.2_deutsch.pdf")).absoluteFilePath(), false,
        true);
}

void InvoiceTransfer_Window::showDirectoryCreated()
{
    // QDir::absolutePath returns the path without a closing slash, so one is added to mark it as a
    // folder. It also turns a relative setting into a full path.
    openFolder(QDir(createdDir).absolutePath() + QLatin1Char('/'));
}

void InvoiceTransfer_Window::showDirectoryTransmitted()
{
    openFolder(QDir(transmittedDir).absolutePath() + QLatin1Char('/'));
}

void InvoiceTransfer_Window::showDirectoryArchive()
{
    // The archive folder opens just for a target containing "medidata" in any mix of upper and
    // lower case, so "MediData" matches. For other targets the call does nothing.
    if (target.toLower().contains(QLatin1String("medidata")))
        openFolder(QDir(archiveDir).absolutePath() + QLatin1Char('/'));
}

// ---- XML validator windows --------------------------------------------------------------------

void InvoiceTransfer_Window::validateCreatedXML()
{
    validateRowXml(tableCreated);
}

void InvoiceTransfer_Window::validateTransmittedXML()
{
    validateRowXml(tableTransmitted);
}

// Opens the validator window for the file in the current row, or brings the window already showing
// that file to the front. The list it is called with also decides whether the file may be edited.
void InvoiceTransfer_Window::validateRowXml(TableView *list)
{
    if (!list || list->currentRow() < 0)
        return;
    const QString file = list->cellText(list->currentRow(), TransferRow::Datei);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    // One window per file: a second one would save over the first one's changes.
    if (XmlValidator *open = XmlValidator::windowFor(file)) {
        open->bringToFront();
        return;
    }
    auto *validator = new XmlValidator;
    validator->setAttribute(Qt::WA_DeleteOnClose);
    // A sent copy is a record of what went out: shown, validated, copied, never saved over.
    validator->setReadOnly(list == tableTransmitted || XmlValidator::isInRecordFolder(file));
    // A file the editor cannot read has been named in a message: no empty window.
    // The program's own schema for the document's namespace and version (the validator's one
    // choice), never one guessed from words in the file's name or text.
    if (!validator->loadFile(file)) {
        // Deleted directly because the window was never shown: WA_DeleteOnClose acts on closing,
        // and nobody could close it.
        delete validator;
        return;
    }
    validator->setGeometry(QRect(pos(), QSize(700, 700)));
    validator->show();
    validator->validate();
    connect(this, &InvoiceTransfer_Window::appExit, validator, &QWidget::close);
}

// ---- Removing and archiving -------------------------------------------------------------------

void InvoiceTransfer_Window::deleteXMLfile()
{
    // Created files are deleted from the disk, not just taken off the list; transmitted files go
    // through the same method but are moved to the archive folder.
    removeMarkedFiles(Created);
}

void InvoiceTransfer_Window::putXMLfileToArchive()
{
    removeMarkedFiles(Transmitted);
}

// Handles the marked files of one side: asks first, then deletes or archives each file and removes
// its row. The order matters: collect paths, pause watching, ask, stop validation, change files,
// sort, resume watching. Files that could not be handled keep their rows and are named at the end.
void InvoiceTransfer_Window::removeMarkedFiles(Side side)
{
    TableView *list = side == Created ? tableCreated : tableTransmitted;
    if (!list || !list->tableModel())
        return;
    const QList<int> marked = list->markedRows();
    if (marked.isEmpty())
        return;
    // The files are taken by their paths, and the list's watching is paused, before the question:
    // while it is open a folder change (a sending beside it) may refill and re-sort the list, and
    // the marked row numbers would then name other files.
    QStringList files;
    // Rows without a path are skipped and a path marked twice is taken once, so no file is handled
    // a second time and reported as failed.
    for (int row : marked) {
        const QString file = list->cellText(row, TransferRow::Datei);
        if (!file.isEmpty() && !files.contains(file))
            files << file;
    }
    if (files.isEmpty())
        return;
    // From here on each path that leaves the window in use has to call resumeWatching, otherwise
    // the list no longer follows its folder. Pausing comes after the empty checks so that those
    // returns need no counterpart.
    pauseWatching(side);
    const bool toArchive = side == Transmitted;
    const QString title = toArchive ? QStringLiteral("Archivieren") : QStringLiteral("Von Liste entfernen");
    QString question;
    if (toArchive)
        question = files.size() == 1 ? QStringLiteral("Wollen Sie die markierte XML-Datei ins Archiv bewegen?")
                                     : QStringLiteral("Wollen Sie alle markierten XML-Dateien ins Archiv bewegen?");
    else
        question = files.size() == 1
                       ? QStringLiteral("Wollen Sie die markierte XML-Datei von der Liste zum Versand entfernen?")
                       : QStringLiteral("Wollen Sie alle markierten XML-Dateien von der Liste zum Versand entfernen?");
    // The question names the files it handles: the marked rows, which need not be the row the
    // arrow keys or the last click left current.
    QStringList names;
    for (const QString &file : qAsConst(files))
        names << QFileInfo(file).fileName();
    const int shownNames = 10;
    // With 13 files the question lists the first 10 and adds "… und 3 weitere", and the details
    // hold all 13. With exactly 10 there is neither the extra line nor the details.
    question += QStringLiteral("\n\n") + names.mid(0, shownNames).join(QLatin1Char('\n'));
    if (names.size() > shownNames)
        question += QStringLiteral("\n… und %1 weitere (alle unter «Details»)").arg(names.size() - shownNames);
    // The question runs its own event loop, in which this window can be closed or destroyed. The
    // guarded pointer turns null in that case.
    QPointer<InvoiceTransfer_Window> self(this);
    // The box lives on the stack and has no parent. With this window as parent, destroying the
    // window during the question would also try to delete the box.
    QMessageBox box(QMessageBox::Warning, title, question, QMessageBox::NoButton, nullptr);
    if (names.size() > shownNames)
        box.setDetailedText(names.join(QLatin1Char('\n')));
    QPushButton *yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("Nein, abbrechen"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.exec();
    // self is tested first, since closing is a member and may not be read once the window is
    // destroyed. list and the other members are in use again only after this check.
    if (!self || closing)
        return;
    // Anything other than the yes button counts as a refusal, including closing the box. Watching
    // is resumed and the folder changes held back during the question are caught up with.
    if (box.clickedButton() != yes) {
        resumeWatching(side);
        catchUpWithFolder(side);
        return;
    }

    // The list's validation must not write meanwhile.
    stopValidation(side);
    QStringList left;
    for (const QString &file : qAsConst(files)) {
        // A failure does not end the loop: the file's name is noted, its row stays, and the
        // remaining files are still handled.
        const bool done = toArchive ? FileMoves::moveToArchive(file, archiveDir) : QFile::remove(file);
        if (!done) {
            left << QFileInfo(file).fileName();
            continue;
        }
        // The row of that file now, wherever a refill during the question put it.
        for (int row = list->rowCount() - 1; row >= 0; --row) {
            if (list->cellText(row, TransferRow::Datei) == file) {
                list->tableModel()->removeRow(row);
                break;
            }
        }
    }
    for (int c : {4, 5, 6})
        list->setColumnHidden(c, true);
    list->tableModel()->setColumnSortType(6, 2);
    // Column 6 is hidden just above and still serves as the sort key; hiding affects the display,
    // not the order.
    list->tableModel()->sortByColumn(6, 1, nullptr);
    list->updateView();
    // The selection is cleared because the rows it marked are gone or have moved, and a further
    // call would otherwise act on other files.
    list->clearSelection();
    list->update();
    resumeWatching(side);
    // Validation was stopped above, so it is started again here unless catchUpWithFolder returns
    // true.
    if (!catchUpWithFolder(side))
        startValidation(side);
    // One message for all failures, shown last so that the list is already up to date behind it.
    if (!left.isEmpty())
        showInfo((toArchive ? QStringLiteral("Nicht ins Archiv bewegt (die Dateien bleiben in der Liste): ")
                            : QStringLiteral("Nicht gelöscht (die Dateien bleiben in der Liste): "))
                 + left.join(QStringLiteral(", ")));
}

// ---- Creating XML files -------------------------------------------------------------------------

void InvoiceTransfer_Window::showDialogForCreatingXML()
{
    // The context is set on each call, so that the creator works with the database and settings
    // file this window uses now.
    m_creator->context.databaseFile = databaseFile;
    m_creator->context.settingsFile = iniFile;
    // Taken before the call, because afterwards the dialog exists either way. The connections
    // below are made just for a new dialog; repeating them on an open one would make each click
    // run the help slot several times.
    const bool wasOpen = !m_creator->createDialog.isNull();
    m_creator->showDialogForCreatingXML();
    inputWindow = m_creator->createDialog;
    if (!wasOpen && inputWindow) {
        connect(inputWindow.data(), &HBox::closing, this, &InvoiceTransfer_Window::inputViewClosing);
        // The dialog's help button opens the help page of this window.
        for (QPushButton *b : inputWindow->findChildren<QPushButton *>()) {
            // The button is found by its visible text, so changing that label in the dialog means
            // changing it here too. The creator's own slots are disconnected first, otherwise one
            // click would trigger both handlers.
            if (b->text() == QLatin1String("Hilfe")) {
                disconnect(b, &QPushButton::clicked, m_creator, nullptr);
                connect(b, &QPushButton::clicked, this, &InvoiceTransfer_Window::helpCreatingXML);
            }
        }
    }
}

void InvoiceTransfer_Window::createXmlFiles()
{
    // Both flags are reset before the run; a cancel left over from an earlier run would otherwise
    // still be set when this one starts.
    cancelCreation = false;
    m_creator->cancelCreation = false;
    m_creator->createXmlFiles();
    // Taken after the run, so that errorText refers to the report of this run.
    errorText = m_creator->reportBrowser;
}

void InvoiceTransfer_Window::cancelCreating()
{
    // The window keeps its own flag beside the creator's, so a cancel has to reach both.
    cancelCreation = true;
    m_creator->cancelCreating();
}

void InvoiceTransfer_Window::printErrorInfo()
{
    m_creator->printErrorInfo();
}

void InvoiceTransfer_Window::inputViewClosing()
{
    // Clears the pointer as soon as the dialog closes. The help window then no longer limits its
    // size by it, and the next call of showDialogForCreatingXML sets it again.
    inputWindow = nullptr;
}

namespace {

// Builds one section of the help page: a rule, the coloured heading and the text. Both arguments
// go in as HTML without escaping, which lets the body contain the output of pick; a literal < or &
// has to be written as an entity.
QString helpSection(const QString &heading, const QString &body)
{
    return QStringLiteral("<br><br><hr><font color=#005555><b>") + heading + QStringLiteral("</b>:</font><br><br>")
           + body;
}

// Marks a value the user can choose in the dialog, in quotes and green, so that it stands out from
// the running text. The value is inserted as HTML, too.
QString pick(const QString &value)
{
    return QStringLiteral("<font color=#005500>'") + value + QStringLiteral("'</font>");
}

// Puts the page together as one HTML string: the introduction, then one helpSection per input
// field. A new field in the dialog needs its own section here.
QString creatingXmlHelpPage()
{
    QString page = QStringLiteral("<hr><b>Hilfe:</b><br><br>")
                   + QStringLiteral("In diesem Dialog bereiten Sie die Rechnungen mit den gewählten Rechnungsnummern für den "
                                    "Versand an ein Trustcenter oder einen Intermediär vor (z.B. Ärztekasse, FMH Services "
                                    "oder MediData). Ihre Daten werden in XML-Dateien im gewählten Ordner geschrieben. "
                                    "Für die Trustcenter werden die XML-Dateien anschliessend mit dem Programm TrustX "
                                    "versandt; dafür müssen TrustX und der ASAS-Client von HIN installiert sein.<br><br>")
                   + QStringLiteral("Bei fehlerhaften Eingaben werden diese im Titelbalken dieses Dialogfensters angezeigt<br><br>")
                   + QStringLiteral(" Hier die Erläuterungen zu den einzelnen <font color=#005555><b>Eingabefeldern</b></font>:<br>");
    page += helpSection(QStringLiteral("Rechnungsnummern"),
                        QStringLiteral("Geben Sie die Nummern der Rechnungen ein, z.B. 1-5,7,23,34-36: das sind die Rechnungen "
                                       "1, 2, 3, 4, 5, 7, 23, 34, 35 und 36. Einzelne Nummern werden durch Kommas getrennt, "
                                       "fortlaufende Nummern mit einem Bindestrich angegeben."));
    page += helpSection(QStringLiteral("Rolle der Rechnung"),
                        QStringLiteral("Wählen Sie, ob die Rechnungen nur als Test versandt werden. ")
                            + QStringLiteral("<b><font color=#AA5555>Bevor Sie Rechnungen produktiv abschicken, sollten Sie "
                                             "zuvor immer Test-Rechnungen versandt haben!</font></b> Nach einem Test mit "
                                             "erfolgreicher Antwort des Empfängers wählen Sie ")
                            + pick(QStringLiteral("Produktion")) + QStringLiteral("."));
    page += helpSection(QStringLiteral("EAN Sender"),
                        QStringLiteral("Die EAN-Nummer des Senders. Bleibt das Feld leer, verwendet das Programm die EAN des "
                                       "Rechnungstellers. Sender und Rechnungsteller können verschieden sein, z.B. wenn eine "
                                       "andere Institution versendet oder der Empfänger dem Sender eine EAN zugeteilt hat."));
    page += helpSection(QStringLiteral("EAN Intermediär"),
                        QStringLiteral("Die EAN des Intermediärs, der die Rechnungen empfängt und nur an die Kostenträger "
                                       "weiterleitet. Ohne Intermediär schlägt das Programm die EAN des Rechnungstellers vor. "
                                       "Mit einem Intermediär, z.B. beim Versand über MediData, muss eine EAN eingetragen "
                                       "werden; der Intermediär teilt sie Ihnen mit."));
    page += helpSection(QStringLiteral("Rechnungskorrektur"),
                        QStringLiteral("Ob der Kostenträger (Empfänger) die Rechnung korrigieren darf. Empfohlen ist ")
                            + pick(QStringLiteral("Nicht erlaubt"))
                            + QStringLiteral(", da der Kostenträger sonst die Rechnung korrigieren und eventuell nicht den "
                                             "ganzen Betrag bezahlen kann."));
    page += helpSection(QStringLiteral("Bilddatei(PDF)"),
                        QStringLiteral("Ob mit jeder Rechnung eine Bilddatei versandt wird. Die Empfänger arbeiten "
                                       "standardmässig ohne; empfohlen ist daher ")
                            + pick(QStringLiteral("Nicht erstellen"))
                            + QStringLiteral(", ausser ein Empfänger verlangt ") + pick(QStringLiteral("mit Bilddatei"))
                            + QStringLiteral("."));
    page += helpSection(QStringLiteral("Senden als"),
                        QStringLiteral("Ob die XML-Dateien die Rechnungen als ") + pick(QStringLiteral("Original"))
                            + QStringLiteral(" oder als ") + pick(QStringLiteral("Kopie vom Original"))
                            + QStringLiteral(" darstellen. Mahnungen als XML-Datei erstellen Sie im "
                                             "Praxisprogramm (Mahnung zu einer versandten Rechnung)."));
    page += helpSection(QStringLiteral("Kanton der Leistungserbringung"),
                        QStringLiteral("Der Kanton, in dem die Leistungen erbracht wurden; er wird in alle Rechnungen "
                                       "geschrieben."));
    page += helpSection(QStringLiteral("Trustcenter"),
                        QStringLiteral("Das Trustcenter. Wählen Sie eines ") + pick(QStringLiteral("mit Bilddatei"))
                            + QStringLiteral(", so muss unter 'Bilddatei(PDF)' ") + pick(QStringLiteral("Erstellen"))
                            + QStringLiteral(" gewählt sein, und ") + pick(QStringLiteral("Erstellen"))
                            + QStringLiteral(" verlangt ein Trustcenter ") + pick(QStringLiteral("mit Bilddatei"))
                            + QStringLiteral("."));
    page += helpSection(QStringLiteral("NIF (bei IV-Rechnungen)"),
                        QStringLiteral("Die NIF-Nummer für Rechnungen an die Invalidenversicherung. Sie wird eingesetzt, wo "
                                       "sie einer Rechnung fehlt, und muss bei diesen Rechnungen immer übermittelt werden."));
    // The example in the text: 01, 59923 and 4 make eight digits, so a single zero in place of the
    // first hyphen gives the nine digits of 010599234.
    page += helpSection(QStringLiteral("ESR-Teilnehmer-Nr"),
                        QStringLiteral("Die neunstellige ESR-Teilnehmernummer, eingesetzt wo sie einer Rechnung fehlt. Die "
                                       "Nummer 01-59923-4 von Post oder Bank wird als 010599234 eingegeben: alle Bindestriche "
                                       "entfernt und an Stelle des ersten so viele Nullen, dass es neun Ziffern sind. Ohne "
                                       "sie nehmen die Empfänger die XML-Dateien nicht an."));
    page += helpSection(QStringLiteral("Präfix Text"),
                        QStringLiteral("Die Dateinamen bestehen aus der Rechnungsnummer mit Zusätzen; der Präfix-Text wird "
                                       "jedem Dateinamen vorangestellt."));
    page += helpSection(QStringLiteral("Präfix setzen"),
                        QStringLiteral("Ob der Präfix nur im Dateinamen steht oder auch vor der Rechnungsnummer in der "
                                       "XML-Datei."));
    return page;
}

} // namespace

// Shows the help page in a window of its own, sized to its text and centred over this window. It
// deletes itself on closing, so each call builds a new one.
void InvoiceTransfer_Window::helpCreatingXML()
{
    auto *help = new QTextBrowser;
    help->setWindowFlags(help->windowFlags() | Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint);
    help->setFrameStyle(QFrame::Box | QFrame::Raised);
    help->setAttribute(Qt::WA_DeleteOnClose);
    help->setWindowTitle(QStringLiteral("Hilfe"));
    help->setObjectName(QStringLiteral("Hilfe"));
    help->setHtml(creatingXmlHelpPage());
    help->show();
    // Measured after show, when the text has been laid out in the real widget; the size depends on
    // the width available to it.
    const QSizeF laid = help->document()->documentLayout()->documentSize();
    // At least 600 by 400, so that a short text does not give a tiny window.
    int w = qMax(600, int(laid.width()));
    int h = qMax(400, int(laid.height()));
    // The help is kept smaller than the open dialog: a text 900 wide over a dialog 800 wide gives
    // 780. This limit comes after the minimum and wins over it, so a dialog 500 wide gives 480.
    // Without a dialog there is no upper limit.
    if (inputWindow) {
        if (w > inputWindow->width())
            w = inputWindow->width() - 20;
        if (h > inputWindow->height())
            h = inputWindow->height() - 20;
    }
    help->resize(w, h);
    // Centres the help on this window: at x 100 and 1000 wide, with a help 600 wide, the left edge
    // is 100 + 499 - 299 = 300. A help larger than the window extends beyond it on both sides.
    help->move(x() + (width() - 1) / 2 - (w - 1) / 2, y() + (height() - 1) / 2 - (h - 1) / 2);
    help->raise();
    help->activateWindow();
}

} // namespace P5
