#include "dialects/postgresql/PGSQLPars.h"

#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTLogical.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxRuleReader.h"
#include "core/vxSQLContext.h"
#include "dialects/common/vxAnsiBuilders.h"
#include "dialects/common/vxAnsiParser.h"
#include "dialects/postgresql/vxPGSQLNodes.h"
#include "platform/Exception.h"

#include <cstring>
#include <memory>

namespace {

namespace G = PGSQLGrammar;
using AnsiBuilders::kNewLine;
using P = TvxGrammarParser;
using N = TvxConcreteNode;

int Kw(const char16_t *AWord)
{
    const int kind = PGSQLScanner::KeywordKind(AWord);
    VX_ASSERT(kind >= 0);
    return kind;
}

// --- names ----------------------------------------------------------------------------

// Names repeat within a statement and from one statement to the next: a
// TPC-style query names a few hundred columns, most of them many times, and
// often both plain and quoted. A table per thread keeps the last text made for
// each of some thousands of names, found by a hash of the whole name (names
// that share their first and last characters and their length are common),
// and hands out shared copies of it, so a repeated name costs a look-up
// instead of a new string and its release. A plain name and the same name
// quoted share their entry. No text in the table holds a double quote (no
// plain name does, and a quoted one that does is never kept): a quoted name
// equal to an entry has no doubled quote to read as one.
class TNameTexts
{
public:
    // The text of the name AName; with AQuoted, AName is a quoted name's
    // text inside its double quotes, which may hold doubled ones. The
    // reference holds until the next call in this thread.
    [[gnu::always_inline]] const QString &Get(QStringView AName, bool AQuoted)
    {
        const qsizetype size = AName.size();
        if (size == 0 || size > kMaxText) [[unlikely]]
            return Made(AName, AQuoted);
        QString &known = fEntries[Hash(AName) & (kEntries - 1)];
        if (known.size() == size && SameUnits(known.constData(), AName.data(), size))
            return known;
        if (AQuoted && AName.contains(u'"'))
            return Made(AName, AQuoted);
        known = AName.toString();
        return known;
    }
    const QString &Uncached(QString AText)
    {
        fUncached = std::move(AText);
        return fUncached;
    }

private:
    static constexpr size_t kEntries = 2048;
    static constexpr qsizetype kMaxText = 64;
    const QString &Made(QStringView AName, bool AQuoted)
    {
        if (!AQuoted)
            return Uncached(AName.toString());
        // The quotes around the name, as Unquote reads them.
        QString quoted;
        quoted.reserve(AName.size() + 2);
        quoted.append(u'"').append(AName).append(u'"');
        return Uncached(AnsiBuilders::Unquote(quoted));
    }
    // Four units of a name in one word.
    static uint64_t Four(const QChar *AAt)
    {
        uint64_t four;
        std::memcpy(&four, AAt, sizeof four);
        return four;
    }
    // The first ACount (1 to 3) units in one word, the rest zero.
    static uint64_t Few(const QChar *AAt, qsizetype ACount)
    {
        uint64_t few = AAt[0].unicode();
        if (ACount > 1)
            few |= uint64_t(AAt[1].unicode()) << 16;
        if (ACount > 2)
            few |= uint64_t(AAt[2].unicode()) << 32;
        return few;
    }
    // Whether ACount units at A and B are equal: four at a time, the last
    // four of a name of four or more read as one word that may overlap the
    // one before (names are short; a call of the library's compare costs
    // more than these few loads).
    static bool SameUnits(const QChar *A, const QChar *B, qsizetype ACount)
    {
        if (ACount < 4)
            return Few(A, ACount) == Few(B, ACount);
        for (qsizetype i = 0; i + 4 < ACount; i += 4)
            if (Four(A + i) != Four(B + i))
                return false;
        return Four(A + ACount - 4) == Four(B + ACount - 4);
    }
    // Four units at a time, the last four of a name of four or more read as
    // one word (overlapping the one before when the length is no multiple
    // of four).
    static uint32_t Hash(QStringView AText)
    {
        const QChar *chars = AText.data();
        const qsizetype size = AText.size();
        uint64_t hash = uint64_t(size) * 0x9E3779B97F4A7C15ull;
        auto mix = [&hash](uint64_t AWord) {
            hash = (hash ^ AWord) * 0xC2B2AE3D27D4EB4Full;
            hash ^= hash >> 29;
        };
        if (size < 4) {
            mix(Few(chars, size));
        } else {
            for (qsizetype i = 0; i + 4 < size; i += 4)
                mix(Four(chars + i));
            mix(Four(chars + size - 4));
        }
        return uint32_t((hash * 0x9E3779B97F4A7C15ull) >> 40);
    }
    std::unique_ptr<QString[]> fEntries{new QString[kEntries]};
    QString fUncached;
};

// The text of an identifier token of the text AText: a quoted one without
// its quotes, a doubled closing quote inside read as one.
const QString &NameText(const QString &AText, const TvxToken *AToken, bool AQuoted)
{
    // On the heap: a table of this size in the thread's static storage would
    // crowd what libraries loaded later need there.
    thread_local const std::unique_ptr<TNameTexts> names(new TNameTexts);
    // The token's characters where they lie in the scanner's text (what its
    // view() gives for a token of some characters, without the call).
    const qsizetype length = AToken->length() > 0 ? AToken->length() : 0;
    const QStringView text(AText.constData() + (length > 0 ? AToken->offset() : 0), length);
    if (!AQuoted)
        return names->Get(text, false);
    if (text.size() < 2 || text.front() != u'"' || text.back() != u'"') [[unlikely]]
        return names->Uncached(AnsiBuilders::Unquote(text));
    return names->Get(text.sliced(1, text.size() - 2), true);
}

// ( *identifier* | *quoted identifier* | `keywordAsIdentifier` ): a quoted
// name is case-sensitive and kept without its quotes.
TvxOwned<TastNode> BuildIdentifier(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    const int alternative = r.Decision();
    const TvxToken *token = nullptr;
    if (alternative == G::identifier::kKeywordAsIdentifier) {
        TvxRuleReader keyword(p, r.Sub()); // keywordAsIdentifier: one keyword
        token = keyword.Token();
    } else {
        token = r.Token();
    }
    const bool quoted = alternative == G::identifier::kQuotedIdentifier;
    TvxOwned<TastTokenIdentifier> id =
        r.New<TastTokenIdentifier>(NameText(p.GetScanner()->Text(), token, quoted), quoted);
    id->SetPosition(token->pos());
    return id;
}

TvxPredicateTable MakePredicates()
{
    TvxPredicateTable p;
    p.Register(QStringLiteral("notBeforePredicate"),
               TvxPredicateTable::ExcludeSecondKinds({Kw(u"like"), Kw(u"between"), Kw(u"in")}));
    p.Register(QStringLiteral("looseLeftOperand"), TvxPredicateTable::When([](const TvxBaseParser &AParser) {
                   return !AParser.StrictLogicalExpressions();
               }));
    p.Register(QStringLiteral("noComparisonNext"),
               TvxPredicateTable::ExcludeKinds({pgkGreater, pgkLess, pgkEqual, pgkGreaterEqual, pgkLessEqual,
                                                pgkNotEqual, pgkBangEqual}));
    // With no operators declared it keeps every way, and runs that pass it
    // can be kept.
    p.Register(
        QStringLiteral("notUserComparison"),
        [](TvxBaseParser &AParser, TvxWayPointsList &AWays) {
            auto *parser = dynamic_cast<PGSQLParser *>(&AParser);
            if (!parser || parser->ComparisonOperators().isEmpty())
                return true;
            return AParser.ExcludeWaysByTexts(AWays, parser->ComparisonOperators());
        },
        [](const TvxBaseParser &AParser) {
            auto *parser = dynamic_cast<const PGSQLParser *>(&AParser);
            return !parser || parser->ComparisonOperators().isEmpty() ? TvxPredicateSettled::Keeps
                                                                      : TvxPredicateSettled::Reads;
        });
    p.Register(QStringLiteral("notInterval"), TvxPredicateTable::ExcludeKinds({Kw(u"interval")}));
    // The keywords the server reads as a column alias only after AS.
    p.Register(QStringLiteral("bareLabel"),
               TvxPredicateTable::ExcludeKinds({Kw(u"char"), Kw(u"character"), Kw(u"day"), Kw(u"filter"), Kw(u"hour"),
                                                Kw(u"minute"), Kw(u"month"), Kw(u"over"), Kw(u"precision"),
                                                Kw(u"second"), Kw(u"varying"), Kw(u"within"), Kw(u"without"),
                                                Kw(u"year")}));
    p.Register(QStringLiteral("intoAllowed"), TvxPredicateTable::When([](const TvxBaseParser &AParser) {
                   TvxBaseSQLContext *context = AParser.SQLContext();
                   return !(context && context->SyntaxProvider() && context->SyntaxProvider()->DenyIntoClause());
               }));
    return p;
}

// --- statements ---------------------------------------------------------------------

// `subQueryExpression` { ( UNION | EXCEPT | INTERSECT ) [ ALL ] `subQueryExpression` }
void FillQueryExpression(P &p, const N &n, TSQLSubQueryExpressions *ATarget)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLSubQueryExpression> first = r.Node<TSQLSubQueryExpression>();
    first->SetAll(false);
    ATarget->Add(std::move(first));
    while (r.Taken()) {
        QString op;
        switch (r.Decision()) {
        case G::queryExpression::kEXCEPT: op = QStringLiteral("Except"); break;
        case G::queryExpression::kINTERSECT: op = QStringLiteral("Intersect"); break;
        default: op = QStringLiteral("Union"); break;
        }
        r.Token();
        const bool all = r.Taken();
        if (all)
            r.Token();
        TvxOwned<TSQLSubQueryExpression> part = r.Node<TSQLSubQueryExpression>();
        part->SetUnionOperator(op);
        part->SetAll(all);
        ATarget->Add(std::move(part));
    }
}

