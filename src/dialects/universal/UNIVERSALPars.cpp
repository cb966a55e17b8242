#include "dialects/universal/UNIVERSALPars.h"

#include "dialects/common/vxAnsiBuilders.h"
#include "dialects/common/vxAnsiParser.h"
#include "platform/Exception.h"

#include <iterator>
#include <memory>

using namespace vxplatform;

namespace {

namespace G = UNIVERSALGrammar;

int Kw(const char16_t *AWord)
{
    const int kind = UNIVERSALScanner::KeywordKind(AWord);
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
    kinds.ComparisonOperators = {utkEqual, utkNotEqual, utkBangEqual,    utkLessEqual, utkNotGreater,
                                 utkLess,  utkGreaterEqual, utkNotLess, utkGreater};
    return MakeAnsiPredicates(kinds);
}

// Every rule of the universal grammar builds what the same rule of the ANSI
// grammars builds; only the start rule, the substring rule's name and the
// list of built-in function names are the universal grammar's own.
TvxRuleBuilders MakeRuleBuilders()
{
    TvxRuleBuilders builders;
    AnsiBuilders::RegisterSelectBuilders<G::Choices>(builders);
    AnsiBuilders::RegisterFromBuilders<G::Choices>(builders);
    AnsiBuilders::RegisterConditionBuilders<G::Choices>(builders);
    AnsiBuilders::RegisterExpressionBuilders<G::Choices>(builders);
    AnsiBuilders::RegisterTypeBuilders<G::Choices>(builders);
    builders.Register(QStringLiteral("UNIVERSAL"), AnsiBuilders::BuildStartRule);
    builders.Register(QStringLiteral("SubstringFunction"), AnsiBuilders::BuildSubstringFunction);
    // A plain function (the lambda's conversion), which the parser calls directly.
    builders.Register(QStringLiteral("builtInFunctionName"), +[](TvxGrammarParser &p, const TvxConcreteNode &n) {
        // One name per alternative, in the grammar's order.
        static const char *const names[] = {
            "Avg",         "Count",       "Max",          "Min",          "Sum",               "Position",
            "Char_Length", "Character_Length", "Octet_Length", "Bit_Length", "Extract",       "SubString",
            "Upper",       "Lower",       "Convert",      "Translate",    "Trim",              "Left",
            "Right",       "Replace",     "Current_Date", "Current_Time", "Current_Timestamp", "Day",
            "Hour",        "Microsecond", "Minute",       "Month",        "Second",            "Year",
            "NullIf",      "Coalesce"};
        static_assert(std::size(names) == G::builtInFunctionName::kCOALESCE + 1);
        return AnsiBuilders::BuildBuiltInFunctionName(p, n, names, static_cast<int>(std::size(names)));
    });
    return builders;
}

} // namespace

const TvxPredicateTable &UNIVERSALParser::Predicates()
{
    static const TvxPredicateTable predicates = MakePredicates();
    return predicates;
}

const TvxGrammar &UNIVERSALParser::GrammarTables()
{
    static const std::unique_ptr<TvxGrammar> grammar =
        LoadAnsiGrammar(QStringLiteral("UNIVERSAL"), UNIVERSALScanner::TokenTable(), Predicates(), G::RuleNames);
    return *grammar;
}

const TvxRuleBuilders &UNIVERSALParser::RuleBuilders()
{
    static const TvxRuleBuilders builders = MakeRuleBuilders();
    return builders;
}

// The entry operations run the engine's default entry rules (selectStatement,
// subSelectStatement, dbObject, expression, selectItem, expressionLogical,
// subTableSource, identifier, expressionsList).
UNIVERSALParser::UNIVERSALParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext)
    : TvxGrammarParser(AScanner, ASQLContext, GrammarTables(), &RuleBuilders())
{
}
