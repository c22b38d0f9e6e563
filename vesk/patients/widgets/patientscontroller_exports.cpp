// PatientsController: the export target of the list windows, its context menu and its exports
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

namespace {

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

bool isInteger(const QString &value)
{
    bool ok = false;
    value.toLongLong(&ok);
    return ok;
}

bool isShownDate(const QString &value)
{
    bool day = false;
    bool year = false;
    value.left(2).toInt(&day);
    value.right(4).toInt(&year);
    return value.count(QLatin1Char('.')) == 2 && value.size() == 10 && day && year;
}

} // namespace

QString PatientsController::exportText() const
{
    return ListTexts::text(snapshot(*m_exportList), QDate::currentDate());
}

QString PatientsController::exportHtml() const
{
    return ListTexts::html(snapshot(*m_exportList), QDate::currentDate());
}

void PatientsController::onSubWindowActivated(QMdiSubWindow *window)
{
    if (window)
        selectExportTarget(window->widget());
}

void PatientsController::selectExportTarget(QWidget *window)
{
    Q_UNUSED(window)
    if (!m_workspace || !m_workspace->activeSubWindow())
        return;
    QMdiSubWindow *sub = m_workspace->activeSubWindow();
    const QString caption = sub->widget() ? sub->widget()->windowTitle() : sub->windowTitle();
    // The lists of other windows register under their object names; the patient list is ours.
    auto listNamed = [this](const char *name) -> PDataList * {
        return m_main ? m_main->findChild<PDataList *>(QLatin1String(name)) : nullptr;
    };
    PDataList *target = nullptr;
    bool matched = true;
    if (caption == QLatin1String("Geburtstagsliste"))
        target = listNamed("birthdayList");
    else if (caption == QLatin1String("Adressliste"))
        target = listNamed("addressList");
    else if (caption.contains(QLatin1String("Verwaltung")))
        target = m_patientList;
    else if (caption == QStringLiteral("Liste der Kostenträger"))
        target = listNamed("insurerList");
    else if (caption == QLatin1String("Liste der Therapeuten"))
        target = listNamed("therapistList");
    else if (caption == QLatin1String("Tarifliste"))
        target = listNamed("tariffList");
    else if (caption.contains(QLatin1String("SQL")))
        target = listNamed("sqlList");
    else if (caption.contains(QStringLiteral("Zahlungseingänge")))
        target = listNamed("paymentList");
    else
        matched = false;
    if (matched)
        m_exportList = target;
}

QMenu *PatientsController::exportPopupMenu(int row, int tableCol)
{
    m_popupRow = row;
    m_popupCol = tableCol;
    auto *menu = new QMenu;
    menu->addAction(QStringLiteral("Spalte verstecken"), this, &PatientsController::exportColHide);
    menu->addAction(QStringLiteral("Alle leeren Spalten verstecken"), this, &PatientsController::exportEmptyColsHide);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Alle Spalten anzeigen"), this, &PatientsController::exportColsShow);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Zeile verstecken"), this, &PatientsController::exportRowHide);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Alle Zeilen anzeigen"), this, &PatientsController::exportRowsShow);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Breite der Spalte optimieren"), this, &PatientsController::exportColAdjust);
    menu->addAction(QStringLiteral("Alle Spaltenbreiten optimieren"), this, &PatientsController::exportAllColsAdjust);
    menu->addSeparator();
    QMenu *sort = menu->addMenu(QStringLiteral("Spalte sortieren"));
    sort->addAction(QStringLiteral("nach Text"), this, [this] { exportColSort(0); });
    sort->addAction(QStringLiteral("nach Zahl"), this, [this] { exportColSort(1); });
    sort->addAction(QStringLiteral("nach Datum"), this, [this] { exportColSort(2); });
    sort->addAction(QStringLiteral("nach Geburtstag"), this, [this] { exportColSort(3); });
    return menu;
}

void PatientsController::exportPopup(int row, int tableCol, const QPoint &globalPos)
{
    if (!m_exportList)
        return;
    QMenu *menu = exportPopupMenu(row, tableCol);
    menu->exec(globalPos);
    delete menu;
}

