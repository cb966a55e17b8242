/*
 * Holds the output columns of a query together with the filters, sortings and aggregations set on
 * them, and turns these into SQL text and into XML state. Reload rebuilds the columns from the
 * query statistics. A column then acts as a factory for conditions, sortings and aggregates, which
 * the caller passes to a junction or list that takes ownership. These objects point back at
 * columns, so Assign and Read find the matching column by its original name in a list that must be
 * loaded beforehand. Setters and list edits run inside vxInUpdate and call NotifyUpdated, with the
 * container as update parent of its items. The transformer decides whether the query is wrapped,
 * which changes how filters and sortings name a column.
 */
#include "transformer/vxQueryTransformations.h"

#include "core/vxAST.h"
#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTLogical.h"
#include "core/vxASTReferences.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQBTexts.h"
#include "core/vxUpdatable.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "core/vxXMLHelpers.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxQBBase.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxQueryStatistics.h"
#include "model/vxSelectList.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"

using namespace vxplatform;

namespace {

// Stands for the column reference inside a stored condition. The text around it stays fixed while
// the reference is worked out each time the condition text is asked for.
const QString kColumnPlaceholder = QStringLiteral("{column}");

// ASCII letters folded, nothing else: names compare as the state document
// and the lookups expect.
bool SameTextAscii(const QString &A, const QString &B)
{
    if (A.size() != B.size())
        return false;
    for (qsizetype i = 0; i < A.size(); ++i) {
        QChar a = A.at(i), b = B.at(i);
        if (a == b)
            continue;
        const ushort ua = a.unicode(), ub = b.unicode();
        // Both characters must be ASCII before folding. QChar::toLower also folds other letters
        // and maps the Kelvin sign to "k", so without the range test names that differ outside
        // ASCII would match. "Id" equals "ID", while "Ä" and "ä" stay different.
        if (ua < 128 && ub < 128 && QChar::toLower(ua) == QChar::toLower(ub))
            continue;
        return false;
    }
    return true;
}

// A sort type other than ascending or descending gives an empty text. TvxSortedColumn::Write then
// leaves the "type" attribute out, and TvxSortedColumnsList::Read turns a missing type back into
// stNone.
QString SortTypeText(TvxQueryBuilderItemSortType AType)
{
    switch (AType) {
    case stAsc: return QStringLiteral("asc");
    case stDesc: return QStringLiteral("desc");
    default: return QString();
    }
}

// Compares by address, not by content: an equal copy of an item is not found. Returns -1 when the
// item is not in the vector, which the Remove methods rely on.
template <typename TItem>
int IndexOfItem(const std::vector<std::unique_ptr<TItem>> &AItems, const TItem *AItem)
{
    for (size_t i = 0; i < AItems.size(); ++i)
        if (AItems[i].get() == AItem)
            return static_cast<int>(i);
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------
// TvxOutputColumn

TvxOutputColumn::TvxOutputColumn(TvxOutputColumnsList *AColumnsList, TvxQueryBuilderCore *AQueryBuilder,
                                 TvxStatisticsOutputColumn *AColumn)
    : TvxUpdatablePersistent(AColumnsList), fColumnsList(AColumnsList), fQueryBuilder(AQueryBuilder), fColumn(AColumn)
{
    // The constructor copies names and expressions out of the statistics column, so the reference
    // methods below work from these copies.
    VX_ASSERT(AColumn != nullptr && AQueryBuilder != nullptr);
    TvxBaseSQLContext *context = AQueryBuilder->SQLContext();
    fColumnName = AColumn->ColumnName();
    fDataType = AColumn->FieldType();
    // The alias is rendered by the server-side expression builder, so its text can go straight
    // into generated SQL. Without an alias fAliasText stays empty, which is what the reference
    // methods test for.
    if (TastToken *alias = AColumn->ExpressionAliasAst())
        fAliasText = alias->SimpleSQL(context->SQLBuilderExpressionForServer());
    fObjectName = AColumn->ObjectName();
    fObjectNameInQuery = AColumn->ObjectNameInQuery();
    TvxMetadataField *field = AColumn->MetadataField();
    // A column without a metadata field, such as a computed one, falls back to its column name.
    fFieldName = field ? field->NameStrNotQuoted() : AColumn->ColumnName();
    fColumnNameInQuery = AColumn->ColumnNameInQuery();
    fExpression = AColumn->Expression();
    // Without a select item the members set here keep their initial values.
    if (TvxSelectItem *item = AColumn->SelectItem()) {
        fHasSelectItem = true;
        fHasAggregate = item->Aggregate() != nullptr;
        fSelectItemCanSort = item->IsCanSort();
        fSelectItemExpression = item->ExpressionString();
        fSelectItemAggregate = item->AggregateString();
    }
}

// Takes over only visibility and the preassigned name. The names and expressions belong to the
// query this column was built from and are left alone.
void TvxOutputColumn::Assign(TvxOutputColumn *ASource)
{
    VX_ASSERT(ASource != nullptr);
    vxInUpdate(this, [&] {
        SetVisible(ASource->Visible());
        SetPreassignedName(ASource->PreassignedName());
    });
}

void TvxOutputColumn::SetDataType(TFieldType AValue)
{
    if (fDataType == AValue)
        return;
    vxInUpdate(this, [&] {
        fDataType = AValue;
        NotifyUpdated();
    });
}

void TvxOutputColumn::SetVisible(bool AValue)
{
    if (fVisible == AValue)
        return;
    vxInUpdate(this, [&] {
        fVisible = AValue;
        NotifyUpdated();
    });
}

void TvxOutputColumn::SetPreassignedName(const QString &AValue)
{
    if (fPreassignedName == AValue)
        return;
    vxInUpdate(this, [&] {
        fPreassignedName = AValue;
        // The result name held so far was produced under the old preassigned name, so it is
        // dropped here and ResultName has to obtain it again through the transformer.
        fResultName.clear();
        NotifyUpdated();
    });
}

QString TvxOutputColumn::ResultName()
{
    // ResultAst is called for its side effect and its return value is ignored; fResultName must be
    // read only after it. Without a transformer the name is returned as it currently stands.
    if (TvxQueryTransformer *transformer = fColumnsList->QueryTransformer())
        transformer->ResultAst();
    return fResultName;
}

// A column whose list has no transformer counts as not wrapped.
bool TvxOutputColumn::NeedsWrapping() const
{
    TvxQueryTransformer *transformer = fColumnsList->QueryTransformer();
    return transformer && transformer->NeedsWrapping();
}

// Runs the name through the context's identifier parser, which adds quotes where needed, and
// renders the result for the server. An empty name or a missing context returns the name
// unchanged, and a name the parser gives no identifier for yields an empty string.
QString TvxOutputColumn::QuotedName(const QString &AName) const
{
    if (AName.isEmpty() || !fQueryBuilder || !fQueryBuilder->SQLContext())
        return AName;
    TvxBaseSQLContext *context = fQueryBuilder->SQLContext();
    // The parsed identifier is owned here and freed on return; only its text leaves the method.
    std::unique_ptr<TastTokenIdentifier> id(context->ParseIdentifierQuoteIfNeed(AName));
    if (!id)
        return QString();
    return id->SimpleSQL(context->SQLBuilderExpressionForServer());
}

// Gives the name under which the column is seen from outside, once its query has become a
// subquery. The alias wins, then the quoted field name of a column that comes from an object, then
// the name it has in the query. The object prefix is left out because it is not visible outside
// the subquery.
QString TvxOutputColumn::GetWrappedReference() const
{
    if (!fAliasText.isEmpty())
        return fAliasText;
    if (!fObjectName.isEmpty())
        return QuotedName(fFieldName);
    return fColumnNameInQuery;
}

QString TvxOutputColumn::GetFilterReference() const
{
    return FilterReference(NeedsWrapping());
}

// Unwrapped, the condition joins the query itself, where standard SQL does not let a WHERE clause
// use select list aliases. So the alias is passed over and the full "object.field" form or the
// expression is used.
QString TvxOutputColumn::FilterReference(bool AWrapped) const
{
    if (AWrapped)
        return GetWrappedReference();
    if (!fObjectName.isEmpty())
        return fObjectNameInQuery + QLatin1Char('.') + QuotedName(fFieldName);
    if (fExpression.isEmpty())
        return QString();
    // The parentheses keep the expression in one piece next to the operator that follows. With the
    // expression "a or b", Equal("1") reads "(a or b) = 1"; without them the comparison would bind
    // to b alone.
    return QLatin1Char('(') + fExpression + QLatin1Char(')');
}

QString TvxOutputColumn::GetSortReference() const
{
    return SortReference(NeedsWrapping());
}

// Unlike a filter, a sorting prefers the alias even when the query is not wrapped, since ORDER BY
// may refer to select list aliases. Without an alias, an unwrapped query sorts by the column's
// expression.
QString TvxOutputColumn::SortReference(bool AWrapped) const
{
    if (!fAliasText.isEmpty())
        return fAliasText;
    if (AWrapped)
        return !fObjectName.isEmpty() ? QuotedName(fColumnName) : fColumnNameInQuery;
    return fExpression;
}

// Common end of the comparison methods below: the value is appended to the placeholder, so
// Equal("5") stores "{column} = 5". AValue goes in as SQL text without quoting or escaping, so a
// string value must arrive as a finished literal. The caller owns the returned condition until it
// is inserted into a junction. Throws when the column does not support filtering.
TvxFilterColumnCondition *TvxOutputColumn::Condition(const QString &AValue)
{
    if (!IsSupportFiltering())
        throw EvxQueryBuilderError(VXQB_MSG("vxQBCannotFilterByColumn", "Cannot filter by this column."));
    return new TvxFilterColumnCondition(this, kColumnPlaceholder + AValue);
}

TvxFilterColumnCondition *TvxOutputColumn::Equal(const QString &AValue)
{
    return Condition(QStringLiteral(" = ") + AValue);
}

TvxFilterColumnCondition *TvxOutputColumn::Not_Equal(const QString &AValue)
{
    return Condition(QStringLiteral(" <> ") + AValue);
}

TvxFilterColumnCondition *TvxOutputColumn::Less(const QString &AValue)
{
    return Condition(QStringLiteral(" < ") + AValue);
}

TvxFilterColumnCondition *TvxOutputColumn::LessEqual(const QString &AValue)
{
    return Condition(QStringLiteral(" <= ") + AValue);
}

TvxFilterColumnCondition *TvxOutputColumn::Greater(const QString &AValue)
{
    return Condition(QStringLiteral(" > ") + AValue);
}

TvxFilterColumnCondition *TvxOutputColumn::GreaterEqual(const QString &AValue)
{
    return Condition(QStringLiteral(" >= ") + AValue);
}

TvxFilterColumnCondition *TvxOutputColumn::Between(const QString &AValue1, const QString &AValue2)
{
    return Condition(QStringLiteral(" between ") + AValue1 + QStringLiteral(" and ") + AValue2);
}

TvxFilterColumnCondition *TvxOutputColumn::Not_Between(const QString &AValue1, const QString &AValue2)
{
    return Condition(QStringLiteral(" not between ") + AValue1 + QStringLiteral(" and ") + AValue2);
}

// The list must bring its own parentheses: "(1, 2)" gives "{column} in (1, 2)". The same holds for
// Not_In.
TvxFilterColumnCondition *TvxOutputColumn::In_(const QString &AValues)
{
    return Condition(QStringLiteral(" in ") + AValues);
}

TvxFilterColumnCondition *TvxOutputColumn::Not_In(const QString &AValues)
{
    return Condition(QStringLiteral(" not in ") + AValues);
}

TvxFilterColumnCondition *TvxOutputColumn::Like(const QString &AValue)
{
    return Condition(QStringLiteral(" like ") + AValue);
}

TvxFilterColumnCondition *TvxOutputColumn::Not_Like(const QString &AValue)
{
    return Condition(QStringLiteral(" not like ") + AValue);
}

TvxFilterColumnCondition *TvxOutputColumn::IsNull()
{
    return Condition(QStringLiteral(" is null"));
}

TvxFilterColumnCondition *TvxOutputColumn::Not_IsNull()
{
    return Condition(QStringLiteral(" is not null"));
}

// Takes plain text, unlike the other condition methods, which take SQL. The text is escaped for
// LIKE first and then quoted as a string literal. For example 50%_a! becomes the pattern
// %50!%!_a!!%, where only the outer percent signs act as wildcards.
TvxFilterColumnCondition *TvxOutputColumn::Contains(const QString &AText)
{
    // "!" escapes the pattern characters: unlike a backslash it means the
    // same in every dialect and every session mode.
    QString pattern;
    pattern.reserve(AText.size() + 2);
    pattern += QLatin1Char('%');
    for (QChar c : AText) {
        // The escape character has to be escaped as well; a lone "!" in the text would otherwise
        // apply to the character after it.
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('!'))
            pattern += QLatin1Char('!');
        pattern += c;
    }
    pattern += QLatin1Char('%');
    return Condition(QStringLiteral(" like ") + TvxQueryTransformer::QuoteStringLiteral(fQueryBuilder, pattern) +
                     QStringLiteral(" escape '!'"));
}

// Throws when the column cannot be sorted by. The new sorting belongs to the caller until
// TvxSortedColumnsList::Add takes it. Its expression is empty, so the column alone identifies it.
TvxSortedColumn *TvxOutputColumn::Ascending()
{
    if (!IsSupportSorting())
        throw EvxQueryBuilderError(VXQB_MSG("vxQBCannotSortByColumn", "Cannot sort by this column."));
    return new TvxSortedColumn(this, QString(), stAsc);
}

TvxSortedColumn *TvxOutputColumn::Descending()
{
    if (!IsSupportSorting())
        throw EvxQueryBuilderError(VXQB_MSG("vxQBCannotSortByColumn", "Cannot sort by this column."));
    return new TvxSortedColumn(this, QString(), stDesc);
}

// Builds the call text at once, for example "Sum(Total)" for a column with the alias Total. The
// wrapped reference is used whatever NeedsWrapping returns, so the aggregate names the column as
// seen from outside its query. The alias starts empty, and the caller owns the result until a list
// takes it.
TvxAggregatedColumn *TvxOutputColumn::Aggregate(const QString &AFunction)
{
    return new TvxAggregatedColumn(this, AFunction + QLatin1Char('(') + GetWrappedReference() + QLatin1Char(')'),
                                   QString());
}

TvxAggregatedColumn *TvxOutputColumn::Count()
{
    return Aggregate(QStringLiteral("Count"));
}

TvxAggregatedColumn *TvxOutputColumn::Sum()
{
    return Aggregate(QStringLiteral("Sum"));
}

TvxAggregatedColumn *TvxOutputColumn::Avg()
{
    return Aggregate(QStringLiteral("Avg"));
}

TvxAggregatedColumn *TvxOutputColumn::Min()
{
    return Aggregate(QStringLiteral("Min"));
}

TvxAggregatedColumn *TvxOutputColumn::Max()
{
    return Aggregate(QStringLiteral("Max"));
}

// Only the name and the visible flag are stored. The name is the key by which Read finds the
// column again; a preassigned name does not survive a save and load.
IvxXMLDOMElement TvxOutputColumn::Write(IvxXMLDOMDocument &ADocument) const
{
    IvxXMLDOMElement element = ADocument.createElement(QStringLiteral("column"));
    element.setAttribute(QStringLiteral("name"), fColumnName);
    element.setAttribute(QStringLiteral("visible"), QVariant(fVisible));
    return element;
}

// ---------------------------------------------------------------------------
// TvxOutputColumnsList

TvxOutputColumnsList::TvxOutputColumnsList(TvxQueryTransformer *AQueryTransformer, IvxBatchUpdatable *AParent)
    : TvxUpdatablePersistent(AParent), fQueryTransformer(AQueryTransformer)
{
}

TvxOutputColumnsList::~TvxOutputColumnsList()
{
    // Observers are told first, while the columns still exist. Clearing the vector here, instead
    // of leaving it to member destruction, destroys the columns while this list, their update
    // parent, is still whole.
    NotifyDestroying();
    fItems.clear();
}

// Pairs columns by position, not by name, so both lists must hold the same columns in the same
// order. The assertion checks only that the counts agree.
void TvxOutputColumnsList::Assign(TvxOutputColumnsList *ASource)
{
    VX_ASSERT(ASource != nullptr && ASource->Count() == Count());
    vxInUpdate(this, [&] {
        for (int i = 0; i < Count(); ++i)
            GetItem(i)->Assign(ASource->GetItem(i));
    });
}

int TvxOutputColumnsList::IndexOf(const TvxOutputColumn *AItem) const
{
    return IndexOfItem(fItems, AItem);
}

// A name is usable as a key only when it is unique, so a second match gives -1 just as no match
// does. With the columns id, name and ID, looking up "name" gives 1 and "id" gives -1. Callers
// therefore treat an ambiguous column like a missing one instead of binding to the wrong one.
int TvxOutputColumnsList::IndexOfByOriginalName(const QString &AName) const
{
    int found = -1;
    for (int i = 0; i < Count(); ++i)
        if (SameTextAscii(GetItem(i)->OriginalName(), AName)) {
            if (found >= 0)
                return -1;
            found = i;
        }
    return found;
}

// The first match wins here, with no check for duplicates. Each comparison goes through
// ResultName, which has the transformer bring its result up to date, so a lookup can cost more
// than a plain scan.
int TvxOutputColumnsList::IndexOfByResultName(const QString &AName) const
{
    for (int i = 0; i < Count(); ++i)
        if (SameTextAscii(GetItem(i)->ResultName(), AName))
            return i;
    return -1;
}

TvxOutputColumn *TvxOutputColumnsList::FindColumnByOriginalName(const QString &AName) const
{
    const int index = IndexOfByOriginalName(AName);
    return index >= 0 ? GetItem(index) : nullptr;
}

TvxOutputColumn *TvxOutputColumnsList::FindColumnByResultName(const QString &AName) const
{
    const int index = IndexOfByResultName(AName);
    return index >= 0 ? GetItem(index) : nullptr;
}

static QString ColumnNotFound(const QString &AName)
{
    return VXQB_MSG("vxQBColumnNotFoundInQuery", "Column with name %s is not found in query.")
        .replace(QStringLiteral("%s"), AName);
}

// Throwing counterpart of FindColumnByOriginalName, for callers that cannot go on without the
// column. An ambiguous name throws the same "not found" message.
TvxOutputColumn *TvxOutputColumnsList::ColumnByOriginalName(const QString &AName) const
{
    TvxOutputColumn *column = FindColumnByOriginalName(AName);
    if (!column)
        throw EvxQueryBuilderError(ColumnNotFound(AName));
    return column;
}

TvxOutputColumn *TvxOutputColumnsList::ColumnByResultName(const QString &AName) const
{
    TvxOutputColumn *column = FindColumnByResultName(AName);
    if (!column)
        throw EvxQueryBuilderError(ColumnNotFound(AName));
    return column;
}

// Destroys the columns. An empty list returns early and sends no notification.
void TvxOutputColumnsList::Clear()
{
    if (fItems.empty())
        return;
    vxInUpdate(this, [&] {
        fItems.clear();
        NotifyUpdated();
    });
}

// Replaces all column objects with new ones made from the current statistics, so a pointer to an
// old column must not be kept across this call. Visibility is the only setting carried over;
// preassigned names and data types set on the old columns are gone.
void TvxOutputColumnsList::Reload(TvxQueryBuilderCore *AQueryBuilder)
{
    vxInUpdate(this, [&] {
        if (!TvxQueryTransformer::IsQueryBuilderTransformable(AQueryBuilder)) {
            Clear();
            // Leaves only the lambda, so vxInUpdate still finishes its work as usual.
            return;
        }
        // Hidden names have to be collected before fItems is cleared, since the flags live in the
        // objects about to be destroyed. A column that is new in the query has no entry here and
        // keeps its initial visibility.
        QStringList hidden;
        for (const auto &column : fItems)
            if (!column->Visible())
                hidden << column->OriginalName();
        fItems.clear();
        // During teardown of the query builder its statistics are not touched, and the list simply
        // ends up empty.
        if (AQueryBuilder && !AQueryBuilder->IsDestroying()) {
            TvxStatisticsOutputColumnsList *columns = AQueryBuilder->QueryStatistics()->OutputColumns();
            for (int i = 0; i < columns->Count(); ++i) {
                auto column = std::make_unique<TvxOutputColumn>(this, AQueryBuilder, columns->Items(i));
                // Sets the field directly because the column is not in the list yet; the single
                // NotifyUpdated at the end reports the whole reload. This match is exact and
                // case-sensitive, and every column that shares a hidden name comes back hidden.
                if (hidden.contains(column->OriginalName()))
                    column->fVisible = false;
                fItems.push_back(std::move(column));
            }
        }
        NotifyUpdated();
    });
}

IvxXMLDOMElement TvxOutputColumnsList::Write(IvxXMLDOMDocument &ADocument) const
{
    // With no columns a default-constructed element is returned instead of an empty
    // "columns_list", so the caller has to test it before appending.
    if (fItems.empty())
        return IvxXMLDOMElement();
    IvxXMLDOMElement element = ADocument.createElement(QStringLiteral("columns_list"));
    for (const auto &column : fItems)
        element.appendChild(column->Write(ADocument));
    return element;
}

// The Boolean of a "visible" or "not" text; a text that is none raises.
static bool ReadBoolean(const QString &AText)
{
    bool ok = false;
    // Surrounding blanks are tolerated, but the message quotes the text as it was given.
    const bool value = XMLTextToBool(AText.trimmed(), false, &ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid boolean value").arg(AText));
    return value;
}

// Applies stored flags to the columns already loaded and never adds or removes one, so Reload has
// to come first. Entries for unknown or ambiguous names are skipped, and columns the document does
// not mention keep their current state. The flag is parsed only for a column that was found; a
// malformed one then raises.
void TvxOutputColumnsList::Read(const IvxXMLDOMElement &ANode)
{
    vxInUpdate(this, [&] {
        for (const IvxXMLDOMElement &child : ANode.childElements()) {
            if (child.nodeName() != QLatin1String("column"))
                continue;
            if (TvxOutputColumn *column = FindColumnByOriginalName(child.getAttribute(QStringLiteral("name"))))
                column->SetVisible(ReadBoolean(child.getAttribute(QStringLiteral("visible"))));
        }
    });
}

// ---------------------------------------------------------------------------
// TvxFilterColumnCondition

TvxFilterColumnCondition::TvxFilterColumnCondition(TvxOutputColumn *AColumn, const QString &ACondition)
    : fColumn(AColumn), fCondition(ACondition)
{
    // This records the reference as it is at creation. GetConditionText does not use the recorded
    // value but asks the column again.
    if (AColumn)
        fInternalColumnName = AColumn->GetFilterReference();
}

// Resolves the template at the moment of the call, so the same condition yields the right text
// before and after the query starts to need wrapping. A condition without a column is returned
// word for word.
QString TvxFilterColumnCondition::GetConditionText() const
{
    if (!fColumn)
        return fCondition;
    QString text = fCondition;
    // Only the first placeholder is replaced. It is the one Condition put in front, so a value
    // that happens to contain "{column}" stays untouched.
    const qsizetype at = text.indexOf(kColumnPlaceholder);
    if (at >= 0)
        text.replace(at, kColumnPlaceholder.size(), fColumn->GetFilterReference());
    return text;
}

// Tells whether the condition refers to an aggregated select item. Text-only conditions answer
// false, because their SQL is not examined.
bool TvxFilterColumnCondition::HasAggregatedColumn() const
{
    return fColumn && fColumn->HasAggregate();
}

// Stores the template with its placeholder, not the resolved SQL, so that Read can bind it to a
// column of the query loaded then. The type is saved as the number of its enum value; renumbering
// TFieldType would make Read reject conditions in existing documents.
IvxXMLDOMElement TvxFilterColumnCondition::Write(IvxXMLDOMDocument &ADocument) const
{
    IvxXMLDOMElement element = ADocument.createElement(QStringLiteral("column_condition"));
    if (fColumn) {
        element.setAttribute(QStringLiteral("column"), fColumn->OriginalName());
        element.setAttribute(QStringLiteral("column_type"), QString::number(static_cast<int>(fColumn->DataType())));
    }
    element.setAttribute(QStringLiteral("expression"), fCondition);
    return element;
}

// ---------------------------------------------------------------------------
// TvxFilterConditionJunction

TvxFilterConditionJunction::TvxFilterConditionJunction(TvxJunctionOperator AOperator) : fOperator(AOperator) {}

TvxFilterConditionJunction::~TvxFilterConditionJunction()
{
    // Notification comes before the items are destroyed, so observers still see the junction with
    // its contents.
    NotifyDestroying();
    fItems.clear();
}

void TvxFilterConditionJunction::SetOperator(TvxJunctionOperator AValue)
{
    if (fOperator == AValue)
        return;
    vxInUpdate(this, [&] {
        fOperator = AValue;
        NotifyUpdated();
    });
}

void TvxFilterConditionJunction::SetNot_(bool AValue)
{
    if (fNot == AValue)
        return;
    vxInUpdate(this, [&] {
        fNot = AValue;
        NotifyUpdated();
    });
}

// Takes ownership of AItem, which must not belong to another junction. The index is clamped rather
// than rejected: with three items, 9 appends at 3 and -1 inserts at 0. Returns the junction itself
// so that calls can be chained.
TvxFilterConditionJunction *TvxFilterConditionJunction::Insert(int AIndex, TvxFilterCondition *AItem)
{
    VX_ASSERT(AItem != nullptr && AItem != this);
    // Owned from here on, so the item is freed if anything throws before it reaches the vector.
    std::unique_ptr<TvxFilterCondition> item(AItem);
    AIndex = qBound(0, AIndex, Count());
    vxInUpdate(this, [&] {
        // The parent is set before the insertion, so later changes inside the item are reported to
        // this junction.
        item->SetParent(this);
        fItems.insert(fItems.begin() + AIndex, std::move(item));
        NotifyUpdated();
    });
    return this;
}

void TvxFilterConditionJunction::Clear()
{
    vxInUpdate(this, [&] {
        // Items are detached before they are destroyed, so none of them goes down with this
        // junction still set as its update parent.
        for (const auto &item : fItems)
            item->SetParent(nullptr);
        fItems.clear();
        NotifyUpdated();
    });
}

// Destroys the item, so a caller's pointer to it is invalid afterwards. Unlike Insert, an index
// out of range is an error here.
void TvxFilterConditionJunction::Delete(int AIndex)
{
    VX_ASSERT(AIndex >= 0 && AIndex < Count());
    vxInUpdate(this, [&] {
        fItems[static_cast<size_t>(AIndex)]->SetParent(nullptr);
        fItems.erase(fItems.begin() + AIndex);
        NotifyUpdated();
    });
}

// Returns the index the item had, or -1 if it is not a direct child; nested junctions are not
// searched. A found item is destroyed, not handed back.
int TvxFilterConditionJunction::Remove(TvxFilterCondition *AItem)
{
    const int index = IndexOf(AItem);
    if (index >= 0)
        Delete(index);
    return index;
}

int TvxFilterConditionJunction::IndexOf(const TvxFilterCondition *AItem) const
{
    return IndexOfItem(fItems, AItem);
}

// Makes a deep copy whose conditions point to columns of AColumns instead of the source's columns.
// Assigning a junction to itself has to be stopped at the top, since Clear would destroy the items
// about to be copied.
void TvxFilterConditionJunction::Assign(TvxFilterConditionJunction *ASource, TvxOutputColumnsList *AColumns)
{
    if (!ASource || ASource == this)
        return;
    vxInUpdate(this, [&] {
        SetOperator(ASource->Operator());
        SetNot_(ASource->Not_());
        Clear();
        for (const auto &item : ASource->fItems) {
            if (auto *junction = qobject_cast<TvxFilterConditionJunction *>(item.get())) {
                // The operator chosen here is temporary: the nested Assign overwrites it with that
                // of the source junction. Adding the copy before filling it gives it an owner
                // should the nested call throw.
                auto *copy = TvxFilterFactory::Or_();
                Add(copy);
                copy->Assign(junction, AColumns);
            } else if (auto *condition = qobject_cast<TvxFilterColumnCondition *>(item.get())) {
                if (!condition->Column()) {
                    // A text-only condition depends on no column and is copied as it is.
                    Add(new TvxFilterColumnCondition(nullptr, condition->ConditionTemplate()));
                    continue;
                }
                TvxOutputColumn *column =
                    AColumns ? AColumns->FindColumnByOriginalName(condition->Column()->OriginalName()) : nullptr;
                // A condition whose column is missing or ambiguous in the target is left out, as
                // its template would have nothing to stand for the placeholder.
                if (column)
                    Add(new TvxFilterColumnCondition(column, condition->ConditionTemplate()));
            } else {
                throw EvxQueryBuilderError(QStringLiteral("TvxFilterConditionJunction.Assign: Unknown filter type: %1")
                                               .arg(QString::fromLatin1(item->metaObject()->className())));
            }
        }
    });
}

// Each part gets its own parentheses, so a nested "or" cannot mix with an outer "and". The parts
// "a = 1", an empty one and "b = 2" under joAnd give "(a = 1) and (b = 2)", and with the not flag
// "not ((a = 1) and (b = 2))".
QString TvxFilterConditionJunction::GetConditionText() const
{
    const QString separator = fOperator == joAnd ? QStringLiteral(" and ") : QStringLiteral(" or ");
    QString joined;
    for (const auto &item : fItems) {
        const QString text = item->GetConditionText();
        // Empty parts, such as a nested junction without conditions, are skipped; they would
        // otherwise leave "()" in the SQL.
        if (text.isEmpty())
            continue;
        if (!joined.isEmpty())
            joined += separator;
        joined += QLatin1Char('(') + text + QLatin1Char(')');
    }
    // Tested before the negation is added, so a negated junction without content yields no text
    // rather than "not ()".
    if (joined.isEmpty())
        return QString();
    return fNot ? QStringLiteral("not (") + joined + QLatin1Char(')') : joined;
}

// Nested junctions answer through the same virtual call, so one aggregated column at any depth
// makes the whole junction count as aggregated.
bool TvxFilterConditionJunction::HasAggregatedColumn() const
{
    for (const auto &item : fItems)
        if (item->HasAggregatedColumn())
            return true;
    return false;
}

IvxXMLDOMElement TvxFilterConditionJunction::Write(IvxXMLDOMDocument &ADocument) const
{
    IvxXMLDOMElement element = ADocument.createElement(QStringLiteral("junction"));
    element.setAttribute(QStringLiteral("operator"), fOperator == joAnd ? QStringLiteral("and") : QStringLiteral("or"));
    // Written only when set, so that documents of junctions without it stay
    // as they were.
    if (fNot)
        element.setAttribute(QStringLiteral("not"), QVariant(true));
    for (const auto &item : fItems)
        element.appendChild(item->Write(ADocument));
    return element;
}

void TvxFilterConditionJunction::Read(const IvxXMLDOMElement &ANode, TvxOutputColumnsList *AColumns,
                                      const TvxLogHelper &ALog)
{
    // Rebuilds the junction from its element. Conditions that no longer fit the query are logged
    // and skipped one by one, so the rest of the filter still loads.
    vxInUpdate(this, [&] {
        Clear();
        // Any text but exactly "or", a missing attribute included, is read as "and".
        SetOperator(ANode.getAttribute(QStringLiteral("operator")) == QLatin1String("or") ? joOr : joAnd);
        if (ANode.hasAttribute(QStringLiteral("not")))
            SetNot_(ReadBoolean(ANode.getAttribute(QStringLiteral("not"))));
        for (const IvxXMLDOMElement &child : ANode.childElements()) {
            if (child.nodeName() == QLatin1String("junction")) {
                auto *junction = TvxFilterFactory::Or_();
                // Added first and read afterwards, so the nested junction has an owner if its Read
                // raises. That Read also sets the operator stored in the document.
                Add(junction);
                junction->Read(child, AColumns, ALog);
                continue;
            }
            const QString expression = child.getAttribute(QStringLiteral("expression"));
            const QString columnName = child.getAttribute(QStringLiteral("column"));
            const QString columnType = child.getAttribute(QStringLiteral("column_type"));
            ALog.DebugFmt(QStringLiteral("Loading condition: %s"), expression);
            if (expression.isEmpty()) {
                ALog.Error(QStringLiteral("Bad condition item: empty expression"));
                continue;
            }
            // A condition made from text alone (the transformer's Where)
            // comes back as it was written.
            if (columnName.isEmpty()) {
                Add(new TvxFilterColumnCondition(nullptr, expression));
                continue;
            }
            TvxOutputColumn *column = AColumns ? AColumns->FindColumnByOriginalName(columnName) : nullptr;
            // Reached for a name that occurs twice in the query as well, because the lookup
            // refuses ambiguous names.
            if (!column) {
                ALog.Info(QStringLiteral("Skip condition: column \"") + columnName +
                          QStringLiteral("\" not found in current query"));
                continue;
            }
            if (columnType.isEmpty()) {
                ALog.Error(QStringLiteral("Bad condition item: empty column type"));
                continue;
            }
            // A query column of unknown type adopts the stored one, and keeps it for the
            // conditions that follow. If the stored type is "5" and valid, the column becomes type
            // 5 and the comparison below succeeds. A text that is no valid type leaves the column
            // at ftUnknown.
            if (column->DataType() == ftUnknown) {
                bool ok = false;
                const int type = columnType.toInt(&ok);
                column->SetDataType(ok && IsValidFieldType(type) ? static_cast<TFieldType>(type) : ftUnknown);
            }
            const QString queryType = QString::number(static_cast<int>(column->DataType()));
            // The stored condition was written for a value of a certain type, so it is dropped
            // when the column has another type now. The comparison is between texts: "05" would
            // not match "5".
            if (queryType != columnType) {
                ALog.InfoFmt(QStringLiteral("Skip condition: column have different type: loaded: %s, query: %s"),
                             columnType, queryType);
                continue;
            }
            Add(new TvxFilterColumnCondition(column, expression));
        }
    });
}

// ---------------------------------------------------------------------------
// Sortings

TvxSortedColumn::TvxSortedColumn(TvxOutputColumn *AColumn, const QString &AExpression,
                                 TvxQueryBuilderItemSortType ASortType)
    : TvxUpdatablePersistent(nullptr), fColumn(AColumn), fExpression(AExpression), fSortType(ASortType)
{
    // Keeps the sort reference as it is at creation; it is not refreshed if the need for wrapping
    // changes later.
    if (AColumn)
        fInternalColumnName = AColumn->GetSortReference();
}

void TvxSortedColumn::SetSortType(TvxQueryBuilderItemSortType AValue)
{
    if (fSortType == AValue)
        return;
    vxInUpdate(this, [&] {
        fSortType = AValue;
        NotifyUpdated();
    });
}

// An entry is empty when it has neither a named column nor an expression with more than blanks in
// it. Such entries are ignored by HasEntries and Write and skipped by Read.
bool TvxSortedColumn::IsEmpty() const
{
    return fExpression.trimmed().isEmpty() && (!fColumn || fColumn->OriginalName().isEmpty());
}

IvxXMLDOMElement TvxSortedColumn::Write(IvxXMLDOMDocument &ADocument) const
{
    IvxXMLDOMElement element = ADocument.createElement(QStringLiteral("sort"));
    element.setAttribute(QStringLiteral("expression"), fExpression);
    // An entry without a column omits the attribute, and by that Read recognizes a sorting by
    // expression.
    if (fColumn)
        element.setAttribute(QStringLiteral("column"), fColumn->OriginalName());
    const QString type = SortTypeText(fSortType);
    if (!type.isEmpty())
        element.setAttribute(QStringLiteral("type"), type);
    return element;
}

TvxSortedColumnsList::TvxSortedColumnsList(IvxBatchUpdatable *AParent) : TvxUpdatablePersistent(AParent) {}

TvxSortedColumnsList::~TvxSortedColumnsList()
{
    NotifyDestroying();
    fItems.clear();
}

// Takes ownership of AItem, which must not be in a list already, and returns its final index. A
// column or expression occurs once: adding it again replaces the old entry in place, so its sort
// priority stays. With A asc, B asc in the list, adding A desc returns 0 and leaves A desc, B asc.
int TvxSortedColumnsList::Add(TvxSortedColumn *AItem)
{
    VX_ASSERT(AItem != nullptr);
    std::unique_ptr<TvxSortedColumn> item(AItem);
    // The column identifies the entry when there is one; only entries without a column are looked
    // up by their expression.
    int index = AItem->Column() ? IndexOf(AItem->Column()) : IndexOf(AItem->Expression());
    vxInUpdate(this, [&] {
        // Every item, a replacing one too, reports its changes to the list.
        item->SetParent(this);
        if (index >= 0) {
            // The entry being replaced is destroyed by the assignment on the next line, so it is
            // detached from the list first.
            fItems[static_cast<size_t>(index)]->SetParent(nullptr);
            fItems[static_cast<size_t>(index)] = std::move(item);
        } else {
            fItems.push_back(std::move(item));
            index = Count() - 1;
        }
        NotifyUpdated();
    });
    return index;
}

// Copies the sortings onto the columns of AColumns and keeps their order. The self-assignment test
// protects the source from the Clear below.
void TvxSortedColumnsList::Assign(TvxSortedColumnsList *ASource, TvxOutputColumnsList *AColumns)
{
    if (!ASource || ASource == this)
        return;
    vxInUpdate(this, [&] {
        Clear();
        for (const auto &item : ASource->fItems) {
            TvxOutputColumn *column = nullptr;
            if (item->Column()) {
                column = AColumns ? AColumns->FindColumnByOriginalName(item->Column()->OriginalName()) : nullptr;
                // An entry tied to a column is dropped when that column cannot be found, even if
                // it carries an expression too.
                if (!column)
                    continue;
            } else if (item->Expression().isEmpty()) {
                continue;
            }
            Add(new TvxSortedColumn(column, item->Expression(), item->SortType()));
        }
    });
}

void TvxSortedColumnsList::Clear()
{
    if (fItems.empty())
        return;
    vxInUpdate(this, [&] {
        fItems.clear();
        NotifyUpdated();
    });
}

void TvxSortedColumnsList::Delete(int AIndex)
{
    VX_ASSERT(AIndex >= 0 && AIndex < Count());
    vxInUpdate(this, [&] {
        fItems.erase(fItems.begin() + AIndex);
        NotifyUpdated();
    });
}

int TvxSortedColumnsList::IndexOf(const TvxSortedColumn *AItem) const
{
    return IndexOfItem(fItems, AItem);
}

// Matches by address, so a column from another list, or from before a Reload, is not found even
// under the same name.
int TvxSortedColumnsList::IndexOf(const TvxOutputColumn *AColumn) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Column() == AColumn)
            return i;
    return -1;
}

