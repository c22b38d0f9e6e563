// PInputLines: the buttons of a form's bar and the fill buttons, which write values into several
// lines at once: from a row chosen in a list of a database table, or fixed texts of the
// form configuration file.
#include "pinputlines.h"

#include "dialoglist.h"
#include "fielddefinitionfile.h"
#include "messagewindow.h"
#include "pbutton.h"
#include "pbuttondblclick.h"
#include "pbuttonrep.h"
#include "pbuttonsunken.h"
#include "pdatalist.h"
#include "piconfactory.h"
#include "pinifile.h"
#include "pinputlines_parts.h"
#include "plistedit.h"
#include "psqlitedatabase.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <memory>

namespace {

// Icon buttons take no keyboard focus, so a click on one leaves the cursor in the input line being
// edited. The fixed 32 by 32 size can still be changed by the caller, as makeToolBarButton() does.
PButton *iconButton(QWidget *bar, const QString &image, const QString &toolTip)
{
    auto *button = new PButton(QIcon(PIconFactory(image)), QString(), bar);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(toolTip);
    button->setFixedSize(32, 32);
    return button;
}

PButton *textButton(QWidget *bar, const QString &text)
{
    auto *button = new PButton(text, bar);
    // The minimum width is measured on the caption with one blank on each side, plus 6 pixels, so
    // "Speichern" is measured as " Speichern ". It must follow the button's own font, which is why
    // the button exists before the width is set.
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(
                                QLatin1Char(' ') + text + QLatin1Char(' ')) + 6);
    button->setFixedHeight(32);
    // Only the horizontal policy changes: the button may grow beyond its minimum width, while the
    // vertical policy it was created with stays.
    button->setSizePolicy(QSizePolicy::Preferred, button->sizePolicy().verticalPolicy());
    return button;
}

PButtonRep *repeatButton(QWidget *bar, const QString &image, const QString &toolTip)
{
    auto *button = new PButtonRep(bar);
    button->setIcon(QIcon(PIconFactory(image)));
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(toolTip);
    button->setFixedSize(32, 32);
    // Starts disabled because a new form has nothing to undo or redo; it stays grey until other
    // code enables it.
    button->setEnabled(false);
    return button;
}

// A configuration file the fill buttons may read: it must exist (PIniFile would create it).
std::unique_ptr<PIniFile> openConfig(const QString &fileName)
{
    // isFile() is also false for a directory. Callers get a null pointer for a blank name, a
    // missing file and a file that could not be loaded, and have to test for it before reading.
    if (fileName.trimmed().isEmpty() || !QFileInfo(fileName).isFile())
        return nullptr;
    auto ini = std::make_unique<PIniFile>(fileName);
    if (!ini->isLoaded())
        return nullptr;
    return ini;
}

// Turns the guarded pointers into plain ones without filtering: a button that was destroyed
// meanwhile appears as a null pointer with its section number, so callers have to check each
// entry.
QList<QPair<PButton *, int>> plainButtons(const QList<QPair<QPointer<PButton>, int>> &buttons)
{
    QList<QPair<PButton *, int>> plain;
    for (const auto &entry : buttons)
        plain.append({entry.first.data(), entry.second});
    return plain;
}

// Finds the configuration section number of the clicked button, or -1 if the button is not in the
// list.
int sectionOf(const QList<QPair<QPointer<PButton>, int>> &buttons, QPushButton *button)
{
    for (const auto &entry : buttons) {
        // The null test comes first because the entry of a destroyed button holds null and would
        // otherwise match a null argument.
        if (entry.first && entry.first.data() == button)
            return entry.second;
    }
    return -1;
}

// "1, 3,5" -> {1, 3, 5}; entries that are no number are left out.
QList<int> numberList(const QString &text)
{
    QList<int> numbers;
    // "1,,x,3" gives {1, 3}: empty parts are dropped by the split, and "x" fails the conversion.
    // Negative numbers and numbers beyond the last column are kept, so range checks are left to
    // the user of the list.
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (ok)
            numbers.append(n);
    }
    return numbers;
}

