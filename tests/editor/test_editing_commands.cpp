// Typing with pairs, Delete and Backspace, smart unindent, line commands,
// case changes, the clipboard and matching parentheses.

#include "model_fixture.h"

namespace {

// An editor whose colour spans mark the quoted literals of the text, as a
// colorizer would.
class TStringSpanEditor : public TvxTextEditorModel
{
public:
    // Offsets are 1-based and the scan starts at the front of the text on each call, since only
    // counting quotes from there tells an opening quote from a closing one. In "where a = 'abc'
    // and b" the quotes stand at 11 and 15, so offsets 11 to 15 give ckString with the span (11,
    // 5). The span includes both quotes.
    bool GetColorSpan(qint32 AOffset, TvxColorKind &AKind, TvxTextRange &ASpan) const override
    {
        const QString &text = Document()->Text();
        qint32 i = 1;
        while (i <= text.size()) {
            if (text[i - 1] != QLatin1Char('\'')) {
                ++i;
                continue;
            }
            qint32 end = i + 1;
            while (end <= text.size() && text[end - 1] != QLatin1Char('\''))
                ++end;
            // Both ends count as inside. The closing quote has to belong to the span, as the
            // step-over test puts the caret right in front of it.
            if (AOffset >= i && AOffset <= end) {
                AKind = ckString;
                ASpan = TvxTextRange(i, end - i + 1);
                return true;
            }
            // Scanning resumes behind the closing quote, or that quote would open a literal of its
            // own. A doubled quote therefore reads as two literals side by side.
            i = end + 1;
        }
        return false;
    }
};

} // namespace

using EditingCommands = TModelTest;

TEST_F(EditingCommands, TypingPairsParenthesesAndQuotes)
{
    struct TCase {
        const char *Name;
        const char *Text;
        // Carets are 1-based: caret n stands before the n-th character, and the size plus one is
        // the end of the text. For "count" that is 6.
        qint32 Caret;
        char Typed;
        const char *Result;
        qint32 NewCaret;
    };
    // A parenthesis depends on what follows the caret, a quote on what comes before it. At 8 in
    // "select x" a word follows, so no closing parenthesis is added, while at 11 in "where a = b"
    // the quote is doubled although "b" follows, because a space precedes it. When a pair is made
    // the caret ends up between its halves, one further than before.
    const TCase cases[] = {
        {"( at the end of a line", "select count\nfrom t", 13, '(', "select count()\nfrom t", 14},
        {"( at the end of the text", "count", 6, '(', "count()", 7},
        {"( before a word", "select x", 8, '(', "select (x", 9},
        {"quote after a space", "where a = b", 11, '\'', "where a = ''b", 12},
        {"quote after a letter", "where ab", 8, '\'', "where a'b", 9},
        {"quote at the start of a line", "a\nb", 3, '\'', "a\n''b", 4},
        {"quote after a comma", "f(a,b)", 5, '\'', "f(a,''b)", 6},
        {"other characters alone", "ab", 2, '[', "a[b", 3},
    };
    for (const TCase &c : cases) {
        Start(QString::fromLatin1(c.Text), c.Caret);
        Editor.InsertChar(QLatin1Char(c.Typed));
        EXPECT_EQ(Editor.Text(), QString::fromLatin1(c.Result)) << c.Name;
        EXPECT_EQ(Editor.Caret()->Offset(), c.NewCaret) << c.Name;
    }

    // Without pairs, a character is just inserted; a selection is replaced.
    Editor.Options()->SetAutoInsertPairs(false);
    Start(QStringLiteral("count"), 6);
    Editor.InsertChar(QLatin1Char('('));
    EXPECT_EQ(Editor.Text(), QStringLiteral("count("));
    // The end of a selection is exclusive: 1 to 6 covers the five letters of "count" and leaves
    // the parenthesis, so the typed "x" gives "x(".
    Editor.SetSelection(1, 6);
    Editor.InsertChar(QLatin1Char('x'));
    EXPECT_EQ(Editor.Text(), QStringLiteral("x("));
    EXPECT_EQ(Editor.Caret()->Offset(), 2);
}

