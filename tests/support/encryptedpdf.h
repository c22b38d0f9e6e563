// A PDF encrypted with the standard security handler, written here as the usual producers write
// it: RC4 of 40 or 128 bits, AES of 128 or 256 bits, the user password empty by default (what
// bank statements and invoices mostly have) and an owner password.
#pragma once

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>

#include <openssl/evp.h>

#include <utility>

namespace EncryptedPdf {

// Builds a complete encrypted PDF in memory: write() turns a list of objects and two passwords
// into the bytes of a file, and statement() provides a ready list for it. The method picked here
// decides the revision, the key length and the cipher. write() first derives the file key and the
// password entries, then encrypts each stream while it writes the objects, and ends with the
// cross-reference table and the trailer. Salts, identifier and initialization vectors are derived
// from fixed text or from the data, so equal input gives equal bytes.
enum class Method { Rc4Bits40, Rc4Bits128, Aes128, Aes256 };

// An object of the document: its dictionary (without brackets; "/Length" is added for a
// stream) and, when `stream` is not null, its stream data as it stands before encryption.
struct Object
{
    // Goes into the key of the object's stream as well as into the file. Number 1 must be the
    // catalog, because the trailer written by write() names it as the root.
    int number;
    // Written as given, since write() encrypts streams alone; it should therefore hold no strings,
    // which a reader would try to decrypt.
    QByteArray dictionary;
    // Null and empty differ: an empty stream that is not null is still written as a stream.
    QByteArray stream;
};

namespace Detail {

inline const QByteArray &padding()
{
    // The size is passed because the bytes include zeros, at which the constructor would otherwise
    // stop.
    static const QByteArray pad("\x28\xbf\x4e\x5e\x4e\x75\x8a\x41\x64\x00\x4e\x56\xff\xfa\x01\x08"
                                "\x2e\x2e\x00\xb6\xd0\x68\x3e\x80\x2f\x0c\xa9\xfe\x64\x53\x69\x7a",
                                32);
    return pad;
}

inline QByteArray digest(const EVP_MD *md, const QByteArray &in)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(in.constData(), std::size_t(in.size()), out, &size, md, nullptr);
    return QByteArray(reinterpret_cast<const char *>(out), int(size));
}

inline QByteArray md5(const QByteArray &in)
{
    return digest(EVP_md5(), in);
}

// The key must not be empty, as its size is a divisor below. The output is as long as the input.
inline QByteArray rc4(const QByteArray &key, const QByteArray &in)
{
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = uchar(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + uchar(key.at(i % key.size()))) & 255;
        std::swap(s[i], s[j]);
    }
    QByteArray out(in.size(), '\0');
    for (int k = 0, i = 0, j = 0; k < in.size(); ++k) {
        i = (i + 1) & 255;
        j = (j + s[i]) & 255;
        std::swap(s[i], s[j]);
        out[k] = char(uchar(in.at(k)) ^ s[(s[i] + s[j]) & 255]);
    }
    return out;
}

// Gives the keys of the 19 further RC4 passes that revisions 3 and 4 make over the password
// entries.
inline QByteArray xored(const QByteArray &key, int value)
{
    QByteArray out = key;
    for (char &c : out)
        c = char(uchar(c) ^ value);
    return out;
}

