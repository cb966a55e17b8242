/*
 * Keeps the text editor's settings as a tree of Qt property objects. The top object owns its
 * sub-objects through unique_ptr, and the gutter in turn owns its lanes. Callers fetch a
 * sub-object with a getter and change it in place, or pass another object to the setter, which
 * copies the values in and leaves the owned instance where it is. A typical setting appears as a
 * Q_PROPERTY, a "default:" class info, a pair of accessors and a field with an initialiser, and
 * these have to be changed together. The search code reads its found-text colour and the read-only
 * flag from this tree.
 */
#pragma once
// The option objects of the text editor: TvxTextEditorProperties with its
// colours, gutter, line-number, folding and find-and-replace settings.
//
// They hold values only; the editor copies them into its parts. Every setter
// stores a changed value and notifies; a change anywhere in the tree reaches
// the top object's listeners once per outermost update. Assigning from
// another object of the same class copies the settings inside one update;
// other sources are ignored.

#include "core/vxUpdatable.h"
#include "platform/Graphics.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace TextEditorEnums {
// Gives the namespace its own meta-object, which the Q_ENUM_NS lines below need. The using
// directive after the namespace puts the enumerators in reach of every file that includes this
// header, so a new enumerator must not clash with names used there.
Q_NAMESPACE

// How matching parentheses are shown.
enum TvxParenthesesHighlighting { phNoHighlight, phHighlightWithColor, phHighlightWithOutline };
// Registration makes the enumerator names available as text through QMetaEnum. The class info
// "default:HighlightMatchingParentheses" holds such a name, so renaming phHighlightWithColor means
// changing that string as well; the compiler does not check it.
Q_ENUM_NS(TvxParenthesesHighlighting)

// What the line-number column shows.
enum TvxLineNumbersStyle { lnsNone, lnsEmpty, lnsNumber, lnsRulerNumber };
// The Style property spells this type with its namespace because moc compares type names as text
// and does not follow the using directive.
Q_ENUM_NS(TvxLineNumbersStyle)

} // namespace TextEditorEnums

using namespace TextEditorEnums;

// --- gutter lanes ---------------------------------------------------------------------

// A host lane at the gutter's left edge.
class TvxTextEditorLane : public TvxUpdatableCollectionItem
{
    Q_OBJECT
    Q_PROPERTY(int Width READ Width WRITE SetWidth)

public:
    // Q_INVOKABLE lets QMetaObject::newInstance build a lane from its meta-object alone. Such a
    // call is matched by argument types at run time, so changing the parameter list breaks it
    // without a compile error.
    Q_INVOKABLE explicit TvxTextEditorLane(TvxUpdatableCollection *ACollection = nullptr);
    void Assign(QObject *ASource) override;

    // Returns the stored number as it is; a new lane has width 0 until SetWidth gives it one.
    int Width() const { return fWidth; }
    void SetWidth(int AValue);

private:
    // Has no "default:" class info beside it, unlike the plain values of the gutter that holds the
    // lanes.
    int fWidth = 0;
};

// A typed face over the generic collection: it adds no storage, only casts, so that callers get
// lanes without casting themselves. The collection stays the owner of the bookkeeping.
class TvxTextEditorLanes : public TvxUpdatableCollection
{
    Q_OBJECT

public:
    // Takes the owner and the update parent separately because they are different interfaces: one
    // is a plain QObject, the other the batch-update side of the options tree.
    TvxTextEditorLanes(QObject *AOwner, IvxBatchUpdatable *AParent);
    // The cast is unchecked. It is valid only as long as the base class creates its items as
    // TvxTextEditorLane, so the item class given to the base must stay in step with this one.
    TvxTextEditorLane *Add() { return static_cast<TvxTextEditorLane *>(TvxUpdatableCollection::Add()); }
    TvxTextEditorLane *Items(int AIndex) const
    {
        // Also an unchecked cast, with the same condition as in Add. SetItems dereferences the
        // result at once, so its AIndex has to name an existing lane.
        return static_cast<TvxTextEditorLane *>(TvxUpdatableCollection::Items(AIndex));
    }
    // Copies the settings of ASource into the lane at AIndex.
    void SetItems(int AIndex, TvxTextEditorLane *AValue) { Items(AIndex)->Assign(AValue); }
};