TEST_F(EditingCommands, QuotesInsideAStringLiteral)
{
    // The rules for quotes inside a literal need a colour span, which this local editor gets from
    // its GetColorSpan. The literal here runs from 11 to 15.
    TStringSpanEditor editor;
    editor.SetText(QStringLiteral("where a = 'abc' and b"));
    // In front of the closing quote: steps over it.
    editor.SetSelection(15, 15);
    // Nothing is inserted. The text keeps its length and only the caret moves, from 15 to 16.
    editor.InsertChar(QLatin1Char('\''));
    EXPECT_EQ(editor.Text(), QStringLiteral("where a = 'abc' and b"));
    EXPECT_EQ(editor.Caret()->Offset(), 16);
    // Elsewhere inside: two quotes, the caret after both.
    editor.SetSelection(13, 13);
    // Offset 13 lies between "a" and "b". In SQL a quote within a literal is written twice, so
    // both quotes are content and the caret goes behind them, 13 + 2 = 15, not between them as for
    // a new pair.
    editor.InsertChar(QLatin1Char('\''));
    EXPECT_EQ(editor.Text(), QStringLiteral("where a = 'a''bc' and b"));
    EXPECT_EQ(editor.Caret()->Offset(), 15);
    // The step-over also works for a closing quote that ends the text.
    editor.SetText(QStringLiteral("x = 'ab'"));
    editor.SetSelection(8, 8);
    // The closing quote is the eighth and last character, so the caret lands on 9, the size plus
    // one, where no character follows.
    editor.InsertChar(QLatin1Char('\''));
    EXPECT_EQ(editor.Text(), QStringLiteral("x = 'ab'"));
    EXPECT_EQ(editor.Caret()->Offset(), 9);
}

TEST_F(EditingCommands, DeleteAndBackspaceEdges)
{
    struct TCase {
        const char *Name;
        const char *Text;
        qint32 Caret;
        // Picks the command for the row: Backspace when true, Delete when false.
        bool Back;
        const char *Result;
        qint32 NewCaret;
    };
    // An empty pair goes as a whole when Delete stands before it or Backspace stands between its
    // halves; from the other positions one half goes. For smart unindent, take "a", "  b", "    c"
    // with the caret at 11: the line of "c" starts at 7 with four spaces, the nearest shallower
    // line above has two, so two spaces go and the caret moves to 9. After other text on the line,
    // or with no line above, Backspace takes a single character.
    const TCase cases[] = {
        {"Delete between ( and )", "f()", 3, false, "f(", 3},
        {"Delete before ()", "f()", 2, false, "f", 2},
        {"Delete before ''", "x''", 2, false, "x", 2},
        {"Delete removes a CR LF whole", "ab\r\ncd", 3, false, "abcd", 3},
        {"Delete at the end of the text", "ab", 3, false, "ab", 3},
        {"Backspace between ( and )", "f()", 3, true, "f", 2},
        {"Backspace after ()", "f()", 4, true, "f(", 3},
        {"Backspace joins lines over a CR LF", "ab\r\ncd", 5, true, "abcd", 3},
        {"Backspace joins lines over an LF", "ab\ncd", 4, true, "abcd", 3},
        {"Backspace at offset 1", "ab", 1, true, "ab", 1},
        {"Backspace at the end of the text", "ab()", 5, true, "ab(", 4},
        {"Smart unindent from 8 to 4", "    a\n        b", 15, true, "    a\n    b", 11},
        {"Smart unindent to the nearest shallower line", "a\n  b\n    c", 11, true, "a\n  b\n  c", 9},
        {"Not in the middle of a line", "    a\n    xb", 12, true, "    a\n    b", 11},
        {"Not on the first line", "        a", 9, true, "       a", 8},
    };
    for (const TCase &c : cases) {
        Start(QString::fromLatin1(c.Text), c.Caret);
        if (c.Back)
            Editor.Backspace();
        else
            Editor.Delete();
        EXPECT_EQ(Editor.Text(), QString::fromLatin1(c.Result)) << c.Name;
        EXPECT_EQ(Editor.Caret()->Offset(), c.NewCaret) << c.Name;
    }

    // Each command is one undo step; a read-only editor changes nothing.
    Start(QStringLiteral("f()"), 3);
    // This Backspace removes both parentheses. One Undo bringing both back shows that they went as
    // a single step.
    Editor.Backspace();
    Editor.Document()->Undo();
    EXPECT_EQ(Editor.Text(), QStringLiteral("f()"));
    Editor.Options()->SetReadOnly(true);
    // The selection covers "f(", so both commands have something to remove and only the read-only
    // option holds them back.
    Editor.SetSelection(1, 3);
    Editor.Delete();
    Editor.Backspace();
    EXPECT_EQ(Editor.Text(), QStringLiteral("f()"));
}

