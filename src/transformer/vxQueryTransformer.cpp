// TvxQueryTransformer: binding, change notices, the state document and the
// construction of the result tree.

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
#include "core/vxStringLiterals.h"
#include "core/vxXMLHelpers.h"
#include "model/vxQBBase.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSelectList.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"
#include "transformer/vxQueryTransformations.h"

using namespace vxplatform;

namespace {

// Walks down the first items until it meets a select block, so for (A union B) union C the answer
// is A. A null node, an empty list or a node of another kind gives null, which callers must test.
TSQLSubQuerySelectExpression *FirstBlock(TSQLSubQueryExpressions *ANode)
{
    TastNodeBase *node = ANode;
    while (node) {
        if (auto *block = dynamic_cast<TSQLSubQuerySelectExpression *>(node))
            return block;
        auto *list = dynamic_cast<TSQLSubQueryExpressions *>(node);
        if (!list || list->Count() == 0)
            return nullptr;
        node = list->Items(0);
    }
    return nullptr;
}

// Puts the value into the message as the caller gave it, before trimming, so the user sees exactly
// what was refused.
QString BadRowNumber(const QString &AValue)
{
    return VXQB_MSG("vxQBBadRowNumber", "A number of rows must be a whole number, 0 or more: \"%s\"")
        .replace(QStringLiteral("%s"), AValue);
}

} // namespace

// ---------------------------------------------------------------------------
// Life

TvxQueryTransformer::TvxQueryTransformer(QObject *AOwner) : QObject(AOwner)
{
    fLog.SetContext(TvxLogHelper::MakeContext(QStringLiteral("TvxQueryTransformer"), this));
    // The root of the change notices: the columns, filters, sortings and aggregations below are
    // all tied to it, so an edit in them ends up in InternalUpdated. It must exist before them and
    // outlive them.
    fInternal = std::make_unique<TvxUpdatablePersistent>(nullptr);
    fInternal->OnUpdated()->AddHandler(vxMethod<&TvxQueryTransformer::InternalUpdated>(this));
    fColumns = std::make_unique<TvxOutputColumnsList>(this, fInternal.get());
    fFilters.reset(TvxFilterFactory::Or_());
    fFilters->SetParent(fInternal.get());
    fSortings = std::make_unique<TvxSortedColumnsList>(fInternal.get());
    fAggregations = std::make_unique<TvxAggregatedColumnsList>(fInternal.get());
}

TvxQueryTransformer::~TvxQueryTransformer()
{
    // Raised first, because the unbinding below asks IsDestroying() to decide whether to reload
    // the lists and whether to tell listeners.
    fDestroying = true;
    fInternal->NotifyDestroying();
    fOnDestroyEvent.Fire(this);
    // Takes this object's handlers off the builder's events while the lists still exist; otherwise
    // a later event of the builder would call into a deleted object.
    SetQueryBuilder(nullptr);
    SetSqlBuilder(nullptr);
    // Aggregations, filters and sortings hold pointers to output columns, so they go before the
    // columns, and all the lists go before the fInternal they report to.
    fAggregations.reset();
    fFilters.reset();
    fSortings.reset();
    fColumns.reset();
    fInternal.reset();
    fResultAst.reset();
}

void TvxQueryTransformer::InternalUpdated(QObject *)
{
    // The cached tree is dropped before anyone is told, so a listener that asks for Sql() from its
    // handler gets a newly built result and not the stale one. During destruction the tree is
    // still dropped, but no listener is called.
    fResultAst.reset();
    fResultBuilt = false;
    if (IsDestroying())
        return;
    if (OnSQLUpdated)
        OnSQLUpdated(this);
    fOnSQLUpdatedEvent.Fire(this);
}

// ---------------------------------------------------------------------------
// Binding

void TvxQueryTransformer::SetQueryBuilder(TvxQueryBuilderCore *AValue)
{
    // Setting the builder already bound is a no-op: no reload, no notice, and no second set of
    // handlers.
    if (AValue == fQueryBuilder)
        return;
    vxInUpdate(this, [&] {
        if (TvxQueryBuilderCore *old = fQueryBuilder) {
            old->OnDestroyEvent()->RemoveHandler(vxMethod<&TvxQueryTransformer::QueryBuilderDestroyed>(this));
            // The old builder's context is tested because this also runs while that builder is
            // going away.
            if (old->SQLContext())
                old->SQLContext()->OnSyntaxProviderChangedEvent()->RemoveHandler(
                    vxMethod<&TvxQueryTransformer::QueryBuilderSyntaxProviderChanged>(this));
            old->OnSqlUpdatedEvent()->RemoveHandler(vxMethod<&TvxQueryTransformer::QueryBuilderSQLUpdated>(this));
            // Reloaded from the old builder's query, whose state the lists keep.
            if (!IsDestroying())
                SetSourceAst();
        }
        // The result belongs to the old builder's SQL context.
        fResultAst.reset();
        fResultBuilt = false;
        // Switched only after the old builder's handlers are off and the lists were reloaded from
        // it, since SetSourceAst reads fQueryBuilder.
        fQueryBuilder = AValue;
        NotifyUpdated();
        if (AValue) {
            AValue->OnSqlUpdatedEvent()->AddHandler(vxMethod<&TvxQueryTransformer::QueryBuilderSQLUpdated>(this));
            // A builder must already have its SQL context when it is bound, as it is used here
            // without a test.
            AValue->SQLContext()->OnSyntaxProviderChangedEvent()->AddHandler(
                vxMethod<&TvxQueryTransformer::QueryBuilderSyntaxProviderChanged>(this));
            AValue->OnDestroyEvent()->AddHandler(vxMethod<&TvxQueryTransformer::QueryBuilderDestroyed>(this));
            // Runs after the assignment, so the columns now come from the new builder and the
            // filters, sortings and aggregations look for their columns there by name.
            SetSourceAst();
        }
    });
}

