// TreePdfWriter: the A4 PDF list of a tree's columns and rows.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

// Lays out a title line, the column titles (repeated on every page) and one line per row, the
// first column indented by the row's depth, with "Seite n" at the foot of each page. Columns take
// the width their longest text needs; when the page is too narrow the columns without numbers
// shrink in proportion, and texts that still do not fit are cut and end in "...". Numbers,
// amounts and dates are never cut. Text is written in Latin-1 (the PDF kit's encoding).
class TreePdfWriter
{
public:
    struct Row {
        int depth = 0;
        QStringList texts;
    };

    TreePdfWriter(const QString &title, const QStringList &columnTitles,
                  const QList<Qt::Alignment> &alignments);

    void addRow(int depth, const QStringList &texts);
    // The finished PDF; empty when the kit could not write it.
    QByteArray pdf() const;

private:
    QString m_title;
    QStringList m_columnTitles;
    QList<Qt::Alignment> m_alignments;
    QList<Row> m_rows;
};
