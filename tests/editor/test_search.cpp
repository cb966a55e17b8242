// Search and replace of the headless editor: the scan, find all, find next,
// replace next and replace all.

#include "model_fixture.h"

#include "editor/vxFindAndReplace.h"

#include <typeinfo>
#include <vector>

namespace {

// Adds to the model fixture what the search tests compare: marks and selection as plain pairs, and
// a search range placed by hand. Beware that the second number is a length in Found() but an end
// offset in Selection().
class TSearchTest : public TModelTest
{
protected:
    // Asks the list only for the marks of found text, so that a search range in the same list is
    // not counted as a match.
    std::vector<std::pair<qint32, qint32>> Found()
    {
        std::vector<std::pair<qint32, qint32>> found;
        for (TvxTextArea *area : Editor.TextAreaList()->TextArea(typeid(TvxFoundTextArea)))
            found.emplace_back(area->Start(), area->Length());
        return found;
    }
    // The second value is the caret's side. A backward search leaves it smaller than the first, as
    // in (9, 7).
    std::pair<qint32, qint32> Selection()
    {
        return {Editor.SelectionStart(), Editor.SelectionEnd()};
    }
    // The list takes ownership of the area. Call this after SetSelection: a later selection change
    // moves the range, and an empty selection removes it.
    void AddRange(qint32 AStart, qint32 ALength)
    {
        Editor.TextAreaList()->Append(std::make_unique<TvxLookInSelectionOnlyTextArea>(
            AStart, ALength, vxplatform::clNone, vxplatform::TBrush(vxplatform::clSkyBlue)));
    }
};

struct TFindCase
{
    const char *Name;
    const char *Text;
    // Counted from 1. Forward, a match may start at the offset itself. Backward, it has to start
    // before it: "ab" in "abab" from 3 gives 1, not 3. Offset 1 is the exception and still tries
    // position 1.
    qint32 Offset;
    const char *Search;
    bool MatchCase;
    bool WholeWord;
    bool Backward;
    // Start of the match counted from 1, or -1 when nothing is found, which also covers an empty
    // search string.
    qint32 Expected;
};

// Find gets its text as an argument, so these cases need no document in the editor.
TEST_F(TSearchTest, FindScansFromTheOffsetInEitherDirection)
{
    const TFindCase cases[] = {
        {"forward from the start", "select a from b", 1, "from", false, false, false, 10},
        {"forward from past the match", "from a from b", 2, "from", false, false, false, 8},
        {"offset beyond the text", "abc", 4, "c", false, false, false, -1},
        {"backward from offset 1 searches position 1", "abc", 1, "a", false, false, true, 1},
        {"backward starts before the offset", "abab", 3, "ab", false, false, true, 1},
        {"backward from after the end", "abc", 10, "c", false, false, true, 3},
        {"case folded", "SELECT x", 1, "select", false, false, false, 1},
        {"case kept", "SELECT x", 1, "select", true, false, false, -1},
        {"case folded beyond ASCII", "\xc3\x84pfel", 1, "\xc3\xa4pfel", false, false, false, 1},
        {"whole word skips a part of a word", "fromage from", 1, "from", false, true, false, 9},
        {"whole word with underscore neighbours", "a_from from_b", 1, "from", false, true, false, -1},
        {"whole word never matches non-word text", "a (b) c", 1, "(b)", false, true, false, -1},
        {"a match must fit the text", "ab", 2, "bc", false, false, false, -1},
        {"empty search string", "abc", 1, "", false, false, false, -1},
    };
    for (const TFindCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Editor.Find(QString::fromUtf8(c.Text), c.Offset, QString::fromUtf8(c.Search), c.MatchCase,
                              c.WholeWord, c.Backward),
                  c.Expected);
    }
}

TEST_F(TSearchTest, FindReportsProgressOnlyWhenThePercentageChanges)
{
    // The only match comes after 100000 other characters, at 100001, so the scan is long enough to
    // report on its way.
    const QString text = QString(100000, QLatin1Char('x')) + QStringLiteral("needle");
    std::vector<int> reports;
    EXPECT_EQ(Editor.Find(text, 1, QStringLiteral("needle"), false, false, false,
                          [&](int AProgress) { reports.push_back(AProgress); }),
              100001);
    // Has to stop the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(reports.empty());
    for (size_t i = 1; i < reports.size(); ++i)
        EXPECT_GT(reports[i], reports[i - 1]);
    // The reports were just shown to rise strictly, so the last is the largest and checking it is
    // enough.
    EXPECT_LE(reports.back(), 100);
}

