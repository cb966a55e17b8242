/*
 * Turns the concrete parse tree of a DB2 query into the typed syntax tree and supplies the grammar
 * engine with the dialect's predicates, grammar and rule builders. Builders are registered under
 * rule names; each opens a TvxRuleReader on its node and must consume tokens, choices and optional
 * parts in the order of the rule, even those whose value is not kept. Constructs with no node
 * class of their own become token lists holding words, spaces and symbols in written order, and
 * clauses that the core nodes have no field for go to the DB2 extenders. The three tables are
 * built on first use and shared by every DB2Parser.
 */
#include "dialects/db2/DB2Pars.h"

#include <iterator>
#include <memory>
#include <utility>

#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxParser.h"
#include "core/vxRuleReader.h"
#include "dialects/common/vxAnsiBuilders.h"
#include "dialects/db2/DB2Nodes.h"
#include "platform/Exception.h"

namespace {

namespace G = DB2Grammar;
using P = TvxGrammarParser;
using N = TvxConcreteNode;
using AnsiBuilders::kNewLine;

// Looks the word up in the scanner's keyword table. The assertion catches a word that is no DB2
// keyword, which would otherwise put a negative kind into the predicate table; callers pass the
// words in lower case.
int Kw(const char16_t *AWord)
{
    const int kind = DB2Scanner::KeywordKind(AWord);
    VX_ASSERT(kind >= 0);
    return kind;
}

// Builds the common ANSI predicates from DB2's token kinds, then adds two that test the text of a
// name. The latter are needed because UNBOUNDED, PRECEDING and FOLLOWING reach the parser as plain
// identifiers and so have no keyword kind to test.
TvxPredicateTable MakePredicates()
{
    TvxAnsiPredicateKinds kinds;
    kinds.Like = Kw(u"like");
    kinds.Between = Kw(u"between");
    kinds.In = Kw(u"in");
    kinds.Is = Kw(u"is");
    kinds.Not = Kw(u"not");
    // Each spelling of an operator has a token kind of its own, such as db2kNotEqual beside
    // db2kBangEqual, so each one must be listed here to count as a comparison.
    kinds.ComparisonOperators = {db2kEqual, db2kNotEqual,     db2kBangEqual, db2kLessEqual, db2kNotGreater,
                                 db2kLess,  db2kGreaterEqual, db2kNotLess,   db2kGreater};
    TvxPredicateTable predicates = MakeAnsiPredicates(kinds);
    // Words of a window frame that DB2's keyword list leaves out: a name
    // whose text is the word.
    const auto nameIs = [](std::initializer_list<const char16_t *> AWords) {
        // The words are copied into strings that the returned predicate holds by value. The
        // initializer list is gone once nameIs returns, while the predicate lives on in the table.
        std::vector<QString> words;
        for (const char16_t *w : AWords)
            words.push_back(QString::fromUtf16(w));
        return [words](TvxBaseParser &AParser, TvxWayPointsList &AWays) {
            // Filters the parser's open ways: a way stays only if the next significant token after
            // its position is one of the words. The result tells whether at least one way is left.
            AWays.KeepIf([&](PvxWayPoint w) {
                const int next = AParser.NextSignificant(w->TokenNum + 1);
                const TvxToken *token = AParser.GetScanner()->GetToken(next);
                // A way with no token after it is dropped, and so is one followed by a token of
                // another kind, whatever its text.
                if (!token || token->kind() != db2kIdentifier)
                    return false;
                const QString text = token->val();
                // Case is ignored, so "unbounded", "Unbounded" and "UNBOUNDED" all match.
                for (const QString &word : words)
                    if (text.compare(word, Qt::CaseInsensitive) == 0)
                        return true;
                return false;
            });
            return !AWays.IsEmpty();
        };
    };
    predicates.Register(QStringLiteral("unboundedWord"), nameIs({u"unbounded"}));
    // This predicate accepts either direction and does not record which one it saw; AddFrameWord
    // later reads that from the token's text.
    predicates.Register(QStringLiteral("directionWord"), nameIs({u"preceding", u"following"}));
    return predicates;
}

// A new expression over a token list the caller fills.
TvxOwned<TSQLExpressionNodesList> NewNodesList(TvxRuleReader &r, TvxOwned<TastNodeWithList> &AList)
{
    // The list goes out through the parameter and the expression node through the result, so for a
    // while the caller owns both separately. It fills the list first and then joins the two with
    // CloseNodesList.
    AList = r.New<TastNodeWithList>();
    return r.New<TSQLExpressionNodesList>();
}

TvxOwned<TastNode> CloseNodesList(TvxOwned<TSQLExpressionNodesList> ANode, TvxOwned<TastNodeWithList> AList)
{
    // From here on the node owns the list, so the caller must have added its last item before this
    // call.
    ANode->Items.Set(std::move(AList));
    return ANode;
}

// --- the statement ---------------------------------------------------------------

// { ";" } [ `withClause` ] `queryExpression` [ `orderByClause` ]
// { ( FOR UPDATE | FOR READ ONLY | OPTIMIZE FOR | WITH isolation ) } { ";" }:
// the trailing clauses go to the statement's extender, a later clause of a
// kind taking the place of an earlier one.
TvxOwned<TastNode> BuildSelectStatement(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLSelectStatement> st = r.New<TSQLSelectStatement>();
    // Null when the statement carries no DB2 extender. The trailing clauses below are then still
    // read, but not kept.
    auto *extender = DB2Extender<TDB2SQLSelectStatementExtender>(st.get());
    while (r.Taken())
        r.Token(); // ;
    if (r.Taken())
        st->WithClause.Set(r.Node<TSQLWithClause>());
    // The query expression fills the statement already created here instead of making a node of
    // its own, which is why it gets the nested node from r.Sub() and the raw pointer.
    AnsiBuilders::FillQueryExpression<G::Choices>(p, r.Sub(), st.get());
    if (r.Taken())
        st->OrderBy.Set(r.Node<TSQLOrderByClause>());
    while (r.Taken()) {
        // The choice has to be read before the clause itself, and the clause is built before the
        // extender is tested, so that the reader moves on even when there is nowhere to store the
        // result. The source order of the clauses is not kept: "WITH UR FOR READ ONLY" is written
        // back as "For Read Only With UR", because the extender writes them in a fixed order.
        const int which = r.Decision();
        TvxOwned<TastNode> clause = r.Node<TastNode>();
        if (!extender)
            continue;
        switch (which) {
        case G::selectStatement::kOptimizeForClause:
            extender->OptimizeForClause.Set(vxOwnedCast<TDB2SQLOptimizeForClause>(std::move(clause)));
            break;
        case G::selectStatement::kIsolationClause:
            extender->IsolationClause.Set(vxOwnedCast<TDB2SQLIsolationClause>(std::move(clause)));
            break;
        // FOR UPDATE and FOR READ ONLY or FETCH ONLY share one field, so a statement holds at most
        // one of them.
        default: extender->ForClause.Set(std::move(clause)); break;
        }
    }
    while (r.Taken())
        r.Token(); // ;
    return st;
}

// FOR ( READ | FETCH ) ONLY
TvxOwned<TastNode> BuildForReadOnlyClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // FOR
    // The choice is read before the token it describes; the next Token call then steps over READ
    // or FETCH, whichever it was.
    const bool read = r.Decision() == G::forReadOnlyClause::kREAD;
    r.Token();
    r.Token(); // ONLY
    if (read)
        return r.New<TDB2SQLForReadOnlyClause>();
    return r.New<TDB2SQLForFetchOnlyClause>();
}

