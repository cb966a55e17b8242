/*
 * Turns key presses into editor commands and carries those commands out. ProcessDialogKey sorts
 * the modifiers into a column, has Find pick a table row by key, column and selection state,
 * applies the read-only and tab rules and calls the row's function. The class keeps no state:
 * caret, selection, text and options belong to the editor passed in. Lines count from 0, columns
 * and text offsets from 1, so a line ends at column Length() + 1 and the text at offset
 * TextLength() + 1. Caret commands move through MoveCaretTo, most selection commands through
 * MoveSelectionEnd.
 */
#include "editor/vxKeyboardActions.h"

#include "editor/vxTextEditorModel.h"
#include "editor/vxTextHelpers.h"

#include <array>

using A = TvxKeyboardActions;

namespace {

// clang-format off
const TvxKeyBinding cKeyMap[] = {
    {Qt::Key_Backspace, kcNone,      kwAlways, A::Backspace,      false, "Backspace"},
    {Qt::Key_Backspace, kcShift,     kwAlways, A::Backspace,      false, "Backspace"},
    {Qt::Key_Backspace, kcCtrl,      kwAlways, A::BackspaceToken, false, "BackspaceToken"},
    {Qt::Key_Backspace, kcCtrlShift, kwAlways, A::Backspace,      false, "Backspace"},
    {Qt::Key_Backspace, kcOther,     kwAlways, A::Backspace,      false, "Backspace"},
    {Qt::Key_Tab,     kcNone,  kwWithSelection,    A::Indent,   false, "Indent"},
    {Qt::Key_Tab,     kcShift, kwWithSelection,    A::Unindent, false, "Unindent"},
    {Qt::Key_Tab,     kcNone,  kwWithoutSelection, A::Tab,      false, "Tab"},
    {Qt::Key_Tab,     kcShift, kwWithoutSelection, A::UnTab,    false, "UnTab"},
    {Qt::Key_Backtab, kcShift, kwWithSelection,    A::Unindent, false, "Unindent"},
    {Qt::Key_Backtab, kcShift, kwWithoutSelection, A::UnTab,    false, "UnTab"},
    {Qt::Key_Return, kcNone,      kwAlways, A::Return, false, "Return"},
    {Qt::Key_Return, kcShift,     kwAlways, A::Return, false, "Return"},
    {Qt::Key_Return, kcCtrl,      kwAlways, A::Return, false, "Return"},
    {Qt::Key_Return, kcCtrlShift, kwAlways, A::Return, false, "Return"},
    {Qt::Key_Return, kcOther,     kwAlways, A::Return, false, "Return"},
    {Qt::Key_Enter,  kcNone,      kwAlways, A::Return, false, "Return"},
    {Qt::Key_Escape, kcNone,      kwAlways, A::ClearSelection, true, "ClearSelection"},
    {Qt::Key_Escape, kcShift,     kwAlways, A::ClearSelection, true, "ClearSelection"},
    {Qt::Key_Escape, kcCtrl,      kwAlways, A::ClearSelection, true, "ClearSelection"},
    {Qt::Key_Escape, kcCtrlShift, kwAlways, A::ClearSelection, true, "ClearSelection"},
    {Qt::Key_Escape, kcOther,     kwAlways, A::ClearSelection, true, "ClearSelection"},
    {Qt::Key_PageUp, kcNone,      kwAlways, A::MoveCaretPageUp,       true, "MoveCaretPageUp"},
    {Qt::Key_PageUp, kcShift,     kwAlways, A::ExtendSelectionPageUp, true, "ExtendSelectionPageUp"},
    {Qt::Key_PageUp, kcCtrl,      kwAlways, A::MoveCaretPageUp,       true, "MoveCaretPageUp"},
    {Qt::Key_PageUp, kcCtrlShift, kwAlways, A::MoveCaretPageUp,       true, "MoveCaretPageUp"},
    {Qt::Key_PageUp, kcOther,     kwAlways, A::MoveCaretPageUp,       true, "MoveCaretPageUp"},
    {Qt::Key_PageDown, kcNone,      kwAlways, A::MoveCaretPageDown,       true, "MoveCaretPageDown"},
    {Qt::Key_PageDown, kcShift,     kwAlways, A::ExtendSelectionPageDown, true, "ExtendSelectionPageDown"},
    {Qt::Key_PageDown, kcCtrl,      kwAlways, A::MoveCaretPageDown,       true, "MoveCaretPageDown"},
    {Qt::Key_PageDown, kcCtrlShift, kwAlways, A::MoveCaretPageDown,       true, "MoveCaretPageDown"},
    {Qt::Key_PageDown, kcOther,     kwAlways, A::MoveCaretPageDown,       true, "MoveCaretPageDown"},
    {Qt::Key_End, kcNone,      kwAlways, A::MoveCaretEnd,         true, "MoveCaretEnd"},
    {Qt::Key_End, kcShift,     kwAlways, A::ExtendSelectionEnd,   true, "ExtendSelectionEnd"},
    {Qt::Key_End, kcCtrl,      kwAlways, A::MoveCaretToEnd,       true, "MoveCaretToEnd"},
    {Qt::Key_End, kcCtrlShift, kwAlways, A::ExtendSelectionToEnd, true, "ExtendSelectionToEnd"},
    {Qt::Key_Home, kcNone,      kwAlways, A::MoveCaretHome,          true, "MoveCaretHome"},
    {Qt::Key_Home, kcShift,     kwAlways, A::ExtendSelectionHome,    true, "ExtendSelectionHome"},
    {Qt::Key_Home, kcCtrl,      kwAlways, A::MoveCaretToStart,       true, "MoveCaretToStart"},
    {Qt::Key_Home, kcCtrlShift, kwAlways, A::ExtendSelectionToStart, true, "ExtendSelectionToStart"},
    {Qt::Key_Left, kcNone,      kwAlways, A::MoveCaretLeft,           true, "MoveCaretLeft"},
    {Qt::Key_Left, kcShift,     kwAlways, A::ExtendSelectionLeft,     true, "ExtendSelectionLeft"},
    {Qt::Key_Left, kcCtrl,      kwAlways, A::MoveCaretWordLeft,       true, "MoveCaretWordLeft"},
    {Qt::Key_Left, kcCtrlShift, kwAlways, A::ExtendSelectionWordLeft, true, "ExtendSelectionWordLeft"},
    {Qt::Key_Right, kcNone,      kwAlways, A::MoveCaretRight,           true, "MoveCaretRight"},
    {Qt::Key_Right, kcShift,     kwAlways, A::ExtendSelectionRight,     true, "ExtendSelectionRight"},
    {Qt::Key_Right, kcCtrl,      kwAlways, A::MoveCaretWordRight,       true, "MoveCaretWordRight"},
    {Qt::Key_Right, kcCtrlShift, kwAlways, A::ExtendSelectionWordRight, true, "ExtendSelectionWordRight"},
    {Qt::Key_Up, kcNone,  kwAlways, A::MoveCaretUp,       true, "MoveCaretUp"},
    {Qt::Key_Up, kcShift, kwAlways, A::ExtendSelectionUp, true, "ExtendSelectionUp"},
    {Qt::Key_Up, kcCtrl,  kwAlways, A::ScrollLineUp,      true, "ScrollLineUp"},
    {Qt::Key_Down, kcNone,  kwAlways, A::MoveCaretDown,       true, "MoveCaretDown"},
    {Qt::Key_Down, kcShift, kwAlways, A::ExtendSelectionDown, true, "ExtendSelectionDown"},
    {Qt::Key_Down, kcCtrl,  kwAlways, A::ScrollLineDown,      true, "ScrollLineDown"},
    {Qt::Key_Insert, kcShift, kwAlways, A::Paste, false, "Paste"},
    {Qt::Key_Insert, kcCtrl,  kwAlways, A::Copy,  true,  "Copy"},
    {Qt::Key_Delete, kcNone,  kwAlways, A::Delete,      false, "Delete"},
    {Qt::Key_Delete, kcShift, kwAlways, A::Cut,         false, "Cut"},
    {Qt::Key_Delete, kcCtrl,  kwAlways, A::DeleteToken, false, "DeleteToken"},
    {Qt::Key_A, kcCtrl, kwAlways, A::SelectAll, false, "SelectAll"},
    {Qt::Key_C, kcCtrl, kwAlways, A::Copy,      true,  "Copy"},
    {Qt::Key_F, kcCtrl, kwAlways, A::Find,      true,  "Find"},
    {Qt::Key_H, kcCtrl, kwAlways, A::Replace,   false, "Replace"},
    {Qt::Key_L, kcCtrl, kwAlways, A::MakeLower, false, "MakeLower"},
    {Qt::Key_U, kcCtrl, kwAlways, A::MakeUpper, false, "MakeUpper"},
    {Qt::Key_V, kcCtrl, kwAlways, A::Paste,     false, "Paste"},
    {Qt::Key_X, kcCtrl, kwAlways, A::Cut,       false, "Cut"},
    {Qt::Key_Z, kcCtrl,      kwAlways, A::Undo, false, "Undo"},
    {Qt::Key_Z, kcCtrlShift, kwAlways, A::Redo, false, "Redo"},
    {Qt::Key_F3, kcNone,      kwAlways, A::FindAgainDown, true, "FindAgainDown"},
    {Qt::Key_F3, kcShift,     kwAlways, A::FindAgainUp,   true, "FindAgainUp"},
    {Qt::Key_F3, kcCtrl,      kwAlways, A::FindAgainDown, true, "FindAgainDown"},
    {Qt::Key_F3, kcCtrlShift, kwAlways, A::FindAgainDown, true, "FindAgainDown"},
    {Qt::Key_F3, kcOther,     kwAlways, A::FindAgainDown, true, "FindAgainDown"},
};
// clang-format on

bool IsBlank(QChar AChar)
{
    // Line breaks do not count as blank, so the indent scan in Return cannot run over one.
    return AChar == QLatin1Char(' ') || AChar == QLatin1Char('\t');
}

// Moves the caret after clearing the selection; true when it moved.
bool MoveCaretTo(TvxTextEditorModel *AEditor, const TvxTextLocation &ALocation)
{
    // The old position is read after the selection is cleared, so the result speaks only of the
    // move itself. The position is read back instead of being compared with ALocation, because the
    // caret may settle somewhere other than where it was sent.
    AEditor->ClearSelection();
    const TvxTextLocation old = AEditor->Caret()->VisualPosition();
    AEditor->Caret()->SetVisualPosition(ALocation);
    return AEditor->Caret()->VisualPosition() != old;
}

bool MoveSelectionEnd(TvxTextEditorModel *AEditor, qint32 AOffset)
{
    // Reads the end back after setting it, so an offset equal to the current end gives false and
    // the key is passed on.
    const qint32 old = AEditor->SelectionEnd();
    AEditor->SetSelectionEnd(AOffset);
    return AEditor->SelectionEnd() != old;
}

TvxTextLocation EndOfLine(TvxTextEditorModel *AEditor, int ALine)
{
    // The column just behind the last character: 6 for a line of 5 characters, 1 for an empty
    // line.
    return TvxTextLocation(ALine, AEditor->VisualLine(ALine)->Length() + 1);
}

} // namespace