void TvxQueryTransformer::QueryBuilderSQLUpdated(QObject *)
{
    // A changed query may have other columns, so the lists are reloaded and rebound, not just the
    // result dropped.
    SetSourceAst();
}

void TvxQueryTransformer::QueryBuilderSyntaxProviderChanged(QObject *)
{
    // The columns and the bindings to them are kept; only the result has to be built again.
    NotifyUpdated();
}

void TvxQueryTransformer::QueryBuilderDestroyed(QObject *)
{
    fResultAst.reset();
    fResultBuilt = false;
    // The handlers come off as in any rebinding. If the old builder already reports that it is
    // being destroyed, the reload on the way counts it as not transformable and so clears the
    // filters, sortings and aggregations.
    SetQueryBuilder(nullptr);
}

void TvxQueryTransformer::SetSqlBuilder(TvxBaseSQLBuilder *AValue)
{
    if (AValue == fSqlBuilder)
        return;
    vxInUpdate(this, [&] {
        if (TvxBaseSQLBuilder *old = fSqlBuilder) {
            // The events belong to the inner text builder, not to AValue itself, so a builder
            // without one is accepted but sends no change notices here.
            if (TSQLBuilder *text = old->SQLBuilder()) {
                text->OnUpdated()->RemoveHandler(vxMethod<&TvxQueryTransformer::SqlBuilderUpdated>(this));
                text->OnDestroyEvent()->RemoveHandler(vxMethod<&TvxQueryTransformer::SqlBuilderDestroyed>(this));
            }
        }
        fSqlBuilder = AValue;
        // The result tree does not depend on the SQL builder, but the text Sql() returns does, so
        // listeners must be told.
        NotifyUpdated();
        if (AValue) {
            if (TSQLBuilder *text = AValue->SQLBuilder()) {
                text->OnDestroyEvent()->AddHandler(vxMethod<&TvxQueryTransformer::SqlBuilderDestroyed>(this));
                text->OnUpdated()->AddHandler(vxMethod<&TvxQueryTransformer::SqlBuilderUpdated>(this));
            }
        }
    });
}

void TvxQueryTransformer::SqlBuilderUpdated(QObject *)
{
    NotifyUpdated();
}

void TvxQueryTransformer::SqlBuilderDestroyed(QObject *)
{
    // Its text builder is being destroyed: nothing of it is touched any
    // more (the handlers go with its events).
    vxInUpdate(this, [&] {
        fSqlBuilder = nullptr;
        NotifyUpdated();
    });
}

bool TvxQueryTransformer::IsQueryBuilderTransformable(TvxQueryBuilderCore *AQueryBuilder)
{
    // The tests run from the outside in: a builder that is null, dying or without a context is
    // refused before its provider is asked for, and a sleeping one before its tree is read. The
    // provider has the last word on the statement itself.
    if (!AQueryBuilder || AQueryBuilder->IsDestroying() || !AQueryBuilder->SQLContext())
        return false;
    TvxBaseSyntaxProvider *provider = AQueryBuilder->SyntaxProvider();
    if (!provider || AQueryBuilder->SleepMode())
        return false;
    return provider->IsQueryTransformable(AQueryBuilder->ResultQueryAST());
}

// ---------------------------------------------------------------------------
// Reloading from the builder

void TvxQueryTransformer::SetSourceAst()
{
    vxInUpdate(this, [&] {
        // The columns come first: the three rebinding steps look for their columns in this list,
        // and the pointers they held referred to the list as it was before the reload.
        fColumns->Reload(fQueryBuilder);
        const bool transformable = IsQueryBuilderTransformable(fQueryBuilder);
        RebindFilters(fFilters.get(), transformable);
        RebindSortings(transformable);
        RebindAggregations(transformable);
        NotifyUpdated();
    });
}

// Points each column condition in the tree at the reloaded column whose reference matches the
// recorded name, and deletes the conditions whose column is gone. Without this they would keep
// pointers to columns of the previous load.
void TvxQueryTransformer::RebindFilters(TvxFilterConditionJunction *AJunction, bool ATransformable)
{
    // Nothing can be matched against such a query, so all conditions go, those made from text
    // included.
    if (!ATransformable) {
        AJunction->Clear();
        return;
    }
    // Runs backwards so that Delete(i) moves only items already visited: with items 0, 1 and 2,
    // deleting 1 moves the old 2, which is done.
    for (int i = AJunction->Count() - 1; i >= 0; --i) {
        TvxFilterCondition *item = AJunction->GetItem(i);
        if (auto *junction = qobject_cast<TvxFilterConditionJunction *>(item)) {
            // The children are settled first, so a group whose last condition has just gone is
            // removed as well. The top junction itself stays, even when it ends up empty.
            RebindFilters(junction, true);
            if (junction->Count() == 0)
                AJunction->Delete(i);
            continue;
        }
        auto *condition = qobject_cast<TvxFilterColumnCondition *>(item);
        // A condition made from text alone has no column to find.
        if (!condition || condition->fInternalColumnName.isEmpty())
            continue;
        TvxOutputColumn *found = nullptr;
        // The reference was recorded as the column was then referred to,
        // wrapped or not; either form finds it.
        for (int c = 0; c < fColumns->Count() && !found; ++c) {
            TvxOutputColumn *column = fColumns->GetItem(c);
            if (column->FilterReference(false) == condition->fInternalColumnName ||
                column->FilterReference(true) == condition->fInternalColumnName)
                found = column;
        }
        if (found)
            condition->fColumn = found;
        else
            AJunction->Delete(i);
    }
}

