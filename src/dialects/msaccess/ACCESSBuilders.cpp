// Rule builders of the MS Access grammar (the second pass). Rules written as
// in the ANSI grammars take the builders of src/dialects/common; the others
// are built here.

#include <QHash>

#include <iterator>
#include <utility>

#include "core/vxSQLContext.h"
#include "dialects/common/vxAnsiBuilders.h"
#include "dialects/msaccess/ACCESSNodes.h"
#include "dialects/msaccess/ACCESSPars.h"

namespace {

using G = ACCESSGrammar::Choices;
using P = TvxGrammarParser;
using N = TvxConcreteNode;
using AnsiBuilders::kNewLine;

// --- statements ----------------------------------------------------------------------

// `subQueryExpression` { UNION [ ALL ] `subQueryExpression` } into a node the
// caller made; each later member keeps UNION as written.
void FillQueryExpression(P &p, const N &n, TSQLSubQueryExpressions *ATarget)
{
    // The shape string lists the rule's choices in the order they are read: a "[ ]" or "{ }" is
    // answered by Taken, a "( )" by Decision. The builders here repeat that order by hand, so a
    // grammar change that moves a choice stops the build at the assertion instead of putting the
    // reads out of step.
    static_assert(AnsiBuilders::HasShape(G::queryExpression::Shape, "{ [ ] }"));
    TvxRuleReader r(p, n);
    TvxOwned<TSQLSubQueryExpression> first = r.Node<TSQLSubQueryExpression>();
    // The first member has no UNION before it, so it gets no operator text and its ALL flag is
    // cleared.
    first->SetAll(false);
    ATarget->Add(std::move(first));
    // Taken answers once per repetition and once more to end the loop. For a UNION ALL b UNION c
    // the members are a (no operator, all false), b (UNION, all true) and c (UNION, all false):
    // operator and flag belong to the member on their right.
    while (r.Taken()) {
        const QString op = r.TokenText(); // UNION
        const bool all = r.Taken();
        // ALL is a token of its own between UNION and the member. It has to be consumed here, or
        // the Node call below would meet it in place of the sub-query.
        if (all)
            r.Token();
        TvxOwned<TSQLSubQueryExpression> part = r.Node<TSQLSubQueryExpression>();
        part->SetUnionOperator(op);
        part->SetAll(all);
        ATarget->Add(std::move(part));
    }
}

// { ";" } query [ ORDER BY ] { ";" }
TvxOwned<TastNode> BuildSelectStatement(P &p, const N &n)
{
    // The two "{ }" are the semicolon runs before and after the query, the "[ ]" is ORDER BY. The
    // choices inside the query itself belong to the child rule and are read by FillQueryExpression
    // with its own reader.
    static_assert(AnsiBuilders::HasShape(G::selectStatement::Shape, "{ } [ ] { }"));
    TvxRuleReader r(p, n);
    TvxOwned<TSQLSelectStatement> st = r.New<TSQLSelectStatement>();
    while (r.Taken())
        r.Token(); // ;
    // Sub hands over the child's parse node unbuilt. The statement is itself the list of UNION
    // members, so they are added straight to it and no group node stands between.
    FillQueryExpression(p, r.Sub(), st.get());
    if (r.Taken())
        st->OrderBy.Set(r.Node<TSQLOrderByClause>());
    while (r.Taken())
        r.Token(); // ;
    return st;
}

// The bracketed or nested form of a select: the same filling as in BuildSelectStatement, with the
// statement node as the target of the UNION members, but without semicolons. The brackets around
// it are read by the callers.
TvxOwned<TastNode> BuildSubSelectStatement(P &p, const N &n)
{
    static_assert(AnsiBuilders::HasShape(G::subSelectStatement::Shape, "[ ]"));
    TvxRuleReader r(p, n);
    TvxOwned<TSQLSubSelectStatement> st = r.New<TSQLSubSelectStatement>();
    FillQueryExpression(p, r.Sub(), st.get());
    if (r.Taken())
        st->OrderBy.Set(r.Node<TSQLOrderByClause>());
    return st;
}

// SELECT [ ALL | DISTINCT | DISTINCTROW ] [ TOP n [ PERCENT ] ] list: the
// TOP part goes to the block's extender.
void FillSelectClause(P &p, const N &n, TSQLSubQuerySelectExpression *ATarget)
{
    using S = G::selectClause;
    // The second Decision exists only inside the "[ ]", so it may be asked for only after Taken
    // has said that TOP is there.
    static_assert(
        AnsiBuilders::HasShape(S::Shape, "( kEmpty | kALL | kDISTINCT | kDISTINCTROW ) [ ( kEmpty | kPERCENT ) ]"));
    TvxRuleReader r(p, n);
    r.Token(); // SELECT
    switch (r.Decision()) {
    case S::kALL:
        r.Token();
        ATarget->SelectMode.Set(r.New<TSQLSubQuerySelectModeAll>());
        break;
    case S::kDISTINCT:
        r.Token();
        ATarget->SelectMode.Set(r.New<TSQLSubQuerySelectModeDistinct>());
        break;
    case S::kDISTINCTROW:
        r.Token();
        ATarget->SelectMode.Set(r.New<TSQLSubQuerySelectModeDistinctRow>());
        break;
    // With no word after SELECT the mode stays unset, which keeps a plain SELECT apart from a
    // written SELECT ALL.
    default: break;
    }
    if (r.Taken()) {
        r.Token(); // TOP
        // The count stands before PERCENT in the text, so it is read and held until the next
        // decision shows which node is to own it. TOP 10 gives a TSQLSubQueryTopRows with the
        // count 10, TOP 10 PERCENT a TSQLSubQueryTopPercent with the same count.
        TvxOwned<TSQLExpressionItem> count = r.Node<TSQLExpressionItem>();
        TvxOwned<TSQLSubQueryTopRows> top;
        if (r.Decision() == S::kPERCENT) {
            r.Token();
            top = r.New<TSQLSubQueryTopPercent>();
        } else {
            top = r.New<TSQLSubQueryTopRows>();
        }
        top->Count.Set(std::move(count));
        // The whole TOP part has been read by now, so the reader stands at the select list whether
        // or not the block has an extender. Without one the TOP node is released with its owner
        // and the tree holds no TOP.
        if (auto *ext = AccessSelectExtender(ATarget))
            ext->Top.Set(std::move(top));
    }
    ATarget->SelectItems.Set(r.Node<TSQLSelectItems>());
}

// Builds one SELECT block. The node is made first and FillSelectClause fills it from the child
// rule, since mode, TOP and list are parts of the block and have no node in common. The remaining
// clauses are read strictly in text order, each behind its own choice.
TvxOwned<TastNode> BuildQuerySpecification(P &p, const N &n)
{
    using Q = G::querySpecification;
    static_assert(AnsiBuilders::HasShape(Q::Shape, "( kIntoClause | kEmpty ) [ ] [ ] [ ] [ ]"));
    TvxRuleReader r(p, n);
    TvxOwned<TSQLSubQuerySelectExpression> q = r.New<TSQLSubQuerySelectExpression>();
    FillSelectClause(p, r.Sub(), q.get());
    if (r.Decision() == Q::kIntoClause) {
        // The name is read before the extender is looked up, so the INTO clause is consumed even
        // when there is nowhere to store it. The node that arrives is the bare name, as
        // BuildIntoClause has already taken the keyword off.
        TvxOwned<TSQLQualifiedName> into = r.Node<TSQLQualifiedName>();
        if (auto *ext = AccessSelectExtender(q.get()))
            ext->Into.Set(std::move(into));
    }
    if (r.Taken())
        q->From.Set(r.Node<TSQLFromClause>());
    if (r.Taken()) {
        // WHERE and HAVING are tokens of this rule and are skipped here. FROM and GROUP BY are
        // child rules whose builders deal with their own keywords, so their nodes are read
        // directly.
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

// INTO name: the name.
TvxOwned<TastNode> BuildIntoClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // INTO
    return r.Node<TSQLQualifiedName>();
}

// "*" | object ".*" | expression [ AS alias ] | name "(" query ")" [ AS alias ]:
// in the last form the name is read and dropped, the query is a scalar
// sub-query.
TvxOwned<TastNode> BuildSelectItem(P &p, const N &n)
{
    using S = G::selectItem;
    // The two star forms have no "[ ]" in the shape and return from inside the switch. The other
    // two leave the switch with item set and share the alias code below it; a further form with an
    // alias has to do the same.
    static_assert(AnsiBuilders::HasShape(S::Shape, "( kStar | kDbObject | kExpression [ ] | kSubQuery [ ] )"));
    TvxRuleReader r(p, n);
    TvxOwned<TSQLSelectItemExpression> item;
    switch (r.Decision()) {
    case S::kStar: r.Token(); return r.New<TSQLSelectItemAllColumns>();
    case S::kDbObject: {
        TvxOwned<TSQLSelectItemAllTableColumns> all = r.New<TSQLSelectItemAllTableColumns>();
        all->DatabaseObject.Set(r.Node<TSQLDatabaseObject>());
        r.Token(); // .*
        return all;
    }
    case S::kExpression:
        item = r.New<TSQLSelectItemExpression>();
        item->Expression.Set(r.Node<TSQLExpressionItem>());
        break;
    default: {
        // Sub is called only to step over the name. Without it the next Token call would not stand
        // at the opening bracket.
        r.Sub(); // the name before the bracket is not kept
        r.Token(); // (
        // The brackets are consumed but get no node of their own: the TSQLExpressionSelect stands
        // for the bracketed query, as it does in BuildExpressionTerm.
        TvxOwned<TSQLExpressionSelect> select = r.New<TSQLExpressionSelect>();
        select->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
        r.Token(); // )
        item = r.New<TSQLSelectItemExpression>();
        item->Expression.Set(std::move(select));
        break;
    }
    }
    if (r.Taken()) {
        r.Token(); // AS
        TvxOwned<TSQLAliasExpressionAlias> alias = r.New<TSQLAliasExpressionAlias>();
        // The keyword belongs to this rule and not to aliasExpression, whose registered builder
        // leaves the flag alone. That is why the alias is made here and filled from the unbuilt
        // child instead of being read with Node.
        alias->AsKeyword = true;
        AnsiBuilders::FillAliasExpression<G>(p, r.Sub(), alias.get());
        item->Alias.Set(std::move(alias));
    }
    return item;
}

// --- names -------------------------------------------------------------------------

// The parts of a name in reading order, each put at index 0: identifiers
// from their rule, a "$" word, a keyword, TRUE or FALSE from the token as
// written (not case-sensitive); the separators "." and "!" are not kept.
template <class T>
TvxOwned<TastNode> BuildNameParts(P &p, const N &n)
{
    // The reader serves only to make nodes. The parts are taken from the item list of the parse
    // node, because identifiers arrive as child rules and the other words as bare tokens, in
    // whatever mixture was written.
    TvxRuleReader r(p, n);
    TvxOwned<T> name = r.template New<T>();
    for (const N::TItem &item : n.Items()) {
        if (!item.IsToken()) {
            // Inserting at the front reverses the order: for a.b.c the list goes [a], [b, a], [c,
            // b, a]. Index 0 is therefore the last part written, the column or object itself, and
            // the qualifiers follow outwards.
            name->Insert(0, p.Build(*item.Node));
            continue;
        }
        const TvxToken *token = p.GetScanner()->GetToken(item.TokenIndex);
        if (token->kind() == ackDot || token->kind() == ackBang)
            continue;
        TvxOwned<TastTokenIdentifier> id = r.template New<TastTokenIdentifier>(token->val(), false);
        // The identifier is made from a bare token and not by a rule builder, so it is given the
        // place of that token here. Each part of the name thus has its own position.
        id->SetPosition(token->pos());
        name->Insert(0, std::move(id));
    }
    return name;
}

// The function names in their written form; the first six are keywords.
constexpr const char *kBuiltInNames[] = {
    "All",      "BNot",    "Distinct",   "First",     "Last",     "Not",      "Trim",     "Abs",       "Asc",
    "Atn",      "CBool",   "CByte",      "CCur",      "CDate",    "CDbl",     "Chr",      "ChrB",      "ChrW",
    "Chr$",     "ChrB$",   "CInt",       "CLng",      "Cos",      "CSng",     "CStr",     "Cvar",      "CVDate",
    "CVErr",    "Date",    "Date$",      "DateAdd",   "DateDiff", "DatePart", "DateSerial", "DateValue", "Day",
    "DDB",      "Error",   "Error$",     "Exp",       "Fix",      "Format",   "Format$",  "FV",        "Hex",
    "Hex$",     "Hour",    "IIF",        "InStr",     "Int",      "IPmt",     "IRR",      "IsDate",    "IsEmpty",
    "IsError",  "IsNull",  "IsNumeric",  "IsObject",  "LCase",    "LCase$",   "Left",     "LeftB",     "Left$",
    "LeftB$",   "Len",     "Log",        "LTrim",     "LTrim$",   "Mid",      "Mid$",     "Minute",    "MIRR",
    "Month",    "Now",     "NPer",       "NPV",       "Oct",      "Oct$",     "Pmt",      "PPmt",      "PV",
    "QBColor",  "Rate",    "RGB",        "Right",     "RightB",   "Right$",   "RightB$",  "Rnd",       "RTrim",
    "RTrim$",   "Second",  "Sgn",        "Sin",       "SLN",      "Space",    "Space$",   "Sqr",       "Str",
    "Str$",     "StrComp", "StrConv",    "String",    "String$",  "SYD",      "Tan",      "Time",      "Time$",
    "Timer",    "TimeSerial", "TimeValue", "Trim$",   "TypeName", "UCase",    "UCase$",   "Val",       "VarType",
    "Weekday",  "Year"};
// Pins the length of the table, so a name added or lost by accident stops the build. A deliberate
// change has to adjust the number here, and also the keyword count below if it touches the first
// names.
static_assert(std::size(kBuiltInNames) == 119);
// Indexes 0 to 5, All to Not, are added as keywords; from 6, Trim, on the names are added as
// built-ins. The split is by position alone, so a new built-in has to go somewhere after Not.
constexpr int kBuiltInKeywords = 6;

// Maps the lower-case name to its index in kBuiltInNames. Both the builder of function names and
// BuiltInSpelling look names up here, so callers have to lower the name first: a key in any other
// case is not found.
const QHash<QString, int> &BuiltInIndex()
{
    // Filled once, on the first call, and only read after that. If a name were in the table twice,
    // the later index would win, because insert replaces the value of an existing key.
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        for (int i = 0; i < int(std::size(kBuiltInNames)); ++i)
            h.insert(QString::fromLatin1(kBuiltInNames[i]).toLower(), i);
        return h;
    }();
    return index;
}

// One of the built-in names: a one-part name in its written form.
TvxOwned<TastNode> BuildBuiltInFunctionName(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    const QString text = r.TokenText();
    TvxOwned<TSQLQualifiedName> name = r.New<TSQLQualifiedName>();
    // The explicit -1 is needed: the default of QHash::value for an int is 0, which is the index
    // of "All", so an unknown name would turn into that keyword.
    const int index = BuiltInIndex().value(text.toLower(), -1);
    // A name outside the table keeps the spelling of the source. Names in it take the table's:
    // "FIRST" finds index 3 and becomes the keyword First, "chr$" finds index 18 and becomes the
    // built-in Chr$.
    if (index < 0)
        name->AddBuiltin(text, false, kNewLine);
    else if (index < kBuiltInKeywords)
        name->AddKeyword(QString::fromLatin1(kBuiltInNames[index]), false, kNewLine);
    else
        name->AddBuiltin(QString::fromLatin1(kBuiltInNames[index]), false, kNewLine);
    return name;
}

// --- FROM ------------------------------------------------------------------------------

TvxOwned<TastNode> BuildSubTableSource(P &p, const N &n)
{
    using S = G::subTableSource;
    // The choice between a sub-select and a joined source is nested in kSource and is asked for
    // only there. A bracketed table source has no "[ ]" after it, while the other three forms end
    // with an optional alias.
    static_assert(AnsiBuilders::HasShape(
        S::Shape, "( kSource ( kSubSelectStatement [ ] | kTableSource ) | kFunction [ ] | kObject [ ] )"));
    TvxRuleReader r(p, n);
    // Answers the "[ ]" that ends a form, so it may be called only in the branches whose shape has
    // one, and after the closing bracket has been read. Calling it for the bracketed joins would
    // ask for a choice the rule does not have.
    auto alias = [&](TSQLFromSource *ASource) {
        if (r.Taken())
            ASource->Alias.Set(r.Node<TSQLAliasObjectAlias>());
    };
    switch (r.Decision()) {
    case S::kSource: {
        r.Token(); // (
        if (r.Decision() == S::kSubSelectStatement) {
            TvxOwned<TSQLFromQuery> query = r.New<TSQLFromQuery>();
            query->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
            r.Token(); // )
            alias(query.get());
            return query;
        }
        // Brackets around joined sources are kept as a group node, into which the sources of the
        // child rule are filled directly. A bracketed join thus stays one source for the joins
        // around it.
        TvxOwned<TSQLFromGroup> group = r.New<TSQLFromGroup>();
        AnsiBuilders::FillTableSource(p, r.Sub(), group.get());
        r.Token(); // )
        return group;
    }
    case S::kFunction: {
        TvxOwned<TSQLFromFunction> function = r.New<TSQLFromFunction>();
        function->Name.Set(r.Node<TSQLDatabaseObject>());
        r.Token(); // (
        function->Params.Set(r.Node<TSQLExpressionsList>());
        r.Token(); // )
        alias(function.get());
        return function;
    }
    default: {
        TvxOwned<TSQLFromObject> object = r.New<TSQLFromObject>();
        object->FromObj.Set(r.Node<TSQLDatabaseObject>());
        alias(object.get());
        return object;
    }
    }
}

// "," source | CROSS JOIN source | [ INNER | LEFT | RIGHT [ OUTER ] ] JOIN
// source [ nested joins ] ON condition.
TvxOwned<TastNode> BuildJoinedTable(P &p, const N &n)
{
    using J = G::joinedTable;
    static_assert(AnsiBuilders::HasShape(
        J::Shape, "( kComma | kCrossJoin | kQualified [ ( kINNER | kOuter ( kLEFT | kRIGHT ) [ ] ) ] [ { } ] )"));
    TvxRuleReader r(p, n);
    switch (r.Decision()) {
    // The source after a comma is returned without a join kind or condition, which keeps "a, b"
    // apart from a written CROSS JOIN, where the kind is set.
    case J::kComma: r.Token(); return r.Node<TSQLFromSource>();
    case J::kCrossJoin: {
        r.Token(); // CROSS
        r.Token(); // JOIN
        TvxOwned<TSQLFromSource> source = r.Node<TSQLFromSource>();
        source->JoinKind.Set(r.New<TSQLJoinKindCross>());
        return source;
    }
    default: break;
    }
    // The join words come before the source they describe, so the kind is built first and held
    // here until the source, or the group that replaces it, exists.
    TvxOwned<TSQLJoinKind> kind;
    if (r.Taken()) {
        if (r.Decision() == J::kINNER) {
            r.Token();
            kind = r.New<TSQLJoinKindInner>();
        } else {
            TvxOwned<TSQLJoinKindOuter> outer;
            if (r.Decision() == J::kLEFT)
                outer = r.New<TSQLJoinKindLeft>();
            else
                outer = r.New<TSQLJoinKindRight>();
            // Takes LEFT or RIGHT; the node was already chosen by the decision above. The word
            // OUTER has its own choice and is recorded as a flag, so LEFT JOIN and LEFT OUTER JOIN
            // differ only in that flag.
            r.Token();
            if (r.Taken()) {
                r.Token(); // OUTER
                outer->Outer = true;
            }
            kind = std::move(outer);
        }
    } else {
        // A bare JOIN gets the same node as INNER JOIN, so the tree does not tell the two apart.
        kind = r.New<TSQLJoinKindInner>();
    }
    r.Token(); // JOIN
    TvxOwned<TSQLFromSource> source = r.Node<TSQLFromSource>();
    // For a LEFT JOIN b INNER JOIN c ON x ON y, the join of c with its condition x is nested: b
    // and c go into a group, and that group takes the kind LEFT and the condition y. The shape "[
    // { } ]" means one nested join is sure once the outer Taken is true, so the first is read
    // before the loop asks for more.
    if (r.Taken()) {
        TvxOwned<TSQLFromGroup> group = r.New<TSQLFromGroup>();
        group->Add(std::move(source));
        group->Add(r.Node<TSQLFromSource>());
        while (r.Taken())
            group->Add(r.Node<TSQLFromSource>());
        source = std::move(group);
    }
    // Kind and condition are set only after the grouping. Set earlier, they would land on the
    // first source inside the group and not on the group as a whole.
    source->JoinKind.Set(std::move(kind));
    r.Token(); // ON
    source->JoinOn.Set(r.Node<TSQLExpressionItem>());
    return source;
}

// --- conditions ------------------------------------------------------------------------

// NOT `expressionNot` | `expressionCompare`
TvxOwned<TastNode> BuildExpressionNot(P &p, const N &n)
{
    static_assert(AnsiBuilders::HasShape(G::expressionNot::Shape, "( kNOT | kExpressionCompare )"));
    TvxRuleReader r(p, n);
    // Without NOT the rule adds no node: the comparison's own node is handed up. Register marks
    // this alternative accordingly.
    if (r.Decision() == G::expressionNot::kExpressionCompare)
        return r.Node<TSQLExpressionItem>();
    r.Token(); // NOT
    TvxOwned<TSQLExpressionNot> node = r.New<TSQLExpressionNot>();
    // The operand is read through the rule again, so NOT NOT a gives two nested TSQLExpressionNot
    // nodes, the outer one for the first NOT.
    node->LExpression.Set(r.Node<TSQLExpressionItem>());
    return node;
}

// The right part of a comparison or predicate around its left operand (nil
// when the criteria of a column leave it out).
TvxOwned<TastNode> BuildRightPart(P &p, const N &n, TvxOwned<TSQLExpressionItem> ALeft)
{
    using R = G::expressionCompareRightPart;
    // This function takes over the left operand, and each branch moves it into the LExpression of
    // the node it makes. With a null operand the same node is built with that slot empty, so code
    // walking the tree has to expect it.
    static_assert(AnsiBuilders::HasShape(R::Shape, "( kComparisonOperator | kIS [ ] | kLike [ ] [ ] | kBetween [ ] | "
                                                   "kIn [ ] ( kSubSelectStatement | kExpressionsList ) )"));
    TvxRuleReader r(p, n);
    switch (r.Decision()) {
    case R::kComparisonOperator: {
        TvxOwned<TSQLExpressionOperatorBinary> bin = r.New<TSQLExpressionOperatorBinary>();
        bin->LExpression.Set(std::move(ALeft));
        bin->OperatorObj.Set(r.Node<TSQLOperator>());
        bin->RExpression.Set(r.Node<TSQLExpressionItem>());
        return bin;
    }
    case R::kIS: {
        r.Token(); // IS
        TvxOwned<TSQLExpressionIsNull> isNull = r.New<TSQLExpressionIsNull>();
        isNull->LExpression.Set(std::move(ALeft));
        // One answer serves twice: it is the flag for the tree and tells whether a NOT token has
        // to be consumed. Here NOT follows IS; in LIKE, BETWEEN and IN it comes before the
        // keyword, so there it is read first.
        isNull->HaveNot = r.Taken();
        if (isNull->HaveNot)
            r.Token();
        r.Token(); // NULL
        return isNull;
    }
    case R::kLike: {
        TvxOwned<TSQLExpressionLikeTemplate> like = r.New<TSQLExpressionLikeTemplate>();
        like->LExpression.Set(std::move(ALeft));
        like->HaveNot = r.Taken();
        if (like->HaveNot)
            r.Token();
        r.Token(); // LIKE
        // The operator text is set to a fixed spelling, whatever case the source used.
        like->LikeOperator = QStringLiteral("Like");
        like->Like.Set(r.Node<TSQLExpressionItem>());
        if (r.Taken()) {
            r.Token(); // ESCAPE
            like->Escape.Set(r.Node<TSQLExpressionItem>());
        }
        return like;
    }
    case R::kBetween: {
        TvxOwned<TSQLExpressionBetween> between = r.New<TSQLExpressionBetween>();
        between->LExpression.Set(std::move(ALeft));
        between->HaveNot = r.Taken();
        if (between->HaveNot)
            r.Token();
        r.Token(); // BETWEEN
        between->Min.Set(r.Node<TSQLExpressionItem>());
        // This AND separates the two bounds and is a token of this rule. It makes no logical node:
        // x BETWEEN 1 AND 5 becomes one node with Min 1 and Max 5.
        r.Token(); // AND
        between->Max.Set(r.Node<TSQLExpressionItem>());
        return between;
    }
    default: {
        // The flag is kept in a local because the node's type is known only after the opening
        // bracket, when the decision tells a sub-query from a list. Both types share a base,
        // through which the operand and the flag are set once below.
        const bool haveNot = r.Taken();
        if (haveNot)
            r.Token();
        r.Token(); // IN
        r.Token(); // (
        TvxOwned<TSQLExpressionIn> in;
        if (r.Decision() == R::kSubSelectStatement) {
            TvxOwned<TSQLExpressionInSubQuery> sub = r.New<TSQLExpressionInSubQuery>();
            sub->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
            in = std::move(sub);
        } else {
            TvxOwned<TSQLExpressionInSet> set = r.New<TSQLExpressionInSet>();
            set->SetItems.Set(r.Node<TSQLExpressionsList>());
            in = std::move(set);
        }
        in->LExpression.Set(std::move(ALeft));
        in->HaveNot = haveNot;
        r.Token(); // )
        return in;
    }
    }
}

// A right part alone, or a sum with its right part.
TvxOwned<TastNode> BuildExpressionCompare(P &p, const N &n)
{
    using C = G::expressionCompare;
    static_assert(AnsiBuilders::HasShape(C::Shape, "( kNoLeftOperand | kLeftOperand [ ] )"));
    TvxRuleReader r(p, n);
    // A criterion such as "> 5" has no operand before it; the right part is built with a null left
    // side.
    if (r.Decision() == C::kNoLeftOperand)
        return BuildRightPart(p, r.Sub(), nullptr);
    TvxOwned<TSQLExpressionItem> left = r.Node<TSQLExpressionItem>();
    // A sum with nothing after it is returned as it is, with no comparison node around it.
    if (!r.Taken())
        return left;
    // The child is passed unbuilt through Sub. Reading it with Node would go through the
    // registered builder of the right part, which has no access to the left operand and passes
    // null.
    return BuildRightPart(p, r.Sub(), std::move(left));
}

// --- expressions -----------------------------------------------------------------------

TvxOwned<TastNode> BuildExpressionUnary(P &p, const N &n)
{
    static_assert(AnsiBuilders::HasShape(G::expressionUnary::Shape, "( kPrefix ( kMinus | kPlus ) | kExpressionTerm )"));
    TvxRuleReader r(p, n);
    if (r.Decision() == G::expressionUnary::kExpressionTerm)
        return r.Node<TSQLExpressionItem>();
    // Either sign is a single token and its text is taken from the token itself, so the answer is
    // not used.
    r.Decision(); // which sign
    TvxOwned<TSQLExpressionOperatorPrefix> prefix =
        r.New<TSQLExpressionOperatorPrefix>(AnsiBuilders::OperatorText(r.Token()));
    prefix->LExpression.Set(r.Node<TSQLExpressionItem>());
    return prefix;
}

// Builds the operand forms that have tokens or a wrapper of their own. The others are rules that
// already give a finished expression, and the default branch hands their node up unchanged;
// Register lists exactly those alternatives, so a new one has to be considered in both places.
TvxOwned<TastNode> BuildExpressionTerm(P &p, const N &n)
{
    using T = G::expressionTerm;
    TvxRuleReader r(p, n);
    switch (r.Decision()) {
    case T::kBrackets: {
        r.Token(); // (
        // Brackets around an expression are kept as a node, so the grouping written in the source
        // stays visible in the tree.
        TvxOwned<TSQLExpressionBrackets> brackets = r.New<TSQLExpressionBrackets>();
        brackets->LExpression.Set(r.Node<TSQLExpressionItem>());
        r.Token(); // )
        return brackets;
    }
    case T::kDbColumn: {
        TvxOwned<TSQLExpressionColumn> column = r.New<TSQLExpressionColumn>();
        column->Column.Set(r.Node<TSQLObjectColumn>());
        return column;
    }
    case T::kSubQuery: {
        r.Token(); // (
        TvxOwned<TSQLExpressionSelect> select = r.New<TSQLExpressionSelect>();
        select->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
        r.Token(); // )
        return select;
    }
    case T::kEXISTS: {
        r.Token(); // EXISTS
        r.Token(); // (
        TvxOwned<TSQLExpressionExists> exists = r.New<TSQLExpressionExists>();
        exists->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
        r.Token(); // )
        return exists;
    }
    default: return r.Node<TSQLExpressionItem>();
    }
}

// Numbers, NULL, YES, NO, TRUE, FALSE, strings, #dates#, GUIDs.
TvxOwned<TastNode> BuildConstant(P &p, const N &n)
{
    using C = G::constant;
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionConstant> constant = r.New<TSQLExpressionConstant>();
    // The alternative is kept in a variable because the keyword branch needs it again to choose
    // the word. The reader moves on with each Decision call, so it cannot be asked a second time.
    switch (const int alternative = r.Decision()) {
    case C::kInteger:
    case C::kReal:
    case C::kHexNumber: constant->AddNumber(AnsiBuilders::SharedTokenText(r.Token()), false, kNewLine); break;
    case C::kNULL:
    case C::kYES:
    case C::kNO:
    case C::kTRUE:
    case C::kFALSE: {
        r.Token();
        // The word comes from the alternative and not from the token, so NULL, null and Null all
        // give "Null".
        const char *word = alternative == C::kNULL  ? "Null"
                           : alternative == C::kYES ? "Yes"
                           : alternative == C::kNO  ? "No"
                           : alternative == C::kTRUE ? "True"
                                                     : "False";
        constant->AddKeyword(QString::fromLatin1(word), false, kNewLine);
        break;
    }
    case C::kStringLiteral: constant->AddNode(r.Node<TastTokenString>(), false, kNewLine); break;
    // Dates and GUID literals keep their text as written, delimiters included as far as the token
    // holds them.
    case C::kDate:
    case C::kGuidLiteral: constant->AddString(r.TokenText(), false, kNewLine); break;
    // The braced GUID form is several tokens in the source but goes into one constant as three
    // strings. The opening "{guid " has a fixed spelling and includes the blank, only the middle
    // part being taken from the source.
    default:
        r.Token(); // {
        r.Token(); // GUID
        constant->AddString(QStringLiteral("{guid "), false, kNewLine);
        constant->AddString(r.TokenText(), false, kNewLine);
        r.Token(); // }
        constant->AddString(QStringLiteral("}"), false, kNewLine);
        break;
    }
    return constant;
}

// name "(" ( "*" | [ ALL | DISTINCT ] parameters ) ")": an aggregate when the
// name is one of the context's aggregates (or with "*"); a quantifier is kept
// for any function (dropping it changes what the call returns).
TvxOwned<TastNode> BuildSQLFunction(P &p, const N &n)
{
    using F = G::SQLFunction;
    static_assert(AnsiBuilders::HasShape(
        F::Shape, "( kBuiltInFunctionName | kQualifiedName ) ( kStar | kParameters [ ( kALL | kDISTINCT ) ] )"));
    TvxRuleReader r(p, n);
    // The answer is not needed, since either rule yields a qualified name, but it has to be
    // consumed: the next Decision call must be the one between "*" and parameters.
    r.Decision(); // built-in or qualified name
    TvxOwned<TSQLQualifiedName> name = r.Node<TSQLQualifiedName>();
    r.Token(); // (
    TvxOwned<TSQLExpressionItem> result;
    if (r.Decision() == F::kStar) {
        r.Token(); // *
        // A star as argument makes the call an aggregate whatever its name is, so the context is
        // not asked and the name stays as it was built.
        TvxOwned<TSQLExpressionAggregate> aggregate = r.New<TSQLExpressionAggregate>();
        aggregate->Name.Set(std::move(name));
        result = std::move(aggregate);
    } else {
        int quantifier = 0; // none, ALL, DISTINCT
        // Inside the "[ ]" the decision comes first and then its token: f(a) leaves 0, f(ALL a)
        // gives 1, f(DISTINCT a) gives 2.
        if (r.Taken()) {
            quantifier = r.Decision() == F::kDISTINCT ? 2 : 1;
            r.Token();
        }
        TvxOwned<TSQLExpressionsList> params = r.Node<TSQLExpressionsList>();
        // This has to run before the name is moved into the call below; as an argument of that
        // call it could be evaluated after the move and see an empty pointer. An ALL with an empty
        // list is then dropped, while a DISTINCT stays even with nothing after it.
        const bool aggregate = AnsiBuilders::NormalizeIfAggregateName(p.SQLContext(), name.get());
        // An ALL before nothing has nothing to print after it.
        if (quantifier == 1 && params && params->Count() == 0)
            quantifier = 0;
        result = vxBuildQuantifiedCall(p.SQLContext(), std::move(name), std::move(params), aggregate, quantifier);
    }
    r.Token(); // )
    return result;
}

// The ODBC escapes. A "{" directly before a hexadecimal letter begins a GUID
// for the scanner ({d, {fn, {call), so the print puts a blank after the
// brace where the word begins with one; a text read back gives the same
// tree.
TvxOwned<TastNode> BuildOdbcDateTime(P &p, const N &n)
{
    using D = G::odbcDateTime;
    static_assert(AnsiBuilders::HasShape(D::Shape, "( kD | kT | kTS )"));
    TvxRuleReader r(p, n);
    TvxOwned<TastNodeWithList> list;
    // NewEscape returns the expression node and also sets list, which is filled below and given
    // back in CloseEscape. The reader goes to both, and neither brace is read in this builder: the
    // first token taken here is the word itself.
    TvxOwned<TSQLExpressionNodesList> node = AnsiBuilders::NewEscape(r, list);
    const int kind = r.Decision();
    // Of the three words only "d" begins with a hexadecimal letter, so only it needs the blank
    // after the brace; "t" and "ts" can follow the brace directly.
    if (kind == D::kD)
        list->AddSpace(kNewLine);
    list->AddBuiltin(kind == D::kD ? QStringLiteral("d") : kind == D::kT ? QStringLiteral("t") : QStringLiteral("ts"),
                     false, kNewLine);
    r.Token();
    list->AddSpace(kNewLine);
    list->AddString(r.TokenText(), false, kNewLine);
    return AnsiBuilders::CloseEscape(r, std::move(node), std::move(list));
}

// Builds { [ ?= ] CALL target }. The optional return marker decides the spacing: "?=" already
// separates the brace from the C of Call, which is a hexadecimal letter, so the blank is added
// only when the marker is absent.
TvxOwned<TastNode> BuildOdbcStoredProcCall(P &p, const N &n)
{
    static_assert(AnsiBuilders::HasShape(G::odbcStoredProcCall::Shape, "[ ] ( kSQLFunction | kIdentifier )"));
    TvxRuleReader r(p, n);
    TvxOwned<TastNodeWithList> list;
    TvxOwned<TSQLExpressionNodesList> node = AnsiBuilders::NewEscape(r, list);
    if (r.Taken()) {
        r.Token(); // ?=
        list->AddSymbol(QStringLiteral("?="), false, kNewLine);
    } else {
        list->AddSpace(kNewLine);
    }
    r.Token(); // CALL
    list->AddBuiltin(QStringLiteral("Call"), false, kNewLine);
    list->AddSpace(kNewLine);
    r.Decision(); // function or identifier
    // The target may be a function call or a plain identifier, which have no closer common type
    // here, so it is read as a general node.
    list->Add(r.Node<TastNode>());
    return AnsiBuilders::CloseEscape(r, std::move(node), std::move(list));
}

TvxOwned<TastNode> BuildOdbcFunCall(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TastNodeWithList> list;
    TvxOwned<TSQLExpressionNodesList> node = AnsiBuilders::NewEscape(r, list);
    // The F of Fn is a hexadecimal letter and nothing can stand between it and the brace in this
    // form, so the blank is added in each case.
    list->AddSpace(kNewLine);
    r.Token(); // FN
    list->AddBuiltin(QStringLiteral("Fn"), false, kNewLine);
    list->AddSpace(kNewLine);
    list->Add(r.Node<TastNode>());
    return AnsiBuilders::CloseEscape(r, std::move(node), std::move(list));
}

// CONVERT "(" value "," type ")": the value first.
TvxOwned<TastNode> BuildConvertFunction(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // CONVERT
    r.Token(); // (
    // The operands are read in the order they are written, so the expression is set before the
    // comma is skipped and the type after it.
    TvxOwned<TSQLExpressionConvertReverse> convert = r.New<TSQLExpressionConvertReverse>();
    convert->LExpression.Set(r.Node<TSQLExpressionItem>());
    r.Token(); // ,
    convert->CastToType.Set(r.Node<TSQLType>());
    r.Token(); // )
    return convert;
}

// A type word as the printer writes it.
QString TypeSpelling(const QString &AWord)
{
    // Whole words are compared without regard to case, so INT finds "Int" and not "Integer". A
    // word missing from the list is returned as it was written.
    static const char *const spellings[] = {"Int",     "Integer",  "SmallInt", "Real",    "Double",  "Precision",
                                            "Date",    "National", "Char",     "Character", "Varying", "VarChar",
                                            "NChar",   "Bit",      "Float",    "Decimal", "Dec",     "Numeric",
                                            "Time",    "TimeStamp", "With",    "Zone"};
    for (const char *s : spellings)
        if (AWord.compare(QLatin1String(s), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(s);
    return AWord;
}

// A user type (a qualified name) or a standard type written as its words,
// with a length or a precision and scale.
TvxOwned<TastNode> BuildSQLType(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    // A user type is handed up as its child rule built it, and BuildSQLTypeUser wraps the name.
    // Only the standard types are assembled from tokens below.
    if (r.Decision() == G::SQLType::kUser)
        return r.Node<TSQLType>();
    TvxOwned<TSQLTypeStandard> type = r.New<TSQLTypeStandard>();
    TvxOwned<TastNodeWithList> tokens = r.New<TastNodeWithList>();
    bool word = false;
    // Each item is used as a token without the IsToken test that BuildNameParts makes. The loop
    // therefore depends on the standard forms being written with tokens alone; a child rule added
    // to them in the grammar would need a branch of its own.
    for (const N::TItem &item : n.Items()) {
        const TvxToken *token = p.GetScanner()->GetToken(item.TokenIndex);
        const int kind = token->kind();
        if (kind == ackInteger) {
            tokens->AddNumber(token->val(), false, kNewLine);
        } else if (kind == ackLParen || kind == ackRParen || kind == ackComma) {
            tokens->AddSymbol(token->val(), false, kNewLine);
        } else {
            // The flag is set by the first word and not cleared again, so a blank goes before each
            // later word but not before brackets, commas or numbers. "national char varying(20)"
            // becomes National Char Varying(20), and "time(3) with time zone" becomes Time(3) With
            // Time Zone.
            if (word)
                tokens->AddSpace(kNewLine);
            tokens->AddKeyword(TypeSpelling(token->val()), false, kNewLine);
            word = true;
        }
    }
    type->Tokens.Set(std::move(tokens));
    return type;
}

// Wraps the qualified name in a type node. BuildSQLType relies on this, since it reads its kUser
// child as a TSQLType.
TvxOwned<TastNode> BuildSQLTypeUser(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLTypeUser> user = r.New<TSQLTypeUser>();
    user->TypeName.Set(r.Node<TSQLQualifiedName>());
    return user;
}

} // namespace

// Gives the table's spelling of a built-in name, found without regard to case: "lcase$" gives
// LCase$. The six keywords are found as well. A name outside the table gives a null string, so
// callers can tell a miss by isNull or isEmpty.
QString ACCESSBuilders::BuiltInSpelling(QStringView AName)
{
    const int index = BuiltInIndex().value(AName.toString().toLower(), -1);
    return index < 0 ? QString() : QString::fromLatin1(kBuiltInNames[index]);
}

// Binds each grammar rule, by its name as text, to the function that turns its parse node into a
// tree node. The order matters in one place: the copies made for the TOP count look up the
// builders of the original rules, so they come last.
void ACCESSBuilders::Register(TvxRuleBuilders &ABuilders)
{
    using AnsiBuilders::Alternatives;
    using AnsiBuilders::kHandsOn;
    // The third argument marks the alternatives in which a builder may return its child's node as
    // its own result. It has to agree with what the builder does, so changing such a branch means
    // looking at its registration too; left out, it is 0 and marks none.
    auto reg = [&ABuilders](const char *ARule, TvxRuleBuilderFunction ABuilder, uint64_t AHandsOn = 0) {
        ABuilders.Register(QString::fromLatin1(ARule), ABuilder, AHandsOn);
    };
    // Statements and clauses.
    reg("ACCESS", AnsiBuilders::BuildStartRule);
    reg("selectStatement", BuildSelectStatement);
    reg("subSelectStatement", BuildSubSelectStatement);
    // The statement builders fill themselves from this rule through Sub. When the rule is built on
    // its own, the members need a node to hold them, so a group is made here.
    reg("queryExpression", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TSQLSubQueryExpressions> group(TSQLSubQueryExpressions::Create(p.SQLContext()));
        FillQueryExpression(p, n, group.get());
        return group;
    });
    reg(
        "subQueryExpression",
        [](P &p, const N &n) -> TvxOwned<TastNode> {
            TvxRuleReader r(p, n);
            // A plain block is handed up as it is. A bracketed expression becomes a nested group,
            // so a UNION (b UNION ALL c) has two members, the second being a group of b and c, and
            // the written grouping is kept.
            if (r.Decision() == G::subQueryExpression::kQuerySpecification)
                return r.Node<TSQLSubQuerySelectExpression>();
            r.Token(); // (
            TvxOwned<TSQLSubQueryExpressions> group = r.New<TSQLSubQueryExpressions>();
            FillQueryExpression(p, r.Sub(), group.get());
            r.Token(); // )
            return group;
        },
        Alternatives({G::subQueryExpression::kQuerySpecification}));
    reg("querySpecification", BuildQuerySpecification);
    reg("intoClause", BuildIntoClause);
    reg("selectList", AnsiBuilders::BuildSelectList);
    reg("selectItem", BuildSelectItem);
    // Makes the alias without setting AsKeyword; BuildSelectItem, which has seen the AS token,
    // sets it itself and fills the alias from the same rule.
    reg("aliasExpression", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TSQLAliasExpressionAlias> alias(TSQLAliasExpressionAlias::Create(p.SQLContext()));
        AnsiBuilders::FillAliasExpression<G>(p, n, alias.get());
        return alias;
    });
    reg("fromClause", AnsiBuilders::BuildFromClause);
    reg("groupByList", AnsiBuilders::BuildGroupByList);
    reg("orderByClause", AnsiBuilders::BuildOrderByClause);
    reg("orderByItem", AnsiBuilders::BuildOrderByItem<G>);
    // Names.
    reg("qualifiedName", AnsiBuilders::BuildDottedName<TSQLQualifiedName>);
    // Object and column names go through BuildNameParts, which copes with "!" separators and with
    // words that arrive as bare tokens.
    reg("dbObject", BuildNameParts<TSQLDatabaseObject>);
    reg("dbColumn", BuildNameParts<TSQLObjectColumn>);
    reg("identifier", AnsiBuilders::BuildIdentifier<G>);
    reg("keywordAsIdentifier", AnsiBuilders::BuildNothing);
    reg("builtInFunctionName", BuildBuiltInFunctionName);
    reg("stringLiteral", AnsiBuilders::BuildStringLiteral);
    // FROM.
    reg("tableSource", AnsiBuilders::BuildTableSource);
    reg("subTableSource", BuildSubTableSource);
    reg("joinedTable", BuildJoinedTable);
    reg("aliasObject", AnsiBuilders::BuildAliasObject);
    // Conditions.
    reg("expression", AnsiBuilders::BuildLogicalChain<TSQLExpressionOr>, kHandsOn);
    reg("expressionLogical", AnsiBuilders::BuildSubExpression, kHandsOn);
    reg("expressionAnd", AnsiBuilders::BuildLogicalChain<TSQLExpressionAnd>, kHandsOn);
    reg("expressionNot", BuildExpressionNot, Alternatives({G::expressionNot::kExpressionCompare}));
    // The mark covers kLeftOperand although that alternative hands its operand up only when no
    // right part follows; with one, a new node is built around it.
    reg("expressionCompare", BuildExpressionCompare, Alternatives({G::expressionCompare::kLeftOperand}));
    reg("expressionCompareRightPart",
        [](P &p, const N &n) -> TvxOwned<TastNode> { return BuildRightPart(p, n, nullptr); });
    reg("comparisonOperator", AnsiBuilders::BuildComparisonOperator);
    reg("expressionsList", AnsiBuilders::BuildExpressionsList);
    reg("functionParametersList", AnsiBuilders::BuildFunctionParametersList<G>);
    // Expressions.
    reg("expressionAdd", AnsiBuilders::BuildBinaryChain, kHandsOn);
    reg("expressionFactor", AnsiBuilders::BuildBinaryChain, kHandsOn);
    reg("expressionUnary", BuildExpressionUnary, Alternatives({G::expressionUnary::kExpressionTerm}));
    {
        using T = G::expressionTerm;
        // These are the alternatives that reach the default branch of BuildExpressionTerm. The
        // four left out, brackets, columns, sub-queries and EXISTS, make a node of their own.
        reg("expressionTerm", BuildExpressionTerm,
            Alternatives({T::kConstant, T::kSQLFunction, T::kOdbcDateTime, T::kOdbcGuid, T::kOdbcStoredProcCall,
                          T::kOdbcFunCall, T::kExpressionParameter, T::kConvertFunction}));
    }
    reg("expressionParameter", AnsiBuilders::BuildExpressionParameter<G>);
    reg("constant", BuildConstant);
    reg("SQLFunction", BuildSQLFunction);
    reg("odbcDateTime", BuildOdbcDateTime);
    reg("odbcGuid", AnsiBuilders::BuildOdbcGuid);
    reg("odbcStoredProcCall", BuildOdbcStoredProcCall);
    reg("odbcFunCall", BuildOdbcFunCall);
    reg("convertFunction", BuildConvertFunction);
    reg("SQLType", BuildSQLType);
    reg("SQLTypeUser", BuildSQLTypeUser);
    // The count after TOP: the copies of the precedence rules read like the
    // rules they copy, so they share their builders.
    static_assert(AnsiBuilders::HasShape(G::topExpression::Shape, G::expression::Shape));
    static_assert(AnsiBuilders::HasShape(G::topAnd::Shape, G::expressionAnd::Shape));
    // The names of the alternatives differ between the two rules, so their shape strings cannot be
    // equal. The builder compares numbers, so it is enough, and necessary, that the corresponding
    // alternatives have equal values.
    static_assert(G::topNot::kNOT == G::expressionNot::kNOT &&
                  G::topNot::kTopCompare == G::expressionNot::kExpressionCompare);
    static_assert(AnsiBuilders::HasShape(G::topCompare::Shape, G::expressionCompare::Shape));
    static_assert(AnsiBuilders::HasShape(G::topCompareRightPart::Shape, G::expressionCompareRightPart::Shape));
    static_assert(AnsiBuilders::HasShape(G::topAdd::Shape, G::expressionAdd::Shape));
    static_assert(AnsiBuilders::HasShape(G::topFactor::Shape, G::expressionFactor::Shape));
    // The inner choice of the sign is not compared, as BuildExpressionUnary takes the sign from
    // the token and ignores that answer.
    static_assert(G::topUnary::kPrefix == G::expressionUnary::kPrefix &&
                  G::topUnary::kTopTerm == G::expressionUnary::kExpressionTerm);
    static_assert(AnsiBuilders::HasShape(G::topTerm::Shape, G::expressionTerm::Shape));
    const std::pair<const char *, const char *> copies[] = {
        {"topExpression", "expression"},  {"topAnd", "expressionAnd"},
        {"topNot", "expressionNot"},      {"topCompare", "expressionCompare"},
        {"topCompareRightPart", "expressionCompareRightPart"},
        {"topAdd", "expressionAdd"},      {"topFactor", "expressionFactor"},
        {"topUnary", "expressionUnary"},  {"topTerm", "expressionTerm"}};
    // Each copy takes over both the builder and the mask of its original. The mask holds for the
    // copy because the assertions above tie the alternatives of the two rules together. Find is
    // dereferenced unchecked, so each original in the table has to be registered before this loop
    // runs.
    for (const auto &[copy, original] : copies) {
        const QString name = QString::fromLatin1(original);
        ABuilders.Register(QString::fromLatin1(copy), *ABuilders.Find(name), ABuilders.HandsOn(name));
    }
}
