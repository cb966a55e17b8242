/*
 * Describes the query builder's settings as objects whose changed values lead to a notification
 * and, for some of them, to a refreshed view. The select-list, tree and add-object options report
 * to a TvxQueryBuilderCore, which may be null, while the fields-list, link, view, design-pane and
 * data-source options report to an IvxBatchUpdatable parent. Column options form a further level
 * below the fields-list options, which own them and keep them sorted for drawing. Defaults come
 * partly from the member initialisers here and partly from the constructors, which override some
 * of them. The last types are separate from this scheme and carry a message number with its text.
 */
#pragma once
// The option objects of the query builder: the columns grid and select list,
// the fields lists of the boxes and their columns, links, the view, the design
// pane, the data-source boxes, both side trees and the add-object dialog.
//
// Every class is an updatable persistent: a setter stores a changed value and
// notifies (an unchanged value does nothing), Assign copies another object of
// the same class inside one BeginUpdate/EndUpdate, so one notification
// follows. Their published properties are Q_PROPERTYs: the properties XML,
// the property editors and cloning read them by name.
//
// Colours are TColor values and fonts TFont descriptions; images are held as
// QVariant values (a null one means the built-in image) and image lists as
// references to objects of the widgets library. Nothing here paints.

#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

#include "core/vxUpdatable.h"
#include "model/vxQBOptionEnums.h"
#include "platform/Graphics.h"

// A forward declaration is enough, because this header only stores and returns pointers to the
// builder. Code that calls it needs the full header.
class TvxQueryBuilderCore;

// ---------------------------------------------------------------------------
// Screen resolution

// The pixels per inch sizes given at 96 dots per inch are scaled to. 96 until
// the widgets library sets the screen's value.
int vxScreenPixelsPerInch();
// Values of 0 or less select 96 again. Call it before creating TvxSelectListOptions, whose default
// widths are scaled once in the constructor.
void vxSetScreenPixelsPerInch(int AValue);
// AValue * pixels per inch / 96, rounded.
int ScaleByDPI(int AValue);

// ---------------------------------------------------------------------------
// Columns grid and select list

class TvxSelectListOptions : public TvxUpdatablePersistent
{
    Q_OBJECT
    // Older stored settings: each writes the property without "Def".
    Q_PROPERTY(int DefSelectColumnWidth READ SelectColumnWidth WRITE SetSelectColumnWidth STORED false)
    Q_PROPERTY(int DefExpressionColumnWidth READ ExpressionColumnWidth WRITE SetExpressionColumnWidth STORED false)
    Q_PROPERTY(int DefAggregateColumnWidth READ AggregateColumnWidth WRITE SetAggregateColumnWidth STORED false)
    Q_PROPERTY(int DefAliasColumnWidth READ AliasColumnWidth WRITE SetAliasColumnWidth STORED false)
    Q_PROPERTY(int DefSortTypeColumnWidth READ SortTypeColumnWidth WRITE SetSortTypeColumnWidth STORED false)
    Q_PROPERTY(int DefSortOrderColumnWidth READ SortOrderColumnWidth WRITE SetSortOrderColumnWidth STORED false)
    Q_PROPERTY(int DefGroupingColumnWidth READ GroupingColumnWidth WRITE SetGroupingColumnWidth STORED false)
    Q_PROPERTY(
        int DefGroupingTypeColumnWidth READ GroupingTypeColumnWidth WRITE SetGroupingTypeColumnWidth STORED false)
    Q_PROPERTY(int DefConditionsTypeColumnWidth READ ConditionsTypeColumnWidth WRITE SetConditionsTypeColumnWidth
                   STORED false)
    Q_PROPERTY(int DefConditionColumnWidth READ ConditionsColumnWidth WRITE SetConditionsColumnWidth STORED false)
    Q_PROPERTY(bool UseMSStyleGrouping READ UseMSStyleGrouping WRITE SetUseMSStyleGrouping)
    Q_PROPERTY(bool AcceptTabs READ AcceptTabs WRITE SetAcceptTabs)
    Q_PROPERTY(bool ShowToolbarColumn READ ShowToolbarColumn WRITE SetShowToolbarColumn)
    Q_PROPERTY(bool ToolbarDeleteAlwaysVisible READ ToolbarDeleteAlwaysVisible WRITE SetToolbarDeleteAlwaysVisible)
    Q_PROPERTY(int SelectColumnWidth READ SelectColumnWidth WRITE SetSelectColumnWidth)
    Q_PROPERTY(int ExpressionColumnWidth READ ExpressionColumnWidth WRITE SetExpressionColumnWidth)
    Q_PROPERTY(int AggregateColumnWidth READ AggregateColumnWidth WRITE SetAggregateColumnWidth)
    Q_PROPERTY(int AliasColumnWidth READ AliasColumnWidth WRITE SetAliasColumnWidth)
    Q_PROPERTY(int SortTypeColumnWidth READ SortTypeColumnWidth WRITE SetSortTypeColumnWidth)
    Q_PROPERTY(int SortOrderColumnWidth READ SortOrderColumnWidth WRITE SetSortOrderColumnWidth)
    Q_PROPERTY(int GroupingColumnWidth READ GroupingColumnWidth WRITE SetGroupingColumnWidth)
    Q_PROPERTY(int GroupingTypeColumnWidth READ GroupingTypeColumnWidth WRITE SetGroupingTypeColumnWidth)
    Q_PROPERTY(int ConditionsTypeColumnWidth READ ConditionsTypeColumnWidth WRITE SetConditionsTypeColumnWidth)
    Q_PROPERTY(int ConditionsColumnWidth READ ConditionsColumnWidth WRITE SetConditionsColumnWidth)
    Q_PROPERTY(bool ShowNullOrderingInSortTypeColumn READ ShowNullOrderingInSortTypeColumn WRITE
                   SetShowNullOrderingInSortTypeColumn)
    Q_PROPERTY(bool CreateColumnAliasesFromAltNames READ CreateColumnAliasesFromAltNames WRITE
                   SetCreateColumnAliasesFromAltNames)
    Q_PROPERTY(bool CreateColumnAliasesForUnnamedColumns READ CreateColumnAliasesForUnnamedColumns WRITE
                   SetCreateColumnAliasesForUnnamedColumns)
    Q_PROPERTY(bool AlwaysQuoteColumnAliases READ AlwaysQuoteColumnAliases WRITE SetAlwaysQuoteColumnAliases)
    Q_PROPERTY(bool ResolveColumnNamingConflictsAutomatically READ ResolveColumnNamingConflictsAutomatically WRITE
                   SetResolveColumnNamingConflictsAutomatically)
    Q_PROPERTY(QVariant ToolbarImageUp READ ToolbarImageUp WRITE SetToolbarImageUp)
    Q_PROPERTY(QVariant ToolbarImageDown READ ToolbarImageDown WRITE SetToolbarImageDown)
    Q_PROPERTY(QVariant ToolbarImageInsert READ ToolbarImageInsert WRITE SetToolbarImageInsert)
    Q_PROPERTY(QVariant ToolbarImageDelete READ ToolbarImageDelete WRITE SetToolbarImageDelete)
    Q_PROPERTY(QVariant ToolbarImageCollapse READ ToolbarImageCollapse WRITE SetToolbarImageCollapse)
    Q_PROPERTY(QVariant ToolbarImageExpand READ ToolbarImageExpand WRITE SetToolbarImageExpand)
    Q_PROPERTY(bool OLEDragAndDrop READ OLEDragAndDrop WRITE SetOLEDragAndDrop)
    Q_PROPERTY(QBOptionEnums::TvxAffectedColumns DisableDirectEditingIn READ DisableDirectEditingIn WRITE
                   SetDisableDirectEditingIn)
    Q_PROPERTY(QBOptionEnums::TvxAffectedColumns UseCustomExpressionBuilder READ UseCustomExpressionBuilder WRITE
                   SetUseCustomExpressionBuilder)
    Q_PROPERTY(bool DropdownInExpressionColumn READ DropdownInExpressionColumn WRITE SetDropdownInExpressionColumn)
    Q_PROPERTY(vxplatform::TColor GridLinesColor READ GridLinesColor WRITE SetGridLinesColor)

public:
    // The column widths start at ScaleByDPI of their listed defaults.
    explicit TvxSelectListOptions(TvxQueryBuilderCore *AQueryBuilder = nullptr);
    // Does not touch the builder, which is only referred to.
    ~TvxSelectListOptions() override;

    // Null for free-standing options, so callers have to test it.
    TvxQueryBuilderCore *QueryBuilder() const { return fQueryBuilder; }
    // Accepts TvxSelectListOptions and its descendants; null or any other object is passed to the
    // inherited Assign. The builder of the target stays the same.
    void Assign(QObject *ASource) override;