// After a match the scan goes on one character behind its start, not behind its end: in "aaa" the
// marks are 1 to 2 and 2 to 3. ReplaceAll differs and takes only matches that do not overlap.
TEST_F(TSearchTest, FindAllMarksOverlappingMatchesAndReplacesOldMarks)
{
    Start(QStringLiteral("aaa"));
    EXPECT_EQ(Editor.FindAll(QStringLiteral("aa"), false, false), 2);
    EXPECT_EQ(Found(), (std::vector<std::pair<qint32, qint32>>{{1, 2}, {2, 2}}));
    const TvxTextArea *area = Editor.TextAreaList()->Item(0);
    EXPECT_EQ(area->ColorInfo().Color, vxplatform::clNone);
    EXPECT_EQ(area->ColorInfo().Background.Color, Editor.Options()->Colors()->FoundFragmentsBackColor());

    // A search without matches still removes the marks of the one before, so the area pointer
    // taken above must not be used from here on.
    EXPECT_EQ(Editor.FindAll(QStringLiteral("b"), false, false), 0);
    EXPECT_TRUE(Found().empty());
}

// FindNext goes on from the caret, which each match leaves at its far end in the search direction.
// Forward, the match at 1 puts the caret on 3 and the next is 4. Backward from 9, the match at 7
// puts it on 7 and the next is 4.
TEST_F(TSearchTest, FindNextSelectsMatchesInOrderForwardAndBackward)
{
    Start(QStringLiteral("ab ab ab"));
    EXPECT_EQ(Editor.FindNext(false, QStringLiteral("ab"), false, false, false, false), 1);
    EXPECT_EQ(Selection(), std::make_pair(1, 3));
    EXPECT_EQ(Editor.FindNext(false, QStringLiteral("ab"), false, false, false, false), 4);
    EXPECT_EQ(Selection(), std::make_pair(4, 6));

    Editor.SetSelection(9, 9);
    EXPECT_EQ(Editor.FindNext(false, QStringLiteral("ab"), false, false, false, true), 7);
    EXPECT_EQ(Selection(), std::make_pair(9, 7));  // the caret at the match's start
    EXPECT_EQ(Editor.Caret()->Offset(), 7);
    EXPECT_EQ(Editor.FindNext(false, QStringLiteral("ab"), false, false, false, true), 4);

    // Nothing found changes nothing.
    EXPECT_EQ(Editor.FindNext(false, QStringLiteral("zz"), false, false, false, false), -1);
    EXPECT_EQ(Selection(), std::make_pair(6, 4));
}

// With the first argument true, a selection within one line is the search string, even over a
// given one. Without a selection it is the word at the caret.
TEST_F(TSearchTest, FindNextTakesTheWordUnderTheCaretOrTheSelection)
{
    Start(QStringLiteral("alpha beta\r\nbeta alpha"), 2);
    // The caret at 2 is inside the first "alpha", which starts before it at 1, so the next match
    // is the one on the second line.
    EXPECT_EQ(Editor.FindNext(true, QString(), false, false, false, false), 18);  // "alpha" from the caret on
    Editor.SetSelection(7, 11);  // "beta" on one line
    EXPECT_EQ(Editor.FindNext(true, QStringLiteral("other"), false, false, false, false), 13);
    // A selection over two lines is not taken: the given string is searched.
    Editor.SetSelection(1, 16);
    EXPECT_EQ(Editor.FindNext(true, QStringLiteral("alpha"), false, false, false, false), 18);
    // The word the caret ends.
    Editor.SetSelection(11, 11);
    EXPECT_EQ(Editor.FindNext(true, QString(), false, false, false, false), 13);
}

