/*
 * Keeps coloured ranges attached to a text while the text is edited. An area is a start, a length
 * and colours, read as half open: start 10 with length 5 covers 10 to 14. The list owns the areas
 * and hands out plain pointers, which stay usable until their area is removed. Its type queries
 * compare the exact run-time class, so each subclass needs its own Clone. DocumentChanged has to
 * see the edits one by one and in order, since each call starts from the positions the one before
 * left.
 */
#include "editor/vxTextAreas.h"

#include <QSet>

#include <algorithm>

using namespace vxplatform;

// --- areas ----------------------------------------------------------------------------

TvxTextArea::TvxTextArea(qint32 AStart, qint32 ALength) : TvxTextArea(AStart, ALength, clNone, clNone) {}

TvxTextArea::TvxTextArea(qint32 AStart, qint32 ALength, TColor ATextColor)
    : TvxTextArea(AStart, ALength, ATextColor, clNone)
{
}

TvxTextArea::TvxTextArea(qint32 AStart, qint32 ALength, TColor ATextColor, TColor ABackground)
    : TvxTextArea(AStart, ALength, ATextColor, TBrush(ABackground))
{
}

// The other constructors delegate to this one and fill a colour they were not given with clNone.
TvxTextArea::TvxTextArea(qint32 AStart, qint32 ALength, TColor ATextColor, const TBrush &ABackground)
    : FStart(AStart), FLength(ALength)
{
    FColorInfo.Color = ATextColor;
    FColorInfo.Background = ABackground;
}

std::unique_ptr<TvxTextArea> TvxTextArea::Clone() const
{
    auto copy = std::make_unique<TvxTextArea>(FStart, FLength, FColorInfo.Color, FColorInfo.Background);
    // The constructor starts this flag at its default, so a value changed later through
    // SetUndoable has to be carried over by hand.
    copy->FUndoable = FUndoable;
    return copy;
}

TvxFoundTextArea::TvxFoundTextArea(qint32 AStart, qint32 ALength) : TvxTextArea(AStart, ALength)
{
    // Set in the body because the base constructor has already run and left the flag true.
    FUndoable = false;
}

TvxFoundTextArea::TvxFoundTextArea(qint32 AStart, qint32 ALength, TColor ATextColor)
    : TvxTextArea(AStart, ALength, ATextColor)
{
    FUndoable = false;
}

TvxFoundTextArea::TvxFoundTextArea(qint32 AStart, qint32 ALength, TColor ATextColor, TColor ABackground)
    : TvxTextArea(AStart, ALength, ATextColor, ABackground)
{
    FUndoable = false;
}

TvxFoundTextArea::TvxFoundTextArea(qint32 AStart, qint32 ALength, TColor ATextColor, const TBrush &ABackground)
    : TvxTextArea(AStart, ALength, ATextColor, ABackground)
{
    FUndoable = false;
}

// Without this override a copy would be a plain TvxTextArea, and the list's lookups by typeid
// would no longer count it as a found area.
std::unique_ptr<TvxTextArea> TvxFoundTextArea::Clone() const
{
    auto copy = std::make_unique<TvxFoundTextArea>(FStart, FLength, FColorInfo.Color, FColorInfo.Background);
    copy->FUndoable = FUndoable;
    return copy;
}

TvxLookInSelectionOnlyTextArea::TvxLookInSelectionOnlyTextArea(qint32 AStart, qint32 ALength, TColor ATextColor,
                                                               const TBrush &ABackground)
    : TvxTextArea(AStart, ALength, ATextColor, ABackground)
{
}

std::unique_ptr<TvxTextArea> TvxLookInSelectionOnlyTextArea::Clone() const
{
    auto copy =
        std::make_unique<TvxLookInSelectionOnlyTextArea>(FStart, FLength, FColorInfo.Color, FColorInfo.Background);
    copy->FUndoable = FUndoable;
    copy->FRemovable = FRemovable;
    return copy;
}

// --- list -----------------------------------------------------------------------------

TvxTextAreaList::~TvxTextAreaList() = default;

// AArea must not be null, because the queries dereference every entry. The returned pointer
// survives later growth of the list: only the owning pointers move, not the areas.
TvxTextArea *TvxTextAreaList::Append(std::unique_ptr<TvxTextArea> AArea)
{
    FList.push_back(std::move(AArea));
    return FList.back().get();
}

void TvxTextAreaList::Clear()
{
    FList.clear();
}

