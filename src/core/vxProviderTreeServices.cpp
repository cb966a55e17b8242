// Tree services of the syntax provider: wrapping a query into an outer
// SELECT, naming output columns, and working out expression data types; and
// the orderings of catalog objects.

#include "core/vxProviderTreeServices.h"

#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTReferences.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxIdentifiers.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataObjects.h"

#include <QSet>

#include <algorithm>
#include <climits>
#include <memory>

using namespace vxplatform;

namespace {

// Every source of a FROM group, nested groups flattened in order.
void FlattenSources(TSQLFromSource *ASource, QList<TSQLFromSource *> &AList)
{
    // Lets callers pass the FROM clause of a block that has none; nothing is appended then.
    if (!ASource)
        return;
    if (auto *group = dynamic_cast<TSQLFromGroup *>(ASource)) {
        for (int i = 0; i < group->Count(); ++i)
            FlattenSources(group->Items(i), AList);
        return;
    }
    AList.append(ASource);
}

// The sources whose columns a star item of the block stands for.
QList<TSQLFromSource *> StarSources(TSQLSubQuerySelectExpression *AQuery, TSQLSelectItem *AItem)
{
    // An expression item, or a table star not bound to a source, gives an empty list, so the
    // callers add no columns for it.
    QList<TSQLFromSource *> result;
    if (auto *tableStar = dynamic_cast<TSQLSelectItemAllTableColumns *>(AItem)) {
        if (tableStar->DatabaseObject && tableStar->DatabaseObject->Datasource)
            result.append(tableStar->DatabaseObject->Datasource);
    } else if (dynamic_cast<TSQLSelectItemAllColumns *>(AItem)) {
        FlattenSources(AQuery->From, result);
    }
    return result;
}

// The output name of an expression item (its alias, else the column name of a
// column expression) and whether it is a case-sensitive identifier.
QString ItemOutputName(TSQLSelectItemExpression *AItem, bool *ACaseSensitive = nullptr)
{
    // An explicit alias wins over the column name. The token stays null for an expression such as
    // a + 1 without an alias, which gives an empty name and a false case flag.
    TastToken *token = nullptr;
    if (AItem->Alias && AItem->Alias->Alias)
        token = AItem->Alias->Alias;
    else if (auto *column = dynamic_cast<TSQLExpressionColumn *>(AItem->Expression.get()))
        if (column->Column && column->Column->Count() > 0)
            token = column->Column->Items(0);
    if (ACaseSensitive) {
        auto *identifier = dynamic_cast<TastTokenIdentifier *>(token);
        *ACaseSensitive = identifier && identifier->CaseSensitive();
    }
    return token ? token->Token() : QString();
}

// Unique output names in the upper-case forms already used.
class TUniqueNames
{
public:
    // Returns AName if it is free, else AName with the lowest free number, and records the result
    // as used. Names that differ only in case collide: id and then ID give id and ID1. An empty
    // name becomes Column1, Column2 and so on.
    QString Take(const QString &AName)
    {
        QString name;
        if (AName.isEmpty()) {
            for (int n = 1;; ++n) {
                name = QStringLiteral("Column%1").arg(n);
                if (!fUsed.contains(name.toUpper()))
                    break;
            }
        } else {
            name = AName;
            // The suffix is always added to AName, not to the previous attempt: with A and A1
            // used, a tries a, then a1, and ends with a2.
            for (int n = 1; fUsed.contains(name.toUpper()); ++n)
                name = AName + QString::number(n);
        }
        fUsed.insert(name.toUpper());
        return name;
    }

private:
    // Holds the upper-case form of each name handed out; the returned name keeps the case it was
    // given.
    QSet<QString> fUsed;
};

// Gives the item an alias, or replaces the name token of the alias it has. The alias node itself
// is reused, and the case flag decides how the new identifier is created.
void SetItemAlias(TSQLSelectItemExpression *AItem, const QString &AName, bool ACaseSensitive)
{
    TvxBaseSQLContext *context = AItem->SQLContext();
    if (!AItem->Alias)
        AItem->Alias.Set(TSQLAliasExpressionAlias::Create(context));
    AItem->Alias->Alias.Set(TastTokenIdentifier::Create(context, AName, ACaseSensitive));
}

// A column item for one field of a source, bound to the source and the field.
TSQLSelectItemExpression *MakeFieldItem(TSQLFromSource *ASource, TvxMetadataField *AField)
{
    // The new nodes are created in the context of the source, and the name token is cloned into
    // it, so the metadata field keeps its own token.
    TvxBaseSQLContext *context = ASource->SQLContext();
    TvxOwned<TSQLObjectColumn> column = TSQLObjectColumn::New(context);
    if (AField->Name() && AField->Name()->Count() > 0 && AField->Name()->Items(0))
        column->AddName(AField->Name()->Items(0)->Clone(context));
    column->Datasource = ASource;
    // With the field attached, CalcExpressionType can take the data type of this column straight
    // from the metadata.
    column->SetMetadataField(AField);
    TSQLExpressionColumn *expression = TSQLExpressionColumn::Create(context);
    expression->Column.Set(std::move(column));
    return TSQLSelectItemExpression::Create(context, expression);
}

// The name and case flag of a field, in the same form ItemOutputName gives for an expression item,
// so that both can go through TUniqueNames. A field without a name gives an empty string.
QString FieldFirstPart(TvxMetadataField *AField, bool *ACaseSensitive = nullptr)
{
    TastToken *token = AField->Name() && AField->Name()->Count() > 0 ? AField->Name()->Items(0) : nullptr;
    if (ACaseSensitive) {
        auto *identifier = dynamic_cast<TastTokenIdentifier *>(token);
        *ACaseSensitive = identifier && identifier->CaseSensitive();
    }
    return token ? token->Token() : QString();
}

} // namespace

