/*
 * Decides when the SQL editor's completion list opens, refreshes and closes, and runs the
 * background steps that fill it. Key, text and caret events set flags; RequestSuggestions weighs
 * them through the current state object and starts the delay timer, or goes straight to
 * ReloadTimerFired when forced. From there control passes through ReloadDone, StartComputation,
 * ComputationDone and, for a qualifier's object, AddFields to ShowResults, which switches to the
 * visible state. The computation worker uses the editor's own suggestion list, so that worker must
 * be stopped before the list changes. While the freeze count is above zero, neither requests nor
 * cancellations have an effect.
 */
#include "editor/widgets/vxSuggestionWindowController.h"

#include "core/vxSQLContext.h"
#include "editor/widgets/vxSqlTextEditor.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataProvider.h"
#include "model/vxQueryBuilderCore.h"

#include <QApplication>

namespace {

// Runs the work on the editor's scheduler, or at once on the calling
// thread while the controller loads synchronously.
class TSwitchingScheduler : public IvxJobScheduler
{
public:
    TSwitchingScheduler(IvxJobScheduler *ABase, const bool *ASync) : fBase(ABase), fSync(ASync) {}
    std::unique_ptr<IvxJobTimer> CreateTimer(std::function<void()> AOnTimeout) override
    {
        // Timers come from the base scheduler in both modes, so the suggestion delay still applies
        // when loading synchronously.
        return fBase->CreateTimer(std::move(AOnTimeout));
    }
    void Execute(std::function<void()> AWork, std::function<void()> ADone) override
    {
        // Read through the pointer at each call, so a change of the controller's setting takes
        // effect with the next job.
        if (*fSync) {
            AWork();
            ADone();
            return;
        }
        fBase->Execute(std::move(AWork), std::move(ADone));
    }

private:
    // Neither pointer is owned: the base scheduler and the flag must outlive this object.
    IvxJobScheduler *fBase;
    const bool *fSync;
};

bool IsWhiteSpace(QChar AChar)
{
    return AChar.isSpace();
}

} // namespace

// --- states -------------------------------------------------------------------------

void TvxSuggestionWindowState::WMKillFocus(QWidget *AFocusWidget, QWidget *ASuggestionWindow)
{
    // A null widget also cancels; the list stays open only when the focus goes to the suggestion
    // window itself.
    if (!AFocusWidget || AFocusWidget != ASuggestionWindow)
        fSuggestionWindowController->CancelSuggestions();
}

// Fills AParts and AFilter even when it returns false. A true result only means that no shared
// rule forbids the list; each state then adds its own length test.
bool TvxSuggestionWindowState::CommonCanShow(QStringList &AParts, QString &AFilter)
{
    TvxSuggestionWindowController *c = fSuggestionWindowController;
    c->GetFilter(AParts, AFilter);
    // fIsKeyPressed is cleared once a request starts, so one key press justifies at most one
    // delayed request.
    if (c->FIsControlKeyPressed || !c->fIsKeyPressed)
        return false;
    // Navigation keys cannot open a hidden list, but they do not rule out refreshing an open one.
    if (!c->IsVisible() && c->FIsNavigationKeyPressed)
        return false;
    // After Escape on "cust" the skip filter is "cust": "custo" still starts with it and stays
    // suppressed, while "cus" does not and may open the list again.
    if (!c->FSkipFilter.isEmpty() && AFilter.startsWith(c->FSkipFilter, Qt::CaseInsensitive))
        return false;
    return true;
}

bool TvxSuggestionWindowStateVisible::CanShow()
{
    QStringList parts;
    QString filter;
    if (!CommonCanShow(parts, filter))
        return false;
    const TvxSuggestionWindowController *c = fSuggestionWindowController;
    // With the default count of 2, a single part "c" fails and "cu" passes; two or more parts pass
    // at any length.
    return (!parts.isEmpty() && parts.first().size() >= c->FshowSuggestionAfterCharCount) || parts.size() > 1;
}

