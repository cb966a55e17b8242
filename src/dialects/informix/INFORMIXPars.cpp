/*
 * Turns the concrete syntax tree of an Informix query into the nodes of the shared syntax tree.
 * The builder functions read a rule's node through a TvxRuleReader, a cursor over the choices,
 * tokens and sub-rules the grammar recorded, so their reads must follow the order of the grammar
 * rule exactly. A child node is made by asking the reader for the next sub-rule, and ownership
 * passes upwards through TvxOwned. Parts that only Informix has, such as SKIP, LIMIT and FOR, are
 * stored on the extenders of the shared nodes. MakeRuleBuilders ties rule names to builders, and
 * the parser class at the end keeps that table, the grammar and the predicates as statics shared
 * by its instances.
 */
#include "dialects/informix/INFORMIXPars.h"

#include <iterator>
#include <memory>

#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxParser.h"
#include "core/vxRuleReader.h"
#include "dialects/common/vxAnsiBuilders.h"
#include "dialects/common/vxQuantifiedCalls.h"
#include "dialects/informix/INFORMIXNodes.h"
#include "platform/Exception.h"

namespace {

namespace G = INFORMIXGrammar;
using P = TvxGrammarParser;
using N = TvxConcreteNode;
using AnsiBuilders::kNewLine;

// Looks up a token kind by the keyword's spelling. A negative result means the scanner does not
// know the word, which is a mismatch between this code and the keyword table and not an input
// error, hence the assertion.
int Kw(const char16_t *AWord)
{
    const int kind = INFORMIXScanner::KeywordKind(AWord);
    VX_ASSERT(kind >= 0);
    return kind;
}

// Describes the Informix condition operators to the shared ANSI predicate code. The word operators
// are found by spelling through Kw, while the comparison signs are scanner constants. A comparison
// spelling left out of this list is not passed on to the predicate table.
TvxPredicateTable MakePredicates()
{
    TvxAnsiPredicateKinds kinds;
    kinds.Like = Kw(u"like");
    kinds.Between = Kw(u"between");
    kinds.In = Kw(u"in");
    kinds.Is = Kw(u"is");
    kinds.Not = Kw(u"not");
    kinds.ComparisonOperators = {ifxkEqual, ifxkNotEqual,     ifxkBangEqual, ifxkLessEqual, ifxkNotGreater,
                                 ifxkLess,  ifxkGreaterEqual, ifxkNotLess,   ifxkGreater};
    return MakeAnsiPredicates(kinds);
}

// --- statements -------------------------------------------------------------------

// `subQueryExpression` { UNION [ ALL ] `subQueryExpression` } into the union
// node the caller passes.
void FillQueryExpression(P &p, const N &n, TSQLSubQueryExpressions *ATarget)
{
    // The parts are added flat and in source order, with the operator kept on the part to its
    // right. "a UNION ALL b UNION c" gives three entries: a with All false, b with "Union" and All
    // true, c with "Union" and All false.
    TvxRuleReader r(p, n);
    TvxOwned<TSQLSubQueryExpression> first = r.Node<TSQLSubQueryExpression>();
    // The first part has nothing to its left, so it gets no union operator.
    first->SetAll(false);
    ATarget->Add(std::move(first));
    while (r.Taken()) {
        r.Token(); // UNION
        // This answers for the optional ALL, whereas the loop condition answers for another UNION.
        // The result is kept because the part it belongs to is only read after the token.
        const bool all = r.Taken();
        if (all)
            r.Token();
        TvxOwned<TSQLSubQueryExpression> part = r.Node<TSQLSubQueryExpression>();
        part->SetUnionOperator(QStringLiteral("Union"));
        part->SetAll(all);
        ATarget->Add(std::move(part));
    }
}

// { ";" } `queryExpression` [ ORDER BY ] [ LIMIT ] [ FOR ... ] { ";" }
TvxOwned<TastNode> BuildSelectStatement(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLSelectStatement> st = r.New<TSQLSelectStatement>();
    // Null when the statement carries no extender of this class. The clauses below are still read
    // in that case, because skipping a read would leave the reader standing on the wrong element;
    // only storing them is skipped.
    auto *extender = InformixExtender<TinfSQLSelectStatementExtender>(st.get());
    while (r.Taken())
        r.Token(); // ;
    // The nested rule is filled straight into the statement, which is itself the union node, so no
    // separate group node appears between the statement and its query blocks.
    FillQueryExpression(p, r.Sub(), st.get());
    if (r.Taken())
        st->OrderBy.Set(r.Node<TSQLOrderByClause>());
    if (r.Taken()) {
        TvxOwned<TSQLLimit> limit = r.Node<TSQLLimit>();
        if (extender)
            extender->Limit.Set(std::move(limit));
    }
    // The FOR clause exists only at statement level. BuildSubSelectStatement has no such step, and
    // its extender class has no field for it.
    if (r.Taken()) {
        TvxOwned<TastTokenList> clause = r.Node<TastTokenList>();
        if (extender)
            extender->forClause.Set(std::move(clause));
    }
    while (r.Taken())
        r.Token(); // ;
    return st;
}

// `queryExpression` [ ORDER BY ] [ LIMIT ]
TvxOwned<TastNode> BuildSubSelectStatement(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLSubSelectStatement> st = r.New<TSQLSubSelectStatement>();
    FillQueryExpression(p, r.Sub(), st.get());
    if (r.Taken())
        st->OrderBy.Set(r.Node<TSQLOrderByClause>());
    // The limit is read before the extender is looked up, so the reader moves past the clause even
    // when there is nowhere to keep it.
    if (r.Taken()) {
        TvxOwned<TSQLLimit> limit = r.Node<TSQLLimit>();
        if (auto *extender = InformixExtender<TinfSQLSubSelectStatementExtender>(st.get()))
            extender->Limit.Set(std::move(limit));
    }
    return st;
}

// LIMIT `expression`
TvxOwned<TastNode> BuildLimitClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // LIMIT
    TvxOwned<TSQLLimit> limit = r.New<TSQLLimit>();
    // The count is a full expression node here, unlike the counts of SKIP and FIRST in
    // FillSelectClause, which are kept as text.
    limit->Limit.Set(r.Node<TSQLExpressionItem>());
    return limit;
}