    bool UseMSStyleGrouping() const { return fUseMSStyleGrouping; }
    // A changed value leads through the notification to DoUpdated, which asks the builder to
    // re-apply its view. The other setters here that use SetOption take the same way.
    void SetUseMSStyleGrouping(bool AValue) { SetOption(fUseMSStyleGrouping, AValue); }
    bool AcceptTabs() const { return fAcceptTabs; }
    void SetAcceptTabs(bool AValue) { SetOption(fAcceptTabs, AValue); }
    bool ShowToolbarColumn() const { return fShowToolbarColumn; }
    void SetShowToolbarColumn(bool AValue) { SetOption(fShowToolbarColumn, AValue); }
    bool ToolbarDeleteAlwaysVisible() const { return fToolbarDeleteAlwaysVisible; }
    // Independent of ShowToolbarColumn: either can be set without changing the other.
    void SetToolbarDeleteAlwaysVisible(bool AValue) { SetOption(fToolbarDeleteAlwaysVisible, AValue); }
    int SelectColumnWidth() const { return fSelectColumnWidth; }
    // Stores screen pixels as given. Only the default is scaled: at 144 pixels per inch it starts
    // at 60, but writing 40 here gives 40. No limit is applied, so a range check is up to the
    // caller.
    void SetSelectColumnWidth(int AValue) { SetOption(fSelectColumnWidth, AValue); }
    int ExpressionColumnWidth() const { return fExpressionColumnWidth; }
    void SetExpressionColumnWidth(int AValue) { SetOption(fExpressionColumnWidth, AValue); }
    int AggregateColumnWidth() const { return fAggregateColumnWidth; }
    void SetAggregateColumnWidth(int AValue) { SetOption(fAggregateColumnWidth, AValue); }
    int AliasColumnWidth() const { return fAliasColumnWidth; }
    void SetAliasColumnWidth(int AValue) { SetOption(fAliasColumnWidth, AValue); }
    int SortTypeColumnWidth() const { return fSortTypeColumnWidth; }
    void SetSortTypeColumnWidth(int AValue) { SetOption(fSortTypeColumnWidth, AValue); }
    int SortOrderColumnWidth() const { return fSortOrderColumnWidth; }
    void SetSortOrderColumnWidth(int AValue) { SetOption(fSortOrderColumnWidth, AValue); }
    int GroupingColumnWidth() const { return fGroupingColumnWidth; }
    void SetGroupingColumnWidth(int AValue) { SetOption(fGroupingColumnWidth, AValue); }
    int GroupingTypeColumnWidth() const { return fGroupingTypeColumnWidth; }
    void SetGroupingTypeColumnWidth(int AValue) { SetOption(fGroupingTypeColumnWidth, AValue); }
    int ConditionsTypeColumnWidth() const { return fConditionsTypeColumnWidth; }
    void SetConditionsTypeColumnWidth(int AValue) { SetOption(fConditionsTypeColumnWidth, AValue); }
    int ConditionsColumnWidth() const { return fConditionsColumnWidth; }
    // Also serves the older property name, which is spelled DefConditionColumnWidth, without the
    // "s" in the middle. Stored settings depend on that spelling.
    void SetConditionsColumnWidth(int AValue) { SetOption(fConditionsColumnWidth, AValue); }
    bool ShowNullOrderingInSortTypeColumn() const { return fShowNullOrderingInSortTypeColumn; }
    void SetShowNullOrderingInSortTypeColumn(bool AValue) { SetOption(fShowNullOrderingInSortTypeColumn, AValue); }
    bool CreateColumnAliasesFromAltNames() const { return fCreateColumnAliasesFromAltNames; }
    // Separate from the setting for unnamed columns: this one starts off, that one starts on.
    void SetCreateColumnAliasesFromAltNames(bool AValue) { SetOption(fCreateColumnAliasesFromAltNames, AValue); }
    bool CreateColumnAliasesForUnnamedColumns() const { return fCreateColumnAliasesForUnnamedColumns; }
    void SetCreateColumnAliasesForUnnamedColumns(bool AValue)
    {
        SetOption(fCreateColumnAliasesForUnnamedColumns, AValue);
    }
    bool AlwaysQuoteColumnAliases() const { return fAlwaysQuoteColumnAliases; }
    // Only records the wish and notifies; no alias is rewritten here.
    void SetAlwaysQuoteColumnAliases(bool AValue) { SetOption(fAlwaysQuoteColumnAliases, AValue); }
    bool ResolveColumnNamingConflictsAutomatically() const { return fResolveColumnNamingConflictsAutomatically; }
    void SetResolveColumnNamingConflictsAutomatically(bool AValue)
    {
        SetOption(fResolveColumnNamingConflictsAutomatically, AValue);
    }
    // The row toolbar's images (a null value: the built-in image of the
    // resource named in ToolbarImageResource).
    QVariant ToolbarImageUp() const { return fToolbarImageUp; }
    // Goes through SetImage and not SetOption, so each write notifies, even of an unchanged image.
    // The same holds for the five image setters that follow.
    void SetToolbarImageUp(const QVariant &AValue) { SetImage(fToolbarImageUp, AValue); }
    QVariant ToolbarImageDown() const { return fToolbarImageDown; }
    void SetToolbarImageDown(const QVariant &AValue) { SetImage(fToolbarImageDown, AValue); }
    QVariant ToolbarImageInsert() const { return fToolbarImageInsert; }
    void SetToolbarImageInsert(const QVariant &AValue) { SetImage(fToolbarImageInsert, AValue); }
    QVariant ToolbarImageDelete() const { return fToolbarImageDelete; }
    void SetToolbarImageDelete(const QVariant &AValue) { SetImage(fToolbarImageDelete, AValue); }
    QVariant ToolbarImageCollapse() const { return fToolbarImageCollapse; }
    void SetToolbarImageCollapse(const QVariant &AValue) { SetImage(fToolbarImageCollapse, AValue); }
    QVariant ToolbarImageExpand() const { return fToolbarImageExpand; }
    void SetToolbarImageExpand(const QVariant &AValue) { SetImage(fToolbarImageExpand, AValue); }
    // "VXQBGRIDTOOLBAR_UP" for "Up", and so on (Up, Down, Insert, Delete,
    // Collapse, Expand).
    static QString ToolbarImageResource(const QString &AButton);
    bool OLEDragAndDrop() const { return fOLEDragAndDrop; }
    void SetOLEDragAndDrop(bool AValue) { SetOption(fOLEDragAndDrop, AValue); }
    // Plain fields: no notification.
    TvxAffectedColumns DisableDirectEditingIn() const { return fDisableDirectEditingIn; }
    // Replaces the whole set of columns. To add one, read the present set, combine it with the new
    // flag and write the result back.
    void SetDisableDirectEditingIn(TvxAffectedColumns AValue) { fDisableDirectEditingIn = AValue; }
    TvxAffectedColumns UseCustomExpressionBuilder() const { return fUseCustomExpressionBuilder; }
    // As the view is not asked to re-apply, a caller that needs a visible effect at once has to
    // trigger it in another way.
    void SetUseCustomExpressionBuilder(TvxAffectedColumns AValue) { fUseCustomExpressionBuilder = AValue; }
    bool DropdownInExpressionColumn() const { return fDropdownInExpressionColumn; }
    void SetDropdownInExpressionColumn(bool AValue) { fDropdownInExpressionColumn = AValue; }
    vxplatform::TColor GridLinesColor() const { return fGridLinesColor; }
    // Notifies again, unlike the three setters just above.
    void SetGridLinesColor(vxplatform::TColor AValue) { SetOption(fGridLinesColor, AValue); }

protected:
    // Asks the builder to re-apply its view when its controls exist.
    void DoUpdated() override;

private:
    // Takes the field by reference, so that one method serves all six images and the notification
    // stays in one place.
    void SetImage(QVariant &AField, const QVariant &AValue);

    bool fUseMSStyleGrouping = false;
    bool fAcceptTabs = true;
    bool fShowToolbarColumn = false;
    bool fToolbarDeleteAlwaysVisible = true;
    // The ten widths have no initialiser here. The constructor sets each of them through
    // ScaleByDPI, and an added constructor must do so too, or they hold undefined values.
    int fSelectColumnWidth;
    int fExpressionColumnWidth;
    int fAggregateColumnWidth;
    int fAliasColumnWidth;
    int fSortTypeColumnWidth;
    int fSortOrderColumnWidth;
    int fGroupingColumnWidth;
    int fGroupingTypeColumnWidth;
    int fConditionsTypeColumnWidth;
    int fConditionsColumnWidth;
    bool fShowNullOrderingInSortTypeColumn = false;
    bool fCreateColumnAliasesFromAltNames = false;
    // The only one of the alias options that starts switched on.
    bool fCreateColumnAliasesForUnnamedColumns = true;
    bool fAlwaysQuoteColumnAliases = false;
    bool fResolveColumnNamingConflictsAutomatically = false;
    // A default-constructed QVariant is null, so the six images start as the built-in ones.
    QVariant fToolbarImageUp;
    QVariant fToolbarImageDown;
    QVariant fToolbarImageInsert;
    QVariant fToolbarImageDelete;
    QVariant fToolbarImageCollapse;
    QVariant fToolbarImageExpand;
    bool fOLEDragAndDrop = false;
    TvxAffectedColumns fDisableDirectEditingIn;
    // Two flags joined into one set, so both the expression and the condition columns start with
    // the custom builder enabled.
    TvxAffectedColumns fUseCustomExpressionBuilder = vxColumnExpressions | vxColumnConditions;
    bool fDropdownInExpressionColumn = true;
    vxplatform::TColor fGridLinesColor = vxplatform::clNone;
    // Borrowed, never deleted here. DoUpdated tests it for null before use.
    TvxQueryBuilderCore *fQueryBuilder = nullptr;
};

// ---------------------------------------------------------------------------
// Fields lists of the boxes

// One column of a box's field list. A change is reported through the update
// parent (the fields-list options).
class TvxFieldsListBaseColumnOptions : public TvxUpdatablePersistent
{
    Q_OBJECT
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(int DrawOrder READ DrawOrder WRITE SetDrawOrder)
    Q_PROPERTY(int Margin READ Margin WRITE SetMargin)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(QString Prefix READ Prefix WRITE SetPrefix)
    Q_PROPERTY(QString Suffix READ Suffix WRITE SetSuffix)

public:
    // Only the update parent is passed here. TvxFieldsListOptions makes itself the QObject parent
    // in a separate step.
    explicit TvxFieldsListBaseColumnOptions(IvxBatchUpdatable *AParent = nullptr);

    // Copies Visible, DrawOrder, Width, Margin, Prefix and Suffix from any
    // column options; descendants add their own from their own class.
    void Assign(QObject *ASource) override;

