// The key map run as a table: key and modifiers on a given text, caret and
// selection, read-only or not; the answer, the text and the selection after.

#include "editor/vxKeyboardActions.h"

#include "model_fixture.h"

using KeyMap = TModelTest;

namespace {

// A row states the exact modifier set, so Alt+Left is a different case from plain Left and is
// expected to go unhandled.
constexpr Qt::KeyboardModifiers None = Qt::NoModifier;
constexpr Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
// The combination is a case of its own and does not fall back to Ctrl or Shift alone: Shift+Down
// selects and Ctrl+Down scrolls, yet Ctrl+Shift+Down is expected to do nothing.
const Qt::KeyboardModifiers CtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers Alt = Qt::AltModifier;

// Rows fill this struct by position, so a field inserted in the middle shifts the values of the
// rows written so far. Setup comes first, then the key, then the expected outcome.
struct TKeyCase
{
    const char *Name;
    const char *Text;
    // Offsets count from 1 and name the gap before a character, so a text of n characters has
    // carets 1 to n + 1. Start may be greater than end: Shift+Page Up from 11 expects 11, 1, a
    // selection made backwards.
    qint32 SelStart, SelEnd;  // the end is the caret
    bool ReadOnly;
    int Key;
    Qt::KeyboardModifiers Modifiers;
    // The answer of ProcessDialogKey. Each row that expects false also expects text and selection
    // unchanged. The reverse does not hold: Page Down on the last line is handled although nothing
    // moves.
    bool Handled;
    const char *Result;  // nil: the text is unchanged
    qint32 NewStart, NewEnd;
};

const char *const cLines = "abc\ndef ghi\njk";

} // namespace

