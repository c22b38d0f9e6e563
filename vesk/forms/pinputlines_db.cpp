// PInputLines: binding a form to one database table (table creation, load, save, new record) and
// the unsaved-changes question.
#include "pinputlines.h"

#include "casestore.h"
#include "comboitems.h"
#include "fielddefinitionfile.h"
#include "listboxes.h"
#include "messagewindow.h"
#include "patientnumbertables.h"
#include "payernumbers.h"
#include "personidentity.h"
#include "pinputlines_parts.h"
#include "psqlitedatabase.h"
#include "recorddeletions.h"
#include "recordnumbers.h"
#include "sqltransaction.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>

using namespace PInputLinesParts;

namespace {

const QString kTextMarker = QStringLiteral(";<text>");

PInputLines::UnsavedChangesAsker &installedAsker()
{
    static PInputLines::UnsavedChangesAsker asker;
    return asker;
}

QString mapDriver(const QString &driver)
{
    const QString d = driver.toLower();
    if (d == QLatin1String("ibase"))
        return QStringLiteral("QIBASE");
    if (d == QLatin1String("mysql"))
        return QStringLiteral("QMYSQL3");
    if (d == QLatin1String("odbc"))
        return QStringLiteral("QODBC3");
    if (d == QLatin1String("postgressql") || d == QLatin1String("psql"))
        return QStringLiteral("QPSQL7");
    return driver;
}

// A history entry (line texts each followed by a tab, then the current line) with the text of
// one line replaced.
QString historyEntryWithLineText(const QString &entry, int line, const QString &text)
{
    QStringList fields = entry.split(QLatin1Char('\t'));
    if (line < 0 || line + 1 >= fields.size())
        return entry;
    fields[line] = text;
    return fields.join(QLatin1Char('\t'));
}

} // namespace

// ---- names and shown columns ------------------------------------------------------------------

bool PInputLines::isPlainIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

bool PInputLines::isColumnShownIn(const QString &statement, const QString &column)
{
    return statement.contains(QLatin1Char(',') + column + QLatin1Char(','))
        || statement.contains(QLatin1Char(' ') + column + QLatin1Char(','))
        || statement.contains(QLatin1Char(',') + column + QLatin1Char(' '));
}

bool PInputLines::isColumnShown(const QString &column) const
{
    return isColumnShownIn(m_selectStatement, column);
}

bool PInputLines::storesItemText(const QStringList &definition)
{
    return field(definition, DefKind).toLower() == QLatin1String("combo")
        && field(definition, DefItems).endsWith(kTextMarker, Qt::CaseInsensitive);
}

// ---- settings ---------------------------------------------------------------------------------

bool PInputLines::setDatabase(const QString &driver, const QString &database, const QString &host,
                              int port, const QString &user, const QString &password)
{
    const QString mapped = mapDriver(driver);
    bool opened = false;
    {
        PSQLiteDatabase db(database);
        opened = db.open();
        db.close();
    }
    if (!opened)
        return false;
    m_dbDriver = mapped;
    m_dbName = database;
    m_dbHost = host;
    m_dbPort = port;
    m_dbUser = user;
    m_dbPassword = password;
    return true;
}

void PInputLines::setCaptionTemplates(const QString &caption, const QString &captionForNew)
{
    m_captionTemplate = caption;
    m_captionForNewTemplate = captionForNew;
}

void PInputLines::setPrintTitleTemplates(const QString &printTitle,
                                         const QString &printTitleForNew)
{
    m_printTitleTemplate = printTitle;
    m_printTitleForNewTemplate = printTitleForNew;
}

void PInputLines::setCaptionFrom(const QString &templateText)
{
    QWidget *target = parentWidget() ? parentWidget() : this;
    target->setWindowTitle(expandKeys(templateText));
}

// ---- binding ----------------------------------------------------------------------------------

void PInputLines::loadTable(const QString &table, const QString &definitionFile,
                            const QStringList &keyColumns, const QStringList &keyValues)
{
    const QList<QStringList> definitions = readFieldDefinitionFile(definitionFile);
    QStringList names;
    QStringList keyConditions;
    for (const QStringList &row : definitions) {
        names << field(row, DefName);
        if (field(row, DefKey) == QLatin1String("1"))
            keyConditions << field(row, DefName) + QLatin1String("='1'");
    }
    const QString select = QLatin1String("SELECT ") + names.join(QLatin1Char(','))
        + QLatin1String(" FROM ") + table + QLatin1String(" WHERE ")
        + keyConditions.join(QLatin1String(" AND ")) + QLatin1Char(';');
    bindTable(table, select, definitions, keyColumns, keyValues);
}

void PInputLines::loadTableWithSelect(const QString &table, const QString &select,
                                      const QString &definitionFile,
                                      const QStringList &keyColumns, const QStringList &keyValues)
{
    bindTable(table, select, readFieldDefinitionFile(definitionFile), keyColumns, keyValues);
}

QList<QStringList> PInputLines::runQuery(PSQLiteDatabase &db, const QString &sql,
                                         const QVariantList &params, bool *ok) const
{
    db.exec(sql, params);
    const bool success = db.lastError().isEmpty();
    if (ok)
        *ok = success;
    return success ? db.rows() : QList<QStringList>();
}

