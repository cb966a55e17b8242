#pragma once
// The completion controller of the SQL editor: when the pop-up shows, what
// it shows and what the keys do while it is open.
//
// One request: a key changes the text or moves the caret -> the delay timer
// (SuggestionDelay) restarts -> on its timeout (once the editor's catalog
// snapshot is complete, which a request waits for) the reload runs in the
// background over snapshots (the query's aliases and statistics, the
// dialect's keywords and functions when the editor has none yet) -> on the
// main thread its lists move into the editor's and the computation starts in
// the background (the ranked items for the typed name, or the object a
// qualifier names) -> on the main thread the fields of that object are
// added, after a background load when they are not loaded yet -> the pop-up
// shows. Every step applies its result only when it was not superseded;
// a newer request cancels the older work and waits for a worker that has
// started, so only one reload and one computation run at a time.
//
// The controller touches neither the pop-up nor the text: the editor gives
// it the operations below. Background work comes from the editor's job
// scheduler; with SyncSuggestionsLoading every step runs on the main thread.

#include "editor/vxBackgroundJob.h"
#include "editor/vxCompletionFields.h"
#include "editor/widgets/vxSuggestionWindow.h"

#include <QStringList>

#include <functional>
#include <memory>

class TvxSqlTextEditor;
class TvxSuggestionWindowController;

using TStringUpdated = std::function<void(const QString &AValue)>;

class TvxSuggestionWindowState
{
public:
    explicit TvxSuggestionWindowState(TvxSuggestionWindowController *AController)
        : fSuggestionWindowController(AController)
    {
    }
    virtual ~TvxSuggestionWindowState() = default;
    // The focus went to AFocusWidget (nil: another window).
    virtual void WMKillFocus(QWidget *AFocusWidget, QWidget *ASuggestionWindow);
    virtual void KeyDown(int &AKey, Qt::KeyboardModifiers AShiftState) = 0;
    virtual void KeyPress(QChar &AKey, const TvxSuggestionItem &ASuggestionItem) = 0;
    virtual bool CanShow() = 0;

protected:
    // The filter parts and dotted text, and the checks both states share.
    bool CommonCanShow(QStringList &AParts, QString &AFilter);
    TvxSuggestionWindowController *fSuggestionWindowController;
};

class TvxSuggestionWindowStateVisible : public TvxSuggestionWindowState
{
public:
    using TvxSuggestionWindowState::TvxSuggestionWindowState;
    void KeyDown(int &AKey, Qt::KeyboardModifiers AShiftState) override;
    void KeyPress(QChar &AKey, const TvxSuggestionItem &ASuggestionItem) override;
    bool CanShow() override;
};

class TvxSuggestionWindowStateHidden : public TvxSuggestionWindowState
{
public:
    using TvxSuggestionWindowState::TvxSuggestionWindowState;
    void KeyDown(int &AKey, Qt::KeyboardModifiers AShiftState) override;
    void KeyPress(QChar &AKey, const TvxSuggestionItem &ASuggestionItem) override;
    bool CanShow() override;
};

class TvxSuggestionWindowController
{
public:
    TvxSuggestionWindowController(TvxSqlTextEditor *ASqlTextEditor, IvxJobScheduler *AScheduler);
    // Stops every background step and waits for workers that have started.
    virtual ~TvxSuggestionWindowController();
    TvxSuggestionWindowController(const TvxSuggestionWindowController &) = delete;
    TvxSuggestionWindowController &operator=(const TvxSuggestionWindowController &) = delete;

    // --- what the editor hands over
    std::function<void(QStringList &AFilterNameParts, QString &AFilter)> GetFilter;
    std::function<bool()> GetIsActive;
    std::function<bool(const QStringList &AFilterNameParts)> SetFilter;
    std::function<TvxSuggestionItem()> GetCurrentItem;
    std::function<void(const QStringList &ANameParts, const TSuggestionObjectList &AItems)> ReloadSuggestionWindow;
    std::function<void()> ShowSuggestions;
    std::function<void()> HideSuggestions;
    std::function<void()> SuggestionWindowActivate;
    TSuggestionWindow_OnItemSelected OnItemSelected;

    // --- settings
    TvxCodeCompletion CodeCompletion() const { return fCodeCompletion; }
    void SetCodeCompletion(TvxCodeCompletion AValue) { fCodeCompletion = AValue; }
    int ShowSuggestionAfterCharCount() const { return FshowSuggestionAfterCharCount; }
    void SetShowSuggestionAfterCharCount(int AValue) { FshowSuggestionAfterCharCount = AValue; }
    int SuggestionDelay() const { return fSuggestionDelay; }
    void SetSuggestionDelay(int AValue) { fSuggestionDelay = std::max(AValue, 0); }
    TvxCompleteOnKeysSet CompleteOnKeys() const { return FCompleteOnKeys; }
    void SetCompleteOnKeys(TvxCompleteOnKeysSet AValue) { FCompleteOnKeys = AValue; }
    bool SyncSuggestionsLoading() const { return fSync; }
    void SetSyncSuggestionsLoading(bool AValue) { fSync = AValue; }
    QString SkipFilter() const { return FSkipFilter; }
    void SetSkipFilterUpdated(TStringUpdated AValue) { FSkipFilterUpdated = std::move(AValue); }

