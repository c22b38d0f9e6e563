// The federal list of preparations converted into the medicament list test.xls: a list that is
// written has one line of sixteen cells per pack, and a file that gives no pack, or that the
// conversion refuses, leaves the previous list as it was.
#include "filecontent.h"
#include "encodingseeds.h"
#include "fuzztarget.h"

#include "preparationsconverter.h"

#include <QBuffer>

namespace {
namespace preparations {

// The same bytes go through the conversion twice, first between memory buffers and then from file
// to file. The first pass leaves its text in converted, which the second pass is compared with at
// the end, so both calls have to work on the unchanged input.
void run(const QByteArray &data)
{
    // QBuffer takes a pointer to a non-const array, so the constant input is copied first. The
    // copy has to outlive the buffer that reads it.
    QByteArray input = data;
    QBuffer in(&input);
    in.open(QIODevice::ReadOnly);
    QByteArray converted;
    QBuffer out(&converted);
    out.open(QIODevice::WriteOnly);
    int packs = -1;
    QString error;
    if (PreparationsConverter::convert(in, out, &packs, &error)) {
        Fuzz::check(error.isEmpty(), "a converted list has no error");
        // Splitting text that ends in a line feed gives an empty last element. Three packs
        // therefore make five elements: the header, three pack lines and the empty rest.
        const QList<QByteArray> lines = converted.split('\n');
        Fuzz::check(lines.size() == packs + 2 && lines.last().isEmpty(),
                    "the header and one line per pack, each ended by a line feed");
        // Index 0 is the header, so the pack lines run from 1 to packs. Fifteen tabs separate
        // sixteen cells, and empty cells count too.
        for (int i = 1; i <= packs; ++i)
            Fuzz::check(lines.at(i).count('\t') == 15, "a pack has sixteen cells");
    } else {
        Fuzz::check(!error.isEmpty(), "a refused list says why");
    }

    const QString xml = Fuzz::writeScratchFile(QStringLiteral("Preparations.xml"), data);
    // The target is filled beforehand so that a list left alone can be told from one that was
    // emptied or replaced.
    const QString list = Fuzz::writeScratchFile(QStringLiteral("test.xls"), "vorher");
    const PreparationsConverter::Result result = PreparationsConverter::convertFile(xml, list);
    if (result.written) {
        // This is stricter than the pass in memory, which may succeed with no pack. For such an
        // input the file pass must report the list as not written and give an error, although the
        // first pass had none.
        Fuzz::check(result.packs > 0, "a written list has packs");
        Fuzz::check(Fuzz::fileContent(list) == converted, "the file holds what the conversion gives");
    } else {
        Fuzz::check(!result.error.isEmpty(), "a list not written says why");
        Fuzz::check(Fuzz::fileContent(list) == "vorher", "the previous list stays");
    }
}

QList<QByteArray> seeds()
{
    // One complete preparation with a single pack, a well-formed page of another kind, and a
    // document that breaks off inside a pack, followed by the encoding variants.
    return QList<QByteArray>{
        QByteArray(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Preparations ReleaseDate=\"2026-01-01\">"
            "<Preparation><NameDe>Salbe</NameDe><NameFr>Pommade</NameFr><NameIt>Unguento</NameIt>"
            "<DescriptionDe>Cr\xc3\xa8me</DescriptionDe><OrgGenCode>O</OrgGenCode>"
            "<FlagSB20>Y</FlagSB20><FlagItLimitation>N</FlagItLimitation><Substances><Substance>"
            "<DescriptionLa>Zinci oxidum</DescriptionLa></Substance></Substances><Packs>"
            "<Pack Pharmacode=\"1234567\"><DescriptionDe>Tube 30 g</DescriptionDe>"
            "<SwissmedicNo8>12345001</SwissmedicNo8><PointLimitations><PointLimitation>"
            "<Points>20</Points></PointLimitation></PointLimitations><Prices><PublicPrice>"
            "<Price>9.85</Price></PublicPrice></Prices><Partners><Partner>"
            "<Description>Pharma AG</Description></Partner></Partners></Pack></Packs>"
            "<ItCodes><ItCode Code=\"10.\"/></ItCodes></Preparation></Preparations>\n"),
        QByteArray("<html><body><h1>503</h1></body></html>"),
        QByteArray("<Preparations><Preparation><Packs><Pack Pharmacode=\"1\">"),
           }
           + Fuzz::encodingSeeds(QStringLiteral("<Preparations>&r;&r;</Preparations>"));
}

} // namespace preparations
} // namespace

VESK_FUZZ_TARGET(preparations, preparations::run, preparations::seeds)