// OPTIMIZE FOR *integer* ( ROW | ROWS )
TvxOwned<TastNode> BuildOptimizeForClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // OPTIMIZE
    r.Token(); // FOR
    TvxOwned<TDB2SQLOptimizeForClause> clause = r.New<TDB2SQLOptimizeForClause>();
    // TokenText returns the integer's text and also steps past it, so no Token call follows. The
    // text is kept as written, and the clause node later compares it with "1".
    clause->Count.Set(r.New<TastTokenNumber>(r.TokenText()));
    // The result is dropped, but the choice must still be read to keep the reader in step. ROW or
    // ROWS is worked out again from the count on writing, so "OPTIMIZE FOR 1 ROWS" comes back as
    // "Optimize For 1 Row".
    r.Decision();
    r.Token(); // ROW or ROWS
    return clause;
}

// WITH ( RR | RS | CS | UR ) [ USE AND KEEP ( SHARE | UPDATE | EXCLUSIVE ) LOCKS ]
TvxOwned<TastNode> BuildIsolationClause(P &p, const N &n)
{
    static const char *const levels[] = {"RR", "RS", "CS", "UR"};
    static const char *const locks[] = {"Share", "Update", "Exclusive"};
    TvxRuleReader r(p, n);
    r.Token(); // WITH
    TvxOwned<TDB2SQLIsolationClause> clause = r.New<TDB2SQLIsolationClause>();
    // The distance from the first alternative is the index into the table, so the table must
    // follow the order of the grammar: CS, the third level, gives 2. The bound keeps the index
    // within 0 to 3.
    const int level = qBound(0, r.Decision() - G::isolationClause::kRR, 3);
    r.Token();
    clause->IsolationType.Set(r.New<TastTokenKeyword>(QString::fromLatin1(levels[level])));
    // Without USE AND KEEP the lock type stays null, which is how the clause node knows to leave
    // that part out. The lock index works like the level index, with UPDATE giving 1.
    if (r.Taken()) {
        r.Token(); // USE
        r.Token(); // AND
        r.Token(); // KEEP
        const int lock = qBound(0, r.Decision() - G::isolationClause::kSHARE, 2);
        r.Token();
        r.Token(); // LOCKS
        clause->LockType.Set(r.New<TastTokenKeyword>(QString::fromLatin1(locks[lock])));
    }
    return clause;
}

// VALUES item { "," item }: a token list "Values item, item".
TvxOwned<TastNode> BuildSubValuesStatement(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    r.Token(); // VALUES
    // The list holds the spaces and commas as items too, so writing it needs no knowledge of
    // VALUES. For "VALUES 1, 2" the items are the keyword, a space, the first item, a comma, a
    // space and the second item.
    list->AddKeyword(QStringLiteral("Values"), false, kNewLine);
    list->AddSpace(kNewLine);
    list->Add(r.Node<TastNode>());
    // The first item is read outside the loop because the rule demands at least one; each further
    // pass takes one comma and one item.
    while (r.Taken()) {
        r.Token(); // ,
        list->AddSymbol(QStringLiteral(","), false, kNewLine);
        list->AddSpace(kNewLine);
        list->Add(r.Node<TastNode>());
    }
    return list;
}

TvxOwned<TastNode> BuildSubValuesStatementItem(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    // Even a single expression is wrapped in a list of its own. BuildSubValuesStatement adds the
    // result as a plain TastNode and so does not depend on that.
    list->Add(r.Node<TSQLExpressionItem>());
    return list;
}

// SELECT ... FROM ... [ WHERE ] [ GROUP BY ] [ HAVING ]
// [ ( `orderByClause` `fetchFirstClause` | `fetchFirstClause` ) ]: an ORDER
// BY belongs to the block only with FETCH FIRST after it.
TvxOwned<TastNode> BuildQuerySpecification(P &p, const N &n)
{
    // Reads the parts of the block strictly in grammar order, with one Taken call for each
    // optional part. A part that was not written leaves its field unset.
    TvxRuleReader r(p, n);
    TvxOwned<TSQLSubQuerySelectExpression> q = r.New<TSQLSubQuerySelectExpression>();
    AnsiBuilders::FillSelectClause<G::Choices>(p, r.Sub(), q.get());
    q->From.Set(r.Node<TSQLFromClause>());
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
    // One optional group covers both forms, so there is a single Taken call and then a choice.
    // FETCH FIRST is read in either case, while ORDER BY is read only for the first form.
    if (r.Taken()) {
        if (r.Decision() == G::querySpecification::kOrderByClause)
            q->OrderBy.Set(r.Node<TSQLOrderByClause>());
        q->FetchFirst.Set(r.Node<TSQLFetchFirstClause>());
    }
    return q;
}

// FETCH FIRST ( ε | `expression` ) ( ROW | ROWS ) ONLY
TvxOwned<TastNode> BuildFetchFirstClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // FETCH
    r.Token(); // FIRST
    TvxOwned<TSQLFetchFirstClause> clause = r.New<TSQLFetchFirstClause>();
    // The count may be left out, as in "FETCH FIRST ROW ONLY"; Count then stays unset. The empty
    // alternative has no token, so nothing else needs to be read for it.
    if (r.Decision() == G::fetchFirstClause::kExpression)
        clause->Count.Set(r.Node<TSQLExpressionItem>());
    // The choice between ROW and ROWS is read only to keep the reader in step; the node does not
    // record it.
    r.Decision();
    r.Token(); // ROW or ROWS
    r.Token(); // ONLY
    return clause;
}

// --- names and sources --------------------------------------------------------------

// `identifier` "/" `identifier` into a dotted name: the name after "/" is
// item 0, the library item 1.
template <class T>
void FillDelimited(P &p, const N &n, T *AName)
{
    // Reading has to follow the source, library first, but the items are stored the other way
    // round, so both names are held in locals. "LIB/OBJ" gives item 0 = OBJ and item 1 = LIB. The
    // template serves database objects and qualified type names alike.
    TvxRuleReader r(p, n);
    TvxOwned<TastTokenIdentifier> library = r.Node<TastTokenIdentifier>();
    r.Token(); // /
    TvxOwned<TastTokenIdentifier> name = r.Node<TastTokenIdentifier>();
    AName->Add(std::move(name));
    AName->Add(std::move(library));
}

// ( delimited: LIB/OBJECT | dotted: [ [ [ a "." ] b "." ] c "." ] name )
TvxOwned<TastNode> BuildDbObject(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    if (r.Decision() == G::dbObject::kDelimited) {
        TvxOwned<TSQLDatabaseObject> object = r.New<TSQLDatabaseObject>();
        FillDelimited(p, r.Sub(), object.get());
        return object;
    }
    // The dotted builder gets the whole node n, not what is left of r, and so does its own reading
    // from the start of the rule.
    return AnsiBuilders::BuildDottedName<TSQLDatabaseObject>(p, n);
}