    bool Visible() const { return fVisible; }
    // A hidden column stays in TvxFieldsListOptions::OrderColumnsList, because the sort does not
    // look at this flag. Code that walks the list has to test it.
    void SetVisible(bool AValue) { SetOption(fVisible, AValue); }
    int DrawOrder() const { return fDrawOrder; }
    // Only the relation between the columns counts, so gaps, negative numbers and repeats are
    // allowed: 10, 20, 30 sorts like 1, 2, 3. The owner's list follows when its DoUpdated runs.
    void SetDrawOrder(int AValue) { SetOption(fDrawOrder, AValue); }
    // Space before the text, in pixels.
    int Margin() const { return fMargin; }
    // Kept as given, with no scaling to the screen in this class.
    void SetMargin(int AValue) { SetOption(fMargin, AValue); }
    // Fixed width; 0 fits the content.
    int Width() const { return fWidth; }
    // The value 0 has a meaning of its own, so it cannot be used to hide a column; use SetVisible
    // for that.
    void SetWidth(int AValue) { SetOption(fWidth, AValue); }
    // Frame a non-empty text.
    QString Prefix() const { return fPrefix; }
    // Stored exactly as given, including spaces at either end.
    void SetPrefix(const QString &AValue) { SetOption(fPrefix, AValue); }
    QString Suffix() const { return fSuffix; }
    void SetSuffix(const QString &AValue) { SetOption(fSuffix, AValue); }

protected:
    // Copies the base values; raises for a source that is not column options.
    void AssignBase(QObject *ASource);

    // Protected, so that the constructors of descendants can change the defaults without a setter
    // and thus without a notification.
    bool fVisible = true;
    // Each kind sets its own start value: mark 0, name 1, type 2 and description 3.
    int fDrawOrder = 0;
    // Kept by the name column; the mark column changes it to 0, the type and description columns
    // to 3.
    int fMargin = 2;
    // Content width by default. The mark column is the exception with a fixed 10.
    int fWidth = 0;
    QString fPrefix;
    QString fSuffix;
};

// Column for the key glyph. It has no text settings, and its constructor puts it first with a
// fixed width and no margin.
class TvxFieldsListMarkColumnOptions : public TvxFieldsListBaseColumnOptions
{
    Q_OBJECT
    Q_PROPERTY(QVariant PKIcon READ PKIcon WRITE SetPKIcon)

public:
    explicit TvxFieldsListMarkColumnOptions(IvxBatchUpdatable *AParent = nullptr);
    // Takes the base values from any column options, but the icon only from another mark column.
    void Assign(QObject *ASource) override;

    // Replaces the built-in key glyph (null: the built-in one).
    QVariant PKIcon() const { return fPKIcon; }
    // Does not compare with the stored icon, so it notifies on each call.
    void SetPKIcon(const QVariant &AValue);

private:
    // Null at first, which selects the built-in glyph.
    QVariant fPKIcon;
};

// Common part of the columns that draw text: name, type and description derive from it, the mark
// column does not. Assign therefore works between those three kinds, with each adding its own
// values only from its own kind.
class TvxFieldsListBaseTextColumnOptions : public TvxFieldsListBaseColumnOptions
{
    Q_OBJECT
    // A set of vxplatform::TFontStyle bits.
    Q_PROPERTY(int FontStyle READ FontStyle WRITE SetFontStyle)
    Q_PROPERTY(vxplatform::TColor FontColor READ FontColor WRITE SetFontColor)

public:
    explicit TvxFieldsListBaseTextColumnOptions(IvxBatchUpdatable *AParent = nullptr);
    // A mark column as the source changes the base values and leaves style and colour as they
    // were.
    void Assign(QObject *ASource) override;

    int FontStyle() const { return fFontStyle; }
    // Replaces all bits at once. To add bold to an italic text, combine the present FontStyle with
    // fsBold and write the sum of both.
    void SetFontStyle(int AValue) { SetOption(fFontStyle, AValue); }
    // clNone: the list's own colour.
    vxplatform::TColor FontColor() const { return fFontColor; }
    // Writing clNone goes back to the colour of the list.
    void SetFontColor(vxplatform::TColor AValue) { SetOption(fFontColor, AValue); }

protected:
    // No bit is set, which means regular text.
    int fFontStyle = 0;
    // The type and description columns override this with clGrayText in their constructors.
    vxplatform::TColor fFontColor = vxplatform::clNone;
};

// Column of the field names, with a second style and colour for primary-key fields. Both pairs are
// stored side by side, and changing one does not alter the other.
class TvxFieldsListNameColumnOptions : public TvxFieldsListBaseTextColumnOptions
{
    Q_OBJECT
    Q_PROPERTY(int PKFontStyle READ PKFontStyle WRITE SetPKFontStyle)
    Q_PROPERTY(vxplatform::TColor PKFontColor READ PKFontColor WRITE SetPKFontColor)

public:
    explicit TvxFieldsListNameColumnOptions(IvxBatchUpdatable *AParent = nullptr);
    // Copies the primary-key pair only from another name column; other text columns supply just
    // the ordinary font settings.
    void Assign(QObject *ASource) override;

    // Style and colour of primary-key names.
    int PKFontStyle() const { return fPKFontStyle; }
    // Applies to key names in place of FontStyle as a separate set of bits, so bold set there is
    // not carried over to here.
    void SetPKFontStyle(int AValue) { SetOption(fPKFontStyle, AValue); }
    vxplatform::TColor PKFontColor() const { return fPKFontColor; }
    // Independent of FontColor: changing that one leaves this value alone.
    void SetPKFontColor(vxplatform::TColor AValue) { SetOption(fPKFontColor, AValue); }

private:
    // Bold, while the ordinary style has no bits set, so key fields can be told apart before any
    // option is changed.
    int fPKFontStyle = vxplatform::fsBold;
    vxplatform::TColor fPKFontColor = vxplatform::clNone;
};

// Column of the field types. The constructor places it third, with a margin of 3 and grey text.
class TvxFieldsListTypeColumnOptions : public TvxFieldsListBaseTextColumnOptions
{
    Q_OBJECT
    Q_PROPERTY(QBOptionEnums::TvxFieldTypeCase FieldTypeCase READ FieldTypeCase WRITE SetFieldTypeCase)

public:
    explicit TvxFieldsListTypeColumnOptions(IvxBatchUpdatable *AParent = nullptr);
    // The letter case is taken only from another type column.
    void Assign(QObject *ASource) override;

    TvxFieldTypeCase FieldTypeCase() const { return fFieldTypeCase; }
    // Changes how type names are to be shown; the names themselves are not held here.
    void SetFieldTypeCase(TvxFieldTypeCase AValue) { SetOption(fFieldTypeCase, AValue); }

private:
    TvxFieldTypeCase fFieldTypeCase = ftcCapitalize;
};

// Assign is the text column's: ShowLongDescription is not copied.
class TvxFieldsListDescriptionColumnOptions : public TvxFieldsListBaseTextColumnOptions
{
    Q_OBJECT
    Q_PROPERTY(bool ShowLongDescription READ ShowLongDescription WRITE SetShowLongDescription)

public:
    // Starts hidden, so a caller that wants descriptions has to call SetVisible(true). Its draw
    // order of 3 then places it after the other columns.
    explicit TvxFieldsListDescriptionColumnOptions(IvxBatchUpdatable *AParent = nullptr);

    bool ShowLongDescription() const { return fShowLongDescription; }
    // Notifies like the other setters. A caller that copies options with Assign and wants this
    // value too has to pass it on itself.
    void SetShowLongDescription(bool AValue) { SetOption(fShowLongDescription, AValue); }

private:
    bool fShowLongDescription = true;
};

// Settings of a box's fields list and owner of its four column objects. They are created in the
// constructor, never exchanged, and deleted in the destructor, so pointers from the getters stay
// valid as long as this object lives. A change in any column is reported as a change of this
// object.
class TvxFieldsListOptions : public TvxUpdatablePersistent
{
    Q_OBJECT
    Q_PROPERTY(TvxFieldsListMarkColumnOptions *MarkColumnOptions READ MarkColumnOptions WRITE SetMarkColumnOptions)
    Q_PROPERTY(TvxFieldsListNameColumnOptions *NameColumnOptions READ NameColumnOptions WRITE SetNameColumnOptions)
    Q_PROPERTY(TvxFieldsListTypeColumnOptions *TypeColumnOptions READ TypeColumnOptions WRITE SetTypeColumnOptions)
    Q_PROPERTY(TvxFieldsListDescriptionColumnOptions *DescriptionColumnOptions READ DescriptionColumnOptions WRITE
                   SetDescriptionColumnOptions)
    Q_PROPERTY(QBOptionEnums::TvxFieldsListSortType SortType READ SortType WRITE SetSortType)
    Q_PROPERTY(bool KeyFieldsFirst READ KeyFieldsFirst WRITE SetKeyFieldsFirst)
    Q_PROPERTY(bool HideAsteriskItem READ HideAsteriskItem WRITE SetHideAsteriskItem)
    Q_PROPERTY(bool SelectAllFieldsByDefault READ SelectAllFieldsByDefault WRITE SetSelectAllFieldsByDefault)
    Q_PROPERTY(bool ShowCollapseExpandButton READ ShowCollapseExpandButton WRITE SetShowCollapseExpandButton)
    Q_PROPERTY(QBOptionEnums::TvxAlign CollapseExpandButtonLocation READ CollapseExpandButtonLocation WRITE
                   SetCollapseExpandButtonLocation)

public:
    // Creates the columns with this object as their update parent and sorts them once, so the list
    // can be used straight away.
    explicit TvxFieldsListOptions(IvxBatchUpdatable *AParent = nullptr);
    // Announces the end before it deletes the columns. Pointers taken from OrderColumnsList are
    // invalid afterwards.
    ~TvxFieldsListOptions() override;

    // Copies the four column options, SortType, HideAsteriskItem,
    // SelectAllFieldsByDefault and the collapse button's settings (not
    // KeyFieldsFirst).
    void Assign(QObject *ASource) override;

