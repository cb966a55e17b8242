// Rule builders of the Sybase grammar (the second pass). Rules written as in
// the MS SQL Server grammar take its shared builders, rules written as in the
// ANSI grammars those of src/dialects/common; the others are built here.

#include <iterator>
#include <utility>

#include "core/vxSQLContext.h"
#include "dialects/common/vxAnsiBuilders.h"
#include "dialects/mssql/MSSQLSharedBuilders.h"
#include "dialects/sybase/SybaseNodes.h"
#include "dialects/sybase/SybasePars.h"

namespace {

using G = SybaseGrammar::Choices;
using P = TvxGrammarParser;
using N = TvxConcreteNode;
using AnsiBuilders::kNewLine;

// --- statements ----------------------------------------------------------------------

// { ";" } [ WITH ] query [ ORDER BY ] [ FOR ] [ OPTION ] { ";" }: FOR and
// OPTION are read and dropped.
TvxOwned<TastNode> BuildSelectStatement(P &p, const N &n)
{
    // The reader hands back the parser's recorded choices strictly in order, so the calls below
    // must follow the grammar's sequence of optional and repeated parts. Comparing the shape at
    // compile time makes a grammar change stop the build here instead of shifting every later
    // Taken() by one.
    static_assert(AnsiBuilders::HasShape(G::selectStatement::Shape, "{ } [ ] [ ] [ ] [ ] { }"));
    TvxRuleReader r(p, n);
    TvxOwned<TSQLSelectStatement> st = r.New<TSQLSelectStatement>();
    // Each Taken() call uses up one recorded choice. For ";;select 1" it answers true, true,
    // false, and that last false is what ends this repetition, so the next call already asks about
    // WITH.
    while (r.Taken())
        r.Token(); // ;
    if (r.Taken())
        st->WithClause.Set(r.Node<TSQLWithClause>());
    // Sub() hands over the unbuilt child, and its blocks are filled straight into the statement,
    // so no extra group node stands between the statement and its query.
    MSSQLShared::FillQueryExpression<G>(p, r.Sub(), st.get());
    if (r.Taken())
        st->OrderBy.Set(r.Node<TSQLOrderByClause>());
    // The choice and the child both have to be consumed even though nothing is stored. Skipping
    // this step would make the question about OPTION read the answer for FOR.
    if (r.Taken())
        r.Sub(); // FOR
    if (r.Taken())
        r.Sub(); // OPTION
    while (r.Taken())
        r.Token(); // ;
    return st;
}

// A query inside another construct: the body, then an optional ORDER BY. WITH items, FROM
// subqueries and subquery expressions above and below read their inner query as this node, with
// the surrounding brackets read by them and not here.
TvxOwned<TastNode> BuildSubSelectStatement(P &p, const N &n)
{
    static_assert(AnsiBuilders::HasShape(G::subSelectStatement::Shape, "[ ]"));
    TvxRuleReader r(p, n);
    TvxOwned<TSQLSubSelectStatement> st = r.New<TSQLSubSelectStatement>();
    MSSQLShared::FillQueryExpression<G>(p, r.Sub(), st.get());
    if (r.Taken())
        st->OrderBy.Set(r.Node<TSQLOrderByClause>());
    return st;
}

// `identifier` AS "(" query ")": no column list.
TvxOwned<TastNode> BuildWithClauseItem(P &p, const N &n)
{
    // This rule has no optional parts, so there are no choices to ask about. Tokens and nodes are
    // simply taken in written order, and the keyword and brackets are read only to move past them.
    TvxRuleReader r(p, n);
    TvxOwned<TSQLWithClauseItem> item = r.New<TSQLWithClauseItem>();
    item->Name.Set(r.Node<TastTokenIdentifier>());
    r.Token(); // AS
    r.Token(); // (
    item->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
    r.Token(); // )
    return item;
}

// SELECT [ ALL | DISTINCT ] [ FIRST | TOP n [ START AT m ] ] list: the prefix
// goes to the block's extender.
void FillSelectClause(P &p, const N &n, TSQLSubQuerySelectExpression *ATarget)
{
    // Two levels of choice follow each other here: the mode word first, then whether a row limit
    // is present, and inside it FIRST or TOP. The innermost optional part, only under TOP, is
    // START AT.
    static_assert(
        AnsiBuilders::HasShape(G::selectClause::Shape, "( kEmpty | kALL | kDISTINCT ) [ ( kFIRST | kTOP [ ] ) ]"));
    TvxRuleReader r(p, n);
    r.Token(); // SELECT
    // With neither word written the choice is kEmpty: there is no token to read and SelectMode
    // stays unset. An explicit ALL gets its own mode node, so it remains distinct from no word at
    // all.
    switch (r.Decision()) {
    case G::selectClause::kALL:
        r.Token();
        ATarget->SelectMode.Set(r.New<TSQLSubQuerySelectModeAll>());
        break;
    case G::selectClause::kDISTINCT:
        r.Token();
        ATarget->SelectMode.Set(r.New<TSQLSubQuerySelectModeDistinct>());
        break;
    default: break;
    }
    if (r.Taken()) {
        // Held by the common base class because FIRST and TOP produce different node classes.
        // FIRST has no count to store, while "TOP 5 START AT 10" gives a Count of 5 and a Start of
        // 10.
        TvxOwned<TSQLSubQueryTopPart> top;
        if (r.Decision() == G::selectClause::kFIRST) {
            r.Token(); // FIRST
            top = r.New<TSQLSubQueryFirstSkipClause>();
        } else {
            r.Token(); // TOP
            TvxOwned<TSQLSubQueryTopRows> rows = r.New<TSQLSubQueryTopRows>();
            rows->Count.Set(r.Node<TSQLExpressionItem>());
            // This asks about START AT and may be called only on the TOP branch. The FIRST
            // alternative records no such choice, so asking there would run ahead of the rule.
            if (r.Taken()) {
                r.Token(); // START
                r.Token(); // AT
                rows->Start.Set(r.Node<TSQLExpressionItem>());
            }
            top = std::move(rows);
        }
        // The extender is looked up on the block being filled and may be null. In that case the
        // prefix node is released with its owner, while its tokens have already been read, so the
        // select list still starts at the right place.
        if (auto *ext = SybaseSelectExtender(ATarget))
            ext->Top.Set(std::move(top));
    }
    ATarget->SelectItems.Set(r.Node<TSQLSelectItems>());
}

// One SELECT block. The optional parts are asked for in the fixed order FROM, WHERE, GROUP BY,
// HAVING. WHERE and HAVING are tokens of this rule and are skipped here, whereas the words of FROM
// and GROUP BY belong to their own rules and are read there.
TvxOwned<TastNode> BuildQuerySpecification(P &p, const N &n)
{
    static_assert(AnsiBuilders::HasShape(G::querySpecification::Shape, "[ ] [ ] [ ] [ ]"));
    TvxRuleReader r(p, n);
    TvxOwned<TSQLSubQuerySelectExpression> q = r.New<TSQLSubQuerySelectExpression>();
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

// --- FROM --------------------------------------------------------------------------

// [ [ [ [ id ] "." ] [ id ] "." ] [ id ] "." ] id: the parts in reading order,
// a part left empty between its dots (db..t) as an empty name.
TvxOwned<TastNode> BuildDbObject(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    // Every part is inserted at index 0, so the last written name ends up first. For "db..t" the
    // list becomes "db", then an empty name before "db", then "t" before both: index 0 is "t", 1
    // is empty, 2 is "db".
    TvxOwned<TSQLDatabaseObject> name = r.New<TSQLDatabaseObject>();
    bool pending = false;
    // The raw items are walked instead of asking the reader for choices, because only the position
    // of the dots tells which of the leading parts was left out.
    for (const N::TItem &item : n.Items()) {
        if (!item.IsToken()) {
            name->Insert(0, p.Build(*item.Node));
            pending = true;
            continue;
        }
        // A dot closes the part before it. If no name came since the previous dot, or since the
        // start, that part was left empty and needs a placeholder; without it the names further
        // left would move one level nearer to the object. In "db..t" the first dot finds "db"
        // pending and the second finds nothing.
        if (!pending)
            name->Insert(0, r.New<TastTokenIdentifier>(QString(), false));
        pending = false;
    }
    return name;
}

// One operand of FROM: a bracketed query or join group, a function call, a named object, or a
// built-in function after @@. The outer choice picks the kind, and the two helpers below share the
// reader, so they continue from wherever the branch has got to.
TvxOwned<TastNode> BuildSubTableSource(P &p, const N &n)
{
    using S = G::subTableSource;
    static_assert(AnsiBuilders::HasShape(S::Shape,
                                         "( kSource ( kSubSelectStatement [ ] | kTableSource ) | kFunction [ ] | "
                                         "kObject [ ] [ [ ] { } ] | kBuiltIn [ ] )"));
    TvxRuleReader r(p, n);
    // Consumes the next optional choice, so it must be called exactly where the grammar places the
    // alias: after the closing bracket of a query or function, or right after an object's name.
    auto alias = [&](TSQLFromSource *ASource) {
        if (r.Taken())
            ASource->Alias.Set(r.Node<TSQLAliasObjectAlias>());
    };
    // Serves both plain and built-in functions, which differ only in the node class passed in and
    // in the @@ that the caller has to read first.
    auto function = [&](TvxOwned<TSQLFromFunction> AFunction) -> TvxOwned<TastNode> {
        AFunction->Name.Set(r.Node<TSQLDatabaseObject>());
        r.Token(); // (
        TvxOwned<TSQLExpressionsList> params = r.Node<TSQLExpressionsList>();
        // Params is set only when there is at least one argument. For "f()" the list is null or
        // empty and the field stays unset, so code reading the node has to expect a function
        // without Params.
        if (params && params->Count() > 0)
            AFunction->Params.Set(std::move(params));
        r.Token(); // )
        alias(AFunction.get());
        return AFunction;
    };
    switch (r.Decision()) {
    case S::kSource: {
        r.Token(); // (
        // A second Decision() call, which reads the nested choice between a subquery and a join
        // group. The first call, in the switch, has already consumed the outer one.
        if (r.Decision() == S::kSubSelectStatement) {
            TvxOwned<TSQLFromQuery> query = r.New<TSQLFromQuery>();
            query->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
            r.Token(); // )
            alias(query.get());
            return query;
        }
        // Brackets around joins become a group filled directly from the child. The shape has no
        // optional part in this alternative, so alias() must not be called here.
        TvxOwned<TSQLFromGroup> group = r.New<TSQLFromGroup>();
        AnsiBuilders::FillTableSource(p, r.Sub(), group.get());
        r.Token(); // )
        return group;
    }
    case S::kFunction: return function(r.New<TSQLFromFunction>());
    case S::kObject: {
        TvxOwned<TSQLFromObject> object = r.New<TSQLFromObject>();
        object->FromObj.Set(r.Node<TSQLDatabaseObject>());
        alias(object.get());
        // Table hints are read and not kept.
        return object;
    }
    // Only kBuiltIn is left at this point. An alternative added to the grammar would land here
    // too, but the shape check above stops the build first.
    default:
        r.Token(); // @@
        return function(r.New<TSQLFromBuiltInFunction>());
    }
}

// "," source | JOIN source (no condition: a comma) | CROSS JOIN source |
// [ INNER | LEFT | RIGHT | FULL [ OUTER ] [ hint ] ] JOIN source [ nested joins ] ON condition.
TvxOwned<TastNode> BuildJoinedTable(P &p, const N &n)
{
    using J = G::joinedTable;
    static_assert(AnsiBuilders::HasShape(J::Shape,
                                         "( kComma | kPlainJoin | kCrossJoin | kQualified [ ( kINNER | kOuter ( "
                                         "kLEFT | kRIGHT | kFULL ) [ ] ) [ ] ] [ { } ] )"));
    TvxRuleReader r(p, n);
    switch (r.Decision()) {
    // Both forms return the bare source with JoinKind unset, which is how a comma is represented.
    // A JOIN without a condition therefore becomes the same tree as a comma.
    case J::kComma:
    case J::kPlainJoin: r.Token(); return r.Node<TSQLFromSource>();
    case J::kCrossJoin: {
        r.Token(); // CROSS
        r.Token(); // JOIN
        TvxOwned<TSQLFromSource> source = r.Node<TSQLFromSource>();
        // The kind of a join is stored on the source to its right, not on a node of its own. In "a
        // CROSS JOIN b" it is b that carries the cross kind.
        source->JoinKind.Set(r.New<TSQLJoinKindCross>());
        return source;
    }
    default: break;
    }
    // The kind is read before the source exists, so it is kept here until the source, or the group
    // that replaces it, is complete.
    TvxOwned<TSQLJoinKind> kind;
    if (r.Taken()) {
        if (r.Decision() == J::kINNER) {
            r.Token();
            kind = r.New<TSQLJoinKindInner>();
        } else {
            TvxOwned<TSQLJoinKindOuter> outer;
            // The first Decision() told INNER from the outer kinds; this call reads the next
            // recorded choice, which of LEFT, RIGHT and FULL was written. The word itself is read
            // once, after the switch, for all three.
            switch (r.Decision()) {
            case J::kLEFT: outer = r.New<TSQLJoinKindLeft>(); break;
            case J::kRIGHT: outer = r.New<TSQLJoinKindRight>(); break;
            default: outer = r.New<TSQLJoinKindFull>(); break;
            }
            r.Token();
            if (r.Taken()) {
                r.Token(); // OUTER
                // OUTER does not change the kind of join. The flag records only that the word was
                // written, so "LEFT JOIN" and "LEFT OUTER JOIN" stay distinguishable.
                outer->Outer = true;
            }
            kind = std::move(outer);
        }
        // A hint can follow only a written kind, so its choice exists on this branch alone. The
        // question must not be moved below the else, where plain JOIN ... ON has no answer for it.
        if (r.Taken())
            r.Sub(); // the join hint is not kept
    } else {
        // No kind word before a JOIN that has an ON condition means an inner join, so the node
        // gets the same class as for a written INNER.
        kind = r.New<TSQLJoinKindInner>();
    }
    r.Token(); // JOIN
    TvxOwned<TSQLFromSource> source = r.Node<TSQLFromSource>();
    // Joins may stand between a source and its ON. In "a LEFT JOIN b JOIN c ON x ON y" the source
    // read is b and the nested join is c with condition x; both go into a group, which then takes
    // the left kind and condition y.
    if (r.Taken()) {
        TvxOwned<TSQLFromGroup> group = r.New<TSQLFromGroup>();
        group->Add(std::move(source));
        group->Add(r.Node<TSQLFromSource>());
        while (r.Taken())
            group->Add(r.Node<TSQLFromSource>());
        source = std::move(group);
    }
    // Kind and condition are set after the possible swap to a group. Setting them earlier would
    // attach them to b alone and leave the group, which is what is really joined, without either.
    source->JoinKind.Set(std::move(kind));
    r.Token(); // ON
    source->JoinOn.Set(r.Node<TSQLExpressionItem>());
    return source;
}

// --- conditions and expressions -----------------------------------------------------------

TvxOwned<TastNode> BuildComparisonOperator(P &p, const N &n)
{
    using C = G::comparisonOperator;
    TvxRuleReader r(p, n);
    // Kept in a variable because it is needed twice and a second Decision() call would ask for the
    // next choice instead of repeating this one.
    const int alternative = r.Decision();
    // The old outer join operators arrive as two tokens each, an asterisk and an equals sign, and
    // become a single operator text. Both tokens have to be read whichever order they come in.
    if (alternative == C::kLeftOuter || alternative == C::kRightOuter) {
        r.Token();
        r.Token();
        return r.New<TSQLOperator>(alternative == C::kLeftOuter ? QStringLiteral("*=") : QStringLiteral("=*"));
    }
    return r.New<TSQLOperator>(AnsiBuilders::OperatorText(r.Token()));
}

// Wraps the alternatives that have brackets, marks or a name of their own in the matching
// expression node. The others already build a complete expression in their child rule, and the
// default passes that on unchanged.
TvxOwned<TastNode> BuildExpressionTerm(P &p, const N &n)
{
    using T = G::expressionTerm;
    TvxRuleReader r(p, n);
    switch (r.Decision()) {
    case T::kBrackets: {
        r.Token(); // (
        TvxOwned<TSQLExpressionBrackets> brackets = r.New<TSQLExpressionBrackets>();
        brackets->LExpression.Set(r.Node<TSQLExpressionItem>());
        r.Token(); // )
        return brackets;
    }
    case T::kAtAt: {
        r.Token(); // @@
        // Only the name after the marks is stored as the variable. Code that compares or prints it
        // must not expect @@ inside the identifier.
        TvxOwned<TSQLExpressionVariable> variable = r.New<TSQLExpressionVariable>();
        variable->Variable.Set(r.Node<TastTokenIdentifier>());
        return variable;
    }
    case T::kDbColumn: {
        TvxOwned<TSQLExpressionColumn> column = r.New<TSQLExpressionColumn>();
        column->Column.Set(r.Node<TSQLObjectColumn>());
        return column;
    }
    case T::kCall: {
        TvxOwned<TSQLExpressionItem> call = r.Node<TSQLExpressionItem>();
        // A call with nothing after it is returned as built. Otherwise the call, a space and the
        // following node are put in one list, since that second part, such as an OVER (...) list,
        // is plain tokens and not an expression of its own.
        if (!r.Taken())
            return call;
        TvxOwned<TastNodeWithList> items = r.New<TastNodeWithList>();
        items->AddNode(std::move(call), false, kNewLine);
        items->AddSpace(kNewLine);
        items->AddNode(r.Node<TastNode>(), false, kNewLine);
        TvxOwned<TSQLExpressionNodesList> node = r.New<TSQLExpressionNodesList>();
        node->Items.Set(std::move(items));
        return node;
    }
    case T::kSubQuery: {
        // Brackets around a query and around an expression both begin with the same token. The
        // parser has already told them apart, so here each branch just reads its own kind of
        // content.
        r.Token(); // (
        TvxOwned<TSQLExpressionSelect> select = r.New<TSQLExpressionSelect>();
        select->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
        r.Token(); // )
        return select;
    }
    default: return r.Node<TSQLExpressionItem>();
    }
}

// Numbers, NULL, strings, the F_ system values and the CURRENT_... words.
TvxOwned<TastNode> BuildConstant(P &p, const N &n)
{
    using C = G::constant;
    // Indexed by the distance of the alternative from kCURRENT_TIMESTAMP, so the entries must
    // stand in the order of the grammar's alternatives.
    static const char *const words[] = {"Current_TimeStamp", "Current_User", "Session_User", "System_User"};
    // Checks the number of words only, by comparing it with the span from the first to the last
    // alternative. Reordering the alternatives in the grammar would not be noticed here and needs
    // the same change in the table.
    static_assert(C::kSYSTEM_USER - C::kCURRENT_TIMESTAMP + 1 == std::size(words));
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionConstant> constant = r.New<TSQLExpressionConstant>();
    const int alternative = r.Decision();
    switch (alternative) {
    // Numbers keep the text they were written with and are not converted, so precision, leading
    // zeros and hexadecimal form are not altered.
    case C::kInteger:
    case C::kReal:
    case C::kHexNumber: constant->AddNumber(AnsiBuilders::SharedTokenText(r.Token()), false, kNewLine); break;
    case C::kNULL:
        r.Token();
        constant->AddKeyword(QStringLiteral("Null"), false, kNewLine);
        break;
    case C::kStringLiteral: constant->AddNode(r.Node<TastTokenString>(), false, kNewLine); break;
    case C::kSystemVariable: {
        // The name is a token inside the child rule, which builds no node of its own. A nested
        // reader opened on that child is the way to get at its text.
        TvxRuleReader sub(p, r.Sub());
        constant->AddKeyword(sub.TokenText(), false, kNewLine);
        break;
    }
    default:
        r.Token();
        // Picks the word by its offset, so kSYSTEM_USER gives 3 and prints as "System_User". The
        // bounds keep the index within 0 to 3 for any other alternative that reaches this default
        // branch.
        constant->AddKeyword(
            QString::fromLatin1(words[qBound(0, alternative - C::kCURRENT_TIMESTAMP, int(std::size(words)) - 1)]),
            false, kNewLine);
        break;
    }
    return constant;
}

// OVER ( [ PARTITION BY e, ... ] [ ORDER BY ... ] ): a token list.
TvxOwned<TastNode> BuildAnalyticExpression(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    // The clause has no node class of its own: it is rebuilt as keywords, symbols and spaces
    // around the built expressions. The spacing therefore comes from the AddSpace calls here and
    // not from the source text.
    TvxOwned<TastNodeWithList> items = r.New<TastNodeWithList>();
    r.Token(); // OVER
    r.Token(); // (
    items->AddKeyword(QStringLiteral("Over"), false, kNewLine);
    items->AddSpace(kNewLine);
    items->AddSymbol(QStringLiteral("("), false, kNewLine);
    // Remembers whether something stands before ORDER BY, so that a space is added only then:
    // "Over (Partition By a Order By b)" but "Over (Order By b)" with nothing after the bracket.
    bool partition = false;
    if (r.Taken()) {
        r.Token(); // PARTITION
        r.Token(); // BY
        items->AddKeyword(QStringLiteral("Partition"), false, kNewLine);
        items->AddSpace(kNewLine);
        items->AddKeyword(QStringLiteral("By"), false, kNewLine);
        items->AddSpace(kNewLine);
        items->AddNode(r.Node<TastNode>(), false, kNewLine);
        while (r.Taken()) {
            r.Token(); // ,
            items->AddSymbol(QStringLiteral(","), false, kNewLine);
            items->AddSpace(kNewLine);
            items->AddNode(r.Node<TastNode>(), false, kNewLine);
        }
        partition = true;
    }
    if (r.Taken()) {
        if (partition)
            items->AddSpace(kNewLine);
        items->AddKeyword(QStringLiteral("Order"), false, kNewLine);
        items->AddSpace(kNewLine);
        items->AddKeyword(QStringLiteral("By"), false, kNewLine);
        items->AddSpace(kNewLine);
        // No tokens are read before this node. ORDER and BY belong to the nested rule, unlike
        // PARTITION and BY, which are tokens of this one and had to be skipped above.
        items->AddNode(r.Node<TastNode>(), false, kNewLine);
    }
    r.Token(); // )
    items->AddSymbol(QStringLiteral(")"), false, kNewLine);
    return items;
}

// IF condition THEN e [ ELSE e ] ENDIF
TvxOwned<TastNode> BuildIfExpression(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionIfExpression> node = r.New<TSQLExpressionIfExpression>();
    r.Token(); // IF
    node->Condition.Set(r.Node<TSQLExpressionItem>());
    r.Token(); // THEN
    node->ThenExpression.Set(r.Node<TSQLExpressionItem>());
    // Without ELSE the field stays unset, so code that walks the node must allow for a missing
    // ElseExpression. ENDIF is always read last.
    if (r.Taken()) {
        r.Token(); // ELSE
        node->ElseExpression.Set(r.Node<TSQLExpressionItem>());
    }
    r.Token(); // ENDIF
    return node;
}

// The type comes first and the value second, the reverse of CAST, so the two fields are filled in
// that order. "CONVERT(VarChar(10), d, 112)" gives the type VarChar(10), the expression d and the
// style 112.
TvxOwned<TastNode> BuildConvertFunction(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // CONVERT
    r.Token(); // (
    TvxOwned<TSQLExpressionConvert> convert = r.New<TSQLExpressionConvert>();
    convert->CastToType.Set(r.Node<TSQLType>());
    r.Token(); // ,
    convert->LExpression.Set(r.Node<TSQLExpressionItem>());
    if (r.Taken()) {
        r.Token(); // ,
        // The style is a single token in this rule, not an expression, so its text goes directly
        // into a number node.
        convert->Style.Set(r.New<TastTokenNumber>(r.TokenText()));
    }
    r.Token(); // )
    return convert;
}

// A type word as the printer writes it.
QString TypeSpelling(const QString &ALower)
{
    // Whole words are compared without regard to case, so the order of entries does not matter and
    // "int" cannot match "Integer".
    static const char *const spellings[] = {"BigInt",
                                            "Int",
                                            "Integer",
                                            "SmallInt",
                                            "TinyInt",
                                            "Bit",
                                            "Real",
                                            "Money",
                                            "SmallMoney",
                                            "DateTime",
                                            "SmallDateTime",
                                            "Text",
                                            "NText",
                                            "National",
                                            "Image",
                                            "Cursor",
                                            "Double",
                                            "Precision",
                                            "SQL_Variant",
                                            "Table",
                                            "TimeStamp",
                                            "RowVersion",
                                            "UniqueIdentifier",
                                            "XML",
                                            "Float",
                                            "NChar",
                                            "NVarChar",
                                            "VarChar",
                                            "Char",
                                            "Character",
                                            "Varying",
                                            "Binary",
                                            "VarBinary",
                                            "Decimal",
                                            "Dec",
                                            "Numeric"};
    for (const char *s : spellings)
        if (ALower.compare(QLatin1String(s), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(s);
    // A type word missing from the table is still printed, in the spelling it was passed in. A
    // keyword added to the grammar's types therefore works before it gets an entry here.
    return ALower;
}

// A user type (a qualified name) or a standard type written as its words,
// with a length or a precision and scale.
TvxOwned<TastNode> BuildSQLType(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    if (r.Decision() == G::SQLType::kUser) {
        TvxOwned<TSQLTypeUser> user = r.New<TSQLTypeUser>();
        user->TypeName.Set(r.Node<TSQLQualifiedName>());
        return user;
    }
    TvxOwned<TSQLTypeStandard> type = r.New<TSQLTypeStandard>();
    TvxOwned<TastNodeWithList> tokens = r.New<TastNodeWithList>();
    bool word = false;
    // Each item is treated as a token and looked up by its index, which holds as long as the
    // standard alternative contains no child rules. "decimal(10,2)" comes out as "Decimal(10, 2)".
    for (const N::TItem &item : n.Items()) {
        const TvxToken *token = p.GetScanner()->GetToken(item.TokenIndex);
        const int kind = token->kind();
        if (kind >= stkFirstKeyword && kind < stkFirstKeyword + stkKeywordCount) {
            // A space goes only before a second or later word, so "double precision" becomes
            // "Double Precision" while an opening bracket stays tight against the word before it.
            if (word)
                tokens->AddSpace(kNewLine);
            tokens->AddKeyword(TypeSpelling(token->val()), false, kNewLine);
            word = true;
        } else if (kind == stkInteger) {
            tokens->AddNumber(token->val(), false, kNewLine);
        } else {
            tokens->AddSymbol(token->val(), false, kNewLine);
            if (kind == stkComma)
                tokens->AddSpace(kNewLine);
        }
    }
    type->Tokens.Set(std::move(tokens));
    return type;
}

// A plain name (or a keyword standing as one) is case-sensitive on Adaptive
// Server Enterprise (parser version below 100); a bracketed or double-quoted
// name always.
TvxOwned<TastNode> BuildIdentifier(P &p, const N &n)
{
    using I = G::identifier;
    TvxRuleReader r(p, n);
    const int alternative = r.Decision();
    const TvxToken *token = nullptr;
    bool quoted = false;
    // A keyword used as a name sits one rule deeper, so its token is fetched through a second
    // reader. It counts as a plain name, and quoted stays false.
    if (alternative == I::kKeywordAsIdentifier) {
        TvxRuleReader keyword(p, r.Sub());
        token = keyword.Token();
    } else {
        token = r.Token();
        // Apart from the keyword case, every alternative other than kIdentifier is a quoted form.
        // A new unquoted alternative in the grammar would need its own test here.
        quoted = alternative != I::kIdentifier;
    }
    const QString &text = quoted ? AnsiBuilders::SharedUnquotedText(token) : AnsiBuilders::SharedTokenText(token);
    // The second argument is the case sensitivity. With a version of 15 a plain name gets true,
    // with 120 it gets false, and a quoted name gets true in both.
    TvxOwned<TastTokenIdentifier> id = r.New<TastTokenIdentifier>(text, quoted || p.ServerVersion < 100);
    id->SetPosition(token->pos());
    return id;
}

} // namespace

// Ties each grammar rule, by its name, to the function that turns its concrete node into a tree
// node. The builders above rely on it indirectly: what r.Node returns for a child is made by the
// builder registered for the child's rule, so the class produced here must match the class asked
// for there.
void SybaseBuilders::Register(TvxRuleBuilders &ABuilders)
{
    using AnsiBuilders::Alternatives;
    using AnsiBuilders::kHandsOn;
    // AHandsOn marks alternatives whose builder returns its child's node instead of making one, as
    // subQueryExpression does for kQuerySpecification. Left at 0, no alternative is marked.
    auto reg = [&ABuilders](const char *ARule, TvxRuleBuilderFunction ABuilder, uint64_t AHandsOn = 0) {
        ABuilders.Register(QString::fromLatin1(ARule), ABuilder, AHandsOn);
    };
    // Statements and clauses.
    reg("Sybase", AnsiBuilders::BuildStartRule);
    reg("selectStatement", BuildSelectStatement);
    reg("subSelectStatement", BuildSubSelectStatement);
    reg("withClause", MSSQLShared::BuildWithClause);
    reg("withClauseItem", BuildWithClauseItem);
    // The node itself, not a child of it, goes to FillQueryExpression. No reader is opened here,
    // which is why the group is created directly from the context.
    reg("queryExpression", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TSQLSubQueryExpressions> group(TSQLSubQueryExpressions::Create(p.SQLContext()));
        MSSQLShared::FillQueryExpression<G>(p, n, group.get());
        return group;
    });
    reg(
        "subQueryExpression",
        [](P &p, const N &n) -> TvxOwned<TastNode> {
            TvxRuleReader r(p, n);
            if (r.Decision() == G::subQueryExpression::kQuerySpecification)
                return r.Node<TSQLSubQuerySelectExpression>();
            r.Token(); // (
            // A bracketed query becomes a group even when it holds a single block, so it is not
            // merged with an unbracketed one.
            TvxOwned<TSQLSubQueryExpressions> group = r.New<TSQLSubQueryExpressions>();
            MSSQLShared::FillQueryExpression<G>(p, r.Sub(), group.get());
            r.Token(); // )
            return group;
        },
        Alternatives({G::subQueryExpression::kQuerySpecification}));
    reg("querySpecification", BuildQuerySpecification);
    reg("selectList", AnsiBuilders::BuildSelectList);
    reg("selectItem", AnsiBuilders::BuildSelectItem<G>);
    reg("aliasExpression", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TSQLAliasExpressionAlias> alias(TSQLAliasExpressionAlias::Create(p.SQLContext()));
        AnsiBuilders::FillAliasExpression<G>(p, n, alias.get());
        return alias;
    });
    reg("fromClause", AnsiBuilders::BuildFromClause);
    reg("groupByList", AnsiBuilders::BuildGroupByList);
    reg("orderByClause", AnsiBuilders::BuildOrderByClause);
    reg("orderByItem", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxRuleReader r(p, n);
        TvxOwned<TSQLOrderByItem> item = r.New<TSQLOrderByItem>();
        item->Expression.Set(r.Node<TSQLExpressionItem>());
        if (r.Taken()) {
            // ASC is read but changes nothing, leaving the item's default order. Only DESC sets
            // Sort, and the token is consumed in both cases.
            if (r.Decision() == G::orderByItem::kDESC)
                item->Sort = obDesc;
            r.Token();
        }
        return item;
    });
    // The builders above step over these parts with Sub() or stop reading before them, so their
    // contents never reach the tree.
    for (const char *dropped : {"forClause", "optionClause", "queryHint", "tableHint", "joinHint"})
        reg(dropped, AnsiBuilders::BuildNothing);
    // FROM.
    reg("dbObject", BuildDbObject);
    reg("qualifiedName", AnsiBuilders::BuildDottedName<TSQLQualifiedName>);
    reg("tableSource", AnsiBuilders::BuildTableSource);
    reg("subTableSource", BuildSubTableSource);
    reg("joinedTable", BuildJoinedTable);
    reg("aliasObject", AnsiBuilders::BuildAliasObject);
    // Conditions.
    reg("expressionLogical", AnsiBuilders::BuildLogicalChain<TSQLExpressionOr>, kHandsOn);
    // The OR and AND levels share one chain builder and differ only in the node class it creates.
    reg("expressionAnd", AnsiBuilders::BuildLogicalChain<TSQLExpressionAnd>, kHandsOn);
    reg("expressionNot", AnsiBuilders::BuildExpressionNot<G>, Alternatives({G::expressionNot::kExpressionLogicalTerm}));
    reg("expressionLogicalTerm", MSSQLShared::BuildExpressionLogicalTerm<G>,
        Alternatives({G::expressionLogicalTerm::kExpressionParameter}));
    reg("comparisonOperator", BuildComparisonOperator);
    reg("expressionCompWithSet", AnsiBuilders::BuildExpressionCompWithSet<G>);
    reg("expressionsList", AnsiBuilders::BuildExpressionsList);
    // Expressions.
    reg("expression", AnsiBuilders::BuildSubExpression, kHandsOn);
    reg("expressionBinary", AnsiBuilders::BuildBinaryChain, kHandsOn);
    reg("expressionFactor", AnsiBuilders::BuildBinaryChain, kHandsOn);
    reg("expressionUnary", AnsiBuilders::BuildExpressionUnary<G>, Alternatives({G::expressionUnary::kExpressionTerm}));
    reg("expressionTerm", BuildExpressionTerm);
    reg("expressionParameter", AnsiBuilders::BuildExpressionParameter<G>);
    reg("constant", BuildConstant);
    reg("dbColumn", MSSQLShared::BuildDbColumn);
    reg("SQLFunction", MSSQLShared::BuildSQLFunction<G>);
    reg("functionParametersList", AnsiBuilders::BuildFunctionParametersList<G>);
    reg("analyticExpression", BuildAnalyticExpression);
    reg("caseFunction", AnsiBuilders::BuildCaseFunction<G>);
    reg("ifExpression", BuildIfExpression);
    reg("castFunction", AnsiBuilders::BuildCastFunction);
    reg("convertFunction", BuildConvertFunction);
    reg("odbcDateTime", AnsiBuilders::BuildOdbcDateTime<G>);
    reg("odbcGuid", AnsiBuilders::BuildOdbcGuid);
    reg("odbcStoredProcCall", AnsiBuilders::BuildOdbcStoredProcCall<G>);
    reg("odbcFunCall", AnsiBuilders::BuildOdbcFunCall);
    reg("SQLType", BuildSQLType);
    // Literals and names.
    reg("identifier", BuildIdentifier);
    reg("stringLiteral", AnsiBuilders::BuildStringLiteral);
    // BuildConstant and BuildIdentifier take the tokens of these two rules themselves, so a node
    // built here would have no user.
    reg("systemVariable", AnsiBuilders::BuildNothing);
    reg("keywordAsIdentifier", AnsiBuilders::BuildNothing);
    // The count after TOP and the row after START AT: the copies of the
    // precedence rules read like the rules they copy, so they share their
    // builders (as does the copy of joinedTable).
    static_assert(AnsiBuilders::HasShape(G::topExpression::Shape, G::expression::Shape));
    // The shared builders compare choices with the original rule's constants, for example
    // G::expressionTerm::kCall while reading a topTerm. That works only if the copy offers the
    // same alternatives in the same order, which equal shapes confirm.
    static_assert(AnsiBuilders::HasShape(G::topBinary::Shape, G::expressionBinary::Shape));
    static_assert(AnsiBuilders::HasShape(G::topFactor::Shape, G::expressionFactor::Shape));
    static_assert(AnsiBuilders::HasShape(G::topUnary::Shape, G::expressionUnary::Shape));
    static_assert(AnsiBuilders::HasShape(G::topTerm::Shape, G::expressionTerm::Shape));
    // The joins between a join and its ON likewise.
    static_assert(AnsiBuilders::HasShape(G::nestedJoinedTable::Shape, G::joinedTable::Shape));
    // Each pair is the copy followed by its original. A further copied rule needs an entry here
    // and a shape check above.
    const std::pair<const char *, const char *> copies[] = {{"topExpression", "expression"},
                                                            {"topBinary", "expressionBinary"},
                                                            {"topFactor", "expressionFactor"},
                                                            {"topUnary", "expressionUnary"},
                                                            {"topTerm", "expressionTerm"},
                                                            {"nestedJoinedTable", "joinedTable"}};
    // Must stay after all the registrations above: Find() is dereferenced without a test, so each
    // original has to be registered already. The hand-on marks are copied along with the builder,
    // so a copy is treated exactly like its original.
    for (const auto &[copy, original] : copies) {
        const QString name = QString::fromLatin1(original);
        ABuilders.Register(QString::fromLatin1(copy), *ABuilders.Find(name), ABuilders.HandsOn(name));
    }
}
