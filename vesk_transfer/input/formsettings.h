// The settings file of a form and its stored-procedure call, apart from the window.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace P5 {

class DataStruct;
class IniFile;
class TableData;

namespace FormSettings {

// One section per title (named by its text), one key per field (its fieldname), the field's
// comment as the key's comment. Choice fields are written as the text of the chosen entry; a
// stored index outside the list is written as it is, so it reads back unchanged. A "#" in a value
// (which earlier versions of the settings file took for the start of a comment) is written as
// "%23", a character beyond Latin-1 (the file's code page) as "%u" and four hex digits, and a "%"
// that would read as such a code as "%25"; reading turns them back.
// kept: texts of choice fields that load() found to be no entry (by field number); a field whose
// record still holds its kept text is written as that text, even one that reads as a number.
void save(IniFile &ini, const DataStruct &definition, const TableData &record,
          const QHash<int, QString> &kept = QHash<int, QString>());
// Fills row 0 of the record (which must have a cell per field) from the file; missing keys and
// sections give the fields' defaults. A choice field's text that is no entry of its list goes
// into the record as it is and, when kept is given, into kept.
void load(IniFile &ini, const DataStruct &definition, TableData &record, QHash<int, QString> *kept = nullptr);

QString encodeValue(const QString &value);
QString decodeValue(const QString &stored);

// The values of all fields in title and field order.
QStringList recordValues(const DataStruct &definition, const TableData &record);
// A procedure name the statement may carry: a plain SQL identifier.
bool isProcedureName(const QString &name);
// "EXECUTE PROCEDURE NAME (?,?,...)" with one placeholder per value, for the values to be bound.
QString procedureStatement(const QString &name, int valueCount);

} // namespace FormSettings
} // namespace P5
