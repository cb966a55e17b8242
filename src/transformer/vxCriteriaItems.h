#pragma once
// The criteria builder's item tree, without widgets.
//
// A criteria builder edits the filter of a query result transformer as a
// tree: junction items ("All/Not all/Any/None of the following succeed")
// holding condition items (column, operator, one or two values, or a list)
// and general condition items (a free search condition). The tree and the
// transformer stay in step both ways through TvxCriteriaBuilderCore: a change
// of the tree rewrites the transformer's Filters, and a change of the
// transformer that the core did not make itself reloads the tree, parsing
// each column condition back into column, operator and values.
//
//   TvxCriteriaBuilderCore core;
//   core.SetQueryTransformer(&transformer);
//   TvxConditionItem *item = core.Root()->AddConditionItem();
//   item->SetColumn("price", vxplatform::ftFloat);
//   item->SetConditionOperator(coIsBetween);
//   item->Value1()->SetValue("10");
//   item->Value2()->SetValue("20"); // the transformer now filters price
//
// Values are text in fixed SQL literal formats ("yyyy-mm-dd", "hh:nn:ss",
// "yyyy-mm-dd hh:nn:ss", "." as decimal separator); list entries are joined
// with the character 31. A value reaches SQL only as a literal made by
// GetValueSql, and only when it is valid for the column's kind of type: a
// value that does not fit (a bad date, "abc" for a number) is refused, never
// passed on as SQL text.
//
// The widget (src/criteria) draws the tree and opens the editors; all rules
// live here.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

#include "core/vxUpdatable.h"
#include "platform/FieldTypes.h"
#include "platform/Graphics.h"
#include "transformer/vxQueryTransformations.h"

class TvxBaseSQLContext;
class TSQLExpressionItem;
class TSQLQualifiedName;
class TvxQueryTransformer;
class TvxFilterColumnCondition;
class TvxFilterConditionJunction;
class TvxCriteriaBuilderCore;
class TvxJunctionItem;
class TvxConditionItem;
class TvxGeneralConditionItem;

enum TvxKindOfType {
    kotUnknown,
    kotString,
    kotNumericFrac,
    kotNumericInt,
    kotDate,
    kotTime,
    kotDateTime,
    kotBoolean,
    kotBlob
};

enum TvxConditionOperator {
    coStartsWith,
    coContains,
    coEndsWith,
    coIsEqualTo,
    coDoesNotStartWith,
    coDoesNotContain,
    coDoesNotEndWith,
    coIsInList,
    coIsNotInList,
    coIsNotEqualTo,
    coIsEmptyString,
    coIsNotEmptyString,
    coIsNull,
    coIsNotNull,
    coIsBetween,
    coIsLessThan,
    coIsLessThanOrEqualTo,
    coIsGreaterThan,
    coIsGreaterThanOrEqualTo,
    coIsNotBetween
};
constexpr int vxConditionOperatorCount = 20;

enum TvxJunctionItemType { jitAll, jitNotAll, jitAny, jitNone };

// What a host-supplied editor answers.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5 };

namespace vxCriteria {
// The separator of list entries.
constexpr QChar ListSeparator = QChar(31);
// Localized captions (section "Criteria Builder").
QString JunctionTypeCaption(TvxJunctionItemType AType);
QString ConditionOperatorCaption(TvxConditionOperator AOperator);
// "and" for jitAll and jitNotAll, "or" for the others.
QString JoiningWord(TvxJunctionItemType AType);
// Number of values: 0, 1, 2, or -1 for a list.
int OperatorValueCount(TvxConditionOperator AOperator);
bool IsListOperator(TvxConditionOperator AOperator);
bool IsNoValueOperator(TvxConditionOperator AOperator);
bool IsTwoValueOperator(TvxConditionOperator AOperator);
bool IsOperatorAllowed(TvxKindOfType AKind, TvxConditionOperator AOperator);
QList<TvxConditionOperator> AllowedOperators(TvxKindOfType AKind);
TvxJunctionItemType ComplementaryType(TvxJunctionItemType AType);
// "=" -> coIsEqualTo, "<>" and "!=" -> coIsNotEqualTo, ...; others coIsEqualTo.
TvxConditionOperator OperatorFromSymbol(const QString &ASymbol);
} // namespace vxCriteria