// ---------------------------------------------------------------------------
// Wrapping a query

TSQLSelectStatement *TvxBaseSyntaxProvider::WrapQuery(TSQLSubSelectStatement *AQuery, bool AExtractOrderBy)
{
    // Builds SELECT * FROM (AQuery) q around the query and returns a statement the caller owns;
    // AQuery then belongs to the new statement. With AExtractOrderBy the ordering moves outside:
    // SELECT t.id FROM t ORDER BY t.id becomes SELECT * FROM (SELECT t.id FROM t) q ORDER BY id.
    VX_ASSERT(AQuery != nullptr);
    TvxBaseSQLContext *context = AQuery->SQLContext();
    // Everything new is owned by the statement from the start; the query is
    // taken over last, so a failure before that leaves it with the caller.
    TvxOwned<TSQLSelectStatement> statement = TSQLSelectStatement::New(context);
    TSQLSubQuerySelectExpression *block = TSQLSubQuerySelectExpression::Create(context);
    statement->Add(block);
    // Covers both cases, a block that creates its own item list and one that starts without it;
    // the same holds for the FROM clause below.
    if (!block->SelectItems)
        block->SelectItems.Set(TSQLSelectItems::Create(context));
    block->SelectItems->Add(TSQLSelectItemAllColumns::Create(context));
    if (!block->From)
        block->From.Set(TSQLFromClause::Create(context));
    TSQLFromQuery *source = TSQLFromQuery::Create(context);
    block->From->Add(source);
    source->Alias.Set(TSQLAliasObjectAlias::Create(context));
    source->Alias->Alias.Set(TastTokenIdentifier::Create(context, QStringLiteral("q"), false));

    TSQLOrderByClause *orderBy = nullptr;
    if (AExtractOrderBy) {
        // An ordering on the statement itself comes first. One inside a block is taken only when
        // that block is the sole member: in a union it belongs to one branch and stays there.
        if (AQuery->OrderBy) {
            orderBy = AQuery->OrderBy.Extract();
        } else if (AQuery->Count() == 1) {
            if (auto *single = dynamic_cast<TSQLSubQuerySelectExpression *>(AQuery->Items(0)))
                if (single->OrderBy)
                    orderBy = single->OrderBy.Extract();
        }
    }
    source->SubQuery.Set(AQuery);
    if (orderBy) {
        block->OrderBy.Set(orderBy);
        TastNodesList columns;
        // The moved columns still name sources of the inner query, which are out of reach from the
        // outer block, so each one is rebound to the wrapping source.
        orderBy->GetReferencedColumnsRecursive(columns);
        for (TastNodeBase *node : columns) {
            auto *column = dynamic_cast<TSQLObjectColumn *>(node);
            if (!column)
                continue;
            // Strips the qualifiers one by one until the bare column name is left: s.t.id becomes
            // t.id, then id. A column without a qualifier is left as it is.
            while (column->Count() > 1)
                column->RemoveFirstPrefix();
            column->Datasource = source;
        }
    }
    return statement.release();
}

