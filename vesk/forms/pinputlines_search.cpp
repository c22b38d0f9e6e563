// PInputLines: the search row, selecting a record by its keys, stepping through the found records
// and the choice list of the found records.
#include "pinputlines.h"

#include "basetext.h"
#include "comboitems.h"
#include "dialoglist.h"
#include "fielddefinitionfile.h"
#include "messagewindow.h"
#include "pbutton.h"
#include "pbuttonrep.h"
#include "pbuttonsunken.h"
#include "personidentity.h"
#include "pcomboin.h"
#include "pdatalist.h"
#include "pdirin.h"
#include "pfilein.h"
#include "pinifile.h"
#include "pinputlines_parts.h"
#include "pinputlinesdata.h"
#include "plinein.h"
#include "plistedit.h"
#include "pnumberin.h"
#include "psqlitedatabase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QDebug>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QPainter>
#include <QRegularExpression>

using namespace PInputLinesParts;

namespace {

// Reuses the layout the box already has, so search fields and data buttons end up in one row. A
// box without one gets a horizontal layout.
QBoxLayout *boxLayoutOf(QWidget *box)
{
    if (auto *layout = qobject_cast<QBoxLayout *>(box->layout()))
        return layout;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    return layout;
}

// A comma-separated list of column names from [default] of the form configuration file;
// a missing file counts as an empty key (it is not created here).
QStringList configuredColumns(const QString &configFile, const QString &key)
{
    QStringList columns;
    if (configFile.isEmpty() || !QFileInfo::exists(configFile))
        return columns;
    PIniFile ini(configFile);
    ini.setGroup(QStringLiteral("default"));
    const QStringList parts = ini.readEntry(key).split(QLatin1Char(','));
    for (const QString &part : parts) {
        // Blank entries are dropped: "name, ,city" gives two columns.
        if (!part.trimmed().isEmpty())
            columns << part.trimmed();
    }
    return columns;
}

// The result points into the list passed in and holds only while that list is unchanged. The first
// row with the name counts; nullptr means the column has no definition.
const QStringList *definitionOf(const QList<QStringList> &definitions, const QString &name)
{
    for (const QStringList &row : definitions) {
        if (field(row, DefName) == name)
            return &row;
    }
    return nullptr;
}

// Accepts the ASCII digits alone, and an empty text is not a number.
bool isDigitsOnly(const QString &text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return !text.isEmpty();
}

bool isApostrophe(uint point)
{
    return point == '\'' || point == 0x2019 || point == 0x02BC || point == '`' || point == 0xB4;
}

// The GLOB pattern of a search text: the stored values that begin with it, each letter in any
// case (a class of its lower, upper and title case), "%" and "_" the wildcards they are in LIKE,
// and GLOB's own "*", "?" and "[" as themselves.
QString caseFreeGlob(const QString &text)
{
    QString pattern;
    // Works on whole code points, so a letter outside the basic plane is not split into two
    // surrogates.
    const QVector<uint> points = text.toUcs4();
    for (const uint point : points) {
        const QString one = QString::fromUcs4(&point, 1);
        // "Ab_" becomes "[Aa][bB]?*": a class for each letter, one free character, and the star
        // that makes it a prefix search.
        if (one == QLatin1String("%")) {
            pattern += QLatin1Char('*');
        } else if (one == QLatin1String("_")) {
            pattern += QLatin1Char('?');
        } else if (PLineIn::isSpace(point)) {
            // A blank finds the stored no-break or narrow space as the plain one: names pasted
            // into a field before it made them plain are found as typed.
            pattern += QStringLiteral("[ \u00A0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007"
                                      "\u2008\u2009\u200A\u202F\u205F\u3000]");
        } else if (isApostrophe(point)) {
            // "D'Amico" finds "D’Amico": an apostrophe is any of the marks written for it.
            pattern += QStringLiteral("['\u2019\u02BC`\u00B4]");
        } else if (one == QLatin1String("*") || one == QLatin1String("?") || one == QLatin1String("[")) {
            // GLOB has no escape character; a class holding just the one character makes it
            // literal.
            pattern += QLatin1Char('[') + one + QLatin1Char(']');
        } else {
            QStringList forms{one};
            for (const QString &other : {one.toLower(), one.toUpper(), one.toCaseFolded()}) {
                // Forms that grow are left out, since a class matches a single character: the
                // upper case of "ß" is "SS". sharpSSpellings covers that pair.
                if (other.size() == one.size() && !forms.contains(other))
                    forms << other;
            }
            const uint title = QChar::toTitleCase(point);
            const QString titled = QString::fromUcs4(&title, 1);
            if (!forms.contains(titled))
                forms << titled;
            // Characters without case, such as digits, have one form and need no class.
            pattern += forms.size() == 1 ? one : QLatin1Char('[') + forms.join(QString()) + QLatin1Char(']');
        }
    }
    // The closing star lets stored values go on after the typed text. An empty text gives "*",
    // which matches everything.
    return pattern + QLatin1Char('*');
}

// The text as typed, with every "ß" written "ss", and with every "ss" (any case) written "ß".
QStringList sharpSSpellings(const QString &text)
{
    // One to three spellings without repeats: "Weißgasse" gives itself, "Weissgasse" and
    // "Weißgaße", while "Meier" gives just itself.
    QStringList spellings{text};
    QString wide = text;
    wide.replace(QChar(0x00DF), QLatin1String("ss")).replace(QChar(0x1E9E), QLatin1String("SS"));
    QString sharp = text;
    sharp.replace(QRegularExpression(QStringLiteral("ss"), QRegularExpression::CaseInsensitiveOption),
                  QString(QChar(0x00DF)));
    for (const QString &other : {wide, sharp}) {
        if (!spellings.contains(other))
            spellings << other;
    }
    return spellings;
}

void showNothingFound()
{
    MessageWindow::notice(QStringLiteral(" Keine Daten gefunden. "), 1600,
                          QStringLiteral("Datensuche"));
}

QPixmap listIcon()
{
    QPixmap pixmap(22, 14);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(80, 0, 0));
    // Three entries at y = 2, 6 and 10, each a square dot and a line two pixels thick.
    for (int y = 2; y < 14; y += 4) {
        p.fillRect(2, y, 2, 2, QColor(80, 0, 0));
        p.drawLine(6, y, 19, y);
        p.drawLine(6, y + 1, 19, y + 1);
    }
    return pixmap;
}