// Colours, display formats, spacing and prefixes of a criteria builder.
class TCBAppearance : public TvxUpdatablePersistent
{
    Q_OBJECT
    Q_PROPERTY(bool ShowPrefixes READ ShowPrefixes WRITE SetShowPrefixes)
    Q_PROPERTY(QString RootJunctionPrefix READ RootJunctionPrefix WRITE SetRootJunctionPrefix)
    Q_PROPERTY(int LineSpacing READ LineSpacing WRITE SetLineSpacing)
    Q_PROPERTY(int ColumnNameColor READ ColumnNameColor WRITE SetColumnNameColor)
    Q_PROPERTY(int OperatorColor READ OperatorColor WRITE SetOperatorColor)
    Q_PROPERTY(int ValueColor READ ValueColor WRITE SetValueColor)
    Q_PROPERTY(int InvalidValueColor READ InvalidValueColor WRITE SetInvalidValueColor)
    Q_PROPERTY(int ConjunctionButtonColor READ ConjunctionButtonColor WRITE SetConjunctionButtonColor)
    Q_PROPERTY(int DisjunctionButtonColor READ DisjunctionButtonColor WRITE SetDisjunctionButtonColor)
    Q_PROPERTY(QString DateTimeFormat READ DateTimeFormat WRITE SetDateTimeFormat)
    Q_PROPERTY(QString DateFormat READ DateFormat WRITE SetDateFormat)
    Q_PROPERTY(QString TimeFormat READ TimeFormat WRITE SetTimeFormat)
    Q_PROPERTY(QChar DecimalSeparator READ DecimalSeparator WRITE SetDecimalSeparator)

public:
    explicit TCBAppearance(IvxBatchUpdatable *AParent = nullptr);

    bool ShowPrefixes() const { return fShowPrefixes; }
    void SetShowPrefixes(bool AValue);
    const QString &RootJunctionPrefix() const { return fRootJunctionPrefix; }
    void SetRootJunctionPrefix(const QString &AValue);
    int LineSpacing() const { return fLineSpacing; }
    void SetLineSpacing(int AValue);
    vxplatform::TColor ColumnNameColor() const { return fColumnNameColor; }
    void SetColumnNameColor(vxplatform::TColor AValue);
    vxplatform::TColor OperatorColor() const { return fOperatorColor; }
    void SetOperatorColor(vxplatform::TColor AValue);
    vxplatform::TColor ValueColor() const { return fValueColor; }
    void SetValueColor(vxplatform::TColor AValue);
    vxplatform::TColor InvalidValueColor() const { return fInvalidValueColor; }
    void SetInvalidValueColor(vxplatform::TColor AValue);
    vxplatform::TColor ConjunctionButtonColor() const { return fConjunctionButtonColor; }
    void SetConjunctionButtonColor(vxplatform::TColor AValue);
    vxplatform::TColor DisjunctionButtonColor() const { return fDisjunctionButtonColor; }
    void SetDisjunctionButtonColor(vxplatform::TColor AValue);
    // Display formats in the pack's date-time notation (yyyy, mm, dd, hh,
    // nn, ss, AMPM); empty: the system's short formats.
    const QString &DateTimeFormat() const { return fDateTimeFormat; }
    void SetDateTimeFormat(const QString &AValue);
    const QString &DateFormat() const { return fDateFormat; }
    void SetDateFormat(const QString &AValue);
    const QString &TimeFormat() const { return fTimeFormat; }
    void SetTimeFormat(const QString &AValue);
    // QChar() (#0): the system's decimal separator.
    QChar DecimalSeparator() const { return fDecimalSeparator; }
    void SetDecimalSeparator(QChar AValue);

    // Copies every property.
    void Assign(QObject *ASource) override;

private:
    template <typename T>
    void Set(T &AField, const T &AValue)
    {
        if (AField == AValue)
            return;
        AField = AValue;
        NotifyUpdated();
    }
    bool fShowPrefixes = true;
    QString fRootJunctionPrefix;
    int fLineSpacing;
    vxplatform::TColor fColumnNameColor = 0xB48246;
    vxplatform::TColor fOperatorColor = 0xB48246;
    vxplatform::TColor fValueColor = 0xE16941;
    vxplatform::TColor fInvalidValueColor = 0x2222B2;
    vxplatform::TColor fConjunctionButtonColor = 0x0000FF;
    vxplatform::TColor fDisjunctionButtonColor = 0xFF0000;
    QString fDateTimeFormat;
    QString fDateFormat;
    QString fTimeFormat;
    QChar fDecimalSeparator;
};