TvxKeyColumn TvxKeyboardActions::ColumnOf(Qt::KeyboardModifiers AModifiers)
{
    // Drops the other modifier bits first, such as the one Qt sets for keypad keys. With that bit
    // left in, the keypad's Enter would fall into kcOther, where Key_Enter has no row.
    const Qt::KeyboardModifiers state =
        AModifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (state == Qt::NoModifier)
        return kcNone;
    if (state == Qt::ShiftModifier)
        return kcShift;
    if (state == Qt::ControlModifier)
        return kcCtrl;
    if (state == (Qt::ControlModifier | Qt::ShiftModifier))
        return kcCtrlShift;
    return kcOther;
}

std::span<const TvxKeyBinding> TvxKeyboardActions::KeyMap()
{
    // The span refers to the static table, so it stays valid for the whole run, as do the row
    // pointers that Find returns.
    return cKeyMap;
}

const TvxKeyBinding *TvxKeyboardActions::Find(int AKey, TvxKeyColumn AColumn, bool ASelection)
{
    // The first fitting row wins. Tab without modifiers has two rows, one for each selection
    // state, so exactly one of them fits; Ctrl+Tab has none and ends in nullptr. A new row that
    // overlaps an existing one must stand before it to take effect.
    for (const TvxKeyBinding &binding : cKeyMap) {
        if (binding.Key != AKey || binding.Column != AColumn)
            continue;
        if ((binding.Condition == kwWithSelection && !ASelection)
            || (binding.Condition == kwWithoutSelection && ASelection))
            continue;
        return &binding;
    }
    return nullptr;
}

