// The federal list of preparations as the tab-separated text file test.xls.
#include "preparationsconverter.h"
#include "atomicwriter.h"

#include "platformnames.h"
#include "xmllimits.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextCodec>
#include <QVarLengthArray>
#include <QVector>
#include <QXmlStreamReader>

#include <climits>

namespace {

// The elements the conversion looks at; every other element is Other.
enum Tag : unsigned char {
    // Also stands for the missing parent of the outermost element.
    Other,
    Preparation,
    Pack,
    Substance,
    ItCodes,
    ItCode,
    PublicPrice,
    PointLimitation,
    Partners,
    NameDe,
    NameFr,
    NameIt,
    DescriptionDe,
    DescriptionFr,
    DescriptionIt,
    DescriptionLa,
    FlagSB20,
    OrgGenCode,
    FlagItLimitation,
    Price,
    Points,
    SwissmedicNo8,
    Description
};

// Switching on the length first means that a name is compared only with names equally long, which
// matters as this runs for every start tag that convert meets. A new element must go under the
// case of its exact length: "SwissmedicNo8" belongs under 13, and under any other number it would
// never be found.
Tag tagOf(const QStringRef &n)
{
    switch (n.size()) {
    case 4:
        return n == QLatin1String("Pack") ? Pack : Other;
    case 5:
        return n == QLatin1String("Price") ? Price : Other;
    case 6:
        if (n == QLatin1String("NameDe"))
            return NameDe;
        if (n == QLatin1String("NameFr"))
            return NameFr;
        if (n == QLatin1String("NameIt"))
            return NameIt;
        if (n == QLatin1String("ItCode"))
            return ItCode;
        return n == QLatin1String("Points") ? Points : Other;
    case 7:
        return n == QLatin1String("ItCodes") ? ItCodes : Other;
    case 8:
        if (n == QLatin1String("FlagSB20"))
            return FlagSB20;
        return n == QLatin1String("Partners") ? Partners : Other;
    case 9:
        return n == QLatin1String("Substance") ? Substance : Other;
    case 10:
        return n == QLatin1String("OrgGenCode") ? OrgGenCode : Other;
    case 11:
        if (n == QLatin1String("Preparation"))
            return Preparation;
        if (n == QLatin1String("PublicPrice"))
            return PublicPrice;
        return n == QLatin1String("Description") ? Description : Other;
    case 13:
        if (n == QLatin1String("DescriptionDe"))
            return DescriptionDe;
        if (n == QLatin1String("DescriptionFr"))
            return DescriptionFr;
        if (n == QLatin1String("DescriptionIt"))
            return DescriptionIt;
        if (n == QLatin1String("DescriptionLa"))
            return DescriptionLa;
        return n == QLatin1String("SwissmedicNo8") ? SwissmedicNo8 : Other;
    case 15:
        return n == QLatin1String("PointLimitation") ? PointLimitation : Other;
    case 16:
        return n == QLatin1String("FlagItLimitation") ? FlagItLimitation : Other;
    default:
        return Other;
    }
}

// What the packs of one preparation share. It is held until the preparation ends and then repeated
// in the line of each pack.
struct PrepFields
{
    QString nameDe, nameFr, nameIt, descDe, descFr, descIt, substance, group, sb20, genCode,
        limitation;
    // Set when the first Substance element closes, so the substances after it are not taken, even
    // if the first one had no Latin name.
    bool substanceDone = false;
};

// The values of one pack; the pharmacode comes from an attribute, the others from child elements.
struct PackFields
{
    QString descDe, descFr, descIt, price, pharmacode, points, swissmedicNr, maker;
};

// The value as written: stripped, without line breaks, a tab (the column separator) as a space.
QString prepCell(const QString &text)
{
    QString v = text.trimmed();
    // Line breaks vanish without a space in their place: "a\nb" becomes "ab". Left in, a break
    // would split the line and a tab would shift the columns after it.
    v.remove(QLatin1Char('\n'));
    v.remove(QLatin1Char('\r'));
    v.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return v;
}

// The first occurrence wins, even if it is empty. The caller's readElementText runs before this is
// entered, so the reader moves past the element whether or not the text is kept.
void setFirst(QString &field, bool &seen, const QString &text)
{
    if (!seen) {
        field = prepCell(text);
        seen = true;
    }
}

// The separators are written even around empty parts, so a name without a description reads "Name,
// , Pack".
QString joinedName(const QString &name, const QString &description, const QString &pack)
{
    return name + QStringLiteral(", ") + description + QStringLiteral(", ") + pack;
}

} // namespace