TEST_F(KeyMap, TableOfKeys)
{
    // Some rows worked out. Left with 2 to 6 selected starts from the caret, so 6 becomes 5.
    // Return in two tabs and an x at caret 2 copies the one tab before the caret: 2 + 2 for CR LF
    // + 1 gives 5. Shift+Tab without a selection only moves the caret, here from 7 to 3.
    // Unindenting with the end at 9, inside the second line's blanks, puts the end at that line's
    // new start, 4.
    const TKeyCase cases[] = {
        // Movement.
        {"Left", cLines, 6, 6, false, Qt::Key_Left, None, true, nullptr, 5, 5},
        {"Left at the start of a line goes to the end of the previous one", cLines, 5, 5, false, Qt::Key_Left, None, true, nullptr, 4, 4},
        {"Left at the start of the text", cLines, 1, 1, false, Qt::Key_Left, None, false, nullptr, 1, 1},
        {"Left clears a selection", cLines, 2, 6, false, Qt::Key_Left, None, true, nullptr, 5, 5},
        {"Right at the end of a line", cLines, 4, 4, false, Qt::Key_Right, None, true, nullptr, 5, 5},
        {"Up on line 0 is not handled", cLines, 2, 2, false, Qt::Key_Up, None, false, nullptr, 2, 2},
        {"Up keeps the column", cLines, 11, 11, false, Qt::Key_Up, None, true, nullptr, 4, 4},
        {"Down on the last line is not handled", cLines, 14, 14, false, Qt::Key_Down, None, false, nullptr, 14, 14},
        {"Page Down on the last line is handled", cLines, 14, 14, false, Qt::Key_PageDown, None, true, nullptr, 14, 14},
        {"Page Up on line 0 is not handled", cLines, 2, 2, false, Qt::Key_PageUp, None, false, nullptr, 2, 2},
        {"Home", cLines, 7, 7, false, Qt::Key_Home, None, true, nullptr, 5, 5},
        {"Home at column 1", cLines, 5, 5, false, Qt::Key_Home, None, false, nullptr, 5, 5},
        {"End", cLines, 5, 5, false, Qt::Key_End, None, true, nullptr, 12, 12},
        {"Ctrl+Home", cLines, 7, 7, false, Qt::Key_Home, Ctrl, true, nullptr, 1, 1},
        {"Ctrl+End", cLines, 7, 7, false, Qt::Key_End, Ctrl, true, nullptr, 15, 15},
        {"Ctrl+Right to the next word", cLines, 5, 5, false, Qt::Key_Right, Ctrl, true, nullptr, 9, 9},
        {"Ctrl+Right at the end of a line", cLines, 12, 12, false, Qt::Key_Right, Ctrl, true, nullptr, 13, 13},
        {"Ctrl+Left to the word start", cLines, 11, 11, false, Qt::Key_Left, Ctrl, true, nullptr, 9, 9},
        {"Ctrl+Left at column 1", cLines, 5, 5, false, Qt::Key_Left, Ctrl, true, nullptr, 4, 4},
        // Selection.
        {"Shift+Right", cLines, 5, 5, false, Qt::Key_Right, Shift, true, nullptr, 5, 6},
        {"Shift+Left", cLines, 5, 6, false, Qt::Key_Left, Shift, true, nullptr, 5, 5},
        {"Shift+Down", cLines, 2, 2, false, Qt::Key_Down, Shift, true, nullptr, 2, 6},
        {"Shift+Down on the last line goes to its end", cLines, 13, 13, false, Qt::Key_Down, Shift, true, nullptr, 13, 15},
        {"Shift+Up on line 0", cLines, 2, 2, false, Qt::Key_Up, Shift, false, nullptr, 2, 2},
        {"Shift+Page Up near the top selects to the start", cLines, 11, 11, false, Qt::Key_PageUp, Shift, true, nullptr, 11, 1},
        {"Shift+Page Down near the end selects to the end", cLines, 6, 6, false, Qt::Key_PageDown, Shift, true, nullptr, 6, 15},
        {"Shift+End", cLines, 6, 6, false, Qt::Key_End, Shift, true, nullptr, 6, 12},
        {"Ctrl+Shift+Home", cLines, 6, 6, false, Qt::Key_Home, CtrlShift, true, nullptr, 6, 1},
        {"Ctrl+Shift+End", cLines, 6, 6, false, Qt::Key_End, CtrlShift, true, nullptr, 6, 15},
        {"Ctrl+Shift+Right", cLines, 5, 5, false, Qt::Key_Right, CtrlShift, true, nullptr, 5, 9},
        {"Ctrl+Shift+Up does nothing", cLines, 6, 6, false, Qt::Key_Up, CtrlShift, false, nullptr, 6, 6},
        {"Ctrl+Shift+Down does nothing", cLines, 6, 6, false, Qt::Key_Down, CtrlShift, false, nullptr, 6, 6},
        {"Escape clears a selection", cLines, 2, 6, false, Qt::Key_Escape, None, true, nullptr, 6, 6},
        {"Escape without a selection", cLines, 2, 2, false, Qt::Key_Escape, None, false, nullptr, 2, 2},
        {"Ctrl+A", cLines, 2, 2, false, Qt::Key_A, Ctrl, true, nullptr, 1, 15},
        {"Alt+Left has no row", cLines, 6, 6, false, Qt::Key_Left, Alt, false, nullptr, 6, 6},
        // Editing.
        {"Return keeps the blanks before the caret", "\t\tx", 2, 2, false, Qt::Key_Return, None, true, "\t\r\n\t\tx", 5, 5},
        {"Return without indentation", "ab", 2, 2, false, Qt::Key_Return, None, true, "a\r\nb", 4, 4},
        {"Tab inserts the indent unit", "ab", 2, 2, false, Qt::Key_Tab, None, true, "a    b", 6, 6},
        {"Tab with a selection indents", "ab\ncd", 1, 5, false, Qt::Key_Tab, None, true, "    ab\n    cd", 1, 13},
        {"Shift+Tab with a selection unindents", "    ab\n    cd", 1, 9, false, Qt::Key_Tab, Shift, true, "ab\ncd", 1, 4},  // the end was in the removed indentation
        {"Shift+Tab moves back one indent unit", "      x", 7, 7, false, Qt::Key_Tab, Shift, true, nullptr, 3, 3},
        {"Shift+Tab after a tab moves back one", "a\t\tx", 4, 4, false, Qt::Key_Tab, Shift, true, nullptr, 3, 3},
        {"Shift+Tab stops at the line start", "ab\n  x", 6, 6, false, Qt::Key_Tab, Shift, true, nullptr, 4, 4},
        {"Backspace", "abc", 3, 3, false, Qt::Key_Backspace, None, true, "ac", 2, 2},
        {"Ctrl+Backspace removes the word before", "select abc", 11, 11, false, Qt::Key_Backspace, Ctrl, true, "select ", 8, 8},
        {"Delete", "abc", 2, 2, false, Qt::Key_Delete, None, true, "ac", 2, 2},
        {"Ctrl+Delete removes the word after", "abc def", 1, 1, false, Qt::Key_Delete, Ctrl, true, " def", 1, 1},
        {"Ctrl+U", "abc", 1, 3, false, Qt::Key_U, Ctrl, true, "ABc", 3, 3},
        {"Ctrl+L", "ABC", 1, 3, false, Qt::Key_L, Ctrl, true, "abC", 3, 3},
        {"F3 before any find", cLines, 2, 2, false, Qt::Key_F3, None, false, nullptr, 2, 2},
        {"Ctrl+F without a find dialog", cLines, 2, 2, false, Qt::Key_F, Ctrl, false, nullptr, 2, 2},
        // Read-only: moving, Escape and copying work; changes reach the platform.
        {"read-only Left", cLines, 6, 6, true, Qt::Key_Left, None, true, nullptr, 5, 5},
        {"read-only Shift+End", cLines, 6, 6, true, Qt::Key_End, Shift, true, nullptr, 6, 12},
        {"read-only Escape", cLines, 2, 6, true, Qt::Key_Escape, None, true, nullptr, 6, 6},
        {"read-only Ctrl+C", cLines, 2, 6, true, Qt::Key_C, Ctrl, true, nullptr, 2, 6},
        {"read-only Ctrl+Insert", cLines, 2, 6, true, Qt::Key_Insert, Ctrl, true, nullptr, 2, 6},
        {"read-only Backspace", cLines, 6, 6, true, Qt::Key_Backspace, None, false, nullptr, 6, 6},
        {"read-only Delete", cLines, 6, 6, true, Qt::Key_Delete, None, false, nullptr, 6, 6},
        {"read-only Tab", cLines, 6, 6, true, Qt::Key_Tab, None, false, nullptr, 6, 6},
        {"read-only Return", cLines, 6, 6, true, Qt::Key_Return, None, false, nullptr, 6, 6},
        {"read-only Shift+Insert", cLines, 6, 6, true, Qt::Key_Insert, Shift, false, nullptr, 6, 6},
        {"read-only Ctrl+A", cLines, 6, 6, true, Qt::Key_A, Ctrl, false, nullptr, 6, 6},
        {"read-only Ctrl+V", cLines, 6, 6, true, Qt::Key_V, Ctrl, false, nullptr, 6, 6},
        {"read-only Ctrl+X", cLines, 2, 6, true, Qt::Key_X, Ctrl, false, nullptr, 2, 6},
        {"read-only Ctrl+Z", cLines, 6, 6, true, Qt::Key_Z, Ctrl, false, nullptr, 6, 6},
        {"read-only Ctrl+U", cLines, 2, 6, true, Qt::Key_U, Ctrl, false, nullptr, 2, 6},
        {"read-only Ctrl+H", cLines, 6, 6, true, Qt::Key_H, Ctrl, false, nullptr, 6, 6},
    };
    // One Editor serves every row, so each pass has to set whatever its key can depend on:
    // read-only flag, clipboard, text, page size and selection.
    for (const TKeyCase &c : cases) {
        // The previous row may have left the editor read-only. The flag is cleared first so that
        // the setup does not run under it.
        Editor.Options()->SetReadOnly(false);
        // With text on the clipboard, the read-only rows for Ctrl+V and Shift+Insert are refused
        // because of the flag and not because there is nothing to paste.
        Editor.CopyTextToClipboard(QStringLiteral("clip"));
        Start(QString::fromLatin1(c.Text));
        Editor.SetVisibleLinesCount(2);
        Editor.SetSelection(c.SelStart, c.SelEnd);
        // Applied last, once text and selection are in place, so that only the key press meets the
        // row's flag.
        Editor.Options()->SetReadOnly(c.ReadOnly);
        EXPECT_EQ(TvxKeyboardActions::ProcessDialogKey(&Editor, c.Key, c.Modifiers), c.Handled) << c.Name;
        EXPECT_EQ(Editor.Text(), QString::fromLatin1(c.Result ? c.Result : c.Text)) << c.Name;
        EXPECT_EQ(Editor.SelectionStart(), c.NewStart) << c.Name;
        EXPECT_EQ(Editor.SelectionEnd(), c.NewEnd) << c.Name;
        // The caret has to agree with the selection's end, also when the selection runs backwards:
        // after Ctrl+Shift+Home from 6 it is at 1, not at 6.
        EXPECT_EQ(Editor.Caret()->Offset(), c.NewEnd) << c.Name;
    }
}

