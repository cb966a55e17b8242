// Rule builders of the MS SQL Server grammar (the second pass). Rules that
// read as the ANSI rules of the same name take the shared builders of
// src/dialects/common; the others are built here.

#include "dialects/mssql/MSSQLPars.h"

#include "core/vxSQLContext.h"
#include "dialects/common/vxAnsiBuilders.h"
#include "dialects/mssql/MSSQLNodes.h"
#include "dialects/mssql/MSSQLSharedBuilders.h"

#include <QHash>

#include <iterator>

namespace {

using G = MSSQLGrammar::Choices;
using P = TvxGrammarParser;
using N = TvxConcreteNode;
using AnsiBuilders::kNewLine;

// The rules this grammar writes as the Sybase grammar does (MSSQLSharedBuilders.h).
void FillQueryExpression(P &p, const N &n, TSQLSubQueryExpressions *ATarget)
{
    MSSQLShared::FillQueryExpression<G>(p, n, ATarget);
}
using MSSQLShared::BuildDbColumn;
using MSSQLShared::BuildWithClause;
// The shared templates take this grammar's table of alternatives as G, so the numbers they compare
// with are those of the MS SQL rules.
constexpr auto BuildExpressionLogicalTerm = MSSQLShared::BuildExpressionLogicalTerm<G>;
constexpr auto BuildSQLFunction = MSSQLShared::BuildSQLFunction<G>;

// --- token lists (FOR, OPTION, table hints, PIVOT) -------------------------------------

// The clauses the shared tree has no nodes for are kept as token lists and
// written back as read: keywords in their fixed spelling, symbols, numbers,
// strings, variables, and the nodes of the names and expressions inside.
// A space goes between items, except around "," and ")" and after "(";
// "(" follows a word directly, except after IN, FOR, HINT and "=".
class TTokenListWriter
{
public:
    // The writer borrows both the parser and the list, and neither is freed here. Its spacing
    // state starts empty, so a new writer on a list that already has items puts no space before
    // its own first item.
    TTokenListWriter(P &AParser, TastNodeWithList *AList) : fParser(AParser), fList(AList) {}

    // The rules whose tokens join the caller's list rather than making a node.
    static bool Flattened(const QString &ARule)
    {
        // Other rules found inside a token list are built into nodes by their registered builders.
        // These four are walked in place, so their words share the spacing state of the text
        // around them.
        return ARule == QLatin1String("queryHint") || ARule == QLatin1String("tableHint") ||
               ARule == QLatin1String("tableHintSingle") || ARule == QLatin1String("queryHintOptimizeVariable");
    }

    void Walk(const N &ANode)
    {
        // Goes through the rule's items in reading order and not through a TvxRuleReader, because
        // the text is written back as it came and the choices made by the grammar do not matter
        // here.
        for (const N::TItem &item : ANode.Items()) {
            if (item.IsToken()) {
                Token(fParser.GetScanner()->GetToken(item.TokenIndex));
                continue;
            }
            const QString rule = item.Node->RuleName();
            // WITH (NOLOCK ROWLOCK) is written as With(NoLock, RowLock). The first hint finds
            // kOpen and adds nothing, and the second finds kWord and adds the comma. If the text
            // had the comma, fLast is kComma and no second one is written.
            if (Flattened(rule)) {
                // Hints of a WITH ( ... ) list are written with commas
                // between them, whether or not the text had them.
                if ((rule == QLatin1String("tableHint")) && fLast != kOpen && fLast != kComma && fLast != kNone)
                    Symbol(QStringLiteral(","));
                Walk(*item.Node);
                continue;
            }
            // The space has to be settled before the node goes in, since it depends on what came
            // before. A finished node counts as kOther, so what follows is set apart from it
            // unless it is a comma or a closing bracket.
            Spacing(kOther, false);
            fList->AddNode(fParser.Build(*item.Node), false, kNewLine);
            fLast = kOther;
        }
    }

private:
    // What was written last, which is all the state the spacing needs. kSpacedWord is a keyword
    // that keeps a space before "(", and kNone holds until the first item has been written.
    enum TLast { kNone, kOpen, kComma, kWord, kSpacedWord, kEqual, kOther };

    // Adds the space that belongs before the next item, judged by the last one. OPTION (MAXDOP 2,
    // MAXRECURSION 5) comes out as Option(MaxDOP 2, MaxRecursion 5): no space between Option and
    // its bracket, none after the bracket, one before 2, none before the comma and one after it.
    void Spacing(TLast AThis, bool AOpen)
    {
        if (fLast == kNone || fLast == kOpen)
            return;
        if (AOpen && fLast == kWord)
            return;
        if (AThis == kComma)
            return;
        fList->AddSpace(kNewLine);
    }
    void Symbol(const QString &AText)
    {
        const bool open = AText == QLatin1String("(");
        const bool close = AText == QLatin1String(")");
        const bool comma = AText == QLatin1String(",");
        // A closing bracket skips the spacing step altogether, so it stays tight against the item
        // before it.
        if (!close)
            Spacing(comma ? kComma : kOther, open);
        fList->AddSymbol(AText, false, kNewLine);
        // After ")" the state is kOther, so a following word or opening bracket gets a space.
        fLast = open ? kOpen : comma ? kComma : AText == QLatin1String("=") ? kEqual : kOther;
    }
    void Token(const TvxToken *AToken)
    {
        const int kind = AToken->kind();
        const QString text = AToken->val();
        // Keywords fill one unbroken range of token kinds, so two comparisons find them without a
        // list of names.
        if (kind >= mtkFirstKeyword && kind < mtkFirstKeyword + mtkKeywordCount) {
            Spacing(kWord, false);
            // KeywordSpelling looks words up in lower case, so the text is lowered first. The case
            // used in the query is lost on purpose: NOLOCK and nolock both give NoLock.
            const QString lower = text.toLower();
            fList->AddKeyword(MSSQLBuilders::KeywordSpelling(lower), false, kNewLine);
            // Decides how a bracket right after this word is written: "In (" with a space, but
            // "Option(" without.
            fLast = (lower == QLatin1String("in") || lower == QLatin1String("for") || lower == QLatin1String("hint"))
                        ? kSpacedWord
                        : kWord;
            return;
        }
        switch (kind) {
        case mtkInteger:
        case mtkReal:
        case mtkHexNumber:
            Spacing(kOther, false);
            fList->AddNumber(text, false, kNewLine);
            fLast = kOther;
            return;
        case mtkVariable:
            Spacing(kOther, false);
            fList->AddBuiltin(text, false, kNewLine);
            fLast = kOther;
            return;
        default:
            // What is neither keyword, number nor variable ends here with its text unchanged. That
            // covers brackets, commas and "=", which Symbol tells apart by their text, and also
            // strings.
            Symbol(text);
            return;
        }
    }