namespace PreparationsConverter {

// Sixteen titles, in the same order as the cells built in convert. A column added or moved here
// must be added or moved there.
QString headerLine()
{
    return QStringLiteral(
        "Bezeichnung\tSubstanz\tPreis\tPharmacode\tSelbstbehalt20%\tGenerikum\tLimitation\t"
        "Lim.-Punkte\tGruppe\tSwissmedicNr\tE-Datum\tHersteller\tDatum von\tDatum bis\t"
        "Bezeichnung_F\tBezeichnung_I\n");
}

// Goes over the input twice: the first pass checks the limits without moving the read position,
// the second parses and writes. Output is written along the way, so after a false return the
// device may hold part of a list and the caller has to discard it, as convertFile does with
// cancel().
bool convert(QIODevice &input, QIODevice &output, int *packsOut, QString *error,
             QStringList *unwritable)
{
    // The list is held to the limits of every XML reader (depth, attributes, namespace
    // declarations, no entities of its own) before it is walked; only its size is free.
    {
        QFile *file = qobject_cast<QFile *>(&input);
        const qint64 start = input.pos();
        // QByteArray counts its size in an int, so a longer file could not be handed to the check
        // as a whole.
        if (file && file->size() - start > INT_MAX) {
            if (error)
                *error = QStringLiteral("Die Datei Preparations.xml ist zu gross.");
            return false;
        }
        // Mapping spares a copy of the whole file in memory. For a device that is no file, an
        // empty file or a failed mapping, the pointer is null and peek supplies the bytes, leaving
        // them in place for the parser.
        uchar *mapped = file && file->size() > start ? file->map(start, file->size() - start)
                                                     : nullptr;
        // fromRawData does not copy: with a mapped file, bytes points into the mapping and must
        // not be used after the unmap below.
        const QByteArray bytes
            = mapped ? QByteArray::fromRawData(reinterpret_cast<const char *>(mapped),
                                               int(qMin<qint64>(file->size() - start, INT_MAX)))
                     : input.peek(input.bytesAvailable());
        const XmlLimits::Finding finding = XmlLimits::checkBytes(
            bytes, XmlLimits::Entities::Refused, XmlLimits::Costs::streamedList());
        if (mapped)
            file->unmap(mapped);
        if (!finding.ok()) {
            if (error)
                *error = QStringLiteral("Die Datei Preparations.xml ist fehlerhaft (Zeile %1): %2")
                             .arg(finding.line)
                             .arg(finding.message);
            return false;
        }
    }
    // The values of a preparation stand in the line of each of its packs: a name of 100 KB and
    // 2000 packs of a few bytes each wrote 200 MB. A real list is smaller than its XML; one that
    // would grow to more than four times the size of the file is refused.
    const qint64 maxWritten
        = 4 * (input.isSequential() ? input.bytesAvailable() : input.size() - input.pos())
          + (1 << 20);
    // Bytes already handed to the device; together with what waits in out, this is the size held
    // against maxWritten. An input of 10 MiB may give 41 MiB: four times its size and 1 MiB on
    // top, which leaves room for the header and short lists.
    qint64 written = 0;
    QTextCodec *codec = Platform::ansiCodec();
    QByteArray out = codec->fromUnicode(headerLine());
    int packCount = 0;
    // Collects lines up to 1 MiB (1048576 bytes) so that the device is not called for every
    // preparation; force writes the remainder at the end. A short write counts as a failure.
    auto flush = [&](bool force) {
        if (out.size() >= (1 << 20) || (force && !out.isEmpty())) {
            if (output.write(out) != out.size())
                return false;
            written += out.size();
            out.clear();
        }
        return true;
    };

    // Each character a line holds that the code page lacks, once, with the name it stands in.
    QSet<uint> seenUnwritable;
    // Called only with a non-null unwritable. Its limit of 20 entries is for the whole list, as it
    // looks at the size of *unwritable, which keeps a file in a foreign script from filling the
    // report.
    const auto noteUnwritable = [&seenUnwritable, unwritable](const QString &line,
                                                              const QString &name) {
        for (int at = Platform::firstNonAnsi(line); at >= 0 && unwritable->size() < 20;) {
            // A character above U+FFFF takes two QChars. Both are read as one code here and
            // skipped together further down; a lone half is reported by its own value.
            const bool pair = line.at(at).isHighSurrogate() && at + 1 < line.size()
                              && line.at(at + 1).isLowSurrogate();
            const uint code = pair ? QChar::surrogateToUcs4(line.at(at), line.at(at + 1))
                                   : line.at(at).unicode();
            if (!seenUnwritable.contains(code)) {
                seenUnwritable.insert(code);
                // A character that cannot be printed is shown by its code alone. The code is
                // filled to four hex digits: Greek alpha appears as U+03b1.
                const QString shown = QChar::isPrint(code) ? QStringLiteral("„")
                                                                 + QString::fromUcs4(&code, 1)
                                                                 + QStringLiteral("“ ")
                                                           : QString();
                unwritable->append(QStringLiteral("%1(U+%2) in „%3“")
                                       .arg(shown)
                                       .arg(code, 4, 16, QLatin1Char('0'))
                                       .arg(name.left(60)));
            }
            const int next = at + (pair ? 2 : 1);
            // The result counts from next, not from the start of the line: with next 5 and rest 3,
            // the search goes on at 8.
            const int rest = Platform::firstNonAnsi(line.mid(next));
            at = rest < 0 ? -1 : next + rest;
        }
    };

    QXmlStreamReader xml(&input);
    // The open elements, outermost first, without those whose text is read in one go. The 32
    // places are reserved within the object; deeper nesting makes it grow.
    QVarLengthArray<Tag, 32> stack;
    // Looks at all open elements, not just the parent, for values that may lie several levels
    // below the element that gives them their meaning.
    auto inside = [&stack](Tag t) {
        for (Tag s : stack) {
            if (s == t)
                return true;
        }
        return false;
    };
    bool inPreparation = false;
    bool inPack = false;
    PrepFields prep;
    QVector<PackFields> packs;
    PackFields pack;
    // Which first values were taken already (the first occurrence counts).
    bool seenPrep[16] = {};
    // One flag for each field filled by setFirst; the indices used are 0 to 6 here and 0 to 9 in
    // seenPrep. A new field needs an index of its own, or it would block the one it shares.
    bool seenPack[8] = {};

    // atEnd() also becomes true on a parse error, so leaving the loop does not mean success;
    // hasError() decides below.
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const Tag tag = tagOf(xml.name());
            const Tag parent = stack.isEmpty() ? Other : stack.last();
            if (tag == Preparation) {
                inPreparation = true;
                // Everything is reset at the start tag, or values missing from this preparation
                // would be taken over from the one before.
                prep = PrepFields();
                packs.clear();
                std::fill(std::begin(seenPrep), std::end(seenPrep), false);
            } else if (tag == Pack && inPreparation) {
                inPack = true;
                pack = PackFields();
                pack.pharmacode
                    = prepCell(xml.attributes().value(QLatin1String("Pharmacode")).toString());
                std::fill(std::begin(seenPack), std::end(seenPack), false);
            } else if (tag == ItCode && inPreparation && !inPack && parent == ItCodes) {
                // Here the last ItCode wins, as each one standing directly in ItCodes overwrites
                // the group. An ItCode nested in another has ItCode as its parent and is passed
                // over.
                prep.group = prepCell(xml.attributes().value(QLatin1String("Code")).toString());
            }
            // True when readElementText has consumed the element including its end tag. Such an
            // element must not go on the stack: no EndElement would follow to remove it, and every
            // later parent would be wrong.
            bool leaf = false;
            if (inPack) {
                switch (tag) {
                case DescriptionDe:
                    // Only a description directly in the pack is its own; one in a deeper element
                    // belongs to something else and is passed over with leaf left false.
                    leaf = parent == Pack;
                    if (leaf)
                        setFirst(pack.descDe, seenPack[0],
                                 xml.readElementText(QXmlStreamReader::IncludeChildElements));
                    break;
                case DescriptionFr:
                    leaf = parent == Pack;
                    if (leaf)
                        setFirst(pack.descFr, seenPack[1],
                                 xml.readElementText(QXmlStreamReader::IncludeChildElements));
                    break;
                case DescriptionIt:
                    leaf = parent == Pack;
                    if (leaf)
                        setFirst(pack.descIt, seenPack[2],
                                 xml.readElementText(QXmlStreamReader::IncludeChildElements));
                    break;
                case SwissmedicNo8:
                    leaf = parent == Pack;
                    if (leaf)
                        setFirst(pack.swissmedicNr, seenPack[3],
                                 xml.readElementText(QXmlStreamReader::IncludeChildElements));
                    break;
                case Price:
                    // The Price may lie at any depth below PublicPrice; a Price elsewhere in the
                    // pack is ignored.
                    leaf = inside(PublicPrice);
                    if (leaf)
                        setFirst(pack.price, seenPack[4],
                                 xml.readElementText(QXmlStreamReader::IncludeChildElements));
                    break;
                case Points:
                    leaf = inside(PointLimitation);
                    if (leaf)
                        setFirst(pack.points, seenPack[5],
                                 xml.readElementText(QXmlStreamReader::IncludeChildElements));
                    break;
                case Description:
                    // With several partners, the first description found becomes the maker.
                    leaf = inside(Partners);
                    if (leaf)
                        setFirst(pack.maker, seenPack[6],
                                 xml.readElementText(QXmlStreamReader::IncludeChildElements));
                    break;
                default:
                    break;
                }
            } else if (inPreparation) {
                QString *field = nullptr;
                int seen = -1;
                // The same element names can occur deeper down, for example a DescriptionDe within
                // an ItCode. The test for the direct parent keeps those texts out of the
                // preparation's name.
                if (parent == Preparation) {
                    switch (tag) {
                    case NameDe:
                        field = &prep.nameDe;
                        seen = 0;
                        break;
                    case NameFr:
                        field = &prep.nameFr;
                        seen = 1;
                        break;
                    case NameIt:
                        field = &prep.nameIt;
                        seen = 2;
                        break;
                    case DescriptionDe:
                        field = &prep.descDe;
                        seen = 3;
                        break;
                    case DescriptionFr:
                        field = &prep.descFr;
                        seen = 4;
                        break;
                    case DescriptionIt:
                        field = &prep.descIt;
                        seen = 5;
                        break;
                    case FlagSB20:
                        field = &prep.sb20;
                        seen = 6;
                        break;
                    case OrgGenCode:
                        field = &prep.genCode;
                        seen = 7;
                        break;
                    case FlagItLimitation:
                        field = &prep.limitation;
                        seen = 8;
                        break;
                    default:
                        break;
                    }
                } else if (tag == DescriptionLa && !prep.substanceDone && inside(Substance)) {
                    // The first Latin description within the first Substance names the substance
                    // for all packs of the preparation.
                    field = &prep.substance;
                    seen = 9;
                }
                if (field) {
                    leaf = true;
                    setFirst(*field, seenPrep[seen],
                             xml.readElementText(QXmlStreamReader::IncludeChildElements));
                }
            }
            if (!leaf)
                stack.append(tag);
        } else if (token == QXmlStreamReader::EndElement && !stack.isEmpty()) {
            // Elements read as leaf never arrive here, so in well-formed XML the top of the stack
            // is the element that is closing.
            const Tag tag = stack.last();
            stack.removeLast();
            if (tag == Substance && inPreparation) {
                prep.substanceDone = true;
            } else if (tag == Pack && inPack) {
                inPack = false;
                packs.append(pack);
            } else if (tag == Preparation && inPreparation) {
                inPreparation = false;
                // The lines are written only now because a name or flag may follow the packs in
                // the XML. A preparation without packs writes nothing.
                for (const PackFields &p : qAsConst(packs)) {
                    const QStringList cells{joinedName(prep.nameDe, prep.descDe, p.descDe),
                                            prep.substance,
                                            p.price,
                                            p.pharmacode,
                                            prep.sb20,
                                            prep.genCode,
                                            prep.limitation,
                                            p.points,
                                            prep.group,
                                            p.swissmedicNr,
                                            QString(),
                                            p.maker,
                                            QString(),
                                            QString(),
                                            joinedName(prep.nameFr, prep.descFr, p.descFr),
                                            joinedName(prep.nameIt, prep.descIt, p.descIt)};
                    const QString line = cells.join(QLatin1Char('\t'));
                    // A fresh state for each line, so invalidChars counts this line alone and the
                    // slower search for the characters runs only where something was lost.
                    QTextCodec::ConverterState state;
                    out += codec->fromUnicode(line.constData(), line.size(), &state);
                    out += '\n';
                    if (state.invalidChars > 0 && unwritable)
                        noteUnwritable(line, cells.first());
                    ++packCount;
                    // Tested after every line rather than once per preparation, since a single
                    // preparation with a long name and many packs can pass the limit by itself.
                    // Nothing of the current preparation has gone to the device at this point.
                    if (written + out.size() > maxWritten) {
                        if (error)
                            *error = QStringLiteral(
                                         "Die Datei Preparations.xml ist fehlerhaft (Zeile %1): "
                                         "die Angaben ihrer Präparate stehen in so vielen "
                                         "Packungen, dass die Liste mehr als viermal so gross "
                                         "würde wie die Datei.")
                                         .arg(xml.lineNumber());
                        return false;
                    }
                }
                if (!flush(false)) {
                    if (error)
                        *error
                            = QStringLiteral("Die Datei test.xls konnte nicht geschrieben werden.");
                    return false;
                }
            }
        }
    }
    // Also reached when the file breaks off in the middle. Earlier preparations may have been
    // written by then, so the output is not usable.
    if (xml.hasError()) {
        if (error)
            *error = QStringLiteral("Die Datei Preparations.xml ist fehlerhaft (Zeile %1): %2")
                         .arg(xml.lineNumber())
                         .arg(xml.errorString());
        return false;
    }
    if (!flush(true)) {
        if (error)
            *error = QStringLiteral("Die Datei test.xls konnte nicht geschrieben werden.");
        return false;
    }
    if (packsOut)
        *packsOut = packCount;
    return true;
}