// Covers keys whose effect depends on earlier edits, on what was copied or on the scroll position,
// which a single table row cannot express.
TEST_F(KeyMap, UndoRedoCopyPasteAndScrolling)
{
    Start(QStringLiteral("abc"), 4);
    // Typing through the editor gives Ctrl+Z a step to take back. The caret stood at 4, behind
    // "abc", so the text becomes "abcd".
    Editor.InsertChar(QLatin1Char('d'));
    EXPECT_TRUE(TvxKeyboardActions::ProcessDialogKey(&Editor, Qt::Key_Z, Ctrl));
    EXPECT_EQ(Editor.Text(), QStringLiteral("abc"));
    EXPECT_TRUE(TvxKeyboardActions::ProcessDialogKey(&Editor, Qt::Key_Z, CtrlShift));
    EXPECT_EQ(Editor.Text(), QStringLiteral("abcd"));

    Editor.SetSelection(1, 3);
    EXPECT_TRUE(TvxKeyboardActions::ProcessDialogKey(&Editor, Qt::Key_C, Ctrl));
    // Offset 5 is the end of "abcd". The empty selection makes the paste append "ab" instead of
    // replacing something.
    Editor.SetSelection(5, 5);
    EXPECT_TRUE(TvxKeyboardActions::ProcessDialogKey(&Editor, Qt::Key_Insert, Shift));
    EXPECT_EQ(Editor.Text(), QStringLiteral("abcdab"));

    // Ctrl+A keeps the scroll position; Ctrl+Down scrolls without moving the caret.
    QString many;
    // Fifty times five characters make 250, so select all ends at 251. The last line end opens an
    // empty line, number 50 counted from 0.
    for (int i = 0; i < 50; ++i)
        many += QStringLiteral("line\n");
    Start(many);
    Editor.SetVisibleLinesCount(10);
    Editor.SetFirstVisibleLine(20);
    EXPECT_TRUE(TvxKeyboardActions::ProcessDialogKey(&Editor, Qt::Key_A, Ctrl));
    // The caret has gone to the end of the text, far below the ten visible lines from 20 on, and
    // still the view must not follow it.
    EXPECT_EQ(Editor.FirstVisibleLine(), 20);
    EXPECT_TRUE(TvxKeyboardActions::ProcessDialogKey(&Editor, Qt::Key_Down, Ctrl));
    EXPECT_EQ(Editor.FirstVisibleLine(), 21);
    // Still the end of the text: scrolling by one line left the selection made by Ctrl+A alone.
    EXPECT_EQ(Editor.SelectionEnd(), many.size() + 1);

    // Page Down moves the view and the caret by the visible rows.
    Editor.SetSelection(1, 1);
    Editor.SetFirstVisibleLine(0);
    EXPECT_TRUE(TvxKeyboardActions::ProcessDialogKey(&Editor, Qt::Key_PageDown, None));
    EXPECT_EQ(Editor.Caret()->Line(), 10);
    EXPECT_EQ(Editor.FirstVisibleLine(), 10);
}

