/*
 * Builds the editor's option tree and copies it by value. The root object makes its colour,
 * gutter, line number, folding and search groups in its constructor and names itself as their
 * QObject parent and their update parent; the gutter does the same with its lanes. A setter here
 * drops an equal value, otherwise stores it and then notifies. Assign walks down the same tree
 * within nested update scopes, writing into the existing sub-objects instead of swapping them, so
 * pointers to the target's groups stay valid across a copy.
 */
#include "editor/vxTextEditorOptions.h"

using namespace vxplatform;

namespace {

QObject *OwnerOf(IvxBatchUpdatable *AParent)
{
    // A cross cast from the update interface to QObject, which need not be related by inheritance.
    // It gives null for a null parent or one that is no QObject, and the new group then starts
    // without a QObject parent.
    return dynamic_cast<QObject *>(AParent);
}

// Owned sub-objects are QObject children of their options, so that property
// paths and copies walk into them.
template <typename T>
std::unique_ptr<T> MakeSubObject(TvxUpdatablePersistent *AOwner)
{
    auto object = std::make_unique<T>(AOwner);
    // The unique_ptr and the QObject parent both own the object without a double delete: members
    // die before the QObject base of their owner, and a dying child takes itself off its parent's
    // list. The result must therefore live in a member of AOwner, or in something that dies before
    // it.
    object->setParent(AOwner);
    return object;
}

} // namespace

// --- lanes ----------------------------------------------------------------------------

TvxTextEditorLane::TvxTextEditorLane(TvxUpdatableCollection *ACollection) : TvxUpdatableCollectionItem(ACollection) {}

void TvxTextEditorLane::SetWidth(int AValue)
{
    // Setting 12 over 12 ends here without a notification. A new width is stored before the
    // notification, so a listener that reads it back sees the new value.
    if (fWidth == AValue)
        return;
    fWidth = AValue;
    NotifyUpdated();
}

void TvxTextEditorLane::Assign(QObject *ASource)
{
    const auto *source = qobject_cast<const TvxTextEditorLane *>(ASource);
    // Unlike the property groups below, which ignore a foreign or null source, a lane hands it to
    // the base class.
    if (!source) {
        TvxUpdatableCollectionItem::Assign(ASource);
        return;
    }
    TvxUpdateScope update(this);
    SetWidth(source->Width());
}

// The item class given to the base ties the collection to lanes, which the gutter relies on when
// it reads Width from its items.
TvxTextEditorLanes::TvxTextEditorLanes(QObject *AOwner, IvxBatchUpdatable *AParent)
    : TvxUpdatableCollection(AOwner, ItemClassOf<TvxTextEditorLane>(), AParent)
{
}

// --- colours --------------------------------------------------------------------------

TvxTextEditorColorProperties::TvxTextEditorColorProperties(IvxBatchUpdatable *AParent)
    : TvxUpdatablePersistent(OwnerOf(AParent), AParent)
{
}

// A null source or one of another type leaves the colours untouched. The copy is written out
// property by property, here and in the other groups, so a property added to the class but not to
// its Assign keeps its old value in the target.
void TvxTextEditorColorProperties::Assign(QObject *ASource)
{
    const auto *source = qobject_cast<const TvxTextEditorColorProperties *>(ASource);
    if (!source)
        return;
    TvxUpdateScope update(this);
    SetBackColor(source->BackColor());
    SetTextColor(source->TextColor());
    SetSelectionBackColor(source->SelectionBackColor());
    SetSelectionTextColor(source->SelectionTextColor());
    SetInactiveSelectionBackColor(source->InactiveSelectionBackColor());
    SetSearchRangeBackColor(source->SearchRangeBackColor());
    SetFoundFragmentsBackColor(source->FoundFragmentsBackColor());
    SetHighlightedParenthesesBackColor(source->HighlightedParenthesesBackColor());
    SetHighlightedParenthesesTextColor(source->HighlightedParenthesesTextColor());
}

// --- gutter ---------------------------------------------------------------------------

TvxGutterProperties::TvxGutterProperties(IvxBatchUpdatable *AParent)
    : TvxUpdatablePersistent(OwnerOf(AParent), AParent), FParent(AParent)
{
    // The gutter is passed as owner and as update parent. Its unique_ptr frees the lanes before
    // the gutter's QObject base goes, so the parent link does not delete them again.
    FLanes = std::make_unique<TvxTextEditorLanes>(this, this);
    FLanes->setParent(this);
}

TvxGutterProperties::~TvxGutterProperties() = default;

// Copies the contents of AValue into the gutter's own collection; the caller keeps AValue, and
// null or the gutter's own lanes are ignored.
void TvxGutterProperties::SetLanes(TvxTextEditorLanes *AValue)
{
    if (!AValue || AValue == FLanes.get())
        return;
    // Like every setter, an equal value changes (and announces) nothing.
    bool same = AValue->Count() == FLanes->Count();
    // Widths are compared by position: 4, 8 against 4, 8 is equal, against 8, 4 it is not.
    // Differing counts make same false beforehand, so the loop never reads past the end of the
    // shorter collection.
    for (int i = 0; same && i < FLanes->Count(); ++i)
        same = AValue->Items(i)->Width() == FLanes->Items(i)->Width();
    if (!same)
        FLanes->Assign(AValue);
}

void TvxGutterProperties::Assign(QObject *ASource)
{
    const auto *source = qobject_cast<const TvxGutterProperties *>(ASource);
    if (!source)
        return;
    TvxUpdateScope update(this);
    SetVisible(source->Visible());
    SetMinimumWidth(source->MinimumWidth());
    SetBackColor(source->BackColor());
    SetBorderColor(source->BorderColor());
    SetLanes(source->Lanes());
}

