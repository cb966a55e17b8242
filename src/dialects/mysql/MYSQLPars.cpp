/*
 * Turns a parsed MySQL statement into the shared syntax tree. MakeRuleBuilders ties grammar rules
 * to builder functions, which walk one rule's parse with a TvxRuleReader: Taken answers an
 * optional part, Decision a choice, Token, Node and Sub take what was written. These reads must
 * follow the rule's own order, because one left out shifts those after it. The Fill functions
 * write a sub-rule into a node the caller owns, and MySQL's additions, such as LIMIT or the lock
 * mode, go to extenders that may be absent. MakePredicates holds the checks that depend on
 * context. Grammar, predicates and builders are made once and shared by the parsers.
 */
#include "dialects/mysql/MYSQLPars.h"

#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTTokens.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxRuleReader.h"
#include "core/vxSQLContext.h"
#include "dialects/common/vxAnsiBuilders.h"
#include "dialects/common/vxAnsiParser.h"
#include "dialects/common/vxLimitClauses.h"
#include "dialects/common/vxQuantifiedCalls.h"
#include "dialects/mysql/vxMYSQLNodes.h"
#include "platform/Exception.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace {

namespace G = MYSQLGrammar;
using AnsiBuilders::kNewLine;
using P = TvxGrammarParser;
using N = TvxConcreteNode;

// Looks the word up in the scanner's keyword table. The word has to be one the scanner knows: the
// callers compare token kinds with the result, so a negative kind is stopped here rather than
// stored in a filter.
int Kw(const char16_t *AWord)
{
    const int kind = MYSQLScanner::KeywordKind(AWord);
    VX_ASSERT(kind >= 0);
    return kind;
}

// Whether the token at AName introduces the string at AString: a plain name
// of a character set (starting with "_") before it, or N, X or B right
// before it.
bool IsIntroducerBefore(TvxBaseParser &AParser, int AName, int AString)
{
    // A negative index is no token, so nothing can be introduced and GetToken is not called for
    // it.
    if (AName < 0 || AString < 0)
        return false;
    const TvxToken *name = AParser.GetScanner()->GetToken(AName);
    const TvxToken *string = AParser.GetScanner()->GetToken(AString);
    // N is also a keyword (a date part); quoted names introduce nothing.
    if (string->kind() != mykString || name->kind() == mykBackquotedIdentifier ||
        name->kind() == mykDoubleQuotedIdentifier || name->kind() == mykString)
        return false;
    // The name is not checked against a list of character sets: an underscore and at least one
    // more character is enough, and blanks may stand before the string. So _utf8'a' and _latin1
    // 'a' both pass, while a lone _ does not.
    const QString text = name->val();
    if (text.startsWith(QLatin1Char('_')) && text.size() > 1)
        return true;
    // For the one-letter prefixes the token numbers must be consecutive. N'a' with N at 2 and the
    // string at 3 is one literal; in N 'a' the blank takes number 3 and the string 4, so N stays
    // an ordinary name.
    return AString == AName + 1 && text.size() == 1 &&
           QStringLiteral("nNxXbB").contains(text.at(0));
}

// Whether the token at AWord is a plain DATE, TIME or TIMESTAMP (not a part
// of a qualified name) right before the string at AString: the server reads
// the two as one typed literal (DATE '2020-01-01'), never as a column and its
// alias, whatever the string holds (a malformed value it refuses).
bool IsTypedLiteralBefore(TvxBaseParser &AParser, int AWord, int AString)
{
    if (AWord < 0 || AString < 0)
        return false;
    // The keyword kinds are looked up on the first call only, since this runs for the ways of a
    // parse again and again.
    static const int kinds[] = {Kw(u"date"), Kw(u"time"), Kw(u"timestamp")};
    const TvxToken *word = AParser.GetScanner()->GetToken(AWord);
    if (AParser.GetScanner()->GetToken(AString)->kind() != mykString ||
        std::find(std::begin(kinds), std::end(kinds), word->kind()) == std::end(kinds))
        return false;
    // Steps back over blanks and comments: while NextSignificant(before) still leads to AWord,
    // nothing significant lies between them. In "select date 'x'" the loop passes the blank and
    // stops at select.
    int before = AWord - 1;
    while (before >= 0 && AParser.NextSignificant(before) == AWord)
        --before;
    // A dot before the word makes it the last part of a name: in t.date 'x' the word is a column
    // and the string may be its alias. With no token before, or a different one, the pair is a
    // typed literal.
    return before < 0 || AParser.GetScanner()->GetToken(before)->kind() != mykDot;
}

// Collects the context checks under the names by which the grammar loaded in GrammarTables can
// refer to them. The ones written out here work on a list of ways: they drop those that do not fit
// and return whether one is left. The names are plain strings, so a renamed predicate needs the
// same change in the grammar.
TvxPredicateTable MakePredicates()
{
    TvxPredicateTable p;
    // Common table expressions came with MySQL 8.0, which is 80000 in the numeric form used here.
    // With a lower ServerVersion the WITH clause is not open to the parser.
    p.Register(QStringLiteral("withAllowed"),
               TvxPredicateTable::When([](const TvxBaseParser &AParser) { return AParser.ServerVersion >= 80000; }));
    p.Register(QStringLiteral("intoAllowed"), TvxPredicateTable::When([](const TvxBaseParser &AParser) {
                   // INTO is refused only when a provider is there to deny it; a parser without a
                   // context, or a context without a provider, accepts it.
                   TvxBaseSQLContext *context = AParser.SQLContext();
                   return !(context && context->SyntaxProvider() && context->SyntaxProvider()->DenyIntoClause());
               }));
    // These five words can follow NOT inside a predicate, as in a NOT LIKE b or a NOT IN (1, 2). A
    // way whose second token is one of them is ruled out.
    p.Register(QStringLiteral("notBeforePredicate"),
               TvxPredicateTable::ExcludeSecondKinds(
                   {Kw(u"like"), Kw(u"rlike"), Kw(u"regexp"), Kw(u"between"), Kw(u"in")}));
    // The tokens that can open a predicate, used to recognise one whose left operand is not
    // written. A predicate added to the grammar with a new first word needs its kind here too.
    const std::vector<int> predicateStarts = {mykEqual,     mykNotEqual,  mykBangEqual,     mykLessEqual,
                                              mykNotGreater, mykLess,     mykGreaterEqual,  mykNotLess,
                                              mykGreater,   mykNullSafeEqual, Kw(u"is"),    Kw(u"not"),
                                              Kw(u"like"),  Kw(u"rlike"), Kw(u"regexp"),    Kw(u"between"),
                                              Kw(u"in")};
    // Lets a condition such as "> 5" stand without its left operand. The list of kinds is captured
    // by value because the table outlives this function.
    p.Register(QStringLiteral("looseLeftOperand"),
               [predicateStarts](TvxBaseParser &AParser, TvxWayPointsList &AWays) {
                   // Under strict conditions a missing left operand is an error, so the list is
                   // emptied whatever the next token is.
                   if (AParser.StrictLogicalExpressions()) {
                       AWays.Clear();
                       return false;
                   }
                   return AParser.FilterWaysByKinds(AWays, predicateStarts);
               });
    // Opens the boolean comparison alternative (= TRUE, = FALSE) in non-strict mode only.
    p.Register(QStringLiteral("booleanComparison"),
               TvxPredicateTable::When([](const TvxBaseParser &AParser) { return !AParser.StrictLogicalExpressions(); }));
    // A character-set introducer before a string: a name of a character set
    // (_utf8'a', _latin1 'a') or N, X or B touching the string (N'a', X'41').
    p.Register(QStringLiteral("introducer"), [](TvxBaseParser &AParser, TvxWayPointsList &AWays) {
        AWays.KeepIf([&AParser](PvxWayPoint w) {
            // TokenNum is the last token the way has read, so the search for the name starts one
            // after it. In "select _utf8'a'" with select at 0 and a blank at 1, the name is found
            // at 2 and the string at 3.
            const int name = AParser.NextSignificant(w->TokenNum + 1);
            return IsIntroducerBefore(AParser, name, AParser.NextSignificant(name + 1));
        });
        return !AWays.IsEmpty();
    });
    // A select item's alias without AS is no string that an introducer
    // before it takes (_utf8'a' is one literal, not a column and its alias).
    p.Register(QStringLiteral("notIntroduced"), [](TvxBaseParser &AParser, TvxWayPointsList &AWays) {
        // Unlike in the predicate above, the token just read is itself the possible introducer and
        // the next significant one is the possible alias.
        AWays.KeepIf([&AParser](PvxWayPoint w) {
            const int alias = AParser.NextSignificant(w->TokenNum + 1);
            // Both checks have to fail for the alias to stand. The string in N 'a' remains an
            // alias, while those in N'a' and DATE '2020-01-01' are refused, which leaves the
            // literal reading.
            return !IsIntroducerBefore(AParser, w->TokenNum, alias) &&
                   !IsTypedLiteralBefore(AParser, w->TokenNum, alias);
        });
        return !AWays.IsEmpty();
    });
    return p;
}

// --- statements ----------------------------------------------------------------

// `subQueryExpression` { ( UNION | EXCEPT | INTERSECT ) [ ( ALL | DISTINCT ) ] `subQueryExpression` }
void FillQueryExpression(P &p, const N &n, TSQLSubQueryExpressions *ATarget)
{
    // The target belongs to the caller, so the same code serves a whole statement, a bracketed
    // group and the rule's own node.
    TvxRuleReader r(p, n);
    TvxOwned<TSQLSubQueryExpression> first = r.Node<TSQLSubQueryExpression>();
    // The first part has no operator in front of it and so no ALL.
    first->SetAll(false);
    ATarget->Add(std::move(first));
    while (r.Taken()) {
        r.Decision(); // UNION, EXCEPT or INTERSECT: the word as written names it
        // TokenText takes the operator's token along with its text, which is why no Token call
        // follows.
        const QString op = r.TokenText();
        bool all = false;
        if (r.Taken()) {
            // DISTINCT is what the operator does without ALL: it is left out.
            all = r.Decision() == G::queryExpression::kALL;
            // The quantifier's token has to be passed even when it is DISTINCT and nothing is
            // stored for it.
            r.Token(); // ALL or DISTINCT
        }
        TvxOwned<TSQLSubQueryExpression> part = r.Node<TSQLSubQueryExpression>();
        // An operator is kept on the part to its right. "a UNION ALL b UNION c" gives a without an
        // operator, b with UNION and All set, and c with UNION and All cleared.
        part->SetUnionOperator(op);
        part->SetAll(all);
        ATarget->Add(std::move(part));
    }
}