// ---------------------------------------------------------------------------
// Output columns

QStringList TvxBaseSyntaxProvider::ExpandQueryColumns(TSQLSubQuerySelectExpression *AQuery)
{
    // Rewrites the select list so that each item is an expression with a unique alias, and returns
    // the aliases in list order. Stars become one column per known field. A block without a select
    // list gives an empty result and stays unchanged.
    VX_ASSERT(AQuery != nullptr);
    QStringList result;
    if (!AQuery->SelectItems)
        return result;
    TSQLSelectItems *items = AQuery->SelectItems;
    TUniqueNames names;

    // 1. Expression items are named first, in list order.
    for (int i = 0; i < items->Count(); ++i)
        if (auto *item = dynamic_cast<TSQLSelectItemExpression *>(items->Items(i))) {
            // Naming these before the stars lets written columns keep their names where possible.
            // For SELECT *, id over a table with the fields id and name, the written id stays id,
            // and the star then yields id1 and name.
            bool caseSensitive = false;
            const QString name = names.Take(ItemOutputName(item, &caseSensitive));
            SetItemAlias(item, name, caseSensitive);
        }

    // 2. The new list: expression items reused, stars expanded.
    std::vector<TvxOwned<TSQLSelectItem>> fresh;
    // Raw pointers in final order, both to reused items and to those made here. Ownership of the
    // made ones stays in fresh until they are added to the list.
    std::vector<TSQLSelectItem *> order;
    for (int i = 0; i < items->Count(); ++i) {
        TSQLSelectItem *item = items->Items(i);
        if (dynamic_cast<TSQLSelectItemExpression *>(item)) {
            order.push_back(item);
            continue;
        }
        for (TSQLFromSource *source : StarSources(AQuery, item)) {
            // A source may have no field list; the loop condition tests for that, and such a
            // source adds no columns.
            TvxMetadataFieldsList *fields = source->FieldsList();
            for (int f = 0; fields && f < fields->Count(); ++f) {
                TvxMetadataField *field = fields->Items(f);
                TvxOwned<TSQLSelectItemExpression> column(MakeFieldItem(source, field));
                bool caseSensitive = false;
                const QString name = names.Take(FieldFirstPart(field, &caseSensitive));
                SetItemAlias(column.get(), name, caseSensitive);
                // The raw pointer is stored before the move, because column is empty afterwards.
                order.push_back(column.get());
                fresh.emplace_back(std::move(column));
            }
        }
    }

    // 3. Old items out (expression items kept, stars freed), new ones in.
    const QList<TastNode *> old = items->ExtractAll();
    // ExtractAll has taken the nodes out of the list, so whatever is not added back has to be
    // deleted here. The expression items survive because order still points to them.
    for (TastNode *node : old)
        if (!dynamic_cast<TSQLSelectItemExpression *>(node))
            delete node;
    for (TSQLSelectItem *item : order) {
        // Tells the two kinds of ownership apart: an item found in fresh is handed over by moving
        // its owner, while a reused one is already detached and is added by its plain pointer.
        auto made = std::find_if(fresh.begin(), fresh.end(),
                                 [item](const TvxOwned<TSQLSelectItem> &AMade) { return AMade.get() == item; });
        if (made != fresh.end())
            items->Add(std::move(*made));
        else
            items->Add(item);
        // The cast holds because order receives nothing but expression items. Their aliases were
        // set above, so the name read back is the unique one.
        result.append(ItemOutputName(static_cast<TSQLSelectItemExpression *>(item)));
    }
    return result;
}

QStringList TvxBaseSyntaxProvider::GetQueryColumnNames(TSQLSubQuerySelectExpression *AQuery)
{
    // Reads the names ExpandQueryColumns would start from, in the same order, but changes nothing
    // in the tree. Names are not made unique, and an expression without a name contributes an
    // empty string.
    VX_ASSERT(AQuery != nullptr);
    QStringList result;
    if (!AQuery->SelectItems)
        return result;
    for (int i = 0; i < AQuery->SelectItems->Count(); ++i) {
        TSQLSelectItem *item = AQuery->SelectItems->Items(i);
        if (auto *expression = dynamic_cast<TSQLSelectItemExpression *>(item)) {
            result.append(ItemOutputName(expression));
            continue;
        }
        for (TSQLFromSource *source : StarSources(AQuery, item)) {
            TvxMetadataFieldsList *fields = source->FieldsList();
            for (int f = 0; fields && f < fields->Count(); ++f)
                result.append(FieldFirstPart(fields->Items(f)));
        }
    }
    return result;
}