// Clears a flag when the operation ends, whichever way it leaves.
struct FlagGuard {
    // A reference to the caller's flag, which must outlive the guard.
    bool &flag;
    // The earlier value is put back instead of false, so a guard inside another one does not clear
    // the flag too soon.
    const bool before;
    explicit FlagGuard(bool &f) : flag(f), before(f) { flag = true; }
    ~FlagGuard() { flag = before; }
};

} // namespace

QStringList PInputLines::orderedColumns(int definitionColumn) const
{
    // Rows sharing a position: the later row's column takes every place of that number.
    QMap<int, QString> byPosition;
    // Keeps repeated positions, which the map cannot. Names a, b, c at positions 2, 1, 2 give the
    // sorted list 1, 2, 2 and so the columns b, c, c.
    QList<int> positions;
    for (const QStringList &row : m_definitions) {
        const QString position = field(row, definitionColumn);
        // A row without a position takes no part in this list.
        if (position.isEmpty())
            continue;
        positions << position.toInt();
        byPosition.insert(position.toInt(), field(row, DefName));
    }
    std::sort(positions.begin(), positions.end());
    QStringList columns;
    for (int p : qAsConst(positions))
        columns << byPosition.value(p);
    return columns;
}

QStringList PInputLines::searchColumns(const QString &key, int definitionColumn,
                                       const char *caller) const
{
    QStringList columns = configuredColumns(m_configFile, key);
    // The configuration file goes first; the positions in the definitions count only when it names
    // no column.
    if (columns.isEmpty())
        columns = orderedColumns(definitionColumn);
    const QByteArray warning = QByteArray(caller) + ": invalid column name";
    // The names are put into SQL as text and cannot be bound as parameters, so anything but a
    // plain identifier is dropped here. The loop runs backwards because a removal shifts the
    // entries behind it.
    for (int i = columns.size() - 1; i >= 0; --i) {
        if (!isPlainIdentifier(columns.at(i))) {
            qWarning() << warning.constData() << columns.at(i);
            columns.removeAt(i);
        }
    }
    return columns;
}

// The select statement up to and including the table name, ready for a WHERE of its own: "SELECT a
// FROM person WHERE b = 1" with table "person" gives "SELECT a FROM person". An empty result tells
// the callers to stop.
QString PInputLines::searchHead() const
{
    const int at = m_selectStatement.toLower().indexOf(m_tableName.toLower());
    if (at < 0 || m_tableName.isEmpty())
        return QString();
    return m_selectStatement.left(at) + m_tableName;
}

// ---- the search row ---------------------------------------------------------------------------

