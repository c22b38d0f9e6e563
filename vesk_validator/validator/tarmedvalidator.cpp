/*
 * Feeds one medical case and its services to a COM component and turns refusals into a list of
 * errors, which worker mode writes to standard output and shows in a window. The parse and set
 * methods come first and fill m_basicData, m_services and m_language. validate() then opens the
 * database, describes the case on m_input, initialises m_validate and hands it the services one by
 * one. Beneath it lie thin wrappers that pass their arguments as a QVariantList through callOn()
 * and read results back out of that list. Without worker mode the window offers buttons that call
 * the component by hand.
 */
#include "tarmedvalidator.h"

#include "button.h"
#include "comobject.h"
#include "message.h"
#include "sumextarmed.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDebug>
#include <QFile>
#include <QFontMetrics>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Z5 {

namespace {

// The variant holds the pointer under its base type QObject*, so the receiver can read it without
// knowing ComObject as a variant type.
QVariant validatorDispatch(Platform::ComObject *object)
{
    return QVariant::fromValue<QObject *>(object);
}

// The answer goes out once, as UTF-8 bytes without a line end.
void writeValidatorAnswer(const QString &answer)
{
    const QByteArray bytes = answer.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    // The program goes on running its window after the answer, so unflushed bytes would sit in the
    // buffer while the caller waits for them.
    std::fflush(stdout);
}

} // namespace

// Builds one of three windows: a notice alone if the component is missing, the report with its
// buttons in worker mode, or the test buttons. The font given here only sets the height of the
// button row.
TarmedValidator::TarmedValidator(bool workerMode, QWidget *parent, const QFont *font)
    : P5::VBox(parent)
{
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    // The window deletes itself when closed, so it must be created with new, and whoever keeps a
    // pointer beyond the event loop needs a guarded one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Sumex Tarmed Validator"));
    const QFontMetrics metrics(font ? *font : this->font());
    m_workerMode = workerMode;

    m_validator = new Platform::ComObject;
    m_installed = m_validator->setControl(Platform::SumexTarmed::classId());

    // An installed component in test mode gets no report, so code that runs in both modes has to
    // check m_report first.
    if (workerMode || !m_installed)
        m_report = new QTextBrowser(this);
    if (!m_installed) {
        m_report->append(QStringLiteral(
            "Das Sumex1-COM-Modul für den Tarmed Validator ist nicht installiert!<br>"
            "Dieses Modul muss von der Webseite:<br>"
            "https://www.sumex1.net/de/validators/tarmed/<br>"
            "heruntergeladen und installiert werden."));
        return;
    }
    // These four objects are the defaults of the wrappers below. They belong to m_validator and
    // must not be deleted separately.
    m_input = m_validator->querySubObject(QStringLiteral("CreateTarmedInput"));
    m_validate = m_validator->querySubObject(QStringLiteral("CreateValidate"));
    m_catalog = m_validator->querySubObject(QStringLiteral("CreateCatalog"));
    m_search = m_validator->querySubObject(QStringLiteral("CreateSearch"));

    if (workerMode) {
        auto *row = new P5::HBox(this);
        row->setFixedHeight(metrics.height() + 8);
        auto *dignities = new P5::Button(QStringLiteral("Dignitäten setzen"), row);
        connect(dignities, &QPushButton::clicked, this, &TarmedValidator::setDignities);
        auto *sections = new P5::Button(QStringLiteral("Sparten setzen"), row);
        connect(sections, &QPushButton::clicked, this, &TarmedValidator::setSections);
        auto *close = new P5::Button(QStringLiteral("Schliessen"), this);
        connect(close, &QPushButton::clicked, qApp, &QCoreApplication::quit);
        return;
    }
    auto *group = new QButtonGroup(this);
    const QStringList languages{QStringLiteral("Deutsch"), QStringLiteral("Französisch"),
                                QStringLiteral("Italienisch"), QStringLiteral("Englisch")};
    for (int i = 0; i < 4; ++i) {
        m_languageButtons[i] = new QRadioButton(languages.at(i), this);
        // The button ids 1 to 4 match the language numbers that start() derives from the button's
        // position.
        group->addButton(m_languageButtons[i], i + 1);
    }
    m_languageButtons[0]->setChecked(true);
    // Each caption is paired with its slot, so a new test button needs only one more entry here.
    const QList<QPair<QString, void (TarmedValidator::*)()>> buttons = {
        {QStringLiteral("Start"), &TarmedValidator::start},
        {QStringLiteral("Abbrechen"), &TarmedValidator::cancel},
        {QStringLiteral("Tarmed API"), &TarmedValidator::showTarmedAPI},
        {QStringLiteral("Alle Sparten zeigen"), &TarmedValidator::showAllSections},
        {QStringLiteral("Alle Tarmed Positionen"), &TarmedValidator::showAllServices},
        {QStringLiteral("Alle Dignitäten zeigen"), &TarmedValidator::showAllDignities},
        {QStringLiteral("Alle Mechanic-Codes anzeigen"), &TarmedValidator::showAllMechanicCodes},
        {QStringLiteral("Alle Leistungsblöcke anzeigen"), &TarmedValidator::showAllServiceBlocks},
        {QStringLiteral("Alle Leistungsgruppen anzeigen"), &TarmedValidator::showAllServiceGroups},
        {QStringLiteral("Mach was!"), &TarmedValidator::doStuff},
        {QStringLiteral("Mach mehr!"), &TarmedValidator::doMoreStuff},
    };
    for (const auto &b : buttons) {
        auto *button = new QPushButton(b.first, this);
        connect(button, &QPushButton::clicked, this, b.second);
    }
}

