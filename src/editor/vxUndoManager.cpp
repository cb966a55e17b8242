/*
 * Keeps the undo history of a document and replays it. Push adds a record to the open group or
 * straight to the undo stack, and EndUndoGroup folds a group that holds records into one sequence,
 * so they are undone together. Undo and Redo move the top step to the opposite stack and then
 * replay it against the document, the editor or the area list. Groups do not nest, and undo and
 * redo need the group closed first.
 */
#include "editor/vxUndoManager.h"

#include "editor/vxTextAreas.h"
#include "editor/vxTextDocument.h"

namespace {

// Sets the document's UndoActionInProgress while a record replays.
class TUndoActionScope
{
public:
    explicit TUndoActionScope(TvxTextDocument *ADocument) : fDocument(ADocument)
    {
        fDocument->SetUndoActionInProgress(true);
    }
    // Sets false, not the earlier value, so scopes must not nest: an inner one would switch the
    // flag off while the outer one still replays.
    ~TUndoActionScope() { fDocument->SetUndoActionInProgress(false); }
    TUndoActionScope(const TUndoActionScope &) = delete;
    TUndoActionScope &operator=(const TUndoActionScope &) = delete;

private:
    TvxTextDocument *fDocument;
};

} // namespace

// --- stack ----------------------------------------------------------------------------

TvxUndoableOperationRef TvxUndoManagerStack::Pop()
{
    VX_ASSERT_MSG(!fItems.empty(), QStringLiteral("Pop from an empty undo stack."));
    TvxUndoableOperationRef item = std::move(fItems.back());
    fItems.pop_back();
    return item;
}

// --- manager --------------------------------------------------------------------------

TvxUndoManager::TvxUndoManager() = default;
TvxUndoManager::~TvxUndoManager() = default;

void TvxUndoManager::StartUndoGroup()
{
    VX_ASSERT_MSG(!FGroup, QStringLiteral("There is already opened undo group."));
    FGroup = std::make_unique<TvxUndoManagerStack>();
}

void TvxUndoManager::EndUndoGroup()
{
    VX_ASSERT_MSG(FGroup != nullptr, QStringLiteral("EndUndoGroup() used without StartUndoGroup()."));
    // The group closes in any case, also when making the step fails.
    std::unique_ptr<TvxUndoManagerStack> group = std::move(FGroup);
    // An empty group leaves no step, so an undo is not spent on nothing.
    if (!group->IsEmpty())
        FUndoStack.Push(std::make_shared<TvxUndoableSequence>(*group));
}

void TvxUndoManager::Push(TvxUndoableOperationRef AOperation)
{
    if (FGroup)
        FGroup->Push(std::move(AOperation));
    else
        FUndoStack.Push(std::move(AOperation));
    // The undone steps hold offsets into the text as it was before this new edit, so they can't be
    // replayed after it.
    FRedoStack.Clear();
}

void TvxUndoManager::Undo()
{
    VX_ASSERT_MSG(!FGroup, QStringLiteral("Can't undo with an undo group opened."));
    if (FUndoStack.IsEmpty())
        return;
    TvxUndoableOperationRef step = FUndoStack.Pop();
    // The step is on the redo stack before it replays, so a Push during the replay would clear it
    // from there; the local reference keeps it alive meanwhile.
    FRedoStack.Push(step);
    step->Undo();
}

void TvxUndoManager::Redo()
{
    VX_ASSERT_MSG(!FGroup, QStringLiteral("Can't redo with an undo group opened."));
    if (FRedoStack.IsEmpty())
        return;
    TvxUndoableOperationRef step = FRedoStack.Pop();
    FUndoStack.Push(step);
    step->Redo();
}

void TvxUndoManager::ClearRedoStack()
{
    FRedoStack.Clear();
}

void TvxUndoManager::ClearUndoStack()
{
    VX_ASSERT_MSG(!FGroup, QStringLiteral("Can't clear Undo stack with an undo group opened."));
    FUndoStack.Clear();
}

void TvxUndoManager::ClearAll()
{
    // Goes first because it checks for an open group before either stack is touched.
    ClearUndoStack();
    ClearRedoStack();
}

TvxUndoGroupScope::~TvxUndoGroupScope()
{
    // The group may have been closed by hand inside the scope, and a second EndUndoGroup would
    // assert.
    if (fManager->IsInGroup())
        fManager->EndUndoGroup();
}

// --- sequence -------------------------------------------------------------------------

TvxUndoableSequence::TvxUndoableSequence(TvxUndoManagerStack &AGroup)
{
    FOperations.reserve(size_t(AGroup.Count()));
    // Popping reverses the order: records pushed as A, B, C are stored as C, B, A, so Undo walks
    // forward and Redo backward.
    while (!AGroup.IsEmpty())
        FOperations.push_back(AGroup.Pop());
}

void TvxUndoableSequence::Undo()
{
    for (const TvxUndoableOperationRef &operation : FOperations)
        operation->Undo();
}