    P &fParser;
    TastNodeWithList *fList;
    TLast fLast = kNone;
};

TvxOwned<TastNode> BuildTokenList(P &p, const N &n)
{
    // Serves the rules registered as plain token lists. The list is created here and passed to the
    // caller, while the writer lasts just for this one walk.
    TvxOwned<TastNodeWithList> list(TastNodeWithList::Create(p.SQLContext()));
    TTokenListWriter(p, list.get()).Walk(n);
    return list;
}

// --- statements ----------------------------------------------------------------------

// ORDER BY [ OFFSET ] [ FETCH ] of a statement, read after the option that
// holds them was taken.
void ReadPaging(TvxRuleReader &r, TSQLSubSelectStatement *AStatement)
{
    // The reader hands out a rule's parts strictly in grammar order. Both decisions below are
    // therefore read even when they come out as kEmpty; skipping the first would make the second
    // test look at the wrong answer.
    AStatement->OrderBy.Set(r.Node<TSQLOrderByClause>());
    if (r.Decision() == G::selectStatement::kResultOffsetClause)
        AStatement->ResultOffset.Set(r.Node<TSQLResultOffsetClause>());
    if (r.Decision() == G::selectStatement::kFetchFirstClause)
        AStatement->FetchFirst.Set(r.Node<TSQLFetchFirstClause>());
}

TvxOwned<TastNode> BuildSelectStatement(P &p, const N &n)
{
    // Spells out the options, loops and choices of the rule in the order in which the code below
    // asks for them. If the grammar changes shape, the build stops here instead of the reader
    // getting out of step at run time. The other shape checks in these builders do the same.
    static_assert(AnsiBuilders::HasShape(G::selectStatement::Shape,
                                         "{ } [ ] [ ( kEmpty | kResultOffsetClause ) ( kEmpty | kFetchFirstClause ) ] [ "
                                         "] [ ] [ ] { ( kSemicolon | kGO ) }"));
    TvxRuleReader r(p, n);
    TvxOwned<TSQLSelectStatement> st = r.New<TSQLSelectStatement>();
    // Leading semicolons are consumed and leave nothing in the tree.
    while (r.Taken())
        r.Token(); // ;
    if (r.Taken())
        st->WithClause.Set(r.Node<TSQLWithClause>());
    // WITH must be read before this and paging after it, as in the text. The statement itself is
    // the target, so the SELECT blocks go directly into it and not into a nested group.
    FillQueryExpression(p, r.Sub(), st.get());
    if (r.Taken())
        ReadPaging(r, st.get());
    auto *ext = MSSQLExtender<TMSSQLSubSelectStatementExtender>(st.get());
    if (r.Taken()) {
        // The clause is read before ext is tested. Without an extender it is dropped, but the
        // reader still has to move past it or the FOR and OPTION parts would be misread.
        TvxOwned<TSQLComputeClause> compute = r.Node<TSQLComputeClause>();
        if (ext)
            ext->Compute.Set(std::move(compute));
    }
    if (r.Taken()) {
        TvxOwned<TastNodeWithList> clause = r.Node<TastNodeWithList>();
        if (ext)
            ext->ForClause.Set(std::move(clause));
    }
    if (r.Taken()) {
        TvxOwned<TastNodeWithList> clause = r.Node<TastNodeWithList>();
        if (ext)
            ext->Option.Set(std::move(clause));
    }
    // Two answers are recorded for one terminator: that the loop was entered, and which of the two
    // words it was. The second is read and ignored to keep the reader in step.
    while (r.Taken()) {
        r.Decision();
        r.Token(); // ; or GO
    }
    return st;
}

TvxOwned<TastNode> BuildSubSelectStatement(P &p, const N &n)
{
    static_assert(AnsiBuilders::HasShape(G::subSelectStatement::Shape,
                                         "[ ( kEmpty | kResultOffsetClause ) ( kEmpty | kFetchFirstClause ) ] [ ]"));
    TvxRuleReader r(p, n);
    // A nested SELECT has paging and FOR but no WITH, COMPUTE, OPTION or terminators, so it reads
    // a shorter sequence than BuildSelectStatement.
    TvxOwned<TSQLSubSelectStatement> st = r.New<TSQLSubSelectStatement>();
    FillQueryExpression(p, r.Sub(), st.get());
    if (r.Taken())
        ReadPaging(r, st.get());
    if (r.Taken()) {
        TvxOwned<TastNodeWithList> clause = r.Node<TastNodeWithList>();
        if (auto *ext = MSSQLExtender<TMSSQLSubSelectStatementExtender>(st.get()))
            ext->ForClause.Set(std::move(clause));
    }
    return st;
}

TvxOwned<TastNode> BuildWithClauseItem(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLWithClauseItem> item = r.New<TSQLWithClauseItem>();
    item->Name.Set(r.Node<TastTokenIdentifier>());
    // The column names are optional. In "x (a, b) AS (SELECT ...)" the list gets a and b, while "x
    // AS (SELECT ...)" leaves ColumnNamesList unset.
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

TvxOwned<TastNode> BuildAliasExpressionList(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TastAliasExpressionsList> list = r.New<TastAliasExpressionsList>();
    // Fills TSQLAliasExpression nodes from the child rule directly. Calling the registered builder
    // of aliasExpression would give TSQLAliasExpressionAlias instead, the form used after a select
    // item.
    auto addOne = [&] {
        TvxOwned<TSQLAliasExpression> alias = r.New<TSQLAliasExpression>();
        AnsiBuilders::FillAliasExpression<G>(p, r.Sub(), alias.get());
        list->Add(std::move(alias));
    };
    addOne();
    while (r.Taken()) {
        r.Token(); // ,
        addOne();
    }
    return list;
}

// Fills an existing SELECT node and returns none of its own. That is why selectClause has no entry
// in Register and the caller passes its sub-rule here.
void FillSelectClause(P &p, const N &n, TSQLSubQuerySelectExpression *ATarget)
{
    static_assert(AnsiBuilders::HasShape(G::selectClause::Shape, "( kEmpty | kALL | kDISTINCT ) [ ( kEmpty | kPERCENT ) [ ] ]"));
    TvxRuleReader r(p, n);
    r.Token(); // SELECT
    // With neither ALL nor DISTINCT written, SelectMode stays unset, which keeps a plain SELECT
    // apart from SELECT ALL.
    switch (r.Decision()) {
    case G::selectClause::kALL:
        r.Token();
        ATarget->SelectMode.Set(r.New<TSQLSubQuerySelectModeAll>());
        break;
    case G::selectClause::kDISTINCT:
        r.Token();
        ATarget->SelectMode.Set(r.New<TSQLSubQuerySelectModeDistinct>());
        break;
    default:
        break;
    }
    if (r.Taken()) {
        r.Token(); // TOP
        // The count comes before PERCENT in the text, but the class of the TOP node depends on
        // PERCENT. The count is held here until that is known. TOP 10 PERCENT WITH TIES becomes a
        // TSQLSubQueryTopPercent with count 10 and WithTies set.
        TvxOwned<TSQLExpressionItem> count = r.Node<TSQLExpressionItem>();
        TvxOwned<TSQLSubQueryTopRows> top;
        if (r.Decision() == G::selectClause::kPERCENT) {
            r.Token();
            top = r.New<TSQLSubQueryTopPercent>();
        } else {
            top = r.New<TSQLSubQueryTopRows>();
        }
        top->Count.Set(std::move(count));
        if (r.Taken()) {
            r.Token(); // WITH
            r.Token(); // TIES
            top->WithTies.Set(r.New<TSQLSubQueryTopWithTies>());
        }
        // TOP is kept on the MS SQL extender of the block, not on the shared SELECT node, and the
        // whole node is dropped when there is no extender.
        if (auto *ext = MSSQLExtender<TMSSQLSubQuerySelectExpressionExtender>(ATarget))
            ext->Top.Set(std::move(top));
    }
    ATarget->SelectItems.Set(r.Node<TSQLSelectItems>());
}

TvxOwned<TastNode> BuildQuerySpecification(P &p, const N &n)
{
    static_assert(AnsiBuilders::HasShape(G::querySpecification::Shape, "[ ] [ ] [ ] [ ] [ ]"));
    TvxRuleReader r(p, n);
    TvxOwned<TSQLSubQuerySelectExpression> q = r.New<TSQLSubQuerySelectExpression>();
    // SELECT mode, TOP and the select items are set on q here. The five options that follow are
    // then asked for in clause order: INTO, FROM, WHERE, GROUP BY, HAVING.
    FillSelectClause(p, r.Sub(), q.get());
    if (r.Taken()) {
        TvxOwned<TSQLQualifiedName> into = r.Node<TSQLQualifiedName>();
        if (auto *ext = MSSQLExtender<TMSSQLSubQuerySelectExpressionExtender>(q.get()))
            ext->Into.Set(std::move(into));
    }
    if (r.Taken())
        q->From.Set(r.Node<TSQLFromClause>());
    // WHERE and HAVING keywords belong to this rule and are consumed here. GROUP and BY belong to
    // the child rule and are consumed by its own builder.
    if (r.Taken()) {
        r.Token(); // WHERE
        q->Where.Set(r.Node<TSQLExpressionItem>());
    }
    if (r.Taken())
        q->GroupBy.Set(r.Node<TSQLGroupByList>());
    if (r.Taken()) {
        r.Token(); // HAVING
        q->Having.Set(r.Node<TSQLExpressionItem>());
    }
    return q;
}

TvxOwned<TastNode> BuildSelectItem(P &p, const N &n)
{
    static_assert(AnsiBuilders::HasShape(G::selectItem::Shape,
                                         "( kStar | kAliasExpression | kDbObject | kExpression [ [ ] ] | kLocalVarModification )"));
    TvxRuleReader r(p, n);
    switch (r.Decision()) {
    case G::selectItem::kStar:
        r.Token();
        return r.New<TSQLSelectItemAllColumns>();
    // Handles "total = price * 2". The alias stands first in the text, so it is filled first and
    // attached after the expression has been read. Its class, TSQLAliasEqualsExpression, is what
    // tells this form from "price * 2 AS total".
    case G::selectItem::kAliasExpression: {
        TvxOwned<TSQLAliasEqualsExpression> alias = r.New<TSQLAliasEqualsExpression>();
        AnsiBuilders::FillAliasExpression<G>(p, r.Sub(), alias.get());
        r.Token(); // =
        TvxOwned<TSQLSelectItemExpression> item = r.New<TSQLSelectItemExpression>();
        item->Expression.Set(r.Node<TSQLExpressionItem>());
        item->Alias.Set(std::move(alias));
        return item;
    }
    case G::selectItem::kDbObject: {
        TvxOwned<TSQLSelectItemAllTableColumns> item = r.New<TSQLSelectItemAllTableColumns>();
        item->DatabaseObject.Set(r.Node<TSQLDatabaseObject>());
        r.Token(); // .*
        return item;
    }
    case G::selectItem::kExpression: {
        TvxOwned<TSQLSelectItemExpression> item = r.New<TSQLSelectItemExpression>();
        item->Expression.Set(r.Node<TSQLExpressionItem>());
        // The first question is whether there is an alias at all, and the one inside is whether AS
        // was written. "a b" and "a AS b" give the same alias text but differ in AsKeyword.
        if (r.Taken()) {
            const bool as = r.Taken();
            if (as)
                r.Token();
            TvxOwned<TSQLAliasExpressionAlias> alias = r.New<TSQLAliasExpressionAlias>();
            alias->AsKeyword = as;
            AnsiBuilders::FillAliasExpression<G>(p, r.Sub(), alias.get());
            item->Alias.Set(std::move(alias));
        }
        return item;
    }
    default: {
        TvxOwned<TSQLSelectItemExpression> item = r.New<TSQLSelectItemExpression>();
        item->Expression.Set(r.Node<TSQLExpressionItem>());
        return item;
    }
    }
}

// *at parameter* `localVarOperation` `expression`
TvxOwned<TastNode> BuildLocalVarModification(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionLocalVarOperation> op = r.New<TSQLExpressionLocalVarOperation>();
    op->LocalVariableName.Set(r.New<TastTokenBuiltin>(r.TokenText()));
    // The operation is a rule of its own without a builder registered for it, so a second reader
    // is opened on it. Its decision is skipped because the token's text already says which
    // operator it is.
    TvxRuleReader o(p, r.Sub());
    o.Decision();
    op->Operation.Set(r.New<TastTokenSymbol>(o.TokenText()));
    op->Expression.Set(r.Node<TSQLExpressionItem>());
    return op;
}

TvxOwned<TastNode> BuildIntoClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // INTO
    // Returns the bare name without a node for INTO; BuildQuerySpecification stores it on the
    // extender of its SELECT.
    return r.Node<TSQLQualifiedName>();
}

TvxOwned<TastNode> BuildGroupByList(P &p, const N &n)
{
    static_assert(AnsiBuilders::HasShape(G::groupByList::Shape, "[ ] { } [ ( kCUBE | kROLLUP ) ]"));
    TvxRuleReader r(p, n);
    TvxOwned<TSQLGroupByList> list = r.New<TSQLGroupByList>();
    // ALL and WITH CUBE or ROLLUP go to this extender. As elsewhere, their tokens are consumed
    // whether or not it exists.
    auto *ext = MSSQLExtender<TMSSQLGroupByListExtender>(list.get());
    r.Token(); // GROUP
    r.Token(); // BY
    if (r.Taken()) {
        r.Token(); // ALL
        if (ext)
            ext->All = true;
    }
    list->Add(r.Node<TSQLExpressionItem>());
    while (r.Taken()) {
        r.Token(); // ,
        list->Add(r.Node<TSQLExpressionItem>());
    }
    if (r.Taken()) {
        r.Token(); // WITH
        // The word is chosen before its token is read: GROUP BY a, b WITH ROLLUP gives two list
        // items and gwRollup.
        const bool cube = r.Decision() == G::groupByList::kCUBE;
        r.Token();
        if (ext)
            ext->GroupWith = cube ? TMSSQLGroupByListExtender::gwCube : TMSSQLGroupByListExtender::gwRollup;
    }
    return list;
}

TvxOwned<TastNode> BuildResultOffsetClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // OFFSET
    TvxOwned<TSQLResultOffsetClause> clause = r.New<TSQLResultOffsetClause>();
    clause->Count.Set(r.Node<TSQLExpressionItem>());
    // ROW and ROWS mean the same, so the choice and the word are both read and dropped.
    r.Decision();
    r.Token(); // ROW or ROWS
    return clause;
}