// An integer setting that is "not empty and not negative"; -1 otherwise.
int optionalColumn(const QString &text)
{
    if (text.trimmed().isEmpty())
        return -1;
    // "2" gives 2, while "-5" is raised to -1, so callers need just one test, column >= 0.
    return qMax(-1, text.trimmed().toInt());
}

// Removes blanks and tabs inside the text as well as around it, so "id, name" becomes "id,name". A
// column name in the configuration must therefore not contain a blank itself. The argument is a
// copy, and the caller's text stays as it is.
QString withoutBlanks(QString text)
{
    return text.remove(QLatin1Char(' ')).remove(QLatin1Char('\t'));
}

// Adds the widget to the box's layout and hands it back. With a null box or a box without a layout
// the widget is left where its parent puts it.
QWidget *addToBox(QWidget *box, QWidget *widget)
{
    if (box && box->layout())
        box->layout()->addWidget(widget);
    return widget;
}

} // namespace

// Bar buttons -------------------------------------------------------------------------------------

PButton *PInputLines::makeToolBarButton(QWidget *bar)
{
    auto *button = iconButton(bar, QStringLiteral("toToolBar"), QStringLiteral("Zur Werkzeugleiste"));
    // Overrides the 32 by 32 size set by iconButton() with a narrow strip of the same height.
    button->setFixedSize(15, 32);
    connect(button, &QPushButton::clicked, this, &PInputLines::bottomToToolBar);
    m_toolBarButton = button;
    return button;
}

PButton *PInputLines::makeSaveButton(QWidget *bar)
{
    PButton *button = textButton(bar, QStringLiteral("Speichern"));
    // The shortcut belongs to the button and acts as a click on it, so Ctrl+S does nothing while
    // the button is hidden or disabled.
    button->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(button, &QPushButton::clicked, this, &PInputLines::save);
    return button;
}

PButton *PInputLines::makeNewButton(QWidget *bar)
{
    PButton *button = textButton(bar, QStringLiteral("NEU"));
    connect(button, &QPushButton::clicked, this, &PInputLines::setNew);
    m_newRecordButton = button;
    return button;
}

PButtonRep *PInputLines::makeUndoButton(QWidget *bar)
{
    PButtonRep *button = repeatButton(bar, QStringLiteral("undo"), QStringLiteral("Rückgängig"));
    connect(button, &PButtonRep::downHolded, this, &PInputLines::undoLines);
    // Undo and redo are registered as a pair. Passing the known redo button along keeps it
    // registered, and makeRedoButton() does the same for undo, so the two can be made in either
    // order.
    setHistoryButtons(button, m_redoButton);
    return button;
}

PButtonRep *PInputLines::makeRedoButton(QWidget *bar)
{
    PButtonRep *button = repeatButton(bar, QStringLiteral("redo"), QStringLiteral("Wiederherstellen"));
    connect(button, &PButtonRep::downHolded, this, &PInputLines::redoLines);
    setHistoryButtons(m_undoButton, button);
    return button;
}

PButton *PInputLines::makeWordButton(QWidget *bar)
{
    PButton *button = iconButton(bar, QStringLiteral("word"), QStringLiteral("Im Word anzeigen"));
    connect(button, &QPushButton::clicked, this, &PInputLines::toWord);
    return button;
}

PButton *PInputLines::makeExcelButton(QWidget *bar)
{
    PButton *button = iconButton(bar, QStringLiteral("excel"), QStringLiteral("Im Excel anzeigen"));
    connect(button, &QPushButton::clicked, this, &PInputLines::toExcel);
    return button;
}

PButton *PInputLines::makePdfButton(QWidget *bar)
{
    PButton *button = iconButton(bar, QStringLiteral("pdf"), QStringLiteral("Als PDF anzeigen"));
    connect(button, &QPushButton::clicked, this, &PInputLines::generatePDF);
    return button;
}

PButton *PInputLines::makePrintButton(QWidget *bar)
{
    PButton *button = iconButton(bar, QStringLiteral("print"), QStringLiteral("Drucken"));
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QPushButton::clicked, this, &PInputLines::print);
    return button;
}