void TvxUndoableSequence::Redo()
{
    // Caret records wait for the text. With 3 characters, an insert of 2 at offset 4 and a redo
    // caret at 6, offset 6 exists only after the insert.
    for (auto it = FOperations.rbegin(); it != FOperations.rend(); ++it)
        if (!dynamic_cast<TvxUndoableCaretPositionChange *>(it->get()))
            (*it)->Redo();
    for (auto it = FOperations.rbegin(); it != FOperations.rend(); ++it)
        if (dynamic_cast<TvxUndoableCaretPositionChange *>(it->get()))
            (*it)->Redo();
}

// --- text records ---------------------------------------------------------------------

TvxUndoableDelete::TvxUndoableDelete(TvxTextDocument *ADocument, qint32 AOffset, const QString &AText)
    : FDocument(ADocument), FOffset(AOffset), FText(AText)
{
    VX_ASSERT(ADocument != nullptr);
    VX_ASSERT(!AText.isEmpty());
    VX_ASSERT(AOffset >= 0 && AOffset <= ADocument->TextLength());
}

void TvxUndoableDelete::Undo()
{
    TUndoActionScope scope(FDocument);
    FDocument->Insert(FOffset, FText);
}

void TvxUndoableDelete::Redo()
{
    TUndoActionScope scope(FDocument);
    FDocument->Remove(FOffset, qint32(FText.size()));
}

TvxUndoableInsert::TvxUndoableInsert(TvxTextDocument *ADocument, qint32 AOffset, const QString &AText)
    : FDocument(ADocument), FOffset(AOffset), FText(AText)
{
    VX_ASSERT(ADocument != nullptr);
    VX_ASSERT(!AText.isEmpty());
    // The upper bound allows appending: a text of 5 characters takes offsets 1 to 6.
    VX_ASSERT(AOffset >= 1 && AOffset <= ADocument->TextLength() + 1);
}

void TvxUndoableInsert::Undo()
{
    TUndoActionScope scope(FDocument);
    FDocument->Remove(FOffset, qint32(FText.size()));
}

void TvxUndoableInsert::Redo()
{
    TUndoActionScope scope(FDocument);
    FDocument->Insert(FOffset, FText);
}

// --- caret record ---------------------------------------------------------------------

TvxUndoableCaretPositionChange::TvxUndoableCaretPositionChange(IvxTextDocumentEditor *ATextEditor,
                                                               TvxTextDocument *ADocument, const TvxTextLocation &APos,
                                                               qint32 ARedoCaretOffset)
    : FTextEditor(ATextEditor), FDocument(ADocument), FPos(APos), FSelectionStart(ATextEditor->SelectionStart()),
      FSelectionEnd(ATextEditor->SelectionEnd()), fRedoCaretOffset(ARedoCaretOffset)
{
}

// The selection was read when the record was built, so build the record before the edit changes
// it.
void TvxUndoableCaretPositionChange::Undo()
{
    TUndoActionScope scope(FDocument);
    FTextEditor->RestoreCaretAndSelection(FPos, FSelectionStart, FSelectionEnd);
}

void TvxUndoableCaretPositionChange::Redo()
{
    TUndoActionScope scope(FDocument);
    FTextEditor->PlaceCaretAfterRedo(fRedoCaretOffset);
}

// --- area record ----------------------------------------------------------------------

TvxUndoableAreaList::TvxUndoableAreaList(TvxTextAreaList *ATextAreaList, qint32 AOffset, qint32 ALength)
    : FTextAreaList(ATextAreaList), FOffset(AOffset), FLength(ALength < 0 ? -ALength : ALength)
{
    VX_ASSERT(ATextAreaList != nullptr);
    // The sign is already dropped: -4 and 4 both give 4, and 0 fails.
    VX_ASSERT(FLength > 0);
    VX_ASSERT(AOffset >= 0);
    for (int i = 0; i < ATextAreaList->Count(); ++i)
        if (ATextAreaList->Item(i)->Undoable())
            FUndoList.push_back(ATextAreaList->Item(i)->Clone());
}

// Defined here because destroying the lists needs the full TvxTextArea, which the header only
// declares.
TvxUndoableAreaList::~TvxUndoableAreaList() = default;

void TvxUndoableAreaList::Undo()
{
    // A step can be undone repeatedly; without this, copies from the previous undo would pile up.
    FRedoList.clear();
    for (int i = 0; i < FTextAreaList->Count(); ++i)
        FRedoList.push_back(FTextAreaList->Item(i)->Clone());
    FTextAreaList->Clear();
    // Appends copies, so the record keeps its own areas for the next undo.
    for (const auto &area : FUndoList)
        FTextAreaList->Append(area->Clone());
}

void TvxUndoableAreaList::Redo()
{
    // Relies on an earlier Undo to fill FRedoList; the manager ensures it, as steps reach the redo
    // stack only through Undo.
    FTextAreaList->Remove(FTextAreaList->TextArea(FOffset, FLength));
    for (const auto &area : FRedoList)
        FTextAreaList->Append(area->Clone());
}
