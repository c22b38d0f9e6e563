// The zero-free text encoding of stored binary data (invoice PDFs), as both programs decode it:
// the input is taken as stored text, and as data that is encoded and decoded again.
#include "fuzztarget.h"

#include "sqlite2binary.h"
#include "sqlitebinary.h"

#include <cstring>
#include <vector>

namespace {
namespace sqlitebinary {

void run(const QByteArray &data)
{
    // Stored text: decoded into a buffer of exactly the promised size, so that any write past it
    // is seen.
    const auto *in = reinterpret_cast<const unsigned char *>(data.constData());
    const size_t length = std::strlen(data.constData());
    std::vector<unsigned char> out(length);
    const int vesk = sqliteDecodeBinary(in, out.data());
    const int transfer = P5::decodeSqliteBinary(in, out.data());
    Fuzz::check(vesk == transfer, "both programs decode stored text alike");
    Fuzz::check(vesk <= int(length), "the decoded data fits the promised buffer");

    bool ok = false;
    const QByteArray fromText = sqliteDecodeBinary(QString::fromLatin1(data), &ok);
    Fuzz::check(ok == (vesk >= 0), "the text form agrees with the byte form");
    Fuzz::check(P5::decodeSqliteBinaryText(QString::fromLatin1(data)) == fromText,
                "both text forms agree");
    Fuzz::check(P5::decodeSqliteBinaryArray(data.constData()) == fromText, "array form agrees");

    // Data: what one program writes, the other reads back unchanged.
    const QString veskText = sqliteEncodeBinary(data);
    const QString transferText = P5::encodeSqliteBinaryText(data);
    Fuzz::check(!veskText.contains(QChar(0)) && !veskText.contains(QLatin1Char('\'')),
                "the encoding is zero- and apostrophe-free");
    Fuzz::check(P5::decodeSqliteBinaryText(veskText) == data, "vesk's text reads in transfer");
    ok = false;
    Fuzz::check(sqliteDecodeBinary(transferText, &ok) == data && ok,
                "transfer's text reads in vesk");
    unsigned char *array = P5::encodeSqliteBinaryArray(data);
    Fuzz::check(QByteArray(reinterpret_cast<const char *>(array)) == veskText.toLatin1(),
                "both encoders agree");
    delete[] array;
}

QList<QByteArray> seeds()
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    const QByteArray pdf("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n'\0\1",
                         44);
    return {
        QByteArray("x"),
        sqliteEncodeBinary(pdf).toLatin1(),
        sqliteEncodeBinary(all).toLatin1(),
        QByteArray("\x05\x01\x01\x01\x02\x01\x03\x01\x04"),
        QByteArray("\x07\x01"),
        pdf,
    };
}

} // namespace sqlitebinary
} // namespace

VESK_FUZZ_TARGET(sqlitebinary, sqlitebinary::run, sqlitebinary::seeds)
