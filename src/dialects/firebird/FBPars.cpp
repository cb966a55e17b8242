/*
 * Turns parsed Firebird SQL into syntax-tree nodes. The parser gives its base class a grammar and
 * a map from rule names to builder functions, both made on first use and shared by later parsers.
 * A builder reads its rule from left to right through a TvxRuleReader, so its calls must follow
 * the rule's own order of tokens, choices and sub-rules, even where a result is dropped. The
 * InterBase family's builders are registered first and Firebird's after them. Forms without a
 * dedicated node are kept as token lists, which WalkTokens fills.
 */
#include "dialects/firebird/FBPars.h"

#include "core/vxParser.h"
#include "dialects/common/vxAnsiParser.h"
#include "dialects/firebird/FBNodes.h"
#include "dialects/interbase/IBBuilders.h"
#include "dialects/interbase/IBPars.h"
#include "platform/Exception.h"

#include <iterator>
#include <memory>

namespace {

namespace G = FBGrammar;
using P = TvxGrammarParser;
using N = TvxConcreteNode;
using AnsiBuilders::kNewLine;

int Kw(const char16_t *AWord)
{
    const int kind = FBScanner::KeywordKind(AWord);
    // A negative kind means the scanner's table has no such keyword, so a misspelt word shows up
    // while the predicates are being made.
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
    kinds.ComparisonOperators = {fbtkEqual,   fbtkLess,       fbtkGreater,  fbtkLessEqual, fbtkGreaterEqual,
                                 fbtkNotLess, fbtkNotGreater, fbtkNotEqual, fbtkBangEqual};
    TvxPredicateTable p =
        MakeIBFamilyPredicates(kinds, {Kw(u"containing"), Kw(u"starting"), Kw(u"similar")});
    // The grammar can ask for since15, since20, since25 and since30. Each lambda copies its
    // version, as the loop variable is gone when it runs, and reads ServerVersion from the parser
    // at hand, so one table serves parsers set to different versions. With ServerVersion 25 the
    // first three hold and since30 does not.
    for (int version : {15, 20, 25, 30})
        p.Register(QStringLiteral("since%1").arg(version), TvxPredicateTable::When([version](const TvxBaseParser &AParser) {
                       return AParser.ServerVersion >= version;
                   }));
    return p;
}

bool IsKeywordKind(int AKind)
{
    // Relies on the keyword kinds being one unbroken run; the upper bound is exclusive.
    return AKind >= fbtkFirstKeyword && AKind < fbtkFirstKeyword + fbtkKeywordCount;
}

// The spelling of a function form's name.
QString FunctionSpelling(const QString &ALower)
{
    // The comparison is case-sensitive, so the name must arrive in lower case, as WalkTokens
    // passes it. A name not listed here takes the family's keyword spelling.
    if (ALower == QLatin1String("iif"))
        return QStringLiteral("iif");
    if (ALower == QLatin1String("dateadd"))
        return QStringLiteral("DateAdd");
    if (ALower == QLatin1String("datediff"))
        return QStringLiteral("DateDiff");
    return IBBuilders::KeywordSpelling(ALower);
}

// The items of a rule as a token list: keywords in their fixed spelling
// (the first one of a function form as its built-in name), symbols and the
// nodes of the sub-rules. A space goes between items, except after "(",
// before "," and ")", and between a function's name and its "(".
void WalkTokens(P &p, const N &n, TastNodeWithList *AList, bool AFunction)
{
    // Remembers what was written last, which decides the next space. For iif(a, b): the name sets
    // kName, so "(" follows directly; kOpen keeps a tight; the comma is a closing symbol; and b
    // gets a space because the comma left kOther.
    enum { kNone, kOpen, kName, kOther } last = kNone;
    for (const N::TItem &item : n.Items()) {
        if (!item.IsToken()) {
            if (last != kNone && last != kOpen)
                AList->AddSpace(kNewLine);
            AList->AddNode(p.Build(*item.Node), false, kNewLine);
            last = kOther;
            continue;
        }
        const TvxToken *token = p.GetScanner()->GetToken(item.TokenIndex);
        const QString text = token->val();
        if (IsKeywordKind(token->kind())) {
            if (last != kNone && last != kOpen)
                AList->AddSpace(kNewLine);
            // Only a keyword that opens the rule can be a function's name. In a rule that starts
            // with a value, such as one with AT TIME ZONE, the value has already set kOther, so AT
            // is written as a keyword.
            if (AFunction && last == kNone) {
                AList->AddBuiltin(FunctionSpelling(text.toLower()), false, kNewLine);
                last = kName;
            } else {
                AList->AddKeyword(IBBuilders::KeywordSpelling(text.toLower()), false, kNewLine);
                last = kOther;
            }
            continue;
        }
        const bool open = text == QLatin1String("(");
        const bool closing = text == QLatin1String(",") || text == QLatin1String(")");
        // A bracket after an ordinary keyword does get its space, because the keyword left kOther
        // and not kName.
        if (!closing && last != kNone && last != kOpen && !(open && last == kName))
            AList->AddSpace(kNewLine);
        // Tokens that are not keywords keep their text as written.
        AList->AddSymbol(text, false, kNewLine);
        last = open ? kOpen : kOther;
    }
}

// A PLAN rule as a token list.
TvxOwned<TastNode> BuildPlanList(P &p, const N &n)
{
    TvxOwned<TastNodeWithList> list(TastNodeWithList::Create(p.SQLContext()));
    WalkTokens(p, n, list.get(), false);
    return list;
}

// A function form or AT TIME ZONE kept as written (TSQLExpressionNodesList).
TvxOwned<TastNode> BuildNodesListForm(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionNodesList> node = r.New<TSQLExpressionNodesList>();
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    WalkTokens(p, n, list.get(), true);
    node->Items.Set(std::move(list));
    return node;
}

// A form kept as its token list, keywords in their fixed spelling: a window
// function (the call, then OVER and its window) and NEXT VALUE FOR.
TvxOwned<TastNode> BuildTokenListForm(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionNodesList> node = r.New<TSQLExpressionNodesList>();
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    // With false the leading word stays a keyword: NEXT in NEXT VALUE FOR is not turned into a
    // built-in function name.
    WalkTokens(p, n, list.get(), false);
    node->Items.Set(std::move(list));
    return node;
}

// TRUE, FALSE and UNKNOWN as values (Firebird 3); the other terms as the
// family builds them.
TvxOwned<TastNode> BuildExpressionTerm(P &p, const N &n)
{
    {
        // This reader only looks at the first choice. Its block ends before the family builder
        // reads the same node again from the start.
        TvxRuleReader r(p, n);
        if (r.Decision() == G::expressionTerm::kBooleanLiteral) {
            static const char *const words[] = {"True", "False", "Unknown"};
            const int word = r.Decision();
            // The words are picked by distance from kTRUE, so kUNKNOWN gives index 2. The
            // assertion checks their number; their order has to follow the grammar's alternatives.
            static_assert(G::expressionTerm::kUNKNOWN - G::expressionTerm::kTRUE + 1 == std::size(words));
            r.Token();
            TvxOwned<TSQLExpressionConstant> constant = r.New<TSQLExpressionConstant>();
            constant->AddKeyword(QString::fromLatin1(words[word - G::expressionTerm::kTRUE]), false, kNewLine);
            return constant;
        }
    }
    return AnsiBuilders::BuildExpressionTerm<G::Choices>(p, n);
}

// The family's predicates and IS [ NOT ] TRUE / FALSE / UNKNOWN.
struct TFBPredicates : IBBuilders::TFamilyPredicates<G::Choices>
{
    template <class TIs>
    static TvxOwned<TastNode> NewIs(TvxRuleReader &r, bool AHaveNot, TvxOwned<TSQLExpressionItem> ALeft)
    {
        TvxOwned<TIs> is = r.New<TIs>();
        is->HaveNot = AHaveNot;
        is->LExpression.Set(std::move(ALeft));
        return is;
    }
    static TvxOwned<TastNode> Predicate(TvxRuleReader &r, int ATail, TvxOwned<TSQLExpressionItem> ALeft)
    {
        // Other tails are passed on before anything is read from r, so the family finds the reader
        // at the start of the tail.
        if (ATail != G::expressionLogicalTerm::kIsBoolean)
            return IBBuilders::TFamilyPredicates<G::Choices>::Predicate(r, ATail, std::move(ALeft));
        r.Token(); // IS
        const bool haveNot = r.Taken();
        if (haveNot)
            r.Token();
        // The choice comes before its token in reading order. For x IS NOT FALSE, haveNot is true
        // and word is kIsFalse, which gives a TSQLExpressionIsFalse with HaveNot set.
        const int word = r.Decision();
        r.Token(); // TRUE, FALSE or UNKNOWN
        switch (word) {
        case G::expressionLogicalTerm::kIsTrue: return NewIs<TSQLExpressionIsTrue>(r, haveNot, std::move(ALeft));
        case G::expressionLogicalTerm::kIsFalse: return NewIs<TSQLExpressionIsFalse>(r, haveNot, std::move(ALeft));
        default: return NewIs<TSQLExpressionIsUnknown>(r, haveNot, std::move(ALeft));
        }
    }
};

// OFFSET `offsetFetchValue` ( ROW | ROWS )
TvxOwned<TastNode> BuildResultOffsetClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // OFFSET
    TvxOwned<TSQLResultOffsetClause> clause = r.New<TSQLResultOffsetClause>();
    clause->Count.Set(r.Node<TSQLExpressionItem>());
    // The choice is read only to keep the reader in step. The tree does not record whether ROW or
    // ROWS was written.
    r.Decision();
    r.Token(); // ROW or ROWS
    return clause;
}

