// METAwindow as the editor of the metatariffs: bundles, their positions, the context menus and
// the window behaviours of the standalone browser. Every change reaches the database at once.
#include "metawindow.h"

#include "billingsettings.h"
#include "cataloguewindows.h"
#include "dialoginput.h"
#include "listboxes.h"
#include "messagesink.h"
#include "metatariffstore.h"
#include "pbutton.h"
#include "pdatalist.h"
#include "pdatatree.h"
#include "pinputlines.h"
#include "pnumberin.h"
#include "positionprice.h"
#include "positionrow.h"
#include "practicedatabase.h"
#include "psqlitedatabase.h"
#include "ptabwidget.h"

#include <QDate>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidgetItem>

namespace {

// A bundle belongs to no case: it is shown priced today under KVG with the practice's values.
// Added to a case, each position is priced at its date under the case's law.
QString bundleDate()
{
    // The date is eight digits with padded month and day, so 5 March 2024 becomes "20240305". It
    // is read anew at each call, so a window left open past midnight prices with the new day.
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

QString bundleLaw()
{
    // Handed to lookupPositionPrice() wherever this window prices a position;
    // metaTitelshowItems(), moveTarmed() and METAopen() must agree on it, or a row would change
    // its price between adding, editing and reopening.
    return QStringLiteral("KVG");
}

// The billing value a bundle row is priced with, or null after naming why it is not known (no
// row is added then, never one at 0 % or at 1.00 in place of the practice's value).
QString knownOrTell(const KnownBillingValue &value)
{
    // Callers test the result with isNull() to learn of a refusal. A value that is known but null
    // is therefore turned into an empty, non-null string, so that it is not mistaken for one.
    if (value.known())
        return value.value.isNull() ? QString(QLatin1String("")) : value.value;
    // The refusal is told here, once, so callers just return on a null result without a message of
    // their own.
    Messages::show(QLatin1Char(' ') + value.refusal + QLatin1Char(' '), 8000, QStringLiteral("Fehler"));
    return QString();
}

} // namespace

namespace {

using CatalogueWindows::heading;

// Only answer 0, the "Ja" button, counts as consent; whatever else ask() returns is taken as no.
bool askYes(QWidget *parent, const QString &text)
{
    return ListBoxes::ask(
               ListBoxes::question(parent, QStringLiteral("Achtung!"), text,
                                   {QStringLiteral("Ja"), QStringLiteral("Nein, abbrechen")}))
           == 0;
}

// Positions that belong to no metatariff are not stored anywhere: said, never silently.
void showNoBundleChosen()
{
    Messages::show(QStringLiteral(" Es ist kein Metatarif gewählt: die Positionen wurden nicht gespeichert. \n\n"
                                  " Legen Sie zuerst einen Metatarif an oder wählen Sie ihn in der Liste. "),
                   8000);
}

void saved()
{
    Messages::show(QStringLiteral(" Speichern war erfolgreich. "), 1600, QStringLiteral("Speichern"));
}

// Reads typed and catalogue numbers with either decimal mark: "1,5" and "1.5" both give 1.5. Text
// that is no number, and empty text, give 0, which the count checks rely on to refuse such input.
double number(const QString &text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t.toDouble();
}

// Six significant digits without trailing zeros: 1.50 is written "1.5" and 2.0 is written "2", so
// the count cell of a medicament stays short.
QString g6(double v)
{
    return QString::number(v, 'g', 6);
}

// Count check of the whole-number lines: fails for empty or a value of 0.
bool wholeCountOk(const QString &count)
{
    // toInt() gives 0 for text that is no whole number, so "1,5" or "abc" fails by the same test
    // as "0".
    return !count.trimmed().isEmpty() && count.trimmed().toInt() != 0;
}

// The count line of a dialog: as many digits as a count takes, a typed decimal mark kept so that
// "1,5" is refused as no whole count instead of being read as 15, and "1000" never cut to 100.
void addWholeCountLine(PInputLines *lines, const QString &value)
{
    lines->addNumberLine(QStringLiteral("Anzahl"), 10, value);
    // The line just added is the last one, hence lineCount() - 1. The cast gives null if that line
    // is of another type, and the setting is then left out.
    if (auto *number = qobject_cast<PNumberIn *>(lines->lineEdit(lines->lineCount() - 1)))
        number->setDecimalMarkKept(true);
}

// With show false a null string comes back, so callers can join several sections with + and those
// without content leave neither heading nor rule behind.
QString section(const QString &label, const QString &value, bool show = true)
{
    return show ? QStringLiteral("<hr><b>") + label + QStringLiteral("</b><p>") + value + QStringLiteral("</p><br>")
                : QString();
}

// The catalogue cells checked with this may hold "0" in place of a text; it counts as no value,
// like an empty cell.
bool shownValue(const QString &v)
{
    return !v.isEmpty() && v != QLatin1String("0");
}

// The panel is created without a parent. Callers hand it straight to dialogInput::addExtension()
// and keep no pointer to it. Each dialog needs a panel of its own, which is why the HTML and not
// the widget is what askAddCount() receives.
QTextBrowser *detailsPanel(const QString &html)
{
    auto *panel = new QTextBrowser;
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Base, QColor(245, 240, 255));
    panel->setPalette(pal);
    panel->setHtml(html);
    return panel;
}

// The callers put the kind and name of the position in front, as in "Die Analyse (...)"; the text
// therefore starts in mid-sentence.
const QString kDuplicateEnd = QStringLiteral(" \nist bereits erfasst! \n\nVorschlag: Ändern Sie die Werte durch "
                                             "Doppelklick \nauf die Liste der bereits erfassten Leistungen.");

} // namespace

// Gives the number of the current row in the bundle list, which need not be the bundle whose
// positions are shown; that one is m_loadedBundle. METAdelete() compares the two. Empty means no
// list, no rows or no current row.
QString METAwindow::openBundleNumber() const
{
    if (!metaTitelList || metaTitelList->numRows() == 0 || metaTitelList->currentRow() < 0)
        return QString();
    return metaTitelList->cellText(metaTitelList->currentRow(), 0).trimmed();
}

void METAwindow::setBundleHeading(const QString &number)
{
    setWindowTitle(QStringLiteral("Metatarif (Nr ") + number + QStringLiteral(") erstellen"));
    // Inside an MDI area the frame around this widget carries the visible title, so it gets the
    // same text. The class is tested by name, which needs no header for it.
    if (parentWidget() && parentWidget()->inherits("QMdiSubWindow"))
        parentWidget()->setWindowTitle(windowTitle());
    if (positionsLabel)
        positionsLabel->setText(heading(QStringLiteral("Positionen des Metatarif (Nr '") + number
                                        + QStringLiteral("'):")));
}

// ---- bundles ------------------------------------------------------------------------------------

