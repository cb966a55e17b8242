#include "dialects/universal/UNIVERSALPars.h"

#include "dialects/universal/UNIVERSALParsBuilders.h"
#include "platform/Exception.h"

#include <memory>
#include <utility>

using namespace vxplatform;

namespace {

int Kw(const char16_t *AWord)
{
    const int kind = UNIVERSALScanner::KeywordKind(AWord);
    VX_ASSERT(kind >= 0);
    return kind;
}

TvxPredicateTable MakePredicates()
{
    TvxPredicateTable p;
    // NOT LIKE, NOT BETWEEN and NOT IN are negated predicates, never the
    // negation of a logical term.
    p.Register(QStringLiteral("notBeforePredicate"),
               TvxPredicateTable::ExcludeSecondKinds({Kw(u"like"), Kw(u"between"), Kw(u"in")}));
    // A predicate with no left operand ("> 5", "LIKE 'a%'"), as the criteria
    // of a column are written, only when logical expressions are not strict.
    const std::vector<int> predicateStarts = {utkEqual,        utkNotEqual, utkBangEqual, utkLessEqual,
                                              utkNotGreater,   utkLess,     utkGreaterEqual, utkNotLess,
                                              utkGreater,      Kw(u"is"),   Kw(u"not"),   Kw(u"like"),
                                              Kw(u"between"), Kw(u"in")};
    p.Register(QStringLiteral("looseLeftOperand"),
               [predicateStarts](TvxBaseParser &AParser, TvxWayPointsList &AWays) {
                   if (AParser.StrictLogicalExpressions()) {
                       AWays.Clear();
                       return false;
                   }
                   return AParser.FilterWaysByKinds(AWays, predicateStarts);
               });
    // "= TRUE" and "= FALSE" as boolean constants, only when logical
    // expressions are not strict; otherwise TRUE and FALSE are column names.
    p.Register(QStringLiteral("booleanComparison"),
               TvxPredicateTable::When([](const TvxBaseParser &AParser) { return !AParser.StrictLogicalExpressions(); }));
    return p;
}

std::unique_ptr<TvxGrammar> LoadGrammar()
{
    auto grammar =
        TvxGrammar::FromResource(QStringLiteral(":/GRAMMAR/UNIVERSAL"), UNIVERSALScanner::TokenTable(),
                                 UNIVERSALParser::Predicates());
    // The rule indexes of TUNIVERSALRule follow the grammar text.
    VX_ASSERT_MSG(grammar->RuleCount() == urRuleCount, QStringLiteral("universal grammar: unexpected rule count"));
#define UNIVERSAL_RULE_CHECK(name)                                                                                   \
    VX_ASSERT_MSG(grammar->RuleIndex(QStringLiteral(#name)) == ur##name,                                             \
                  QStringLiteral("universal grammar: rule out of place: " #name));
    UNIVERSAL_GRAMMAR_RULES(UNIVERSAL_RULE_CHECK)
#undef UNIVERSAL_RULE_CHECK
    // One bracket level of an expression activates expression, expressionAdd,
    // expressionFactor, expressionUnary and expressionTerm (a condition four).
    grammar->SetRulesPerBracketLevel(5);
    return grammar;
}

TvxRuleBuilders MakeRuleBuilders()
{
    TvxRuleBuilders builders;
    UniversalBuilders::RegisterSelectBuilders(builders);
    UniversalBuilders::RegisterFromBuilders(builders);
    UniversalBuilders::RegisterConditionBuilders(builders);
    UniversalBuilders::RegisterExpressionBuilders(builders);
    UniversalBuilders::RegisterTypeBuilders(builders);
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
    static const std::unique_ptr<TvxGrammar> grammar = LoadGrammar();
    return *grammar;
}

const TvxRuleBuilders &UNIVERSALParser::RuleBuilders()
{
    static const TvxRuleBuilders builders = MakeRuleBuilders();
    return builders;
}

UNIVERSALParser::UNIVERSALParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext)
    : TvxGrammarParser(AScanner, ASQLContext, GrammarTables(), &RuleBuilders())
{
    // The rule each entry operation runs.
    static const std::pair<TvxParseEntry, const char *> kEntries[] = {
        {TvxParseEntry::Select, "selectStatement"},
        {TvxParseEntry::SubQuery, "subSelectStatement"},
        {TvxParseEntry::ObjectName, "dbObject"},
        {TvxParseEntry::Expression, "expression"},
        {TvxParseEntry::SelectItem, "selectItem"},
        {TvxParseEntry::LogicalExpression, "expressionLogical"},
        {TvxParseEntry::FromSource, "subTableSource"},
        {TvxParseEntry::Identifier, "identifier"},
        {TvxParseEntry::ExpressionsList, "expressionsList"},
    };
    for (const auto &e : kEntries)
        SetEntryRule(e.first, QString::fromLatin1(e.second));
}
