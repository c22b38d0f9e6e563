// The clock setting.
#include "clocksetting.h"

#include "ptimeclient.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace ClockSetting {

QString run()
{
    setTimeServerTimeout(6000);
    const QDateTime answer = queryTimeServer();
    if (answer == PTimeClient::noAnswer())
        return QStringLiteral("Verbindung war nicht erfolgreich: bitte nochmals versuchen!");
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
