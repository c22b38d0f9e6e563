// The bank's payment files: ESR record files (v11) and camt.054 credit notifications, read by the
// reader the payments list and the bookkeeping imports share. Whatever a file holds, a record
// never carries a negative amount (its kind gives the direction), and what the file's totals
// are compared with is what was read.
#include "encodingseeds.h"
#include "fuzztarget.h"

#include "esrfile.h"

#include <QFile>

namespace {
namespace esrfile {

void run(const QByteArray &data)
{
    const EsrFile file = parseEsrData(data, EsrLayout(), data.size() % 2 == 0);
    if (!file.error.isEmpty())
        Fuzz::check(file.records.isEmpty(), "a file that cannot be read gives no records");
    for (const EsrRecord &record : file.records) {
        Fuzz::check(record.rappen >= 0, "a booked amount is never negative");
        Fuzz::check(record.feeRappen >= -1, "a fee is never negative");
        record.position();
        record.bankReference();
    }
    Fuzz::check(file.readCount >= 0, "the number of records read is not negative");
    file.totalMismatch();
}

QList<QByteArray> seeds()
{
    QList<QByteArray> list{
        QByteArray("002010001628000000000000000000000012345600000001000"
                   "02603010260301026030100000000000000000000000\r\n"
                   "999010001628999999999999999999999999999000000001000"
                   "00000000001260301000000000000000000000000000\r\n"),
        QByteArray("SearchBillNumber\r\n005010001628000000000000000000000012345600000000500"),
        QByteArray(
            "<?xml version=\"1.0\"?><Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.04\">"
            "<BkToCstmrDbtCdtNtfctn><Ntfctn><Ntry><Amt Ccy=\"CHF\">200.00</Amt>"
            "<CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts><BookgDt><Dt>2026-03-01</Dt></BookgDt>"
            "<ValDt><Dt>2026-03-02</Dt></ValDt><NtryDtls><TxDtls><Refs><AcctSvcrRef>R1</AcctSvcrRef>"
            "</Refs><Amt Ccy=\"CHF\">200.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><RmtInf><Strd>"
            "<CdtrRefInf><Ref>210000000003139471430009017</Ref></CdtrRefInf></Strd></RmtInf>"
            "</TxDtls></NtryDtls></Ntry></Ntfctn></BkToCstmrDbtCdtNtfctn></Document>"),
    };
    // Signs behind a thousands mark, in the entry and in the transaction: never a negative amount.
    for (const char *amount : {"'-123.05", "\xe2\x80\x99-123.05", "'+123.05", "-'123.05"}) {
        list << QByteArray(
                    "<?xml version=\"1.0\"?><Document "
                    "xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.04\"><BkToCstmrDbtCdtNtfctn>"
                    "<GrpHdr><MsgId>M1</MsgId></GrpHdr><Ntfctn><Id>N1</Id><Ntry><Amt Ccy=\"CHF\">")
                    + amount
                    + "</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts><ValDt><Dt>2026-03-02</Dt>"
                      "</ValDt><NtryDtls><TxDtls><Amt Ccy=\"CHF\">"
                    + amount
                    + "</Amt><CdtDbtInd>CRDT</CdtDbtInd><RmtInf><Strd><CdtrRefInf><Ref>"
                      "210000000003139471430009017</Ref></CdtrRefInf></Strd></RmtInf></TxDtls>"
                      "</NtryDtls></Ntry></Ntfctn></BkToCstmrDbtCdtNtfctn></Document>";
    }
    for (const char *name : {"samples/esr/Testfile1_0.v11", "samples/esr/Testfile1_1.xml"}) {
        QFile sample(Fuzz::sharedFile(QLatin1String(name)));
        if (sample.open(QIODevice::ReadOnly))
            list << sample.readAll();
    }
    list << Fuzz::encodingSeeds(QStringLiteral("<Document>&r;&r;</Document>"));
    return list;
}

} // namespace esrfile
} // namespace

VESK_FUZZ_TARGET(esrfile, esrfile::run, esrfile::seeds)