class TCBBehaviour : public TvxUpdatablePersistent
{
    Q_OBJECT
    Q_PROPERTY(bool SkipInvalidValues READ SkipInvalidValues WRITE SetSkipInvalidValues)
    Q_PROPERTY(bool EnableGeneralConditions READ EnableGeneralConditions WRITE SetEnableGeneralConditions)
    Q_PROPERTY(bool RestrictGeneralConditions READ RestrictGeneralConditions WRITE SetRestrictGeneralConditions)

public:
    explicit TCBBehaviour(IvxBatchUpdatable *AParent = nullptr) : TvxUpdatablePersistent(AParent) {}

    // Conditions the transformer refuses are left out silently (else the
    // error reaches the caller of the change).
    bool SkipInvalidValues() const { return fSkipInvalidValues; }
    void SetSkipInvalidValues(bool AValue) { fSkipInvalidValues = AValue; }
    // The add menu offers "Add general condition".
    bool EnableGeneralConditions() const { return fEnableGeneralConditions; }
    void SetEnableGeneralConditions(bool AValue) { fEnableGeneralConditions = AValue; }
    // General conditions may hold neither sub-queries nor function calls.
    bool RestrictGeneralConditions() const { return fRestrictGeneralConditions; }
    void SetRestrictGeneralConditions(bool AValue) { fRestrictGeneralConditions = AValue; }

    void Assign(QObject *ASource) override;

private:
    bool fSkipInvalidValues = true;
    bool fEnableGeneralConditions = false;
    bool fRestrictGeneralConditions = false;
};

// One value text with its error message.
class TvxValueWrapper
{
public:
    const QString &Value() const { return fValue; }
    // Fires OnUpdated when the text changes.
    void SetValue(const QString &AValue);
    const QString &ErrorMessage() const { return fErrorMessage; }
    void SetErrorMessage(const QString &AValue);
    bool ErrorState() const { return !fErrorMessage.isEmpty(); }
    void ClearError() { SetErrorMessage(QString()); }

    std::function<void(TvxValueWrapper *ASender)> OnUpdated;

private:
    QString fValue;
    QString fErrorMessage;
};

// Base of the items of the tree.
class TvxVisualItem : public TvxUpdatablePersistent
{
    Q_OBJECT

public:
    TvxVisualItem(TvxCriteriaBuilderCore *ACriteriaBuilder, TvxJunctionItem *AParent);

    TvxCriteriaBuilderCore *CriteriaBuilder() const { return fCriteriaBuilder; }
    TvxJunctionItem *ParentItem() const { return fParentItem; }
    // Also makes the new parent the item's update parent.
    void SetParentItem(TvxJunctionItem *AValue);
    // True when this item is AItem or holds it at any depth.
    bool IsAncestorOf(const TvxVisualItem *AItem) const;

    virtual bool IsValid() const { return false; }
    virtual QString GetShortRepresentation() const { return QString(); }

private:
    TvxCriteriaBuilderCore *fCriteriaBuilder;
    TvxJunctionItem *fParentItem;
};

// The owning child list of a junction item.
class TvxVisualItemsList : public TvxUpdatablePersistent
{
    Q_OBJECT

public:
    explicit TvxVisualItemsList(TvxJunctionItem *AParent);
    ~TvxVisualItemsList() override;

    int Count() const { return static_cast<int>(fItems.size()); }
    TvxVisualItem *GetItem(int AIndex) const { return fItems.at(static_cast<size_t>(AIndex)).get(); }
    int IndexOf(const TvxVisualItem *AItem) const;

    // Take AItem over.
    void Add(TvxVisualItem *AItem) { Insert(Count(), AItem); }
    void Insert(int AIndex, TvxVisualItem *AItem);
    // Frees the item.
    void Delete(int AIndex);
    void Remove(TvxVisualItem *AItem);
    // Gives the item up without freeing it; nil when absent.
    TvxVisualItem *Extract(TvxVisualItem *AItem);
    void Move(int ACurrentIndex, int ANewIndex);
    void Clear();

    std::function<void(TvxVisualItemsList *, TvxVisualItem *, int)> ItemAdded;
    std::function<void(TvxVisualItemsList *, TvxVisualItem *, int)> ItemDeleted;
    std::function<void(TvxVisualItemsList *, TvxVisualItem *, int, int)> ItemMoved;

private:
    std::vector<std::unique_ptr<TvxVisualItem>> fItems;
};