bool TvxKeyboardActions::ProcessDialogKey(TvxTextEditorModel *AEditor, int AKey, Qt::KeyboardModifiers AModifiers)
{
    // The three-argument Find is the table lookup; the overload that takes only the editor is the
    // search command. The selection state is taken here, before the command can change it.
    const TvxKeyBinding *binding = Find(AKey, ColumnOf(AModifiers), AEditor->HasSelection());
    if (!binding)
        return false;
    // Refusing here, before the call, means the commands need no read-only check of their own. It
    // also means that code calling a command directly gets no such check.
    if (!binding->ReadOnly && AEditor->Options()->ReadOnly())
        return false;
    // Holds for all Tab and Backtab rows, with or without a selection. Indent and Unindent rely on
    // it, as they do not look at AcceptTabs themselves; refusing lets the key move the focus
    // instead.
    if ((AKey == Qt::Key_Tab || AKey == Qt::Key_Backtab) && !AEditor->Options()->AcceptTabs())
        return false;
    return binding->Command(AEditor);
}

// --- caret movement ---------------------------------------------------------------

bool TvxKeyboardActions::MoveCaretLeft(TvxTextEditorModel *AEditor)
{
    const TvxTextLocation caret = AEditor->Caret()->VisualPosition();
    // The step is the length of the character before the caret, not a fixed 1, so a character that
    // takes up more than one position is crossed in one go.
    if (caret.Column > 1)
        return MoveCaretTo(AEditor, TvxTextLocation(caret.Line, caret.Column - AEditor->CharLengthBefore(AEditor->Caret()->Offset())));
    // From column 1 the caret goes behind the last character of the line above.
    if (caret.Line > 0)
        return MoveCaretTo(AEditor, EndOfLine(AEditor, caret.Line - 1));
    // At the very start of the text there is nowhere to go, but the selection is still dropped
    // although the answer is false.
    AEditor->ClearSelection();
    return false;
}