// One button with three actions: a single click erases the selected lines, a double click the
// title group, and a context menu request opens the erase menu. The separate click and dblClick
// signals of PButtonDblClick are used here instead of the plain clicked signal.
PButtonDblClick *PInputLines::makeEraseButton(QWidget *bar)
{
    auto *button = new PButtonDblClick(QString(), bar);
    button->setIcon(QIcon(PIconFactory(QStringLiteral("trash"))));
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(QStringLiteral("Eingabefelder leeren"));
    button->setFixedSize(32, 32);
    connect(button, &PButtonDblClick::click, this, &PInputLines::eraseSelectedLines);
    connect(button, &PButtonDblClick::dblClick, this, &PInputLines::eraseTitelGroup);
    connect(button, &PButtonDblClick::contextMenuRequested, this, &PInputLines::erasePopup);
    return button;
}

PButton *PInputLines::makeOrientationButton(QWidget *bar)
{
    PButton *button = iconButton(bar, QStringLiteral("horizontal"), QStringLiteral("Anzeige Quer/Hoch"));
    // The form connects it to setFormatHV() and shows the image of its current format.
    setFormatButton(button);
    return button;
}

PPlusMinus *PInputLines::makeColumnsButton(QWidget *bar)
{
    auto *control = new PPlusMinus(bar);
    control->setToolTip(QStringLiteral("Anzahl Spalten"));
    control->setFixedSize(16, 32);
    connect(control, &PPlusMinus::clicked, this, &PInputLines::changeColumns);
    setColumnControl(control);
    return control;
}

PButton *PInputLines::makeViewsButton(QWidget *bar)
{
    PButton *button = iconButton(bar, QStringLiteral("views"), QStringLiteral("Nur aktuelle Gruppe anzeigen"));
    // The form connects it to setViews() and keeps its tool tip in step with the view.
    setViewsButton(button);
    return button;
}

// Fill buttons ------------------------------------------------------------------------------------

QList<QPair<PButton *, int>> PInputLines::sqlFillButtons() const
{
    return plainButtons(m_sqlFillButtons);
}

QList<QPair<PButton *, int>> PInputLines::textFillButtons() const
{
    return plainButtons(m_textFillButtons);
}

// Button 3 appears if "sql_3" is 1 in the section "bottom_bar"; its caption and its query settings
// are in the section "button_sql_3". A click runs fillSQLdata().
QList<PButton *> PInputLines::makeSqlButtons(QWidget *bar, const QString &configFile)
{
    return makeFillButtons(bar, configFile, QStringLiteral("sql_"), QStringLiteral("button_sql_"),
                           m_sqlFillButtons, &PInputLines::fillSQLdata);
}

// Here the switch and the section share one name: "button_2" set to 1 in "bottom_bar" turns on the
// button described in the section "button_2".
QList<PButton *> PInputLines::makeTextButtons(QWidget *bar, const QString &configFile)
{
    return makeFillButtons(bar, configFile, QStringLiteral("button_"), QStringLiteral("button_"),
                           m_textFillButtons, &PInputLines::fillTEXTdata);
}

// Shared builder of both kinds of fill buttons. The prefixes select the switches and sections,
// "buttons" is the member list that remembers each button's section number, and "fill" is the slot
// a click calls. The slot later finds the number again with sectionOf().
QList<PButton *> PInputLines::makeFillButtons(QWidget *bar, const QString &configFile,
                                              const QString &flagPrefix, const QString &groupPrefix,
                                              FillButtons &buttons,
                                              void (PInputLines::*fill)(QPushButton *))
{
    // Remembered before the file is opened, because the slots read it again at each click. Both
    // kinds of buttons share this one name, so the latest call decides which file a click reads.
    m_fillConfigFile = configFile;
    QList<PButton *> made;
    std::unique_ptr<PIniFile> ini = openConfig(configFile);
    if (!ini)
        return made;
    // The numbers 1 to 10 may have gaps: with only 2 and 7 switched on, two buttons are made. A
    // switched-on section without a caption gets no button.
    for (int n = 1; n <= 10; ++n) {
        // The group has to be set again in each pass, since the pass before may have left the
        // reader in a button's own section.
        ini->setGroup(QStringLiteral("bottom_bar"));
        if (ini->readEntry(flagPrefix + QString::number(n)).trimmed() != QLatin1String("1"))
            continue;
        ini->setGroup(groupPrefix + QString::number(n));
        const QString caption = ini->readEntry(QStringLiteral("caption")).trimmed();
        if (caption.isEmpty())
            continue;
        PButton *button = textButton(bar, caption);
        buttons.append({button, n});
        // The overload that passes a QPushButton pointer is needed, as the slot identifies its
        // section by that pointer.
        connect(button, qOverload<QPushButton *>(&PButton::clicked), this, fill);
        made.append(button);
    }
    return made;
}

