// The data sheet's XML files: a file loaded into a real sheet as the outline of its elements (by
// the declared encoding), and the same text handed over as a string. A file that is refused
// leaves the sheet as it was; one that is loaded gives a sheet of no more rows than the file has
// bytes, and loading it again gives the same sheet.
#include "fuzztarget.h"

// Other modules have a sheet.h and a widget.h of their own on the include path.
#include "../vesk_validator/datasheet/sheet.h"
#include "../vesk_validator/datasheet/widget.h"


namespace {
namespace datasheetxml {

QList<QStringList> cells(const DATA::Sheet *sheet)
{
    QList<QStringList> all;
    if (!sheet)
        return all;
    for (int r = 0; r < sheet->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < sheet->columnCount(); ++c)
            row << sheet->cellText(r, c);
        all << row;
    }
    return all;
}

void run(const QByteArray &data)
{
    Fuzz::answerModalWindows();
    static DATA::Widget *widget = new DATA::Widget;
    const QString path = Fuzz::writeScratchFile(QStringLiteral("daten.xml"), data);
    // Some rows first, so that a refused file has something to leave alone.
    widget->setNewData({{QStringLiteral("vorher"), QStringLiteral("1")}});
    const QList<QStringList> before = cells(widget->sheet());
    if (!widget->loadFromFile(path)) {
        Fuzz::check(cells(widget->sheet()) == before, "a refused file leaves the sheet as it was");
    } else {
        const QList<QStringList> loaded = cells(widget->sheet());
        Fuzz::check(loaded.size() <= data.size() + 1, "no more rows than the file has bytes");
        Fuzz::check(widget->loadFromFile(path), "a file loaded once loads again");
        Fuzz::check(cells(widget->sheet()) == loaded, "the same file gives the same sheet");
    }
    // The outline of the text as a string, as the program hands it over.
    widget->loadXML(QString::fromUtf8(data));
}

QList<QByteArray> seeds()
{
    return {
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<liste><person id=\"1\">"
                   "<name>M\xc3\xbcller</name><ort>Z\xc3\xbcrich</ort></person>"
                   "<person id=\"2\"><name>Dvo\xc5\x99\xc3\xa1k</name></person></liste>\n"),
        QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a x=\"1\"><b y=\"2\"/>"
                   "Rest von \xe4</a>"),
        QByteArray("\xff\xfe<\0a\0>\0\xfc\0<\0/\0a\0>\0", 18),
        QByteArray("<a><b></a>"),
        QByteArray(),
    };
}

} // namespace datasheetxml
} // namespace

VESK_FUZZ_GUI_TARGET(datasheetxml, datasheetxml::run, datasheetxml::seeds)
