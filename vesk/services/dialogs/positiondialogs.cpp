// The add-position dialogs of the service window.
#include "positiondialogs.h"

#include "basetext.h"
#include "busynote.h"
#include "messagesink.h"
#include "dialoginput.h"
#include "mainsettings.h"
#include "pinifile.h"
#include "pinputlines.h"
#include "plinein.h"
#include "pnumberin.h"
#include "positionrow.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "settingsave.h"
#include "tariffdatabase.h"
#include "tarmedadding.h"
#include "tarmedlists.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QTreeWidgetItem>

namespace {

// Silently does nothing when the line at index has no PLineIn as its editor, because the cast then
// gives null. A wrong index or another kind of line therefore shows up as a missing default, not
// as an error.
void setDefault(PInputLines *lines, int index, const QString &text)
{
    if (auto *line = qobject_cast<PLineIn *>(lines->lineEdit(index)))
        line->setDefaultText(text);
}

// Callers test the result with >= 0 to learn whether the dialog has such a line, since the lines
// differ from position to position.
int lineOfKey(PInputLines *lines, const QString &key)
{
    return lines->data().lineOfKey(key);
}

// The information panel that the dialog's extension button shows.
void addPanel(dialogInput &dialog, const QString &html)
{
    // The dialog is the parent and so the owner: the panel is deleted with it, once per pass of
    // the asking loops.
    auto *panel = new QTextBrowser(&dialog);
    panel->setObjectName(QStringLiteral("infoPanel"));
    panel->setFont(QApplication::font());
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Base, QColor(245, 240, 255));
    panel->setPalette(pal);
    panel->setHtml(html);
    dialog.addExtension(panel);
}

// A date line "Datum" (key "Datum"), empty with today as default text.
void addDateLine(PInputLines *lines, const QString &value = QString())
{
    // The key belongs to the line added last, so it has to be set before a further line is added.
    // Later reads by key depend on it.
    lines->addDateLine(QStringLiteral("Datum"), value);
    lines->setLineKey(QStringLiteral("Datum"));
    // A given value stays as the text of the line. Only an empty line gets today as default, and
    // lineCount() - 1 is the index of the line just added.
    if (value.isEmpty())
        setDefault(lines, lines->lineCount() - 1, dateText(QDate::currentDate()));
}

// The session is preset to "1" as real text, unlike the count and the empty date, which are
// offered as default texts.
void addSessionLine(PInputLines *lines, int maxLength)
{
    lines->addNumberLine(QStringLiteral("Sitzungs-Nr"), maxLength, QStringLiteral("1"));
    lines->setLineKey(QStringLiteral("Session"));
}

// The count line just added: a typed decimal comma or point stays, so that "1,5" is refused as
// no whole count instead of being read as 15.
void keepDecimalMark(PInputLines *lines)
{
    // The line is found as the last one, so this must be called directly after the number line is
    // added. After another line it would change that one, or nothing if that is no PNumberIn.
    if (auto *number = qobject_cast<PNumberIn *>(lines->lineEdit(lines->lineCount() - 1)))
        number->setDecimalMarkKept(true);
}

void addCountLine(PInputLines *lines)
{
    // As many characters as the grid's count takes ("1234.125"): a typed count is never cut.
    lines->addNumberLine(QStringLiteral("Anzahl"), 10, QString());
    // This step and the key both address the last line, so nothing may be added between them.
    keepDecimalMark(lines);
    lines->setLineKey(QStringLiteral("Anzahl"));
}

// Keeps two memories, told apart by the first two characters: "00.0010" goes to LetztePositionG,
// "04.0010" to LetztePosition. The ini entry and the setting in memory change together; if the ini
// file cannot be loaded, neither changes.
void rememberLastPosition(const QString &number)
{
    PIniFile ini(veskIniPath());
    if (!ini.isLoaded())
        return;
    ini.setGroup(QStringLiteral("Tarmed"));
    if (number.startsWith(QLatin1String("00"))) {
        ini.writeEntry(QStringLiteral("LetztePositionG"), number);
        tarmedListSettings.lastPositionG = number;
    } else {
        ini.writeEntry(QStringLiteral("LetztePosition"), number);
        tarmedListSettings.lastPosition = number;
    }
    saveSettingOrTell(ini);
}

