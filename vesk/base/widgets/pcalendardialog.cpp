// PCalendarDialog: layout, colours and the chosen date.
#include "pcalendardialog.h"

#include "pcalendar.h"
#include "windowgrey.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Created on first use and kept until the program ends, so the choice outlives the dialog in which
// it was made.
QDate &sharedChosenDate()
{
    static QDate date;
    return date;
}

} // namespace

PCalendarDialog::PCalendarDialog(QWidget *parent)
    : QDialog(parent)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Kalender für Datumseingabe"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, WindowGrey::kColour);
    pal.setColor(QPalette::ButtonText, QColor(80, 0, 0));
    setPalette(pal);
    setAutoFillBackground(true);

    // Opens on today even if a date was chosen earlier; a caller that wants another start sets it
    // through calendar().
    m_calendar = new PCalendar(this, QDate::currentDate());
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setCursor(Qt::PointingHandCursor);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    m_cancel->setCursor(Qt::PointingHandCursor);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_calendar);
    layout->addLayout(buttons);

    // The calendar's own double click and Return on a day both arrive as activated().
    connect(m_calendar, &QCalendarWidget::activated, this, &PCalendarDialog::accept);
    connect(m_ok, &QPushButton::clicked, this, &PCalendarDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void PCalendarDialog::accept()
{
    // Stored before the base call, because that emits accepted() and finished(), whose receivers
    // may read chosenDate(). Cancelling does not come through here and leaves the earlier date, so
    // callers must check the dialog's result before they use it.
    sharedChosenDate() = m_calendar->selectedDate();
    QDialog::accept();
}

QDate PCalendarDialog::chosenDate()
{
    return sharedChosenDate();
}

void PCalendarDialog::setChosenDate(const QDate &date)
{
    // An invalid date is taken as well and brings back the state in which nothing was chosen.
    sharedChosenDate() = date;
}

#include "moc_pcalendardialog.cpp"