bool TvxKeyboardActions::MoveCaretRight(TvxTextEditorModel *AEditor)
{
    const TvxTextLocation caret = AEditor->Caret()->VisualPosition();
    // A column up to Length() has a character to step over. In a line of 5 characters, columns 1
    // to 5 step right and column 6 wraps to column 1 of the next line.
    if (caret.Column <= AEditor->VisualLine(caret.Line)->Length())
        return MoveCaretTo(AEditor, TvxTextLocation(caret.Line, caret.Column + AEditor->CharLengthAt(AEditor->Caret()->Offset())));
    if (caret.Line < AEditor->VisualLineCount() - 1)
        return MoveCaretTo(AEditor, TvxTextLocation(caret.Line + 1, 1));
    AEditor->ClearSelection();
    return false;
}

bool TvxKeyboardActions::MoveCaretUp(TvxTextEditorModel *AEditor)
{
    // The position is taken before the selection is cleared, so the move starts from where the
    // caret stood when the key was pressed.
    const TvxTextLocation caret = AEditor->Caret()->VisualPosition();
    AEditor->ClearSelection();
    if (caret.Line == 0)
        return false;
    // The column is handed on unchanged; fitting it to a shorter line is left to the caret,
    // whereas ExtendSelectionUp limits it itself.
    return MoveCaretTo(AEditor, TvxTextLocation(caret.Line - 1, caret.Column));
}

bool TvxKeyboardActions::MoveCaretDown(TvxTextEditorModel *AEditor)
{
    const TvxTextLocation caret = AEditor->Caret()->VisualPosition();
    AEditor->ClearSelection();
    // On the last line only the selection goes; the caret stays and the answer is false.
    if (caret.Line >= AEditor->VisualLineCount() - 1)
        return false;
    return MoveCaretTo(AEditor, TvxTextLocation(caret.Line + 1, caret.Column));
}

bool TvxKeyboardActions::MoveCaretPageUp(TvxTextEditorModel *AEditor)
{
    const TvxTextLocation caret = AEditor->Caret()->VisualPosition();
    AEditor->ClearSelection();
    const qint32 target = std::max(caret.Line - AEditor->VisibleLinesCount(), 0);
    if (target == caret.Line)
        return false;
    return MoveCaretTo(AEditor, TvxTextLocation(target, caret.Column));
}

bool TvxKeyboardActions::MoveCaretPageDown(TvxTextEditorModel *AEditor)
{
    const TvxTextLocation caret = AEditor->Caret()->VisualPosition();
    AEditor->SetFirstVisibleLine(AEditor->FirstVisibleLine() + AEditor->VisibleLinesCount());
    MoveCaretTo(AEditor, TvxTextLocation(caret.Line + AEditor->VisibleLinesCount(), caret.Column));
    // The result of the move is not used, so the key counts as handled even when the caret stays
    // put.
    return true;
}

bool TvxKeyboardActions::MoveCaretToStart(TvxTextEditorModel *AEditor)
{
    return MoveCaretTo(AEditor, TvxTextLocation(0, 1));
}

bool TvxKeyboardActions::MoveCaretHome(TvxTextEditorModel *AEditor)
{
    return MoveCaretTo(AEditor, TvxTextLocation(AEditor->Caret()->Line(), 1));
}

bool TvxKeyboardActions::MoveCaretEnd(TvxTextEditorModel *AEditor)
{
    return MoveCaretTo(AEditor, EndOfLine(AEditor, AEditor->Caret()->Line()));
}

bool TvxKeyboardActions::MoveCaretToEnd(TvxTextEditorModel *AEditor)
{
    // A text of 10 characters has its last one at offset 10, so the place behind it is offset 11.
    return MoveCaretTo(AEditor, AEditor->OffsetToVisualLocation(AEditor->Document()->TextLength() + 1));
}