// FOR ( READ ONLY | UPDATE OF a { "," b } ): "For Read Only", "For Update Of a, b".
TvxOwned<TastNode> BuildForClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TastTokenList> list = r.New<TastTokenList>();
    r.Token(); // FOR
    // The boolean argument asks for a space before the piece. "For" starts the clause and has
    // none, the following words have one, and the comma in the loop has none, which gives "For
    // Update Of a, b".
    list->AddKeyword(QStringLiteral("For"), false, kNewLine);
    // READ ONLY is complete after its two words, so this branch returns early. The UPDATE branch
    // goes on to read a list of at least one column.
    if (r.Decision() == G::forClause::kREAD) {
        r.Token();
        r.Token();
        list->AddKeyword(QStringLiteral("Read"), true, kNewLine);
        list->AddKeyword(QStringLiteral("Only"), true, kNewLine);
        return list;
    }
    r.Token(); // UPDATE
    r.Token(); // OF
    list->AddKeyword(QStringLiteral("Update"), true, kNewLine);
    list->AddKeyword(QStringLiteral("Of"), true, kNewLine);
    list->AddNode(r.Node<TastNode>(), true, kNewLine);
    while (r.Taken()) {
        r.Token(); // ,
        list->AddSymbol(QStringLiteral(","), false, kNewLine);
        list->AddNode(r.Node<TastNode>(), true, kNewLine);
    }
    return list;
}

// SELECT [ SKIP n ] [ ( FIRST | LIMIT | MIDDLE ) n ] ( ε | ALL | DISTINCT |
// UNIQUE ) `selectList` into the block the caller made.
void FillSelectClause(P &p, const N &n, TSQLSubQuerySelectExpression *ATarget)
{
    TvxRuleReader r(p, n);
    // Looked up on the block passed in, so the caller must have created that block already. When
    // it is null, the counts below are read and dropped.
    auto *extender = InformixExtender<TinfSQLSubQuerySelectExpressionExtender>(ATarget);
    r.Token(); // SELECT
    if (r.Taken()) {
        r.Token(); // SKIP
        // The count is taken as the token's text, not converted to a number, so a long run of
        // digits cannot overflow and is kept as written.
        const QString count = r.TokenText();
        if (extender)
            extender->SkipCount = count;
    }
    if (r.Taken()) {
        // The choice has to be read before the keyword token, and the count after it. The decision
        // is kept in a variable because the node is only created once the count has been read.
        const int which = r.Decision();
        r.Token();
        const QString count = r.TokenText();
        if (extender) {
            // FIRST and LIMIT are tested by name and the remaining choice is taken as MIDDLE. A
            // further keyword added to this grammar choice would be stored as "Middle" unless it
            // gets a test of its own.
            extender->SelectRowsType.Set(r.New<TastTokenKeyword>(which == G::selectClause::kFIRST   ? QStringLiteral("First")
                                                                 : which == G::selectClause::kLIMIT ? QStringLiteral("Limit")
                                                                                                    : QStringLiteral("Middle")));
            extender->SelectCount = count;
        }
    }
    // The mode is a choice that includes an empty alternative, so the decision is read even when
    // no word was written. In that case no token is consumed and SelectMode stays unset, which
    // keeps a plain SELECT distinct from SELECT ALL.
    switch (r.Decision()) {
    case G::selectClause::kALL:
        r.Token();
        ATarget->SelectMode.Set(r.New<TSQLSubQuerySelectModeAll>());
        break;
    case G::selectClause::kDISTINCT:
        r.Token();
        ATarget->SelectMode.Set(r.New<TSQLSubQuerySelectModeDistinct>());
        break;
    case G::selectClause::kUNIQUE:
        r.Token();
        ATarget->SelectMode.Set(r.New<TSQLSubQuerySelectModeUnique>());
        break;
    default: break;
    }
    ATarget->SelectItems.Set(r.Node<TSQLSelectItems>());
}

// Builds one query block. The optional clauses are asked for in their written order: FROM, WHERE,
// GROUP BY, HAVING. An absent clause leaves its field unset. WHERE and HAVING consume their
// keyword here because their field holds only the condition, while FROM and GROUP BY leave the
// keywords to the builders of their own rules.
TvxOwned<TastNode> BuildQuerySpecification(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLSubQuerySelectExpression> q = r.New<TSQLSubQuerySelectExpression>();
    // FillSelectClause writes into the same block, so the row counts end up on this block's
    // extender and the mode and select items in its fields.
    FillSelectClause(p, r.Sub(), q.get());
    if (r.Taken())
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
    return q;
}

// Builds one operand of a UNION. A plain block is returned as it is; a bracketed query expression
// becomes a group node that counts as a single operand. So "a UNION (b UNION c)" yields two parts,
// the second holding b and c, and the written grouping survives.
TvxOwned<TastNode> BuildSubQueryExpression(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    if (r.Decision() == G::subQueryExpression::kQuerySpecification)
        return r.Node<TSQLSubQuerySelectExpression>();
    r.Token(); // (
    TvxOwned<TSQLSubQueryExpressions> group = r.New<TSQLSubQueryExpressions>();
    FillQueryExpression(p, r.Sub(), group.get());
    r.Token(); // )
    return group;
}

// --- names and sources --------------------------------------------------------------

