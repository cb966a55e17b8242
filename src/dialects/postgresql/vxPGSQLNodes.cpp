/*
 * Writes the PostgreSQL-only parts of a syntax tree back to SQL text and carries their plain
 * values through node copies. Nodes print themselves in BuildSQLDirect, while extenders are handed
 * the node they belong to in BuildSQLForNode and print it with the clauses they hold. Child nodes
 * are registered in RegisterASTFields; flags and numbers are copied in DoConditionalAssign
 * instead. The window definition is the special case: it may parse its own output before it
 * settles on a spelling, with a thread-local flag that stops this trial from starting another. The
 * functions at the end give typed access to a node's extender.
 */
#include "dialects/postgresql/vxPGSQLNodes.h"

#include "core/vxASTStatements.h"
#include "core/vxASTWriting.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "platform/Exception.h"

#include <memory>

// ---------------------------------------------------------------------------
// TPgSQLSelectIntoClause

VX_AST_DEFINE_CLASS(TPgSQLSelectIntoClause)

void TPgSQLSelectIntoClause::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    // TableName is a child node and is registered here; Temporary is a plain bool, so
    // DoConditionalAssign has to copy it by hand.
    AList->Add(&TableName, &StaticClass());
}

void TPgSQLSelectIntoClause::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                                 const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                 TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    // A source of another class leaves Temporary as it was.
    if (auto *source = dynamic_cast<TPgSQLSelectIntoClause *>(ASource))
        Temporary = source->Temporary;
}

void TPgSQLSelectIntoClause::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->WriteKeyword(QStringLiteral("Into"));
    // The scope lasts to the end of the method, so the optional Temporary, the word Table and the
    // name are all written under it.
    TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
    Builder->NewLineOrSpace(vxNewLineAfterPartKeywords(Format), 1);
    if (Temporary)
        Builder->WriteKeywordAndSpace(QStringLiteral("Temporary"), 3);
    // Table is written in either case: the result is INTO TABLE t, or INTO TEMPORARY TABLE t when
    // the flag is set.
    Builder->WriteKeywordAndSpace(QStringLiteral("Table"), 3);
    if (TableName)
        TableName->BuildSQL(Builder, Format);
}

// ---------------------------------------------------------------------------
// TPGSQLOperator

VX_AST_DEFINE_CLASS(TPGSQLOperator)

void TPGSQLOperator::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&SchemaName, &StaticClass());
}

// The inherited method writes the operator itself between the brackets. With the schema pg_catalog
// and the operator + the text is OPERATOR(pg_catalog.+); without a schema it is OPERATOR(+), the
// dot being left out together with the name.
void TPGSQLOperator::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->WriteKeyword(QStringLiteral("Operator"));
    Builder->WriteSymbol(QStringLiteral("("));
    if (SchemaName) {
        SchemaName->BuildSQL(Builder, Format);
        Builder->WriteSymbol(QStringLiteral("."));
    }
    inherited::BuildSQLDirect(Builder, Format);
    Builder->WriteSymbol(QStringLiteral(")"));
}

// ---------------------------------------------------------------------------
// TPGSQLFromObjectOnly

VX_AST_DEFINE_CLASS(TPGSQLFromObjectOnly)

void TPGSQLFromObjectOnly::BuildExpression(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // Just the expression part is overridden, so ONLY lands directly before what the base class
    // writes for it.
    Builder->WriteKeywordAndSpace(QStringLiteral("Only"), 3);
    inherited::BuildExpression(Builder, Format);
}

// ---------------------------------------------------------------------------
// TPGSQLPositionalParam

VX_AST_DEFINE_CLASS(TPGSQLPositionalParam)

void TPGSQLPositionalParam::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                                const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    // ParamNum is not a child node, so without this line a copy would keep its own number and $2
    // could turn into $0, the default.
    if (auto *source = dynamic_cast<TPGSQLPositionalParam *>(ASource))
        ParamNum = source->ParamNum;
}

void TPGSQLPositionalParam::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *)
{
    // "$n", as the server reads a parameter (this dialect reads the text
    // back as the name $n, which prints the same).
    Builder->WriteSymbol(QStringLiteral("$") + QString::number(ParamNum));
}

// ---------------------------------------------------------------------------
// TPGSQLWindowDefinition

VX_AST_DEFINE_CLASS(TPGSQLWindowDefinition)

namespace {

// Set while a definition is written as it is to see how it reads back: the
// definitions written then (and those read back) are written as they are.
thread_local bool tlWritingWindowAsIs = false;

} // namespace