// FETCH ( FIRST | NEXT ) [ `offsetFetchValue` ] ( ROW | ROWS ) ONLY: one row
// without a count.
TvxOwned<TastNode> BuildFetchFirstClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // FETCH
    r.Decision();
    r.Token(); // FIRST or NEXT
    TvxOwned<TSQLFetchFirstClause> clause = r.New<TSQLFetchFirstClause>();
    // Without a number Count stays unset, which is how the tree tells FETCH FIRST ROW ONLY from a
    // written count of 1.
    if (r.Taken())
        clause->Count.Set(r.Node<TSQLExpressionItem>());
    r.Decision();
    r.Token(); // ROW or ROWS
    r.Token(); // ONLY
    return clause;
}

// WITH [ RECURSIVE ] `withClauseItem` { "," `withClauseItem` }
TvxOwned<TastNode> BuildWithClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLWithClause> clause = r.New<TSQLWithClause>();
    r.Token(); // WITH
    if (r.Taken()) {
        r.Token(); // RECURSIVE
        // The keyword node exists only when RECURSIVE was written; otherwise the field stays
        // unset.
        clause->Recursive.Set(r.New<TastTokenKeyword>(QStringLiteral("Recursive")));
    }
    clause->Add(r.Node<TSQLWithClauseItem>());
    // Taken is asked once per possible repetition: for three items it answers true, true, then
    // false.
    while (r.Taken()) {
        r.Token(); // ,
        clause->Add(r.Node<TSQLWithClauseItem>());
    }
    return clause;
}