// [ `orderByClause` ] [ `limitClause` ] [ `offsetClause` ] after the union tree.
void FillStatementTail(TvxRuleReader &r, TSQLSubSelectStatement *AStatement)
{
    if (r.Taken())
        AStatement->OrderBy.Set(r.Node<TSQLOrderByClause>());
    TPgSQLSubSelectStatementExtender *ext = PgStatementExtender(AStatement);
    if (r.Taken()) {
        TvxOwned<TSQLLimit> limit = r.Node<TSQLLimit>();
        if (ext)
            ext->Limit.Set(std::move(limit));
    }
    if (r.Taken()) {
        TvxOwned<TSQLOffset> offset = r.Node<TSQLOffset>();
        if (ext)
            ext->Offset.Set(std::move(offset));
    }
}

TvxOwned<TastNode> BuildSelectStatement(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLSelectStatement> st = r.New<TSQLSelectStatement>();
    while (r.Taken())
        r.Token(); // ;
    if (r.Taken())
        st->WithClause.Set(r.Node<TSQLWithClause>());
    FillQueryExpression(p, r.Sub(), st.get());
    FillStatementTail(r, st.get());
    while (r.Taken())
        r.Token(); // ;
    return st;
}

// ( [ `withClause` ] `queryExpression` ... | "(" `subSelectStatement` ")" )
TvxOwned<TastNode> BuildSubSelectStatement(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    if (r.Decision() == G::subSelectStatement::kLParen) {
        r.Token(); // (
        TvxOwned<TSQLSubSelectStatement> inner = r.Node<TSQLSubSelectStatement>();
        r.Token(); // )
        return inner;
    }
    TvxOwned<TSQLSubSelectStatement> st = r.New<TSQLSubSelectStatement>();
    if (r.Taken())
        st->WithClause.Set(r.Node<TSQLWithClause>());
    FillQueryExpression(p, r.Sub(), st.get());
    FillStatementTail(r, st.get());
    return st;
}

// WITH [ RECURSIVE ] `withClauseItem` { "," `withClauseItem` }
TvxOwned<TastNode> BuildWithClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLWithClause> clause = r.New<TSQLWithClause>();
    r.Token(); // WITH
    if (r.Taken()) {
        r.Token();
        clause->Recursive.Set(r.New<TastTokenKeyword>(QStringLiteral("Recursive")));
    }
    clause->Add(r.Node<TSQLWithClauseItem>());
    while (r.Taken()) {
        r.Token(); // ,
        clause->Add(r.Node<TSQLWithClauseItem>());
    }
    return clause;
}

// `identifier` [ "(" `aliasExpressionList` ")" ] AS [ ( NOT MATERIALIZED | MATERIALIZED ) ] "(" ... ")"
TvxOwned<TastNode> BuildWithClauseItem(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLWithClauseItem> item = r.New<TSQLWithClauseItem>();
    item->Name.Set(r.Node<TastTokenIdentifier>());
    if (r.Taken()) {
        r.Token(); // (
        item->ColumnNamesList.Set(r.Node<TastAliasExpressionsList>());
        r.Token(); // )
    }
    r.Token(); // AS
    if (r.Taken()) {
        const bool notMaterialized = r.Decision() == G::withClauseItem::kNOT;
        r.Token();
        if (notMaterialized)
            r.Token(); // MATERIALIZED
        if (TPGWithClauseItemExtender *ext = PgWithItemExtender(item.get())) {
            if (notMaterialized)
                ext->SetNotMaterialized(true);
            else
                ext->SetMaterialized(true);
        }
    }
    r.Token(); // (
    item->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
    r.Token(); // )
    return item;
}

TvxOwned<TastNode> BuildAliasExpressionList(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TastAliasExpressionsList> list = r.New<TastAliasExpressionsList>();
    auto addOne = [&] {
        TvxOwned<TSQLAliasExpression> alias = r.New<TSQLAliasExpression>();
        alias->Alias.Set(r.Node<TastToken>());
        list->Add(std::move(alias));
    };
    addOne();
    while (r.Taken()) {
        r.Token(); // ,
        addOne();
    }
    return list;
}

TvxOwned<TastNode> BuildLimitClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // LIMIT
    TvxOwned<TSQLLimit> limit = r.New<TSQLLimit>();
    if (r.Decision() == G::limitClause::kALL)
        r.Token();
    else
        limit->Limit.Set(r.Node<TSQLExpressionItem>());
    return limit;
}

TvxOwned<TastNode> BuildOffsetClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // OFFSET
    TvxOwned<TSQLOffset> offset = r.New<TSQLOffset>();
    offset->Offset.Set(r.Node<TSQLExpressionItem>());
    return offset;
}

TvxOwned<TastNode> BuildOrderByItem(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLOrderByItem> item = r.New<TSQLOrderByItem>();
    item->Expression.Set(r.Node<TSQLExpressionItem>());
    if (r.Taken()) {
        if (r.Decision() == G::orderByItem::kDESC)
            item->Sort = obDesc;
        r.Token();
    }
    if (r.Taken()) {
        r.Token(); // NULLS
        item->NullOrdering = r.Decision() == G::orderByItem::kFIRST ? obnNullsFirst : obnNullsLast;
        r.Token();
    }
    return item;
}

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

