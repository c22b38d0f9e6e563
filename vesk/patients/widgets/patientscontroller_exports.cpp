// PatientsController: the context menu of the list windows and its exports
// to the editor, Word, Excel and the printer.
#include "patientscontroller.h"

#include "listboxes.h"
#include "listtexts.h"
#include "mainsettings.h"
#include "officelauncher.h"
#include "pdatalist.h"
#include "pdatalistmodel.h"
#include "platformnames.h"
#include "programfolder.h"
#include "savefile.h"
#include "textedit.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRegularExpression>
#include <QTextEdit>
#include <QAbstractButton>
#include <QPointer>

#include <functional>

namespace {

// Copies caption, titles and cell texts of what is visible at this moment; the editor, Word and
// Excel exports all build their text from it. Hidden columns and rows are therefore left out of
// these exports.
ListTexts::Snapshot snapshot(const PDataList &list)
{
    ListTexts::Snapshot s;
    const PDataListModel &model = *list.dataModel();
    s.caption = list.caption();
    const QList<int> cols = model.visibleDataCols();
    for (int dc : cols)
        s.titles << model.column(dc).title;
    for (int row : model.visibleRows()) {
        QStringList cells;
        // Cells are read through the same column list as the titles, so position n in a row always
        // belongs to title n.
        for (int dc : cols)
            cells << list.cellText(row, dc);
        s.rows << cells;
    }
    return s;
}

// Writes the export file atomically; false when it cannot be written. The bytes: the HTML for
// Word in Latin-1 (every later character is a character reference in it already), the text for
// Excel in UTF-16 with its mark (ListTexts::excelBytes). Patient data: readable by the owner
// only, as the database is.
bool writeExport(const QString &path, const QByteArray &bytes)
{
    return writeSecretFile(path, bytes);
}

// A file that could not be written is named; nothing is opened (an older file of the same name
// may hold another list).
void exportNotWritten(QWidget *parent, const QString &program, const QString &path)
{
    ListBoxes::ask({parent, ListBoxes::Critical, program + QLatin1Char(':'),
                    QStringLiteral("Die Liste konnte nicht in die Datei %1 geschrieben werden; %2 "
                                   "wurde nicht gestartet.")
                        .arg(path, program),
                    {QStringLiteral("OK")}});
}

// Shows plain text for the editor export and the Excel fallback, and HTML for the Word fallback.
// The window has no parent and deletes itself when closed, so nobody keeps a pointer to it.
void openEditor(const QString &text, bool plain)
{
    auto *editor = new TextEdit(nullptr, "exportEditor");
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->setWindowTitle(QStringLiteral("Editor for VES"));
    editor->fileNew();
    QTextEdit *page = editor->currentEditor();
    page->setFont(QFont(QStringLiteral("Arial"), 11));
    page->setTabStopDistance(150);
    if (plain)
        page->setPlainText(text);
    else
        page->setHtml(text);
    page->setAcceptRichText(true);
    editor->resize(800, 400);
    editor->show();
}

// Whole numbers in the 64-bit range only: "12" and "-3" pass, "1,5" and "3.0" do not. An empty
// text fails too, which is why exportColSort() skips empty cells before asking.
bool isInteger(const QString &value)
{
    bool ok = false;
    value.toLongLong(&ok);
    return ok;
}

// Accepts the ten-character form with two dots, a numeric start and a numeric year: "01.02.2024"
// passes, while "1.2.2024" with its eight characters and "2024-02-01" without dots fail.
bool isShownDate(const QString &value)
{
    bool day = false;
    bool year = false;
    value.left(2).toInt(&day);
    value.right(4).toInt(&year);
    return value.count(QLatin1Char('.')) == 2 && value.size() == 10 && day && year;
}

} // namespace

QMenu *PatientsController::exportPopupMenu(PDataList *list, int row, int tableCol)
{
    // Every entry acts on the list whose row was clicked, as long as that list is open.
    const QPointer<PDataList> from = list;
    // Wraps an action so that the list is looked up when the entry is triggered, not when the menu
    // is built. A list closed in between leaves the guarded pointer null and the entry does
    // nothing.
    const auto on = [from](std::function<void(PDataList *)> action) {
        return [from, action] {
            if (from)
                action(from);
        };
    };
    auto *menu = new QMenu;
    menu->addAction(QStringLiteral("Spalte verstecken"), this,
                    on([this, tableCol](PDataList *l) { exportColHide(l, tableCol); }));
    menu->addAction(QStringLiteral("Alle leeren Spalten verstecken"), this,
                    on([this](PDataList *l) { exportEmptyColsHide(l); }));
    menu->addSeparator();
    menu->addAction(QStringLiteral("Alle Spalten anzeigen"), this, on([this](PDataList *l) { exportColsShow(l); }));
    menu->addSeparator();
    menu->addAction(QStringLiteral("Zeile verstecken"), this,
                    on([this, row](PDataList *l) { exportRowHide(l, row); }));
    menu->addSeparator();
    menu->addAction(QStringLiteral("Alle Zeilen anzeigen"), this, on([this](PDataList *l) { exportRowsShow(l); }));
    menu->addSeparator();
    menu->addAction(QStringLiteral("Breite der Spalte optimieren"), this,
                    on([this, tableCol](PDataList *l) { exportColAdjust(l, tableCol); }));
    menu->addAction(QStringLiteral("Alle Spaltenbreiten optimieren"), this,
                    on([this](PDataList *l) { exportAllColsAdjust(l); }));
    menu->addSeparator();
    QMenu *sort = menu->addMenu(QStringLiteral("Spalte sortieren"));
    const QStringList kinds = {QStringLiteral("nach Text"), QStringLiteral("nach Zahl"),
                               QStringLiteral("nach Datum"), QStringLiteral("nach Geburtstag")};
    // The position in kinds is handed on as the sort type of exportColSort(), so the order of the
    // texts must stay 0 text, 1 number, 2 date, 3 birthday.
    for (int kind = 0; kind < kinds.size(); ++kind)
        sort->addAction(kinds.at(kind), this,
                        on([this, tableCol, kind](PDataList *l) { exportColSort(l, tableCol, kind); }));
    return menu;
}

