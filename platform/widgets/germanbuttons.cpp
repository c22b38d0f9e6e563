#include "germanbuttons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

namespace Platform {

namespace {

struct ButtonTexts
{
    QDialogButtonBox::StandardButton button;
    const char *english; // Qt's own text, without the mnemonic
    const char *german;
};

// Swiss spelling, as the rest of the suite ("Schliessen").
const ButtonTexts kTexts[] = {
    {QDialogButtonBox::Ok, "OK", "OK"},
    {QDialogButtonBox::Save, "Save", "Speichern"},
    {QDialogButtonBox::SaveAll, "Save All", "Alle speichern"},
    {QDialogButtonBox::Open, "Open", "Öffnen"},
    {QDialogButtonBox::Yes, "Yes", "Ja"},
    {QDialogButtonBox::YesToAll, "Yes to All", "Ja, alle"},
    {QDialogButtonBox::No, "No", "Nein"},
    {QDialogButtonBox::NoToAll, "No to All", "Nein, keine"},
    {QDialogButtonBox::Abort, "Abort", "Abbrechen"},
    {QDialogButtonBox::Retry, "Retry", "Wiederholen"},
    {QDialogButtonBox::Ignore, "Ignore", "Ignorieren"},
    {QDialogButtonBox::Close, "Close", "Schliessen"},
    {QDialogButtonBox::Cancel, "Cancel", "Abbrechen"},
    {QDialogButtonBox::Discard, "Discard", "Verwerfen"},
    {QDialogButtonBox::Help, "Help", "Hilfe"},
    {QDialogButtonBox::Apply, "Apply", "Anwenden"},
    {QDialogButtonBox::Reset, "Reset", "Zurücksetzen"},
    {QDialogButtonBox::RestoreDefaults, "Restore Defaults", "Standardwerte"},
    // Qt's texts on some desktops
    {QDialogButtonBox::Close, "Close without Saving", "Schliessen ohne Speichern"},
    {QDialogButtonBox::Discard, "Don't Save", "Nicht speichern"},
};

QString withoutMnemonic(QString text)
{
    text.remove(QLatin1Char('&'));
    return text.trimmed();
}

bool isEnglishText(QDialogButtonBox::StandardButton button, const QString &text)
{
    const QString shown = withoutMnemonic(text);
    for (const ButtonTexts &t : kTexts) {
        if (t.button == button
            && shown.compare(QLatin1String(t.english), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Renames the standard buttons of every button box as it is shown: the static QMessageBox
// functions and the boxes of a library leave no other moment to reach them.
class GermanButtonFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::LanguageChange) {
            if (auto *box = qobject_cast<QDialogButtonBox *>(watched))
                germanButtons(box);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QString germanButtonText(QDialogButtonBox::StandardButton button)
{
    for (const ButtonTexts &t : kTexts) {
        if (t.button == button)
            return QString::fromUtf8(t.german);
    }
    return QString();
}

void germanButtons(QDialogButtonBox *box)
{
    if (!box)
        return;
    for (QAbstractButton *b : box->buttons()) {
        const QDialogButtonBox::StandardButton which = box->standardButton(b);
        if (which != QDialogButtonBox::NoButton && isEnglishText(which, b->text()))
            b->setText(germanButtonText(which));
    }
}

void germanButtons(QMessageBox *box)
{
    if (!box)
        return;
    for (QDialogButtonBox *buttons : box->findChildren<QDialogButtonBox *>())
        germanButtons(buttons);
}

void useGermanDialogs(QApplication &app)
{
    // The translation covers Qt's other texts too (file dialogs, context menus); Debian ships it
    // in qttranslations5-l10n, which need not be installed.
    auto *translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::German, QLocale::Switzerland), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        app.installTranslator(translator);
    else
        delete translator;
    app.installEventFilter(new GermanButtonFilter(&app));
}

} // namespace Platform