// SELECT [ ( ALL | DISTINCT [ ON "(" `expressionsList` ")" ] ) ] `selectList`
void FillSelectClause(P &p, const N &n, TSQLSubQuerySelectExpression *ATarget)
{
    TvxRuleReader r(p, n);
    r.Token(); // SELECT
    if (r.Taken()) {
        if (r.Decision() == G::selectClause::kALL) {
            r.Token();
            ATarget->SelectMode.Set(r.New<TSQLSubQuerySelectModeAll>());
        } else {
            r.Token(); // DISTINCT
            TvxOwned<TSQLSubQuerySelectModeDistinct> mode = r.New<TSQLSubQuerySelectModeDistinct>();
            if (r.Taken()) {
                r.Token(); // ON
                r.Token(); // (
                TvxOwned<TSQLExpressionsList> on = r.Node<TSQLExpressionsList>();
                r.Token(); // )
                if (TPostgreSQLSelectModeDistinctExtender *ext = PgDistinctExtender(mode.get()))
                    ext->DistinctOn.Set(std::move(on));
            }
            ATarget->SelectMode.Set(std::move(mode));
        }
    }
    ATarget->SelectItems.Set(r.Node<TSQLSelectItems>());
}

TvxOwned<TastNode> BuildQuerySpecification(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLSubQuerySelectExpression> q = r.New<TSQLSubQuerySelectExpression>();
    FillSelectClause(p, r.Sub(), q.get());
    if (r.Taken()) {
        TvxOwned<TPgSQLSelectIntoClause> into = r.Node<TPgSQLSelectIntoClause>();
        if (TPgSQLSubQuerySelectExpressionExtender *ext = PgSelectExtender(q.get()))
            ext->IntoClause.Set(std::move(into));
    }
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
    return q;
}

TvxOwned<TastNode> BuildIntoClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // INTO
    TvxOwned<TPgSQLSelectIntoClause> into = r.New<TPgSQLSelectIntoClause>();
    if (r.Taken()) {
        r.Decision(); // TEMPORARY or TEMP
        r.Token();
        into->Temporary = true;
    }
    if (r.Taken())
        r.Token(); // TABLE
    into->TableName.Set(r.Node<TSQLQualifiedName>());
    return into;
}

// --- WINDOW ----------------------------------------------------------------------------

TvxOwned<TastNode> BuildWindowClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLWindowClause> clause = r.New<TSQLWindowClause>();
    clause->Add(r.Node<TSQLWindowItem>());
    while (r.Taken()) {
        r.Token(); // ,
        clause->Add(r.Node<TSQLWindowItem>());
    }
    return clause;
}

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

void AddWord(TastNodeWithList *AList, const char *AWord, bool ASpaceBefore = true)
{
    AList->AddKeyword(QString::fromLatin1(AWord), ASpaceBefore, kNewLine);
}

// One frame bound into the definition's list.
void FillWindowFrame(P &p, const N &n, TastNodeWithList *AList)
{
    TvxRuleReader r(p, n);
    switch (r.Decision()) {
    case G::windowFrame::kUnboundedPreceding:
        r.Token();
        r.Token();
        AddWord(AList, "Unbounded", false);
        AddWord(AList, "Preceding");
        break;
    case G::windowFrame::kPreceding:
        AList->Add(r.Node<TSQLExpressionItem>());
        r.Token();
        AddWord(AList, "Preceding");
        break;
    case G::windowFrame::kCURRENT:
        r.Token();
        r.Token();
        AddWord(AList, "Current", false);
        AddWord(AList, "Row");
        break;
    case G::windowFrame::kFollowing:
        AList->Add(r.Node<TSQLExpressionItem>());
        r.Token();
        AddWord(AList, "Following");
        break;
    default:
        r.Token();
        r.Token();
        AddWord(AList, "Unbounded", false);
        AddWord(AList, "Following");
        break;
    }
}

void FillFrameExclusion(P &p, const N &n, TastNodeWithList *AList)
{
    TvxRuleReader r(p, n);
    r.Token(); // EXCLUDE
    AddWord(AList, "Exclude");
    switch (r.Decision()) {
    case G::frameExclusion::kCURRENT:
        r.Token();
        r.Token();
        AddWord(AList, "Current");
        AddWord(AList, "Row");
        break;
    case G::frameExclusion::kGROUP:
        r.Token();
        AddWord(AList, "Group");
        break;
    case G::frameExclusion::kTIES:
        r.Token();
        AddWord(AList, "Ties");
        break;
    default:
        r.Token();
        r.Token();
        AddWord(AList, "No");
        AddWord(AList, "Others");
        break;
    }
}

// [ `identifier` ] [ PARTITION BY ... ] [ `orderByClause` ] [ frame ]
TvxOwned<TastNode> BuildWindowDefinition(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TPGSQLWindowDefinition> list = r.New<TPGSQLWindowDefinition>();
    bool any = false;
    auto space = [&] {
        if (any)
            list->AddSpace(kNewLine);
        any = true;
    };
    if (r.Taken()) {
        list->Add(r.Node<TastTokenIdentifier>());
        any = true;
    }
    if (r.Taken()) {
        space();
        r.Token(); // PARTITION
        r.Token(); // BY
        AddWord(list.get(), "Partition", false);
        AddWord(list.get(), "By");
        list->AddSpace(kNewLine);
        list->Add(r.Node<TSQLExpressionItem>());
        while (r.Taken()) {
            r.Token(); // ,
            list->AddSymbol(QStringLiteral(","), false, kNewLine);
            list->AddSpace(kNewLine);
            list->Add(r.Node<TSQLExpressionItem>());
        }
    }
    if (r.Taken()) {
        space();
        AddWord(list.get(), "Order", false);
        AddWord(list.get(), "By");
        list->AddSpace(kNewLine);
        list->Add(r.Node<TSQLOrderByClause>());
    }
    if (r.Taken()) {
        space();
        if (r.Taken()) {
            static const char *const units[] = {"Range", "Rows", "Groups"};
            const int unit = r.Decision();
            r.Token();
            AddWord(list.get(), units[qBound(0, unit, 2)], false);
            list->AddSpace(kNewLine);
        } else {
            list->FrameWithoutUnit = list->Count();
        }
        if (r.Decision() == G::windowDefinition::kWindowFrame) {
            FillWindowFrame(p, r.Sub(), list.get());
        } else {
            r.Token(); // BETWEEN
            AddWord(list.get(), "Between", false);
            list->AddSpace(kNewLine);
            FillWindowFrame(p, r.Sub(), list.get());
            r.Token(); // AND
            AddWord(list.get(), "And");
            list->AddSpace(kNewLine);
            FillWindowFrame(p, r.Sub(), list.get());
        }
        if (r.Taken())
            FillFrameExclusion(p, r.Sub(), list.get());
    }
    return list;
}

// --- select list -----------------------------------------------------------------------

TvxOwned<TastNode> BuildSelectItem(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    if (r.Decision() == G::selectItem::kStar) {
        r.Token(); // *
        return r.New<TSQLSelectItemAllColumns>();
    }
    TvxOwned<TSQLExpressionItem> expression = r.Node<TSQLExpressionItem>();
    TvxOwned<TSQLAliasExpressionAlias> alias;
    if (r.Taken()) {
        const bool as = r.Decision() == G::selectItem::kAS;
        if (as)
            r.Token();
        alias = r.New<TSQLAliasExpressionAlias>();
        alias->AsKeyword = as;
        alias->Alias.Set(r.Node<TastToken>());
    }
    // t.* (a table row): all the columns of t; an alias cannot apply. (The
    // class record answers for every select item without a run-time cast.)
    if (expression && expression->InheritsFrom(TSQLExpressionTableRow::StaticClass())) {
        auto *row = static_cast<TSQLExpressionTableRow *>(expression.get());
        TvxOwned<TSQLSelectItemAllTableColumns> item = r.New<TSQLSelectItemAllTableColumns>();
        item->DatabaseObject.Set(row->ObjectName.Extract());
        return item;
    }
    TvxOwned<TSQLSelectItemExpression> item = r.New<TSQLSelectItemExpression>();
    item->Expression.Set(std::move(expression));
    if (alias)
        item->Alias.Set(std::move(alias));
    return item;
}