// Exact, case-sensitive comparison: "Price" and "price" are different sortings.
int TvxSortedColumnsList::IndexOf(const QString &AExpression) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Expression() == AExpression)
            return i;
    return -1;
}

// All three Remove overloads destroy the entry they find and return its former index, or -1 when
// there is none.
int TvxSortedColumnsList::Remove(TvxSortedColumn *AItem)
{
    const int index = IndexOf(AItem);
    if (index >= 0)
        Delete(index);
    return index;
}

int TvxSortedColumnsList::Remove(TvxOutputColumn *AColumn)
{
    const int index = IndexOf(AColumn);
    if (index >= 0)
        Delete(index);
    return index;
}

int TvxSortedColumnsList::Remove(const QString &AExpression)
{
    const int index = IndexOf(AExpression);
    if (index >= 0)
        Delete(index);
    return index;
}

// Tells whether anything in the list can be sorted by; a list made up of empty entries counts as
// having none.
bool TvxSortedColumnsList::HasEntries() const
{
    for (const auto &item : fItems)
        if (!item->IsEmpty())
            return true;
    return false;
}

IvxXMLDOMElement TvxSortedColumnsList::Write(IvxXMLDOMDocument &ADocument) const
{
    // Tests HasEntries rather than the item count, so a list of empty entries writes no
    // "sort_list" element either.
    if (!HasEntries())
        return IvxXMLDOMElement();
    IvxXMLDOMElement element = ADocument.createElement(QStringLiteral("sort_list"));
    for (const auto &item : fItems)
        if (!item->IsEmpty())
            element.appendChild(item->Write(ADocument));
    return element;
}