// ( prefixed: db: name { "." name } | dotted: { name "." } name ) as a name of
// class T, innermost part first: db:owner.tab gives tab, owner, db. Without
// an owner (db:tab) the owner is an empty part, so the name is not read as
// owner.tab; the database of "db@server:" keeps its server
// (TinfDatabaseAtServer), a quoted "db": is a quoted name.
template <class T>
TvxOwned<TastNode> BuildPrefixedName(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    // Names without a database prefix go to the shared builder with the whole node n, not with
    // this reader, which has already consumed the decision.
    if (r.Decision() != G::dbObject::kPrefixed)
        return AnsiBuilders::BuildDottedName<T>(p, n);
    TvxOwned<T> name = r.template New<T>();
    // The prefix and the first name after it lie in a sub-rule of their own and need a second
    // reader. Further ". name" parts belong to the outer rule and are read from r below.
    TvxRuleReader prefix(p, r.Sub());
    // The database, the optional "@server" and the colon arrive as one token, so they are split by
    // hand in the lines that follow.
    const TvxToken *token = prefix.Token();
    QString text = token->val();
    text.chop(1); // the colon
    // The database, quoted or not, then "@server" if there is one.
    QString database;
    bool quoted = false;
    // After either branch this index stands on the "@" or at the end of the text. The test further
    // down relies on that to tell whether a server follows.
    qsizetype at = 0;
    // A quoted database is copied character by character, since an "@" inside the quotes belongs
    // to the name and a doubled quote stands for one quote. The text "a""b" in quotes gives the
    // name a"b.
    if (text.startsWith(u'"')) {
        quoted = true;
        for (at = 1; at < text.size(); ++at) {
            if (text[at] != u'"') {
                database += text[at];
                continue;
            }
            // The look-ahead separates a doubled quote from the closing one. The extra step skips
            // the second quote, which would otherwise be taken for the end of the name on the next
            // pass.
            if (at + 1 < text.size() && text[at + 1] == u'"') {
                database += u'"';
                ++at;
                continue;
            }
            // For "db"@srv the closing quote is at index 3, so the index moves to 4, the "@", and
            // the server is taken from index 5 on.
            ++at; // the closing quote
            break;
        }
    } else {
        at = text.indexOf(u'@');
        // Without an "@" the index becomes the length, so the whole text is the database. With
        // db@srv the index is 2, the database is "db" and the server text starts at index 3.
        if (at < 0)
            at = text.size();
        database = text.left(at);
    }
    TvxOwned<TastTokenIdentifier> databasePart;
    // The bounds check comes first because the index equals the length when no server was written,
    // and reading the character there would be out of range.
    if (at < text.size() && text[at] == u'@') {
        TvxOwned<TinfDatabaseAtServer> withServer = r.template New<TinfDatabaseAtServer>(database, quoted);
        TvxOwned<TastTokenIdentifier> server = r.template New<TastTokenIdentifier>(text.mid(at + 1), false);
        // The parts cut out of the prefix token are created by hand, so they are given that
        // token's position. The server and the database therefore report the same place in the
        // source.
        server->SetPosition(token->pos());
        withServer->Server.Set(std::move(server));
        databasePart = std::move(withServer);
    } else {
        databasePart = r.template New<TastTokenIdentifier>(database, quoted);
    }
    databasePart->SetPosition(token->pos());
    // This is the name directly after the colon. For db:owner.tab it is the owner at first; the
    // loop then puts tab in front of it, and the database is added last, which gives tab, owner,
    // db.
    name->Add(prefix.template Node<TastTokenIdentifier>());
    bool owner = false;
    while (r.Taken()) {
        r.Token(); // .
        name->Insert(0, r.template Node<TastTokenIdentifier>());
        owner = true;
    }
    if (!owner)
        name->Add(r.template New<TastTokenIdentifier>(QString(), false));
    name->Add(std::move(databasePart));
    return name;
}
// BuildPrefixedName serves both rules but compares the decision with the constant of dbObject
// only. If the grammar ever numbered the alternatives differently, prefixed qualified names would
// take the wrong branch, so the build stops here instead.
static_assert(G::dbObject::kPrefixed == G::qualifiedName::kPrefixed);

// A derived table, a bracketed join, a table function or a table.
TvxOwned<TastNode> BuildSubTableSource(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    switch (r.Decision()) {
    case G::subTableSource::kLParen: {
        r.Token(); // (
        // After an opening bracket a second decision tells a sub-query from a bracketed join. The
        // first case is a node with its own alias and column names, the second a group filled in
        // place by the shared table-source code.
        if (r.Decision() == G::subTableSource::kSubSelectStatement) {
            TvxOwned<TSQLFromQuery> query = r.New<TSQLFromQuery>();
            query->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
            r.Token(); // )
            if (r.Taken())
                query->Alias.Set(r.Node<TSQLAliasObjectAlias>());
            // The column name list is asked for separately from the alias, so either can be
            // present without the other.
            if (r.Taken()) {
                r.Token(); // (
                query->ColumnNamesList.Set(r.Node<TastAliasExpressionsList>());
                r.Token(); // )
            }
            return query;
        }
        TvxOwned<TSQLFromGroup> group = r.New<TSQLFromGroup>();
        AnsiBuilders::FillTableSource(p, r.Sub(), group.get());
        r.Token(); // )
        return group;
    }
    case G::subTableSource::kFunction: {
        TvxOwned<TSQLFromFunction> function = r.New<TSQLFromFunction>();
        function->Name.Set(r.Node<TSQLDatabaseObject>());
        r.Token(); // (
        TvxOwned<TSQLExpressionsList> params = r.Node<TSQLExpressionsList>();
        // The list node is built even for a call with no arguments. An empty one is dropped, so
        // Params being unset is how a table function without arguments is represented.
        if (params->Count() > 0)
            function->Params.Set(std::move(params));
        r.Token(); // )
        if (r.Taken())
            function->Alias.Set(r.Node<TSQLAliasObjectAlias>());
        return function;
    }
    default: {
        TvxOwned<TSQLFromObject> object = r.New<TSQLFromObject>();
        object->FromObj.Set(r.Node<TSQLDatabaseObject>());
        if (r.Taken())
            object->Alias.Set(r.Node<TSQLAliasObjectAlias>());
        return object;
    }
    }
}