void PInputLines::makeSearchFields(QWidget *box)
{
    if (!box)
        return;
    // Kept even if no search field follows: makeDataButtons later puts its buttons into this box.
    m_searchBox = box;
    box->setMinimumWidth(10);
    setBackground(box, barColor());

    // The widget names become column names of the search statement.
    const QStringList columns = searchColumns(QStringLiteral("searchfields_dbname"), DefSearchPos,
                                              "PInputLines::makeSearchFields");
    if (columns.isEmpty())
        return;

    QBoxLayout *layout = boxLayoutOf(box);
    PSQLiteDatabase db(m_dbName);
    const bool open = isBoundToDatabase() && db.open();
    // Captures the local database by reference, so it must not outlive this method. Without an
    // open database, or after a failed query, a choice simply gets no items from SQL.
    const ComboItems::Query query = [&db, open](const QString &sql) {
        if (!open)
            return QList<QStringList>();
        db.exec(sql);
        return db.lastError().isEmpty() ? db.rows() : QList<QStringList>();
    };

    for (const QString &column : qAsConst(columns)) {
        // A configured column may lack a definition. It then gets an empty label and a plain text
        // field.
        const QStringList *row = definitionOf(m_definitions, column);
        const QString label = row ? field(*row, DefLabel) : QString();
        const QString kind = row ? field(*row, DefKind) : QString();
        const QString items = row ? field(*row, DefItems) : QString();

        const QString labelText = QLatin1Char(' ') + label + QLatin1Char(':');
        auto *labelWidget = new QLabel(labelText, box);
        labelWidget->setFixedWidth(labelWidget->fontMetrics().horizontalAdvance(labelText));
        setBackground(labelWidget, barColor());
        layout->addWidget(labelWidget);

        QWidget *input = nullptr;
        if (kind == QLatin1String("Number")) {
            auto *number = new PNumberIn(box);
            connect(number, &PLineIn::pressedReturnKey, this, &PInputLines::search);
            input = number;
        } else if (kind == QLatin1String("Combo")) {
            QString definition = items;
            // The suffix ";<text>" is 7 characters long and is no part of the items, so it is cut
            // off before they are parsed.
            if (definition.endsWith(QLatin1String(";<text>"), Qt::CaseInsensitive))
                definition.chop(7);
            const bool fromSql = definition.startsWith(QLatin1String("<sql>;"), Qt::CaseInsensitive);
            auto *combo = new PComboIn(box);
            combo->setObjectName(column);
            layout->addWidget(combo);
            combo->show();
            m_searchWidgets.append(combo);
            // Unbound forms cannot fill items from SQL: the row ends with this empty field.
            if (fromSql && !isBoundToDatabase())
                return;
            combo->addItems(ComboItems::parse(definition, query).items);
            continue;
        } else {
            auto *line = new PLineIn(box);
            connect(line, &PLineIn::pressedReturnKey, this, &PInputLines::search);
            input = line;
        }
        // search() takes the column name from the object name, so it has to be set for each field.
        input->setObjectName(column);
        layout->addWidget(input);
        input->show();
        m_searchWidgets.append(input);
    }
    // The choices have their items by now, and nothing below needs the database.
    db.close();

    auto *button = new PButton(QStringLiteral("Suchen"), box);
    button->setObjectName(QStringLiteral("Suchen"));
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("x  Suchen  x")));
    connect(button, &QPushButton::clicked, this, &PInputLines::search);
    layout->addWidget(button);
}

// ---- searching --------------------------------------------------------------------------------