// Works as RebindFilters does, but on a flat list and with the references a column has for
// sorting.
void TvxQueryTransformer::RebindSortings(bool ATransformable)
{
    if (!ATransformable) {
        fSortings->Clear();
        return;
    }
    for (int i = fSortings->Count() - 1; i >= 0; --i) {
        TvxSortedColumn *sorting = fSortings->GetItem(i);
        // A sorting with no recorded column name, such as one made from an expression, has nothing
        // to look up and stays as it is.
        if (sorting->fInternalColumnName.isEmpty())
            continue;
        TvxOutputColumn *found = nullptr;
        for (int c = 0; c < fColumns->Count() && !found; ++c) {
            TvxOutputColumn *column = fColumns->GetItem(c);
            if (column->SortReference(false) == sorting->fInternalColumnName ||
                column->SortReference(true) == sorting->fInternalColumnName)
                found = column;
        }
        if (found)
            sorting->fColumn = found;
        else
            fSortings->Delete(i);
    }
}

void TvxQueryTransformer::RebindAggregations(bool ATransformable)
{
    if (!ATransformable) {
        fAggregations->Clear();
        return;
    }
    // The old columns are gone: each aggregation finds its column again by
    // name, or goes with it.
    for (int i = fAggregations->Count() - 1; i >= 0; --i) {
        TvxAggregatedColumn *aggregation = fAggregations->GetItem(i);
        // An aggregation that names no column, such as a plain Count(*), survives every reload of
        // a transformable query.
        if (aggregation->fColumnName.isEmpty())
            continue;
        TvxOutputColumn *found = fColumns->FindColumnByOriginalName(aggregation->fColumnName);
        if (found)
            aggregation->fColumn = found;
        else
            fAggregations->Delete(i);
    }
}

// ---------------------------------------------------------------------------
// Properties

void TvxQueryTransformer::SetFilters(TvxFilterConditionJunction *AValue)
{
    // The junction object is never exchanged, so its tie to fInternal holds: the content of AValue
    // is taken over and its columns are matched against this transformer's own list. Assigning the
    // junction to itself returns before Assign can work on its own source.
    if (AValue == fFilters.get())
        return;
    fFilters->Assign(AValue, fColumns.get());
}

void TvxQueryTransformer::SetSortings(TvxSortedColumnsList *AValue)
{
    if (AValue == fSortings.get())
        return;
    fSortings->Assign(AValue, fColumns.get());
}

void TvxQueryTransformer::SetAggregations(TvxAggregatedColumnsList *AValue)
{
    if (AValue == fAggregations.get())
        return;
    fAggregations->Assign(AValue, fColumns.get());
}

void TvxQueryTransformer::SetSelectMode(TvxQueryTransformerSelectMode AValue)
{
    // An unchanged value returns before the notice, so the cached result stays; the setters below
    // follow the same rule.
    if (fSelectMode == AValue)
        return;
    vxInUpdate(this, [&] {
        fSelectMode = AValue;
        NotifyUpdated();
    });
}

