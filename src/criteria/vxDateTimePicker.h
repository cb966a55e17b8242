#pragma once
// The date and time picker of the criteria builder's value editors.
//
// Display formats are kept in the pack's date-time notation (dd.mm.yyyy
// hh:nn, hh:nn AMPM). ConvertFormat turns one into the picker notation
// (dd.MM.yyyy HH:mm, HH:mm tt), the notation of the formats the host
// platform's picker control reads; QtFormat translates that into Qt's
// notation, which the picker shows.

#include <QDateTimeEdit>

#include "transformer/vxCriteriaItems.h"

enum TDateTimeKind { dtkDate, dtkTime };

class TvxDateTimePicker : public QDateTimeEdit
{
    Q_OBJECT

public:
    explicit TvxDateTimePicker(QWidget *AParent = nullptr);

    // The picker notation of a display format (empty stays empty).
    static QString ConvertFormat(const QString &AFormat, TvxKindOfType AKind);
    // Picker notation to Qt's notation (tt -> AP, t -> A).
    static QString QtFormat(const QString &APickerFormat);

    TDateTimeKind Kind() const { return fKind; }
    void SetKind(TDateTimeKind AValue);
    // The display format in picker notation; empty: the system's short
    // format of the kind.
    const QString &Format() const { return fFormat; }
    void SetFormat(const QString &AValue);

    QDate Date() const { return date(); }
    void SetDate(const QDate &AValue) { setDate(AValue); }
    QTime Time() const { return time(); }
    void SetTime(const QTime &AValue) { setTime(AValue); }
    QDateTime DateTime() const { return dateTime(); }
    void SetDateTime(const QDateTime &AValue) { setDateTime(AValue); }

private:
    void ApplyFormat();
    TDateTimeKind fKind = dtkDate;
    QString fFormat;
};