TEST_F(EditingCommands, BackspaceAtAWrapPointRemovesOneCharacter)
{
    Editor.SetWrapWidth(100);
    Editor.SetWordWrap(true);
    Start(QStringLiteral("abcdef abcdef"), 8);
    // Lines count from 0 and columns from 1, so (1, 1) is the start of the second visual line.
    // "abcdef " fills offsets 1 to 7 and the wrap falls before 8. The assertion guards the setup:
    // without a wrap at this place the rest would test an ordinary Backspace.
    ASSERT_EQ(Editor.Caret()->VisualPosition(), TvxTextLocation(1, 1));
    // No line break is stored at a wrap, so there is nothing to join. The space at 7 goes, and the
    // caret follows to 7.
    Editor.Backspace();
    EXPECT_EQ(Editor.Text(), QStringLiteral("abcdefabcdef"));
    EXPECT_EQ(Editor.Caret()->Offset(), 7);
}

TEST_F(EditingCommands, LineCommands)
{
    // Indent and unindent the lines of a selection that ends at a line start.
    Start(QStringLiteral("a\nb\nc"));
    // A line that the selection touches only at its first column is not indented, which is why "c"
    // stays as it is.
    Editor.SetSelection(1, 5);  // ends at the start of "c"
    Editor.IndentSelectedLines();
    EXPECT_EQ(Editor.Text(), QStringLiteral("    a\n    b\nc"));
    Editor.Document()->Undo();
    EXPECT_EQ(Editor.Text(), QStringLiteral("a\nb\nc"));  // one undo step for all lines
    Editor.Document()->Redo();
    Editor.Options()->SetUseTabCharacter(true);
    // An empty selection means the line of the caret. The tab goes in front of the four spaces
    // already there, which are not converted.
    Editor.SetSelection(1, 1);
    Editor.IndentSelectedLines();
    EXPECT_EQ(Editor.Text(), QStringLiteral("\t    a\n    b\nc"));
    Editor.UnindentSelectedLines();
    Editor.Options()->SetUseTabCharacter(false);
    Editor.SelectAll();
    // After this second pass nothing is left of the tab or the spaces, and "c", which had no
    // indent, is unchanged.
    Editor.UnindentSelectedLines();
    EXPECT_EQ(Editor.Text(), QStringLiteral("a\nb\nc"));

    // Comments.
    Start(QStringLiteral("--a\n-- b\n --c\nd"));
    Editor.SelectAll();
    // The dashes must be at the very start of the line. "--a" loses two characters, "-- b" also
    // the space behind the dashes, while " --c" keeps its dashes because a space comes first.
    Editor.UncommentSelectedLines();
    EXPECT_EQ(Editor.Text(), QStringLiteral("a\nb\n --c\nd"));
    Start(QStringLiteral("a\nb"), 2);
    // Without a selection the line of the caret is commented, and the command leaves none behind.
    Editor.CommentSelectedLines();
    EXPECT_EQ(Editor.Text(), QStringLiteral("-- a\nb"));
    EXPECT_FALSE(Editor.HasSelection());
}

