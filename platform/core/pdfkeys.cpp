// The keys of an encrypted PDF: see pdfkeys.h.
#include "pdfkeys.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace PdfKeys {

namespace Detail {

// RC4 is a few lines: the library keeps it in a provider that may not be loaded.
class Rc4
{
public:
    explicit Rc4(const std::string &key)
    {
        // The schedule starts from the identity permutation and only ever swaps entries, so m_s
        // holds each value from 0 to 255 exactly once.
        for (int i = 0; i < 256; ++i)
            m_s[i] = (unsigned char)(i);
        // An empty key leaves the identity permutation; going on would divide by zero in the
        // modulo by the key's size.
        if (key.empty())
            return;
        for (int i = 0, j = 0; i < 256; ++i) {
            j = (j + m_s[i] + (unsigned char)(key[std::size_t(i) % key.size()])) & 255;
            std::swap(m_s[i], m_s[j]);
        }
    }
    // Encrypts and decrypts alike, as the key stream is only XORed in. The places m_i and m_j
    // outlive the call, so a stream given in pieces comes out as if given whole; the pieces must
    // come in order, and a new stream needs a new object.
    void apply(const unsigned char *in, std::size_t size, unsigned char *out)
    {
        for (std::size_t k = 0; k < size; ++k) {
            m_i = (m_i + 1) & 255;
            m_j = (m_j + m_s[m_i]) & 255;
            std::swap(m_s[m_i], m_s[m_j]);
            out[k] = in[k] ^ m_s[(m_s[m_i] + m_s[m_j]) & 255];
        }
    }

private:
    unsigned char m_s[256];
    int m_i = 0;
    int m_j = 0;
};

} // namespace Detail

namespace {

using Bytes = std::string;
using Detail::Rc4;

// Fills a password up to 32 bytes in padded(), and is also the known text that legacyUserOpens
// encrypts to test a key.
const unsigned char kPadding[32] = {0x28, 0xbf, 0x4e, 0x5e, 0x4e, 0x75, 0x8a, 0x41,
                                    0x64, 0x00, 0x4e, 0x56, 0xff, 0xfa, 0x01, 0x08,
                                    0x2e, 0x2e, 0x00, 0xb6, 0xd0, 0x68, 0x3e, 0x80,
                                    0x2f, 0x0c, 0xa9, 0xfe, 0x64, 0x53, 0x69, 0x7a};

// The result is as long as the algorithm's hash: 16 bytes for MD5, 32, 48 or 64 for the SHA-2 ones
// used here.
Bytes digest(const EVP_MD *md, const Bytes &in)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(in.data(), in.size(), out, &size, md, nullptr);
    return Bytes(reinterpret_cast<const char *>(out), size);
}

Bytes md5(const Bytes &in)
{
    return digest(EVP_md5(), in);
}

Bytes rc4(const Bytes &key, const Bytes &in)
{
    Bytes out(in.size(), '\0');
    Rc4(key).apply(reinterpret_cast<const unsigned char *>(in.data()), in.size(),
                   reinterpret_cast<unsigned char *>(&out[0]));
    return out;
}

// AES in CBC mode without padding over whole blocks.
Bytes aesCbc(bool encrypt, const Bytes &key, const Bytes &iv, const Bytes &in)
{
    // Any input that does not fit gives an empty string, the same as a failure of the library
    // below; callers tell success by the size of the result.
    if ((key.size() != 16 && key.size() != 32) || iv.size() < 16 || in.size() % 16 != 0)
        return Bytes();
    const EVP_CIPHER *cipher = key.size() == 32 ? EVP_aes_256_cbc() : EVP_aes_128_cbc();
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    // The library may ask for up to a block more than the input; the string is cut to what was
    // really written at the end.
    Bytes out(in.size() + 32, '\0');
    int written = 0;
    int last = 0;
    const bool ok = ctx
                    && EVP_CipherInit_ex(ctx, cipher, nullptr,
                                         reinterpret_cast<const unsigned char *>(key.data()),
                                         reinterpret_cast<const unsigned char *>(iv.data()),
                                         encrypt ? 1 : 0)
                    && EVP_CIPHER_CTX_set_padding(ctx, 0)
                    && EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char *>(&out[0]), &written,
                                        reinterpret_cast<const unsigned char *>(in.data()),
                                        int(in.size()))
                    && EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char *>(&out[0]) + written,
                                          &last);
    // Reached on success and failure alike; freeing a null context does nothing.
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return Bytes();
    out.resize(std::size_t(written + last));
    return out;
}

