// Z5::TarmedValidator: the one window of vesk_validator. It owns the Sumex TARMED validator
// component and its sub-objects, the case to validate, the report view and the buttons; it offers
// one call wrapper per component operation, the validation run and the answer on standard output.
#pragma once

#include "hbox.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class QFont;
class QRadioButton;
class QTextBrowser;

namespace Platform {
class ComObject;
}

namespace Z5 {

// The case: patient, physician, treatment and the practice's dignities and sections.
struct BasicData
{
    QString birthDate; // "dd.MM.yyyy"
    int sex = 0;
    int medicalRole = 0;
    int notPassed = 0; // sent by the practice program, not handed to the component
    QString ean1;
    QString ean2;
    int canton = 0;
    int law = 0;
    int treatmentType = 0;
    int settlementType = 0;
    QString ean3;
    QStringList dignities;
    QStringList sections;
    // False when the argument held fewer than the twelve items 0 to 11: nothing is validated.
    bool complete = true;
};

struct ServiceData
{
    QString code;
    QString referenceCode;
    double quantity = 0;
    QString date; // "dd.MM.yyyy"
    int session = 0;
    int side = 0;
    // False when the record held fewer than its seven items: it is reported, not validated.
    bool complete = true;
};

struct ValidationError
{
    QString code;
    QString date;
    int session = 0;
    double quantity = 0;
    QString text;
};

// The command line's parts and the answer, apart from the window.
namespace ValidatorText {
// Items 1 to 11 of the basic-data argument; missing items count as empty (numbers 0) and mark the
// data incomplete.
BasicData parseBasicData(const QString &argument);
// One service per "#"-separated record; missing items count as empty and mark it incomplete.
QList<ServiceData> parseServiceData(const QString &argument);
// Ascending by code (UTF-16 code units); services with equal codes keep their order.
void sortByCode(QList<ServiceData> *services);
// "G", "F", "I" or "E" from a language argument ("D", "de", "Deutsch" give "G"; unknown "G").
QString languageLetter(const QString &argument);
// 1 German, 2 French, 3 Italian, 4 English.
int languageType(const QString &letter);
// The dignity and section lists of [Sumex] in the settings file, read without creating it, each
// code trimmed; no dignity gives the one code "9999".
void readSumexLists(const QString &iniPath, QStringList *dignities, QStringList *sections);
// A field of the answer: "#" and "|" would split the answer, so they become "＃" and "¦".
QString answerField(const QString &text);
// "code#date#session#quantity#text" records joined by "|".
QString answerLine(const QList<ValidationError> &errors);
// The report's HTML table of the errors.
QString reportTable(const QList<ValidationError> &errors);
} // namespace ValidatorText

class TarmedValidator : public P5::VBox
{
    Q_OBJECT
public:
    TarmedValidator(bool workerMode, QWidget *parent = nullptr, const QFont *font = nullptr);
    ~TarmedValidator() override;

    bool isValidatorInstalled() const { return m_installed; }
    QTextBrowser *reportView() const { return m_report; }

    void setProgramFolder(const QString &folder) { m_programFolder = folder; }
    QString programFolder() const { return m_programFolder; }
    QString settingsPath() const { return m_programFolder + QStringLiteral("vesk.ini"); }
    void parseBasicData(const QString &argument);
    void parseServiceData(const QString &argument);
    void setLanguageLetter(const QString &argument);
    QString languageLetter() const { return m_language; }
    void setBasicData(const BasicData &data) { m_basicData = data; }
    void setServices(const QList<ServiceData> &services) { m_services = services; }
    BasicData basicData() const { return m_basicData; }
    QList<ServiceData> services() const { return m_services; }
    // The font size argument: a size above 0 points sets the window's and the report's font.
    void setFontSizeArgument(const QString &argument);

    QList<ValidationError> validate();
    // Validates, writes the answer to standard output and either quits soon (no error) or shows
    // the report.
    void validateAndAnswer();