TvxOwned<TastNode> BuildFetchFirstClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // FETCH
    // FIRST or NEXT is dropped just like ROW or ROWS below; the count is the one part kept in the
    // node.
    r.Decision();
    r.Token(); // FIRST or NEXT
    TvxOwned<TSQLFetchFirstClause> clause = r.New<TSQLFetchFirstClause>();
    clause->Count.Set(r.Node<TSQLExpressionItem>());
    r.Decision();
    r.Token(); // ROW or ROWS
    r.Token(); // ONLY
    return clause;
}

TvxOwned<TastNode> BuildComputeClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLComputeClause> clause = r.New<TSQLComputeClause>();
    r.Token(); // COMPUTE
    auto addItem = [&] {
        TvxOwned<TSQLComputeItem> item = r.New<TSQLComputeItem>();
        item->FuncName.Set(r.Node<TSQLQualifiedName>());
        r.Token(); // (
        item->Expression.Set(r.Node<TSQLExpressionItem>());
        r.Token(); // )
        // The clause is itself a list of what is written, so the commas and spaces between items
        // are added by hand in the loop below. The BY part is kept apart in ByPart.
        clause->AddNode(std::move(item), false, kNewLine);
    };
    addItem();
    while (r.Taken()) {
        r.Token(); // ,
        clause->AddSymbol(QStringLiteral(","), false, kNewLine);
        clause->AddSpace(kNewLine);
        addItem();
    }
    if (r.Taken()) {
        r.Token(); // BY
        TvxOwned<TSQLExpressionsList> by = r.New<TSQLExpressionsList>();
        by->Add(r.Node<TSQLExpressionItem>());
        while (r.Taken()) {
            r.Token(); // ,
            by->Add(r.Node<TSQLExpressionItem>());
        }
        clause->ByPart.Set(std::move(by));
    }
    return clause;
}

// AVG | COUNT | ...: a one-part name with the word as written.
TvxOwned<TastNode> BuildComputeFunction(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Decision();
    const TvxToken *token = r.Token();
    TvxOwned<TSQLQualifiedName> name = r.New<TSQLQualifiedName>();
    // The identifier is made from a keyword token, so its position in the text has to be copied
    // over by hand.
    TvxOwned<TastTokenIdentifier> id = r.New<TastTokenIdentifier>(token->val(), false);
    id->SetPosition(token->pos());
    name->Insert(0, std::move(id));
    // The name is normalised through the context, which is done just when a context with a syntax
    // provider is present. Otherwise the word stays as written.
    if (p.SQLContext() && p.SQLContext()->SyntaxProvider())
        p.SQLContext()->AggregateNormalize(name.get());
    return name;
}

// --- FROM --------------------------------------------------------------------------

TvxOwned<TastNode> BuildDbObject(P &p, const N &n)
{
    static_assert(AnsiBuilders::HasShape(G::dbObject::Shape, "( kNamed [ [ [ [ ] ] [ ] ] [ ] ] | kAtParameter )"));
    TvxRuleReader r(p, n);
    TvxOwned<TSQLDatabaseObject> name = r.New<TSQLDatabaseObject>();
    // A variable used as a table source becomes a name of one builtin token, so it is not treated
    // as an identifier.
    if (r.Decision() == G::dbObject::kAtParameter) {
        name->Insert(0, r.New<TastTokenBuiltin>(r.TokenText()));
        return name;
    }
    // The parts in reading order, each to index 0; a part left empty between
    // its dots (db..t) is an identifier with an empty text.
    bool pending = false;
    // Walks the raw items because two dots in a row matter. For db..t, db is inserted, the first
    // dot clears pending, the second finds nothing pending and inserts an empty part, and t goes
    // in last. Index 0 is then t, index 1 the empty part and index 2 db, so the object's own name
    // stands first however many parts there are.
    for (const N::TItem &item : n.Items()) {
        if (!item.IsToken()) {
            name->Insert(0, p.Build(*item.Node));
            pending = true;
            continue;
        }
        if (!pending)
            name->Insert(0, r.New<TastTokenIdentifier>(QString(), false));
        pending = false;
    }
    return name;
}

