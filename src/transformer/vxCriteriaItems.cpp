/*
 * Holds the condition tree of the criteria builder and keeps it in step with a query transformer's
 * filters. An edit of any item travels up to the root, whose update event makes RootUpdated write
 * the whole tree into the transformer; a change of the transformer's SQL makes
 * QueryTransformerSQLUpdated rebuild the tree. Two flags keep either direction from setting off
 * the other. Values are stored as plain text in fixed formats, checked against the kind of their
 * column, and turned into SQL literals only when the filters are written. What cannot be read back
 * as a column condition is kept as a free-text condition.
 */
#include "transformer/vxCriteriaItems.h"

#include <QLocale>
#include <QRegularExpression>

#include "core/vxAST.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTReferences.h"
#include "core/vxASTStatements.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxConditionHelpers.h"
#include "core/vxQBHelper.h"
#include "core/vxStringLiterals.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataStats.h"
#include "model/vxQueryBuilderOptions.h"
#include "model/vxQueryStatistics.h"
#include "platform/Exception.h"
#include "transformer/vxQueryTransformations.h"

using vxplatform::TFieldType;

// ---------------------------------------------------------------------------
// Captions and operator tables

namespace vxCriteria {

QString JunctionTypeCaption(TvxJunctionItemType AType)
{
    switch (AType) {
    case jitAll:
        return VXQB_TEXT("Criteria Builder", "strAll", "All of the following succeed");
    case jitNotAll:
        return VXQB_TEXT("Criteria Builder", "strNotAll", "Not all of the following succeed");
    case jitAny:
        return VXQB_TEXT("Criteria Builder", "strAny", "Any of the following succeed");
    case jitNone:
        return VXQB_TEXT("Criteria Builder", "strNone", "None of the following succeed");
    }
    // Reached only by a value outside the enumerators above. The switch has no default, so a
    // compiler can warn when a new enumerator has no caption.
    return QString();
}

QString ConditionOperatorCaption(TvxConditionOperator AOperator)
{
    switch (AOperator) {
    case coStartsWith:
        return VXQB_TEXT("Criteria Builder", "strStartsWith", "starts with");
    case coContains:
        return VXQB_TEXT("Criteria Builder", "strContains", "contains");
    case coEndsWith:
        return VXQB_TEXT("Criteria Builder", "strEndsWith", "ends with");
    case coIsEqualTo:
        return VXQB_TEXT("Criteria Builder", "strIsEqualTo", "is equal to");
    case coDoesNotStartWith:
        return VXQB_TEXT("Criteria Builder", "strDoesNotStartWith", "does not start with");
    case coDoesNotContain:
        return VXQB_TEXT("Criteria Builder", "strDoesNotContain", "does not contain");
    case coDoesNotEndWith:
        return VXQB_TEXT("Criteria Builder", "strDoesNotEndWith", "does not end with");
    case coIsInList:
        return VXQB_TEXT("Criteria Builder", "strIsInList", "is in list");
    case coIsNotInList:
        return VXQB_TEXT("Criteria Builder", "strIsNotInList", "is not in list");
    case coIsNotEqualTo:
        return VXQB_TEXT("Criteria Builder", "strIsNotEqualTo", "is not equal to");
    case coIsEmptyString:
        return VXQB_TEXT("Criteria Builder", "strIsEmptyString", "is empty");
    case coIsNotEmptyString:
        return VXQB_TEXT("Criteria Builder", "strIsNotEmptyString", "is not empty");
    case coIsNull:
        return VXQB_TEXT("Criteria Builder", "strIsNull", "is null");
    case coIsNotNull:
        return VXQB_TEXT("Criteria Builder", "strIsNotNull", "is not null");
    case coIsBetween:
        return VXQB_TEXT("Criteria Builder", "strIsBetween", "is between");
    case coIsLessThan:
        return VXQB_TEXT("Criteria Builder", "strIsLessThan", "is less than");
    case coIsLessThanOrEqualTo:
        return VXQB_TEXT("Criteria Builder", "strIsLessThanOrEqualTo", "is less than or equal to");
    case coIsGreaterThan:
        return VXQB_TEXT("Criteria Builder", "strIsGreaterThan", "is greater than");
    case coIsGreaterThanOrEqualTo:
        return VXQB_TEXT("Criteria Builder", "strIsGreaterThanOrEqualTo", "is greater than or equal to");
    case coIsNotBetween:
        return VXQB_TEXT("Criteria Builder", "strIsNotBetween", "is not between");
    }
    return QString();
}

QString JoiningWord(TvxJunctionItemType AType)
{
    // Negation does not change the word: NotAll is NOT (a AND b) and None is NOT (a OR b). The
    // same pairing is used by SetJunctionOperator when the tree is written.
    return AType == jitAll || AType == jitNotAll ? VXQB_TEXT("Criteria Builder", "strAnd", "and")
                                                 : VXQB_TEXT("Criteria Builder", "strOr", "or");
}

int OperatorValueCount(TvxConditionOperator AOperator)
{
    // -1 stands for any number of values, held as one list text in the first value.
    if (IsListOperator(AOperator))
        return -1;
    if (IsNoValueOperator(AOperator))
        return 0;
    if (IsTwoValueOperator(AOperator))
        return 2;
    return 1;
}

bool IsListOperator(TvxConditionOperator AOperator)
{
    return AOperator == coIsInList || AOperator == coIsNotInList;
}

bool IsNoValueOperator(TvxConditionOperator AOperator)
{
    return AOperator == coIsEmptyString || AOperator == coIsNotEmptyString || AOperator == coIsNull ||
           AOperator == coIsNotNull;
}

bool IsTwoValueOperator(TvxConditionOperator AOperator)
{
    return AOperator == coIsBetween || AOperator == coIsNotBetween;
}

bool IsOperatorAllowed(TvxKindOfType AKind, TvxConditionOperator AOperator)
{
    // Operators are compared by their number, so the order of the enum is part of these rules:
    // inserting or moving an enumerator changes what each kind allows. A blob, for example, allows
    // only numbers 12 and 13.
    const int o = AOperator;
    switch (AKind) {
    case kotString:
        return o <= 13;
    case kotNumericFrac:
    case kotNumericInt:
    case kotDate:
    case kotTime:
    case kotDateTime:
        return o == 3 || o == 7 || o == 8 || o == 9 || o == 12 || o == 13 || o >= 14;
    case kotBoolean:
        return o == 3 || o == 9 || o == 12 || o == 13;
    case kotBlob:
        return o == 12 || o == 13;
    case kotUnknown:
        return o == 3 || o >= 7;
    }
    return false;
}

QList<TvxConditionOperator> AllowedOperators(TvxKindOfType AKind)
{
    // The result runs in ascending operator number. FitOperatorToKind takes the first entry as the
    // replacement operator, so this order also sets the default.
    QList<TvxConditionOperator> result;
    for (int o = 0; o < vxConditionOperatorCount; ++o)
        if (IsOperatorAllowed(AKind, TvxConditionOperator(o)))
            result << TvxConditionOperator(o);
    return result;
}

TvxJunctionItemType ComplementaryType(TvxJunctionItemType AType)
{
    // Swaps "and" with "or" and keeps the negation: NotAll becomes None, not Any. Applying it
    // twice gives the starting type back.
    switch (AType) {
    case jitAll:
        return jitAny;
    case jitNotAll:
        return jitNone;
    case jitAny:
        return jitAll;
    case jitNone:
        return jitNotAll;
    }
    return jitAll;
}

TvxConditionOperator OperatorFromSymbol(const QString &ASymbol)
{
    // Both spellings of inequality give one operator, so a condition loaded with != is written
    // back through Not_Equal just like one with <>.
    if (ASymbol == QLatin1String("<>") || ASymbol == QLatin1String("!="))
        return coIsNotEqualTo;
    if (ASymbol == QLatin1String("<"))
        return coIsLessThan;
    if (ASymbol == QLatin1String("<="))
        return coIsLessThanOrEqualTo;
    if (ASymbol == QLatin1String(">"))
        return coIsGreaterThan;
    if (ASymbol == QLatin1String(">="))
        return coIsGreaterThanOrEqualTo;
    return coIsEqualTo;
}

} // namespace vxCriteria

using namespace vxCriteria;

namespace {

QString ErrorEmptyValue()
{
    return VXQB_TEXT("Criteria Builder", "strErrorEmptyValue", "Value cannot be empty.");
}

QString ErrorInvalidValue()
{
    return VXQB_TEXT("Criteria Builder", "strErrorInvalidValue", "Invalid value.");
}

// The entries of a list value; an empty text is an empty list.
QStringList SplitList(const QString &AValue)
{
    // Splitting an empty text would give one empty entry instead of none.
    return AValue.isEmpty() ? QStringList() : AValue.split(ListSeparator);
}

// The first entry of a list value, an entry in double quotes read as a
// quoted string.
QString FirstListEntry(const QString &AValue)
{
    QString first = SplitList(AValue).value(0);
    // The length test keeps a lone quote from counting as both opening and closing one. The outer
    // quotes go and doubled inner ones become single: "a""b" in quotes gives a"b.
    if (first.size() >= 2 && first.startsWith(QLatin1Char('"')) && first.endsWith(QLatin1Char('"')))
        first = first.mid(1, first.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return first;
}

// A literal of the dialect: its one quoting answer.
QString QuoteLiteral(TvxBaseSQLContext *AContext, const QString &AText)
{
    return QuoteStringValue(AContext, AText);
}

// Callers pass trimmed text. The pattern judges only the form, an optional sign and digits;
// ValidateNumericInt checks the range afterwards.
const QRegularExpression &IntegerPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    return pattern;
}

// Takes 5, 5., .5 and -1.5e3, but not a lone point, 1,5, nan or inf. The decimal separator is the
// point here, whatever the user's locale shows.
const QRegularExpression &NumberPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    return pattern;
}

QString InvalidValueMessage(const QString &AValue)
{
    // The value goes in by plain replacement, so percent signs inside it are not read as further
    // placeholders.
    return VXQB_TEXT("Criteria Builder", "strErrorValueForColumn", "The value \"%s\" does not fit the column's type.")
        .replace(QStringLiteral("%s"), AValue);
}

} // namespace

// ---------------------------------------------------------------------------
// Options

TCBAppearance::TCBAppearance(IvxBatchUpdatable *AParent)
    : TvxUpdatablePersistent(AParent), fLineSpacing(ScaleByDPI(4))
{
}