void PInputLines::search()
{
    const QString head = searchHead();
    // Nothing is searched without a usable statement head, or while a record is being loaded into
    // the lines.
    if (head.isEmpty() || refusedWhileLoading())
        return;
    QStringList conditions;
    QVariantList params;
    QStringList allNames;
    // Each field that takes part adds one condition, with its parameters in the same order as the
    // question marks. Column names can stand in the text because searchColumns has checked them;
    // the typed values are bound.
    for (QWidget *w : qAsConst(m_searchWidgets)) {
        QString value;
        bool takesPart = false;
        if (auto *combo = qobject_cast<PComboIn *>(w)) {
            value = QString::number(combo->currentIndex());
            // A choice takes part even if the user did not touch it, because its index is a number
            // and so not empty. Other fields take part only when filled.
            takesPart = true;
        } else if (auto *file = qobject_cast<PLineButtonIn *>(w)) {
            value = file->text().trimmed();
        } else if (auto *line = qobject_cast<QLineEdit *>(w)) {
            value = PLineIn::enteredText(line->text()).trimmed();
        }
        takesPart = takesPart || !value.isEmpty();
        // Collected before the empty fields are skipped: the default order uses the columns of the
        // whole search row, not just the filled ones.
        allNames << w->objectName() + QLatin1String(" ASC");
        if (!takesPart)
            continue;
        const QStringList *definition = definitionOf(m_definitions, w->objectName());
        const QString kind = definition ? field(*definition, DefKind) : QString();
        const bool birth = kind == QLatin1String("Birth");
        // A number field is a PLineIn as well, so it has to be excluded by name here and in the
        // text branch below. It falls through to the plain LIKE at the end.
        if (qobject_cast<PLineIn *>(w) && !qobject_cast<PNumberIn *>(w)
            && (birth || kind == QLatin1String("Date"))) {
            // A date as the date line reads it ("1.1.1970", "01.01.70") finds the stored day in
            // every form older rows and imports hold it ("19700101", "1.1.1970", "01.01.1970",
            // "1970-01-01", blanks around it); digits that make no date ("1970") find the stored
            // dates that begin with them.
            const QDate today = QDate::currentDate();
            const QString stored = storedFormDate(normaliseFormDate(value, birth, today), birth, today);
            if (isStoredDate(stored)) {
                const QStringList forms = Platform::PersonIdentity::storedDateForms(
                    QDate::fromString(stored, QStringLiteral("yyyyMMdd")));
                // One question mark for each stored form, so the IN list and the bound values keep
                // the same length.
                QStringList marks;
                for (const QString &form : forms) {
                    marks << QStringLiteral("?");
                    params << form;
                }
                conditions << QLatin1String("trim(") + w->objectName() + QLatin1String(") IN (")
                        + marks.join(QLatin1Char(',')) + QLatin1Char(')');
            } else if (isDigitsOnly(value)) {
                // "1970" is bound as "1970%" and so finds "19700101".
                conditions << w->objectName() + QLatin1String(" LIKE ?");
                params << QString(value + QLatin1Char('%'));
            } else {
                MessageWindow::notice(QStringLiteral(" %1: \"%2\" ist kein gültiges Datum. ")
                                          .arg(definition ? field(*definition, DefLabel) : w->objectName(), value),
                                      3000, QStringLiteral("Datensuche"));
                // Leaves before the database is asked or the form is touched, so the shown record
                // and the earlier result stay.
                return;
            }
        } else if (qobject_cast<PLineIn *>(w) && !qobject_cast<PNumberIn *>(w)) {
            // Letters match in either case, beyond ASCII too ("özdemir" finds "Özdemir"), composed
            // or decomposed as stored ("Müller" pasted from a Mac), and blanks a paste left before
            // the stored name do not count.
            // "ß" and "ss" stand for each other ("STRAUSS" finds "Strauß", "Strauß" finds
            // "Strauss"): Swiss writing has no "ß", and a name is stored either way.
            const QString column = QLatin1String("ltrim(") + w->objectName() + QLatin1Char(')');
            QStringList globs;
            for (const QString &spelling : sharpSSpellings(value)) {
                // Each spelling is tried composed and decomposed, so "Strauß" gives four patterns
                // joined by OR. The brackets around them keep the OR apart from the AND of the
                // other fields.
                for (const QString &form : {spelling.normalized(QString::NormalizationForm_C),
                                            spelling.normalized(QString::NormalizationForm_D)}) {
                    globs << column + QLatin1String(" GLOB ?");
                    params << caseFreeGlob(form);
                }
            }
            conditions << QLatin1Char('(') + globs.join(QLatin1String(" OR ")) + QLatin1Char(')');
        } else {
            conditions << w->objectName() + QLatin1String(" LIKE ?");
            params << QString(value + QLatin1Char('%'));
        }
    }
    QString sql = head;
    if (!conditions.isEmpty())
        sql += QLatin1String(" WHERE ") + conditions.join(QLatin1String(" AND "));
    if (!m_searchSortCols.isEmpty()) {
        if (m_definitions.isEmpty())
            return;
        const QStringList listColumns = orderedColumns(DefListPos);
        QStringList used;
        for (int i = 0; i < listColumns.size(); ++i) {
            // The sort columns are places in the list. They are taken in list order: sort columns
            // 2 and 0 give the columns at 0 and 2. listData applies the order of precedence
            // itself.
            if (m_searchSortCols.contains(i))
                used << listColumns.at(i) + QLatin1String(" ASC");
        }
        if (!used.isEmpty())
            sql += QLatin1String(" ORDER BY ") + used.join(QLatin1Char(','));
    } else if (!conditions.isEmpty()) {
        // A search without conditions and sort columns gets no ORDER BY and returns the rows as
        // the database delivers them.
        sql += QLatin1String(" ORDER BY ") + allNames.join(QLatin1Char(','));
    }
    sql += QLatin1Char(';');

    if (!isBoundToDatabase())
        return;
    {
        // Tries the database before the user is asked about unsaved changes, so the question does
        // not come up for a search that cannot run. The block ends the probe before the real
        // query.
        PSQLiteDatabase probe(m_dbName);
        if (!probe.open())
            return;
    }
    if (!confirmUnsavedChanges())
        return;

    QList<QStringList> rows;
    RecordDeletions::Stamp readAt;
    // A failed query returns before the found list is touched, so stepping goes on in the old
    // result.
    if (!queryBound(sql, params, &rows, &readAt))
        return;

    // A single hit is loaded at once. With several, the lines keep their content until the user
    // picks a record from the list or steps to one.
    if (rows.size() == 1)
        fillFromRow(rows.first(), readAt);
    m_ready = true;
    // Statement and parameters are kept together: showFoundRecord and listData run them again
    // later, and one is useless without the other.
    m_foundStatement = sql;
    m_foundParams = params;
    m_foundCount = rows.size();
    m_foundPosition = 0;
    // Must follow the same rows as the count above, since a position is looked up in these keys.
    keepFoundKeys(rows);
    if (rows.isEmpty())
        showNothingFound();
    if (rows.size() == 1) {
        setCaptionFrom(m_captionTemplate);
        emit newCaption();
    }
    if (rows.size() >= 2) {
        // The buttons may not exist yet; showing them creates them, and only then can their state
        // be set.
        showDataButtons(true);
        updateDataButtons();
        // A hidden form keeps the result without opening the modal list.
        if (isVisible())
            listData();
    } else {
        showDataButtons(false);
    }
}