// --- line numbers ---------------------------------------------------------------------

TvxLineNumbersProperties::TvxLineNumbersProperties(IvxBatchUpdatable *AParent)
    : TvxUpdatablePersistent(OwnerOf(AParent), AParent)
{
}

void TvxLineNumbersProperties::Assign(QObject *ASource)
{
    const auto *source = qobject_cast<const TvxLineNumbersProperties *>(ASource);
    if (!source)
        return;
    TvxUpdateScope update(this);
    SetVisible(source->Visible());
    SetTextColor(source->TextColor());
    SetRightMargin(source->RightMargin());
    SetLeftMargin(source->LeftMargin());
    SetStyle(source->Style());
}

// --- folding --------------------------------------------------------------------------

TvxFoldingProperties::TvxFoldingProperties(IvxBatchUpdatable *AParent)
    : TvxUpdatablePersistent(OwnerOf(AParent), AParent)
{
}

void TvxFoldingProperties::Assign(QObject *ASource)
{
    const auto *source = qobject_cast<const TvxFoldingProperties *>(ASource);
    if (!source)
        return;
    TvxUpdateScope update(this);
    SetVisible(source->Visible());
    SetActiveColor(source->ActiveColor());
    SetInactiveColor(source->InactiveColor());
    SetRightMargin(source->RightMargin());
    SetLeftMargin(source->LeftMargin());
}

// --- find and replace -----------------------------------------------------------------

TvxFindAndReplaceProperties::TvxFindAndReplaceProperties(IvxBatchUpdatable *AParent)
    : TvxUpdatablePersistent(OwnerOf(AParent), AParent)
{
}

void TvxFindAndReplaceProperties::Assign(QObject *ASource)
{
    const auto *source = qobject_cast<const TvxFindAndReplaceProperties *>(ASource);
    if (!source)
        return;
    TvxUpdateScope update(this);
    SetMatchCase(source->MatchCase());
    SetMatchWholeWord(source->MatchWholeWord());
    SetSearchUp(source->SearchUp());
    SetLookInSelectionOnly(source->LookInSelectionOnly());
    SetMoveToStart(source->MoveToStart());
    SetSearchString(source->SearchString());
    SetReplaceString(source->ReplaceString());
}

// --- the editor's options -------------------------------------------------------------

TvxTextEditorProperties::TvxTextEditorProperties(QObject *AOwner, IvxBatchUpdatable *AParent)
    : TvxUpdatablePersistent(AOwner, AParent), FFont(QStringLiteral("Courier New"), 10)
{
    FColors = MakeSubObject<TvxTextEditorColorProperties>(this);
    FGutterProperties = MakeSubObject<TvxGutterProperties>(this);
    FLineNumbersProperties = MakeSubObject<TvxLineNumbersProperties>(this);
    FFoldingProperties = MakeSubObject<TvxFoldingProperties>(this);
    FFindAndReplaceProperties = MakeSubObject<TvxFindAndReplaceProperties>(this);
}

// Passes no QObject owner even when AParent is a QObject, unlike the groups, which derive theirs
// from it. The creator has to hold and delete the object itself.
TvxTextEditorProperties::TvxTextEditorProperties(IvxBatchUpdatable *AParent)
    : TvxTextEditorProperties(nullptr, AParent)
{
}

// The call has to stay in this body, since the groups held as members are destroyed as soon as it
// ends.
TvxTextEditorProperties::~TvxTextEditorProperties()
{
    // Listeners see the object whole while it announces its end.
    NotifyDestroying();
}

void TvxTextEditorProperties::SetFont(const TFont &AValue)
{
    if (FFont == AValue)
        return;
    FFont = AValue;
    NotifyUpdated();
    // Runs directly after the update notification, and only when a handler is set and the font
    // differs. An open update scope does not delay it.
    if (OnFontChange)
        OnFontChange();
}

void TvxTextEditorProperties::Assign(QObject *ASource)
{
    const auto *source = qobject_cast<const TvxTextEditorProperties *>(ASource);
    if (!source)
        return;
    TvxUpdateScope update(this);
    SetScrollBarsAlwaysVisible(source->ScrollBarsAlwaysVisible());
    SetShowConfirmationOnSearchEOF(source->ShowConfirmationOnSearchEOF());
    SetHighlightAllFoundFragments(source->HighlightAllFoundFragments());
    SetAutoClearSelection(source->AutoClearSelection());
    SetWordWrap(source->WordWrap());
    SetParseTextRegions(source->ParseTextRegions());
    SetHighlightMatchingParentheses(source->HighlightMatchingParentheses());
    SetTabSize(source->TabSize());
    SetAutoIndent(source->AutoIndent());
    SetUseTabCharacter(source->UseTabCharacter());
    SetAcceptTabs(source->AcceptTabs());
    SetAutoInsertPairs(source->AutoInsertPairs());
    SetReadOnly(source->ReadOnly());
    // The groups are copied in place, each opening its own scope inside this one. The OnFontChange
    // handler is not copied; the target keeps its own.
    FColors->Assign(source->Colors());
    // May call OnFontChange in the middle of the copy: the handler then sees the new flags and
    // colours, but still the old gutter, line number, folding and search settings.
    SetFont(source->Font());
    FGutterProperties->Assign(source->GutterProperties());
    FLineNumbersProperties->Assign(source->LineNumbersProperties());
    FFoldingProperties->Assign(source->FoldingProperties());
    FFindAndReplaceProperties->Assign(source->FindAndReplaceProperties());
}