TEST_F(EditingCommands, CaseChangesAndClipboard)
{
    Start(QStringLiteral("select a from t"));
    Editor.SetSelection(1, 7);
    // Offsets 1 to 7 cover "select". The selection is dropped afterwards and the caret stays at
    // its old end, which also makes the next MakeLower a call without a selection.
    Editor.MakeUpper();
    EXPECT_EQ(Editor.Text(), QStringLiteral("SELECT a from t"));
    EXPECT_FALSE(Editor.HasSelection());
    EXPECT_EQ(Editor.Caret()->Offset(), 7);
    Editor.MakeLower();  // nothing selected: nothing happens
    EXPECT_EQ(Editor.Text(), QStringLiteral("SELECT a from t"));

    Editor.SetSelection(8, 9);
    // Only the "a" at offset 8 is cut, so the spaces on both sides of it now meet.
    Editor.ClipboardCut();
    EXPECT_EQ(Editor.Text(), QStringLiteral("SELECT  from t"));
    EXPECT_TRUE(Editor.CanPaste());
    Editor.SetSelection(1, 7);
    // Pasting replaces the selected "SELECT" with the single letter cut above, and the caret goes
    // behind it: 1 + 1 = 2.
    Editor.ClipboardPaste();
    EXPECT_EQ(Editor.Text(), QStringLiteral("a  from t"));
    EXPECT_EQ(Editor.Caret()->Offset(), 2);

    // Read-only: copying still works, cutting and pasting change nothing.
    Editor.Options()->SetReadOnly(true);
    Editor.SetSelection(4, 8);
    Editor.ClipboardCut();
    EXPECT_EQ(Editor.ClipboardText(), QStringLiteral("from"));
    Editor.ClipboardPaste();
    EXPECT_EQ(Editor.Text(), QStringLiteral("a  from t"));
}

TEST_F(EditingCommands, MatchingParentheses)
{
    struct TCase {
        const char *Name;
        const char *Text;
        qint32 Caret;
        // Start is the offset of the opening parenthesis and the length is the distance to the
        // closing one, so the closing one stands at start plus length. (1, 0) means no pair.
        TvxTextRange Pair;
    };
    // In "f((a)+b) x" the parentheses stand at 2, 3, 5 and 8. The outer pair is therefore (2, 8 -
    // 2 = 6) and the inner one (3, 5 - 3 = 2). A caret counts as near when a parenthesis is
    // directly before or after it; at 10 its neighbours are a space and "x". In "g(')')" the
    // quoted parenthesis at 4 closes the one at 2, which leaves none for the one at 6.
    const TCase cases[] = {
        {"before the outer opening", "f((a)+b) x", 2, TvxTextRange(2, 6)},
        {"right after the outer closing", "f((a)+b) x", 9, TvxTextRange(2, 6)},
        {"right after an opening", "f((a)+b) x", 4, TvxTextRange(3, 2)},
        {"before a closing", "f((a)+b) x", 5, TvxTextRange(3, 2)},
        {"no parenthesis near", "f((a)+b) x", 10, TvxTextRange(1, 0)},
        {"a parenthesis in quotes counts", "g(')')", 2, TvxTextRange(2, 2)},
        {"so the last one has no partner", "g(')')", 7, TvxTextRange(1, 0)},
    };
    for (const TCase &c : cases) {
        Start(QString::fromLatin1(c.Text), c.Caret);
        EXPECT_EQ(Editor.MatchingParentheses(), c.Pair) << c.Name;
    }
    Start(QString());
    EXPECT_EQ(Editor.MatchingParentheses(), TvxTextRange(1, 0));
}