enum TvxSelectClick { scPlain, scToggle, scRange };

class TvxJunctionItem : public TvxVisualItem
{
    Q_OBJECT

public:
    TvxJunctionItem(TvxCriteriaBuilderCore *ACriteriaBuilder, TvxJunctionItem *AParent);
    ~TvxJunctionItem() override;

    TvxVisualItemsList *Items() const { return fItems.get(); }
    TvxJunctionItemType JIType() const { return fType; }
    void SetJIType(TvxJunctionItemType AValue);
    // The selected children; the first is the anchor of range clicks.
    const QList<TvxVisualItem *> &SelectionItems() const { return fSelectionItems; }

    bool IsValid() const override;
    // "(a) and (b)"; empty without children.
    QString GetShortRepresentation() const override;

    // --- add commands
    TvxConditionItem *AddConditionItem();
    TvxGeneralConditionItem *AddGeneralConditionItem();
    TvxJunctionItem *AddGroup() { return InsertSubJunction(fItems->Count()); }
    // A new junction of the complementary type at AIndex.
    TvxJunctionItem *InsertSubJunction(int AIndex);
    // A new condition item for the column, appended.
    TvxConditionItem *AddColumnCondition(const QString &AColumnName, vxplatform::TFieldType AColumnType);
    void ClearItems();

    // --- item commands
    void MoveItem(int AIndex, int ANewIndex) { fItems->Move(AIndex, ANewIndex); }
    // Deletes the item, or the whole tree's selection when the item is selected.
    void DeleteItem(int AIndex);
    bool CanWrap(int AIndex) const;
    // Moves the item (or this junction's selection when the item is
    // selected) into a new sub-junction at AIndex; returns it.
    TvxJunctionItem *Wrap(int AIndex);

    // --- selection
    void SelectItem(int AIndex, TvxSelectClick AClick);
    void ClearSelectionRecursive();
    void DeleteSelectionRecursive();
    void GetSelectionItemsRecursive(QList<TvxVisualItem *> &AList) const;
    bool HasSelectionRecursive() const;
    // Replaces this junction's selection (no change is reported).
    void SetSelectionItems(const QList<TvxVisualItem *> &AItems) { fSelectionItems = AItems; }
    void SetSelected(TvxVisualItem *AItem, bool ASelected);

private:
    void ItemDeleted(TvxVisualItemsList *, TvxVisualItem *AItem, int);

    std::unique_ptr<TvxVisualItemsList> fItems;
    TvxJunctionItemType fType = jitAll;
    QList<TvxVisualItem *> fSelectionItems;
};

class TvxGeneralConditionItem : public TvxVisualItem
{
    Q_OBJECT

public:
    TvxGeneralConditionItem(TvxCriteriaBuilderCore *ACriteriaBuilder, TvxJunctionItem *AParent);

    TvxValueWrapper *Condition() { return &fCondition; }
    const TvxValueWrapper *Condition() const { return &fCondition; }
    bool IsValid() const override { return !fCondition.Value().isEmpty() && !fCondition.ErrorState(); }
    QString GetShortRepresentation() const override { return fCondition.Value(); }
    // Checks the text again (after the transformer or the options changed).
    void Validate();

private:
    void ConditionUpdated(TvxValueWrapper *);
    TvxValueWrapper fCondition;
};

class TvxConditionItem : public TvxVisualItem
{
    Q_OBJECT

public:
    TvxConditionItem(TvxCriteriaBuilderCore *ACriteriaBuilder, TvxJunctionItem *AParent);

    const QString &ColumnName() const { return fColumnName; }
    void SetColumnName(const QString &AValue);
    vxplatform::TFieldType ColumnType() const { return fColumnType; }
    void SetColumnType(vxplatform::TFieldType AValue);
    TvxKindOfType Kind() const { return GetKind(fColumnType); }
    TvxConditionOperator ConditionOperator() const { return fOperator; }
    void SetConditionOperator(TvxConditionOperator AValue);
    TvxValueWrapper *Value1() { return &fValue1; }
    TvxValueWrapper *Value2() { return &fValue2; }
    const TvxValueWrapper *Value1() const { return &fValue1; }
    const TvxValueWrapper *Value2() const { return &fValue2; }
    void SetColumn(const QString &AColumnName, vxplatform::TFieldType AColumnType);