// An encryption dictionary's entries: names, numbers, strings and booleans by their path
// ("CF/StdCF/CFM").
struct Dictionary
{
    // A value is kept in the map of its own type, so a number under a key where a name is expected
    // reads as missing. A key given twice with the same type keeps its last value.
    std::map<Bytes, Bytes> names;
    std::map<Bytes, qint64> numbers;
    std::map<Bytes, Bytes> strings;
    std::map<Bytes, bool> booleans;

    qint64 number(const Bytes &key, qint64 fallback) const
    {
        const auto found = numbers.find(key);
        return found == numbers.end() ? fallback : found->second;
    }
    // A missing string and an empty one look the same to the caller, which checks sizes instead.
    Bytes string(const Bytes &key) const
    {
        const auto found = strings.find(key);
        return found == strings.end() ? Bytes() : found->second;
    }
    Bytes name(const Bytes &key) const
    {
        const auto found = names.find(key);
        return found == names.end() ? Bytes() : found->second;
    }
};

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool isDelimiter(char c)
{
    // The zero byte counts as space before strchr is asked, which would otherwise find it as the
    // terminator of its list.
    return isSpace(c) || std::strchr("/[]<>(){}%", c) != nullptr;
}

// Reads the objects of a small part of the file (an encryption dictionary, an identifier): a
// bounded look, nesting and length both capped.
class ObjectReader
{
public:
    // Every read stays below m_end, the nearer of the file's end and 64 KB past the start. An
    // object that runs beyond it fails to read rather than being cut short.
    ObjectReader(const char *data, qint64 size, qint64 at)
        : m_data(data), m_end(qMin(size, at + kMostBytes)), m_at(at)
    {
    }

    void space()
    {
        while (m_at < m_end) {
            if (isSpace(m_data[m_at])) {
                ++m_at;
            } else if (m_data[m_at] == '%') {
                // Stops at the line's end without taking it; the outer loop then skips it as
                // space.
                while (m_at < m_end && m_data[m_at] != '\n' && m_data[m_at] != '\r')
                    ++m_at;
            } else {
                break;
            }
        }
    }

    // A string at the current place, literal or hexadecimal.
    bool string(Bytes *out)
    {
        space();
        if (m_at >= m_end)
            return false;
        if (m_data[m_at] == '(')
            return literal(out);
        // Two "<" open a dictionary, not a string. A single "<" as the last byte goes to hex(),
        // which fails for want of a ">".
        if (m_data[m_at] == '<' && (m_at + 1 >= m_end || m_data[m_at + 1] != '<'))
            return hex(out);
        return false;
    }

    // A dictionary at the current place, its entries added under `path`.
    bool dictionary(Dictionary *into, const Bytes &path = Bytes(), int depth = 0)
    {
        space();
        // The depth cap bounds the recursion between dictionary() and value(), so nested input
        // cannot exhaust the stack.
        if (depth > kMostDepth || m_at + 1 >= m_end || m_data[m_at] != '<' || m_data[m_at + 1] != '<')
            return false;
        m_at += 2;
        for (;;) {
            space();
            if (m_at + 1 < m_end && m_data[m_at] == '>' && m_data[m_at + 1] == '>') {
                m_at += 2;
                return true;
            }
            Bytes key;
            // Also ends the loop at the end of the data: with no "/" left to read, the key fails
            // and so does the dictionary. Entries already read stay in `into`, so a caller must
            // drop it on false.
            if (!name(&key))
                return false;
            if (!value(into, path + key, depth))
                return false;
        }
    }

private:
    static constexpr qint64 kMostBytes = 64 * 1024;
    static constexpr int kMostDepth = 6;

