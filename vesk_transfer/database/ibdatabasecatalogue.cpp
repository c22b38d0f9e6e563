// The Firebird driver: catalogue queries on the RDB$ system tables and the DDL texts rebuilt from
// them. Object names travel as bound values, so any name is looked up as it stands.
#include "ibdatabase.h"

namespace P5 {

namespace {

// Reads the names and definitions of database objects from the RDB$ system tables and turns the
// numeric codes stored there into SQL words. The list functions go through nameList(), which runs
// one query and returns one trimmed column. The functions that build DDL texts or column
// descriptions from a query call execBound() themselves and pick values by position, with an empty
// string for a position the row lacks. Those positions follow the order of the SELECT list, so the
// two have to change together. The queries need an open connection; without one the result is
// empty.
QString entry(const QStringList &row, int index)
{
    return index < row.size() ? row.at(index) : QString();
}

// An empty or non-numeric text counts as 0, so a NULL sub-type is read like sub-type 0.
int toInt(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// The system tables store digits after the point as a negative scale: "-2" becomes "2", while "0"
// and an empty text stay as they are.
QString withoutMinus(const QString &scale)
{
    QString s = scale.trimmed();
    if (s.startsWith(QLatin1Char('-')))
        s.remove(0, 1);
    return s;
}

bool hasLength(int typeCode)
{
    return typeCode == 14 || typeCode == 37 || typeCode == 40;
}

// The exact numeric kind a sub-type gives; only integer base types carry one (a text BLOB, sub-type
// 1, stays a BLOB).
QString numericKindOf(int typeCode, int subType)
{
    if (typeCode != 7 && typeCode != 8 && typeCode != 16)
        return QString();
    if (subType == 1)
        return QStringLiteral("NUMERIC");
    if (subType == 2)
        return QStringLiteral("DECIMAL");
    return QString();
}

} // namespace

// The numeric kind takes precedence over the integer type that stores it: code 8 with sub-type 2
// gives DECIMAL, with sub-type 0 it goes on to INTEGER. A code not listed gives an empty string.
QString IBDataBase::typeName(int typeCode, int subType)
{
    const QString kind = numericKindOf(typeCode, subType);
    if (!kind.isEmpty())
        return kind;
    switch (typeCode) {
    case 7: return QStringLiteral("SMALLINT");
    case 8: return QStringLiteral("INTEGER");
    case 9: return QStringLiteral("QUAD");
    case 10: return QStringLiteral("FLOAT");
    case 11: return QStringLiteral("D_FLOAT");
    case 12: return QStringLiteral("DATE");
    case 13: return QStringLiteral("TIME");
    case 14: return QStringLiteral("CHAR");
    case 16: return QStringLiteral("INT64");
    case 27: return QStringLiteral("DOUBLE PRECISION");
    case 35: return QStringLiteral("TIMESTAMP");
    case 37: return QStringLiteral("VARCHAR");
    case 40: return QStringLiteral("CSTRING");
    case 261: return QStringLiteral("BLOB");
    default: return QString();
    }
}

QString IBDataBase::triggerTypeText(int type)
{
    // Odd types fire before the change, even ones after it. Type 17 is odd and (17 + 1) / 2 = 9,
    // binary 1001: the lowest pair is 1 for INSERT, the next is 2 for UPDATE, the third is 0, so
    // the text is "BEFORE INSERT OR UPDATE".
    QString text = (type % 2) ? QStringLiteral("BEFORE ") : QStringLiteral("AFTER ");
    // Firebird codes up to three actions in two bits each, lowest first, after (type + 1) / 2.
    const int actions = (type + 1) / 2;
    static const char *const names[] = {"", "INSERT", "UPDATE", "DELETE"};
    for (int group = 0; group < 3; ++group) {
        const int action = (actions >> (2 * group)) & 3;
        if (action == 0)
            continue;
        if (group > 0)
            text += QStringLiteral(" OR ");
        text += QLatin1String(names[action]);
    }
    return text;
}

// Collects one column by its position in the SELECT list. The success of the query is not passed
// on, so a caller that has to tell a failed query from an empty catalogue needs lastError().
QStringList IBDataBase::nameList(const QString &sql, int column, const QVariantList &values)
{
    QStringList names;
    if (!isOpen())
        return names;
    if (values.isEmpty())
        exec(sql, false, QString(), QString());
    else
        execBound(sql, values, false, QString(), QString());
    const QList<QStringList> rows = resultRows();
    // Names in the system tables are padded with blanks, which trimmed() removes.
    for (const QStringList &row : rows)
        names << entry(row, column).trimmed();
    return names;
}

// RDB$RELATIONS holds tables and views alike; a view is a row whose RDB$VIEW_BLR is filled. No
// order is requested, so callers can't rely on one.
QStringList IBDataBase::tables()
{
    return nameList(QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL;"), 0);
}

QStringList IBDataBase::views()
{
    return nameList(QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NOT NULL;"), 0);
}

QStringList IBDataBase::procedures()
{
    return nameList(QStringLiteral("SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES;"), 0);
}

// The flag may be NULL, and NULL = 0 is not true in SQL, so both forms are tested.
QStringList IBDataBase::triggers()
{
    return nameList(QStringLiteral("select RDB$TRIGGER_NAME from RDB$TRIGGERS where (RDB$SYSTEM_FLAG = 0 or RDB$SYSTEM_FLAG is null) ORDER BY 1;"), 0);
}

QStringList IBDataBase::generators()
{
    return nameList(QStringLiteral("select rdb$generator_name from rdb$generators where (RDB$SYSTEM_FLAG = 0 or RDB$SYSTEM_FLAG is null) ORDER BY 1;"), 0);
}

QStringList IBDataBase::functions()
{
    return nameList(QStringLiteral("select RDB$FUNCTION_NAME from RDB$FUNCTIONS where (RDB$SYSTEM_FLAG = 0 or RDB$SYSTEM_FLAG is null) ORDER BY 1;"), 0);
}

QStringList IBDataBase::exceptions()
{
    return nameList(QStringLiteral("select RDB$EXCEPTION_NAME from RDB$EXCEPTIONS ORDER BY 1;"), 0);
}

// A column declared without a domain gets an automatic one named like RDB$1; the name test removes
// these. The join to RDB$TYPES keeps only fields whose type code is listed there under
// RDB$FIELD_TYPE.
QStringList IBDataBase::domains()
{
    // Firebird 3 also keeps system domains outside the RDB$ names (MON$..., SEC$...); the system
    // flag leaves them out.
    return nameList(QStringLiteral("select f.rdb$field_name from rdb$fields f left outer join rdb$types t on f.rdb$field_type=t.rdb$type where t.rdb$field_name='RDB$FIELD_TYPE' and f.rdb$field_name not starting with 'RDB$' and (f.rdb$system_flag = 0 or f.rdb$system_flag is null) order by 1;"), 0);
}

QStringList IBDataBase::roles()
{
    return nameList(QStringLiteral("select RDB$ROLE_NAME from RDB$ROLES ORDER BY 1;"), 0);
}

QStringList IBDataBase::procedureParameters(const QString &procedure, bool input)
{
    // Parameter type 0 marks input and 1 output. The procedure name is bound as given, without the
    // upper-casing of primaryKey() and tableStructure().
    const QString sql = input
        ? QStringLiteral("SELECT RDB$PARAMETER_NAME FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$PARAMETER_TYPE = '0' AND RDB$PROCEDURE_NAME = ?;")
        : QStringLiteral("SELECT RDB$PARAMETER_NAME FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$PARAMETER_TYPE = '1' AND RDB$PROCEDURE_NAME = ?;");
    return nameList(sql, 0, {procedure});
}

// Returns column names in key order, not table order: a key over (B, A) gives B, then A. Position
// 1 of the result is the field name, position 0 the index. The table name is upper-cased because
// Firebird stores unquoted names that way.
QStringList IBDataBase::primaryKey(const QString &table)
{
    return nameList(QStringLiteral("SELECT a.RDB$INDEX_NAME, b.RDB$FIELD_NAME, d.RDB$FIELD_TYPE FROM RDB$RELATION_CONSTRAINTS a, RDB$INDEX_SEGMENTS b, RDB$RELATION_FIELDS c, RDB$FIELDS d WHERE a.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND a.RDB$RELATION_NAME = ? AND a.RDB$INDEX_NAME = b.RDB$INDEX_NAME AND c.RDB$RELATION_NAME = a.RDB$RELATION_NAME AND c.RDB$FIELD_NAME = b.RDB$FIELD_NAME AND d.RDB$FIELD_NAME = c.RDB$FIELD_SOURCE ORDER BY b.RDB$FIELD_POSITION"),
                    1, {table.toUpper()});
}

// Built from the name alone, without a query, so it also works on a closed connection.
QString IBDataBase::generatorSource(const QString &generator)
{
    return QStringLiteral("CREATE GENERATOR ") + generator + QStringLiteral(";\n");
}

// Gives the stored source, which begins after the AS of the procedure, without a header of name
// and parameters. An unknown name gives an empty string.
QString IBDataBase::procedureSource(const QString &procedure)
{
    if (!isOpen())
        return QString();
    execBound(QStringLiteral("SELECT RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = ?;"),
              {procedure});
    const QList<QStringList> rows = resultRows();
    if (rows.isEmpty())
        return QString();
    return entry(rows.first(), 0) + QStringLiteral("\n;");
}

QString IBDataBase::triggerSource(const QString &trigger)
{
    if (!isOpen())
        return QString();
    execBound(QStringLiteral("select t.rdb$relation_name, t.rdb$trigger_sequence, t.rdb$trigger_inactive, t.rdb$trigger_type, rdb$trigger_source from rdb$triggers t where rdb$trigger_name = ?;"),
              {trigger});
    const QList<QStringList> rows = resultRows();
    if (rows.isEmpty())
        return QString();
    const QStringList &row = rows.first();
    const QString relation = entry(row, 0).trimmed();
    const QString sequence = entry(row, 1).trimmed();
    const QString inactive = entry(row, 2).trimmed();
    const int type = toInt(entry(row, 3));
    const QString source = entry(row, 4).trimmed();

    // The stored source starts with its own AS, so it can follow the header directly. Type 1 with
    // sequence 0 gives "BEFORE INSERT POSITION 0" as the second line.
    QString text = QStringLiteral("CREATE TRIGGER ") + trigger + QStringLiteral(" FOR ") + relation;
    text += inactive == QLatin1String("0") ? QStringLiteral(" ACTIVE\n") : QStringLiteral(" INACTIVE\n");
    text += triggerTypeText(type);
    text += QStringLiteral(" POSITION ") + sequence + QStringLiteral("\n");
    text += source + QStringLiteral("\n;");
    return text;
}

QString IBDataBase::domainSource(const QString &domain)
{
    if (!isOpen())
        return QString();
    execBound(QStringLiteral("select t.rdb$type, f.rdb$field_sub_type, f.rdb$field_length, f.rdb$field_precision, f.rdb$field_scale, c.rdb$character_set_name, f.rdb$character_length, f.rdb$null_flag, f.rdb$default_source, l.rdb$collation_name, f.rdb$validation_source  from rdb$fields f join rdb$types t on f.rdb$field_type=t.rdb$type left outer join rdb$character_sets c on c.rdb$character_set_id = f.rdb$character_set_id left outer join rdb$collations l on l.rdb$collation_id = f.rdb$collation_id  and l.rdb$character_set_id = f.rdb$character_set_id where f.rdb$field_name = ? and t.rdb$field_name='RDB$FIELD_TYPE';"),
              {domain});
    const QList<QStringList> rows = resultRows();
    if (rows.isEmpty())
        return QString();
    const QStringList &row = rows.first();
    const int typeCode = toInt(entry(row, 0));
    const int subType = toInt(entry(row, 1));
    const QString type = typeName(typeCode, subType);
    const bool numeric = !numericKindOf(typeCode, subType).isEmpty();
    const QString precision = numeric ? entry(row, 3).trimmed() : QString();
    const QString length = hasLength(typeCode) ? entry(row, 2).trimmed() : QString();
    const QString scale = withoutMinus(entry(row, 4));
    const bool notNull = entry(row, 7).trimmed() == QLatin1String("1");
    const QString defaultSource = entry(row, 8).trimmed();
    const QString checkSource = entry(row, 10).trimmed();

    QString text = QStringLiteral("CREATE DOMAIN ") + domain + QStringLiteral("\n AS ")
                   + QLatin1Char(' ') + type;
    // Precision 9 with stored scale "-2" gives "(9,2)"; toInt() turns a missing scale into 0.
    if (numeric)
        text += QLatin1Char('(') + precision + QLatin1Char(',') + QString::number(toInt(scale))
                + QLatin1Char(')');
    else if (!length.isEmpty())
        text += QLatin1Char('(') + length + QLatin1Char(')');
    // The stored texts already contain the keywords DEFAULT and CHECK. The order default, NOT
    // NULL, check is the one CREATE DOMAIN expects.
    if (!defaultSource.isEmpty())
        text += QStringLiteral("\n ") + defaultSource;
    if (notNull)
        text += QStringLiteral("\n NOT NULL");
    if (!checkSource.isEmpty())
        text += QStringLiteral("\n ") + checkSource;
    text += QStringLiteral("\n;");
    return text;
}

QList<ColumnInfo> IBDataBase::tableStructure(const QString &table)
{
    QList<ColumnInfo> columns;
    if (!isOpen())
        return columns;
    // The type data lies in RDB$FIELDS, because each column refers to a domain there through
    // RDB$FIELD_SOURCE, an automatic one if none was declared. The rows come in column order; an
    // unknown table gives an empty list.
    execBound(QStringLiteral("SELECT a.RDB$FIELD_NAME, b.RDB$FIELD_TYPE, b.RDB$FIELD_SUB_TYPE, b.RDB$FIELD_LENGTH, b.RDB$FIELD_SCALE, b.RDB$FIELD_PRECISION, a.RDB$NULL_FLAG, a.RDB$FIELD_SOURCE, b.rdb$default_source FROM RDB$RELATION_FIELDS a, RDB$FIELDS b WHERE b.RDB$FIELD_NAME = a.RDB$FIELD_SOURCE AND a.RDB$RELATION_NAME = ? ORDER BY a.RDB$FIELD_POSITION"),
              {table.toUpper()});
    const QList<QStringList> rows = resultRows();
    for (const QStringList &row : rows) {
        const int typeCode = toInt(entry(row, 1));
        const int subType = toInt(entry(row, 2));
        ColumnInfo info;
        info.name = entry(row, 0).trimmed();
        info.type = typeName(typeCode, subType);
        info.numericKind = numericKindOf(typeCode, subType);
        if (hasLength(typeCode))
            info.length = entry(row, 3).trimmed();
        info.scale = withoutMinus(entry(row, 4));
        // Precision is filled only for NUMERIC and DECIMAL, while the scale is set for other types
        // too, so a plain INTEGER column has scale "0".
        if (!info.numericKind.isEmpty())
            info.precision = entry(row, 5).trimmed();
        if (entry(row, 6).trimmed() == QLatin1String("1"))
            info.notNull = QStringLiteral("not null");
        info.domain = entry(row, 7).trimmed();
        info.defaultSource = entry(row, 8).trimmed();
        columns << info;
    }
    return columns;
}

} // namespace P5