// Replaces the current sortings with the stored ones. As entries go through Add, a column listed
// twice in the document keeps its first position but takes the later direction.
void TvxSortedColumnsList::Read(const IvxXMLDOMElement &ANode, TvxOutputColumnsList *AColumns)
{
    vxInUpdate(this, [&] {
        Clear();
        for (const IvxXMLDOMElement &child : ANode.childElements()) {
            if (child.nodeName() != QLatin1String("sort"))
                continue;
            const QString columnName = child.getAttribute(QStringLiteral("column"));
            TvxOutputColumn *column = nullptr;
            if (!columnName.isEmpty()) {
                column = AColumns ? AColumns->FindColumnByOriginalName(columnName) : nullptr;
                // A stored column name that is unknown or ambiguous drops the entry; it is not
                // turned into a sorting by expression.
                if (!column)
                    continue;
            }
            const QString type = child.getAttribute(QStringLiteral("type"));
            const TvxQueryBuilderItemSortType sortType = type == QLatin1String("asc")    ? stAsc
                                                         : type == QLatin1String("desc") ? stDesc
                                                                                         : stNone;
            // Held by a smart pointer until it passes the test below, so a skipped entry is freed.
            // release() then hands ownership to Add.
            auto sorting = std::make_unique<TvxSortedColumn>(column, child.getAttribute(QStringLiteral("expression")),
                                                             sortType);
            // An entry that names nothing to sort by is skipped, as one of an
            // unknown column is.
            if (sorting->IsEmpty())
                continue;
            Add(sorting.release());
        }
    });
}