// --- FROM ----------------------------------------------------------------------------------

TvxOwned<TastNode> BuildSubTableSource(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    const int alternative = r.Decision();
    if (alternative == G::subTableSource::kBrackets) {
        const bool lateral = r.Taken();
        if (lateral)
            r.Token();
        r.Token(); // (
        if (r.Decision() == G::subTableSource::kSubSelectStatement) {
            TvxOwned<TSQLFromQuery> query = r.New<TSQLFromQuery>();
            TvxOwned<TSQLSubSelectStatement> sub = r.Node<TSQLSubSelectStatement>();
            sub->Lateral = lateral;
            query->SubQuery.Set(std::move(sub));
            r.Token(); // )
            if (r.Taken()) {
                query->Alias.Set(r.Node<TSQLAliasObjectAlias>());
                if (r.Taken()) {
                    r.Token(); // (
                    query->ColumnNamesList.Set(r.Node<TastAliasExpressionsList>());
                    r.Token(); // )
                }
            }
            return query;
        }
        // A bracketed join keeps no LATERAL and takes no alias.
        TvxOwned<TSQLFromGroup> group = r.New<TSQLFromGroup>();
        AnsiBuilders::FillTableSource(p, r.Sub(), group.get());
        r.Token(); // )
        return group;
    }
    if (alternative == G::subTableSource::kFunction) {
        TvxOwned<TSQLFromFunction> function = r.New<TSQLFromFunction>();
        if (r.Taken()) {
            r.Token(); // LATERAL
            function->Lateral = true;
        }
        function->Name.Set(r.Node<TSQLDatabaseObject>());
        r.Token(); // (
        function->Params.Set(r.Node<TSQLExpressionsList>());
        r.Token(); // )
        if (r.Taken())
            function->Alias.Set(r.Node<TSQLAliasObjectAlias>());
        return function;
    }
    const bool only = r.Taken();
    if (only)
        r.Token(); // ONLY
    TvxOwned<TSQLFromObject> object = only ? TvxOwned<TSQLFromObject>(r.New<TPGSQLFromObjectOnly>())
                                           : r.New<TSQLFromObject>();
    object->FromObj.Set(r.Node<TSQLDatabaseObject>());
    if (r.Taken())
        object->Alias.Set(r.Node<TSQLAliasObjectAlias>());
    return object;
}

// LEFT, RIGHT or FULL [ OUTER ] (the alternative read before).
TvxOwned<TSQLJoinKindOuter> ReadOuterKind(TvxRuleReader &r, int AWhich)
{
    TvxOwned<TSQLJoinKindOuter> outer;
    switch (AWhich) {
    case G::joinedTable::kLEFT: outer = r.New<TSQLJoinKindLeft>(); break;
    case G::joinedTable::kRIGHT: outer = r.New<TSQLJoinKindRight>(); break;
    default: outer = r.New<TSQLJoinKindFull>(); break;
    }
    r.Token();
    if (r.Taken()) {
        r.Token(); // OUTER
        outer->Outer = true;
    }
    return outer;
}

TvxOwned<TastNode> BuildJoinedTable(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    switch (r.Decision()) {
    case G::joinedTable::kComma:
        r.Token(); // ,
        return r.Node<TSQLFromSource>();
    case G::joinedTable::kCROSS: {
        r.Token(); // CROSS
        r.Token(); // JOIN
        TvxOwned<TSQLFromSource> source = r.Node<TSQLFromSource>();
        source->JoinKind.Set(r.New<TSQLJoinKindCross>());
        return source;
    }
    case G::joinedTable::kQualified: {
        TvxOwned<TSQLJoinKind> kind;
        if (r.Taken()) {
            if (r.Decision() == G::joinedTable::kINNER) {
                r.Token(); // INNER
                kind = r.New<TSQLJoinKindInner>();
            } else {
                kind = ReadOuterKind(r, r.Decision());
            }
        } else {
            kind = r.New<TSQLJoinKindInner>(); // a plain JOIN
        }
        r.Token(); // JOIN
        TvxOwned<TSQLFromSource> source = r.Node<TSQLFromSource>();
        if (r.Taken()) {
            TvxOwned<TSQLFromGroup> group = r.New<TSQLFromGroup>();
            group->Add(std::move(source));
            group->Add(r.Node<TSQLFromSource>());
            while (r.Taken())
                group->Add(r.Node<TSQLFromSource>());
            source = std::move(group);
        }
        source->JoinKind.Set(std::move(kind));
        r.Token(); // ON
        source->JoinOn.Set(r.Node<TSQLExpressionItem>());
        return source;
    }
    default: {
        r.Token(); // NATURAL
        TvxOwned<TSQLJoinKind> kind;
        if (r.Decision() == G::joinedTable::kInner) {
            TvxOwned<TSQLJoinKindInner> inner = r.New<TSQLJoinKindInner>();
            inner->Inner = r.Taken();
            if (inner->Inner)
                r.Token(); // INNER
            kind = std::move(inner);
        } else {
            kind = ReadOuterKind(r, r.Decision());
        }
        r.Token(); // JOIN
        kind->Natural = true;
        TvxOwned<TSQLFromSource> source = r.Node<TSQLFromSource>();
        source->JoinKind.Set(std::move(kind));
        return source;
    }
    }
}

// A dotted name whose parts may be left empty (a..t): each part goes to
// index 0 as it is read, an empty one as an identifier with no text.
template <class T>
TvxOwned<TastNode> BuildDottedNameWithGaps(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<T> name = r.New<T>();
    bool partRead = false;
    for (const N::TItem &item : n.Items()) {
        if (item.IsToken()) {
            if (!partRead)
                name->Insert(0, r.New<TastTokenIdentifier>(QString(), false));
            partRead = false;
            continue;
        }
        name->Insert(0, p.Build(*item.Node));
        partRead = true;
    }
    return name;
}

// --- conditions ---------------------------------------------------------------------

// An operand { WORD operand }: a chain of class TChain over the operands
// AReadOperand reads, or its lone operand as it is.
template <class TChain, class TReadOperand>
TvxOwned<TSQLExpressionItem> ReadChain(TvxRuleReader &r, TReadOperand AReadOperand)
{
    TvxOwned<TSQLExpressionItem> first = AReadOperand(r);
    if (!r.Taken())
        return first;
    TvxOwned<TChain> chain = r.New<TChain>();
    chain->Add(std::move(first));
    do {
        r.Token(); // AND or OR
        chain->Add(AReadOperand(r));
    } while (r.Taken());
    return chain;
}

// One conjunction: `expressionNot` { AND `expressionNot` }.
TvxOwned<TSQLExpressionItem> ReadConjunction(TvxRuleReader &r)
{
    return ReadChain<TSQLExpressionAnd>(r, [](TvxRuleReader &AReader) { return AReader.Node<TSQLExpressionItem>(); });
}

// conjunction { OR conjunction }: AND binds before OR.
TvxOwned<TastNode> BuildExpression(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    return ReadChain<TSQLExpressionOr>(r, ReadConjunction);
}

TvxOwned<TSQLExpressionOperatorBinary> Binary(TvxRuleReader &r, TvxOwned<TSQLExpressionItem> ALeft,
                                              TvxOwned<TSQLOperator> AOperator, TvxOwned<TSQLExpressionItem> ARight)
{
    TvxOwned<TSQLExpressionOperatorBinary> bin = r.New<TSQLExpressionOperatorBinary>();
    bin->LExpression.Set(std::move(ALeft));
    bin->OperatorObj.Set(std::move(AOperator));
    bin->RExpression.Set(std::move(ARight));
    return bin;
}

