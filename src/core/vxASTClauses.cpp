#include "core/vxASTClauses.h"

#include <memory>

#include "core/vxASTStatements.h"
#include "core/vxASTWriting.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"

#include "metadata/vxMetadataObjects.h"

namespace {

void Child(TastNode *ANode, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    TastExtender::BuildChildSQL(ANode, Builder, false, Format);
}

} // namespace

// ---------------------------------------------------------------------------
// Aliases

VX_AST_DEFINE_CLASS(TSQLAliasExpression)

void TSQLAliasExpression::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Alias, &StaticClass());
}

void TSQLAliasExpression::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Child(Alias, Builder, Format);
}

VX_AST_DEFINE_CLASS(TSQLAliasEqualsExpression)

VX_AST_DEFINE_CLASS(TSQLAliasExpressionAlias)

void TSQLAliasExpressionAlias::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    const TvxSkipKeywordMode mode = Builder->AsKeywordInExpressionAlias();
    if (TvxDialectAnswers::IsAsKeywordInExpressionAliasMandatory(SQLContext()) || mode == skPrintAlways
        || (mode == skDontCare && AsKeyword)) {
        Builder->WriteKeyword(QStringLiteral("As"));
        Builder->Space(3);
    }
    Child(Alias, Builder, Format);
}

void TSQLAliasExpressionAlias::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                                   const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                   TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<TSQLAliasExpressionAlias *>(ASource))
        AsKeyword = source->AsKeyword;
}

VX_AST_DEFINE_CLASS(TastAliasExpressionsList)

void TastAliasExpressionsList::AfterConstruction()
{
    inherited::AfterConstruction();
    fMinNodeClass = &TSQLAliasExpression::StaticClass();
}

TSQLAliasExpression *TastAliasExpressionsList::AddAlias(const QString &AName)
{
    auto *alias = TSQLAliasExpression::Create(SQLContext());
    Add(alias);
    alias->Alias.Set(TastTokenIdentifier::Create(SQLContext(), AName));
    return alias;
}

// ---------------------------------------------------------------------------
// Select list

VX_AST_DEFINE_CLASS(TSQLSelectItem)

VX_AST_DEFINE_CLASS(TSQLSelectItemAllColumns)

void TSQLSelectItemAllColumns::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *)
{
    Builder->WriteSymbol(QStringLiteral("*"));
}

VX_AST_DEFINE_CLASS(TSQLSelectItemAllTableColumns)

void TSQLSelectItemAllTableColumns::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&DatabaseObject, &StaticClass());
}

void TSQLSelectItemAllTableColumns::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (!DatabaseObject)
        return;
    if (TSQLFromSource *source = DatabaseObject->Datasource) {
        source->BuildColumnPrefix(Builder, Format);
        Builder->WriteSymbol(QStringLiteral(".*"));
        source->BuildColumnSuffix(Builder, Format);
    } else {
        DatabaseObject->BuildSQL(Builder, Format);
        Builder->WriteSymbol(QStringLiteral(".*"));
    }
}

VX_AST_DEFINE_CLASS(TSQLSelectItemExpression)

void TSQLSelectItemExpression::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Alias, &StaticClass());
    AList->Add(&Expression, &StaticClass());
}

void TSQLSelectItemExpression::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    const bool equalsForm = dynamic_cast<TSQLAliasEqualsExpression *>(Alias.get()) != nullptr;
    if (equalsForm) {
        Alias->BuildSQL(Builder, Format);
        Builder->Space(3);
        Builder->WriteSymbol(QStringLiteral("="));
        Builder->Space(3);
    }
    Child(Expression, Builder, Format);
    if (Alias && !equalsForm) {
        Builder->Space(3);
        Alias->BuildSQL(Builder, Format);
        return;
    }
    if (Alias || !Expression || !Builder->ExpandVirtualFields())
        return;
    // An expanded virtual field keeps the field's name as its alias.
    TSQLExpressionItem *expression = Expression;
    while (auto *brackets = dynamic_cast<TSQLExpressionBrackets *>(expression))
        expression = brackets->LExpression;
    auto *column = dynamic_cast<TSQLExpressionColumn *>(expression);
    TvxMetadataField *field = column && column->Column ? column->Column->MetadataField() : nullptr;
    if (!field || !field->IsVirtualCalculatedField())
        return;
    VX_ASSERT(field->Name() && field->Name()->Count() > 0);
    TvxOwned<TSQLAliasExpressionAlias> alias = TSQLAliasExpressionAlias::New(SQLContext());
    alias->AsKeyword = true;
    TastToken *first = field->Name()->Items(0);
    if (dynamic_cast<TastTokenIdentifier *>(first))
        alias->Alias.Set(static_cast<TastToken *>(first->Clone(SQLContext())));
    else
        alias->Alias.Set(TastTokenIdentifier::Create(SQLContext(), field->NameStrNotQuoted()));
    Builder->Space(3);
    alias->BuildSQL(Builder, Format);
}