bool PInputLines::queryBound(const QString &sql, const QVariantList &params,
                             QList<QStringList> *rows, RecordDeletions::Stamp *before) const
{
    PSQLiteDatabase db(m_dbName);
    if (!db.open())
        return false;
    if (before)
        *before = RecordDeletions::stamp(db);
    bool ok = false;
    *rows = runQuery(db, sql, params, &ok);
    db.close();
    return ok;
}

QString PInputLines::nextKey(PSQLiteDatabase &db, const QString &limit) const
{
    if (m_keyColumns.isEmpty())
        return QStringLiteral("1");
    const QString key = m_keyColumns.first();
    // Own payers are numbered below the MediData partners, which the start-up takes over.
    if (limit.isEmpty() && key == QLatin1String("nr") && PayerNumbers::isPayerTable(m_tableName)) {
        const QString number = PayerNumbers::nextOwnPayerNumber(db);
        return number.isEmpty() ? QStringLiteral("1") : number;
    }
    // Keys are compared as numbers; keys that are no numbers (blanks, words) do not count.
    QString below;
    QVariantList params;
    if (!limit.isEmpty()) {
        below = QLatin1String("CAST(TRIM(") + key + QLatin1String(") AS INTEGER) < ?");
        params << (RecordNumbers::isRecordNumber(limit) ? QVariant(limit.trimmed().toLongLong())
                                                        : QVariant(limit));
    }
    bool ok = false;
    qulonglong largest = RecordNumbers::largest(db, m_tableName, key, below, params, &ok);
    if (isPatientTable()) {
        // A patient number still used by services, invoices or the history is never given again.
        bool read = false;
        const qulonglong limitNr = RecordNumbers::isRecordNumber(limit) ? limit.trimmed().toULongLong() : 0;
        const qulonglong used = PatientNumberTables::largestPatientNr(db, limitNr, &read);
        if (read)
            largest = qMax(largest, used);
    }
    return QString::number((ok ? largest : 0) + 1);
}

bool PInputLines::isPatientTable() const
{
    return m_tableName.compare(QLatin1String("patienten_1_vesk"), Qt::CaseInsensitive) == 0;
}

bool PInputLines::samePatientHoldsNumber(PSQLiteDatabase &db, const QString &nr) const
{
    // The case the form was opened on was deleted since: its number may be another person's.
    const QString openedCase = m_loadedStored.value(QStringLiteral("f_nr")).trimmed();
    bool read = true;
    if (!openedCase.isEmpty()
        && (RecordDeletions::deletedSince(m_loadedAt, db, RecordDeletions::caseTable(), {nr, openedCase}, &read)
            || !read))
        return false;
    // Compared with what is stored now: the number is still his while one of its cases names
    // the same person, born on the same day and with his name or his first name. A correction
    // elsewhere (a typing slip mended, a name changed with marriage) is no other person.
    db.exec(QStringLiteral("SELECT name,vorname,geb FROM patienten_1_vesk WHERE nr = ?;"), {nr.trimmed()});
    if (!db.lastError().isEmpty())
        return false;
    // Names compared as every path compares persons (composed, Unicode case folded: "MÜLLER" is
    // a decomposed "Müller"), the birth date as a date.
    const auto same = [this](const QString &column, const QString &stored) {
        if (!m_loadedStored.contains(column))
            return true;
        const QString loaded = m_loadedStored.value(column);
        return column == QLatin1String("geb") ? Platform::PersonIdentity::sameDate(loaded, stored)
                                              : Platform::PersonIdentity::sameName(loaded, stored);
    };
    const auto samePerson = [this, &same](const QStringList &stored) {
        if (!same(QStringLiteral("geb"), stored.value(2)))
            return false;
        const bool named = m_loadedStored.contains(QStringLiteral("name"))
                           || m_loadedStored.contains(QStringLiteral("vorname"));
        if (!named)
            return true;
        return (m_loadedStored.contains(QStringLiteral("name")) && same(QStringLiteral("name"), stored.value(0)))
               || (m_loadedStored.contains(QStringLiteral("vorname"))
                   && same(QStringLiteral("vorname"), stored.value(1)));
    };
    const QList<QStringList> cases = db.rows();
    return std::any_of(cases.cbegin(), cases.cend(), samePerson);
}

