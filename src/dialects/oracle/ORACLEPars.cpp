/*
 * Binds the Oracle scanner, grammar and node builders to the shared grammar engine. Constructing
 * the first parser loads the grammar, which in turn builds the predicate table it is loaded with.
 * The tables are function-local statics shared by later parsers, so nothing specific to one parser
 * may be stored in them.
 */
#include "dialects/oracle/ORACLEPars.h"

#include <memory>

#include "dialects/common/vxAnsiParser.h"
#include "platform/Exception.h"

namespace {

// Words passed here must be keywords of ORACLEScanner; a negative kind trips the assertion.
int Kw(const char16_t *AWord)
{
    const int kind = ORACLEScanner::KeywordKind(AWord);
    VX_ASSERT(kind >= 0);
    return kind;
}

TvxPredicateTable MakePredicates()
{
    TvxAnsiPredicateKinds kinds;
    kinds.Like = Kw(u"like");
    kinds.Between = Kw(u"between");
    kinds.In = Kw(u"in");
    kinds.Is = Kw(u"is");
    kinds.Not = Kw(u"not");
    kinds.ComparisonOperators = {otkEqual, otkNotEqual,     otkBangEqual, otkLessEqual, otkNotGreater,
                                 otkLess,  otkGreaterEqual, otkNotLess,   otkGreater};
    TvxPredicateTable p = MakeAnsiPredicates(kinds);
    // Each lambda copies its version because it outlives the loop, and reads ServerVersion when
    // tested, so one table serves different servers. With ServerVersion 11, since9 and since10
    // hold and since12 fails.
    for (int version : {9, 10, 12})
        p.Register(QStringLiteral("since%1").arg(version),
                   TvxPredicateTable::When(
                       [version](const TvxBaseParser &AParser) { return AParser.ServerVersion >= version; }));
    return p;
}

TvxRuleBuilders MakeRuleBuilders()
{
    TvxRuleBuilders builders;
    ORACLEBuilders::Register(builders);
    return builders;
}

} // namespace

const TvxPredicateTable &ORACLEParser::Predicates()
{
    static const TvxPredicateTable predicates = MakePredicates();
    return predicates;
}

const TvxGrammar &ORACLEParser::GrammarTables()
{
    // The initializer finishes the bracket setting before the grammar becomes const and reaches a
    // parser.
    static const std::unique_ptr<TvxGrammar> grammar = [] {
        auto g = LoadAnsiGrammar(QStringLiteral("ORACLE"), ORACLEScanner::TokenTable(), Predicates(),
                                 ORACLEGrammar::RuleNames);
        // A bracket of an expression goes through four rules (expression,
        // expressionFactor, expressionUnary, expressionTerm).
        g->SetRulesPerBracketLevel(4);
        return g;
    }();
    return *grammar;
}

const TvxRuleBuilders &ORACLEParser::RuleBuilders()
{
    static const TvxRuleBuilders builders = MakeRuleBuilders();
    return builders;
}

ORACLEParser::ORACLEParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext)
    : TvxGrammarParser(AScanner, ASQLContext, GrammarTables(), &RuleBuilders())
{
}
