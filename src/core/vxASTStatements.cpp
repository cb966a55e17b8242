/*
 * Turns SELECT statements and their parts back into SQL text, copies them and gathers the
 * statistics of the objects and columns they use. A statement is a list of parts joined by union
 * operators, and each part is either a SELECT block or a nested group of parts. Writing goes from
 * the statement through its parts to the clauses, in SQL order, and an absent clause writes
 * nothing. Statistics run bottom-up: a block reads what its select items and sources have already
 * collected and hands it to its result fields by position. Proxy statements hold no parts of their
 * own and produce a real statement when they are written or cloned.
 */
#include "core/vxASTStatements.h"

#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTWriting.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"

#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataStats.h"

using namespace vxplatform;

namespace {

// ORDER BY of a block or of a whole union.
void WriteOrderBy(TSQLOrderByClause *AOrderBy, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (!AOrderBy)
        return;
    Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 1);
    AOrderBy->BuildOrderByKeywords(Builder, Format);
    // The scope opens after the keywords and lasts to the end of the function, so the indent
    // applies to the list and not to ORDER BY itself.
    TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
    Builder->NewLineOrSpace(vxNewLineAfterPartKeywords(Format), 1);
    AOrderBy->BuildOrderByList(Builder, Format, Format ? Format->OrderByFormat() : nullptr);
}

// OFFSET ... ROWS and FETCH FIRST: a main part that writes its own keyword.
void WriteMainPart(TastNode *APart, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (!APart)
        return;
    Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 1);
    APart->BuildSQL(Builder, Format);
}

} // namespace

// ---------------------------------------------------------------------------
// TSQLSubQueryExpression

VX_AST_DEFINE_CLASS(TSQLSubQueryExpression)

void TSQLSubQueryExpression::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                                 const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                 TastGarbage &AGarbage)
{
    // The inherited state is copied first. A source of another class passes that step but leaves
    // the operator and the ALL flag as they were.
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<TSQLSubQueryExpression *>(ASource)) {
        fUnionOperator = source->fUnionOperator;
        fAll = source->fAll;
    }
}

// The operator belongs to the part that follows it, joining that part to the one before. With
// fUnionOperator "Union" and fAll set this gives UNION ALL. A list's first part may carry an
// operator too, but TSQLSubQueryExpressions::BuildSQLDirect does not ask for it.
void TSQLSubQueryExpression::BuildUnionOperator(TSQLBuilder *Builder, TSQLBuilderSelectFormat *)
{
    Builder->WriteKeyword(fUnionOperator);
    if (fAll) {
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("All"));
    }
}

QString TSQLSubQueryExpression::GetSimpleUnionOperator(TSQLBuilder *ASQLBuilder)
{
    {
        // The inner block ends the build scope before Result() is read below; reading it inside
        // the block would take the text of an unfinished build.
        TSQLBuildScope build(ASQLBuilder);
        BuildUnionOperator(ASQLBuilder, ASQLBuilder->MainQueryFormat());
    }
    return ASQLBuilder->Result();
}

// ---------------------------------------------------------------------------
// TSQLSubQuerySelectExpression

VX_AST_DEFINE_CLASS(TSQLSubQuerySelectExpression)

TSQLSubQuerySelectExpression::TSQLSubQuerySelectExpression(TvxBaseSQLContext *ASQLContext) : inherited(ASQLContext) {}

TSQLSubQuerySelectExpression::~TSQLSubQuerySelectExpression() = default;

void TSQLSubQuerySelectExpression::RegisterASTFields(TastFieldsList *AList)
{
    // The inherited slots come first, then this class's own in the order in which BuildSQLDirect
    // writes the clauses.
    inherited::RegisterASTFields(AList);
    AList->Add(&SelectMode, &StaticClass());
    AList->Add(&SelectItems, &StaticClass());
    AList->Add(&From, &StaticClass());
    AList->Add(&Where, &StaticClass());
    AList->Add(&GroupBy, &StaticClass());
    AList->Add(&Having, &StaticClass());
    AList->Add(&Window, &StaticClass());
    AList->Add(&OrderBy, &StaticClass());
    AList->Add(&ResultOffset, &StaticClass());
    AList->Add(&FetchFirst, &StaticClass());
}

