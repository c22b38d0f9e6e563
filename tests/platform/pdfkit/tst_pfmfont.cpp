// PFM metrics read back against the AFM fontforge wrote for the same OCR-B font.
#include "pfmfont.h"

#include "testregistry.h"

#include <QFile>
#include <QHash>
#include <QTest>
#include <QtEndian>

using PdfKit::PfmFont;

// The tests all go through PfmFont::fromData() and then question the resulting object. The OCR-B
// pair gives real reference values, while syntheticPfm() gives bytes whose offsets are all known,
// so that single fields can be broken on purpose.
class PfmFontTest : public QObject
{
    Q_OBJECT

private:
    // A small PFM of our own: header, extended metrics right after it, the PostScript name, then
    // the width table of the codes 32..126 (each glyph 500 + code units wide, 1000 master units).
    static QByteArray syntheticPfm()
    {
        // The 147-byte header and the 52-byte extended metrics start zeroed, so a field not set
        // below reads as 0. The parts appended later begin at 199 (the name) and 215 (the widths).
        QByteArray d(147 + 52, '\0');
        auto put16 = [&d](int at, quint16 v) { qToLittleEndian(v, d.data() + at); };
        auto put32 = [&d](int at, quint32 v) { qToLittleEndian(v, d.data() + at); };
        put16(0, 0x100);        // version
        put16(83, 400);         // weight
        d[95] = char(32);       // first code
        d[96] = char(126);      // last code
        put32(119, 147);        // extended metrics
        put16(147 + 12, 1000);  // master units
        put16(147 + 14, 700);   // cap height
        // The offset is the current size, so it must be stored before the name is appended; the
        // same holds for the width table offset below.
        put32(139, quint32(d.size()));
        // The explicit length keeps the closing zero byte: 15 characters and the terminator make
        // 16.
        d += QByteArray("Synthetic-Roman\0", 16);
        put32(123, quint32(d.size()));
        for (int code = 32; code <= 126; ++code) {
            const quint16 w = quint16(500 + code);
            d.append(char(w & 0xff)).append(char(w >> 8));
        }
        return d;
    }