// The key of a found row, read as fillFromRow reads the row: the found list keeps the records
// by key, never by their place in a query that another workstation may change.
QStringList PInputLines::keyOfRow(const QStringList &values) const
{
    QHash<QString, QString> byColumn;
    // The values hold just the shown columns, in the order of the definitions, so the counter
    // moves on for those alone. With id shown, note hidden and name shown, the row "7", "Meier"
    // gives id 7 and name "Meier".
    int counter = 0;
    for (const QStringList &row : qAsConst(m_definitions)) {
        const QString name = field(row, DefName);
        if (isColumnShown(name))
            byColumn.insert(name.toLower(), values.value(counter++).trimmed());
    }
    // One entry for each key column, in their order. A key column the form does not show gives an
    // empty entry, so the places stay aligned.
    QStringList key;
    for (const QString &column : qAsConst(m_keyColumns))
        key << byColumn.value(column.trimmed().toLower());
    return key;
}

// Entry i is the key of row i. The list is rebuilt whole, so it cannot mix two readings of the
// database.
void PInputLines::keepFoundKeys(const QList<QStringList> &rows)
{
    m_foundKeys.clear();
    for (const QStringList &row : rows)
        m_foundKeys << keyOfRow(row);
}

// Puts one result row into the form. The row must come from the select head of this form, because
// values are matched to definitions by position.
void PInputLines::fillFromRow(const QStringList &values, const RecordDeletions::Stamp &loadedAt)
{
    // From the first cleared line until the new record's key is kept, the lines hold neither
    // record: a save that arrives meanwhile is refused (save() asks isLoadingRecord()).
    FlagGuard busy(m_loadingRecord);
    clearLines();
    m_proposedKey.clear(); // a stored record: saving updates its row
    m_numberSecondKey = false;
    // Counts the shown columns only, as in keyOfRow; a hidden definition has no value in the row
    // and must not use one up.
    int counter = 0;
    QHash<QString, QString> stored;
    for (const QStringList &row : qAsConst(m_definitions)) {
        const QString name = field(row, DefName);
        if (!isColumnShown(name))
            continue;
        const QString value = values.value(counter++);
        // The stored values are kept trimmed for comparison, while the line below gets the value
        // as it was read.
        stored.insert(name, value.trimmed());
        // Text-storing choices select their item by text, all others by index; a value that
        // names no item is kept.
        const int line = m_data.lineOfKey(name);
        if (m_data.isChoice(line))
            m_data.setStoredChoice(line, value, storesItemText(row));
        else
            setText(name, value);
    }
    restartHistory();
    // Set before the record is remembered; showFoundRecord refuses to step on a form that is not
    // ready.
    m_ready = true;
    // Saving writes into this record, and only while it is stored as shown now.
    rememberLoadedRecord(true, stored, loadedAt);
}