    // The setters copy into the owned objects.
    TvxFieldsListMarkColumnOptions *MarkColumnOptions() const { return fMarkColumnOptions; }
    // The argument is only read, and the caller keeps it. Null is not filtered out here but handed
    // on to the column's Assign.
    void SetMarkColumnOptions(TvxFieldsListMarkColumnOptions *AValue);
    TvxFieldsListNameColumnOptions *NameColumnOptions() const { return fNameColumnOptions; }
    // Fills the existing object, so a pointer obtained earlier from NameColumnOptions shows the
    // new values.
    void SetNameColumnOptions(TvxFieldsListNameColumnOptions *AValue);
    TvxFieldsListTypeColumnOptions *TypeColumnOptions() const { return fTypeColumnOptions; }
    // The static type admits type columns only, so the letter case is copied along with the font
    // settings.
    void SetTypeColumnOptions(TvxFieldsListTypeColumnOptions *AValue);
    TvxFieldsListDescriptionColumnOptions *DescriptionColumnOptions() const { return fDescriptionColumnOptions; }
    // ShowLongDescription keeps its value, because the description column has no Assign of its
    // own.
    void SetDescriptionColumnOptions(TvxFieldsListDescriptionColumnOptions *AValue);
    // The four column options by DrawOrder ascending (equal orders keep the
    // order mark, name, type, description).
    const QList<TvxFieldsListBaseColumnOptions *> &OrderColumnsList() const { return fOrderedColumnsList; }

    TvxFieldsListSortType SortType() const { return fSortType; }
    // Works together with KeyFieldsFirst, which is applied after the sort. Neither setting touches
    // the order of the columns, which depends on DrawOrder.
    void SetSortType(TvxFieldsListSortType AValue) { SetOption(fSortType, AValue); }
    // After sorting, the primary-key fields move to the front.
    bool KeyFieldsFirst() const { return fKeyFieldsFirst; }
    // Starts on, and Assign leaves it out: the target keeps its own value.
    void SetKeyFieldsFirst(bool AValue) { SetOption(fKeyFieldsFirst, AValue); }
    bool HideAsteriskItem() const { return fHideAsteriskItem; }
    void SetHideAsteriskItem(bool AValue) { SetOption(fHideAsteriskItem, AValue); }
    bool SelectAllFieldsByDefault() const { return fSelectAllFieldsByDefault; }
    // Stored and reported only; no field is selected by this call.
    void SetSelectAllFieldsByDefault(bool AValue) { SetOption(fSelectAllFieldsByDefault, AValue); }
    bool ShowCollapseExpandButton() const { return fShowCollapseExpandButton; }
    // Hiding the button keeps its location, so showing it again restores the same place.
    void SetShowCollapseExpandButton(bool AValue) { SetOption(fShowCollapseExpandButton, AValue); }
    // Only alTop and alBottom; any other value raises EvxQueryBuilderError
    // and leaves the value as it was.
    TvxAlign CollapseExpandButtonLocation() const { return fCollapseExpandButtonLocation; }
    // An unchanged value returns before the check and without a notification. Since the field
    // starts at alBottom, it holds one of the two valid values at all times.
    void SetCollapseExpandButtonLocation(TvxAlign AValue);

protected:
    // Rebuilds OrderColumnsList, then notifies.
    void DoUpdated() override;

private:
    // Called from the constructor and from DoUpdated only. Between a change of DrawOrder and the
    // notification that follows, the list still has the old order.
    void BuildOrderedColumnsList();

    // Null only until the constructor body has run; methods use the four pointers without a test.
    TvxFieldsListMarkColumnOptions *fMarkColumnOptions = nullptr;          // owned
    TvxFieldsListNameColumnOptions *fNameColumnOptions = nullptr;          // owned
    TvxFieldsListTypeColumnOptions *fTypeColumnOptions = nullptr;          // owned
    TvxFieldsListDescriptionColumnOptions *fDescriptionColumnOptions = nullptr; // owned
    TvxFieldsListSortType fSortType = flsNone;
    bool fKeyFieldsFirst = true;
    bool fHideAsteriskItem = false;
    bool fSelectAllFieldsByDefault = false;
    // Refers to the four objects above without owning them. It is replaced as a whole at each
    // rebuild, so do not keep iterators across a change of options.
    QList<TvxFieldsListBaseColumnOptions *> fOrderedColumnsList;
    bool fShowCollapseExpandButton = true;
    // One of the two allowed values. Another default would bypass the check, which only the setter
    // makes.
    TvxAlign fCollapseExpandButtonLocation = alBottom;
};

// ---------------------------------------------------------------------------
// Links

class TvxLinkOptions : public TvxUpdatablePersistent
{
    Q_OBJECT
    Q_PROPERTY(QBOptionEnums::TvxLinkManipulations LinkManipulations READ LinkManipulations WRITE SetLinkManipulations)
    Q_PROPERTY(bool CreateLinksFromRelations READ CreateLinksFromRelations WRITE SetCreateLinksFromRelations)
    Q_PROPERTY(bool CreateLinksByIdenticalFieldNames READ CreateLinksByIdenticalFieldNames WRITE
                   SetCreateLinksByIdenticalFieldNames)
    Q_PROPERTY(bool LinkCompatibleTypesOnly READ LinkCompatibleTypesOnly WRITE SetLinkCompatibleTypesOnly)
    Q_PROPERTY(bool CreateWhereJoinsByDefault READ CreateWhereJoinsByDefault WRITE SetCreateWhereJoinsByDefault)
    Q_PROPERTY(QBOptionEnums::TvxQueryBuilderDefaultLinkType DefaultLinkType READ DefaultLinkType WRITE
                   SetDefaultLinkType)

public:
    // Without a parent the options work on their own, with no batch above them to report to.
    explicit TvxLinkOptions(IvxBatchUpdatable *AParent = nullptr);
    // Copies all six settings. The two that do not notify are copied as well, but a difference in
    // them alone causes no notification.
    void Assign(QObject *ASource) override;

    TvxLinkManipulations LinkManipulations() const { return fLinkManipulations; }
    // Governs what may be done with links; links that already exist are not touched by this call.
    void SetLinkManipulations(TvxLinkManipulations AValue) { SetOption(fLinkManipulations, AValue); }
    bool CreateLinksFromRelations() const { return fCreateLinksFromRelations; }
    // Independent of the setting for identical field names: both sources of automatic links can be
    // on, or neither.
    void SetCreateLinksFromRelations(bool AValue) { SetOption(fCreateLinksFromRelations, AValue); }
    bool CreateLinksByIdenticalFieldNames() const { return fCreateLinksByIdenticalFieldNames; }
    void SetCreateLinksByIdenticalFieldNames(bool AValue) { SetOption(fCreateLinksByIdenticalFieldNames, AValue); }
    bool LinkCompatibleTypesOnly() const { return fLinkCompatibleTypesOnly; }
    // A filter flag that creates no links by itself. It starts off.
    void SetLinkCompatibleTypesOnly(bool AValue) { SetOption(fLinkCompatibleTypesOnly, AValue); }
    // Plain fields: no notification.
    bool CreateWhereJoinsByDefault() const { return fCreateWhereJoinsByDefault; }
    // The new value has to be read when it is needed, as no listener is told about it.
    void SetCreateWhereJoinsByDefault(bool AValue) { fCreateWhereJoinsByDefault = AValue; }
    TvxQueryBuilderDefaultLinkType DefaultLinkType() const { return fDefaultLinkType; }
    // Like the setter above, it stores silently even when the value differs.
    void SetDefaultLinkType(TvxQueryBuilderDefaultLinkType AValue) { fDefaultLinkType = AValue; }

private:
    TvxLinkManipulations fLinkManipulations = lmAllow;
    // Of the two automatic sources of links, relations start on and identical names start off.
    bool fCreateLinksFromRelations = true;
    bool fCreateLinksByIdenticalFieldNames = false;
    bool fLinkCompatibleTypesOnly = false;
    bool fCreateWhereJoinsByDefault = false;
    TvxQueryBuilderDefaultLinkType fDefaultLinkType = dltInner;
};

// ---------------------------------------------------------------------------
// View, design pane and data-source boxes

class TvxOptionsView : public TvxUpdatablePersistent
{
    Q_OBJECT
    Q_PROPERTY(bool SplitterResizeUpdate READ SplitterResizeUpdate WRITE SetSplitterResizeUpdate)
    Q_PROPERTY(bool TreeMargins READ TreeMargins WRITE SetTreeMargins)

public:
    // No builder pointer is kept here, so the parent is the only way a change gets out.
    explicit TvxOptionsView(IvxBatchUpdatable *AParent = nullptr);
    // Any source other than TvxOptionsView goes to the inherited Assign, and both settings stay
    // untouched by this class.
    void Assign(QObject *ASource) override;

    // True: splitters resize the panels while dragged; False: on release.
    bool SplitterResizeUpdate() const { return fSplitterResizeUpdate; }
    // Selects when panels follow the splitter and does not move a splitter itself.
    void SetSplitterResizeUpdate(bool AValue) { SetOption(fSplitterResizeUpdate, AValue); }
    // True: the side panels' border is 4 pixels plus the builder's
    // BorderWidth; False: BorderWidth alone.
    bool TreeMargins() const { return fTreeMargins; }
    // A changed value is only stored and reported; whoever draws the side panels has to react to
    // the notification.
    void SetTreeMargins(bool AValue) { SetOption(fTreeMargins, AValue); }

private:
    bool fSplitterResizeUpdate = true;
    bool fTreeMargins = true;
};

// Margins and spacing of automatically placed boxes.
class TvxDesignPaneOptions : public TvxUpdatablePersistent
{
    Q_OBJECT
    Q_PROPERTY(int LayoutHorzMargin READ LayoutHorzMargin WRITE SetLayoutHorzMargin)
    Q_PROPERTY(int LayoutVertMargin READ LayoutVertMargin WRITE SetLayoutVertMargin)
    Q_PROPERTY(int LayoutHorzInterval READ LayoutHorzInterval WRITE SetLayoutHorzInterval)
    Q_PROPERTY(int LayoutVertInterval READ LayoutVertInterval WRITE SetLayoutVertInterval)

public:
    // Calls no scaling, so the defaults are the same numbers on every screen.
    explicit TvxDesignPaneOptions(IvxBatchUpdatable *AParent = nullptr);
    // The four numbers are copied inside one scope, so a layout that listens is not run with old
    // margins and new intervals.
    void Assign(QObject *ASource) override;