VX_AST_DEFINE_CLASS(TSQLSelectItems)

void TSQLSelectItems::AfterConstruction()
{
    inherited::AfterConstruction();
    fMinNodeClass = &TSQLSelectItem::StaticClass();
}

int TSQLSelectItems::Add(TSQLSelectItem *ASelectItem)
{
    VX_ASSERT(ASelectItem != nullptr);
    VX_ASSERT(ASelectItem->SQLContext() == SQLContext());
    return TastNodeWithList::Add(ASelectItem);
}

void TSQLSelectItems::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    vxBuildCommaList(this, Builder, Format);
}

// ---------------------------------------------------------------------------
// Select modes

VX_AST_DEFINE_CLASS(TSQLSubQuerySelectMode)

void TSQLSubQuerySelectMode::BuildMode(TSQLBuilder *Builder, const QString &AWord)
{
    Builder->Space(3);
    Builder->WriteKeyword(AWord);
}

VX_AST_DEFINE_CLASS(TSQLSubQuerySelectModeAll)
void TSQLSubQuerySelectModeAll::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *)
{
    BuildMode(Builder, QStringLiteral("All"));
}

VX_AST_DEFINE_CLASS(TSQLSubQuerySelectModeDistinct)
void TSQLSubQuerySelectModeDistinct::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *)
{
    BuildMode(Builder, QStringLiteral("Distinct"));
}

VX_AST_DEFINE_CLASS(TSQLSubQuerySelectModeDistinctRow)
void TSQLSubQuerySelectModeDistinctRow::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *)
{
    BuildMode(Builder, QStringLiteral("DistinctRow"));
}

VX_AST_DEFINE_CLASS(TSQLSubQuerySelectModeUnique)
void TSQLSubQuerySelectModeUnique::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *)
{
    BuildMode(Builder, QStringLiteral("Unique"));
}

// ---------------------------------------------------------------------------
// ORDER BY

VX_AST_DEFINE_CLASS(TSQLOrderByItem)

void TSQLOrderByItem::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Expression, &StaticClass());
    AList->Add(&PostExpression, &StaticClass());
}

void TSQLOrderByItem::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                          const TvxConditionalCloneMappingCallback &AMappingCallback,
                                          TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<TSQLOrderByItem *>(ASource)) {
        Sort = source->Sort;
        NullOrdering = source->NullOrdering;
    }
}

void TSQLOrderByItem::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Child(Expression, Builder, Format);
    BuildSortOrder(Builder, Format);
    BuildNullOrdering(Builder, Format);
}

void TSQLOrderByItem::BuildSortOrder(TSQLBuilder *Builder, TSQLBuilderSelectFormat *)
{
    if (Sort == obDesc) {
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("Desc"));
    }
}

void TSQLOrderByItem::BuildNullOrdering(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (NullOrdering != obnDefault) {
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("Nulls"));
        Builder->Space(3);
        Builder->WriteKeyword(NullOrdering == obnNullsFirst ? QStringLiteral("First") : QStringLiteral("Last"));
    }
    if (PostExpression) {
        Builder->Space(3);
        PostExpression->BuildSQL(Builder, Format);
    }
}

VX_AST_DEFINE_CLASS(TSQLOrderByClause)

void TSQLOrderByClause::AfterConstruction()
{
    inherited::AfterConstruction();
    fMinNodeClass = &TSQLOrderByItem::StaticClass();
}

void TSQLOrderByClause::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                            const TvxConditionalCloneMappingCallback &AMappingCallback,
                                            TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<TSQLOrderByClause *>(ASource))
        Siblings = source->Siblings;
}

void TSQLOrderByClause::BuildOrderByKeywords(TSQLBuilder *Builder, TSQLBuilderSelectFormat *)
{
    Builder->WriteKeyword(QStringLiteral("Order"));
    if (Siblings) {
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("Siblings"));
    }
    Builder->Space(3);
    Builder->WriteKeyword(QStringLiteral("By"));
}