void METAwindow::metaTitelshowItems(int row, int)
{
    // The total goes before the checks, so a row out of range or a failed connection does not
    // leave the old sum standing.
    clearTotal();
    if (!metaTitelList || !metaList || metaTitelList->numRows() == 0 || row < 0 || row >= metaTitelList->numRows())
        return;
    const QString number = metaTitelList->cellText(row, 0).trimmed();
    setBundleHeading(number);
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return;
    // The shown rows are removed only once the connection stands; without a database they stay in
    // the window.
    metaList->removeAllLines();
    QList<QStringList> stored;
    // Three members describe the load together: whether reading succeeded, which bundle it was and
    // its rows as stored. storePositions() and METAdelete() hand these rows to the store so that
    // it can notice changes made elsewhere, so they must be set together.
    m_positionsLoaded = MetatariffStore::positions(&db, number, &stored);
    m_loadedBundle = number;
    m_loadedPositions = stored;
    db.close();
    // The viewport stays hidden while the rows are built one by one and is shown again after the
    // loop, so the list is not repainted for each row.
    metaList->viewport()->hide();
    for (const QStringList &p : stored) {
        QString message;
        // Only four stored cells go into the lookup: the list mark (10), the count (0), the number
        // (1) and the reference number (3). Text, prices, VAT and total are worked out again as of
        // today, so they may differ from what is stored.
        const PositionRow position = lookupPositionPrice(QString(), &message, p.value(10).trimmed(), bundleDate(),
                                                         p.value(0).trimmed(), p.value(1).trimmed(),
                                                         p.value(3).trimmed(), QString(), QString(), QString(),
                                                         QString(), bundleLaw());
        if (position.isEmpty()) {
            // Not in the catalogue: shown as stored, so that saving the bundle keeps it.
            metaList->addLine(p.mid(0, 11));
            metaList->adjustRowHeight(metaList->numRows() - 1);
            continue;
        }
        // Eleven empty cells make the row that fillPosition() then writes into; it is given the
        // row's index, so the row has to exist first.
        metaList->addLine(QStringList() << QString() << QString() << QString() << QString() << QString() << QString()
                                        << QString() << QString() << QString() << QString() << QString());
        fillPosition(metaList->numRows() - 1, position);
        metaList->adjustRowHeight(metaList->numRows() - 1);
    }
    metaList->viewport()->show();
    // Cell dc of a row sits in view column dc + 2. Leaving out cell 2, the position text, thus
    // spares view column 4, the same column whose width finishAddedRow() restores.
    for (int dc = 0; dc < 11; ++dc) {
        if (dc != 2)
            metaList->adjustColumn(dc + 2);
    }
    // The snapshot is taken from the cells as shown, after pricing, and not from the stored rows.
    // Otherwise a bundle whose prices have changed since it was saved would count as unsaved work
    // as soon as it is opened.
    m_shownStored = shownPositions();
    // METAdelete() compares this counter before and after settling unsaved work, to learn whether
    // the rows were rebuilt in between.
    ++m_loads;
    calculateTotal();
}

// Guards the change from one bundle to another. With nothing unsaved the chosen bundle is loaded
// straight away, even if it is the one already shown, which reads its positions afresh from the
// database.
void METAwindow::metaTitelChosen(int row, int col)
{
    if (!metaTitelList || row < 0 || row >= metaTitelList->numRows())
        return;
    if (hasUnsavedWork()) {
        const QString number = metaTitelList->cellText(row, 0).trimmed();
        // Another column of the metatariff shown: its positions stay as they are.
        if (number == m_loadedBundle)
            return;
        // When the unsaved work could not be settled, the old positions stay shown and the mark
        // must return to their bundle. Otherwise METAsave(), which goes by the marked row, would
        // write them under the newly clicked number.
        if (!settleUnsavedWork()) {
            const int loaded = loadedBundleRow();
            if (loaded >= 0) {
                // The list emits no signals while the mark is moved back, so this is not taken for
                // a new choice by the user.
                const QSignalBlocker blocker(metaTitelList);
                metaTitelList->clearSelection();
                metaTitelList->selectLine(loaded);
            }
            return;
        }
    }
    metaTitelshowItems(row, col);
}

// Finds the bundle by its number on each call instead of remembering a row, because rows shift
// when a bundle above is deleted. Gives -1 when nothing is loaded or the number is no longer
// listed.
int METAwindow::loadedBundleRow() const
{
    if (!metaTitelList || m_loadedBundle.isEmpty())
        return -1;
    for (int r = 0; r < metaTitelList->numRows(); ++r) {
        if (metaTitelList->cellText(r, 0).trimmed() == m_loadedBundle)
            return r;
    }
    return -1;
}

// Copies the eleven cells of each row, untrimmed and in list order. The same form serves for
// comparing with m_shownStored and for saving, so both must keep the same cells.
QList<QStringList> METAwindow::shownPositions() const
{
    QList<QStringList> rows;
    if (!metaList)
        return rows;
    for (int r = 0; r < metaList->numRows(); ++r) {
        QStringList cells;
        for (int dc = 0; dc < 11; ++dc)
            cells << metaList->cellText(r, dc);
        rows << cells;
    }
    return rows;
}

bool METAwindow::hasUnsavedWork() const
{
    // Compares contents instead of keeping a flag: an added, removed or edited row counts as
    // unsaved work, and a row changed back to its former cells does not.
    return metaList && shownPositions() != m_shownStored;
}

bool METAwindow::saveUnsavedWork()
{
    if (m_loadedBundle.isEmpty() || loadedBundleRow() < 0) {
        showNoBundleChosen();
        return false;
    }
    // Saves under the loaded bundle and not under the marked row as METAsave() does. When the user
    // clicks another bundle, the mark has already moved while the positions shown still belong to
    // the old one.
    return storePositions(m_loadedBundle);
}

void METAwindow::dropUnsavedWork()
{
    // What is stored is shown again; without a metatariff the positions simply count as given up.
    const int loaded = loadedBundleRow();
    if (loaded >= 0)
        metaTitelshowItems(loaded, 0);
    // After a successful reload the snapshot is already right. This line matters when no bundle is
    // loaded or the reload stopped early, for instance without a connection: hasUnsavedWork() is
    // false from here on and the user is not asked again.
    m_shownStored = shownPositions();
}

int METAwindow::askUnsavedWork()
{
    const QString which = m_loadedBundle.isEmpty() ? QString()
                                                   : QStringLiteral(" des Metatarifs Nr ") + m_loadedBundle;
    const int answer = ListBoxes::ask(ListBoxes::question(
        this, windowTitle(),
        QStringLiteral("Die Positionen") + which
            + QStringLiteral(" sind noch nicht gespeichert!\n\nSollen diese jetzt gespeichert werden?"),
        {QStringLiteral("Ja"), QStringLiteral("Nein"), QStringLiteral("Abbrechen")}));
    // Only the first two answers act. Anything else, not just the third button, is taken as
    // Cancel, so an unexpected result neither saves nor discards.
    return answer == 0 ? Save : answer == 1 ? Drop : Cancel;
}

void METAwindow::closeEvent(QCloseEvent *event)
{
    // The base class sees the event only if settleOnClose() agrees; otherwise its close handling
    // is left out.
    if (settleOnClose(event))
        QSplitter::closeEvent(event);
}