TvxOwned<TastNode> BuildSubTableSource(P &p, const N &n)
{
    using S = G::subTableSource;
    static_assert(AnsiBuilders::HasShape(
        S::Shape, "( kSource ( kLParen ( kSubSelectStatement [ ] [ ] | kTableSource ) | kFunction [ ] [ ] | kObject [ ( "
                  "kAliasObject [ ] | kJoinObjectHint [ ] ) ] | kFullText ( kCONTAINSTABLE | kFREETEXTTABLE ) ( kDbColumn | "
                  "kStar ) [ ] [ [ ] ] | kBuiltIn [ ] ) [ ( kPivotClause | kUnpivotClause ) ] | kOPENQUERY [ ] )"));
    TvxRuleReader r(p, n);
    // These two helpers ask the reader whether their part is there, so they may be called just
    // where the grammar has that option. In a sub-query or function source, alias comes before
    // columnNames; swapping them would misread both.
    auto columnNames = [&](TSQLFromSource *ASource) {
        if (r.Taken()) {
            r.Token(); // (
            ASource->ColumnNamesList.Set(r.Node<TastAliasExpressionsList>());
            r.Token(); // )
        }
    };
    auto alias = [&](TSQLFromSource *ASource) {
        if (r.Taken())
            ASource->Alias.Set(r.Node<TSQLAliasObjectAlias>());
    };
    // OPENQUERY is the outer choice that has no PIVOT option behind it. It returns at once,
    // because asking about PIVOT further down would read an answer that was not recorded.
    if (r.Decision() == S::kOPENQUERY) {
        const TvxToken *word = r.Token();
        (void)word;
        TvxOwned<TSQLFromBuiltInFunction> function = r.New<TSQLFromBuiltInFunction>();
        TvxOwned<TSQLDatabaseObject> name = r.New<TSQLDatabaseObject>();
        // The function name is written with a fixed spelling, so the token read above is not
        // needed.
        name->Insert(0, r.New<TastTokenKeyword>(QStringLiteral("OpenQuery")));
        function->Name.Set(std::move(name));
        r.Token(); // (
        function->Params.Set(r.Node<TSQLExpressionsList>());
        r.Token(); // )
        alias(function.get());
        return function;
    }
    TvxOwned<TSQLFromSource> source;
    switch (r.Decision()) {
    case S::kLParen: {
        r.Token(); // (
        // After "(" comes either a sub-query, which may have an alias and column names after the
        // bracket, or a bracketed join. The join becomes a TSQLFromGroup that gets neither.
        if (r.Decision() == S::kSubSelectStatement) {
            TvxOwned<TSQLFromQuery> query = r.New<TSQLFromQuery>();
            query->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
            r.Token(); // )
            alias(query.get());
            columnNames(query.get());
            source = std::move(query);
        } else {
            TvxOwned<TSQLFromGroup> group = r.New<TSQLFromGroup>();
            AnsiBuilders::FillTableSource(p, r.Sub(), group.get());
            r.Token(); // )
            source = std::move(group);
        }
        break;
    }
    case S::kFunction: {
        TvxOwned<TSQLFromFunction> function = r.New<TSQLFromFunction>();
        function->Name.Set(r.Node<TSQLDatabaseObject>());
        r.Token(); // (
        function->Params.Set(r.Node<TSQLExpressionsList>());
        r.Token(); // )
        alias(function.get());
        columnNames(function.get());
        source = std::move(function);
        break;
    }
    case S::kObject: {
        TvxOwned<TSQLFromObject> object = r.New<TSQLFromObject>();
        object->FromObj.Set(r.Node<TSQLDatabaseObject>());
        if (r.Taken()) {
            TvxOwned<TastNodeWithList> hint;
            // The hint may stand after the alias or before it. Both orders end in the same fields,
            // with the alias on the source and the hint on the extender, so the order in the text
            // is not kept.
            if (r.Decision() == S::kAliasObject) {
                object->Alias.Set(r.Node<TSQLAliasObjectAlias>());
                if (r.Taken())
                    hint = r.Node<TastNodeWithList>();
            } else {
                hint = r.Node<TastNodeWithList>();
                alias(object.get());
            }
            if (hint)
                if (auto *ext = MSSQLExtender<TMSSQLFromSourceExtender>(object.get()))
                    ext->ObjectJoinHint.Set(std::move(hint));
        }
        source = std::move(object);
        break;
    }
    case S::kFullText: {
        TvxOwned<TSQLFromFullTextQuery> text = r.New<TSQLFromFullTextQuery>();
        const bool contains = r.Decision() == S::kCONTAINSTABLE;
        r.Token();
        text->FuncName.Set(r.New<TastTokenKeyword>(contains ? QStringLiteral("ContainsTable")
                                                            : QStringLiteral("FreeTextTable")));
        r.Token(); // (
        text->FromObj.Set(r.Node<TSQLDatabaseObject>());
        r.Token(); // ,
        // A single column is kept in FromCol. For "*" the token is consumed and FromCol stays
        // unset, which is how the two are told apart.
        if (r.Decision() == S::kDbColumn)
            text->FromCol.Set(r.Node<TSQLObjectColumn>());
        else
            r.Token(); // *
        r.Token(); // ,
        text->What.Set(r.Node<TastToken>());
        if (r.Taken()) {
            r.Token(); // ,
            text->Count.Set(r.New<TastTokenNumber>(r.TokenText()));
        }
        r.Token(); // )
        // Column names are possible here just after an alias, since the grammar nests one option
        // in the other. That is why columnNames is called inside this branch and not after it.
        if (r.Taken()) {
            text->Alias.Set(r.Node<TSQLAliasObjectAlias>());
            columnNames(text.get());
        }
        source = std::move(text);
        break;
    }
    default: { // "@@" built-in table function
        r.Token(); // @@
        TvxOwned<TSQLFromBuiltInFunction> function = r.New<TSQLFromBuiltInFunction>();
        function->Name.Set(r.Node<TSQLDatabaseObject>());
        r.Token(); // (
        function->Params.Set(r.Node<TSQLExpressionsList>());
        r.Token(); // )
        alias(function.get());
        source = std::move(function);
        break;
    }
    }
    // The source read above, with its own alias if it has one, becomes the first item of a list,
    // followed by the PIVOT or UNPIVOT clause. In "t PIVOT (...) AS p" the returned node has the
    // alias p and t is inside it. This alias is not optional, so it is read without a question.
    if (r.Taken()) {
        r.Decision(); // PIVOT or UNPIVOT
        TvxOwned<TastNodeWithList> items = r.New<TastNodeWithList>();
        items->AddNode(std::move(source), false, kNewLine);
        items->AddSpace(kNewLine);
        items->AddNode(r.Node<TastNode>(), false, kNewLine);
        TvxOwned<TSQLFromNodesList> pivot = r.New<TSQLFromNodesList>();
        pivot->Items.Set(std::move(items));
        pivot->Alias.Set(r.Node<TSQLAliasObjectAlias>());
        return pivot;
    }
    return source;
}

TvxOwned<TastNode> BuildJoinedTable(P &p, const N &n)
{
    using J = G::joinedTable;
    static_assert(AnsiBuilders::HasShape(J::Shape, "( kComma | kCrossJoin | kCrossApply | kOuterApply | kQualified ( kEmpty | "
                                                   "kINNER | kOuter ( kLEFT | kRIGHT | kFULL ) [ ] ) [ ] [ { } ] )"));
    TvxRuleReader r(p, n);
    const int alternative = r.Decision();
    if (alternative == J::kComma) {
        // A comma adds the source with no JoinKind and no condition, which sets it apart from the
        // CROSS JOIN form below.
        r.Token();
        return r.Node<TSQLFromSource>();
    }
    if (alternative != J::kQualified) {
        // CROSS JOIN, CROSS APPLY and OUTER APPLY are two tokens each. The alternative already
        // names the form, so the words are skipped, and none of the three has an ON condition.
        r.Token();
        r.Token();
        TvxOwned<TSQLFromSource> source = r.Node<TSQLFromSource>();
        if (alternative == J::kCrossJoin)
            source->JoinKind.Set(r.New<TSQLJoinKindCross>());
        else if (alternative == J::kCrossApply)
            source->JoinKind.Set(r.New<TSQLJoinKindCrossApply>());
        else
            source->JoinKind.Set(r.New<TSQLJoinKindOuterApply>());
        return source;
    }
    TvxOwned<TSQLJoinKind> kind;
    switch (r.Decision()) {
    case J::kINNER: {
        r.Token();
        kind = r.New<TSQLJoinKindInner>();
        break;
    }
    case J::kOuter: {
        // LEFT, RIGHT and FULL select the class, and their token is read once after the inner
        // switch. OUTER is optional and remembered in a flag, so LEFT JOIN and LEFT OUTER JOIN can
        // be told apart.
        TvxOwned<TSQLJoinKindOuter> outer;
        switch (r.Decision()) {
        case J::kLEFT: outer = r.New<TSQLJoinKindLeft>(); break;
        case J::kRIGHT: outer = r.New<TSQLJoinKindRight>(); break;
        default: outer = r.New<TSQLJoinKindFull>(); break;
        }
        r.Token();
        if (r.Taken()) {
            r.Token(); // OUTER
            outer->Outer = true;
        }
        kind = std::move(outer);
        break;
    }
    default: {
        TvxOwned<TSQLJoinKindInner> inner = r.New<TSQLJoinKindInner>();
        // A plain JOIN is an inner join too. The cleared flag records that the word INNER was not
        // in the text.
        inner->Inner = false;
        kind = std::move(inner);
        break;
    }
    }
    if (r.Taken())
        r.Sub(); // the join hint is not kept
    r.Token();   // JOIN
    TvxOwned<TSQLFromSource> source = r.Node<TSQLFromSource>();
    // Joins can nest before their conditions. In "a LEFT JOIN b INNER JOIN c ON x ON y", b and the
    // joined c go into a group, and the group, not b, then receives LEFT and the condition y.
    if (r.Taken()) {
        TvxOwned<TSQLFromGroup> group = r.New<TSQLFromGroup>();
        group->Add(std::move(source));
        group->Add(r.Node<TSQLFromSource>());
        while (r.Taken())
            group->Add(r.Node<TSQLFromSource>());
        source = std::move(group);
    }
    // Set after the grouping so that it lands on whichever node is now the right side of the join.
    source->JoinKind.Set(std::move(kind));
    r.Token(); // ON
    source->JoinOn.Set(r.Node<TSQLExpressionItem>());
    return source;
}