// --- sub-objects ----------------------------------------------------------------------

// Painting colours of the text.
class TvxTextEditorColorProperties : public TvxUpdatablePersistent
{
    Q_OBJECT
    Q_PROPERTY(vxplatform::TColor BackColor READ BackColor WRITE SetBackColor)
    Q_PROPERTY(vxplatform::TColor TextColor READ TextColor WRITE SetTextColor)
    Q_PROPERTY(vxplatform::TColor SelectionBackColor READ SelectionBackColor WRITE SetSelectionBackColor)
    Q_PROPERTY(vxplatform::TColor SelectionTextColor READ SelectionTextColor WRITE SetSelectionTextColor)
    Q_PROPERTY(vxplatform::TColor InactiveSelectionBackColor READ InactiveSelectionBackColor WRITE
                   SetInactiveSelectionBackColor)
    Q_PROPERTY(vxplatform::TColor SearchRangeBackColor READ SearchRangeBackColor WRITE SetSearchRangeBackColor)
    Q_PROPERTY(vxplatform::TColor FoundFragmentsBackColor READ FoundFragmentsBackColor WRITE SetFoundFragmentsBackColor)
    Q_PROPERTY(vxplatform::TColor HighlightedParenthesesBackColor READ HighlightedParenthesesBackColor WRITE
                   SetHighlightedParenthesesBackColor)
    Q_PROPERTY(vxplatform::TColor HighlightedParenthesesTextColor READ HighlightedParenthesesTextColor WRITE
                   SetHighlightedParenthesesTextColor)
    Q_CLASSINFO("default:BackColor", "-16777211")
    Q_CLASSINFO("default:TextColor", "-16777208")
    Q_CLASSINFO("default:SelectionBackColor", "-16777203")
    Q_CLASSINFO("default:SelectionTextColor", "-16777202")
    Q_CLASSINFO("default:InactiveSelectionBackColor", "-16777205")
    Q_CLASSINFO("default:SearchRangeBackColor", "15780518")
    Q_CLASSINFO("default:FoundFragmentsBackColor", "65535")
    Q_CLASSINFO("default:HighlightedParenthesesBackColor", "12639424")
    Q_CLASSINFO("default:HighlightedParenthesesTextColor", "0")

public:
    // AParent is the next object up in the options tree. It may be left out, which allows a
    // free-standing colour set to be filled and then handed to SetColors of an editor's options.
    explicit TvxTextEditorColorProperties(IvxBatchUpdatable *AParent = nullptr);
    // Overrides a virtual shared by all option classes, hence the plain QObject parameter. A
    // colour added to this class has to be added to the body of this method too, or it stays
    // behind when one options object is assigned to another.
    void Assign(QObject *ASource) override;