bool TvxSuggestionWindowStateHidden::CanShow()
{
    QStringList parts;
    QString filter;
    if (!CommonCanShow(parts, filter))
        return false;
    const TvxSuggestionWindowController *c = fSuggestionWindowController;
    // A caret move without an edit must not open the list.
    if (!c->FDocumentChanged)
        return false;
    // The Delete key blocks opening only for a single-part name; a name of several parts still
    // passes.
    if (parts.size() == 1)
        return parts.first().size() >= c->FshowSuggestionAfterCharCount && !c->FIsDeleted;
    return parts.size() > 1;
}

void TvxSuggestionWindowStateVisible::KeyDown(int &AKey, Qt::KeyboardModifiers AShiftState)
{
    Q_UNUSED(AShiftState);
    TvxSuggestionWindowController *c = fSuggestionWindowController;
    // Tab completes with srtFullWord and Enter with srtFilterOnly. The key is zeroed before
    // ItemSelected, which tells the editor that it was consumed; if the matching flag is not set,
    // the key passes through unchanged.
    if (AKey == Qt::Key_Tab && c->FCompleteOnKeys.testFlag(ckTab)) {
        AKey = 0;
        c->ItemSelected(srtFullWord);
    } else if ((AKey == Qt::Key_Return || AKey == Qt::Key_Enter) && c->FCompleteOnKeys.testFlag(ckEnter)) {
        AKey = 0;
        c->ItemSelected(srtFilterOnly);
    }
}

void TvxSuggestionWindowStateVisible::KeyPress(QChar &AKey, const TvxSuggestionItem &ASuggestionItem)
{
    TvxSuggestionWindowController *c = fSuggestionWindowController;
    if (!c->OnItemSelected)
        return;
    // Unlike the dot below, the parenthesis does not depend on CompleteOnKeys; it completes
    // function items only and is consumed.
    if (AKey == QLatin1Char('(') && ASuggestionItem.ObjectType == sotFunc) {
        AKey = QChar();
        c->ItemSelected(srtFilterOnly);
    } else if (AKey == QLatin1Char('.') && c->FCompleteOnKeys.testFlag(ckContextKeys) &&
               (ASuggestionItem.ObjectType == sotNone || ASuggestionItem.ObjectType == sotMetadataObject ||
                ASuggestionItem.ObjectType == sotAlias) &&
               c->GetIsActive && c->GetIsActive()) {
        // The dot stays typed after an object or alias (its fields follow);
        // after a field it is consumed.
        if (ASuggestionItem.isMetadataFieldSuggestionObject)
            AKey = QChar();
        c->ItemSelected(srtFilterOnly);
    }
}

// With the list hidden, both key handlers leave the key untouched, so it goes on to the editor as
// typed.
void TvxSuggestionWindowStateHidden::KeyDown(int &, Qt::KeyboardModifiers) {}

void TvxSuggestionWindowStateHidden::KeyPress(QChar &, const TvxSuggestionItem &) {}

// --- controller -------------------------------------------------------------------

TvxSuggestionWindowController::TvxSuggestionWindowController(TvxSqlTextEditor *ASqlTextEditor,
                                                             IvxJobScheduler *AScheduler)
    : fSqlTextEditor(ASqlTextEditor), fScheduler(AScheduler ? AScheduler : vxDefaultJobScheduler())
{
    fStateVisible = std::make_unique<TvxSuggestionWindowStateVisible>(this);
    fStateHidden = std::make_unique<TvxSuggestionWindowStateHidden>(this);
    // fState does not own its object: it points at one of the two states above, and IsVisible
    // compares it with fStateVisible.
    fState = fStateHidden.get();
    fSyncScheduler = std::make_unique<TSwitchingScheduler>(fScheduler, &fSync);
    fReloadTimer = fScheduler->CreateTimer([this] { vxGuardTimer(); });
    fReloadRunner = std::make_unique<TvxJobRunner>(fSyncScheduler.get(), 0, [] {});
    fComputationRunner = std::make_unique<TvxJobRunner>(fSyncScheduler.get(), 0, [] {});
    fFieldLoader = std::make_unique<TvxCompletionFieldLoader>(fSyncScheduler.get());
}

