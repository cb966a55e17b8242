#pragma once
// String literals made from values and read back into values.
//
// A value a user typed (a criteria cell, a criteria item, a lookup filter, a
// value list, a catalog filter mask) becomes SQL text only as a string
// literal of its dialect, and a literal read back from SQL becomes a value
// only through the reverse of the same rules. The rules are the dialect's
// answer to TvxBaseSyntaxProvider::IsBackslashEscapeInStrings (MySQL unless
// its session has NO_BACKSLASH_ESCAPES, PostgreSQL with
// standard_conforming_strings off): TvxBaseSyntaxProvider::QuoteStringValue
// and UnquoteStringValue below read nothing else, so writing and reading
// always agree.

#include <QString>

class TvxBaseSQLContext;
class TvxBaseSyntaxProvider;

// AText in single quotes with every single quote doubled, and every
// backslash doubled too when ABackslashEscapes: the server reads AText back,
// and no text can end the literal early.
QString QuoteStringLiteral(const QString &AText, bool ABackslashEscapes);
// The text a single-quoted literal stands for: the quotes taken off, a
// doubled quote made single and, when ABackslashEscapes, each backslash
// escape undone as MySQL reads it (\n a line break, \' a quote, \\ one
// backslash; \% and \_ stay as written, for LIKE). Any other text is
// returned as is.
QString UnquoteStringLiteral(const QString &ALiteral, bool ABackslashEscapes);

// The dialect's literal of a value: AProvider->QuoteStringValue; without a
// dialect the literal of standard SQL (quotes doubled).
QString QuoteStringValue(const TvxBaseSQLContext *AContext, const QString &AText);
// The value of a literal of the dialect: its escaping undone by the same
// rules; without a dialect, by those of standard SQL.
QString UnquoteStringValue(const TvxBaseSyntaxProvider *AProvider, const QString &ALiteral);
QString UnquoteStringValue(const TvxBaseSQLContext *AContext, const QString &ALiteral);