    vxplatform::TColor BackColor() const { return FBackColor; }
    // Passes the field itself, so that SetOption can compare the old value with the new one before
    // storing it. Writing to the field directly would skip the notification and leave the editor
    // painting with the old colour. The other setters built on SetOption work the same way.
    void SetBackColor(vxplatform::TColor AValue) { SetOption(FBackColor, AValue); }
    vxplatform::TColor TextColor() const { return FTextColor; }
    void SetTextColor(vxplatform::TColor AValue) { SetOption(FTextColor, AValue); }
    vxplatform::TColor SelectionBackColor() const { return FSelectionBackColor; }
    void SetSelectionBackColor(vxplatform::TColor AValue) { SetOption(FSelectionBackColor, AValue); }
    vxplatform::TColor SelectionTextColor() const { return FSelectionTextColor; }
    void SetSelectionTextColor(vxplatform::TColor AValue) { SetOption(FSelectionTextColor, AValue); }
    vxplatform::TColor InactiveSelectionBackColor() const { return FInactiveSelectionBackColor; }
    void SetInactiveSelectionBackColor(vxplatform::TColor AValue) { SetOption(FInactiveSelectionBackColor, AValue); }
    vxplatform::TColor SearchRangeBackColor() const { return FSearchRangeBackColor; }
    void SetSearchRangeBackColor(vxplatform::TColor AValue) { SetOption(FSearchRangeBackColor, AValue); }
    // FindAll reads this once, before its scan, and gives the same background to every found area
    // it appends. A colour change made while the scan lets events run therefore does not affect
    // the areas of that scan.
    vxplatform::TColor FoundFragmentsBackColor() const { return FFoundFragmentsBackColor; }
    void SetFoundFragmentsBackColor(vxplatform::TColor AValue) { SetOption(FFoundFragmentsBackColor, AValue); }
    vxplatform::TColor HighlightedParenthesesBackColor() const { return FHighlightedParenthesesBackColor; }
    void SetHighlightedParenthesesBackColor(vxplatform::TColor AValue)
    {
        SetOption(FHighlightedParenthesesBackColor, AValue);
    }
    vxplatform::TColor HighlightedParenthesesTextColor() const { return FHighlightedParenthesesTextColor; }
    void SetHighlightedParenthesesTextColor(vxplatform::TColor AValue)
    {
        SetOption(FHighlightedParenthesesTextColor, AValue);
    }

private:
    // Each initialiser has a counterpart among the "default:" class infos above, written there as
    // a decimal number. Change both together, so that a fresh object still agrees with its
    // declared default.
    vxplatform::TColor FBackColor = vxplatform::clWindow;
    vxplatform::TColor FTextColor = vxplatform::clWindowText;
    vxplatform::TColor FSelectionBackColor = vxplatform::clHighlight;
    vxplatform::TColor FSelectionTextColor = vxplatform::clHighlightText;
    vxplatform::TColor FInactiveSelectionBackColor = vxplatform::clInactiveBorder;
    vxplatform::TColor FSearchRangeBackColor = vxplatform::clSkyBlue;
    vxplatform::TColor FFoundFragmentsBackColor = vxplatform::clYellow;
    vxplatform::TColor FHighlightedParenthesesBackColor = vxplatform::clMoneyGreen;
    vxplatform::TColor FHighlightedParenthesesTextColor = vxplatform::clBlack;
};

// Settings of the strip beside the text. Besides plain values it holds the lanes, a nested
// collection with items of its own, so a change to a lane's width has to travel through the
// collection and this object to reach the top.
class TvxGutterProperties : public TvxUpdatablePersistent
{
    Q_OBJECT
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(int MinimumWidth READ MinimumWidth WRITE SetMinimumWidth)
    Q_PROPERTY(vxplatform::TColor BackColor READ BackColor WRITE SetBackColor)
    Q_PROPERTY(vxplatform::TColor BorderColor READ BorderColor WRITE SetBorderColor)
    Q_PROPERTY(TvxTextEditorLanes *Lanes READ Lanes WRITE SetLanes)
    Q_CLASSINFO("default:Visible", "true")
    Q_CLASSINFO("default:MinimumWidth", "15")
    Q_CLASSINFO("default:BackColor", "-16777200")
    Q_CLASSINFO("default:BorderColor", "-16777199")

public:
    // Needs the parent for two purposes: as the place where changes go, and as the value that
    // ParentOptions gives back.
    explicit TvxGutterProperties(IvxBatchUpdatable *AParent = nullptr);
    ~TvxGutterProperties() override;
    void Assign(QObject *ASource) override;

    bool Visible() const { return FVisible; }
    void SetVisible(bool AValue) { SetOption(FVisible, AValue); }
    int MinimumWidth() const { return FMinimumWidth; }
    // The number goes to SetOption as given, with no range check here. The value is a lower limit,
    // so the gutter that is drawn may be wider than this setting.
    void SetMinimumWidth(int AValue) { SetOption(FMinimumWidth, AValue); }
    vxplatform::TColor BackColor() const { return FBackColor; }
    void SetBackColor(vxplatform::TColor AValue) { SetOption(FBackColor, AValue); }
    vxplatform::TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(vxplatform::TColor AValue) { SetOption(FBorderColor, AValue); }
    // The pointer is only lent: the collection belongs to this object and dies with it, so callers
    // must neither delete it nor keep it longer than the gutter settings.
    TvxTextEditorLanes *Lanes() const { return FLanes.get(); }
    // Copies the given collection (nothing when it is the own one).
    void SetLanes(TvxTextEditorLanes *AValue);
    // The option object that owns these properties.
    IvxBatchUpdatable *ParentOptions() const { return FParent; }

private:
    // A plain pointer that owns nothing. It is the one field here without an initialiser or an
    // owning type, so each constructor has to set it, and the parent must outlive every use made
    // of it.
    IvxBatchUpdatable *FParent;
    bool FVisible = true;
    int FMinimumWidth = 15;
    vxplatform::TColor FBackColor = vxplatform::clBtnShadow;
    vxplatform::TColor FBorderColor = vxplatform::clGrayText;
    // Owned exclusively and reachable through Lanes. SetLanes copies into this collection and does
    // not swap the pointer, so pointers obtained earlier stay valid.
    std::unique_ptr<TvxTextEditorLanes> FLanes;
};