bool TvxBaseSyntaxProvider::IsQueryHaveDuplicatedColumnNames(TSQLSubQuerySelectExpression *AQuery)
{
    const QStringList names = GetQueryColumnNames(AQuery);
    // Names are compared exactly as written, so id and ID count as different here. Two unnamed
    // expressions both give an empty string and count as duplicates.
    QSet<QString> seen;
    for (const QString &name : names) {
        if (seen.contains(name))
            return true;
        seen.insert(name);
    }
    return false;
}

// ---------------------------------------------------------------------------
// Expression types

namespace {

// Both the type and its name must be set; an expression with only one of them is worked out again.
bool IsTypeKnown(TSQLExpressionItem *AExpr)
{
    return AExpr->DataType != ftUnknown && !AExpr->DataTypeName.isEmpty();
}

// Writes type and name together and reports whether the type is a known one. Called with ftUnknown
// and an empty name, it clears an earlier result.
bool CopyType(TSQLExpressionItem *ATarget, TFieldType AType, const QString &ATypeName)
{
    ATarget->DataType = AType;
    ATarget->DataTypeName = ATypeName;
    return AType != ftUnknown;
}

} // namespace

// Works out the type of an expression from its parts, stores it in the expression and returns
// whether it is known. The first matching branch decides, so their order matters. Operands are
// typed by recursion, which stores types in them as well, and a later call finds those at once.
bool TvxBaseSyntaxProvider::CalcExpressionType(TSQLExpressionItem *AExpr)
{
    VX_ASSERT(AExpr != nullptr);
    bool result = false;
    if (IsTypeKnown(AExpr)) {
        result = true;
    } else if (auto *column = dynamic_cast<TSQLExpressionColumn *>(AExpr);
               column && column->Column && column->Column->MetadataField()) {
        TvxMetadataField *field = column->Column->MetadataField();
        result = CopyType(AExpr, field->FieldType(), field->FieldTypeName());
    } else if (AExpr->IsLogical()) {
        result = CopyType(AExpr, ftBoolean, QStringLiteral("BOOLEAN"));
    } else if (auto *brackets = dynamic_cast<TSQLExpressionBrackets *>(AExpr)) {
        if (brackets->LExpression && CalcExpressionType(brackets->LExpression))
            result = CopyType(AExpr, brackets->LExpression->DataType, brackets->LExpression->DataTypeName);
        else
            CopyType(AExpr, ftUnknown, QString());
    } else if (auto *binary = dynamic_cast<TSQLExpressionOperatorBinary *>(AExpr)) {
        // The left operand decides if its type can be found; the right one is worked out only when
        // the left gives none. For x + 1 with an unknown x, the type of 1 is used.
        TSQLExpressionItem *known = nullptr;
        if (binary->LExpression && CalcExpressionType(binary->LExpression))
            known = binary->LExpression;
        else if (binary->RExpression && CalcExpressionType(binary->RExpression))
            known = binary->RExpression;
        if (known)
            result = CopyType(AExpr, known->DataType, known->DataTypeName);
        else
            CopyType(AExpr, ftUnknown, QString());
    } else if (auto *function = dynamic_cast<TSQLExpressionFunction *>(AExpr); function && function->Name) {
        // The called method decides alone what is stored. Unlike the other branches, this one and
        // the aggregate branch do not reset the type when the answer is false.
        result = CalcFunctionExpressionType(AExpr);
    } else if (auto *aggregate = dynamic_cast<TSQLExpressionAggregate *>(AExpr); aggregate && aggregate->Name) {
        result = CalcAggregateExpressionType(AExpr);
    } else if (auto *select = dynamic_cast<TSQLExpressionSelect *>(AExpr); select && select->SubQuery) {
        // The first SELECT of a union stands for the whole subquery. Its field list is used if it
        // has exactly one field of known type; otherwise the first item of its select list is
        // typed.
        TSQLSubQuerySelectExpression *first = select->SubQuery->FirstUnionSubQuery();
        TvxMetadataFieldsList *fields = first ? first->FieldsList() : nullptr;
        if (fields && fields->Count() == 1 && fields->Items(0)->FieldType() != ftUnknown) {
            result = CopyType(AExpr, fields->Items(0)->FieldType(), fields->Items(0)->FieldTypeName());
        } else if (first && first->SelectItems && first->SelectItems->Count() > 0) {
            // A star in first place is not an expression item, so the cast gives null and the type
            // ends as unknown.
            auto *item = dynamic_cast<TSQLSelectItemExpression *>(first->SelectItems->Items(0));
            if (item && item->Expression && CalcExpressionType(item->Expression))
                result = CopyType(AExpr, item->Expression->DataType, item->Expression->DataTypeName);
            else
                CopyType(AExpr, ftUnknown, QString());
        } else {
            CopyType(AExpr, ftUnknown, QString());
        }
    } else {
        CopyType(AExpr, ftUnknown, QString());
    }
    // Each path above ends here, also for a type that was already known. Since operands go through
    // this same method, the handler sees them before the expression that contains them.
    if (OnCalcExpressionType)
        OnCalcExpressionType(this, AExpr, result);
    return result;
}