// The loose form of a comparison: an operator and its right operand only.
TvxOwned<TSQLExpressionItem> ReadLooseComparison(TvxRuleReader &r)
{
    TvxOwned<TSQLOperator> op = r.Node<TSQLOperator>();
    r.Decision(); // a comparison or a quantified comparison
    return Binary(r, nullptr, std::move(op), r.Node<TSQLExpressionItem>());
}

// The comparison over ALeft, if written.
TvxOwned<TSQLExpressionItem> ReadComparisonOver(TvxRuleReader &r, TvxOwned<TSQLExpressionItem> ALeft)
{
    if (!r.Taken())
        return ALeft;
    TvxOwned<TSQLOperator> op = r.Node<TSQLOperator>();
    r.Decision(); // an operand or a quantified comparison
    return Binary(r, std::move(ALeft), std::move(op), r.Node<TSQLExpressionItem>());
}

// An operand and, if written, the comparison over it.
TvxOwned<TSQLExpressionItem> ReadComparison(TvxRuleReader &r)
{
    TvxOwned<TSQLExpressionItem> left = r.Node<TSQLExpressionItem>();
    if (!r.Taken())
        return left;
    TvxOwned<TSQLOperator> op = r.Node<TSQLOperator>();
    r.Decision(); // an operand or a quantified comparison
    return Binary(r, std::move(left), std::move(op), r.Node<TSQLExpressionItem>());
}

TvxOwned<TastNode> BuildExpressionCompare(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    if (r.Decision() == G::expressionCompare::kLoose)
        return ReadLooseComparison(r);
    return ReadComparison(r);
}

TvxOwned<TastNode> BuildExpressionCompWithSet(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TSQLCompareWithSet type = cwsAny;
    switch (r.Decision()) {
    case G::expressionCompWithSet::kALL: type = cwsAll; break;
    case G::expressionCompWithSet::kSOME: type = cwsSome; break;
    default: break;
    }
    r.Token(); // ALL, SOME or ANY
    r.Token(); // (
    TvxOwned<TSQLExpressionItem> result;
    if (r.Decision() == G::expressionCompWithSet::kExpression) {
        TvxOwned<TSQLExpressionCompWithSetExpression> comp = r.New<TSQLExpressionCompWithSetExpression>();
        comp->CompareType = type;
        comp->LExpression.Set(r.Node<TSQLExpressionItem>());
        result = std::move(comp);
    } else {
        TvxOwned<TSQLExpressionCompWithSubQuery> comp = r.New<TSQLExpressionCompWithSubQuery>();
        comp->CompareType = type;
        comp->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
        result = std::move(comp);
    }
    r.Token(); // )
    return result;
}

// [ NOT ] BETWEEN a AND b over ALeft (nil: the left operand left out).
TvxOwned<TSQLExpressionItem> ReadBetween(TvxRuleReader &r, TvxOwned<TSQLExpressionItem> ALeft)
{
    TvxOwned<TSQLExpressionBetween> between = r.New<TSQLExpressionBetween>();
    between->LExpression.Set(std::move(ALeft));
    between->HaveNot = r.Taken();
    if (between->HaveNot)
        r.Token();
    r.Token(); // BETWEEN
    between->Min.Set(r.Node<TSQLExpressionItem>());
    r.Token(); // AND
    between->Max.Set(r.Node<TSQLExpressionItem>());
    return between;
}

// [ NOT ] ( LIKE | ILIKE | SIMILAR TO ) pattern [ ESCAPE e ] over ALeft; the
// alternatives of the operator word are read with ALike, ASimilar.
TvxOwned<TSQLExpressionItem> ReadLike(TvxRuleReader &r, TvxOwned<TSQLExpressionItem> ALeft, int ALike, int AILike)
{
    TvxOwned<TSQLExpressionLikeTemplate> like = r.New<TSQLExpressionLikeTemplate>();
    like->LExpression.Set(std::move(ALeft));
    like->HaveNot = r.Taken();
    if (like->HaveNot)
        r.Token();
    const int word = r.Decision();
    r.Token();
    if (word == ALike) {
        like->LikeOperator = QStringLiteral("Like");
    } else if (word == AILike) {
        like->LikeOperator = QStringLiteral("ILike");
    } else {
        r.Token(); // TO
        like->LikeOperator = QStringLiteral("Similar To");
    }
    r.Decision(); // an operand or a quantified comparison
    like->Like.Set(r.Node<TSQLExpressionItem>());
    if (r.Taken()) {
        r.Token(); // ESCAPE
        like->Escape.Set(r.Node<TSQLExpressionItem>());
    }
    return like;
}

