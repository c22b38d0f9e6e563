/*
 * Builds a throwaway practice for a test: a temporary program folder with a new database, and a
 * second folder that receives print jobs. The constructor redirects the process-wide program
 * folder and two environment variables, and the destructor undoes this, so two of these objects
 * should not overlap. store() fills the database with generated PDFs that stored() reads back,
 * while jobs() and jobPdf() read what printing left in the job folder. The static helpers open PDF
 * bytes with Poppler to count pages, read the title or look for colour.
 */
#include "storedinvoices.h"

#include "practicedatabase.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "sqlitebinary.h"
#include "storeddocuments.h"

#include <poppler-qt5.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPainter>
#include <QPdfWriter>

StoredInvoices::StoredInvoices()
    : m_savedFolder(programFolder())
{
    setProgramFolder(m_folder.path());
    connectionSettings = ConnectionSettings();
    const QString file = m_folder.file(QStringLiteral("praxis.db"));
    // m_valid stays false on this return, and the destructor still runs, so the program folder is
    // restored either way.
    if (!createPracticeDatabase(file))
        return;
    m_db.setDatabaseName(file);
    m_valid = m_db.open();
    qputenv("VESK_PRINT_TO_PDF_DIR", m_jobs.path().toUtf8());
    qputenv("VESK_PRINT_AUTO_ACCEPT", "1");
}

StoredInvoices::~StoredInvoices()
{
    m_db.close();
    qunsetenv("VESK_PRINT_TO_PDF_DIR");
    qunsetenv("VESK_PRINT_AUTO_ACCEPT");
    setProgramFolder(m_savedFolder);
}

QByteArray StoredInvoices::makePdf(const QString &tag, int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope ends the painter and then the writer before bytes is returned; the PDF
        // is only complete once painting has ended.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // At 72 dpi one drawing unit is one point.
        writer.setResolution(72);
        QPainter p(&writer);
        for (int i = 0; i < pages; ++i) {
            if (i > 0)
                writer.newPage();
            p.fillRect(QRect(50, 50, 200, 100), Qt::red);
            p.drawText(60, 300, tag + QLatin1Char(' ') + QString::number(i + 1));
        }
    }
    return bytes;
}

void StoredInvoices::store(const QString &number, int pages, const QString &protect,
                           const QString &patient, const QString &caseNr)
{
    m_db.exec(QStringLiteral("INSERT INTO r_vesk (nr, protect, pat_nr, pat_fallnr) VALUES (?,?,?,?);"),
              {number, protect, patient, caseNr});
    // This row has to exist before the loop, whose UPDATEs would otherwise match nothing.
    m_db.exec(QStringLiteral("INSERT INTO r_pdf_vesk (nr, seiten) VALUES (?, ?);"),
              {number, QString::number(pages)});
    const char *tags[] = {"O+", "K+", "EZ", "O", "K"};
    for (int kind = 0; kind <= 4; ++kind) {
        // With pages = 3 the slip still gets one page and the other four kinds three.
        const QByteArray pdf = makePdf(QLatin1String(tags[kind]) + number,
                                       kind == StoredDocuments::Slip ? 1 : pages);
        // Column names cannot be bound as parameters, so arg() inserts them; the length is that of
        // the PDF before encoding.
        m_db.exec(QStringLiteral("UPDATE r_pdf_vesk SET %1 = ?, %2 = ? WHERE nr = ?;")
                      .arg(QLatin1String(StoredDocuments::lengthColumn(kind)),
                           QLatin1String(StoredDocuments::dataColumn(kind))),
                  {pdf.size(), sqliteEncodeBinary(pdf), number});
    }
}

QByteArray StoredInvoices::stored(const QString &number, int kind)
{
    return StoredDocuments::load(&m_db, number, kind).pdf;
}

QString StoredInvoices::protect(const QString &number)
{
    m_db.exec(QStringLiteral("SELECT protect FROM r_vesk WHERE nr = ?;"), {number});
    return m_db.rows().value(0).value(0);
}

QList<QJsonObject> StoredInvoices::jobs() const
{
    QList<QJsonObject> out;
    const QDir dir(m_jobs.path());
    // Sorting by name fixes the order that jobPdf() indexes into.
    const QStringList names = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::ReadOnly);
        out << QJsonDocument::fromJson(f.readAll()).object();
    }
    return out;
}

QByteArray StoredInvoices::jobPdf(int index) const
{
    const QList<QJsonObject> all = jobs();
    QFile f(QDir(m_jobs.path()).filePath(all.value(index).value(QStringLiteral("file")).toString()));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

int StoredInvoices::pageCount(const QByteArray &pdf)
{
    std::unique_ptr<Poppler::Document> doc(Poppler::Document::loadFromData(pdf));
    return doc ? doc->numPages() : -1;
}

QString StoredInvoices::title(const QByteArray &pdf)
{
    std::unique_ptr<Poppler::Document> doc(Poppler::Document::loadFromData(pdf));
    return doc ? doc->info(QStringLiteral("Title")) : QString();
}

bool StoredInvoices::isGrey(const QByteArray &pdf)
{
    std::unique_ptr<Poppler::Document> doc(Poppler::Document::loadFromData(pdf));
    if (!doc || doc->numPages() < 1)
        return false;
    std::unique_ptr<Poppler::Page> page(doc->page(0));
    const QImage image = page->renderToImage(20, 20).convertToFormat(QImage::Format_RGB32);
    bool sawDark = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            // A spread of 2 between neighbouring channels passes as rounding, while pure red (255,
            // 0, 0) fails at once.
            if (qAbs(qRed(c) - qGreen(c)) > 2 || qAbs(qGreen(c) - qBlue(c)) > 2)
                return false;
            sawDark = sawDark || qGray(c) < 200;
        }
    }
    return sawDark; // the red box must have arrived, in grey
}
