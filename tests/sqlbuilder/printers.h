#pragma once
// Readable QString values in test failure messages.
#include <QString>

#include <ostream>

inline void PrintTo(const QString &AValue, std::ostream *AStream)
{
    QString shown = AValue;
    shown.replace(QStringLiteral("\r"), QStringLiteral("\\r")).replace(QStringLiteral("\n"), QStringLiteral("\\n"));
    *AStream << '"' << shown.toStdString() << '"';
}
