// Field-definition files of lists and forms, and the choice items of their "Combo" columns.
#include "fuzztarget.h"

#include "comboitems.h"
#include "fielddefinitionfile.h"

namespace {
namespace fielddefinition {

void run(const QByteArray &data)
{
    const QString path = Fuzz::writeScratchFile(QStringLiteral("definition.txt"), data);
    const QList<QStringList> rows = readFieldDefinitionFile(path);
    // Rows the query answers with: the statement cut into pieces, so that templates meet values
    // of every length, empty ones included.
    const ComboItems::Query query = [](const QString &statement) {
        QList<QStringList> answer;
        // "SELECT id, name FROM kassen" becomes a row of five cells, followed by a row with no
        // cells and a row with one null cell.
        answer << statement.split(QLatin1Char(' ')) << QStringList() << QStringList(QString());
        return answer;
    };
    for (const QStringList &row : rows) {
        Fuzz::check(!row.isEmpty(), "a row has at least its name");
        // Only the first cell is certain to exist, so these lookups also meet rows shorter than
        // the column asked for. Their results are dropped; the calls just have to cope.
        fieldDefinitionField(row, FieldDefName);
        fieldDefinitionField(row, FieldDefKind);
        const QString definition = fieldDefinitionField(row, FieldDefComboItems);
        const ComboItems items = ComboItems::parse(definition, query);
        const ComboItems withoutQuery = ComboItems::parse(definition);
        // Whether the text is stored must follow from the definition alone, not from the rows a
        // query returns.
        Fuzz::check(items.storesText == withoutQuery.storesText, "the text marker is one rule");
        // Includes a padded number, a negative one, one too large for 32 bits, a non-number and an
        // empty value.
        for (const char *stored : {"0", "1", " 2 ", "-1", "99999999999", "x", ""})
            items.shownText(QLatin1String(stored));
        // The definition doubles as the template, so its placeholders can name cells this row does
        // not have.
        ComboItems::itemFromTemplate(row, definition);
    }
}

QList<QByteArray> seeds()
{
    // The first seed mixes LF and CRLF and has an indented comment line. The third has a row whose
    // name is empty and whose thirteenth cell holds an empty statement, then bytes that are not
    // valid UTF-8.
    return {
        QByteArray("Name\tKey\tTyp\tGroesse\tGruppe\tLabel\tArt\tRO\tx\tDefault\tSuche\tListe\tItems\n"
                   "nr\t1\tVARCHAR\t10\tPerson\tNummer\tNumber\t1\t\t\t\t1\t\n"
                   "kasse\t\tCHAR\t40\tVersicherung\tKasse\tCombo\t\t\t\t\t\tKVG, UVG,,IV;<TEXT>\n"
                   "art\t\tCHAR\t40\tVersicherung\tArt\tCombo\t\t\t\t\t\t"
                   "<SQL>;SELECT id, name FROM kassen</sql><0>: <1> <2>\n"
                   "  # kommentar\tx\r\n\n\n"),
        QByteArray("only a header"),
        QByteArray("h\n\t\t\t\t\t\t\t\t\t\t\t\t<sql>;</sql><1><0><0>\n\xe4\xf6\xfc\t\xff\n"),
    };
}

} // namespace fielddefinition
} // namespace

VESK_FUZZ_TARGET(fielddefinition, fielddefinition::run, fielddefinition::seeds)
