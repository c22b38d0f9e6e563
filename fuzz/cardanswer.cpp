// The card service's answer as the card lookup program receives it.
#include "fuzztarget.h"

#include "cardanswer.h"

namespace {
namespace cardanswer {

void run(const QByteArray &data)
{
    // Decoded once; the status and the values are both taken from this same text.
    const QString answer = CardAnswer::textFromBody(data);
    // Counts characters against bytes: a text cut short passes, one that grew fails.
    Fuzz::check(answer.size() <= data.size(), "the text ends at the first zero byte");
    const CardAnswer::Status status = CardAnswer::status(answer);
    const QString message = CardAnswer::statusMessage(status);
    // Checked in both directions: an error status without a message fails, and so does a message
    // for Found or NoStatus.
    Fuzz::check(message.isEmpty() == (status == CardAnswer::Found || status == CardAnswer::NoStatus),
                "every error status has its message");
    Fuzz::check(CardAnswer::extract(answer).size() == 12, "always twelve values");
}

QList<QByteArray> seeds()
{
    // The nom attribute holds bare quotes inside its value, so this is not well-formed XML. The
    // literal is split after \xdc because D and E are hex digits and would be drawn into the
    // escape.
    const QByteArray found
        = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
          "<covercard statut=\"0\">\n"
          "<ofac-id> 01509000 </ofac-id>\n"
          "<agency nom=\"&quot;Kasse&quot; \"Gesund\" AG\">Kasse</agency>\n"
          "<client assure-id=\"123.4567\" sex=\"2\" cardholderIdentifier=\" 7561234567897 \">\n"
          "<last-name>M\xdcLLER-L\xdc" "DENSCHEID</last-name><first-name>\xe9MILE</first-name>\n"
          "<birth-date>1970-03-09</birth-date>\n"
          "<street>Bahnhofstrasse 1 </street><zip>8001</zip><city>Z\xfcrich</city>"
          "<country>CH</country>\n</client>\n</covercard>\n";
    // The fifth seed is the good answer with a zero byte put in its middle; the fourth has no
    // markup at all.
    return {
        found,
        QByteArray("<covercard statut=\"60\"></covercard>"),
        QByteArray("<covercard statut=\"67\">Karte gesperrt</covercard>"),
        QByteArray("Error: card NOT FOUND"),
        found.left(found.size() / 2) + QByteArray(1, '\0') + found.mid(found.size() / 2),
        QByteArray("<agency nom=\"\">x</agency><birth-date>-</birth-date><zip></zip>"),
    };
}

} // namespace cardanswer
} // namespace

VESK_FUZZ_TARGET(cardanswer, cardanswer::run, cardanswer::seeds)