// Writes one value into the line with this key and tells whether it did. Keys the form does not
// have are skipped, and so are key columns, so a fill cannot change the key of the record on
// screen.
bool PInputLines::fillLine(const QString &key, const QString &value)
{
    if (!hasKey(key) || m_keyColumns.contains(key))
        return false;
    setText(key, value);
    return true;
}

// Common end of both fills: moves the focus to the line of the last key built and records the
// change. The last key is used even if fillLine() refused it, for instance because it is a key
// column; a key unknown to the form leaves focus and scrolling alone.
void PInputLines::afterFill(const QString &lastKey, bool anySet)
{
    if (hasKey(lastKey)) {
        setFocusLineByKey(lastKey);
        const int line = m_data.lineOfKey(lastKey);
        // Scrolls to the following line first and to the line itself second, so that the next line
        // comes into view where there is room but the focused line has the last word.
        ensureLineVisible(line + 1);
        ensureLineVisible(line);
    }
    // Called once for the whole fill, not once per line, and only if a line was written, the
    // history is on and it already holds an entry.
    if (anySet && m_historyOn && !m_history.isEmpty())
        recordHistory();
}

// Writes the fixed texts of the button's section into the form. The names in "fill" are completed
// with "fill_add_left" and "fill_add_right", and the finished key serves both as the line's key
// and as the name of the entry holding the text. With "name, ort" and the left part "k_", the
// entries "k_name" and "k_ort" go into the lines of the same names.
void PInputLines::fillTEXTdata(QPushButton *button)
{
    std::unique_ptr<PIniFile> ini = openConfig(m_fillConfigFile);
    const int n = sectionOf(m_textFillButtons, button);
    if (!ini || n < 0)
        return;
    ini->setGroup(QStringLiteral("button_") + QString::number(n));
    const QStringList fill = ini->readEntry(QStringLiteral("fill")).split(QLatin1Char(','));
    const QString left = ini->readEntry(QStringLiteral("fill_add_left")).trimmed();
    const QString right = ini->readEntry(QStringLiteral("fill_add_right")).trimmed();
    if (ini->readEntry(QStringLiteral("erase_all")).trimmed() != QLatin1String("1"))
        return;
    bool anySet = false;
    QString key;
    for (const QString &name : fill) {
        key = left + name.trimmed() + right;
        // fillLine() has to stand on the left of the "or": the other way round, the first success
        // would stop all later lines from being filled.
        anySet = fillLine(key, ini->readEntry(key)) || anySet;
    }
    afterFill(key, anySet);
}