    bool name(Bytes *out)
    {
        space();
        if (m_at >= m_end || m_data[m_at] != '/')
            return false;
        ++m_at;
        while (m_at < m_end && !isDelimiter(m_data[m_at])) {
            char c = m_data[m_at++];
            // "#41" becomes 4 * 16 + 1 = 65, the letter A, so a name spelt with escapes still
            // matches the plain key looked up. A "#" without two hexadecimal digits after it stays
            // as it is.
            if (c == '#' && m_at + 1 < m_end && hexValue(m_data[m_at]) >= 0
                && hexValue(m_data[m_at + 1]) >= 0) {
                c = char(hexValue(m_data[m_at]) * 16 + hexValue(m_data[m_at + 1]));
                m_at += 2;
            }
            out->push_back(c);
        }
        return true;
    }

    // Stores one value under its full path and leaves m_at behind it. Values of no use here, such
    // as null or a real number, are passed over and still count as read; false means the place of
    // the next entry is unknown.
    bool value(Dictionary *into, const Bytes &key, int depth)
    {
        space();
        if (depth > kMostDepth || m_at >= m_end)
            return false;
        const char c = m_data[m_at];
        if (c == '/') {
            Bytes n;
            name(&n);
            into->names[key] = n;
            return true;
        }
        if (c == '(' || (c == '<' && m_at + 1 < m_end && m_data[m_at + 1] != '<')) {
            Bytes s;
            if (!string(&s))
                return false;
            into->strings[key] = s;
            return true;
        }
        if (c == '<')
            return dictionary(into, key + "/", depth + 1);
        if (c == '[') {
            ++m_at;
            // The closing bracket must turn up within 64 looks, so an array of up to 63 items is
            // read and a longer one fails the whole dictionary.
            for (int items = 0; items < 64; ++items) {
                space();
                if (m_at < m_end && m_data[m_at] == ']') {
                    ++m_at;
                    return true;
                }
                // Items are read only to find where the array ends; a dictionary of their own
                // keeps them from overwriting the entry's path.
                Dictionary ignored;
                if (!value(&ignored, key, depth + 1))
                    return false;
            }
            return false;
        }
        // A number, a reference or a keyword.
        const qint64 begin = m_at;
        while (m_at < m_end && !isDelimiter(m_data[m_at]))
            ++m_at;
        const Bytes text(m_data + begin, std::size_t(m_at - begin));
        // A stray delimiter such as ")" or ">" gives no text; without this the array loop would
        // look at the same byte again and again.
        if (text.empty())
            return false;
        if (text == "true" || text == "false") {
            into->booleans[key] = text == "true";
            return true;
        }
        bool integer = true;
        qint64 number = 0;
        bool negative = false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char d = text[i];
            if (i == 0 && (d == '-' || d == '+'))
                negative = d == '-';
            else if (d >= '0' && d <= '9')
                number = number < (qint64(1) << 40) ? number * 10 + (d - '0') : number;
            else
                integer = false;
        }
        // For "12 0 R" the 12 is stored, then "0" and "R" are read and the 12 is taken out again,
        // so number() gives its fallback. For "4 /R 4" the next word is empty, the 4 stays and
        // m_at goes back to just behind it.
        if (integer) {
            into->numbers[key] = negative ? -number : number;
            // A reference "N G R" names no value of its own here.
            const qint64 after = m_at;
            if (word2IsInteger() && word() == "R")
                into->numbers.erase(key);
            else
                m_at = after;
        }
        return true;
    }

    // Gives an empty string when a delimiter or the end comes next.
    Bytes word()
    {
        space();
        const qint64 begin = m_at;
        while (m_at < m_end && !isDelimiter(m_data[m_at]))
            ++m_at;
        return Bytes(m_data + begin, std::size_t(m_at - begin));
    }

    // Moves past the word whether it is an integer or not; the caller has to put m_at back.
    bool word2IsInteger()
    {
        const Bytes w = word();
        return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
    }

    bool literal(Bytes *out)
    {
        ++m_at;
        // Parentheses that balance inside the string belong to it, so only the ")" that brings the
        // depth to 0 ends it.
        int depth = 1;
        while (m_at < m_end) {
            char c = m_data[m_at++];
            if (c == '\\' && m_at < m_end) {
                c = m_data[m_at++];
                switch (c) {
                case 'n': out->push_back('\n'); break;
                case 'r': out->push_back('\r'); break;
                case 't': out->push_back('\t'); break;
                case 'b': out->push_back('\b'); break;
                case 'f': out->push_back('\f'); break;
                // A backslash before a line end joins the lines and adds nothing; a carriage
                // return with a line feed counts as one line end.
                case '\r':
                    if (m_at < m_end && m_data[m_at] == '\n')
                        ++m_at;
                    break;
                case '\n':
                    break;
                default:
                    // Up to three octal digits: "\053" is 5 * 8 + 3 = 43, and "\777", 511, is cut
                    // to its low byte, 255.
                    if (c >= '0' && c <= '7') {
                        int value = c - '0';
                        for (int i = 0; i < 2 && m_at < m_end && m_data[m_at] >= '0' && m_data[m_at] <= '7'; ++i)
                            value = value * 8 + (m_data[m_at++] - '0');
                        out->push_back(char(value & 255));
                    } else {
                        // Any other escaped character stands for itself. This is how "\(" and "\)"
                        // get into the string without touching the depth.
                        out->push_back(c);
                    }
                }
                continue;
            }
            if (c == '(')
                ++depth;
            if (c == ')' && --depth == 0)
                return true;
            out->push_back(c);
        }
        return false;
    }

    bool hex(Bytes *out)
    {
        ++m_at;
        int high = -1;
        while (m_at < m_end) {
            const char c = m_data[m_at++];
            if (c == '>') {
                // An odd last digit counts as followed by 0: "<901FA>" gives the bytes 90, 1F and
                // A0.
                if (high >= 0)
                    out->push_back(char(high * 16));
                return true;
            }
            const int value = hexValue(c);
            // Spaces and line breaks within the digits are skipped, and so is anything else that
            // is no digit.
            if (value < 0)
                continue;
            if (high < 0) {
                high = value;
            } else {
                out->push_back(char(high * 16 + value));
                high = -1;
            }
        }
        return false;
    }

    const char *m_data;
    qint64 m_end;
    qint64 m_at;
};