TEST_F(TSearchTest, FindNextInTheSearchRangeOnly)
{
    // The range starts in the middle of a line, right before a whole word.
    Start(QStringLiteral("word xx word yy word"), 1);
    // The third argument limits the search to the range and the fifth asks for whole words. This
    // order differs from Find. A limited search without a range fails and does not fall back to
    // the whole text.
    EXPECT_EQ(Editor.FindNext(false, QStringLiteral("word"), true, false, false, false), -1);  // no range
    AddRange(8, 7);  // " word y"
    EXPECT_EQ(Editor.FindNext(false, QStringLiteral("word"), true, false, true, false), 9);
    EXPECT_EQ(Selection(), std::make_pair(9, 13));
    // The range stayed where it was while the selection moved.
    ASSERT_NE(Editor.SearchRange(), nullptr);
    // Selecting the match did not pull the range along, as SetSelection would. Otherwise the next
    // search would be limited to the match just found.
    EXPECT_EQ(Editor.SearchRange()->Start(), 8);
    EXPECT_EQ(Editor.SearchRange()->Length(), 7);
    EXPECT_TRUE(Editor.SearchRange()->Removable());
    // The caret is now at 13. The next "word" starts at 17, behind the range's last character at
    // 14.
    EXPECT_EQ(Editor.FindNext(false, QStringLiteral("word"), true, false, true, false), -1);

    // A range starting inside a word: the part is not a whole word.
    Editor.TextAreaList()->Clear();
    Editor.SetSelection(1, 1);
    AddRange(10, 11);  // "ord yy word"
    EXPECT_EQ(Editor.FindNext(false, QStringLiteral("ord"), true, false, true, false), -1);
    // Without the whole word condition the part is found at 10. That it is not 2, inside the first
    // "word", shows that the range still limits the search.
    EXPECT_EQ(Editor.FindNext(false, QStringLiteral("ord"), true, false, false, false), 10);
}

TEST_F(TSearchTest, TheSearchRangeFollowsTheSelectionUntilItIsEmpty)
{
    Start(QStringLiteral("one two three"));
    Editor.SetSelection(1, 8);
    AddRange(1, 7);
    // The range takes over the new selection: start 5, length 14 - 5 = 9.
    Editor.SetSelection(5, 14);
    ASSERT_NE(Editor.SearchRange(), nullptr);
    EXPECT_EQ(Editor.SearchRange()->Start(), 5);
    EXPECT_EQ(Editor.SearchRange()->Length(), 9);
    Editor.SetSelection(3, 3);
    EXPECT_EQ(Editor.SearchRange(), nullptr);
}

// One call replaces the selection if it equals the search string, then selects the next match. The
// first call on an unselected match therefore only finds it. The replacement is passed before the
// search string.
TEST_F(TSearchTest, ReplaceNextReplacesOnlyAnEqualSelection)
{
    Start(QStringLiteral("Foo foo foo"));
    // Not selected: only finds and selects.
    EXPECT_EQ(Editor.ReplaceNext(false, QStringLiteral("bar"), QStringLiteral("foo"), false, false, false), 1);
    EXPECT_EQ(Editor.Text(), QStringLiteral("Foo foo foo"));
    EXPECT_EQ(Selection(), std::make_pair(1, 4));
    // Selected (letter case folded): replaced, the next one selected.
    const qint32 r = Editor.ReplaceNext(false, QStringLiteral("bar"), QStringLiteral("foo"), false, false, false);
    EXPECT_EQ(Editor.Text(), QStringLiteral("bar foo foo"));
    // After a replacement the result is the caret behind the new text, 1 + 3 = 4, and not the next
    // match at 5.
    EXPECT_EQ(r, 4);  // the caret after the replacement
    EXPECT_EQ(Selection(), std::make_pair(5, 8));
    // With match case a selection differing in case is not replaced.
    Editor.SetSelection(1, 4);
    EXPECT_EQ(Editor.ReplaceNext(false, QStringLiteral("x"), QStringLiteral("BAR"), true, false, false), -1);
    EXPECT_EQ(Editor.Text(), QStringLiteral("bar foo foo"));
    // The last one: nothing after it, the selection collapses at the caret.
    Editor.SetSelection(9, 12);
    Editor.ReplaceNext(false, QStringLiteral("baz"), QStringLiteral("foo"), false, false, false);
    EXPECT_EQ(Editor.Text(), QStringLiteral("bar foo baz"));
    EXPECT_EQ(Selection(), std::make_pair(12, 12));

    Editor.Document()->Undo();
    EXPECT_EQ(Editor.Text(), QStringLiteral("bar foo foo"));
}

// The first call selects the match at 7 and the second replaces it. The caret then stands at the
// start of the new text, so the second result is 7 again, and the match at 4 becomes the
// selection.
TEST_F(TSearchTest, ReplaceNextBackwardMovesTowardsTheStart)
{
    Start(QStringLiteral("ab ab ab"), 9);
    EXPECT_EQ(Editor.ReplaceNext(false, QStringLiteral("X"), QStringLiteral("ab"), false, false, true), 7);
    EXPECT_EQ(Editor.ReplaceNext(false, QStringLiteral("X"), QStringLiteral("ab"), false, false, true), 7);
    EXPECT_EQ(Editor.Text(), QStringLiteral("ab ab X"));
    EXPECT_EQ(Selection(), std::make_pair(6, 4));
    Editor.ReplaceNext(false, QStringLiteral("X"), QStringLiteral("ab"), false, false, true);
    EXPECT_EQ(Editor.Text(), QStringLiteral("ab X X"));
}