// Two rows with the same key, column and condition would make the result depend on which is found
// first. Rows may share a key and a column as long as their conditions differ.
TEST_F(KeyMap, EveryRowNamesACommandAndNoRowRepeats)
{
    // The table as data: one row per key, column and selection condition.
    const auto map = TvxKeyboardActions::KeyMap();
    for (size_t i = 0; i < map.size(); ++i) {
        EXPECT_NE(map[i].Command, nullptr) << map[i].Name;
        // Starting at i + 1 compares each pair once and keeps a row from being compared with
        // itself.
        for (size_t j = i + 1; j < map.size(); ++j)
            EXPECT_FALSE(map[i].Key == map[j].Key && map[i].Column == map[j].Column
                         && map[i].Condition == map[j].Condition)
                << map[i].Name << " repeats";
    }
}

TEST_F(KeyMap, OneCharacterIsAWholeGraphemeCluster)
{
    // An emoji outside the basic plane (a surrogate pair), a letter with a
    // combining accent and a flag (two regional indicators) each move and go
    // as one character: no lone surrogate, no accent left without its letter.
    struct TCase
    {
        const char *Name;
        // A literal is split where b follows a hex escape: b is a hex digit itself and would be
        // read as part of the escape.
        const char *Text;  // UTF-8
        // Offsets count UTF-16 code units, not visible characters. Backspace behind the flag at 6
        // therefore expects 2, four units back for one key press.
        qint32 SelStart, SelEnd;
        int Key;
        Qt::KeyboardModifiers Modifiers;
        const char *Result;  // nil: unchanged
        qint32 NewStart, NewEnd;
    };
    // "a😀b": a=1, the pair 2..3, b=4. "ae\u0301b": the cluster 2..3.
    // "x🇩🇪y": the flag is 4 code units, 2..5.
    const TCase cases[] = {
        {"Backspace after an emoji", "a\xF0\x9F\x98\x80" "b", 4, 4, Qt::Key_Backspace, None, "ab", 2, 2},
        {"Delete before an emoji", "a\xF0\x9F\x98\x80" "b", 2, 2, Qt::Key_Delete, None, "ab", 2, 2},
        {"Left over an emoji", "a\xF0\x9F\x98\x80" "b", 4, 4, Qt::Key_Left, None, nullptr, 2, 2},
        {"Right over an emoji", "a\xF0\x9F\x98\x80" "b", 2, 2, Qt::Key_Right, None, nullptr, 4, 4},
        {"Shift+Left over an emoji", "a\xF0\x9F\x98\x80" "b", 4, 4, Qt::Key_Left, Shift, nullptr, 4, 2},
        {"Shift+Right over an emoji", "a\xF0\x9F\x98\x80" "b", 2, 2, Qt::Key_Right, Shift, nullptr, 2, 4},
        {"Backspace after a combining accent", "ae\xCC\x81" "b", 4, 4, Qt::Key_Backspace, None, "ab", 2, 2},
        {"Delete before a combining accent", "ae\xCC\x81" "b", 2, 2, Qt::Key_Delete, None, "ab", 2, 2},
        {"Left over a combining accent", "ae\xCC\x81" "b", 4, 4, Qt::Key_Left, None, nullptr, 2, 2},
        {"Right over a combining accent", "ae\xCC\x81" "b", 2, 2, Qt::Key_Right, None, nullptr, 4, 4},
        {"Backspace after a flag", "x\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA" "y", 6, 6, Qt::Key_Backspace, None, "xy", 2, 2},
        {"Right over a flag", "x\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA" "y", 2, 2, Qt::Key_Right, None, nullptr, 6, 6},
        {"Backspace at a line start still joins the lines", "a\xF0\x9F\x98\x80\r\nb", 6, 6, Qt::Key_Backspace, None, "a\xF0\x9F\x98\x80" "b", 4, 4},
        {"Right at an emoji before the line end", "a\xF0\x9F\x98\x80\r\nb", 2, 2, Qt::Key_Right, None, nullptr, 4, 4},
        {"Left over plain text stays one step", "abc", 3, 3, Qt::Key_Left, None, nullptr, 2, 2},
    };
    for (const TCase &c : cases) {
        // The bytes have to be decoded as UTF-8. Read as Latin-1, as in the table above, each byte
        // would become a character and there would be no cluster to test.
        const QString text = QString::fromUtf8(c.Text);
        Start(text);
        Editor.SetSelection(c.SelStart, c.SelEnd);
        // There is no column for the answer because each of these keys is expected to be handled.
        EXPECT_TRUE(TvxKeyboardActions::ProcessDialogKey(&Editor, c.Key, c.Modifiers)) << c.Name;
        EXPECT_EQ(Editor.Text(), c.Result ? QString::fromUtf8(c.Result) : text) << c.Name;
        EXPECT_EQ(Editor.SelectionStart(), c.NewStart) << c.Name;
        EXPECT_EQ(Editor.SelectionEnd(), c.NewEnd) << c.Name;
    }
}