// Settings of the line-number column. Whether the column is visible and what it shows are kept
// apart, so hiding it does not lose the chosen style.
class TvxLineNumbersProperties : public TvxUpdatablePersistent
{
    Q_OBJECT
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(vxplatform::TColor TextColor READ TextColor WRITE SetTextColor)
    Q_PROPERTY(int RightMargin READ RightMargin WRITE SetRightMargin)
    Q_PROPERTY(int LeftMargin READ LeftMargin WRITE SetLeftMargin)
    Q_PROPERTY(TextEditorEnums::TvxLineNumbersStyle Style READ Style WRITE SetStyle)
    Q_CLASSINFO("default:Visible", "true")
    Q_CLASSINFO("default:TextColor", "0")
    Q_CLASSINFO("default:RightMargin", "3")
    Q_CLASSINFO("default:LeftMargin", "0")
    Q_CLASSINFO("default:Style", "lnsNumber")

public:
    explicit TvxLineNumbersProperties(IvxBatchUpdatable *AParent = nullptr);
    void Assign(QObject *ASource) override;

    bool Visible() const { return FVisible; }
    void SetVisible(bool AValue) { SetOption(FVisible, AValue); }
    vxplatform::TColor TextColor() const { return FTextColor; }
    void SetTextColor(vxplatform::TColor AValue) { SetOption(FTextColor, AValue); }
    int RightMargin() const { return FRightMargin; }
    void SetRightMargin(int AValue) { SetOption(FRightMargin, AValue); }
    int LeftMargin() const { return FLeftMargin; }
    void SetLeftMargin(int AValue) { SetOption(FLeftMargin, AValue); }
    TvxLineNumbersStyle Style() const { return FStyle; }
    // Leaves FVisible alone: after SetStyle(lnsNone), Visible() still returns what it did before.
    // Code that wants to know whether numbers appear has to look at both.
    void SetStyle(TvxLineNumbersStyle AValue) { SetOption(FStyle, AValue); }

private:
    bool FVisible = true;
    vxplatform::TColor FTextColor = vxplatform::clBlack;
    int FRightMargin = 3;
    int FLeftMargin = 0;
    // The class info names this value by its enumerator text, "lnsNumber", and not by its number,
    // so reordering the enum does not disturb the declared default.
    TvxLineNumbersStyle FStyle = lnsNumber;
};

// Settings of the folding column. It starts hidden, while the gutter and the line numbers start
// visible.
class TvxFoldingProperties : public TvxUpdatablePersistent
{
    Q_OBJECT
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    // Read from stored forms and ignored; never written.
    Q_PROPERTY(vxplatform::TColor Color READ Color WRITE SetColor STORED false)
    Q_PROPERTY(vxplatform::TColor ActiveColor READ ActiveColor WRITE SetActiveColor)
    Q_PROPERTY(vxplatform::TColor InactiveColor READ InactiveColor WRITE SetInactiveColor)
    Q_PROPERTY(int RightMargin READ RightMargin WRITE SetRightMargin)
    Q_PROPERTY(int LeftMargin READ LeftMargin WRITE SetLeftMargin)
    Q_CLASSINFO("default:Visible", "false")
    Q_CLASSINFO("default:ActiveColor", "-16777214")
    Q_CLASSINFO("default:InactiveColor", "-16777213")
    Q_CLASSINFO("default:RightMargin", "0")
    Q_CLASSINFO("default:LeftMargin", "0")

public:
    explicit TvxFoldingProperties(IvxBatchUpdatable *AParent = nullptr);
    void Assign(QObject *ASource) override;

