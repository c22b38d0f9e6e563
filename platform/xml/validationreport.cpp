// The report pages and the reading of error lines.
#include "validationreport.h"

#include <QFileInfo>
#include <QStringList>

namespace XmlReport {

// Builds the HTML for the report pane and reads line numbers and names back out of validator
// messages. invalidPage() sets a message behind a headline framed by headlineStart() and
// headlineEnd(), while errorLines() cuts a message into pieces and has leadingNumber() read each.
// Lines are 0-based for the editor and 1-based in text, so errorLines() subtracts one and
// cursorStatus() adds it.
QString validPage(const QString &xmlFile)
{
    return QStringLiteral("<body bgcolor=#BBDDBB><b>Die Datei ist gemäss Schema valide!</b>"
                          "<br>Dateiname: ")
           + QFileInfo(xmlFile).fileName().toHtmlEscaped()
           + QStringLiteral("<br>Dateiname mit Pfad: ") + xmlFile.toHtmlEscaped()
           + QStringLiteral("</body>");
}

QString headlineStart(bool paragraphWithoutPicture)
{
    const QFileInfo picture(QStringLiteral("error.png"));
    if (picture.exists())
        return QStringLiteral("<table cellpadding=0 cellspacing=0 border=0><tr><td valign='center'>"
                              "<img src='")
               + picture.absoluteFilePath() + QStringLiteral("'></td><td valign='center'>");
    return paragraphWithoutPicture ? QStringLiteral("<p>") : QString();
}

// Looks for the picture again on its own, so the tags pair up only if headlineStart() got the same
// argument and the file has not come or gone in between.
QString headlineEnd(bool paragraphWithoutPicture)
{
    if (QFileInfo::exists(QStringLiteral("error.png")))
        return QStringLiteral("</td></tr></table>");
    return paragraphWithoutPicture ? QStringLiteral("</p>") : QString();
}

QString invalidPage(const QString &message)
{
    return QStringLiteral("<html><body bgcolor=#DDBBBB>") + headlineStart()
           + QStringLiteral("<b> Die Datei ist gemäss Schema <u>nicht</u> valide!</b>") + headlineEnd()
           + message + QStringLiteral("</body></html>");
}

int leadingNumber(const QString &text)
{
    bool ok = false;
    // Without a comma the section is the whole text, so "12" gives 12 but "12 x" gives -1.
    const int n = text.section(QLatin1Char(','), 0, 0).trimmed().toInt(&ok);
    return ok ? n : -1;
}

QList<int> errorLines(const QString &message)
{
    QList<int> lines;
    const QStringList pieces = message.split(QStringLiteral("Zeile: "), Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        // "12, Zeichen: 5" becomes 11; no number gives -2 and a 0 gives -1, both dropped by the
        // test below.
        const int line = leadingNumber(piece) - 1;
        if (line >= 0)
            lines << line;
    }
    return lines;
}

QString namedItem(const QString &text)
{
    // The order of the keys decides, not their place in the text: "value 'a' of element 'b'" gives
    // b.
    for (const char *lead : {"tag '", "element '", "value '"}) {
        const QString l = QLatin1String(lead);
        const int at = text.indexOf(l);
        if (at < 0)
            continue;
        const int start = at + l.size();
        const int end = text.indexOf(QLatin1Char('\''), start);
        return end < 0 ? text.mid(start) : text.mid(start, end - start);
    }
    return QString();
}

QString cursorStatus(int line, int index)
{
    return QStringLiteral("<b> Zeile: ") + QString::number(line + 1)
           + QStringLiteral(",<&nbsp;><&nbsp;>  Zeichen: ") + QString::number(index + 1)
           + QStringLiteral("</b>");
}

} // namespace XmlReport