// ( delimited: LIB/TYPE { "." part } | `qualifiedName` )
TvxOwned<TastNode> BuildSQLTypeUser(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLTypeUser> type = r.New<TSQLTypeUser>();
    if (r.Decision() == G::SQLTypeUser::kQualifiedName) {
        type->TypeName.Set(r.Node<TSQLQualifiedName>());
        return type;
    }
    TvxOwned<TSQLQualifiedName> name = r.New<TSQLQualifiedName>();
    FillDelimited(p, r.Sub(), name.get());
    // Item 0 is the last part of the name, so each further part goes in at the front. "LIB/T.A"
    // starts as T, LIB and ends as A, T, LIB.
    while (r.Taken()) {
        r.Token(); // .
        name->Insert(0, r.Node<TastTokenIdentifier>());
    }
    type->TypeName.Set(std::move(name));
    return type;
}

// The six source forms: a derived table (LATERAL or TABLE, a continue
// handler), a bracketed join, a VALUES list, a table function, a table with
// TABLESAMPLE, and ONLY ( table ) / OUTER ( table ), kept as the table.
TvxOwned<TastNode> BuildSubTableSource(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    // The first choice selects the source form, and each branch then reads its own tokens to the
    // end of the rule. Branches return directly, each with a different class of FROM node.
    switch (r.Decision()) {
    case G::subTableSource::kDerived: {
        TvxOwned<TSQLFromQuery> query = r.New<TSQLFromQuery>();
        auto *extender = DB2Extender<TDB2SQLFromQueryExtender>(query.get());
        // The continue handler is nested inside this option, so it can only be present after
        // LATERAL or TABLE. The word itself is kept as a keyword node that the extender writes
        // before the sub-query.
        if (r.Taken()) {
            const bool lateral = r.Decision() == G::subTableSource::kLATERAL;
            r.Token();
            if (extender)
                extender->Lateral.Set(
                    r.New<TastTokenKeyword>(lateral ? QStringLiteral("Lateral") : QStringLiteral("Table")));
            if (r.Taken()) {
                // The handler is built whether or not there is an extender, because its tokens and
                // WITHIN must be consumed before the bracket. WITHIN is not stored; the extender
                // writes it after the handler.
                TvxOwned<TastNodeWithList> handler = r.Node<TastNodeWithList>();
                r.Token(); // WITHIN
                if (extender)
                    extender->ContinueHandler.Set(std::move(handler));
            }
        }
        r.Token(); // (
        query->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
        r.Token(); // )
        if (r.Taken())
            query->Alias.Set(r.Node<TSQLAliasObjectAlias>());
        // The column names form an option of their own, asked after the alias. Their brackets are
        // consumed here and do not become part of the list.
        if (r.Taken()) {
            r.Token(); // (
            query->ColumnNamesList.Set(r.Node<TastAliasExpressionsList>());
            r.Token(); // )
        }
        return query;
    }
    case G::subTableSource::kGroup: {
        r.Token(); // (
        TvxOwned<TSQLFromGroup> group = r.New<TSQLFromGroup>();
        // The joined sources are filled straight into the group, and the brackets around them are
        // only stepped over, so the group node itself stands for the bracketed form.
        AnsiBuilders::FillTableSource(p, r.Sub(), group.get());
        r.Token(); // )
        return group;
    }
    case G::subTableSource::kValues: {
        TvxOwned<TSQLFromNodesList> source = r.New<TSQLFromNodesList>();
        TvxOwned<TastNodeWithList> items = r.New<TastNodeWithList>();
        r.Token(); // (
        // Unlike in the other forms, the brackets are items of the token list here, added on
        // either side of the VALUES list.
        items->AddSymbol(QStringLiteral("("), false, kNewLine);
        items->Add(r.Node<TastNode>());
        r.Token(); // )
        items->AddSymbol(QStringLiteral(")"), false, kNewLine);
        source->Items.Set(std::move(items));
        // There is no Taken call before this alias, since the rule requires one for a VALUES
        // source. The column names after it remain optional.
        source->Alias.Set(r.Node<TSQLAliasObjectAlias>());
        if (r.Taken()) {
            r.Token(); // (
            source->ColumnNamesList.Set(r.Node<TastAliasExpressionsList>());
            r.Token(); // )
        }
        return source;
    }
    case G::subTableSource::kFunction: {
        TvxOwned<TSQLFromFunction> function = r.New<TSQLFromFunction>();
        r.Token(); // TABLE
        r.Token(); // (
        function->Name.Set(r.Node<TSQLDatabaseObject>());
        r.Token(); // (
        function->Params.Set(r.Node<TSQLExpressionsList>());
        // Two brackets close here: the first ends the function's parameters, the second the outer
        // "TABLE (". The alias can only follow the second.
        r.Token(); // )
        r.Token(); // )
        if (r.Taken())
            function->Alias.Set(r.Node<TSQLAliasObjectAlias>());
        return function;
    }
    case G::subTableSource::kObject: {
        TvxOwned<TSQLFromObject> object = r.New<TSQLFromObject>();
        object->FromObj.Set(r.Node<TSQLDatabaseObject>());
        // The alias comes before the sample clause in the rule, and the FROM-object extender keeps
        // that order by writing the sample after the whole object.
        if (r.Taken())
            object->Alias.Set(r.Node<TSQLAliasObjectAlias>());
        if (r.Taken()) {
            // The sample is built before the extender is looked up, so the reader gets past the
            // clause even if there is no place to store it.
            TvxOwned<TastNodeWithList> sample = r.Node<TastNodeWithList>();
            if (auto *extender = DB2Extender<TDB2SQLFromObjectExtender>(object.get()))
                extender->TableSample.Set(std::move(sample));
        }
        return object;
    }
    default: { // ONLY ( table ) or OUTER ( table )
        // A second choice, apart from the one the switch tested: it tells ONLY from OUTER. Its
        // value is not needed, as both build the same node, but it must be read before the token.
        r.Decision();
        r.Token(); // ONLY or OUTER
        r.Token(); // (
        TvxOwned<TSQLFromObject> object = r.New<TSQLFromObject>();
        object->FromObj.Set(r.Node<TSQLDatabaseObject>());
        r.Token(); // )
        if (r.Taken())
            object->Alias.Set(r.Node<TSQLAliasObjectAlias>());
        return object;
    }
    }
}

// RETURN DATA UNTIL value { "," value }
TvxOwned<TastNode> BuildContinueHandler(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    // Each pass steps over one token and adds the matching word with a space after it, so the list
    // stands at "Return Data Until " when the first value is added. WITHIN is left to
    // BuildSubTableSource, which reads it after this rule ends.
    for (const char *w : {"Return", "Data", "Until"}) {
        r.Token();
        list->AddKeyword(QString::fromLatin1(w), false, kNewLine);
        list->AddSpace(kNewLine);
    }
    list->Add(r.Node<TastNode>());
    while (r.Taken()) {
        r.Token(); // ,
        list->AddSymbol(QStringLiteral(","), false, kNewLine);
        list->AddSpace(kNewLine);
        list->Add(r.Node<TastNode>());
    }
    return list;
}