TarmedValidator::~TarmedValidator()
{
    // The database is closed while the component still exists; after the delete there would be
    // nothing left to call.
    if (m_installed)
        databaseClose();
    delete m_validator; // its sub-objects with it
}

void TarmedValidator::closeEvent(QCloseEvent *event)
{
    // The message box is a window of its own and could keep the application alive after this one
    // has closed, so the end is requested explicitly. The event loop ends later; the base class
    // still handles the event.
    QCoreApplication::quit();
    P5::VBox::closeEvent(event);
}

void TarmedValidator::parseBasicData(const QString &argument)
{
    m_basicData = ValidatorText::parseBasicData(argument);
    // The lists are read after the assignment above, which replaces the whole record and would
    // otherwise wipe them out.
    ValidatorText::readSumexLists(settingsPath(), &m_basicData.dignities, &m_basicData.sections);
}

void TarmedValidator::parseServiceData(const QString &argument)
{
    // Services are appended, so a second call adds to the list instead of replacing it.
    m_services += ValidatorText::parseServiceData(argument);
}

void TarmedValidator::setLanguageLetter(const QString &argument)
{
    m_language = ValidatorText::languageLetter(argument);
}

void TarmedValidator::setFontSizeArgument(const QString &argument)
{
    // "12.5" gives 12.5, while a text that is no number gives 0 and leaves the font unchanged,
    // like a negative size.
    const double size = argument.trimmed().toDouble();
    // "nan" and "inf" read as numbers, but give no size; NaN passed "<= 0" and made the font's.
    if (!(size > 0) || !std::isfinite(size))
        return;
    QFont f = font();
    f.setPointSizeF(size);
    setFont(f);
    if (m_report)
        m_report->setFont(f);
}

// ---- the validation run ---------------------------------------------------------------------