// The order of the calls is the order SQL demands. Only the select list writes something in every
// case, the word SELECT; each other step returns at once when its clause is nil.
void TSQLSubQuerySelectExpression::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    BuildSelectList(Builder, Format);
    BuildFromClause(Builder, Format);
    BuildWhereClause(Builder, Format);
    BuildGroupByClause(Builder, Format);
    BuildHavingClause(Builder, Format);
    BuildWindowClause(Builder, Format);
    BuildOrderByClause(Builder, Format);
    BuildResultOffsetClause(Builder, Format);
    BuildFetchFirstClause(Builder, Format);
}

namespace {

// Adds the statistics of ASourceField to AResult and to the select item AItem.
int AddFieldStatistics(TvxMetadataField *AResult, TvxMetadataField *ASourceField, TastNodeBase *AItem)
{
    // The result field's collections must exist before the next lines add to them. The select
    // item's own collections are not created here, so they are tested for nil and skipped when
    // absent. The sum counts additions to both, so one object may be counted for the field and
    // again for the item.
    AResult->PrepareStatsCollections();
    int result = AResult->UsedDatabaseObjects()->AddObjects(ASourceField->UsedDatabaseObjects());
    result += AResult->UsedDatabaseObjectColumns()->AddColumns(ASourceField->UsedDatabaseObjectColumns());
    if (AItem->UsedDatabaseObjects())
        result += AItem->UsedDatabaseObjects()->AddObjects(ASourceField->UsedDatabaseObjects());
    if (AItem->UsedDatabaseObjectColumns())
        result += AItem->UsedDatabaseObjectColumns()->AddColumns(ASourceField->UsedDatabaseObjectColumns());
    return result;
}

} // namespace