// `identifier` [ "(" `aliasExpressionList` ")" ] AS "(" `subSelectStatement` ")"
TvxOwned<TastNode> BuildWithClauseItem(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLWithClauseItem> item = r.New<TSQLWithClauseItem>();
    item->Name.Set(r.Node<TastTokenIdentifier>());
    // ColumnNamesList stays unset when the item has no bracketed names.
    if (r.Taken()) {
        r.Token(); // (
        item->ColumnNamesList.Set(r.Node<TastAliasExpressionsList>());
        r.Token(); // )
    }
    r.Token(); // AS
    r.Token(); // (
    item->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
    r.Token(); // )
    return item;
}

// `aliasExpression` { "," `aliasExpression` }
TvxOwned<TastNode> BuildAliasExpressionList(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TastAliasExpressionsList> list = r.New<TastAliasExpressionsList>();
    auto addOne = [&] {
        TvxOwned<TSQLAliasExpression> alias = r.New<TSQLAliasExpression>();
        // The helper fills an alias created here from the concrete sub-node, so r.Sub() must be
        // called exactly once per alias to move on to the next one.
        AnsiBuilders::FillAliasExpression<G::Choices>(p, r.Sub(), alias.get());
        list->Add(std::move(alias));
    };
    addOne();
    while (r.Taken()) {
        r.Token(); // ,
        addOne();
    }
    return list;
}