// [ NOT ] IN "(" ( `subSelectStatement` | `expressionsList` ) ")" over ALeft.
TvxOwned<TSQLExpressionItem> ReadIn(TvxRuleReader &r, TvxOwned<TSQLExpressionItem> ALeft)
{
    const bool haveNot = r.Taken();
    if (haveNot)
        r.Token();
    r.Token(); // IN
    r.Token(); // (
    TvxOwned<TSQLExpressionIn> in;
    if (r.Decision() == G::predicateTests::kSubSelectStatement) {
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

// The predicates over an operand: its IN tests first, then BETWEEN and LIKE.
// The choices an IN list or subquery makes, numbered alike wherever it is
// written.
static_assert(G::expressionLogical::kSubSelectStatement == G::predicateTests::kSubSelectStatement &&
              G::expressionLogical::kExpressionsList == G::predicateTests::kExpressionsList);

// ( between: ... | like: ... ) over ALeft, its alternative AChoice.
TvxOwned<TSQLExpressionItem> ReadBetweenOrLike(TvxRuleReader &r, TvxOwned<TSQLExpressionItem> ALeft, int AChoice)
{
    if (AChoice == G::predicateTests::kBetween)
        return ReadBetween(r, std::move(ALeft));
    return ReadLike(r, std::move(ALeft), G::predicateTests::kLIKE, G::predicateTests::kILIKE);
}

// `predicateTests` over AOperand: IN lists, then BETWEEN and LIKE tests, the
// first of them choosing the alternative.
TvxOwned<TSQLExpressionItem> ReadPredicateTests(P &p, const N &n, TvxOwned<TSQLExpressionItem> AOperand)
{
    using T = G::predicateTests;
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionItem> node = std::move(AOperand);
    const int first = r.Decision();
    if (first == T::kIn) {
        node = ReadIn(r, std::move(node));
        while (r.Taken())
            node = ReadIn(r, std::move(node));
    } else {
        node = ReadBetweenOrLike(r, std::move(node), first);
    }
    while (r.Taken()) {
        const int next = r.Decision();
        node = ReadBetweenOrLike(r, std::move(node), next);
    }
    return node;
}

// An operand (or a loose IN) and its predicates; the loose BETWEEN and LIKE
// and OVERLAPS are their rules' nodes. An operand without predicates is
// handed on as it is (the parser builds it in place).
TvxOwned<TastNode> BuildExpressionLogical(P &p, const N &n)
{
    using T = G::expressionLogical;
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionItem> node;
    switch (r.Decision()) {
    case T::kOperand:
        node = r.Node<TSQLExpressionItem>();
        break;
    case T::kIn:
        node = ReadIn(r, nullptr);
        break;
    default:
        return r.Node<TSQLExpressionItem>();
    }
    if (!r.Taken())
        return node;
    return ReadPredicateTests(p, r.Sub(), std::move(node));
}

TvxOwned<TSQLExpressionItem> ReadOperatorChain(P &p, TvxRuleReader &r);

// NOT, or the comparison level read in the same rule, and the levels of IN,
// BETWEEN and LIKE and of the operators of operator characters with it: the
// operand's operators and predicates are read here as expressionOper and
// expressionLogical read them (a bare operand so passes two levels less), as
// are the loose IN, BETWEEN and LIKE and OVERLAPS; the right operand of a
// comparison goes through expressionLogical.
static_assert(G::expressionNot::kSubSelectStatement == G::predicateTests::kSubSelectStatement &&
              G::expressionNot::kExpressionsList == G::predicateTests::kExpressionsList);
TvxOwned<TastNode> BuildExpressionNot(P &p, const N &n)
{
    using T = G::expressionNot;
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionItem> node;
    switch (r.Decision()) {
    case T::kNOT: {
        r.Token(); // NOT
        TvxOwned<TSQLExpressionNot> negation = r.New<TSQLExpressionNot>();
        negation->LExpression.Set(r.Node<TSQLExpressionItem>());
        return negation;
    }
    case T::kLoose: return ReadLooseComparison(r);
    case T::kOperand:
        node = ReadOperatorChain(p, r);
        if (r.Taken())
            node = ReadPredicateTests(p, r.Sub(), std::move(node));
        break;
    default:
        if (r.Decision() == T::kIn) {
            node = ReadIn(r, nullptr);
            if (r.Taken())
                node = ReadPredicateTests(p, r.Sub(), std::move(node));
        } else {
            node = r.Node<TSQLExpressionItem>();
        }
        break;
    }
    return ReadComparisonOver(r, std::move(node));
}

TvxOwned<TastNode> BuildExpressionBetweenIncomplete(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionItem> node = ReadBetween(r, nullptr);
    while (r.Taken())
        node = ReadBetween(r, std::move(node));
    return node;
}

TvxOwned<TastNode> BuildExpressionLikeIncomplete(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    return ReadLike(r, nullptr, G::expressionLikeIncomplete::kLIKE, G::expressionLikeIncomplete::kILIKE);
}

TvxOwned<TastNode> BuildExpressionOverlaps(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionOverlaps> node = r.New<TSQLExpressionOverlaps>();
    r.Token(); // (
    node->LeftBegin.Set(r.Node<TSQLExpressionItem>());
    r.Token(); // ,
    node->LeftEnd.Set(r.Node<TSQLExpressionItem>());
    r.Token(); // )
    r.Token(); // OVERLAPS
    r.Token(); // (
    node->RightBegin.Set(r.Node<TSQLExpressionItem>());
    r.Token(); // ,
    node->RightEnd.Set(r.Node<TSQLExpressionItem>());
    r.Token(); // )
    return node;
}

TvxOwned<TastNode> BuildSQLOperator(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    if (r.Decision() == G::SQLOperator::kOperator)
        return r.New<TSQLOperator>(AnsiBuilders::SharedTokenText(r.Token()));
    r.Token(); // OPERATOR
    r.Token(); // (
    TvxOwned<TPGSQLOperator> op = r.New<TPGSQLOperator>();
    if (r.Taken()) {
        op->SchemaName.Set(r.Node<TastTokenIdentifier>());
        r.Token(); // .
    }
    op->OperatorName = r.TokenText();
    r.Token(); // )
    return op;
}

// { WORD }: postfix tests of class T over ANode.
template <class T>
TvxOwned<TSQLExpressionItem> ReadPostfixTests(TvxRuleReader &r, TvxOwned<TSQLExpressionItem> ANode)
{
    while (r.Taken()) {
        r.Token();
        TvxOwned<T> test = r.New<T>();
        test->LExpression.Set(std::move(ANode));
        ANode = std::move(test);
    }
    return ANode;
}

// IS [ NOT ] ( TRUE | FALSE | NULL | UNKNOWN | DISTINCT FROM value ) over ALeft (the choice of
// the word numbered alike wherever the test is written).
static_assert(G::expressionIsNotNull::kTRUE == G::postfixTests::kTRUE &&
              G::expressionIsNotNull::kFALSE == G::postfixTests::kFALSE &&
              G::expressionIsNotNull::kNULL == G::postfixTests::kNULL &&
              G::expressionIsNotNull::kUNKNOWN == G::postfixTests::kUNKNOWN &&
              G::expressionOper::kTRUE == G::postfixTests::kTRUE &&
              G::expressionOper::kFALSE == G::postfixTests::kFALSE &&
              G::expressionOper::kNULL == G::postfixTests::kNULL &&
              G::expressionOper::kUNKNOWN == G::postfixTests::kUNKNOWN &&
              G::expressionIsNotNull::kDistinct == G::postfixTests::kDistinct &&
              G::expressionOper::kDistinct == G::postfixTests::kDistinct &&
              G::expressionNot::kDistinct == G::postfixTests::kDistinct &&
              G::frameExpressionNot::kDistinct == G::postfixTests::kDistinct &&
              G::windowExpressionNot::kDistinct == G::postfixTests::kDistinct &&
              G::windowExpressionOper::kDistinct == G::postfixTests::kDistinct &&
              G::windowExpressionIsNotNull::kDistinct == G::postfixTests::kDistinct);
TvxOwned<TSQLExpressionItem> ReadIs(TvxRuleReader &r, TvxOwned<TSQLExpressionItem> ALeft)
{
    r.Token(); // IS
    const bool haveNot = r.Taken();
    if (haveNot)
        r.Token();
    TvxOwned<TSQLExpressionItem> node;
    switch (r.Decision()) {
    case G::postfixTests::kDistinct: {
        // IS [ NOT ] DISTINCT FROM value
        TvxOwned<TSQLExpressionIsDistinctFrom> is = r.New<TSQLExpressionIsDistinctFrom>();
        is->HaveNot = haveNot;
        is->LExpression.Set(std::move(ALeft));
        r.Token(); // DISTINCT
        r.Token(); // FROM
        is->RExpression.Set(r.Node<TSQLExpressionItem>());
        return is;
    }
    case G::postfixTests::kTRUE: {
        TvxOwned<TSQLExpressionIsTrue> is = r.New<TSQLExpressionIsTrue>();
        is->HaveNot = haveNot;
        is->LExpression.Set(std::move(ALeft));
        node = std::move(is);
        break;
    }
    case G::postfixTests::kFALSE: {
        TvxOwned<TSQLExpressionIsFalse> is = r.New<TSQLExpressionIsFalse>();
        is->HaveNot = haveNot;
        is->LExpression.Set(std::move(ALeft));
        node = std::move(is);
        break;
    }
    case G::postfixTests::kNULL: {
        TvxOwned<TSQLExpressionIsNull> is = r.New<TSQLExpressionIsNull>();
        is->HaveNot = haveNot;
        is->LExpression.Set(std::move(ALeft));
        node = std::move(is);
        break;
    }
    default: {
        TvxOwned<TSQLExpressionIsUnknown> is = r.New<TSQLExpressionIsUnknown>();
        is->HaveNot = haveNot;
        is->LExpression.Set(std::move(ALeft));
        node = std::move(is);
        break;
    }
    }
    r.Token(); // the word
    return node;
}

// A postfix test of class T over ANode, its word read.
template <class T>
TvxOwned<TSQLExpressionItem> ReadPostfixTest(TvxRuleReader &r, TvxOwned<TSQLExpressionItem> ANode)
{
    r.Token();
    TvxOwned<T> test = r.New<T>();
    test->LExpression.Set(std::move(ANode));
    return test;
}

// `postfixTests` over AOperand: the tests after an operand, tightest first
// (IS [ NOT ] TRUE ..., then ISNULL, then NOTNULL), the first of them
// choosing the alternative.
TvxOwned<TSQLExpressionItem> ReadPostfixTail(P &p, const N &n, TvxOwned<TSQLExpressionItem> AOperand)
{
    using T = G::postfixTests;
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionItem> node = std::move(AOperand);
    switch (r.Decision()) {
    case T::kIs:
        node = ReadIs(r, std::move(node));
        while (r.Taken())
            node = ReadIs(r, std::move(node));
        node = ReadPostfixTests<TSQLExpressionIsNullOp>(r, std::move(node));
        break;
    case T::kIsNull:
        node = ReadPostfixTest<TSQLExpressionIsNullOp>(r, std::move(node));
        node = ReadPostfixTests<TSQLExpressionIsNullOp>(r, std::move(node));
        break;
    default:
        node = ReadPostfixTest<TSQLExpressionNotNull>(r, std::move(node));
        break;
    }
    return ReadPostfixTests<TSQLExpressionNotNull>(r, std::move(node));
}

// A postfix test without its operand (NOTNULL ..., ISNULL ..., IS [ NOT ]
// TRUE ...), as AForm tells, and the tests after it.
enum class TLoosePostfix { NotNull, IsNull, Is };
TvxOwned<TSQLExpressionItem> ReadLoosePostfix(P &p, TvxRuleReader &r, TLoosePostfix AForm)
{
    TvxOwned<TSQLExpressionItem> node;
    switch (AForm) {
    case TLoosePostfix::NotNull:
        r.Token(); // NOTNULL
        return ReadPostfixTests<TSQLExpressionNotNull>(r, r.New<TSQLExpressionNotNull>());
    case TLoosePostfix::IsNull:
        r.Token(); // ISNULL
        node = ReadPostfixTests<TSQLExpressionIsNullOp>(r, r.New<TSQLExpressionIsNullOp>());
        return ReadPostfixTests<TSQLExpressionNotNull>(r, std::move(node));
    case TLoosePostfix::Is:
        break;
    }
    node = ReadIs(r, nullptr);
    if (!r.Taken())
        return node;
    return ReadPostfixTail(p, r.Sub(), std::move(node));
}

// The postfix tests, tightest first: IS [ NOT ] TRUE ..., then ISNULL, then
// NOTNULL; each may also stand without its operand (the loose forms). An
// operand with none is handed on as it is (the parser builds it in place).
TvxOwned<TastNode> BuildExpressionPostfixTests(P &p, const N &n)
{
    using T = G::expressionIsNotNull;
    TvxRuleReader r(p, n);
    switch (r.Decision()) {
    case T::kNotNull:
        return ReadLoosePostfix(p, r, TLoosePostfix::NotNull);
    case T::kIsNull:
        return ReadLoosePostfix(p, r, TLoosePostfix::IsNull);
    case T::kIsLoose:
        return ReadLoosePostfix(p, r, TLoosePostfix::Is);
    default:
        break;
    }
    TvxOwned<TSQLExpressionItem> node = r.Node<TSQLExpressionItem>();
    if (!r.Taken())
        return node;
    return ReadPostfixTail(p, r.Sub(), std::move(node));
}

// Operators of operator characters (and OPERATOR(...)) from the left. The
// first operand is read here with the postfix tests after it, as
// expressionIsNotNull reads them (a bare operand so passes one level less);
// the operands after an operator go through expressionIsNotNull. Read where
// expressionOper is written out: its rule and the operand of expressionNot.
static_assert(G::expressionNot::kLooseOperator == G::expressionOper::kLoose &&
              G::expressionNot::kTerm == G::expressionOper::kOperand &&
              G::expressionNot::kLoosePostfix == G::expressionOper::kLoosePostfix &&
              G::expressionNot::kNotNull == G::expressionOper::kNotNull &&
              G::expressionNot::kIsNull == G::expressionOper::kIsNull &&
              G::expressionNot::kTRUE == G::expressionOper::kTRUE &&
              G::expressionNot::kFALSE == G::expressionOper::kFALSE &&
              G::expressionNot::kNULL == G::expressionOper::kNULL &&
              G::expressionNot::kUNKNOWN == G::expressionOper::kUNKNOWN);
TvxOwned<TSQLExpressionItem> ReadOperatorChain(P &p, TvxRuleReader &r)
{
    using T = G::expressionOper;
    TvxOwned<TSQLExpressionItem> node;
    switch (r.Decision()) {
    case T::kLoose: {
        TvxOwned<TSQLOperator> op = r.Node<TSQLOperator>();
        r.Decision();
        node = Binary(r, nullptr, std::move(op), r.Node<TSQLExpressionItem>());
        break;
    }
    case T::kOperand:
        node = r.Node<TSQLExpressionItem>();
        if (r.Taken())
            node = ReadPostfixTail(p, r.Sub(), std::move(node));
        break;
    default:
        switch (r.Decision()) {
        case T::kNotNull:
            node = ReadLoosePostfix(p, r, TLoosePostfix::NotNull);
            break;
        case T::kIsNull:
            node = ReadLoosePostfix(p, r, TLoosePostfix::IsNull);
            break;
        default:
            node = ReadLoosePostfix(p, r, TLoosePostfix::Is);
            break;
        }
        break;
    }
    while (r.Taken()) {
        TvxOwned<TSQLOperator> op = r.Node<TSQLOperator>();
        r.Decision();
        node = Binary(r, std::move(node), std::move(op), r.Node<TSQLExpressionItem>());
    }
    return node;
}

TvxOwned<TastNode> BuildExpressionOper(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    return ReadOperatorChain(p, r);
}

// Whether a rule of the window's copies has the choices of the rule it copies:
// the same shape once the "Window" its labels take from the copied rules'
// names is left out.
constexpr bool SameChoices(const char *ACopy, const char *AOriginal)
{
    constexpr char kWindow[] = "Window";
    while (*ACopy && *ACopy == *AOriginal) {
        const bool label = *ACopy == 'k';
        ++ACopy;
        ++AOriginal;
        if (label) {
            int i = 0;
            while (kWindow[i] && ACopy[i] == kWindow[i])
                ++i;
            if (!kWindow[i])
                ACopy += i;
        }
    }
    return *ACopy == 0 && *AOriginal == 0;
}

#define PGSQL_SAME_CHOICES(ACopy, AOriginal)                                                                         \
    static_assert(SameChoices(G::ACopy::Shape, G::AOriginal::Shape), #ACopy " must keep the choices of " #AOriginal)
PGSQL_SAME_CHOICES(windowOrderByClause, orderByClause);
PGSQL_SAME_CHOICES(windowOrderByItem, orderByItem);
PGSQL_SAME_CHOICES(windowExpression, expression);
PGSQL_SAME_CHOICES(windowExpressionNot, expressionNot);
PGSQL_SAME_CHOICES(windowExpressionCompare, expressionCompare);
PGSQL_SAME_CHOICES(windowExpressionLogical, expressionLogical);
PGSQL_SAME_CHOICES(windowPredicateTests, predicateTests);
PGSQL_SAME_CHOICES(windowExpressionOper, expressionOper);
PGSQL_SAME_CHOICES(windowExpressionBetweenIncomplete, expressionBetweenIncomplete);
PGSQL_SAME_CHOICES(windowExpressionLikeIncomplete, expressionLikeIncomplete);
PGSQL_SAME_CHOICES(windowExpressionIsNotNull, expressionIsNotNull);
PGSQL_SAME_CHOICES(windowExpressionAdd, expressionAdd);
PGSQL_SAME_CHOICES(windowArithmeticTail, arithmeticTail);
PGSQL_SAME_CHOICES(windowExpressionUnary, expressionUnary);
PGSQL_SAME_CHOICES(windowTermSuffixes, termSuffixes);
PGSQL_SAME_CHOICES(windowExpressionTerm, expressionTerm);
static_assert(!SameChoices(G::windowExpressionTerm::Shape, G::expressionUnary::Shape));
static_assert(SameChoices(G::frameExpression::Shape, G::expression::Shape) &&
              SameChoices(G::frameExpressionNot::Shape, G::expressionNot::Shape));
#undef PGSQL_SAME_CHOICES

TvxRuleBuilders MakeRuleBuilders()
{
    TvxRuleBuilders builders;
    auto reg = [&builders](const char *ARule, TvxRuleBuilderFunction ABuilder, uint64_t AHandsOn = 0) {
        builders.Register(QString::fromLatin1(ARule), ABuilder, AHandsOn);
    };
    using AnsiBuilders::Alternatives;
    using AnsiBuilders::kHandsOn;
    reg("PGSQL", AnsiBuilders::BuildStartRule);
    reg("selectStatement", BuildSelectStatement);
    reg("withClause", BuildWithClause);
    reg("queryExpression", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TSQLSubQueryExpressions> group(TSQLSubQueryExpressions::Create(p.SQLContext()));
        FillQueryExpression(p, n, group.get());
        return group;
    });
    reg("orderByClause", AnsiBuilders::BuildOrderByClause);
    reg("limitClause", BuildLimitClause);
    reg("offsetClause", BuildOffsetClause);
    reg("aliasExpressionList", BuildAliasExpressionList);
    reg("aliasExpression", AnsiBuilders::BuildSubExpression, kHandsOn);
    reg("withClauseItem", BuildWithClauseItem);
    reg("identifier", BuildIdentifier);
    reg("subSelectStatement", BuildSubSelectStatement);
    reg("orderByItem", BuildOrderByItem);
    reg("subQueryExpression", BuildSubQueryExpression, Alternatives({G::subQueryExpression::kQuerySpecification}));
    reg("querySpecification", BuildQuerySpecification);
    reg("selectClause", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TSQLSubQuerySelectExpression> q(TSQLSubQuerySelectExpression::Create(p.SQLContext()));
        FillSelectClause(p, n, q.get());
        return q;
    });
    reg("intoClause", BuildIntoClause);
    reg("fromClause", AnsiBuilders::BuildFromClause);
    reg("groupByList", AnsiBuilders::BuildGroupByList);
    reg("windowClause", BuildWindowClause);
    reg("windowItem", BuildWindowItem);
    reg("windowDefinition", BuildWindowDefinition);
    reg("windowFrame", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TastNodeWithList> list(TastNodeWithList::Create(p.SQLContext()));
        FillWindowFrame(p, n, list.get());
        return list;
    });
    reg("frameExclusion", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TastNodeWithList> list(TastNodeWithList::Create(p.SQLContext()));
        FillFrameExclusion(p, n, list.get());
        return list;
    });
    reg("qualifiedName", AnsiBuilders::BuildDottedName<TSQLQualifiedName>);
    reg("expressionsList", AnsiBuilders::BuildExpressionsList);
    reg("selectList", AnsiBuilders::BuildSelectList);
    reg("selectItem", BuildSelectItem);
    reg("tableSource", AnsiBuilders::BuildTableSource);
    reg("subTableSource", BuildSubTableSource);
    reg("joinedTable", BuildJoinedTable);
    reg("aliasObject", AnsiBuilders::BuildAliasObject);
    reg("dbObject", BuildDottedNameWithGaps<TSQLDatabaseObject>);
    reg("dbColumn", BuildDottedNameWithGaps<TSQLObjectColumn>);
    reg("functionParametersList", AnsiBuilders::BuildFunctionParametersList<G::Choices>);
    reg("expression", BuildExpression, kHandsOn);
    reg("expressionNot", BuildExpressionNot, Alternatives({G::expressionNot::kOperand}));
    // A frame bound's value: its first operand reads the arithmetic levels as
    // loops, so that a bound after a window's value is told apart as it
    // always was.
    reg("frameExpression", BuildExpression, kHandsOn);
    reg("frameExpressionNot", BuildExpressionNot, Alternatives({G::frameExpressionNot::kOperand}));
    reg("expressionCompare", BuildExpressionCompare, Alternatives({G::expressionCompare::kOperand}));
    reg("comparisonOperator", AnsiBuilders::BuildComparisonOperator);
    reg("expressionCompWithSet", BuildExpressionCompWithSet);
    reg("expressionLogical", BuildExpressionLogical, kHandsOn);
    // Read by the builder of the level above (ReadPredicateTests), never built alone.
    reg("predicateTests", AnsiBuilders::BuildNothing);
    reg("expressionOper", BuildExpressionOper, kHandsOn);
    reg("expressionBetweenIncomplete", BuildExpressionBetweenIncomplete);
    reg("expressionLikeIncomplete", BuildExpressionLikeIncomplete);
    reg("expressionOverlaps", BuildExpressionOverlaps);
    reg("SQLOperator", BuildSQLOperator);
    reg("expressionIsNotNull", BuildExpressionPostfixTests, kHandsOn);
    // Read by the builder of the level above (ReadPostfixTail), never built alone.
    reg("postfixTests", AnsiBuilders::BuildNothing);
    reg("keywordAsIdentifier", AnsiBuilders::BuildNothing);
    // The rules a window's PARTITION BY and ORDER BY read are those above
    // under other names (see the grammar): the same builders, the same trees.
    reg("windowOrderByClause", AnsiBuilders::BuildOrderByClause);
    reg("windowOrderByItem", BuildOrderByItem);
    reg("windowExpression", BuildExpression, kHandsOn);
    reg("windowExpressionNot", BuildExpressionNot, Alternatives({G::windowExpressionNot::kOperand}));
    reg("windowExpressionCompare", BuildExpressionCompare, Alternatives({G::windowExpressionCompare::kOperand}));
    reg("windowExpressionLogical", BuildExpressionLogical, kHandsOn);
    reg("windowPredicateTests", AnsiBuilders::BuildNothing);
    reg("windowExpressionOper", BuildExpressionOper, kHandsOn);
    reg("windowExpressionBetweenIncomplete", BuildExpressionBetweenIncomplete);
    reg("windowExpressionLikeIncomplete", BuildExpressionLikeIncomplete);
    reg("windowExpressionIsNotNull", BuildExpressionPostfixTests, kHandsOn);
    RegisterPGSQLValueBuilders(builders);
    return builders;
}

} // namespace

