/*
 * Converts text to SQL string literals and back, one loop over the characters in each direction.
 * The functions that take a flag do that work. The others look up the dialect, going from context
 * to syntax provider, and use doubled quotes alone when either is null.
 */
#include "core/vxStringLiterals.h"

#include "core/vxBaseSyntaxProvider.h"
#include "core/vxSQLContext.h"

QString QuoteStringLiteral(const QString &AText, bool ABackslashEscapes)
{
    QString result;
    result.reserve(AText.size() + 2);
    result += QLatin1Char('\'');
    for (QChar c : AText) {
        if (c == QLatin1Char('\'') || (ABackslashEscapes && c == QLatin1Char('\\')))
            result += c;
        result += c;
    }
    result += QLatin1Char('\'');
    return result;
}

QString UnquoteStringLiteral(const QString &ALiteral, bool ABackslashEscapes)
{
    // The length test turns away a lone quote, which both starts and ends with one.
    if (ALiteral.size() < 2 || !ALiteral.startsWith(QLatin1Char('\'')) || !ALiteral.endsWith(QLatin1Char('\'')))
        return ALiteral;
    const QStringView inner = QStringView(ALiteral).mid(1, ALiteral.size() - 2);
    QString result;
    result.reserve(inner.size());
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        if (c == QLatin1Char('\'') && i + 1 < inner.size() && inner[i + 1] == QLatin1Char('\'')) {
            result += c;
            ++i;
        } else if (ABackslashEscapes && c == QLatin1Char('\\') && i + 1 < inner.size()) {
            // Stepping past the second character keeps it from opening an escape of its own:
            // backslash, backslash, n gives a backslash and an n, not a line break.
            const QChar next = inner[++i];
            switch (next.unicode()) {
            case '0': result += QChar(0); break;
            case 'b': result += QLatin1Char('\b'); break;
            case 'n': result += QLatin1Char('\n'); break;
            case 'r': result += QLatin1Char('\r'); break;
            case 't': result += QLatin1Char('\t'); break;
            case 'Z': result += QChar(0x1A); break;
            case '%':
            case '_':
                result += c;
                result += next;
                break;
            default: result += next; break;
            }
        } else {
            result += c;
        }
    }
    return result;
}

QString QuoteStringValue(const TvxBaseSQLContext *AContext, const QString &AText)
{
    const TvxBaseSyntaxProvider *provider = AContext ? AContext->SyntaxProvider() : nullptr;
    return provider ? provider->QuoteStringValue(AText) : QuoteStringLiteral(AText, false);
}

QString UnquoteStringValue(const TvxBaseSyntaxProvider *AProvider, const QString &ALiteral)
{
    return UnquoteStringLiteral(ALiteral, AProvider && AProvider->IsBackslashEscapeInStrings());
}

QString UnquoteStringValue(const TvxBaseSQLContext *AContext, const QString &ALiteral)
{
    // The conditional has the provider's pointer type even when it is null, so the call picks the
    // provider overload.
    return UnquoteStringValue(AContext ? AContext->SyntaxProvider() : nullptr, ALiteral);
}