TvxSuggestionWindowController::~TvxSuggestionWindowController()
{
    // The timer's callback dereferences the runners that are reset next, so it has to stop first.
    fReloadTimer->Stop();
    // Workers read the editor's lists: they stop before anything else goes.
    fReloadRunner.reset();
    fComputationRunner.reset();
    fFieldLoader.reset();
    fReloadTimer.reset();
}

void TvxSuggestionWindowController::vxGuardTimer()
{
    // An exception derived from std::exception is reported through the editor instead of leaving
    // the timer callback; CatalogSnapshotReady resumes a request through the same guard.
    try {
        ReloadTimerFired();
    } catch (const std::exception &E) {
        fSqlTextEditor->HandleError(QString::fromUtf8(E.what()));
    }
}

qint32 TvxSuggestionWindowController::CaretOffset() const
{
    return fSqlTextEditor->Caret()->Offset();
}

bool TvxSuggestionWindowController::CanShowNow(bool AForce)
{
    // ccDisable blocks forced and automatic requests alike, while ccManual blocks only the
    // automatic ones.
    return !IsFrozen() && fSqlTextEditor->hasFocus() && fCodeCompletion != ccDisable &&
           (AForce || fCodeCompletion != ccManual);
}

void TvxSuggestionWindowController::CancelSuggestions()
{
    // While an item is being inserted the state is frozen, and the edits this causes must not
    // cancel anything.
    if (IsFrozen())
        return;
    // The delay timer is left alone here; ReloadTimerFired checks the word again when it fires.
    StopComputationThread();
    StopReloadThread();
    StopFieldThread();
    SetHiddenState();
}

void TvxSuggestionWindowController::SetHiddenState()
{
    if (HideSuggestions)
        HideSuggestions();
    // IsVisible follows this pointer and not the widget, so it must change even when no
    // HideSuggestions callback is set.
    fState = fStateHidden.get();
}

void TvxSuggestionWindowController::DocumentChanged()
{
    // Set before the request, because the hidden state's CanShow demands it. An open list is not
    // refreshed from here but from Caret_PositionChanged.
    FDocumentChanged = true;
    if (!CanShowNow(false))
        CancelSuggestions();
    else if (!IsVisible())
        RequestSuggestions(false);
}

void TvxSuggestionWindowController::Caret_PositionChanged()
{
    // During a drag with the left button the caret moves without any request or cancellation, and
    // the document flag keeps its value.
    if (QApplication::mouseButtons() & Qt::LeftButton)
        return;
    if (CanShowNow(false))
        RequestSuggestions(false);
    else
        CancelSuggestions();
    // Cleared only after the request has read it, so the next caret move without an edit opens
    // nothing.
    FDocumentChanged = false;
}

void TvxSuggestionWindowController::RequestSuggestions(bool AForce)
{
    if (IsVisible()) {
        // A forced request closes the open list and rebuilds it. Otherwise an empty filter closes
        // it and ends the request, while a filter that SetFilter rejects closes it and goes on,
        // now judged by the hidden state's CanShow.
        if (AForce) {
            CancelSuggestions();
        } else {
            QStringList parts;
            QString filter;
            GetFilter(parts, filter);
            if (filter.trimmed().isEmpty()) {
                CancelSuggestions();
                return;
            }
            if (SetFilter && !SetFilter(parts))
                CancelSuggestions();
        }
    }
    if (!IsReloading() && !IsComputing())
        FSuggestionCaretOffset = CaretOffset();
    if (AForce) {
        FForce = true;
        // A forced request replaces whatever runs.
        FSuggestionCaretOffset = CaretOffset();
        ReloadTimerFired();
        fIsKeyPressed = false;
        return;
    }
    if (fState->CanShow()) {
        FForce = false;
        // Otherwise a finished catalog snapshot could start the reload before the new delay is
        // over.
        fWaitingForCatalog = false;
        fReloadTimer->Stop();
        // Restarting pushes the timeout back: with a delay of 300 ms, accepted keys at 0 and 200
        // ms give one timeout at 500 ms.
        fReloadTimer->Start(fSuggestionDelay);
        fIsKeyPressed = false;
    } else {
        CancelSuggestions();
    }
}

