// Typing a new master-data record into its form.
#include "masterdatadriver.h"

#include "pdatainput.h"
#include "pinputlines.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace MasterDataDriver {

QString createRecord(MasterDataController *masterData, MasterDataController::Kind kind,
                     const Values &values)
{
    PDataInput *form = masterData->newRecord(kind);
    if (!form)
        return QString();
    QPointer<PDataInput> guard = form;
    PInputLines *lines = form->form();
    for (const auto &value : values) {
        const int line = lines->data().lineOfKey(value.first);
        if (line < 0)
            return QString();
        if (QLineEdit *edit = lines->lineEdit(line)) {
            edit->setFocus();
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, value.second);
        } else {
            lines->setText(value.first, value.second);
        }
        if (lines->text(value.first) != value.second)
            return QString();
    }
    QPushButton *save = nullptr;
    for (QPushButton *b : form->bottomBar()->findChildren<QPushButton *>()) {
        if (b->text() == QLatin1String("Speichern"))
            save = b;
    }
    if (!save)
        return QString();
    QTest::mouseClick(save, Qt::LeftButton);
    if (!guard || lines->isModified())
        return QString();
    const QString number = lines->text(QStringLiteral("nr"));
    form->close();
    return number;
}

} // namespace MasterDataDriver
