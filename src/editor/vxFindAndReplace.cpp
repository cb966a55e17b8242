/*
 * Runs find, replace and replace-all for one text editor, with or without a dialog. Each button
 * ends in Search or ReplaceAllClicked, which first copy the dialog's values into the controller's
 * fields and then pass those fields to the editor. The fields are therefore what a search uses,
 * but while a view exists its values overwrite them on every click. The view can be freed from
 * outside at any time, which clears FView through ViewDestroyed, so FView is tested again after
 * calls that may run foreign code.
 */
#include "editor/vxFindAndReplace.h"

#include "core/vxQBTexts.h"
#include "editor/vxTextEditorModel.h"
#include "editor/vxTextEditorOptions.h"

#include <typeinfo>

// --- the view ----------------------------------------------------------------------------

IvxFindAndReplaceView::~IvxFindAndReplaceView()
{
    // The controller deletes views too, and clears this link before it does; a link still set here
    // means that someone else is freeing the view.
    if (fController)
        fController->ViewDestroyed();
}

// --- texts -------------------------------------------------------------------------------

QString TvxFindAndReplace::SearchNotFoundText()
{
    // Search puts this on the first line of the end-of-text question, followed by one of the two
    // continue texts, chosen by direction.
    return VXQB_TEXT("TextEditor", "vxSearchNotFound", "No matches were found while searching from the cursor position.");
}

QString TvxFindAndReplace::ContinueSearchFromBeginningText()
{
    return VXQB_TEXT("TextEditor", "vxContinueSearchFromBeginning", "Continue from the beginning?");
}

QString TvxFindAndReplace::ContinueSearchFromEndText()
{
    return VXQB_TEXT("TextEditor", "vxContinueSearchFromEnd", "Continue searching from the end?");
}

// The number in this text has to agree with MaxSearchStringLength, which is what Show cuts to.
QString TvxFindAndReplace::TextTruncatedText()
{
    return VXQB_TEXT("TextEditor", "vxTextTruncated", "The text has been truncated to 1000 characters.");
}

namespace {

// Leading and trailing blanks and control characters off.
QString TrimBlanks(const QString &AText)
{
    // The range [first, last) shrinks from both ends: "\t ab \r\n" has size 7 and ends with first
    // = 2 and last = 4, giving "ab". For a text of blanks only, first meets last and the result is
    // empty. Blanks with codes above 32, such as the no-break space, stay.
    qsizetype first = 0;
    qsizetype last = AText.size();
    while (first < last && AText[first].unicode() <= 32)
        ++first;
    while (last > first && AText[last - 1].unicode() <= 32)
        --last;
    return AText.mid(first, last - first);
}

} // namespace

// --- the controller ----------------------------------------------------------------------

TvxFindAndReplace::TvxFindAndReplace(TvxTextEditorModel *ATextEditor) : FTextEditor(ATextEditor)
{
    // The methods use FTextEditor without testing it, so this is the one place where a null editor
    // is caught.
    VX_ASSERT_MSG(ATextEditor != nullptr, QStringLiteral("A find and replace controller needs an editor."));
}

TvxFindAndReplace::~TvxFindAndReplace()
{
    if (FView) {
        // Cutting the back link first keeps the view's destructor from calling ViewDestroyed on a
        // controller that is itself being destroyed.
        FView->fController = nullptr;
        delete FView;
    }
}

// The editor is asked for a dialog once only, and a null answer is remembered as well. Callers
// must therefore be ready for null on every call.
IvxFindAndReplaceView *TvxFindAndReplace::View()
{
    if (!fViewMade) {
        fViewMade = true;
        FView = FTextEditor->CreateFindAndReplaceView();
        if (FView) {
            // The link is set before anything else so that a view freed from outside can report it
            // from then on.
            FView->fController = this;
            FillView();
            ConnectView();
        }
    }
    return FView;
}

// Counterpart of ReadView: the same seven settings, written to the dialog. It needs a non-null
// FView, which both callers have checked.
void TvxFindAndReplace::FillView()
{
    FView->SetFindWhatText(FSearchString);
    FView->SetReplaceWithText(FReplaceString);
    FView->SetMatchCase(FMatchCase);
    FView->SetMatchWholeWord(FMatchWholeWord);
    FView->SetSearchUp(FSearchUp);
    FView->SetLookInSelectionOnly(FLookInSelectionOnly);
    FView->SetMoveToStart(FMoveToStart);
}