void TvxSuggestionWindowController::ReloadTimerFired()
{
    fReloadTimer->Stop();
    TvxQueryBuilderCore *builder = fSqlTextEditor->QueryBuilder();
    if (!builder || builder->IsDestroying() || !builder->MetadataProvider())
        return;
    if (!FForce) {
        // The timer outlives a request that a later key withdrew (a
        // cancelled request leaves it running): the word must still be long
        // enough.
        QStringList parts;
        QString filter;
        GetFilter(parts, filter);
        if (filter.isEmpty() || (parts.size() == 1 && parts.first().size() < FshowSuggestionAfterCharCount))
            return;
    }
    // This also clears fWaitingForCatalog, which is set again below if the snapshot is still
    // incomplete.
    StopReloadThread();
    // An automatic request lets a running computation finish; a forced one stops it and starts
    // over.
    if (!FForce && IsComputing())
        return;
    StopComputationThread();

    // On the main thread: the snapshots the reload reads. The catalog's is
    // taken in slices; the request goes on when it is complete (loading
    // synchronously, it is finished at once).
    if (fSync)
        fSqlTextEditor->RefreshCatalogSnapshot();
    if (!fSqlTextEditor->IsCatalogSnapshotReady()) {
        fWaitingForCatalog = true;
        return;
    }
    TvxSuggestionObjectList *editorList = fSqlTextEditor->SuggestionObjects();
    // The worker fills a list of its own, so the editor's stays usable meanwhile. The shared
    // pointer lets both lambdas hold the list, and the second one moves it out.
    auto list = std::make_shared<std::unique_ptr<TvxSuggestionObjectList>>(std::make_unique<TvxSuggestionObjectList>());
    TvxSuggestionObjectList *reload = list->get();
    reload->UseAltNames = editorList->UseAltNames;
    reload->SuggestionMetadataMaxLineCount = editorList->SuggestionMetadataMaxLineCount;
    reload->FilterCheck = editorList->FilterCheck;
    reload->SuggestionListContent = editorList->SuggestionListContent;
    reload->OnCustomizeKeywords = editorList->OnCustomizeKeywords;
    reload->OnCustomizeFunctions = editorList->OnCustomizeFunctions;
    reload->SetQuery(TvxCompletionQuerySnapshot::Take(builder));
    // Keywords and functions are reloaded only while the editor's list has none.
    const bool reloadStatic = editorList->StaticListCount() == 0;
    reload->StaticListUpdate = reloadStatic;
    reload->MetadataListUpdate = false;
    const bool useAltNames = fSqlTextEditor->SqlTextEditorOptions()->UseAltNames();

    fReloadRunner->Launch(
        [list, reloadStatic, useAltNames](const TvxJobCancel &ACancel) {
            TvxSuggestionObjectList *reloadList = list->get();
            // Lets the reload notice a cancellation while it runs; cleared afterwards so that the
            // finished list does not carry this job's token into the editor.
            reloadList->IsTerminated = [ACancel] { return ACancel.IsCancelled(); };
            reloadList->ReloadSuggestionsData(reloadStatic, true, true, useAltNames);
            reloadList->IsTerminated = nullptr;
        },
        [this, list](bool ACancelled) {
            if (ACancelled)
                return;
            try {
                ReloadDone(std::move(*list));
            } catch (const std::exception &E) {
                fSqlTextEditor->HandleError(QString::fromUtf8(E.what()));
            }
        });
}

void TvxSuggestionWindowController::ReloadDone(std::unique_ptr<TvxSuggestionObjectList> AList)
{
    // The computation worker may be using the editor's list, so it must have ended before Move
    // changes that list.
    StopComputationThread();
    fSqlTextEditor->SuggestionObjects()->Move(*AList);
    StartComputation();
}

void TvxSuggestionWindowController::CatalogSnapshotReady()
{
    if (!fWaitingForCatalog)
        return;
    // Cleared before resuming, because ReloadTimerFired may have to set it again. FForce is
    // unchanged, so a forced request resumes as forced.
    fWaitingForCatalog = false;
    vxGuardTimer();
}

