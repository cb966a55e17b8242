#pragma once
// Wildcard masks with SQL-like wildcards, as the metadata filters use them
// ("%" for any run of characters, "_" for one character by default).
//
// Mask text: the many-characters wildcard (several in a row act as one); the
// single-character wildcard (dropped when it directly follows a
// many-characters wildcard, so "%_" is "%"); a run of literals between double
// quotes or between "[" and "]" (a run that is not closed reaches the end of
// the mask); any other character is a literal. At most 30 many-characters
// wildcards are allowed.

#include "platform/Exception.h"

#include <QChar>
#include <QString>

#include <vector>

// "Invalid Mask": the mask has more than 30 many-characters wildcards.
class EMaskException : public vxplatform::Exception
{
public:
    using vxplatform::Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EMaskException"); }
};

struct TMaskItem
{
    bool ManyBefore = false;  // a many-characters wildcard stands before this item
    bool AnyChar = false;     // a single-character wildcard
    QChar Literal;            // the character to match; 0 for the end item
};

class TMask
{
public:
    static constexpr int MaxManyWildcards = 30;

    TMask(const QString &AMaskValue, QChar ASingleChar = QLatin1Char('_'), QChar AManyChars = QLatin1Char('%'));

    // True when the whole string matches the whole mask. Takes at most
    // O(length of AString x items) steps, whatever the number of wildcards.
    bool Matches(const QString &AString, bool ACaseSens) const;

    // The compiled items, the final end item included.
    const std::vector<TMaskItem> &Items() const { return FMask; }
    int Size() const { return FSize; }

private:
    std::vector<TMaskItem> FMask;
    int FSize = 0;
};

bool MatchesWildcardMask(const QString &AString, const QString &AMaskValue, bool ACaseSens,
                         QChar ASingleChar = QLatin1Char('_'), QChar AManyChars = QLatin1Char('%'));