// Reads FView and not View(), so that asking does not create the dialog.
bool TvxFindAndReplace::ViewVisible() const
{
    return FView && FView->Visible();
}

// The handlers capture this controller by pointer. Show assigns them again each time, which simply
// replaces the earlier ones.
void TvxFindAndReplace::ConnectView()
{
    FView->FindNextClicked = [this] { FindNextClicked(); };
    FView->ReplaceClicked = [this] { ReplaceClicked(); };
    FView->ReplaceAllClicked = [this] { ReplaceAllClicked(); };
    FView->CloseClicked = [this] { CloseClicked(); };
    FView->F3KeyPressed = [this](bool AShiftOnly) { F3KeyPressed(AShiftOnly); };
}

bool TvxFindAndReplace::Show(TvxFindAndReplaceDialogMode AMode)
{
    // The event comes before the fields are read, so a handler can still change the settings that
    // the dialog is about to show.
    if (OnFindAndReplaceDialogShow)
        OnFindAndReplaceDialogShow(this);
    IvxFindAndReplaceView *view = View();
    if (!view)
        return false;

    // A search string that is already set is kept; only an empty one is taken from the selection.
    if (FSearchString.isEmpty()) {
        const qint32 low = FTextEditor->SelectionLow();
        const qint32 high = FTextEditor->SelectionHigh();
        const int line = FTextEditor->GetVisualLineIndexFromOffset(low);
        if (line == FTextEditor->GetVisualLineIndexFromOffset(high)) {
            FSearchString = FTextEditor->SelectedText();
        } else {
            // A selection over several visual lines gives only its part on the first one. Offsets
            // count from 1 and mid() from 0: with low = 5 and lineEnd = 12, mid(4, 7) takes the
            // characters at offsets 5 to 11. The max() keeps a negative length, which mid() would
            // read as "up to the end", from arising.
            const qint32 lineEnd = FTextEditor->VisualLine(line)->LineEnd();
            FSearchString = FTextEditor->Text().mid(low - 1, std::max(lineEnd - low, 0));
        }
    }
    // Trimming comes before the length test, so outer blanks do not count towards the limit: 1005
    // characters with 10 blanks around them become 995 and pass without a message.
    FSearchString = TrimBlanks(FSearchString);
    if (FSearchString.size() > MaxSearchStringLength) {
        view->ShowMessage(TextTruncatedText());
        FSearchString.truncate(MaxSearchStringLength);
    }

    // View() fills the dialog only when it creates it, so the string found above and any settings
    // changed since then have to be written again.
    FillView();
    ConnectView();
    view->SetSelectedTabIndex(int(AMode));
    view->ShowView();
    return true;
}

// Without a view the fields stay as they are, which lets an editor without a dialog search with
// its own settings.
void TvxFindAndReplace::ReadView()
{
    if (!FView)
        return;
    FSearchString = FView->FindWhatText();
    FReplaceString = FView->ReplaceWithText();
    FLookInSelectionOnly = FView->LookInSelectionOnly();
    FMatchCase = FView->MatchCase();
    FMatchWholeWord = FView->MatchWholeWord();
    FSearchUp = FView->SearchUp();
    FMoveToStart = FView->MoveToStart();
}

void TvxFindAndReplace::SetBusy(bool AValue)
{
    if (FView)
        FView->SetBusy(AValue);
}

void TvxFindAndReplace::ProgressNotification(int AProgress)
{
    if (FView)
        FView->SetProgress(AProgress);
}

void TvxFindAndReplace::HighlightAll()
{
    // A string that is already highlighted is not scanned again, so repeated clicks on find next
    // cost one full scan. CloseClicked clears the remembered string.
    if (!FTextEditor->Options()->HighlightAllFoundFragments() || FSearchString == FFindAllSearchString)
        return;
    SetBusy(true);
    // The caret is saved and put back around the scan, because the search that follows must start
    // from where the user left it.
    const TvxTextLocation caret = FTextEditor->Caret()->VisualPosition();
    const int found = FTextEditor->FindAll(FSearchString, FMatchCase, FMatchWholeWord,
                                           [this](int AProgress) { ProgressNotification(AProgress); });
    if (found > 0)
        FTextEditor->Invalidate();
    ProgressNotification(0);
    // Remembered even when nothing was found, so that a string without matches is not scanned
    // again on each click.
    FFindAllSearchString = FSearchString;
    FTextEditor->Caret()->SetVisualPosition(caret);
    SetBusy(false);
}