void TvxSuggestionWindowController::StopReloadThread()
{
    // Without this, the finished snapshot would revive a request that was cancelled.
    fWaitingForCatalog = false;
    fReloadRunner->CancelAndWait();
}

void TvxSuggestionWindowController::StopComputationThread()
{
    fComputationRunner->CancelAndWait();
}

void TvxSuggestionWindowController::StopFieldThread()
{
    fFieldLoader->Cancel();
}

void TvxSuggestionWindowController::StartComputation()
{
    StopComputationThread();
    StopFieldThread();
    Ffilter.clear();
    FNameParts.clear();
    // The name is read again here, so the computation uses the text as it is now and not as it was
    // when the request began.
    GetFilter(FNameParts, Ffilter);
    Fitems.Clear();

    TvxSuggestionObjectList *list = fSqlTextEditor->SuggestionObjects();
    struct TResult
    {
        TSuggestionObjectList Items;
        TvxFieldCompletionRequest Fields;
    };
    // Shared by the worker, which fills it, and the completion callback, which reads it afterwards
    // on the main thread.
    auto result = std::make_shared<TResult>();
    const QStringList parts = FNameParts;
    const bool onlyActualObjects = fSqlTextEditor->SqlTextEditorOptions()->ShowOnlyActualObjects();
    fComputationRunner->Launch(
        [list, parts, result, onlyActualObjects](const TvxJobCancel &ACancel) {
            // Only this worker uses the editor's list while it runs: every
            // change of the list on the main thread stops it first.
            list->IsTerminated = [ACancel] { return ACancel.IsCancelled(); };
            try {
                vxComputeSuggestions(*list, parts, result->Items, result->Fields, onlyActualObjects);
            } catch (...) {
                // The list outlives this job, so the callback holding the job's token must go on
                // the error path too.
                list->IsTerminated = nullptr;
                throw;
            }
            list->IsTerminated = nullptr;
        },
        [this, result](bool ACancelled) {
            if (ACancelled)
                return;
            try {
                ComputationDone(std::move(result->Items), result->Fields);
            } catch (const std::exception &E) {
                fSqlTextEditor->HandleError(QString::fromUtf8(E.what()));
            }
        });
}

void TvxSuggestionWindowController::ComputationDone(TSuggestionObjectList &&AItems,
                                                    const TvxFieldCompletionRequest &AFields)
{
    Fitems.Move(AItems);
    // When the name's qualifier leads to an object, its fields still have to be added, and
    // AddFields decides when to show.
    if (AFields.IsSet()) {
        AddFields(AFields, true);
        return;
    }
    ShowResults(FForce);
}

void TvxSuggestionWindowController::AddFields(const TvxFieldCompletionRequest &AFields, bool AMayLoad)
{
    TvxQueryBuilderCore *builder = fSqlTextEditor->QueryBuilder();
    if (!builder || builder->IsDestroying())
        return;
    const TvxObjectFieldsResult result =
        vxAddObjectFields(AFields, builder->SQLContext(), true, fSqlTextEditor->FilterCheck(), Fitems);
    if (result == TvxObjectFieldsResult::Added) {
        ShowResults(FForce);
        return;
    }
    if (result != TvxObjectFieldsResult::NotLoaded || !AMayLoad)
        return;
    // The fields are fetched in the background; offline nothing is shown.
    TvxMetadataObject *object = AFields.Object.data();
    // AFields is captured by value because the caller's copy may be gone when the load ends. The
    // second call passes false for AMayLoad, so one request causes at most one load.
    fFieldLoader->Start(builder, object, [this, AFields](bool ALoaded, const QString &AError) {
        if (!AError.isEmpty())
            fSqlTextEditor->HandleError(AError);
        if (ALoaded)
            AddFields(AFields, false);
    });
}