// --- expressions --------------------------------------------------------------------

TvxOwned<TastNode> BuildExpressionUnary(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    // Without a sign the operand is returned unwrapped, so no prefix node is made for the common
    // case.
    if (r.Decision() == G::expressionUnary::kExpressionPostfixOperator)
        return r.Node<TSQLExpressionItem>();
    // The value is not needed, as the operator text comes from the token itself, but the decision
    // has to be consumed or the next read would be off by one.
    r.Decision(); // which sign
    TvxOwned<TSQLExpressionOperatorPrefix> prefix =
        r.New<TSQLExpressionOperatorPrefix>(AnsiBuilders::OperatorText(r.Token()));
    prefix->LExpression.Set(r.Node<TSQLExpressionItem>());
    return prefix;
}

// The keyword part RowId of a name.
TvxOwned<TastToken> RowIdPart(TvxRuleReader &r)
{
    // The part gets a fixed spelling whatever the case of the input. Only the position is taken
    // from the token, because a node made by hand does not have one yet.
    const TvxToken *token = r.Token();
    TvxOwned<TastTokenKeyword> part = r.New<TastTokenKeyword>(QStringLiteral("RowId"));
    part->SetPosition(token->pos());
    return part;
}

// `expressionTerm` { "::" type | "." name | "." "*" | ".*" | "[" a "," b "]" }:
// a name after a column becomes a part of the column (t.col.fld is one
// column); after anything else a field selection.
TvxOwned<TastNode> BuildExpressionPostfixOperator(P &p, const N &n)
{
    using R = G::expressionPostfixOperator;
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionItem> expr = r.Node<TSQLExpressionItem>();
    // Each suffix wraps or extends what has been built so far, so they apply from left to right.
    // In a.b[1,2]::char the column a becomes a.b, then the operand of a substring, and that
    // substring the operand of the cast.
    while (r.Taken()) {
        switch (r.Decision()) {
        case R::kCast: {
            r.Token(); // ::
            TvxOwned<TinfSQLCastOperator> cast = r.New<TinfSQLCastOperator>();
            // Ownership of the expression moves into the new node, which leaves expr empty until
            // the new node is assigned back to it. The other cases follow the same pattern, so
            // expr must be set again before the loop continues.
            cast->LExpression.Set(std::move(expr));
            cast->CastToType.Set(r.Node<TSQLType>());
            expr = std::move(cast);
            break;
        }
        case R::kField: {
            r.Token(); // .
            const int which = r.Decision();
            // Stays null when the dot is followed by "*". That is also how the selection of all
            // fields is marked in the node: FieldName is left unset.
            TvxOwned<TastToken> part;
            if (which == R::kIdentifier)
                part = r.Node<TastTokenIdentifier>();
            else if (which == R::kROWID)
                part = RowIdPart(r);
            else
                r.Token(); // *
            // Extending the column needs a named part and a column as the expression so far. For
            // t.* the part is null, so a field selection is put on top of the column t instead.
            auto *column = dynamic_cast<TSQLExpressionColumn *>(expr.get());
            if (part && column && column->Column) {
                // Column names are stored innermost part first, so the new part goes to the front:
                // t followed by .col becomes col, t, and a further .fld gives fld, col, t.
                column->Column->Insert(0, std::move(part));
                break;
            }
            TvxOwned<TSQLExpressionFieldSelection> field = r.New<TSQLExpressionFieldSelection>();
            field->LExpression.Set(std::move(expr));
            if (part)
                field->FieldName.Set(std::move(part));
            expr = std::move(field);
            break;
        }
        case R::kAllFields: {
            // Here the dot and the star came as one token. The result is the same node as for a
            // separate "." and "*" in the case above.
            r.Token(); // .*
            TvxOwned<TSQLExpressionFieldSelection> field = r.New<TSQLExpressionFieldSelection>();
            field->LExpression.Set(std::move(expr));
            expr = std::move(field);
            break;
        }
        default: { // substring
            r.Token(); // [
            TvxOwned<TinfSQLSubstringOperator> substring = r.New<TinfSQLSubstringOperator>();
            // Both bounds are kept as the text of their tokens, in the order written, and neither
            // is converted or compared with the other.
            substring->First = r.TokenText();
            r.Token(); // ,
            substring->Last = r.TokenText();
            r.Token(); // ]
            substring->LExpression.Set(std::move(expr));
            expr = std::move(substring);
            break;
        }
        }
    }
    return expr;
}

// The terms that build a node of their own here: a column (a name or
// ROWID), a bracketed expression and a sub-query.
TvxOwned<TastNode> BuildExpressionTerm(P &p, const N &n)
{
    using R = G::expressionTerm;
    TvxRuleReader r(p, n);
    switch (r.Decision()) {
    case R::kColumn: {
        TvxOwned<TSQLExpressionColumn> column = r.New<TSQLExpressionColumn>();
        TvxOwned<TSQLObjectColumn> name = r.New<TSQLObjectColumn>();
        // Only a single part is read at this point. BuildExpressionPostfixOperator adds the rest
        // of a dotted name when it meets the ". name" suffixes.
        if (r.Decision() == R::kIdentifier)
            name->Add(r.Node<TastTokenIdentifier>());
        else
            name->Add(RowIdPart(r));
        column->Column.Set(std::move(name));
        return column;
    }
    case R::kBrackets: {
        r.Token(); // (
        TvxOwned<TSQLExpressionBrackets> brackets = r.New<TSQLExpressionBrackets>();
        brackets->LExpression.Set(r.Node<TSQLExpressionItem>());
        r.Token(); // )
        return brackets;
    }
    case R::kSubQuery: {
        r.Token(); // (
        TvxOwned<TSQLExpressionSelect> select = r.New<TSQLExpressionSelect>();
        select->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
        r.Token(); // )
        return select;
    }
    // The remaining alternatives return the child's node directly. Their registration in
    // MakeRuleBuilders excludes exactly the three cases above, so a case added here must be added
    // to that list as well.
    default: return r.Node<TSQLExpressionItem>();
    }
}