// The date dialog of a TARMED position; false on cancel. The date as yyyyMMdd in *date.
bool askTarmedDate(QWidget *parent, const QString &number, const QString &info, QString *date)
{
    // On cancel *date keeps its old value. The text is handed back unchecked: addTarmedPosition
    // tests it and calls again with the reason in info.
    dialogInput dialog(parent, "NoTitle");
    dialog.setCallerChecksValues(true); // a slip is named and asked again below
    dialog.setWindowTitle(QStringLiteral("Tarmed-Tarif hinzufügen (Nr ") + number + QLatin1Char(')'));
    addDateLine(dialog.inputLines);
    dialog.resize(380, 80);
    // The label appears when there is something to tell, mostly after a refused date. It needs
    // more height, so the dialog grows from 80 to 120.
    if (!info.isEmpty()) {
        auto *label = new QLabel(info, dialog.mainBox);
        label->setObjectName(QStringLiteral("infoLabel"));
        label->setWordWrap(true);
        dialog.mainBox->layout()->addWidget(label);
        dialog.resize(380, 120);
    }
    dialog.setStartLine(0);
    if (dialog.exec() != 1)
        return false;
    *date = dialog.inputLines->text(QStringLiteral("Datum"));
    return true;
}

} // namespace

namespace PositionDialogs {

// The message is the rule that is not met, and tarmedCheckQuestion makes the question of it.
// Return presses the default button and stops the entry, while Escape lets it go on, so the two
// keys have opposite results.
bool askContinueDespite(const QString &message)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Fehlermeldung"), tarmedCheckQuestion(message),
                    QMessageBox::NoButton);
    // Both buttons have the neutral ActionRole, from which Qt derives no escape button. That is
    // why the default and the escape button are named explicitly below.
    QPushButton *no = box.addButton(QStringLiteral("Nein, abbrechen"), QMessageBox::ActionRole);
    QPushButton *yes = box.addButton(QStringLiteral("Ja, weiter"), QMessageBox::ActionRole);
    box.setDefaultButton(no);
    // Escape and the close button mean going on, as any answer but the first does.
    box.setEscapeButton(yes);
    box.exec();
    // Compared with "no" and not with "yes", so that an answer without a clicked button counts as
    // going on too.
    return box.clickedButton() != no;
}

// Builds a new dialog on each pass until the input is accepted or the user cancels. Nothing typed
// is carried into the next pass: after a refused count the date is back at its default as well.
QStringList addCataloguePosition(QWidget *parent, CatalogueKind kind, const QStringList &line,
                                 const QString &language)
{
    // Fetched once before the loop, as it depends on the list line and the language and not on
    // what is typed. The other kinds pass an empty item on to the panel.
    const MigelItem migel = kind == CatalogueKind::Migel ? migelItemForDialog(line, language) : MigelItem();
    for (;;) {
        dialogInput dialog(parent, "NoTitle");
        dialog.setCallerChecksValues(true); // a slip is named and asked again below
        dialog.setWindowTitle(catalogueDialogCaption(kind, line));
        PInputLines *lines = dialog.inputLines;
        addDateLine(lines);
        // Medicaments get a line with two decimals, so that parts of a pack can be entered. The
        // other kinds get the count line that keeps a typed comma, so that "1,5" can be recognised
        // and refused.
        if (kind == CatalogueKind::Medicament)
            lines->addPriceLine(QStringLiteral("Anzahl"), 10, QString(), 2);
        else
            addCountLine(lines);
        // The price line of a medicament has no key yet. For the other kinds this sets the same
        // key once more.
        lines->setLineKey(QStringLiteral("Anzahl"));
        // Index 1 is the count, because the date line was added first. A line put in between would
        // take the default instead.
        setDefault(lines, 1, QStringLiteral("1"));
        lines->addNumberLine(QStringLiteral("Session"), 3, QStringLiteral("1"));
        lines->setLineKey(QStringLiteral("Session"));
        addPanel(dialog, cataloguePanelHtml(kind, line, migel));
        dialog.resize(380, kind == CatalogueKind::Laboratory ? 140 : 130);
        dialog.setStartLine(0);
        // The note may still show the error of an earlier pass, so it is cleared before leaving.
        if (dialog.exec() != 1) {
            BusyNote::clear();
            return {};
        }
        const QString count = lines->text(QStringLiteral("Anzahl"));
        // The kind decides which counts pass. The count is tested before the date, so with both
        // wrong the user is told of the count first and of the date on a later pass.
        if (!isAcceptedCount(kind, count)) {
            BusyNote::show(wrongCountText(), false);
            continue;
        }
        const QString date = lines->text(QStringLiteral("Datum"));
        if (!isStoredDate(date)) {
            BusyNote::show(wrongDateText(), false);
            continue;
        }
        return catalogueServiceRow(kind, line, date, count.trimmed(), lines->text(QStringLiteral("Session")),
                                   language);
    }
}