void PatientsController::exportColHide()
{
    if (m_exportList)
        m_exportList->hideCol(m_popupCol - 2);
}

void PatientsController::exportEmptyColsHide()
{
    if (m_exportList)
        m_exportList->hideAllEmptyCols();
}

void PatientsController::exportColsShow()
{
    if (m_exportList)
        m_exportList->showAllCols();
}

void PatientsController::exportRowHide()
{
    if (m_exportList && m_popupRow >= 0 && m_popupRow < m_exportList->numRows())
        m_exportList->hideLine(m_popupRow);
}

void PatientsController::exportRowsShow()
{
    if (m_exportList)
        m_exportList->showAllLines();
}

void PatientsController::exportColAdjust()
{
    if (m_exportList && m_popupCol >= 2 && m_popupCol < m_exportList->numCols() - 1)
        m_exportList->adjustColumn(m_popupCol);
}

void PatientsController::exportAllColsAdjust()
{
    if (!m_exportList)
        return;
    for (int c = 2; c <= m_exportList->numCols() - 2; ++c) {
        if (m_exportList->columnWidth(c) != 0)
            m_exportList->adjustColumn(c);
    }
}

void PatientsController::exportColSort(int sortType)
{
    if (!m_exportList || m_popupCol < 2 || m_popupCol >= m_exportList->numCols() - 1)
        return;
    const int dc = m_popupCol - 2;
    if (sortType > 0) {
        for (int row = 0; row < m_exportList->numRows(); ++row) {
            const QString value = m_exportList->cellValue(row, dc);
            if (value.isEmpty())
                continue;
            if (sortType == 1 ? !isInteger(value) : !isShownDate(value))
                return;
        }
    }
    m_exportList->setColSortType(dc, sortType);
    m_exportList->sortColumn(m_popupCol, true, true);
}

void PatientsController::exportToEditor()
{
    if (m_exportList)
        openEditor(exportText(), true);
}

void PatientsController::exportToWord()
{
    if (!m_exportList)
        return;
    Platform::OfficeLauncher &launcher = Platform::OfficeLauncher::instance();
    // A missing Word path is replaced, in memory, by the first candidate found (the last one when
    // none exists); Excel takes the candidate of the same place.
    if (wordPath.trimmed().isEmpty() || !launcher.exists(wordPath)) {
        const QStringList words = Platform::OfficeLauncher::wordCandidates();
        const QStringList excels = Platform::OfficeLauncher::excelCandidates();
        for (int i = 0; i < words.size(); ++i) {
            wordPath = words.at(i);
            excelPath = excels.value(i, excelPath);
            if (launcher.exists(wordPath))
                break;
        }
    }
    const QString program = wordPath;
    if (program.trimmed().isEmpty() || !launcher.exists(program)) {
        ListBoxes::ask({m_main, ListBoxes::Critical, QStringLiteral("Fehler:"),
                        QStringLiteral("Word konnte nicht gefunden werden.\nDer Pfad ist nicht korrekt oder es ist "
                                       "nicht installiert.\nBitte den Pfad unter 'Einstellungen' setzen."),
                        {QStringLiteral("OK")}});
        return;
    }
    const QString html = exportHtml();
    const QString path = programFolder() + QStringLiteral("Unbenannt.doc");
    if (!writeExport(path, html.toLatin1())) {
        exportNotWritten(m_main, QStringLiteral("Word"), path);
        return;
    }
    if (!launcher.start(program, path)) {
        ListBoxes::ask({m_main, ListBoxes::Critical, QStringLiteral("Word:"),
                        QStringLiteral("Word konnte nicht gestartet werden."), {QStringLiteral("OK")}});
        QFile::remove(path);
        openEditor(html, false);
    }
}

void PatientsController::exportToExcel()
{
    if (!m_exportList)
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
    const QString text = exportText();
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

void PatientsController::exportPrint()
{
    if (m_exportList)
        m_exportList->print(m_exportList->caption());
}