// FEDERATED SQLSTATE [ VALUE ] string [ SQLCODE n { "," n } ]
TvxOwned<TastNode> BuildSpecificConditionValue(P &p, const N &n)
{
    // Required words carry a space after them, while the SQLCODE part brings its own space before
    // it. The string can therefore end the list without a trailing space. "FEDERATED SQLSTATE
    // VALUE 'x' SQLCODE 5, 6" becomes "Federated SQLState Value 'x' SQLCode 5, 6".
    TvxRuleReader r(p, n);
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    r.Token(); // FEDERATED
    list->AddKeyword(QStringLiteral("Federated"), false, kNewLine);
    list->AddSpace(kNewLine);
    r.Token(); // SQLSTATE
    list->AddKeyword(QStringLiteral("SQLState"), false, kNewLine);
    list->AddSpace(kNewLine);
    if (r.Taken()) {
        r.Token(); // VALUE
        list->AddKeyword(QStringLiteral("Value"), false, kNewLine);
        list->AddSpace(kNewLine);
    }
    list->Add(r.Node<TastTokenString>());
    if (r.Taken()) {
        list->AddSpace(kNewLine);
        r.Token(); // SQLCODE
        list->AddKeyword(QStringLiteral("SQLCode"), false, kNewLine);
        list->AddSpace(kNewLine);
        // The numbers are read with TokenText, which also steps past them, so only the keyword and
        // the commas need Token calls.
        list->AddNumber(r.TokenText(), false, kNewLine);
        while (r.Taken()) {
            r.Token(); // ,
            list->AddSymbol(QStringLiteral(","), false, kNewLine);
            list->AddSpace(kNewLine);
            list->AddNumber(r.TokenText(), false, kNewLine);
        }
    }
    return list;
}

// TABLESAMPLE ( BERNOULLI | SYSTEM ) "(" e ")" [ REPEATABLE "(" e ")" ]
TvxOwned<TastNode> BuildTableSampleClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    r.Token(); // TABLESAMPLE
    list->AddKeyword(QStringLiteral("TableSample"), false, kNewLine);
    list->AddSpace(kNewLine);
    // The choice is read first and the word added from it; the single Token call after the
    // branches then consumes BERNOULLI or SYSTEM.
    if (r.Decision() == G::tableSampleClause::kBERNOULLI) {
        list->AddKeyword(QStringLiteral("Bernoulli"), false, kNewLine);
        list->AddSpace(kNewLine);
    } else {
        list->AddKeyword(QStringLiteral("System"), false, kNewLine);
    }
    r.Token();
    r.Token(); // (
    list->AddSymbol(QStringLiteral("("), false, kNewLine);
    list->Add(r.Node<TSQLExpressionItem>());
    r.Token(); // )
    list->AddSymbol(QStringLiteral(")"), false, kNewLine);
    // REPEATABLE adds its own space in front, so without it the list ends at the closing bracket
    // of the sample size.
    if (r.Taken()) {
        list->AddSpace(kNewLine);
        r.Token(); // REPEATABLE
        list->AddKeyword(QStringLiteral("Repeatable"), false, kNewLine);
        r.Token(); // (
        list->AddSymbol(QStringLiteral("("), false, kNewLine);
        list->Add(r.Node<TSQLExpressionItem>());
        r.Token(); // )
        list->AddSymbol(QStringLiteral(")"), false, kNewLine);
    }
    return list;
}

// --- expressions --------------------------------------------------------------------

// `expressionTerm` [ YEAR | YEARS | ... | MICROSECONDS ]: "5 Days".
TvxOwned<TastNode> BuildExpressionDuration(P &p, const N &n)
{
    // The table must list the units in the order of the grammar's alternatives. The assertion
    // below compares only the number of entries, 14, so a swapped pair would still compile and
    // give the wrong word.
    static const char *const words[] = {"Year",   "Years",   "Month",       "Months",      "Day",
                                        "Days",   "Hour",    "Hours",       "Minute",      "Minutes",
                                        "Second", "Seconds", "Microsecond", "Microseconds"};
    static_assert(G::expressionDuration::kMICROSECONDS - G::expressionDuration::kYEAR + 1 == std::size(words));
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionItem> operand = r.Node<TSQLExpressionItem>();
    // An operand without a unit is returned as it is, with no list around it, so ordinary
    // expressions passing through this rule gain no extra node.
    if (!r.Taken())
        return operand;
    // The unit's distance from YEAR is the table index: DAYS is the sixth alternative, which gives
    // 5 and so "Days". The bound keeps the index within 0 to 13.
    const int which = qBound(0, r.Decision() - G::expressionDuration::kYEAR, int(std::size(words)) - 1);
    r.Token();
    TvxOwned<TastNodeWithList> list;
    TvxOwned<TSQLExpressionNodesList> node = NewNodesList(r, list);
    list->Add(std::move(operand));
    list->AddSpace(kNewLine);
    list->AddKeyword(QString::fromLatin1(words[which]), false, kNewLine);
    return CloseNodesList(std::move(node), std::move(list));
}

// "(" e "," e { "," e } ")": a row value as a token list.
TvxOwned<TastNode> BuildRowValue(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TastNodeWithList> list;
    TvxOwned<TSQLExpressionNodesList> node = NewNodesList(r, list);
    r.Token(); // (
    list->AddSymbol(QStringLiteral("("), false, kNewLine);
    list->Add(r.Node<TSQLExpressionItem>());
    // A row value has at least two elements, so the first comma is read without asking; a Taken
    // call before it would not match the rule. For "(1, 2, 3)" the body runs twice.
    do {
        r.Token(); // ,
        list->AddSymbol(QStringLiteral(","), false, kNewLine);
        list->AddSpace(kNewLine);
        list->Add(r.Node<TSQLExpressionItem>());
    } while (r.Taken());
    r.Token(); // )
    list->AddSymbol(QStringLiteral(")"), false, kNewLine);
    return CloseNodesList(std::move(node), std::move(list));
}

// The words of a special register after CURRENT, as built-ins.
void AddSpecialRegister(P &p, const N &n, TSQLExpressionConstant *AConstant)
{
    using R = G::specialRegister;
    // Continues the constant that BuildConstant began with "Current", so the nested node holds
    // only the words after it.
    TvxRuleReader r(p, n);
    const int which = r.Decision();
    // Steps over one token for each word, so every case must name as many words as its alternative
    // has tokens. The space goes before the word because "Current" is already in the constant:
    // CURRENT LOCK TIMEOUT gives "Current", " Lock", " Timeout".
    auto words = [&](std::initializer_list<const char *> AWords) {
        for (const char *w : AWords) {
            r.Token();
            AConstant->AddSpace(kNewLine);
            AConstant->AddBuiltin(QString::fromLatin1(w), false, kNewLine);
        }
    };
    switch (which) {
    case R::kCLIENT_ACCTNG: words({"Client_Acctng"}); break;
    case R::kCLIENT_APPLNAME: words({"Client_ApplName"}); break;
    case R::kCLIENT_USERID: words({"Client_UserId"}); break;
    case R::kCLIENT_WRKSTNNAME: words({"Client_WrkStnName"}); break;
    case R::kDATE: words({"Date"}); break;
    case R::kDBPARTITIONNUM: words({"DBPartitionNum"}); break;
    case R::kDEFAULT: words({"Default", "Transform", "Group"}); break;
    case R::kDEGREE: words({"Degree"}); break;
    case R::kExplainMode: words({"Explain", "Mode"}); break;
    case R::kExplainSnapshot: words({"Explain", "Snapshot"}); break;
    case R::kFEDERATED: words({"Federated", "Asynchrony"}); break;
    case R::kIMPLICIT: words({"Implicit", "XMLParse", "Option"}); break;
    case R::kISOLATION: words({"Isolation"}); break;
    case R::kLOCK: words({"Lock", "Timeout"}); break;
    case R::kMAINTAINED: words({"Maintained", "Table", "Types", "For", "Optimization"}); break;
    case R::kPACKAGE: words({"Package", "Path"}); break;
    case R::kPATH: words({"Path"}); break;
    case R::kQUERY: words({"Query", "Optimization"}); break;
    case R::kREFRESH: words({"Refresh", "Age"}); break;
    case R::kSCHEMA: words({"Schema"}); break;
    case R::kSERVER: words({"Server"}); break;
    case R::kTIME: words({"Time"}); break;
    case R::kTIMESTAMP: words({"TimeStamp"}); break;
    case R::kTIMEZONE: words({"TimeZone"}); break;
    // USER is the one alternative left after the cases above. An alternative added to the rule
    // needs a case here, or it would be written as "User".
    default: words({"User"}); break;
    }
}