    bool Visible() const { return FVisible; }
    void SetVisible(bool AValue) { SetOption(FVisible, AValue); }
    // Gives back the last value loaded or set, clNone at first. It has no part in the active and
    // inactive colours below.
    vxplatform::TColor Color() const { return fColor; }
    // Assigns directly and does not go through SetOption, so setting it starts no update and
    // notifies nobody. The property still has to be writable so that stored forms which contain it
    // can be loaded.
    void SetColor(vxplatform::TColor AValue) { fColor = AValue; }
    vxplatform::TColor ActiveColor() const { return fActiveColor; }
    void SetActiveColor(vxplatform::TColor AValue) { SetOption(fActiveColor, AValue); }
    vxplatform::TColor InactiveColor() const { return fInactiveColor; }
    void SetInactiveColor(vxplatform::TColor AValue) { SetOption(fInactiveColor, AValue); }
    int RightMargin() const { return FRightMargin; }
    void SetRightMargin(int AValue) { SetOption(FRightMargin, AValue); }
    int LeftMargin() const { return FLeftMargin; }
    void SetLeftMargin(int AValue) { SetOption(FLeftMargin, AValue); }

private:
    bool FVisible = false;
    vxplatform::TColor fColor = vxplatform::clNone;
    vxplatform::TColor fActiveColor = vxplatform::clActiveCaption;
    vxplatform::TColor fInactiveColor = vxplatform::clInactiveCaption;
    int FRightMargin = 0;
    int FLeftMargin = 0;
};

// Settings handed to the find controller.
class TvxFindAndReplaceProperties : public TvxUpdatablePersistent
{
    Q_OBJECT
    Q_PROPERTY(bool MatchCase READ MatchCase WRITE SetMatchCase)
    Q_PROPERTY(bool MatchWholeWord READ MatchWholeWord WRITE SetMatchWholeWord)
    Q_PROPERTY(bool SearchUp READ SearchUp WRITE SetSearchUp)
    Q_PROPERTY(bool LookInSelectionOnly READ LookInSelectionOnly WRITE SetLookInSelectionOnly)
    Q_PROPERTY(bool MoveToStart READ MoveToStart WRITE SetMoveToStart)
    Q_CLASSINFO("default:MatchCase", "false")
    Q_CLASSINFO("default:MatchWholeWord", "false")
    Q_CLASSINFO("default:SearchUp", "false")
    Q_CLASSINFO("default:LookInSelectionOnly", "false")
    Q_CLASSINFO("default:MoveToStart", "false")

public:
    // The search methods of the model take their flags and strings as arguments and do not read
    // this object. A change made here therefore has no effect on a scan already running.
    explicit TvxFindAndReplaceProperties(IvxBatchUpdatable *AParent = nullptr);
    void Assign(QObject *ASource) override;

