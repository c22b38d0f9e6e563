// A program folder with a practice database, the request schema and stored invoices made by the
// invoice writer, for the XML 4.0 batch.
#pragma once

#include "invoicefixture.h"
#include "invoicerequestfill.h"
#include "xmlbatchui.h"

#include <QStringList>
#include <QTextStream>

#include <functional>

// Answers the batch's questions from a list (first button when the list is empty) and keeps
// what it was asked and shown.
class RecordingUi : public XmlBatchUi
{
public:
    QList<int> answers;
    QStringList asked, informed, errors, finishedTexts;
    int ask(const QString &caption, const QString &text, const QStringList &buttons) override;
    void inform(const QString &caption, const QString &text) override;
    void showWriteError(const QString &caption, const QString &html) override;
    void finished(const QString &text) override;
};

class XmlBatchFixture : public InvoiceFixture
{
public:
    XmlBatchFixture();

    enum class Kind { TgKvg, TpUvg };
    // Writes invoice `number` with the writer (the main road's services unless given) and copies
    // its positions into r_rechpos_1_vesk. False with the writer's error in *error.
    // adjust (when given) changes the request before it is written.
    bool makeInvoice(int number, Kind kind, QString *error,
                     QList<ServicePosition> positions = QList<ServicePosition>(),
                     const std::function<void(InvoiceWriteRequest &)> &adjust = {});
    // The benchmarks' invoices: numbers 1 to kBenchInvoices, tiers garant, each of
    // kBenchPositions ten-franc positions; their numbers, or an empty list when the fixture or the
    // writer failed (the writer's error written to out).
    static constexpr int kBenchInvoices = 100;
    static constexpr int kBenchPositions = 20;
    QList<int> makeBenchInvoices(QTextStream &out);
    // Sets a column of the stored patient copy of an invoice.
    void setPatient(int number, const QString &column, const QString &value);

    static XmlFillContext context();
    // The nine options of the dialog: canton, trust centre, NIF, ESR, role, sender EAN,
    // intermediary EAN, modification, destination.
    static QStringList settings(const QString &role = QStringLiteral("production"),
                                const QString &destination = QStringLiteral("MediData"));
    // "" when xmllint accepts the file under the schema, else its complaint.
    static QString lint(const QString &xmlFile, const QString &schemaFile = QString());
};