// ---------------------------------------------------------------------------
// Aggregations

TvxAggregatedColumn::TvxAggregatedColumn(TvxOutputColumn *AColumn, const QString &AExpression, const QString &AAlias)
    : TvxUpdatablePersistent(nullptr), fColumn(AColumn), fExpression(AExpression), fAlias(AAlias)
{
    if (AColumn)
        fColumnName = AColumn->OriginalName();
}

void TvxAggregatedColumn::SetAlias(const QString &AValue)
{
    if (fAlias == AValue)
        return;
    vxInUpdate(this, [&] {
        fAlias = AValue;
        NotifyUpdated();
    });
}

IvxXMLDOMElement TvxAggregatedColumn::Write(IvxXMLDOMDocument &ADocument) const
{
    IvxXMLDOMElement element = ADocument.createElement(QStringLiteral("aggregation"));
    if (fColumn)
        element.setAttribute(QStringLiteral("column"), fColumn->OriginalName());
    element.setAttribute(QStringLiteral("expression"), fExpression);
    if (!fAlias.isEmpty())
        element.setAttribute(QStringLiteral("alias"), fAlias);
    return element;
}

TvxAggregatedColumnsList::TvxAggregatedColumnsList(IvxBatchUpdatable *AParent) : TvxUpdatablePersistent(AParent) {}