void METAwindow::metaTitelNew()
{
    // Both texts live outside the loop, so a dialog shown again after a missing entry still holds
    // what was typed before.
    QString number, name;
    while (true) {
        dialogInput dialog(this);
        dialog.setWindowTitle(QStringLiteral("Metatarif hinzufügen"));
        dialog.resize(380, 120);
        dialog.inputLines->addLine(QStringLiteral("Nummer"), 20, number);
        dialog.inputLines->setLineKey(QStringLiteral("Nummer"));
        dialog.inputLines->addLine(QStringLiteral("Bezeichnung"), 160, name);
        dialog.inputLines->setLineKey(QStringLiteral("Bezeichnung"));
        dialog.inputLines->setFocusLine(0);
        if (dialog.exec() != QDialog::Accepted) {
            showBusy(QString(), false);
            return;
        }
        number = dialog.inputLines->text(0).trimmed();
        name = dialog.inputLines->text(1).trimmed();
        // The entries are already trimmed, so a number of blanks alone is refused as empty. The
        // hint stays visible while the dialog opens again and is cleared on leaving the loop.
        if (number.isEmpty()) {
            showBusy(QStringLiteral("\nEs fehlt noch der Eintrag der Nummer!"), true);
            continue;
        }
        if (name.trimmed().isEmpty()) {
            showBusy(QStringLiteral("\nEs fehlt noch der Eintrag der Bezeichnung!"), true);
            continue;
        }
        showBusy(QString(), false);
        break;
    }
    bool taken = false, ok = false;
    {
        // The inner block ends the life of the database object before any message is shown or the
        // list is touched.
        PSQLiteDatabase db;
        if (!connectDatabase(&db))
            return;
        ok = MetatariffStore::saveTitle(&db, number, name, &taken);
    }
    // A number already in use is tested first, so the user gets the specific reason rather than
    // the general failure text.
    if (taken) {
        Messages::show(QStringLiteral("Die Metatarif-Nr. '") + number.trimmed()
                   + QStringLiteral("' ist bereits erfasst! \n\nBitte ändern Sie die Werte durch Doppelklick \n"
                                    "auf die Positon in der Metatarifliste."),
               20000, QString(), 65);
    } else if (ok) {
        // The list lies on a page of the tab widget; its parent is that page, which is brought to
        // the front so that the new row can be seen.
        tabWidget->setCurrentWidget(metaTitelList->parentWidget());
        metaTitelList->addLine({number, name});
        metaTitelList->clearSelection();
        metaTitelList->selectLine(metaTitelList->numRows() - 1);
        metaTitelList->adjustColumn(2);
        setBundleHeading(number);
        saved();
    } else {
        Messages::show(QStringLiteral(" Speichern war nicht erfolgreich! \n\n Daher Metatarif nicht angelegt. "), 3000);
    }
    showBusy(QString(), false);
}

bool METAwindow::metaTitelSave(QString nr, QString name)
{
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return false;
    // The caller learns only whether saving worked: a number already taken, a failed write and a
    // missing connection are not told apart, unlike in metaTitelNew().
    return MetatariffStore::saveTitle(&db, nr, name);
}

void METAwindow::metaTitelOpen()
{
    // Form without arguments for the context menu. With no current row the index is -1, which the
    // overload below turns away.
    if (metaTitelList)
        metaTitelOpen(metaTitelList->currentRow());
}

void METAwindow::metaTitelOpen(int row)
{
    if (!metaTitelList || metaTitelList->numRows() == 0 || row < 0 || row >= metaTitelList->numRows())
        return;
    // The old number and name are kept as listed, because renameTitle() needs them to find the
    // bundle and to tell whether it was changed elsewhere since the list was filled.
    const QString oldNumber = metaTitelList->cellText(row, 0).trimmed();
    const QString oldName = metaTitelList->cellText(row, 1).trimmed();
    QString number = oldNumber, name = oldName;
    while (true) {
        dialogInput dialog(this);
        dialog.setWindowTitle(QStringLiteral("Metatarif ändern"));
        dialog.resize(380, 120);
        dialog.inputLines->addLine(QStringLiteral("Nummer"), 20, number);
        dialog.inputLines->setLineKey(QStringLiteral("Nummer"));
        dialog.inputLines->addLine(QStringLiteral("Bezeichnung"), 160, name);
        dialog.inputLines->setLineKey(QStringLiteral("Bezeichnung"));
        dialog.inputLines->setFocusLine(0);
        const bool accepted = dialog.exec() == QDialog::Accepted;
        showBusy(QString(), false);
        if (!accepted)
            return;
        tabWidget->setCurrentWidget(metaTitelList->parentWidget());
        number = dialog.inputLines->text(0).trimmed();
        name = dialog.inputLines->text(1).trimmed();
        if (number.isEmpty()) {
            showBusy(QStringLiteral("\nEs fehlt noch der Eintrag der Nummer!"), true);
            continue;
        }
        if (name.isEmpty()) {
            showBusy(QStringLiteral("\nEs fehlt noch der Eintrag der Bezeichnung!"), true);
            continue;
        }
        break;
    }
    // Confirming without a change ends here, with neither a database access nor a message about
    // saving.
    if (number == oldNumber && name == oldName)
        return;
    // Starts as Failed, so only a result from the store can lead on to the changes in the list.
    MetatariffStore::TitleChange change = MetatariffStore::TitleChange::Failed;
    QString storedName;
    {
        PSQLiteDatabase db;
        if (!connectDatabase(&db))
            return;
        // storedName is read only for ChangedMeanwhile: it then holds the name stored now, or is
        // empty if the bundle has been deleted.
        change = MetatariffStore::renameTitle(&db, oldNumber, oldName, number, name, &storedName);
    }
    if (change == MetatariffStore::TitleChange::NumberTaken) {
        Messages::show(QStringLiteral("Ein Metatarif mit der Nr. '") + number
                           + QStringLiteral("' existiert bereits! \n\nDie Änderung ist daher nicht erlaubt."),
                       20000, QString(), 65);
        return;
    }
    if (change == MetatariffStore::TitleChange::ChangedMeanwhile) {
        showTitleChangedMeanwhile(row, oldNumber, oldName, storedName,
                                  QStringLiteral("Ihre Änderung (Nr '") + number + QStringLiteral("', '") + name
                                      + QStringLiteral("') wurde nicht gespeichert."));
        return;
    }
    if (change != MetatariffStore::TitleChange::Done) {
        Messages::show(QStringLiteral(" Speichern war nicht erfolgreich! \n Daher Metatarif nicht geändert. "), 3000);
        return;
    }
    // The row is rewritten only after the store reported Done; the refusals above leave the list
    // to its old text or to showTitleChangedMeanwhile().
    metaTitelList->setLine({number, name}, row);
    metaTitelList->adjustColumn(2);
    // The list row already bears the new number, so m_loadedBundle has to follow. If "12" became
    // "15" and it stayed "12", loadedBundleRow() would give -1 and the unsaved positions could not
    // be stored. Loading again instead would discard them.
    if (oldNumber == m_loadedBundle && hasUnsavedWork()) {
        // The positions not stored stay in the window; they now belong to the new number,
        // under which the stored ones were moved unchanged.
        m_loadedBundle = number;
        setBundleHeading(number);
    } else if (hasUnsavedWork()) {
        // The positions not stored of another bundle stay shown with their bundle chosen.
        keepUnsavedBundleChosen();
    } else {
        // With nothing unsaved the renamed bundle is simply loaded, even if another one was shown
        // before; this also brings m_loadedBundle and the heading to the new number.
        metaTitelshowItems(row, 0);
    }
    saved();
}