void TvxSuggestionWindowController::ShowResults(bool AForce)
{
    // A forced request goes on without items, so the user sees the empty list as an answer.
    if (!AForce && Fitems.Count() == 0) {
        SetHiddenState();
        return;
    }
    // The results belong to the caret position of the request; at any other offset they are
    // dropped.
    if (CaretOffset() != FSuggestionCaretOffset)
        return;
    if (!AForce) {
        QStringList parts;
        QString filter;
        GetFilter(parts, filter);
        if (filter.isEmpty())
            return;
    }
    // Focus, freezing or the completion mode may have changed while the work ran in the
    // background.
    if (!CanShowNow(AForce))
        return;
    ReloadSuggestionWindow(FNameParts, Fitems);
    // The window can end up without rows although Fitems has some, so its own count is tested
    // after loading.
    if (!AForce && fSqlTextEditor->GetSuggestionsItemsCount() == 0) {
        SetHiddenState();
        return;
    }
    SetSkipFilter(QString());
    if (ShowSuggestions)
        ShowSuggestions();
    if (SuggestionWindowActivate)
        SuggestionWindowActivate();
    fState = fStateVisible.get();
    // A forced request with a non-empty name and exactly one match is completed at once, without
    // waiting for a choice.
    if (AForce && Fitems.Count() == 1 && !Ffilter.isEmpty())
        ItemSelected(srtFilterOnly);
}

void TvxSuggestionWindowController::ItemSelected(TvxSuggestionReplaceType AType)
{
    if (OnItemSelected) {
        // Cancelling comes before freezing, since CancelSuggestions does nothing while frozen. The
        // freeze then keeps the edits made by OnItemSelected from requesting new suggestions, and
        // it is released on an exception too, or completion would stay blocked.
        CancelSuggestions();
        FreezeState();
        try {
            OnItemSelected(AType);
        } catch (...) {
            UnfreezeState();
            throw;
        }
        UnfreezeState();
    }
    SetSkipFilter(QString());
}

void TvxSuggestionWindowController::SetSkipFilter(const QString &AValue)
{
    if (AValue == FSkipFilter)
        return;
    FSkipFilter = AValue;
    if (FSkipFilterUpdated)
        FSkipFilterUpdated(AValue);
}

void TvxSuggestionWindowController::KeyDown(int &AKey, Qt::KeyboardModifiers AShiftState)
{
    // Both flags still describe the previous key here: after a space or a Ctrl combination, the
    // next key lifts the suppression that Escape set.
    if (FIsWhitespacePressed || FIsControlKeyPressed)
        SetSkipFilter(QString());
    FIsNavigationKeyPressed = AKey == Qt::Key_PageUp || AKey == Qt::Key_PageDown || AKey == Qt::Key_End ||
                              AKey == Qt::Key_Home || AKey == Qt::Key_Left || AKey == Qt::Key_Up ||
                              AKey == Qt::Key_Right || AKey == Qt::Key_Down;
    FIsDeleted = AKey == Qt::Key_Delete;
    const bool control = AShiftState.testFlag(Qt::ControlModifier);
    if (AKey == Qt::Key_Escape) {
        CancelSuggestions();
        QStringList parts;
        QString filter;
        GetFilter(parts, filter);
        // Remembers the dismissed word, so that typing on in it does not reopen the list.
        SetSkipFilter(filter);
        AKey = 0;
    } else if (AKey == Qt::Key_Space && control) {
        if (CanShowNow(true))
            RequestSuggestions(true);
        // Ctrl+Space is consumed even when no list may show.
        AKey = 0;
    } else {
        fState->KeyDown(AKey, AShiftState);
    }
    FIsControlKeyPressed = control;
    // Set after the handling above, because a forced request clears it; the editor resets it
    // through KeyProcessed.
    fIsKeyPressed = true;
}

void TvxSuggestionWindowController::KeyPress(QChar &AKey)
{
    FIsWhitespacePressed = IsWhiteSpace(AKey);
    // Taken as a copy before the state handles the key, since completing hides the window. Without
    // a callback, a default item of type sotNone is used.
    const TvxSuggestionItem item = GetCurrentItem ? GetCurrentItem() : TvxSuggestionItem();
    fState->KeyPress(AKey, item);
}

void TvxSuggestionWindowController::MouseDown()
{
    CancelSuggestions();
}

void TvxSuggestionWindowController::WMKillFocus(QWidget *AFocusWidget, QWidget *ASuggestionWindow)
{
    fState->WMKillFocus(AFocusWidget, ASuggestionWindow);
}