Bytes padded(const Bytes &password)
{
    // The result is always 32 bytes: a longer password is cut, an empty one becomes the whole
    // padding, and one of exactly 32 bytes stays unchanged.
    Bytes out = password.substr(0, 32);
    out.append(reinterpret_cast<const char *>(kPadding), 32 - out.size());
    return out;
}

Bytes xored(const Bytes &key, int value)
{
    Bytes out = key;
    for (char &c : out)
        c = char((unsigned char)(c) ^ value);
    return out;
}

struct Handler
{
    // Picks the scheme: 2 to 4 go through legacyKey, 5 and 6 through modernKey.
    int revision = 0;
    // The /O and /U entries: 32 bytes each up to revision 4; from 5 on a 32-byte hash, an 8-byte
    // salt to check the password and an 8-byte salt for the key.
    Bytes owner;
    Bytes user;
    Bytes ownerKey; // OE of revision 5 and 6
    Bytes userKey;  // UE
    // /P is usually written as a negative number; as unsigned 32 bits, -4 becomes FFFFFFFC, whose
    // bytes go into the key.
    quint32 permissions = 0;
    bool metadata = true;
};

// The key of revisions 2 to 4 from a password (up to 32 bytes), of `length` bytes.
Bytes legacyKey(const Handler &h, const Bytes &password, const Bytes &id, std::size_t length)
{
    // The order of the parts is fixed by the standard: password, /O, permissions with the low byte
    // first, file identifier, then the mark for unencrypted metadata. One byte out of place gives
    // another key.
    Bytes in = padded(password) + h.owner.substr(0, 32);
    for (int shift = 0; shift < 32; shift += 8)
        in.push_back(char((h.permissions >> shift) & 255));
    in += id;
    if (h.revision >= 4 && !h.metadata)
        in += "\xff\xff\xff\xff";
    Bytes key = md5(in);
    // Fifty more rounds from revision 3 on, each over only the first `length` bytes, so keys of
    // different lengths differ from the start and not just in their cut.
    if (h.revision >= 3)
        for (int i = 0; i < 50; ++i)
            key = md5(key.substr(0, length));
    return key.substr(0, length);
}