// Each pass of the loop finds a date, looks up the version valid then, asks about sex and age, and
// shows the main dialog built for that version. A refused input starts the pass again from the
// date. The database is closed before the date dialog and before the main dialog, and opened again
// when needed.
QStringList addTarmedPosition(QWidget *parent, QTreeWidgetItem *item, const QString &language,
                              const QString &law, const QString &patientNr, const QString &caseNr)
{
    // Chapter items have no picture, so a click on one ends here before anything is remembered or
    // opened.
    if (!item || item->icon(0).isNull())
        return {};
    const QString number = item->text(0);
    const QString file = tarmedChapterDatabase(patientNr, caseNr);
    // Remembered before the first question, so a choice that is cancelled later still becomes the
    // last position.
    rememberLastPosition(number);

    // These two carry the outcome of one pass into the next: info is the text shown in the date
    // dialog, and forceDateDialog makes a plain main position ask for its date like the others.
    QString info;
    bool forceDateDialog = false;
    for (;;) {
        PSQLiteDatabase db;
        if (!TariffDatabase::open(db, file))
            return {};
        // An empty date means that the user must be asked, either because the position is no plain
        // main position or because the last pass demanded it.
        QString date = forceDateDialog ? QString() : plainMainPositionDate(db, number);
        db.close();
        const bool plain = !date.isEmpty();
        if (!plain) {
            if (!askTarmedDate(parent, number, info, &date)) {
                BusyNote::clear();
                return {};
            }
            if (date.isEmpty() || !isStoredDate(date)) {
                BusyNote::show(wrongDateText(), false);
                info = wrongDateText();
                continue;
            }
        }
        // The date has passed, so an error shown for an earlier one no longer applies.
        BusyNote::clear();
        if (!TariffDatabase::open(db, file))
            return {};

        const TarmedVersion version = tarmedVersionAt(db, number, date);
        if (!version.found) {
            BusyNote::show(tarmedMissingBusyText(number, date), false);
            db.close();
            info = tarmedMissingText(number, date);
            // A plain main position without a version at its own newest date would ask nothing
            // and fail again for ever: the user is asked for a date instead.
            forceDateDialog = plain;
            continue;
        }
        // The type decides which lines the main dialog has, so without one there is nothing to
        // ask. Another date is not requested, and the note stays visible after the return.
        if (version.type.isEmpty()) {
            BusyNote::show(tarmedNoTypeText(number, date), false);
            db.close();
            return {};
        }
        // Sex is asked about before age, and each question appears only if its message is not
        // empty. A "no" to either ends the whole entry, not just this pass.
        const PatientSexAge patient = patientSexAge(patientNr, caseNr);
        const QString sexMessage = tarmedSexMessage(number, version.sex, patient.sex);
        if (!sexMessage.isEmpty() && !askContinueDespite(sexMessage)) {
            db.close();
            BusyNote::clear();
            return {};
        }
        const TarmedAgeRule rule = tarmedAgeRule(db, number, date);
        const QString ageMessage
            = tarmedAgeMessage(number, rule, patient.birthDate, patient.sex, storedDay(date));
        if (!ageMessage.isEmpty() && !askContinueDespite(ageMessage)) {
            db.close();
            BusyNote::clear();
            return {};
        }

        // The main dialog.
        dialogInput dialog(parent, "NoTitle");
        dialog.setCallerChecksValues(true); // a slip is named and asked again below
        dialog.setWindowTitle(QStringLiteral("Tarmed-Tarif hinzufügen (Nr ") + number + QLatin1Char(')'));
        dialog.resize(380, 120);
        PInputLines *lines = dialog.inputLines;
        // A plain main position was looked up at its own date, but the line offers today. The date
        // read back therefore often differs from the one looked up and is tested again after the
        // dialog. For other positions the date already given is filled in.
        addDateLine(lines, plain ? QString() : dateToDisplay(date));
        const QString type = version.type;
        const bool ones = version.factorsOne();
        // Adds the two price lines as a pair. Their keys later tell whether they were offered, so
        // the condition need not be repeated when reading.
        const auto agreedPrices = [lines] {
            lines->addPriceLine(QStringLiteral("Vereinbarte Preis AL"), 8, QString(), 2);
            lines->setLineKey(QStringLiteral("Vereinbart_AL"));
            lines->addPriceLine(QStringLiteral("Vereinbarte Preis TL"), 8, QString(), 2);
            lines->setLineKey(QStringLiteral("Vereinbart_TL"));
        };
        // Type Z or B with factors of one gets its count here, above side and session. With other
        // factors the count follows the reference code further down, so that the dialog never has
        // two count lines.
        if (type == QLatin1String("H") || ((type == QLatin1String("Z") || type == QLatin1String("B")) && ones)) {
            addCountLine(lines);
            if (version.pointsZero())
                agreedPrices();
        } else if (type == QLatin1String("R")) {
            addCountLine(lines);
        }
        if (version.side == QLatin1String("1")) {
            lines->addComboLine(QStringLiteral("Körperseite"), {QStringLiteral("rechts"), QStringLiteral("links")}, 0);
            lines->setLineKey(QStringLiteral("Körperseite"));
        }
        addSessionLine(lines, 2);
        const QStringList masters = tarmedMasters(db, number, date);
        bool masterChoice = false;
        // The visible label varies between "Bezugsziffer" and "Code", but the key is the same, so
        // the reading below needs one name only.
        const auto referenceText = [lines](const QString &label) {
            lines->addLine(label, QString());
            lines->setLineKey(QStringLiteral("Bezugsziffer"));
        };
        // With zero points the reference is typed freely; otherwise it is picked from the masters
        // valid at the date. Without masters no reference line is added.
        if (type == QLatin1String("Z") && ones) {
            if (version.pointsZero()) {
                referenceText(QStringLiteral("Bezugsziffer"));
            } else if (!masters.isEmpty()) {
                lines->addComboLine(QStringLiteral("Bezugsziffer"), masters, 0);
                lines->setLineKey(QStringLiteral("Bezugsziffer"));
                masterChoice = true;
            }
        } else if (type == QLatin1String("Z")) {
            // Here the count depends on the masters too: without any, neither a reference nor a
            // count line appears.
            if (!masters.isEmpty()) {
                lines->addTitle(QStringLiteral("Bezugsziffer"));
                lines->addComboLine(QStringLiteral("Code"), masters, 0);
                lines->setLineKey(QStringLiteral("Bezugsziffer"));
                masterChoice = true;
                addCountLine(lines);
            }
        } else if (type == QLatin1String("B") && ones) {
            referenceText(QStringLiteral("Bezugsziffer"));
        } else if (type == QLatin1String("B")) {
            lines->addTitle(QStringLiteral("Bezugsziffer"));
            referenceText(QStringLiteral("Code"));
            addCountLine(lines);
        } else if (type == QLatin1String("R")) {
            referenceText(QStringLiteral("Bezugsziffer"));
        }
        // If the position hangs below one of its masters in the tree, that master is preselected.
        // A parent that is no master, such as a chapter, leaves the first entry chosen.
        if (masterChoice && item->parent() && masters.contains(item->parent()->text(0)))
            lines->setText(QStringLiteral("Bezugsziffer"), item->parent()->text(0));
        // The count line has no fixed index, since side, session and titles may come before it. It
        // is found by key and may be absent.
        const int countLine = lineOfKey(lines, QStringLiteral("Anzahl"));
        if (countLine >= 0)
            setDefault(lines, countLine, QStringLiteral("1"));
        // The panel text is read from the database, so it must be built before the close that
        // follows.
        addPanel(dialog, tarmedPanelHtml(db, number, language, date));
        db.close();
        // A date just asked for need not be typed twice: the cursor then starts on the line below
        // it.
        dialog.setStartLine(plain ? 0 : 1);
        // The height follows the number of rows: 5 rows give 20 * 5 + 80 = 180. It has to be set
        // after the last line is added.
        dialog.resize(380, 20 * lines->rowCount() + 80);
        if (dialog.exec() != 1) {
            BusyNote::clear();
            return {};
        }

        TarmedEntry entry;
        entry.number = number;
        entry.date = lines->text(QStringLiteral("Datum"));
        if (!isStoredDate(dateToStored(entry.date.trimmed()))) {
            // A cleared date or one that does not exist (29.02. of a year without it): asked
            // again with the message, as the date dialog does.
            BusyNote::show(wrongDateText(), false);
            info = wrongDateText();
            forceDateDialog = true;
            continue;
        }
        // A date changed in the dialog must have a version too: without one the row would have no
        // text and no price and could not be stored. The date is asked again with the message.
        const QString entryDate = dateToStored(entry.date);
        // The same date needs no second lookup, because its version was found above.
        if (entryDate != date) {
            if (!TariffDatabase::open(db, file))
                return {};
            const bool found = tarmedVersionAt(db, number, entryDate).found;
            db.close();
            if (!found) {
                BusyNote::show(tarmedMissingBusyText(number, entryDate), false);
                info = tarmedMissingText(number, entryDate);
                forceDateDialog = true;
                continue;
            }
        }
        // The row takes the letters R and L, not the words of the list. Without a side line the
        // field stays empty.
        if (version.side == QLatin1String("1")) {
            const QString side = lines->text(QStringLiteral("Körperseite"));
            entry.side = side == QLatin1String("rechts") ? QStringLiteral("R")
                         : side == QLatin1String("links") ? QStringLiteral("L")
                                                          : QString();
        }
        QString refusal;
        const QString valueText = tarmedTaxPointValueText(entry.date, law, &refusal);
        // Tested for null and not for empty: null is the sign of a refusal, and its reason is then
        // in refusal.
        if (valueText.isNull()) {
            // No tax-point value for the date: nothing is added, never a row at 0.00.
            BusyNote::clear();
            Messages::show(QLatin1Char(' ') + refusal + QLatin1Char(' '), 8000, QStringLiteral("Fehler"));
            return {};
        }
        const double value = amountOf(valueText);
        entry.tpAl = version.tpAl;
        entry.tpTl = version.tpTl;
        // An agreed price is turned into tax points with the tax-point value of the date. Without
        // these lines the points of the version stay as they are.
        if (lines->hasKey(QStringLiteral("Vereinbart_AL")))
            entry.tpAl = agreedTaxPoints(lines->text(QStringLiteral("Vereinbart_AL")), value);
        if (lines->hasKey(QStringLiteral("Vereinbart_TL")))
            entry.tpTl = agreedTaxPoints(lines->text(QStringLiteral("Vereinbart_TL")), value);
        // Empty and zero points are written in one form, "0.00", so that the row has a number in
        // both fields.
        if (isEmptyOrZero(entry.tpAl))
            entry.tpAl = QStringLiteral("0.00");
        if (isEmptyOrZero(entry.tpTl))
            entry.tpTl = QStringLiteral("0.00");
        entry.reference = lines->text(QStringLiteral("Bezugsziffer"));
        const QString count = lines->text(QStringLiteral("Anzahl")).trimmed();
        bool whole = false;
        count.toInt(&whole);
        // "12" passes and "1,5" does not, because the count line keeps the comma. An empty count
        // passes too, as some types have no count line; sessionText deals with it.
        if (!count.isEmpty() && !whole) {
            // "1,5" is no whole count: asked again rather than read as 1.
            BusyNote::show(wrongCountText(), false);
            // The whole pass starts again, so the sex and age questions come up once more if they
            // apply.
            continue;
        }
        entry.count = sessionText(count);
        entry.session = sessionText(lines->text(QStringLiteral("Session")));
        BusyNote::clear();
        const QStringList row = tarmedServiceRow(entry, language, law, &refusal);
        // An empty row means refused. The reason is shown here, so the caller only has to leave
        // out the adding.
        if (row.isEmpty())
            Messages::show(QLatin1Char(' ') + refusal + QLatin1Char(' '), 8000, QStringLiteral("Fehler"));
        return row;
    }
}