// Accepts an empty text, which means no limit, and otherwise plain digits with blanks around them.
// So " 25 " and "" pass, while "-1", "1.5" and "1 000" do not.
bool TvxQueryTransformer::IsValidRowNumber(const QString &AValue)
{
    const QString text = AValue.trimmed();
    // 18 digits at most: every server reads that as a 64-bit number.
    if (text.size() > 18)
        return false;
    // Compared with '0' to '9' directly, because QChar::isDigit would also accept the digits of
    // other scripts, and this text goes into the statement.
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

void TvxQueryTransformer::SetResultOffset(const QString &AValue)
{
    // Thrown before anything is stored, so a refused value leaves the old offset and the cached
    // result in place.
    if (!IsValidRowNumber(AValue))
        throw EvxQueryBuilderError(BadRowNumber(AValue));
    // Compared and stored trimmed, so setting " 10 " over "10" counts as no change.
    const QString value = AValue.trimmed();
    if (fResultOffset == value)
        return;
    vxInUpdate(this, [&] {
        fResultOffset = value;
        NotifyUpdated();
    });
}

void TvxQueryTransformer::SetResultCount(const QString &AValue)
{
    if (!IsValidRowNumber(AValue))
        throw EvxQueryBuilderError(BadRowNumber(AValue));
    const QString value = AValue.trimmed();
    if (fResultCount == value)
        return;
    vxInUpdate(this, [&] {
        fResultCount = value;
        NotifyUpdated();
    });
}

void TvxQueryTransformer::SetAlwaysWrapInSubQuery(bool AValue)
{
    if (fAlwaysWrapInSubQuery == AValue)
        return;
    vxInUpdate(this, [&] {
        fAlwaysWrapInSubQuery = AValue;
        NotifyUpdated();
    });
}

void TvxQueryTransformer::SetAlwaysExpandColumnsInQuery(bool AValue)
{
    if (fAlwaysExpandColumnsInQuery == AValue)
        return;
    vxInUpdate(this, [&] {
        fAlwaysExpandColumnsInQuery = AValue;
        NotifyUpdated();
    });
}

void TvxQueryTransformer::SetRenameDuplicatedColumns(bool AValue)
{
    if (fRenameDuplicatedColumns == AValue)
        return;
    vxInUpdate(this, [&] {
        fRenameDuplicatedColumns = AValue;
        NotifyUpdated();
    });
}

bool TvxQueryTransformer::IsSupportLimitOffset() const
{
    // Without a builder or its context there is no provider to ask, and the answer is false.
    TvxBaseSyntaxProvider *provider =
        fQueryBuilder && fQueryBuilder->SQLContext() ? fQueryBuilder->SyntaxProvider() : nullptr;
    return provider && provider->IsSupportLimitOffset();
}

bool TvxQueryTransformer::IsSupportLimitCount() const
{
    TvxBaseSyntaxProvider *provider =
        fQueryBuilder && fQueryBuilder->SQLContext() ? fQueryBuilder->SyntaxProvider() : nullptr;
    return provider && provider->IsSupportLimitCount();
}

void TvxQueryTransformer::Assign(TvxQueryTransformer *ASource)
{
    // Both transformers must be bound to the same builder, because the columns that filters,
    // sortings and aggregations refer to are matched between the two.
    VX_ASSERT_MSG(ASource != nullptr && ASource->QueryBuilder() == QueryBuilder(),
                  QStringLiteral("vxQueryTransformations"));
    if (ASource == this)
        return;
    vxInUpdate(this, [&] {
        // The columns come before the lists that refer to them, as each of those is assigned
        // against fColumns.
        fColumns->Assign(ASource->Columns());
        SetFilters(ASource->Filters());
        SetSortings(ASource->Sortings());
        SetSelectMode(ASource->SelectMode());
        SetResultOffset(ASource->ResultOffset());
        SetResultCount(ASource->ResultCount());
        SetAggregations(ASource->Aggregations());
        SetAlwaysWrapInSubQuery(ASource->AlwaysWrapInSubQuery());
        SetAlwaysExpandColumnsInQuery(ASource->AlwaysExpandColumnsInQuery());
    });
}

QString TvxQueryTransformer::QuoteStringLiteral(TvxQueryBuilderCore *AQueryBuilder, const QString &AText)
{
    return QuoteStringValue(AQueryBuilder ? AQueryBuilder->SQLContext() : nullptr, AText);
}

// ---------------------------------------------------------------------------
// Fluent calls

TvxQueryTransformer &TvxQueryTransformer::Where(TvxFilterCondition *ACondition)
{
    // Calls add up: each one puts another condition into the same top junction and returns the
    // transformer, so calls can be chained.
    fFilters->Add(ACondition);
    return *this;
}

TvxQueryTransformer &TvxQueryTransformer::Where(const QString &ACondition)
{
    // Made with a text and no column, so RebindFilters keeps it when the query changes.
    fFilters->Add(new TvxFilterColumnCondition(nullptr, ACondition));
    return *this;
}

TvxQueryTransformer &TvxQueryTransformer::OrderBy(TvxSortedColumn *ASorting)
{
    fSortings->Add(ASorting);
    return *this;
}

TvxQueryTransformer &TvxQueryTransformer::OrderBy(TvxOutputColumn *AColumn, bool AAscending)
{
    VX_ASSERT(AColumn != nullptr);
    // The column makes the sorting itself, so the entry is bound to it and can be found again by
    // its reference after a reload.
    fSortings->Add(AAscending ? AColumn->Asc() : AColumn->Desc());
    return *this;
}

TvxQueryTransformer &TvxQueryTransformer::OrderBy(const QString &AExpression, bool AAscending)
{
    // The text stands for itself, with no column behind it; ApplySortings uses it before it looks
    // for a column.
    fSortings->Add(new TvxSortedColumn(nullptr, AExpression, AAscending ? stAsc : stDesc));
    return *this;
}

TvxQueryTransformer &TvxQueryTransformer::Skip(const QString &AOffset)
{
    // Goes through the setter, so a text that is not a row number throws here and not when the
    // result is built.
    SetResultOffset(AOffset);
    return *this;
}

TvxQueryTransformer &TvxQueryTransformer::Take(const QString &ACount)
{
    SetResultCount(ACount);
    return *this;
}

TvxQueryTransformer &TvxQueryTransformer::Select(TvxAggregatedColumn *ASelect, const QString &AAlias)
{
    fAggregations->Add(ASelect, AAlias);
    return *this;
}

TvxQueryTransformer &TvxQueryTransformer::SelectRecordsCount(const QString &AAlias)
{
    // Has an expression and no column. Aggregations run over the wrapped, finished query, so this
    // counts the rows left after filters and limits: with a result count of 10 that the provider
    // applies, it gives at most 10.
    fAggregations->Append(new TvxAggregatedColumn(nullptr, QStringLiteral("Count(*)"), AAlias));
    return *this;
}

// ---------------------------------------------------------------------------
// The state document

IvxXMLDOMElement TvxQueryTransformer::Write(IvxXMLDOMDocument &ADocument) const
{
    // Only what differs from the default is written: the default select mode and empty row numbers
    // leave no attribute behind.
    IvxXMLDOMElement root = ADocument.createElement(QStringLiteral("transformer"));
    if (fSelectMode == smAll)
        root.setAttribute(QStringLiteral("select_mode"), QStringLiteral("all"));
    else if (fSelectMode == smDistinct)
        root.setAttribute(QStringLiteral("select_mode"), QStringLiteral("distinct"));
    if (!fResultOffset.isEmpty())
        root.setAttribute(QStringLiteral("result_offset"), fResultOffset);
    if (!fResultCount.isEmpty())
        root.setAttribute(QStringLiteral("result_count"), fResultCount);
    IvxXMLDOMElement columns = fColumns->Write(ADocument);
    if (!columns.isNull())
        root.appendChild(columns);
    // Appended without a null test, unlike the other lists, which may have no element to write.
    root.appendChild(fFilters->Write(ADocument));
    IvxXMLDOMElement sortings = fSortings->Write(ADocument);
    if (!sortings.isNull())
        root.appendChild(sortings);
    IvxXMLDOMElement aggregations = fAggregations->Write(ADocument);
    if (!aggregations.isNull())
        root.appendChild(aggregations);
    return root;
}

void TvxQueryTransformer::Read(const IvxXMLDOMElement &ANode)
{
    // The numbers are checked first: a bad one changes nothing.
    const QString offset = ANode.getAttribute(QStringLiteral("result_offset"));
    const QString count = ANode.getAttribute(QStringLiteral("result_count"));
    for (const QString *value : {&offset, &count})
        if (!IsValidRowNumber(*value))
            throw EvxQueryBuilderError(BadRowNumber(*value));
    vxInUpdate(this, [&] {
        // Read first, because filters, sortings and aggregations are then matched against
        // fColumns. A document without this element leaves the columns as they are, whereas the
        // other lists are cleared when theirs is missing.
        IvxXMLDOMElement columns = FindChildElement(QStringLiteral("columns_list"), ANode);
        if (!columns.isNull())
            fColumns->Read(columns);
        IvxXMLDOMElement junction = FindChildElement(QStringLiteral("junction"), ANode);
        if (!junction.isNull())
            fFilters->Read(junction, fColumns.get(), fLog);
        else
            fFilters->Clear();
        IvxXMLDOMElement sortings = FindChildElement(QStringLiteral("sort_list"), ANode);
        if (!sortings.isNull())
            fSortings->Read(sortings, fColumns.get());
        else
            fSortings->Clear();
        const QString mode = ANode.getAttribute(QStringLiteral("select_mode"));
        // Any text but "all" and "distinct" gives the default mode, which is why Write can leave
        // the attribute out for it.
        SetSelectMode(mode == QLatin1String("all")        ? smAll
                      : mode == QLatin1String("distinct") ? smDistinct
                                                          : smDefault);
        SetResultOffset(offset);
        SetResultCount(count);
        IvxXMLDOMElement aggregations = FindChildElement(QStringLiteral("aggregation_list"), ANode);
        if (!aggregations.isNull())
            fAggregations->Read(aggregations, fColumns.get());
        else
            fAggregations->Clear();
    });
}

QString TvxQueryTransformer::StateXml() const
{
    IvxXMLDOMDocument document;
    document.appendChild(Write(document));
    return document.xml();
}

void TvxQueryTransformer::SetStateXml(const QString &AValue)
{
    IvxXMLDOMDocument document;
    // A text that does not parse throws before the state is touched, with the parser's own reason
    // when it gives one.
    if (!document.loadXML(AValue)) {
        const QString reason = document.parseError().failed() && !document.parseError().reason.isEmpty()
                                   ? document.parseError().reason
                                   : QStringLiteral("Unknown error");
        throw EvxQueryBuilderError(QStringLiteral("Error parsing XML: %1").arg(reason));
    }
    IvxXMLDOMElement root = document.documentElement();
    // A document without a root element changes nothing and raises no error.
    if (!root.isNull())
        Read(root);
}

// ---------------------------------------------------------------------------
// Wrapping predicates

bool TvxQueryTransformer::QueryHasLimits() const
{
    // Looks at limits written in the bound query itself, such as its own row count, and not at the
    // offset and count set on this transformer.
    if (!IsQueryBuilderTransformable(fQueryBuilder))
        return false;
    QString offset, count;
    if (!fQueryBuilder->SyntaxProvider()->GetQueryLimits(fQueryBuilder->ResultQueryAST(), offset, count))
        return false;
    // Either one alone is enough to count as a limit.
    return !offset.isEmpty() || !count.isEmpty();
}

bool TvxQueryTransformer::AreAllColumnsVisible() const
{
    // An empty list counts as all visible, so a query without known columns is not wrapped for
    // this reason.
    for (int i = 0; i < fColumns->Count(); ++i)
        if (!fColumns->GetItem(i)->Visible())
            return false;
    return true;
}

bool TvxQueryTransformer::NeedsColumnRenaming() const
{
    // One column with a name given in advance is enough, whether that column is visible or hidden.
    for (int i = 0; i < fColumns->Count(); ++i)
        if (!fColumns->GetItem(i)->PreassignedName().isEmpty())
            return true;
    if (!fRenameDuplicatedColumns || !IsQueryBuilderTransformable(fQueryBuilder))
        return false;
    // The test is made on the first block because in a union the first select gives the result its
    // column names.
    TSQLSubQuerySelectExpression *first = FirstBlock(fQueryBuilder->ResultQueryAST());
    return first && fQueryBuilder->SyntaxProvider()->IsQueryHaveDuplicatedColumnNames(first);
}

// Tells whether the query must become a subquery before it is transformed. It asks only the bound
// builder and this object's lists, never the private copy, so UpdateResultAst and ApplySortings
// get the same answer during one build.
bool TvxQueryTransformer::NeedsWrapping() const
{
    if (fAlwaysWrapInSubQuery)
        return true;
    // A WHERE put into one branch of a union would filter that branch alone.
    if (fQueryBuilder && fQueryBuilder->Query() && !fQueryBuilder->SleepMode() &&
        fQueryBuilder->Query()->IsQueryWithUnions())
        return true;
    // In a query limited to its first 10 rows, a new filter must choose among those 10; added to
    // the same block, it would act before the limit and let other rows in.
    if (QueryHasLimits())
        return true;
    if (!AreAllColumnsVisible())
        return true;
    // SQL allows no aggregate in WHERE. Once the query is wrapped, its sums and counts are plain
    // columns that a WHERE can test.
    if (fFilters->HasAggregatedColumn())
        return true;
    return NeedsColumnRenaming();
}

// ---------------------------------------------------------------------------
// The result

TSQLSubSelectStatement *TvxQueryTransformer::ResultAst()
{
    // fResultBuilt is kept apart from the pointer because null is also a finished result. A call
    // that comes in during the build gets what is there, which is null until the last step, and
    // does not start a second build. The tree remains owned by this object.
    if (fResultBuilt || fBuilding)
        return fResultAst.get();
    fBuilding = true;
    try {
        UpdateResultAst();
    } catch (...) {
        // Both flags end up false after a failure, so the next call tries again instead of
        // returning a half-built tree.
        fBuilding = false;
        fResultAst.reset();
        throw;
    }
    fBuilding = false;
    fResultBuilt = true;
    return fResultAst.get();
}

QString TvxQueryTransformer::Sql()
{
    if (!fQueryBuilder)
        return QString();
    // A query that cannot be transformed is returned as it stands in the builder, with no filter,
    // sorting or limit applied.
    if (!IsQueryBuilderTransformable(fQueryBuilder))
        return fQueryBuilder->SQL();
    TSQLSubSelectStatement *result = ResultAst();
    if (!result || IsEmptySelectQuery(result))
        return QString();
    // The caller's own SQL builder decides the formatting when there is one; otherwise the text is
    // written in the form meant for the server.
    if (fSqlBuilder && fSqlBuilder->SQLBuilder())
        return result->SimpleSQL(fSqlBuilder->SQLBuilder());
    return result->SimpleSQL(fQueryBuilder->SQLContext()->SQLBuilderExpressionForServer());
}

// Works on a private builder that holds a copy of the query, so the bound builder is not changed.
// The steps follow the order in which the parts act on rows: wrap, filter, select mode, sort,
// limit, then the shape of the columns, and aggregation over all of it.
void TvxQueryTransformer::UpdateResultAst()
{
    fResultAst.reset();
    TvxQueryBuilderCore *bound = fQueryBuilder;
    if (!IsQueryBuilderTransformable(bound))
        return;

    // The private builder reads the bound builder's catalog; it copies
    // nothing of it.
    auto copy = std::make_unique<TvxQueryBuilderCore>();
    // The steps below work on the parsed query, so the private builder must not fall back to sleep
    // mode.
    copy->AllowSleepMode = false;
    copy->PartialMetadataLoading = false;
    copy->SetSyntaxProvider(bound->SyntaxProvider());
    copy->SetMetadataProvider(bound->MetadataProvider());
    copy->SetWorkOffline(bound->WorkOffline());
    copy->ShareMetadataContainer(bound->MetadataContainer());
    try {
        TSQLSelectStatement *statement = bound->GetSqlAst(copy->SQLContext());
        // This return and the one in the handler below leave the result null, and ResultAst keeps
        // that as the finished answer, so Sql() is empty until the next change.
        if (!statement)
            return;
        copy->SetSqlAst(statement);
    } catch (const std::exception &e) {
        fLog.ErrorFmt(QStringLiteral("UpdateResultAst: the query cannot be copied: %s"), QString::fromUtf8(e.what()));
        return;
    }

    TvxBaseSyntaxProvider *provider = copy->SyntaxProvider();
    // The names stand in column order and are paired with fColumns by position later on. Wrapping
    // returns the names of the inner query, which are also the columns its outer query sees.
    QStringList names = NeedsWrapping() ? WrapInSubQuery(copy.get())
                                        : provider->GetQueryColumnNames(FirstBlock(copy->ResultQueryAST()));
    if (fFilters->Count() > 0)
        ApplyFilters(copy.get());
    if (fSelectMode != smDefault)
        ApplySelectMode(copy.get());
    if (fSortings->HasEntries())
        ApplySortings(copy.get());
    // After the sorting, so that the limit cuts the rows in the requested order.
    if (!fResultOffset.isEmpty() || !fResultCount.isEmpty())
        ApplyLimits(copy.get());
    // Expansion can turn one star into several columns, so the names taken earlier are replaced by
    // the expanded ones.
    if (fAlwaysExpandColumnsInQuery)
        names = ExpandColumns(copy.get());
    if (!AreAllColumnsVisible() || NeedsColumnRenaming())
        ApplyOutputColumns(copy.get(), names);
    // Done before the aggregation step, so the result names describe the columns of the query
    // beneath the aggregates.
    UpdateResultNames(names);
    if (fAggregations->Count() > 0) {
        // This wrap is made whatever NeedsWrapping said: the aggregates must see the finished
        // rows, after filters, sortings and limits. Its names are not needed.
        WrapInSubQuery(copy.get());
        ClearSortTypes(copy.get());
        ApplyAggregations(copy.get());
    }

    // The tree is cloned into the bound builder's context because the private builder and its own
    // context end with this method.
    std::unique_ptr<TSQLSelectStatement> result(copy->ResultQueryAST()->Clone(bound->SQLContext()));
    result->RestoreColumnPrefixRecursive(true);
    result->PrepareAndFixupRecursive(nullptr);
    // Stored only once it is complete; an exception in any earlier step leaves the result empty.
    fResultAst = std::move(result);
}

// Makes the private query a subquery named q inside a new outer select, and returns the inner
// column names by position. Without a first block the list is empty.
QStringList TvxQueryTransformer::WrapInSubQuery(TvxQueryBuilderCore *APrivate)
{
    TvxBaseSyntaxProvider *provider = APrivate->SyntaxProvider();
    TvxBaseSQLContext *context = APrivate->SQLContext();
    // The ORDER BY moves out unless it belongs to the query's own limit.
    const bool moveOrder = APrivate->Query()->IsQueryWithUnions() || !QueryHasLimits();
    // In "first 5 rows order by Price" the ORDER BY decides which five rows come back, so moving
    // it outside would change the result and not just its order.
    std::unique_ptr<TSQLSelectStatement> inner(APrivate->GetSqlAst(context));
    VX_ASSERT(inner != nullptr);
    QStringList names;
    // Stars are written out before the wrap, so each inner column has a name of its own in the
    // list.
    if (TSQLSubQuerySelectExpression *first = FirstBlock(inner.get()))
        names = provider->ExpandQueryColumns(first);
    inner->RestoreColumnPrefixRecursive(true);
    // The WITH clause is lifted off the inner statement and set on the outer one, so it still
    // stands at the head of the whole statement and its names remain visible inside.
    TSQLWithClause *with = inner->WithClause.Extract();
    std::unique_ptr<TSQLSelectStatement> outer(provider->WrapQuery(inner.release(), moveOrder));
    if (with)
        outer->WithClause.Set(with);
    // The new statement replaces the private query, so pointers to its former selects and select
    // lists must be fetched again, as the later steps do.
    vxInUpdate(APrivate, [&] { APrivate->SetSqlAst(outer.release()); });
    return names;
}

void TvxQueryTransformer::ApplyFilters(TvxQueryBuilderCore *APrivate)
{
    const QString text = fFilters->GetConditionText();
    // There can be filter entries that yield no text; adding them would leave an empty condition
    // in the WHERE.
    if (text.isEmpty())
        return;
    TvxBaseSQLContext *context = APrivate->SQLContext();
    std::unique_ptr<TSQLExpressionItem> filter(context->ParseLogicalExpression(text, true, false));
    if (!filter)
        throw EAssertionFailed(text, __FILE__, __LINE__);

    // When the query was wrapped, this is the outer select, so the filter acts on the finished
    // rows of the inner query.
    TvxUnionSubQuery *first = APrivate->Query()->FirstSelect();
    TvxSelectList *list = first->SelectList();
    TSQLExpressionItem *existing = list->GetConditionTree({ctWhere});
    if (existing) {
        existing->RestoreColumnPrefixRecursive(true);
        // Peels off groups that hold a single item, so And(Or(a = 1)) becomes a = 1. The child is
        // extracted before its group is deleted, or it would be deleted along with it.
        while (auto *collection = dynamic_cast<TSQLExpressionLogicalCollection *>(existing)) {
            if (collection->Count() != 1)
                break;
            existing = collection->Extract(0);
            delete collection;
        }
    }
    // The old condition and the filter become two operands of one AND, each kept whole: "a = 1 or
    // b = 2" with the filter "c = 3" gives (a = 1 or b = 2) and c = 3.
    TvxOwned<TSQLExpressionAnd> condition = TSQLExpressionAnd::New(context);
    if (existing)
        condition->Add(existing);
    condition->Add(filter.release());

    TastNodesList cte, sources;
    // Collects the CTEs and sources visible in the first select, so the names in the filter can be
    // resolved against them.
    first->GatherPrepareAndFixupContext(cte, sources, true);
    condition->PrepareAndFixupRecursive(&cte, &sources, nullptr);

    vxInUpdate(APrivate, [&] {
        // The combined condition already contains the old WHERE, so the old cells are emptied
        // first; otherwise the same tests would appear twice. Rows of another condition type, such
        // as HAVING, are left alone.
        for (int i = 0; i < list->Count(); ++i) {
            TvxSelectItem *row = list->Items(i);
            if (row->ConditionsType() != ctWhere)
                continue;
            for (int c = 0; c < row->ConditionsCount(); ++c)
                row->SetCondition(c, nullptr);
        }
        list->LoadConditionFromAST(condition.release(), ctWhere);
    });
}

void TvxQueryTransformer::ApplySelectMode(TvxQueryBuilderCore *APrivate)
{
    TvxUnionSubQuery *first = APrivate->Query()->FirstSelect();
    TvxBaseSQLContext *context = APrivate->SQLContext();
    vxInUpdate(first, [&] {
        TSQLSubQuerySelectExpression *node = first->UnionSubQueryAST();
        // The caller skips smDefault, so the other branch stands for smDistinct only.
        if (fSelectMode == smAll)
            node->SelectMode.Set(TSQLSubQuerySelectModeAll::Create(context));
        else
            node->SelectMode.Set(TSQLSubQuerySelectModeDistinct::Create(context));
        // The mode was set on the tree node directly, so the select has to be told that its SQL
        // has changed.
        first->NotifySQLUpdated();
    });
}

void TvxQueryTransformer::ApplySortings(TvxQueryBuilderCore *APrivate)
{
    TvxBaseSQLContext *context = APrivate->SQLContext();
    TvxSelectList *list = APrivate->Query()->FirstSelect()->SelectList();
    const bool wrapped = NeedsWrapping();
    vxInUpdate(APrivate, [&] {
        // The transformer's sortings replace the query's own ORDER BY; they are not added after
        // it.
        for (int i = 0; i < list->Count(); ++i)
            list->Items(i)->SetSortType(stNone);
        for (int s = 0; s < fSortings->Count(); ++s) {
            TvxSortedColumn *sorting = fSortings->GetItem(s);
            if (sorting->IsEmpty())
                continue;
            TvxOutputColumn *column = sorting->Column();
            TvxSelectItem *row = nullptr;
            if (wrapped) {
                // An expression wins over a column. With neither there is nothing to sort by, and
                // the entry is skipped.
                const QString text = !sorting->Expression().isEmpty() ? sorting->Expression()
                                     : column                         ? column->GetWrappedReference()
                                                                      : QString();
                if (text.isEmpty())
                    continue;
                std::unique_ptr<TSQLExpressionItem> expression(context->ParseExpression(text));
                if (!expression)
                    throw EvxQueryBuilderError(
                        VXQB_MSG("vxQBBadSortExpression", "The sort expression does not parse: %s")
                            .replace(QStringLiteral("%s"), text));
                TastNodesList columns;
                expression->GetReferencedColumnsRecursive(columns);
                for (TastNodeBase *node : columns)
                    if (auto *reference = dynamic_cast<TSQLObjectColumn *>(node)) {
                        // Outside the subquery only q can be seen, so each reference is cut to its
                        // last part and prefixed again: Orders.Total becomes q.Total, and q.Total
                        // comes out the same.
                        while (reference->Count() > 1)
                            reference->RemoveFirstPrefix();
                        reference->AddPrefix(QStringLiteral("q"));
                    }
                row = list->AddASTExpression(TSQLSelectItemExpression::Create(context, expression.release()));
            } else if (!sorting->Expression().isEmpty()) {
                // Not wrapped, so the expression still sees the query's own sources and is used as
                // written.
                row = list->AddExpression(sorting->Expression());
            } else if (!column) {
                continue;
            } else if (column->fHasSelectItem && column->fSelectItemCanSort) {
                // Sorts by the column's own select item, giving its expression, aggregate and
                // alias again. The aggregate is stored apart from the expression, so without it a
                // sort on Sum of Price would become a sort on Price.
                row = list->AddExpression(column->fSelectItemExpression);
                if (row && !column->fSelectItemAggregate.isEmpty())
                    row->SetAggregateString(column->fSelectItemAggregate);
                if (row && !column->fAliasText.isEmpty())
                    row->SetAliasString(column->GetSortReference());
            } else {
                row = list->AddExpression(column->GetSortReference());
            }
            // Set last, on whichever row the branches above gave. Entries are handled in list
            // order, so the first sorting is the leading one.
            if (row)
                row->SetSortType(sorting->SortType());
        }
    });
}

void TvxQueryTransformer::ApplyLimits(TvxQueryBuilderCore *APrivate)
{
    TvxBaseSyntaxProvider *provider = APrivate->SyntaxProvider();
    // With a provider that supports neither form, the limits are left out without an error and the
    // query returns all its rows.
    if (!provider->IsSupportLimitOffset() && !provider->IsSupportLimitCount())
        return;
    // The texts were checked as they were set; checked again here, as they
    // go into the statement.
    VX_ASSERT(IsValidRowNumber(fResultOffset) && IsValidRowNumber(fResultCount));
    vxInUpdate(APrivate, [&] {
        std::unique_ptr<TSQLSubSelectStatement> limited(
            provider->TransformQueryLimits(APrivate->ResultQueryAST(), fResultOffset, fResultCount));
        // No tree from the provider means nothing to replace, and the query stays as it was.
        if (!limited)
            return;
        // Cast and checked while the smart pointer still owns the tree; it is released only when
        // it is about to be handed to the builder.
        auto *statement = dynamic_cast<TSQLSelectStatement *>(limited.get());
        VX_ASSERT(statement != nullptr);
        limited.release();
        APrivate->SetSqlAst(statement);
    });
}

// Replaces stars in the first block by the columns they stand for and returns the names in order.
// The changed copy is then loaded back, as editing a copy alone would not affect the private
// query.
QStringList TvxQueryTransformer::ExpandColumns(TvxQueryBuilderCore *APrivate)
{
    QStringList names;
    vxInUpdate(APrivate, [&] {
        std::unique_ptr<TSQLSelectStatement> statement(APrivate->GetSqlAst(APrivate->SQLContext()));
        VX_ASSERT(statement != nullptr);
        if (TSQLSubQuerySelectExpression *first = FirstBlock(statement.get()))
            names = APrivate->SyntaxProvider()->ExpandQueryColumns(first);
        statement->RestoreColumnPrefixRecursive(true);
        APrivate->SetSqlAst(statement.release());
    });
    return names;
}

void TvxQueryTransformer::ApplyOutputColumns(TvxQueryBuilderCore *APrivate, const QStringList &ANames)
{
    TvxBaseSQLContext *context = APrivate->SQLContext();
    TvxSelectList *list = APrivate->Query()->FirstSelect()->SelectList();
    vxInUpdate(APrivate, [&] {
        // Rows the expansion made stand for every column, the hidden ones
        // too: only the rows added here are output.
        for (int i = 0; i < list->Count(); ++i)
            if (!list->Items(i)->IsEmpty())
                list->Items(i)->SetSelect(false);
        // Column i belongs to name i, and the loop stops at the shorter list. With names A and B,
        // A hidden and B given the name Total, the output is B as Total alone.
        for (int i = 0; i < fColumns->Count() && i < ANames.size(); ++i) {
            TvxOutputColumn *column = fColumns->GetItem(i);
            if (!column->Visible())
                continue;
            // The name is written out as an identifier of the context's syntax, so a name with a
            // blank or a reserved word is not read as an expression.
            std::unique_ptr<TastTokenIdentifier> name(TastTokenIdentifier::Create(context, ANames.at(i), true));
            TvxSelectItem *row = list->AddExpression(name->SimpleSQL(context->SQLBuilderExpression()));
            if (!row)
                continue;
            row->SetSelect(true);
            if (!column->PreassignedName().isEmpty())
                row->SetAliasString(column->PreassignedName());
        }
    });
}

void TvxQueryTransformer::UpdateResultNames(const QStringList &ANames)
{
    for (int i = 0; i < fColumns->Count(); ++i) {
        TvxOutputColumn *column = fColumns->GetItem(i);
        if (!column->Visible())
            continue;
        // A name given in advance always wins. A name by position is used only when both lists
        // have the same length, since otherwise name i may belong to another column; the earlier
        // result name then stays, as it does for hidden columns.
        if (!column->PreassignedName().isEmpty())
            column->fResultName = column->PreassignedName();
        else if (ANames.size() == fColumns->Count())
            column->fResultName = ANames.at(i);
    }
}

void TvxQueryTransformer::ClearSortTypes(TvxQueryBuilderCore *APrivate)
{
    TvxSelectList *list = APrivate->Query()->FirstSelect()->SelectList();
    vxInUpdate(APrivate, [&] {
        // Wrapping may have moved the ORDER BY to the outer select, where sorting by a column that
        // is neither grouped nor aggregated is not valid beside the aggregates.
        for (int i = 0; i < list->Count(); ++i)
            list->Items(i)->SetSortType(stNone);
    });
}

void TvxQueryTransformer::ApplyAggregations(TvxQueryBuilderCore *APrivate)
{
    TvxSelectList *list = APrivate->Query()->FirstSelect()->SelectList();
    vxInUpdate(APrivate, [&] {
        // The wrapped query's columns leave the output, so only the rows added below are returned.
        for (int i = 0; i < list->Count(); ++i)
            list->Items(i)->SetSelect(false);
        for (int a = 0; a < fAggregations->Count(); ++a) {
            TvxAggregatedColumn *aggregation = fAggregations->GetItem(a);
            // The query was just wrapped into q: a column stands for itself
            // by its wrapped reference.
            const QString text = !aggregation->Expression().isEmpty() ? aggregation->Expression()
                                 : aggregation->Column()              ? aggregation->Column()->GetWrappedReference()
                                                                      : QString();
            if (text.isEmpty())
                continue;
            TvxSelectItem *row = list->AddExpression(text);
            if (!row)
                continue;
            // Must come before Aggregate() is read below, as that decides whether the row is
            // grouped.
            row->FinalizeLoading();
            row->SetSelect(true);
            // SQL requires a plain column beside an aggregate to be grouped: q.City next to
            // Count(*) gives one row for each city, with its count.
            if (!row->Aggregate())
                row->SetGrouping(true);
            if (!aggregation->Alias().isEmpty() && row->IsSupportsAlias())
                row->SetAliasString(aggregation->Alias());
        }
    });
}