void TCBAppearance::SetShowPrefixes(bool AValue) { Set(fShowPrefixes, AValue); }
void TCBAppearance::SetRootJunctionPrefix(const QString &AValue) { Set(fRootJunctionPrefix, AValue); }
void TCBAppearance::SetLineSpacing(int AValue) { Set(fLineSpacing, AValue); }
void TCBAppearance::SetColumnNameColor(vxplatform::TColor AValue) { Set(fColumnNameColor, AValue); }
void TCBAppearance::SetOperatorColor(vxplatform::TColor AValue) { Set(fOperatorColor, AValue); }
void TCBAppearance::SetValueColor(vxplatform::TColor AValue) { Set(fValueColor, AValue); }
void TCBAppearance::SetInvalidValueColor(vxplatform::TColor AValue) { Set(fInvalidValueColor, AValue); }
void TCBAppearance::SetConjunctionButtonColor(vxplatform::TColor AValue) { Set(fConjunctionButtonColor, AValue); }
void TCBAppearance::SetDisjunctionButtonColor(vxplatform::TColor AValue) { Set(fDisjunctionButtonColor, AValue); }
void TCBAppearance::SetDateTimeFormat(const QString &AValue) { Set(fDateTimeFormat, AValue); }
void TCBAppearance::SetDateFormat(const QString &AValue) { Set(fDateFormat, AValue); }
void TCBAppearance::SetTimeFormat(const QString &AValue) { Set(fTimeFormat, AValue); }
void TCBAppearance::SetDecimalSeparator(QChar AValue) { Set(fDecimalSeparator, AValue); }

void TCBAppearance::Assign(QObject *ASource)
{
    // A null source or an object of another class gives null here, and the settings stay as they
    // are.
    auto *source = qobject_cast<TCBAppearance *>(ASource);
    if (!source || source == this)
        return;
    // The setters below run as one batch, so listeners need not react to a half-copied appearance.
    BeginUpdate();
    SetShowPrefixes(source->fShowPrefixes);
    SetRootJunctionPrefix(source->fRootJunctionPrefix);
    SetLineSpacing(source->fLineSpacing);
    SetColumnNameColor(source->fColumnNameColor);
    SetOperatorColor(source->fOperatorColor);
    SetValueColor(source->fValueColor);
    SetInvalidValueColor(source->fInvalidValueColor);
    SetConjunctionButtonColor(source->fConjunctionButtonColor);
    SetDisjunctionButtonColor(source->fDisjunctionButtonColor);
    SetDateTimeFormat(source->fDateTimeFormat);
    SetDateFormat(source->fDateFormat);
    SetTimeFormat(source->fTimeFormat);
    SetDecimalSeparator(source->fDecimalSeparator);
    EndUpdate();
}

void TCBBehaviour::Assign(QObject *ASource)
{
    auto *source = qobject_cast<TCBBehaviour *>(ASource);
    if (!source || source == this)
        return;
    // The fields are written directly and reported once afterwards. The report comes even if all
    // three values were the same as before.
    fSkipInvalidValues = source->fSkipInvalidValues;
    fEnableGeneralConditions = source->fEnableGeneralConditions;
    fRestrictGeneralConditions = source->fRestrictGeneralConditions;
    NotifyUpdated();
}

// ---------------------------------------------------------------------------
// TvxValueWrapper

void TvxValueWrapper::SetValue(const QString &AValue)
{
    if (fValue == AValue)
        return;
    fValue = AValue;
    if (OnUpdated)
        OnUpdated(this);
}

void TvxValueWrapper::SetErrorMessage(const QString &AValue)
{
    // This comparison ends a recursion: a new message calls OnUpdated, whose handler in the items
    // validates again and arrives here with the same text, which then returns without another
    // call.
    if (fErrorMessage == AValue)
        return;
    fErrorMessage = AValue;
    if (OnUpdated)
        OnUpdated(this);
}

// ---------------------------------------------------------------------------
// TvxVisualItem

TvxVisualItem::TvxVisualItem(TvxCriteriaBuilderCore *ACriteriaBuilder, TvxJunctionItem *AParent)
    : TvxUpdatablePersistent(AParent), fCriteriaBuilder(ACriteriaBuilder), fParentItem(AParent)
{
}

void TvxVisualItem::SetParentItem(TvxJunctionItem *AValue)
{
    // Changes both the link in the tree and the parent that receives update notifications. It does
    // not move the item between lists; Wrap and DropItem do that around this call.
    fParentItem = AValue;
    SetParent(AValue);
}