TvxAggregatedColumnsList::~TvxAggregatedColumnsList()
{
    NotifyDestroying();
    fItems.clear();
}

// Takes ownership and appends without looking for an existing entry, unlike
// TvxSortedColumnsList::Add. The same column can thus be aggregated several times, for example
// with Min and with Max.
int TvxAggregatedColumnsList::Append(TvxAggregatedColumn *AItem)
{
    std::unique_ptr<TvxAggregatedColumn> item(AItem);
    vxInUpdate(this, [&] {
        // The list is the item's update parent: a later Alias change is
        // reported like any other.
        item->SetParent(this);
        fItems.push_back(std::move(item));
        NotifyUpdated();
    });
    return Count() - 1;
}

int TvxAggregatedColumnsList::Add(TvxAggregatedColumn *AItem, const QString &AAlias)
{
    VX_ASSERT(AItem != nullptr);
    // Replaces any alias the item had, also when AAlias is empty. The field is set directly
    // because Append reports the change along with the new entry.
    AItem->fAlias = AAlias;
    return Append(AItem);
}

// Makes an entry that has a column but no expression text, and owns it through Append.
int TvxAggregatedColumnsList::Add(TvxOutputColumn *AColumn, const QString &AAlias)
{
    return Append(new TvxAggregatedColumn(AColumn, QString(), AAlias));
}