void TPGSQLWindowDefinition::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                                 const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                 TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    // FrameWithoutUnit is an index into the items, so it holds for the copy as long as the items
    // before the frame keep their positions.
    if (auto *source = dynamic_cast<TPGSQLWindowDefinition *>(ASource))
        FrameWithoutUnit = source->FrameWithoutUnit;
}

// Walks back from the frame over spaces and new lines to the first real item and decides whether
// that item can be set apart. With the items ORDER BY clause, space, bound and FrameWithoutUnit =
// 2, the loop starts at 1, skips the space and judges the clause at 0. Null means there is nothing
// to set apart, and BuildSQLDirect then writes the definition as it is.
TastNode *TPGSQLWindowDefinition::ItemBeforeFrame() const
{
    // -1 stands for no such frame, and 0 for a frame that opens the definition and so has nothing
    // before it. An index equal to Count() is still accepted, as the loop starts one below it.
    if (FrameWithoutUnit <= 0 || FrameWithoutUnit > Count())
        return nullptr;
    for (int i = FrameWithoutUnit - 1; i >= 0; --i) {
        TastNode *item = Items(i);
        if (dynamic_cast<TastNodeSpace *>(item) || dynamic_cast<TastNodeNewLine *>(item))
            continue;
        if (auto *order = dynamic_cast<TSQLOrderByClause *>(item)) {
            // Only an item that ends in its value: DESC and NULLS stand
            // between a value and the frame already.
            TSQLOrderByItem *last = order->Count() > 0 ? order->Items(order->Count() - 1) : nullptr;
            // What counts is the last item, the one next to the frame: ORDER BY a DESC, b
            // qualifies, ORDER BY a, b DESC does not. An empty clause gives a null item and falls
            // through to null.
            if (last && last->Sort == obAsc && last->NullOrdering == obnDefault && !last->PostExpression)
                return item;
            return nullptr;
        }
        // A value in brackets is already closed off and is not returned; nor is an item that is no
        // expression, such as a keyword.
        if (dynamic_cast<TSQLExpressionItem *>(item) && !dynamic_cast<TSQLExpressionBrackets *>(item))
            return item;
        return nullptr;
    }
    return nullptr;
}

// Unlike ItemBeforeFrame, this needs an item at the index itself, so an index equal to Count() is
// refused. An item that is no expression makes bound null, and the second cast then passes that
// null on to the caller.
TSQLExpressionItem *TPGSQLWindowDefinition::FrameBound() const
{
    if (FrameWithoutUnit < 0 || FrameWithoutUnit >= Count())
        return nullptr;
    auto *bound = dynamic_cast<TSQLExpressionItem *>(Items(FrameWithoutUnit));
    return dynamic_cast<TSQLExpressionBrackets *>(bound) ? nullptr : bound;
}

// Writes the items in order, for the trial texts of ReadsBack as well as for the final text, so
// that what was tested is what gets printed. If the clause of ORDER BY t.a (1) PRECEDING is
// AApart, the result is ORDER BY t.a ASC (1) PRECEDING; if the value of PARTITION BY t.a is
// AApart, it comes out as PARTITION BY (t.a). With both pointers null, the items are written
// unchanged.
void TPGSQLWindowDefinition::BuildItems(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format, TastNode *AApart,
                                        TastNode *ABracketed, bool AWriteAsc)
{
    for (int i = 0; i < Count(); ++i) {
        TastNode *item = Items(i);
        // An ORDER BY clause cannot be put in brackets as a whole, so it is closed by its
        // direction. This test has to come before the next branch, which would bracket it.
        if (item == AApart && dynamic_cast<TSQLOrderByClause *>(item)) {
            item->BuildSQL(Builder, Format);
            if (AWriteAsc) {
                Builder->Space(3);
                Builder->WriteKeyword(QStringLiteral("Asc"));
            }
        } else if (item == AApart || item == ABracketed) {
            Builder->WriteSymbol(QStringLiteral("("));
            item->BuildSQL(Builder, Format);
            Builder->WriteSymbol(QStringLiteral(")"));
        } else {
            item->BuildSQL(Builder, Format);
        }
    }
}

