// The keys of an encrypted PDF's streams, as the standard security handler derives them from a
// password (RC4 of 40 to 128 bits, AES of 128 and 256 bits), and the decryption of a stream's
// bytes piece by piece. Most encrypted documents (bank statements, invoices) have an empty user
// password: the readers open them without asking, and so does the claims check here.
#pragma once

#include <QtGlobal>

#include <memory>
#include <string>
#include <vector>

namespace PdfKeys {

enum class Cipher { Rc4, Aes128, Aes256 };

// The key of a document, before the number of the object it decrypts is mixed in (AES-256 uses
// it as it is).
struct FileKey
{
    Cipher cipher = Cipher::Rc4;
    std::string key;
    bool operator==(const FileKey &o) const { return cipher == o.cipher && key == o.key; }
};

struct Search
{
    // Some dictionary of the standard security handler was found, with its password hashes.
    bool standard = false;
    // The keys a password opens (the empty one, then those given), each once. A document may
    // name more than one encryption dictionary or file identifier: every combination that opens
    // gives a key.
    std::vector<FileKey> keys;
    // More keys opened than are tried: counted by the worst case instead.
    bool tooMany = false;
};

constexpr std::size_t kMostKeys = 4;

// The keys the passwords open with the encryption dictionaries starting at `dictionaries` (the
// offset of their "<<") and the file identifiers starting at `ids` (the offset of the first
// string of an /ID array).
Search findKeys(const char *data, qint64 size, const std::vector<qint64> &dictionaries,
                const std::vector<qint64> &ids, const std::vector<std::string> &passwords);

// Decrypts the data of one stream, given in its order piece by piece.
class StreamDecryptor
{
public:
    StreamDecryptor(const FileKey &key, qint64 object, qint64 generation);
    ~StreamDecryptor();
    StreamDecryptor(const StreamDecryptor &) = delete;
    StreamDecryptor &operator=(const StreamDecryptor &) = delete;

    // Decrypts from `size` bytes into `out` (room for `size` bytes): sets how many bytes of the
    // input it took (none when no more can be decrypted: a partial block at the end) and returns
    // how many it wrote. AES takes the first 16 bytes as the vector it starts from.
    qint64 decrypt(const unsigned char *in, qint64 size, unsigned char *out, qint64 *taken);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The value of a hexadecimal digit, -1 for any other character: the one reading of the "#xx" of
// names and of hexadecimal strings and data for the key reader and the claims check.
int hexValue(char c);

} // namespace PdfKeys
