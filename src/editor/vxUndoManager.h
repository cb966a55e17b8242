#pragma once
// Undo and redo of document edits.
//
// Every edit of a document goes through its Replace, which records what it
// does as undoable records. The records of one edit, or of one editor
// command, are gathered into a group that becomes one undo step (a sequence).
// Replaying a step sets the document's UndoActionInProgress, so the replayed
// edits record nothing themselves. Records are shared: a stack or a sequence
// that holds one keeps it alive.
//
// Misuse (nested groups, undo inside a group, popping an empty stack) fails an
// assertion that names the source file and line and changes nothing.

#include "editor/vxTextTypes.h"

#include <QString>

#include <memory>
#include <vector>

class TvxTextDocument;
class TvxTextArea;
class TvxTextAreaList;
class IvxTextDocumentEditor;

class IUndoableOperation
{
public:
    virtual ~IUndoableOperation() = default;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
};

using TvxUndoableOperationRef = std::shared_ptr<IUndoableOperation>;

// A stack of records: the undo stack, the redo stack, an open group.
class TvxUndoManagerStack
{
public:
    void Push(TvxUndoableOperationRef AItem) { fItems.push_back(std::move(AItem)); }
    // The last record, taken off the stack; asserts that the stack is not empty.
    TvxUndoableOperationRef Pop();
    int Count() const { return int(fItems.size()); }
    bool IsEmpty() const { return fItems.empty(); }
    void Clear() { fItems.clear(); }
    const TvxUndoableOperationRef &Items(int AIndex) const { return fItems.at(size_t(AIndex)); }

private:
    std::vector<TvxUndoableOperationRef> fItems;
};

class TvxUndoManager
{
public:
    TvxUndoManager();
    ~TvxUndoManager();
    TvxUndoManager(const TvxUndoManager &) = delete;
    TvxUndoManager &operator=(const TvxUndoManager &) = delete;

    bool CanUndo() const { return !FUndoStack.IsEmpty(); }
    bool CanRedo() const { return !FRedoStack.IsEmpty(); }
    bool IsInGroup() const { return FGroup != nullptr; }

    void StartUndoGroup();
    // Closes the group; a group that holds records becomes one undo step.
    void EndUndoGroup();
    // Appends the record to the open group, or to the undo stack; then always
    // clears the redo stack.
    void Push(TvxUndoableOperationRef AOperation);
    void Undo();
    void Redo();
    void ClearRedoStack();
    void ClearUndoStack();
    void ClearAll();

    const TvxUndoManagerStack &UndoStack() const { return FUndoStack; }
    const TvxUndoManagerStack &RedoStack() const { return FRedoStack; }
    // The open group, or nil.
    const TvxUndoManagerStack *Group() const { return FGroup.get(); }

private:
    TvxUndoManagerStack FUndoStack;
    TvxUndoManagerStack FRedoStack;
    std::unique_ptr<TvxUndoManagerStack> FGroup;
};

// Opens a group for the life of a scope and closes it also when an
// exception passes.
class TvxUndoGroupScope
{
public:
    explicit TvxUndoGroupScope(TvxUndoManager *AManager) : fManager(AManager) { fManager->StartUndoGroup(); }
    ~TvxUndoGroupScope();
    TvxUndoGroupScope(const TvxUndoGroupScope &) = delete;
    TvxUndoGroupScope &operator=(const TvxUndoGroupScope &) = delete;

private:
    TvxUndoManager *fManager;
};

// --- records ---------------------------------------------------------------------

// One undo step: the records of a group, newest first.
class TvxUndoableSequence : public IUndoableOperation
{
public:
    // Pops every record of the group into the sequence.
    explicit TvxUndoableSequence(TvxUndoManagerStack &AGroup);

    // Every record, newest first.
    void Undo() override;
    // The records that are not caret records, oldest first; then the caret
    // records, oldest first.
    void Redo() override;

    const std::vector<TvxUndoableOperationRef> &Operations() const { return FOperations; }

private:
    std::vector<TvxUndoableOperationRef> FOperations;
};

// Removed text: undo inserts it again, redo removes it again.
class TvxUndoableDelete : public IUndoableOperation
{
public:
    // Asserts a document, a non-empty text and 0 <= AOffset <= TextLength.
    TvxUndoableDelete(TvxTextDocument *ADocument, qint32 AOffset, const QString &AText);
    void Undo() override;
    void Redo() override;

    qint32 Offset() const { return FOffset; }
    const QString &Text() const { return FText; }

private:
    TvxTextDocument *FDocument;
    qint32 FOffset;
    QString FText;
};

// Inserted text: undo removes it, redo inserts it again.
class TvxUndoableInsert : public IUndoableOperation
{
public:
    // Asserts a document, a non-empty text and 1 <= AOffset <= TextLength + 1.
    TvxUndoableInsert(TvxTextDocument *ADocument, qint32 AOffset, const QString &AText);
    void Undo() override;
    void Redo() override;

    qint32 Offset() const { return FOffset; }
    const QString &Text() const { return FText; }

private:
    TvxTextDocument *FDocument;
    qint32 FOffset;
    QString FText;
};

// The caret and the selection of the editor before an edit.
class TvxUndoableCaretPositionChange : public IUndoableOperation
{
public:
    // Notes the editor's current selection with APos (the caret's visual
    // position) and the caret offset that redo restores.
    TvxUndoableCaretPositionChange(IvxTextDocumentEditor *ATextEditor, TvxTextDocument *ADocument,
                                   const TvxTextLocation &APos, qint32 ARedoCaretOffset);
    // Puts the caret on the noted position and restores the selection.
    void Undo() override;
    // Puts the caret on the redo offset and clears the selection.
    void Redo() override;

    const TvxTextLocation &Pos() const { return FPos; }
    qint32 SelectionStart() const { return FSelectionStart; }
    qint32 SelectionEnd() const { return FSelectionEnd; }
    qint32 RedoCaretOffset() const { return fRedoCaretOffset; }

private:
    IvxTextDocumentEditor *FTextEditor;
    TvxTextDocument *FDocument;
    TvxTextLocation FPos;
    qint32 FSelectionStart;
    qint32 FSelectionEnd;
    qint32 fRedoCaretOffset;
};

// The editor's text areas around an edit of AOffset .. AOffset + ALength.
class TvxUndoableAreaList : public IUndoableOperation
{
public:
    // Asserts the list, ALength != 0 and AOffset >= 0; copies the undoable areas.
    TvxUndoableAreaList(TvxTextAreaList *ATextAreaList, qint32 AOffset, qint32 ALength);
    ~TvxUndoableAreaList() override;
    // Notes the current areas for redo, then puts back the noted undoable ones.
    void Undo() override;
    // Drops the areas meeting the edited range and puts back those noted by undo.
    void Redo() override;

    const std::vector<std::unique_ptr<TvxTextArea>> &UndoList() const { return FUndoList; }
    const std::vector<std::unique_ptr<TvxTextArea>> &RedoList() const { return FRedoList; }

private:
    std::vector<std::unique_ptr<TvxTextArea>> FUndoList;
    std::vector<std::unique_ptr<TvxTextArea>> FRedoList;
    TvxTextAreaList *FTextAreaList;
    qint32 FOffset;
    qint32 FLength;
};