    int LayoutHorzMargin() const { return fLayoutHorzMargin; }
    // Accepts any number, negative ones included; this class sets no lower limit.
    void SetLayoutHorzMargin(int AValue) { SetOption(fLayoutHorzMargin, AValue); }
    int LayoutVertMargin() const { return fLayoutVertMargin; }
    void SetLayoutVertMargin(int AValue) { SetOption(fLayoutVertMargin, AValue); }
    int LayoutHorzInterval() const { return fLayoutHorzInterval; }
    // Space between neighbouring boxes, as opposed to the margin, which is the space around them.
    void SetLayoutHorzInterval(int AValue) { SetOption(fLayoutHorzInterval, AValue); }
    int LayoutVertInterval() const { return fLayoutVertInterval; }
    void SetLayoutVertInterval(int AValue) { SetOption(fLayoutVertInterval, AValue); }

private:
    // Mind the order of these four: a vertical interval stands between the two margins, unlike the
    // order of the properties.
    int fLayoutHorzMargin = 20;
    int fLayoutVertInterval = 20;
    int fLayoutVertMargin = 10;
    // Three times the vertical interval of 20, so boxes start out further apart sideways than
    // downwards.
    int fLayoutHorzInterval = 60;
};

// Size rules of the data-source boxes. The default width is kept in 96-dpi pixels and scaled at
// each read of ScaledDefaultTableWidth, so it follows a later change of resolution; the
// select-list widths, scaled once, do not.
class TvxDatasourceOptions : public TvxUpdatablePersistent
{
    Q_OBJECT
    Q_PROPERTY(bool ShowLinkedObjectsButton READ ShowLinkedObjectsButton WRITE SetShowLinkedObjectsButton)
    Q_PROPERTY(int DefaultTableWidth READ DefaultTableWidth WRITE SetDefaultTableWidth)
    Q_PROPERTY(QBOptionEnums::TvxTableWidthMode TableWidthMode READ TableWidthMode WRITE SetTableWidthMode)
    Q_PROPERTY(int MaxTableHeight READ MaxTableHeight WRITE SetMaxTableHeight)

public:
    explicit TvxDatasourceOptions(IvxBatchUpdatable *AParent = nullptr);
    // Copies the unscaled width, so source and target agree whatever the screen resolution is.
    void Assign(QObject *ASource) override;

    bool ShowLinkedObjectsButton() const { return fShowLinkedObjectsButton; }
    void SetShowLinkedObjectsButton(bool AValue) { SetOption(fShowLinkedObjectsButton, AValue); }
    // Client width of a box in twmFixed mode, in pixels at 96 dots per inch.
    int DefaultTableWidth() const { return fDefaultTableWidth; }
    // Pass an unscaled number. With 160 stored, ScaledDefaultTableWidth gives 200 at 120 pixels
    // per inch and 240 at 144; passing a scaled number would scale it twice.
    void SetDefaultTableWidth(int AValue) { SetOption(fDefaultTableWidth, AValue); }
    // DefaultTableWidth scaled to the screen.
    int ScaledDefaultTableWidth() const { return ScaleByDPI(fDefaultTableWidth); }
    TvxTableWidthMode TableWidthMode() const { return fTableWidthMode; }
    // DefaultTableWidth keeps its value while another mode is active and applies again on return
    // to twmFixed.
    void SetTableWidthMode(TvxTableWidthMode AValue) { SetOption(fTableWidthMode, AValue); }
    // Above 0 caps a box's height; negative values are stored as 0.
    int MaxTableHeight() const { return fMaxTableHeight; }
    // The value is clamped before it is compared, so writing -5 over a stored 0 counts as
    // unchanged and does not notify.
    void SetMaxTableHeight(int AValue) { SetOption(fMaxTableHeight, AValue < 0 ? 0 : AValue); }

private:
    bool fShowLinkedObjectsButton = true;
    int fDefaultTableWidth = 160;
    TvxTableWidthMode fTableWidthMode = twmFixed;
    // Starts without a cap, since only values above 0 limit the height.
    int fMaxTableHeight = 0;
};

// ---------------------------------------------------------------------------
// Side trees

// An image list of the widgets library held by reference: when it is
// destroyed the reference becomes nil and the owner is notified.
class TvxImageListRef
{
public:
    // Null if no list was set, or if the last one has been destroyed since.
    QObject *Get() const { return fList; }
    // Returns whether it changed.
    bool Set(QObject *AValue, const std::function<void()> &AOnFreed);
    // Breaks the connection, because the handler refers to this object and the list may live
    // longer.
    ~TvxImageListRef();

private:
    // Borrowed. Set changes it, and the handler of the destroyed signal clears it.
    QObject *fList = nullptr;
    // Empty until a list is stored, and an empty connection tests as false. It identifies the one
    // connection to break when the list changes.
    QMetaObject::Connection fConnection;
};

// Options of the query-structure tree.
class TvxTreeOptions : public TvxUpdatablePersistent
{
    Q_OBJECT
    Q_PROPERTY(bool TreeVisible READ TreeVisible WRITE SetTreeVisible)
    Q_PROPERTY(int TreeWidth READ TreeWidth WRITE SetTreeWidth)
    Q_PROPERTY(vxplatform::TColor TreeColor READ TreeColor WRITE SetTreeColor)
    Q_PROPERTY(QString UnionsNodeText READ UnionsNodeText WRITE SetUnionsNodeText)
    Q_PROPERTY(bool ShowFields READ ShowFields WRITE SetShowFields)
    Q_PROPERTY(QString FieldsNodeText READ FieldsNodeText WRITE SetFieldsNodeText)
    Q_PROPERTY(QString CTEsNodeText READ CTEsNodeText WRITE SetCTEsNodeText)
    Q_PROPERTY(QString SubQueriesNodeText READ SubQueriesNodeText WRITE SetSubQueriesNodeText)
    Q_PROPERTY(bool ShowFrom READ ShowFrom WRITE SetShowFrom)
    Q_PROPERTY(QString FromNodeText READ FromNodeText WRITE SetFromNodeText)
    Q_PROPERTY(QObject *ImageList READ ImageList WRITE SetImageList)
    Q_PROPERTY(int QueriesImageIndex READ QueriesImageIndex WRITE SetQueriesImageIndex)
    Q_PROPERTY(int FieldsImageIndex READ FieldsImageIndex WRITE SetFieldsImageIndex)
    Q_PROPERTY(int FieldImageIndex READ FieldImageIndex WRITE SetFieldImageIndex)
    Q_PROPERTY(int FromImageIndex READ FromImageIndex WRITE SetFromImageIndex)
    Q_PROPERTY(int FromObjImageIndex READ FromObjImageIndex WRITE SetFromObjImageIndex)
    Q_PROPERTY(bool ExpandCTENodes READ ExpandCTENodes WRITE SetExpandCTENodes)
    Q_PROPERTY(bool ExpandQueryNodes READ ExpandQueryNodes WRITE SetExpandQueryNodes)
    Q_PROPERTY(bool ExpandUnionsNodes READ ExpandUnionsNodes WRITE SetExpandUnionsNodes)
    Q_PROPERTY(bool ExpandFieldsNodes READ ExpandFieldsNodes WRITE SetExpandFieldsNodes)
    Q_PROPERTY(bool ExpandFromNodes READ ExpandFromNodes WRITE SetExpandFromNodes)

public:
    // The builder serves twice: as update parent and as the object asked to re-apply the tree
    // options. Null is allowed and leaves both out.
    explicit TvxTreeOptions(TvxQueryBuilderCore *AQueryBuilder = nullptr);
    // Copies every published property except TreeWidth.
    void Assign(QObject *ASource) override;
    // The builder given at construction; no setter changes it later.
    TvxQueryBuilderCore *QueryBuilder() const { return fQueryBuilder; }