    // --- called by the editor
    // AKey 0 afterwards: consumed.
    void KeyDown(int &AKey, Qt::KeyboardModifiers AShiftState);
    // The key's edits are done: a later change of the text (a paste from a
    // menu, the host setting text) is no typing and opens no list.
    void KeyProcessed() { fIsKeyPressed = false; }
    // A null character afterwards: consumed.
    void KeyPress(QChar &AKey);
    void MouseDown();
    void WMKillFocus(QWidget *AFocusWidget, QWidget *ASuggestionWindow);
    void Caret_PositionChanged();
    void DocumentChanged();
    bool IsVisible() const { return fState == fStateVisible.get(); }
    void FreezeState() { ++fStateFreeze; }
    void UnfreezeState() { --fStateFreeze; }
    bool IsFrozen() const { return fStateFreeze > 0; }
    virtual void ItemSelected(TvxSuggestionReplaceType AType);
    void RequestSuggestions(bool AForce);
    void CancelSuggestions();
    // The editor finished taking its catalog snapshot: a request waiting for
    // it goes on.
    void CatalogSnapshotReady();
    // The editor's lists or the catalog changed under the running work.
    void StopReloadThread();
    void StopComputationThread();
    void StopFieldThread();

    // --- the state of the work, for the editor and its tests
    bool IsTimerActive() const { return fReloadTimer->IsActive(); }
    bool IsWaitingForCatalog() const { return fWaitingForCatalog; }
    bool IsReloading() const { return fReloadRunner->IsRunning(); }
    bool IsComputing() const { return fComputationRunner->IsRunning(); }
    bool IsLoadingFields() const { return fFieldLoader && fFieldLoader->IsRunning(); }
    // The field load is copying its fields into the catalog.
    bool IsCopyingFields() const { return fFieldLoader && fFieldLoader->IsCopying(); }
    bool IsBusy() const
    {
        return IsTimerActive() || IsWaitingForCatalog() || IsReloading() || IsComputing() || IsLoadingFields();
    }
    const TSuggestionObjectList &Items() const { return Fitems; }
    const QStringList &NameParts() const { return FNameParts; }

private:
    friend class TvxSuggestionWindowState;
    friend class TvxSuggestionWindowStateVisible;
    friend class TvxSuggestionWindowStateHidden;

    void vxGuardTimer();
    bool CanShowNow(bool AForce);
    void SetHiddenState();
    void SetSkipFilter(const QString &AValue);
    void ReloadTimerFired();
    void ReloadDone(std::unique_ptr<TvxSuggestionObjectList> AList);
    void StartComputation();
    void ComputationDone(TSuggestionObjectList &&AItems, const TvxFieldCompletionRequest &AFields);
    void AddFields(const TvxFieldCompletionRequest &AFields, bool AMayLoad);
    void ShowResults(bool AForce);
    IvxJobScheduler *WorkScheduler();
    qint32 CaretOffset() const;

    TvxSqlTextEditor *fSqlTextEditor;
    IvxJobScheduler *fScheduler;
    std::unique_ptr<IvxJobScheduler> fSyncScheduler;
    TvxCodeCompletion fCodeCompletion = ccAutomatic;
    bool FDocumentChanged = false;
    bool fIsKeyPressed = false;
    bool FIsWhitespacePressed = false;
    bool FIsControlKeyPressed = false;
    bool FIsNavigationKeyPressed = false;
    bool FIsDeleted = false;
    int FshowSuggestionAfterCharCount = 2;
    std::unique_ptr<TvxSuggestionWindowState> fStateVisible;
    std::unique_ptr<TvxSuggestionWindowState> fStateHidden;
    TvxSuggestionWindowState *fState;
    int fStateFreeze = 0;
    TvxCompleteOnKeysSet FCompleteOnKeys = TvxCompleteOnKeysSet(ckEnter | ckTab | ckContextKeys);
    QString FSkipFilter;
    TStringUpdated FSkipFilterUpdated;
    bool FForce = false;
    bool fSync = false;
    // A request waits for the editor's catalog snapshot.
    bool fWaitingForCatalog = false;
    int fSuggestionDelay = 300;
    TSuggestionObjectList Fitems;
    QStringList FNameParts;
    QString Ffilter;
    qint32 FSuggestionCaretOffset = -1;
    std::unique_ptr<IvxJobTimer> fReloadTimer;
    std::unique_ptr<TvxJobRunner> fReloadRunner;
    std::unique_ptr<TvxJobRunner> fComputationRunner;
    std::unique_ptr<TvxCompletionFieldLoader> fFieldLoader;
};
