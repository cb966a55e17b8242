/*
 * Supplies the predicates that steer ANSI-shaped grammars and loads a grammar with them. The token
 * kinds come from the dialect, and the predicate table made here is what LoadAnsiGrammar takes as
 * APredicates.
 */
#include "dialects/common/vxAnsiParser.h"

#include "core/vxParser.h"
#include "platform/Exception.h"

TvxPredicateTable MakeAnsiPredicates(const TvxAnsiPredicateKinds &AKinds)
{
    TvxPredicateTable p;
    p.Register(QStringLiteral("notBeforePredicate"),
               TvxPredicateTable::ExcludeSecondKinds({AKinds.Like, AKinds.Between, AKinds.In}));
    // Comparison operators plus the five keywords that can open a predicate lacking its left
    // operand. The lambda copies the list because it runs after this function has returned.
    std::vector<int> predicateStarts = AKinds.ComparisonOperators;
    predicateStarts.insert(predicateStarts.end(), {AKinds.Is, AKinds.Not, AKinds.Like, AKinds.Between, AKinds.In});
    p.Register(QStringLiteral("looseLeftOperand"),
               [predicateStarts](TvxBaseParser &AParser, TvxWayPointsList &AWays) {
                   if (AParser.StrictLogicalExpressions()) {
                       // In strict mode the remaining ways are dropped as well as the answer being
                       // false.
                       AWays.Clear();
                       return false;
                   }
                   return AParser.FilterWaysByKinds(AWays, predicateStarts);
               });
    p.Register(QStringLiteral("booleanComparison"),
               TvxPredicateTable::When([](const TvxBaseParser &AParser) { return !AParser.StrictLogicalExpressions(); }));
    return p;
}

std::unique_ptr<TvxGrammar> LoadAnsiGrammar(const QString &AName, const TvxTokenTable &ATokens,
                                            const TvxPredicateTable &APredicates, const char *const *ARuleNames,
                                            int ARuleCount)
{
    auto grammar = TvxGrammar::FromResource(QStringLiteral(":/GRAMMAR/") + AName, ATokens, APredicates);
    VX_ASSERT_MSG(grammar->RuleCount() == ARuleCount,
                  QStringLiteral("%1 grammar: unexpected rule count").arg(AName));
    // A rule's position in ARuleNames must equal its index in the grammar; comparing the counts
    // alone would miss two swapped rules.
    for (int i = 0; i < ARuleCount; ++i)
        VX_ASSERT_MSG(grammar->RuleIndex(QString::fromLatin1(ARuleNames[i])) == i,
                      QStringLiteral("%1 grammar: rule out of place: %2").arg(AName, QString::fromLatin1(ARuleNames[i])));
    grammar->SetRulesPerBracketLevel(5);
    return grammar;
}