QString PInputLines::insertNewRecord(PSQLiteDatabase &db, QString *number, bool *taken,
                                     RecordDeletions::Stamp *storedAt)
{
    const QString first = m_keyColumns.value(0);
    const QString second = m_keyColumns.value(1);
    bool keyReadOnly = !isColumnShown(first);
    for (const QStringList &row : qAsConst(m_definitions)) {
        if (field(row, DefName) == first && field(row, DefReadOnly) == QLatin1String("1"))
            keyReadOnly = true;
    }
    const QString typed = text(first).trimmed();
    // A number the user typed over the proposed one is kept, but only while it is free.
    const bool chosen
        = !m_numberSecondKey && !keyReadOnly && !typed.isEmpty() && typed != m_proposedKey;
    // The column that takes the number: the first key, or the second within the first's value.
    const QString numberColumn = m_numberSecondKey ? second : first;

    // The write lock is taken before the number is read, so that no other connection can take
    // the same number before this record is stored.
    SqlTransaction transaction(&db, SqlTransaction::Immediate);
    if (!transaction.isActive())
        return db.lastError().isEmpty() ? QStringLiteral("no transaction") : db.lastError();
    QString key;
    if (chosen) {
        QString condition = first + QLatin1String(" = ?");
        QVariantList params{typed};
        if (!second.isEmpty()) {
            condition += QLatin1String(" AND ") + second + QLatin1String(" = ?");
            params << text(second);
        }
        bool ok = false;
        const QList<QStringList> stored
            = runQuery(db,
                       QLatin1String("SELECT ") + first + QLatin1String(" FROM ") + m_tableName
                           + QLatin1String(" WHERE ") + condition + QLatin1Char(';'),
                       params, &ok);
        if (!ok)
            return db.lastError();
        bool inUse = !stored.isEmpty();
        if (!inUse && isPatientTable() && !second.isEmpty()) {
            // Rows of services, invoices or the history still kept under the number take it.
            inUse = PatientNumberTables::caseInUse(db, typed, text(second), &ok);
            if (!ok)
                return db.lastError().isEmpty() ? QStringLiteral("no number") : db.lastError();
        }
        if (inUse) {
            *taken = true;
            return QStringLiteral("number taken");
        }
        key = typed;
    } else if (m_numberSecondKey) {
        // The patient the new case belongs to still holds the number: a number freed by a
        // deletion and given to another person takes no case of the form's patient.
        if (isPatientTable() && !samePatientHoldsNumber(db, text(first)))
            return db.lastError().isEmpty() ? QStringLiteral("patient gone") : db.lastError();
        bool ok = false;
        qulonglong largest = RecordNumbers::largest(
            db, m_tableName, second, first + QLatin1String(" = ?"), {text(first)}, &ok);
        if (ok && isPatientTable())
            largest = qMax(largest, PatientNumberTables::largestCaseNr(db, text(first), &ok));
        if (!ok)
            return db.lastError().isEmpty() ? QStringLiteral("no number") : db.lastError();
        key = QString::number(largest + 1);
    } else {
        key = nextKey(db, m_newKeyLimit);
    }

    // The columns are named: a definition file may list them in another order than the table.
    QStringList columns;
    QStringList marks;
    QVariantList params;
    for (const QStringList &row : qAsConst(m_definitions)) {
        const QString name = field(row, DefName);
        columns << name;
        marks << QStringLiteral("?");
        params << (name == numberColumn ? key : text(name, !storesItemText(row)));
    }
    db.exec(QLatin1String("INSERT INTO ") + m_tableName + QLatin1String(" (")
                + columns.join(QLatin1Char(',')) + QLatin1String(") VALUES (")
                + marks.join(QLatin1Char(',')) + QLatin1String(");"),
            params);
    if (!db.lastError().isEmpty())
        return db.lastError();
    *storedAt = RecordDeletions::stamp(db);
    if (!transaction.commit())
        return db.lastError().isEmpty() ? QStringLiteral("commit failed") : db.lastError();
    *number = key;
    return QString();
}