bool legacyUserOpens(const Handler &h, const Bytes &key, const Bytes &id)
{
    // Revision 2 encrypts the bare padding once, and all 32 bytes of /U must match.
    if (h.revision == 2)
        return h.user.size() >= 32
               && rc4(key, Bytes(reinterpret_cast<const char *>(kPadding), 32)) == h.user.substr(0, 32);
    // From revision 3 on the text is a hash of the padding and the identifier, passed through RC4
    // twenty times: once with the key, then with it XORed with 1 to 19. Only 16 bytes of /U carry
    // the result, the rest being filler.
    Bytes x = rc4(key, md5(Bytes(reinterpret_cast<const char *>(kPadding), 32) + id));
    for (int i = 1; i <= 19; ++i)
        x = rc4(xored(key, i), x);
    return h.user.size() >= 16 && x == h.user.substr(0, 16);
}

// The user password hidden in /O, taken out with an owner password.
Bytes legacyUserFromOwner(const Handler &h, const Bytes &password, std::size_t length)
{
    Bytes key = md5(padded(password));
    if (h.revision >= 3)
        for (int i = 0; i < 50; ++i)
            key = md5(key);
    key = key.substr(0, length);
    Bytes user = h.owner.substr(0, 32);
    if (h.revision == 2)
        return rc4(key, user);
    // Undoes the twenty passes in reverse, from 19 down to 0, where 0 is the key itself. A wrong
    // owner password gives 32 meaningless bytes here, which legacyUserOpens then turns down.
    for (int i = 19; i >= 0; --i)
        user = rc4(xored(key, i), user);
    return user;
}

// The hash of revision 6 (and the plain SHA-256 of revision 5).
Bytes hash2B(const Handler &h, const Bytes &password, const Bytes &salt, const Bytes &userData)
{
    Bytes k = digest(EVP_sha256(), password + salt + userData);
    if (h.revision == 5)
        return k;
    for (int round = 0;; ++round) {
        Bytes k1;
        // `userData` is empty for a user password and the 48 bytes of /U for an owner one.
        // Repeating the block 64 times makes its length a multiple of 16, as aesCbc demands.
        const Bytes block = password + k + userData;
        k1.reserve(block.size() * 64);
        for (int i = 0; i < 64; ++i)
            k1 += block;
        const Bytes e = aesCbc(true, k.substr(0, 16), k.substr(16, 16), k1);
        if (e.size() < 16)
            return Bytes();
        // The standard takes the first 16 bytes as one big number modulo 3. As 256 leaves 1 when
        // divided by 3, the sum of the bytes leaves the same remainder.
        int sum = 0;
        for (int i = 0; i < 16; ++i)
            sum += (unsigned char)(e[std::size_t(i)]);
        const EVP_MD *md = sum % 3 == 0 ? EVP_sha256() : sum % 3 == 1 ? EVP_sha384() : EVP_sha512();
        k = digest(md, e);
        // At least 64 rounds run. At round 63 the last byte must be 31 or less, and the bound
        // rises by one each round, so round 287 ends it at the latest, when any byte up to 255
        // passes.
        if (round >= 63 && int((unsigned char)(e.back())) <= round - 32)
            break;
    }
    // The last hash may have 48 or 64 bytes; the key and the comparison take 32.
    return k.substr(0, 32);
}

// The file key of revisions 5 and 6, when the password opens the document as user or owner.
bool modernKey(const Handler &h, const Bytes &password, Bytes *key)
{
    if (h.user.size() < 48 || h.owner.size() < 48)
        return false;
    // The standard cuts these passwords at 127 bytes, not at 32.
    const Bytes pw = password.substr(0, 127);
    const Bytes iv(16, '\0');
    const Bytes user = h.user.substr(0, 48);
    // The first salt checks the password, the second makes the key that unwraps /UE, so passing
    // the check does not by itself give the key. An empty hash from a failed hash2B never equals
    // 32 bytes.
    if (hash2B(h, pw, h.user.substr(32, 8), Bytes()) == h.user.substr(0, 32) && h.userKey.size() >= 32) {
        *key = aesCbc(false, hash2B(h, pw, h.user.substr(40, 8), Bytes()), iv, h.userKey.substr(0, 32));
        return key->size() == 32;
    }
    // The owner's way works the same with /O and /OE, but both hashes take in the whole /U as
    // well.
    if (hash2B(h, pw, h.owner.substr(32, 8), user) == h.owner.substr(0, 32) && h.ownerKey.size() >= 32) {
        *key = aesCbc(false, hash2B(h, pw, h.owner.substr(40, 8), user), iv, h.ownerKey.substr(0, 32));
        return key->size() == 32;
    }
    return false;
}

