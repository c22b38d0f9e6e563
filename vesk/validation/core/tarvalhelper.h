// Client of the validator program vesk_validator: the command-line texts it is started with, the
// start of the child process and the parsing of the answer it prints on standard output.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;
class ServicePosition;

// The case data of one validation, in the order of the BasicData text.
struct TarValBasicData
{
    QString birthDate; // "dd.MM.yyyy"
    int sex = 0;
    int medicalRole = 0;
    int billingRole = 0;
    QString providerEan;
    QString responsibleEan;
    int canton = 26;
    int law = 0;
    int treatmentType = 0;
    int settlement = 0;
    QString sectionEan;
    QStringList dignities;
    QStringList sections;
};

// One TARMED position handed to the validator.
struct TarValService
{
    QString code;
    QString referenceCode;
    double quantity = 0;
    QString date; // "dd.MM.yyyy"
    int session = 0;
    int side = 0; // 0 none, 1 left, 2 right
};

// One error of the validator's answer.
struct TarValError
{
    QString code;
    QString date;
    int session = 0;
    double quantity = 0;
    QString text;
};

namespace TarVal {

// The program below the program folder, as this platform names it.
QString programPath(const QString &programFolder);

// The protocol neither escapes nor quotes its fields, so a "|" or "#" inside a field would split
// it. Every field is written through this: "|" becomes "¦" and "#" becomes "＃".
QString field(const QString &text);
// A quantity in the shortest form with at most 6 significant digits ("1", "0.5", "1.5").
QString quantityText(double quantity);

QString basicDataText(const TarValBasicData &data);
QString serviceRecord(const TarValService &service);
// "Keine Fehler!" gives an empty list; otherwise one error per "|"-separated record.
QList<TarValError> parseAnswer(const QString &answer);

// Mappings from the practice's data to the validator's numbers and texts.
// Canton number 1 ("AG") ... 25 ("ZG"); "ZH", anything else or empty 26.
int cantonNumber(const QString &canton);
// 0 KVG, 1 UVG, 2 MVG, 3 IVG; VVG, "Andere" and anything else 0 (compared lower-cased).
int lawNumber(const QString &law);
// The first letter of "deutsch", "français", "italiano" upper-cased; "D" or empty gives "G".
QString languageLetter(const QString &languageChoice);
// 2 for "r…"/"R…", 1 for "l…"/"L…", else 0.
int sideNumber(const QString &side);
// A quantity text as a number: "1.5" stays 1.5 (a comma counts as decimal point); not a number 0.
double quantityNumber(const QString &quantity);
// One service of a recorded TARMED position.
TarValService serviceFromPosition(const ServicePosition &position);

} // namespace TarVal

namespace Z5 {

// Builds the two argument texts, starts the validator program (one at a time in the whole
// practice program) and reads its answer. Never waits for the program.
class TarValHelper : public QObject
{
    Q_OBJECT
public:
    explicit TarValHelper(const QString &programFolder);
    ~TarValHelper() override;

    void setLanguage(const QString &letter);
    void setBasicData(const TarValBasicData &data);
    void addService(const TarValService &service);

    QString language() const { return m_language; }
    QString basicDataText() const { return m_basicData; }
    QString serviceDataText() const { return m_serviceData; }

    // Ends a validator that still runs (whichever client started it) and starts a new one.
    void start();

    QList<TarValError> getErrorList() const { return m_errors; }
    // True once an answer arrived ("Keine Fehler!" or errors).
    bool hasAnswer() const { return m_answered; }

    // The validator process that runs at the moment in this program, or none.
    static QProcess *runningProcess();

public slots:
    void receiveAnswer();
    void receiveEnd();

signals:
    void answerReceived();
    void ended();

private:
    QString m_programFolder;
    QString m_language = QStringLiteral("D");
    QString m_basicData;
    QString m_serviceData;
    QByteArray m_output;
    QList<TarValError> m_errors;
    bool m_answered = false;
};

} // namespace Z5