// Writes through an AtomicWriter and commits only after a complete conversion with at least one
// pack. Callers should go by result.written: packs and unwritable can be filled even when the
// commit then fails.
Result convertFile(const QString &xmlPath, const QString &outputPath)
{
    Result result;
    QFile input(xmlPath);
    if (!QFileInfo(xmlPath).isFile() || !input.open(QIODevice::ReadOnly)) {
        result.error
            = QStringLiteral("Die Datei %1 fehlt oder lässt sich nicht lesen.").arg(xmlPath);
        return result;
    }
    if (input.size() == 0) {
        // Nothing published: the previous list stays.
        result.error = QStringLiteral("Die Datei %1 ist leer.").arg(xmlPath);
        return result;
    }
    // Opened after the tests of the input, so a missing or empty source never touches the output
    // path.
    Platform::AtomicWriter output(outputPath);
    if (!output.open()) {
        result.error = output.errorString();
        return result;
    }
    if (!convert(input, output.device(), &result.packs, &result.error, &result.unwritable)) {
        output.cancel();
        return result;
    }
    // A well-formed file of another kind (an error page, a list of something else) would
    // replace the medicaments by the header alone.
    if (result.packs == 0) {
        output.cancel();
        result.packs = 0;
        result.error = QStringLiteral("Die Datei %1 enthält keine Packungen; sie ist keine Liste "
                                      "der Präparate.")
                           .arg(xmlPath);
        return result;
    }
    if (!output.commit()) {
        result.error = output.errorString();
        return result;
    }
    result.written = true;
    return result;
}

} // namespace PreparationsConverter