TvxRuleBuilders MakeRuleBuilders()
{
    TvxRuleBuilders builders;
    // Passing Firebird's clause class makes the family's builder create the node that writes "For
    // Update Of".
    IBBuilders::RegisterIBFamilyBuilders<G::Choices, TFirebirdSQLForUpdateClause>(builders);
    // AHandsOn is a set of alternatives whose sub-rule's node is used as it is, without running
    // the builder. The default of 0 names none.
    auto reg = [&builders](const char *ARule, TvxRuleBuilderFunction ABuilder, uint64_t AHandsOn = 0) {
        builders.Register(QString::fromLatin1(ARule), ABuilder, AHandsOn);
    };
    reg("FB", AnsiBuilders::BuildStartRule);
    reg("withClause", BuildWithClause);
    reg("withClauseItem", BuildWithClauseItem);
    reg("aliasExpressionList", BuildAliasExpressionList);
    reg("stringLiteral", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxRuleReader r(p, n);
        // Which kind of literal it is need not be stored, since the token's text shows it: x'41'
        // still starts with its x.
        r.Decision(); // a string or x'...'
        return r.New<TastTokenString>(AnsiBuilders::SharedTokenText(r.Token()));
    });
    reg("expressionDatetime", BuildNodesListForm, AnsiBuilders::kHandsOn);
    // The set is inverted: the builder runs for the four alternatives named here, and the others
    // hand on their sub-rule's node. An alternative added to the grammar is therefore handed on
    // unless it is listed.
    reg("expressionTerm", BuildExpressionTerm,
        ~AnsiBuilders::Alternatives({G::expressionTerm::kBrackets, G::expressionTerm::kBooleanLiteral,
                                     G::expressionTerm::kDbColumn, G::expressionTerm::kSubQuery}));
    // A value standing as a condition (a BOOLEAN column) is that value.
    reg("expressionLogicalTerm", AnsiBuilders::BuildExpressionLogicalTerm<G::Choices, TFBPredicates>,
        AnsiBuilders::Alternatives({G::expressionLogicalTerm::kExpressionParameter, G::expressionLogicalTerm::kValue}));
    reg("windowFunction", BuildTokenListForm);
    // A value with COLLATE after it, and SUBSTRING ... SIMILAR.
    reg("expression", BuildNodesListForm, AnsiBuilders::kHandsOn);
    reg("substringSimilarFunction", BuildNodesListForm);
    reg("resultOffsetClause", BuildResultOffsetClause);
    reg("fetchFirstClause", BuildFetchFirstClause);
    reg("offsetFetchValue", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxRuleReader r(p, n);
        r.Decision(); // a whole number (a parameter is its own node)
        TvxOwned<TSQLExpressionConstant> constant = r.New<TSQLExpressionConstant>();
        constant->AddNumber(AnsiBuilders::SharedTokenText(r.Token()), false, kNewLine);
        return constant;
    }, AnsiBuilders::Alternatives({G::offsetFetchValue::kExpressionParameter}));
    reg("nextValueExpression", BuildTokenListForm);
    reg("iifFunction", BuildNodesListForm);
    reg("dateAddFunction", BuildNodesListForm);
    reg("dateDiffFunction", BuildNodesListForm);
    reg("overlayFunction", BuildNodesListForm);
    reg("positionFunction", BuildNodesListForm);
    reg("substringFunction", AnsiBuilders::BuildSubstringFunction);
    reg("trimFunction", AnsiBuilders::BuildTrimFunction<G::Choices>);
    reg("builtInFunctionName", [](P &p, const N &n) {
        static const char *const names[] = {"Left", "Right", "Avg", "Sum", "Count", "Max", "Min", "Octet_Length"};
        // The names stand in the order of the rule's alternatives. Eight names require
        // kOCTET_LENGTH to be 7, so a function inserted before it in the grammar without a name
        // here does not compile.
        static_assert(std::size(names) == G::builtInFunctionName::kOCTET_LENGTH + 1);
        return AnsiBuilders::BuildBuiltInFunctionName(p, n, names, static_cast<int>(std::size(names)));
    });
    // PLAN: the plan's token list, without the word PLAN.
    reg("planExpression", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxRuleReader r(p, n);
        // PLAN is read but not stored because the SELECT block extender writes the word itself in
        // BuildPlan; keeping it here would print it twice.
        r.Token(); // PLAN
        TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
        list->Add(r.Node<TastNode>());
        return list;
    });
    // Plan rules nest, and WalkTokens builds each sub-rule through the parser, so a joined plan
    // becomes a list holding further lists.
    for (const char *rule : {"planItem", "streamRetrieval", "sortedStreams", "joinedStreams", "mergedStreams",
                             "naturalScan", "indexedRetrieval", "navigationalScan", "indexList", "sortedStreamsList",
                             "joinStreamsList", "mergeStreamsList"})
        reg(rule, BuildPlanList);
    reg("streamRetrievalItem", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxRuleReader r(p, n);
        // The item adds nothing of its own: the choice is skipped and the node of the chosen scan
        // takes its place.
        r.Decision(); // natural, indexed or navigational
        return r.Node<TastNode>();
    });
    return builders;
}

} // namespace

const TvxPredicateTable &FBParser::Predicates()
{
    static const TvxPredicateTable predicates = MakePredicates();
    return predicates;
}

const TvxGrammar &FBParser::GrammarTables()
{
    // The lambda runs once, on the first call, and the grammar then lives until the program ends.
    // It calls Predicates(), so that table is made no later than here.
    static const std::unique_ptr<TvxGrammar> grammar = [] {
        auto g = LoadAnsiGrammar(QStringLiteral("FB"), FBScanner::TokenTable(), Predicates(), G::RuleNames);
        // A bracket of an expression goes through six rules (expression,
        // expressionDatetime, expressionAdd, expressionFactor,
        // expressionUnary, expressionTerm).
        g->SetRulesPerBracketLevel(6);
        return g;
    }();
    return *grammar;
}

const TvxRuleBuilders &FBParser::RuleBuilders()
{
    static const TvxRuleBuilders builders = MakeRuleBuilders();
    return builders;
}

// Both tables are function-local statics, so a parser refers to them without owning them, and
// making another parser does not load the grammar again.
FBParser::FBParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext)
    : TvxGrammarParser(AScanner, ASQLContext, GrammarTables(), &RuleBuilders())
{
}
