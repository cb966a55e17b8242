/*
 * Keeps each keyword twice, as a dictionary entry under its lower-case form for look-up and in a
 * vector for iteration in the order added.
 */
#include "editor/vxKeywordLists.h"

namespace {

// ASCII lower case: letters outside A..Z keep their case.
QString AsciiLower(const QString &AText)
{
    QString result = AText;
    for (QChar &c : result)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return result;
}

} // namespace

void TvxKeywordsList::Add(const QString &AKeyword)
{
    // Runs first: when it raises for a duplicate, the vector stays unchanged.
    fItems.Add(AsciiLower(AKeyword), AKeyword);
    fKeywords.push_back(AKeyword);
}

bool TvxKeywordsList::Contains(const QString &AKeyword) const
{
    return fItems.ContainsKey(AsciiLower(AKeyword));
}

void TvxKeywordsList::Clear()
{
    fItems.Clear();
    fKeywords.clear();
}