// Numbers, NULL, strings, typed date-time literals and the special registers.
TvxOwned<TastNode> BuildConstant(P &p, const N &n)
{
    using C = G::constant;
    // Registers spelled as a single word, in the order of the grammar's alternatives from
    // CURRENT_DATE to SYSTEM_USER. The assertion after it checks the number of entries, 11, but
    // not their order.
    static const char *const registers[] = {
        "Current_Date",     "Current_Path", "Current_Schema", "Current_Server", "Current_Time", "Current_TimeStamp",
        "Current_TimeZone", "Current_User", "Session_User",   "User",           "System_User"};
    static_assert(C::kSYSTEM_USER - C::kCURRENT_DATE + 1 == std::size(registers));
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionConstant> constant = r.New<TSQLExpressionConstant>();
    // This choice selects the kind of constant. The typed and CLIENT branches contain a choice of
    // their own, which they read separately later.
    const int which = r.Decision();
    switch (which) {
    case C::kInteger:
    // Integers and reals keep their source text, so no precision is lost by converting them.
    // TokenText also consumes the token.
    case C::kReal: constant->AddNumber(r.TokenText(), false, kNewLine); break;
    case C::kNULL:
        r.Token();
        constant->AddKeyword(QStringLiteral("Null"), false, kNewLine);
        break;
    case C::kStringLiteral: constant->AddNode(r.Node<TastTokenString>(), false, kNewLine); break;
    case C::kTyped: {
        static const char *const types[] = {"Date", "Time", "Timestamp"};
        // DATE, TIME and TIMESTAMP map to 0, 1 and 2. The keyword is added from the table, and the
        // string that follows is kept as its own token node.
        const int type = qBound(0, r.Decision() - C::kDATE, 2);
        r.Token();
        constant->AddKeyword(QString::fromLatin1(types[type]), false, kNewLine);
        constant->AddSpace(kNewLine);
        constant->AddNode(r.Node<TastTokenString>(), false, kNewLine);
        break;
    }
    case C::kCURRENT:
        r.Token();
        constant->AddBuiltin(QStringLiteral("Current"), false, kNewLine);
        // The words after CURRENT form a nested group with its own numbering of alternatives, so
        // they are read by a helper through r.Sub().
        AddSpecialRegister(p, r.Sub(), constant.get());
        break;
    case C::kCLIENT: {
        static const char *const words[] = {"Acctng", "ApplName", "UserId", "WrkStnName"};
        r.Token();
        // CLIENT must be stepped over first, since this choice belongs to the word after it. The
        // result is two built-ins with a space between, such as "Client UserId"; the CLIENT_ names
        // with an underscore belong to CURRENT instead.
        const int word = qBound(0, r.Decision() - C::kACCTNG, 3);
        r.Token();
        constant->AddBuiltin(QStringLiteral("Client"), false, kNewLine);
        constant->AddSpace(kNewLine);
        constant->AddBuiltin(QString::fromLatin1(words[word]), false, kNewLine);
        break;
    }
    default:
        r.Token();
        // Alternatives not handled above are the single-word registers, so the first choice
        // doubles as the table index: SESSION_USER lies 8 after CURRENT_DATE and gives
        // "Session_User". The limit 10 is the last index of the table.
        constant->AddBuiltin(QString::fromLatin1(registers[qBound(0, which - C::kCURRENT_DATE, 10)]), false, kNewLine);
        break;
    }
    return constant;
}

// "Order By " and the items of an `orderByClause` (the clause node writes
// its items only).
void AddOrderBy(TvxRuleReader &r, TastNodeWithList *AList)
{
    // ORDER and BY are added here but not read from r, since their tokens belong to the nested
    // orderByClause. No space is added at either end, so callers put in their own separator.
    AList->AddKeyword(QStringLiteral("Order"), false, kNewLine);
    AList->AddSpace(kNewLine);
    AList->AddKeyword(QStringLiteral("By"), false, kNewLine);
    AList->AddSpace(kNewLine);
    AList->Add(r.Node<TSQLOrderByClause>());
}

// UNBOUNDED, PRECEDING or FOLLOWING: a name read as a keyword of the frame.
void AddFrameWord(TvxRuleReader &r, TastNodeWithList *AList)
{
    // Reads and consumes one name token and adds it in fixed casing, whatever the source casing
    // was. A text that is neither "unbounded" nor "preceding" counts as "Following", which relies
    // on the name predicates having let only these three words through.
    const QString word = r.TokenText().toLower();
    AList->AddKeyword(word == QLatin1String("unbounded")   ? QStringLiteral("Unbounded")
                      : word == QLatin1String("preceding") ? QStringLiteral("Preceding")
                                                           : QStringLiteral("Following"),
                      false, kNewLine);
}

// ( CURRENT ROW | UNBOUNDED direction | e direction )
void AddWindowBound(P &p, const N &n, TastNodeWithList *AList)
{
    TvxRuleReader r(p, n);
    switch (r.Decision()) {
    case G::windowBound::kCURRENT:
        // CURRENT and ROW are both stepped over before their words are added. This form has no
        // direction, so it returns without reaching the shared ending below.
        r.Token();
        r.Token();
        AList->AddKeyword(QStringLiteral("Current"), false, kNewLine);
        AList->AddSpace(kNewLine);
        AList->AddKeyword(QStringLiteral("Row"), false, kNewLine);
        return;
    case G::windowBound::kUnbounded:
        // Only the first word is added here; the direction comes from the shared ending.
        // "UNBOUNDED PRECEDING" thus calls AddFrameWord twice, while "5 PRECEDING" adds an
        // expression and calls it once.
        AddFrameWord(r, AList);
        break;
    default:
        AList->Add(r.Node<TSQLExpressionItem>());
        break;
    }
    AList->AddSpace(kNewLine);
    AddFrameWord(r, AList);
}