// Runs in two queries. The first loads the rows for a selection dialog, set up from the button's
// section; the second reads the columns to be filled for the chosen row, found by its key value.
// Those values go by position into the lines named in "fill". Nothing in the form is written
// before the dialog is accepted and the second query has returned a row, so each earlier return
// leaves the form untouched.
void PInputLines::fillSQLdata(QPushButton *button)
{
    std::unique_ptr<PIniFile> ini = openConfig(m_fillConfigFile);
    const int n = sectionOf(m_sqlFillButtons, button);
    if (!ini || n < 0)
        return;
    ini->setGroup(QStringLiteral("button_sql_") + QString::number(n));
    // Reads from the group set just above. The group must not be changed further down, since
    // entries are read through this helper up to the end of the method, and directly from "ini"
    // for the extra buttons.
    auto entry = [&ini](const char *key, const QString &fallback = QString()) {
        return ini->readEntry(QLatin1String(key), fallback);
    };
    const QString table = entry("table").trimmed();
    if (table.isEmpty())
        return;

    // Table and column names and the condition come from the configuration file only.
    const QString columnText = withoutBlanks(entry("table_list_names"));
    QStringList columnNames = columnText.split(QLatin1Char(','));
    for (QString &name : columnNames)
        name = name.trimmed();
    const QString keyColumn = entry("table_index").trimmed();
    // Position of the key within the listed columns: for "id,name,ort" and the key "name" it is 1.
    // If the key is not listed, indexOf() gives -1 and the first column is taken.
    const int keyIndex = qMax(0, columnNames.indexOf(keyColumn));
    QString selectBegin = entry("table_select_begin", QStringLiteral("SELECT")).trimmed();
    if (!selectBegin.contains(QLatin1String("select")))
        selectBegin = QStringLiteral("SELECT");
    // Without a column list all columns are selected. The columns "id, name", the table "kunden"
    // and the order "name" give "SELECT id,name FROM kunden ORDER BY name;".
    QString query = selectBegin + QLatin1Char(' ')
                    + (columnText.isEmpty() ? QStringLiteral("*") : columnText)
                    + QStringLiteral(" FROM ") + table;
    const QString where = entry("table_where").trimmed();
    if (!where.isEmpty())
        query += QStringLiteral(" WHERE ") + where;
    const QString order = entry("table_order").trimmed();
    if (!order.isEmpty())
        query += QStringLiteral(" ORDER BY ") + order;
    query += QLatin1Char(';');

    // The connection stays open while the dialog is shown, because the second query runs on it
    // after the choice.
    PSQLiteDatabase db(m_dbName);
    if (!db.open())
        return;
    const int found = db.exec(query);
    // Tested before the row count, so that a failed statement is not reported to the user as a
    // search without results.
    if (!db.lastError().isEmpty())
        return;
    if (found == 0) {
        const QString error = entry("list_error", QStringLiteral("Keine Daten gefunden"));
        MessageWindow::notice(QLatin1Char(' ') + error + QLatin1Char(' '), 1600,
                              QStringLiteral("Datensuche"));
        return;
    }
    const QList<QStringList> rows = db.rows();

    // The wait cursor covers loading and setting up the list. Override cursors are stacked, so any
    // return added before restoreOverrideCursor() would leave the application with the wait
    // cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    dialogList chooser(nullptr, nullptr, true);
    chooser.setWindowIcon(QIcon(PIconFactory(entry("list_icon"))));
    chooser.setWindowTitle(entry("list_caption", QStringLiteral("Auswahl")));
    chooser.buttonOk->setText(QStringLiteral("Auswählen"));
    PListEdit *list = chooser.list;

    QStringList titles;
    // Titles may be written in single quotes: "'Name', 'Ort'" gives Name and Ort. The text is
    // split at commas before the quotes are removed, so a title cannot contain a comma even when
    // quoted.
    for (QString title : entry("list_column_titel").split(QLatin1Char(','))) {
        title = title.trimmed();
        if (title.startsWith(QLatin1Char('\'')))
            title.remove(0, 1);
        if (title.endsWith(QLatin1Char('\'')))
            title.chop(1);
        titles.append(title);
    }
    list->setColumnTitles(titles);
    const QString definitionPath = entry("path").trimmed();
    // A relative path is resolved against the current working directory. Without a path the list
    // gets an empty set of definitions.
    const QList<QStringList> definitions = definitionPath.isEmpty()
        ? QList<QStringList>()
        : readFieldDefinitionFile(QFileInfo(definitionPath).absoluteFilePath());
    list->addLinesWithComboTexts(columnNames, definitions, rows);

    const QStringList aligns = entry("list_column_align").split(QLatin1Char(','));
    for (int c = 0; c < aligns.size(); ++c) {
        const QString a = aligns.at(c).trimmed().toLower();
        // An empty or unknown word falls back to 1, so "right,,center" gives the columns 0 to 2
        // the values 2, 1 and 68.
        const int align = a == QLatin1String("right") ? 2 : a == QLatin1String("center") ? 68 : 1;
        list->setColAlignment(c, align, align);
    }
    const QStringList sorts = entry("list_column_sort").split(QLatin1Char(','));
    for (int c = 0; c < sorts.size(); ++c) {
        const QString s = sorts.at(c).trimmed().toLower();
        // An empty or unknown word means sort type 0: "number,,date" gives 1, 0 and 2. The types
        // are set before the start sort below, which may depend on them.
        list->setColSortType(c, s == QLatin1String("number") ? 1
                                : s == QLatin1String("date") ? 2
                                : s == QLatin1String("birth") ? 3 : 0);
    }
    const int sortColumn = optionalColumn(entry("list_start_col_sort"));
    if (sortColumn >= 0 && list->numRows() > 0) {
        list->setCurrentLine(0);
        // The setting counts from 0 and is shifted by 2 for this call, so 0 sorts list column 2;
        // adjustColumn() further down gets the same shift. The current line is then set to the top
        // again, now in the sorted order.
        list->sortColumn(sortColumn + 2, true, true);
        list->setCurrentLine(0);
    }
    const int letterColumn = optionalColumn(entry("list_key_column"));
    if (letterColumn >= 0)
        list->setLetterCol(letterColumn);
    if (entry("list_popup_standard").trimmed().toInt() > 0)
        connect(list, &PDataList::contextMenuRequested, list, &PDataList::popupStandard);

    const QList<int> searchColumns = numberList(entry("list_search_fields"));
    if (!searchColumns.isEmpty()) {
        // Labels are coloured only on a screen with more than 8 bits of colour depth; without a
        // primary screen they keep their default background.
        const bool deep = QApplication::primaryScreen() && QApplication::primaryScreen()->depth() > 8;
        auto colourLabel = [deep](QLabel *label) {
            if (!deep)
                return;
            PInputLinesParts::setBackground(label, PInputLinesParts::barColor());
        };
        auto *head = new QLabel(QStringLiteral("<nobr><b><font color=#500000>Suche nach&nbsp;</font></b>"),
                                chooser.topBox);
        // Measured on the plain words, because the label's own text contains markup that would be
        // counted as visible characters.
        head->setFixedWidth(head->fontMetrics().horizontalAdvance(QStringLiteral("Suche nach ")) + 10);
        colourLabel(head);
        addToBox(chooser.topBox, head);
        for (int i = 0; i < searchColumns.size(); ++i) {
            const int column = searchColumns.at(i);
            // The 5 pixel gap goes between two search fields, not before the first.
            if (i > 0) {
                auto *gap = new QLabel(chooser.topBox);
                gap->setFixedWidth(5);
                colourLabel(gap);
                addToBox(chooser.topBox, gap);
            }
            // value() gives an empty string for a column without a title, so a number too high in
            // the configuration yields just a colon as the label.
            const QString title = titles.value(column).trimmed();
            // The leading tag makes the label rich text, so the title is escaped; otherwise a "<"
            // in it would be taken as markup.
            auto *label = new QLabel(QStringLiteral("<nobr>&nbsp;") + title.toHtmlEscaped()
                                         + QLatin1Char(':'),
                                     chooser.topBox);
            label->setFixedWidth(label->fontMetrics().horizontalAdvance(
                QStringLiteral("  ") + title + QLatin1Char(':')));
            colourLabel(label);
            addToBox(chooser.topBox, label);
            addToBox(chooser.topBox, list->setSearchEd(chooser.topBox, column, false, true));
        }
    }
    const int upDownColumn = optionalColumn(entry("list_upDown_column"));
    if (upDownColumn >= 0) {
        QWidget *letters = list->setButtonsLetters(chooser.buttonBox, upDownColumn);
        letters->setFixedHeight(30);
        addToBox(chooser.buttonBox, letters);
    }
    connect(list, &PDataList::doubleClicked, &chooser, &QDialog::accept);
    chooser.resize(entry("list_width").trimmed().toInt(), entry("list_height").trimmed().toInt());
    for (int column : numberList(entry("list_column_optimize")))
        list->adjustColumn(column + 2);
    const QList<int> breakColumns = numberList(entry("list_breakText_columns"));
    if (!breakColumns.isEmpty()) {
        QAbstractButton *breakButton = list->setButtonBreakText(chooser.buttonBox, breakColumns);
        breakButton->setFixedSize(32, 32);
        addToBox(chooser.buttonBox, breakButton);
        // Clicking the button in code runs the same handler as a click by the user, so the button
        // and the list agree from the start. The same is done for the column fitting button below.
        if (entry("list_breakText_on").trimmed().toInt() == 1)
            breakButton->click();
    }
    QAbstractButton *fitButton = list->setButtonAdjustCols(chooser.buttonBox);
    fitButton->setFixedSize(32, 32);
    addToBox(chooser.buttonBox, fitButton);
    if (entry("list_adjustColumns_on").trimmed().toInt() == 1)
        fitButton->click();
    // Up to ten extra buttons, numbered 0 to 9, unlike the fill buttons, which count from 1.
    // Numbers without a caption are skipped.
    for (int i = 0; i <= 9; ++i) {
        const QString suffix = QString::number(i);
        const QString caption = ini->readEntry(QStringLiteral("pb_choose_caption_") + suffix);
        if (caption.isEmpty())
            continue;
        chooser.extraBox->setFixedHeight(chooser.buttonBox->height());
        auto *extra = new PButton(caption, chooser.extraBox);
        // The button keeps these six values and hands them over with the six-argument clicked
        // signal connected below, so their order and types have to match changeListValues(). A
        // missing start column is passed as -1.
        extra->setClickArguments(m_dbName, list,
                                 ini->readEntry(QStringLiteral("pb_choose_select_") + suffix),
                                 definitionPath,
                                 ini->readListEntry(QStringLiteral("pb_choose_colnames_") + suffix),
                                 ini->readNumEntry(QStringLiteral("pb_choose_start_col_sort_") + suffix, -1));
        connect(extra,
                qOverload<const QString &, PDataList *, const QString &, const QString &,
                          const QStringList &, int>(&PButton::clicked),
                list, &PDataList::changeListValues);
        addToBox(chooser.extraBox, extra);
    }
    // Opens the list at the record the form shows now. The test for an empty name is needed
    // because splitting an empty column list yields one empty name, which would match an empty key
    // column.
    if (columnNames.contains(keyColumn) && !keyColumn.isEmpty()) {
        const QString current = text(entry("fill_add_left").trimmed() + keyColumn
                                     + entry("fill_add_right").trimmed());
        chooser.setStartLine(list->findLine(keyIndex, current));
    }
    // Has to happen before exec(), or the user would choose under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (chooser.exec() != QDialog::Accepted)
        return;

    const int row = list->currentRow();
    if (row < 0)
        return;
    // Read from the list and not from "rows", as sorting or an extra button may have changed the
    // list since it was filled.
    const QString keyValue = list->cellValue(row, keyIndex);
    // The key value comes from the table itself, but a value holding "'" must still not change
    // the statement: it is bound.
    const QString fillQuery = QStringLiteral("SELECT ") + withoutBlanks(entry("table_fill_names"))
                              + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ")
                              + keyColumn + QStringLiteral("=?;");
    // exec() runs first, so lastError() speaks of this query. Both tests guard first() below,
    // which must not be called on an empty result.
    if (db.exec(fillQuery, QVariantList{keyValue}) == 0 || !db.lastError().isEmpty())
        return;
    // If several records share the key value, the first one returned is used.
    const QStringList values = db.rows().first();
    db.close();

    const QStringList fill = entry("fill").split(QLatin1Char(','));
    const QString left = entry("fill_add_left").trimmed();
    const QString right = entry("fill_add_right").trimmed();
    // Values and names are paired by position: the first column of "table_fill_names" goes to the
    // first name in "fill". With three columns and two names, the third value is ignored.
    const int pairs = qMin(values.size(), fill.size());
    bool anySet = false;
    QString key;
    for (int i = 0; i < pairs; ++i) {
        key = left + fill.at(i).trimmed() + right;
        // As in fillTEXTdata(), the call stands first so that it runs for every pair.
        anySet = fillLine(key, values.at(i)) || anySet;
    }
    afterFill(key, anySet);
}