    // A scan without case matching folds the pattern once and each text character as it is
    // compared, so "Ab" then finds "aB". No folded copy of the text is made.
    bool MatchCase() const { return FMatchCase; }
    void SetMatchCase(bool AValue) { SetOption(FMatchCase, AValue); }
    // A whole-word scan wants word characters throughout the match and none on either side: "cat"
    // is found in "a cat." but not in "cats". A search string that contains a space can never
    // match this way.
    bool MatchWholeWord() const { return FMatchWholeWord; }
    void SetMatchWholeWord(bool AValue) { SetOption(FMatchWholeWord, AValue); }
    // A forward scan tries the caret's own position first, a backward one starts one position
    // before it: with the caret at offset 8 they begin at 8 and 7.
    bool SearchUp() const { return FSearchUp; }
    void SetSearchUp(bool AValue) { SetOption(FSearchUp, AValue); }
    // A scan limited this way uses the search range as bounds. A range that starts at 10 with
    // length 5 covers offsets 10 to 14, so a search string of 3 characters can match at 12 at the
    // latest. FindNext returns -1 when there is no range.
    bool LookInSelectionOnly() const { return FLookInSelectionOnly; }
    void SetLookInSelectionOnly(bool AValue) { SetOption(FLookInSelectionOnly, AValue); }
    bool MoveToStart() const { return FMoveToStart; }
    void SetMoveToStart(bool AValue) { SetOption(FMoveToStart, AValue); }
    // Neither string has a Q_PROPERTY, so code that walks the meta-object does not see them.
    // Assign has to copy them by name.
    const QString &SearchString() const { return FSearchString; }
    void SetSearchString(const QString &AValue) { SetOption(FSearchString, AValue); }
    const QString &ReplaceString() const { return FReplaceString; }
    void SetReplaceString(const QString &AValue) { SetOption(FReplaceString, AValue); }

private:
    bool FMatchCase = false;
    bool FMatchWholeWord = false;
    bool FSearchUp = false;
    bool FLookInSelectionOnly = false;
    bool FMoveToStart = false;
    // Starts empty, and a scan for an empty string returns -1 at once without touching the text.
    QString FSearchString;
    // Empty is a valid value here: replacing with it deletes the match. For a match at offset 5, a
    // forward ReplaceNext then puts the caret position at 5 + 0 = 5.
    QString FReplaceString;
};

// --- the editor's options -------------------------------------------------------------

class TvxTextEditorProperties : public TvxUpdatablePersistent
{
    Q_OBJECT
    Q_PROPERTY(bool ScrollBarsAlwaysVisible READ ScrollBarsAlwaysVisible WRITE SetScrollBarsAlwaysVisible)
    Q_PROPERTY(bool ShowConfirmationOnSearchEOF READ ShowConfirmationOnSearchEOF WRITE SetShowConfirmationOnSearchEOF)
    Q_PROPERTY(bool HighlightAllFoundFragments READ HighlightAllFoundFragments WRITE SetHighlightAllFoundFragments)
    Q_PROPERTY(bool AutoClearSelection READ AutoClearSelection WRITE SetAutoClearSelection)
    Q_PROPERTY(bool ParseTextRegions READ ParseTextRegions WRITE SetParseTextRegions)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(TextEditorEnums::TvxParenthesesHighlighting HighlightMatchingParentheses READ
                   HighlightMatchingParentheses WRITE SetHighlightMatchingParentheses)
    Q_PROPERTY(int TabSize READ TabSize WRITE SetTabSize)
    Q_PROPERTY(bool AutoIndent READ AutoIndent WRITE SetAutoIndent)
    Q_PROPERTY(bool AcceptTabs READ AcceptTabs WRITE SetAcceptTabs)
    Q_PROPERTY(bool AutoInsertPairs READ AutoInsertPairs WRITE SetAutoInsertPairs)
    Q_PROPERTY(bool UseTabCharacter READ UseTabCharacter WRITE SetUseTabCharacter)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(TvxTextEditorColorProperties *Colors READ Colors WRITE SetColors)
    Q_PROPERTY(vxplatform::TFont Font READ Font WRITE SetFont)
    Q_PROPERTY(TvxGutterProperties *GutterProperties READ GutterProperties WRITE SetGutterProperties)
    Q_PROPERTY(TvxLineNumbersProperties *LineNumbersProperties READ LineNumbersProperties WRITE
                   SetLineNumbersProperties)
    Q_PROPERTY(TvxFoldingProperties *FoldingProperties READ FoldingProperties WRITE SetFoldingProperties)
    Q_PROPERTY(TvxFindAndReplaceProperties *FindAndReplaceProperties READ FindAndReplaceProperties WRITE
                   SetFindAndReplaceProperties STORED false)
    Q_PROPERTY(int LeftMargin READ LeftMargin WRITE SetLeftMargin)
    Q_PROPERTY(int TopMargin READ TopMargin WRITE SetTopMargin)
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
    Q_CLASSINFO("default:ScrollBarsAlwaysVisible", "false")
    Q_CLASSINFO("default:ShowConfirmationOnSearchEOF", "true")
    Q_CLASSINFO("default:HighlightAllFoundFragments", "true")
    Q_CLASSINFO("default:AutoClearSelection", "false")
    Q_CLASSINFO("default:ParseTextRegions", "true")
    Q_CLASSINFO("default:WordWrap", "false")
    Q_CLASSINFO("default:HighlightMatchingParentheses", "phHighlightWithColor")
    Q_CLASSINFO("default:TabSize", "4")
    Q_CLASSINFO("default:AutoIndent", "true")
    Q_CLASSINFO("default:AcceptTabs", "true")
    Q_CLASSINFO("default:AutoInsertPairs", "true")
    Q_CLASSINFO("default:UseTabCharacter", "false")
    Q_CLASSINFO("default:ReadOnly", "false")
    Q_CLASSINFO("default:LeftMargin", "1")
    Q_CLASSINFO("default:TopMargin", "1")
    Q_CLASSINFO("default:ParentFont", "false")

public:
    TvxTextEditorProperties(QObject *AOwner, IvxBatchUpdatable *AParent);
    explicit TvxTextEditorProperties(IvxBatchUpdatable *AParent = nullptr);
    ~TvxTextEditorProperties() override;

