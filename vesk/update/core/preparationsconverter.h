// The federal list of preparations (galinfo/Preparations.xml) as the tab-separated text file
// galinfo/test.xls, one line per pack in the column order of the medicament table.
#pragma once

#include <QString>
#include <QStringList>

class QIODevice;

namespace PreparationsConverter {

// "Bezeichnung\tSubstanz\t...\tBezeichnung_I\n".
QString headerLine();

struct Result
{
    bool written = false; // the output file was (re)written
    int packs = 0;        // lines after the header
    QString error;        // German, empty when there was nothing to complain about
    // Characters the 8-bit file cannot hold, each once with the first preparation it stands in
    // (German, for the user); they stand as "?" in the list.
    QStringList unwritable;
};

// Holds the XML to the limits of every XML reader (all but its size), then reads it from input as
// a stream and writes the header and one line per pack to output,
// as 8-bit text of the local code page. *error names a fault of the XML (with its line); the
// lines written so far are then not a whole list.
// Characters the code page lacks are written as "?" and listed in *unwritable (when given), each
// once, at most 20.
bool convert(QIODevice &input, QIODevice &output, int *packs, QString *error,
             QStringList *unwritable = nullptr);

// convert() from file to file. The output is replaced as a whole only after the input was read
// to its end without a fault and gave at least one pack; an empty, missing or faulty input or one
// without packs leaves it untouched and says why in error.
Result convertFile(const QString &xmlPath, const QString &outputPath);

} // namespace PreparationsConverter
