// Files an earlier sending handed to the MediData client without a report coming back (a crash,
// a cancel, a killed client): both sending programs name them at the start of a sending and let
// the user decide for each file on its own whether MediData has it ("Angekommen"), whether it
// goes again ("Erneut senden"), or whether it stays held for now ("Zurückhalten", the default).
#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QComboBox;
class QTableWidget;

namespace Platform {

enum class UnreportedChoice {
    Hold,    // decide later: the file stays held and is named again at the next sending
    Arrived, // MediData has it: it counts as sent (recorded as sent and moved like an accepted file)
    Resend,  // MediData does not have it: the file is released and goes at this sending
};

// One file handed over without a report, as shown to the user.
struct UnreportedFile {
    QString name;     // the file's name in the folder of created files
    int number = 0;   // the invoice number
    QString handedAt; // when it was handed over
    QString program;  // which program handed it over ("vesk", "vesk_transfer")
};

// The question: one choice per file, in the order of the files. A list of another length, or an
// empty one, counts as "Zurückhalten" for every file (choiceFor).
using UnreportedQuestion = std::function<QList<UnreportedChoice>(const QList<UnreportedFile> &files)>;

// The choice for file `index` from what a question answered: "Zurückhalten" unless the answer
// has exactly one choice per file.
UnreportedChoice choiceFor(const QList<UnreportedChoice> &answer, int count, int index);

// The German label of a choice ("Zurückhalten", "Angekommen", "Erneut senden").
QString unreportedChoiceText(UnreportedChoice choice);

// The dialog: a table of the files (name, invoice number, handed over when, by which program)
// with a choice box in each row, every row "Zurückhalten" to begin with; "Übernehmen" takes the
// choices, "Abbrechen" and closing the window hold every file.
class UnreportedFilesDialog : public QDialog
{
    Q_OBJECT
public:
    explicit UnreportedFilesDialog(const QList<UnreportedFile> &files, QWidget *parent = nullptr);

    // The choices as the rows show them now.
    QList<UnreportedChoice> shownChoices() const;
    // What the dialog answered: shownChoices() when accepted, else "Zurückhalten" for all.
    QList<UnreportedChoice> choices() const;
    QComboBox *choiceBox(int row) const;
    QTableWidget *table() const { return m_table; }

private:
    QTableWidget *m_table = nullptr;
    int m_count = 0;
};

// Shows the dialog modally and returns its answer.
QList<UnreportedChoice> askUnreportedFiles(QWidget *parent, const QList<UnreportedFile> &files);

} // namespace Platform