bool TvxVisualItem::IsAncestorOf(const TvxVisualItem *AItem) const
{
    // The walk starts at AItem itself, so an item counts as its own ancestor. CanDrop relies on
    // that to refuse dropping a group into itself. A null item gives false.
    for (const TvxVisualItem *item = AItem; item; item = item->ParentItem())
        if (item == this)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// TvxVisualItemsList

TvxVisualItemsList::TvxVisualItemsList(TvxJunctionItem *AParent) : TvxUpdatablePersistent(AParent) {}

TvxVisualItemsList::~TvxVisualItemsList()
{
    // The callback is dropped first, so that freeing the items does not call into a junction that
    // is itself being destroyed.
    ItemDeleted = nullptr;
    fItems.clear();
}

int TvxVisualItemsList::IndexOf(const TvxVisualItem *AItem) const
{
    for (size_t i = 0; i < fItems.size(); ++i)
        if (fItems[i].get() == AItem)
            return static_cast<int>(i);
    return -1;
}

// Takes ownership of AItem. The position is clamped, so Count() or more appends and a negative one
// inserts at the front. The item's parent is not set here: it must already be the junction that
// owns this list.
void TvxVisualItemsList::Insert(int AIndex, TvxVisualItem *AItem)
{
    BeginUpdate();
    AIndex = qBound(0, AIndex, Count());
    fItems.insert(fItems.begin() + AIndex, std::unique_ptr<TvxVisualItem>(AItem));
    NotifyUpdated();
    if (ItemAdded)
        ItemAdded(this, AItem, AIndex);
    EndUpdate();
}

void TvxVisualItemsList::Delete(int AIndex)
{
    if (AIndex < 0 || AIndex >= Count())
        return;
    BeginUpdate();
    TvxVisualItem *item = fItems[static_cast<size_t>(AIndex)].get();
    // Called before the erase, while the item still exists and still stands at AIndex.
    if (ItemDeleted)
        ItemDeleted(this, item, AIndex);
    fItems.erase(fItems.begin() + AIndex);
    NotifyUpdated();
    EndUpdate();
}

void TvxVisualItemsList::Remove(TvxVisualItem *AItem)
{
    // An item that is not in the list gives -1, which Delete ignores.
    Delete(IndexOf(AItem));
}

// Takes the item out without freeing it and hands ownership to the caller; null if it is not in
// the list. ItemDeleted is called here too, after the removal, so the junction forgets the item in
// its selection.
TvxVisualItem *TvxVisualItemsList::Extract(TvxVisualItem *AItem)
{
    const int index = IndexOf(AItem);
    if (index < 0)
        return nullptr;
    BeginUpdate();
    TvxVisualItem *item = fItems[static_cast<size_t>(index)].release();
    fItems.erase(fItems.begin() + index);
    NotifyUpdated();
    if (ItemDeleted)
        ItemDeleted(this, item, index);
    EndUpdate();
    return item;
}

void TvxVisualItemsList::Move(int ACurrentIndex, int ANewIndex)
{
    // Bad positions are ignored here, not clamped as in Insert. ANewIndex counts after the
    // removal: moving 0 to 2 in A, B, C gives B, C, A.
    if (ACurrentIndex < 0 || ACurrentIndex >= Count() || ANewIndex < 0 || ANewIndex >= Count() ||
        ACurrentIndex == ANewIndex)
        return;
    BeginUpdate();
    std::unique_ptr<TvxVisualItem> item = std::move(fItems[static_cast<size_t>(ACurrentIndex)]);
    fItems.erase(fItems.begin() + ACurrentIndex);
    TvxVisualItem *raw = item.get();
    fItems.insert(fItems.begin() + ANewIndex, std::move(item));
    NotifyUpdated();
    if (ItemMoved)
        ItemMoved(this, raw, ACurrentIndex, ANewIndex);
    EndUpdate();
}

void TvxVisualItemsList::Clear()
{
    BeginUpdate();
    // All items are reported while they still exist, from the last to the first, so each index
    // matches what deleting them one by one from the end would give.
    if (ItemDeleted)
        for (int i = Count() - 1; i >= 0; --i)
            ItemDeleted(this, fItems[static_cast<size_t>(i)].get(), i);
    fItems.clear();
    NotifyUpdated();
    EndUpdate();
}

// ---------------------------------------------------------------------------
// TvxJunctionItem

TvxJunctionItem::TvxJunctionItem(TvxCriteriaBuilderCore *ACriteriaBuilder, TvxJunctionItem *AParent)
    : TvxVisualItem(ACriteriaBuilder, AParent), fItems(std::make_unique<TvxVisualItemsList>(this))
{
    // The selection holds plain pointers to children. This hook removes a child from it whenever
    // the child leaves the list by Delete, Extract or Clear, so no selected pointer outlives its
    // place in the list.
    fItems->ItemDeleted = [this](TvxVisualItemsList *AList, TvxVisualItem *AItem, int AIndex) {
        ItemDeleted(AList, AItem, AIndex);
    };
}

TvxJunctionItem::~TvxJunctionItem()
{
    // The hook captures this junction, so it is cut before the list goes. The children are freed
    // here, while the junction's other members still exist.
    fItems->ItemDeleted = nullptr;
    fItems.reset();
}

void TvxJunctionItem::ItemDeleted(TvxVisualItemsList *, TvxVisualItem *AItem, int)
{
    fSelectionItems.removeAll(AItem);
}

void TvxJunctionItem::SetJIType(TvxJunctionItemType AValue)
{
    if (fType == AValue)
        return;
    BeginUpdate();
    fType = AValue;
    NotifyUpdated();
    EndUpdate();
}

bool TvxJunctionItem::IsValid() const
{
    // An empty junction is valid; nested junctions answer for their own children.
    for (int i = 0; i < fItems->Count(); ++i)
        if (!fItems->GetItem(i)->IsValid())
            return false;
    return true;
}

QString TvxJunctionItem::GetShortRepresentation() const
{
    QStringList parts;
    // Each child gets its own brackets, which keeps nested groups readable: (City is equal to
    // Rome) or (Zip is null).
    for (int i = 0; i < fItems->Count(); ++i)
        parts << QLatin1Char('(') + fItems->GetItem(i)->GetShortRepresentation() + QLatin1Char(')');
    return parts.join(QLatin1Char(' ') + JoiningWord(fType) + QLatin1Char(' '));
}

TvxConditionItem *TvxJunctionItem::AddConditionItem()
{
    // The list owns the new item; the caller gets a pointer that is good only until the item is
    // deleted.
    auto *item = new TvxConditionItem(CriteriaBuilder(), this);
    fItems->Add(item);
    return item;
}

TvxGeneralConditionItem *TvxJunctionItem::AddGeneralConditionItem()
{
    auto *item = new TvxGeneralConditionItem(CriteriaBuilder(), this);
    fItems->Add(item);
    return item;
}

TvxJunctionItem *TvxJunctionItem::InsertSubJunction(int AIndex)
{
    auto *item = new TvxJunctionItem(CriteriaBuilder(), this);
    // Set on the field before the group enters the list, so the insertion is the only change
    // reported.
    item->fType = ComplementaryType(fType);
    fItems->Insert(AIndex, item);
    return item;
}

TvxConditionItem *TvxJunctionItem::AddColumnCondition(const QString &AColumnName, TFieldType AColumnType)
{
    TFieldType type = AColumnType;
    // The host may replace the type here, so this has to come before the item takes it: the type
    // decides the allowed operators and the value checks.
    CriteriaBuilder()->DoValidateColumnType(AColumnName, type);
    // Adding the item and naming its column form one update. Reported separately, the first would
    // show a condition without a column.
    BeginUpdate();
    auto *item = new TvxConditionItem(CriteriaBuilder(), this);
    fItems->Add(item);
    item->SetColumn(AColumnName, type);
    EndUpdate();
    return item;
}

void TvxJunctionItem::ClearItems()
{
    if (CriteriaBuilder()->ReadOnly())
        return;
    fItems->Clear();
}

void TvxJunctionItem::DeleteItem(int AIndex)
{
    if (AIndex < 0 || AIndex >= fItems->Count())
        return;
    TvxVisualItem *item = fItems->GetItem(AIndex);
    // Deleting one item of a selection deletes the whole selection, including selected items in
    // other junctions. An unselected item goes alone and leaves the selection as it is.
    if (fSelectionItems.contains(item))
        CriteriaBuilder()->DeleteSelection();
    else
        fItems->Delete(AIndex);
}

// An unselected item can be wrapped on its own. A selected one takes the whole selection along,
// which works only if all selected items are children of this junction.
bool TvxJunctionItem::CanWrap(int AIndex) const
{
    if (AIndex < 0 || AIndex >= fItems->Count())
        return false;
    if (!fSelectionItems.contains(fItems->GetItem(AIndex)))
        return true;
    for (TvxVisualItem *item : CriteriaBuilder()->GetSelection())
        if (item->ParentItem() != this)
            return false;
    return true;
}

TvxJunctionItem *TvxJunctionItem::Wrap(int AIndex)
{
    if (!CanWrap(AIndex))
        return nullptr;
    TvxVisualItem *clicked = fItems->GetItem(AIndex);
    // This has to be a copy: each Extract below removes the item from fSelectionItems through
    // ItemDeleted, which would change the list under the loop.
    const QList<TvxVisualItem *> moving =
        fSelectionItems.contains(clicked) ? fSelectionItems : QList<TvxVisualItem *>{clicked};
    BeginUpdate();
    // The group goes in first, at the place of the clicked item, and the items leave afterwards.
    // With A, B, C, where A and B are selected, Wrap(1) gives A, group, B, C and then group, C.
    TvxJunctionItem *group = InsertSubJunction(AIndex);
    for (TvxVisualItem *item : moving) {
        // Null means the item is no longer a child here, so there is nothing to hand over.
        if (!fItems->Extract(item))
            continue;
        // The parent changes before the item joins the new list, so its notifications already go
        // through the group.
        item->SetParentItem(group);
        group->fItems->Add(item);
    }
    fSelectionItems = {group};
    NotifyUpdated();
    EndUpdate();
    return group;
}

// The first entry of fSelectionItems is the anchor for a range. A plain click clears the selection
// of the whole tree, while the other two clicks change only this junction's selection.
void TvxJunctionItem::SelectItem(int AIndex, TvxSelectClick AClick)
{
    if (AIndex < 0 || AIndex >= fItems->Count())
        return;
    TvxVisualItem *item = fItems->GetItem(AIndex);
    switch (AClick) {
    case scPlain:
        CriteriaBuilder()->ClearSelection();
        fSelectionItems = {item};
        break;
    case scToggle:
        if (fSelectionItems.contains(item))
            fSelectionItems.removeAll(item);
        else
            fSelectionItems.prepend(item);
        break;
    case scRange:
        // Without an anchor a range click selects all children, wherever it lands.
        if (fSelectionItems.isEmpty()) {
            for (int i = 0; i < fItems->Count(); ++i)
                fSelectionItems << fItems->GetItem(i);
        } else {
            // The range is rebuilt from the anchor to the clicked item, so the anchor stays first.
            // With anchor 3 and a click on 1 the list becomes 3, 2, 1. The end is tested inside
            // the loop because the step can go either way.
            const int anchor = fItems->IndexOf(fSelectionItems.first());
            fSelectionItems.clear();
            const int step = AIndex >= anchor ? 1 : -1;
            for (int i = anchor;; i += step) {
                fSelectionItems << fItems->GetItem(i);
                if (i == AIndex)
                    break;
            }
        }
        break;
    }
}

void TvxJunctionItem::ClearSelectionRecursive()
{
    // Selection is not part of the filter, so clearing it sends no update.
    fSelectionItems.clear();
    for (int i = 0; i < fItems->Count(); ++i)
        if (auto *junction = qobject_cast<TvxJunctionItem *>(fItems->GetItem(i)))
            junction->ClearSelectionRecursive();
}

void TvxJunctionItem::DeleteSelectionRecursive()
{
    BeginUpdate();
    // Remove ends in ItemDeleted, which takes the item out of fSelectionItems; that is what ends
    // this loop. It depends on each selected item being a child of this junction. Selected groups
    // go first, so their contents are not visited below.
    while (!fSelectionItems.isEmpty())
        fItems->Remove(fSelectionItems.first());
    for (int i = 0; i < fItems->Count(); ++i)
        if (auto *junction = qobject_cast<TvxJunctionItem *>(fItems->GetItem(i)))
            junction->DeleteSelectionRecursive();
    EndUpdate();
}

void TvxJunctionItem::GetSelectionItemsRecursive(QList<TvxVisualItem *> &AList) const
{
    // A junction's own selection comes before that of its nested groups, each group following in
    // tree order.
    AList << fSelectionItems;
    for (int i = 0; i < fItems->Count(); ++i)
        if (auto *junction = qobject_cast<TvxJunctionItem *>(fItems->GetItem(i)))
            junction->GetSelectionItemsRecursive(AList);
}

void TvxJunctionItem::SetSelected(TvxVisualItem *AItem, bool ASelected)
{
    if (!ASelected)
        fSelectionItems.removeAll(AItem);
    else if (!fSelectionItems.contains(AItem) && fItems->IndexOf(AItem) >= 0)
        fSelectionItems << AItem;
}

bool TvxJunctionItem::HasSelectionRecursive() const
{
    QList<TvxVisualItem *> list;
    GetSelectionItemsRecursive(list);
    return !list.isEmpty();
}

// ---------------------------------------------------------------------------
// TvxGeneralConditionItem

TvxGeneralConditionItem::TvxGeneralConditionItem(TvxCriteriaBuilderCore *ACriteriaBuilder, TvxJunctionItem *AParent)
    : TvxVisualItem(ACriteriaBuilder, AParent)
{
    fCondition.OnUpdated = [this](TvxValueWrapper *AWrapper) { ConditionUpdated(AWrapper); };
}

void TvxGeneralConditionItem::ConditionUpdated(TvxValueWrapper *)
{
    // Validation comes first, so listeners find the error state that belongs to the new text.
    Validate();
    NotifyUpdated();
}

namespace {

// Whether the condition holds a sub-query or a function call.
bool HasSubQueryOrCall(TSQLExpressionItem *ANode)
{
    TastNodesList nodes;
    ANode->GetMyChildrenRecursive(nodes, true);
    // The condition itself may be the call or the sub-query, so it is tested together with its
    // descendants.
    nodes.prepend(ANode);
    for (TastNodeBase *node : nodes)
        if (dynamic_cast<TSQLSubSelectStatement *>(node) || dynamic_cast<TSQLExpressionFunction *>(node) ||
            dynamic_cast<TSQLExpressionAggregate *>(node) || dynamic_cast<TSQLExpressionMethodCall *>(node) ||
            dynamic_cast<TSQLExpressionSubQueryOperation *>(node) || dynamic_cast<TSQLExpressionSelect *>(node))
            return true;
    return false;
}

} // namespace

// Brings the error message in line with the current text. The checks run from cheap to costly and
// stop at the first failure; the error is cleared only after the last one has passed. SaveJunction
// calls this again before writing, as the context or the options may have changed since.
void TvxGeneralConditionItem::Validate()
{
    const QString text = fCondition.Value();
    if (text.trimmed().isEmpty()) {
        fCondition.SetErrorMessage(ErrorEmptyValue());
        return;
    }
    TvxBaseSQLContext *context = CriteriaBuilder()->SQLContext();
    // Without a context nothing can be parsed, so the message stays as it was.
    if (!context)
        return;
    QStringList errors;
    std::unique_ptr<TSQLExpressionItem> node;
    // The parser can report a problem by exception or through the error list. Both end up as the
    // item's message and neither leaves this method.
    try {
        node.reset(context->ParseLogicalExpression(text, true, false, &errors));
    } catch (const vxplatform::Exception &e) {
        fCondition.SetErrorMessage(e.Message());
        return;
    }
    if (!errors.isEmpty()) {
        fCondition.SetErrorMessage(errors.join(QLatin1Char('\n')));
        return;
    }
    // No error but no expression either still counts as invalid.
    if (!node) {
        fCondition.SetErrorMessage(ErrorInvalidValue());
        return;
    }
    if (CriteriaBuilder()->Behaviour()->RestrictGeneralConditions() && HasSubQueryOrCall(node.get())) {
        fCondition.SetErrorMessage(VXQB_TEXT("Criteria Builder", "strErrorRestrictedCondition",
                                                      "Sub-queries and function calls are not allowed here."));
        return;
    }
    fCondition.ClearError();
}

// ---------------------------------------------------------------------------
// TvxConditionItem: value rules

TvxKindOfType TvxConditionItem::GetKind(TFieldType AColumnType)
{
    using namespace vxplatform;
    switch (AColumnType) {
    case ftString:
    case ftMemo:
    case ftFmtMemo:
    case ftFixedChar:
    case ftWideString:
    case ftOraClob:
    case ftGuid:
    case ftFixedWideChar:
    case ftWideMemo:
        return kotString;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftLongWord:
    case ftShortint:
    case ftByte:
        return kotNumericInt;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
    case ftExtended:
    case ftSingle:
        return kotNumericFrac;
    case ftBoolean:
        return kotBoolean;
    case ftDate:
        return kotDate;
    case ftTime:
        return kotTime;
    case ftDateTime:
    case ftTimeStamp:
    case ftOraTimeStamp:
    case ftOraInterval:
    case ftTimeStampOffset:
        return kotDateTime;
    case ftBlob:
        return kotBlob;
    // Types not listed count as unknown. GetValueSql then decides by the text: a plain number
    // stays a number and the rest becomes a string.
    default:
        return kotUnknown;
    }
}

bool TvxConditionItem::TryParseDate(const QString &AValue, QDate &ADate)
{
    // The fixed format keeps stored values independent of the user's locale. ADate is written only
    // on success, as in the other parsers here, so callers may preset it.
    const QDate date = QDate::fromString(AValue.trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return false;
    ADate = date;
    return true;
}

bool TvxConditionItem::TryParseTime(const QString &AValue, QTime &ATime)
{
    const QString text = AValue.trimmed();
    QTime time = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    // Seconds may be left out: 09:30 reads as 09:30:00.
    if (!time.isValid())
        time = QTime::fromString(text, QStringLiteral("HH:mm"));
    if (!time.isValid())
        return false;
    ATime = time;
    return true;
}

bool TvxConditionItem::TryParseDateTime(const QString &AValue, QDateTime &ADateTime)
{
    const QString text = AValue.trimmed();
    QDate date;
    // Midnight is the preset for a date without a time: 2024-05-01 alone gives 2024-05-01
    // 00:00:00.
    QTime time(0, 0);
    // The first blank parts date and time. Further blanks are trimmed by TryParseTime, and a T
    // between the parts is refused because the whole text is then taken for a date.
    const int blank = text.indexOf(QLatin1Char(' '));
    if (blank < 0) {
        if (!TryParseDate(text, date))
            return false;
    } else if (!TryParseDate(text.left(blank), date) || !TryParseTime(text.mid(blank + 1), time)) {
        return false;
    }
    ADateTime = QDateTime(date, time);
    return true;
}

bool TvxConditionItem::TryParseFloat(const QString &AValue, double &AFloat)
{
    const QString text = AValue.trimmed();
    // The pattern comes first because a conversion to double can accept more than SQL does, such
    // as nan or inf.
    if (!NumberPattern().match(text).hasMatch())
        return false;
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    // The pattern sets no limit on size: 1e999 matches it but overflows the conversion.
    if (!ok)
        return false;
    AFloat = value;
    return true;
}

bool TvxConditionItem::ValidateNumericFrac(const QString &AValue)
{
    double value;
    return TryParseFloat(AValue, value);
}

bool TvxConditionItem::ValidateNumericInt(const QString &AValue)
{
    const QString text = AValue.trimmed();
    if (!IntegerPattern().match(text).hasMatch())
        return false;
    // Digits alone are not enough, the number must also fit 64 signed bits: 9223372036854775807
    // passes and 9223372036854775808 does not.
    bool ok = false;
    text.toLongLong(&ok);
    return ok;
}

bool TvxConditionItem::ValidateDateTime(const QString &AValue)
{
    QDateTime value;
    return TryParseDateTime(AValue, value);
}

bool TvxConditionItem::ValidateDate(const QString &AValue)
{
    QDate value;
    return TryParseDate(AValue, value);
}

bool TvxConditionItem::ValidateTime(const QString &AValue)
{
    QTime value;
    return TryParseTime(AValue, value);
}

bool TvxConditionItem::ValidateBoolean(const QString &AValue)
{
    const QString text = AValue.trimmed();
    // Any case of true and false is accepted, and otherwise any number, so 0 and 1 work for
    // columns that store booleans as numbers.
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
        text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return true;
    return ValidateNumericFrac(text);
}

bool TvxConditionItem::IsValidValue(TvxKindOfType AKind, const QString &AValue)
{
    if (AValue.contains(QChar(u'\0')))
        return false; // no literal holds a NUL (GetValueSql)
    switch (AKind) {
    case kotNumericFrac:
        return ValidateNumericFrac(AValue);
    case kotNumericInt:
        return ValidateNumericInt(AValue);
    case kotDate:
        // A date column also takes a value with a time; GetValueSql later writes only its date
        // part.
        return ValidateDate(AValue) || ValidateDateTime(AValue);
    case kotTime:
        return ValidateTime(AValue);
    case kotDateTime:
        return ValidateDateTime(AValue);
    case kotBoolean:
        return ValidateBoolean(AValue);
    default:
        // Strings, blobs and unknown kinds accept any other text.
        return true;
    }
}

QString TvxConditionItem::GetDateAsValue(const QDate &ADate)
{
    // The formats of these three writers are the ones the parsers above read, so a value survives
    // the round trip; fractions of a second are dropped.
    return ADate.toString(QStringLiteral("yyyy-MM-dd"));
}

QString TvxConditionItem::GetTimeAsValue(const QTime &ATime)
{
    return ATime.toString(QStringLiteral("HH:mm:ss"));
}

QString TvxConditionItem::GetDateTimeAsValue(const QDateTime &ADateTime)
{
    return ADateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString TvxConditionItem::GetFloatAsValue(double AFloat)
{
    // Fifteen significant digits keep typed decimals as they look: 0.1 stays 0.1. The C locale
    // gives a point as separator, which NumberPattern requires.
    return QLocale::c().toString(AFloat, 'g', 15);
}

// This getter and the next ones return a default when the text does not fit: today, the current
// time, today at midnight or 0. A caller that must notice a bad value has to validate it first.
QDate TvxConditionItem::GetValueAsDate(const QString &AValue)
{
    QDateTime value;
    if (!ValidateTime(AValue) && TryParseDateTime(AValue, value))
        return value.date();
    return QDate::currentDate();
}

QTime TvxConditionItem::GetValueAsTime(const QString &AValue)
{
    QTime time;
    if (TryParseTime(AValue, time))
        return time;
    const QTime now = QTime::currentTime();
    // Seconds are cut off, so the default is a full minute.
    return QTime(now.hour(), now.minute());
}

QDateTime TvxConditionItem::GetValueAsDateTime(const QString &AValue)
{
    QDateTime value;
    if (!ValidateTime(AValue) && TryParseDateTime(AValue, value))
        return value;
    return QDateTime(QDate::currentDate(), QTime(0, 0));
}

double TvxConditionItem::GetValueAsFloat(const QString &AValue)
{
    double value = 0;
    return TryParseFloat(AValue, value) ? value : 0;
}

QVariant TvxConditionItem::ConvertValueToVariant(TvxKindOfType AKind, const QString &AValue)
{
    switch (AKind) {
    case kotDate:
        // All date and time kinds travel as QDateTime, so a bare date gets midnight.
        return QVariant(QDateTime(GetValueAsDate(AValue), QTime(0, 0)));
    case kotDateTime:
        return QVariant(GetValueAsDateTime(AValue));
    case kotTime:
        // The day is only a filler: ConvertVariantToValue reads back just the time part for this
        // kind.
        return QVariant(QDateTime(QDate(1899, 12, 30), GetValueAsTime(AValue)));
    case kotNumericFrac:
        return QVariant(GetValueAsFloat(AValue));
    default:
        // Integers, booleans and the remaining kinds are handed over as their text.
        return QVariant(AValue);
    }
}

QString TvxConditionItem::ConvertVariantToValue(TvxKindOfType AKind, const QVariant &AValue)
{
    // The reverse of ConvertValueToVariant. A null date becomes today, so an editor has something
    // to start from. A variant that does not convert to its kind leaves the switch and is returned
    // as its own text, to be judged by validation.
    switch (AKind) {
    case kotDate:
        if (!AValue.isValid() || AValue.isNull())
            return GetDateAsValue(QDate::currentDate());
        if (AValue.canConvert<QDateTime>() && AValue.toDateTime().isValid())
            return GetDateAsValue(AValue.toDateTime().date());
        break;
    case kotDateTime:
        if (!AValue.isValid() || AValue.isNull())
            return GetDateTimeAsValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
        if (AValue.canConvert<QDateTime>() && AValue.toDateTime().isValid())
            return GetDateTimeAsValue(AValue.toDateTime());
        break;
    case kotTime:
        if (AValue.canConvert<QDateTime>() && AValue.toDateTime().isValid())
            return GetTimeAsValue(AValue.toDateTime().time());
        if (AValue.canConvert<QTime>() && AValue.toTime().isValid())
            return GetTimeAsValue(AValue.toTime());
        break;
    case kotNumericFrac: {
        bool ok = false;
        const double value = AValue.toDouble(&ok);
        if (ok)
            return GetFloatAsValue(value);
        break;
    }
    default:
        break;
    }
    return AValue.toString();
}

QString TvxConditionItem::GetValueSql(TvxKindOfType AKind, const QString &AValue, TvxBaseSQLContext *ASQLContext)
{
    // Values become literals of their kind, or nothing: a value that does not
    // fit its column is refused, never handed on as SQL text.
    TvxBaseSyntaxProvider *provider = ASQLContext ? ASQLContext->SyntaxProvider() : nullptr;
    // It always throws; the declared return type only lets each case end in "return refuse()".
    auto refuse = [&AValue]() -> QString { throw EvxQueryBuilderError(InvalidValueMessage(AValue)); };
    switch (AKind) {
    case kotString:
    case kotBoolean:
    case kotBlob:
        // Booleans are checked first and then quoted like strings. Strings and blobs have no form
        // of their own to check.
        if (AKind == kotBoolean && !ValidateBoolean(AValue))
            return refuse();
        // A NUL ends the text for the SQL reader and the client libraries:
        // no literal holds it.
        if (AValue.contains(QChar(u'\0')))
            return refuse();
        return QuoteLiteral(ASQLContext, AValue);
    case kotDateTime: {
        QDateTime value;
        // Date and time literals differ between dialects, so without a syntax provider they are
        // refused, even if the value itself is good.
        if (!TryParseDateTime(AValue, value) || !provider)
            return refuse();
        return provider->GetDateTimeString(value);
    }
    case kotDate: {
        QDateTime value;
        // Parsed as date and time because validation lets both through: 2024-05-01 09:30 gives the
        // literal for 2024-05-01.
        if (!TryParseDateTime(AValue, value) || !provider)
            return refuse();
        return provider->GetDateString(value.date());
    }
    case kotTime: {
        QTime value;
        if (!TryParseTime(AValue, value) || !provider)
            return refuse();
        return provider->GetTimeString(value);
    }
    case kotNumericInt:
        // Numbers go into the SQL unquoted, so the text must pass the check at this point,
        // whatever was validated earlier. The pattern leaves only an optional sign and digits.
        if (!ValidateNumericInt(AValue))
            return refuse();
        return AValue.trimmed();
    case kotNumericFrac:
        // As for integers, with a point and an exponent allowed as well.
        if (!ValidateNumericFrac(AValue))
            return refuse();
        return AValue.trimmed();
    case kotUnknown:
        // A plain number stays a number; anything else is a string.
        if (NumberPattern().match(AValue.trimmed()).hasMatch())
            return AValue.trimmed();
        return QuoteLiteral(ASQLContext, AValue);
    }
    // Reached only by a kind that has no case above.
    return refuse();
}

QString TvxConditionItem::GetListOfValuesSql(TvxKindOfType AKind, const QString &AValuesList,
                                             TvxBaseSQLContext *ASQLContext)
{
    if (AValuesList.isEmpty())
        return QString();
    QStringList literals;
    // ListSeparator parts the stored entries, the comma parts the SQL ones: the integers 1 and 2
    // give 1,2. A single entry that does not fit throws, so no partial list is returned.
    for (const QString &entry : AValuesList.split(ListSeparator))
        literals << GetValueSql(AKind, entry, ASQLContext);
    return literals.join(QLatin1Char(','));
}

// Turns a parsed SQL value back into the stored text form. Date and time kinds are read through
// the dialect's provider and then rewritten in the fixed format; the others are only unquoted. A
// missing expression or context gives an empty text.
QString TvxConditionItem::ExtractValueFromSql(TSQLExpressionItem *AValueExpression, TvxKindOfType AKind,
                                              TvxBaseSQLContext *ASQLContext)
{
    if (!AValueExpression || !ASQLContext)
        return QString();
    TvxBaseSyntaxProvider *provider = ASQLContext->SyntaxProvider();
    // A literal read back shows as typed: the dialect's escaping undone.
    auto plain = [&]() {
        return UnquoteStringValue(ASQLContext, AValueExpression->SimpleSQL(ASQLContext->SQLBuilderExpression()));
    };
    if (!provider || (AKind != kotDate && AKind != kotDateTime && AKind != kotTime))
        return plain();
    QString text = AKind == kotDate       ? provider->GetDate(AValueExpression)
                   : AKind == kotDateTime ? provider->GetDateTime(AValueExpression)
                                          : provider->GetTime(AValueExpression);
    // The provider did not recognise a literal of this kind, so the plain text gets a chance to be
    // parsed below.
    if (text.isEmpty())
        text = plain();
    if (text.isEmpty())
        return text;
    if (AKind == kotDate) {
        QDate date;
        if (provider->TryParseDate(text, date))
            return GetDateAsValue(date);
    } else if (AKind == kotDateTime) {
        QDateTime value;
        if (provider->TryParseDateTime(text, value))
            return GetDateTimeAsValue(value);
    } else {
        QTime time;
        if (provider->TryParseTime(text, time))
            return GetTimeAsValue(time);
    }
    // Text that cannot be read as a date or time is kept as it stands instead of being lost, and
    // the item's validation decides about it.
    return text;
}

// ---------------------------------------------------------------------------
// TvxConditionItem: the item

TvxConditionItem::TvxConditionItem(TvxCriteriaBuilderCore *ACriteriaBuilder, TvxJunctionItem *AParent)
    : TvxVisualItem(ACriteriaBuilder, AParent)
{
    fValue1.OnUpdated = [this](TvxValueWrapper *AWrapper) { ValueUpdated(AWrapper); };
    fValue2.OnUpdated = [this](TvxValueWrapper *AWrapper) { ValueUpdated(AWrapper); };
    // Gives the values an error state that matches the initial operator and type, before the first
    // edit arrives.
    ValidateValues();
}

void TvxConditionItem::SetColumn(const QString &AColumnName, TFieldType AColumnType)
{
    BeginUpdate();
    // Name and type change in one update, so listeners do not meet a new column with the type of
    // the old one.
    SetColumnName(AColumnName);
    SetColumnType(AColumnType);
    EndUpdate();
}

void TvxConditionItem::SetColumnName(const QString &AValue)
{
    if (fColumnName == AValue)
        return;
    BeginUpdate();
    fColumnName = AValue;
    NotifyUpdated();
    EndUpdate();
}

void TvxConditionItem::SetColumnType(TFieldType AValue)
{
    if (fColumnType == AValue)
        return;
    BeginUpdate();
    fColumnType = AValue;
    NotifyUpdated();
    // The operator is fitted before the values are checked, because it decides how many values
    // count and whether the text is a list. The check is still needed afterwards:
    // SetConditionOperator validates only if the operator really changes.
    FitOperatorToKind();
    ValidateValues();
    EndUpdate();
}

void TvxConditionItem::FitOperatorToKind()
{
    if (IsOperatorAllowed(Kind(), fOperator))
        return;
    // The allowed operator with the lowest number wins; for a blob that is number 12. coIsNull is
    // used only if the kind allows none at all.
    SetConditionOperator(AllowedOperators(Kind()).value(0, coIsNull));
}

void TvxConditionItem::SetConditionOperator(TvxConditionOperator AValue)
{
    if (fOperator == AValue)
        return;
    BeginUpdate();
    // Leaving a list operator keeps just the first entry: 10, 20, 30 becomes 10. This must happen
    // before fOperator changes, since the old operator is what tells that the text is a list.
    if (IsListOperator(fOperator) && !IsListOperator(AValue) && !fValue1.Value().isEmpty())
        fValue1.SetValue(FirstListEntry(fValue1.Value()));
    fOperator = AValue;
    NotifyUpdated();
    // The same text can be good under one operator and bad under another, so it is judged again.
    ValidateValues();
    EndUpdate();
}

bool TvxConditionItem::ValidateValue(TvxValueWrapper *AWrapper)
{
    const TvxKindOfType kind = Kind();
    // An empty value is an error even for strings, since emptiness has operators of its own.
    // Unknown and blob kinds let it pass.
    if (kind != kotUnknown && kind != kotBlob && AWrapper->Value().isEmpty()) {
        AWrapper->SetErrorMessage(ErrorEmptyValue());
        return false;
    }
    bool valid = true;
    try {
        // Entries are checked one by one and a single bad one spoils the list. An empty list that
        // got this far has no entries and passes.
        const QStringList entries =
            IsListOperator(fOperator) ? SplitList(AWrapper->Value()) : QStringList{AWrapper->Value()};
        for (const QString &entry : entries)
            if (!IsValidValue(kind, entry)) {
                valid = false;
                break;
            }
    } catch (...) {
        valid = false;
    }
    if (valid)
        AWrapper->ClearError();
    else
        AWrapper->SetErrorMessage(ErrorInvalidValue());
    return valid;
}

void TvxConditionItem::ValidateValues()
{
    // Old messages may stay on the values here; IsValid does not look at them for these operators.
    if (IsNoValueOperator(fOperator))
        return;
    if (IsTwoValueOperator(fOperator)) {
        // The second value is checked only once the first is good, so its message can be out of
        // date meanwhile. IsValid fails on the first value anyway.
        if (ValidateValue(&fValue1))
            ValidateValue(&fValue2);
        return;
    }
    ValidateValue(&fValue1);
}

bool TvxConditionItem::IsValid() const
{
    // Only the stored error states are read; nothing is parsed here. A condition without a column
    // is invalid whatever its operator.
    if (fColumnName.isEmpty())
        return false;
    if (IsNoValueOperator(fOperator))
        return true;
    if (IsTwoValueOperator(fOperator))
        return !fValue1.ErrorState() && !fValue2.ErrorState();
    return !fValue1.ErrorState();
}

bool TvxConditionItem::HasDuplicateValues(const TvxValueWrapper &AWrapper) const
{
    const QStringList entries = SplitList(AWrapper.Value());
    // A set drops repeats, so fewer elements than entries means a duplicate. The comparison is
    // exact: 1 and 01 are different entries.
    return QSet<QString>(entries.begin(), entries.end()).size() != entries.size();
}

void TvxConditionItem::ValueUpdated(TvxValueWrapper *AWrapper)
{
    if (IsListOperator(fOperator) && (AWrapper == &fValue1) && HasDuplicateValues(fValue1)) {
        QStringList entries = SplitList(fValue1.Value());
        entries.removeDuplicates();
        // The cleaned list, 1, 2, 1 having become 1, 2, calls this handler again. That inner call
        // finds no duplicates and does the validation and the notification, so this one just
        // returns.
        fValue1.SetValue(entries.join(ListSeparator));
        return;
    }
    BeginUpdate();
    ValidateValues();
    NotifyUpdated();
    EndUpdate();
}

QString TvxConditionItem::GetShortRepresentation() const
{
    // Shows the stored texts, not the display formats: Price is between 5 and 10.
    QString text = fColumnName + QLatin1Char(' ') + ConditionOperatorCaption(fOperator);
    if (IsNoValueOperator(fOperator))
        return text;
    text += QLatin1Char(' ') + fValue1.Value();
    if (IsTwoValueOperator(fOperator))
        text += QStringLiteral(" and ") + fValue2.Value();
    return text;
}

// Finds the table and column that the named result column refers to by a foreign key. Both outputs
// are set only when true is returned, and the first matching relation wins.
bool TvxConditionItem::GetTableByForeignKey(const QString &AColumnName, TSQLQualifiedName *&AOutTableName,
                                            TSQLQualifiedName *&AOutColumnName) const
{
    TvxQueryTransformer *transformer = CriteriaBuilder()->QueryTransformer();
    if (!transformer)
        return false;
    TvxOutputColumn *column = transformer->Columns()->FindColumnByResultName(AColumnName);
    TvxStatisticsOutputColumn *statistics = column ? column->Column() : nullptr;
    TvxMetadataObject *object = statistics ? statistics->MetadataObject() : nullptr;
    if (!object)
        return false;
    for (TvxMetadataRelation *relation : object->GetReferencedRelations()) {
        // An inverted relation has the two sides swapped. "search" is the side that holds our
        // column, "partner" and "table" the side it points to.
        TvxMetadataQualifiedNamesList *search = relation->Inverted() ? relation->KeyFields() : relation->ChildFields();
        TvxMetadataQualifiedNamesList *partner = relation->Inverted() ? relation->ChildFields() : relation->KeyFields();
        TvxMetadataObject *table = relation->Inverted() ? relation->ChildMetadataObject() : relation->KeyMetadataObject();
        if (!search || !partner || !table)
            continue;
        // Fields of a composite key correspond by position, so a match at i in one list takes i
        // from the other. The shorter list sets the limit.
        for (int i = 0; i < search->Count() && i < partner->Count(); ++i)
            if (search->Items(i)->QualifiedNameWithoutQuotes() == statistics->ColumnName()) {
                AOutTableName = table->FullName();
                AOutColumnName = partner->Items(i);
                return true;
            }
    }
    return false;
}

// ---------------------------------------------------------------------------
// TvxCriteriaBuilderCore

TvxCriteriaBuilderCore::TvxCriteriaBuilderCore(QObject *AOwner)
    : QObject(AOwner), fAppearance(std::make_unique<TCBAppearance>()), fBehaviour(std::make_unique<TCBBehaviour>()),
      fRoot(std::make_unique<TvxJunctionItem>(this, nullptr))
{
    fAppearance->OnUpdated()->AddHandler(vxMethod<&TvxCriteriaBuilderCore::OptionsUpdated>(this));
    fBehaviour->OnUpdated()->AddHandler(vxMethod<&TvxCriteriaBuilderCore::OptionsUpdated>(this));
    fRoot->OnUpdated()->AddHandler(vxMethod<&TvxCriteriaBuilderCore::RootUpdated>(this));
}

TvxCriteriaBuilderCore::~TvxCriteriaBuilderCore()
{
    // The transformer may live longer than this object, so it must not keep a handler that points
    // here.
    if (fQueryTransformer)
        fQueryTransformer->OnSQLUpdatedEvent()->RemoveHandler(
            vxMethod<&TvxCriteriaBuilderCore::QueryTransformerSQLUpdated>(this));
    // Detached before the tree is freed; otherwise an update during the teardown could write a
    // half-empty tree into the transformer.
    fRoot->OnUpdated()->RemoveHandler(vxMethod<&TvxCriteriaBuilderCore::RootUpdated>(this));
    fRoot.reset();
}

void TvxCriteriaBuilderCore::SetQueryTransformer(TvxQueryTransformer *AValue)
{
    if (fQueryTransformer == AValue)
        return;
    if (fQueryTransformer)
        fQueryTransformer->OnSQLUpdatedEvent()->RemoveHandler(
            vxMethod<&TvxCriteriaBuilderCore::QueryTransformerSQLUpdated>(this));
    fQueryTransformer = AValue;
    // A new transformer replaces the tree with its own filters at once. Passing null only
    // detaches, and the current tree stays.
    if (AValue) {
        AValue->OnSQLUpdatedEvent()->AddHandler(vxMethod<&TvxCriteriaBuilderCore::QueryTransformerSQLUpdated>(this));
        QueryTransformerSQLUpdated(AValue);
    }
}

void TvxCriteriaBuilderCore::SetAppearance(TCBAppearance *AValue)
{
    // Only the settings are copied; AValue stays with the caller.
    fAppearance->Assign(AValue);
}

void TvxCriteriaBuilderCore::SetBehaviour(TCBBehaviour *AValue)
{
    fBehaviour->Assign(AValue);
}

TvxBaseSQLContext *TvxCriteriaBuilderCore::SQLContext() const
{
    // Null until a transformer with a query builder is attached. Callers must expect that: text
    // conditions stay unparsed and date literals are refused without a context.
    if (!fQueryTransformer || !fQueryTransformer->QueryBuilder())
        return nullptr;
    return fQueryTransformer->QueryBuilder()->SQLContext();
}

bool TvxCriteriaBuilderCore::IsValid() const
{
    return fRoot->IsValid();
}

void TvxCriteriaBuilderCore::BeginEditing()
{
    // Calls can nest; the event fires only when the count leaves 0 here and when it returns to 0
    // in EndEditing.
    if (fEditing++ == 0 && OnEditStateChanged)
        OnEditStateChanged(this);
}

void TvxCriteriaBuilderCore::EndEditing()
{
    VX_ASSERT(fEditing > 0);
    if (--fEditing == 0 && OnEditStateChanged)
        OnEditStateChanged(this);
}

void TvxCriteriaBuilderCore::AcceptEditing()
{
    if (OnAcceptEditing)
        OnAcceptEditing();
}

void TvxCriteriaBuilderCore::CancelEditing()
{
    if (OnCancelEditing)
        OnCancelEditing();
}

void TvxCriteriaBuilderCore::ClearSelection()
{
    fRoot->ClearSelectionRecursive();
}

void TvxCriteriaBuilderCore::DeleteSelection()
{
    fRoot->DeleteSelectionRecursive();
}

QList<TvxVisualItem *> TvxCriteriaBuilderCore::GetSelection() const
{
    QList<TvxVisualItem *> list;
    fRoot->GetSelectionItemsRecursive(list);
    return list;
}

// The root has no parent and can't be dragged. An unselected item is judged alone, and must not
// contain the target. A selected one stands for the whole selection, and one item that can move is
// enough.
bool TvxCriteriaBuilderCore::CanDrop(TvxVisualItem *AItem, TvxJunctionItem *ATarget) const
{
    if (!AItem || !ATarget || !AItem->ParentItem())
        return false;
    if (!AItem->ParentItem()->SelectionItems().contains(AItem))
        return !AItem->IsAncestorOf(ATarget);
    for (TvxVisualItem *item : GetSelection())
        if (!item->IsAncestorOf(ATarget))
            return true;
    return false;
}

void TvxCriteriaBuilderCore::DropItem(TvxVisualItem *AItem, TvxJunctionItem *ATarget, int AIndex)
{
    if (fReadOnly || !CanDrop(AItem, ATarget))
        return;
    // The list is fixed before anything changes, because extracting an item also removes it from
    // the selection. Selected items that contain the target are left out and stay where they are.
    QList<TvxVisualItem *> moving;
    const bool selected = AItem->ParentItem()->SelectionItems().contains(AItem);
    if (selected)
        for (TvxVisualItem *item : GetSelection())
            if (item != AItem && !item->IsAncestorOf(ATarget))
                moving << item;
    if (!AItem->IsAncestorOf(ATarget))
        moving << AItem;
    int index = qBound(0, AIndex, ATarget->Items()->Count());
    fRoot->BeginUpdate();
    try {
        if (selected)
            ClearSelection();
        for (TvxVisualItem *item : std::as_const(moving)) {
            TvxJunctionItem *parent = item->ParentItem();
            // Taking out an item that stands before the insertion point shifts that point left.
            // Dropping A at 2 in A, B, C lowers the index to 1, and B, C becomes B, A, C.
            if (parent == ATarget && parent->Items()->IndexOf(item) < index)
                --index;
            parent->Items()->Extract(item);
            item->SetParentItem(ATarget);
            // Stepping the index on puts the next item behind this one, which keeps the order of
            // the list.
            ATarget->Items()->Insert(index++, item);
        }
        if (selected)
            ATarget->SetSelectionItems(moving);
    } catch (...) {
        // The update count has to be balanced before the exception goes on, or the root would stay
        // locked in its update.
        fRoot->EndUpdate();
        throw;
    }
    fRoot->EndUpdate();
}

TModalResult TvxCriteriaBuilderCore::DoCustomEditor(TvxVisualItem *AItem, QString &AValue)
{
    // mrNone is the answer when no handler is set. A handler can change both the text and the
    // result through the references.
    TModalResult result = mrNone;
    if (OnCustomEditor)
        OnCustomEditor(this, AItem, AValue, result);
    return result;
}

// Lets the host correct a column's type through the reference. It is asked when a condition is
// added, loaded and written; without a handler the type passes unchanged.
void TvxCriteriaBuilderCore::DoValidateColumnType(const QString &AColumnName, TFieldType &AColumnType)
{
    if (OnValidateColumnType)
        OnValidateColumnType(AColumnName, AColumnType);
}

bool TvxCriteriaBuilderCore::DoShowCustomEditButton(TvxVisualItem *AItem)
{
    // By default the button appears exactly when there is a custom editor to open; the handler can
    // overrule that for each item.
    bool show = bool(OnCustomEditor);
    if (OnShowCustomEditButton)
        OnShowCustomEditButton(this, AItem, show);
    return show;
}

QString TvxCriteriaBuilderCore::GetValueSql(TFieldType AFieldType, const QString &AValue)
{
    return TvxConditionItem::GetValueSql(TvxConditionItem::GetKind(AFieldType), AValue, SQLContext());
}

QString TvxCriteriaBuilderCore::GetListValuesSql(TFieldType AFieldType, const QString &AValues)
{
    // An empty list would give bare brackets, so CreateCondition does not call this for one.
    return QStringLiteral("(%1)").arg(
        TvxConditionItem::GetListOfValuesSql(TvxConditionItem::GetKind(AFieldType), AValues, SQLContext()));
}

QString TvxCriteriaBuilderCore::ExtractValue(TSQLExpressionItem *AValueExpression, TFieldType AFieldType)
{
    return TvxConditionItem::ExtractValueFromSql(AValueExpression, TvxConditionItem::GetKind(AFieldType), SQLContext());
}

QChar TvxCriteriaBuilderCore::UiDecimalSeparator() const
{
    const QChar separator = fAppearance->DecimalSeparator();
    // A null character in the appearance means the separator of the current locale.
    return separator.isNull() ? QLocale().decimalPoint().at(0) : separator;
}

QString TvxCriteriaBuilderCore::FloatToUiText(double AValue) const
{
    // Formatted with a point and then exchanged, so no grouping signs come in: 1234.5 shows as
    // 1234,5 if the separator is a comma.
    QString text = QLocale::c().toString(AValue, 'g', 15);
    return text.replace(QLatin1Char('.'), UiDecimalSeparator());
}

namespace {

// A display format of the pack's notation (yyyy, mm, dd, hh, nn, ss, AMPM)
// in Qt's notation.
QString QtDisplayFormat(const QString &AFormat)
{
    // Works on runs of the same letter, ignoring case. For example, dd.mm.yyyy hh:nn becomes
    // dd.MM.yyyy HH:mm.
    QString result;
    for (int i = 0; i < AFormat.size();) {
        auto at = [&](const char *APattern) { return AFormat.mid(i).startsWith(QLatin1String(APattern), Qt::CaseInsensitive); };
        // The AM/PM marks are tested before the runs; otherwise their m would be read as a month.
        if (at("ampm")) {
            result += QStringLiteral("AP");
            i += 4;
        } else if (at("am/pm")) {
            result += QStringLiteral("AP");
            i += 5;
        } else {
            const QChar c = AFormat.at(i);
            const QChar lower = c.toLower();
            int run = 1;
            while (i + run < AFormat.size() && AFormat.at(i + run).toLower() == lower)
                ++run;
            const QString chunk = AFormat.mid(i, run);
            // In Qt a capital M is the month and a small m the minute, while the source notation
            // uses m and n. Letters with no meaning here are put in quotes below, so that Qt
            // prints them as they are.
            if (lower == QLatin1Char('m'))
                result += QString(run, QLatin1Char('M'));
            else if (lower == QLatin1Char('n'))
                result += QString(qMin(run, 2), QLatin1Char('m'));
            else if (lower == QLatin1Char('h'))
                result += QString(qMin(run, 2), QLatin1Char('H'));
            else if (lower == QLatin1Char('d') || lower == QLatin1Char('y') || lower == QLatin1Char('s'))
                result += chunk.toLower();
            else if (c.isLetter())
                result += QLatin1Char('\'') + chunk + QLatin1Char('\'');
            else
                result += chunk;
            i += run;
        }
    }
    // H always counts to 24 in Qt. With an AM/PM mark the hour has to be h to show the 12-hour
    // form: hh:nn ampm ends as hh:mm AP.
    if (result.contains(QLatin1String("AP")))
        result.replace(QLatin1Char('H'), QLatin1Char('h'));
    return result;
}

} // namespace

QString TvxCriteriaBuilderCore::FormatValueForUi(TvxKindOfType AKind, const QString &AValue, bool AForList) const
{
    // Date, time and fraction values are parsed and written again for display, so the result is
    // not meant to be stored. AForList adds quotes where a comma would otherwise look like the end
    // of an entry.
    const QLocale locale;
    auto quoted = [](const QString &AText) -> QString { return QLatin1Char('"') + AText + QLatin1Char('"'); };
    switch (AKind) {
    case kotString:
        return AForList ? quoted(AValue) : AValue;
    case kotNumericFrac: {
        const QString text = FloatToUiText(TvxConditionItem::GetValueAsFloat(AValue));
        // A comma can appear here only as the decimal separator, as in 1,5.
        return AForList && text.contains(QLatin1Char(',')) ? quoted(text) : text;
    }
    case kotDate: {
        const QDate date = TvxConditionItem::GetValueAsDate(AValue);
        // An empty format setting means the short format of the locale; the same holds for the two
        // cases below.
        return fAppearance->DateFormat().isEmpty() ? locale.toString(date, QLocale::ShortFormat)
                                                   : date.toString(QtDisplayFormat(fAppearance->DateFormat()));
    }
    case kotTime: {
        const QTime time = TvxConditionItem::GetValueAsTime(AValue);
        return fAppearance->TimeFormat().isEmpty() ? locale.toString(time, QLocale::ShortFormat)
                                                   : time.toString(QtDisplayFormat(fAppearance->TimeFormat()));
    }
    case kotDateTime: {
        const QDateTime value = TvxConditionItem::GetValueAsDateTime(AValue);
        return fAppearance->DateTimeFormat().isEmpty()
                   ? locale.toString(value.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                         locale.toString(value.time(), QLocale::ShortFormat)
                   : value.toString(QtDisplayFormat(fAppearance->DateTimeFormat()));
    }
    case kotBlob:
        return AValue;
    default:
        // A blank calls for quotes even outside a list.
        if (AValue.contains(QLatin1Char(' ')) || (AForList && AValue.contains(QLatin1Char(','))))
            return quoted(AValue);
        return AValue;
    }
}

QString TvxCriteriaBuilderCore::CollapsedText() const
{
    // The text is empty only if the root has no children, since each child adds at least its
    // brackets.
    const QString text = fRoot->GetShortRepresentation();
    if (text.isEmpty())
        return VXQB_TEXT("Criteria Builder", "strFilterIsEmpty", "Filter is empty");
    const QString prefix = fAppearance->RootJunctionPrefix().isEmpty() ? VXQB_TEXT("Criteria Builder", "strWhere", "Where")
                                                                      : fAppearance->RootJunctionPrefix();
    return prefix + QLatin1Char(' ') + text;
}

void TvxCriteriaBuilderCore::OptionsUpdated(QObject *)
{
    // Options change only the presentation of the tree, so nothing is written to the transformer.
    fOnTreeChanged.Fire(this);
}

void TvxCriteriaBuilderCore::RootUpdated(QObject *ASender)
{
    // Saving comes first, so listeners of the tree event find the transformer already up to date.
    // While the tree is being loaded, the save returns at once.
    SaveToQueryTransformer(ASender);
    fOnTreeChanged.Fire(this);
}

// --- loading the tree from the transformer

void TvxCriteriaBuilderCore::QueryTransformerSQLUpdated(QObject *)
{
    // Our own save also raises this event. Reloading then would throw away items that had no place
    // in the filters, such as a condition the user has not finished.
    if (IsQueryTransformerUpdating())
        return;
    // Must stay set until after EndUpdate: that call can raise RootUpdated, which would otherwise
    // write the tree just loaded straight back.
    fIsUpdatingFromTransformer = true;
    fRoot->BeginUpdate();
    try {
        fRoot->Items()->Clear();
        // Without a usable transformer the tree is simply left empty.
        if (fQueryTransformer && !fQueryTransformer->IsDestroying() && fQueryTransformer->QueryBuilder())
            LoadJunction(fRoot.get(), fQueryTransformer->Filters());
    } catch (...) {
        fRoot->EndUpdate();
        fIsUpdatingFromTransformer = false;
        throw;
    }
    fRoot->EndUpdate();
    fIsUpdatingFromTransformer = false;
    fOnTreeChanged.Fire(this);
}

namespace {

TvxJunctionItemType JunctionTypeOf(TvxJunctionOperator AOperator, bool ANot)
{
    // The inverse of SetJunctionOperator, which splits the type into operator and negation again:
    // joAnd with "not" is NotAll.
    if (AOperator == joAnd)
        return ANot ? jitNotAll : jitAll;
    return ANot ? jitNone : jitAny;
}

void SetJunctionOperator(TvxFilterConditionJunction *AJunction, TvxJunctionItemType AType)
{
    AJunction->SetOperator(AType == jitAll || AType == jitNotAll ? joAnd : joOr);
    AJunction->SetNot_(AType == jitNotAll || AType == jitNone);
}

} // namespace

void TvxCriteriaBuilderCore::LoadJunction(TvxJunctionItem *AItem, TvxFilterConditionJunction *AJunction)
{
    AItem->SetJIType(JunctionTypeOf(AJunction->Operator(), AJunction->Not_()));
    for (int i = 0; i < AJunction->Count(); ++i) {
        TvxFilterCondition *condition = AJunction->GetItem(i);
        if (auto *junction = qobject_cast<TvxFilterConditionJunction *>(condition)) {
            auto *item = new TvxJunctionItem(this, AItem);
            // Added before its content is loaded, so the tree already owns the group if a nested
            // load throws.
            AItem->Items()->Add(item);
            LoadJunction(item, junction);
            continue;
        }
        auto *columnCondition = qobject_cast<TvxFilterColumnCondition *>(condition);
        if (!columnCondition)
            continue;
        if (columnCondition->Column()) {
            // Held by the local pointer until loading succeeds. A failed attempt may have set part
            // of the item, so it is discarded and the condition is loaded as free text below.
            auto item = std::make_unique<TvxConditionItem>(this, AItem);
            if (LoadConditionItem(item.get(), columnCondition)) {
                AItem->Items()->Add(item.release());
                continue;
            }
        }
        auto *general = new TvxGeneralConditionItem(this, AItem);
        AItem->Items()->Add(general);
        // The text is taken over unchanged; setting it also validates it.
        general->Condition()->SetValue(columnCondition->Condition());
    }
}

// Tries to read a condition as column, operator and values. False means it has a form the item
// cannot express, and AItem may then be partly filled. Handled are comparisons, LIKE with outer
// wildcards, BETWEEN, IN and IS NULL.
bool TvxCriteriaBuilderCore::LoadConditionItem(TvxConditionItem *AItem, TvxFilterColumnCondition *ACondition)
{
    TvxBaseSQLContext *context = SQLContext();
    if (!context)
        return false;
    std::unique_ptr<TSQLExpressionItem> parsed(context->ParseLogicalExpression(ACondition->Condition(), false, false));
    if (!parsed)
        return false;
    // Outer brackets do not matter to the meaning and are skipped. The node belongs to "parsed",
    // which therefore has to live until the values have been read.
    auto *node = dynamic_cast<TSQLExpressionExpressionItem *>(UnwrapBrackets(parsed.get()));
    if (!node)
        return false;
    TvxOutputColumn *column = ACondition->Column();
    if (!column) {
        auto *reference = dynamic_cast<TSQLExpressionColumn *>(node->LExpression.get());
        if (!reference || !reference->Column.get() || reference->Column->Count() == 0)
            return false;
        column = fQueryTransformer->Columns()->FindColumnByResultName(reference->Column->Items(0) ? reference->Column->Items(0)->Token() : QString());
    }
    if (!column)
        return false;
    TFieldType type = column->DataType();
    const QString name = column->ResultName();
    DoValidateColumnType(name, type);
    // The column comes before operator and values: a change of type can replace the operator and
    // decides how the values are checked.
    AItem->SetColumn(name, type);

    if (auto *binary = dynamic_cast<TSQLExpressionOperatorBinary *>(node)) {
        if (!binary->RExpression.get() || binary->OperatorName().isEmpty())
            return false;
        TvxConditionOperator op = OperatorFromSymbol(binary->OperatorName());
        const QString value = ExtractValue(binary->RExpression.get(), type);
        // An empty literal is not a valid value for most kinds, so a comparison with it is shown
        // by the operators made for it. CreateCondition writes these back as a comparison with ''.
        if (value.isEmpty() && op == coIsEqualTo)
            op = coIsEmptyString;
        else if (value.isEmpty() && op == coIsNotEqualTo)
            op = coIsNotEmptyString;
        else
            AItem->Value1()->SetValue(value);
        AItem->SetConditionOperator(op);
        return true;
    }
    if (auto *like = dynamic_cast<TSQLExpressionLikeTemplate *>(node)) {
        auto *pattern = dynamic_cast<TSQLExpressionConstant *>(like->Like.get());
        // The pattern must be a constant, and a condition with an ESCAPE part is left as free
        // text, since the item has nowhere to keep the escape character.
        if (!pattern || like->Escape.get())
            return false;
        const QString s = UnquoteStringValue(context, pattern->SimpleSQL(context->SQLBuilderExpression()));
        const bool starts = s.startsWith(QLatin1Char('%'));
        // The length test keeps a single % from counting at both ends. %ab% reads as contains ab,
        // %ab as ends with ab and ab% as starts with ab. A pattern without an outer % stays free
        // text.
        const bool ends = s.size() > 1 && s.endsWith(QLatin1Char('%'));
        const bool no = like->HaveNot;
        if (starts && ends) {
            AItem->SetConditionOperator(no ? coDoesNotContain : coContains);
            AItem->Value1()->SetValue(s.mid(1, s.size() - 2));
        } else if (starts) {
            AItem->SetConditionOperator(no ? coDoesNotEndWith : coEndsWith);
            AItem->Value1()->SetValue(s.mid(1));
        } else if (ends) {
            AItem->SetConditionOperator(no ? coDoesNotStartWith : coStartsWith);
            AItem->Value1()->SetValue(s.left(s.size() - 1));
        } else {
            return false;
        }
        return true;
    }
    if (auto *between = dynamic_cast<TSQLExpressionBetween *>(node)) {
        const QString low = ExtractValue(between->Min.get(), type);
        const QString high = ExtractValue(between->Max.get(), type);
        // Both limits are needed; if one reads as empty, the free text keeps the full condition.
        if (low.isEmpty() || high.isEmpty())
            return false;
        AItem->SetConditionOperator(between->HaveNot ? coIsNotBetween : coIsBetween);
        AItem->Value1()->SetValue(low);
        AItem->Value2()->SetValue(high);
        return true;
    }
    if (auto *in = dynamic_cast<TSQLExpressionInSet *>(node)) {
        QStringList values;
        if (TSQLExpressionsList *list = in->SetItems.get())
            for (int i = 0; i < list->Count(); ++i)
                values << ExtractValue(list->Items(i), type);
        // Set before the value, so that the joined text is treated as a list on arrival: each
        // entry is checked, and a repeated one, as in 1, 2, 2, is dropped.
        AItem->SetConditionOperator(in->HaveNot ? coIsNotInList : coIsInList);
        AItem->Value1()->SetValue(values.join(ListSeparator));
        return true;
    }
    if (auto *isNull = dynamic_cast<TSQLExpressionIsNull *>(node)) {
        AItem->SetConditionOperator(isNull->HaveNot ? coIsNotNull : coIsNull);
        return true;
    }
    return false;
}

// --- writing the tree into the transformer

void TvxCriteriaBuilderCore::SaveToQueryTransformer(QObject *)
{
    // Nothing is written while a save is already running or while the tree is being filled from
    // the same filters.
    if (!fQueryTransformer || IsQueryTransformerUpdating() || fIsUpdatingFromTransformer)
        return;
    // Tells QueryTransformerSQLUpdated that the coming SQL change is our own. It is counted down
    // only after EndUpdate, as the event can come from that call.
    ++fQueryTransformerUpdating;
    TvxQueryTransformer *transformer = fQueryTransformer;
    transformer->BeginUpdate();
    try {
        // The filters are rebuilt from scratch each time and not compared with the old ones.
        transformer->Filters()->Clear();
        // The transformer's root junction already exists, so its operator is set here;
        // SaveJunction does this only for the groups it creates.
        SetJunctionOperator(transformer->Filters(), fRoot->JIType());
        SaveJunction(fRoot.get(), transformer->Filters());
    } catch (...) {
        transformer->EndUpdate();
        --fQueryTransformerUpdating;
        throw;
    }
    transformer->EndUpdate();
    --fQueryTransformerUpdating;
}

void TvxCriteriaBuilderCore::SaveJunction(TvxJunctionItem *AItem, TvxFilterConditionJunction *AJunction)
{
    for (int i = 0; i < AItem->Items()->Count(); ++i) {
        TvxVisualItem *child = AItem->Items()->GetItem(i);
        if (auto *junction = qobject_cast<TvxJunctionItem *>(child)) {
            // joAnd is only a start value; the next line sets the real operator and negation.
            auto *filter = new TvxFilterConditionJunction(joAnd);
            SetJunctionOperator(filter, junction->JIType());
            AJunction->Add(filter);
            SaveJunction(junction, filter);
            // A group whose children produced no filter is taken out again. The recursion has
            // finished by then, so a chain of empty groups disappears from the inside out.
            if (filter->Count() == 0)
                AJunction->Remove(filter);
            continue;
        }
        try {
            if (auto *general = qobject_cast<TvxGeneralConditionItem *>(child)) {
                // Only a condition that parses as one search condition goes in.
                general->Validate();
                if (general->IsValid())
                    AJunction->Add(new TvxFilterColumnCondition(nullptr, general->Condition()->Value()));
            } else if (auto *condition = qobject_cast<TvxConditionItem *>(child)) {
                if (TvxFilterColumnCondition *filter = CreateCondition(condition))
                    AJunction->Add(filter);
            }
        } catch (const vxplatform::Exception &) {
            // Each child has its own try, so with SkipInvalidValues one bad value costs only its
            // own condition. Without it the exception goes up to SaveToQueryTransformer, which
            // ends the update and passes it on.
            if (!fBehaviour->SkipInvalidValues())
                throw;
        }
    }
}

// Builds the transformer's condition for one item. Null means there is nothing to write, because
// the column is missing or unknown or a needed value has an error; an exception means a value
// could not become a literal. SaveJunction treats the first as a silent skip.
TvxFilterColumnCondition *TvxCriteriaBuilderCore::CreateCondition(TvxConditionItem *AItem)
{
    if (!fQueryTransformer || AItem->ColumnName().isEmpty())
        return nullptr;
    TvxOutputColumn *column = fQueryTransformer->Columns()->FindColumnByResultName(AItem->ColumnName());
    if (!column)
        return nullptr;
    TFieldType type = column->DataType();
    DoValidateColumnType(AItem->ColumnName(), type);
    // What the host knows about the type is stored on the column only if the column has no type
    // yet; a known one is not overwritten.
    if (column->DataType() == vxplatform::ftUnknown && type != vxplatform::ftUnknown)
        column->SetDataType(type);
    // The item's own type decides the literals (the host may have corrected it).
    type = AItem->ColumnType();
    const TvxValueWrapper *v1 = AItem->Value1();
    const TvxValueWrapper *v2 = AItem->Value2();
    const bool valid1 = !v1->ErrorState();
    // Covers both values, so the two-value operators need to test only this one.
    const bool valid2 = valid1 && !v2->ErrorState();
    TvxBaseSQLContext *context = SQLContext();
    // The wildcards are added before quoting, so they stand inside the literal: ab with contains
    // gives the text %ab%. LIKE patterns are always strings, whatever the column's type.
    auto pattern = [&](const char *APrefix, const char *ASuffix) {
        return QuoteLiteral(context, QLatin1String(APrefix) + v1->Value() + QLatin1String(ASuffix));
    };
    switch (AItem->ConditionOperator()) {
    case coStartsWith:
        return valid1 ? column->Like(pattern("", "%")) : nullptr;
    case coContains:
        return valid1 ? column->Like(pattern("%", "%")) : nullptr;
    case coEndsWith:
        return valid1 ? column->Like(pattern("%", "")) : nullptr;
    case coIsEqualTo:
        return valid1 ? column->Equal(GetValueSql(type, v1->Value())) : nullptr;
    case coDoesNotStartWith:
        return valid1 ? column->Not_Like(pattern("", "%")) : nullptr;
    case coDoesNotContain:
        return valid1 ? column->Not_Like(pattern("%", "%")) : nullptr;
    case coDoesNotEndWith:
        return valid1 ? column->Not_Like(pattern("%", "")) : nullptr;
    case coIsInList:
        // The extra test is for kinds that accept an empty text as valid; an IN with no entries
        // would not be proper SQL.
        return valid1 && !v1->Value().isEmpty() ? column->In_(GetListValuesSql(type, v1->Value())) : nullptr;
    case coIsNotInList:
        return valid1 && !v1->Value().isEmpty() ? column->Not_In(GetListValuesSql(type, v1->Value())) : nullptr;
    case coIsNotEqualTo:
        return valid1 ? column->Not_Equal(GetValueSql(type, v1->Value())) : nullptr;
    case coIsEmptyString:
        // LoadConditionItem reads this comparison back as the same operator.
        return column->Equal(QStringLiteral("''"));
    case coIsNotEmptyString:
        return column->Not_Equal(QStringLiteral("''"));
    case coIsNull:
        // The null tests need no value, so an error left on a value does not stop them.
        return column->IsNull();
    case coIsNotNull:
        return column->IsNotNull();
    case coIsBetween:
        return valid2 ? column->Between(GetValueSql(type, v1->Value()), GetValueSql(type, v2->Value())) : nullptr;
    case coIsLessThan:
        return valid1 ? column->Less(GetValueSql(type, v1->Value())) : nullptr;
    case coIsLessThanOrEqualTo:
        return valid1 ? column->LessEqual(GetValueSql(type, v1->Value())) : nullptr;
    case coIsGreaterThan:
        return valid1 ? column->Greater(GetValueSql(type, v1->Value())) : nullptr;
    case coIsGreaterThanOrEqualTo:
        return valid1 ? column->GreaterEqual(GetValueSql(type, v1->Value())) : nullptr;
    case coIsNotBetween:
        return valid2 ? column->Not_Between(GetValueSql(type, v1->Value()), GetValueSql(type, v2->Value())) : nullptr;
    }
    // Reached only if an operator has no case above, such as a newly added one.
    throw EvxQueryBuilderError(QStringLiteral("TvxCriteriaBuilder.CreateCondition: Unknown conditon operator"));
}