    bool TreeVisible() const { return fTreeVisible; }
    // Keeps TreeWidth, so a tree that is shown again has its former width.
    void SetTreeVisible(bool AValue) { SetOption(fTreeVisible, AValue); }
    // Negative values are ignored; 0 closes the splitter.
    int TreeWidth() const { return fTreeWidth; }
    void SetTreeWidth(int AValue)
    {
        // A negative width is dropped, not clamped: writing -1 over 150 leaves 150 and notifies
        // nobody. MaxTableHeight differs, as it turns negative values into 0.
        if (AValue >= 0)
            SetOption(fTreeWidth, AValue);
    }
    vxplatform::TColor TreeColor() const { return fTreeColor; }
    void SetTreeColor(vxplatform::TColor AValue) { SetOption(fTreeColor, AValue); }
    QString UnionsNodeText() const { return fUnionsNodeText; }
    // Replaces the caption only; whether the node appears does not depend on it here.
    void SetUnionsNodeText(const QString &AValue) { SetOption(fUnionsNodeText, AValue); }
    bool ShowFields() const { return fShowFields; }
    // FieldsNodeText and the field image indexes keep their values while fields are hidden.
    void SetShowFields(bool AValue) { SetOption(fShowFields, AValue); }
    QString FieldsNodeText() const { return fFieldsNodeText; }
    void SetFieldsNodeText(const QString &AValue) { SetOption(fFieldsNodeText, AValue); }
    QString CTEsNodeText() const { return fCTEsNodeText; }
    void SetCTEsNodeText(const QString &AValue) { SetOption(fCTEsNodeText, AValue); }
    QString SubQueriesNodeText() const { return fSubQueriesNodeText; }
    void SetSubQueriesNodeText(const QString &AValue) { SetOption(fSubQueriesNodeText, AValue); }
    bool ShowFrom() const { return fShowFrom; }
    // Turns the FROM part of the tree on or off without touching its caption or images.
    void SetShowFrom(bool AValue) { SetOption(fShowFrom, AValue); }
    QString FromNodeText() const { return fFromNodeText; }
    void SetFromNodeText(const QString &AValue) { SetOption(fFromNodeText, AValue); }
    // Images of the nodes (nil: none). Held by reference.
    QObject *ImageList() const { return fImageList.Get(); }
    // The caller keeps ownership and may destroy the list at any time: the getter then returns
    // null and a notification is sent. Passing the present list again does nothing.
    void SetImageList(QObject *AValue);
    int QueriesImageIndex() const { return fQueriesImageIndex; }
    // A position in ImageList. It is not checked against the length of the list, and it is kept
    // when the list is exchanged.
    void SetQueriesImageIndex(int AValue) { SetOption(fQueriesImageIndex, AValue); }
    int FieldsImageIndex() const { return fFieldsImageIndex; }
    void SetFieldsImageIndex(int AValue) { SetOption(fFieldsImageIndex, AValue); }
    int FieldImageIndex() const { return fFieldImageIndex; }
    // Image of a single field, kept apart from FieldsImageIndex, one letter longer, which belongs
    // to the node above the fields.
    void SetFieldImageIndex(int AValue) { SetOption(fFieldImageIndex, AValue); }
    int FromImageIndex() const { return fFromImageIndex; }
    void SetFromImageIndex(int AValue) { SetOption(fFromImageIndex, AValue); }
    int FromObjImageIndex() const { return fFromObjImageIndex; }
    // For the objects below the FROM node; the node itself uses FromImageIndex.
    void SetFromObjImageIndex(int AValue) { SetOption(fFromObjImageIndex, AValue); }
    bool ExpandCTENodes() const { return fExpandCTENodes; }
    // The five expand settings are separate flags, so each kind of node can be opened or kept
    // closed on its own.
    void SetExpandCTENodes(bool AValue) { SetOption(fExpandCTENodes, AValue); }
    bool ExpandQueryNodes() const { return fExpandQueryNodes; }
    void SetExpandQueryNodes(bool AValue) { SetOption(fExpandQueryNodes, AValue); }
    bool ExpandUnionsNodes() const { return fExpandUnionsNodes; }
    void SetExpandUnionsNodes(bool AValue) { SetOption(fExpandUnionsNodes, AValue); }
    bool ExpandFieldsNodes() const { return fExpandFieldsNodes; }
    void SetExpandFieldsNodes(bool AValue) { SetOption(fExpandFieldsNodes, AValue); }
    bool ExpandFromNodes() const { return fExpandFromNodes; }
    void SetExpandFromNodes(bool AValue) { SetOption(fExpandFromNodes, AValue); }

protected:
    // Asks the builder to re-apply the tree options when its controls exist.
    void DoUpdated() override;

private:
    // Not owned; it stays null for options created without a builder.
    TvxQueryBuilderCore *fQueryBuilder = nullptr;
    bool fShowFrom = true;
    bool fExpandCTENodes = true;
    bool fExpandQueryNodes = true;
    bool fExpandFieldsNodes = true;
    bool fExpandFromNodes = true;
    bool fTreeVisible = true;
    // Not passed through ScaleByDPI, so it starts at 150 at any resolution.
    int fTreeWidth = 150;
    bool fShowFields = true;
    bool fExpandUnionsNodes = true;
    // The five indexes start at -1, which is no position in a list, so no image is chosen until
    // one is set.
    int fFromImageIndex = -1;
    int fFieldImageIndex = -1;
    int fQueriesImageIndex = -1;
    int fFieldsImageIndex = -1;
    int fFromObjImageIndex = -1;
    // The captions start as fixed English texts and are not looked up in a message table. A
    // translated program has to set them.
    QString fFromNodeText = QStringLiteral("FROM");
    QString fUnionsNodeText = QStringLiteral("UNIONS");
    QString fFieldsNodeText = QStringLiteral("FIELDS");
    QString fCTEsNodeText = QStringLiteral("CTE");
    QString fSubQueriesNodeText = QStringLiteral("Subqueries in Expressions");
    // Held as a member, so its destructor cuts the connection when these options die and the
    // callback cannot reach a dead object.
    TvxImageListRef fImageList;
    vxplatform::TColor fTreeColor = vxplatform::clWindow;
};

// Options of the metadata tree.
class TvxMetadataTreeOptions : public TvxUpdatablePersistent
{
    Q_OBJECT
    Q_PROPERTY(bool TreeVisible READ TreeVisible WRITE SetTreeVisible)
    Q_PROPERTY(int TreeWidth READ TreeWidth WRITE SetTreeWidth)
    Q_PROPERTY(vxplatform::TColor TreeColor READ TreeColor WRITE SetTreeColor)
    Q_PROPERTY(bool ShowUserTables READ ShowUserTables WRITE SetShowUserTables)
    Q_PROPERTY(bool ShowSystemTables READ ShowSystemTables WRITE SetShowSystemTables)
    Q_PROPERTY(bool ShowUserViews READ ShowUserViews WRITE SetShowUserViews)
    Q_PROPERTY(bool ShowSystemViews READ ShowSystemViews WRITE SetShowSystemViews)
    Q_PROPERTY(bool ShowUserProcedures READ ShowUserProcedures WRITE SetShowUserProcedures)
    Q_PROPERTY(bool ShowSystemProcedures READ ShowSystemProcedures WRITE SetShowSystemProcedures)
    Q_PROPERTY(bool ShowUserSynonyms READ ShowUserSynonyms WRITE SetShowUserSynonyms)
    Q_PROPERTY(bool ShowSystemSynonyms READ ShowSystemSynonyms WRITE SetShowSystemSynonyms)
    Q_PROPERTY(QString TablesNodeName READ TablesNodeName WRITE SetTablesNodeName)
    Q_PROPERTY(QString ViewsNodeName READ ViewsNodeName WRITE SetViewsNodeName)
    Q_PROPERTY(QString ProceduresNodeName READ ProceduresNodeName WRITE SetProceduresNodeName)
    Q_PROPERTY(QString SynonymsNodeName READ SynonymsNodeName WRITE SetSynonymsNodeName)
    Q_PROPERTY(QBOptionEnums::TvxQBObjectsGroupingType GroupingType READ GroupingType WRITE SetGroupingType)
    Q_PROPERTY(QBOptionEnums::TvxQBObjectsSortingType SortingType READ SortingType WRITE SetSortingType)
    Q_PROPERTY(QObject *ImageList READ ImageList WRITE SetImageList)
    Q_PROPERTY(int DatabaseImageIndex READ DatabaseImageIndex WRITE SetDatabaseImageIndex)
    Q_PROPERTY(int SchemaImageIndex READ SchemaImageIndex WRITE SetSchemaImageIndex)
    Q_PROPERTY(int TablesNodeImageIndex READ TablesNodeImageIndex WRITE SetTablesNodeImageIndex)
    Q_PROPERTY(int ViewsNodeImageIndex READ ViewsNodeImageIndex WRITE SetViewsNodeImageIndex)
    Q_PROPERTY(int ProceduresNodeImageIndex READ ProceduresNodeImageIndex WRITE SetProceduresNodeImageIndex)
    Q_PROPERTY(int SynonymsNodeImageIndex READ SynonymsNodeImageIndex WRITE SetSynonymsNodeImageIndex)
    Q_PROPERTY(int UserTablesImageIndex READ UserTablesImageIndex WRITE SetUserTablesImageIndex)
    Q_PROPERTY(int SystemTablesImageIndex READ SystemTablesImageIndex WRITE SetSystemTablesImageIndex)
    Q_PROPERTY(int UserViewsImageIndex READ UserViewsImageIndex WRITE SetUserViewsImageIndex)
    Q_PROPERTY(int SystemViewsImageIndex READ SystemViewsImageIndex WRITE SetSystemViewsImageIndex)
    Q_PROPERTY(int UserProceduresImageIndex READ UserProceduresImageIndex WRITE SetUserProceduresImageIndex)
    Q_PROPERTY(int SystemProceduresImageIndex READ SystemProceduresImageIndex WRITE SetSystemProceduresImageIndex)
    Q_PROPERTY(int UserSynonymsImageIndex READ UserSynonymsImageIndex WRITE SetUserSynonymsImageIndex)
    Q_PROPERTY(int SystemSynonymsImageIndex READ SystemSynonymsImageIndex WRITE SetSystemSynonymsImageIndex)
    Q_PROPERTY(int DefaultExpandLevel READ DefaultExpandLevel WRITE SetDefaultExpandLevel)
    Q_PROPERTY(bool HideSingleDatabaseNode READ HideSingleDatabaseNode WRITE SetHideSingleDatabaseNode)

public:
    // Works like the TvxTreeOptions constructor: one builder for both reporting and re-applying,
    // or none at all.
    explicit TvxMetadataTreeOptions(TvxQueryBuilderCore *AQueryBuilder = nullptr);
    // Does not copy TreeWidth, SynonymsNodeImageIndex, DefaultExpandLevel or
    // HideSingleDatabaseNode.
    void Assign(QObject *ASource) override;
    // Not copied by Assign, so copied options go on serving their own builder.
    TvxQueryBuilderCore *QueryBuilder() const { return fQueryBuilder; }

