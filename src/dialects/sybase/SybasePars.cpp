#include "dialects/sybase/SybasePars.h"

#include <memory>

#include "dialects/common/vxAnsiParser.h"
#include "platform/Exception.h"

namespace {

int Kw(const char16_t *AWord)
{
    const int kind = SybaseScanner::KeywordKind(AWord);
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
    // "*" too: it begins the outer-join comparison "*=".
    kinds.ComparisonOperators = {stkEqual, stkNotEqual,     stkBangEqual, stkLessEqual, stkNotGreater,
                                 stkLess,  stkGreaterEqual, stkNotLess,   stkGreater,   stkStar};
    TvxPredicateTable p = MakeAnsiPredicates(kinds);
    // "= TRUE" as a Boolean constant whenever logical expressions are not
    // strict (the dialect has no switch of its own for it).
    p.Register(QStringLiteral("booleanComparison"), TvxPredicateTable::When([](const TvxBaseParser &AParser) {
                   return !AParser.StrictLogicalExpressions();
               }));
    p.Register(QStringLiteral("since9"),
               TvxPredicateTable::When([](const TvxBaseParser &AParser) { return AParser.ServerVersion >= 9; }));
    return p;
}

} // namespace

const TvxPredicateTable &SybaseParser::Predicates()
{
    static const TvxPredicateTable predicates = MakePredicates();
    return predicates;
}

const TvxGrammar &SybaseParser::GrammarTables()
{
    static const std::unique_ptr<TvxGrammar> grammar = [] {
        auto g = LoadAnsiGrammar(QStringLiteral("Sybase"), SybaseScanner::TokenTable(), Predicates(),
                                 SybaseGrammar::RuleNames);
        // A bracket of an expression goes through five rules (expression,
        // expressionBinary, expressionFactor, expressionUnary, expressionTerm).
        g->SetRulesPerBracketLevel(5);
        return g;
    }();
    return *grammar;
}

const TvxRuleBuilders &SybaseParser::RuleBuilders()
{
    static const TvxRuleBuilders builders = [] {
        TvxRuleBuilders b;
        SybaseBuilders::Register(b);
        return b;
    }();
    return builders;
}

SybaseParser::SybaseParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext)
    : TvxGrammarParser(AScanner, ASQLContext, GrammarTables(), &RuleBuilders())
{
}