void METAwindow::keepUnsavedBundleChosen()
{
    const int loaded = loadedBundleRow();
    if (loaded < 0)
        return;
    // Signals of the list stay blocked to the end of the method, so that moving the mark does not
    // run as a choice of the user.
    const QSignalBlocker blocker(metaTitelList);
    metaTitelList->clearSelection();
    metaTitelList->selectLine(loaded);
    // The current row is set in addition to the selection, because METAsave() demands both: the
    // row it reads is the current one, and it must be selected.
    metaTitelList->setCurrentIndex(metaTitelList->model()->index(loaded, 2));
}

// Called when a rename or a deletion found the bundle different from the listed one. An empty
// storedName means that it was deleted, any other that it now has that name. The text in what says
// which of the user's actions did not take place.
void METAwindow::showTitleChangedMeanwhile(int row, const QString &number, const QString &listedName,
                                          const QString &storedName, const QString &what)
{
    // The listed row is shown as stored now; the positions shown stay as they are.
    if (storedName.isEmpty()) {
        Messages::show(QStringLiteral(" Der Metatarif Nr ") + number + QStringLiteral(" '") + listedName
                           + QStringLiteral("' wurde inzwischen in einem anderen Fenster oder an einem anderen "
                                            "Arbeitsplatz gelöscht. \n\n ")
                           + what + QStringLiteral(" Die Zeile wurde aus der Liste entfernt. "),
                       8000);
        if (number != m_loadedBundle || !hasUnsavedWork()) {
            {
                const QSignalBlocker blocker(metaTitelList);
                metaTitelList->removeLine(row);
            }
            // The window's state of the bundle is emptied as a whole. With no rows shown and an
            // empty snapshot, hasUnsavedWork() is false, so no question about saving follows for a
            // bundle that no longer exists.
            if (number == m_loadedBundle) {
                metaList->removeAllLines();
                m_loadedBundle.clear();
                m_loadedPositions.clear();
                m_positionsLoaded = false;
                m_shownStored.clear();
                clearTotal();
            }
        }
    } else {
        Messages::show(QStringLiteral(" Der Metatarif Nr ") + number + QStringLiteral(" '") + listedName
                           + QStringLiteral("' wurde inzwischen in einem anderen Fenster oder an einem anderen "
                                            "Arbeitsplatz geändert; gespeichert ist jetzt '")
                           + storedName + QStringLiteral("'. \n\n ") + what
                           + QStringLiteral(" Die Liste zeigt jetzt den gespeicherten Namen. "),
                       8000);
        // The row takes over the stored name not only for display: the next rename or deletion
        // passes the listed name to the store, and with the old one it would be turned away again.
        metaTitelList->setLine({number, storedName}, row);
        metaTitelList->adjustColumn(2);
    }
    // Whichever branch ran, unsaved positions keep their own bundle marked, so that a later save
    // goes to the right number.
    if (hasUnsavedWork())
        keepUnsavedBundleChosen();
}

void METAwindow::metaTitelDelete()
{
    if (!metaTitelList || metaTitelList->numRows() == 0)
        return;
    const int row = metaTitelList->currentRow();
    if (row < 0)
        return;
    const QString number = metaTitelList->cellText(row, 0).trimmed();
    const QString name = metaTitelList->cellText(row, 1).trimmed();
    if (!askYes(this, QStringLiteral("Wollen Sie den Metatarif\nNr ") + number
                          + QStringLiteral("\nwirklich definitiv löschen?")))
        return;
    MetatariffStore::TitleChange change = MetatariffStore::TitleChange::Failed;
    QString storedName;
    {
        PSQLiteDatabase db;
        if (!connectDatabase(&db))
            return;
        // The listed name goes along with the number, so a bundle renamed elsewhere since the list
        // was filled is reported as ChangedMeanwhile and nothing is deleted.
        change = MetatariffStore::deleteTitle(&db, number, name, &storedName);
    }
    if (change == MetatariffStore::TitleChange::ChangedMeanwhile) {
        showTitleChangedMeanwhile(row, number, name, storedName,
                                  QStringLiteral("Es wurde nichts gelöscht."));
        return;
    }
    if (change != MetatariffStore::TitleChange::Done) {
        Messages::show(QStringLiteral(" Löschen war nicht erfolgreich! \n Der Metatarif Nr ") + number
                           + QStringLiteral(" bleibt bestehen. "),
                       3000);
        return;
    }
    // Worked out before the block below clears m_loadedBundle, since the comparison needs it. True
    // only if another bundle was deleted while the loaded one has unsaved positions.
    const bool otherKept = number != m_loadedBundle && hasUnsavedWork();
    if (number == m_loadedBundle) {
        // The positions shown go with the metatariff, also those not stored.
        metaList->removeAllLines();
        m_loadedBundle.clear();
        m_loadedPositions.clear();
        m_positionsLoaded = false;
        m_shownStored.clear();
    }
    // In single selection mode a Qt item view picks a neighbour by itself when its current row is
    // removed. Switching selection off for the removal prevents that; the next bundle is chosen
    // below.
    metaTitelList->setSelectionMode(QAbstractItemView::NoSelection);
    metaTitelList->removeLine(row);
    metaTitelList->setSelectionMode(QAbstractItemView::SingleSelection);
    if (otherKept) {
        // The positions not stored of another bundle stay shown with their bundle chosen.
        keepUnsavedBundleChosen();
        return;
    }
    // The bundle above the deleted one is shown next: after row 3 it is row 2. After row 0 it is
    // again row 0, now holding the bundle that came second.
    const int above = row > 0 ? row - 1 : 0;
    if (metaTitelList->numRows() > 0) {
        metaTitelList->setCurrentIndex(metaTitelList->model()->index(above, 2));
        metaTitelshowItems(above, 0);
    } else {
        clearTotal();
    }
}

void METAwindow::metaTitelColsAdjust()
{
    metaTitelList->adjustAllColumnWidths();
    metaTitelList->adjustAllRowHeights();
}

void METAwindow::metaTitelPopup(int, int, const QPoint &pos)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Neu"), this, &METAwindow::metaTitelNew);
    // The method has two overloads; qOverload<>() picks the one without arguments, which acts on
    // the current row.
    menu.addAction(QStringLiteral("Ändern"), this, qOverload<>(&METAwindow::metaTitelOpen));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Alle Spaltenbreiten optimieren"), this, &METAwindow::metaTitelColsAdjust);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Löschen"), this, &METAwindow::metaTitelDelete);
    menu.exec(pos);
}