void PInputLines::bindTable(const QString &table, const QString &select,
                            const QList<QStringList> &definitions, const QStringList &keyColumns,
                            const QStringList &keyValues)
{
    if (definitions.isEmpty())
        return;

    // Names become part of the statements, so only plain identifiers are accepted.
    QStringList badNames;
    if (!isPlainIdentifier(table))
        badNames << table;
    for (const QStringList &row : definitions) {
        if (!isPlainIdentifier(field(row, DefName)))
            badNames << field(row, DefName);
    }
    for (const QString &key : keyColumns) {
        if (!isPlainIdentifier(key.trimmed()))
            badNames << key;
    }
    if (!badNames.isEmpty()) {
        qWarning() << "PInputLines::bindTable: invalid table or column names" << badNames;
        MessageWindow::notice(QStringLiteral(" Ungültiger Tabellen- oder Spaltenname: ")
                                  + badNames.join(QLatin1String(", ")) + QLatin1Char(' '),
                              60000);
        return;
    }

    QStringList columnTexts;
    QStringList definitionKeys;
    for (const QStringList &row : definitions) {
        QString column = field(row, DefName) + QLatin1Char(' ') + field(row, DefType);
        if (!field(row, DefSize).isEmpty())
            column += QLatin1Char('(') + field(row, DefSize) + QLatin1Char(')');
        columnTexts << column;
        if (field(row, DefKey) == QLatin1String("1"))
            definitionKeys << field(row, DefName);
    }
    const QString create = QLatin1String("CREATE TABLE ") + table + QLatin1String(" ( ")
        + columnTexts.join(QLatin1String(", ")) + QLatin1String(" );");

    if (!isBoundToDatabase())
        return;
    PSQLiteDatabase db(m_dbName);
    if (!db.open())
        return;
    // Taken before the record is read: a deletion in between refuses the save rather than let it
    // write into the record that took the key.
    const RecordDeletions::Stamp loadedAt = RecordDeletions::stamp(db);

    QString statement = select;
    QStringList values;
    bool found = false;
    QString proposed;
    if (db.tableExists(table)) {
        QVariantList params;
        const int at = statement.toLower().indexOf(table.toLower());
        if (!keyColumns.isEmpty() && keyColumns.size() == keyValues.size() && at >= 0) {
            QStringList conditions;
            for (int i = 0; i < keyColumns.size(); ++i) {
                conditions << keyColumns.at(i).trimmed() + QLatin1String(" = ?");
                params << keyValues.at(i).trimmed();
            }
            statement = statement.left(at) + table + QLatin1String(" WHERE ")
                + conditions.join(QLatin1String(" AND ")) + QLatin1Char(';');
        }
        bool ok = false;
        const QList<QStringList> rows = runQuery(db, statement, params, &ok);
        if (!ok) {
            const QString error = db.lastError();
            db.close();
            MessageWindow::notice(QLatin1String("SQL-Abfrage FEHLER:\n\n") + error, 60000);
            return;
        }
        if (!rows.isEmpty() && !rows.first().isEmpty()) {
            found = true;
            const QStringList &row = rows.first();
            for (int i = 0; i < db.columnCount() && i < row.size(); ++i)
                values << row.at(i).trimmed();
        }
    } else {
        db.exec(create);
        // The key columns are needed for the new key before the binding is stored.
        const QStringList previousKeys = m_keyColumns;
        const QString previousTable = m_tableName;
        m_keyColumns = definitionKeys;
        m_tableName = table;
        const QString key = nextKey(db, QString());
        proposed = key;
        m_keyColumns = previousKeys;
        m_tableName = previousTable;
        if (definitionKeys.size() == 1)
            values << key;
        else if (definitionKeys.size() == 2)
            values << key << QStringLiteral("1");
        for (int i = values.size(); i < definitions.size(); ++i)
            values << field(definitions.at(i), DefDefault);
    }

    int counter = -1;
    QString previousGroup;
    QHash<QString, QString> stored;
    const ComboItems::Query query = [&db](const QString &sql) {
        db.exec(sql);
        return db.lastError().isEmpty() ? db.rows() : QList<QStringList>();
    };
    for (const QStringList &row : definitions) {
        const QString name = field(row, DefName);
        if (!isColumnShownIn(select, name))
            continue;
        ++counter;
        const QString value = values.value(counter).trimmed();
        if (found)
            stored.insert(name, value);
        QString group = field(row, DefGroup);
        QString label = field(row, DefLabel);
        if (!m_language.isEmpty()) {
            group = translate(group);
            label = translate(label);
        }
        if (!group.isEmpty() && group != previousGroup)
            addLine(LineTitle, group, QStringList(group), 0, -1, QString(), false, 2);
        previousGroup = group;

        const QString kind = field(row, DefKind);
        const bool readOnly = field(row, DefReadOnly) == QLatin1String("1");
        const QString size = field(row, DefSize);
        if (kind == QLatin1String("Text")) {
            const int max = size.toInt();
            // A stored value longer than the line (imported, or from an older form) stays whole:
            // cut to the line's length, the next save would store it shortened.
            addLine(LineText, label, value, max > 0 ? qMax(max, value.size()) : -1, name, readOnly,
                    2);
        } else if (kind == QLatin1String("Number")) {
            addLine(LineNumber, label, value, size.isEmpty() ? -1 : size.toInt(), name, readOnly, 2);
        } else if (kind == QLatin1String("Date")) {
            addLine(LineDate, label, value, -1, name, readOnly, 2);
        } else if (kind == QLatin1String("Birth")) {
            addLine(LineBirthDate, label, value, -1, name, readOnly, 2);
        } else if (kind == QLatin1String("Time")) {
            addLine(LineTime, label, value, -1, name, readOnly, 2);
        } else if (kind == QLatin1String("Combo")) {
            const ComboItems combo = ComboItems::parse(field(row, DefItems), query);
            int current = -1;
            if (combo.storesText && !combo.items.isEmpty())
                current = combo.items.indexOf(value);
            if (current < 0)
                current = value.toInt();
            addLine(LineChoice, label, combo.items, current, -1, name, readOnly, 2);
            // A value that names no item (an imported law code 9) is kept as it is stored.
            m_data.setStoredChoice(m_data.lineCount() - 1, value, combo.storesText);
        }
    }
    db.close();

    m_tableName = table;
    m_keyColumns = definitionKeys;
    m_selectStatement = statement;
    m_definitions = definitions;
    m_proposedKey = found ? QString() : proposed;
    m_numberSecondKey = false;
    rememberLoadedRecord(found, stored, loadedAt);

    setCaptionFrom(found ? m_captionTemplate : m_captionForNewTemplate);
    m_printTitle = found ? m_printTitleTemplate : m_printTitleForNewTemplate;
    emit newCaption();
}

// ---- saving -----------------------------------------------------------------------------------

QStringList PInputLines::shownColumns() const
{
    QStringList columns;
    for (const QStringList &row : qAsConst(m_definitions)) {
        const QString name = field(row, DefName);
        if (isColumnShown(name))
            columns << name;
    }
    return columns;
}

QHash<QString, QString> PInputLines::valuesToWrite() const
{
    QHash<QString, QString> values;
    for (const QStringList &row : qAsConst(m_definitions)) {
        const QString name = field(row, DefName);
        if (isColumnShown(name))
            values.insert(name, text(name, !storesItemText(row)));
    }
    return values;
}

