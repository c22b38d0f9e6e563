#!/usr/bin/env python3
"""A reader of the encrypted containers written only from their layout, for cross-checks.

usage: container_reader.py file|folder CONTAINER PASSWORD PADDING TARGET [--stored-path] [--compressed]

The key text is the password followed by PADDING from the position of the password's length on;
the AES-256 key is its first 32 bytes. Every payload is IV + AES-CBC with ciphertext stealing
(CS3); payloads of up to 32 bytes carry a shortened IV. Exits 0 after writing the files.
"""
import hashlib
import os
import struct
import sys
import zlib

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

CHUNK = 524288


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def raw(self, n):
        if n < 0 or self.pos + n > len(self.data):
            raise ValueError("cut container")
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def int32(self):
        return struct.unpack(">i", self.raw(4))[0]

    def zero_text(self):
        n = self.int32()
        text = self.raw(n)
        if not text.endswith(b"\0"):
            raise ValueError("zero-terminated text without zero")
        return text[:-1]

    def counted(self):
        return self.raw(self.int32())

    def size(self):
        s = self.int32()
        return struct.unpack(">q", self.raw(8))[0] if s == -1 else s


def decrypt_block(key, block):
    d = Cipher(algorithms.AES(key), modes.ECB()).decryptor()
    return d.update(block) + d.finalize()


def xor(a, b):
    return bytes(x ^ y for x, y in zip(a, b))


def payload(key, data):
    length = len(data)
    if length < 16:
        raise ValueError("payload too short")
    if length <= 32:
        x = decrypt_block(key, data[-16:])
        return xor(x[:length - 16], data[:length - 16])
    iv, rest = data[:16], data[16:]
    tail = len(rest) % 16
    if tail == 0:
        d = Cipher(algorithms.AES(key), modes.CBC(iv)).decryptor()
        return d.update(rest) + d.finalize()
    head = rest[:len(rest) - 16 - tail]
    plain = b""
    prev = iv
    if head:
        d = Cipher(algorithms.AES(key), modes.CBC(iv)).decryptor()
        plain = d.update(head) + d.finalize()
        prev = head[-16:]
    stolen, d_bytes = rest[-16 - tail:-tail], rest[-tail:]
    x = decrypt_block(key, stolen)
    c = d_bytes + x[tail:]
    y = xor(decrypt_block(key, c), prev)
    return plain + y + xor(x[:tail], d_bytes)


def key_of(password, padding):
    text = password.encode("latin-1")
    text = text + padding.encode("latin-1")[len(text):]
    digest = hashlib.sha1(text).digest()
    check = digest.split(b"\0")[0]
    return text[:32], check


def header(r, marker, check):
    if r.zero_text() != marker:
        raise ValueError("wrong marker")
    if r.zero_text().split(b"\0")[0][:20] != check:
        raise ValueError("wrong password")


def read_file(path, password, padding, target):
    key, check = key_of(password, padding)
    r = Reader(open(path, "rb").read())
    header(r, b"_FILE_ENCRYPTED_", check)
    r.counted()
    n = r.size()
    content = payload(key, r.raw(n))
    if r.pos != len(r.data):
        raise ValueError("bytes after the payload")
    with open(target, "wb") as f:
        f.write(content)


def safe(name):
    if not name or name in (b".", b"..") or b"/" in name or b"\0" in name:
        raise ValueError("unsafe name %r" % name)
    return name


def read_folder(path, password, padding, target, stored, compressed):
    key, check = key_of(password, padding)
    r = Reader(open(path, "rb").read())
    header(r, b"_DIRECTORY_ENCRYPTED_", check)
    if stored:
        r.counted()
    if r.zero_text() != b"2":
        raise ValueError("first record is no folder")
    r.counted()
    os.makedirs(target, exist_ok=True)
    stack = [os.fsencode(target)]
    while stack:
        tag = r.zero_text()
        if tag == b"2":
            folder = os.path.join(stack[-1], safe(r.counted()))
            os.makedirs(folder, exist_ok=True)
            stack.append(folder)
        elif tag == b"1":
            stack.pop()
        elif tag == b"0":
            name = safe(r.counted())
            s = r.size()
            size = s - 16
            if compressed and s > 200:
                chunks_read = []
                left = size
                while left > 0:
                    k = r.int32()
                    packed = payload(key, r.raw(k))
                    want = struct.unpack(">I", packed[:4])[0]
                    chunk = zlib.decompress(packed[4:])
                    if len(chunk) != want or want != min(CHUNK, left):
                        raise ValueError("bad chunk")
                    chunks_read.append(chunk)
                    left -= want
                content = b"".join(chunks_read)
            else:
                content = payload(key, r.raw(s))
            with open(os.path.join(stack[-1], name), "wb") as f:
                f.write(content)
        else:
            raise ValueError("unknown tag %r" % tag)
    rest = r.data[r.pos:]
    if rest:
        if struct.unpack(">i", rest[:4])[0] != 77 or struct.unpack(">i", rest[-4:])[0] != len(rest) - 8:
            raise ValueError("bad trailer")


def main(argv):
    if len(argv) < 6:
        print(__doc__, file=sys.stderr)
        return 2
    kind, path, password, padding, target = argv[1:6]
    flags = set(argv[6:])
    try:
        if kind == "file":
            read_file(path, password, padding, target)
        else:
            read_folder(path, password, padding, target, "--stored-path" in flags, "--compressed" in flags)
    except ValueError as e:
        print("refused: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