// ---- adding positions ---------------------------------------------------------------------------

void METAwindow::finishAddedRow(bool totalAfterSave)
{
    // Catalogue rows arrive complete, so their total is worked out before saving; moveTarmed()
    // asks for it after saving. Either way it is calculated once per added row.
    if (!totalAfterSave)
        calculateTotal();
    // METAcolsAdjust() resizes all columns. The width of the text column is remembered and put
    // back, so a long position text does not push the amounts out of view.
    const int textWidth = metaList->columnWidth(4);
    METAcolsAdjust();
    metaList->setColumnWidth(4, textWidth);
    // Stores all rows shown, not just the new one. If that fails, the row stays in the list and
    // differs from m_shownStored, so hasUnsavedWork() reports it later.
    METAsave();
    if (totalAfterSave)
        calculateTotal();
    metaList->clearSelection();
    metaList->setSelectionMode(QAbstractItemView::NoSelection);
    metaList->selectLine(metaList->numRows() - 1);
    metaList->setSelectionMode(QAbstractItemView::MultiSelection);
}

bool METAwindow::askAddCount(const QString &title, int width, bool decimalCount, const QString &details,
                             QString *count)
{
    // Asks until the count is usable or the user cancels. The dialog and its details panel are
    // built anew in each round, and the count line starts empty each time.
    for (;;) {
        dialogInput dialog(this);
        dialog.setWindowTitle(title);
        dialog.resize(width, 90);
        if (decimalCount)
            dialog.inputLines->addPriceLine(QStringLiteral("Anzahl"), 10, QString(), 2);
        else
            addWholeCountLine(dialog.inputLines, QString());
        dialog.inputLines->setLineKey(QStringLiteral("Anzahl"));
        if (!details.isEmpty())
            dialog.addExtension(detailsPanel(details));
        if (dialog.exec() != QDialog::Accepted) {
            showBusy(QString(), false);
            return false;
        }
        *count = dialog.inputLines->text(0);
        // With decimalCount "0,5" passes as 0.5; without it the same text is refused, because it
        // is no whole number. The count is handed back as typed, so callers convert it themselves
        // and may use it only after a true result.
        if (decimalCount ? !count->trimmed().isEmpty() && number(*count) != 0 : wholeCountOk(*count))
            return true;
        showStatus(decimalCount ? QStringLiteral("Bitte geben Sie eine korrekte Anzahl ein!")
                                : QStringLiteral("Bitte geben Sie eine korrekte Anzahl (1, 2,...) ein!"));
    }
}

// Marks the row already present, so that the user can find it and edit it by a double click as the
// message suggests.
void METAwindow::showAlreadyListed(int row, const QString &text)
{
    Messages::show(text, 20000, QString(), 65);
    metaList->clearSelection();
    metaList->selectLine(row);
}

// The row must hold eleven cells in the order that the rest of the window reads: count, number,
// text, reference number, price, tax points, an empty cell here, tax point value, VAT rate, total
// and list mark. The mark in cell 10 decides later which list the position is priced from.
void METAwindow::addCatalogueRow(const QStringList &row)
{
    metaList->addLine(row);
    finishAddedRow(false);
    showBusy(QString(), false);
}

void METAwindow::moveTarif()
{
    if (!tarifeList || !metaList || tarifeList->currentRow() < 0)
        return;
    const int r = tarifeList->currentRow();
    const QString nr = tarifeList->cellText(r, 0).trimmed(), text = tarifeList->cellText(r, 1);
    const QString tp = tarifeList->cellText(r, 2).trimmed(), price = tarifeList->cellText(r, 3).trimmed();
    QString count;
    if (!askAddCount(QStringLiteral("Leistung hinzufügen (Pos.-Nr: ") + nr + QLatin1Char(')'), 280, false, QString(),
                     &count))
        return;
    // Duplicates are sought by the number alone, in column 1, whichever list the row found came
    // from. The count already entered is dropped; the user has to edit the existing row.
    const int found = metaList->findLine(1, nr);
    if (found >= 0) {
        showAlreadyListed(found, QStringLiteral("Die Leistung (Pos.-Nr ") + metaList->cellText(found, 1)
                                     + QStringLiteral(") vom ") + metaList->cellText(found, 0)
                                     + QStringLiteral(" \nist bereits erfasst! \n\nBitte ändern Sie die Werte durch "
                                                      "Doppelklick \nauf die Liste der erfassten Leistungen."));
        return;
    }
    // Passing the text through an integer tidies it: "03" is stored as "3".
    const QString n = QString::number(count.trimmed().toInt());
    const QString vat = knownOrTell(vatRateAt(BillingValue::VatServices, bundleDate()));
    if (vat.isNull())
        return;
    QStringList row;
    // Priced as lookupOwnTariffPosition prices the bundle again when it is opened.
    if (!isEmptyOrZero(price)) {
        row = QStringList{n,
                          nr,
                          text,
                          QString(),
                          normalizePrice(price),
                          QString(),
                          QString(),
                          QString(),
                          vat,
                          ownTariffTotal(number(n), number(price), 1.0, vat),
                          QStringLiteral("Talt")};
    } else if (!tp.isEmpty()) {
        QString tpw = knownOrTell(billingValue(BillingValue::OwnTariffTaxPoint));
        if (tpw.isNull())
            return;
        // An unknown tax point value has already ended the method. One that is known but empty or
        // zero is replaced by 1.00, so that 40 points are totalled as 40 × 1.00.
        if (isEmptyOrZero(tpw))
            tpw = QStringLiteral("1.00");
        row = QStringList{n,
                          nr,
                          text,
                          QString(),
                          QString(),
                          tp,
                          QString(),
                          tpw,
                          vat,
                          ownTariffTotal(number(n), number(tp), number(tpw), vat),
                          QStringLiteral("Talt")};
    } else {
        // Nothing to calculate here, so the VAT cell stays empty along with price, points and
        // total.
        row = QStringList{n, nr, text, QString(), QString(), QString(), QString(), QString(), QString(), QString(),
               QStringLiteral("Talt")};
    }
    addCatalogueRow(row);
}

