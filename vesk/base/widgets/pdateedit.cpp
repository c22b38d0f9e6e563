// PDateEdit: completion of short date forms.
#include "pdateedit.h"

#include "shortyear.h"

#include <QRegularExpression>

PDateEdit::PDateEdit(QWidget *parent)
    : PLineEdit(parent)
{
}

bool PDateEdit::acceptsCharacter(QChar c) const
{
    return (c.isDigit() && c.unicode() < 128) || c == QLatin1Char('.');
}

QDate PDateEdit::parse(const QString &text, const QDate &today)
{
    const QString t = text.trimmed();
    int d = 0, m = 0, y = 0;
    static const QRegularExpression dotted(
        QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.?(\\d{2}|\\d{4})?$"));
    static const QRegularExpression packed(QStringLiteral("^(\\d{2})(\\d{2})(\\d{2}|\\d{4})?$"));
    QRegularExpressionMatch match = dotted.match(t);
    if (!match.hasMatch())
        match = packed.match(t);
    if (!match.hasMatch())
        return QDate();
    d = match.captured(1).toInt();
    m = match.captured(2).toInt();
    const QString year = match.captured(3);
    if (year.isEmpty())
        y = today.year();
    else if (year.size() == 2)
        y = ShortYear::fullYear(year.toInt(), m, d, false, today);
    else
        y = year.toInt();
    return QDate(y, m, d);
}

bool PDateEdit::controlDate()
{
    const QDate date = parse(text());
    if (!date.isValid())
        return false;
    setText(date.toString(QStringLiteral("dd.MM.yyyy")));
    return true;
}

#include "moc_pdateedit.cpp"