void add(Search *search, const FileKey &key)
{
    // Looked up before the count, so a key found again by another way does not set tooMany.
    if (std::find(search->keys.begin(), search->keys.end(), key) != search->keys.end())
        return;
    if (search->keys.size() >= kMostKeys)
        search->tooMany = true;
    else
        search->keys.push_back(key);
}

// The ciphers of a dictionary's streams: those of revision 4 by the crypt filter /StmF names; a
// filter this reading cannot tell counts as either.
std::vector<Cipher> streamCiphers(const Dictionary &dict)
{
    const qint64 version = dict.number("V", 0);
    if (version >= 5)
        return {Cipher::Aes256};
    if (version < 4)
        return {Cipher::Rc4};
    // With /StmF /StdCF this reads "CF/StdCF/CFM". Without /StmF, or with a filter /CF does not
    // describe, the method is empty and both ciphers are returned.
    const Bytes method = dict.name("CF/" + dict.name("StmF") + "/CFM");
    if (method == "V2")
        return {Cipher::Rc4};
    if (method == "AESV2")
        return {Cipher::Aes128};
    return {Cipher::Rc4, Cipher::Aes128};
}

} // namespace

Search findKeys(const char *data, qint64 size, const std::vector<qint64> &dictionaries,
                const std::vector<qint64> &ids, const std::vector<std::string> &passwords)
{
    Search search;
    // The empty identifier stands for a file without /ID and is tried beside those found.
    std::vector<Bytes> identifiers{Bytes()};
    for (const qint64 at : ids) {
        Bytes id;
        ObjectReader reader(data, size, at);
        if (reader.string(&id)
            && std::find(identifiers.begin(), identifiers.end(), id) == identifiers.end())
            identifiers.push_back(id);
    }
    // The empty password comes first, so its keys take the first places under kMostKeys.
    std::vector<Bytes> tried{Bytes()};
    for (const std::string &password : passwords)
        if (std::find(tried.begin(), tried.end(), password) == tried.end())
            tried.push_back(password);

    for (const qint64 at : dictionaries) {
        Dictionary dict;
        ObjectReader reader(data, size, at);
        // A dictionary that cannot be read whole, or belongs to another handler, is passed over
        // and leaves `standard` as it was.
        if (!reader.dictionary(&dict) || dict.name("Filter") != "Standard")
            continue;
        Handler h;
        h.revision = int(dict.number("R", 0));
        h.owner = dict.string("O");
        h.user = dict.string("U");
        h.ownerKey = dict.string("OE");
        h.userKey = dict.string("UE");
        h.permissions = quint32(dict.number("P", 0));
        const auto metadata = dict.booleans.find("EncryptMetadata");
        h.metadata = metadata == dict.booleans.end() || metadata->second;
        // The sizes are the least the older revisions need; modernKey asks for 48 bytes itself.
        if (h.revision < 2 || h.revision > 6 || h.owner.size() < 32 || h.user.size() < 16)
            continue;
        // Set before any password is tried: `standard` with no keys tells the caller that the
        // document is locked, not that it is unencrypted.
        search.standard = true;
        const std::vector<Cipher> ciphers = streamCiphers(dict);
        for (const Bytes &password : tried) {
            if (h.revision >= 5) {
                Bytes key;
                if (modernKey(h, password, &key))
                    add(&search, FileKey{Cipher::Aes256, key});
                // These revisions need neither an identifier nor a length, so the search below is
                // not for them.
                continue;
            }
            // The length in bits as the dictionary gives it, and the lengths writers use.
            std::vector<std::size_t> lengths{5, 16};
            const qint64 bits = dict.number("Length", 40);
            // 128 bits gives 16 bytes, already in the list; such a repeat costs only time, as
            // add() drops equal keys. Above 128 bits the 16 bytes of MD5 would not suffice.
            if (bits % 8 == 0 && bits >= 40 && bits <= 128)
                lengths.push_back(std::size_t(bits / 8));
            for (const std::size_t length : lengths) {
                if (h.revision == 2 && length != 5)
                    continue;
                const Bytes fromOwner = legacyUserFromOwner(h, password, length);
                for (const Bytes &id : identifiers) {
                    // Each password is tried as the user's and as the owner's; the second form is
                    // already 32 bytes long, so padded() leaves it as it is.
                    for (const Bytes &user : {password, fromOwner}) {
                        const Bytes key = legacyKey(h, user, id, length);
                        if (legacyUserOpens(h, key, id))
                            for (const Cipher cipher : ciphers)
                                add(&search, FileKey{cipher, key});
                    }
                }
            }
        }
    }
    return search;
}