void METAwindow::moveMedi(QTreeWidgetItem *item, QString)
{
    if (!item || !metaList)
        return;
    // Short access to the columns of the chosen catalogue entry. Here they are name 0, substance
    // 1, price 2, SwissMedic number 3, generic 4, co-payment 5, limitation 6 and pharmacode 7; the
    // other catalogues order theirs differently.
    auto c = [item](int i) { return item->text(i); };
    QString html = section(QStringLiteral("Medikament Name:"), c(0)) + section(QStringLiteral("Substanz:"), c(1))
                   + section(QStringLiteral("Preis:"), c(2).trimmed());
    html += c(3).isEmpty() ? QStringLiteral("<hr><b>SwissMedic-Nr:</b>&nbsp;keine gefunden!<br>Möglicherweise wird "
                                            "es deshalb von der Versicherung <b>nicht</b> bezahlt!")
                           : QStringLiteral("<hr><b>SwissMedic-Nr:</b>&nbsp;") + c(3) + QStringLiteral("<br>");
    if (!c(4).isEmpty())
        html += QStringLiteral("<hr><b>Generikum:</b>&nbsp;") + c(4) + QStringLiteral("<br>");
    if (!c(5).isEmpty())
        html += QStringLiteral("<hr><b>Selbstbehalt -20%:</b>&nbsp;") + c(5) + QStringLiteral("<br>");
    if (!c(6).isEmpty())
        html += QStringLiteral("<hr><b>Limitation:</b>&nbsp;") + c(6) + QStringLiteral("<br>");
    html += section(QStringLiteral("Pharmacode:"), c(7).trimmed().isEmpty() ? QStringLiteral("Kein Pharmacode!") : c(7));

    QString count;
    if (!askAddCount(QStringLiteral("Medikament hinzufügen (") + c(0) + QLatin1Char(')'), 380, true, html, &count))
        return;
    const int found = metaList->findLine(1, c(3), 2, c(0));
    if (found >= 0) {
        showAlreadyListed(found, QStringLiteral("Das Medikament (") + metaList->cellText(found, 2) + QLatin1Char(')')
                                     + kDuplicateEnd);
        return;
    }
    const QString vat = knownOrTell(vatRateAt(BillingValue::VatMedicaments, bundleDate()));
    if (vat.isNull())
        return;
    const QString price = c(2).trimmed();
    // Without a SwissMedic number the pharmacode takes its place in the number cell. Parts of a
    // pack are allowed: a count of "0,5" is stored as "0.5" and at a price of 12.40 passes 6.20 on
    // to totalWithVat().
    addCatalogueRow({g6(number(count)), c(3).isEmpty() ? c(7) : c(3), c(0), QString(),
                     normalizePrice(price), QString(), QString(), QString(), vat,
                     totalWithVat(number(count) * number(price), vat), QStringLiteral("Medi")});
}

void METAwindow::moveLabor(QTreeWidgetItem *item, QString)
{
    if (!item || !metaList)
        return;
    auto c = [item](int i) { return item->text(i); };
    const QString html = section(QStringLiteral("Analyse Name:"), c(1)) + section(QStringLiteral("Preis:"), c(2))
                         + section(QStringLiteral("Anonymer Code:"), c(3), shownValue(c(3)))
                         + section(QStringLiteral("Interpretation / Limitation:"), c(4), shownValue(c(4)));
    QString count;
    if (!askAddCount(QStringLiteral("Laboranalyse hinzufügen (") + c(0) + QLatin1Char(')'), 380, false, html, &count))
        return;
    const int found = metaList->findLine(1, c(0));
    if (found >= 0) {
        showAlreadyListed(found, QStringLiteral("Die Analyse (") + metaList->cellText(found, 2) + QLatin1Char(')')
                                     + kDuplicateEnd);
        return;
    }
    const QString n = QString::number(count.trimmed().toInt());
    const QString vat = knownOrTell(vatRateAt(BillingValue::VatLaboratory, bundleDate()));
    if (vat.isNull())
        return;
    // The price goes into the tax point cell with a point value of 1.000, and the price cell stays
    // empty. Three analyses at 8.50 thus pass 25.50 on to totalWithVat().
    addCatalogueRow({n, c(0), c(1), QString(), QString(), normalizePrice(c(2)), QString(),
                     QStringLiteral("1.000"), vat, totalWithVat(number(n) * number(c(2)), vat),
                     QStringLiteral("Lab")});
}

void METAwindow::movePhysio(QTreeWidgetItem *item, QString)
{
    if (!item || !metaList)
        return;
    auto c = [item](int i) { return item->text(i); };
    const QString html = section(QStringLiteral("Physio-Positionstext:"), c(1)) + section(QStringLiteral("Preis:"), c(2))
                         + section(QStringLiteral("Limitation:"), c(3), shownValue(c(3)))
                         + section(QStringLiteral("Interpretation:"), c(4), shownValue(c(4)));
    QString count;
    if (!askAddCount(QStringLiteral("Physio-Position hinzufügen (") + c(0) + QLatin1Char(')'), 380, false, html,
                     &count))
        return;
    // Number and text must both match for a duplicate, so two entries with the same number but
    // different texts can stand side by side. Analyses and materials are compared by number alone.
    const int found = metaList->findLine(1, c(0), 2, c(1));
    if (found >= 0) {
        showAlreadyListed(found, QStringLiteral("Die Physio-Position (") + metaList->cellText(found, 2) + QLatin1Char(')')
                                     + kDuplicateEnd);
        return;
    }
    const QString n = QString::number(count.trimmed().toInt());
    const QString vat = knownOrTell(vatRateAt(BillingValue::VatPhysio, bundleDate()));
    if (vat.isNull())
        return;
    addCatalogueRow({n, c(0), c(1), QString(), QString(), normalizePrice(c(2)), QString(),
                     QStringLiteral("1.000"), vat, totalWithVat(number(n) * number(c(2)), vat),
                     QStringLiteral("Phy")});
}

void METAwindow::moveMaterial(QTreeWidgetItem *item, QString)
{
    if (!item || !metaList)
        return;
    auto c = [item](int i) { return item->text(i); };
    // A quantity of "0" counts as none, so neither the panel nor the stored text shows a zero in
    // front of the unit.
    const bool quantity = !c(2).isEmpty() && c(2) != QLatin1String("0");
    const QString html = section(QStringLiteral("MiGeL Positionstext:"), c(1))
                         + section(QStringLiteral("Einheit:"), quantity ? c(2) + QLatin1Char(' ') + c(3) : c(3))
                         + section(QStringLiteral("Preis:"), c(4));
    QString count;
    if (!askAddCount(QStringLiteral("Material hinzufügen (Nr ") + c(0) + QLatin1Char(')'), 380, false, html, &count))
        return;
    const int found = metaList->findLine(1, c(0));
    if (found >= 0) {
        showAlreadyListed(found, QStringLiteral("Das Mittel (") + metaList->cellText(found, 2) + QLatin1Char(')')
                                     + kDuplicateEnd);
        return;
    }
    // Quantity and unit become part of the position text, because the row has no cells for them.
    // "Verband" with "10" and "Stück" gives "Verband: 10 Stück", with the unit alone "Verband:
    // Stück", and with neither the text stays as it is.
    QString text = c(1);
    if (quantity && !c(3).isEmpty())
        text += QStringLiteral(": ") + c(2) + QLatin1Char(' ') + c(3);
    else if (quantity)
        text += QStringLiteral(": ") + c(2);
    else if (!c(3).isEmpty())
        text += QStringLiteral(": ") + c(3);
    QString price = c(4);
    price.replace(QLatin1Char(','), QLatin1Char('.'));
    const QString vat = knownOrTell(vatRateAt(BillingValue::VatMigel, bundleDate()));
    if (vat.isNull())
        return;
    addCatalogueRow({count, c(0), text, QString(), price, QString(), QString(), QString(), vat,
                     totalWithVat(number(count) * number(c(4)), vat), QStringLiteral("MiGe")});
}