    bool TreeVisible() const { return fTreeVisible; }
    // Hides or shows the tree and leaves the stored width alone.
    void SetTreeVisible(bool AValue) { SetOption(fTreeVisible, AValue); }
    // Negative values are ignored; 0 closes the splitter.
    int TreeWidth() const { return fTreeWidth; }
    void SetTreeWidth(int AValue)
    {
        // Same rule as in TvxTreeOptions: a negative width is ignored without an error, and 0 is a
        // valid value.
        if (AValue >= 0)
            SetOption(fTreeWidth, AValue);
    }
    vxplatform::TColor TreeColor() const { return fTreeColor; }
    void SetTreeColor(vxplatform::TColor AValue) { SetOption(fTreeColor, AValue); }
    bool ShowUserTables() const { return fShowUserTables; }
    // User and system objects have a flag each for tables, views, procedures and synonyms, so any
    // combination can be shown.
    void SetShowUserTables(bool AValue) { SetOption(fShowUserTables, AValue); }
    bool ShowSystemTables() const { return fShowSystemTables; }
    void SetShowSystemTables(bool AValue) { SetOption(fShowSystemTables, AValue); }
    bool ShowUserViews() const { return fShowUserViews; }
    void SetShowUserViews(bool AValue) { SetOption(fShowUserViews, AValue); }
    bool ShowSystemViews() const { return fShowSystemViews; }
    void SetShowSystemViews(bool AValue) { SetOption(fShowSystemViews, AValue); }
    bool ShowUserProcedures() const { return fShowUserProcedures; }
    void SetShowUserProcedures(bool AValue) { SetOption(fShowUserProcedures, AValue); }
    bool ShowSystemProcedures() const { return fShowSystemProcedures; }
    void SetShowSystemProcedures(bool AValue) { SetOption(fShowSystemProcedures, AValue); }
    bool ShowUserSynonyms() const { return fShowUserSynonyms; }
    void SetShowUserSynonyms(bool AValue) { SetOption(fShowUserSynonyms, AValue); }
    bool ShowSystemSynonyms() const { return fShowSystemSynonyms; }
    void SetShowSystemSynonyms(bool AValue) { SetOption(fShowSystemSynonyms, AValue); }
    QString TablesNodeName() const { return fTablesNodeName; }
    // Caption of the group node. The name is free text and is not used here to find objects.
    void SetTablesNodeName(const QString &AValue) { SetOption(fTablesNodeName, AValue); }
    QString ViewsNodeName() const { return fViewsNodeName; }
    void SetViewsNodeName(const QString &AValue) { SetOption(fViewsNodeName, AValue); }
    QString ProceduresNodeName() const { return fProceduresNodeName; }
    void SetProceduresNodeName(const QString &AValue) { SetOption(fProceduresNodeName, AValue); }
    QString SynonymsNodeName() const { return fSynonymsNodeName; }
    void SetSynonymsNodeName(const QString &AValue) { SetOption(fSynonymsNodeName, AValue); }
    TvxQBObjectsGroupingType GroupingType() const { return fGroupingType; }
    // Sets how the objects are grouped under nodes; their order within a group belongs to
    // SortingType.
    void SetGroupingType(TvxQBObjectsGroupingType AValue) { SetOption(fGroupingType, AValue); }
    TvxQBObjectsSortingType SortingType() const { return fSortingType; }
    void SetSortingType(TvxQBObjectsSortingType AValue) { SetOption(fSortingType, AValue); }
    // Images of the nodes (nil: the built-in list). Held by reference.
    QObject *ImageList() const { return fImageList.Get(); }
    // Changes the list but not the image indexes. A list with another order of pictures therefore
    // needs new indexes as well; set both in one update scope to avoid a view with mismatched
    // images.
    void SetImageList(QObject *AValue);
    int DatabaseImageIndex() const { return fDatabaseImageIndex; }
    // Counts from 0. For the built-in list, the matching names are given by BuiltInImageResources.
    void SetDatabaseImageIndex(int AValue) { SetOption(fDatabaseImageIndex, AValue); }
    int SchemaImageIndex() const { return fSchemaImageIndex; }
    void SetSchemaImageIndex(int AValue) { SetOption(fSchemaImageIndex, AValue); }
    int TablesNodeImageIndex() const { return fTablesNodeImageIndex; }
    // Image of the group node, while UserTablesImageIndex and SystemTablesImageIndex are for the
    // tables in it.
    void SetTablesNodeImageIndex(int AValue) { SetOption(fTablesNodeImageIndex, AValue); }
    int ViewsNodeImageIndex() const { return fViewsNodeImageIndex; }
    void SetViewsNodeImageIndex(int AValue) { SetOption(fViewsNodeImageIndex, AValue); }
    int ProceduresNodeImageIndex() const { return fProceduresNodeImageIndex; }
    void SetProceduresNodeImageIndex(int AValue) { SetOption(fProceduresNodeImageIndex, AValue); }
    int SynonymsNodeImageIndex() const { return fSynonymsNodeImageIndex; }
    void SetSynonymsNodeImageIndex(int AValue) { SetOption(fSynonymsNodeImageIndex, AValue); }
    int UserTablesImageIndex() const { return fUserTablesImageIndex; }
    // Separate from the system tables' index, though both start with the same picture.
    void SetUserTablesImageIndex(int AValue) { SetOption(fUserTablesImageIndex, AValue); }
    int SystemTablesImageIndex() const { return fSystemTablesImageIndex; }
    void SetSystemTablesImageIndex(int AValue) { SetOption(fSystemTablesImageIndex, AValue); }
    int UserViewsImageIndex() const { return fUserViewsImageIndex; }
    void SetUserViewsImageIndex(int AValue) { SetOption(fUserViewsImageIndex, AValue); }
    int SystemViewsImageIndex() const { return fSystemViewsImageIndex; }
    void SetSystemViewsImageIndex(int AValue) { SetOption(fSystemViewsImageIndex, AValue); }
    int UserProceduresImageIndex() const { return fUserProceduresImageIndex; }
    void SetUserProceduresImageIndex(int AValue) { SetOption(fUserProceduresImageIndex, AValue); }
    int SystemProceduresImageIndex() const { return fSystemProceduresImageIndex; }
    void SetSystemProceduresImageIndex(int AValue) { SetOption(fSystemProceduresImageIndex, AValue); }
    int UserSynonymsImageIndex() const { return fUserSynonymsImageIndex; }
    void SetUserSynonymsImageIndex(int AValue) { SetOption(fUserSynonymsImageIndex, AValue); }
    int SystemSynonymsImageIndex() const { return fSystemSynonymsImageIndex; }
    void SetSystemSynonymsImageIndex(int AValue) { SetOption(fSystemSynonymsImageIndex, AValue); }
    // Levels expanded after a rebuild; negative: all.
    int DefaultExpandLevel() const { return fDefaultExpandLevel; }
    // The sign matters: 0 expands no level, while a negative number removes the limit.
    void SetDefaultExpandLevel(int AValue) { SetOption(fDefaultExpandLevel, AValue); }
    bool HideSingleDatabaseNode() const { return fHideSingleDatabaseNode; }
    // Starts on. It is one of the settings Assign leaves as they are.
    void SetHideSingleDatabaseNode(bool AValue) { SetOption(fHideSingleDatabaseNode, AValue); }

    // The built-in image list's resources by index (0 "VXQBTREEDATABASE" ...
    // 6 "VXQBTREEFOLDER").
    static QStringList BuiltInImageResources();

protected:
    // After the inherited notification it asks the builder, if there is one, to re-apply these
    // options.
    void DoUpdated() override;

private:
    TvxQueryBuilderCore *fQueryBuilder = nullptr;
    bool fTreeVisible = true;
    int fTreeWidth = 150;
    vxplatform::TColor fTreeColor = vxplatform::clWindow;
    // The four flags for user objects start on and the four for system objects start off, though
    // they are not declared together.
    bool fShowUserViews = true;
    bool fShowUserProcedures = true;
    bool fShowSystemTables = false;
    bool fShowUserTables = true;
    bool fShowSystemViews = false;
    bool fShowSystemProcedures = false;
    // The four captions are fixed English texts until the program replaces them.
    QString fTablesNodeName = QStringLiteral("Tables");
    QString fViewsNodeName = QStringLiteral("Views");
    QString fProceduresNodeName = QStringLiteral("Procedures");
    QString fSynonymsNodeName = QStringLiteral("Synonyms");
    TvxQBObjectsGroupingType fGroupingType = ogtDatabaseSchema;
    TvxQBObjectsSortingType fSortingType = ostName;
    TvxImageListRef fImageList;
    // The default indexes are positions in BuiltInImageResources: 4 is "VXQBTREETABLE" and 5 is
    // "VXQBTREEVIEW". Change the two places together.
    int fUserTablesImageIndex = 4;
    int fUserViewsImageIndex = 5;
    // Position of "VXQBTREEPROCEDURE" in the built-in list.
    int fUserProceduresImageIndex = 1;
    int fSystemTablesImageIndex = 4;
    int fSystemViewsImageIndex = 5;
    int fSystemProceduresImageIndex = 1;
    // The group nodes for tables, views, procedures and synonyms all start with 6, the folder
    // picture.
    int fTablesNodeImageIndex = 6;
    int fDatabaseImageIndex = 0;
    // Position of "VXQBTREESCHEMA"; the database uses 0, the first entry.
    int fSchemaImageIndex = 2;
    int fViewsNodeImageIndex = 6;
    int fProceduresNodeImageIndex = 6;
    bool fShowSystemSynonyms = false;
    // Position of "VXQBTREESYNONYM", shared at first with the user synonyms.
    int fSystemSynonymsImageIndex = 3;
    bool fShowUserSynonyms = true;
    int fUserSynonymsImageIndex = 3;
    int fSynonymsNodeImageIndex = 6;
    // Negative, so the whole tree starts expanded.
    int fDefaultExpandLevel = -1;
    bool fHideSingleDatabaseNode = true;
};

// ---------------------------------------------------------------------------
// Add-object dialog

class TvxAddObjectSizeConstraints : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int MaxHeight READ MaxHeight WRITE SetMaxHeight)
    Q_PROPERTY(int MaxWidth READ MaxWidth WRITE SetMaxWidth)
    Q_PROPERTY(int MinHeight READ MinHeight WRITE SetMinHeight)
    Q_PROPERTY(int MinWidth READ MinWidth WRITE SetMinWidth)
    Q_CLASSINFO("default:MaxHeight", "0")
    Q_CLASSINFO("default:MaxWidth", "0")
    Q_CLASSINFO("default:MinHeight", "342")
    Q_CLASSINFO("default:MinWidth", "294")