QList<ValidationError> TarmedValidator::validate()
{
    // An empty list means that every service passed. A refusal of the case as a whole returns at
    // once with a single error without a code; a refused service adds its own error and the run
    // goes on.
    QList<ValidationError> errors;
    if (!m_basicData.complete) {
        // Patient, physician and treatment would reach the component as zeros and empty texts,
        // and its verdict would pass for one on the real case.
        ValidationError e;
        e.text = QStringLiteral("Die Falldaten sind unvollständig übergeben worden; die "
                                "Leistungen wurden nicht geprüft.");
        errors << e;
        return errors;
    }
    // The default is stored, so later runs on this object use it too.
    if (m_language.isEmpty())
        m_language = QStringLiteral("G");
    if (!databaseOpen(ValidatorText::languageType(m_language))) {
        // Without the opened database every verdict would be wrong: one error without a code.
        ValidationError e;
        e.text = databaseGetAbortInfoText().trimmed();
        // The component may fail without giving a reason; an error with an empty text would tell
        // the user nothing.
        if (e.text.isEmpty())
            e.text = QStringLiteral("Der Sumex Validator konnte nicht geöffnet werden.");
        errors << e;
        return errors;
    }
    const BasicData &d = m_basicData;
    // The case the component refuses (a birth date it cannot take, a physician, a treatment, a
    // dignity or section it does not know) is not the case of the services: its verdict on them
    // would be no verdict at all. One error without a code, as for a database that does not open.
    auto refused = [this, &errors](const QString &what, const QString &abortText) {
        ValidationError e;
        const QString reason = abortText.trimmed();
        // Both values go into one arg() call, which fills the places in a single pass: a percent
        // sign with a digit inside a code or a reason is not taken for a place. The reason "x"
        // appears as " (x)", an empty one leaves no brackets.
        e.text = QStringLiteral("Der Sumex Validator hat %1 abgewiesen%2; die Leistungen wurden "
                                "nicht geprüft.")
                     .arg(what, reason.isEmpty() ? QString()
                                                 : QStringLiteral(" (") + reason + QLatin1Char(')'));
        errors << e;
        return errors;
    };
    // Each step on the input object is checked before the next, and the reason is fetched straight
    // after the failed call, so the message names the step that was refused.
    if (!inputInitialize())
        return refused(QStringLiteral("die Falldaten"), inputGetAbortInfoText());
    if (!inputSetPatient(d.birthDate, d.sex))
        return refused(QStringLiteral("die Angaben zum Patienten mit dem Geburtsdatum „%1“")
                           .arg(d.birthDate),
                       inputGetAbortInfoText());
    if (!inputSetPhysician(d.medicalRole, 0, d.ean1, d.ean2))
        return refused(QStringLiteral("die Angaben zum Leistungserbringer"),
                       inputGetAbortInfoText());
    if (!inputSetTreatment(d.canton, d.law, d.treatmentType, d.settlementType, d.ean3))
        return refused(QStringLiteral("die Angaben zur Behandlung"), inputGetAbortInfoText());
    // Dignities and sections are attached to ean2, the same number that SetPhysician has just
    // received as its last argument.
    for (const QString &code : d.dignities) {
        if (!inputAddDignity(d.ean2, code))
            return refused(QStringLiteral("die Dignität „%1“").arg(code), inputGetAbortInfoText());
    }
    for (const QString &code : d.sections) {
        if (!inputAddSection(d.ean2, code))
            return refused(QStringLiteral("die Sparte „%1“").arg(code), inputGetAbortInfoText());
    }
    // This sorts the member itself, so the services reach the component, and their errors reach
    // the report, in code order and not in the order they were passed.
    ValidatorText::sortByCode(&m_services);
    // The check starts only when the case is fully described, because every AddService call refers
    // to m_input.
    if (!validateInitialize())
        return refused(QStringLiteral("die Prüfung"), validateGetAbortInfoText());
    // One variable serves the whole loop: the value a call leaves in it goes into the next call.
    int status = 0;
    for (const ServiceData &s : m_services) {
        if (!s.complete) {
            // A cut record would be checked with quantity 0 and no date, and might pass.
            ValidationError e;
            e.code = s.code;
            e.date = s.date;
            e.session = s.session;
            e.quantity = s.quantity;
            e.text = QStringLiteral("Die Angaben zu dieser Leistung sind unvollständig übergeben "
                                    "worden; sie wurde nicht geprüft.");
            errors << e;
            continue;
        }
        // True means the service was accepted and leaves no entry in the list.
        if (validateAddService(s.code, s.referenceCode, s.quantity, s.session, s.date, s.side,
                               status))
            continue;
        ValidationError e;
        e.code = s.code;
        e.date = s.date;
        e.session = s.session;
        e.quantity = s.quantity;
        // The reason is read before the next service goes to the same object.
        e.text = validateGetAbortInfoText().trimmed();
        errors << e;
    }
    return errors;
}

