/*
 * Builds the tables the SQL-92 parser runs on (predicates, grammar and rule builders) and passes
 * the grammar and the builders to the shared grammar engine. Each table is a function-local
 * static, made on first use and shared by every parser after that. Loading the grammar asks for
 * the scanner's token table and the predicates, so both are complete before the grammar exists.
 */
#include "dialects/sql92/SQL92Pars.h"

#include "core/vxASTExpressions.h"
#include "core/vxASTTokens.h"
#include "core/vxRuleReader.h"
#include "dialects/common/vxAnsiBuilders.h"
#include "dialects/common/vxAnsiParser.h"
#include "platform/Exception.h"

#include <iterator>
#include <memory>

using namespace vxplatform;

namespace {

namespace G = SQL92Grammar;

// A word missing from the scanner's list comes back as -1; the assertion is there to catch it
// before it gets among the predicate kinds.
int Kw(const char16_t *AWord)
{
    const int kind = SQL92Scanner::KeywordKind(AWord);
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
    // Nine operators count as comparisons; "?=" is a symbol of the dialect too but is not one of
    // them.
    kinds.ComparisonOperators = {stkEqual, stkNotEqual, stkBangEqual,    stkLessEqual, stkNotGreater,
                                 stkLess,  stkGreaterEqual, stkNotLess, stkGreater};
    return MakeAnsiPredicates(kinds);
}

TvxRuleBuilders MakeRuleBuilders()
{
    TvxRuleBuilders builders;
    AnsiBuilders::RegisterSelectBuilders<G::Choices>(builders);
    AnsiBuilders::RegisterFromBuilders<G::Choices>(builders);
    AnsiBuilders::RegisterConditionBuilders<G::Choices>(builders);
    AnsiBuilders::RegisterExpressionBuilders<G::Choices>(builders);
    AnsiBuilders::RegisterTypeBuilders<G::Choices>(builders);

    auto reg = [&builders](const char *ARule, TvxRuleBuilderFunction ABuilder, uint64_t AHandsOn = 0) {
        builders.Register(QString::fromLatin1(ARule), ABuilder, AHandsOn);
    };
    reg("SQL92", AnsiBuilders::BuildStartRule);
    AnsiBuilders::RegisterSpecialFunctionBuilders<G::Choices>(builders);
    reg("builtInFunctionName", [](TvxGrammarParser &p, const TvxConcreteNode &n) {
        // One name per alternative, in the grammar's order.
        static const char *const names[] = {"Position",  "Char_Length", "Character_Length", "Octet_Length",
                                            "Bit_Length", "Extract",     "SubString",        "Upper",
                                            "Lower",      "Convert",     "Translate",        "Trim",
                                            "Current_Date", "Current_Time", "Current_Timestamp", "NullIf",
                                            "Coalesce"};
        // kCOALESCE is the last alternative, so 17 names require it to be 16. The check covers the
        // number of names only; their order has to be kept in step with the grammar by hand.
        static_assert(std::size(names) == G::builtInFunctionName::kCOALESCE + 1);
        return AnsiBuilders::BuildBuiltInFunctionName(p, n, names, static_cast<int>(std::size(names)));
    });
    return builders;
}

} // namespace

const TvxPredicateTable &SQL92Parser::Predicates()
{
    static const TvxPredicateTable predicates = MakePredicates();
    return predicates;
}

const TvxGrammar &SQL92Parser::GrammarTables()
{
    // The static owns the grammar, so the returned reference stays valid until the process ends.
    // If loading throws, the static stays uninitialised and the next call tries again.
    static const std::unique_ptr<TvxGrammar> grammar =
        LoadAnsiGrammar(QStringLiteral("SQL92"), SQL92Scanner::TokenTable(), Predicates(), G::RuleNames);
    return *grammar;
}

const TvxRuleBuilders &SQL92Parser::RuleBuilders()
{
    static const TvxRuleBuilders builders = MakeRuleBuilders();
    return builders;
}

// The entry operations run the engine's default entry rules (selectStatement,
// subSelectStatement, dbObject, expression, selectItem, expressionLogical,
// subTableSource, identifier, expressionsList).
SQL92Parser::SQL92Parser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext)
    : TvxGrammarParser(AScanner, ASQLContext, GrammarTables(), &RuleBuilders())
{
}