// The index is the position of an output column, counted by CalcStatistics over the select items
// with every asterisk expanded. FieldsList() therefore has to hold the expanded columns in the
// same order; an index past its end fails the assertion.
TvxMetadataField *TSQLSubQuerySelectExpression::ResultField(int AIndex)
{
    VX_ASSERT_MSG(AIndex >= 0 && AIndex < FieldsList()->Count(),
                  QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    return FieldsList()->Items(AIndex);
}

// AIndex is shared with the caller and moves on by one for each result column filled. Starting at
// 1, a group of two sources with 2 and 3 ordinary fields fills result fields 1 to 5 and leaves
// AIndex at 6. The return value is the number of statistics entries reported as added, not the
// number of columns.
int TSQLSubQuerySelectExpression::AddSourceColumns(TSQLFromSource *ASource, TastNodeBase *AItem, int &AIndex)
{
    int result = 0;
    if (auto *group = dynamic_cast<TSQLFromGroup *>(ASource)) {
        // A nested group is walked where it stands.
        for (int i = 0; i < group->Count(); ++i)
            result += AddSourceColumns(group->Items(i), AItem, AIndex);
        return result;
    }
    TvxMetadataFieldsList *fields = ASource->FieldsList();
    for (int i = 0; i < fields->Count(); ++i) {
        TvxMetadataField *field = fields->Items(i);
        // A virtual calculated field takes no result position. Skipping it before AIndex++ keeps
        // the fields after it lined up with their result fields.
        if (field->IsVirtualCalculatedField())
            continue;
        result += AddFieldStatistics(ResultField(AIndex++), field, AItem);
    }
    return result;
}

// Passes the statistics of each select item on to the result fields it yields, so that a query
// reading this one as a source can pick them up from its fields. The items must have their own
// statistics already, which CalcStatisticsRecursive of the statement ensures by visiting children
// before their parent.
int TSQLSubQuerySelectExpression::CalcStatistics()
{
    int result = 0;
    // The next result field to fill. In SELECT a, t.*, b where t has three ordinary fields, a
    // takes 0, t.* takes 1 to 3 and b takes 4.
    int k = 0;
    for (int i = 0; SelectItems && i < SelectItems->Count(); ++i) {
        TSQLSelectItem *item = SelectItems->Items(i);
        if (dynamic_cast<TSQLSelectItemExpression *>(item)) {
            // An expression yields exactly one column, so it takes its position even when it uses
            // no database object at all, as a constant does.
            TvxMetadataField *field = ResultField(k++);
            field->PrepareStatsCollections();
            result += field->UsedDatabaseObjects()->AddObjects(item->UsedDatabaseObjects());
            result += field->UsedDatabaseObjectColumns()->AddColumns(item->UsedDatabaseObjectColumns());
        } else if (auto *tableColumns = dynamic_cast<TSQLSelectItemAllTableColumns *>(item)) {
            // The expansion of t.* relies on column binding: without a bound Datasource there are
            // no fields to go through and nothing is added.
            if (From && tableColumns->DatabaseObject && tableColumns->DatabaseObject->Datasource)
                result += AddSourceColumns(tableColumns->DatabaseObject->Datasource, item, k);
        } else if (dynamic_cast<TSQLSelectItemAllColumns *>(item)) {
            if (From)
                result += AddSourceColumns(From, item, k);
        }
    }
    return result + inherited::CalcStatistics();
}

void TSQLSubQuerySelectExpression::BuildSelectList(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->WriteKeyword(QStringLiteral("Select"));
    // Opened after SELECT is written and kept until the function ends, so both the mode and the
    // items are indented under the keyword.
    TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
    BuildSelectMode(Builder, Format);
    // Only the line break is written here. When the format wants none, BuildSelectListItems writes
    // the space instead, and it does so after checking that there are items, so an empty list
    // leaves no trailing space.
    if (vxNewLineAfterPartKeywords(Format))
        Builder->NewLine();
    BuildSelectListItems(Builder, Format);
}

void TSQLSubQuerySelectExpression::BuildSelectMode(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (SelectMode) {
        Builder->Space(3);
        SelectMode->BuildSQL(Builder, Format);
    }
}

void TSQLSubQuerySelectExpression::BuildSelectListItems(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // A missing list and an empty one are treated alike: the statement is just SELECT with its
    // mode, if it has one.
    if (!SelectItems || SelectItems->Count() == 0)
        return;
    if (!vxNewLineAfterPartKeywords(Format))
        Builder->Space(3);
    // The separator is made for this one list and owned here; BuildList only borrows it, so it has
    // to live until that call returns.
    std::unique_ptr<TastNodeWithList> separator(
        SelectItems->MakeSeparator(Builder, Format ? Format->SelectListFormat() : nullptr, Format));
    SelectItems->BuildList(Builder, Format, separator.get());
}

void TSQLSubQuerySelectExpression::BuildFromClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (!From)
        return;
    Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 0);
    Builder->WriteKeyword(QStringLiteral("From"));
    // Lining up needs the first source on the same line as FROM. If the format breaks the line
    // after the keyword, the ordinary indent is used even with a dynamic builder. The pointer
    // below lets either kind of scope last to the end of the function.
    const bool dynamic = TSQLBuilder::IsDynamicIndentsBuilder(Builder) && !vxNewLineAfterPartKeywords(Format);
    // With dynamic indents the sources line up under the first one.
    std::unique_ptr<TSQLIndentScope> indent(dynamic ? new TSQLIndentScope(Builder, 1.0, Builder->SavePosition())
                                                 : new TSQLIndentScope(Builder, vxIndentInPart(Format), -1));
    Builder->NewLineOrSpace(vxNewLineAfterPartKeywords(Format), 1);
    From->BuildSQL(Builder, Format);
}

void TSQLSubQuerySelectExpression::BuildWhereClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (!Where)
        return;
    Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 0);
    Builder->WriteKeyword(QStringLiteral("Where"));
    TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
    Builder->NewLineOrSpace(vxNewLineAfterPartKeywords(Format), 1);
    // The condition is written with the format's own settings for WHERE; BuildHavingClause does
    // the same with those for HAVING, so the two can be laid out differently. Without a format nil
    // is passed.
    Where->BuildSQLCosmetic(Builder, Format, Format ? Format->WhereFormat() : nullptr, 0, false);
}

void TSQLSubQuerySelectExpression::BuildGroupByClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (!GroupBy)
        return;
    Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 1);
    // The clause writes its own keywords, unlike WHERE and HAVING, whose keywords are written
    // here. They stay outside the indent scope, which is opened only afterwards.
    GroupBy->BuildGroupByKeywords(Builder, Format);
    TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
    Builder->NewLineOrSpace(vxNewLineAfterPartKeywords(Format), 1);
    GroupBy->BuildSQL(Builder, Format);
}