void PatientsController::exportPopup(PDataList *list, int row, int tableCol, const QPoint &globalPos)
{
    if (!list)
        return;
    QMenu *menu = exportPopupMenu(list, row, tableCol);
    // Blocks until the menu is closed; the chosen entry has run by then, so the menu can be
    // deleted right after.
    menu->exec(globalPos);
    delete menu;
}

void PatientsController::exportColHide(PDataList *list, int tableCol)
{
    // The menu counts table columns, hideCol() counts data columns, which begin two further right
    // in the table: table column 2 is data column 0.
    if (list)
        list->hideCol(tableCol - 2);
}

void PatientsController::exportEmptyColsHide(PDataList *list)
{
    if (list)
        list->hideAllEmptyCols();
}

void PatientsController::exportColsShow(PDataList *list)
{
    if (list)
        list->showAllCols();
}

void PatientsController::exportRowHide(PDataList *list, int row)
{
    // The row number was fixed when the menu was built, so it is checked against the rows the list
    // has now.
    if (list && row >= 0 && row < list->numRows())
        list->hideLine(row);
}

void PatientsController::exportRowsShow(PDataList *list)
{
    if (list)
        list->showAllLines();
}

void PatientsController::exportColAdjust(PDataList *list, int tableCol)
{
    // Only data columns are adjusted: the first two table columns and the last one are left alone.
    // With ten table columns, 2 to 8 are accepted.
    if (list && tableCol >= 2 && tableCol < list->numCols() - 1)
        list->adjustColumn(tableCol);
}

void PatientsController::exportAllColsAdjust(PDataList *list)
{
    if (!list)
        return;
    // The same range as in exportColAdjust(), written with an inclusive end.
    for (int c = 2; c <= list->numCols() - 2; ++c) {
        // A column of width 0 shows nothing; adjusting it could give it a width and bring it back
        // into view.
        if (list->columnWidth(c) != 0)
            list->adjustColumn(c);
    }
}

// Sorts by number or date only when every filled cell of the column has that form. One cell that
// does not fit ends the call before anything is changed, so the list keeps its order and its sort
// type.
void PatientsController::exportColSort(PDataList *list, int tableCol, int sortType)
{
    if (!list || tableCol < 2 || tableCol >= list->numCols() - 1)
        return;
    const int dc = tableCol - 2;
    if (sortType > 0) {
        for (int row = 0; row < list->numRows(); ++row) {
            const QString value = list->cellValue(row, dc);
            // Empty cells do not stand in the way: "12", "" and "7" can be sorted as numbers,
            // while "12" and "k.A." cannot.
            if (value.isEmpty())
                continue;
            // Date and birthday, types 2 and 3, share the same test; they differ only in the type
            // passed to the list.
            if (sortType == 1 ? !isInteger(value) : !isShownDate(value))
                return;
        }
    }
    // The type has to be set before sorting for this sort to use it. It is stored by data column,
    // whereas sortColumn() takes the table column, two higher.
    list->setColSortType(dc, sortType);
    list->sortColumn(tableCol, true, true);
}

PDataList *PatientsController::exportListFor(QObject *sender)
{
    // Taken and cleared before the sender is looked at, so a handed list is used up even when the
    // sender's own list wins and cannot turn up in a later export.
    PDataList *handed = m_handedList;
    m_handedList = nullptr;
    if (PDataList *own = listOfSender(sender))
        return own;
    // A sender outside every list window gets null rather than the handed list, which counts only
    // for calls without a sender.
    return sender ? nullptr : handed;
}