// The line end is chosen in three steps: that of the caret's line, else the first one in the
// document, else CR LF. In "ab\r\ncd\nef" caret 6 is between c and d, whose line ends in LF, so LF
// is inserted although the document starts with CR LF.
TEST_F(KeyMap, ReturnInsertsTheDocumentsOwnLineEnd)
{
    struct TCase
    {
        const char *Name;
        const char *Text;
        // Counted from 1, so 1 is the only caret an empty document has.
        qint32 Caret;
        const char *Result;
    };
    const TCase cases[] = {
        {"an LF document", "ab\ncd", 2, "a\nb\ncd"},
        {"a CR document", "ab\rcd", 2, "a\rb\rcd"},
        {"a CR LF document", "ab\r\ncd", 2, "a\r\nb\r\ncd"},
        {"the caret line's own end wins", "ab\r\ncd\nef", 6, "ab\r\nc\nd\nef"},
        {"a last line without an end takes the first one", "ab\ncd", 5, "ab\nc\nd"},
        {"an empty document takes CR LF", "", 1, "\r\n"},
    };
    for (const TCase &c : cases) {
        Start(QString::fromLatin1(c.Text));
        Editor.SetSelection(c.Caret, c.Caret);
        EXPECT_TRUE(TvxKeyboardActions::ProcessDialogKey(&Editor, Qt::Key_Return, None)) << c.Name;
        // Comparing the whole text also shows that the line ends already there are kept and not
        // converted to the inserted kind.
        EXPECT_EQ(Editor.Text(), QString::fromLatin1(c.Result)) << c.Name;
    }
}