// TvxTextArea has virtual methods, so typeid on the dereferenced pointer gives the class the area
// was created as. Passing typeid(TvxTextArea) therefore leaves found areas in place.
void TvxTextAreaList::Clear(const std::type_info &AAreaType)
{
    std::erase_if(FList, [&](const std::unique_ptr<TvxTextArea> &AArea) { return typeid(*AArea) == AAreaType; });
}

void TvxTextAreaList::Clear(const std::type_info &AAreaType, qint32 AStart, qint32 ALength)
{
    std::erase_if(FList, [&](const std::unique_ptr<TvxTextArea> &AArea) {
        return typeid(*AArea) == AAreaType && AArea->Start() == AStart && AArea->Length() == ALength;
    });
}

// Touching counts on one side only. For an area at 10 with length 5, an empty query at 15 finds it
// through endsInside, but a query at 15 with length 2 does not, nor does one at 5 with length 5,
// which stops right before the area.
TvxTextAreaRefs TvxTextAreaList::TextArea(qint32 AStart, qint32 ALength) const
{
    TvxTextAreaRefs result;
    const qint32 queryEnd = AStart + ALength;
    for (const auto &area : FList) {
        const qint32 s = area->Start();
        const qint32 l = area->Length();
        const bool startsInside = l > 0 && s <= AStart && AStart < s + l;
        const bool endsInside = s < queryEnd && queryEnd <= s + l;
        const bool areaInside = s >= AStart && s + l <= queryEnd;
        const bool queryInside = s <= AStart && s + l >= queryEnd;
        if (startsInside || endsInside || areaInside || queryInside)
            result.push_back(area.get());
    }
    return result;
}

TvxTextAreaRefs TvxTextAreaList::TextArea(const std::type_info &AAreaType) const
{
    TvxTextAreaRefs result;
    for (const auto &area : FList)
        if (typeid(*area) == AAreaType)
            result.push_back(area.get());
    return result;
}

TvxTextArea *TvxTextAreaList::First(const std::type_info &AAreaType) const
{
    for (const auto &area : FList)
        if (typeid(*area) == AAreaType)
            return area.get();
    return nullptr;
}

// Only pointer values are compared here. The pointers in AAreas that were in the list dangle
// afterwards, as do copies of them in other query results.
void TvxTextAreaList::Remove(const TvxTextAreaRefs &AAreas)
{
    if (AAreas.empty())
        return;
    const QSet<TvxTextArea *> gone(AAreas.begin(), AAreas.end());
    std::erase_if(FList, [&](const std::unique_ptr<TvxTextArea> &AArea) { return gone.contains(AArea.get()); });
}

// ALength gives the size of the replaced range; AOldText serves only to skip a replacement that
// changes nothing.
void TvxTextAreaList::DocumentChanged(qint32 AOffset, qint32 ALength, const QString &AOldText,
                                      const QString &ANewText)
{
    if (AOldText == ANewText)
        return;
    const qint32 newLength = qint32(ANewText.size());
    const qint32 changeEnd = AOffset + ALength;  // first character after the replaced ones
    // The predicate also moves and resizes areas as it goes. That works because erase_if calls it
    // exactly once per element; a second call would shift an area twice.
    std::erase_if(FList, [&](const std::unique_ptr<TvxTextArea> &AArea) {
        const qint32 start = AArea->Start();
        const qint32 end = start + AArea->Length();  // first character after the area
        if (end < AOffset)
            return false;
        if (start >= changeEnd) {
            // After the change (typing right before an area moves it).
            AArea->SetStart(start + newLength - ALength);
            return false;
        }
        if (AOffset >= start) {
            // With an area at 10 of length 5, replacing 2 characters at 12 by 5 gives length 8.
            // Deleting exactly its 5 characters gives 0 and the area is dropped below, while
            // replacing them by 3 keeps it with length 3.
            if (changeEnd < end || (changeEnd == end && ALength > 0)) {
                // The change lies inside: the area takes the new text in.
                AArea->SetLength(AArea->Length() + newLength - ALength);
            } else if (changeEnd > end) {
                // The change runs past the area's end: the part before it is left.
                AArea->SetLength(AOffset - start);
            }
            // Typing right at an area's end leaves it as it is.
        } else {
            if (changeEnd >= end)
                return true;  // the change covers the whole area
            // The change covers the area's start: what is left follows the new text.
            AArea->SetStart(AOffset + newLength);
            // For the same area, replacing 4 characters at 8 by one leaves the 3 characters from
            // 12 on, so it becomes start 9, length 3.
            AArea->SetLength(end - changeEnd);
        }
        return AArea->Length() <= 0;
    });
}