// AES encryption: CBC with PKCS#7 padding when `pad`, else whole blocks (ECB when iv is empty).
inline QByteArray aes(const QByteArray &key, const QByteArray &iv, const QByteArray &in, bool pad)
{
    // A key that is not 32 bytes long is used as a 128-bit one, so it must have 16 bytes.
    const EVP_CIPHER *cipher = iv.isEmpty() ? (key.size() == 32 ? EVP_aes_256_ecb() : EVP_aes_128_ecb())
                                            : (key.size() == 32 ? EVP_aes_256_cbc() : EVP_aes_128_cbc());
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    // Padding adds at most one block of 16 bytes: 20 bytes of input become 32. Without padding the
    // input must be a multiple of 16 bytes.
    QByteArray out(in.size() + 32, '\0');
    int written = 0;
    int last = 0;
    EVP_EncryptInit_ex(ctx, cipher, nullptr, reinterpret_cast<const uchar *>(key.constData()),
                       iv.isEmpty() ? nullptr : reinterpret_cast<const uchar *>(iv.constData()));
    EVP_CIPHER_CTX_set_padding(ctx, pad ? 1 : 0);
    EVP_EncryptUpdate(ctx, reinterpret_cast<uchar *>(out.data()), &written,
                      reinterpret_cast<const uchar *>(in.constData()), in.size());
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<uchar *>(out.data()) + written, &last);
    EVP_CIPHER_CTX_free(ctx);
    return out.left(written + last);
}

// The hash of revision 6 of a password with a salt (and the user hash for the owner's).
inline QByteArray hash6(const QByteArray &password, const QByteArray &salt, const QByteArray &user)
{
    QByteArray k = digest(EVP_sha256(), password + salt + user);
    for (int round = 0;; ++round) {
        // Sixty-four copies of anything make a multiple of 16 bytes, so the encryption below needs
        // no padding.
        const QByteArray k1 = QByteArray(password + k + user).repeated(64);
        const QByteArray e = aes(k.left(16), k.mid(16, 16), k1, false);
        // The first 16 bytes stand for one big number modulo 3. Adding the bytes gives the same
        // remainder, because 256 leaves 1 when divided by 3.
        int sum = 0;
        for (int i = 0; i < 16; ++i)
            sum += uchar(e.at(i));
        k = digest(sum % 3 == 0 ? EVP_sha256() : sum % 3 == 1 ? EVP_sha384() : EVP_sha512(), e);
        // At least 64 rounds run. In round 63 the last byte must be at most 31, in round 64 at
        // most 32, and by round 287 every byte value passes, so the loop ends.
        if (round >= 63 && uchar(e.at(e.size() - 1)) <= round - 32)
            break;
    }
    // The last digest may have 32, 48 or 64 bytes; the result is cut to the 32 of an AES-256 key.
    return k.left(32);
}

inline QByteArray littleEndian(qint32 value)
{
    QByteArray out;
    // The lowest byte comes first, and the unsigned cast keeps the shift of a negative value well
    // defined: -1084 gives c4 fb ff ff.
    for (int shift = 0; shift < 32; shift += 8)
        out += char((quint32(value) >> shift) & 255);
    return out;
}

inline QByteArray hex(const QByteArray &bytes)
{
    return '<' + bytes.toHex() + '>';
}

} // namespace Detail