// Knows five aggregates by an unqualified name, ignoring case. A qualified or other name returns
// false and leaves the type fields of the expression untouched.
bool TvxBaseSyntaxProvider::CalcAggregateExpressionType(TSQLExpressionItem *AExpr)
{
    auto *aggregate = dynamic_cast<TSQLExpressionAggregate *>(AExpr);
    if (!aggregate || !aggregate->Name || aggregate->Name->Count() != 1 || !aggregate->Name->Items(0))
        return false;
    const QString name = aggregate->Name->Items(0)->Token();
    // The argument is not looked at for count or avg: their type is fixed, even if the argument's
    // type is unknown.
    if (name.compare(QLatin1String("count"), Qt::CaseInsensitive) == 0)
        return CopyType(AExpr, ftInteger, QStringLiteral("Integer"));
    if (name.compare(QLatin1String("avg"), Qt::CaseInsensitive) == 0)
        return CopyType(AExpr, ftFloat, QStringLiteral("Number"));
    if (name.compare(QLatin1String("max"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("min"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("sum"), Qt::CaseInsensitive) == 0) {
        if (aggregate->Params && aggregate->Params->Count() > 0 && aggregate->Params->Items(0)) {
            // These three return the type of their first argument, so max over a date column is
            // typed as that date. With no argument, or one of unknown type, the method falls
            // through to false.
            TSQLExpressionItem *argument = aggregate->Params->Items(0);
            if (CalcExpressionType(argument))
                return CopyType(AExpr, argument->DataType, argument->DataTypeName);
        }
    }
    return false;
}

// Knows no functions: the expression is not touched, and CalcExpressionType passes the false on to
// its handler.
bool TvxBaseSyntaxProvider::CalcFunctionExpressionType(TSQLExpressionItem *)
{
    return false;
}

// ---------------------------------------------------------------------------
// Orderings of catalog objects

namespace {

// The sort position of a kind: tables, views, procedures, synonyms, then everything else. The
// casts also accept derived classes, which rank with their base.
int KindRank(TvxMetadataObject *AObject)
{
    if (dynamic_cast<TvxMetadataTable *>(AObject))
        return 0;
    if (dynamic_cast<TvxMetadataView *>(AObject))
        return 1;
    if (dynamic_cast<TvxMetadataProcedure *>(AObject))
        return 2;
    if (dynamic_cast<TvxMetadataSynonym *>(AObject))
        return 3;
    return INT_MAX;
}

// The text an object is sorted by. The alternative name is used only if the context's metadata
// builder asks for it and the object has one; otherwise it is the name token, or an empty string
// without a name.
QString NameKey(TvxMetadataObject *AObject)
{
    TvxBaseSQLContext *context = AObject->SQLContext();
    const bool altNames = context && context->SQLBuilderMetadata() && context->SQLBuilderMetadata()->UseAltNames();
    if (altNames && !AObject->AltName().isEmpty())
        return AObject->AltName();
    return AObject->Name() ? AObject->Name()->Token() : QString();
}

// A missing name sorts before a present one and two missing ones are equal: null against a name
// gives 0 - 1 = -1. Only two present names are really compared.
int CompareOptionalNames(TSQLQualifiedName *A, TSQLQualifiedName *B)
{
    if (!A || !B)
        return (A ? 1 : 0) - (B ? 1 : 0);
    return CompareNamesForOrder(A, B);
}

int CompareOptionalTokens(TastToken *A, TastToken *B)
{
    if (!A || !B)
        return (A ? 1 : 0) - (B ? 1 : 0);
    return CompareTokenTexts(A, B);
}

// Reduces a comparison result of any size to -1, 0 or 1.
int Sign(int AValue)
{
    return AValue < 0 ? -1 : (AValue > 0 ? 1 : 0);
}

// The shared leading key: link, then database, then schema, each looked at only if the ones before
// are equal. Objects without a link therefore come before linked ones.
int CompareLinkDatabaseSchema(TvxMetadataObject *A, TvxMetadataObject *B)
{
    int result = CompareOptionalNames(A->DBLink(), B->DBLink());
    if (result == 0)
        result = CompareOptionalNames(A->Database(), B->Database());
    if (result == 0)
        result = CompareOptionalTokens(A->Schema(), B->Schema());
    return Sign(result);
}

int CompareNameKeys(TvxMetadataObject *A, TvxMetadataObject *B)
{
    return Sign(NameKey(A).compare(NameKey(B), Qt::CaseInsensitive));
}

} // namespace

int CompareObjectKinds(TvxMetadataObject *AObject1, TvxMetadataObject *AObject2)
{
    VX_ASSERT(AObject1 != nullptr && AObject2 != nullptr);
    // Two objects of the same class are equal here whatever their names, which lets the callers go
    // on to their next key.
    if (&AObject1->ClassType() == &AObject2->ClassType())
        return 0;
    return KindRank(AObject1) < KindRank(AObject2) ? -1 : 1;
}

// Key order: link, database, schema, name. The kind is ignored, so a table and a view of the same
// schema are mixed by name.
int CompareObjectsByName(TvxMetadataObject *AObject1, TvxMetadataObject *AObject2)
{
    VX_ASSERT(AObject1 != nullptr && AObject2 != nullptr);
    int result = CompareLinkDatabaseSchema(AObject1, AObject2);
    if (result == 0)
        result = CompareNameKeys(AObject1, AObject2);
    return result;
}

// Key order: kind, link, database, schema, name. A table in schema z comes before a view in schema
// a.
int CompareObjectsByTypeName(TvxMetadataObject *AObject1, TvxMetadataObject *AObject2)
{
    VX_ASSERT(AObject1 != nullptr && AObject2 != nullptr);
    int result = CompareObjectKinds(AObject1, AObject2);
    if (result == 0)
        result = CompareObjectsByName(AObject1, AObject2);
    return result;
}

// Key order: link, database, schema, kind, name. Here the view in schema a comes before the table
// in schema z, and the kinds are grouped inside each schema.
int CompareObjectsBySchemaTypeName(TvxMetadataObject *AObject1, TvxMetadataObject *AObject2)
{
    VX_ASSERT(AObject1 != nullptr && AObject2 != nullptr);
    int result = CompareLinkDatabaseSchema(AObject1, AObject2);
    if (result == 0)
        result = CompareObjectKinds(AObject1, AObject2);
    if (result == 0)
        result = CompareNameKeys(AObject1, AObject2);
    return result;
}

void SortMetadataObjects(QList<TvxMetadataObject *> &AObjects, TvxQBObjectsSortingType ASortingType)
{
    int (*compare)(TvxMetadataObject *, TvxMetadataObject *) = nullptr;
    switch (ASortingType) {
    case ostName: compare = &CompareObjectsByName; break;
    case ostTypeName: compare = &CompareObjectsByTypeName; break;
    case ostSchemaTypeName: compare = &CompareObjectsBySchemaTypeName; break;
    // Leaves the list in its present order, and returns before the sort, which needs a comparison
    // function.
    case ostNone: return;
    }
    // Stable, so objects that compare equal, such as names that differ only in case, keep the
    // order they had in the list.
    std::stable_sort(AObjects.begin(), AObjects.end(),
                     [compare](TvxMetadataObject *A, TvxMetadataObject *B) { return compare(A, B) < 0; });
}