TvxTextLocation TvxKeyboardActions::WordLeftLocation(TvxTextEditorModel *AEditor, const TvxTextLocation &ALocation)
{
    // The start of the text is its own answer. Testing it first also guarantees that a location in
    // column 1 below has a line above it.
    if (ALocation == TvxTextLocation(0, 1))
        return ALocation;
    if (ALocation.Column == 1)
        return EndOfLine(AEditor, ALocation.Line - 1);
    const qint32 start =
        TvxTextHelpers::FindWordStartAtLeft(AEditor->Document(), AEditor->VisualLocationToOffset(ALocation));
    // The word search works on the whole document and may land before this visual line; column 1
    // is the limit then. With a line starting at offset 21, a word start at 25 gives column 5 and
    // one at 18 gives column 1.
    const qint32 lineOffset = AEditor->VisualLine(ALocation.Line)->Offset();
    return TvxTextLocation(ALocation.Line, start < lineOffset ? 1 : start - lineOffset + 1);
}

qint32 TvxKeyboardActions::WordRightOffset(TvxTextEditorModel *AEditor, qint32 AOffset)
{
    // An offset behind the last character is returned as it is, which callers read as no movement.
    if (AOffset > AEditor->Document()->TextLength())
        return AOffset;
    const TvxTextLocation location = AEditor->OffsetToVisualLocation(AOffset);
    const TvxVisualLine *line = AEditor->VisualLine(location.Line);
    // At the end of a line the step goes to the start of the next one; on the last line the offset
    // comes back unchanged.
    if (AOffset >= line->LineEnd()) {
        if (location.Line + 1 < AEditor->VisualLineCount())
            return AEditor->VisualLine(location.Line + 1)->Offset();
        return AOffset;
    }
    // The line end is a stop of its own. If the next word starts at offset 40 and the line ends at
    // 33, the first step gives 33 and only the following one enters the next line.
    return std::min(TvxTextHelpers::FindWordStartAtRight(AEditor->Document(), AOffset), line->LineEnd());
}

bool TvxKeyboardActions::MoveCaretWordLeft(TvxTextEditorModel *AEditor)
{
    const TvxTextLocation caret = AEditor->Caret()->VisualPosition();
    // Column 1 is settled here, apart from WordLeftLocation, because the start of the text has to
    // answer false while any other line start moves to the end of the line above.
    if (caret.Column == 1) {
        if (caret.Line == 0) {
            AEditor->ClearSelection();
            return false;
        }
        MoveCaretTo(AEditor, EndOfLine(AEditor, caret.Line - 1));
        return true;
    }
    TvxTextLocation target = WordLeftLocation(AEditor, caret);
    // If the search finds no earlier word start, the caret goes to the start of the line, so that
    // the key does not get stuck in the middle of it.
    if (target == caret)
        target = TvxTextLocation(caret.Line, 1);
    MoveCaretTo(AEditor, target);
    return true;
}

bool TvxKeyboardActions::MoveCaretWordRight(TvxTextEditorModel *AEditor)
{
    // Offset and target are both worked out before the selection is cleared, so clearing cannot
    // shift the starting point.
    const qint32 offset = AEditor->Caret()->Offset();
    const qint32 target = WordRightOffset(AEditor, offset);
    AEditor->ClearSelection();
    // An unchanged offset means the end of the text; the selection has been cleared all the same.
    if (target == offset)
        return false;
    MoveCaretTo(AEditor, AEditor->OffsetToVisualLocation(target));
    return true;
}

// --- selection extension ----------------------------------------------------------

bool TvxKeyboardActions::ExtendSelectionLeft(TvxTextEditorModel *AEditor)
{
    // Starts from the end of the selection, not from the caret, and moves only that end.
    const qint32 end = AEditor->SelectionEnd();
    const TvxTextLocation location = AEditor->OffsetToVisualLocation(end);
    // Offset 1 remains the target when the end is at the start of the text. MoveSelectionEnd then
    // sees no change and answers false.
    qint32 target = 1;
    if (location.Column > 1)
        target = end - AEditor->CharLengthBefore(end);
    else if (location.Line > 0)
        target = AEditor->VisualLine(location.Line - 1)->LineEnd();
    return MoveSelectionEnd(AEditor, target);
}

bool TvxKeyboardActions::ExtendSelectionRight(TvxTextEditorModel *AEditor)
{
    // The start has to be saved first because MoveCaretRight clears the selection. The range is
    // then rebuilt from the saved start to the new caret offset, also when the caret could not
    // move, so the last step never loses the selection.
    const qint32 start = AEditor->SelectionStart();
    const bool moved = MoveCaretRight(AEditor);
    AEditor->SetSelection(start, AEditor->Caret()->Offset());
    return moved;
}

