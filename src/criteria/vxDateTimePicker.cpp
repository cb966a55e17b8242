/*
 * Edits a date or a time in a format given by the caller or, when that is empty, taken from the
 * locale. SetKind and SetFormat store their value and rerun ApplyFormat, which translates the
 * picker notation into Qt's and hands it to QDateTimeEdit. SetFormat does not call ConvertFormat,
 * so a format in the pack's notation has to go through it first.
 */
#include "criteria/vxDateTimePicker.h"

#include <QLocale>

namespace {

// A system format of Qt's notation in picker notation.
QString SystemFormat(QLocale::FormatType AType, bool ADate)
{
    // A default-constructed QLocale is the application's default locale: the system's, unless
    // QLocale::setDefault was called.
    const QLocale locale;
    QString format = ADate ? locale.dateFormat(AType) : locale.timeFormat(AType);
    format.replace(QLatin1String("AP"), QLatin1String("tt")).replace(QLatin1String("ap"), QLatin1String("tt"));
    return format;
}

} // namespace

TvxDateTimePicker::TvxDateTimePicker(QWidget *AParent) : QDateTimeEdit(AParent)
{
    setCalendarPopup(true);
    setKeyboardTracking(false);
    ApplyFormat();
}

QString TvxDateTimePicker::ConvertFormat(const QString &AFormat, TvxKindOfType AKind)
{
    if (AFormat.isEmpty())
        return AFormat;
    QString result = AFormat;
    result.replace(QLatin1String("c"), QLatin1String("ddddd tt"));
    result.replace(QLatin1String("tt"), SystemFormat(QLocale::LongFormat, false));
    result.replace(QLatin1String("t"), SystemFormat(QLocale::ShortFormat, false));
    result.replace(QLatin1String("dddddd"), SystemFormat(QLocale::LongFormat, true));
    result.replace(QLatin1String("ddddd"), SystemFormat(QLocale::ShortFormat, true));
    // Months must become M before n becomes m, or the two could no longer be told apart:
    // dd.mm.yyyy hh:nn turns into dd.MM.yyyy hh:nn, then dd.MM.yyyy hh:mm. Without an n the
    // letters stay, as the locale's formats already write M for months and m for minutes.
    if (AKind == kotDateTime && result.contains(QLatin1Char('n'))) {
        result.replace(QLatin1Char('m'), QLatin1Char('M'));
        result.replace(QLatin1Char('n'), QLatin1Char('m'));
    }
    if (AKind == kotTime && result.contains(QLatin1Char('n')))
        result.replace(QLatin1Char('n'), QLatin1Char('m'));
    if (AKind == kotDate)
        result.replace(QLatin1Char('m'), QLatin1Char('M'));
    result.replace(QLatin1Char('h'), QLatin1Char('H'));
    // Comes after the time formats were filled in, so the tt written here is not itself expanded.
    result.replace(QLatin1String("AMPM"), QLatin1String("tt"));
    return result;
}

QString TvxDateTimePicker::QtFormat(const QString &APickerFormat)
{
    QString result;
    for (int i = 0; i < APickerFormat.size();) {
        const QChar c = APickerFormat.at(i);
        int run = 1;
        while (i + run < APickerFormat.size() && APickerFormat.at(i + run) == c)
            ++run;
        if (c == QLatin1Char('t'))
            result += run >= 2 ? QStringLiteral("AP") : QStringLiteral("A");
        else if (c == QLatin1Char('\''))
            result += QString(run, c);
        else
            result += QString(run, c);
        i += run;
    }
    return result;
}

void TvxDateTimePicker::SetKind(TDateTimeKind AValue)
{
    fKind = AValue;
    ApplyFormat();
}

void TvxDateTimePicker::SetFormat(const QString &AValue)
{
    fFormat = AValue;
    ApplyFormat();
}

void TvxDateTimePicker::ApplyFormat()
{
    // The fallback is not stored in fFormat, so a later SetKind picks the short format of the new
    // kind.
    QString format = fFormat;
    if (format.isEmpty())
        format = SystemFormat(QLocale::ShortFormat, fKind == dtkDate);
    setDisplayFormat(QtFormat(format));
    setCalendarPopup(fKind == dtkDate);
}
