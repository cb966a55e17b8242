/*
 * Supplies the shared grammar engine with what it needs for this dialect: the grammar, the
 * predicates it names and the builders of its rules. Each table is made on first use, kept in a
 * function-local static and used by all parsers of the process. Loading the grammar asks for the
 * predicates, so they are complete by then. A predicate inspects the parser it is given, which
 * lets one loaded grammar serve every server version.
 */
#include "dialects/mssql/MSSQLPars.h"

#include "core/vxBaseSyntaxProvider.h"
#include "core/vxSQLContext.h"
#include "dialects/common/vxAnsiBuilders.h"
#include "dialects/common/vxAnsiParser.h"
#include "platform/Exception.h"

#include <memory>

namespace {

// Gives the token kind of a keyword and asserts that the keyword list knows it, so a misspelt word
// shows up when the predicates are first made.
int Kw(const char16_t *AWord)
{
    const int kind = MSSQLScanner::KeywordKind(AWord);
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
    kinds.ComparisonOperators = {mtkEqual,        mtkNotEqual, mtkBangEqual, mtkLessEqual, mtkNotGreater,
                                 mtkLess,         mtkGreaterEqual, mtkNotLess, mtkGreater,  mtkStarEqual,
                                 mtkStar};
    TvxPredicateTable p = MakeAnsiPredicates(kinds);
    // "= TRUE" needs Boolean constants too; otherwise TRUE is a name.
    p.Register(QStringLiteral("booleanComparison"), TvxPredicateTable::When([](const TvxBaseParser &AParser) {
                   return !AParser.StrictLogicalExpressions() && AParser.AllowBooleanConstants();
               }));
    // Versions are compared as major numbers when the predicate runs. A parser with ServerVersion
    // 10 passes since2005 (10 >= 9) but fails since2012 and upTo2000.
    p.Register(QStringLiteral("since2005"),
               TvxPredicateTable::When([](const TvxBaseParser &AParser) { return AParser.ServerVersion >= 9; }));
    p.Register(QStringLiteral("since2012"),
               TvxPredicateTable::When([](const TvxBaseParser &AParser) { return AParser.ServerVersion >= 11; }));
    p.Register(QStringLiteral("upTo2000"),
               TvxPredicateTable::When([](const TvxBaseParser &AParser) { return AParser.ServerVersion <= 8; }));
    p.Register(QStringLiteral("intoAllowed"), TvxPredicateTable::When([](const TvxBaseParser &AParser) {
                   return !MSSQLDenyIntoClause(AParser.SQLContext());
               }));
    return p;
}

TvxRuleBuilders MakeRuleBuilders()
{
    TvxRuleBuilders builders;
    // The shared builders of the rules written as in the ANSI grammars, and
    // the dialect's own.
    MSSQLBuilders::Register(builders);
    return builders;
}

} // namespace

// With no context or no provider the answer is false, so the intoAllowed predicate then accepts
// INTO.
bool MSSQLDenyIntoClause(TvxBaseSQLContext *ASQLContext)
{
    TvxBaseSyntaxProvider *provider = ASQLContext ? ASQLContext->SyntaxProvider() : nullptr;
    return provider && provider->DenyIntoClause();
}

const TvxPredicateTable &MSSQLParser::Predicates()
{
    static const TvxPredicateTable predicates = MakePredicates();
    return predicates;
}

const TvxGrammar &MSSQLParser::GrammarTables()
{
    static const std::unique_ptr<TvxGrammar> grammar = [] {
        // The bracket-level figure set below has to follow the grammar: adding a rule to that
        // expression chain, or removing one, changes the count.
        auto g = LoadAnsiGrammar(QStringLiteral("MSSQL"), MSSQLScanner::TokenTable(), Predicates(),
                                 MSSQLGrammar::RuleNames);
        // A bracket of an expression goes through eight rules (expression,
        // expressionBitwise, expressionAdd, expressionFactor,
        // expressionUnary, expressionAtTimezone, expressionMethodCall,
        // expressionTermNoColumn).
        g->SetRulesPerBracketLevel(8);
        return g;
    }();
    return *grammar;
}

const TvxRuleBuilders &MSSQLParser::RuleBuilders()
{
    static const TvxRuleBuilders builders = MakeRuleBuilders();
    return builders;
}

// The base receives a reference and a pointer to process-wide statics, so both stay valid for as
// long as the parser is in use.
MSSQLParser::MSSQLParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext)
    : TvxGrammarParser(AScanner, ASQLContext, GrammarTables(), &RuleBuilders())
{
}
