#include "invoicefilesaver.h"

#include "storeddocuments.h"

#include <QDir>
#include <QSaveFile>

#include <algorithm>

InvoiceFileSaver::Result InvoiceFileSaver::save(PSQLiteDatabase *db, QList<qint64> numbers,
                                                const QList<int> &kinds, const QString &folder,
                                                const Progress &progress)
{
    Result result;
    std::sort(numbers.begin(), numbers.end());
    const QDir dir(folder);
    for (int i = 0; i < numbers.size(); ++i) {
        const QString number = QString::number(numbers.at(i));
        for (int kind : kinds) {
            const StoredDocuments::Document doc = StoredDocuments::load(db, number, kind);
            if (!doc.valid)
                continue;
            const QString label = StoredDocuments::jobTitle(number, kind, doc.pages)
                                  + QStringLiteral(": wird gespeichert ...");
            if (progress && !progress(i + 1, label)) {
                result.stopped = true;
                return result;
            }
            const QString name = StoredDocuments::fileName(number, kind, doc.pages);
            QSaveFile file(dir.filePath(name));
            if (file.open(QIODevice::WriteOnly) && file.write(doc.pdf) == doc.pdf.size()
                && file.commit())
                result.written << name;
            else
                result.failed << name;
        }
    }
    return result;
}