    bool IsValid() const override;
    QString GetShortRepresentation() const override;
    bool ValidateValue(TvxValueWrapper *AWrapper);
    void ValidateValues();
    // The table and column the output column refers to through a foreign
    // key (names owned by the catalog).
    bool GetTableByForeignKey(const QString &AColumnName, TSQLQualifiedName *&AOutTableName,
                              TSQLQualifiedName *&AOutColumnName) const;

    // --- value rules
    static TvxKindOfType GetKind(vxplatform::TFieldType AColumnType);
    // The SQL literal of one value. Raises EvxQueryBuilderError for a value
    // that is not valid for the kind.
    static QString GetValueSql(TvxKindOfType AKind, const QString &AValue, TvxBaseSQLContext *ASQLContext);
    // The literals of a list value, comma-separated, no brackets.
    static QString GetListOfValuesSql(TvxKindOfType AKind, const QString &AValuesList, TvxBaseSQLContext *ASQLContext);
    static QString ExtractValueFromSql(TSQLExpressionItem *AValueExpression, TvxKindOfType AKind,
                                       TvxBaseSQLContext *ASQLContext);
    // Whether AValue is a valid value text of the kind (empty: not valid,
    // except for kotUnknown, kotString and kotBlob).
    static bool IsValidValue(TvxKindOfType AKind, const QString &AValue);
    static QVariant ConvertValueToVariant(TvxKindOfType AKind, const QString &AValue);
    static QString ConvertVariantToValue(TvxKindOfType AKind, const QVariant &AValue);
    static bool ValidateNumericFrac(const QString &AValue);
    static bool ValidateNumericInt(const QString &AValue);
    static bool ValidateDateTime(const QString &AValue);
    static bool ValidateDate(const QString &AValue);
    static bool ValidateTime(const QString &AValue);
    static bool ValidateBoolean(const QString &AValue);
    static QString GetDateAsValue(const QDate &ADate);
    static QString GetTimeAsValue(const QTime &ATime);
    static QString GetDateTimeAsValue(const QDateTime &ADateTime);
    static QString GetFloatAsValue(double AFloat);
    static QDate GetValueAsDate(const QString &AValue);
    static QTime GetValueAsTime(const QString &AValue);
    static QDateTime GetValueAsDateTime(const QString &AValue);
    static double GetValueAsFloat(const QString &AValue);
    // Strict readers of the SQL literal formats.
    static bool TryParseDate(const QString &AValue, QDate &ADate);
    static bool TryParseTime(const QString &AValue, QTime &ATime);
    static bool TryParseDateTime(const QString &AValue, QDateTime &ADateTime);
    static bool TryParseFloat(const QString &AValue, double &AFloat);

private:
    void ValueUpdated(TvxValueWrapper *AWrapper);
    void FitOperatorToKind();
    bool HasDuplicateValues(const TvxValueWrapper &AWrapper) const;

    QString fColumnName;
    vxplatform::TFieldType fColumnType = vxplatform::ftUnknown;
    TvxConditionOperator fOperator = coIsEqualTo;
    TvxValueWrapper fValue1;
    TvxValueWrapper fValue2;
};

// The criteria builder without its widget: the tree, the options, the edit
// counter and the two-way binding to a transformer.
class TvxCriteriaBuilderCore : public QObject
{
    Q_OBJECT

public:
    explicit TvxCriteriaBuilderCore(QObject *AOwner = nullptr);
    ~TvxCriteriaBuilderCore() override;

    TvxJunctionItem *Root() const { return fRoot.get(); }
    TvxQueryTransformer *QueryTransformer() const { return fQueryTransformer; }
    void SetQueryTransformer(TvxQueryTransformer *AValue);
    TCBAppearance *Appearance() const { return fAppearance.get(); }
    void SetAppearance(TCBAppearance *AValue);
    TCBBehaviour *Behaviour() const { return fBehaviour.get(); }
    void SetBehaviour(TCBBehaviour *AValue);
    bool ReadOnly() const { return fReadOnly; }
    void SetReadOnly(bool AValue) { fReadOnly = AValue; }
    bool DisplayDistinctLookup() const { return fDisplayDistinctLookup; }
    void SetDisplayDistinctLookup(bool AValue) { fDisplayDistinctLookup = AValue; }
    bool DisplayForeignKeyLookup() const { return fDisplayForeignKeyLookup; }
    void SetDisplayForeignKeyLookup(bool AValue) { fDisplayForeignKeyLookup = AValue; }
    // The SQL context of the transformer's query builder, or nil.
    TvxBaseSQLContext *SQLContext() const;