// A call; an aggregate when the name is one of the context's aggregates (or
// with "*"). ALL and DISTINCT are kept for any function.
TvxOwned<TastNode> BuildSQLFunction(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    // Both alternatives are read as a qualified name, so the value is unused, but the decision
    // must still be consumed to stay in step.
    r.Decision(); // built-in or qualified name
    TvxOwned<TSQLQualifiedName> name = r.Node<TSQLQualifiedName>();
    r.Token(); // (
    TvxOwned<TastNode> result;
    // A star argument makes the call an aggregate without checking the name, and the node gets no
    // parameter list.
    if (r.Decision() == G::SQLFunction::kStar) {
        r.Token(); // *
        TvxOwned<TSQLExpressionAggregate> aggregate = r.New<TSQLExpressionAggregate>();
        aggregate->Name.Set(std::move(name));
        result = std::move(aggregate);
    } else {
        // The encoding is 0 for none, 1 for ALL and 2 for DISTINCT. It is worked out before the
        // parameters are read because the quantifier stands before them.
        int quantifier = 0; // none, ALL, DISTINCT
        if (r.Taken()) {
            quantifier = r.Decision() == G::SQLFunction::kDISTINCT ? 2 : 1;
            r.Token();
        }
        TvxOwned<TSQLExpressionsList> params = r.Node<TSQLExpressionsList>();
        // This has to run before the next statement, where the name is moved away and name.get()
        // would be null.
        const bool aggregate = AnsiBuilders::NormalizeIfAggregateName(p.SQLContext(), name.get());
        result = vxBuildQuantifiedCall(p.SQLContext(), std::move(name), std::move(params), aggregate, quantifier);
    }
    r.Token(); // )
    return result;
}

// ( ROW | SET | MULTISET | LIST ) "(" e { "," e } ")"
TvxOwned<TastNode> BuildConstructorExpression(P &p, const N &n)
{
    // Indexed by the grammar decision, so the order must match the alternatives of the rule. The
    // clamp below keeps an unexpected decision inside the array.
    static const char *const names[] = {"Row", "Set", "MultiSet", "List"};
    TvxRuleReader r(p, n);
    TvxOwned<TinfSQLConctructorExpression> node = r.New<TinfSQLConctructorExpression>();
    node->Name = QString::fromLatin1(names[qBound(0, r.Decision(), 3)]);
    r.Token();
    r.Token(); // (
    // The first element is read unconditionally, so a constructor has at least one element; the
    // loop handles only those that follow a comma.
    node->Add(r.Node<TastNode>());
    while (r.Taken()) {
        r.Token(); // ,
        node->Add(r.Node<TastNode>());
    }
    r.Token(); // )
    return node;
}

// MULTISET "(" `subSelectStatement` ")"
TvxOwned<TastNode> BuildCollectionSubquery(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    // Name is not set here because the class already initialises it to "MultiSet", the only
    // keyword this rule accepts.
    TvxOwned<TinfSQLCollectionSubquery> node = r.New<TinfSQLCollectionSubquery>();
    r.Token(); // MULTISET
    r.Token(); // (
    node->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
    r.Token(); // )
    return node;
}

// `identifier` "#" `SQLType`
TvxOwned<TastNode> BuildStatementLocalVariable(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionNodesList> node = r.New<TSQLExpressionNodesList>();
    // The variable and its type are kept as a plain list of pieces: the identifier, the "#" symbol
    // and the type node. They must be added in that order, since the list itself is the only
    // record of how they relate.
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    list->Add(r.Node<TastNode>());
    r.Token(); // #
    list->AddSymbol(QStringLiteral("#"), true, kNewLine);
    list->Add(r.Node<TastNode>());
    node->Items.Set(std::move(list));
    return node;
}

// "(" n ")" of a qualifier or a fraction, the number written as given.
template <class TList>
void AddBracketedCount(TvxRuleReader &r, TList *AList, bool ASpaceBeforeNumber)
{
    // Shared by constants and types, which differ in the space flag: BuildConstant passes false
    // and gets "(4)", BuildSQLType passes true and gets "( 4)".
    r.Token(); // (
    AList->AddSymbol(QStringLiteral("("), false, kNewLine);
    AList->AddNumber(r.TokenText(), ASpaceBeforeNumber, kNewLine);
    r.Token(); // )
    AList->AddSymbol(QStringLiteral(")"), false, kNewLine);
}

// "q1 To q2": two qualifiers with the words spaced.
template <class TList>
void AddQualifierRange(P &p, TvxRuleReader &r, TList *AList)
{
    (void)p;
    // Fits only where no bracketed count can stand between the first qualifier and TO. Interval
    // literals and date-time types allow one there and so spell out the steps themselves.
    AList->AddNode(r.Node<TastNode>(), true, kNewLine);
    r.Token(); // TO
    AList->AddKeyword(QStringLiteral("To"), true, kNewLine);
    AList->AddNode(r.Node<TastNode>(), true, kNewLine);
}

// The numbers and the "-" and ":" of a date-time or interval value, as
// written. A number right after another number (the hour after the day) has
// a space before it, and so has one after ":", which would otherwise read
// back as a parameter (":30").
template <class TList>
void AddValueTokens(P &p, const N &n, TList *AList)
{
    // No token kind is negative, so the first piece never counts as following a number or a colon
    // and gets no space.
    int previous = -1;
    // The raw items are walked without a rule reader, because only the tokens matter and the
    // decisions recorded between them are skipped.
    for (const N::TItem &item : n.Items()) {
        if (!item.IsToken())
            continue;
        const TvxToken *token = p.GetScanner()->GetToken(item.TokenIndex);
        const int kind = token->kind();
        if (kind == ifxkInteger || kind == ifxkReal) {
            // The value 12 10:30 comes out as "12 10: 30": a space before 10 because it follows a
            // number, and one before 30 because it follows a colon. In 2024-01-05 the numbers
            // follow "-" and stay close.
            const bool space = previous == ifxkInteger || previous == ifxkReal || previous == ifxkColon;
            AList->AddNumber(token->val(), space, kNewLine);
        } else {
            AList->AddSymbol(token->val(), false, kNewLine);
        }
        previous = kind;
    }
}

