// The clock setting.
#include "clocksetting.h"

#include "ptimeclient.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// No true answer lies before this day: a broken server's count of 0 reads as 2036, one counting
// from 1970 gives 1970, and neither may become the clock.
const QDate kClockEarliestAnswer(2025, 1, 1);
// Off by more than this from a clock that is itself past that day, the answer is taken for a
// broken one: a clock drifts by minutes, a lost one falls back before kClockEarliestAnswer.
constexpr qint64 kClockMostCorrectionSecs = 366 * 24 * 3600;

bool clockAnswerPlausible(const QDateTime &answer, const QDateTime &now)
{
    if (answer.date() < kClockEarliestAnswer)
        return false;
    if (now.date() < kClockEarliestAnswer)
        return true;
    return qAbs(now.secsTo(answer)) <= kClockMostCorrectionSecs;
}

} // namespace

namespace ClockSetting {

QString run()
{
    setTimeServerTimeout(6000);
    const QDateTime answer = queryTimeServer();
    if (answer == PTimeClient::noAnswer())
        return QStringLiteral("Verbindung war nicht erfolgreich: bitte nochmals versuchen!");
    if (!clockAnswerPlausible(answer, QDateTime::currentDateTime()))
        return QStringLiteral("Der Zeitserver sandte eine unmögliche Zeit (")
               + answer.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))
               + QStringLiteral("): Uhrzeit nicht eingestellt!");
    if (!setSystemClock(answer))
        return QStringLiteral("Verbindung war erfolgreich, aber die Uhrzeit konnte nicht "
                              "eingestellt werden (keine Berechtigung)!");
    return QStringLiteral("Verbindung war erfolgreich: Uhrzeit eingestellt!");
}

QWidget *showResult(const QString &text)
{
    auto *window = new QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                            | Qt::WindowStaysOnTopHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Atomzeitserver Braunschweig"));
    auto *label = new QLabel(text, window);
    QFont font = label->font();
    font.setPointSize(14);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    const QFontMetrics fm(font);
    window->setFixedSize(fm.horizontalAdvance(text + QStringLiteral("  ")), fm.lineSpacing());
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    window->move(screen.center() - window->rect().center());
    window->show();
    QTimer::singleShot(4000, window, &QWidget::close);
    return window;
}

} // namespace ClockSetting