// { ";" } [ `withClause` ] `queryExpression` [ `orderByClause` ] { ";" },
// or [ `withClause` ] `queryExpression` (a sub-query).
TvxOwned<TastNode> BuildStatement(P &p, const N &n, bool AStatement)
{
    TvxRuleReader r(p, n);
    // The full statement class is held through the sub-select type, so the rest of the function
    // fills both kinds alike.
    TvxOwned<TSQLSubSelectStatement> st = AStatement ? TvxOwned<TSQLSubSelectStatement>(r.New<TSQLSelectStatement>())
                                                     : r.New<TSQLSubSelectStatement>();
    // Leading semicolons exist only in the statement rule. Asking Taken for them in a sub-query
    // would use up the answer meant for the WITH clause.
    if (AStatement)
        while (r.Taken())
            r.Token();
    if (r.Taken())
        st->WithClause.Set(r.Node<TSQLWithClause>());
    // Filled through Sub rather than Node, so the parts land directly in the statement without a
    // group node in between.
    FillQueryExpression(p, r.Sub(), st.get());
    if (AStatement) {
        // This ORDER BY follows the whole query expression; one that belongs to a single SELECT is
        // read by BuildQuerySpecification.
        if (r.Taken())
            st->OrderBy.Set(r.Node<TSQLOrderByClause>());
        while (r.Taken())
            r.Token();
    }
    return st;
}

// WITH [ RECURSIVE ] `withClauseItem` { "," `withClauseItem` }
TvxOwned<TastNode> BuildWithClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLWithClause> clause = r.New<TSQLWithClause>();
    r.Token(); // WITH
    if (r.Taken()) {
        r.Token(); // RECURSIVE
        // The word is kept as a child node instead of a flag, so a clause without RECURSIVE simply
        // has no such child.
        clause->Recursive.Set(r.New<TastTokenKeyword>(QStringLiteral("Recursive")));
    }
    clause->Add(r.Node<TSQLWithClauseItem>());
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
    // The column list is optional: "t (a, b) AS (...)" fills ColumnNamesList, while "t AS (...)"
    // leaves it unset. The brackets are tokens of this rule, not of the list's.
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