void TSQLOrderByClause::BuildOrderByList(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format,
                                         TSQLBuilderItemsListFormat *ListFormat)
{
    std::unique_ptr<TastNodeWithList> separator(MakeSeparator(Builder, ListFormat, Format));
    BuildList(Builder, Format, separator.get());
}

void TSQLOrderByClause::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    BuildOrderByList(Builder, Format, nullptr);
}

// ---------------------------------------------------------------------------
// GROUP BY

VX_AST_DEFINE_CLASS(TSQLGroupByList)

void TSQLGroupByList::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                          const TvxConditionalCloneMappingCallback &AMappingCallback,
                                          TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<TSQLGroupByList *>(ASource)) {
        GroupByStar = source->GroupByStar;
        GroupByType = source->GroupByType;
    }
}

void TSQLGroupByList::BuildGroupByKeywords(TSQLBuilder *Builder, TSQLBuilderSelectFormat *)
{
    Builder->WriteKeyword(QStringLiteral("Group"));
    Builder->Space(3);
    Builder->WriteKeyword(QStringLiteral("By"));
}

void TSQLGroupByList::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // GROUP BY ALL is a dialect's: its extender writes the word; the list
    // itself stays a plain list then.
    bool bracketed = true;
    switch (GroupByType) {
    case gbtCube:
        Builder->WriteKeyword(QStringLiteral("Cube"));
        break;
    case gbtRollup:
        Builder->WriteKeyword(QStringLiteral("Rollup"));
        break;
    case gbtGroupingSets:
        Builder->WriteKeyword(QStringLiteral("Grouping"));
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("Sets"));
        break;
    case gbtNone:
    case gbtAll:
        bracketed = false;
        break;
    }
    if (bracketed)
        Builder->WriteSymbol(QStringLiteral("("));
    if (GroupByStar) {
        Builder->WriteSymbol(QStringLiteral("*"));
    } else {
        std::unique_ptr<TastNodeWithList> separator(
            MakeSeparator(Builder, Format ? Format->GroupByFormat() : nullptr, Format));
        BuildList(Builder, Format, separator.get());
    }
    if (bracketed)
        Builder->WriteSymbol(QStringLiteral(")"));
}

// ---------------------------------------------------------------------------
// WINDOW

VX_AST_DEFINE_CLASS(TSQLWindowItem)

void TSQLWindowItem::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Name, &StaticClass());
    AList->Add(&Definition, &StaticClass());
}

void TSQLWindowItem::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    TastExtender::BuildChildSQL(Name, Builder, true, Format);
    Builder->WriteKeyword(QStringLiteral("As"));
    Builder->Space(3);
    Builder->WriteSymbol(QStringLiteral("("));
    Child(Definition, Builder, Format);
    Builder->WriteSymbol(QStringLiteral(")"));
}

VX_AST_DEFINE_CLASS(TSQLWindowClause)

void TSQLWindowClause::AfterConstruction()
{
    inherited::AfterConstruction();
    fMinNodeClass = &TSQLWindowItem::StaticClass();
}

void TSQLWindowClause::BuildWindowKeyword(TSQLBuilder *Builder, TSQLBuilderSelectFormat *)
{
    Builder->WriteKeyword(QStringLiteral("Window"));
}

void TSQLWindowClause::BuildWindowList(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format,
                                       TSQLBuilderItemsListFormat *ListFormat)
{
    TvxOwned<TastNodeWithList> separator = TastNodeWithList::New(SQLContext());
    if (ListFormat && ListFormat->NewLineBeforeComma())
        separator->AddNewLine();
    separator->AddSymbol(QStringLiteral(","));
    if (ListFormat && ListFormat->NewLineAfterItem())
        separator->AddNewLine();
    else
        separator->AddSpace(2);
    BuildList(Builder, Format, separator.get());
}

void TSQLWindowClause::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    BuildWindowList(Builder, Format, nullptr);
}

// ---------------------------------------------------------------------------
// WITH

VX_AST_DEFINE_CLASS(TSQLWithClauseItem)

TSQLWithClauseItem::TSQLWithClauseItem(TvxBaseSQLContext *ASQLContext) : inherited(ASQLContext) {}

TSQLWithClauseItem::~TSQLWithClauseItem() = default;

