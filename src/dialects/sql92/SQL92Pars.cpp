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
using AnsiBuilders::kNewLine;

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
    kinds.ComparisonOperators = {stkEqual, stkNotEqual, stkBangEqual,    stkLessEqual, stkNotGreater,
                                 stkLess,  stkGreaterEqual, stkNotLess, stkGreater};
    return MakeAnsiPredicates(kinds);
}

// --- the rules SQL-92 has on its own -------------------------------------------

// EXTRACT "(" `extractField` ( "," | FROM ) `expression` ")": the call as a
// token list, the field keyword and FROM written as given.
TvxOwned<TastNode> BuildExtractExpression(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TSQLExpressionNodesList> node = r.New<TSQLExpressionNodesList>();
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    r.Token(); // EXTRACT
    list->AddBuiltin(QStringLiteral("Extract"), false, kNewLine);
    r.Token(); // (
    list->AddSymbol(QStringLiteral("("), false, kNewLine);
    list->Add(r.Node<TastTokenKeyword>());
    if (r.Decision() == G::extractExpression::kComma) {
        r.Token();
        list->AddSymbol(QStringLiteral(","), false, kNewLine);
        list->AddSpace(kNewLine);
    } else {
        r.Token(); // FROM
        list->AddSpace(kNewLine);
        list->AddKeyword(QStringLiteral("From"), false, kNewLine);
        list->AddSpace(kNewLine);
    }
    list->Add(r.Node<TSQLExpressionItem>());
    r.Token(); // )
    list->AddSymbol(QStringLiteral(")"), false, kNewLine);
    node->Items.Set(std::move(list));
    return node;
}

TvxOwned<TastNode> BuildKeywordOf(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, const char *const *AWords,
                         int ACount)
{
    TvxRuleReader r(AParser, ANode);
    const int alternative = r.Decision();
    VX_ASSERT(alternative >= 0 && alternative < ACount);
    r.Token();
    return r.New<TastTokenKeyword>(QString::fromLatin1(AWords[alternative]));
}

TvxRuleBuilders MakeRuleBuilders()
{
    TvxRuleBuilders builders;
    AnsiBuilders::RegisterSelectBuilders<G::Choices>(builders);
    AnsiBuilders::RegisterFromBuilders<G::Choices>(builders);
    AnsiBuilders::RegisterConditionBuilders<G::Choices>(builders);
    AnsiBuilders::RegisterExpressionBuilders<G::Choices>(builders);
    AnsiBuilders::RegisterTypeBuilders<G::Choices>(builders);

    auto reg = [&builders](const char *ARule, TvxRuleBuilder ABuilder) {
        builders.Register(QString::fromLatin1(ARule), std::move(ABuilder));
    };
    reg("SQL92", AnsiBuilders::BuildStartRule);
    reg("substringFunction", AnsiBuilders::BuildSubstringFunction);
    reg("builtInFunctionName", [](TvxGrammarParser &p, const TvxConcreteNode &n) {
        // One name per alternative, in the grammar's order.
        static const char *const names[] = {"Position",  "Char_Length", "Character_Length", "Octet_Length",
                                            "Bit_Length", "Extract",     "SubString",        "Upper",
                                            "Lower",      "Convert",     "Translate",        "Trim",
                                            "Current_Date", "Current_Time", "Current_Timestamp", "NullIf",
                                            "Coalesce"};
        static_assert(std::size(names) == G::builtInFunctionName::kCOALESCE + 1);
        return AnsiBuilders::BuildBuiltInFunctionName(p, n, names, static_cast<int>(std::size(names)));
    });
    reg("numericValueFunction", AnsiBuilders::BuildSubExpression);
    reg("extractExpression", BuildExtractExpression);
    reg("extractField", [](TvxGrammarParser &p, const TvxConcreteNode &n) -> TvxOwned<TastNode> {
        TvxRuleReader r(p, n);
        r.Decision(); // date-time or time-zone field
        return r.Node<TastTokenKeyword>();
    });
    reg("datetimeField", [](TvxGrammarParser &p, const TvxConcreteNode &n) -> TvxOwned<TastNode> {
        TvxRuleReader r(p, n);
        if (r.Decision() == G::datetimeField::kNonSecondDatetimeField)
            return r.Node<TastTokenKeyword>();
        r.Token(); // SECOND
        return r.New<TastTokenKeyword>(QStringLiteral("Second"));
    });
    reg("timeZoneField", [](TvxGrammarParser &p, const TvxConcreteNode &n) {
        static const char *const words[] = {"TimeZone_Hour", "TimeZone_Minute"};
        static_assert(G::timeZoneField::kTIMEZONE_MINUTE + 1 == std::size(words));
        return BuildKeywordOf(p, n, words, static_cast<int>(std::size(words)));
    });
    reg("trimFunction", AnsiBuilders::BuildTrimFunction<G::Choices>);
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