// The Informix literals: CURRENT with qualifiers, the built-in values,
// strings, numbers with UNITS, DATETIME and INTERVAL literals, sequence
// references and NULL.
TvxOwned<TastNode> BuildConstant(P &p, const N &n)
{
    using C = G::constant;
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionConstant> constant = r.New<TSQLExpressionConstant>();
    const int which = r.Decision();
    switch (which) {
    case C::kCurrent:
        r.Token();
        constant->AddKeyword(QStringLiteral("Current"), false, kNewLine);
        // The count in brackets is asked for only inside this branch, since it belongs to the
        // qualifier range and cannot follow a bare CURRENT.
        if (r.Taken()) {
            AddQualifierRange(p, r, constant.get());
            if (r.Taken())
                AddBracketedCount(r, constant.get(), false);
        }
        break;
    case C::kCURRENT_ROLE:
    case C::kDEFAULT_ROLE:
    case C::kDBSERVERNAME:
    case C::kSITENAME:
    case C::kTODAY:
    case C::kUSER: {
        // The index is the distance from kCURRENT_ROLE, so the six constants must stay consecutive
        // in the grammar and in the order of these words. Inserting an alternative between them
        // would shift the names.
        static const char *const words[] = {"Current_Role", "Default_Role", "DBServerName", "SiteName", "Today", "User"};
        r.Token();
        constant->AddKeyword(QString::fromLatin1(words[which - C::kCURRENT_ROLE]), false, kNewLine);
        break;
    }
    case C::kStringLiteral: constant->AddNode(r.Node<TastTokenString>(), false, kNewLine); break;
    case C::kInteger:
    case C::kReal:
        constant->AddNumber(r.TokenText(), false, kNewLine);
        // UNITS turns the number into an interval such as 3 Units Day, and the whole stays one
        // constant node.
        if (r.Taken()) {
            r.Token(); // UNITS
            constant->AddKeyword(QStringLiteral("Units"), true, kNewLine);
            constant->AddNode(r.Node<TastNode>(), true, kNewLine);
        }
        break;
    case C::kDatetime:
        r.Token();
        constant->AddKeyword(QStringLiteral("DateTime"), false, kNewLine);
        r.Token(); // (
        constant->AddSymbol(QStringLiteral("("), false, kNewLine);
        AddValueTokens(p, r.Sub(), constant.get());
        r.Token(); // )
        constant->AddSymbol(QStringLiteral(")"), false, kNewLine);
        AddQualifierRange(p, r, constant.get());
        if (r.Taken())
            AddBracketedCount(r, constant.get(), false);
        break;
    case C::kInterval: {
        r.Token();
        constant->AddKeyword(QStringLiteral("Interval"), false, kNewLine);
        r.Token(); // (
        constant->AddSymbol(QStringLiteral("("), false, kNewLine);
        // The sign is a choice with an empty alternative. A token is read only when a sign was
        // written; otherwise the next token would be taken from the value.
        if (r.Decision() != C::kEmpty)
            constant->AddSymbol(r.TokenText(), false, kNewLine);
        AddValueTokens(p, r.Sub(), constant.get());
        r.Token(); // )
        constant->AddSymbol(QStringLiteral(")"), false, kNewLine);
        constant->AddNode(r.Node<TastNode>(), true, kNewLine);
        // An interval can have a count after each of its qualifiers, so this one is handled before
        // TO and a second one after the last qualifier.
        if (r.Taken())
            AddBracketedCount(r, constant.get(), false);
        r.Token(); // TO
        constant->AddKeyword(QStringLiteral("To"), true, kNewLine);
        constant->AddNode(r.Node<TastNode>(), true, kNewLine);
        if (r.Taken())
            AddBracketedCount(r, constant.get(), false);
        break;
    }
    case C::kSequence:
        // The prefix is optional: own.seq.NextVal reads one more name and dot than seq.NextVal.
        // The first name is therefore the prefix only when this test succeeds.
        if (r.Taken()) {
            constant->AddNode(r.Node<TastNode>(), false, kNewLine);
            r.Token(); // .
            constant->AddSymbol(QStringLiteral("."), false, kNewLine);
        }
        constant->AddNode(r.Node<TastNode>(), false, kNewLine);
        r.Token(); // .
        constant->AddSymbol(QStringLiteral("."), false, kNewLine);
        // The decision is read while the argument is evaluated, before the keyword's token is
        // consumed on the next statement. The order of the two statements matters.
        constant->AddKeyword(r.Decision() == C::kCURVAL ? QStringLiteral("CurVal") : QStringLiteral("NextVal"), false,
                             kNewLine);
        r.Token();
        break;
    default: // NULL
        r.Token();
        constant->AddKeyword(QStringLiteral("Null"), false, kNewLine);
        break;
    }
    return constant;
}

// --- data types ---------------------------------------------------------------------