// Both results are written before they are tested, so after false they may hold a refused value.
// Use them only after true.
bool askOwnTariffInput(QWidget *parent, const QString &number, QString *date, QString *count)
{
    for (;;) {
        dialogInput dialog(parent, "NoTitle");
        dialog.setCallerChecksValues(true); // a slip is named and asked again below
        dialog.setWindowTitle(QStringLiteral("Leistung hinzufügen (Pos.-Nr: ") + number + QLatin1Char(')'));
        dialog.resize(280, 130);
        PInputLines *lines = dialog.inputLines;
        addDateLine(lines);
        addCountLine(lines);
        setDefault(lines, 1, QStringLiteral("1"));
        dialog.setStartLine(0);
        if (dialog.exec() != 1) {
            BusyNote::clear();
            return false;
        }
        *count = lines->text(1);
        // Own tariffs have no kind of their own here, so the count is judged by the rule for
        // laboratory analyses. Lines are read by position: 0 is the date, 1 the count.
        if (!isAcceptedCount(CatalogueKind::Laboratory, *count)) {
            BusyNote::show(wrongCountText(), false);
            continue;
        }
        *date = lines->text(0);
        if (!isStoredDate(*date)) {
            BusyNote::show(wrongDateText(), false);
            continue;
        }
        return true;
    }
}