    // Copies everything but LeftMargin, TopMargin and ParentFont from an
    // object of this class, inside one update; ignores other sources.
    void Assign(QObject *ASource) override;

    bool ScrollBarsAlwaysVisible() const { return FScrollBarsAlwaysVisible; }
    void SetScrollBarsAlwaysVisible(bool AValue) { SetOption(FScrollBarsAlwaysVisible, AValue); }
    bool ShowConfirmationOnSearchEOF() const { return FShowConfirmationOnSearchEOF; }
    void SetShowConfirmationOnSearchEOF(bool AValue) { SetOption(FShowConfirmationOnSearchEOF, AValue); }
    // FindAll does not test this flag; it marks matches whenever it is called. The decision
    // whether to call it lies with the caller.
    bool HighlightAllFoundFragments() const { return FHighlightAllFoundFragments; }
    void SetHighlightAllFoundFragments(bool AValue) { SetOption(FHighlightAllFoundFragments, AValue); }
    bool AutoClearSelection() const { return FAutoClearSelection; }
    void SetAutoClearSelection(bool AValue) { SetOption(FAutoClearSelection, AValue); }
    bool ParseTextRegions() const { return FParseTextRegions; }
    void SetParseTextRegions(bool AValue) { SetOption(FParseTextRegions, AValue); }
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool AValue) { SetOption(FWordWrap, AValue); }
    TvxParenthesesHighlighting HighlightMatchingParentheses() const { return FHighlightMatchingParentheses; }
    void SetHighlightMatchingParentheses(TvxParenthesesHighlighting AValue)
    {
        SetOption(FHighlightMatchingParentheses, AValue);
    }
    int TabSize() const { return FTabSize; }
    void SetTabSize(int AValue) { SetOption(FTabSize, AValue); }
    bool AutoIndent() const { return FAutoIndent; }
    void SetAutoIndent(bool AValue) { SetOption(FAutoIndent, AValue); }
    bool AcceptTabs() const { return FAcceptTabs; }
    void SetAcceptTabs(bool AValue) { SetOption(FAcceptTabs, AValue); }
    bool AutoInsertPairs() const { return FAutoInsertPairs; }
    void SetAutoInsertPairs(bool AValue) { SetOption(FAutoInsertPairs, AValue); }
    bool UseTabCharacter() const { return FUseTabCharacter; }
    void SetUseTabCharacter(bool AValue) { SetOption(FUseTabCharacter, AValue); }
    // ReplaceNext skips its edit when this is set but still moves on to the next match. ReplaceAll
    // tests it after collecting the matches, so turning it on during the scan still prevents the
    // edit; the selection and caret are moved all the same.
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool AValue) { SetOption(FReadOnly, AValue); }
    // Returned as a const reference, so a caller cannot alter the font behind the object's back;
    // changes go through SetFont. The reference is valid only as long as this object.
    const vxplatform::TFont &Font() const { return FFont; }
    // Copies the font's attributes; the change handler stays.
    void SetFont(const vxplatform::TFont &AValue);
    int LeftMargin() const { return FLeftMargin; }
    void SetLeftMargin(int AValue) { SetOption(FLeftMargin, AValue); }
    int TopMargin() const { return FTopMargin; }
    void SetTopMargin(int AValue) { SetOption(FTopMargin, AValue); }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool AValue) { SetOption(FParentFont, AValue); }

    // The owned sub-objects. Setting one copies the given object's values
    // into the owned one; a foreign instance is never adopted.
    TvxTextEditorColorProperties *Colors() const { return FColors.get(); }
    // Null and the object's own colours are accepted and change nothing, as in the other
    // sub-object setters.
    void SetColors(TvxTextEditorColorProperties *AValue) { AssignSubObject(FColors.get(), AValue); }
    TvxGutterProperties *GutterProperties() const { return FGutterProperties.get(); }
    void SetGutterProperties(TvxGutterProperties *AValue) { AssignSubObject(FGutterProperties.get(), AValue); }
    TvxLineNumbersProperties *LineNumbersProperties() const { return FLineNumbersProperties.get(); }
    void SetLineNumbersProperties(TvxLineNumbersProperties *AValue)
    {
        AssignSubObject(FLineNumbersProperties.get(), AValue);
    }
    TvxFoldingProperties *FoldingProperties() const { return FFoldingProperties.get(); }
    void SetFoldingProperties(TvxFoldingProperties *AValue) { AssignSubObject(FFoldingProperties.get(), AValue); }
    // The property is marked STORED false, so search settings are not meant to be written with a
    // form, even though the class declares defaults for its flags.
    TvxFindAndReplaceProperties *FindAndReplaceProperties() const { return FFindAndReplaceProperties.get(); }
    void SetFindAndReplaceProperties(TvxFindAndReplaceProperties *AValue)
    {
        AssignSubObject(FFindAndReplaceProperties.get(), AValue);
    }

    // Called after the font changed (the editor re-measures its text).
    std::function<void()> OnFontChange;