// Loads a record by exact key values, unlike the prefix match of search(). Names and values belong
// together by position, so lists of different length are refused.
void PInputLines::selectRecord(const QStringList &keyColumns, const QStringList &keyValues)
{
    if (keyColumns.isEmpty() || keyColumns.size() != keyValues.size())
        return;
    QStringList conditions;
    QVariantList params;
    for (int i = 0; i < keyColumns.size(); ++i) {
        const QString name = keyColumns.at(i).trimmed();
        if (!isPlainIdentifier(name)) {
            qWarning() << "PInputLines::selectRecord: invalid column name" << name;
            // One bad name stops the whole selection. Dropping just that condition would widen the
            // match to other records.
            return;
        }
        conditions << name + QLatin1String(" = ?");
        params << keyValues.at(i).trimmed();
    }
    const QString head = searchHead();
    if (head.isEmpty() || !isBoundToDatabase())
        return;
    const QString sql = head + QLatin1String(" WHERE ") + conditions.join(QLatin1String(" AND "))
        + QLatin1Char(';');
    if (!confirmUnsavedChanges())
        return;
    QList<QStringList> rows;
    RecordDeletions::Stamp readAt;
    if (!queryBound(sql, params, &rows, &readAt))
        return;
    // If several records match, the first is loaded and the buttons lead to the others. If none
    // does, the lines keep their content, but the found list becomes empty.
    if (!rows.isEmpty())
        fillFromRow(rows.first(), readAt);
    m_ready = true;
    m_foundStatement = sql;
    m_foundParams = params;
    m_foundCount = rows.size();
    m_foundPosition = 0;
    keepFoundKeys(rows);
    showDataButtons(rows.size() >= 2);
    if (rows.size() >= 2)
        updateDataButtons();
    announceFound(!rows.isEmpty());
}

// ---- stepping ---------------------------------------------------------------------------------

void PInputLines::makeDataButtons()
{
    // Created once and later only shown or hidden. Without a search row there is no place for
    // them.
    if (m_prevButton || !m_searchBox)
        return;
    QBoxLayout *layout = boxLayoutOf(m_searchBox);
    m_prevButton = new PButtonRep(m_searchBox);
    m_prevButton->setText(QStringLiteral("<<"));
    m_prevButton->setFocusPolicy(Qt::NoFocus);
    m_prevButton->setFixedWidth(m_prevButton->fontMetrics().horizontalAdvance(QStringLiteral("  <<  ")));
    // The signal can repeat while the button is held down, so prevData may be called many times in
    // a row; the same goes for nextData.
    connect(m_prevButton.data(), &PButtonRep::downHolded, this, &PInputLines::prevData);
    layout->addWidget(m_prevButton);

    m_nextButton = new PButtonRep(m_searchBox);
    m_nextButton->setText(QStringLiteral(">>"));
    m_nextButton->setFocusPolicy(Qt::NoFocus);
    m_nextButton->setFixedWidth(m_nextButton->fontMetrics().horizontalAdvance(QStringLiteral("  >>  ")));
    connect(m_nextButton.data(), &PButtonRep::downHolded, this, &PInputLines::nextData);
    layout->addWidget(m_nextButton);

    const QPixmap icon = listIcon();
    m_listButton = new PButton(QIcon(icon), QString(), m_searchBox);
    m_listButton->setIconSize(icon.size());
    m_listButton->setFocusPolicy(Qt::NoFocus);
    m_listButton->setFixedWidth(icon.width() + 4);
    connect(m_listButton.data(), &QPushButton::clicked, this, &PInputLines::listData);
    layout->addWidget(m_listButton);
}

// Hiding does not create the buttons, so a form that never finds several records has none.
void PInputLines::showDataButtons(bool show)
{
    if (show)
        makeDataButtons();
    for (QWidget *b : {static_cast<QWidget *>(m_prevButton.data()),
                       static_cast<QWidget *>(m_nextButton.data()),
                       static_cast<QWidget *>(m_listButton.data())}) {
        if (b)
            b->setVisible(show);
    }
}

void PInputLines::updateDataButtons()
{
    if (!m_prevButton || !m_nextButton)
        return;
    // With three records, position 0 enables just ">>", position 1 both and position 2 just "<<".
    // Position 0 enables ">>" whatever the count, so the buttons are hidden below two records.
    if (m_foundPosition <= 0) {
        m_prevButton->setEnabled(false);
        m_nextButton->setEnabled(true);
    } else if (m_foundPosition < m_foundCount - 1) {
        m_prevButton->setEnabled(true);
        m_nextButton->setEnabled(true);
    } else {
        m_prevButton->setEnabled(true);
        m_nextButton->setEnabled(false);
    }
}

void PInputLines::prevData()
{
    if (!isBoundToDatabase())
        return;
    if (m_foundPosition > 0) {
        // The position moves first, and showFoundRecord then loads what stands there. At the first
        // record nothing is loaded again.
        --m_foundPosition;
        showFoundRecord();
    } else {
        m_foundPosition = 0;
    }
}