public:
    // A plain QObject with no update parent, which is why the setters below cannot report a
    // change.
    explicit TvxAddObjectSizeConstraints(QObject *AParent = nullptr);
    // Copies the four values of another TvxAddObjectSizeConstraints; other
    // sources raise.
    void Assign(QObject *ASource);

    int MaxHeight() const { return fMaxHeight; }
    // Stores the number without a notification and without comparing it with the minimum. To have
    // a change reported, pass a filled object to TvxAddObjectFormOptions::SetConstraints.
    void SetMaxHeight(int AValue) { fMaxHeight = AValue; }
    int MaxWidth() const { return fMaxWidth; }
    void SetMaxWidth(int AValue) { fMaxWidth = AValue; }
    int MinHeight() const { return fMinHeight; }
    // Does not change the dialog's stored width or height, even if they are below the new minimum.
    void SetMinHeight(int AValue) { fMinHeight = AValue; }
    int MinWidth() const { return fMinWidth; }
    void SetMinWidth(int AValue) { fMinWidth = AValue; }

private:
    int fMaxHeight = 0;
    int fMaxWidth = 0;
    // The class info above states the same defaults as text, so keep both in step.
    // TvxAddObjectFormOptions sets both minimums to 430 for its own object.
    int fMinHeight = 342;
    int fMinWidth = 294;
};

// Settings of the add-object dialog. Its size has two sources: the live dialog, asked through
// DialogSize, and the stored pair used when no dialog exists. Setting a size stores it, notifies,
// and then takes over what the dialog reports. Unlike the tree options, this class has no
// DoUpdated of its own and so asks for no view to be re-applied.
class TvxAddObjectFormOptions : public TvxUpdatablePersistent
{
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool ShowAsModal READ ShowAsModal WRITE SetShowAsModal)
    Q_PROPERTY(QBOptionEnums::TvxListViewStyle ListViewStyle READ ListViewStyle WRITE SetListViewStyle)
    Q_PROPERTY(QObject *ImageListSmall READ ImageListSmall WRITE SetImageListSmall)
    Q_PROPERTY(QObject *ImageListLarge READ ImageListLarge WRITE SetImageListLarge)
    Q_PROPERTY(int ImageIndexTables READ ImageIndexTables WRITE SetImageIndexTables)
    Q_PROPERTY(int ImageIndexViews READ ImageIndexViews WRITE SetImageIndexViews)
    Q_PROPERTY(int ImageIndexProcs READ ImageIndexProcs WRITE SetImageIndexProcs)
    Q_PROPERTY(int ImageIndexSynonyms READ ImageIndexSynonyms WRITE SetImageIndexSynonyms)
    Q_PROPERTY(int ImageIndexQueries READ ImageIndexQueries WRITE SetImageIndexQueries)
    Q_PROPERTY(QBOptionEnums::TvxFormPosition Position READ Position WRITE SetPosition)
    Q_PROPERTY(TvxAddObjectSizeConstraints *Constraints READ Constraints WRITE SetConstraints)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(bool TablesVisible READ TablesVisible WRITE SetTablesVisible)
    Q_PROPERTY(bool ViewsVisible READ ViewsVisible WRITE SetViewsVisible)
    Q_PROPERTY(bool ProceduresVisible READ ProceduresVisible WRITE SetProceduresVisible)
    Q_PROPERTY(bool SynonymsVisible READ SynonymsVisible WRITE SetSynonymsVisible)

public:
    // Creates the constraints object at once, so Constraints() is not null during the life of the
    // options.
    explicit TvxAddObjectFormOptions(TvxQueryBuilderCore *AQueryBuilder = nullptr);
    // Announces the destruction first, then deletes the constraints.
    ~TvxAddObjectFormOptions() override;
    // Every property through its setter (Width and Height as the source
    // reads them).
    void Assign(QObject *ASource) override;
    // Given at construction and not copied by Assign; it may be null.
    TvxQueryBuilderCore *QueryBuilder() const { return fQueryBuilder; }

    // The live dialog's size while it exists (installed by the widgets
    // library; empty otherwise).
    std::function<std::optional<QSize>()> DialogSize;

    bool Enabled() const { return fEnabled; }
    // Only stores and reports the flag. It does not close a dialog that is already open.
    void SetEnabled(bool AValue) { SetOption(fEnabled, AValue); }
    bool ShowAsModal() const { return fShowAsModal; }
    void SetShowAsModal(bool AValue) { SetOption(fShowAsModal, AValue); }
    TvxListViewStyle ListViewStyle() const { return fStyle; }
    // Kept in fStyle; the property and the stored settings use the longer name.
    void SetListViewStyle(TvxListViewStyle AValue) { SetOption(fStyle, AValue); }
    QObject *ImageListSmall() const { return fImageListSmall.Get(); }
    // The small and the large list are watched separately, so destroying one leaves the reference
    // to the other intact.
    void SetImageListSmall(QObject *AValue);
    QObject *ImageListLarge() const { return fImageListLarge.Get(); }
    // The list is borrowed; passing null releases it and counts as a change if one was set.
    void SetImageListLarge(QObject *AValue);
    int ImageIndexTables() const { return fImageIndexTables; }
    // Accepts any number; no check is made against either image list.
    void SetImageIndexTables(int AValue) { SetOption(fImageIndexTables, AValue); }
    int ImageIndexViews() const { return fImageIndexViews; }
    void SetImageIndexViews(int AValue) { SetOption(fImageIndexViews, AValue); }
    int ImageIndexProcs() const { return fImageIndexProcs; }
    void SetImageIndexProcs(int AValue) { SetOption(fImageIndexProcs, AValue); }
    int ImageIndexSynonyms() const { return fImageIndexSynonyms; }
    void SetImageIndexSynonyms(int AValue) { SetOption(fImageIndexSynonyms, AValue); }
    int ImageIndexQueries() const { return fImageIndexQueries; }
    void SetImageIndexQueries(int AValue) { SetOption(fImageIndexQueries, AValue); }
    TvxFormPosition Position() const { return fPosition; }
    void SetPosition(TvxFormPosition AValue) { SetOption(fPosition, AValue); }
    // The object belongs to these options. Changes made directly on it are not reported, so go
    // through SetConstraints if listeners have to know.
    TvxAddObjectSizeConstraints *Constraints() const { return fConstraints; }
    // Copies the four values and always notifies.
    void SetConstraints(TvxAddObjectSizeConstraints *AValue);
    // The live dialog's size while it exists, else the stored value.
    int Width() const;
    // The stored width may differ from AValue afterwards: if a live dialog settles on 430 after a
    // request for 300, 430 is kept.
    void SetWidth(int AValue);
    int Height() const;
    // Follows the same steps as SetWidth and refreshes both stored measures from the dialog.
    void SetHeight(int AValue);
    bool TablesVisible() const { return fTablesVisible; }
    // Each of the four visibility flags stands alone, and nothing here prevents all of them from
    // being off.
    void SetTablesVisible(bool AValue) { SetOption(fTablesVisible, AValue); }
    bool ViewsVisible() const { return fViewsVisible; }
    void SetViewsVisible(bool AValue) { SetOption(fViewsVisible, AValue); }
    bool ProceduresVisible() const { return fProceduresVisible; }
    void SetProceduresVisible(bool AValue) { SetOption(fProceduresVisible, AValue); }
    bool SynonymsVisible() const { return fSynonymsVisible; }
    void SetSynonymsVisible(bool AValue) { SetOption(fSynonymsVisible, AValue); }

private:
    // Does nothing without a live dialog. It writes the fields directly, because calling the
    // setters would notify and come back here.
    void TakeDialogSize();

    // Borrowed pointer, returned by QueryBuilder() and not used to call the builder in this class.
    TvxQueryBuilderCore *fQueryBuilder = nullptr;
    bool fEnabled = true;
    bool fShowAsModal = true;
    TvxFormPosition fPosition = QBOptionEnums::poMainFormCenter;
    TvxListViewStyle fStyle = vsList;
    TvxImageListRef fImageListSmall;
    TvxImageListRef fImageListLarge;
    // All five image indexes start at -1, which selects no picture.
    int fImageIndexTables = -1;
    int fImageIndexViews = -1;
    int fImageIndexProcs = -1;
    TvxAddObjectSizeConstraints *fConstraints = nullptr; // owned
    // Returned by Width() while no dialog exists, and compared in SetWidth. It can lag behind a
    // dialog whose size has changed since.
    int fWidth = 294;
    int fHeight = 342;
    int fImageIndexQueries = -1;
    bool fViewsVisible = true;
    bool fTablesVisible = true;
    bool fProceduresVisible = true;
    int fImageIndexSynonyms = -1;
    bool fSynonymsVisible = true;
};

// ---------------------------------------------------------------------------
// User messages

enum TvxUserMessageId { vxMsgColumnNameAlreadyUsed, vxMsgDeletingAliasCauseConflict, vxMsgSelectingExpressionCauseConflict };

// What a user-message handler receives.
class TvxUserMessageParams
{
public:
    // Gives the first message number and an empty text, so both members are defined before a
    // caller fills them in.
    TvxUserMessageParams() = default;
    // Copies both values as given; whether the text belongs to the number is up to the caller.
    TvxUserMessageParams(TvxUserMessageId AMessageId, const QString &AMessage)
        : MessageId(AMessageId), Text(AMessage)
    {
    }
    // The initial value keeps the number defined after default construction. It does not mean that
    // such a message occurred.
    TvxUserMessageId MessageId = vxMsgColumnNameAlreadyUsed;
    // The localized text.
    QString Text;
    // Refers to Text and makes no copy, so the reference is valid only while this object lives and
    // shows later changes to Text.
    const QString &Message() const { return Text; }
};