// Reads the column names of a WITH item. The aliases are filled through Sub because the builder
// registered for aliasExpression makes a TSQLAliasExpressionAlias, the kind with an AS flag, where
// this list wants the plain TSQLAliasExpression.
TvxOwned<TastNode> BuildAliasExpressionList(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TastAliasExpressionsList> list = r.New<TastAliasExpressionsList>();
    auto addOne = [&] {
        TvxOwned<TSQLAliasExpression> alias = r.New<TSQLAliasExpression>();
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

// `expression` [ ( ASC | DESC ) ]
TvxOwned<TastNode> BuildOrderByItem(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLOrderByItem> item = r.New<TSQLOrderByItem>();
    item->Expression.Set(r.Node<TSQLExpressionItem>());
    if (r.Taken()) {
        // Only DESC changes Sort. A written ASC leaves it at its initial value, so "a ASC" and "a"
        // give the same item.
        if (r.Decision() == G::orderByItem::kDESC)
            item->Sort = obDesc;
        r.Token();
    }
    return item;
}

// One operand of UNION, EXCEPT or INTERSECT. A SELECT is passed on as it is; brackets become a
// nested group, so in "(a UNION b) EXCEPT c" the union stays one part of the outer list.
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

// INTO ( OUTFILE 'f' [ FIELDS ... ] [ LINES ... ] | DUMPFILE 'f' )
TvxOwned<TMYSQLSelectIntoFile> BuildIntoTarget(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // INTO
    // DUMPFILE takes a file name and nothing else, so its branch returns before the FIELDS and
    // LINES options are asked for.
    if (r.Decision() == G::intoClause::kDUMPFILE) {
        r.Token(); // DUMPFILE
        TvxOwned<TMYSQLSelectIntoDumpFile> dump = r.New<TMYSQLSelectIntoDumpFile>();
        dump->FileName.Set(r.Node<TastTokenString>());
        return dump;
    }
    r.Token(); // OUTFILE
    TvxOwned<TMYSQLSelectIntoOutfile> out = r.New<TMYSQLSelectIntoOutfile>();
    out->FileName.Set(r.Node<TastTokenString>());
    // Reads one option of the form word BY 'string' into the given field. The caller has already
    // used the Taken that says the option is there.
    auto by = [&](TastChild<TastTokenString> &AField) {
        r.Token(); // the option's word
        r.Token(); // BY
        AField.Set(r.Node<TastTokenString>());
    };
    if (r.Taken()) {
        r.Token(); // FIELDS
        // The options are asked for in the grammar's fixed order: TERMINATED, ENCLOSED, ESCAPED.
        // An option not written still has its Taken answer, which must be read.
        if (r.Taken())
            by(out->FieldsTerminatedBy);
        if (r.Taken()) {
            // The outer Taken says that ENCLOSED BY is present, this one that OPTIONALLY stands
            // before it. For OPTIONALLY ENCLOSED BY '"' both are true and the flag is set; for
            // ENCLOSED BY '"' only the first is.
            if (r.Taken()) {
                r.Token(); // OPTIONALLY
                out->FieldsEnclosedByOptionally = true;
            }
            by(out->FieldsEnclosedBy);
        }
        if (r.Taken())
            by(out->FieldsEscapedBy);
    }
    // LINES has its own pair of options, STARTING BY and then TERMINATED BY, read in the same way.
    if (r.Taken()) {
        r.Token(); // LINES
        if (r.Taken())
            by(out->LinesStartingBy);
        if (r.Taken())
            by(out->LinesTerminatedBy);
    }
    return out;
}

// SELECT [ mode ] { option } `selectList` [ `intoClause` ]
void FillSelectClause(P &p, const N &n, TSQLSubQuerySelectExpression *q)
{
    // Writes into a query node that already exists, so BuildQuerySpecification can go on filling
    // the same node with the clauses that follow.
    TvxRuleReader r(p, n);
    r.Token(); // SELECT
    // ALL, DISTINCT and DISTINCTROW have separate node types, which keeps the word that was
    // written. Without a mode the decision falls to the default, no token is read and SelectMode
    // stays unset.
    switch (r.Decision()) {
    case G::selectClause::kALL:
        r.Token();
        q->SelectMode.Set(r.New<TSQLSubQuerySelectModeAll>());
        break;
    case G::selectClause::kDISTINCT:
        r.Token();
        q->SelectMode.Set(r.New<TSQLSubQuerySelectModeDistinct>());
        break;
    case G::selectClause::kDISTINCTROW:
        r.Token();
        q->SelectMode.Set(r.New<TSQLSubQuerySelectModeDistinctRow>());
        break;
    default: break;
    }
    TMYSQLSubQuerySelectExpressionExtender *extender = MySQLSelectExtender(q);
    while (r.Taken()) {
        // The options are numbered in the grammar from HIGH_PRIORITY on, so the subtraction gives
        // the position of the enum value, 0 for HIGH_PRIORITY. The grammar's options and
        // TMYSQLSubQuerySelectOption must therefore keep the same order.
        const int option = r.Decision() - G::selectClause::kHIGH_PRIORITY;
        // Read outside the extender check, so that the reader stays in step when the query has no
        // extender.
        r.Token();
        if (extender)
            extender->SetOption(TMYSQLSubQuerySelectOption(qBound(0, option, 7)), true);
    }
    q->SelectItems.Set(r.Node<TSQLSelectItems>());
    // The INTO sub-rule is read in both cases; only storing the target depends on the extender.
    if (r.Taken()) {
        TvxOwned<TMYSQLSelectIntoFile> into = BuildIntoTarget(p, r.Sub());
        if (extender)
            extender->IntoFile.Set(std::move(into));
    }
}

// FOR UPDATE | LOCK IN SHARE MODE
TMYSQLSubQueryLockMode ReadLockClause(P &p, const N &n)
{
    // Returns a plain value rather than a node, because the lock mode is kept as an enum on the
    // extender.
    TvxRuleReader r(p, n);
    if (r.Decision() == G::lockClause::kFOR) {
        r.Token();
        r.Token();
        return mylmForUpdate;
    }
    // LOCK, IN, SHARE and MODE are four tokens, against the two of FOR UPDATE.
    for (int i = 0; i < 4; ++i)
        r.Token();
    return mylmLockInShare;
}

// Builds one SELECT with its clauses, in the order in which the grammar allows them. An optional
// clause costs one Taken whether it is written or not, so a clause added to the grammar must be
// read at the same place here.
TvxOwned<TastNode> BuildQuerySpecification(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLSubQuerySelectExpression> q = r.New<TSQLSubQuerySelectExpression>();
    FillSelectClause(p, r.Sub(), q.get());
    // LIMIT, PROCEDURE and the lock mode have no place in the shared query node and go to this
    // MySQL extender.
    TMYSQLSubQuerySelectExpressionExtender *extender = MySQLSelectExtender(q.get());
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
    if (r.Taken()) {
        r.Token(); // WINDOW
        q->Window.Set(r.Node<TSQLWindowClause>());
    }
    // This ORDER BY is part of the single SELECT, as opposed to the one BuildStatement puts on the
    // whole statement.
    if (r.Taken())
        q->OrderBy.Set(r.Node<TSQLOrderByClause>());
    if (r.Taken()) {
        // The node is taken from the reader before the extender is tested, since PROCEDURE and the
        // lock clause are still to be read after it. Without an extender the limit is released at
        // the end of the block.
        TvxOwned<TSQLLimit> limit = r.Node<TSQLLimit>();
        if (extender)
            extender->Limit.Set(std::move(limit));
    }
    if (r.Taken()) {
        // Read first and stored second for the same reason as the limit: the lock clause follows.
        TvxOwned<TSQLExpressionItem> proc = r.Node<TSQLExpressionItem>();
        if (extender)
            extender->Proc.Set(std::move(proc));
    }
    // Without a lock clause the extender keeps the lock mode it was created with.
    if (r.Taken()) {
        const TMYSQLSubQueryLockMode lock = ReadLockClause(p, r.Sub());
        if (extender)
            extender->Lock = lock;
    }
    return q;
}

// GROUP BY `expression` { "," `expression` } [ WITH ROLLUP ]
TvxOwned<TastNode> BuildGroupByList(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLGroupByList> list = r.New<TSQLGroupByList>();
    r.Token(); // GROUP
    r.Token(); // BY
    list->Add(r.Node<TSQLExpressionItem>());
    while (r.Taken()) {
        r.Token(); // ,
        list->Add(r.Node<TSQLExpressionItem>());
    }
    if (r.Taken()) {
        r.Token(); // WITH
        r.Token(); // ROLLUP
        // WITH ROLLUP belongs to the list as a whole, so it is a flag on the list's extender and
        // not another item.
        if (TMYSQLGroupByListExtender *extender = MySQLGroupByExtender(list.get()))
            extender->WithRollup = true;
    }
    return list;
}

// ( "*" | `dbObject` ".*" | `expression` [ [ AS ] `aliasExpression` ] )
TvxOwned<TastNode> BuildSelectItem(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    // The three forms have different node classes, so code that looks for stars can tell "*" and
    // "t.*" from an ordinary expression by type.
    switch (r.Decision()) {
    case G::selectItem::kStar:
        r.Token(); // *
        return r.New<TSQLSelectItemAllColumns>();
    case G::selectItem::kDbObject: {
        TvxOwned<TSQLSelectItemAllTableColumns> item = r.New<TSQLSelectItemAllTableColumns>();
        item->DatabaseObject.Set(r.Node<TSQLDatabaseObject>());
        // One read covers the dot and the star together.
        r.Token(); // .*
        return item;
    }
    default: {
        TvxOwned<TSQLSelectItemExpression> item = r.New<TSQLSelectItemExpression>();
        item->Expression.Set(r.Node<TSQLExpressionItem>());
        // Two answers are read here: whether there is an alias, then whether AS precedes it. "a AS
        // b" gives true and true, "a b" true and false, and a bare "a" only a single false.
        if (r.Taken()) {
            const bool as = r.Taken();
            if (as)
                r.Token();
            TvxOwned<TSQLAliasExpressionAlias> alias = r.New<TSQLAliasExpressionAlias>();
            // Remembers whether AS was written, since both spellings mean the same and the tree
            // has to tell them apart.
            alias->AsKeyword = as;
            AnsiBuilders::FillAliasExpression<G::Choices>(p, r.Sub(), alias.get());
            item->Alias.Set(std::move(alias));
        }
        return item;
    }
    }
}

// --- FROM -------------------------------------------------------------------------

TvxOwned<TastNode> BuildSubTableSource(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    // The alternatives are a derived table, a bracketed source, a table function and, by default,
    // a plain object. The alias choice closes three of them; a bracketed source has none.
    switch (r.Decision()) {
    case G::subTableSource::kDerived: {
        const bool lateral = r.Taken();
        if (lateral)
            r.Token(); // LATERAL
        r.Token();     // (
        TvxOwned<TSQLFromQuery> query = r.New<TSQLFromQuery>();
        TvxOwned<TSQLSubSelectStatement> sub = r.Node<TSQLSubSelectStatement>();
        // LATERAL is written before the bracket but kept on the sub-select, so the flag is held in
        // a local until that node exists.
        sub->Lateral = lateral;
        query->SubQuery.Set(std::move(sub));
        r.Token(); // )
        if (r.Taken())
            query->Alias.Set(r.Node<TSQLAliasObjectAlias>());
        return query;
    }
    case G::subTableSource::kBrackets: {
        r.Token(); // (
        TvxOwned<TSQLFromGroup> group = r.New<TSQLFromGroup>();
        // The sources inside the brackets go straight into the group, which keeps the brackets'
        // nesting in the tree.
        AnsiBuilders::FillTableSource(p, r.Sub(), group.get());
        r.Token(); // )
        return group;
    }
    case G::subTableSource::kFunction: {
        TvxOwned<TSQLFromFunction> function = r.New<TSQLFromFunction>();
        function->Name.Set(r.Node<TSQLDatabaseObject>());
        r.Token(); // (
        // The parameter list is read without a Taken, so the rule delivers one for empty brackets
        // too.
        function->Params.Set(r.Node<TSQLExpressionsList>());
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

// [ ( INNER | ( LEFT | RIGHT | FULL ) [ OUTER ] ) ] JOIN: the join kind.
TvxOwned<TSQLJoinKind> ReadJoinKind(TvxRuleReader &r)
{
    // The reader is passed by reference because this covers only the middle of the joinedTable
    // rule; BuildJoinedTable goes on with the same reader after JOIN.
    if (!r.Taken()) {
        r.Token(); // JOIN
        TvxOwned<TSQLJoinKindInner> inner = r.New<TSQLJoinKindInner>();
        // Inner records whether the word was written: plain JOIN and INNER JOIN give the same kind
        // of node with false and true.
        inner->Inner = false;
        return inner;
    }
    TvxOwned<TSQLJoinKind> kind;
    if (r.Decision() == G::joinedTable::kINNER) {
        r.Token(); // INNER
        TvxOwned<TSQLJoinKindInner> inner = r.New<TSQLJoinKindInner>();
        inner->Inner = true;
        kind = std::move(inner);
    } else {
        TvxOwned<TSQLJoinKindOuter> outer;
        // INNER has been ruled out above, so the same decision now tells LEFT, RIGHT and FULL
        // apart.
        switch (r.Decision()) {
        case G::joinedTable::kLEFT: outer = r.New<TSQLJoinKindLeft>(); break;
        case G::joinedTable::kRIGHT: outer = r.New<TSQLJoinKindRight>(); break;
        default: outer = r.New<TSQLJoinKindFull>(); break;
        }
        r.Token();
        if (r.Taken()) {
            r.Token(); // OUTER
            // OUTER does not change the meaning and is kept only as a mark that it was written.
            outer->Outer = true;
        }
        kind = std::move(outer);
    }
    r.Token(); // JOIN
    return kind;
}

// Builds the right-hand side of one join. The join kind and the ON condition are stored on that
// source, not on a node above both sides, so a FROM list stays a flat sequence.
TvxOwned<TastNode> BuildJoinedTable(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    switch (r.Decision()) {
    // After a comma the source is returned without a JoinKind, which sets it apart from a written
    // join.
    case G::joinedTable::kComma:
        r.Token(); // ,
        return r.Node<TSQLFromSource>();
    case G::joinedTable::kCross: {
        if (r.Taken()) {
            // CROSS, INNER and a bare JOIN all come out as a cross join here, because this
            // alternative has no ON. The choice is read only to get past it.
            r.Decision();
            r.Token(); // CROSS or INNER
        }
        r.Token(); // JOIN
        TvxOwned<TSQLFromSource> source = r.Node<TSQLFromSource>();
        source->JoinKind.Set(r.New<TSQLJoinKindCross>());
        return source;
    }
    case G::joinedTable::kQualified: {
        TvxOwned<TSQLJoinKind> kind = ReadJoinKind(r);
        TvxOwned<TSQLFromSource> source = r.Node<TSQLFromSource>();
        // Further joins may stand before this join's own ON. In "a LEFT JOIN b JOIN c ON b.id =
        // c.id ON a.id = b.id" the group holds b and c, c with its inner join and condition.
        if (r.Taken()) {
            TvxOwned<TSQLFromGroup> group = r.New<TSQLFromGroup>();
            group->Add(std::move(source));
            group->Add(r.Node<TSQLFromSource>());
            while (r.Taken())
                group->Add(r.Node<TSQLFromSource>());
            source = std::move(group);
        }
        // Set after the grouping, so that the kind and the ON below belong to the whole group. In
        // the example above LEFT and a.id = b.id then apply to b and c together.
        source->JoinKind.Set(std::move(kind));
        r.Token(); // ON
        source->JoinOn.Set(r.Node<TSQLExpressionItem>());
        return source;
    }
    default: {
        r.Token(); // NATURAL
        TvxOwned<TSQLJoinKind> kind = ReadJoinKind(r);
        // NATURAL combines with the inner and outer kinds alike, so it is a flag on whatever kind
        // was read. No ON is read in this branch.
        kind->Natural = true;
        TvxOwned<TSQLFromSource> source = r.Node<TSQLFromSource>();
        source->JoinKind.Set(std::move(kind));
        return source;
    }
    }
}

// --- windows -------------------------------------------------------------------

void FillWindowFrame(P &p, const N &n, TastNodeWithList *AList)
{
    // Appends one frame bound to the caller's list, since window definitions are kept as a run of
    // words and nodes rather than as a class of their own.
    TvxRuleReader r(p, n);
    // Writes two keywords with a space between them; the matching tokens are read by the caller.
    auto words = [&](const char *AFirst, const char *ASecond) {
        AList->AddKeyword(QString::fromLatin1(AFirst), false, kNewLine);
        AList->AddSpace(kNewLine);
        AList->AddKeyword(QString::fromLatin1(ASecond), false, kNewLine);
    };
    switch (r.Decision()) {
    case G::windowFrame::kUNBOUNDED:
        r.Token();
        r.Token();
        words("Unbounded", "Preceding");
        break;
    case G::windowFrame::kPreceding:
    case G::windowFrame::kFollowing: {
        // LastDecision repeats the answer the switch has just used. Another Decision call would
        // take the next choice instead.
        const bool preceding = r.LastDecision() == G::windowFrame::kPreceding;
        AList->AddNode(r.Node<TastNode>(), false, kNewLine);
        r.Token();
        AList->AddSpace(kNewLine);
        AList->AddKeyword(preceding ? QStringLiteral("Preceding") : QStringLiteral("Following"), false, kNewLine);
        break;
    }
    case G::windowFrame::kCURRENT:
        r.Token();
        r.Token();
        words("Current", "Row");
        break;
    // What remains is UNBOUNDED FOLLOWING; the first case was UNBOUNDED PRECEDING.
    default:
        r.Token();
        r.Token();
        words("Unbounded", "Following");
        break;
    }
}

// Appends the inside of a window's brackets: a base window name, PARTITION BY, ORDER BY and the
// frame, each optional and in this order. Empty brackets add nothing to the list.
void FillWindowDefinition(P &p, const N &n, TastNodeWithList *AList)
{
    TvxRuleReader r(p, n);
    bool first = true;
    // Puts one space between parts and none before the first. "w ORDER BY a" gives w, a space and
    // the ordering; without w the text begins with Order.
    auto part = [&] {
        if (!first)
            AList->AddSpace(kNewLine);
        first = false;
    };
    if (r.Taken()) {
        part();
        AList->AddNode(r.Node<TastNode>(), false, kNewLine);
    }
    if (r.Taken()) {
        part();
        r.Token(); // PARTITION
        r.Token(); // BY
        AList->AddKeyword(QStringLiteral("Partition"), false, kNewLine);
        AList->AddSpace(kNewLine);
        AList->AddKeyword(QStringLiteral("By"), false, kNewLine);
        AList->AddSpace(kNewLine);
        AList->AddNode(r.Node<TastNode>(), false, kNewLine);
        while (r.Taken()) {
            r.Token(); // ,
            AList->AddSymbol(QStringLiteral(","), false, kNewLine);
            AList->AddSpace(kNewLine);
            AList->AddNode(r.Node<TastNode>(), false, kNewLine);
        }
    }
    // ORDER and BY are tokens of the child rule, so they are not read here, only written into the
    // list. BuildGroupConcat does the same.
    if (r.Taken()) {
        part();
        AList->AddKeyword(QStringLiteral("Order"), false, kNewLine);
        AList->AddSpace(kNewLine);
        AList->AddKeyword(QStringLiteral("By"), false, kNewLine);
        AList->AddSpace(kNewLine);
        AList->AddNode(r.Node<TastNode>(), false, kNewLine);
    }
    if (r.Taken()) {
        part();
        // The unit is asked for separately from the bounds that follow it, and the space after it
        // is added only when it is written.
        if (r.Taken()) {
            const bool range = r.Decision() == G::windowDefinition::kRANGE;
            r.Token();
            AList->AddKeyword(range ? QStringLiteral("Range") : QStringLiteral("Rows"), false, kNewLine);
            AList->AddSpace(kNewLine);
        }
        if (r.Decision() == G::windowDefinition::kWindowFrame) {
            FillWindowFrame(p, r.Sub(), AList);
        } else {
            // BETWEEN takes two bounds, both read by FillWindowFrame. ROWS BETWEEN 1 PRECEDING AND
            // CURRENT ROW passes 1 PRECEDING in the first call and CURRENT ROW in the second.
            r.Token(); // BETWEEN
            AList->AddKeyword(QStringLiteral("Between"), false, kNewLine);
            AList->AddSpace(kNewLine);
            FillWindowFrame(p, r.Sub(), AList);
            r.Token(); // AND
            AList->AddSpace(kNewLine);
            AList->AddKeyword(QStringLiteral("And"), false, kNewLine);
            AList->AddSpace(kNewLine);
            FillWindowFrame(p, r.Sub(), AList);
        }
    }
}

// Gives the window definition a list of its own. BuildWindowItem asks for the result as a
// TastNodeWithList, so the node type must not change without it.
TvxOwned<TastNode> BuildWindowDefinition(P &p, const N &n)
{
    TvxOwned<TastNodeWithList> list(TastNodeWithList::New(p.SQLContext()));
    FillWindowDefinition(p, n, list.get());
    return list;
}

// One named window, "w AS ( ... )". The brackets are read but not stored: the definition holds
// only what stands between them.
TvxOwned<TastNode> BuildWindowItem(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLWindowItem> item = r.New<TSQLWindowItem>();
    item->Name.Set(r.Node<TastTokenIdentifier>());
    r.Token(); // AS
    r.Token(); // (
    item->Definition.Set(r.Node<TastNodeWithList>());
    r.Token(); // )
    return item;
}

// The named windows of the WINDOW clause. At least one is required, so the first is read before
// the loop and the loop begins with a comma.
TvxOwned<TastNode> BuildWindowClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLWindowClause> clause = r.New<TSQLWindowClause>();
    clause->Add(r.Node<TastNode>());
    while (r.Taken()) {
        r.Token(); // ,
        clause->Add(r.Node<TastNode>());
    }
    return clause;
}

// OVER ( "(" `windowDefinition` ")" | `identifier` ) into a node list.
void FillOver(P &p, const N &n, TastNodeWithList *AList)
{
    TvxRuleReader r(p, n);
    r.Token(); // OVER
    AList->AddKeyword(QStringLiteral("Over"), false, kNewLine);
    AList->AddSpace(kNewLine);
    // A definition in brackets is written with them, while OVER w names a window from the WINDOW
    // clause and takes none.
    if (r.Decision() == G::analyticExpression::kLParen) {
        r.Token(); // (
        AList->AddSymbol(QStringLiteral("("), false, kNewLine);
        AList->AddNode(r.Node<TastNode>(), false, kNewLine);
        r.Token(); // )
        AList->AddSymbol(QStringLiteral(")"), false, kNewLine);
    } else {
        AList->AddNode(r.Node<TastNode>(), false, kNewLine);
    }
}

// --- conditions ----------------------------------------------------------------

// `operand` { ( OR | "||" ) `operand` } (and AND / "&&" alike).
template <class TCollection>
TvxOwned<TastNode> BuildLogicalChain(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionItem> first = r.Node<TSQLExpressionItem>();
    // A single operand is returned as it is, so a condition without OR or AND gets no extra node
    // around it.
    if (!r.Taken())
        return first;
    TvxOwned<TCollection> chain = r.New<TCollection>();
    chain->Add(std::move(first));
    // Gathers the operands in one flat node: "a OR b OR c" gives a single chain with three
    // children, not nested pairs.
    do {
        // The spelling is read and dropped, so "a || b" and "a OR b" build the same chain.
        r.Decision(); // which spelling
        r.Token();
        chain->Add(r.Node<TSQLExpressionItem>());
    } while (r.Taken());
    return chain;
}

// Alternative 0 is the one with NOT; the other passes its operand on unchanged. Both the strict
// and the non-strict rule use this builder, so NOT has to stay the first alternative in both.
TvxOwned<TastNode> BuildExpressionNot(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    if (r.Decision() != 0)
        return r.Node<TSQLExpressionItem>();
    r.Token(); // NOT
    TvxOwned<TSQLExpressionNot> node = r.New<TSQLExpressionNot>();
    node->LExpression.Set(r.Node<TSQLExpressionItem>());
    return node;
}

// One predicate of a term with ALeft (nil: not written) as its left operand.
// R is the rule's choices (predicate and predicateNonStrict read alike).
template <class R>
TvxOwned<TSQLExpressionItem> BuildPredicate(P &p, const N &n, TvxOwned<TSQLExpressionItem> ALeft)
{
    TvxRuleReader r(p, n);
    // A case of this switch moves ALeft into its node once and then returns, so a new case must do
    // both as well. ALeft is null when the left operand is not written.
    switch (r.Decision()) {
    case R::kBoolean: {
        r.Token(); // =
        // This second choice is between the two words after the sign; the first one has only said
        // that the comparison is with TRUE or FALSE.
        const bool isTrue = r.Decision() == R::kEqualTrue;
        r.Token();
        TvxOwned<TSQLExpressionConstant> constant = r.New<TSQLExpressionConstant>();
        constant->AddKeyword(isTrue ? QStringLiteral("True") : QStringLiteral("False"), false, kNewLine);
        TvxOwned<TSQLExpressionOperatorBinary> bin = r.New<TSQLExpressionOperatorBinary>();
        bin->LExpression.Set(std::move(ALeft));
        bin->OperatorObj.Set(r.New<TSQLOperator>(QStringLiteral("=")));
        bin->RExpression.Set(std::move(constant));
        return bin;
    }
    case R::kComparison: {
        TvxOwned<TSQLExpressionOperatorBinary> bin = r.New<TSQLExpressionOperatorBinary>();
        // The operator is the first thing the rule holds. The left operand comes from the caller
        // and takes nothing from the reader.
        bin->OperatorObj.Set(r.Node<TSQLOperator>());
        bin->LExpression.Set(std::move(ALeft));
        // Whether a plain value or ALL / SOME / ANY with a sub-query follows makes no difference
        // here, since both arrive as one expression node.
        r.Decision(); // a value or ALL / SOME / ANY
        bin->RExpression.Set(r.Node<TSQLExpressionItem>());
        return bin;
    }
    case R::kIS: {
        r.Token(); // IS
        const bool haveNot = r.Taken();
        if (haveNot)
            r.Token();
        const int which = r.Decision();
        r.Token();
        TvxOwned<TSQLExpressionIs> is;
        // The base type lets the left operand and NOT be set once for the three classes. IS NOT
        // NULL becomes an IsNull node with HaveNot set, not a NOT around it.
        if (which == R::kNULL)
            is = r.New<TSQLExpressionIsNull>();
        else if (which == R::kFALSE)
            is = r.New<TSQLExpressionIsFalse>();
        else
            is = r.New<TSQLExpressionIsTrue>();
        is->LExpression.Set(std::move(ALeft));
        is->HaveNot = haveNot;
        return is;
    }
    case R::kLike:
    case R::kRegexp: {
        // LIKE and the regular expression operators share one node class, so the case is
        // remembered for the parts that differ.
        const bool like = r.LastDecision() == R::kLike;
        TvxOwned<TSQLExpressionLikeTemplate> node = r.New<TSQLExpressionLikeTemplate>();
        node->LExpression.Set(std::move(ALeft));
        node->HaveNot = r.Taken();
        if (node->HaveNot)
            r.Token();
        if (like) {
            r.Token(); // LIKE
            node->LikeOperator = QStringLiteral("Like");
            node->Like.Set(r.Node<TSQLExpressionItem>());
            // Only LIKE has an ESCAPE part. The choice does not exist for RLIKE and REGEXP, so it
            // is not asked for in their branch.
            if (r.Taken()) {
                r.Token(); // ESCAPE
                node->Escape.Set(r.Node<TSQLExpressionItem>());
            }
        } else {
            // The two words mean the same; the one used is kept by name.
            node->LikeOperator = r.Decision() == R::kRLIKE ? QStringLiteral("RLike") : QStringLiteral("RegExp");
            r.Token();
            node->Like.Set(r.Node<TSQLExpressionItem>());
        }
        return node;
    }
    case R::kBetween: {
        TvxOwned<TSQLExpressionBetween> between = r.New<TSQLExpressionBetween>();
        between->LExpression.Set(std::move(ALeft));
        between->HaveNot = r.Taken();
        if (between->HaveNot)
            r.Token();
        r.Token(); // BETWEEN
        between->Min.Set(r.Node<TSQLExpressionItem>());
        // This AND belongs to BETWEEN and is read here, so "a BETWEEN 1 AND 5 AND b" leaves only
        // the second AND to the logical chain.
        r.Token(); // AND
        between->Max.Set(r.Node<TSQLExpressionItem>());
        return between;
    }
    default: {
        const bool haveNot = r.Taken();
        if (haveNot)
            r.Token();
        r.Token(); // IN
        r.Token(); // (
        TvxOwned<TSQLExpressionIn> in;
        // Separate classes for a sub-query and a list of values, joined again through the common
        // base so that NOT and the left operand are set in one place.
        if (r.Decision() == R::kSubSelectStatement) {
            TvxOwned<TSQLExpressionInSubQuery> sub = r.New<TSQLExpressionInSubQuery>();
            sub->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
            in = std::move(sub);
        } else {
            TvxOwned<TSQLExpressionInSet> set = r.New<TSQLExpressionInSet>();
            set->SetItems.Set(r.Node<TSQLExpressionsList>());
            in = std::move(set);
        }
        r.Token(); // )
        in->LExpression.Set(std::move(ALeft));
        in->HaveNot = haveNot;
        return in;
    }
    }
}

// EXISTS "(" `subSelectStatement` ")"
TvxOwned<TastNode> BuildExists(TvxRuleReader &r)
{
    // The caller has already read the choice that led here and passes its own reader, which
    // therefore stands at the word EXISTS.
    r.Token(); // EXISTS
    r.Token(); // (
    TvxOwned<TSQLExpressionExists> exists = r.New<TSQLExpressionExists>();
    exists->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
    r.Token(); // )
    return exists;
}

// A condition without AND, OR or NOT: EXISTS, a bare operand, or an operand with one predicate.
TvxOwned<TastNode> BuildLogicalTerm(P &p, const N &n)
{
    using R = G::expressionLogicalTerm;
    TvxRuleReader r(p, n);
    if (r.Decision() == R::kEXISTS)
        return BuildExists(r);
    TvxOwned<TSQLExpressionItem> left = r.Node<TSQLExpressionItem>();
    if (!r.Taken())
        return left;
    // The predicate is built through Sub and not Node, because its registered builder knows no
    // left operand and passes null for it.
    return BuildPredicate<G::predicate>(p, r.Sub(), std::move(left));
}

// The non-strict counterpart of the term above, with one more form: a predicate whose left operand
// is missing.
TvxOwned<TastNode> BuildLogicalTermNonStrict(P &p, const N &n)
{
    using R = G::expressionLogicalTermNonStrict;
    TvxRuleReader r(p, n);
    switch (r.Decision()) {
    case R::kEXISTS: return BuildExists(r);
    // No operand is read in this alternative, so the predicate is built with null as its left
    // side.
    case R::kLoose: return BuildPredicate<G::predicateNonStrict>(p, r.Sub(), nullptr);
    default: {
        TvxOwned<TSQLExpressionItem> left = r.Node<TSQLExpressionItem>();
        if (!r.Taken())
            return left;
        return BuildPredicate<G::predicateNonStrict>(p, r.Sub(), std::move(left));
    }
    }
}

// ( ALL | SOME | ANY ) "(" `subSelectStatement` ")"
TvxOwned<TastNode> BuildCompWithSet(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    // Held in a local, as the sub-query is read before the value is needed.
    const int which = r.Decision();
    r.Token();
    r.Token(); // (
    TvxOwned<TSQLExpressionCompWithSubQuery> node = r.New<TSQLExpressionCompWithSubQuery>();
    node->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
    r.Token(); // )
    // SOME and ANY mean the same to the server but have separate values here, which keeps the word
    // that was written.
    node->CompareType = which == G::expressionCompWithSet::kALL    ? cwsAll
                        : which == G::expressionCompWithSet::kSOME ? cwsSome
                                                                   : cwsAny;
    return node;
}

// MATCH "(" columns ")" AGAINST "(" `expression` [ mode ] ")"
TvxOwned<TastNode> BuildFullTextSearch(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionNodesList> node = r.New<TSQLExpressionNodesList>();
    node->Logical = true;
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    // Reads one token and writes one keyword for each word, so the words given must match the
    // tokens of the alternative one for one. The space goes before the word because an expression
    // always precedes the mode.
    auto words = [&](std::initializer_list<const char *> AWords) {
        for (const char *word : AWords) {
            r.Token();
            list->AddSpace(kNewLine);
            list->AddKeyword(QString::fromLatin1(word), false, kNewLine);
        }
    };
    r.Token(); // MATCH
    r.Token(); // (
    list->AddKeyword(QStringLiteral("Match"), false, kNewLine);
    list->AddSymbol(QStringLiteral("("), false, kNewLine);
    list->AddNode(r.Node<TastNode>(), false, kNewLine);
    while (r.Taken()) {
        r.Token(); // ,
        list->AddSymbol(QStringLiteral(","), false, kNewLine);
        list->AddSpace(kNewLine);
        list->AddNode(r.Node<TastNode>(), false, kNewLine);
    }
    r.Token(); // )
    list->AddSymbol(QStringLiteral(")"), false, kNewLine);
    list->AddSpace(kNewLine);
    r.Token(); // AGAINST
    r.Token(); // (
    list->AddKeyword(QStringLiteral("Against"), false, kNewLine);
    list->AddSpace(kNewLine);
    list->AddSymbol(QStringLiteral("("), false, kNewLine);
    list->AddNode(r.Node<TastNode>(), false, kNewLine);
    if (r.Taken()) {
        if (r.Decision() == G::fullTextSearchExpression::kIN) {
            // IN opens two modes, so a second choice decides between them. IN NATURAL LANGUAGE
            // MODE WITH QUERY EXPANSION takes four tokens and, after one more Taken, another
            // three.
            if (r.Decision() == G::fullTextSearchExpression::kNATURAL) {
                words({"In", "Natural", "Language", "Mode"});
                if (r.Taken())
                    words({"With", "Query", "Expansion"});
            } else {
                words({"In", "Boolean", "Mode"});
            }
        } else {
            // The expansion may also stand alone, without naming the mode first.
            words({"With", "Query", "Expansion"});
        }
    }
    r.Token(); // )
    list->AddSymbol(QStringLiteral(")"), false, kNewLine);
    node->Items.Set(std::move(list));
    return node;
}

// --- values --------------------------------------------------------------------

TvxOwned<TastNode> BuildExpressionUnary(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    switch (r.Decision()) {
    case G::expressionUnary::kPrefix: {
        // The choice of operator is read only to step past it: the text comes from the token
        // itself.
        r.Decision(); // which operator
        TvxOwned<TSQLExpressionOperatorPrefix> prefix =
            r.New<TSQLExpressionOperatorPrefix>(AnsiBuilders::OperatorText(r.Token()));
        prefix->LExpression.Set(r.Node<TSQLExpressionItem>());
        return prefix;
    }
    case G::expressionUnary::kBINARY: {
        r.Token(); // BINARY
        // BINARY is a word, so it needs the prefix class that sets a space before the operand; a
        // sign can touch it.
        TvxOwned<TSQLExpressionOperatorPrefixWithSpace> prefix =
            r.New<TSQLExpressionOperatorPrefixWithSpace>(QStringLiteral("Binary"));
        prefix->LExpression.Set(r.Node<TSQLExpressionItem>());
        return prefix;
    }
    default: return r.Node<TSQLExpressionItem>();
    }
}

// Builds the smallest unit of an expression. Only brackets, a column, a sub-query and a function
// call are worked on here; the other alternatives pass their child on, and the mask given at
// registration must say the same.
TvxOwned<TastNode> BuildExpressionTerm(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    switch (r.Decision()) {
    case G::expressionTerm::kBrackets: {
        r.Token(); // (
        TvxOwned<TSQLExpressionItem> first = r.Node<TSQLExpressionItem>();
        // Brackets and row values begin alike, so the choice comes only after the first
        // expression: "(a)" ends here, "(a, b)" goes on as a row.
        if (r.Decision() != G::expressionTerm::kRow) {
            r.Token(); // )
            TvxOwned<TSQLExpressionBrackets> brackets = r.New<TSQLExpressionBrackets>();
            brackets->LExpression.Set(std::move(first));
            return brackets;
        }
        // A row value: ( a, b, ... ), its items and symbols as written.
        TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
        list->AddSymbol(QStringLiteral("("), false, kNewLine);
        list->Add(std::move(first));
        // A row has at least two items, so the first comma is read without asking for it.
        do {
            r.Token(); // ,
            list->AddSymbol(QStringLiteral(","), false, kNewLine);
            list->AddSpace(kNewLine);
            list->Add(r.Node<TSQLExpressionItem>());
        } while (r.Taken());
        r.Token(); // )
        list->AddSymbol(QStringLiteral(")"), false, kNewLine);
        TvxOwned<TSQLExpressionNodesList> row = r.New<TSQLExpressionNodesList>();
        row->Items.Set(std::move(list));
        return row;
    }
    case G::expressionTerm::kDbColumn: {
        TvxOwned<TSQLExpressionColumn> column = r.New<TSQLExpressionColumn>();
        column->Column.Set(r.Node<TSQLObjectColumn>());
        return column;
    }
    case G::expressionTerm::kSubQuery: {
        r.Token(); // (
        TvxOwned<TSQLExpressionSelect> select = r.New<TSQLExpressionSelect>();
        select->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
        r.Token(); // )
        return select;
    }
    case G::expressionTerm::kFunction: {
        TvxOwned<TSQLExpressionItem> call = r.Node<TSQLExpressionItem>();
        // Without OVER the call keeps its own node class. With it, the call and the window are put
        // side by side in a node list, so code looking for a call under an analytic expression
        // finds it inside that list.
        if (!r.Taken())
            return call;
        TvxOwned<TSQLExpressionNodesList> node = r.New<TSQLExpressionNodesList>();
        TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
        list->AddNode(std::move(call), false, kNewLine);
        list->AddSpace(kNewLine);
        FillOver(p, r.Sub(), list.get());
        node->Items.Set(std::move(list));
        return node;
    }
    default: return r.Node<TSQLExpressionItem>();
    }
}

// ?name, :name, @name, &name: the prefix as a symbol, the rest as the name.
TvxOwned<TastNode> BuildExpressionParameter(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    static const char *const symbols[] = {"?", ":", "@", "&"};
    // The choice serves as the index into symbols, so the array must follow the order of the
    // grammar's alternatives.
    const int alternative = qBound(0, r.Decision(), 3);
    const QString text = r.TokenText();
    TvxOwned<TSQLExpressionParameter> param = r.New<TSQLExpressionParameter>();
    param->Symbol.Set(r.New<TastTokenSymbol>(QString::fromLatin1(symbols[alternative])));
    // The first character is the symbol and the rest the name: ":id" gives ":" and "id". A lone
    // "?" has length 1 and gets no name.
    if (text.size() > 1)
        param->Name.Set(r.New<TastToken>(text.mid(1)));
    return param;
}

TvxOwned<TastNode> BuildConstant(P &p, const N &n)
{
    using C = G::constant;
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionConstant> constant = r.New<TSQLExpressionConstant>();
    // Held in a local because the grouped cases and the default branch need its value again.
    const int alternative = r.Decision();
    switch (alternative) {
    case C::kInteger:
    case C::kReal:
    // Numbers keep the text they were written with and are not converted, so no digit or leading
    // zero is lost.
    case C::kHexNumber: constant->AddNumber(AnsiBuilders::SharedTokenText(r.Token()), false, kNewLine); break;
    case C::kNULL:
        r.Token();
        constant->AddKeyword(QStringLiteral("Null"), false, kNewLine);
        break;
    case C::kStringLiteral: constant->AddNode(r.Node<TastTokenString>(), false, kNewLine); break;
    case C::kDATE:
    case C::kTIME:
    case C::kTIMESTAMP:
        r.Token();
        // The three typed literals differ only in the word; the string after it is not checked for
        // being a valid date or time.
        constant->AddKeyword(alternative == C::kDATE   ? QStringLiteral("Date")
                             : alternative == C::kTIME ? QStringLiteral("Time")
                                                       : QStringLiteral("Timestamp"),
                             false, kNewLine);
        constant->AddSpace(kNewLine);
        constant->AddNode(r.Node<TastTokenString>(), false, kNewLine);
        break;
    default:
        // The alternatives from CURRENT_DATE to the last form one unbroken run, and their distance
        // from the first is the index into words. CURRENT_TIME is 1 further on and gives words[1].
        if (alternative >= C::kCURRENT_DATE) {
            static const char *const words[] = {"Current_Date", "Current_Time", "Current_TimeStamp",
                                                "UTC_Date",     "UTC_Time",     "UTC_TimeStamp",
                                                "Current_User", "LocalTime",    "LocalTimeStamp"};
            // Guards the number of words only; their order has to be kept equal to the grammar's
            // by hand.
            static_assert(std::size(words) == C::kLOCALTIMESTAMP - C::kCURRENT_DATE + 1);
            r.Token();
            constant->AddKeyword(QString::fromLatin1(words[qBound(0, alternative - int(C::kCURRENT_DATE), 8)]), false,
                                 kNewLine);
            // The empty brackets are optional and kept: CURRENT_DATE and CURRENT_DATE() remain
            // different in the tree.
            if (r.Taken()) {
                r.Token();
                r.Token();
                constant->AddSymbol(QStringLiteral("("), false, kNewLine);
                constant->AddSymbol(QStringLiteral(")"), false, kNewLine);
            }
        } else {
            // A system-variable word, as written.
            constant->AddKeyword(r.TokenText(), false, kNewLine);
        }
        break;
    }
    return constant;
}

// A call; an aggregate when the name is one of the context's aggregates (or
// with "*"). ALL and DISTINCT are kept as written.
TvxOwned<TastNode> BuildSQLFunction(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Decision(); // built-in or qualified name
    TvxOwned<TSQLQualifiedName> name = r.Node<TSQLQualifiedName>();
    r.Token(); // (
    TvxOwned<TastNode> result;
    // A call with a star is taken as an aggregate without looking the name up, and its name is
    // left as written.
    if (r.Decision() == G::SQLFunction::kStar) {
        r.Token(); // *
        TvxOwned<TSQLExpressionAggregate> aggregate = r.New<TSQLExpressionAggregate>();
        aggregate->Name.Set(std::move(name));
        result = std::move(aggregate);
    } else {
        // 0 stands for no quantifier, 1 for ALL and 2 for DISTINCT, in the form
        // vxBuildQuantifiedCall takes it.
        int quantifier = 0;
        if (r.Taken()) {
            quantifier = r.Decision() == G::SQLFunction::kDISTINCT ? 2 : 1;
            r.Token(); // ALL or DISTINCT
        }
        TvxOwned<TSQLExpressionsList> params = r.Node<TSQLExpressionsList>();
        // The name as the dialect's lists write it, so that what is printed
        // reads back as the same name: an aggregate's lists are searched
        // once, and only a name that is none is looked for among the
        // built-in functions.
        TvxBaseSQLContext *context = p.SQLContext();
        // This both answers whether the name is an aggregate's and rewrites it, so it has to run
        // before the name is moved into the call.
        const bool aggregate = AnsiBuilders::NormalizeIfAggregateName(context, name.get());
        if (!aggregate && context && context->SyntaxProvider() && context->IsNameOfBuiltinFunction(name.get()))
            context->BuiltinFunctionNormalize(name.get());
        result = vxBuildQuantifiedCall(p.SQLContext(), std::move(name), std::move(params), aggregate, quantifier);
    }
    // The closing bracket belongs to both branches and comes after the arguments, so it is read
    // here and the result held until then.
    r.Token(); // )
    return result;
}

// [ introducer ] *string* [ COLLATE `identifier` ]
TvxOwned<TastNode> BuildStringLiteral(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TastTokenIdentifier> charset;
    if (r.Taken())
        charset = r.Node<TastTokenIdentifier>();
    // Made before COLLATE is read, since the character set comes in front of the string and the
    // collation behind it.
    TvxOwned<TastTokenString> string = r.New<TastTokenString>(AnsiBuilders::SharedTokenText(r.Token()));
    TvxOwned<TastTokenIdentifier> collation;
    if (r.Taken()) {
        r.Token(); // COLLATE
        collation = r.Node<TastTokenIdentifier>();
    }
    // Both names hang on the string's extender, so the result remains a TastTokenString.
    // BuildConstant, BuildIntoTarget and others ask for exactly that type. _utf8'a' COLLATE
    // utf8_bin gives the string 'a' with both set.
    if (TMYSQLastTokenStringExtender *extender = MySQLStringExtender(string.get())) {
        if (charset)
            extender->Charset.Set(std::move(charset));
        if (collation)
            extender->Collation.Set(std::move(collation));
    }
    return string;
}

// --- functions with their own syntax ---------------------------------------------

TvxOwned<TSQLExpressionNodesList> NodesList(TvxRuleReader &r, TvxOwned<TastNodeWithList> AList)
{
    // Wraps a finished list as an expression, so a function with its own syntax can stand where an
    // expression is expected. The list's ownership passes to the new node.
    TvxOwned<TSQLExpressionNodesList> node = r.New<TSQLExpressionNodesList>();
    node->Items.Set(std::move(AList));
    return node;
}

// EXTRACT "(" field FROM `expression` ")"
TvxOwned<TastNode> BuildExtractExpression(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // EXTRACT
    r.Token(); // (
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    // The function's word is added as a built-in name and FROM as a keyword, so the two are marked
    // as different kinds of token in the list.
    list->AddBuiltin(QStringLiteral("Extract"), false, kNewLine);
    list->AddSymbol(QStringLiteral("("), false, kNewLine);
    list->AddNode(r.Node<TastNode>(), false, kNewLine);
    r.Token(); // FROM
    list->AddSpace(kNewLine);
    list->AddKeyword(QStringLiteral("From"), false, kNewLine);
    list->AddSpace(kNewLine);
    list->AddNode(r.Node<TastNode>(), false, kNewLine);
    r.Token(); // )
    list->AddSymbol(QStringLiteral(")"), false, kNewLine);
    return NodesList(r, std::move(list));
}

// GROUP_CONCAT "(" [ DISTINCT ] values [ ORDER BY ... ] [ SEPARATOR 's' ] ")"
TvxOwned<TastNode> BuildGroupConcat(P &p, const N &n)
{
    // The whole call is read before its form is chosen: only after ORDER BY and SEPARATOR is it
    // known whether an ordinary aggregate node can hold it.
    TvxRuleReader r(p, n);
    r.Token(); // GROUP_CONCAT
    r.Token(); // (
    const bool distinct = r.Taken();
    if (distinct)
        r.Token();
    TvxOwned<TSQLExpressionsList> values = r.New<TSQLExpressionsList>();
    values->Add(r.Node<TSQLExpressionItem>());
    while (r.Taken()) {
        r.Token(); // ,
        values->Add(r.Node<TSQLExpressionItem>());
    }
    TvxOwned<TastNode> orderBy;
    if (r.Taken())
        orderBy = r.Node<TastNode>();
    TvxOwned<TastNode> separator;
    if (r.Taken()) {
        r.Token(); // SEPARATOR
        separator = r.Node<TastNode>();
    }
    r.Token(); // )
    // One value without ORDER BY and SEPARATOR fits the shared aggregate node.
    // GROUP_CONCAT(DISTINCT a) takes this path; GROUP_CONCAT(a, b) and GROUP_CONCAT(a SEPARATOR
    // ';') become a node list.
    if (!orderBy && !separator && values->Count() == 1) {
        TvxOwned<TSQLQualifiedName> name = r.New<TSQLQualifiedName>();
        name->AddIdentifier(QStringLiteral("Group_Concat"));
        // The name is made up here, so it is brought to the spelling of the dialect's lists where
        // a provider has them; without one it stays Group_Concat.
        if (p.SQLContext() && p.SQLContext()->SyntaxProvider())
            p.SQLContext()->AggregateNormalize(name.get());
        TvxOwned<TSQLExpressionAggregate> aggregate = r.New<TSQLExpressionAggregate>();
        aggregate->Name.Set(std::move(name));
        aggregate->Prefix = distinct ? ppDistinct : ppAll;
        aggregate->Params.Set(std::move(values));
        return aggregate;
    }
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    list->AddKeyword(QStringLiteral("Group_Concat"), false, kNewLine);
    list->AddSymbol(QStringLiteral("("), false, kNewLine);
    if (distinct) {
        list->AddKeyword(QStringLiteral("Distinct"), false, kNewLine);
        list->AddSpace(kNewLine);
    }
    // Extract hands over the first value and shortens the list, so the count runs down while i
    // only tells whether a comma is due. With three values the count is 3, 2, 1 and the loop ends
    // at 0.
    for (int i = 0; values->Count() > 0; ++i) {
        if (i > 0) {
            list->AddSymbol(QStringLiteral(","), false, kNewLine);
            list->AddSpace(kNewLine);
        }
        list->AddNode(values->Extract(0), false, kNewLine);
    }
    // The clause's node was read earlier together with its two words, so here they are only
    // written.
    if (orderBy) {
        list->AddSpace(kNewLine);
        list->AddKeyword(QStringLiteral("Order"), false, kNewLine);
        list->AddSpace(kNewLine);
        list->AddKeyword(QStringLiteral("By"), false, kNewLine);
        list->AddSpace(kNewLine);
        list->AddNode(std::move(orderBy), false, kNewLine);
    }
    if (separator) {
        list->AddSpace(kNewLine);
        list->AddKeyword(QStringLiteral("Separator"), false, kNewLine);
        list->AddSpace(kNewLine);
        list->AddNode(std::move(separator), false, kNewLine);
    }
    list->AddSymbol(QStringLiteral(")"), false, kNewLine);
    return NodesList(r, std::move(list));
}

// CONVERT "(" `expression` ( USING | "," ) `SQLType` ")"
TvxOwned<TastNode> BuildConvert(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // CONVERT
    r.Token(); // (
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    list->AddKeyword(QStringLiteral("Convert"), false, kNewLine);
    list->AddSymbol(QStringLiteral("("), false, kNewLine);
    list->AddNode(r.Node<TastNode>(), false, kNewLine);
    // The two forms differ in the separator alone: a space and Using, or a comma directly after
    // the expression. The space and the second argument are common to both.
    if (r.Decision() == G::convertFunction::kUSING) {
        r.Token();
        list->AddSpace(kNewLine);
        list->AddKeyword(QStringLiteral("Using"), false, kNewLine);
    } else {
        r.Token();
        list->AddSymbol(QStringLiteral(","), false, kNewLine);
    }
    list->AddSpace(kNewLine);
    list->AddNode(r.Node<TastNode>(), false, kNewLine);
    r.Token(); // )
    list->AddSymbol(QStringLiteral(")"), false, kNewLine);
    return NodesList(r, std::move(list));
}

// TRIM "(" ( LEADING | TRAILING | BOTH ) [ `expression` ] FROM `expression` ")"
TvxOwned<TastNode> BuildTrim(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // TRIM
    r.Token(); // (
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    list->AddBuiltin(QStringLiteral("Trim"), false, kNewLine);
    list->AddSymbol(QStringLiteral("("), false, kNewLine);
    static const char *const words[] = {"Leading", "Trailing", "Both"};
    // The position of the word in the array is its alternative in the grammar, so the two orders
    // must agree. The choice is read before the token it describes.
    list->AddKeyword(QString::fromLatin1(words[qBound(0, r.Decision(), 2)]), false, kNewLine);
    r.Token();
    // The characters to trim may be left out: TRIM(BOTH 'x' FROM a) has them, TRIM(BOTH FROM a)
    // goes straight to FROM.
    if (r.Taken()) {
        list->AddSpace(kNewLine);
        list->AddNode(r.Node<TastNode>(), false, kNewLine);
    }
    r.Token(); // FROM
    list->AddSpace(kNewLine);
    list->AddKeyword(QStringLiteral("From"), false, kNewLine);
    list->AddSpace(kNewLine);
    list->AddNode(r.Node<TastNode>(), false, kNewLine);
    r.Token(); // )
    list->AddSymbol(QStringLiteral(")"), false, kNewLine);
    return NodesList(r, std::move(list));
}

// SUBSTRING "(" s ( FROM | "," ) start [ ( FOR | "," ) length ] ")"
TvxOwned<TastNode> BuildSubstring(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // SUBSTRING
    r.Token(); // (
    TvxOwned<TSQLExpressionFunctionSubString> node = r.New<TSQLExpressionFunctionSubString>();
    TvxOwned<TSQLExpressionsList> params = r.New<TSQLExpressionsList>();
    params->Add(r.Node<TSQLExpressionItem>());
    // The separator is not kept, so SUBSTRING(a FROM 2 FOR 3) and SUBSTRING(a, 2, 3) give the same
    // node with the parameters a, 2 and 3. Without a length there are two.
    r.Decision();
    r.Token(); // FROM or ,
    params->Add(r.Node<TSQLExpressionItem>());
    if (r.Taken()) {
        r.Decision();
        r.Token(); // FOR or ,
        params->Add(r.Node<TSQLExpressionItem>());
    }
    r.Token(); // )
    node->Params.Set(std::move(params));
    return node;
}

// ( TIMESTAMPDIFF | TIMESTAMPADD ) "(" `datePart` { "," `expression` } ")"
TvxOwned<TastNode> BuildDateFunction(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    // Chosen before the token is read; apart from the name the two functions are built alike.
    const bool diff = r.Decision() == G::dateFunctionWithDatePartParam::kTIMESTAMPDIFF;
    r.Token();
    TvxOwned<TSQLQualifiedName> name = r.New<TSQLQualifiedName>();
    name->AddIdentifier(diff ? QStringLiteral("TimestampDiff") : QStringLiteral("TimestampAdd"));
    r.Token(); // (
    TvxOwned<TSQLExpressionsList> params = r.New<TSQLExpressionsList>();
    // The date part comes first and is a built-in word, not an expression, which is why the
    // parameters here are read as plain nodes.
    params->Add(r.Node<TastNode>());
    while (r.Taken()) {
        r.Token(); // ,
        params->Add(r.Node<TastNode>());
    }
    r.Token(); // )
    TvxOwned<TSQLExpressionFunction> function = r.New<TSQLExpressionFunction>();
    function->Name.Set(std::move(name));
    function->Params.Set(std::move(params));
    return function;
}

// A date part as written, a built-in word.
TvxOwned<TastNode> BuildDatePart(P &p, const N &n)
{
    // The choice only says which word it was; the text of the token is what is stored.
    TvxRuleReader r(p, n);
    r.Decision();
    return r.New<TastTokenBuiltin>(r.TokenText());
}

// INTERVAL `expression` unit
TvxOwned<TastNode> BuildInterval(P &p, const N &n)
{
    // The units in the order of the grammar's alternatives, single ones first and then the
    // combined ones. The assertion below catches a missing or extra entry, but not two that have
    // changed places.
    static const char *const units[] = {
        "Microsecond",        "Second",           "Minute",      "Hour",          "Day",
        "Week",               "Month",            "Quarter",     "Year",          "Second_Microsecond",
        "Minute_Microsecond", "Minute_Second",    "Hour_Microsecond", "Hour_Second", "Hour_Minute",
        "Day_Microsecond",    "Day_Second",       "Day_Minute",  "Day_Hour",      "Year_Month"};
    static_assert(std::size(units) == G::intervalExpression::kYEAR_MONTH + 1);
    TvxRuleReader r(p, n);
    r.Token(); // INTERVAL
    TvxOwned<TSQLExpressionConstant> constant = r.New<TSQLExpressionConstant>();
    constant->AddKeyword(QStringLiteral("Interval"), false, kNewLine);
    constant->AddSpace(kNewLine);
    constant->AddNode(r.Node<TastNode>(), false, kNewLine);
    constant->AddSpace(kNewLine);
    // The choice is the index: 0 gives Microsecond and 4 gives Day. The token itself is read
    // afterwards and its spelling dropped.
    constant->AddKeyword(QString::fromLatin1(units[qBound(0, r.Decision(), int(std::size(units)) - 1)]), false,
                         kNewLine);
    r.Token();
    return constant;
}

// POSITION "(" `expression` IN `expression` ")"
TvxOwned<TastNode> BuildPosition(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // POSITION
    r.Token(); // (
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    list->AddBuiltin(QStringLiteral("Position"), false, kNewLine);
    list->AddSymbol(QStringLiteral("("), false, kNewLine);
    list->AddNode(r.Node<TastNode>(), false, kNewLine);
    // This IN only separates the two arguments and builds no IN predicate.
    r.Token(); // IN
    list->AddSpace(kNewLine);
    list->AddKeyword(QStringLiteral("In"), false, kNewLine);
    list->AddSpace(kNewLine);
    list->AddNode(r.Node<TastNode>(), false, kNewLine);
    r.Token(); // )
    list->AddSymbol(QStringLiteral(")"), false, kNewLine);
    return NodesList(r, std::move(list));
}

// --- data types ----------------------------------------------------------------

TvxOwned<TastNode> BuildSQLType(P &p, const N &n)
{
    using T = G::SQLType;
    TvxRuleReader r(p, n);
    // A type the grammar does not know by name has its own node, made by another builder, and is
    // passed on as it is.
    if (r.Decision() == T::kSQLTypeUser)
        return r.Node<TSQLType>();
    TvxOwned<TSQLTypeStandard> type = r.New<TSQLTypeStandard>();
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    // Adds one word of the type. Names of several words, such as Double Precision, ask for a space
    // in front of the later ones.
    auto keyword = [&list](const char *AText, bool ASpaceBefore = false) {
        if (ASpaceBefore)
            list->AddSpace(kNewLine);
        list->AddKeyword(QString::fromLatin1(AText), false, kNewLine);
    };
    // The first choice names the group of types, by what may follow the name; a second choice
    // inside the case picks the type itself.
    switch (r.LastDecision()) {
    case T::kPlain: {
        static const char *const names[] = {"Bool",       "Boolean",  "Date",         "Time",
                                            "DateTime",   "TinyBLOb", "TinyText",     "MediumBLOb",
                                            "MediumText", "LongBLOb", "LongText",     "Geometry",
                                            "Point",      "LineString", "Polygon",    "MultiGeometry",
                                            "MultiPoint", "MultiLineString", "MultiPolygon"};
        static_assert(std::size(names) == T::kMULTIPOLYGON - T::kBOOL + 1);
        // The constants of the rule run on through its groups, so the first one of the group is
        // subtracted to get the array index. BOOL gives 0.
        const int which = qBound(int(T::kBOOL), r.Decision(), int(T::kMULTIPOLYGON));
        r.Token();
        keyword(names[which - T::kBOOL]);
        break;
    }
    case T::kSized: {
        // The nullptr holds the place of the character types, whose name is put together from
        // several words in the branch below. It keeps the later names at their right index and is
        // not read itself.
        static const char *const names[] = {"Bit",     "TinyInt", "SmallInt", "MediumInt", "Int",
                                            "Unsigned", "Integer", "BigInt",  "TimeStamp", "Year",
                                            "NChar",   "NVarChar", "VarChar", nullptr,     "Binary",
                                            "VarBinary", "BLOb",   "Text"};
        static_assert(std::size(names) == T::kTEXT - T::kBIT + 1);
        const int which = qBound(int(T::kBIT), r.Decision(), int(T::kTEXT));
        if (which == T::kCharacter) {
            // NATIONAL CHARACTER VARYING(10) is read as an optional National, the word Character,
            // an optional Varying and then the size, which all types of this group share.
            if (r.Taken()) {
                r.Token(); // NATIONAL
                keyword("National");
                list->AddSpace(kNewLine);
            }
            keyword(r.Decision() == T::kCHAR ? "Char" : "Character");
            r.Token();
            if (r.Taken()) {
                r.Token(); // VARYING
                keyword("Varying", true);
            }
        } else {
            r.Token();
            keyword(names[which - T::kBIT]);
        }
        if (r.Taken())
            AnsiBuilders::AddBracketedNumber(r, list.get());
        break;
    }
    case T::kDecimal: {
        static const char *const names[] = {"Float", "Double", "Decimal", "Dec", "Numeric", "Fixed"};
        static_assert(std::size(names) == T::kFIXED - T::kFLOAT + 1);
        const int which = qBound(int(T::kFLOAT), r.Decision(), int(T::kFIXED));
        r.Token();
        keyword(names[which - T::kFLOAT]);
        // Only DOUBLE has a choice for PRECISION. The comparison comes first so that Taken is not
        // called for the others, where it would use up the answer about the brackets.
        if (which == T::kDOUBLE && r.Taken()) {
            r.Token(); // PRECISION
            keyword("Precision", true);
        }
        if (r.Taken())
            AnsiBuilders::AddPrecisionAndScale(r, list.get());
        break;
    }
    default: { // ENUM or SET with its values
        // The word is chosen before its token is read; the brackets with at least one value are
        // then mandatory for both types.
        keyword(r.Decision() == T::kENUM ? "Enum" : "Set");
        r.Token();
        r.Token(); // (
        list->AddSymbol(QStringLiteral("("), false, kNewLine);
        list->AddNode(r.Node<TastNode>(), false, kNewLine);
        while (r.Taken()) {
            r.Token(); // ,
            list->AddSymbol(QStringLiteral(","), false, kNewLine);
            list->AddNode(r.Node<TastNode>(), false, kNewLine);
        }
        r.Token(); // )
        list->AddSymbol(QStringLiteral(")"), false, kNewLine);
        break;
    }
    }
    // All groups end here with their words and symbols in one list, so the type node needs no
    // fields for size or scale.
    type->Tokens.Set(std::move(list));
    return type;
}

// Maps the grammar's rule names to the functions above. A rule may have a builder here although
// its parent reads it through Sub; the small lambdas then give it a node of its own.
TvxRuleBuilders MakeRuleBuilders()
{
    using namespace AnsiBuilders;
    using C = G::Choices;
    TvxRuleBuilders builders;
    // AHandsOn is a bit mask of the alternatives for which a rule just passes its child's node on.
    // Left at 0, the builder is taken to do work in every alternative.
    auto reg = [&builders](const char *ARule, TvxRuleBuilderFunction ABuilder, uint64_t AHandsOn = 0) {
        builders.Register(QString::fromLatin1(ARule), ABuilder, AHandsOn);
    };
    reg("MYSQL", BuildStartRule);
    reg("selectStatement", [](P &p, const N &n) { return BuildStatement(p, n, true); });
    reg("subSelectStatement", [](P &p, const N &n) { return BuildStatement(p, n, false); });
    reg("withClause", BuildWithClause);
    reg("withClauseItem", BuildWithClauseItem);
    // BuildStatement and BuildSubQueryExpression fill their own node with this sub-rule; built on
    // its own, it needs a group to hold the parts.
    reg("queryExpression", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TSQLSubQueryExpressions> group(TSQLSubQueryExpressions::Create(p.SQLContext()));
        FillQueryExpression(p, n, group.get());
        return group;
    });
    reg("orderByClause", BuildOrderByClause);
    reg("orderByItem", BuildOrderByItem);
    reg("subQueryExpression", BuildSubQueryExpression);
    reg("querySpecification", BuildQuerySpecification);
    reg("selectClause", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TSQLSubQuerySelectExpression> q(TSQLSubQuerySelectExpression::Create(p.SQLContext()));
        FillSelectClause(p, n, q.get());
        return q;
    });
    reg("intoClause", [](P &p, const N &n) -> TvxOwned<TastNode> { return BuildIntoTarget(p, n); });
    reg("groupByList", BuildGroupByList);
    reg("windowClause", BuildWindowClause);
    reg("windowItem", BuildWindowItem);
    reg("windowDefinition", BuildWindowDefinition);
    reg("windowFrame", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TastNodeWithList> list(TastNodeWithList::New(p.SQLContext()));
        FillWindowFrame(p, n, list.get());
        return list;
    });
    reg("limitClause", BuildLimitClause<C>);
    // The word PROCEDURE is dropped and the call returned. BuildQuerySpecification takes it as an
    // expression, and its place on the extender tells what it is.
    reg("procedureClause", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxRuleReader r(p, n);
        r.Token(); // PROCEDURE
        return r.Node<TastNode>();
    });
    // A lock mode is no node, so the rule built alone yields null; BuildQuerySpecification gets
    // the value from ReadLockClause.
    reg("lockClause", [](P &p, const N &n) -> TvxOwned<TastNode> {
        ReadLockClause(p, n);
        return nullptr;
    });
    reg("selectList", BuildSelectList);
    reg("selectItem", BuildSelectItem);
    reg("aliasExpressionList", BuildAliasExpressionList);
    // Makes the alias kind that has an AS flag. Builders that need another class, or have to set
    // the flag, fill their own node through Sub.
    reg("aliasExpression", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TSQLAliasExpressionAlias> alias(TSQLAliasExpressionAlias::Create(p.SQLContext()));
        FillAliasExpression<C>(p, n, alias.get());
        return alias;
    });
    reg("identifier", BuildIdentifier<C>);
    reg("fromClause", BuildFromClause);
    reg("tableSource", BuildTableSource);
    reg("subTableSource", BuildSubTableSource);
    reg("joinedTable", BuildJoinedTable);
    reg("aliasObject", BuildAliasObject);
    reg("dbObject", BuildDottedName<TSQLDatabaseObject>);
    reg("functionParametersList", BuildFunctionParametersList<C>);
    reg("expressionsList", BuildExpressionsList);
    // The strict and non-strict rules of a level share a builder, as they differ in the operands
    // they accept and not in the shape of the result.
    reg("expressionLogical", BuildLogicalChain<TSQLExpressionOr>);
    reg("expression", BuildLogicalChain<TSQLExpressionOr>);
    reg("expressionAndNonStrict", BuildLogicalChain<TSQLExpressionAnd>);
    reg("expressionAnd", BuildLogicalChain<TSQLExpressionAnd>);
    reg("expressionNotNonStrict", BuildExpressionNot);
    reg("expressionNot", BuildExpressionNot);
    reg("expressionLogicalTermNonStrict", BuildLogicalTermNonStrict);
    reg("expressionLogicalTerm", BuildLogicalTerm);
    // Built alone, a predicate has no left operand to give; the term builders call BuildPredicate
    // themselves and pass theirs.
    reg("predicateNonStrict", [](P &p, const N &n) -> TvxOwned<TastNode> {
        return BuildPredicate<G::predicateNonStrict>(p, n, nullptr);
    });
    reg("predicate", [](P &p, const N &n) -> TvxOwned<TastNode> { return BuildPredicate<G::predicate>(p, n, nullptr); });
    reg("comparisonOperator", BuildComparisonOperator);
    reg("expressionCompWithSet", BuildCompWithSet);
    reg("expressionAdd", BuildBinaryChain, kHandsOn);
    reg("expressionFactor", BuildBinaryChain, kHandsOn);
    // Only the alternative without an operator passes its child on; a sign or BINARY wraps the
    // operand in a new node.
    reg("expressionUnary", BuildExpressionUnary, Alternatives({G::expressionUnary::kExpressionJson}));
    reg("expressionJson", BuildBinaryChain, kHandsOn);
    // The mask is given by its complement: the four alternatives named here build something, the
    // rest pass their child on. One that starts building a node in BuildExpressionTerm has to be
    // added to this list.
    reg("expressionTerm", BuildExpressionTerm,
        ~Alternatives({G::expressionTerm::kBrackets, G::expressionTerm::kDbColumn, G::expressionTerm::kSubQuery,
                       G::expressionTerm::kFunction}));
    reg("expressionParameter", BuildExpressionParameter);
    reg("constant", BuildConstant);
    reg("dbColumn", BuildDottedName<TSQLObjectColumn>);
    reg("SQLFunction", BuildSQLFunction);
    reg("analyticExpression", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TastNodeWithList> list(TastNodeWithList::New(p.SQLContext()));
        FillOver(p, n, list.get());
        return list;
    });
    reg("fullTextSearchExpression", BuildFullTextSearch);
    reg("extractExpression", BuildExtractExpression);
    // The words follow the order of the rule's alternatives, with the assertion checking their
    // number.
    reg("extractField", [](P &p, const N &n) {
        static const char *const words[] = {"Year",   "Month",  "Day",           "Hour",
                                            "Minute", "Second", "TimeZone_Hour", "TimeZone_Minute"};
        static_assert(std::size(words) == G::extractField::kTIMEZONE_MINUTE + 1);
        return BuildKeywordOf(p, n, words, static_cast<int>(std::size(words)));
    });
    reg("caseFunction", BuildCaseFunction<C>);
    reg("castFunction", BuildCastFunction);
    reg("groupConcatFunction", BuildGroupConcat);
    reg("convertFunction", BuildConvert);
    reg("trimFunction", BuildTrim);
    reg("substringFunction", BuildSubstring);
    reg("dateFunctionWithDatePartParam", BuildDateFunction);
    reg("datePart", BuildDatePart);
    reg("intervalExpression", BuildInterval);
    reg("odbcDateTime", BuildOdbcDateTime<C>);
    reg("odbcGuid", BuildOdbcGuid);
    reg("odbcStoredProcCall", BuildOdbcStoredProcCall<C>);
    reg("odbcFunCall", BuildOdbcFunCall);
    reg("positionFunction", BuildPosition);
    reg("SQLType", BuildSQLType);
    reg("SQLTypeUser", BuildSQLTypeUser);
    reg("qualifiedName", BuildDottedName<TSQLQualifiedName>);
    // These names are keywords that can also be called as functions, so they come through a rule
    // of their own instead of an ordinary identifier.
    reg("builtInFunctionName", [](P &p, const N &n) {
        static const char *const names[] = {"Left", "Right", "Trim", "Char"};
        static_assert(std::size(names) == G::builtInFunctionName::kCHAR + 1);
        return BuildBuiltInFunctionName(p, n, names, static_cast<int>(std::size(names)));
    });
    reg("stringLiteral", BuildStringLiteral);
    reg("keywordAsIdentifier", BuildNothing);
    return builders;
}

} // namespace