// The document of the objects, encrypted: each stream with its object's key, the trailer naming
// the encryption dictionary (the object after the highest) and the file identifier.
inline QByteArray write(const QList<Object> &objects, Method method,
                        const QByteArray &userPassword = QByteArray(),
                        const QByteArray &ownerPassword = QByteArray("Eigentuemer"))
{
    using namespace Detail;
    const qint32 permissions = -1084;
    const QByteArray id = md5("vesk test document");
    const bool aes128 = method == Method::Aes128;
    const bool aes256 = method == Method::Aes256;
    const int revision = method == Method::Rc4Bits40 ? 2 : method == Method::Rc4Bits128 ? 3
                                                      : aes128                            ? 4
                                                                                          : 6;
    const int length = method == Method::Rc4Bits40 ? 5 : aes256 ? 32 : 16;
    QByteArray fileKey;
    QByteArray encrypt;
    if (aes256) {
        // With AES-256 the file key does not depend on the passwords; it is wrapped once for each
        // of them, in `ue` and `oe`.
        fileKey = md5("file key a").append(md5("file key b"));
        const QByteArray userSalts = md5("user salts").left(16);
        // The entry is the 32-byte hash followed by both salts, 48 bytes in all. The first 8 salt
        // bytes serve to check the password, the last 8 to derive the key that wraps the file key.
        const QByteArray u = hash6(userPassword, userSalts.left(8), QByteArray()) + userSalts;
        const QByteArray ue = aes(hash6(userPassword, userSalts.mid(8), QByteArray()),
                                  QByteArray(16, '\0'), fileKey, false);
        const QByteArray ownerSalts = md5("owner salts").left(16);
        // The owner's hashes take in the whole user entry, so `u` must be complete first.
        const QByteArray o = hash6(ownerPassword, ownerSalts.left(8), u) + ownerSalts;
        const QByteArray oe = aes(hash6(ownerPassword, ownerSalts.mid(8), u), QByteArray(16, '\0'),
                                  fileKey, false);
        // Four groups of 4 bytes make exactly one block, which is why neither padding nor an
        // initialization vector is needed.
        const QByteArray perms = aes(fileKey, QByteArray(),
                                     littleEndian(permissions) + "\xff\xff\xff\xffTadb" + "0123", false);
        encrypt = "<< /Filter /Standard /V 5 /R 6 /Length 256 /CF << /StdCF << /CFM /AESV3 "
                  "/AuthEvent /DocOpen /Length 32 >> >> /StmF /StdCF /StrF /StdCF /O "
                  + hex(o) + " /U " + hex(u) + " /OE " + hex(oe) + " /UE " + hex(ue) + " /Perms "
                  + hex(perms) + " /P " + QByteArray::number(permissions) + " >>";
    } else {
        QByteArray ownerKey = md5(QByteArray(ownerPassword + padding()).left(32));
        if (revision >= 3)
            for (int i = 0; i < 50; ++i)
                ownerKey = md5(ownerKey);
        ownerKey = ownerKey.left(length);
        // The owner entry holds the padded user password, encrypted with a key from the owner
        // password. It must exist before the file key, whose digest includes it.
        QByteArray o = rc4(ownerKey, QByteArray(userPassword + padding()).left(32));
        if (revision >= 3)
            for (int i = 1; i <= 19; ++i)
                o = rc4(xored(ownerKey, i), o);
        // An empty password still gives 32 bytes here, all of them padding.
        fileKey = md5(QByteArray(userPassword + padding()).left(32) + o + littleEndian(permissions) + id);
        if (revision >= 3)
            for (int i = 0; i < 50; ++i)
                fileKey = md5(fileKey.left(length));
        fileKey = fileKey.left(length);
        QByteArray u;
        if (revision == 2) {
            u = rc4(fileKey, padding());
        } else {
            u = rc4(fileKey, md5(padding() + id));
            for (int i = 1; i <= 19; ++i)
                u = rc4(xored(fileKey, i), u);
            // The encrypted digest has 16 bytes; zeros fill the entry up to 32.
            u += QByteArray(16, '\0');
        }
        encrypt = "<< /Filter /Standard /V " + QByteArray(revision == 2 ? "1" : revision == 3 ? "2" : "4")
                  + " /R " + QByteArray::number(revision) + " /Length " + QByteArray::number(length * 8)
                  + (aes128 ? " /CF << /StdCF << /CFM /AESV2 /AuthEvent /DocOpen /Length 16 >> >> "
                              "/StmF /StdCF /StrF /StdCF"
                            : "")
                  + " /O " + hex(o) + " /U " + hex(u) + " /P " + QByteArray::number(permissions) + " >>";
    }
    const auto encrypted = [&](int number, const QByteArray &data) {
        if (aes256) {
            const QByteArray iv = md5(data + "iv").left(16);
            return QByteArray(iv + aes(fileKey, iv, data, true));
        }
        // The object key mixes in the low 3 bytes of the object number and a generation of 0,
        // matching the "0 obj" written below. Object 5 adds 05 00 00 00 00.
        QByteArray in = fileKey + littleEndian(number).left(3) + QByteArray(2, '\0');
        if (aes128)
            in += "sAlT";
        // A 40-bit file key of 5 bytes gives an object key of 10, a 16-byte one stays at 16.
        const QByteArray key = md5(in).left(qMin(length + 5, 16));
        if (!aes128)
            return QByteArray(rc4(key, data));
        // The vector goes in front of the data, where a reader expects it: 1000 bytes become 16 +
        // 1008 = 1024.
        const QByteArray iv = md5(data + "iv").left(16);
        return QByteArray(iv + aes(key, iv, data, true));
    };

    QByteArray pdf("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n");
    QList<QPair<int, int>> offsets;
    int highest = 0;
    for (const Object &object : objects) {
        // The offset is taken before the object is appended, so it points at the object's number.
        offsets << qMakePair(object.number, pdf.size());
        highest = qMax(highest, object.number);
        pdf += QByteArray::number(object.number) + " 0 obj\n<< " + object.dictionary;
        if (object.stream.isNull()) {
            pdf += " >>\nendobj\n";
            continue;
        }
        const QByteArray data = encrypted(object.number, object.stream);
        // The length is that of the encrypted data, which for AES exceeds the original.
        pdf += " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data
               + "\nendstream\nendobj\n";
    }
    const int encryptNumber = highest + 1;
    offsets << qMakePair(encryptNumber, pdf.size());
    // Its strings stay unencrypted, as a reader needs them to obtain the key.
    pdf += QByteArray::number(encryptNumber) + " 0 obj\n" + encrypt + "\nendobj\n";
    const int xref = pdf.size();
    // The count includes entry 0: the six objects of statement() and the encryption dictionary
    // make 8. Each entry must be exactly 20 bytes, which the blank before the line break
    // completes.
    pdf += "xref\n0 " + QByteArray::number(encryptNumber + 1) + "\n0000000000 65535 f \n";
    for (int number = 1; number <= encryptNumber; ++number) {
        // Numbers missing from the list become free entries; for a number given twice the later
        // object counts.
        int offset = -1;
        for (const auto &o : offsets)
            if (o.first == number)
                offset = o.second;
        pdf += offset < 0 ? QByteArray("0000000000 65535 f \n")
                          : QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + QByteArray::number(encryptNumber + 1) + " /Root 1 0 R /Encrypt "
           + QByteArray::number(encryptNumber) + " 0 R /ID [" + hex(id) + " " + hex(id) + "] >>\n"
           + "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// The objects of a one-page statement: its content (packed with Flate unless `packed` is false)
// draws a text with a standard font and an image of 600 x 600 grey pixels of noise, packed: a
// stream of some 360 KB, as large as an embedded font or a scanned logo.
inline QList<Object> statement(const QByteArray &content = "BT /F1 24 Tf 72 700 Td (Kontoauszug Nr. 42) Tj ET",
                               bool packed = true)
{
    QByteArray noise(600 * 600, Qt::Uninitialized);
    // The fixed seed makes the noise the same on each call, and noise hardly shrinks when packed.
    QRandomGenerator random(5);
    for (char &c : noise)
        c = char(random.generate());
    // The image is scaled between q and Q, so `content` is drawn in plain page coordinates.
    const QByteArray draw = "q 200 0 0 200 100 400 cm /Im0 Do Q " + content;
    // qCompress puts a 4-byte length before the zlib data; mid(4) removes it, since FlateDecode
    // expects the zlib data alone.
    return {{1, "/Type /Catalog /Pages 2 0 R", QByteArray()},
            {2, "/Type /Pages /Kids [3 0 R] /Count 1", QByteArray()},
            {3, "/Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> "
                "/XObject << /Im0 6 0 R >> >> /Contents 5 0 R",
             QByteArray()},
            {4, "/Type /Font /Subtype /Type1 /BaseFont /Helvetica", QByteArray()},
            {5, packed ? "/Filter /FlateDecode" : "", packed ? qCompress(draw, 9).mid(4) : draw},
            {6, "/Type /XObject /Subtype /Image /Width 600 /Height 600 /ColorSpace /DeviceGray "
                "/BitsPerComponent 8 /Filter /FlateDecode",
             qCompress(noise, 9).mid(4)}};
}

} // namespace EncryptedPdf
