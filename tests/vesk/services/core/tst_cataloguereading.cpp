// The tariff catalogues of a pricing run: every pricing path reads them through one
// CatalogueReading, which opens each catalogue file once for the run, and no pricing code opens
// a catalogue anywhere else.
#include "cataloguereading.h"
#include "cppsource.h"
#include "rowcalculation.h"
#include "servicefixture.h"
#include "servicegrid.h"
#include "testregistry.h"

#include <QtTest>

namespace {

using namespace ServiceColumn;

QStringList unpricedRow(const QString &list, const QString &number, const QString &reference = QString(),
                    const QString &count = QStringLiteral("1"))
{
    QStringList r;
    for (int i = 0; i < Count; ++i)
        r << QString();
    r[Date] = QStringLiteral("02.11.2026");
    r[Quantity] = count;
    r[Number] = number;
    r[Reference] = reference;
    r[List] = list;
    return r;
}

// Where pricing code opens a catalogue file other than through a reading: a call of
// TariffDatabase::open, or a connection made on (or set to) a path of the program folder's
// catalogues. "file:line" for each.
QStringList catalogueOpensOutsideTheReading(const QString &name, const QString &text)
{
    QStringList catalogueWords{QStringLiteral("tarmedCatalogueFile"), QStringLiteral("catalogueFileOfLaw"),
                               QStringLiteral("kTariffs"), QStringLiteral("programFolder")};
    const QList<CppSource::Token> all = CppSource::tokens(text);
    const auto at = [&all](int i) { return i >= 0 && i < all.size() ? all.at(i).text : QString(); };
    const auto isCatalogueToken = [&catalogueWords](const CppSource::Token &t) {
        return (t.kind == CppSource::Token::String && t.text.contains(QLatin1String("tariffs/")))
               || (t.kind == CppSource::Token::Word && catalogueWords.contains(t.text));
    };
    // A variable given a catalogue path ("const QString path = programFolder() + ...;") names a
    // catalogue as well.
    for (int i = 0; i + 1 < all.size(); ++i) {
        if (all.at(i).kind != CppSource::Token::Word || at(i + 1) != QLatin1String("="))
            continue;
        for (int j = i + 2; j < all.size() && at(j) != QLatin1String(";"); ++j) {
            if (isCatalogueToken(all.at(j))) {
                catalogueWords << all.at(i).text;
                break;
            }
        }
    }
    // Whether the bracketed argument list opening at `open` names a catalogue path.
    const auto namesCatalogue = [&](int open) {
        const QString opener = at(open);
        const QString closer = opener == QLatin1String("{") ? QStringLiteral("}") : QStringLiteral(")");
        int depth = 0;
        for (int i = open; i < all.size(); ++i) {
            const CppSource::Token &t = all.at(i);
            if (t.text == opener)
                ++depth;
            else if (t.text == closer && --depth == 0)
                return false;
            if (isCatalogueToken(t))
                return true;
        }
        return false;
    };
    QStringList found;
    for (int i = 0; i < all.size(); ++i) {
        const CppSource::Token &t = all.at(i);
        if (t.kind != CppSource::Token::Word)
            continue;
        bool bypass = false;
        if (t.text == QLatin1String("TariffDatabase") && at(i + 1) == QLatin1String("::")
            && at(i + 2) == QLatin1String("open"))
            bypass = true;
        // PSQLiteDatabase db(path); PSQLiteDatabase db{path}; make_shared<PSQLiteDatabase>(path)
        else if (t.text == QLatin1String("PSQLiteDatabase")) {
            if (all.value(i + 1).kind == CppSource::Token::Word
                && (at(i + 2) == QLatin1String("(") || at(i + 2) == QLatin1String("{")))
                bypass = namesCatalogue(i + 2);
            else if (at(i + 1) == QLatin1String(">") && at(i + 2) == QLatin1String("("))
                bypass = namesCatalogue(i + 2);
        } else if (t.text == QLatin1String("setDatabaseName") && at(i + 1) == QLatin1String("(")) {
            bypass = namesCatalogue(i + 1);
        }
        if (bypass)
            found << name + QLatin1Char(':') + QString::number(t.line);
    }
    return found;
}

} // namespace