// --- conditions ----------------------------------------------------------------------

TvxOwned<TastNode> BuildComparisonOperator(P &p, const N &n)
{
    using C = G::comparisonOperator;
    TvxRuleReader r(p, n);
    const int alternative = r.Decision();
    // The left outer operator can reach the parser as "*" and "=" or as one token, and both become
    // "*=". The number of tokens consumed must match the form found. The right outer operator is
    // two tokens here.
    if (alternative == C::kLeftOuter) {
        if (r.Decision() == C::kStar) {
            r.Token();
            r.Token();
        } else {
            r.Token();
        }
        return r.New<TSQLOperator>(QStringLiteral("*="));
    }
    if (alternative == C::kRightOuter) {
        r.Token();
        r.Token();
        return r.New<TSQLOperator>(QStringLiteral("=*"));
    }
    return r.New<TSQLOperator>(AnsiBuilders::OperatorText(r.Token()));
}

// --- expressions ---------------------------------------------------------------------

TvxOwned<TastNode> BuildExpressionUnary(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    if (r.Decision() == G::expressionUnary::kExpressionAtTimezone)
        return r.Node<TSQLExpressionItem>();
    // The choice among the prefix operators is read to stay in step; the operator itself is taken
    // from the token.
    r.Decision();
    TvxOwned<TSQLExpressionOperatorPrefix> prefix =
        r.New<TSQLExpressionOperatorPrefix>(AnsiBuilders::OperatorText(r.Token()));
    prefix->LExpression.Set(r.Node<TSQLExpressionItem>());
    return prefix;
}

TvxOwned<TastNode> BuildExpressionAtTimezone(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionItem> tree = r.Node<TSQLExpressionItem>();
    // Repeated zones nest to the left. For "d AT TIME ZONE a AT TIME ZONE b" the first pass wraps
    // d and a, and the second wraps that node with b. Without a zone the loop does not run and the
    // child is returned unchanged.
    while (r.Taken()) {
        r.Token(); // AT
        r.Token(); // TIME
        r.Token(); // ZONE
        TvxOwned<TastNodeWithList> items = r.New<TastNodeWithList>();
        items->AddNode(std::move(tree), false, kNewLine);
        items->AddSpace(kNewLine);
        items->AddKeyword(QStringLiteral("At"), false, kNewLine);
        items->AddSpace(kNewLine);
        items->AddKeyword(QStringLiteral("Time"), false, kNewLine);
        items->AddSpace(kNewLine);
        items->AddKeyword(QStringLiteral("Zone"), false, kNewLine);
        items->AddSpace(kNewLine);
        items->AddNode(r.Node<TastNode>(), false, kNewLine);
        TvxOwned<TSQLExpressionNodesList> node = r.New<TSQLExpressionNodesList>();
        node->Items.Set(std::move(items));
        tree = std::move(node);
    }
    return tree;
}

// Takes over the collation node. If the expression has no MS SQL extender, the node is freed on
// return and the tree has no collation.
void SetCollate(TastNode *ANode, TvxOwned<TMSSQLCollate> ACollate)
{
    if (auto *ext = MSSQLExtender<TMSSQLExpressionItemExtender>(ANode))
        ext->Collate.Set(std::move(ACollate));
}

TvxOwned<TastNode> BuildExpressionMethodCall(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    // A column can be followed by COLLATE, while the other alternative can be followed by method
    // calls; the grammar does not offer both in one rule.
    if (r.Decision() == G::expressionMethodCall::kDbColumn) {
        TvxOwned<TSQLExpressionColumn> column = r.New<TSQLExpressionColumn>();
        column->Column.Set(r.Node<TSQLObjectColumn>());
        if (r.Taken())
            SetCollate(column.get(), r.Node<TMSSQLCollate>());
        return column;
    }
    TvxOwned<TSQLExpressionItem> tree = r.Node<TSQLExpressionItem>();
    // Calls chain to the left: x.f().g() gives a call of g whose LExpression is the call of f on
    // x. The tree built so far moves into the new node on each pass.
    while (r.Taken()) {
        r.Token(); // .
        TvxOwned<TSQLExpressionMethodCall> call = r.New<TSQLExpressionMethodCall>();
        call->LExpression.Set(std::move(tree));
        call->MethodCall.Set(r.Node<TSQLExpressionItem>());
        tree = std::move(call);
    }
    return tree;
}

TvxOwned<TastNode> BuildExpressionTermNoColumn(P &p, const N &n)
{
    using T = G::expressionTermNoColumn;
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionItem> term;
    switch (r.Decision()) {
    case T::kBrackets: {
        r.Token(); // (
        // The same opening bracket starts a bracketed expression or a sub-query. The brackets are
        // not kept as tokens, since the node class stands for them.
        if (r.Decision() == T::kExpression) {
            TvxOwned<TSQLExpressionBrackets> brackets = r.New<TSQLExpressionBrackets>();
            brackets->LExpression.Set(r.Node<TSQLExpressionItem>());
            term = std::move(brackets);
        } else {
            TvxOwned<TSQLExpressionSelect> select = r.New<TSQLExpressionSelect>();
            select->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
            term = std::move(select);
        }
        r.Token(); // )
        break;
    }
    case T::kCall: {
        TvxOwned<TSQLExpressionItem> call = r.Node<TSQLExpressionItem>();
        // A call with nothing behind it stays the function node it is. Leaving by break and not by
        // return matters, as COLLATE is still to be read after the switch.
        if (!r.Taken()) {
            term = std::move(call);
            break;
        }
        TvxOwned<TastNodeWithList> items = r.New<TastNodeWithList>();
        items->AddNode(std::move(call), false, kNewLine);
        items->AddSpace(kNewLine);
        // OVER can follow the call directly, or WITHIN GROUP can come first with an optional OVER
        // after it. The call and these clauses become one list of nodes separated by spaces.
        if (r.Decision() == T::kAnalyticExpression) {
            items->AddNode(r.Node<TastNode>(), false, kNewLine);
        } else {
            items->AddNode(r.Node<TastNode>(), false, kNewLine);
            if (r.Taken()) {
                items->AddSpace(kNewLine);
                items->AddNode(r.Node<TastNode>(), false, kNewLine);
            }
        }
        TvxOwned<TSQLExpressionNodesList> node = r.New<TSQLExpressionNodesList>();
        node->Items.Set(std::move(items));
        term = std::move(node);
        break;
    }
    case T::kTypeMethod: {
        TvxOwned<TastNodeWithList> items = r.New<TastNodeWithList>();
        items->AddNode(r.Node<TastNode>(), false, kNewLine);
        r.Token(); // ::
        // No space is added on either side of "::", so the type and the method stay joined as
        // type::method.
        items->AddSymbol(QStringLiteral("::"), false, kNewLine);
        items->AddNode(r.Node<TastNode>(), false, kNewLine);
        TvxOwned<TSQLExpressionNodesList> node = r.New<TSQLExpressionNodesList>();
        node->Items.Set(std::move(items));
        term = std::move(node);
        break;
    }
    default:
        term = r.Node<TSQLExpressionItem>();
        break;
    }
    // Asked for every alternative, so the collation applies to the finished term: in "(a + b)
    // COLLATE c" it belongs to the brackets and not to b.
    if (r.Taken())
        SetCollate(term.get(), r.Node<TMSSQLCollate>());
    return term;
}

TvxOwned<TastNode> BuildSQLMethodCall(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionFunction> function = r.New<TSQLExpressionFunction>();
    // Names the grammar knows as built in arrive as a complete qualified name. Another name
    // arrives as a single node and is wrapped here, so that Name has the same type in both cases.
    if (r.Decision() == G::SQLMethodCall::kBuiltInFunctionName) {
        function->Name.Set(r.Node<TSQLQualifiedName>());
    } else {
        TvxOwned<TSQLQualifiedName> name = r.New<TSQLQualifiedName>();
        name->Insert(0, r.Node<TastNode>());
        function->Name.Set(std::move(name));
    }
    r.Token(); // (
    TvxOwned<TSQLExpressionsList> params = r.Node<TSQLExpressionsList>();
    // An empty argument list is discarded and Params stays unset, so f() has no Params node.
    // BuildIifFunction does the same.
    if (params && params->Count() > 0)
        function->Params.Set(std::move(params));
    r.Token(); // )
    return function;
}

