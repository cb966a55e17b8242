#pragma once
// The tokens of a text as one readable line, for scanner tests given as
// tables: "_" for whitespace, "NL" for a line break, otherwise the kind's
// name in the dialect's token table and the text in brackets, with "!" for a
// partial token.

#include "core/vxScanner.h"

#include <QString>
#include <QStringList>

template <class TScanner>
QString RenderTokens(const QString &AText)
{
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