TEST_F(TSearchTest, ReplaceNextRemovesTheFoundFragmentOfTheReplacedMatch)
{
    Start(QStringLiteral("ab ab"));
    Editor.FindAll(QStringLiteral("ab"), false, false);
    Editor.SetSelection(1, 3);
    Editor.ReplaceNext(false, QStringLiteral("xyz"), QStringLiteral("ab"), false, false, false);
    // The mark of the replaced match is gone. The other moved from 4 to 5, because "xyz" is one
    // character longer than "ab".
    EXPECT_EQ(Found(), (std::vector<std::pair<qint32, qint32>>{{5, 2}}));
}

TEST_F(TSearchTest, ReplaceAllIsOneEditAndOneUndoStep)
{
    const QString text = QStringLiteral("select a, a1, b.a\r\nfrom a\r\nwhere a = 'A'");
    Start(text, 5);
    // Taken before the replacement, so the check below counts only what ReplaceAll adds. Five
    // matches must add one step.
    const int steps = Editor.Document()->UndoManager()->UndoStack().Count();
    Editor.ReplaceAll(false, QStringLiteral("alias_x"), QStringLiteral("a"), false, true);
    EXPECT_EQ(Editor.Text(),
              QStringLiteral("select alias_x, a1, b.alias_x\r\nfrom alias_x\r\nwhere alias_x = 'alias_x'"));
    EXPECT_EQ(Editor.Document()->UndoManager()->UndoStack().Count(), steps + 1);
    EXPECT_EQ(Selection(), std::make_pair(1, 1));
    Editor.Document()->Undo();
    EXPECT_EQ(Editor.Text(), text);
    Editor.Document()->Redo();
    EXPECT_EQ(Editor.Text(),
              QStringLiteral("select alias_x, a1, b.alias_x\r\nfrom alias_x\r\nwhere alias_x = 'alias_x'"));
}