bool TvxKeyboardActions::ExtendSelectionUp(TvxTextEditorModel *AEditor)
{
    const TvxTextLocation location = AEditor->OffsetToVisualLocation(AEditor->SelectionEnd());
    if (location.Line == 0)
        return false;
    // Limits the column to the end of the line above: column 12 over a line of 7 characters
    // becomes 8. The wider column is not remembered, since the next press works its location out
    // from SelectionEnd again.
    const qint32 column = std::min(location.Column, AEditor->VisualLine(location.Line - 1)->Length() + 1);
    return MoveSelectionEnd(AEditor, AEditor->VisualLocationToOffset(TvxTextLocation(location.Line - 1, column)));
}

bool TvxKeyboardActions::ExtendSelectionDown(TvxTextEditorModel *AEditor)
{
    const TvxTextLocation location = AEditor->OffsetToVisualLocation(AEditor->SelectionEnd());
    // There is no line below the last one, so the selection runs to the end of that line. Once it
    // is there, a further press answers false.
    if (location.Line >= AEditor->VisualLineCount() - 1)
        return MoveSelectionEnd(AEditor, AEditor->VisualLocationToOffset(EndOfLine(AEditor, location.Line)));
    const qint32 column = std::min(location.Column, AEditor->VisualLine(location.Line + 1)->Length() + 1);
    return MoveSelectionEnd(AEditor, AEditor->VisualLocationToOffset(TvxTextLocation(location.Line + 1, column)));
}

bool TvxKeyboardActions::ExtendSelectionPageUp(TvxTextEditorModel *AEditor)
{
    // Paging measures from the caret, while the single-line steps measure from SelectionEnd.
    const TvxTextLocation caret = AEditor->Caret()->VisualPosition();
    if (caret.Line == 0)
        return false;
    const qint32 line = caret.Line - AEditor->VisibleLinesCount();
    if (line < 0)
        return MoveSelectionEnd(AEditor, 1);
    const qint32 column = std::min(caret.Column, AEditor->VisualLine(line)->Length() + 1);
    return MoveSelectionEnd(AEditor, AEditor->VisualLocationToOffset(TvxTextLocation(line, column)));
}

bool TvxKeyboardActions::ExtendSelectionPageDown(TvxTextEditorModel *AEditor)
{
    const TvxTextLocation caret = AEditor->Caret()->VisualPosition();
    if (caret.Line >= AEditor->VisualLineCount() - 1)
        return false;
    const qint32 line = caret.Line + AEditor->VisibleLinesCount();
    if (line >= AEditor->VisualLineCount())
        return MoveSelectionEnd(AEditor, AEditor->Document()->TextLength() + 1);
    const qint32 column = std::min(caret.Column, AEditor->VisualLine(line)->Length() + 1);
    return MoveSelectionEnd(AEditor, AEditor->VisualLocationToOffset(TvxTextLocation(line, column)));
}

bool TvxKeyboardActions::ExtendSelectionToStart(TvxTextEditorModel *AEditor)
{
    // Offset 1 is the start of the text, so a smaller value than 2 leaves nothing to extend.
    if (AEditor->SelectionEnd() < 2)
        return false;
    return MoveSelectionEnd(AEditor, 1);
}

bool TvxKeyboardActions::ExtendSelectionHome(TvxTextEditorModel *AEditor)
{
    // The home position is that of the visual line holding the selection's end, which need not be
    // the line where the selection started.
    const TvxTextLocation location = AEditor->OffsetToVisualLocation(AEditor->SelectionEnd());
    if (location.Column < 2)
        return false;
    return MoveSelectionEnd(AEditor, AEditor->VisualLocationToOffset(TvxTextLocation(location.Line, 1)));
}

bool TvxKeyboardActions::ExtendSelectionEnd(TvxTextEditorModel *AEditor)
{
    const TvxTextLocation location = AEditor->OffsetToVisualLocation(AEditor->SelectionEnd());
    // Column Length() + 1 is already the end of the line; in a line of 5 characters, column 6
    // stops here.
    if (location.Column > AEditor->VisualLine(location.Line)->Length())
        return false;
    return MoveSelectionEnd(AEditor, AEditor->VisualLocationToOffset(EndOfLine(AEditor, location.Line)));
}

bool TvxKeyboardActions::ExtendSelectionToEnd(TvxTextEditorModel *AEditor)
{
    // An end behind the last character is already at TextLength() + 1.
    if (AEditor->SelectionEnd() > AEditor->Document()->TextLength())
        return false;
    return MoveSelectionEnd(AEditor, AEditor->Document()->TextLength() + 1);
}