    static QByteArray readOcrb(const char *suffix)
    {
        QFile f(QStringLiteral(VESK_OCRB_DIR "/ocrb") + QLatin1String(suffix));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    struct AfmMetrics {
        QString fontName;
        QHash<QString, int> header;
        QHash<int, QPair<QString, int>> chars; // code -> glyph name, width
    };

    // Reads just enough of an AFM for the comparisons. Lines are trimmed, so CR LF endings do no
    // harm; a missing header key later reads as 0 through QHash::value().
    static AfmMetrics parseAfm(const QByteArray &afm)
    {
        AfmMetrics m;
        for (const QByteArray &raw : afm.split('\n')) {
            const QString line = QString::fromLatin1(raw).trimmed();
            if (line.startsWith(QLatin1String("FontName ")))
                m.fontName = line.mid(9).trimmed();
            for (const char *key : {"CapHeight", "Ascender", "Descender"}) {
                if (line.startsWith(QLatin1String(key) + QLatin1Char(' ')))
                    m.header.insert(QLatin1String(key), line.section(QLatin1Char(' '), 1, 1).toInt());
            }
            if (!line.startsWith(QLatin1String("C ")))
                continue;
            int code = -1, width = -1;
            QString name;
            // A line such as "C 65 ; WX 600 ; N A ;" falls into the pairs C 65, WX 600 and N A;
            // the empty piece after the last semicolon has fewer than two words and is skipped.
            for (const QString &part : line.split(QLatin1Char(';'))) {
                const QStringList kv = part.trimmed().split(QLatin1Char(' '));
                if (kv.size() < 2)
                    continue;
                if (kv.at(0) == QLatin1String("C"))
                    code = kv.at(1).toInt();
                else if (kv.at(0) == QLatin1String("WX"))
                    width = kv.at(1).toInt();
                else if (kv.at(0) == QLatin1String("N"))
                    name = kv.at(1);
            }
            // Glyphs without a code stand in an AFM as C -1 and are left out, since the map is
            // keyed by code.
            if (code >= 0)
                m.chars.insert(code, qMakePair(name, width));
        }
        return m;
    }

private slots:
    void metricsAgreeWithFontforgeAfm()
    {
        const QByteArray pfm = readOcrb(".pfm");
        const QByteArray afm = readOcrb(".afm");
        QVERIFY2(!pfm.isEmpty() && !afm.isEmpty(),
                 "OCR-B files missing: the build makes them with fontforge-nox from fonts-ocr-b");

        const PfmFont font = PfmFont::fromData(pfm);
        QVERIFY2(font.isValid(), qPrintable(font.errorString()));
        const AfmMetrics ref = parseAfm(afm);
        QCOMPARE(font.postScriptName(), ref.fontName);
        QCOMPARE(font.capHeight(), ref.header.value(QStringLiteral("CapHeight")));
        QVERIFY(qAbs(font.ascender() - ref.header.value(QStringLiteral("Ascender"))) <= 3);
        QVERIFY(qAbs(font.descender() - ref.header.value(QStringLiteral("Descender"))) <= 3);

        // Without this floor an AFM that parsed to nothing would let both loops below pass without
        // comparing anything.
        QVERIFY(ref.chars.size() > 90);
        for (auto it = ref.chars.constBegin(); it != ref.chars.constEnd(); ++it) {
            if (it.key() < 32 || it.key() > 255)
                continue;
            QCOMPARE(PfmFont::winAnsiGlyphName(it.key()), it.value().first);
            QCOMPARE(font.width(it.key()), it.value().second);
        }

        // The synthesised AFM carries the same widths under the same glyph names.
        const AfmMetrics made = parseAfm(font.toAfm());
        QCOMPARE(made.fontName, ref.fontName);
        for (auto it = ref.chars.constBegin(); it != ref.chars.constEnd(); ++it) {
            // A code absent from the synthesised AFM reads as an empty name with width 0, and so
            // differs from a named glyph.
            if (it.key() >= 32 && it.key() <= 255)
                QCOMPARE(made.chars.value(it.key()), it.value());
        }
    }

    void syntheticFontReads()
    {
        const PfmFont font = PfmFont::fromData(syntheticPfm());
        QVERIFY2(font.isValid(), qPrintable(font.errorString()));
        QCOMPARE(font.postScriptName(), QStringLiteral("Synthetic-Roman"));
        QCOMPARE(font.capHeight(), 700);
        QCOMPARE(font.width('A'), 500 + 'A');
        QCOMPARE(font.width(127), 0);
    }

    void damagedFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("data");
        const QByteArray pfm = readOcrb(".pfm");
        QByteArray wrongVersion = pfm;
        if (!wrongVersion.isEmpty())
            wrongVersion[0] = 0x07;
        QByteArray tableOutside = pfm;
        // The offset takes up bytes 123 to 126, hence the size check. If the OCR-B file is
        // missing, the array stays empty and the row is still one to be refused.
        if (tableOutside.size() > 127) {
            // Width table offset (dfExtentTable) far beyond the end.
            tableOutside[123] = char(0xff);
            tableOutside[124] = char(0xff);
        }
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("header cut short") << pfm.left(100);
        QTest::newRow("wrong version") << wrongVersion;
        QTest::newRow("width table outside the file") << tableOutside;

        // Offsets near 2^32: offset + length wraps to a small number in 32 bits.
        auto withDword = [](int at, quint32 v) {
            QByteArray d = syntheticPfm();
            qToLittleEndian(v, d.data() + at);
            return d;
        };
        // 0xfffffff0 + 52 gives 36 in 32 bits, which would look like a place inside the 405-byte
        // file.
        QTest::newRow("extended metrics offset wraps") << withDword(119, 0xfffffff0u);
        // The table takes 95 * 2 = 190 bytes, and 0xffffff80 + 190 wraps to 62.
        QTest::newRow("width table offset wraps") << withDword(123, 0xffffff80u);
        // A full code range needs a 512-byte table, more than the whole file holds.
        QByteArray fullRange = withDword(123, 1);
        // Offset 1 lies inside the file, so only the table length, 256 * 2 against 405 bytes, can
        // give the damage away.
        fullRange[95] = char(0);
        fullRange[96] = char(255);
        QTest::newRow("width table longer than the file") << fullRange;
    }

    void damagedFilesAreRefused()
    {
        QFETCH(QByteArray, data);
        const PfmFont font = PfmFont::fromData(data);
        // Refusal has three signs that must appear together: an invalid font, a message for the
        // caller, and no AFM text at all.
        QVERIFY(!font.isValid());
        QVERIFY(!font.errorString().isEmpty());
        QVERIFY(font.toAfm().isEmpty());
    }
};

VESK_TEST(PfmFontTest)
#include "tst_pfmfont.moc"