// Needs worker mode with the component installed, since the report it fills exists only there.
// Without errors the program ends by itself after a short notice; with errors the window stays
// open for the user.
void TarmedValidator::validateAndAnswer()
{
    const QList<ValidationError> errors = validate();
    if (errors.isEmpty()) {
        // The answer goes out before the notice appears, so the caller need not wait for the
        // notice to close.
        writeValidatorAnswer(QStringLiteral("Keine Fehler!"));
        auto *box
            = new P5::Message; // a window of its own: it stays visible beside the minimised one
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->parseTags(QStringLiteral("<info>Keine Fehler gefunden"));
        box->setWindowTitle(QStringLiteral("Sumex Validator"));
        connect(box, &P5::Message::closed, this, &TarmedValidator::quitUnlessChoosing);
        connect(box, &P5::Message::clickedOkay, this, &TarmedValidator::quitUnlessChoosing);
        box->show(2800);
        showMinimized();
        QCoreApplication::processEvents();
        // The timer ends the program even if the box sends neither signal. Because it is bound to
        // this window, it lapses if the window is deleted within the 3 seconds.
        QTimer::singleShot(3000, this, &TarmedValidator::quitUnlessChoosing);
        return;
    }
    // setHtml() replaces an earlier report, and the anchor placed first lets the view return to
    // the beginning after the table has been appended.
    m_report->setHtml(
        QStringLiteral("<a name='Top'><font size=1>&nbsp;</font></a><br>Die Dignitäten und Sparten "
                       "müssen gesetzt werden, damit der Sumex Validator korrekt arbeitet. Klicke "
                       "dazu auf die unteren Schaltflächen: in den so aufgerufenen Listen können "
                       "mehrere Dignitäten ausgewählt werden mit Mausklicks bei gedrückter "
                       "Ctrl-Taste.<b><br>"));
    m_report->append(ValidatorText::reportTable(errors));
    m_report->scrollToAnchor(QStringLiteral("Top"));
    QCoreApplication::processEvents();
    // Here the answer comes last, once the report has been filled and pending events handled.
    writeValidatorAnswer(ValidatorText::answerLine(errors));
}

void TarmedValidator::quitUnlessChoosing()
{
    // Quitting would end the dignity or section dialog as if cancelled and lose the choice the
    // user is making: the program ends when the dialog has closed.
    if (m_choosing) {
        // The wish to quit is kept in this flag, since neither the timer nor the box will ask
        // again.
        m_quitAfterChoice = true;
        return;
    }
    QCoreApplication::quit();
}

// ---- test mode: open and cancel -------------------------------------------------------------

void TarmedValidator::start()
{
    // Start can be pressed repeatedly: it drops an earlier cancel request and closes the database
    // before opening it in the language now chosen.
    m_cancelRequest = false;
    databaseClose();
    // The number is the button's position plus one, so the third button gives 3; with no button
    // checked it stays 1.
    int language = 1;
    for (int i = 0; i < 4; ++i) {
        if (m_languageButtons[i] && m_languageButtons[i]->isChecked())
            language = i + 1;
    }
    if (!databaseOpen(language)) {
        qDebug() << "Validator kann nicht geöffnet werden.";
        return;
    }
    qDebug() << "DBVersion:" << m_validator->property("DBVersion");
    qDebug() << "DBVersionText:" << m_validator->property("DBVersionText");
    qDebug() << "DBVersionDate:"
             << m_validator->property("DBVersionDate").toDateTime().toString(m_dateFormat);
    databaseSetDate(QDate(2017, 1, 1));
    qDebug() << "ModulVersion:" << m_validator->property("ModulVersion");
    qDebug() << "ModulVersionText:" << m_validator->property("ModulVersionText");
}

void TarmedValidator::cancel()
{
    // Nothing of this program runs long enough to be interrupted; the request is only kept.
    m_cancelRequest = true;
}

// ---- call wrappers --------------------------------------------------------------------------

bool TarmedValidator::callOn(Platform::ComObject *object, const char *signature, QVariantList &args)
{
    // A missing object counts as a failed call. The wrappers rely on this and do not check their
    // pointers themselves.
    if (!object)
        return false;
    // The list is passed by reference because results come back in it: for each "&" in the
    // signature the wrapper reads the same position afterwards. A return value that does not
    // convert to true counts as failure.
    return object->dynamicCall(QLatin1String(signature), args).toBool();
}