void PInputLines::rememberLoadedRecord(bool found, const QHash<QString, QString> &stored,
                                       const RecordDeletions::Stamp &loadedAt)
{
    m_recordLoaded = found;
    m_recordGone = false;
    m_loadedAt = loadedAt;
    m_loadedStored = stored;
    m_loadedWritten = valuesToWrite();
    m_loadedKey.clear();
    for (const QString &key : qAsConst(m_keyColumns)) {
        // The key as stored; a key column the form does not show is read from its line.
        m_loadedKey << (stored.contains(key) ? stored.value(key) : text(key).trimmed());
    }
}

bool PInputLines::readStoredRecord(PSQLiteDatabase &db, const QStringList &key,
                                   QHash<QString, QString> *stored, QStringList *row,
                                   bool *exists) const
{
    const QStringList columns = shownColumns();
    QStringList conditions;
    QVariantList params;
    for (int i = 0; i < m_keyColumns.size() && i < key.size(); ++i) {
        conditions << m_keyColumns.at(i) + QLatin1String(" = ?");
        params << key.at(i);
    }
    if (columns.isEmpty() || conditions.isEmpty())
        return false;
    bool ok = false;
    const QList<QStringList> rows
        = runQuery(db,
                   QLatin1String("SELECT ") + columns.join(QLatin1Char(',')) + QLatin1String(" FROM ")
                       + m_tableName + QLatin1String(" WHERE ") + conditions.join(QLatin1String(" AND "))
                       + QLatin1Char(';'),
                   params, &ok);
    if (!ok)
        return false;
    *exists = !rows.isEmpty();
    stored->clear();
    if (row)
        row->clear();
    if (rows.isEmpty())
        return true;
    for (int i = 0; i < columns.size(); ++i) {
        const QString value = rows.first().value(i).trimmed();
        stored->insert(columns.at(i), value);
        if (row)
            *row << value;
    }
    return true;
}

void PInputLines::invalidateRecord()
{
    m_recordGone = true;
}

bool PInputLines::isRecordDeleted()
{
    if (!m_recordGone && (m_recordLoaded || m_numberSecondKey) && !m_loadedKey.isEmpty()
        && RecordDeletions::deletedSince(m_loadedAt, m_tableName, m_loadedKey))
        m_recordGone = true;
    return m_recordGone;
}

bool PInputLines::loadedRecordDeletedIn(PSQLiteDatabase &db, const QStringList &key, bool *ok) const
{
    *ok = true;
    if (!m_recordLoaded || key.isEmpty())
        return false;
    return RecordDeletions::deletedSince(m_loadedAt, db, m_tableName, key, ok);
}

namespace {

// Every form of the program, top-level or inside another window.
QList<PInputLines *> openForms()
{
    QList<PInputLines *> forms;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *self = qobject_cast<PInputLines *>(top))
            forms << self;
        forms += top->findChildren<PInputLines *>();
    }
    return forms;
}

} // namespace

void PInputLines::invalidateRecordForms(const QString &table, const QStringList &keyValues)
{
    for (PInputLines *form : openForms()) {
        if (form->m_recordLoaded && !form->isNewRecord()
            && form->m_tableName.trimmed().compare(table.trimmed(), Qt::CaseInsensitive) == 0
            && RecordDeletions::covers(table, keyValues, form->m_loadedKey))
            form->invalidateRecord();
    }
}

void PInputLines::invalidateNewCaseForms(const QString &table, const QString &firstKey)
{
    for (PInputLines *form : openForms()) {
        if (form->isNewRecord() && form->m_numberSecondKey
            && form->m_tableName.compare(table, Qt::CaseInsensitive) == 0
            && form->text(form->m_keyColumns.value(0)).trimmed() == firstKey.trimmed())
            form->invalidateRecord();
    }
}

void PInputLines::reloadKeepingTyped(const QStringList &freshRow, const RecordDeletions::Stamp &readAt)
{
    const QHash<QString, QString> typed = valuesToWrite();
    const QHash<QString, QString> writtenBefore = m_loadedWritten;
    const QHash<QString, QString> storedBefore = m_loadedStored;
    fillFromRow(freshRow, readAt);
    QStringList kept;
    QStringList both;
    for (const QStringList &row : qAsConst(m_definitions)) {
        const QString name = field(row, DefName);
        if (!typed.contains(name) || typed.value(name) == writtenBefore.value(name))
            continue;
        const int line = m_data.lineOfKey(name);
        QString label = m_data.labelText(line).trimmed();
        while (label.endsWith(QLatin1Char(':')))
            label.chop(1);
        label = label.trimmed().isEmpty() ? name : label.trimmed();
        // Changed elsewhere as well: the typing stays all the same (it is the user's, and only
        // the user can tell which is right); the stored value is named beside it.
        const bool changedElsewhere = m_loadedStored.value(name) != storedBefore.value(name);
        if (changedElsewhere && typed.value(name) == m_loadedWritten.value(name))
            continue; // stored elsewhere just as typed here
        const QString storedShown = text(name);
        if (m_data.isChoice(line))
            m_data.setStoredChoice(line, typed.value(name), storesItemText(row));
        else
            setText(name, typed.value(name));
        if (QWidget *w = m_data.widget(line))
            w->setToolTip(changedElsewhere
                              ? QStringLiteral("Ihre Eingabe, noch nicht gespeichert. Anderswo "
                                               "gespeichert: \"%1\"")
                                    .arg(storedShown)
                              : QStringLiteral("Ihre Eingabe, noch nicht gespeichert"));
        if (changedElsewhere)
            both << label + QStringLiteral(" (gespeichert: \"") + storedShown
                        + QStringLiteral("\")");
        else
            kept << label;
    }
    QString text = QStringLiteral(" Dieser Datensatz wurde inzwischen an anderer Stelle geändert. "
                                  "Speichern war nicht erfolgreich!\n Der Datensatz wird neu angezeigt. ");
    if (!kept.isEmpty())
        text += QStringLiteral("\n Ihre Eingaben in ") + kept.join(QStringLiteral(", "))
                + QStringLiteral(" sind erhalten: bitte prüfen und nochmals speichern. ");
    if (!both.isEmpty())
        text += QStringLiteral("\n Anderswo ebenfalls geändert, Ihre Eingabe ist erhalten, der "
                               "gespeicherte Wert steht daneben: ")
                + both.join(QStringLiteral(", "))
                + QStringLiteral(". Bitte wählen und nochmals speichern. ");
    MessageWindow::notice(text, kept.isEmpty() && both.isEmpty() ? 6000 : 10000);
}