// The result goes back into FLookInSelectionOnly: without a selection the search falls back to the
// whole text.
bool TvxFindAndReplace::EnsureSearchRange()
{
    if (!FTextEditor->HasSelection())
        return false;
    FTextEditor->NormalizeSelection();
    TvxLookInSelectionOnlyTextArea *range = FTextEditor->SearchRange();
    // An existing range is kept, so later clicks stay within the first selection although the
    // selection itself has moved on to a match.
    if (!range) {
        auto area = std::make_unique<TvxLookInSelectionOnlyTextArea>(
            FTextEditor->SelectionLow(), FTextEditor->SelectionLength(), vxplatform::clNone,
            vxplatform::TBrush(FTextEditor->Options()->Colors()->SearchRangeBackColor()));
        range = static_cast<TvxLookInSelectionOnlyTextArea *>(FTextEditor->TextAreaList()->Append(std::move(area)));
        FTextEditor->Invalidate();
        // The search starts at the edge it moves away from: for a range at 5 with length 10 that
        // is offset 15 going up and 5 going down.
        const qint32 at = FSearchUp ? range->Start() + range->Length() : range->Start();
        // The range is marked not removable while the selection collapses to one point, so that
        // this move leaves it in place.
        range->SetRemovable(false);
        FTextEditor->SetSelection(at, at);
        range->SetRemovable(true);
    }
    return range->Length() != 0;
}

// Lets Search give up quietly when "don't ask again" is set and a wrap would find nothing.
bool TvxFindAndReplace::AnyMatchForWrap()
{
    const TvxLookInSelectionOnlyTextArea *range = FTextEditor->SearchRange();
    const QString &text = FTextEditor->Text();
    if (range && FLookInSelectionOnly) {
        // The range is cut out as a text of its own and searched from its first character, so
        // matches outside it cannot count.
        const QString part = text.mid(range->Start() - 1, range->Length());
        return FTextEditor->Find(part, 1, FSearchString, FMatchCase, FMatchWholeWord, false) > 0;
    }
    // The direction is the reverse of FSearchUp: the search has already covered the text ahead of
    // the caret, so what is left lies behind it.
    return FTextEditor->Find(text, FTextEditor->Caret()->Offset(), FSearchString, FMatchCase, FMatchWholeWord,
                             !FSearchUp) > 0;
}

void TvxFindAndReplace::Search(bool AReplace)
{
    // At most one wrap a click: a wrap that still finds nothing ends the search.
    for (bool wrapped = false;; wrapped = true) {
        // Read again after a wrap as well, since the question may have changed the settings.
        ReadView();
        const QString message = SearchNotFoundText() + QStringLiteral("\r\n")
                                + (FSearchUp ? ContinueSearchFromEndText() : ContinueSearchFromBeginningText());
        // The restart offset: after the last character going up, the first going down.
        qint32 restart = FSearchUp ? FTextEditor->Document()->TextLength() + 1 : 1;
        if (FSearchString.isEmpty())
            return;
        // Must come after the test for an empty string and before the search, which then runs from
        // the restored caret.
        HighlightAll();
        if (FLookInSelectionOnly) {
            FLookInSelectionOnly = EnsureSearchRange();
            const TvxLookInSelectionOnlyTextArea *range = FTextEditor->SearchRange();
            if (FLookInSelectionOnly && range && range->Length() > 0)
                restart = FSearchUp ? range->Start() + range->Length() : range->Start();
        }
        const qint32 result =
            AReplace ? FTextEditor->ReplaceNext(FLookInSelectionOnly, FReplaceString, FSearchString, FMatchCase,
                                                FMatchWholeWord, FSearchUp)
                     : FTextEditor->FindNext(false, FSearchString, FLookInSelectionOnly, FMatchCase,
                                             FMatchWholeWord, FSearchUp);
        // The result -1 means no match. Any other result, a second pass or a switched-off
        // confirmation option ends the search here.
        if (result != -1 || wrapped || !FTextEditor->Options()->ShowConfirmationOnSearchEOF())
            return;

        bool neverAsk = FMoveToStart;
        bool wrap = false;
        if (FMoveToStart) {
            if (!AnyMatchForWrap())
                return;
            wrap = true;
        } else if (FView) {
            wrap = FView->ShowConfirm(message, neverAsk) == 1;
        }
        // The answer goes to the view as well as to the field; otherwise ReadView would overwrite
        // the field with the old value in the next pass. It is kept even when the user cancels.
        if (FView)
            FView->SetMoveToStart(neverAsk);
        FMoveToStart = neverAsk;
        if (!wrap)
            return;
        TvxLookInSelectionOnlyTextArea *range = FTextEditor->SearchRange();
        if (range)
            range->SetRemovable(false);
        FTextEditor->SetSelection(restart, restart);
        // The range is fetched again because moving the selection may have changed which area the
        // editor holds.
        if ((range = FTextEditor->SearchRange()))
            range->SetRemovable(true);
    }
}