private:
    // Works on base pointers so that one helper serves all sub-objects; the virtual Assign picks
    // the right copy code. The typed setters make sure that both arguments are of the same class,
    // since Assign ignores any other source.
    static void AssignSubObject(TvxUpdatablePersistent *AOwn, TvxUpdatablePersistent *AValue)
    {
        // Without the second test, passing back what the getter returned would make an object copy
        // from itself.
        if (AValue && AValue != AOwn)
            AOwn->Assign(AValue);
    }

    bool FScrollBarsAlwaysVisible = false;
    bool FShowConfirmationOnSearchEOF = true;
    bool FHighlightAllFoundFragments = true;
    bool FAutoClearSelection = false;
    bool FParseTextRegions = true;
    bool FWordWrap = false;
    TvxParenthesesHighlighting FHighlightMatchingParentheses = phHighlightWithColor;
    // Must agree with "default:TabSize". If only this were changed to 8, a writer that leaves out
    // default values would drop a 4 chosen by the user, and loading would then give 8.
    int FTabSize = 4;
    bool FAutoIndent = true;
    bool FAcceptTabs = true;
    bool FAutoInsertPairs = true;
    bool FUseTabCharacter = false;
    bool FReadOnly = false;
    // Callers use the getters without a null check, as FindAll does with Colors(), so the five
    // sub-objects have to exist for the whole life of this object. Members are destroyed before
    // the base class, which means the sub-objects go while the base part of their parent is still
    // there.
    std::unique_ptr<TvxTextEditorColorProperties> FColors;
    // Held by value and changed through SetFont instead of SetOption, because a wholesale
    // replacement would not keep the change handler in place.
    vxplatform::TFont FFont;
    std::unique_ptr<TvxGutterProperties> FGutterProperties;
    std::unique_ptr<TvxLineNumbersProperties> FLineNumbersProperties;
    std::unique_ptr<TvxFoldingProperties> FFoldingProperties;
    std::unique_ptr<TvxFindAndReplaceProperties> FFindAndReplaceProperties;
    // Stays with each editor: if a source has LeftMargin 5 and this object has 1, Assign leaves
    // the 1. The same goes for the two fields below.
    int FLeftMargin = 1;
    int FTopMargin = 1;
    bool FParentFont = false;
};