QString PInputLines::deletedNotice() const
{
    QStringList key;
    for (const QString &value : m_loadedKey) {
        if (!value.trimmed().isEmpty())
            key << value.trimmed();
    }
    const QString named = key.isEmpty() ? QString() : QStringLiteral(" (Nr ") + key.join(QLatin1Char('/')) + QLatin1Char(')');
    return QStringLiteral(" Dieser Datensatz") + named
           + QStringLiteral(" wurde inzwischen gelöscht; seine Nummer kann schon einem anderen Datensatz gehören. "
                            "Speichern war nicht erfolgreich!\n Ihre Eingaben bleiben im Fenster, gespeichert "
                            "wurden sie nicht. ");
}

bool PInputLines::refuseImpossibleDate()
{
    const int line = m_data.firstImpossibleDate();
    if (line < 0)
        return false;
    const QString what = m_data.kind(line) == LineTime ? QStringLiteral(" Die Zeit im Feld \"") + lineName(line)
                                                             + QStringLiteral("\" ist unvollständig (hh:mm).")
                                                       : QStringLiteral(" Das Datum im Feld \"") + lineName(line)
                                                             + QStringLiteral("\" gibt es nicht.");
    MessageWindow::notice(what + QStringLiteral(" Speichern war nicht erfolgreich! "), 6000);
    if (QWidget *w = m_data.widget(line))
        w->setFocus();
    return true;
}

QStringList PInputLines::caseOfKey(const QStringList &key) const
{
    return {key.value(m_keyColumns.indexOf(QStringLiteral("nr"))).trimmed(),
            key.value(m_keyColumns.indexOf(QStringLiteral("f_nr"))).trimmed()};
}

bool PInputLines::confirmCaseLawChange(const QStringList &key)
{
    // Only a save that writes the law: a loaded record writes the columns the form changed.
    const QString column = QStringLiteral("zahl_gesetz");
    const QString law = valuesToWrite().value(column);
    if (m_recordLoaded && law == m_loadedWritten.value(column))
        return true;
    const QStringList caseKey = caseOfKey(key);
    PSQLiteDatabase db(m_dbName);
    QString question;
    const bool read
        = db.open()
          && caseLawChangeQuestion(db, caseKey.value(0), caseKey.value(1), law, &question);
    const QString error = db.lastError();
    db.close();
    if (!read) {
        MessageWindow::notice(QStringLiteral(" Das Gesetz des Falls liess sich nicht prüfen (")
                                  + error + QStringLiteral("). Speichern war nicht erfolgreich! "),
                              5000);
        return false;
    }
    if (question.isEmpty())
        return true;
    return ListBoxes::ask(ListBoxes::question(
               QApplication::activeWindow(), QStringLiteral("Gesetz des Falls"), question,
               {QStringLiteral("Neu berechnen"), QStringLiteral("Abbrechen")}))
           == 0;
}