void TSQLWithClauseItem::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Name, &StaticClass());
    AList->Add(&ColumnNamesList, &StaticClass());
    AList->Add(&SubQuery, &StaticClass());
}

void TSQLWithClauseItem::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Child(Name, Builder, Format);
    if (ColumnNamesList) {
        Builder->WriteSymbol(QStringLiteral("("));
        {
            TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
            vxBuildCommaList(ColumnNamesList, Builder, Format);
        }
        Builder->WriteSymbol(QStringLiteral(")"));
    }
    Builder->Space(3);
    Builder->WriteKeywordAndSpace(QStringLiteral("As"), 3);
    BuildSQLSubQuery(SubQuery, Builder, Builder->CTESubQueryFormat(), Format);
}

VX_AST_DEFINE_CLASS(TSQLWithClause)

void TSQLWithClause::AfterConstruction()
{
    inherited::AfterConstruction();
    fMinNodeClass = &TSQLWithClauseItem::StaticClass();
}

void TSQLWithClause::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Recursive, &StaticClass());
}

void TSQLWithClause::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->WriteKeyword(QStringLiteral("With"));
    if (Recursive) {
        Builder->Space(3);
        Recursive->BuildSQL(Builder, Format);
    }
    TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
    Builder->NewLineOrSpace(vxNewLineAfterPartKeywords(Format), 1);
    // Every common table expression after the first starts a new line.
    for (int i = 0; i < Count(); ++i) {
        if (i > 0) {
            Builder->WriteSymbol(QStringLiteral(","));
            Builder->NewLine();
        }
        Child(Items(i), Builder, Format);
    }
}

// ---------------------------------------------------------------------------
// Row limiting

VX_AST_DEFINE_CLASS(TSQLResultOffsetClause)

void TSQLResultOffsetClause::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Count, &StaticClass());
}

void TSQLResultOffsetClause::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->WriteKeyword(QStringLiteral("Offset"));
    TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
    Builder->NewLineOrSpace(vxNewLineAfterPartKeywords(Format), 1);
    Child(Count, Builder, Format);
    Builder->Space(3);
    Builder->WriteKeyword(QStringLiteral("Rows"));
}

VX_AST_DEFINE_CLASS(TSQLFetchFirstClause)

void TSQLFetchFirstClause::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Count, &StaticClass());
}

void TSQLFetchFirstClause::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                               const TvxConditionalCloneMappingCallback &AMappingCallback,
                                               TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<TSQLFetchFirstClause *>(ASource)) {
        Percent = source->Percent;
        WithTies = source->WithTies;
    }
}

void TSQLFetchFirstClause::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->WriteKeyword(QStringLiteral("Fetch"));
    Builder->Space(3);
    Builder->WriteKeyword(QStringLiteral("First"));
    TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
    Builder->NewLineOrSpace(vxNewLineAfterPartKeywords(Format), 1);
    if (!Count) {
        Builder->WriteKeyword(QStringLiteral("Row"));
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("Only"));
        return;
    }
    Child(Count, Builder, Format);
    Builder->Space(3);
    if (Percent) {
        Builder->WriteKeyword(QStringLiteral("Percent"));
        Builder->Space(3);
    }
    Builder->WriteKeyword(QStringLiteral("Rows"));
    Builder->Space(3);
    if (WithTies) {
        Builder->WriteKeyword(QStringLiteral("With"));
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("Ties"));
    } else {
        Builder->WriteKeyword(QStringLiteral("Only"));
    }
}

VX_AST_DEFINE_CLASS(TSQLLimit)

void TSQLLimit::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Limit, &StaticClass());
}

namespace {
// The count of a LIMIT, or ALL without one.
void WriteLimitCount(TSQLExpressionItem *ALimit, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (ALimit)
        ALimit->BuildSQL(Builder, Format);
    else
        Builder->WriteKeyword(QStringLiteral("All"));
}
} // namespace

void TSQLLimit::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 1);
    Builder->WriteKeyword(QStringLiteral("Limit"));
    Builder->Space(3);
    TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
    WriteLimitCount(Limit, Builder, Format);
}

VX_AST_DEFINE_CLASS(TSQLOffsetLimit)

void TSQLOffsetLimit::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Offset, &StaticClass());
}

void TSQLOffsetLimit::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 1);
    Builder->WriteKeyword(QStringLiteral("Limit"));
    Builder->Space(3);
    TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
    Child(Offset, Builder, Format);
    Builder->WriteSymbol(QStringLiteral(","));
    Builder->Space(3);
    Child(Limit, Builder, Format);
}