// Writes the definition in the given way, parses it inside a small probe query and compares the
// text of the parsed definition with the expected one. A platform exception on the way, such as
// one for a syntax error, counts as not reading back; exceptions of other types go on to the
// caller.
bool TPGSQLWindowDefinition::ReadsBack(TastNode *AApart, TastNode *ABracketed)
{
    TvxBaseSQLContext *context = SQLContext();
    // Without a context there is no parser to ask, so the text counts as good and BuildSQLDirect
    // writes the items as they are.
    if (!context)
        return true;
    // While the flag is set, BuildSQLDirect skips its trial, both for definitions nested in this
    // one and for the parsed one; otherwise each trial could start another. The destructor clears
    // the flag on return and on an exception alike. Clearing it to false is enough, as
    // BuildSQLDirect calls ReadsBack just when it is not set.
    struct TAsIs
    {
        TAsIs() { tlWritingWindowAsIs = true; }
        ~TAsIs() { tlWritingWindowAsIs = false; }
    } asIs;
    try {
        // The text written, and that of the definition read back written as
        // it is (its brackets are nodes of their own; ASC is not written).
        TSQLBuilderFast builder;
        // The inner block ends the build scope before Result() is read.
        auto textOf = [&](bool AWriteAsc) {
            {
                TSQLBuildScope build(&builder);
                BuildItems(&builder, builder.MainQueryFormat(), AApart, ABracketed, AWriteAsc);
            }
            return builder.Result();
        };
        // The first text is parsed, the second is what the parsed definition should print. For a
        // clause set apart they differ by the direction: ORDER BY a ASC (1) PRECEDING is parsed,
        // ORDER BY a (1) PRECEDING is expected. Brackets appear in both.
        const QString text = textOf(true);
        const QString readBack = textOf(false);
        std::unique_ptr<TSQLSelectStatement> statement(
            context->ParseSelect(QStringLiteral("SELECT 1 WINDOW w AS (") + text + QStringLiteral(")")));
        // The probe has to come back as one SELECT block with one window that has a definition.
        // Any other shape means the text was read as something else.
        auto *block = statement && statement->Count() == 1
                          ? dynamic_cast<TSQLSubQuerySelectExpression *>(statement->Items(0))
                          : nullptr;
        if (!block || !block->Window || block->Window->Count() != 1 || !block->Window->Items(0)->Definition)
            return false;
        // The same builder writes this text, so a difference comes from the parsed items and not
        // from formatting.
        return block->Window->Items(0)->Definition->SimpleSQL(&builder) == readBack;
    } catch (const vxplatform::Exception &) {
        return false;
    }
}

// Tries the spellings from the plainest to the most changed: as it is, then with the item before
// the frame set apart, then with the frame's bound in brackets too. The first one that reads back
// is used. This can take up to three parses for one definition.
void TPGSQLWindowDefinition::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    TastNode *apart = nullptr;
    TastNode *bracketed = nullptr;
    // A definition whose frame has its unit, or that has no frame, never gets to the trial and
    // costs no parse.
    if (!tlWritingWindowAsIs && FrameWithoutUnit > 0) {
        apart = ItemBeforeFrame();
        if (apart && ReadsBack(nullptr, nullptr)) {
            apart = nullptr;
        } else if (apart && !ReadsBack(apart, nullptr)) {
            // A bound that goes on from a bracket ("(t.a) ::int") goes in
            // brackets of its own.
            bracketed = FrameBound();
            if (!bracketed || !ReadsBack(apart, bracketed)) {
                // If no spelling reads back, both marks are dropped and the items are written as
                // they stand.
                apart = nullptr;
                bracketed = nullptr;
            }
        }
    }
    // AWriteAsc is true here because this is the real output, where the direction has to show.
    BuildItems(Builder, Format, apart, bracketed, true);
}

// ---------------------------------------------------------------------------
// TPGSQLExpressionArraySelection

VX_AST_DEFINE_CLASS(TPGSQLExpressionArraySelection)

void TPGSQLExpressionArraySelection::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&BeginIndex, &StaticClass());
    AList->Add(&EndIndex, &StaticClass());
}

// The value comes first, then the subscript: a[1], a[1:2], or a[1: n] when the end is a name. A
// missing begin writes nothing, which gives a[:2].
void TPGSQLExpressionArraySelection::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (LExpression)
        LExpression->BuildSQL(Builder, Format);
    Builder->WriteSymbol(QStringLiteral("["));
    if (BeginIndex)
        BeginIndex->BuildSQL(Builder, Format);
    if (EndIndex) {
        Builder->WriteSymbol(QStringLiteral(":"));
        // A colon before a name reads as a parameter (":n"): only a constant
        // follows it without a space.
        if (!dynamic_cast<TSQLExpressionConstant *>(EndIndex.get()))
            Builder->Space(3);
        EndIndex->BuildSQL(Builder, Format);
    }
    Builder->WriteSymbol(QStringLiteral("]"));
}

