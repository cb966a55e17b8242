#pragma once
// The tokens of a text as one readable line, for scanner tests given as
// tables: "_" for whitespace, "NL" for a line break, otherwise the kind's
// name in the dialect's token table and the text in brackets, with "!" for a
// partial token.

#include "core/vxScanner.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

// Reads AText four ways and expects the same tokens: one by one on demand
// (Token), ahead of the requests as the parser reads (NextSignificant from
// significant token to significant token), all at once as a parse does
// before it starts (ReadAllUpTo) and as one stream (ReadNextToken).
template <class TScanner>
void ExpectReadingWaysAgree(const QString &AText)
{
    TScanner lazy, ahead, whole, stream;
    lazy.Init(AText);
    ahead.Init(AText);
    whole.Init(AText);
    stream.Init(AText);
    for (int i = ahead.NextSignificant(0); !ahead.Token(i)->IsEof(); i = ahead.NextSignificant(i + 1)) {
    }
    whole.ReadAllUpTo(static_cast<int>(AText.size()));
    EXPECT_TRUE(whole.Completed()) << AText.toStdString();
    const int count = lazy.Count();
    ASSERT_EQ(ahead.Count(), count) << AText.toStdString();
    ASSERT_EQ(whole.ReadCount(), count) << AText.toStdString();
    auto same = [](const TvxToken &A, const TvxToken &B) {
        return A.kind() == B.kind() && A.pos() == B.pos() && A.length() == B.length() &&
               A.partial() == B.partial() && A.isComment() == B.isComment() && A.val() == B.val();
    };
    for (int i = 0; i < count; ++i) {
        const TvxToken &one = *lazy.Token(i);
        const TvxToken streamed = stream.ReadNextToken();
        EXPECT_TRUE(same(one, *ahead.Token(i))) << "token " << i << " of " << AText.toStdString();
        EXPECT_TRUE(same(one, *whole.Token(i))) << "token " << i << " of " << AText.toStdString();
        EXPECT_TRUE(same(one, streamed)) << "token " << i << " of " << AText.toStdString();
        EXPECT_EQ(lazy.MatchKindAt(i), ahead.MatchKindAt(i)) << i;
        EXPECT_EQ(lazy.NextSignificant(i), ahead.NextSignificant(i)) << i;
        EXPECT_EQ(lazy.MatchKindAt(i), whole.MatchKindAt(i)) << i;
        EXPECT_EQ(lazy.NextSignificant(i), whole.NextSignificant(i)) << i;
    }
}

template <class TScanner>
QString RenderTokens(const QString &AText)
{
    ExpectReadingWaysAgree<TScanner>(AText);
    TScanner s;
    s.Init(AText);
    const TvxTokenTable &table = TScanner::TokenTable();
    QStringList parts;
    for (int i = 0;; ++i) {
        const TvxToken *t = s.Token(i);
        if (t->IsEof())
            break;
        if (t->kind() == vxTokenSpace)
            parts << QStringLiteral("_");
        else if (t->kind() == vxTokenEol)
            parts << QStringLiteral("NL");
        else
            parts << table.KindName(t->kind()) + QLatin1Char('[') + t->val() + QLatin1Char(']') +
                         (t->partial() ? QStringLiteral("!") : QString());
    }
    return parts.join(QLatin1Char(' '));
}