TvxOwned<TastNode> BuildCollate(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // COLLATE
    TvxOwned<TMSSQLCollate> collate = r.New<TMSSQLCollate>();
    collate->Collation.Set(r.Node<TastTokenIdentifier>());
    return collate;
}

// --- functions -----------------------------------------------------------------------

// OVER ( [ PARTITION BY ... ] [ ORDER BY ... ] [ frame ] ), WITHIN GROUP ( ORDER BY ... ),
// and the frame rules: token lists.
void AddOrderBy(TvxRuleReader &r, TastNodeWithList *AItems)
{
    // Writes the words ORDER BY but consumes no tokens for them, so they must belong to the child
    // rule that the last line builds. The caller adds any space needed before them.
    AItems->AddKeyword(QStringLiteral("Order"), false, kNewLine);
    AItems->AddSpace(kNewLine);
    AItems->AddKeyword(QStringLiteral("By"), false, kNewLine);
    AItems->AddSpace(kNewLine);
    AItems->AddNode(r.Node<TastNode>(), false, kNewLine);
}

TvxOwned<TastNode> BuildAnalyticExpression(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TastNodeWithList> items = r.New<TastNodeWithList>();
    r.Token(); // OVER
    r.Token(); // (
    items->AddKeyword(QStringLiteral("Over"), false, kNewLine);
    items->AddSpace(kNewLine);
    items->AddSymbol(QStringLiteral("("), false, kNewLine);
    // Tells the later parts whether something already stands after the bracket. OVER (ORDER BY c)
    // gets no space after "(", while OVER (PARTITION BY a ORDER BY c) gets one between the two
    // parts.
    bool written = false;
    if (r.Taken()) {
        r.Token(); // PARTITION
        r.Token(); // BY
        items->AddKeyword(QStringLiteral("Partition"), false, kNewLine);
        items->AddSpace(kNewLine);
        items->AddKeyword(QStringLiteral("By"), false, kNewLine);
        items->AddSpace(kNewLine);
        items->AddNode(r.Node<TastNode>(), false, kNewLine);
        while (r.Taken()) {
            r.Token();
            items->AddSymbol(QStringLiteral(","), false, kNewLine);
            items->AddSpace(kNewLine);
            items->AddNode(r.Node<TastNode>(), false, kNewLine);
        }
        written = true;
    }
    if (r.Taken()) {
        if (written)
            items->AddSpace(kNewLine);
        AddOrderBy(r, items.get());
        written = true;
    }
    if (r.Taken()) {
        if (written)
            items->AddSpace(kNewLine);
        // The frame is walked into the same list by a writer that starts with empty spacing state.
        // It would not separate its first word from the ORDER BY part, which is why the space is
        // added above.
        TTokenListWriter(p, items.get()).Walk(r.Sub());
    }
    r.Token(); // )
    items->AddSymbol(QStringLiteral(")"), false, kNewLine);
    return items;
}

TvxOwned<TastNode> BuildWithinExpression(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TastNodeWithList> items = r.New<TastNodeWithList>();
    r.Token(); // WITHIN
    r.Token(); // GROUP
    r.Token(); // (
    items->AddKeyword(QStringLiteral("Within"), false, kNewLine);
    items->AddSpace(kNewLine);
    items->AddKeyword(QStringLiteral("Group"), false, kNewLine);
    items->AddSpace(kNewLine);
    items->AddSymbol(QStringLiteral("("), false, kNewLine);
    // The ordering is required by this rule, so it is added without asking the reader, unlike in
    // OVER.
    AddOrderBy(r, items.get());
    r.Token(); // )
    items->AddSymbol(QStringLiteral(")"), false, kNewLine);
    return items;
}

TvxOwned<TastNode> BuildCastFunction(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    // The choice is read before the token. FunctionName is set for TRY_CAST alone; leaving it
    // unset stands for plain CAST.
    const bool tryCast = r.Decision() == G::castFunction::kTRY_CAST;
    r.Token();
    r.Token(); // (
    TvxOwned<TSQLExpressionCast> cast = r.New<TSQLExpressionCast>();
    if (tryCast)
        cast->FunctionName.Set(r.New<TastTokenBuiltin>(QStringLiteral("Try_Cast")));
    cast->LExpression.Set(r.Node<TSQLExpressionItem>());
    r.Token(); // AS
    cast->CastToType.Set(r.Node<TSQLType>());
    r.Token(); // )
    return cast;
}

TvxOwned<TastNode> BuildConvertFunction(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    const bool tryConvert = r.Decision() == G::convertFunction::kTRY_CONVERT;
    r.Token();
    r.Token(); // (
    TvxOwned<TSQLExpressionConvert> convert = r.New<TSQLExpressionConvert>();
    if (tryConvert)
        convert->FunctionName.Set(r.New<TastTokenBuiltin>(QStringLiteral("Try_Convert")));
    // CONVERT names the type before the value, the reverse of CAST, so the two fields are filled
    // in this order. In CONVERT(varchar(10), d, 120) the style 120 is kept as a number token.
    convert->CastToType.Set(r.Node<TSQLType>());
    r.Token(); // ,
    convert->LExpression.Set(r.Node<TSQLExpressionItem>());
    if (r.Taken()) {
        r.Token(); // ,
        convert->Style.Set(r.New<TastTokenNumber>(r.TokenText()));
    }
    r.Token(); // )
    return convert;
}

TvxOwned<TastNode> BuildIifFunction(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // IIF
    r.Token(); // (
    TvxOwned<TSQLExpressionFunction> function = r.New<TSQLExpressionFunction>();
    TvxOwned<TSQLQualifiedName> name = r.New<TSQLQualifiedName>();
    name->Insert(0, r.New<TastTokenIdentifier>(QStringLiteral("IIF"), false));
    function->Name.Set(std::move(name));
    TvxOwned<TSQLExpressionsList> params = r.Node<TSQLExpressionsList>();
    if (params && params->Count() > 0)
        function->Params.Set(std::move(params));
    r.Token(); // )
    return function;
}

TvxOwned<TastNode> BuildIifParametersList(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionsList> list = r.New<TSQLExpressionsList>();
    // The whole list is optional, so IIF() gives an empty list here, which BuildIifFunction then
    // leaves out.
    if (r.Taken()) {
        list->Add(r.Node<TSQLExpressionItem>());
        while (r.Taken()) {
            r.Token();
            list->Add(r.Node<TSQLExpressionItem>());
        }
    }
    return list;
}

TvxOwned<TastNode> BuildDateFunction(P &p, const N &n)
{
    static const char *const names[] = {"DateName", "DatePart", "DateDiff", "DateAdd"};
    TvxRuleReader r(p, n);
    // The alternative number is used as the index into names, so the table must keep the order of
    // the grammar's alternatives. There is no compile-time check of that here; qBound just keeps
    // the index inside the table.
    const int which = qBound(0, r.Decision(), 3);
    r.Token();
    r.Token(); // (
    TvxOwned<TSQLExpressionFunction> function = r.New<TSQLExpressionFunction>();
    TvxOwned<TSQLQualifiedName> name = r.New<TSQLQualifiedName>();
    name->Insert(0, r.New<TastTokenBuiltin>(QString::fromLatin1(names[which])));
    function->Name.Set(std::move(name));
    TvxOwned<TastNodeWithList> params = r.New<TastNodeWithList>();
    // The first argument is the date part, not an expression, so the arguments are read as general
    // nodes and put in a plain node list.
    params->AddNode(r.Node<TastNode>(), false, kNewLine);
    while (r.Taken()) {
        r.Token(); // ,
        params->AddNode(r.Node<TastNode>(), false, kNewLine);
    }
    r.Token(); // )
    function->Params.Set(std::move(params));
    return function;
}

TvxOwned<TastNode> BuildDatePart(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Decision();
    // The date part keeps the spelling of the query, as the text comes from the token.
    return r.New<TastTokenBuiltin>(r.TokenText());
}