// The item must not be null. For a title item *count is not touched, so the caller must not read
// it then.
bool askMetatariffInput(QWidget *parent, QTreeWidgetItem *item, QString *date, QString *count, QString *session)
{
    // Position items sit below their bundle's title item.
    const bool position = item->parent() || !item->icon(0).isNull();
    for (;;) {
        dialogInput dialog(parent, "NoTitle");
        dialog.setCallerChecksValues(true); // a slip is named and asked again below
        PInputLines *lines = dialog.inputLines;
        addDateLine(lines);
        if (position) {
            dialog.setWindowTitle(QStringLiteral("Position (Nr ") + item->text(1) + QStringLiteral(") verrechnen"));
            // The preset is the whole number in column 0: " 3 " becomes "3", and a text that is no
            // number becomes "0".
            lines->addNumberLine(QStringLiteral("Anzahl"), QString::number(item->text(0).trimmed().toInt()));
            keepDecimalMark(lines);
            lines->setLineKey(QStringLiteral("Anzahl"));
            dialog.resize(380, 150);
        } else {
            dialog.setWindowTitle(QStringLiteral("Metatarif (Nr ") + item->text(0) + QStringLiteral(") verrechnen"));
            dialog.resize(380, 110);
        }
        addSessionLine(lines, 2);
        dialog.setStartLine(0);
        if (dialog.exec() != 1) {
            BusyNote::clear();
            return false;
        }
        // A title item has no count line, so only the date is tested for it.
        if (position) {
            *count = lines->text(QStringLiteral("Anzahl"));
            if (!isAcceptedCount(CatalogueKind::Laboratory, *count)) {
                BusyNote::show(wrongCountText(), false);
                continue;
            }
        }
        *date = lines->text(QStringLiteral("Datum"));
        if (!isStoredDate(*date)) {
            BusyNote::show(wrongDateText(), false);
            continue;
        }
        *session = sessionText(lines->text(QStringLiteral("Session")));
        return true;
    }
}

} // namespace PositionDialogs
