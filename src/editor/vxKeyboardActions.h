#pragma once
// The editor's command set and its key map.
//
// Every command takes the editor and returns true when it did something.
// ProcessDialogKey looks a key and its modifiers up in the key map (a table,
// KeyMap()) and runs the command of the row; a key without a row, a command
// skipped in a read-only editor and a command that could not act answer
// false, so the key goes on to the platform.

#include <QtGlobal>
#include <Qt>

#include <span>

class TvxTextEditorModel;
struct TvxTextLocation;

// The modifier columns of the key map: as a whole state (Shift means Shift
// alone); anything else, Alt included, is the Other column.
enum TvxKeyColumn : quint8 { kcNone, kcShift, kcCtrl, kcCtrlShift, kcOther };

// When a row applies.
enum TvxKeyCondition : quint8 {
    kwAlways,
    kwWithSelection,
    kwWithoutSelection,
};

using TvxEditorCommand = bool (*)(TvxTextEditorModel *AEditor);

struct TvxKeyBinding
{
    int Key;  // a Qt::Key
    TvxKeyColumn Column;
    TvxKeyCondition Condition;
    TvxEditorCommand Command;
    bool ReadOnly;  // also in a read-only editor
    const char *Name;
};

class TvxKeyboardActions
{
public:
    static TvxKeyColumn ColumnOf(Qt::KeyboardModifiers AModifiers);
    // The row for a key in a column (nil when none), given the selection state.
    static const TvxKeyBinding *Find(int AKey, TvxKeyColumn AColumn, bool ASelection);
    static std::span<const TvxKeyBinding> KeyMap();
    static bool ProcessDialogKey(TvxTextEditorModel *AEditor, int AKey, Qt::KeyboardModifiers AModifiers);

    // Caret movement: the selection is cleared first; true when the caret moved.
    static bool MoveCaretLeft(TvxTextEditorModel *AEditor);
    static bool MoveCaretRight(TvxTextEditorModel *AEditor);
    static bool MoveCaretUp(TvxTextEditorModel *AEditor);
    static bool MoveCaretDown(TvxTextEditorModel *AEditor);
    static bool MoveCaretPageUp(TvxTextEditorModel *AEditor);
    static bool MoveCaretPageDown(TvxTextEditorModel *AEditor);
    static bool MoveCaretToStart(TvxTextEditorModel *AEditor);
    static bool MoveCaretHome(TvxTextEditorModel *AEditor);
    static bool MoveCaretEnd(TvxTextEditorModel *AEditor);
    static bool MoveCaretToEnd(TvxTextEditorModel *AEditor);
    static bool MoveCaretWordLeft(TvxTextEditorModel *AEditor);
    static bool MoveCaretWordRight(TvxTextEditorModel *AEditor);

    // Selection extension: the start stays, the end moves; true when it moved.
    static bool ExtendSelectionLeft(TvxTextEditorModel *AEditor);
    static bool ExtendSelectionRight(TvxTextEditorModel *AEditor);
    static bool ExtendSelectionUp(TvxTextEditorModel *AEditor);
    static bool ExtendSelectionDown(TvxTextEditorModel *AEditor);
    static bool ExtendSelectionPageUp(TvxTextEditorModel *AEditor);
    static bool ExtendSelectionPageDown(TvxTextEditorModel *AEditor);
    static bool ExtendSelectionToStart(TvxTextEditorModel *AEditor);
    static bool ExtendSelectionHome(TvxTextEditorModel *AEditor);
    static bool ExtendSelectionEnd(TvxTextEditorModel *AEditor);
    static bool ExtendSelectionToEnd(TvxTextEditorModel *AEditor);
    static bool ExtendSelectionWordLeft(TvxTextEditorModel *AEditor);
    static bool ExtendSelectionWordRight(TvxTextEditorModel *AEditor);

    // Editing and other commands.
    static bool Find(TvxTextEditorModel *AEditor);
    static bool Replace(TvxTextEditorModel *AEditor);
    static bool SearchAgain(TvxTextEditorModel *AEditor);
    static bool FindAgainDown(TvxTextEditorModel *AEditor);
    static bool FindAgainUp(TvxTextEditorModel *AEditor);
    static bool Indent(TvxTextEditorModel *AEditor);
    static bool Unindent(TvxTextEditorModel *AEditor);
    static bool Tab(TvxTextEditorModel *AEditor);
    static bool UnTab(TvxTextEditorModel *AEditor);
    static bool Return(TvxTextEditorModel *AEditor);
    static bool Backspace(TvxTextEditorModel *AEditor);
    static bool BackspaceToken(TvxTextEditorModel *AEditor);
    static bool Delete(TvxTextEditorModel *AEditor);
    static bool DeleteToken(TvxTextEditorModel *AEditor);
    static bool Cut(TvxTextEditorModel *AEditor);
    static bool Copy(TvxTextEditorModel *AEditor);
    static bool Paste(TvxTextEditorModel *AEditor);
    static bool Comment(TvxTextEditorModel *AEditor);
    static bool Uncomment(TvxTextEditorModel *AEditor);
    static bool ClearSelection(TvxTextEditorModel *AEditor);
    static bool SelectAll(TvxTextEditorModel *AEditor);
    static bool Undo(TvxTextEditorModel *AEditor);
    static bool Redo(TvxTextEditorModel *AEditor);
    static bool MakeUpper(TvxTextEditorModel *AEditor);
    static bool MakeLower(TvxTextEditorModel *AEditor);
    static bool ScrollLineUp(TvxTextEditorModel *AEditor);
    static bool ScrollLineDown(TvxTextEditorModel *AEditor);

    // Word steps over visual lines.
    static TvxTextLocation WordLeftLocation(TvxTextEditorModel *AEditor, const TvxTextLocation &ALocation);
    static qint32 WordRightOffset(TvxTextEditorModel *AEditor, qint32 AOffset);
};