// ( ROWS | RANGE ) ( BETWEEN bound AND bound | bound )
void AddWindowFrame(P &p, const N &n, TastNodeWithList *AList)
{
    TvxRuleReader r(p, n);
    // ROWS or RANGE is one choice and the BETWEEN form another, so two Decision calls are needed,
    // with the token of the first consumed between them.
    const bool rows = r.Decision() == G::windowFrame::kROWS;
    r.Token();
    AList->AddKeyword(rows ? QStringLiteral("Rows") : QStringLiteral("Range"), false, kNewLine);
    AList->AddSpace(kNewLine);
    if (r.Decision() == G::windowFrame::kBETWEEN) {
        r.Token(); // BETWEEN
        AList->AddKeyword(QStringLiteral("Between"), false, kNewLine);
        AList->AddSpace(kNewLine);
        AddWindowBound(p, r.Sub(), AList);
        r.Token(); // AND
        AList->AddSpace(kNewLine);
        AList->AddKeyword(QStringLiteral("And"), false, kNewLine);
        AList->AddSpace(kNewLine);
    }
    // Shared by both forms: after BETWEEN this is the upper bound, otherwise the only one. "ROWS
    // BETWEEN CURRENT ROW AND 2 FOLLOWING" reads its lower bound above and "2 Following" here.
    AddWindowBound(p, r.Sub(), AList);
}

// `SQLFunction` OVER "(" [ PARTITION BY e { "," e } ] [ `orderByClause` ]
// [ `windowFrame` ] ")"
TvxOwned<TastNode> BuildAnalyticExpression(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TastNodeWithList> list;
    TvxOwned<TSQLExpressionNodesList> node = NewNodesList(r, list);
    // The function was built by its own rule and comes first in the list; all that follows
    // describes the window.
    list->Add(r.Node<TSQLExpressionItem>());
    list->AddSpace(kNewLine);
    r.Token(); // OVER
    list->AddKeyword(QStringLiteral("Over"), false, kNewLine);
    list->AddSpace(kNewLine);
    r.Token(); // (
    list->AddSymbol(QStringLiteral("("), false, kNewLine);
    // The two flags remember which parts were written, because the separator before a later part
    // depends on them. With no parts at all the result is "Over ()", with nothing between the
    // brackets.
    const bool partition = r.Taken();
    if (partition) {
        r.Token(); // PARTITION
        r.Token(); // BY
        list->AddKeyword(QStringLiteral("Partition"), false, kNewLine);
        list->AddSpace(kNewLine);
        list->AddKeyword(QStringLiteral("By"), false, kNewLine);
        list->AddSpace(kNewLine);
        list->Add(r.Node<TSQLExpressionItem>());
        while (r.Taken()) {
            r.Token(); // ,
            list->AddSymbol(QStringLiteral(","), false, kNewLine);
            list->AddSpace(kNewLine);
            list->Add(r.Node<TSQLExpressionItem>());
        }
    }
    const bool ordered = r.Taken();
    if (ordered) {
        // A space is needed only if PARTITION BY stands before; otherwise ORDER BY follows the
        // opening bracket directly.
        if (partition)
            list->AddSpace(kNewLine);
        AddOrderBy(r, list.get());
    }
    if (r.Taken()) {
        // Either earlier part calls for a space. "PARTITION BY a ROWS ..." has no ORDER BY, so
        // testing that flag alone would join the frame to the partition expression.
        if (partition || ordered)
            list->AddSpace(kNewLine);
        AddWindowFrame(p, r.Sub(), list.get());
    }
    r.Token(); // )
    list->AddSymbol(QStringLiteral(")"), false, kNewLine);
    return CloseNodesList(std::move(node), std::move(list));
}

// POSITION "(" e ( IN e [ USING units ] | "," e "," units ) ")"
TvxOwned<TastNode> BuildPositionFunction(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TastNodeWithList> list;
    TvxOwned<TSQLExpressionNodesList> node = NewNodesList(r, list);
    r.Token(); // POSITION
    list->AddBuiltin(QStringLiteral("Position"), false, kNewLine);
    r.Token(); // (
    list->AddSymbol(QStringLiteral("("), false, kNewLine);
    list->Add(r.Node<TSQLExpressionItem>());
    // The two forms differ in how the units are given: after IN they are optional and introduced
    // by USING, while the comma form requires them as a third argument, so there is no Taken call
    // in that branch.
    if (r.Decision() == G::positionFunction::kIN) {
        r.Token(); // IN
        list->AddSpace(kNewLine);
        list->AddKeyword(QStringLiteral("In"), false, kNewLine);
        list->AddSpace(kNewLine);
        list->Add(r.Node<TSQLExpressionItem>());
        if (r.Taken()) {
            r.Token(); // USING
            list->AddSpace(kNewLine);
            list->AddKeyword(QStringLiteral("Using"), false, kNewLine);
            list->AddSpace(kNewLine);
            // The units arrive as a keyword node made by the unitsSpecification builder, already
            // in fixed casing.
            list->Add(r.Node<TastTokenKeyword>());
        }
    } else {
        r.Token(); // ,
        list->AddSymbol(QStringLiteral(","), false, kNewLine);
        list->AddSpace(kNewLine);
        list->Add(r.Node<TSQLExpressionItem>());
        r.Token(); // ,
        list->AddSymbol(QStringLiteral(","), false, kNewLine);
        list->AddSpace(kNewLine);
        list->Add(r.Node<TastTokenKeyword>());
    }
    r.Token(); // )
    list->AddSymbol(QStringLiteral(")"), false, kNewLine);
    return CloseNodesList(std::move(node), std::move(list));
}

// LISTAGG "(" e [ "," separator ] ")" WITHIN GROUP "(" `orderByClause` ")"
TvxOwned<TastNode> BuildListAgg(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TastNodeWithList> list;
    TvxOwned<TSQLExpressionNodesList> node = NewNodesList(r, list);
    // The result type is set on the node itself and is a string whatever the type of the listed
    // expression.
    node->DataType = vxplatform::ftString;
    node->DataTypeName = QStringLiteral("Varchar2");
    r.Token(); // LISTAGG
    list->AddBuiltin(QStringLiteral("ListAgg"), false, kNewLine);
    r.Token(); // (
    list->AddSymbol(QStringLiteral("("), false, kNewLine);
    list->Add(r.Node<TSQLExpressionItem>());
    // The separator argument is optional; without it the bracket closes right after the first
    // expression. The WITHIN GROUP part has no such test because the rule requires it.
    if (r.Taken()) {
        r.Token(); // ,
        list->AddSymbol(QStringLiteral(","), false, kNewLine);
        list->AddSpace(kNewLine);
        list->Add(r.Node<TSQLExpressionItem>());
    }
    r.Token(); // )
    list->AddSymbol(QStringLiteral(")"), false, kNewLine);
    list->AddSpace(kNewLine);
    r.Token(); // WITHIN
    list->AddKeyword(QStringLiteral("Within"), false, kNewLine);
    list->AddSpace(kNewLine);
    r.Token(); // GROUP
    list->AddKeyword(QStringLiteral("Group"), false, kNewLine);
    list->AddSpace(kNewLine);
    r.Token(); // (
    list->AddSymbol(QStringLiteral("("), false, kNewLine);
    // The ORDER BY stands alone between its brackets, so no extra space is added around it.
    AddOrderBy(r, list.get());
    r.Token(); // )
    list->AddSymbol(QStringLiteral(")"), false, kNewLine);
    return CloseNodesList(std::move(node), std::move(list));
}

