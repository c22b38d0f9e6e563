// Answers the next dialog of files handed over without a report (Platform::UnreportedFilesDialog)
// through its widgets: each row's choice box set by the file's name ("*" for every row not named),
// then "Übernehmen" clicked. seen (when given) gets one line per row: name|number|handed|program.
#pragma once

#include "unreportedfilesdialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHash>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

inline void answerNextUnreported(const QHash<QString, QString> &choices, QStringList *seen = nullptr)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, choices, seen]() {
        auto *dialog = qobject_cast<Platform::UnreportedFilesDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        QTableWidget *table = dialog->table();
        if (seen)
            seen->clear();
        for (int row = 0; row < table->rowCount(); ++row) {
            const QString name = table->item(row, 0)->text();
            if (seen)
                *seen << name + QLatin1Char('|') + table->item(row, 1)->text() + QLatin1Char('|')
                             + table->item(row, 2)->text() + QLatin1Char('|') + table->item(row, 3)->text();
            const QString choice = choices.value(name, choices.value(QStringLiteral("*")));
            if (!choice.isEmpty()) {
                QComboBox *box = dialog->choiceBox(row);
                const int index = box->findText(choice);
                if (index >= 0)
                    box->setCurrentIndex(index);
            }
        }
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("Übernehmen")) {
                b->click();
                return;
            }
    });
    timer->start();
}