void TSQLSubQuerySelectExpression::BuildHavingClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (!Having)
        return;
    Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 1);
    Builder->WriteKeyword(QStringLiteral("Having"));
    TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
    Builder->NewLineOrSpace(vxNewLineAfterPartKeywords(Format), 1);
    Having->BuildSQLCosmetic(Builder, Format, Format ? Format->HavingFormat() : nullptr, 0, false);
}

void TSQLSubQuerySelectExpression::BuildWindowClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (!Window)
        return;
    Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 1);
    Window->BuildWindowKeyword(Builder, Format);
    TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
    Builder->NewLineOrSpace(vxNewLineAfterPartKeywords(Format), 1);
    Window->BuildWindowList(Builder, Format, Format ? Format->WindowFormat() : nullptr);
}

void TSQLSubQuerySelectExpression::BuildOrderByClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // This is the ORDER BY of a single block. The one that sorts a whole union belongs to
    // TSQLSubSelectStatement and is written after its last part.
    WriteOrderBy(OrderBy, Builder, Format);
}

void TSQLSubQuerySelectExpression::BuildResultOffsetClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    WriteMainPart(ResultOffset, Builder, Format);
}

void TSQLSubQuerySelectExpression::BuildFetchFirstClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    WriteMainPart(FetchFirst, Builder, Format);
}

// ---------------------------------------------------------------------------
// TSQLSubQueryExpressions

VX_AST_DEFINE_CLASS(TSQLSubQueryExpressions)

TSQLSubQueryExpressions::~TSQLSubQueryExpressions()
{
    // The list owns its parts. A part taken out with Extract is no longer in it and is not freed
    // here.
    vxFreeNodes(fExpressions);
}

TSQLSubQueryExpression *TSQLSubQueryExpressions::GetItems(int AIndex)
{
    return fExpressions.at(AIndex);
}

int TSQLSubQueryExpressions::GetCount()
{
    return static_cast<int>(fExpressions.size());
}

// The list takes over the part, which must not be in this or another list already: each list frees
// every entry it holds. Returns the new part's index.
int TSQLSubQueryExpressions::Add(TSQLSubQueryExpression *ASubExpression)
{
    fExpressions.append(ASubExpression);
    return static_cast<int>(fExpressions.size()) - 1;
}

// Frees the part and returns the index it had, or returns -1 and frees nothing when the part is
// not in the list. The parts after it move down by one.
int TSQLSubQueryExpressions::Remove(TastNode *AItem)
{
    const int index = static_cast<int>(fExpressions.indexOf(static_cast<TSQLSubQueryExpression *>(AItem)));
    if (index >= 0)
        delete fExpressions.takeAt(index);
    return index;
}

// The index is not checked here, so it must lie between 0 and GetCount() - 1; the same holds for
// Extract by index. Delete frees the part, while Extract hands it to the caller.
void TSQLSubQueryExpressions::Delete(int AIndex)
{
    delete fExpressions.takeAt(AIndex);
}

TSQLSubQueryExpression *TSQLSubQueryExpressions::Extract(TSQLSubQueryExpression *AItem)
{
    const int index = static_cast<int>(fExpressions.indexOf(AItem));
    // From here on the caller owns the part. An item that is not in the list gives nil and changes
    // nothing.
    return index >= 0 ? fExpressions.takeAt(index) : nullptr;
}

TSQLSubQueryExpression *TSQLSubQueryExpressions::Extract(int AIndex)
{
    return fExpressions.takeAt(AIndex);
}

void TSQLSubQueryExpressions::Clear()
{
    vxFreeNodes(fExpressions);
}

// Searches depth first, from left to right. For (A UNION B) UNION C it enters the group and
// returns A. The block found stays owned by its list.
TSQLSubQuerySelectExpression *TSQLSubQueryExpressions::FirstUnionSubQuery()
{
    for (TSQLSubQueryExpression *part : fExpressions) {
        if (auto *group = dynamic_cast<TSQLSubQueryExpressions *>(part)) {
            if (TSQLSubQuerySelectExpression *first = group->FirstUnionSubQuery())
                return first;
            // A group without a single block does not end the search; the next part is tried.
            continue;
        }
        auto *block = dynamic_cast<TSQLSubQuerySelectExpression *>(part);
        // A part that is neither a group nor a SELECT block, or a nil part, raises an error
        // instead of being passed over.
        if (!block)
            throw EvxInvalidCast(QStringLiteral("Invalid class typecast"));
        return block;
    }
    // Reached when the list is empty or holds only groups without blocks, so callers have to
    // expect nil.
    return nullptr;
}

