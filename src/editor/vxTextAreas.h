#pragma once
// Text areas: highlighted ranges of a document painted with their own text
// colour and background over the syntax colours.
//
// Plain areas are saved and restored by undo; found fragments (the matches
// of a "find all") and the look-in-selection-only range are not. The area
// list keeps its areas in the order appended (they may overlap) and moves,
// stretches and drops them when the text changes.

#include "editor/vxTextTypes.h"
#include "platform/Graphics.h"

#include <QString>

#include <memory>
#include <typeinfo>
#include <vector>

class IvxTextDocumentEditor;

struct TvxColorInfo
{
    vxplatform::TColor Color = vxplatform::clNone;  // text colour; clNone keeps the syntax colour
    vxplatform::TBrush Background;
};

class TvxTextArea
{
public:
    TvxTextArea(qint32 AStart, qint32 ALength);
    TvxTextArea(qint32 AStart, qint32 ALength, vxplatform::TColor ATextColor);
    TvxTextArea(qint32 AStart, qint32 ALength, vxplatform::TColor ATextColor, vxplatform::TColor ABackground);
    TvxTextArea(qint32 AStart, qint32 ALength, vxplatform::TColor ATextColor, const vxplatform::TBrush &ABackground);
    virtual ~TvxTextArea() = default;

    qint32 Start() const { return FStart; }
    void SetStart(qint32 AValue) { FStart = AValue; }
    qint32 Length() const { return FLength; }
    void SetLength(qint32 AValue) { FLength = AValue; }
    const TvxColorInfo &ColorInfo() const { return FColorInfo; }
    bool Undoable() const { return FUndoable; }
    void SetUndoable(bool AValue) { FUndoable = AValue; }
    bool OwnerBackground() const { return FOwnerBackground; }

    // A copy of the same class with the same range, colours and flags (undo
    // restores areas from such copies).
    virtual std::unique_ptr<TvxTextArea> Clone() const;

protected:
    bool FOwnerBackground = true;
    bool FUndoable = true;
    qint32 FStart;
    qint32 FLength;
    TvxColorInfo FColorInfo;
};

// A match marked by "find all"; not undoable.
class TvxFoundTextArea : public TvxTextArea
{
public:
    TvxFoundTextArea(qint32 AStart, qint32 ALength);
    TvxFoundTextArea(qint32 AStart, qint32 ALength, vxplatform::TColor ATextColor);
    TvxFoundTextArea(qint32 AStart, qint32 ALength, vxplatform::TColor ATextColor, vxplatform::TColor ABackground);
    TvxFoundTextArea(qint32 AStart, qint32 ALength, vxplatform::TColor ATextColor,
                     const vxplatform::TBrush &ABackground);
    std::unique_ptr<TvxTextArea> Clone() const override;
};

// The range a search is limited to. While Removable it follows the selection
// and goes with it.
class TvxLookInSelectionOnlyTextArea : public TvxTextArea
{
public:
    TvxLookInSelectionOnlyTextArea(qint32 AStart, qint32 ALength, vxplatform::TColor ATextColor,
                                   const vxplatform::TBrush &ABackground);
    bool Removable() const { return FRemovable; }
    void SetRemovable(bool AValue) { FRemovable = AValue; }
    std::unique_ptr<TvxTextArea> Clone() const override;

private:
    bool FRemovable = true;
};

// A list of areas that does not own them (the result of the queries).
using TvxTextAreaRefs = std::vector<TvxTextArea *>;

class TvxTextAreaList
{
public:
    explicit TvxTextAreaList(IvxTextDocumentEditor *ATextEditor = nullptr) : FTextEditor(ATextEditor) {}
    ~TvxTextAreaList();
    TvxTextAreaList(const TvxTextAreaList &) = delete;
    TvxTextAreaList &operator=(const TvxTextAreaList &) = delete;

    IvxTextDocumentEditor *TextEditor() const { return FTextEditor; }

    // Adds at the end; the list owns the area from then on. Returns it.
    TvxTextArea *Append(std::unique_ptr<TvxTextArea> AArea);
    // Frees every area.
    void Clear();
    // Frees the areas whose class is exactly AAreaType (not a descendant).
    void Clear(const std::type_info &AAreaType);
    // Frees the areas of exactly that class with exactly that start and length.
    void Clear(const std::type_info &AAreaType, qint32 AStart, qint32 ALength);
    int Count() const { return int(FList.size()); }
    bool Empty() const { return FList.empty(); }
    TvxTextArea *Item(int AIndex) const { return FList.at(size_t(AIndex)).get(); }

    // The areas that meet AStart .. AStart + ALength, in list order: those the
    // range starts in, those it ends in or right after, those inside it and
    // those it lies inside.
    TvxTextAreaRefs TextArea(qint32 AStart, qint32 ALength) const;
    // The areas of exactly that class, in list order.
    TvxTextAreaRefs TextArea(const std::type_info &AAreaType) const;
    // The first area of exactly that class, or nil.
    TvxTextArea *First(const std::type_info &AAreaType) const;
    // Removes and frees the given areas (areas not in the list are ignored).
    void Remove(const TvxTextAreaRefs &AAreas);

    // Moves, stretches and drops the areas after ALength characters at
    // AOffset were replaced by ANewText.
    void DocumentChanged(qint32 AOffset, qint32 ALength, const QString &AOldText, const QString &ANewText);

private:
    IvxTextDocumentEditor *FTextEditor;
    std::vector<std::unique_ptr<TvxTextArea>> FList;
};