    bool IsEditing() const { return fEditing > 0; }
    bool IsValid() const;
    void BeginEditing();
    void EndEditing();
    // Closes the open editors, taking (Accept) or dropping (Cancel) their
    // text: the widget installs the handlers.
    void AcceptEditing();
    void CancelEditing();
    void ClearSelection();
    void DeleteSelection();
    QList<TvxVisualItem *> GetSelection() const;
    // Whether AItem (with the tree's selection, when it is selected) may be
    // dropped into ATarget: a group never goes into itself or its own members.
    bool CanDrop(TvxVisualItem *AItem, TvxJunctionItem *ATarget) const;
    // Moves AItem (and the rest of the tree's selection when it is selected)
    // into ATarget before the child at AIndex, in one change.
    void DropItem(TvxVisualItem *AItem, TvxJunctionItem *ATarget, int AIndex);
    bool IsQueryTransformerUpdating() const { return fQueryTransformerUpdating > 0; }
    bool IsUpdatingFromTransformer() const { return fIsUpdatingFromTransformer; }

    TModalResult DoCustomEditor(TvxVisualItem *AItem, QString &AValue);
    void DoValidateColumnType(const QString &AColumnName, vxplatform::TFieldType &AColumnType);
    bool DoShowCustomEditButton(TvxVisualItem *AItem);
    // The transformer condition of a condition item, or nil (no column,
    // unknown column, invalid values).
    TvxFilterColumnCondition *CreateCondition(TvxConditionItem *AItem);
    QString GetValueSql(vxplatform::TFieldType AFieldType, const QString &AValue);
    QString GetListValuesSql(vxplatform::TFieldType AFieldType, const QString &AValues);
    QString ExtractValue(TSQLExpressionItem *AValueExpression, vxplatform::TFieldType AFieldType);
    // The display text of a stored value.
    QString FormatValueForUi(TvxKindOfType AKind, const QString &AValue, bool AForList) const;
    // AValue as shown with the appearance's decimal separator.
    QString FloatToUiText(double AValue) const;
    QChar UiDecimalSeparator() const;
    // The collapsed caption of the tree.
    QString CollapsedText() const;

    // Reloads the tree from the transformer's filters (the handler of its
    // SQL-updated notification).
    void QueryTransformerSQLUpdated(QObject *ASender = nullptr);
    // Writes the tree into the transformer (the root's update handler).
    void SaveToQueryTransformer(QObject *ASender = nullptr);

    // --- events
    std::function<void(QObject *ASender)> OnEditStateChanged;
    std::function<void(const QString &AColumnName, vxplatform::TFieldType &AColumnType)> OnValidateColumnType;
    std::function<void(QObject *ASender, TvxVisualItem *AItem, QString &AValue, TModalResult &AResult)> OnCustomEditor;
    std::function<void(QObject *ASender, TvxVisualItem *AItem, bool &AShowButton)> OnShowCustomEditButton;
    // Installed by the widget.
    std::function<void()> OnAcceptEditing;
    std::function<void()> OnCancelEditing;
    // After the tree was reloaded or written (the widget redraws).
    TvxNotificationEvent *OnTreeChangedEvent() { return &fOnTreeChanged; }

private:
    void LoadJunction(TvxJunctionItem *AItem, TvxFilterConditionJunction *AJunction);
    bool LoadConditionItem(TvxConditionItem *AItem, TvxFilterColumnCondition *ACondition);
    void SaveJunction(TvxJunctionItem *AItem, TvxFilterConditionJunction *AJunction);
    void RootUpdated(QObject *ASender);
    void OptionsUpdated(QObject *ASender);

    QPointer<TvxQueryTransformer> fQueryTransformer;
    std::unique_ptr<TCBAppearance> fAppearance;
    std::unique_ptr<TCBBehaviour> fBehaviour;
    std::unique_ptr<TvxJunctionItem> fRoot;
    int fQueryTransformerUpdating = 0;
    bool fIsUpdatingFromTransformer = false;
    int fEditing = 0;
    bool fReadOnly = false;
    bool fDisplayDistinctLookup = true;
    bool fDisplayForeignKeyLookup = true;
    TvxNotificationEvent fOnTreeChanged;
};