TvxOwned<TastNode> BuildParseFunction(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    const bool tryParse = r.Decision() == G::parseFunction::kTRY_PARSE;
    r.Token();
    r.Token(); // (
    // The whole call is written into one list, brackets included, and not into a function node,
    // since its arguments are separated by AS and USING. PARSE(x AS date USING y) comes out in
    // that same order.
    TvxOwned<TastNodeWithList> items = r.New<TastNodeWithList>();
    items->AddBuiltin(tryParse ? QStringLiteral("Try_Parse") : QStringLiteral("Parse"), false, kNewLine);
    items->AddSymbol(QStringLiteral("("), false, kNewLine);
    items->AddNode(r.Node<TastNode>(), false, kNewLine);
    r.Token(); // AS
    items->AddSpace(kNewLine);
    items->AddKeyword(QStringLiteral("As"), false, kNewLine);
    items->AddSpace(kNewLine);
    items->AddNode(r.Node<TastNode>(), false, kNewLine);
    if (r.Taken()) {
        r.Token(); // USING
        items->AddSpace(kNewLine);
        items->AddKeyword(QStringLiteral("Using"), false, kNewLine);
        items->AddSpace(kNewLine);
        items->AddNode(r.Node<TastNode>(), false, kNewLine);
    }
    r.Token(); // )
    items->AddSymbol(QStringLiteral(")"), false, kNewLine);
    TvxOwned<TSQLExpressionNodesList> node = r.New<TSQLExpressionNodesList>();
    node->Items.Set(std::move(items));
    return node;
}

TvxOwned<TastNode> BuildSQLType(P &p, const N &n)
{
    using T = G::SQLType;
    TvxRuleReader r(p, n);
    TvxOwned<TSQLTypeStandard> type = r.New<TSQLTypeStandard>();
    TvxOwned<TastNodeWithList> tokens = r.New<TastNodeWithList>();
    // Reads one token and writes a fixed word in its place, so the two lists stay in step. ASpace
    // is false for the first word of a type.
    auto word = [&](const char *AWord, bool ASpace) {
        r.Token();
        if (ASpace)
            tokens->AddSpace(kNewLine);
        tokens->AddKeyword(QString::fromLatin1(AWord), false, kNewLine);
    };
    switch (r.Decision()) {
    case T::kQualifiedName:
        tokens->AddNode(r.Node<TastNode>(), false, kNewLine);
        break;
    case T::kNATIONAL:
        word("National", false);
        word("Text", true);
        break;
    case T::kDOUBLE:
        word("Double", false);
        word("Precision", true);
        break;
    case T::kCharacters: {
        // Two options surround the middle word. NATIONAL CHARACTER VARYING gives three words with
        // spaces, and without NATIONAL the middle word is first and takes no space.
        const bool national = r.Taken();
        if (national)
            word("National", false);
        word("Character", national);
        if (r.Taken())
            word("Varying", true);
        break;
    }
    default:
        word("Binary", false);
        word("Varying", true);
        break;
    }
    // The size applies to whichever type was read above. (10,2) is written as "(10, 2)" and (20)
    // as "(20)", with no space before the bracket.
    if (r.Taken()) {
        r.Token(); // (
        tokens->AddSymbol(QStringLiteral("("), false, kNewLine);
        if (r.Decision() == T::kInteger) {
            tokens->AddNumber(r.TokenText(), false, kNewLine);
            if (r.Taken()) {
                r.Token(); // ,
                tokens->AddSymbol(QStringLiteral(","), false, kNewLine);
                tokens->AddSpace(kNewLine);
                tokens->AddNumber(r.TokenText(), false, kNewLine);
            }
        } else {
            // MAX is a keyword of the grammar: as a name it would be quoted
            // where every name is, and "varchar([max])" does not read.
            r.Token();
            tokens->AddKeyword(QStringLiteral("Max"), false, kNewLine);
        }
        r.Token(); // )
        tokens->AddSymbol(QStringLiteral(")"), false, kNewLine);
    }
    type->Tokens.Set(std::move(tokens));
    return type;
}

// --- literals ------------------------------------------------------------------------

TvxOwned<TastNode> BuildConstant(P &p, const N &n)
{
    using C = G::constant;
    static const char *const sysValues[] = {"@@DateFirst",  "@@Options",        "@@DBTS",          "@@RemServer",
                                            "@@LangId",     "@@ServerName",     "@@Language",      "@@ServiceName",
                                            "@@Lock_Timeout", "@@SPID",         "@@Max_Connections", "@@TextSize",
                                            "@@Max_Precision", "@@Version",     "@@NestLevel"};
    // Checks that the table has as many entries as the grammar has alternatives in this range. It
    // does not check their order, so a new value must go in at the place the grammar gives it.
    static_assert(C::kAtAtnestlevel - C::kAtAtdatefirst + 1 == std::size(sysValues));
    static const char *const words[] = {"Current_TimeStamp", "Current_User", "Session_User",
                                        "System_User",       "IdentityCol",  "User"};
    static_assert(C::kUSER - C::kCURRENT_TIMESTAMP + 1 == std::size(words));
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionConstant> constant = r.New<TSQLExpressionConstant>();
    const int alternative = r.Decision();
    switch (alternative) {
    case C::kInteger:
    case C::kReal:
    case C::kHexNumber:
        constant->AddNumber(AnsiBuilders::SharedTokenText(r.Token()), false, kNewLine);
        break;
    case C::kNULL:
        r.Token();
        constant->AddKeyword(QStringLiteral("Null"), false, kNewLine);
        break;
    case C::kStringLiteral:
        constant->AddNode(r.Node<TastTokenString>(), false, kNewLine);
        break;
    case C::kSystemVariable: {
        // The variable is a rule of its own whose registered builder gives nothing, so its token
        // is read through a second reader.
        TvxRuleReader sub(p, r.Sub());
        constant->AddKeyword(sub.TokenText(), false, kNewLine);
        break;
    }
    case C::kSysValue: {
        // The values are numbered from kAtAtdatefirst, so subtracting it gives the index: that
        // alternative gives 0 and @@DateFirst. The spelling comes from the table and not from the
        // query.
        const int which = qBound(0, r.Decision() - C::kAtAtdatefirst, int(std::size(sysValues)) - 1);
        r.Token();
        constant->AddBuiltin(QString::fromLatin1(sysValues[which]), false, kNewLine);
        break;
    }
    default:
        r.Token();
        // The remaining alternatives are the six words, and here the outer choice itself gives the
        // index: kCURRENT_TIMESTAMP gives 0. The case labels above must cover the rest, as another
        // number would be forced into this range.
        constant->AddKeyword(
            QString::fromLatin1(words[qBound(0, alternative - C::kCURRENT_TIMESTAMP, int(std::size(words)) - 1)]), false,
            kNewLine);
        break;
    }
    return constant;
}

TvxOwned<TastNode> BuildBuiltInFunctionName(P &p, const N &n)
{
    static const char *const names[] = {"All", "Distinct", "Left", "Right", "Coalesce", "NullIf"};
    // Holds while kNULLIF is the last alternative and the numbering starts at 0. The order of the
    // names must follow the grammar, which this does not check.
    static_assert(std::size(names) == G::builtInFunctionName::kNULLIF + 1);
    return AnsiBuilders::BuildBuiltInFunctionName(p, n, names, static_cast<int>(std::size(names)));
}

} // namespace

QString MSSQLBuilders::KeywordSpelling(const QString &AWord)
{
    // Built on the first call and then reused. It lists the keywords that the general rule below
    // would spell wrongly, such as nolock, and a few that it would spell the same way.
    static const QHash<QString, QString> spellings = [] {
        QHash<QString, QString> h;
        const char *const pairs[][2] = {
            {"xml", "Xml"}, {"json", "Json"}, {"xmldata", "XmlData"}, {"xmlschema", "XmlSchema"}, {"xsinil", "XsiNil"},
            {"include_null_values", "Include_Null_Values"}, {"without_array_wrapper", "Without_Array_Wrapper"},
            {"base64", "Base64"}, {"maxdop", "MaxDOP"}, {"maxrecursion", "MaxRecursion"}, {"keepfixed", "KeepFixed"},
            {"nolock", "NoLock"}, {"nowait", "NoWait"}, {"paglock", "PagLock"}, {"readcommitted", "ReadCommitted"},
            {"readpast", "ReadPast"}, {"readuncommitted", "ReadUncommitted"}, {"repeatableread", "RepeatableRead"},
            {"rowlock", "RowLock"}, {"tablock", "TabLock"}, {"tablockx", "TabLockX"}, {"updlock", "UpdLock"},
            {"xlock", "XLock"}, {"noexpand", "NoExpand"}, {"fastfirstrow", "FastFirstRow"}, {"forcescan", "ForceScan"},
            {"forceseek", "ForceSeek"}, {"holdlock", "HoldLock"}, {"readcommittedlock", "ReadCommittedLock"},
            {"keepidentity", "KeepIdentity"}, {"keepdefaults", "KeepDefaults"},
            {"ignore_constraints", "Ignore_Constraints"}, {"ignore_triggers", "Ignore_Triggers"},
            {"spatial_window_max_cells", "Spatial_Window_Max_Cells"}, {"unbounded", "Unbounded"},
        };
        for (const auto &pair : pairs)
            h.insert(QString::fromLatin1(pair[0]), QString::fromLatin1(pair[1]));
        return h;
    }();
    // The keys are lower case and the lookup is exact, so the caller has to lower the word first.
    // NOLOCK in capitals would miss the table and come out as Nolock.
    const auto it = spellings.constFind(AWord);
    if (it != spellings.constEnd())
        return *it;
    // A word not in the table gets one capital and the rest in lower case: "hash" gives Hash. An
    // empty word is returned as it is.
    return AWord.isEmpty() ? AWord : AWord.left(1).toUpper() + AWord.mid(1).toLower();
}