QDateTime TarmedValidator::dateOf(const QString &text) const
{
    // A text that does not fit m_dateFormat gives an invalid QDateTime, which is passed on as it
    // is; a readable one becomes midnight of that day.
    const QDate d = QDate::fromString(text, m_dateFormat);
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

bool TarmedValidator::databaseOpen(int languageType)
{
    QVariantList args{languageType};
    // Only the result of Open is returned. SetLanguage follows even after a failed Open, and its
    // own result is dropped.
    const bool opened = callOn(m_validator, "Open(LanguageType)", args);
    QVariantList language{languageType};
    callOn(m_validator, "SetLanguage(LanguageType)", language);
    return opened;
}

void TarmedValidator::databaseSetDate(const QDate &date)
{
    QVariantList args{QDateTime(date, QTime(0, 0))};
    callOn(m_validator, "SetDate(QDateTime)", args);
}

bool TarmedValidator::databaseClose()
{
    QVariantList args;
    return callOn(m_validator, "Close()", args);
}

bool TarmedValidator::inputInitialize(Platform::ComObject *input)
{
    QVariantList args;
    // A null argument selects the member object. The input, validate, catalog and search wrappers
    // all keep to this rule, so another object can be used for a single call.
    return callOn(input ? input : m_input, "Initialize()", args);
}

bool TarmedValidator::inputSetPatient(const QString &birthDate, int sex, Platform::ComObject *input)
{
    // The signature names the component's enumeration types, but the list carries plain ints, so
    // the caller must pass the component's numbers.
    QVariantList args{dateOf(birthDate), sex};
    return callOn(input ? input : m_input, "SetPatient(QDateTime, SexType)", args);
}

bool TarmedValidator::inputSetPhysician(int medicalRole, int billingRole, const QString &ean1,
                                        const QString &ean2, Platform::ComObject *input)
{
    QVariantList args{medicalRole, billingRole, ean1, ean2};
    return callOn(input ? input : m_input,
                  "SetPhysician(MedicalRoleType, BillingRoleType, QString, QString)", args);
}

bool TarmedValidator::inputSetTreatment(int canton, int law, int treatmentType, int settlementType,
                                        const QString &ean, Platform::ComObject *input)
{
    // Four ints stand in a row here, so a swapped pair would still compile; only the order in the
    // signature tells them apart.
    QVariantList args{canton, law, treatmentType, settlementType, ean};
    return callOn(input ? input : m_input,
                  "SetTreatment(CantonType, LawType, TreatmentType, SettlementType, QString)",
                  args);
}

bool TarmedValidator::inputAddDignity(const QString &ean, const QString &code,
                                      Platform::ComObject *input)
{
    QVariantList args{ean, code};
    return callOn(input ? input : m_input, "AddDignity(QString, QString)", args);
}

bool TarmedValidator::inputAddSection(const QString &ean, const QString &code,
                                      Platform::ComObject *input)
{
    QVariantList args{ean, code};
    return callOn(input ? input : m_input, "AddSection(QString, QString)", args);
}

bool TarmedValidator::validateInitialize(Platform::ComObject *validate)
{
    QVariantList args;
    return callOn(validate ? validate : m_validate, "Initialize()", args);
}

bool TarmedValidator::validateAddService(const QString &code, const QString &referenceCode,
                                         double quantity, int session, const QString &date,
                                         int side, int &status, Platform::ComObject *input,
                                         Platform::ComObject *validate)
{
    // The object is settled once, so that the failure text below comes from the one that was
    // called.
    Platform::ComObject *object = validate ? validate : m_validate;
    // The ten values follow the signature one by one. The input object comes first and ties the
    // service to the case, the two zeros are fixed, and status is last, at index 9.
    QVariantList args{validatorDispatch(input ? input : m_input),
                      code,
                      referenceCode,
                      quantity,
                      session,
                      dateOf(date),
                      side,
                      0,
                      0,
                      status};
    const bool ok = callOn(
        object,
        "AddService(IDispatch*, QString, QString, double, int, QDateTime, SideType, YesNoType, "
        "int, int&)",
        args);
    // The status is taken over on failure too, so the caller and the log line see it in both
    // cases.
    status = args.value(9).toInt();
    if (!ok) {
        qDebug() << "Fehler in TarmedValidator::validateAddService():"
                 << validateGetAbortInfoText(object);
        qDebug() << "Status:" << status;
    }
    return ok;
}

bool TarmedValidator::validateCalculateSum(double &sumMt, double &sumTt, double &total, int &count,
                                           Platform::ComObject *validate)
{
    // The starting values give each place its type and are what the caller gets if no object could
    // be called: three sums of 0, a count of 0, and false.
    QVariantList args{0.0, 0.0, 0.0, 0};
    const bool ok = callOn(validate ? validate : m_validate,
                           "CalculateSum(double&, double&, double&, int&)", args);
    sumMt = args.value(0).toDouble();
    sumTt = args.value(1).toDouble();
    total = args.value(2).toDouble();
    count = args.value(3).toInt();
    return ok;
}

bool TarmedValidator::catalogGetFirstSection(const QString &filter, int yesNo, QString &code,
                                             QString &name, int &eanRequired,
                                             Platform::ComObject *catalog)
{
    QVariantList args{filter, yesNo, QString(), QString(), 0};
    const bool ok
        = callOn(catalog ? catalog : m_catalog,
                 "GetFirstSection(QString, YesNoType, QString&, QString&, YesNoType&)", args);
    // Two inputs precede the results, so these begin at index 2; in GetNextSection, which has no
    // inputs, they begin at 0.
    code = args.value(2).toString();
    name = args.value(3).toString();
    eanRequired = args.value(4).toInt();
    return ok;
}

bool TarmedValidator::catalogGetNextSection(QString &code, QString &name, int &eanRequired,
                                            Platform::ComObject *catalog)
{
    // No filter is passed here, so the call depends on an earlier GetFirstSection on the same
    // object.
    QVariantList args{QString(), QString(), 0};
    const bool ok = callOn(catalog ? catalog : m_catalog,
                           "GetNextSection(QString&, QString&, YesNoType&)", args);
    code = args.value(0).toString();
    name = args.value(1).toString();
    eanRequired = args.value(2).toInt();
    return ok;
}

bool TarmedValidator::catalogGetFirstQualitativeDignity(const QString &filter, QString &code,
                                                        QString &name, int &flag1, int &flag2,
                                                        Platform::ComObject *catalog)
{
    QVariantList args{filter, QString(), QString(), 0, 0};
    const bool ok = callOn(
        catalog ? catalog : m_catalog,
        "GetFirstQualitativeDignity(QString, QString&, QString&, YesNoType&, YesNoType&)", args);
    // With the filter as the only input the results lie at 1 to 4; the matching Next call has them
    // at 0 to 3.
    code = args.value(1).toString();
    name = args.value(2).toString();
    flag1 = args.value(3).toInt();
    flag2 = args.value(4).toInt();
    return ok;
}

bool TarmedValidator::catalogGetNextQualitativeDignity(QString &code, QString &name, int &flag1,
                                                       int &flag2, Platform::ComObject *catalog)
{
    QVariantList args{QString(), QString(), 0, 0};
    const bool ok
        = callOn(catalog ? catalog : m_catalog,
                 "GetNextQualitativeDignity(QString&, QString&, YesNoType&, YesNoType&)", args);
    code = args.value(0).toString();
    name = args.value(1).toString();
    flag1 = args.value(2).toInt();
    flag2 = args.value(3).toInt();
    return ok;
}

bool TarmedValidator::searchSearchCode(const QString &code, int yesNo, Platform::ComObject *search)
{
    // Only success is returned; the hits stay in the search object and are read with the methods
    // below, on the same object.
    QVariantList args{code, yesNo};
    return callOn(search ? search : m_search, "SearchCode(QString, YesNoType)", args);
}

bool TarmedValidator::searchSearchName255(const QString &name, int yesNo,
                                          Platform::ComObject *search)
{
    QVariantList args{name, yesNo};
    return callOn(search ? search : m_search, "SearchName255(QString, YesNoType)", args);
}

bool TarmedValidator::searchMoveNext(Platform::ComObject *search)
{
    QVariantList args;
    return callOn(search ? search : m_search, "MoveNext()", args);
}

int TarmedValidator::searchGetRecordCount(Platform::ComObject *search)
{
    // The start value -1 survives if there is no object to call, which keeps that case apart from
    // a search with 0 hits.
    QVariantList args{-1};
    callOn(search ? search : m_search, "GetRecordCount(int&)", args);
    return args.value(0).toInt();
}

bool TarmedValidator::searchGetFirstQualitativeDignity(QString &code, QString &name, bool &flag,
                                                       Platform::ComObject *search)
{
    // The flag starts as an int and is read back with toBool(), so a nonzero number counts as
    // true. The catalogue's method of this name takes a filter and gives two int flags instead.
    QVariantList args{QString(), QString(), 0};
    const bool ok = callOn(search ? search : m_search,
                           "GetFirstQualitativeDignity(QString&, QString&, bool&)", args);
    code = args.value(0).toString();
    name = args.value(1).toString();
    flag = args.value(2).toBool();
    return ok;
}

bool TarmedValidator::searchGetNextQualitativeDignity(QString &code, QString &name, bool &flag,
                                                      Platform::ComObject *search)
{
    QVariantList args{QString(), QString(), 0};
    const bool ok = callOn(search ? search : m_search,
                           "GetNextQualitativeDignity(QString&, QString&, bool&)", args);
    code = args.value(0).toString();
    name = args.value(1).toString();
    flag = args.value(2).toBool();
    return ok;
}

// Shared by the five wrappers below; the wrapper's name serves only the log line. The text is set
// even when the component reports no error, so the return value, not the text, says whether there
// was one.
bool TarmedValidator::getAbortInfo(Platform::ComObject *object, const char *wrapper, QString &text)
{
    QVariantList args{QString()};
    const bool found = callOn(object, "GetAbortInfo(QString&)", args);
    text = args.value(0).toString();
    if (found)
        qDebug() << QStringLiteral("TarmedValidator::%1() hat Fehler gefunden:")
                        .arg(QLatin1String(wrapper))
                 << text;
    return found;
}

bool TarmedValidator::databaseGetAbortInfo(QString &text)
{
    return getAbortInfo(m_validator, "databaseGetAbortInfo", text);
}

bool TarmedValidator::inputGetAbortInfo(QString &text, Platform::ComObject *input)
{
    return getAbortInfo(input ? input : m_input, "inputGetAbortInfo", text);
}

bool TarmedValidator::validateGetAbortInfo(QString &text, Platform::ComObject *validate)
{
    return getAbortInfo(validate ? validate : m_validate, "validateGetAbortInfo", text);
}

bool TarmedValidator::catalogGetAbortInfo(QString &text, Platform::ComObject *catalog)
{
    return getAbortInfo(catalog ? catalog : m_catalog, "catalogGetAbortInfo", text);
}

bool TarmedValidator::searchGetAbortInfo(QString &text, Platform::ComObject *search)
{
    return getAbortInfo(search ? search : m_search, "searchGetAbortInfo", text);
}

// The text forms drop that return value and can be used directly inside an expression. Their
// result may be empty, so a caller that shows it needs a wording of its own.
QString TarmedValidator::databaseGetAbortInfoText()
{
    QString text;
    databaseGetAbortInfo(text);
    return text;
}

QString TarmedValidator::inputGetAbortInfoText(Platform::ComObject *input)
{
    QString text;
    inputGetAbortInfo(text, input);
    return text;
}

QString TarmedValidator::validateGetAbortInfoText(Platform::ComObject *validate)
{
    QString text;
    // The object is passed on unchanged, and null is resolved to m_validate one level below.
    validateGetAbortInfo(text, validate);
    return text;
}

QString TarmedValidator::catalogGetAbortInfoText(Platform::ComObject *catalog)
{
    QString text;
    catalogGetAbortInfo(text, catalog);
    return text;
}

QString TarmedValidator::searchGetAbortInfoText(Platform::ComObject *search)
{
    QString text;
    searchGetAbortInfo(text, search);
    return text;
}

} // namespace Z5

#include "moc_tarmedvalidator.cpp"
