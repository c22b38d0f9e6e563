// The MediData client's output (IBM 850 bytes, records ended by "SEMICOLON") as the sending,
// response download and sent-list windows read it. Records come out the same whatever pieces the
// pipe hands the output over in, and the messages shown as rich text carry no markup but the
// windows' own: the client's and the server's texts are shown as text.
#include "fuzztarget.h"

#include "mediportoutput.h"
#include "medidatasend.h"
#include "medidatasentlist.h"
#include "responsedownload.h"

#include <QProcess>
#include <QRegularExpression>

namespace {
namespace mediport {

void checkMessages(const QStringList &messages)
{
    static const QRegularExpression own(
        QStringLiteral("</?b>|<br>|<font color=#(C00000|00A000)>|</font>"));
    for (QString message : messages)
        Fuzz::check(!message.remove(own).contains(QLatin1Char('<')),
                    "a message carries no markup of the client's output");
}

void run(const QByteArray &data)
{
    Platform::MediPortOutput whole;
    const QString text = whole.decode(data);
    QStringList records = whole.feed(text);
    const QString rest = whole.takeRest();

    // The same output in two pieces, cut where the first byte says.
    const int cut = data.isEmpty() ? 0 : uchar(data.at(0)) * text.size() / 256;
    Platform::MediPortOutput pieces;
    QStringList again = pieces.feed(text.left(cut));
    again += pieces.feed(text.mid(cut));
    Fuzz::check(again == records && pieces.takeRest() == rest,
                "a record is read once and whole whatever the pieces");
    if (!rest.trimmed().isEmpty())
        records << rest;

    MediData::SendOutputParser send(3);
    send.setDeliveryHandler([](const QString &, const QString &, QStringList &) {});
    ResponseDownloadParser download;
    MediData::SentListParser sentList;
    // One record at a time as well as all at once: the windows get them in pieces of any size.
    for (const QStringList &batch : QList<QStringList>{records, records.mid(0, 1), records.mid(1)}) {
        checkMessages(send.handle(batch).messages);
        checkMessages(download.handle(batch).messages);
        checkMessages(sentList.handle(batch).messages);
    }
    send.lcdText();
    download.lcdText();
    sentList.lcdText();
}

QList<QByteArray> seeds()
{
    return {
        QByteArray(" CONNECTION_SUCCESSFULL SEMICOLON SENDPROGRESS_COUNT 2ENDSEMICOLON"
                   " SENDPROGRESS 1END SENT_EFFECTIV 1ENDSEMICOLON MDID_EXISTS_MDID: 4711"
                   " MDID_EXISTS_InvoiceNumber: /a/Invoice_Orig_00000001.xmlENDSEMICOLON"
                   " INVOICE_NOT_SEND EXCEPTION_ERROR /a/Invoice_Orig_00000002.xmlEND "
                   "Zeit\x81" "berschreitung END123456789SEMICOLON CONNECTION_CLOSED SEMICOLON"),
        QByteArray(" GET_RESPONSES_COUNT : 2ENDSEMICOLON RESPONSE_SAVED : 1ENDr_a.xmlENDSEMICOLON"
                   " RESPONSE_SAVED : 2ENDr_b.xmlENDSEMICOLON ALL_RESPONSES_DOWNLOADED SEMICOLON"),
        QByteArray(" GET_DOCUMENTS_COUNT : 2ENDSEMICOLON GET_DOCUMENTS_STEP : 1ENDd1ENDSEMICOLON"
                   " GET_DOCUMENT_DATA : Dokument;;A1;|;Datum;;2026ENDSEMICOLON"
                   " EXCEPTION_ERROR GetAllSentDocuments: Fehler ENDSEMICOLON"),
        QByteArray(" ERROR_NO_CONNECTION: Der Remotename konnte nicht aufgel\x94st werden END"),
    };
}

} // namespace mediport
} // namespace

VESK_FUZZ_TARGET(mediport, mediport::run, mediport::seeds)
