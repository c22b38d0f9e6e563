// Canned card-service answers and the output bytes the practice program expects for them.
#pragma once

#include <QByteArray>
#include <QString>

namespace CardFixtures {

// Latin-1 bytes as the service sends them; line ends LF.
inline QByteArray foundAnswer()
{
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
           "<covercard statut=\"0\">\n"
           "<ofac-id> 01509000 </ofac-id>\n"
           "<agency nom=\"&quot;CSS&quot; \"Kranken\" AG\">CSS</agency>\n"
           "<client assure-id=\"123.4567\" sex=\"1\" cardholderIdentifier=\" 7561234567897 \">\n"
           "<last-name>M\xdcLLER-L\xdc" "DENSCHEID-NORD</last-name><first-name>\xe9MILE JEAN</first-name>\n"
           "<birth-date>1970-03-09</birth-date>\n"
           "<street>Bahnhofstrasse 1 </street><zip>8001</zip><city>Z\xfcrich</city><country>CH</country>\n"
           "</client>\n"
           "</covercard>\n";
}

inline QByteArray dataLine(const QByteArray &key, const QByteArray &value)
{
    return key + "\t \"" + value + "\" \r\n \r\n";
}

// The program writes UTF-8: the fixtures' Latin-1 bytes as the program writes them.
inline QByteArray written(const QByteArray &latin1)
{
    return QString::fromLatin1(latin1).toUtf8();
}

inline QByteArray foundData()
{
    return written(dataLine("Ofac ID", "1509") + dataLine("Versicherer Name", "CSS Kranken AG")
           + dataLine("Client Name", "M\xfcller-L\xfc" "denscheid-Nord") + dataLine("Client Vorname", "\xe9mile Jean")
           + dataLine("Client Geburtsdatum", "09.03.1970") + dataLine("Client Strasse", "Bahnhofstrasse 1 ")
           + dataLine("Client PLZ", "8001") + dataLine("Client Ort", "Z\xfcrich") + dataLine("Client Staat", "CH")
           + dataLine("Client Vers.Nr", "123.4567") + dataLine("Client Geschlecht", "m\xe4nnlich")
           + dataLine("Client AHV", "756.1234.5678.97"));
}

inline QByteArray crlf(QByteArray bytes)
{
    return bytes.replace("\n", "\r\n");
}

// The diagnostic line before the data: the request, never the service's answer itself (a line of
// it with a TAB would be read as a datum).
inline QByteArray diagnostics(const QString &server, const QString &number, const QByteArray & = {})
{
    return written("replyFinished 0 QUrl(\"http://" + server.toLatin1()
           + "/covercard/servlet/ch.ofac.ca.covercard.CaValidationHorizontale?type=XML&langue=1&carte="
           + number.toLatin1() + "&ReturnType=STPLUS\") \r\n");
}

inline QByteArray statusAnswer(const QByteArray &status, const QByteArray &extra = QByteArray())
{
    return "<?xml version=\"1.0\"?>\n<covercard statut=\"" + status + "\">" + extra + "</covercard>\n";
}

} // namespace CardFixtures