const TvxPredicateTable &PGSQLParser::Predicates()
{
    static const TvxPredicateTable predicates = MakePredicates();
    return predicates;
}

const TvxGrammar &PGSQLParser::GrammarTables()
{
    static const std::unique_ptr<TvxGrammar> grammar = [] {
        std::unique_ptr<TvxGrammar> g =
            LoadAnsiGrammar(QStringLiteral("PGSQL"), PGSQLScanner::TokenTable(), Predicates(), G::RuleNames);
        // One bracket level of an expression activates the five rules
        // expression, expressionNot, expressionAdd, expressionUnary and
        // expressionTerm (expressionNot reads the operand's operators,
        // postfix tests and predicates, so expressionOper,
        // expressionIsNotNull and expressionLogical are passed by).
        g->SetRulesPerBracketLevel(5);
        return g;
    }();
    return *grammar;
}

const TvxRuleBuilders &PGSQLParser::RuleBuilders()
{
    static const TvxRuleBuilders builders = MakeRuleBuilders();
    return builders;
}

PGSQLParser::PGSQLParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext)
    : TvxGrammarParser(AScanner, ASQLContext, GrammarTables(), &RuleBuilders())
{
    SetEntryRule(TvxParseEntry::LogicalExpression, QStringLiteral("expression"));
    // Room for the bracket levels and one level more for the rules from the
    // statement down to its outermost value: a statement nests as many
    // brackets as it did when a level took eight rules.
    SetMaxDepth(GrammarTables().DepthLimit() + GrammarTables().RulesPerBracketLevel());
}

const PGSQLParser::TKnownAggregate *PGSQLParser::KnownAggregate(const QString &AText, bool ACaseSensitive) const
{
    for (const TKnownAggregate &known : fKnownAggregates)
        if (known.CaseSensitive == ACaseSensitive && known.Text == AText)
            return &known;
    return nullptr;
}