// Copies the aggregations onto the columns of AColumns. Where filters and sortings drop an entry
// with a missing column, this method requires every referenced column to be present exactly once
// by name.
void TvxAggregatedColumnsList::Assign(TvxAggregatedColumnsList *ASource, TvxOutputColumnsList *AColumns)
{
    if (!ASource || ASource == this)
        return;
    vxInUpdate(this, [&] {
        Clear();
        for (const auto &item : ASource->fItems) {
            TvxOutputColumn *column = nullptr;
            if (item->Column()) {
                column = AColumns ? AColumns->FindColumnByOriginalName(item->Column()->OriginalName()) : nullptr;
                VX_ASSERT(column != nullptr);
            }
            Append(new TvxAggregatedColumn(column, item->Expression(), item->Alias()));
        }
    });
}

// Destroys the entries; an already empty list sends no notification.
void TvxAggregatedColumnsList::Clear()
{
    if (fItems.empty())
        return;
    vxInUpdate(this, [&] {
        fItems.clear();
        NotifyUpdated();
    });
}

void TvxAggregatedColumnsList::Delete(int AIndex)
{
    VX_ASSERT(AIndex >= 0 && AIndex < Count());
    vxInUpdate(this, [&] {
        fItems.erase(fItems.begin() + AIndex);
        NotifyUpdated();
    });
}

