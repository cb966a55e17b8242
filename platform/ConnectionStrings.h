#pragma once
// The parts of a "Key=value;Key=value" connection string (ODBC, OLE DB and
// the demo's Qt Sql definitions). A value may be in braces, where "}}"
// stands for "}" and ";" is part of the value; blanks around keys and plain
// values are not part of them. A part without "=" is kept as a key without
// a value (HasValue false).
//
//     for (const TConnectionStringPart &p : SplitConnectionString("Driver={SQLite3};Database=a.db"))
//         qDebug() << p.Key << p.Value;   // "Driver" "SQLite3", "Database" "a.db"

#include <QList>
#include <QString>

namespace vxplatform {

struct TConnectionStringPart
{
    QString Key;
    QString Value;          // braces taken off, "}}" read as "}"
    bool HasValue = false;  // the part has a "="
    // The part in the text: from its first character to after its ";"
    // (the end of the text for the last part without one).
    qsizetype Start = 0, End = 0;
    // The value as written: from after the "=" to its ";" or the end of the
    // text (blanks and braces included); empty for a part without "=".
    qsizetype ValueStart = 0, ValueEnd = 0;
};

QList<TConnectionStringPart> SplitConnectionString(const QString &AText);

} // namespace vxplatform
