// A table window of the transfer program built from its definition file: the column definitions
// ("datastruct") and the rows (table text) it names are the input, the bytes before the first
// zero byte the definitions and those after it the rows (without a zero byte small built-in rows
// are used). The window is drawn once, small, and its rows written back as table text.
#include "fuzztarget.h"

#include "tabledata.h"
#include "tablewindow.h"

#include <QDir>

namespace {
namespace transfertable {

const char kRows[]
    = "1\tMuster\tAnna\t01.02.1970\t12,5\r\n2\tZ\xfcrcher\tUrs\t\t1'234.50\r\n\r\n3\n";

void run(const QByteArray &data)
{
    const QString folder = Fuzz::scratchFolder();
    const int zero = data.indexOf('\0');
    Fuzz::writeScratchFile(QStringLiteral("table.def"), zero < 0 ? data : data.left(zero));
    Fuzz::writeScratchFile(QStringLiteral("table.txt"),
                           zero < 0 ? QByteArray(kRows) : data.mid(zero + 1));
    const QString ini = Fuzz::writeScratchFile(
        QStringLiteral("table.ini"),
        QByteArray("[datastruct]\npath=")
            + QDir(folder).filePath(QStringLiteral("table.def")).toUtf8() + "\n[data]\npath="
            + QDir(folder).filePath(QStringLiteral("table.txt")).toUtf8() + "\n");
    P5::TableWindow *window = P5::createTableWindow(ini);
    Fuzz::check(window != nullptr, "a table window is made from its definition file");
    window->resize(320, 200);
    window->grab();
    QString error;
    window->writeDataFile(QDir(folder).filePath(QStringLiteral("written.txt")), &error);
    delete window;
}

QList<QByteArray> seeds()
{
    const QByteArray def(
        "title\tdbname\tfieldname\tfieldtyp\tdblength\treadonly\thidden\tdefaultvalue"
        "\tcombolist\twidthpercent\n"
        "Person\tnr\tNummer\tnumber\t10\t1\t\t\t\t10\n"
        "\tname\tName\ttext\t40\t\t\t\t\t30\n"
        "\tvorname\tVorname\ttext\t40\t\t\tAnna\t\t30\n"
        "Daten\tgeburt\tGeburt\tbirth\t10\t\t\t\t\t15\n"
        "\tbetrag\tBetrag\tprice\t12\t\t\t\t\t15\n");
    return {
        def,
        def + '\0' + kRows,
        QByteArray("dbname\tfieldtyp\tcombolist\tinputmask\tcomment\na\tcombo\tja;nein\t99.99\tx\n"
                   "b\tcheck\t\t\t\nc\tcolor\nd\tfont\ne\tpassword\n")
            + '\0' + "x\ty\tz\tw\tv\n\xef\xbb\xbf\n",
        QByteArray("title\tdbname\n\t\n") + '\0',
    };
}

} // namespace transfertable
} // namespace

VESK_FUZZ_GUI_TARGET(transfertable, transfertable::run, transfertable::seeds)