void TSQLSubQueryExpressions::GetMyChildren(TastNodesList &AList)
{
    // The parts stand right after the slots registered by the ancestors of the
    // node's own class.
    TastFieldsList *fields = ASTFieldsList();
    const TastNodeClass *ownClass = &ClassType();
    // A node without a field list counts as having no slots, and only its parts are returned.
    const int count = fields ? fields->Count() : 0;
    int i = 0;
    // Stops at the first slot registered by the node's own class and leaves i there for the last
    // loop. In a TSQLSubSelectStatement the parts thus come before its WITH, ORDER BY, OFFSET and
    // FETCH slots. For a class that registers no slots of its own this loop passes all of them,
    // and the parts come last.
    for (; i < count && fields->GetASTTypes(i) != ownClass; ++i)
        if (TastNodeBase *child = fields->GetASTFields(i)->Node())
            AList.append(child);
    for (TSQLSubQueryExpression *part : fExpressions)
        if (part)
            AList.append(part);
    for (; i < count; ++i)
        if (TastNodeBase *child = fields->GetASTFields(i)->Node())
            AList.append(child);
}

void TSQLSubQueryExpressions::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    for (int i = 0; i < static_cast<int>(fExpressions.size()); ++i) {
        TSQLSubQueryExpression *part = fExpressions.at(i);
        // The first part has nothing to its left, so its operator is not written even if it is
        // set.
        if (i > 0) {
            Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 1);
            part->BuildUnionOperator(Builder, Format);
            Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 1);
        }
        // A nested union group keeps its brackets; a SELECT block has none.
        if (dynamic_cast<TSQLSubQueryExpressions *>(part)) {
            // The brackets keep the grouping of the tree. A followed by an EXCEPT group of B UNION
            // C is written A EXCEPT (B UNION C); without them the server would take EXCEPT first.
            // The group's own BuildSQLDirect writes no brackets around itself, so they have to
            // come from here.
            Builder->WriteSymbol(QStringLiteral("("));
            part->BuildSQL(Builder, Format);
            Builder->WriteSymbol(QStringLiteral(")"));
        } else {
            part->BuildSQL(Builder, Format);
        }
    }
}

void TSQLSubQueryExpressions::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                                  const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                  TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    auto *source = dynamic_cast<TSQLSubQueryExpressions *>(ASource);
    if (!source)
        return;
    // The copies are gathered aside, so fExpressions stays untouched until all of them have been
    // made.
    TastItems<TSQLSubQueryExpression> fresh;
    try {
        for (int i = 0; i < source->GetCount(); ++i) {
            TSQLSubQueryExpression *part = source->GetItems(i);
            // A part the callback refuses is left out with everything below it; without a callback
            // all parts are copied. If the first of A UNION B EXCEPT C is refused, the copy reads
            // B EXCEPT C: B keeps its UNION, but as the first part it does not write it.
            if (ACallback && !ACallback(part))
                continue;
            fresh.append(
                static_cast<TSQLSubQueryExpression *>(part->ConditionalClone(SQLContext(), ACallback, AMappingCallback)));
        }
    } catch (...) {
        // No one else knows the copies made so far, so they are freed before the error goes on.
        // The node keeps its old parts.
        vxFreeNodes(fresh);
        throw;
    }
    // The old parts go only when the copy is complete: the source may live
    // among them.
    for (TSQLSubQueryExpression *old : fExpressions)
        AGarbage.Add(old);
    // After the swap fresh holds the old pointers. They were handed to AGarbage above and must not
    // be freed here as well.
    fExpressions.swap(fresh);
}

// ---------------------------------------------------------------------------
// TSQLSubSelectStatement

VX_AST_DEFINE_CLASS(TSQLSubSelectStatement)

void TSQLSubSelectStatement::RegisterASTFields(TastFieldsList *AList)
{
    // Each slot is registered with this class as its type, which is what GetMyChildren compares
    // with the node's class to place the parts before or after it.
    inherited::RegisterASTFields(AList);
    AList->Add(&WithClause, &StaticClass());
    AList->Add(&OrderBy, &StaticClass());
    AList->Add(&ResultOffset, &StaticClass());
    AList->Add(&FetchFirst, &StaticClass());
}

