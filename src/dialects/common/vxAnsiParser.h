#pragma once
// What the parsers of the ANSI-shaped dialects share besides their rule
// builders (AnsiBuilders): the three conditions their grammars name as
// predicates, and the loading of a grammar resource checked against the rule
// enumeration generated from the same text.

#include "core/vxGrammar.h"

#include <QString>

#include <iterator>
#include <memory>
#include <vector>

// The token kinds a dialect's predicates test.
struct TvxAnsiPredicateKinds
{
    int Like = -1, Between = -1, In = -1, Is = -1, Not = -1;
    // "=", "<>", "!=", "<=", "!>", "<", ">=", "!<", ">".
    std::vector<int> ComparisonOperators;
};

// notBeforePredicate: NOT is a negation only when LIKE, BETWEEN or IN does
//   not follow it (NOT LIKE ... is a negated predicate).
// looseLeftOperand: a predicate without its left operand ("> 5",
//   "LIKE 'a%'", as the criteria of a column are written), only when logical
//   expressions are not strict, and only at a token that starts a predicate.
// booleanComparison: "= TRUE" / "= FALSE" as boolean constants, only when
//   logical expressions are not strict (otherwise TRUE and FALSE are names).
TvxPredicateTable MakeAnsiPredicates(const TvxAnsiPredicateKinds &AKinds);

// The grammar resource ":/GRAMMAR/<AName>", asserted to hold the rules of
// ARuleNames at their indexes (the generated rule enumeration), with five
// rules per bracket level of an expression (expression, expressionAdd,
// expressionFactor, expressionUnary, expressionTerm).
std::unique_ptr<TvxGrammar> LoadAnsiGrammar(const QString &AName, const TvxTokenTable &ATokens,
                                            const TvxPredicateTable &APredicates, const char *const *ARuleNames,
                                            int ARuleCount);

template <size_t N>
std::unique_ptr<TvxGrammar> LoadAnsiGrammar(const QString &AName, const TvxTokenTable &ATokens,
                                            const TvxPredicateTable &APredicates, const char *const (&ARuleNames)[N])
{
    return LoadAnsiGrammar(AName, ATokens, APredicates, ARuleNames, static_cast<int>(N));
}
