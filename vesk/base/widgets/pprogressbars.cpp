// PProgressBars: layout and the default cancel wiring.
#include "pprogressbars.h"

#include "pworkbox.h"

#include <QHBoxLayout>
#include <QLCDNumber>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

// Lays out the labels, bars, counter and button in one row and gives the button a delayed close
// through a single-shot timer. Callers drive the public widgets themselves. When the work has
// ended, offerWindowClose() swaps the button's receivers for an immediate close of the whole
// window.
PProgressBars::PProgressBars(QWidget *parent, const char *name)
    : QFrame(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);

    totalLabel = new QLabel(QStringLiteral("   Total:"), this);
    totalBar = new QProgressBar(this);
    // A range of 0 to 0 makes QProgressBar show a busy animation until the caller sets a real
    // total.
    totalBar->setRange(0, 0);
    totalBar->setValue(0);
    lcd = new QLCDNumber(this);
    lcd->setMode(QLCDNumber::Dec);
    fileLabel = new QLabel(QStringLiteral("   Datei:"), this);
    fileBar = new QProgressBar(this);
    fileBar->setRange(0, 0);
    fileBar->setValue(0);
    cancelButton = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancelButton->setCursor(Qt::PointingHandCursor);

    row->addWidget(totalLabel);
    row->addWidget(totalBar, 1);
    row->addWidget(lcd);
    row->addWidget(fileLabel);
    row->addWidget(fileBar, 1);
    row->addWidget(cancelButton);

    closeTimer = new QTimer(this);
    closeTimer->setSingleShot(true);
    closeTimer->setInterval(kCloseDelayMs);
    connect(closeTimer, &QTimer::timeout, this, &QWidget::close);
    // Further clicks do not put the close off.
    connect(cancelButton, &QPushButton::clicked, closeTimer, [this] {
        // Clicks at 0 s and 4 s still close the row at 10 s, because a running timer is not
        // restarted.
        if (!closeTimer->isActive())
            closeTimer->start();
    });
}

void PProgressBars::setLabels(const QString &totalText, const QString &fileText)
{
    totalLabel->setText(totalText);
    fileLabel->setText(fileText);
}

void PProgressBars::disconnectCancel()
{
    QObject::disconnect(cancelButton, &QPushButton::clicked, nullptr, nullptr);
}

void offerWindowClose(QWidget *window, PProgressBars *bars)
{
    // The cast gives nullptr for other kinds of window, which skip this part and only get the
    // button.
    if (auto *box = qobject_cast<PWorkBox *>(window)) {
        QObject::disconnect(box, SIGNAL(closed()), nullptr, nullptr);
        box->allowClose();
    }
    if (!bars)
        return;
    // Has to come before the new connection, as it drops every receiver of clicked(). Without a
    // window the button is left with none.
    bars->disconnectCancel();
    if (window)
        QObject::connect(bars->cancelButton, &QPushButton::clicked, window, &QWidget::close);
    bars->cancelButton->setText(QStringLiteral("Schliessen"));
}

#include "moc_pprogressbars.cpp"
