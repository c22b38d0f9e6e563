// The medicament list conversion over a generated Preparations.xml of 50 MB beside the floor of
// reading the same file token by token with QXmlStreamReader; best of three rounds each.
#include "preparationsconverter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

// Builds one Preparation element with three packs; n goes into its names and numbers, so no two
// preparations of a file are alike. The text is plain ASCII and fills the blocks a real entry
// would have, such as limitations, substances, prices and partners.
QByteArray benchPreparation(int n)
{
    const QByteArray id = QByteArray::number(n);
    QByteArray p
        = "  <Preparation ProductCommercial=\"" + id
          + "\">\n"
            "    <NameDe>Praeparat "
          + id + "</NameDe><NameFr>Preparation " + id + "</NameFr><NameIt>Preparato " + id
          + "</NameIt>\n"
            "    <DescriptionDe>Filmtabl 50 mg</DescriptionDe><DescriptionFr>cpr pell 50 "
            "mg</DescriptionFr><DescriptionIt>cpr rivestite 50 mg</DescriptionIt>\n"
            "    <AtcCode>N06AB06</AtcCode><SwissmedicNo5>5"
          + id
          + "</SwissmedicNo5><FlagItLimitation>Y</FlagItLimitation>"
            "<OrgGenCode>G</OrgGenCode><FlagSB20>N</FlagSB20>\n"
            "    <Limitations><Limitation><LimitationCode>L1</LimitationCode><DescriptionDe>Nur "
            "nach Verordnung durch "
            "den Facharzt, hoechstens drei Monate.</DescriptionDe><DescriptionFr>Seulement sur "
            "prescription.</DescriptionFr>"
            "</Limitation></Limitations>\n"
            "    "
            "<Substances><Substance><DescriptionLa>Sertralinum</DescriptionLa><Quantity>50</"
            "Quantity>"
            "<QuantityUnit>mg</QuantityUnit></Substance></Substances>\n    <Packs>\n";
    for (int k = 0; k < 3; ++k) {
        // The codes run on without gaps or repeats across preparations: n = 0 gives 1000000 to
        // 1000002, n = 1 starts at 1000003. Changing the number of packs in the loop means
        // changing the factor 3 as well, or neighbouring preparations would share codes.
        const QByteArray code = QByteArray::number(1000000 + n * 3 + k);
        p += "      <Pack ProductKey=\"" + code + "\" Pharmacode=\"" + code + "\" PackId=\"" + code
             + "\">\n"
               "        <DescriptionDe>"
             + QByteArray::number(10 * (k + 1)) + " Stk</DescriptionDe><DescriptionFr>"
             + QByteArray::number(10 * (k + 1)) + " pce</DescriptionFr><DescriptionIt>"
             + QByteArray::number(10 * (k + 1))
             + " pz</DescriptionIt>\n"
               "        <SwissmedicCategory>B</SwissmedicCategory><SwissmedicNo8>5"
             + code
             + "</SwissmedicNo8>"
               "<FlagNarcosis>N</FlagNarcosis><GTIN>76800"
             + code
             + "</GTIN>\n"
               "        <PointLimitations><PointLimitation><Points>"
             + QByteArray::number(k)
             + "</Points></PointLimitation></PointLimitations>\n"
               "        "
               "<Prices><ExFactoryPrice><Price>12.30</Price><ValidFromDate>01.01.2024</"
               "ValidFromDate></ExFactoryPrice>"
               "<PublicPrice><Price>24.55</Price><ValidFromDate>01.01.2024</ValidFromDate></"
               "PublicPrice></Prices>\n"
               "        <Partners><Partner><PartnerType>V</PartnerType><Description>Pharma "
               "Beispiel AG</Description>"
               "<Street>Hauptstrasse "
               "1</Street><ZipCode>4000</ZipCode><Place>Basel</Place></Partner></Partners>\n"
               "      </Pack>\n";
    }
    p += "    </Packs>\n    <ItCodes><ItCode "
         "Code=\"01.\"><DescriptionDe>NERVENSYSTEM</DescriptionDe></ItCode>"
         "<ItCode "
         "Code=\"01.05.\"><DescriptionDe>Antidepressiva</DescriptionDe></ItCode></ItCodes>\n"
         "  </Preparation>\n";
    return p;
}

// Writes whole preparations until the file has reached the given size; an existing file at the
// path is replaced.
bool writePreparations(const QString &path, qint64 bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Preparations ReleaseDate=\"2024-01-01\">\n");
    // The size is tested only between preparations, so the file ends a little above the limit but
    // never inside an element. Stopping at the exact byte would leave XML that neither measurement
    // could read to the end.
    for (int n = 0; f.size() < bytes; ++n)
        f.write(benchPreparation(n));
    f.write("</Preparations>\n");
    return true;
}

// Returns the milliseconds for walking the whole file without using its contents, or -1 when the
// reader reports an error. A measured time is never negative, so the caller can test for r < 0.
double readingOnly(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    // The timer starts after the file is open, so the time covers the parsing and the reading it
    // causes.
    QElapsedTimer t;
    t.start();
    QXmlStreamReader xml(&f);
    qint64 tokens = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        ++tokens;
    }
    const double ms = t.nsecsElapsed() / 1e6;
    return tokens > 0 && !xml.hasError() ? ms : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // The directory and both files in it are removed when main returns, on the early returns too.
    QTemporaryDir dir;
    const QString xml = dir.filePath(QStringLiteral("Preparations.xml"));
    const QString xls = dir.filePath(QStringLiteral("test.xls"));
    if (!writePreparations(xml, 50LL * 1024 * 1024)) {
        out << "cannot write " << xml << "\n";
        return 1;
    }
    // Both minima start far above any real duration, so the first round replaces them.
    double floor = 1e18;
    double conversion = 1e18;
    int packs = 0;
    // Each round measures both ways one after the other, so a busy moment of the machine is less
    // likely to burden one side alone. The smallest time counts because disturbances only make a
    // run longer.
    for (int round = 0; round < 3; ++round) {
        const double r = readingOnly(xml);
        if (r < 0) {
            out << "the generated file does not read\n";
            return 1;
        }
        floor = std::min(floor, r);
        QElapsedTimer t;
        t.start();
        const PreparationsConverter::Result result = PreparationsConverter::convertFile(xml, xls);
        conversion = std::min(conversion, t.nsecsElapsed() / 1e6);
        if (!result.written) {
            out << "conversion failed: " << result.error << "\n";
            return 1;
        }
        // Every round converts the same file, so the count of the last one stands for all.
        packs = result.packs;
    }
    out << "Preparations.xml of " << QFile(xml).size() / (1024 * 1024) << " MB, " << packs
        << " packs\n";
    out << "conversion " << QString::number(conversion, 'f', 0) << " ms, QXmlStreamReader alone "
        << QString::number(floor, 'f', 0) << " ms\n";
    // A conversion of 300 ms over a reading of 120 ms prints 2.50. The goal is only printed: a
    // higher ratio does not change the exit code.
    out << "conversion / stream reading = " << QString::number(conversion / floor, 'f', 2)
        << " (goal: at most 3)\n";
    return 0;
}