// --- data types ---------------------------------------------------------------------

// [ "(" n ")" ] [ CCSID ( n | ASCII | EBCDIC | UNICODE ) ] [ FOR ( SBCS | MIXED | BIT ) DATA ]
void FillCharacterTypeTail(P &p, const N &n, TastNodeWithList *AList)
{
    // Adds the parts that may follow a character type's name to the list the caller has begun. The
    // three options are independent and asked in order; CCSID and FOR bring their own leading
    // space, so any of them can be missing without leaving a gap.
    TvxRuleReader r(p, n);
    if (r.Taken())
        AnsiBuilders::AddBracketedNumber(r, AList);
    if (r.Taken()) {
        r.Token(); // CCSID
        AList->AddSpace(kNewLine);
        AList->AddKeyword(QStringLiteral("CCSID"), false, kNewLine);
        AList->AddSpace(kNewLine);
        const int which = r.Decision();
        // Each alternative is a single token, so its text is taken once, ahead of the branch,
        // which also consumes it. The text itself is used only for a number; the three names are
        // written in fixed casing.
        const QString text = r.TokenText();
        if (which == G::characterTypeTail::kInteger)
            AList->AddNumber(text, false, kNewLine);
        else
            AList->AddKeyword(which == G::characterTypeTail::kASCII    ? QStringLiteral("ASCII")
                              : which == G::characterTypeTail::kEBCDIC ? QStringLiteral("EBCDIC")
                                                                       : QStringLiteral("Unicode"),
                              false, kNewLine);
    }
    if (r.Taken()) {
        r.Token(); // FOR
        AList->AddSpace(kNewLine);
        AList->AddKeyword(QStringLiteral("For"), false, kNewLine);
        AList->AddSpace(kNewLine);
        const int which = r.Decision();
        r.Token();
        // The choice was read before its token was consumed. BIT is the remaining alternative, so
        // "FOR BIT DATA" ends up as "For Bit Data".
        AList->AddKeyword(which == G::characterTypeTail::kSBCS    ? QStringLiteral("SBCS")
                          : which == G::characterTypeTail::kMIXED ? QStringLiteral("Mixed")
                                                                  : QStringLiteral("Bit"),
                          false, kNewLine);
        AList->AddSpace(kNewLine);
        r.Token(); // DATA
        AList->AddKeyword(QStringLiteral("Data"), false, kNewLine);
    }
}

// A user type, or a built-in type as a token list.
TvxOwned<TastNode> BuildSQLType(P &p, const N &n)
{
    using T = G::SQLType;
    TvxRuleReader r(p, n);
    const int which = r.Decision();
    // A user type already has its own node from its own rule and is returned unchanged; only
    // built-in types are wrapped in TSQLTypeStandard.
    if (which == T::kSQLTypeUser)
        return r.Node<TSQLType>();
    TvxOwned<TSQLTypeStandard> type = r.New<TSQLTypeStandard>();
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    // Adds one keyword, with a space in front if asked. It refers to the local list, so it can be
    // used only until the list is moved into the type at the end.
    auto keyword = [&list](const char *AText, bool ASpaceBefore = false) {
        if (ASpaceBefore)
            list->AddSpace(kNewLine);
        list->AddKeyword(QString::fromLatin1(AText), false, kNewLine);
    };
    switch (which) {
    case T::kDOUBLE:
        // Both words are required here, so the two tokens are consumed at once and the two
        // keywords added after.
        r.Token();
        r.Token(); // PRECISION
        keyword("Double");
        keyword("Precision", true);
        break;
    case T::kCharacters: {
        // Two choices follow each other: CHAR or CHARACTER, then the form. The name's token must
        // be consumed between them.
        keyword(r.Decision() == T::kCHAR ? "Char" : "Character");
        r.Token();
        // A plain CHAR matches neither test below, so no word is added and the reader goes
        // straight on to the shared tail.
        const int form = r.Decision();
        if (form == T::kVARYING) {
            r.Token();
            keyword("Varying", true);
        } else if (form == T::kLARGE) {
            r.Token();
            r.Token(); // OBJECT
            keyword("Large", true);
            keyword("Object", true);
        }
        FillCharacterTypeTail(p, r.Sub(), list.get());
        break;
    }
    case T::kNamed: {
        static const char *const names[] = {"varchar", "clob", "graphic", "vargraphic", "dbclob"};
        // The table follows the order of the alternatives from VARCHAR on, so CLOB gives index 1.
        // The name is added before its token is consumed because the choice comes first.
        keyword(names[qBound(0, r.Decision() - T::kVARCHAR, 4)]);
        r.Token();
        FillCharacterTypeTail(p, r.Sub(), list.get());
        break;
    }
    case T::kBit: {
        // BIT and FLOAT share one branch. VARYING may follow BIT only, so its Taken call sits
        // inside that side; asking it for FLOAT would take the answer meant for the length.
        if (r.Decision() == T::kBIT) {
            r.Token();
            keyword("Bit");
            if (r.Taken()) {
                r.Token();
                keyword("Varying", true);
            }
        } else {
            r.Token();
            keyword("Float");
        }
        // The length option comes after either name, and after VARYING if that was written.
        if (r.Taken())
            AnsiBuilders::AddBracketedNumber(r, list.get());
        break;
    }
    case T::kDecimal: {
        const int name = r.Decision();
        r.Token();
        keyword(name == T::kDECIMAL ? "Decimal" : name == T::kDEC ? "Dec" : "Numeric");
        // Precision and scale are handled by one shared helper, unlike the single number of the
        // other types.
        if (r.Taken())
            AnsiBuilders::AddPrecisionAndScale(r, list.get());
        break;
    }
    case T::kTime: {
        keyword(r.Decision() == T::kTIME ? "Time" : "TimeStamp");
        r.Token();
        if (r.Taken())
            AnsiBuilders::AddBracketedNumber(r, list.get());
        // The precision is asked before the time zone, as in "TIMESTAMP(6) WITH TIME ZONE". The
        // three words are one option, so a single Taken call covers them all.
        if (r.Taken()) {
            r.Token(); // WITH
            r.Token(); // TIME
            r.Token(); // ZONE
            keyword("With", true);
            keyword("Time", true);
            keyword("Zone", true);
        }
        break;
    }
    default: { // INTERVAL
        r.Token();
        keyword("Interval");
        list->AddSpace(kNewLine);
        // An interval is either a range, such as DAY TO SECOND, or a single field. TO is a token
        // of this rule, while the fields on both sides are nested nodes filled into the same list.
        if (r.Decision() == T::kStartField) {
            AnsiBuilders::FillStartField<G::Choices>(p, r.Sub(), list.get());
            r.Token(); // TO
            keyword("To", true);
            list->AddSpace(kNewLine);
            AnsiBuilders::FillEndField<G::Choices>(p, r.Sub(), list.get());
        } else {
            AnsiBuilders::FillSingleDatetimeField<G::Choices>(p, r.Sub(), list.get());
        }
        break;
    }
    }
    type->Tokens.Set(std::move(list));
    return type;
}