bool PInputLines::save()
{
    if (m_keyColumns.isEmpty())
        return false;
    if (!isBoundToDatabase())
        return false;
    if (m_loadingRecord) {
        // A click that arrives while another record is being loaded: the lines are half the old
        // record and half the new one.
        MessageWindow::notice(QStringLiteral(" Der Datensatz wird eben geladen. Speichern war nicht erfolgreich! "),
                              5000);
        return false;
    }
    if (isRecordDeleted()) {
        MessageWindow::notice(deletedNotice(), 5000);
        return false;
    }
    if (refuseImpossibleDate())
        return false;
    const QString first = m_keyColumns.value(0);
    const QString second = m_keyColumns.value(1);
    // A loaded record is written under the key it was loaded with, never under what the key
    // lines show now.
    QStringList key = m_loadedKey;
    if (!m_recordLoaded) {
        key.clear();
        for (const QString &k : qAsConst(m_keyColumns))
            key << text(k);
    }

    // A case keeps the rule of its law whichever window opened its form: a law changed while the
    // case has open TARMED services priced under the old one is saved only after the question.
    // (A form without the law's line never writes it.)
    const bool caseRecord
        = isPatientTable() && !isNewRecord() && isColumnShown(QStringLiteral("zahl_gesetz"));
    if (caseRecord && !confirmCaseLawChange(key))
        return false;

    PSQLiteDatabase db(m_dbName);
    QString error;
    QString numbered; // the number a new record took
    bool taken = false;
    bool changedElsewhere = false;
    bool deletedElsewhere = false;
    QStringList freshRow; // the record as stored now, when it changed since the form loaded it
    RecordDeletions::Stamp savedAt; // the deletions recorded when the write lock was taken
    if (db.open() && isNewRecord()) {
        error = insertNewRecord(db, &numbered, &taken, &savedAt);
        db.close();
    } else if (db.isOpen()) {
        // The check and the write hold the write lock together: no other save comes between.
        SqlTransaction transaction(&db, SqlTransaction::Immediate);
        QHash<QString, QString> stored;
        bool exists = false;
        bool deletionsRead = true;
        if (transaction.isActive())
            savedAt = RecordDeletions::stamp(db);
        if (!transaction.isActive()) {
            error = db.lastError().isEmpty() ? QStringLiteral("no transaction") : db.lastError();
        } else if (loadedRecordDeletedIn(db, key, &deletionsRead)) {
            // Deleted since the form loaded it, here or at another workstation: the key may name
            // another record by now (a number given again), whatever is stored under it.
            deletedElsewhere = true;
        } else if (!deletionsRead) {
            error = db.lastError().isEmpty() ? QStringLiteral("no record of deletions") : db.lastError();
        } else if (!readStoredRecord(db, key, &stored, &freshRow, &exists)) {
            error = db.lastError().isEmpty() ? QStringLiteral("no record") : db.lastError();
        } else if (m_recordLoaded && !exists) {
            deletedElsewhere = true;
        } else if (m_recordLoaded && stored != m_loadedStored) {
            changedElsewhere = true;
        } else {
            QString sql;
            QVariantList params;
            if (exists) {
                // Only the columns this form changed: another form's change of the others stays.
                QStringList assignments;
                for (const QStringList &row : qAsConst(m_definitions)) {
                    const QString name = field(row, DefName);
                    if (!isColumnShown(name) || name == first || name == second)
                        continue;
                    const QString value = text(name, !storesItemText(row));
                    if (m_recordLoaded && value == m_loadedWritten.value(name))
                        continue;
                    assignments << name + QLatin1String(" = ?");
                    params << value;
                }
                if (!assignments.isEmpty()) {
                    QStringList conditions;
                    for (int i = 0; i < m_keyColumns.size() && i < key.size(); ++i) {
                        conditions << m_keyColumns.at(i) + QLatin1String(" = ?");
                        params << key.at(i);
                    }
                    sql = QLatin1String("UPDATE ") + m_tableName + QLatin1String(" SET ")
                        + assignments.join(QLatin1String(", ")) + QLatin1String(" WHERE ")
                        + conditions.join(QLatin1String(" AND ")) + QLatin1Char(';');
                }
            } else {
                QStringList columns;
                QStringList marks;
                for (const QStringList &row : qAsConst(m_definitions)) {
                    columns << field(row, DefName);
                    marks << QStringLiteral("?");
                    params << text(field(row, DefName), !storesItemText(row));
                }
                sql = QLatin1String("INSERT INTO ") + m_tableName + QLatin1String(" (")
                    + columns.join(QLatin1Char(',')) + QLatin1String(") VALUES (")
                    + marks.join(QLatin1Char(',')) + QLatin1String(");");
            }
            if (!sql.isEmpty()) {
                const auto write = [&db, &sql, &params] {
                    db.exec(sql, params);
                    return db.lastError().isEmpty();
                };
                if (caseRecord && exists) {
                    // The stored case's row and its services' release under a new law go together.
                    const QStringList caseKey = caseOfKey(key);
                    writeCaseRow(db, caseKey.value(0), caseKey.value(1), write, &error);
                } else if (!write()) {
                    error = db.lastError();
                }
            }
            if (error.isEmpty() && !transaction.commit())
                error = db.lastError().isEmpty() ? QStringLiteral("commit failed") : db.lastError();
        }
        // Ended while the connection is open (nothing happens after a commit).
        transaction.rollback();
        db.close();
    } else {
        // A file that went missing meanwhile is refused by name, never made again.
        error = db.lastError().isEmpty() ? QStringLiteral("not open") : db.lastError();
    }

    if (error == QLatin1String("patient gone")) {
        m_recordGone = true;
        MessageWindow::notice(QStringLiteral(" Dieser Patient wurde inzwischen gelöscht oder seine Nummer gehört "
                                             "einem anderen Patienten. Speichern war nicht erfolgreich! "),
                              5000);
        return false;
    }
    if (deletedElsewhere) {
        // What was typed stays in the form, unsaved.
        m_recordGone = true;
        MessageWindow::notice(deletedNotice(), 5000);
        return false;
    }
    if (changedElsewhere) {
        // What was typed would undo the other change: the record is shown as it is stored now,
        // with what was typed into the fields the other change left alone.
        reloadKeepingTyped(freshRow, savedAt);
        return false;
    }
    if (!error.isEmpty()) {
        // A database the start warned about says why it refuses, in German.
        const QString why = error.startsWith(QLatin1String("Die Datenbank"))
                                ? error + QLatin1Char(' ')
                                : QString();
        MessageWindow::notice(
            taken ? QString(QLatin1String(" Die Nummer ") + text(first).trimmed()
                            + QLatin1String(" ist bereits vergeben. Speichern war nicht "
                                            "erfolgreich! "))
                  : QString(QStringLiteral(" Speichern war nicht erfolgreich! ") + why),
            3000);
        return false;
    }
    if (!numbered.isEmpty()) {
        // The record is stored now: the form shows the number it took and saves to that row.
        const QString numberColumn = m_numberSecondKey ? second : first;
        setText(numberColumn, numbered, true);
        m_proposedKey.clear();
        m_numberSecondKey = false;
        // Undoing must not bring back the proposed number: the next save would update that row.
        const int keyLine = m_data.lineOfKey(numberColumn);
        for (QString &entry : m_history)
            entry = historyEntryWithLineText(entry, keyLine, numbered);
        if (!m_captionTemplate.isEmpty()) {
            setCaptionFrom(m_captionTemplate);
            m_printTitle = m_printTitleTemplate;
            emit newCaption();
        }
        key.clear();
        for (const QString &k : qAsConst(m_keyColumns))
            key << text(k).trimmed();
    }
    // The record as stored now is the base of the next save.
    {
        PSQLiteDatabase reread(m_dbName);
        QHash<QString, QString> stored;
        bool exists = false;
        if (reread.open() && readStoredRecord(reread, key, &stored, nullptr, &exists) && exists)
            rememberLoadedRecord(true, stored, savedAt);
        reread.close();
    }
    const QString current = textsOfAllLines();
    const bool changed = current != m_snapshot;
    m_snapshot = current;
    m_snapshotTaken = true;
    m_ready = true;
    if (changed)
        emit saveSuccess();
    MessageWindow::notice(QStringLiteral(" Speichern war erfolgreich. "), 1600,
                          QStringLiteral("Speichern"));
    return true;
}

