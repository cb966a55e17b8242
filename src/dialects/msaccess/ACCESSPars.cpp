/*
 * Supplies the grammar engine with what it needs for Access SQL: the grammar, its predicates and
 * its rule builders are built once, on first use, and shared by the parser objects. The predicates
 * receive the running parser as an argument, so one shared table serves both server versions and
 * differing providers.
 */
#include "dialects/msaccess/ACCESSPars.h"

#include <memory>

#include "core/vxBaseSyntaxProvider.h"
#include "core/vxSQLContext.h"
#include "dialects/common/vxAnsiParser.h"
#include "platform/Exception.h"

namespace {

int Kw(const char16_t *AWord)
{
    // A word missing from the scanner's keyword table gives -1, which the assertion stops before
    // it enters the predicate table as a kind.
    const int kind = ACCESSScanner::KeywordKind(AWord);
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
    kinds.ComparisonOperators = {ackEqual, ackNotEqual, ackLess, ackLessEqual, ackGreater, ackGreaterEqual};
    TvxPredicateTable p = MakeAnsiPredicates(kinds);
    // SELECT ... INTO unless the provider denies it.
    p.Register(QStringLiteral("allowInto"), TvxPredicateTable::When([](const TvxBaseParser &AParser) {
                   const TvxBaseSQLContext *context = AParser.SQLContext();
                   const TvxBaseSyntaxProvider *provider = context ? context->SyntaxProvider() : nullptr;
                   // With no context or no provider INTO is allowed; only a provider whose
                   // DenyIntoClause is true bars it.
                   return !provider || !provider->DenyIntoClause();
               }));
    // Derived tables came with Jet 4.
    p.Register(QStringLiteral("jet4"),
               TvxPredicateTable::When([](const TvxBaseParser &AParser) { return AParser.ServerVersion >= 4; }));
    return p;
}

} // namespace

const TvxPredicateTable &ACCESSParser::Predicates()
{
    static const TvxPredicateTable predicates = MakePredicates();
    return predicates;
}

const TvxGrammar &ACCESSParser::GrammarTables()
{
    static const std::unique_ptr<TvxGrammar> grammar = [] {
        // The token table and the predicates are complete before the grammar is, so at program
        // exit they are destroyed after it.
        auto g = LoadAnsiGrammar(QStringLiteral("ACCESS"), ACCESSScanner::TokenTable(), Predicates(),
                                 ACCESSGrammar::RuleNames);
        // A bracket of an expression goes through eight rules (expression,
        // expressionAnd, expressionNot, expressionCompare, expressionAdd,
        // expressionFactor, expressionUnary, expressionTerm).
        g->SetRulesPerBracketLevel(8);
        return g;
    }();
    return *grammar;
}

const TvxRuleBuilders &ACCESSParser::RuleBuilders()
{
    // The constructor passes this object's address to the base class, so it has to be static
    // rather than a plain local.
    static const TvxRuleBuilders builders = [] {
        TvxRuleBuilders b;
        ACCESSBuilders::Register(b);
        return b;
    }();
    return builders;
}

ACCESSParser::ACCESSParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext)
    : TvxGrammarParser(AScanner, ASQLContext, GrammarTables(), &RuleBuilders())
{
}