// Unlike the other lists, the number can be changed in the dialog and a reference number added.
// The row is therefore priced by lookupPositionPrice() from what was typed and not from the tree
// item, and there is no search for duplicates.
void METAwindow::moveTarmed(QTreeWidgetItem *item, QString)
{
    if (!item || !metaList)
        return;
    auto c = [item](int i) { return item->text(i); };
    dialogInput dialog(this);
    dialog.setWindowTitle(QStringLiteral("Tarmed-Tarif hinzufügen (Nr ") + c(0) + QLatin1Char(')'));
    dialog.resize(380, 150);
    addWholeCountLine(dialog.inputLines, QString());
    dialog.inputLines->setLineKey(QStringLiteral("Anzahl"));
    dialog.inputLines->addLine(QStringLiteral("Ziffer"), c(0));
    dialog.inputLines->setLineKey(QStringLiteral("Ziffer"));
    dialog.inputLines->addLine(QStringLiteral("Bezugsziffer"), QString());
    dialog.inputLines->setLineKey(QStringLiteral("Bezugsziffer"));
    // The panel appears only if there is a medical or technical interpretation; the position text
    // alone does not bring it up.
    if (!c(4).isEmpty() || !c(5).isEmpty()) {
        const QString html = section(QStringLiteral("Text der Position:"), c(1), !c(1).isEmpty())
                             + section(QStringLiteral("Medizinische Interpretation:"), c(4), !c(4).isEmpty())
                             + section(QStringLiteral("Technische Interpretation:"), c(5), !c(5).isEmpty());
        dialog.addExtension(detailsPanel(html));
    }
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString count = dialog.inputLines->text(0);
    // An empty count ends the method silently, like cancelling. A count that is no whole number is
    // told, but the dialog does not open again.
    if (count.trimmed().isEmpty())
        return;
    if (!wholeCountOk(count)) {
        showStatus(QStringLiteral("Bitte geben Sie eine korrekte Anzahl (1, 2,...) ein!"));
        return;
    }
    QString message;
    const PositionRow position =
        lookupPositionPrice(QString(), &message, QStringLiteral("TarM"), bundleDate(), count, dialog.inputLines->text(1),
                            dialog.inputLines->text(2), QString(), QString(), QString(), QString(), bundleLaw());
    if (position.isEmpty())
        return;
    // The empty row is added only after the lookup found the position, so a failed lookup leaves
    // no blank line behind.
    metaList->addLine(QStringList() << QString() << QString() << QString() << QString() << QString() << QString()
                                    << QString() << QString() << QString() << QString() << QString());
    fillPosition(metaList->numRows() - 1, position);
    finishAddedRow(true);
}

// ---- positions ------------------------------------------------------------------------------------

void METAwindow::METAopen()
{
    if (metaList)
        METAopen(metaList->currentRow());
}

void METAwindow::METAopen(int row)
{
    if (!metaList || metaList->numRows() == 0 || row < 0 || row >= metaList->numRows())
        return;
    // These three are what the user may edit; the values typed last stay in them when the dialog
    // opens again. The list mark is fixed, so a changed number is looked up in the same list as
    // before.
    QString count = metaList->cellText(row, 0).trimmed();
    QString nr = metaList->cellText(row, 1).trimmed();
    QString reference = metaList->cellText(row, 3).trimmed();
    const QString list = metaList->cellText(row, 10).trimmed();
    while (true) {
        dialogInput dialog(this);
        dialog.setWindowTitle(QStringLiteral("Position (Nr ") + nr + QStringLiteral(") ändern"));
        dialog.resize(380, 160);
        // A medicament may be a part of a pack, as when it was added.
        const bool decimalCount = list == QLatin1String("Medi");
        if (decimalCount)
            dialog.inputLines->addPriceLine(QStringLiteral("Anzahl"), 10, count, 2);
        else
            addWholeCountLine(dialog.inputLines, count);
        dialog.inputLines->setLineKey(QStringLiteral("Anzahl"));
        dialog.inputLines->addLine(QStringLiteral("Ziffer"), nr);
        dialog.inputLines->setLineKey(QStringLiteral("Ziffer"));
        dialog.inputLines->addLine(QStringLiteral("Bezugsziffer"), reference);
        dialog.inputLines->setLineKey(QStringLiteral("Bezugsziffer"));
        dialog.inputLines->setFocusLine(0);
        if (dialog.exec() != QDialog::Accepted)
            return;
        count = dialog.inputLines->text(0);
        nr = dialog.inputLines->text(1);
        reference = dialog.inputLines->text(2);
        // The rule is the one used when adding: "0,5" is fine for a medicament and refused
        // elsewhere. An empty count opens the dialog again without a hint.
        if (decimalCount ? !count.trimmed().isEmpty() && number(count) != 0 : wholeCountOk(count))
            break;
        if (!count.trimmed().isEmpty())
            showStatus(QStringLiteral("Bitte geben Sie eine korrekte Anzahl (1, 2,...) ein!"));
    }
    QString message;
    const PositionRow position = lookupPositionPrice(QString(), &message, list, bundleDate(), count, nr, reference,
                                                     QString(), QString(), QString(), QString(), bundleLaw());
    // A message from the lookup stops the change even if a position came with it; the row keeps
    // its old cells and nothing is saved.
    if (!message.isEmpty()) {
        Messages::show(QStringLiteral("\n") + message + QStringLiteral("\n"), 15000, QString(), 65);
        return;
    }
    if (position.isEmpty())
        return;
    // The row is overwritten in place, so the order of the positions stays the same. Price, VAT
    // and total come from the new lookup, not from the old cells.
    fillPosition(row, position);
    METAsave();
    calculateTotal();
}

void METAwindow::METAdelete()
{
    if (!metaList || metaList->numRows() == 0)
        return;
    const int row = metaList->currentRow();
    if (row < 0)
        return;
    const QString posNr = metaList->cellText(row, 1).trimmed();
    const QString bundle = openBundleNumber();
    // The row index is used to address m_loadedPositions, so it means something only if the load
    // succeeded and the current bundle is the loaded one.
    if (!m_positionsLoaded || bundle != m_loadedBundle)
        return;
    // New rows are appended at the end, so indexes beyond the loaded rows belong to rows not
    // stored. With four loaded positions, row 4 is the fifth and is only taken out of the list.
    if (row >= m_loadedPositions.size()) {
        // A row this window added and could not save: nothing of it is stored.
        metaList->removeLine(row);
        calculateTotal();
        return;
    }
    if (hasUnsavedWork()) {
        // Positions not stored are settled first; given up, the stored ones are shown again and
        // the user chooses the position anew.
        const int loads = m_loads;
        // If the unsaved work was dropped, the list was built again and row may now point at
        // another position, so the deletion ends here. If it was saved, m_loads is unchanged, the
        // rows stand as before and the deletion goes on.
        if (!settleUnsavedWork() || m_loads != loads)
            return;
    }
    if (!askYes(this, QStringLiteral("Wollen Sie die Position\nNr ") + posNr
                          + QStringLiteral("\nwirklich definitiv löschen?")))
        return;
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return;
    bool changedMeanwhile = false, bundleGone = false;
    // The position is named by its index together with all the rows loaded, so the store can
    // compare them with what it holds now. The number alone would not do, since it may occur more
    // than once.
    const bool ok = MetatariffStore::deleteLoadedPosition(&db, bundle, row, m_loadedPositions, &changedMeanwhile,
                                                          &bundleGone);
    db.close();
    if (!ok) {
        showRefusal(bundle, changedMeanwhile, bundleGone, QStringLiteral("Die Position Nr ") + posNr
                                                              + QStringLiteral(" wurde nicht gelöscht."),
                    QStringLiteral(" Löschen war nicht erfolgreich! "));
        return;
    }
    // What this window remembers as loaded is what it shows: the stored positions, read again.
    if (metaTitelList)
        metaTitelshowItems(metaTitelList->currentRow(), 0);
}