TvxOwned<TastNode> BuildSQLType(P &p, const N &n)
{
    using T = G::SQLType;
    TvxRuleReader r(p, n);
    const int which = r.Decision();
    // A user-defined type has its own rule and node, so it is passed through. The other types
    // become a standard type whose text is a list of tokens.
    if (which == T::kSQLTypeUser)
        return r.Node<TSQLType>();
    TvxOwned<TSQLTypeStandard> type = r.New<TSQLTypeStandard>();
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    auto keyword = [&list](const char *AText, bool ASpaceBefore = false) {
        list->AddKeyword(QString::fromLatin1(AText), ASpaceBefore, kNewLine);
    };
    switch (which) {
    case T::kSimple: {
        static const char *const names[] = {"Int",  "Integer", "SmallInt", "Int8", "SmallFloat", "Real",      "Text",
                                            "Byte", "Date",    "Boolean",  "BLOb", "CLOb",       "Collection"};
        // Ties the table to the grammar: a new simple type in the rule without a name here fails
        // to compile. It checks the number of entries, not their order.
        static_assert(T::kCOLLECTION + 1 == std::size(names));
        keyword(names[qBound(0, r.Decision(), int(std::size(names)) - 1)]);
        r.Token();
        break;
    }
    case T::kSized: {
        static const char *const names[] = {"Char", "Character", "NChar", "LVarChar", "Serial", "Serial8", "Float"};
        const int name = r.Decision();
        r.Token();
        // DOUBLE PRECISION is two words and has no entry in the table, so it is tested before the
        // index is used. Otherwise the clamp would turn it into the last entry, Float.
        if (name == T::kDoublePrecision) {
            r.Token(); // PRECISION
            keyword("Double");
            keyword("Precision", true);
        } else {
            keyword(names[qBound(0, name, int(std::size(names)) - 1)]);
        }
        if (r.Taken())
            AnsiBuilders::AddBracketedNumber(r, list.get());
        break;
    }
    case T::kScaled: {
        // The blank third entry only holds the place of CHARACTER VARYING, which is written by its
        // own branch below. Removing it would shift Decimal, Dec, Numeric and Money by one.
        static const char *const names[] = {"NVarChar", "VarChar", "", "Decimal", "Dec", "Numeric", "Money"};
        const int name = r.Decision();
        r.Token();
        if (name == T::kCharacterVarying) {
            r.Token(); // VARYING
            keyword("Character");
            keyword("Varying", true);
        } else {
            keyword(names[qBound(0, name, int(std::size(names)) - 1)]);
        }
        if (r.Taken())
            AnsiBuilders::AddPrecisionAndScale(r, list.get());
        break;
    }
    case T::kDatetime: {
        // The choice between INTERVAL and DATETIME is read first and its token dropped afterwards,
        // as the keyword is written from the decision.
        keyword(r.Decision() == T::kINTERVAL ? "Interval" : "DateTime");
        r.Token();
        list->AddNode(r.Node<TastNode>(), true, kNewLine);
        // A count is possible on either side of TO, and the two are asked for independently.
        if (r.Taken())
            AddBracketedCount(r, list.get(), true);
        r.Token(); // TO
        keyword("To", true);
        list->AddNode(r.Node<TastNode>(), true, kNewLine);
        if (r.Taken())
            AddBracketedCount(r, list.get(), true);
        break;
    }
    case T::kRow: {
        r.Token(); // ROW
        keyword("Row");
        r.Token(); // (
        list->AddSymbol(QStringLiteral("("), false, kNewLine);
        // Fields come in pairs of name and type. The name after the bracket has no space before
        // it, while the type and the names after a comma do, as in Row(a Int, b Date).
        list->AddNode(r.Node<TastNode>(), false, kNewLine);
        list->AddNode(r.Node<TastNode>(), true, kNewLine);
        while (r.Taken()) {
            r.Token(); // ,
            list->AddSymbol(QStringLiteral(","), false, kNewLine);
            list->AddNode(r.Node<TastNode>(), true, kNewLine);
            list->AddNode(r.Node<TastNode>(), true, kNewLine);
        }
        r.Token(); // )
        list->AddSymbol(QStringLiteral(")"), false, kNewLine);
        break;
    }
    default: { // SET, MULTISET, LIST ( type )
        static const char *const names[] = {"Set", "MultiSet", "List"};
        keyword(names[qBound(0, r.Decision(), 2)]);
        r.Token();
        r.Token(); // (
        list->AddSymbol(QStringLiteral("("), false, kNewLine);
        // The element type is again built by the type rule, so collections can nest, for example
        // Set(List(Int)).
        list->AddNode(r.Node<TastNode>(), false, kNewLine);
        r.Token(); // )
        list->AddSymbol(QStringLiteral(")"), false, kNewLine);
        break;
    }
    }
    type->Tokens.Set(std::move(list));
    return type;
}