void TvxFindAndReplace::ReplaceAllClicked()
{
    // Undoes the busy state and the disabled button on every way out, exceptions included. It
    // reads FView at that moment, so a dialog freed during the replacing is not touched.
    struct TRestore
    {
        TvxFindAndReplace *Self;
        ~TRestore()
        {
            if (Self->FView)
                Self->FView->SetReplaceAllButtonEnabled(true);
            Self->SetBusy(false);
        }
    };
    SetBusy(true);
    if (FView)
        FView->SetReplaceAllButtonEnabled(false);
    TRestore restore{this};
    ReadView();
    if (FLookInSelectionOnly)
        FLookInSelectionOnly = EnsureSearchRange();
    FTextEditor->ReplaceAll(FLookInSelectionOnly, FReplaceString, FSearchString, FMatchCase, FMatchWholeWord,
                            [this](int AProgress) { ProgressNotification(AProgress); });
    ProgressNotification(0);
}

void TvxFindAndReplace::CloseClicked()
{
    // The event runs while the range and the highlights still exist.
    if (OnFindAndReplaceDialogClose)
        OnFindAndReplaceDialogClose(this);
    TvxTextAreaList *areas = FTextEditor->TextAreaList();
    areas->Clear(typeid(TvxLookInSelectionOnlyTextArea));
    areas->Clear(typeid(TvxFoundTextArea));
    // Their areas are gone, so the next search for the same string has to highlight it again.
    FFindAllSearchString.clear();
    FTextEditor->Invalidate();
}

void TvxFindAndReplace::F3KeyPressed(bool AShiftOnly)
{
    IvxFindAndReplaceView *view = View();
    if (!view) {
        // Without a dialog ReadView changes nothing, so the direction and the range setting can be
        // swapped in the fields for one search and put back.
        const bool up = FSearchUp;
        const bool lookIn = FLookInSelectionOnly;
        FSearchUp = AShiftOnly;
        FLookInSelectionOnly = false;
        FindNextClicked();
        FSearchUp = up;
        FLookInSelectionOnly = lookIn;
        return;
    }
    const bool up = view->SearchUp();
    // With a dialog the change has to be made in the view, since Search reads the fields from
    // there.
    view->SetSearchUp(AShiftOnly);
    if (view->Visible()) {
        FindNextClicked();
    } else {
        // A hidden dialog cannot show that the search is limited, so F3 then searches the whole
        // text and the box is restored afterwards.
        const bool lookIn = view->LookInSelectionOnly();
        view->SetLookInSelectionOnly(false);
        FindNextClicked();
        if (FView)
            FView->SetLookInSelectionOnly(lookIn);
    }
    if (FView)
        FView->SetSearchUp(up);
}

void TvxFindAndReplace::LoadFrom(TvxFindAndReplaceProperties *AProperties)
{
    // Only the fields are set here; the dialog receives them with the next FillView.
    if (!AProperties)
        return;
    FSearchString = AProperties->SearchString();
    FReplaceString = AProperties->ReplaceString();
    FMatchCase = AProperties->MatchCase();
    FMatchWholeWord = AProperties->MatchWholeWord();
    FSearchUp = AProperties->SearchUp();
    FLookInSelectionOnly = AProperties->LookInSelectionOnly();
    FMoveToStart = AProperties->MoveToStart();
}

void TvxFindAndReplace::SaveTo(TvxFindAndReplaceProperties *AProperties) const
{
    if (!AProperties)
        return;
    AProperties->SetSearchString(FSearchString);
    AProperties->SetReplaceString(FReplaceString);
    AProperties->SetMatchCase(FMatchCase);
    AProperties->SetMatchWholeWord(FMatchWholeWord);
    AProperties->SetSearchUp(FSearchUp);
    AProperties->SetLookInSelectionOnly(FLookInSelectionOnly);
    AProperties->SetMoveToStart(FMoveToStart);
}