void METAwindow::showRefusal(const QString &number, bool changedMeanwhile, bool bundleGone, const QString &what,
                             const QString &failed)
{
    // A deleted bundle is tested first, since advice to choose it again would lead nowhere. The
    // text in what follows the first two reasons; failed stands alone for any other cause.
    if (bundleGone)
        Messages::show(QStringLiteral(" Der Metatarif Nr ") + number
                           + QStringLiteral(" wurde inzwischen in einem anderen Fenster oder an einem anderen "
                                            "Arbeitsplatz gelöscht. \n\n ")
                           + what + QStringLiteral(" "),
                       8000);
    else if (changedMeanwhile)
        Messages::show(QStringLiteral(" Die Positionen des Metatarifs Nr ") + number
                           + QStringLiteral(" wurden inzwischen in einem anderen Fenster oder an "
                                            "einem anderen Arbeitsplatz geändert. \n\n ")
                           + what
                           + QStringLiteral(" Um die gespeicherten Positionen zu sehen, wählen Sie "
                                            "den Metatarif neu an. "),
                       8000);
    else
        Messages::show(failed, 3000);
}

bool METAwindow::METAsave()
{
    // An empty list is not saved and false comes back without a message. Removing stored positions
    // goes through METAdelete() instead.
    if (!metaList || !metaTitelList || metaList->numRows() == 0)
        return false;
    const int current = metaTitelList->numRows() == 0 ? -1 : metaTitelList->currentRow();
    // A current row alone is not enough: after clearSelection() a row can still be current without
    // being marked, and the positions would go to a bundle the user does not see as chosen.
    if (current < 0 || !metaTitelList->isRowSelected(current)) {
        showNoBundleChosen();
        return false;
    }
    return storePositions(metaTitelList->cellText(current, 0).trimmed());
}

bool METAwindow::storePositions(const QString &number)
{
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return false;
    // Taken once, so that the rows written and the rows remembered as stored in m_shownStored are
    // the same.
    const QList<QStringList> rows = shownPositions();
    // Saved over the positions this window loaded only while they are still stored so.
    const bool check = m_positionsLoaded && number == m_loadedBundle;
    bool changedMeanwhile = false, bundleGone = false;
    // The loaded rows go along for comparison only if they belong to this bundle; otherwise a null
    // pointer is passed, because rows of another bundle would never match.
    const bool ok = MetatariffStore::savePositions(&db, number, rows, check ? &m_loadedPositions : nullptr,
                                                   &changedMeanwhile, &bundleGone);
    if (ok) {
        // Runs on the same connection right after the write. Without it the next save would
        // compare the database with the rows from before this one and take the window's own change
        // for somebody else's.
        rememberStoredPositions(db, number);
        m_shownStored = rows;
    }
    db.close();
    // On failure m_shownStored is left alone, so the rows still count as unsaved and the user is
    // asked about them before they are lost.
    if (ok)
        saved();
    else
        showRefusal(number, changedMeanwhile, bundleGone,
                    QStringLiteral("Die Positionen wurden nicht gespeichert; sie bleiben in diesem Fenster, "
                                   "wie Sie sie eingegeben haben."),
                    QStringLiteral(" Speichern war nicht erfolgreich! "));
    return ok;
}

// Reads the positions back rather than copying the rows just written, so later comparisons use
// exactly what the database returns. If reading fails, m_positionsLoaded is false and METAdelete()
// does nothing until the bundle is loaded again.
void METAwindow::rememberStoredPositions(PSQLiteDatabase &db, const QString &number)
{
    m_loadedBundle = number;
    m_positionsLoaded = MetatariffStore::positions(&db, number, &m_loadedPositions);
}

void METAwindow::METAcolsAdjust()
{
    metaList->adjustAllColumnWidths();
    metaList->adjustAllRowHeights();
}

void METAwindow::METApopup(int, int, const QPoint &pos)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Ändern"), this, qOverload<>(&METAwindow::METAopen));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Alle Spaltenbreiten optimieren"), this, &METAwindow::METAcolsAdjust);
    menu.addSeparator();
    // The lambda drops the bool that METAsave() returns; success and failure are told to the user
    // by the save itself.
    menu.addAction(QStringLiteral("Alle Positionen speichern"), this, [this] { METAsave(); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Löschen"), this, &METAwindow::METAdelete);
    menu.exec(pos);
}

void METAwindow::tarifePopup(int, int, const QPoint &pos)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Alle Spaltenbreiten optimieren"), this, &METAwindow::tarifeColsAdjust);
    menu.exec(pos);
}

void METAwindow::tarifeColsAdjust()
{
    tarifeList->adjustAllColumnWidths();
    tarifeList->adjustAllRowHeights();
}

// ---- window behaviours of the standalone browser ------------------------------------------------

bool METAwindow::eventFilter(QObject *watched, QEvent *event)
{
    // The service window builds its own grid into metaList and handles its keys itself.
    if (metaObject() == &METAwindow::staticMetaObject && metaList && watched == metaList) {
        // The key deletes the current position by the same path as the menu, including its
        // question. The event is not swallowed here but goes on to the base class below.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
            METAdelete();
        } else if (event->type() == QEvent::Resize && totalEdit) {
            const QTextBlock first = totalEdit->document()->firstBlock();
            const QRectF r = totalEdit->document()->documentLayout()->blockBoundingRect(first);
            const int h = int(r.bottom() - r.top()) - 9;
            // A text not laid out yet has a height of 0, which gives -9; the boxes then keep their
            // present height.
            if (h > 0) {
                if (totalBox)
                    totalBox->setFixedHeight(h);
                for (QWidget *box : qAsConst(searchBoxes))
                    box->setFixedHeight(h);
            }
        }
    }
    return QSplitter::eventFilter(watched, event);
}

void METAwindow::resizeEvent(QResizeEvent *event)
{
    QSplitter::resizeEvent(event);
    // Compares the exact class, so a derived window keeps its own division. QSplitter scales the
    // sizes to the space it has: at 1000 pixels the panes get about 400 and 600. This runs at each
    // resize, so a handle moved by the user returns to that ratio.
    if (metaObject() == &METAwindow::staticMetaObject && count() == 2)
        setSizes({40, 60});
}