int TvxAggregatedColumnsList::IndexOf(const TvxAggregatedColumn *AItem) const
{
    return IndexOfItem(fItems, AItem);
}

// Returns the first entry for the column. As a column may occur several times, Remove by column
// takes away one entry per call, not all of them.
int TvxAggregatedColumnsList::IndexOf(const TvxOutputColumn *AColumn) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Column() == AColumn)
            return i;
    return -1;
}

// Compares the whole text exactly, so the spelling must be that of Aggregate: "Sum(Total)" is
// found, "sum(Total)" is not.
int TvxAggregatedColumnsList::IndexOf(const QString &AExpression) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Expression() == AExpression)
            return i;
    return -1;
}

int TvxAggregatedColumnsList::Remove(TvxAggregatedColumn *AItem)
{
    const int index = IndexOf(AItem);
    if (index >= 0)
        Delete(index);
    return index;
}

int TvxAggregatedColumnsList::Remove(TvxOutputColumn *AColumn)
{
    const int index = IndexOf(AColumn);
    if (index >= 0)
        Delete(index);
    return index;
}

int TvxAggregatedColumnsList::Remove(const QString &AExpression)
{
    const int index = IndexOf(AExpression);
    if (index >= 0)
        Delete(index);
    return index;
}

// An empty list gives a default-constructed element. Otherwise the entries are written in list
// order, which Read restores by appending them one after the other.
IvxXMLDOMElement TvxAggregatedColumnsList::Write(IvxXMLDOMDocument &ADocument) const
{
    if (fItems.empty())
        return IvxXMLDOMElement();
    IvxXMLDOMElement element = ADocument.createElement(QStringLiteral("aggregation_list"));
    for (const auto &item : fItems)
        element.appendChild(item->Write(ADocument));
    return element;
}

// Replaces the current aggregations. An entry without a column name is kept as a pure expression,
// while one that names an unknown or ambiguous column is skipped, so a document from a changed
// query still loads.
void TvxAggregatedColumnsList::Read(const IvxXMLDOMElement &ANode, TvxOutputColumnsList *AColumns)
{
    vxInUpdate(this, [&] {
        Clear();
        for (const IvxXMLDOMElement &child : ANode.childElements()) {
            if (child.nodeName() != QLatin1String("aggregation"))
                continue;
            const QString columnName = child.getAttribute(QStringLiteral("column"));
            TvxOutputColumn *column = nullptr;
            if (!columnName.isEmpty()) {
                column = AColumns ? AColumns->FindColumnByOriginalName(columnName) : nullptr;
                if (!column)
                    continue;
            }
            Append(new TvxAggregatedColumn(column, child.getAttribute(QStringLiteral("expression")),
                                           child.getAttribute(QStringLiteral("alias"))));
        }
    });
}
