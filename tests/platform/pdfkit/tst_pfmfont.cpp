// PFM metrics read back against the AFM fontforge wrote for the same OCR-B font.
#include "pfmfont.h"

#include "testregistry.h"

#include <QFile>
#include <QHash>
#include <QTest>

using PdfKit::PfmFont;

class PfmFontTest : public QObject
{
    Q_OBJECT

private:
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
            if (it.key() >= 32 && it.key() <= 255)
                QCOMPARE(made.chars.value(it.key()), it.value());
        }
    }

    void damagedFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("data");
        const QByteArray pfm = readOcrb(".pfm");
        QByteArray wrongVersion = pfm;
        if (!wrongVersion.isEmpty())
            wrongVersion[0] = 0x07;
        QByteArray tableOutside = pfm;
        if (tableOutside.size() > 127) {
            // Width table offset (dfExtentTable) far beyond the end.
            tableOutside[123] = char(0xff);
            tableOutside[124] = char(0xff);
        }
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("header cut short") << pfm.left(100);
        QTest::newRow("wrong version") << wrongVersion;
        QTest::newRow("width table outside the file") << tableOutside;
    }

    void damagedFilesAreRefused()
    {
        QFETCH(QByteArray, data);
        const PfmFont font = PfmFont::fromData(data);
        QVERIFY(!font.isValid());
        QVERIFY(!font.errorString().isEmpty());
        QVERIFY(font.toAfm().isEmpty());
    }
};

VESK_TEST(PfmFontTest)
#include "tst_pfmfont.moc"
