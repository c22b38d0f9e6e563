// The help view of the settings dialogs.
#include "settingshelp.h"

#include <QTextBrowser>

QTextBrowser *settingsHelpBrowser(const QString &html, const QFont &font)
{
    auto *help = new QTextBrowser;
    QPalette pal = help->palette();
    pal.setColor(QPalette::Base, QColor(245, 240, 255));
    help->setPalette(pal);
    help->setFont(font);
    help->setHtml(html);
    return help;
}