// Maps grammar rule names to the functions that build their nodes. The shared AnsiBuilders
// functions serve where Informix follows the common form, and the functions above where it
// differs. The names are plain strings, so the compiler does not notice when a rule is renamed in
// the grammar alone.
TvxRuleBuilders MakeRuleBuilders()
{
    TvxRuleBuilders builders;
    AnsiBuilders::RegisterConditionBuilders<G::Choices>(builders);
    auto reg = [&builders](const char *ARule, TvxRuleBuilderFunction ABuilder, uint64_t AHandsOn = 0) {
        builders.Register(QString::fromLatin1(ARule), ABuilder, AHandsOn);
    };
    using AnsiBuilders::Alternatives;
    using AnsiBuilders::kHandsOn;
    // Statements and blocks.
    reg("INFORMIX", AnsiBuilders::BuildStartRule);
    reg("selectStatement", BuildSelectStatement);
    reg("subSelectStatement", BuildSubSelectStatement);
    // Serves when the rule is built as a node of its own. The statement builders call
    // FillQueryExpression directly on their own node instead. With no rule reader at hand, the
    // group is created from the parser's context.
    reg("queryExpression", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TSQLSubQueryExpressions> group(TSQLSubQueryExpressions::Create(p.SQLContext()));
        FillQueryExpression(p, n, group.get());
        return group;
    });
    // The mask names the alternative for which the builder returns its child's node and makes none
    // of its own. It has to agree with the early return in BuildSubQueryExpression.
    reg("subQueryExpression", BuildSubQueryExpression, Alternatives({G::subQueryExpression::kQuerySpecification}));
    reg("querySpecification", BuildQuerySpecification);
    // Like the lambda for queryExpression, this gives the clause a fresh block to fill, whereas
    // BuildQuerySpecification passes the block it is already building.
    reg("selectClause", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TSQLSubQuerySelectExpression> q(TSQLSubQuerySelectExpression::Create(p.SQLContext()));
        FillSelectClause(p, n, q.get());
        return q;
    });
    reg("orderByClause", AnsiBuilders::BuildOrderByClause);
    reg("orderByItem", AnsiBuilders::BuildOrderByItem<G::Choices>);
    reg("limitClause", BuildLimitClause);
    reg("forClause", BuildForClause);
    reg("groupByList", AnsiBuilders::BuildGroupByList);
    reg("selectList", AnsiBuilders::BuildSelectList);
    reg("selectItem", AnsiBuilders::BuildSelectItem<G::Choices>);
    reg("aliasExpression", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TSQLAliasExpressionAlias> alias(TSQLAliasExpressionAlias::Create(p.SQLContext()));
        AnsiBuilders::FillAliasExpression<G::Choices>(p, n, alias.get());
        return alias;
    });
    reg("aliasExpressionList", AnsiBuilders::BuildAliasExpressionList<G::Choices>);
    // FROM.
    reg("fromClause", AnsiBuilders::BuildFromClause);
    reg("tableSource", AnsiBuilders::BuildTableSource);
    reg("subTableSource", BuildSubTableSource);
    reg("joinedTable", AnsiBuilders::BuildJoinedTable<G::Choices>);
    reg("aliasObject", AnsiBuilders::BuildAliasObject);
    reg("dbObject", BuildPrefixedName<TSQLDatabaseObject>);
    reg("qualifiedName", BuildPrefixedName<TSQLQualifiedName>);
    reg("identifier", AnsiBuilders::BuildIdentifier<G::Choices>);
    reg("keywordAsIdentifier", AnsiBuilders::BuildNothing);
    reg("stringLiteral", AnsiBuilders::BuildStringLiteral);
    // Expressions.
    reg("expression", AnsiBuilders::BuildSubExpression, kHandsOn);
    reg("expressionOperatorBinary", AnsiBuilders::BuildBinaryChain, kHandsOn);
    reg("expressionUnary", BuildExpressionUnary, Alternatives({G::expressionUnary::kExpressionPostfixOperator}));
    reg("expressionPostfixOperator", BuildExpressionPostfixOperator, kHandsOn);
    // Written as a complement: the three listed alternatives build nodes of their own, and the
    // others fall to the default branch of BuildExpressionTerm, which returns the child's node.
    reg("expressionTerm", BuildExpressionTerm,
        ~Alternatives({G::expressionTerm::kColumn, G::expressionTerm::kBrackets, G::expressionTerm::kSubQuery}));
    reg("expressionParameter", AnsiBuilders::BuildExpressionParameter<G::Choices>);
    reg("expressionsList", AnsiBuilders::BuildExpressionsList);
    reg("functionParametersList", AnsiBuilders::BuildFunctionParametersList<G::Choices>);
    reg("SQLFunction", BuildSQLFunction);
    reg("caseFunction", AnsiBuilders::BuildCaseFunction<G::Choices>);
    reg("castExpression", AnsiBuilders::BuildCastFunction);
    reg("constructorExpression", BuildConstructorExpression);
    reg("collectionSubquery", BuildCollectionSubquery);
    reg("statementLocalVariable", BuildStatementLocalVariable);
    reg("constant", BuildConstant);
    reg("SQLType", BuildSQLType);
    reg("SQLTypeUser", AnsiBuilders::BuildSQLTypeUser);
    // The last argument is the number of words in the table, so the two must be changed together.
    reg("SQLDateTimeQualifier", [](P &p, const N &n) {
        static const char *const words[] = {"Year", "Month", "Day", "Hour", "Minute", "Second", "Fraction"};
        return AnsiBuilders::BuildKeywordOf(p, n, words, 7);
    });
    reg("builtInFunctionName", [](P &p, const N &n) {
        static const char *const names[] = {"Left", "Right"};
        return AnsiBuilders::BuildBuiltInFunctionName(p, n, names, 2);
    });
    return builders;
}

} // namespace

// Built on first use and kept for the life of the program. GrammarTables needs it while loading
// the grammar, and a function-local static guarantees that it exists by then, whatever the order
// in which source files are initialised.
const TvxPredicateTable &INFORMIXParser::Predicates()
{
    static const TvxPredicateTable predicates = MakePredicates();
    return predicates;
}

// Loads the grammar once, when the first parser is constructed, and returns the same object
// afterwards. Loading brings together the scanner's token table, the predicate table and the rule
// names, so these must describe the same version of the grammar.
const TvxGrammar &INFORMIXParser::GrammarTables()
{
    static const std::unique_ptr<TvxGrammar> grammar = [] {
        auto g = LoadAnsiGrammar(QStringLiteral("INFORMIX"), INFORMIXScanner::TokenTable(), Predicates(), G::RuleNames);
        // A bracket of an expression goes through five rules (expression,
        // expressionOperatorBinary, expressionUnary,
        // expressionPostfixOperator, expressionTerm).
        g->SetRulesPerBracketLevel(5);
        return g;
    }();
    return *grammar;
}

// The constructor hands the parser base class the address of this table, so it must outlive every
// parser; being static, it does.
const TvxRuleBuilders &INFORMIXParser::RuleBuilders()
{
    static const TvxRuleBuilders builders = MakeRuleBuilders();
    return builders;
}

// The entry operations run the engine's default entry rules (selectStatement,
// subSelectStatement, dbObject, expression, selectItem, expressionLogical,
// subTableSource, identifier, expressionsList).
INFORMIXParser::INFORMIXParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext)
    : TvxGrammarParser(AScanner, ASQLContext, GrammarTables(), &RuleBuilders())
{
}