void PInputLines::nextData()
{
    if (!isBoundToDatabase())
        return;
    if (m_foundPosition < m_foundCount - 1) {
        ++m_foundPosition;
        showFoundRecord();
    } else {
        // Past the end the position stays on the last record; with an empty list qMax makes it 0
        // instead of -1.
        m_foundPosition = qMax(0, m_foundCount - 1);
    }
}

void PInputLines::showFoundRecord()
{
    // The position must lie within the last result, which also rules out an empty one.
    if (!isBoundToDatabase() || m_foundPosition < 0 || m_foundPosition >= m_foundCount)
        return;
    if (!isReady()) {
        qDebug("Not ready!");
        return;
    }
    if (m_warnUnsaved && isModified()) {
        // Held arrow buttons keep stepping; a step that arrives while the question is open
        // must find the form busy.
        FlagGuard busy(m_loadingRecord);
        // The repeat is stopped before the question opens, or a held button would go on sending
        // steps behind it.
        if (m_prevButton)
            m_prevButton->stopRepeat();
        if (m_nextButton)
            m_nextButton->stopRepeat();
        // Steps already waiting are delivered now, while the flag marks the form as busy.
        QApplication::processEvents();
        const int answer = askUnsavedChanges(window()->windowTitle());
        // Answer 2 leaves the record on screen, 0 saves it first, and any other goes on without
        // saving.
        if (answer == 2)
            return;
        // save() refuses to work while a record is loading, so the flag has to go down before it
        // is called. The guard puts the earlier value back at the end of the block.
        m_loadingRecord = false;
        // A failed save keeps the form as it is: stepping on would drop what was typed.
        if (answer == 0 && !save())
            return;
    }

    // The statement is run again, so the form shows the record as it is stored now and not as it
    // was when found.
    QList<QStringList> rows;
    RecordDeletions::Stamp readAt;
    if (!queryBound(m_foundStatement, m_foundParams, &rows, &readAt))
        return;
    // The record picked is the one at that place in the list the user saw, found again by its
    // key: records added or gone since then move the places, never the choice.
    const QStringList wanted = m_foundKeys.value(m_foundPosition);
    int at = -1;
    // An empty key finds nothing, so the loop is skipped. With keys 11, 12, 13 and position 2, a
    // record 11 deleted meanwhile leaves 12 and 13: key 13 is found at 1, and the position becomes
    // 1.
    for (int i = 0; i < rows.size() && !wanted.isEmpty(); ++i) {
        if (keyOfRow(rows.at(i)) == wanted) {
            at = i;
            break;
        }
    }
    if (m_keyColumns.isEmpty() && !rows.isEmpty())
        at = qMin(m_foundPosition, rows.size() - 1); // no key to find a record by
    const int before = m_foundPosition;
    // Keys and count are renewed even if the record is gone, so the next step counts in the list
    // as it is now.
    keepFoundKeys(rows);
    m_foundCount = rows.size();
    if (at < 0) {
        // The old place, cut to the shorter list: position 2 with two records left becomes 1. qMax
        // keeps the upper bound at 0 when none is left.
        m_foundPosition = qBound(0, before, qMax(0, m_foundCount - 1));
        showDataButtons(m_foundCount >= 2);
        updateDataButtons();
        MessageWindow::notice(QStringLiteral(" Der gewählte Datensatz (Nr %1) ist nicht mehr vorhanden; "
                                             "angezeigt bleibt der bisherige. ")
                                  .arg(wanted.join(QLatin1Char('/'))),
                              6000);
        return;
    }
    m_foundPosition = at;
    // The stamp comes from the same query as the row, so saving can tell whether the record
    // changed after this reading.
    fillFromRow(rows.at(at), readAt);
    showDataButtons(m_foundCount >= 2);
    updateDataButtons();
    announceFound(true);
}

void PInputLines::announceFound(bool found)
{
    if (!found) {
        showNothingFound();
        return;
    }
    // The caption is built from the lines, so the record has to be filled in before this is
    // called.
    setCaptionFrom(m_captionTemplate);
    emit newCaption();
}

// ---- the choice list --------------------------------------------------------------------------

