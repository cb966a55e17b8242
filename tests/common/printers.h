#pragma once
// Readable Qt values in test failure messages: texts quoted with their line
// breaks shown, lists of texts in braces.
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString &AValue, std::ostream *AStream)
{
    QString shown = AValue;
    shown.replace(QStringLiteral("\r"), QStringLiteral("\\r")).replace(QStringLiteral("\n"), QStringLiteral("\\n"));
    *AStream << '"' << shown.toStdString() << '"';
}

inline void PrintTo(const QStringList &AValue, std::ostream *AStream)
{
    *AStream << '{' << AValue.join(QStringLiteral(", ")).toStdString() << '}';
}