bool TvxKeyboardActions::ExtendSelectionWordLeft(TvxTextEditorModel *AEditor)
{
    // Takes the same word steps as the caret command, so from column 1 the end goes to the end of
    // the line above, and at the start of the text it stays and the answer is false.
    const TvxTextLocation location = AEditor->OffsetToVisualLocation(AEditor->SelectionEnd());
    return MoveSelectionEnd(AEditor, AEditor->VisualLocationToOffset(WordLeftLocation(AEditor, location)));
}

bool TvxKeyboardActions::ExtendSelectionWordRight(TvxTextEditorModel *AEditor)
{
    // WordRightOffset takes and returns offsets, so no conversion to a location is needed; it
    // stops at line ends just as the caret command does.
    return MoveSelectionEnd(AEditor, WordRightOffset(AEditor, AEditor->SelectionEnd()));
}

// --- editing and other commands -----------------------------------------------------

bool TvxKeyboardActions::Find(TvxTextEditorModel *AEditor) { return AEditor->ShowFindDialog(false); }
// Find and Replace open the same dialog and differ only in this flag; the editor's own answer is
// passed back.
bool TvxKeyboardActions::Replace(TvxTextEditorModel *AEditor) { return AEditor->ShowFindDialog(true); }
// Has no row in the key map, where F3 runs FindAgainDown or FindAgainUp, so it can only be called
// directly.
bool TvxKeyboardActions::SearchAgain(TvxTextEditorModel *AEditor) { return AEditor->SearchAgain(); }

bool TvxKeyboardActions::FindAgainDown(TvxTextEditorModel *AEditor)
{
    // Without a find controller there is no search to repeat, and false lets F3 go on to the
    // platform.
    if (!AEditor->FindControllerExists())
        return false;
    AEditor->F3KeyPressed(false);
    return true;
}

bool TvxKeyboardActions::FindAgainUp(TvxTextEditorModel *AEditor)
{
    if (!AEditor->FindControllerExists())
        return false;
    // The flag is the direction: true searches up, false in FindAgainDown searches down.
    AEditor->F3KeyPressed(true);
    return true;
}

bool TvxKeyboardActions::Indent(TvxTextEditorModel *AEditor)
{
    // The key map leads here only with a selection; without one the same key runs Tab.
    AEditor->IndentSelectedLines();
    return true;
}

bool TvxKeyboardActions::Unindent(TvxTextEditorModel *AEditor)
{
    AEditor->UnindentSelectedLines();
    return true;
}

bool TvxKeyboardActions::Tab(TvxTextEditorModel *AEditor)
{
    // Repeats the test of ProcessDialogKey so that a direct call obeys the option too.
    if (!AEditor->Options()->AcceptTabs())
        return false;
    AEditor->InsertString(AEditor->GetIndentString());
    return true;
}

bool TvxKeyboardActions::UnTab(TvxTextEditorModel *AEditor)
{
    if (!AEditor->Options()->AcceptTabs())
        return false;
    const qint32 offset = AEditor->Caret()->Offset();
    const QString &text = AEditor->Document()->Text();
    // Offsets start at 1 and string indexes at 0, so text[offset - 2] is the character before the
    // caret, and offset > 1 keeps the index from going negative. A tab there is stepped over as
    // one character, anything else by the length of the indent string.
    const qint32 step = offset > 1 && text[offset - 2] == QLatin1Char('\t') ? 1 : qint32(AEditor->GetIndentString().size());
    const qint32 lineStart = AEditor->VisualLine(AEditor->Caret()->Line())->Offset();
    AEditor->ClearSelection();
    // Only the caret goes back; no text is removed, as both ends of the selection get the same
    // offset. The line start is the limit: with the line at 21, the caret at 23 and a step of 4,
    // 19 becomes 21.
    AEditor->SetSelection(std::max(offset - step, lineStart), std::max(offset - step, lineStart));
    return true;
}

bool TvxKeyboardActions::Return(TvxTextEditorModel *AEditor)
{
    QString indent;
    if (AEditor->Options()->AutoIndent()) {
        const TvxVisualLine *line = AEditor->VisualLine(AEditor->Caret()->Line());
        const QString &text = AEditor->Document()->Text();
        // Copies the leading blanks only as far as the caret, so Return pressed in column 3 of a
        // line indented by 4 spaces carries over 2. text[offset - 1] is the character at offset.
        for (qint32 offset = line->Offset(); offset < AEditor->Caret()->Offset() && IsBlank(text[offset - 1]); ++offset)
            indent += text[offset - 1];
    }
    // The indent must be collected before this point, because inserting the break changes both the
    // text and the line the caret is on.
    AEditor->InsertString(AEditor->LineBreak());
    if (!indent.isEmpty())
        AEditor->InsertString(indent);
    return true;
}