void PInputLines::listData()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct CursorGuard {
        bool active = true;
        void release()
        {
            // Restores the cursor once: after an explicit release the destructor finds nothing
            // left to do, and the early returns below rely on the destructor.
            if (active)
                QApplication::restoreOverrideCursor();
            active = false;
        }
        ~CursorGuard() { release(); }
    } cursor;

    dialogList chooser(nullptr, nullptr, false);
    if (!windowIcon().isNull())
        chooser.setWindowIcon(windowIcon());
    chooser.setWindowTitle(QStringLiteral("Auswahl"));
    chooser.buttonOk->setText(QStringLiteral("Auswählen"));
    PListEdit *list = chooser.list;
    list->setSignalReturn(true);
    // Double click, return key and space bar accept the dialog as its OK button does.
    connect(list, &PDataList::doubleClicked, &chooser, &QDialog::accept);
    connect(list, &PDataList::signalReturn, &chooser, &QDialog::accept);
    connect(list, &PDataList::pressedSpaceBar, &chooser, &QDialog::accept);

    const QStringList columns = searchColumns(QStringLiteral("search_list_column_dbname"),
                                              DefListPos, "PInputLines::listData");
    if (columns.isEmpty())
        return;
    QStringList titles;
    // One title for each column, empty where no definition exists, so titles and columns stay in
    // step.
    for (const QString &column : qAsConst(columns)) {
        const QStringList *row = definitionOf(m_definitions, column);
        titles << (row ? field(*row, DefLabel) : QString());
    }
    list->setColumnTitles(titles);

    if (!isBoundToDatabase())
        return;
    PSQLiteDatabase db(m_dbName);
    if (!db.open())
        return;
    for (const QString &key : qAsConst(m_keyColumns)) {
        // The key names go into the statement as text, so one that is not a plain identifier stops
        // the list.
        if (!isPlainIdentifier(key.trimmed()))
            return;
    }
    // The key columns come behind the listed ones: each line of the list is kept with its key.
    const int from = m_foundStatement.indexOf(QLatin1String("FROM"));
    QStringList selected = columns;
    for (const QString &key : qAsConst(m_keyColumns))
        selected << key.trimmed();
    // Only the selected columns are exchanged. The rest from FROM on, with its conditions and
    // order, is that of the search, so the kept parameters still fit.
    const QString sql = QLatin1String("SELECT ") + selected.join(QLatin1Char(',')) + QLatin1Char(' ')
        + (from < 0 ? QString() : m_foundStatement.mid(from));
    bool ok = false;
    QList<QStringList> rows = runQuery(db, sql, m_foundParams, &ok);
    QList<QStringList> listedKeys;
    if (ok) {
        for (QStringList &row : rows) {
            // With the columns name and city and the key id, the row "Meier", "Bonn", "7" gives
            // the key "7". The key has to be taken out before the row is cut to the listed columns
            // below.
            listedKeys << row.mid(columns.size());
            // As keyOfRow reads a found row: a key column the form does not show counts empty.
            for (int k = 0; k < listedKeys.last().size(); ++k) {
                QString &value = listedKeys.last()[k];
                value = isColumnShown(m_keyColumns.at(k).trimmed()) ? value.trimmed() : QString();
            }
            row = row.mid(0, columns.size());
        }
        list->setDatabase(m_dbDriver, m_dbName, m_dbHost, m_dbPort, m_dbUser, m_dbPassword);
        list->addLinesWithComboTexts(columns, m_definitions, rows);
    }
    db.close();

    QAbstractButton *fit = list->setButtonAdjustCols(chooser.buttonBox);
    if (auto *layout = qobject_cast<QBoxLayout *>(chooser.buttonBox->layout()))
        layout->addWidget(fit);
    fit->setFixedHeight(qMax(1, fit->height() - 4));
    // The wait cursor must go before the dialog opens, or it would stay over the list while the
    // user chooses.
    cursor.release();
    chooser.adjustToList();

    if (!m_searchSortCols.isEmpty()) {
        list->setLetterCol(m_searchSortCols.first());
        for (int dc = 0; dc < columns.size(); ++dc)
            list->setColSortText(dc);
        // Runs from the last sort column to the first, so the most important one is applied last.
        for (int i = m_searchSortCols.size() - 1; i >= 0; --i)
            list->sortColumn(m_searchSortCols.at(i) + 2, true, true);
    }
    if (list->numRows() > 0)
        list->setCurrentLine(0);

    if (chooser.exec() != QDialog::Accepted)
        return;
    const int row = list->currentRow();
    if (row < 0)
        return;
    // Sorting moves the lines, so the visible row number is no index into the keys. Column 0 is
    // read for the place the line had when it was fetched.
    const int picked = list->text(row, 0).toInt();
    // After a failed query there are no keys, and nothing can be picked.
    if (picked < 0 || picked >= listedKeys.size())
        return;
    // The place picked belongs to this reading, not to the earlier search, so keys and count are
    // replaced together with the position. showFoundRecord then looks the record up by its key.
    m_foundKeys = listedKeys;
    m_foundCount = listedKeys.size();
    m_foundPosition = picked;
    showFoundRecord();
}