// ---------------------------------------------------------------------------
// TPgSQLSubQuerySelectExpressionExtender

VX_AST_DEFINE_CLASS(TPgSQLSubQuerySelectExpressionExtender)

void TPgSQLSubQuerySelectExpressionExtender::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&IntoClause, &StaticClass());
}

void TPgSQLSubQuerySelectExpressionExtender::BuildIntoClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // Returning before the separator keeps a block without INTO free of a stray space or line
    // break.
    if (!IntoClause)
        return;
    Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 1);
    IntoClause->BuildSQL(Builder, Format);
}

// Writes the block clause by clause, because INTO has to stand between the select list and FROM.
// The order of these calls is the order of the SQL text, and a clause that gets its own build
// method must be added here to be printed.
void TPgSQLSubQuerySelectExpressionExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder,
                                                             TSQLBuilderSelectFormat *Format)
{
    auto *q = dynamic_cast<TSQLSubQuerySelectExpression *>(n);
    if (!q) {
        inherited::BuildSQLForNode(n, Builder, Format);
        return;
    }
    q->BuildSelectList(Builder, Format);
    BuildIntoClause(Builder, Format);
    q->BuildFromClause(Builder, Format);
    q->BuildWhereClause(Builder, Format);
    q->BuildGroupByClause(Builder, Format);
    q->BuildHavingClause(Builder, Format);
    q->BuildWindowClause(Builder, Format);
    q->BuildOrderByClause(Builder, Format);
}

// ---------------------------------------------------------------------------
// TPgSQLSubSelectStatementExtender

VX_AST_DEFINE_CLASS(TPgSQLSubSelectStatementExtender)

void TPgSQLSubSelectStatementExtender::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Limit, &StaticClass());
    AList->Add(&Offset, &StaticClass());
}

void TPgSQLSubSelectStatementExtender::BuildLimit(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // TSQLLimit starts its own line or space.
    if (Limit)
        Limit->BuildSQL(Builder, Format);
}

void TPgSQLSubSelectStatementExtender::BuildOffset(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (Offset)
        Offset->BuildSQL(Builder, Format);
}

// Writes the query expression part by part, since Limit and Offset are held by this extender and
// not by the node. They come last, after the node's own ORDER BY, offset and fetch parts. A node
// of another class goes to the inherited method untouched.
void TPgSQLSubSelectStatementExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder,
                                                       TSQLBuilderSelectFormat *Format)
{
    auto *st = dynamic_cast<TSQLSubSelectStatement *>(n);
    if (!st) {
        inherited::BuildSQLForNode(n, Builder, Format);
        return;
    }
    st->BuildWithClause(Builder, Format);
    st->BuildSelects(Builder, Format);
    st->BuildOrderByClause(Builder, Format);
    st->BuildResultOffsetClause(Builder, Format);
    st->BuildFetchFirstClause(Builder, Format);
    BuildLimit(Builder, Format);
    BuildOffset(Builder, Format);
}

// ---------------------------------------------------------------------------
// TPgSQLSelectStatementExtender

VX_AST_DEFINE_CLASS(TPgSQLSelectStatementExtender)

void TPgSQLSelectStatementExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // Format may be null, and the indent is then 0. The current position is saved just for a
    // builder with dynamic indents; others get -1, as the other indent scopes here do.
    const int indent = Format ? Format->IndentGlobal() : 0;
    const int position = TSQLBuilder::IsDynamicIndentsBuilder(Builder) ? Builder->SavePosition() : -1;
    TSQLIndentScope scope(Builder, indent, position);
    inherited::BuildSQLForNode(n, Builder, Format);
}

// ---------------------------------------------------------------------------
// TPostgreSQLSelectModeDistinctExtender

VX_AST_DEFINE_CLASS(TPostgreSQLSelectModeDistinctExtender)

void TPostgreSQLSelectModeDistinctExtender::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&DistinctOn, &StaticClass());
}

// DistinctOn must be set: it is used without a check, which BuildSQLForNode makes before the call.
// The inner block ends the indent before the closing bracket is written.
void TPostgreSQLSelectModeDistinctExtender::BuildDistinctOn(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->Space(3);
    Builder->WriteKeywordAndSpace(QStringLiteral("On"), 3);
    Builder->WriteSymbol(QStringLiteral("("));
    {
        TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
        DistinctOn->BuildSQL(Builder, Format);
    }
    Builder->WriteSymbol(QStringLiteral(")"));
}

void TPostgreSQLSelectModeDistinctExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder,
                                                            TSQLBuilderSelectFormat *Format)
{
    // The node writes its own text first and ON (...) follows it, so DISTINCT with the list a, b
    // becomes DISTINCT ON (a, b).
    n->BuildSQLDirect(Builder, Format);
    if (DistinctOn)
        BuildDistinctOn(Builder, Format);
}

// ---------------------------------------------------------------------------
// TPGWithClauseItemExtender

VX_AST_DEFINE_CLASS(TPGWithClauseItemExtender)

void TPGWithClauseItemExtender::SetMaterialized(bool AValue)
{
    if (fMaterialized == AValue)
        return;
    fMaterialized = AValue;
    // Just a true value reaches over to the other flag, so the two setters cannot call each other
    // endlessly. With NOT MATERIALIZED set, SetMaterialized(true) calls SetNotMaterialized(false),
    // which clears its flag and stops there.
    if (AValue)
        SetNotMaterialized(false);
}

// The mirror of SetMaterialized, under the same rule.
void TPGWithClauseItemExtender::SetNotMaterialized(bool AValue)
{
    if (fNotMaterialized == AValue)
        return;
    fNotMaterialized = AValue;
    if (AValue)
        SetMaterialized(false);
}

void TPGWithClauseItemExtender::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                                    const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                    TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<TPGWithClauseItemExtender *>(ASource)) {
        // Going through the setters keeps the rule of one flag at most. If this item is
        // MATERIALIZED and the source is NOT MATERIALIZED, the first call clears one flag and the
        // second sets the other.
        SetMaterialized(source->Materialized());
        SetNotMaterialized(source->NotMaterialized());
    }
}

void TPGWithClauseItemExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    auto *item = dynamic_cast<TSQLWithClauseItem *>(n);
    // With neither flag set there is nothing to add, so the inherited method writes the item.
    // Otherwise the whole item is written here, because the words go between AS and the subquery.
    if (!item || (!fMaterialized && !fNotMaterialized)) {
        inherited::BuildSQLForNode(n, Builder, Format);
        return;
    }
    if (item->Name)
        item->Name->BuildSQL(Builder, Format);
    // The column list is optional: w(a, b) AS ... with it, w AS ... without it.
    if (item->ColumnNamesList) {
        Builder->WriteSymbol(QStringLiteral("("));
        {
            TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
            vxBuildCommaList(item->ColumnNamesList.get(), Builder, Format);
        }
        Builder->WriteSymbol(QStringLiteral(")"));
    }
    Builder->Space(3);
    Builder->WriteKeywordAndSpace(QStringLiteral("As"), 3);
    // At least one flag is set at this point, so Materialized is written in either case and this
    // test adds just the Not.
    if (fNotMaterialized)
        Builder->WriteKeywordAndSpace(QStringLiteral("Not"), 3);
    Builder->WriteKeywordAndSpace(QStringLiteral("Materialized"), 3);
    item->BuildSQLSubQuery(item->SubQuery.get(), Builder, Builder->CTESubQueryFormat(), Format);
}

// ---------------------------------------------------------------------------

TPgSQLSubSelectStatementExtender *PgStatementExtender(TastNode *ANode)
{
    // The extender of a whole statement derives from this class, so the cast finds it for
    // statements and for query expressions. A null node, or an extender of another class, gives
    // null.
    return ANode ? dynamic_cast<TPgSQLSubSelectStatementExtender *>(ANode->Extender()) : nullptr;
}

TPgSQLSubQuerySelectExpressionExtender *PgSelectExtender(TastNode *ANode)
{
    return ANode ? dynamic_cast<TPgSQLSubQuerySelectExpressionExtender *>(ANode->Extender()) : nullptr;
}

TPostgreSQLSelectModeDistinctExtender *PgDistinctExtender(TastNode *ANode)
{
    return ANode ? dynamic_cast<TPostgreSQLSelectModeDistinctExtender *>(ANode->Extender()) : nullptr;
}

TPGWithClauseItemExtender *PgWithItemExtender(TastNode *ANode)
{
    // Null in the same cases as the three functions above, so callers have to test the result
    // before they use it.
    return ANode ? dynamic_cast<TPGWithClauseItemExtender *>(ANode->Extender()) : nullptr;
}
