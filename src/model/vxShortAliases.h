#pragma once
// Short aliases made from an object's name: "cus" for Customers, "saoh" for
// SalesOrderHeader. Capitals, digits and characters after a separator start
// words; a name written all in capitals is lower-cased first, so that its
// capitals do not each start a word.

#include <QString>

// The first character of every word, lower-cased: "soh" for SalesOrderHeader.
// AName must not be empty.
QString GenerateShortAlias1Char(const QString &AName);
// Up to five characters from the words: three of a one-word name, two and
// two of a two-word name, two and one and one of a three-word name, else the
// first character of each of the first five words. A name of four
// characters or fewer is kept (case-folded as above).
QString GenerateShortAlias4Chars(const QString &AName);