// Searching from the end decides which of two overlapping matches wins: "aaa" gives "ab", not
// "ba". Replaced text is not searched again, or replacing "aa" by "aaa" would not end.
TEST_F(TSearchTest, ReplaceAllGivesTheTextOfReplacingOneByOne)
{
    struct TCase
    {
        const char *Text;
        const char *Search;
        const char *Replace;
        const char *Expected;
    } const cases[] = {
        // Matches never overlap: found from the end, each ends where the
        // next search may start.
        {"aaa", "aa", "b", "ab"},
        {"aaaa", "aa", "b", "bb"},
        {"aaaa", "aa", "aaa", "aaaaaa"},      // the replacement holds the search text
        {"x\r\ny\r\nx", "\r\n", " ", "x y x"}, // line ends go
        {"abc", "abc", "", ""},
        {"abc", "z", "q", "abc"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        Start(QString::fromUtf8(c.Text));
        Editor.ReplaceAll(false, QString::fromUtf8(c.Replace), QString::fromUtf8(c.Search), true, false);
        EXPECT_EQ(Editor.Text(), QString::fromUtf8(c.Expected));
    }
}

TEST_F(TSearchTest, ReplaceAllInTheSearchRangeOnly)
{
    Start(QStringLiteral("a a a a a"));
    Editor.SetSelection(3, 8);
    AddRange(3, 5);  // "a a a"
    Editor.ReplaceAll(true, QStringLiteral("bb"), QStringLiteral("a"), false, false);
    EXPECT_EQ(Editor.Text(), QStringLiteral("a bb bb bb a"));
    ASSERT_NE(Editor.SearchRange(), nullptr);
    EXPECT_EQ(Editor.SearchRange()->Start(), 3);
    // Three replacements of one character by two let the range grow from 5 to 8, so the
    // selection's other end is 3 + 8 = 11.
    EXPECT_EQ(Editor.SearchRange()->Length(), 8);
    // The range is selected as it now is, the caret at its start.
    EXPECT_EQ(Selection(), std::make_pair(11, 3));
    EXPECT_EQ(Editor.Caret()->Offset(), 3);
}

TEST_F(TSearchTest, ReplaceAllMakesTheSearchRangeFromTheSelection)
{
    Start(QStringLiteral("x x x x"));
    // Covers offsets 3 to 6, so the matches at 1 and 7 have to stay.
    Editor.SetSelection(7, 3);  // backwards over "x x "
    Editor.ReplaceAll(true, QStringLiteral("y"), QStringLiteral("x"), false, false);
    EXPECT_EQ(Editor.Text(), QStringLiteral("x y y x"));
    // Without a selection a search limited to it finds nothing.
    Editor.TextAreaList()->Clear();
    Editor.SetSelection(1, 1);
    Editor.ReplaceAll(true, QStringLiteral("y"), QStringLiteral("x"), false, false);
    EXPECT_EQ(Editor.Text(), QStringLiteral("x y y x"));
}

TEST_F(TSearchTest, ReadOnlyEditorFindsButNeverReplaces)
{
    Start(QStringLiteral("ab ab"));
    Editor.Options()->SetReadOnly(true);
    Editor.SetSelection(1, 3);
    // The selection equals the search string, but read-only skips the replacement. The call then
    // acts as a plain find and returns the next match at 4.
    EXPECT_EQ(Editor.ReplaceNext(false, QStringLiteral("x"), QStringLiteral("ab"), false, false, false), 4);
    Editor.ReplaceAll(false, QStringLiteral("x"), QStringLiteral("ab"), false, false);
    EXPECT_EQ(Editor.Text(), QStringLiteral("ab ab"));
}

// An editor whose event handling edits the text, as a user typing during a
// long search would.
class TTypingEditor : public TvxTextEditorModel
{
public:
    void ProcessPendingMessages() override
    {
        if (Type) {
            // Cleared before the insert, so the text is typed once even if messages are processed
            // again during or after it.
            Type = false;
            Document()->Insert(1, QStringLiteral("typed "));
        }
    }
    // Off until a test sets it after SetText, so loading the text cannot trigger the typing.
    bool Type = false;
};

TEST(SearchWhileEditing, ReplaceAllDropsMatchesOfATextThatChangedMeanwhile)
{
    TTypingEditor editor;
    // The yield interval of 0 is there so that even a search in this short text processes pending
    // messages, where the typing happens.
    editor.SetSearchYieldInterval(0);
    editor.SetText(QStringLiteral("a b a b a"));
    editor.Type = true;
    editor.ReplaceAll(false, QStringLiteral("c"), QStringLiteral("a"), false, false);
    // The typed text is kept, and no offset of the old text was replaced.
    EXPECT_EQ(editor.Text(), QStringLiteral("typed a b a b a"));
}

TEST(SearchWhileEditing, FindKeepsScanningTheTextItWasGiven)
{
    TTypingEditor editor;
    editor.SetSearchYieldInterval(0);
    editor.SetText(QString(20000, QLatin1Char('x')) + QStringLiteral("needle"));
    editor.Type = true;
    // The typed text is six characters long. Had the scan switched to the changed document, the
    // match would be at 20007 instead of 20001.
    EXPECT_EQ(editor.Find(editor.Document()->Text(), 1, QStringLiteral("needle"), false, false, false), 20001);
}

TEST_F(TSearchTest, SearchAgainAndF3UseTheController)
{
    Start(QStringLiteral("ab ab ab"), 4);
    // The controller comes into being with the first call of FindAndReplace(), so this check has
    // to stand before it.
    EXPECT_FALSE(Editor.FindControllerExists());
    TvxFindAndReplace *controller = Editor.FindAndReplace();
    controller->SetSearchString(QStringLiteral("ab"));
    controller->SetSearchUp(true);
    // The caret at 4 is right before a match, which a search down may take. Shift+F3 then goes up
    // from 6 and selects the same match the other way round.
    Editor.F3KeyPressed(false);  // F3 goes down whatever the setting
    EXPECT_EQ(Selection(), std::make_pair(4, 6));
    EXPECT_TRUE(controller->SearchUp());
    Editor.F3KeyPressed(true);  // Shift+F3 goes up
    EXPECT_EQ(Selection(), std::make_pair(6, 4));
    EXPECT_TRUE(Editor.SearchAgain());  // up, as the setting says
    EXPECT_EQ(Selection(), std::make_pair(3, 1));
    // Without a find dialog nothing can be shown.
    EXPECT_FALSE(Editor.ShowFindDialog(false));
}

} // namespace
