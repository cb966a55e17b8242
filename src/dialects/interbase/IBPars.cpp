/*
 * Turns InterBase token streams into syntax trees by feeding the shared grammar engine three
 * tables: predicates, grammar and rule builders. Each table is a function-local static, built on
 * first use and then shared by every parser. The grammar is loaded with the scanner's token table
 * and the predicates, so asking for it builds those first. During a parse the engine runs the
 * registered builders; the two for plans walk their rule with a reader and return an owned node.
 */
#include "dialects/interbase/IBPars.h"

#include "core/vxParser.h"
#include "dialects/interbase/IBBuilders.h"
#include "platform/Exception.h"

#include <memory>

namespace {

namespace G = IBGrammar;

// Looks the kind up by spelling, so the predicates don't depend on a keyword's position in the
// list. KeywordKind gives -1 for a word that is no keyword, which the assertion catches.
int Kw(const char16_t *AWord)
{
    const int kind = IBScanner::KeywordKind(AWord);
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
    kinds.ComparisonOperators = {ibtkEqual,   ibtkLess,       ibtkGreater,    ibtkLessEqual, ibtkGreaterEqual,
                                 ibtkNotLess, ibtkNotGreater, ibtkNotEqual,   ibtkBangEqual};
    // CONTAINING and STARTING can follow a left operand just as LIKE or IN can, so they are passed
    // as additional predicate starts.
    return MakeIBFamilyPredicates(kinds, {Kw(u"containing"), Kw(u"starting")});
}

using P = TvxGrammarParser;
using N = TvxConcreteNode;

// ( ε | JOIN | MERGE | SORT [ MERGE ] ) "(" member { "," member } ")"
TvxOwned<TastNode> BuildPlanExpression(P &p, const N &n)
{
    // The reader steps through the rule in grammar order. Each Token, Decision, Taken and Node
    // call must match the rule text, otherwise the later reads get the wrong element.
    TvxRuleReader r(p, n);
    TvxOwned<TIBSQLPlanExpression> plan = r.New<TIBSQLPlanExpression>();
    switch (r.Decision()) {
    case G::planExpression::kJOIN:
        r.Token();
        plan->PlanType = ptJoin;
        break;
    case G::planExpression::kMERGE:
        r.Token();
        plan->PlanType = ptMerge;
        break;
    case G::planExpression::kSORT:
        r.Token();
        plan->PlanType = ptSort;
        // The optional MERGE is a choice of its own: "SORT (...)" stays ptSort, while "SORT MERGE
        // (...)" reads a second token and becomes ptSortMerge.
        if (r.Taken()) {
            r.Token(); // MERGE
            plan->PlanType = ptSortMerge;
        }
        break;
    // No keyword stands before the parenthesis, so there is no token to read here and PlanType
    // keeps its initial ptNone.
    default:
        break;
    }
    r.Token(); // (
    // The result isn't needed, because an item and a nested plan are both added as a TastNode, but
    // the choice still has to be read to reach the member.
    r.Decision(); // item or nested plan
    plan->Add(r.Node<TastNode>());
    while (r.Taken()) {
        r.Token(); // ,
        r.Decision();
        plan->Add(r.Node<TastNode>());
    }
    r.Token(); // )
    return plan;
}

// `dbObject` ( NATURAL | INDEX "(" names ")" | ORDER name )
TvxOwned<TastNode> BuildPlanItem(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TIBSQLPlanItem> item = r.New<TIBSQLPlanItem>();
    item->ObjectName.Set(r.Node<TSQLDatabaseObject>());
    switch (r.Decision()) {
    case G::planItem::kINDEX:
        r.Token(); // INDEX
        r.Token(); // (
        item->PlanItemType = piIndex;
        item->Add(r.Node<TastTokenIdentifier>());
        // For "T INDEX (I1, I2)" the first name is added above, then one pass reads the comma and
        // I2, leaving two names in the list.
        while (r.Taken()) {
            r.Token(); // ,
            item->Add(r.Node<TastTokenIdentifier>());
        }
        r.Token(); // )
        break;
    case G::planItem::kORDER:
        r.Token(); // ORDER
        item->PlanItemType = piOrder;
        item->Add(r.Node<TastTokenIdentifier>());
        break;
    default:
        r.Token(); // NATURAL
        item->PlanItemType = piNatural;
        break;
    }
    return item;
}

TvxRuleBuilders MakeRuleBuilders()
{
    TvxRuleBuilders builders;
    // The template takes this grammar's choice constants and the InterBase FOR UPDATE node; the
    // start rule and the two plan rules are then registered by their grammar names.
    IBBuilders::RegisterIBFamilyBuilders<G::Choices, TIBSQLForUpdateClause>(builders);
    builders.Register(QStringLiteral("IB"), AnsiBuilders::BuildStartRule);
    builders.Register(QStringLiteral("planExpression"), BuildPlanExpression);
    builders.Register(QStringLiteral("planItem"), BuildPlanItem);
    return builders;
}

} // namespace

TvxPredicateTable MakeIBFamilyPredicates(const TvxAnsiPredicateKinds &AKinds, const std::vector<int> &AMoreStarts)
{
    // Starts from the ANSI predicates and registers looseLeftOperand, which accepts a left operand
    // only where one of the collected kinds can continue it.
    TvxPredicateTable p = MakeAnsiPredicates(AKinds);
    std::vector<int> predicateStarts = AKinds.ComparisonOperators;
    predicateStarts.insert(predicateStarts.end(), {AKinds.Is, AKinds.Not, AKinds.Like, AKinds.Between, AKinds.In});
    predicateStarts.insert(predicateStarts.end(), AMoreStarts.begin(), AMoreStarts.end());
    // The lambda holds its own copy of the kinds, since the table is used long after this
    // function's locals are gone.
    p.Register(QStringLiteral("looseLeftOperand"),
               [predicateStarts](TvxBaseParser &AParser, TvxWayPointsList &AWays) {
                   // With strict logical expressions on, this path is closed: the ways are emptied
                   // and the predicate fails.
                   if (AParser.StrictLogicalExpressions()) {
                       AWays.Clear();
                       return false;
                   }
                   return AParser.FilterWaysByKinds(AWays, predicateStarts);
               });
    return p;
}

const TvxPredicateTable &IBParser::Predicates()
{
    static const TvxPredicateTable predicates = MakePredicates();
    return predicates;
}

const TvxGrammar &IBParser::GrammarTables()
{
    static const std::unique_ptr<TvxGrammar> grammar =
        LoadAnsiGrammar(QStringLiteral("IB"), IBScanner::TokenTable(), Predicates(), G::RuleNames);
    return *grammar;
}

const TvxRuleBuilders &IBParser::RuleBuilders()
{
    static const TvxRuleBuilders builders = MakeRuleBuilders();
    return builders;
}

// The entry operations run the engine's default entry rules (selectStatement,
// subSelectStatement, dbObject, expression, selectItem, expressionLogical,
// subTableSource, identifier, expressionsList).
IBParser::IBParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext)
    : TvxGrammarParser(AScanner, ASQLContext, GrammarTables(), &RuleBuilders())
{
}