void TSQLSubSelectStatement::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                                 const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                 TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    // Lateral is a plain flag and not a registered slot, so it needs a copy of its own here.
    if (auto *source = dynamic_cast<TSQLSubSelectStatement *>(ASource))
        Lateral = source->Lateral;
}

// WITH goes before all parts, while ORDER BY, OFFSET and FETCH follow the last one and so apply to
// the result of the whole union, not to its last block.
void TSQLSubSelectStatement::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    BuildWithClause(Builder, Format);
    BuildSelects(Builder, Format);
    BuildOrderByClause(Builder, Format);
    BuildResultOffsetClause(Builder, Format);
    BuildFetchFirstClause(Builder, Format);
}

int TSQLSubSelectStatement::CalcStatisticsRecursive()
{
    int result = 0;
    // WITH is calculated before the other children, wherever GetMyChildren lists it. The blocks
    // take over the statistics of their sources' fields, and a source may refer to a query defined
    // in WITH.
    if (WithClause)
        result += WithClause->CalcStatisticsRecursive();
    TastNodesList children;
    GetMyChildren(children);
    for (TastNodeBase *child : children)
        if (child != WithClause.get())
            result += child->CalcStatisticsRecursive();
    // The node's own step comes last because it builds on what the children have collected.
    return result + CalcStatistics();
}

void TSQLSubSelectStatement::BuildWithClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (!WithClause)
        return;
    WithClause->BuildSQL(Builder, Format);
    // WITH opens the statement, so its separator follows it. The later clauses write theirs in
    // front, which keeps a statement without WITH from starting with a blank.
    Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 1);
}

void TSQLSubSelectStatement::BuildSelects(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // The class is named on purpose: an unqualified BuildSQLDirect would come back to this class's
    // override, which calls BuildSelects, and never end.
    TSQLSubQueryExpressions::BuildSQLDirect(Builder, Format);
}

void TSQLSubSelectStatement::BuildOrderByClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    WriteOrderBy(OrderBy, Builder, Format);
}

void TSQLSubSelectStatement::BuildResultOffsetClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    WriteMainPart(ResultOffset, Builder, Format);
}

void TSQLSubSelectStatement::BuildFetchFirstClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    WriteMainPart(FetchFirst, Builder, Format);
}

void TSQLSubSelectStatement::BuildLateral(TSQLBuilder *Builder, TSQLBuilderSelectFormat *)
{
    // BuildSQLDirect does not call this, so the keyword has to be asked for separately by code
    // that places the subquery. The space is written only along with the keyword, so a plain
    // subquery gets no stray blank.
    if (Lateral) {
        Builder->WriteKeyword(QStringLiteral("Lateral"));
        Builder->Space(3);
    }
}

// ---------------------------------------------------------------------------
// TSQLSelectStatement

VX_AST_DEFINE_CLASS(TSQLSelectStatement)

void TSQLSelectStatement::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    const int indent = Format ? Format->IndentGlobal() : 0;
    // The position is saved before anything is written, so with dynamic indents it marks where the
    // statement begins. Other builders get -1, meaning no saved position.
    const int position = TSQLBuilder::IsDynamicIndentsBuilder(Builder) ? Builder->SavePosition() : -1;
    TSQLIndentScope scope(Builder, indent, position);
    inherited::BuildSQLDirect(Builder, Format);
}

// ---------------------------------------------------------------------------
// TSQLSubSelectStatementProxy

VX_AST_DEFINE_CLASS(TSQLSubSelectStatementProxy)

TSQLSubSelectStatementProxy *TSQLSubSelectStatementProxy::CreateProxy(const TastNodeClass &AClass,
                                                                      TvxBaseSQLContext *ASQLContext, void *AParam,
                                                                      TastNodeBase *ASubQueryParent,
                                                                      TSQLSubSelectStatement *ASubQuery)
{
    // AClass has to be this class or a descendant, because the new node is cast to a proxy on the
    // next line.
    VX_ASSERT(AClass.InheritsFrom(&StaticClass()));
    // The proxy is held by an owner until InitProxy has returned: if that throws, the half-made
    // proxy is freed. Afterwards release() hands it to the caller.
    TvxOwned<TSQLSubSelectStatementProxy> proxy = vxOwnedCast<TSQLSubSelectStatementProxy>(AClass.New(ASQLContext));
    proxy->InitProxy(AParam, ASubQueryParent, ASubQuery);
    return proxy.release();
}

