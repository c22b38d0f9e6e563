// Typing a new master-data record into its form.
#include "masterdatadriver.h"

#include "patientdriver.h"
#include "pdatainput.h"
#include "pinputlines.h"

#include <QLineEdit>
#include <QTest>

namespace MasterDataDriver {

// Fills the form one line at a time and stops with an empty string at the first obstacle: no form,
// a key the form lacks, or a text that does not read back as given.
QString createRecord(MasterDataController *masterData, MasterDataController::Kind kind,
                     const Values &values)
{
    PDataInput *form = masterData->newRecord(kind);
    if (!form)
        return QString();
    PInputLines *lines = form->form();
    for (const auto &value : values) {
        const int line = lines->data().lineOfKey(value.first);
        if (line < 0)
            return QString();
        if (QLineEdit *edit = lines->lineEdit(line)) {
            // Delete on the selected text clears any preset, even when the new text is empty and
            // no key follows.
            edit->setFocus();
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, value.second);
        } else {
            lines->setText(value.first, value.second);
        }
        // Reading back catches a text the line changed or refused before it gets saved.
        if (lines->text(value.first) != value.second)
            return QString();
    }
    return PatientDriver::saveAndClose(form, lines->data().lineOfKey(QStringLiteral("nr")));
}

} // namespace MasterDataDriver