// Registers the common ANSI builders first, then the DB2 ones, and last the copies for CASE, which
// reuse builders found under the names registered before them.
TvxRuleBuilders MakeRuleBuilders()
{
    TvxRuleBuilders builders;
    AnsiBuilders::RegisterSelectBuilders<G::Choices>(builders);
    AnsiBuilders::RegisterFromBuilders<G::Choices>(builders);
    AnsiBuilders::RegisterConditionBuilders<G::Choices>(builders);
    AnsiBuilders::RegisterExpressionBuilders<G::Choices>(builders);
    AnsiBuilders::RegisterSpecialFunctionBuilders<G::Choices>(builders);
    AnsiBuilders::RegisterTypeBuilders<G::Choices>(builders);
    // The rule name ties a builder to its rule, so it has to be spelled as in the grammar. The
    // third argument is 0 unless given, which here happens only for expressionDuration.
    auto reg = [&builders](const char *ARule, TvxRuleBuilderFunction ABuilder, uint64_t AHandsOn = 0) {
        builders.Register(QString::fromLatin1(ARule), ABuilder, AHandsOn);
    };
    reg("DB2", AnsiBuilders::BuildStartRule);
    reg("selectStatement", BuildSelectStatement);
    reg("withClause", AnsiBuilders::BuildWithClause<G::Choices>);
    reg("withClauseItem", AnsiBuilders::BuildWithClauseItem<G::Choices>);
    reg("aliasExpressionList", AnsiBuilders::BuildAliasExpressionList<G::Choices>);
    // The common builder is told which class to create, so it makes the DB2 clause node that the
    // statement extender stores.
    reg("forUpdateClause", AnsiBuilders::BuildForUpdateClause<G::Choices, TDB2SQLForUpdateClause>);
    reg("forReadOnlyClause", BuildForReadOnlyClause);
    reg("optimizeForClause", BuildOptimizeForClause);
    reg("isolationClause", BuildIsolationClause);
    reg("subValuesStatement", BuildSubValuesStatement);
    reg("subValuesStatementItem", BuildSubValuesStatementItem);
    reg("querySpecification", BuildQuerySpecification);
    reg("fetchFirstClause", BuildFetchFirstClause);
    reg("dbObject", BuildDbObject);
    reg("subTableSource", BuildSubTableSource);
    reg("continueHandler", BuildContinueHandler);
    reg("specificConditionValue", BuildSpecificConditionValue);
    reg("tableSampleClause", BuildTableSampleClause);
    // Registered with kHandsOn, unlike the other rules in this list; the copy caseDuration must
    // get the same value, which the loop at the end takes care of.
    reg("expressionDuration", BuildExpressionDuration, AnsiBuilders::kHandsOn);
    reg("rowValue", BuildRowValue);
    reg("constant", BuildConstant);
    reg("analyticExpression", BuildAnalyticExpression);
    reg("positionFunction", BuildPositionFunction);
    reg("listAgg", BuildListAgg);
    reg("unitsSpecification", [](P &p, const N &n) {
        static const char *const words[] = {"CodeUnits16", "CodeUnits32", "Octets"};
        // The last argument is the number of words in the table and has to change along with it;
        // the words follow the order of the rule's alternatives.
        return AnsiBuilders::BuildKeywordOf(p, n, words, 3);
    });
    reg("SQLTypeUser", BuildSQLTypeUser);
    reg("SQLType", BuildSQLType);
    reg("builtInFunctionName", [](P &p, const N &n) {
        static const char *const names[] = {
            "Day",   "Days", "Hour",         "Microsecond",  "Minute",           "Month", "Second", "Year",
            "Right", "Left", "Current_Date", "Current_Time", "Current_Timestamp"};
        // The table is indexed from 0, so the last alternative plus one must equal its size, 13.
        // The check does not cover the order of the names.
        static_assert(G::builtInFunctionName::kCURRENT_TIMESTAMP + 1 == std::size(names));
        return AnsiBuilders::BuildBuiltInFunctionName(p, n, names, static_cast<int>(std::size(names)));
    });
    // The operand of a simple CASE and the results after THEN: the copies of
    // the precedence rules read like the rules they copy, so they share their
    // builders.
    static_assert(AnsiBuilders::HasShape(G::caseExpression::Shape, G::expression::Shape));
    // The assertions stop the build when a rule and its copy no longer have the same shape, as a
    // shared builder would then misread one of them. A change to a precedence rule therefore has
    // to be made in its copy as well.
    static_assert(AnsiBuilders::HasShape(G::caseAdd::Shape, G::expressionAdd::Shape));
    static_assert(AnsiBuilders::HasShape(G::caseFactor::Shape, G::expressionFactor::Shape));
    static_assert(AnsiBuilders::HasShape(G::caseUnary::Shape, G::expressionUnary::Shape));
    static_assert(AnsiBuilders::HasShape(G::caseDuration::Shape, G::expressionDuration::Shape));
    static_assert(AnsiBuilders::HasShape(G::caseTerm::Shape, G::expressionTerm::Shape));
    // Each pair names the copy first and the original second. A further copied rule needs a pair
    // here and an assertion above.
    const std::pair<const char *, const char *> copies[] = {
        {"caseExpression", "expression"}, {"caseAdd", "expressionAdd"},           {"caseFactor", "expressionFactor"},
        {"caseUnary", "expressionUnary"}, {"caseDuration", "expressionDuration"}, {"caseTerm", "expressionTerm"}};
    for (const auto &[copy, original] : copies) {
        const QString name = QString::fromLatin1(original);
        // The result of Find is used without a null test, so each original must already be
        // registered; this loop has to stay after the other registrations. The hands-on value is
        // carried over along with the builder.
        builders.Register(QString::fromLatin1(copy), *builders.Find(name), builders.HandsOn(name));
    }
    return builders;
}

} // namespace

// Built at the first call and kept until the program ends, so callers may hold the reference.
// Initialisation of a local static runs once even if several threads arrive together.
const TvxPredicateTable &DB2Parser::Predicates()
{
    static const TvxPredicateTable predicates = MakePredicates();
    return predicates;
}

const TvxGrammar &DB2Parser::GrammarTables()
{
    // The lambda lets the grammar be loaded and then adjusted as part of the one-time
    // initialisation, so no caller can see it before SetRulesPerBracketLevel has run. The call to
    // Predicates builds that table first if needed.
    static const std::unique_ptr<TvxGrammar> grammar = [] {
        auto g = LoadAnsiGrammar(QStringLiteral("DB2"), DB2Scanner::TokenTable(), Predicates(), G::RuleNames);
        // A bracket of an expression goes through six rules (expression,
        // expressionAdd, expressionFactor, expressionUnary,
        // expressionDuration, expressionTerm).
        g->SetRulesPerBracketLevel(6);
        return g;
    }();
    return *grammar;
}

// The constructor passes the address of this table to the engine, so it must outlive every parser;
// being a local static, it does.
const TvxRuleBuilders &DB2Parser::RuleBuilders()
{
    static const TvxRuleBuilders builders = MakeRuleBuilders();
    return builders;
}

// The entry operations run the engine's default entry rules (selectStatement,
// subSelectStatement, dbObject, expression, selectItem, expressionLogical,
// subTableSource, identifier, expressionsList).
DB2Parser::DB2Parser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext)
    : TvxGrammarParser(AScanner, ASQLContext, GrammarTables(), &RuleBuilders())
{
}
