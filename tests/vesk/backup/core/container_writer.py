#!/usr/bin/env python3
"""A writer of the encrypted containers written only from their layout, for cross-checks.

usage: container_writer.py file SOURCE PASSWORD PADDING TARGET
       container_writer.py folder SOURCE PASSWORD PADDING TARGET [--stored-path PATH]
                                  [--compressed] [--trailer TEXT]

The key text is the password (Latin-1) followed by PADDING from the position of the password's
length on; the AES-256 key is its first 32 bytes, the check value the SHA-1 of the key text cut
before the first zero byte of the digest. All integers are big-endian 32-bit. Texts are
zero-terminated (length with the zero byte, the bytes, the zero byte) or counted (length, bytes).

Every payload is 16 bytes longer than its plaintext: a random IV and AES-CBC with ciphertext
stealing (CS3: the last two blocks swapped, the last one cut to the length of the plaintext's
tail). Up to 16 bytes of plaintext: the first bytes of the IV only, then one block, the plaintext
padded with zero bytes XOR the whole IV, encrypted; no plaintext at all: the IV encrypted.

Folder records: "2" counted name (enter), "1" (leave), "0" counted name, S = size + 16, data.
In compressed containers a file with S > 200 is cut into pieces of 524288 bytes, each written as
an integer (length + 16) and the payload of the piece as qCompress gives it (its length as
integer, then the zlib stream). A backup ends with the trailer: 77, its text, its length.
"""
import hashlib
import os
import struct
import sys
import zlib

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

CHUNK = 524288


def encrypt_blocks(key, data):
    e = Cipher(algorithms.AES(key), modes.ECB()).encryptor()
    return e.update(data) + e.finalize()


def xor(a, b):
    return bytes(x ^ y for x, y in zip(a, b))


def payload(key, plain):
    iv = os.urandom(16)
    n = len(plain)
    if n == 0:
        return encrypt_blocks(key, iv)
    if n <= 16:
        return iv[:n] + encrypt_blocks(key, xor(plain.ljust(16, b"\0"), iv))
    full = n - n % 16
    e = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
    body = e.update(plain[:full]) + e.finalize()
    tail = plain[full:]
    if not tail:
        return iv + body
    stolen = body[-16:]
    last = encrypt_blocks(key, xor(tail.ljust(16, b"\0"), stolen))
    return iv + body[:-16] + last + stolen[:len(tail)]


def key_of(password, padding):
    text = password.encode("latin-1")
    text = text + padding.encode("latin-1")[len(text):]
    check = hashlib.sha1(text.split(b"\0")[0]).digest().split(b"\0")[0]
    return text[:32], check


def int32(n):
    return struct.pack(">i", n)


def zero_text(b):
    return int32(len(b) + 1) + b + b"\0"


def counted(b):
    return int32(len(b)) + b


def write_file(source, password, padding, target):
    key, check = key_of(password, padding)
    content = open(source, "rb").read()
    out = zero_text(b"_FILE_ENCRYPTED_") + zero_text(check)
    out += counted(os.path.basename(os.fsencode(source)))
    out += int32(len(content) + 16) + payload(key, content)
    open(target, "wb").write(out)


def folder_records(key, path, compressed):
    out = zero_text(b"2") + counted(os.path.basename(os.fsencode(path).rstrip(b"/")))
    for name in sorted(os.listdir(os.fsencode(path))):
        full = os.path.join(os.fsencode(path), name)
        if os.path.isdir(full):
            out += folder_records(key, full, compressed)
            continue
        content = open(full, "rb").read()
        s = len(content) + 16
        out += zero_text(b"0") + counted(name) + int32(s)
        if compressed and s > 200:
            for at in range(0, len(content), CHUNK):
                piece = content[at:at + CHUNK]
                packed = struct.pack(">I", len(piece)) + zlib.compress(piece)
                out += int32(len(packed) + 16) + payload(key, packed)
        else:
            out += payload(key, content)
    return out + zero_text(b"1")


def write_folder(source, password, padding, target, stored, compressed, trailer):
    key, check = key_of(password, padding)
    out = zero_text(b"_DIRECTORY_ENCRYPTED_") + zero_text(check)
    if stored is not None:
        out += counted(os.fsencode(stored))
    out += folder_records(key, source, compressed)
    if trailer:
        text = trailer.encode("latin-1")
        out += int32(77) + text + int32(len(text))
    open(target, "wb").write(out)


def main(argv):
    if len(argv) < 6:
        print(__doc__, file=sys.stderr)
        return 2
    kind, source, password, padding, target = argv[1:6]
    rest = argv[6:]
    stored = rest[rest.index("--stored-path") + 1] if "--stored-path" in rest else None
    trailer = rest[rest.index("--trailer") + 1] if "--trailer" in rest else None
    if kind == "file":
        write_file(source, password, padding, target)
    else:
        write_folder(source, password, padding, target, stored, "--compressed" in rest, trailer)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
