// Metrics of a Type 1 font read from its Windows metrics file (.pfm), and the Adobe metrics text
// (.afm) made from them for a writer that loads AFM only.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

namespace PdfKit {

// Reads the header, the extended metrics, the PostScript name and the width table of a PFM file
// and writes the same metrics as AFM text. Codes are Windows ANSI codes; the glyph names of the
// AFM are those of the WinAnsi encoding. Widths are in 1/1000 of the em.
class PfmFont
{
public:
    // An invalid font (see errorString()) when the bytes are no PFM file.
    static PfmFont fromData(const QByteArray &pfm);
    static PfmFont fromFile(const QString &path);

    bool isValid() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    QString postScriptName() const { return m_postScriptName; }
    QString faceName() const { return m_faceName; }
    int ascender() const { return m_ascender; }
    int descender() const { return m_descender; } // negative below the baseline
    int capHeight() const { return m_capHeight; }
    int xHeight() const { return m_xHeight; }
    // Width of the glyph at the Windows ANSI code; 0 when the font has none there.
    int width(int code) const;

    QByteArray toAfm() const;

    // Glyph name of a WinAnsi code 32..255, empty where the encoding has none.
    static QString winAnsiGlyphName(int code);

private:
    QString m_error = QStringLiteral("no data");
    QString m_postScriptName;
    QString m_faceName;
    int m_weight = 400;
    bool m_italic = false;
    double m_italicAngle = 0;
    bool m_fixedPitch = false;
    int m_ascender = 0;
    int m_descender = 0;
    int m_capHeight = 0;
    int m_xHeight = 0;
    int m_maxWidth = 0;
    int m_firstChar = 0;
    QVector<int> m_widths; // from m_firstChar on
};

} // namespace PdfKit