TastSubQueryProxyClass TSQLSubSelectStatementProxy::ProxyClass(const TastNodeClass &AClass)
{
    // The returned function keeps only a pointer to the class, so AClass must live as long as that
    // function may be called. It expects ASubQuery to be a TSQLSubSelectStatement, since the cast
    // inside is unchecked.
    const TastNodeClass *proxyClass = &AClass;
    return [proxyClass](TvxBaseSQLContext *ASQLContext, void *AParam, TastNodeBase *ASubQueryParent,
                        TastNode *ASubQuery) -> TastNode * {
        return CreateProxy(*proxyClass, ASQLContext, AParam, ASubQueryParent,
                           static_cast<TSQLSubSelectStatement *>(ASubQuery));
    };
}

void TSQLSubSelectStatementProxy::InitProxy(void *, TastNodeBase *, TSQLSubSelectStatement *) {}

TastNode *TSQLSubSelectStatementProxy::GetSubQueryAST(TvxBaseSQLContext *)
{
    // A proxy class in use has to supply this method, as both CloneInto and BuildSQL depend on it.
    // It must return a statement the caller may own: BuildSQL deletes the one it gets.
    throw EvxSubSelectStatementProxyError(QStringLiteral("GetSubQueryAST is not implemented"));
}

TastNodeBase *TSQLSubSelectStatementProxy::CloneInto(TvxBaseSQLContext *ASQLContext)
{
    // The clone of a proxy is the real statement made in the target context, not another proxy.
    return GetSubQueryAST(ASQLContext);
}

// Reports no children, so a walk over the tree stops at the proxy and does not see the statement
// it stands for.
void TSQLSubSelectStatementProxy::GetMyChildren(TastNodesList &) {}

void TSQLSubSelectStatementProxy::BuildSQL(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // A statement is requested for each writing and freed when the text is done, so nothing
    // changed in it would last.
    std::unique_ptr<TastNode> statement(GetSubQueryAST(SQLContext()));
    statement->BuildSQL(Builder, Format);
}

namespace {
// It does not return, which is why the methods below with a result need no return statement. The
// file and line reported are those of this helper; the operation's name in the message tells which
// method was called.
[[noreturn]] void RefuseOnProxy(const char *AOperation)
{
    vxAssertionFailed("false",
                      QStringLiteral("%1 can't be called with TSQLSubSelectStatementProxy").arg(QLatin1String(AOperation)),
                      __FILE__, __LINE__);
}
} // namespace

TSQLSubQueryExpression *TSQLSubSelectStatementProxy::GetItems(int)
{
    RefuseOnProxy("GetItems");
}

int TSQLSubSelectStatementProxy::GetCount()
{
    RefuseOnProxy("GetCount");
}

int TSQLSubSelectStatementProxy::Add(TSQLSubQueryExpression *)
{
    // The part stays the caller's.
    throw EvxSubSelectStatementProxyError(QStringLiteral("Add can't be called with TSQLSubSelectStatementProxy"));
}

int TSQLSubSelectStatementProxy::Remove(TastNode *)
{
    RefuseOnProxy("Remove");
}

void TSQLSubSelectStatementProxy::Delete(int)
{
    RefuseOnProxy("Delete");
}

TSQLSubQueryExpression *TSQLSubSelectStatementProxy::Extract(TSQLSubQueryExpression *)
{
    RefuseOnProxy("Extract");
}

TSQLSubQueryExpression *TSQLSubSelectStatementProxy::Extract(int)
{
    RefuseOnProxy("Extract");
}

void TSQLSubSelectStatementProxy::Clear()
{
    RefuseOnProxy("Clear");
}

TSQLSubQuerySelectExpression *TSQLSubSelectStatementProxy::FirstUnionSubQuery()
{
    RefuseOnProxy("FirstUnionSubQuery");
}

void TSQLSubSelectStatementProxy::DoConditionalAssign(TastNodeBase *, const TvxConditionalCloneCallback &,
                                                      const TvxConditionalCloneMappingCallback &, TastGarbage &)
{
    // A proxy cannot be the target of an assignment, since it has no parts to replace. Copying one
    // goes through CloneInto instead.
    throw EvxSubSelectStatementProxyError(QStringLiteral("Assign can't be called with TSQLSubSelectStatementProxy"));
}