VX_AST_DEFINE_CLASS(TSQLLimitOffset)

void TSQLLimitOffset::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 1);
    Builder->WriteKeyword(QStringLiteral("Limit"));
    Builder->Space(3);
    TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
    WriteLimitCount(Limit, Builder, Format);
    Builder->Space(3);
    Builder->WriteKeyword(QStringLiteral("Offset"));
    Builder->Space(3);
    Child(Offset, Builder, Format);
}

VX_AST_DEFINE_CLASS(TSQLOffset)

void TSQLOffset::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Offset, &StaticClass());
}

void TSQLOffset::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 1);
    Builder->WriteKeyword(QStringLiteral("Offset"));
    Builder->Space(3);
    TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
    Child(Offset, Builder, Format);
}

VX_AST_DEFINE_CLASS(TSQLSubQueryTopWithTies)

void TSQLSubQueryTopWithTies::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *)
{
    Builder->WriteKeyword(QStringLiteral("With"));
    Builder->Space(3);
    Builder->WriteKeyword(QStringLiteral("Ties"));
}

VX_AST_DEFINE_CLASS(TSQLSubQueryTopPart)

void TSQLSubQueryTopPart::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&WithTies, &StaticClass());
}

VX_AST_DEFINE_CLASS(TSQLSubQueryTopRows)

void TSQLSubQueryTopRows::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Count, &StaticClass());
    AList->Add(&Start, &StaticClass());
}

void TSQLSubQueryTopRows::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->WriteKeyword(QStringLiteral("Top"));
    Builder->Space(3);
    Child(Count, Builder, Format);
    if (Start) {
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("Start"));
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("At"));
        Builder->Space(3);
        Start->BuildSQL(Builder, Format);
    }
    if (WithTies) {
        Builder->Space(3);
        WithTies->BuildSQL(Builder, Format);
    }
}

VX_AST_DEFINE_CLASS(TSQLSubQueryTopPercent)

void TSQLSubQueryTopPercent::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->WriteKeyword(QStringLiteral("Top"));
    Builder->Space(3);
    Child(Count, Builder, Format);
    Builder->Space(3);
    Builder->WriteKeyword(QStringLiteral("Percent"));
    if (WithTies) {
        Builder->Space(3);
        WithTies->BuildSQL(Builder, Format);
    }
}

VX_AST_DEFINE_CLASS(TSQLSubQueryFirstSkipClause)

void TSQLSubQueryFirstSkipClause::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Count, &StaticClass());
    AList->Add(&Skip, &StaticClass());
}

void TSQLSubQueryFirstSkipClause::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->WriteKeyword(QStringLiteral("First"));
    if (!Count)
        return;
    Builder->Space(3);
    Count->BuildSQL(Builder, Format);
    if (Skip) {
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("Skip"));
        Builder->Space(3);
        Skip->BuildSQL(Builder, Format);
    }
}

VX_AST_DEFINE_CLASS(TSQLSubQueryRowsClause)

void TSQLSubQueryRowsClause::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Count, &StaticClass());
    AList->Add(&ToBy, &StaticClass());
}

void TSQLSubQueryRowsClause::Assign(TastNodeBase *ASource)
{
    TastNodeBase::Assign(ASource);
    if (auto *source = dynamic_cast<TSQLSubQueryRowsClause *>(ASource)) {
        Percent = source->Percent;
        WithTies = source->WithTies;
    }
}

TastNodeBase *TSQLSubQueryRowsClause::CloneInto(TvxBaseSQLContext *ASQLContext)
{
    TastNodeBase *copy = inherited::CloneInto(ASQLContext);
    if (auto *rows = dynamic_cast<TSQLSubQueryRowsClause *>(copy)) {
        rows->Percent = Percent;
        rows->WithTies = WithTies;
    }
    return copy;
}

void TSQLSubQueryRowsClause::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->WriteKeyword(QStringLiteral("Rows"));
    Builder->Space(3);
    Child(Count, Builder, Format);
    if (ToBy) {
        Builder->Space(3);
        Builder->WriteKeyword(Percent ? QStringLiteral("By") : QStringLiteral("To"));
        Builder->Space(3);
        ToBy->BuildSQLDirect(Builder, Format);
    }
    if (Percent) {
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("Percent"));
    }
    if (WithTies) {
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("With"));
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("Ties"));
    }
}