struct StreamDecryptor::Private
{
    Cipher cipher = Cipher::Rc4;
    Bytes key;
    // Set only for RC4, which is how decrypt() tells the two ways apart.
    std::unique_ptr<Detail::Rc4> rc4;
    EVP_CIPHER_CTX *aes = nullptr;
    // True once the first 16 bytes have been taken as the starting vector and the context holds
    // the key.
    bool started = false;
};

StreamDecryptor::StreamDecryptor(const FileKey &key, qint64 object, qint64 generation)
    : d(std::make_unique<Private>())
{
    d->cipher = key.cipher;
    if (key.cipher == Cipher::Aes256) {
        d->key = key.key;
    } else {
        // The object's own key: the file key, the object's number and generation, and for AES
        // the bytes "sAlT".
        Bytes in = key.key;
        // Three bytes of the number and two of the generation, low byte first: object 1000 adds
        // 232, 3 and 0.
        for (int shift = 0; shift < 24; shift += 8)
            in.push_back(char((object >> shift) & 255));
        for (int shift = 0; shift < 16; shift += 8)
            in.push_back(char((generation >> shift) & 255));
        if (key.cipher == Cipher::Aes128)
            in += "sAlT";
        // Five bytes more than the file key, 16 at most: a 5-byte key gives 10 bytes, a 16-byte
        // one stays at 16.
        d->key = md5(in).substr(0, qMin<std::size_t>(key.key.size() + 5, 16));
    }
    if (d->cipher == Cipher::Rc4)
        d->rc4 = std::make_unique<Detail::Rc4>(d->key);
}

StreamDecryptor::~StreamDecryptor()
{
    // Null for RC4 and for an AES stream that never got its first 16 bytes.
    if (d->aes)
        EVP_CIPHER_CTX_free(d->aes);
}

qint64 StreamDecryptor::decrypt(const unsigned char *in, qint64 size, unsigned char *out,
                                qint64 *taken)
{
    *taken = 0;
    if (size <= 0)
        return 0;
    if (d->rc4) {
        d->rc4->apply(in, std::size_t(size), out);
        *taken = size;
        return size;
    }
    if (!d->started) {
        // Nothing is taken, so the caller must offer the same bytes again with more behind them.
        if (size < 16)
            return 0;
        d->aes = EVP_CIPHER_CTX_new();
        const EVP_CIPHER *cipher = d->cipher == Cipher::Aes256 ? EVP_aes_256_cbc() : EVP_aes_128_cbc();
        // A key whose length does not fit the cipher stops here with nothing taken or written.
        if (!d->aes || d->key.size() != std::size_t(EVP_CIPHER_key_length(cipher))
            || !EVP_DecryptInit_ex(d->aes, cipher, nullptr,
                                   reinterpret_cast<const unsigned char *>(d->key.data()), in)
            || !EVP_CIPHER_CTX_set_padding(d->aes, 0))
            return 0;
        d->started = true;
        *taken = 16;
        in += 16;
        size -= 16;
    }
    // Only whole blocks are taken, and no more than an int can count. A first piece of 56 bytes
    // gives 16 to the vector and 32 to the output; the last 8 are left for the caller to bring
    // again.
    const int blocks = int(qMin<qint64>(size, 1 << 30) / 16 * 16);
    int written = 0;
    // With the library's padding off, each block comes out at once instead of the last being held
    // back; padding the writer added thus comes out as part of the data.
    if (blocks > 0 && EVP_DecryptUpdate(d->aes, out, &written, in, blocks))
        *taken += blocks;
    return written;
}

} // namespace PdfKeys
