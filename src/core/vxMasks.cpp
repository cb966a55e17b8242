#include "core/vxMasks.h"

TMask::TMask(const QString &AMaskValue, QChar ASingleChar, QChar AManyChars)
{
    bool pending = false;
    int manyCount = 0;
    auto add = [&](bool AAnyChar, QChar ALiteral) {
        TMaskItem item;
        item.ManyBefore = pending;
        item.AnyChar = AAnyChar;
        item.Literal = ALiteral;
        if (pending)
            ++manyCount;
        pending = false;
        FMask.push_back(item);
    };

    const qsizetype n = AMaskValue.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = AMaskValue.at(i);
        if (c == AManyChars) {
            pending = true;
        } else if (c == ASingleChar) {
            if (!pending)
                add(true, QChar());
        } else if (c == QLatin1Char('"') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('"') ? QLatin1Char('"') : QLatin1Char(']');
            for (++i; i < n && AMaskValue.at(i) != close; ++i)
                add(false, AMaskValue.at(i));
        } else {
            add(false, c);
        }
    }
    add(false, QChar());  // the end item
    if (manyCount > MaxManyWildcards)
        throw EMaskException(QStringLiteral("Invalid Mask"));
    FSize = int(FMask.size());
}

bool TMask::Matches(const QString &AString, bool ACaseSens) const
{
    // The items are a pattern of literals and single-character wildcards with
    // many-characters wildcards between them. A match that fails after a
    // many-characters wildcard only ever needs to resume from the most recent
    // one, with that wildcard taking one character more: every earlier
    // wildcard can absorb whatever the later one would have taken. So one
    // resume point suffices, and no run of wildcards makes this exponential.
    const auto same = [ACaseSens](QChar A, QChar B) { return ACaseSens ? A == B : A.toUpper() == B.toUpper(); };
    const qsizetype len = AString.size();
    const int last = FSize - 1;  // index of the end item
    qsizetype pos = 0;
    int item = 0;
    int starItem = -1;     // item that follows the latest many-characters wildcard
    qsizetype starPos = 0; // text position where that wildcard's run ends
    bool starConsumed = false;  // the item at starItem has just had its wildcard taken

    while (true) {
        if (item <= last) {
            const TMaskItem &m = FMask[size_t(item)];
            if (m.ManyBefore && !starConsumed) {
                starItem = item;
                starPos = pos;
                starConsumed = true;
                continue;
            }
            starConsumed = false;
            if (item == last) {
                if (pos == len)
                    return true;
            } else if (pos < len && (m.AnyChar || same(m.Literal, AString.at(pos)))) {
                ++pos;
                ++item;
                continue;
            }
        }
        // Mismatch: let the latest many-characters wildcard take one more character.
        if (starItem < 0 || starPos >= len)
            return false;
        ++starPos;
        pos = starPos;
        item = starItem;
        starConsumed = true;
    }
}

bool MatchesWildcardMask(const QString &AString, const QString &AMaskValue, bool ACaseSens, QChar ASingleChar,
                         QChar AManyChars)
{
    const TMask mask(AMaskValue, ASingleChar, AManyChars);
    return mask.Matches(AString, ACaseSens);
}