// Built on the first call and kept until the program ends. The initialisation of a local static
// runs once even when several threads arrive together.
const TvxPredicateTable &MYSQLParser::Predicates()
{
    static const TvxPredicateTable predicates = MakePredicates();
    return predicates;
}

// Loads the grammar on first use. Predicates() is called while loading, so that table is complete
// before the grammar refers to it. The result is shared and handed out as const.
const TvxGrammar &MYSQLParser::GrammarTables()
{
    static const std::unique_ptr<TvxGrammar> grammar = [] {
        std::unique_ptr<TvxGrammar> g =
            LoadAnsiGrammar(QStringLiteral("MYSQL"), MYSQLScanner::TokenTable(), Predicates(), G::RuleNames);
        // One bracket level of an expression activates expression,
        // expressionAnd, expressionNot, expressionLogicalTerm, predicate,
        // expressionAdd, expressionFactor, expressionUnary, expressionJson
        // and expressionTerm.
        g->SetRulesPerBracketLevel(10);
        return g;
    }();
    return *grammar;
}

// Made once like the grammar. The constructor passes its address to the base class, so the table
// must outlive the parsers, which a static does.
const TvxRuleBuilders &MYSQLParser::RuleBuilders()
{
    static const TvxRuleBuilders builders = MakeRuleBuilders();
    return builders;
}

// A parser holds no tables of its own: the first one created pays for building them, later ones
// get the same objects.
MYSQLParser::MYSQLParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext)
    : TvxGrammarParser(AScanner, ASQLContext, GrammarTables(), &RuleBuilders())
{
}