bool TvxKeyboardActions::Backspace(TvxTextEditorModel *AEditor)
{
    AEditor->Backspace();
    return true;
}

bool TvxKeyboardActions::BackspaceToken(TvxTextEditorModel *AEditor)
{
    const qint32 offset = AEditor->Caret()->Offset();
    // Replaces whatever was selected with the stretch from the word start to the caret, then
    // leaves the removal to the editor's ordinary Backspace.
    AEditor->SetSelection(TvxTextHelpers::FindWordStart(AEditor->Document(), offset), offset);
    AEditor->Backspace();
    return true;
}

bool TvxKeyboardActions::Delete(TvxTextEditorModel *AEditor)
{
    AEditor->Delete();
    return true;
}

bool TvxKeyboardActions::DeleteToken(TvxTextEditorModel *AEditor)
{
    const qint32 offset = AEditor->Caret()->Offset();
    // Mirror of BackspaceToken: the range runs from the caret to the word end and is left to the
    // editor's Delete.
    AEditor->SetSelection(offset, TvxTextHelpers::FindWordEnd(AEditor->Document(), offset));
    AEditor->Delete();
    return true;
}

bool TvxKeyboardActions::Cut(TvxTextEditorModel *AEditor)
{
    AEditor->ClipboardCut();
    return true;
}

bool TvxKeyboardActions::Copy(TvxTextEditorModel *AEditor)
{
    // The option is set before the copy and not set back here; SelectAll and the two scroll
    // commands do the same.
    AEditor->Options()->SetAutoClearSelection(false);
    AEditor->ClipboardCopy();
    return true;
}

bool TvxKeyboardActions::Paste(TvxTextEditorModel *AEditor)
{
    AEditor->ClipboardPaste();
    return true;
}

// Like Uncomment, this has no key of its own in the map and is reached by a direct call.
bool TvxKeyboardActions::Comment(TvxTextEditorModel *AEditor)
{
    AEditor->CommentSelectedLines();
    return true;
}

bool TvxKeyboardActions::Uncomment(TvxTextEditorModel *AEditor)
{
    AEditor->UncommentSelectedLines();
    return true;
}

bool TvxKeyboardActions::ClearSelection(TvxTextEditorModel *AEditor)
{
    // Without a selection the answer is false, so Escape stays available to the platform, for
    // instance to close a dialog.
    if (!AEditor->HasSelection())
        return false;
    AEditor->ClearSelection();
    return true;
}

bool TvxKeyboardActions::SelectAll(TvxTextEditorModel *AEditor)
{
    // The first visible line is saved and put back after selecting, so the view stays where the
    // user was reading even if SelectAll scrolls.
    const qint32 first = AEditor->FirstVisibleLine();
    AEditor->Options()->SetAutoClearSelection(false);
    AEditor->SelectAll();
    AEditor->SetFirstVisibleLine(first);
    return true;
}

bool TvxKeyboardActions::Undo(TvxTextEditorModel *AEditor)
{
    // Each BeginUpdate needs its EndUpdate. The catch block makes the call when Undo throws and
    // then rethrows, so the caller still sees the error and the editor is not left in its updating
    // state.
    AEditor->BeginUpdate();
    try {
        AEditor->Document()->Undo();
    } catch (...) {
        AEditor->EndUpdate();
        throw;
    }
    AEditor->EndUpdate();
    return true;
}

bool TvxKeyboardActions::Redo(TvxTextEditorModel *AEditor)
{
    // Answers true without asking whether the document had anything to redo, so the key is always
    // used up here.
    AEditor->Document()->Redo();
    return true;
}

bool TvxKeyboardActions::MakeUpper(TvxTextEditorModel *AEditor)
{
    AEditor->MakeUpper();
    return true;
}

bool TvxKeyboardActions::MakeLower(TvxTextEditorModel *AEditor)
{
    AEditor->MakeLower();
    return true;
}

bool TvxKeyboardActions::ScrollLineUp(TvxTextEditorModel *AEditor)
{
    AEditor->Options()->SetAutoClearSelection(false);
    // Scrolls the view without setting the caret. At the top this passes -1, so keeping within
    // range is up to SetFirstVisibleLine.
    AEditor->SetFirstVisibleLine(AEditor->FirstVisibleLine() - 1);
    return true;
}

bool TvxKeyboardActions::ScrollLineDown(TvxTextEditorModel *AEditor)
{
    AEditor->Options()->SetAutoClearSelection(false);
    // Here too the new line number is not checked against the end of the text before it is passed
    // on.
    AEditor->SetFirstVisibleLine(AEditor->FirstVisibleLine() + 1);
    return true;
}