    // Call wrappers: one per component operation; null objects fall back to the window's own.
    bool databaseOpen(int languageType);
    void databaseSetDate(const QDate &date);
    bool databaseClose();
    bool inputInitialize(Platform::ComObject *input = nullptr);
    bool inputSetPatient(const QString &birthDate, int sex, Platform::ComObject *input = nullptr);
    bool inputSetPhysician(int medicalRole, int billingRole, const QString &ean1,
                           const QString &ean2, Platform::ComObject *input = nullptr);
    bool inputSetTreatment(int canton, int law, int treatmentType, int settlementType,
                           const QString &ean, Platform::ComObject *input = nullptr);
    bool inputAddDignity(const QString &ean, const QString &code,
                         Platform::ComObject *input = nullptr);
    bool inputAddSection(const QString &ean, const QString &code,
                         Platform::ComObject *input = nullptr);
    bool validateInitialize(Platform::ComObject *validate = nullptr);
    bool validateAddService(const QString &code, const QString &referenceCode, double quantity,
                            int session, const QString &date, int side, int &status,
                            Platform::ComObject *input = nullptr,
                            Platform::ComObject *validate = nullptr);
    bool validateCalculateSum(double &sumMt, double &sumTt, double &total, int &count,
                              Platform::ComObject *validate = nullptr);
    bool catalogGetFirstSection(const QString &filter, int yesNo, QString &code, QString &name,
                                int &eanRequired, Platform::ComObject *catalog = nullptr);
    bool catalogGetNextSection(QString &code, QString &name, int &eanRequired,
                               Platform::ComObject *catalog = nullptr);
    bool catalogGetFirstQualitativeDignity(const QString &filter, QString &code, QString &name,
                                           int &flag1, int &flag2,
                                           Platform::ComObject *catalog = nullptr);
    bool catalogGetNextQualitativeDignity(QString &code, QString &name, int &flag1, int &flag2,
                                          Platform::ComObject *catalog = nullptr);
    bool searchSearchCode(const QString &code, int yesNo, Platform::ComObject *search = nullptr);
    bool searchSearchName255(const QString &name, int yesNo, Platform::ComObject *search = nullptr);
    bool searchMoveNext(Platform::ComObject *search = nullptr);
    int searchGetRecordCount(Platform::ComObject *search = nullptr);
    bool searchGetFirstQualitativeDignity(QString &code, QString &name, bool &flag,
                                          Platform::ComObject *search = nullptr);
    bool searchGetNextQualitativeDignity(QString &code, QString &name, bool &flag,
                                         Platform::ComObject *search = nullptr);
    bool databaseGetAbortInfo(QString &text);
    bool inputGetAbortInfo(QString &text, Platform::ComObject *input = nullptr);
    bool validateGetAbortInfo(QString &text, Platform::ComObject *validate = nullptr);
    bool catalogGetAbortInfo(QString &text, Platform::ComObject *catalog = nullptr);
    bool searchGetAbortInfo(QString &text, Platform::ComObject *search = nullptr);
    QString databaseGetAbortInfoText();
    QString inputGetAbortInfoText(Platform::ComObject *input = nullptr);
    QString validateGetAbortInfoText(Platform::ComObject *validate = nullptr);
    QString catalogGetAbortInfoText(Platform::ComObject *catalog = nullptr);
    QString searchGetAbortInfoText(Platform::ComObject *search = nullptr);

    // The dialogs of setDignities() and setSections() while they run (tests drive them).
    static QWidget *openChoiceDialog();

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void start();
    void cancel();
    void showTarmedAPI();
    void showAllSections();
    void showAllServices();
    void showAllDignities();
    void showAllMechanicCodes();
    void showAllServiceBlocks();
    void showAllServiceGroups();
    void doStuff();
    void doMoreStuff();
    void setDignities();
    void setSections();

private:
    // Calls one operation, traced by the component layer, and gives its result as a boolean.
    bool callOn(Platform::ComObject *object, const char *signature, QVariantList &args);
    bool getAbortInfo(Platform::ComObject *object, const char *wrapper, QString &text);
    QDateTime dateOf(const QString &text) const;
    // The catalogue listing window: title heading + count + " Stück)".
    void showListing(const QStringList &lines, int count, const QString &heading, int width,
                     int height);
    // Walks a first/next pair called by signature text; one line per entry "first  second".
    QStringList walkPair(const char *first, const char *next);
    // The choice dialog over catalogue rows; the chosen codes, or false when not accepted.
    bool chooseCodes(const QString &title, const QList<QStringList> &rows, const QList<int> &widths,
                     const QSize &size, QStringList *codes);
    void storeChoice(const QString &key, const QStringList &codes);
    // The end after "Keine Fehler!": at once, or after the dignity or section dialog.
    void quitUnlessChoosing();

    Platform::ComObject *m_validator = nullptr;
    Platform::ComObject *m_input = nullptr;
    Platform::ComObject *m_validate = nullptr;
    Platform::ComObject *m_catalog = nullptr;
    Platform::ComObject *m_search = nullptr;
    QString m_programFolder;
    QTextBrowser *m_report = nullptr;
    QString m_language = QStringLiteral("G");
    bool m_installed = false;
    bool m_cancelRequest = false;
    bool m_choosing = false; // a dignity or section dialog runs
    bool m_quitAfterChoice = false;
    bool m_workerMode = false;
    QRadioButton *m_languageButtons[4] = {nullptr, nullptr, nullptr, nullptr};
    QString m_dateFormat = QStringLiteral("dd.MM.yyyy");
    BasicData m_basicData;
    QList<ServiceData> m_services;
};

} // namespace Z5