void MSSQLBuilders::Register(TvxRuleBuilders &ABuilders)
{
    using AnsiBuilders::Alternatives;
    using AnsiBuilders::kHandsOn;
    // The last argument marks the alternatives in which a builder returns its child's node as it
    // is and makes none of its own. It has to agree with what the builder does, so a change to
    // such a branch needs a change here too.
    auto reg = [&ABuilders](const char *ARule, TvxRuleBuilderFunction ABuilder, uint64_t AHandsOn = 0) {
        ABuilders.Register(QString::fromLatin1(ARule), ABuilder, AHandsOn);
    };
    // Statements and clauses.
    reg("MSSQL", AnsiBuilders::BuildStartRule);
    reg("selectStatement", BuildSelectStatement);
    reg("subSelectStatement", BuildSubSelectStatement);
    reg("withClause", BuildWithClause);
    reg("withClauseItem", BuildWithClauseItem);
    reg("aliasExpressionList", BuildAliasExpressionList);
    reg("aliasExpression", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TSQLAliasExpressionAlias> alias(TSQLAliasExpressionAlias::Create(p.SQLContext()));
        AnsiBuilders::FillAliasExpression<G>(p, n, alias.get());
        return alias;
    });
    // Used when the rule is built as a node by itself. Statements skip this and pass their own
    // node to FillQueryExpression.
    reg("queryExpression", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TSQLSubQueryExpressions> group(TSQLSubQueryExpressions::Create(p.SQLContext()));
        FillQueryExpression(p, n, group.get());
        return group;
    });
    // A plain SELECT is passed up unchanged, which is the alternative marked below. A bracketed
    // query becomes a group, so the brackets of "(a UNION b) UNION c" are not lost.
    reg("subQueryExpression", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxRuleReader r(p, n);
        if (r.Decision() == G::subQueryExpression::kQuerySpecification)
            return r.Node<TSQLSubQuerySelectExpression>();
        r.Token(); // (
        TvxOwned<TSQLSubQueryExpressions> group = r.New<TSQLSubQueryExpressions>();
        FillQueryExpression(p, r.Sub(), group.get());
        r.Token(); // )
        return group;
    }, Alternatives({G::subQueryExpression::kQuerySpecification}));
    reg("querySpecification", BuildQuerySpecification);
    reg("selectList", AnsiBuilders::BuildSelectList);
    reg("selectItem", BuildSelectItem);
    reg("localVarModification", BuildLocalVarModification);
    reg("intoClause", BuildIntoClause);
    reg("fromClause", AnsiBuilders::BuildFromClause);
    reg("expressionLogical", AnsiBuilders::BuildLogicalChain<TSQLExpressionOr>, kHandsOn);
    reg("groupByList", BuildGroupByList);
    reg("orderByClause", AnsiBuilders::BuildOrderByClause);
    reg("orderByItem", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxRuleReader r(p, n);
        TvxOwned<TSQLOrderByItem> item = r.New<TSQLOrderByItem>();
        item->Expression.Set(r.Node<TSQLExpressionItem>());
        // ASC and no direction both leave Sort at its default, so the two are not told apart. The
        // token is consumed for either word.
        if (r.Taken()) {
            if (r.Decision() == G::orderByItem::kDESC)
                item->Sort = obDesc;
            r.Token();
        }
        return item;
    });
    reg("resultOffsetClause", BuildResultOffsetClause);
    reg("fetchFirstClause", BuildFetchFirstClause);
    reg("computeClause", BuildComputeClause);
    reg("computeFunction", BuildComputeFunction);
    reg("forClause", BuildTokenList);
    reg("optionClause", BuildTokenList);
    // Inside a token list this rule and the other flattened ones do not reach their builders,
    // because the writer walks them in place. The entries serve the case where such a rule is
    // built as a node directly.
    reg("queryHint", BuildTokenList);
    reg("queryHintOptimizeVariable", BuildTokenList);
    reg("expression", AnsiBuilders::BuildSubExpression, kHandsOn);
    // FROM.
    reg("dbObject", BuildDbObject);
    reg("qualifiedName", AnsiBuilders::BuildDottedName<TSQLQualifiedName>);
    reg("tableSource", AnsiBuilders::BuildTableSource);
    reg("subTableSource", BuildSubTableSource);
    reg("joinedTable", BuildJoinedTable);
    // BuildJoinedTable steps over the hint without building it, so this rule has no node to make.
    reg("joinTypeHint", AnsiBuilders::BuildNothing);
    reg("aliasObject", AnsiBuilders::BuildAliasObject);
    reg("joinObjectHint", BuildTokenList);
    reg("tableHint", BuildTokenList);
    reg("tableHintSingle", BuildTokenList);
    reg("pivotClause", BuildTokenList);
    reg("unpivotClause", BuildTokenList);
    // Conditions.
    reg("expressionsList", AnsiBuilders::BuildExpressionsList);
    reg("expressionAnd", AnsiBuilders::BuildLogicalChain<TSQLExpressionAnd>, kHandsOn);
    reg("expressionNot", AnsiBuilders::BuildExpressionNot<G>, Alternatives({G::expressionNot::kExpressionLogicalTerm}));
    reg("expressionLogicalTerm", BuildExpressionLogicalTerm,
        Alternatives({G::expressionLogicalTerm::kExpressionParameter}));
    reg("comparisonOperator", BuildComparisonOperator);
    reg("expressionCompWithSet", AnsiBuilders::BuildExpressionCompWithSet<G>);
    reg("dbColumn", BuildDbColumn);
    reg("expressionParameter", AnsiBuilders::BuildExpressionParameter<G>);
    // Expressions.
    reg("expressionBitwise", AnsiBuilders::BuildBinaryChain, kHandsOn);
    reg("expressionAdd", AnsiBuilders::BuildBinaryChain, kHandsOn);
    reg("expressionFactor", AnsiBuilders::BuildBinaryChain, kHandsOn);
    // The mark names the alternative without a prefix operator, where BuildExpressionUnary returns
    // its child directly.
    reg("expressionUnary", BuildExpressionUnary, Alternatives({G::expressionUnary::kExpressionAtTimezone}));
    reg("expressionAtTimezone", BuildExpressionAtTimezone);
    reg("expressionMethodCall", BuildExpressionMethodCall);
    reg("expressionTermNoColumn", BuildExpressionTermNoColumn);
    reg("SQLMethodCall", BuildSQLMethodCall);
    reg("collate", BuildCollate);
    reg("builtInFunctionName", BuildBuiltInFunctionName);
    reg("functionParametersList", AnsiBuilders::BuildFunctionParametersList<G>);
    reg("SQLFunction", BuildSQLFunction);
    reg("analyticExpression", BuildAnalyticExpression);
    reg("withinExpression", BuildWithinExpression);
    // The three frame rules share one builder. BuildAnalyticExpression walks the outer one itself,
    // and a bound nested in it is not flattened, so it becomes a node through these entries.
    reg("RowOrRangeClause", BuildTokenList);
    reg("WindowFrameBound", BuildTokenList);
    reg("WindowFrameBetween", BuildTokenList);
    reg("caseFunction", AnsiBuilders::BuildCaseFunction<G>);
    reg("castFunction", BuildCastFunction);
    reg("convertFunction", BuildConvertFunction);
    reg("iifFunction", BuildIifFunction);
    reg("iifParametersList", BuildIifParametersList);
    reg("dateFunctionWithDatePartParam", BuildDateFunction);
    reg("datePart", BuildDatePart);
    reg("parseFunction", BuildParseFunction);
    reg("odbcDateTime", AnsiBuilders::BuildOdbcDateTime<G>);
    reg("odbcGuid", AnsiBuilders::BuildOdbcGuid);
    reg("odbcStoredProcCall", AnsiBuilders::BuildOdbcStoredProcCall<G>);
    reg("odbcFunCall", AnsiBuilders::BuildOdbcFunCall);
    reg("SQLType", BuildSQLType);
    // Literals and names.
    reg("identifier", AnsiBuilders::BuildIdentifier<G>);
    reg("stringLiteral", AnsiBuilders::BuildStringLiteral);
    reg("constant", BuildConstant);
    // BuildConstant reads the token of this rule itself, so nothing is built for it here.
    reg("systemVariable", AnsiBuilders::BuildNothing);
    reg("keywordAsIdentifier", AnsiBuilders::BuildNothing);
}
