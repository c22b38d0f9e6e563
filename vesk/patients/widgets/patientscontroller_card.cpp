// PatientsController: the new patient from the insurance card.
#include "patientscontroller.h"

#include "cardintake.h"
#include "invoicesettings.h"
#include "listboxes.h"
#include "messagewindow.h"
#include "pdatainput.h"
#include "pinputlines.h"
#include "platformnames.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "pworkbox.h"

#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QInputDialog>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QProcess>

// The lookup runs from here to startCardLookup(), which starts the card program, then through
// onCardFinished() to fillFromCardOutput(), which opens and fills the form. The program's run is
// not waited for, so the main window stays usable between the question and the form.
void PatientsController::askCardNumber()
{
    bool ok = false;
    const QString entry = QInputDialog::getText(
        m_main, QStringLiteral("Eingabe 20-stellige Kartennummer"),
        QStringLiteral("EU Kartennummer:"), QLineEdit::Normal, QString(), &ok);
    // Cancel and an empty entry end without a message; every other entry is judged, and refused
    // with a reason, by startCardLookup().
    if (!ok || entry.isEmpty())
        return;
    startCardLookup(entry);
}

// Returns true once the program has started, which says nothing yet about its result: that arrives
// later in onCardFinished(). Each refusal shows its own message before returning false.
bool PatientsController::startCardLookup(const QString &entry)
{
    const QString number = CardIntake::normaliseNumber(entry);
    const QString error = CardIntake::numberError(number);
    if (!error.isEmpty()) {
        auto *message = new MessageWindow(error);
        message->showCentered(5000);
        return false;
    }
    const QString program = programFolder() + Platform::exe(QStringLiteral("vesk_card.exe"));
    if (!QFileInfo::exists(program)) {
        ListBoxes::ask({m_main, ListBoxes::Critical, QStringLiteral("Meldung:"),
                        QStringLiteral("Das Programm für die Versichertenkarte fehlt im Ordner 'vesk0000'."),
                        {QStringLiteral("Okay")}});
        return false;
    }
    auto *process = new QProcess(this);
    // Only the newest lookup fills the form: an older one that ends later is dropped.
    m_cardProcess = process;
    process->setProgram(program);
    process->setArguments({number});
    process->setWorkingDirectory(programFolder());
    // onCardFinished() reads standard output alone, so what the program writes to its error
    // channel must not be mixed into the card lines.
    process->setProcessChannelMode(QProcess::SeparateChannels);
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, process] { onCardFinished(process); });
    process->start();
    if (!process->waitForStarted(10000)) {
        // QProcess sends no finished() for a program that failed to start, so the process is
        // released here. With m_cardProcess cleared, a finish that still came after the ten
        // seconds would be dropped as an older lookup.
        m_cardProcess = nullptr;
        process->deleteLater();
        ListBoxes::ask({m_main, ListBoxes::Critical, QStringLiteral("Meldung:"),
                        QStringLiteral("Das Programm für die Versichertenkarte konnte nicht ausgeführt werden."),
                        {QStringLiteral("Okay")}});
        return false;
    }
    return true;
}

void PatientsController::onCardFinished(QProcess *process)
{
    // Deletion is deferred because this runs inside the process's own signal and its output is
    // still read below.
    process->deleteLater();
    if (process != m_cardProcess) {
        qDebug() << "Versichertenkarte: ältere Abfrage verworfen";
        return;
    }
    m_cardProcess = nullptr;
    fillFromCardOutput(process->readAllStandardOutput());
}

// Returns null, with no form opened, when the output has fewer than four lines, the database
// cannot be reached or the form's configuration file is missing.
PDataInput *PatientsController::fillFromCardOutput(const QByteArray &output)
{
    const QStringList lines = CardIntake::outputLines(output);
    if (lines.size() < 4)
        return nullptr;
    {
        // Only tests the connection. It comes before closeForms(), so an unreachable database
        // leaves the new-patient forms that are already open untouched.
        PSQLiteDatabase db;
        const bool ok = connectDatabase(&db);
        db.close();
        if (!ok)
            return nullptr;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The pattern matches the name given to createForm() below, so an earlier new-patient form
    // gives way to this one, which takes over its maximized state.
    const Closed closed = closeForms(QStringLiteral(".*childsNEWkunde"), true);
    const QString file = configFile(QStringLiteral("patienten_notw_1_vesk001.ini"));
    if (!QFileInfo::exists(file)) {
        QApplication::restoreOverrideCursor();
        return nullptr;
    }
    PDataInput *form = createForm(QStringLiteral("_childsNEWkunde"));
    form->loadConfigForNew(file, veskIniPath(), m_main, m_workspace);
    showForm(form, closed.maximized, true);

    CardIntake::Context context;
    context.programFolder = programFolder();
    if (connectionSettings.driver == QLatin1String("SQLite") && !connectionSettings.databaseFile.isEmpty())
        context.databaseFile = programFolder() + connectionSettings.databaseFile;
    context.leadTherapistNr = therapistSetting(QStringLiteral("chefNrLe"), QStringLiteral("1"));
    context.dayClinic = getVESK_Type(QStringLiteral("TAGESKLINIK")) == QLatin1String("TAGESKLINIK");
    const CardIntake::Fill fill = CardIntake::fill(CardIntake::data(lines), context);
    for (const auto &line : fill.lines)
        form->form()->setText(line.first, line.second);
    // The normal cursor must be back before the questions below, which wait for the user.
    QApplication::restoreOverrideCursor();
    // Several payers of the card's insurer: the user chooses, none is taken unasked.
    if (fill.severalPayers) {
        QStringList buttons;
        for (const CardIntake::PayerOption &o : fill.payerOptions)
            buttons << QStringLiteral("Nr. ") + o.nr;
        buttons << QStringLiteral("Keinen");
        const int chosen = ListBoxes::ask(ListBoxes::question(m_main, QStringLiteral("Kostenträger wählen"),
                                                              CardIntake::payerQuestion(fill), buttons));
        // The buttons follow the order of payerOptions, with "Keinen" last: with two options, 0
        // and 1 pick a payer, while 2 and any negative answer leave the payer lines unset.
        if (chosen >= 0 && chosen < fill.payerOptions.size()) {
            for (const auto &line : fill.payerOptions.at(chosen).lines)
                form->form()->setText(line.first, line.second);
        }
    }
    if (fill.payerNotFound)
        ListBoxes::ask({m_main, ListBoxes::Warning, QStringLiteral("Meldung"),
                        QStringLiteral("Der Kostenträger konnte nicht gefunden werden."), {QStringLiteral("OK")}});
    const QString stored = CardIntake::storedPatientNotice(fill, context);
    if (!stored.isEmpty())
        ListBoxes::ask({m_main, ListBoxes::Warning, QStringLiteral("Meldung"), stored, {QStringLiteral("OK")}});
    // Sent last, so that receivers get the form with the chosen payer already entered and after
    // the user has answered the notices.
    emit cardFormFilled(form);
    return form;
}