class TestCatalogueReading : public QObject
{
    Q_OBJECT

private slots:
    // A case's rows priced in one run (a TARMED consultation, a supplement by its reference, a
    // percentage supplement, two medicaments, none stored with a total), a changed row and a
    // typed number: every catalogue file is opened once, whatever each path asks of it.
    void catalogueReadingOpensTheCatalogueOnce()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        QStringList opened;
        CatalogueReading::setOpenHook([&opened](const QString &path) { opened << path; });
        const PricingContext context{QStringLiteral("D"), QStringLiteral("KVG"), false};
        const QList<QStringList> stored{unpricedRow("TarM", "00.0010"), unpricedRow("TarM", "00.0020", "00.0010"),
                                        unpricedRow("TarM", "00.9999"), unpricedRow("Medi", "2321636"),
                                        unpricedRow("Medi", "47505046")};
        const auto openedOnce = [&opened](const char *step) {
            QStringList distinct = opened;
            distinct.removeDuplicates();
            QVERIFY2(!opened.isEmpty() && opened == distinct,
                     qPrintable(QString::fromUtf8(step) + QLatin1String(": ") + opened.join(' ')));
        };

        // Each pricing on its own opens what it reads once.
        QList<bool> priced;
        QList<QStringList> rows = billedRows(stored, context, &priced);
        QCOMPARE(priced, (QList<bool>{true, true, true, true, true}));
        openedOnce("billedRows");
        QCOMPARE(opened.size(), 2); // the TARMED catalogue of the law and tariffs.db
        opened.clear();
        QStringList before = rows[0];
        rows[0][Quantity] = QStringLiteral("2");
        QVERIFY(priceServiceRow(rows, 0, before, context).priced);
        openedOnce("priceServiceRow");
        opened.clear();
        rows << unpricedRow(QString(), QString());
        QVERIFY(directFillRow(rows, rows.size() - 1, QStringLiteral("00.0010"), QStringLiteral("D"),
                              QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("KVG")));
        openedOnce("directFillRow");

        // A run (the service window's save, "Rech. stellen") holds one reading over all of it.
        opened.clear();
        {
            CatalogueReading run;
            rows = billedRows(stored, context);
            for (int r = 0; r < rows.size(); ++r) {
                before = rows[r];
                rows[r][Quantity] = QStringLiteral("3");
                priceServiceRow(rows, r, before, context);
            }
            QVERIFY(unbilledRowsText(rows).isEmpty());
        }
        openedOnce("one run");
        QCOMPARE(opened.size(), 2);
        CatalogueReading::setOpenHook({});
    }

    // No pricing code opens a catalogue but through a reading: the scan finds every form of an
    // open in a sample, and none in the pricing code.
    void pricingOpensTheCatalogueInOnePlace()
    {
        const QList<QPair<QString, int>> samples{
            {"PSQLiteDatabase db; TariffDatabase::open(db);", 1},
            {"PSQLiteDatabase db(programFolder() + tarmedCatalogueFile(law));", 1},
            {"PSQLiteDatabase db{programFolder() + QStringLiteral(\"tariffs/tariffs.db\")};", 1},
            {"db.setDatabaseName(folder + \"tariffs/tarmed_UVG.db\");", 1},
            {"const QString path = programFolder() + name; PSQLiteDatabase db(path);", 1},
            {"auto db = std::make_shared<PSQLiteDatabase>(programFolder() + file);", 1},
            {"PSQLiteDatabase db(databaseFile); connectDatabase(&db);", 0},
            {"CatalogueReading reading; PSQLiteDatabase *c = reading.database(tarmedCatalogueFile(law));", 0},
        };
        for (const auto &sample : samples)
            QVERIFY2(catalogueOpensOutsideTheReading(QStringLiteral("sample"), sample.first).size()
                         == sample.second,
                     qPrintable(sample.first));

        QStringList found;
        int files = 0;
        for (const CppSource::File &file :
             CppSource::files({QStringLiteral("vesk/services/core"), QStringLiteral("vesk/catalogue/core")})) {
            // The reading itself, and the opener it stands for, which pricing never calls.
            if (file.name.endsWith(QLatin1String("/cataloguereading.cpp"))
                || file.name.endsWith(QLatin1String("/tariffdatabase.cpp")))
                continue;
            ++files;
            found << catalogueOpensOutsideTheReading(file.name, CppSource::read(file));
        }
        QVERIFY(files > 10);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

VESK_TEST(TestCatalogueReading)
#include "tst_cataloguereading.moc"
