// Undo and redo: what one edit records, groups, the caret and selection
// around an undo, and the misuse assertions.
#include "editor_fixture.h"

#include "editor/vxUndoManager.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace vxplatform;

namespace {

// Reads only the entry at index 0 of the undo stack, so callers first assert that the stack holds
// exactly one step. A record of a type not tested for adds nothing to the list.
QStringList RecordKinds(const TvxUndoManager &AManager)
{
    QStringList kinds;
    // An entry that is not a sequence gives a null pointer here and an empty list, so the caller's
    // comparison fails instead of the test crashing.
    const auto *step = dynamic_cast<const TvxUndoableSequence *>(AManager.UndoStack().Items(0).get());
    if (!step)
        return kinds;
    for (const auto &record : step->Operations()) {
        if (dynamic_cast<TvxUndoableCaretPositionChange *>(record.get()))
            kinds << QStringLiteral("caret");
        else if (dynamic_cast<TvxUndoableAreaList *>(record.get()))
            kinds << QStringLiteral("areas");
        else if (dynamic_cast<TvxUndoableDelete *>(record.get()))
            kinds << QStringLiteral("delete");
        else if (dynamic_cast<TvxUndoableInsert *>(record.get()))
            kinds << QStringLiteral("insert");
    }
    return kinds;
}

// Runs the call and returns its assertion message, or a fixed text when nothing is thrown, so a
// missing assertion shows up as a plain string mismatch. Exceptions of other types pass through to
// the test.
QString AssertionText(const std::function<void()> &ACall)
{
    try {
        ACall();
    } catch (const EAssertionFailed &e) {
        // Keeps what stands before the first space followed by a parenthesis. "EndUndoGroup() used
        // ..." survives whole because no space precedes its parenthesis.
        return e.Message().section(QStringLiteral(" ("), 0, 0);
    }
    return QStringLiteral("no assertion");
}

TEST(UndoManager, AReplacementIsOneStepOfSixRecordsWithAnEditorAndTwoWithout)
{
    TTestEditor editor;
    TvxTextDocument withEditor(&editor);
    editor.Attach(&withEditor);
    withEditor.SetText(QStringLiteral("hello"));
    // Offsets count from 1: in "hello" the three characters from 2 are "ell", so the result is
    // "hippo".
    withEditor.Replace(2, 3, QStringLiteral("ipp"));
    // The count is one although SetText ran first, because loading the text leaves no step behind.
    ASSERT_EQ(withEditor.UndoManager()->UndoStack().Count(), 1);
    // Newest first.
    EXPECT_EQ(RecordKinds(*withEditor.UndoManager()),
              QStringList({"insert", "areas", "caret", "delete", "areas", "caret"}));

    TvxTextDocument headless;
    headless.SetText(QStringLiteral("hello"));
    headless.Replace(2, 3, QStringLiteral("ipp"));
    ASSERT_EQ(headless.UndoManager()->UndoStack().Count(), 1);
    // Caret and area records need an editor; a headless document records just the text change. The
    // insert stands first because it was made after the delete.
    EXPECT_EQ(RecordKinds(*headless.UndoManager()), QStringList({"insert", "delete"}));
    headless.Undo();
    EXPECT_EQ(headless.Text(), QStringLiteral("hello"));
    headless.Redo();
    EXPECT_EQ(headless.Text(), QStringLiteral("hippo"));
}

TEST(UndoManager, GroupsMakeOneStepAndEmptyGroupsNone)
{
    TvxTextDocument document;
    TvxUndoManager *undo = document.UndoManager();
    undo->StartUndoGroup();
    // Closing a group in which nothing was recorded must not push a step, or the user would get an
    // undo that does nothing.
    undo->EndUndoGroup();
    EXPECT_FALSE(undo->CanUndo());

    undo->StartUndoGroup();
    EXPECT_TRUE(undo->IsInGroup());
    document.Insert(1, QStringLiteral("ab"));
    document.Insert(3, QStringLiteral("cd"));
    // The group builds "ab", then "abcd", and this removal leaves "bcd".
    document.Remove(1, 1);
    undo->EndUndoGroup();
    EXPECT_EQ(undo->UndoStack().Count(), 1);
    // Typing outside a group: one step per replacement, no merging.
    document.Insert(4, QStringLiteral("e"));
    document.Insert(5, QStringLiteral("f"));
    EXPECT_EQ(undo->UndoStack().Count(), 3);

    // Two undos take "bcdef" back to "bcd", one letter each; the third reverts all three edits of
    // the group at once.
    document.Undo();
    document.Undo();
    EXPECT_EQ(document.Text(), QStringLiteral("bcd"));
    document.Undo();
    EXPECT_EQ(document.Text(), QString());
    document.Redo();
    EXPECT_EQ(document.Text(), QStringLiteral("bcd"));
}

TEST(UndoManager, ANewEditAfterUndoClearsTheRedoStack)
{
    TvxTextDocument document;
    document.Insert(1, QStringLiteral("a"));
    document.Insert(2, QStringLiteral("b"));
    document.Undo();
    EXPECT_TRUE(document.CanRedo());
    // An edit made while a record replays records nothing and keeps the redo stack.
    document.SetUndoActionInProgress(true);
    // The undo left "a", so this makes "az" without adding a step; the count below is still the
    // one step for "a".
    document.Insert(2, QStringLiteral("z"));
    document.SetUndoActionInProgress(false);
    EXPECT_TRUE(document.CanRedo());
    EXPECT_EQ(document.UndoManager()->UndoStack().Count(), 1);
    // Takes the unrecorded "z" out again. This is an ordinary edit, so it is recorded and the text
    // is back to "a".
    document.Remove(2, 1);
    EXPECT_FALSE(document.CanRedo());  // a recorded edit clears it
    document.Insert(2, QStringLiteral("c"));
    EXPECT_EQ(document.Text(), QStringLiteral("ac"));
}

TEST(UndoManager, MisuseFailsNamedAssertionsAndChangesNothing)
{
    TvxTextDocument document;
    document.Insert(1, QStringLiteral("a"));
    TvxUndoManager *undo = document.UndoManager();
    EXPECT_EQ(AssertionText([&] { undo->EndUndoGroup(); }), QStringLiteral("EndUndoGroup() used without StartUndoGroup()."));
    undo->StartUndoGroup();
    EXPECT_EQ(AssertionText([&] { undo->StartUndoGroup(); }), QStringLiteral("There is already opened undo group."));
    EXPECT_EQ(AssertionText([&] { undo->Undo(); }), QStringLiteral("Can't undo with an undo group opened."));
    EXPECT_EQ(AssertionText([&] { undo->Redo(); }), QStringLiteral("Can't redo with an undo group opened."));
    EXPECT_EQ(AssertionText([&] { undo->ClearUndoStack(); }),
              QStringLiteral("Can't clear Undo stack with an undo group opened."));
    EXPECT_EQ(AssertionText([&] { undo->ClearAll(); }),
              QStringLiteral("Can't clear Undo stack with an undo group opened."));
    // The group opened above must still be open after the five refused calls, otherwise this would
    // assert. It is empty, so the stack keeps its single step.
    undo->EndUndoGroup();
    EXPECT_EQ(document.Text(), QStringLiteral("a"));
    EXPECT_EQ(undo->UndoStack().Count(), 1);

    TvxUndoManagerStack stack;
    // Popping an empty stack asserts rather than returning null.
    EXPECT_THROW(stack.Pop(), EAssertionFailed);
}

TEST(UndoManager, RecordsCheckTheirArguments)
{
    TvxTextDocument document;
    document.SetText(QStringLiteral("abc"));
    TvxTextAreaList areas;
    EXPECT_THROW(TvxUndoableInsert(&document, 1, QString()), EAssertionFailed);
    // "abc" ends at offset 3 and the position after it is 4, so 5 lies outside the text.
    EXPECT_THROW(TvxUndoableInsert(&document, 5, QStringLiteral("x")), EAssertionFailed);
    EXPECT_THROW(TvxUndoableInsert(nullptr, 1, QStringLiteral("x")), EAssertionFailed);
    // A delete record is refused even at 4, just past the last character.
    EXPECT_THROW(TvxUndoableDelete(&document, 4, QStringLiteral("x")), EAssertionFailed);
    EXPECT_THROW(TvxUndoableAreaList(&areas, 1, 0), EAssertionFailed);
    EXPECT_THROW(TvxUndoableAreaList(nullptr, 1, 1), EAssertionFailed);
    EXPECT_NO_THROW(TvxUndoableAreaList(&areas, 1, -3));  // a length counts by its size
}

TEST(UndoManager, UndoRestoresCaretAndSelectionAndRedoPlacesTheCaretAfterTheEdit)
{
    TTestEditor editor;
    TvxTextDocument document(&editor);
    editor.Attach(&document);
    document.SetText(QStringLiteral("select a from t"));
    // "a" selected, caret at its end; typing replaces it.
    editor.SelStart = 8;
    editor.SelEnd = 9;
    editor.Caret = 9;
    editor.Type(QStringLiteral("b, c"));
    EXPECT_EQ(document.Text(), QStringLiteral("select b, c from t"));
    // The typed text starts at 8 and is four characters long, so the caret lands on 12.
    EXPECT_EQ(editor.Caret, 12);

    document.Undo();
    EXPECT_EQ(document.Text(), QStringLiteral("select a from t"));
    EXPECT_EQ(editor.Caret, 9);
    EXPECT_EQ(editor.SelStart, 8);
    EXPECT_EQ(editor.SelEnd, 9);
    EXPECT_FALSE(document.UndoActionInProgress());

    document.Redo();
    EXPECT_EQ(document.Text(), QStringLiteral("select b, c from t"));
    EXPECT_EQ(editor.Caret, 12);
    // Redo does not bring the old selection back; it leaves a collapsed one.
    EXPECT_EQ(editor.SelStart, editor.SelEnd);
    EXPECT_FALSE(document.UndoActionInProgress());
}

TEST(UndoManager, UndoingACharacterWithItsCombiningMarkRemovesBoth)
{
    TvxTextDocument document;
    document.SetText(QStringLiteral("ab"));
    document.Insert(2, QStringLiteral("e\u0301"));
    // Length counts UTF-16 units: the letter and its combining mark are two, plus "a" and "b". An
    // undo removing only one unit would leave the mark attached to the "a".
    EXPECT_EQ(document.TextLength(), 4);
    document.Undo();
    EXPECT_EQ(document.Text(), QStringLiteral("ab"));
}

TEST(UndoManager, UndoBringsBackTheAreasAnEditDropped)
{
    TTestEditor editor;
    TvxTextDocument document(&editor);
    editor.Attach(&document);
    document.SetText(QStringLiteral("0123456789"));
    editor.Areas.Append(std::make_unique<TvxTextArea>(3, 4, clRed));
    editor.Areas.Append(std::make_unique<TvxLookInSelectionOnlyTextArea>(1, 10, clNone, TBrush(clSkyBlue)));
    editor.Areas.Append(std::make_unique<TvxFoundTextArea>(5, 2));
    // The editor lets its areas follow each change, as the control does.
    document.OnDocumentChanged = [&](TvxTextDocument *, qint32 AOffset, qint32 ALength, const QString &AOld,
                                     const QString &ANew) { editor.Areas.DocumentChanged(AOffset, ALength, AOld, ANew); };
    // Offsets 2 to 7 go. The areas over 3 to 6 and 5 to 6 lie wholly inside; the one over 1 to 10
    // reaches past both ends and survives.
    document.Remove(2, 6);  // covers the plain area and the found fragment
    ASSERT_EQ(editor.Areas.Count(), 1);

    document.Undo();
    // The undoable areas come back as they were, of their own kinds; a found
    // fragment is not undoable and stays gone.
    ASSERT_EQ(editor.Areas.Count(), 2);
    // Comparing typeid demands the exact class, where a dynamic_cast would also accept a derived
    // one. The restored area must also be back at index 0, ahead of the survivor.
    EXPECT_EQ(typeid(*editor.Areas.Item(0)), typeid(TvxTextArea));
    EXPECT_EQ(editor.Areas.Item(0)->Start(), 3);
    EXPECT_EQ(editor.Areas.Item(0)->Length(), 4);
    EXPECT_EQ(editor.Areas.Item(0)->ColorInfo().Color, clRed);
    EXPECT_EQ(typeid(*editor.Areas.Item(1)), typeid(TvxLookInSelectionOnlyTextArea));
    // The surviving area must regain its full length too, not just remain in the list.
    EXPECT_EQ(editor.Areas.Item(1)->Length(), 10);

    document.Redo();
    EXPECT_EQ(document.Text(), QStringLiteral("0789"));
    ASSERT_EQ(editor.Areas.Count(), 1);
    // Redo drops the plain area again through the same change handler, leaving the survivor alone.
    EXPECT_EQ(typeid(*editor.Areas.Item(0)), typeid(TvxLookInSelectionOnlyTextArea));
}

} // namespace