// ---- new record -------------------------------------------------------------------------------

void PInputLines::setNewOnSecondKey(const QString &proposed)
{
    const QString second = m_keyColumns.value(1);
    if (!isBoundToDatabase() || second.isEmpty())
        return;
    setText(second, proposed, true);
    m_proposedKey = proposed;
    m_numberSecondKey = true;
    m_recordLoaded = false;
}

void PInputLines::setNew()
{
    if (!isBoundToDatabase() || refusedWhileLoading())
        return;
    if (!confirmUnsavedChanges())
        return;
    PSQLiteDatabase db(m_dbName);
    if (!db.open())
        return;
    const QString key = nextKey(db, m_newKeyLimit);
    m_proposedKey = key;
    m_numberSecondKey = false;
    m_recordLoaded = false;
    m_recordGone = false;

    clearLines();
    const QString first = m_keyColumns.value(0);
    const QString second = m_keyColumns.value(1);
    if (!first.isEmpty())
        setText(first, key, true);
    if (!second.isEmpty())
        setText(second, QStringLiteral("1"), true);
    for (const QStringList &row : qAsConst(m_definitions)) {
        const QString name = field(row, DefName);
        if (name.isEmpty() || name == first || name == second)
            continue;
        setText(name, field(row, DefDefault));
    }
    db.close();

    restartHistory();
    m_ready = true;
    setFocusFirstLine();
    setCaptionFrom(m_captionForNewTemplate);
    m_printTitle = m_printTitleForNewTemplate;
    emit newCaption();
}

// ---- the unsaved-changes question -------------------------------------------------------------

PInputLines::UnsavedChangesAsker PInputLines::setUnsavedChangesAsker(UnsavedChangesAsker asker)
{
    UnsavedChangesAsker previous = installedAsker();
    installedAsker() = std::move(asker);
    return previous;
}

int PInputLines::askUnsavedChanges(const QString &title)
{
    if (installedAsker())
        return installedAsker()(title);
    QMessageBox box(QMessageBox::Warning, title,
                    QStringLiteral("Sie haben Daten geändert und noch nicht gespeichert!\n\n"
                                   "Sollen diese jetzt gespeichert werden?"),
                    QMessageBox::NoButton, nullptr);
    // No button carries a reject or no role, so the box has no escape button: Escape and the
    // close button do nothing, the user has to choose.
    QAbstractButton *yes = box.addButton(QStringLiteral("Ja"), QMessageBox::AcceptRole);
    QAbstractButton *no = box.addButton(QStringLiteral("Nein"), QMessageBox::ActionRole);
    box.addButton(QStringLiteral("Abbrechen"), QMessageBox::ActionRole);
    box.setDefaultButton(static_cast<QPushButton *>(yes));
    box.exec();
    if (box.clickedButton() == yes)
        return 0;
    if (box.clickedButton() == no)
        return 1;
    return 2;
}

bool PInputLines::confirmUnsavedChanges()
{
    if (!m_warnUnsaved || !isModified())
        return true;
    const int answer = askUnsavedChanges(window()->windowTitle());
    if (answer == 0)
        return save();
    return answer == 1;
}