void PatientsController::connectExportButtons(PDataList *list, QAbstractButton *editor, QAbstractButton *word,
                                              QAbstractButton *excel, QAbstractButton *print)
{
    const QPointer<PDataList> from = list;
    // The button carries its list with it, so a click needs neither sender lookup nor
    // setExportTarget(). Null buttons are skipped, and a click after the list is gone does
    // nothing.
    const auto bind = [this, from](QAbstractButton *button, void (PatientsController::*action)(PDataList *)) {
        if (button)
            connect(button, &QAbstractButton::clicked, this, [this, from, action] {
                if (from)
                    (this->*action)(from);
            });
    };
    bind(editor, &PatientsController::exportToEditor);
    bind(word, &PatientsController::exportToWord);
    bind(excel, &PatientsController::exportToExcel);
    bind(print, &PatientsController::exportPrint);
}

void PatientsController::exportToEditor(PDataList *list)
{
    if (list)
        openEditor(ListTexts::text(snapshot(*list), QDate::currentDate()), true);
}

// Settles the program first, then writes the file, then starts Word with it, so a missing Word
// leaves no patient data on disk. If the start fails, the list is shown in the editor instead.
void PatientsController::exportToWord(PDataList *list)
{
    if (!list)
        return;
    Platform::OfficeLauncher &launcher = Platform::OfficeLauncher::instance();
    // A missing Word path is replaced, in memory, by the first candidate found (the last one when
    // none exists); Excel takes the candidate of the same place.
    if (wordPath.trimmed().isEmpty() || !launcher.exists(wordPath)) {
        const QStringList words = Platform::OfficeLauncher::wordCandidates();
        const QStringList excels = Platform::OfficeLauncher::excelCandidates();
        for (int i = 0; i < words.size(); ++i) {
            wordPath = words.at(i);
            // If the second Word candidate is the one found, the second Excel candidate is taken
            // as well. Where the Excel list is shorter, the path held so far stays.
            excelPath = excels.value(i, excelPath);
            if (launcher.exists(wordPath))
                break;
        }
    }
    const QString program = wordPath;
    // Checked again because the search can end without a hit, leaving the last candidate in
    // wordPath.
    if (program.trimmed().isEmpty() || !launcher.exists(program)) {
        ListBoxes::ask({m_main, ListBoxes::Critical, QStringLiteral("Fehler:"),
                        QStringLiteral("Word konnte nicht gefunden werden.\nDer Pfad ist nicht korrekt oder es ist "
                                       "nicht installiert.\nBitte den Pfad unter 'Einstellungen' setzen."),
                        {QStringLiteral("OK")}});
        return;
    }
    const QString html = ListTexts::html(snapshot(*list), QDate::currentDate());
    // The name is fixed, so each Word export replaces the file of the one before.
    const QString path = programFolder() + QStringLiteral("Unbenannt.doc");
    if (!writeExport(path, html.toLatin1())) {
        exportNotWritten(m_main, QStringLiteral("Word"), path);
        return;
    }
    if (!launcher.start(program, path)) {
        ListBoxes::ask({m_main, ListBoxes::Critical, QStringLiteral("Word:"),
                        QStringLiteral("Word konnte nicht gestartet werden."), {QStringLiteral("OK")}});
        // Without Word nobody needs the file, and it holds patient data; the editor shows the HTML
        // still in memory.
        QFile::remove(path);
        openEditor(html, false);
    }
}

// Uses excelPath as it stands; the search through the candidates takes place in exportToWord()
// only, which may have changed this path for the running program.
void PatientsController::exportToExcel(PDataList *list)
{
    if (!list)
        return;
    Platform::OfficeLauncher &launcher = Platform::OfficeLauncher::instance();
    const QString program = excelPath;
    if (!launcher.exists(program)) {
        ListBoxes::ask({m_main, ListBoxes::Critical, QStringLiteral("Fehler:"),
                        QStringLiteral("Excel konnte nicht gefunden werden.\nDer Pfad ist nicht korrekt oder es ist "
                                       "nicht installiert."),
                        {QStringLiteral("OK")}});
        return;
    }
    const QString text = ListTexts::text(snapshot(*list), QDate::currentDate());
    // The ending depends on the program path, compared in lower case: a path with a folder
    // "Office14" contains "office1" and gets Unbenannt.txt, any path without that text gets
    // Unbenannt.xls. The content is the same text in both cases.
    const QString path = programFolder() + QStringLiteral("Unbenannt")
                         + (program.toLower().contains(QLatin1String("office1")) ? QStringLiteral(".txt")
                                                                                 : QStringLiteral(".xls"));
    if (!writeExport(path, ListTexts::excelBytes(text))) {
        exportNotWritten(m_main, QStringLiteral("Excel"), path);
        return;
    }
    if (!launcher.start(program, path)) {
        ListBoxes::ask({m_main, ListBoxes::Critical, QStringLiteral("Excel:"),
                        QStringLiteral("Excel konnte nicht gestartet werden."), {QStringLiteral("OK")}});
        openEditor(text, true);
    }
}

// Printing is left to the list itself, with its caption handed over; neither a snapshot nor a file
// is made here.
void PatientsController::exportPrint(PDataList *list)
{
    if (list)
        list->print(list->caption());
}
