/*
 * Turns the plain text editor into an SQL one by tying colours, completion and statement splitting
 * to a query builder. Binding a builder picks a syntax provider, gives it to the script, the
 * colorizer and the document, then reloads the suggestion lists, whose keywords and functions also
 * drive the parse. The catalog is copied for completion on the main thread in short timer slices,
 * and dropped and restarted whenever the metadata changes. Keys pass the suggestion window and the
 * controller before the base editor, and a chosen item replaces text from the name start the last
 * filter computation left in FFirstTokenPos. Running suggestions are cancelled before the lists or
 * the builder change, because workers read them.
 */
#include "editor/widgets/vxSqlTextEditor.h"

#include "core/vxBaseSyntaxProvider.h"
#include "core/vxSQLContext.h"
#include "dialects/auto/vxAutoSynProvider.h"
#include "editor/vxSqlTextColorizer.h"
#include "editor/vxSqlTextDocument.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataProvider.h"
#include "model/vxQueryBuilderCore.h"
#include "platform/Exception.h"
#include "widgets/vxEventGuard.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

// Decides by code for Latin-1 and by Unicode category above it: tab (9), U+0085 (133) and U+00A0
// (160) count as white space, and so does U+3000 through Separator_Space.
bool IsAliasWhiteSpace(QChar AChar)
{
    const char16_t c = AChar.unicode();
    if ((c >= 9 && c <= 13) || c == 32 || c == 133 || c == 160)
        return true;
    // Codes up to 255 were settled by the test above, so the category lookup is left to the rest.
    if (c > 255) {
        const QChar::Category category = AChar.category();
        return category == QChar::Separator_Space || category == QChar::Separator_Line ||
               category == QChar::Separator_Paragraph;
    }
    return false;
}

} // namespace

// The colorizer is made for the base editor's holder before its document,
// which the factory makes with it.
static thread_local TvxSqlTextColorizer *tConstructingColorizer = nullptr;

// The longest a slice of the catalog snapshot holds the main thread.
constexpr int cCatalogSliceMs = 4;

// A snapshot the editor lets go of is freed on a worker; while the editor
// is being destroyed, at once (the scheduler given at creation may be gone).
template <typename T>
static void ReleaseSnapshot(IvxJobScheduler *AScheduler, bool ADestroying, std::shared_ptr<T> AValue)
{
    // When the call is skipped, the by-value parameter drops its reference as the function
    // returns, so a last reference frees the object on the calling thread.
    if (!ADestroying)
        vxReleaseOnWorker(AScheduler, std::move(AValue));
}

static std::unique_ptr<TvxTextColorizer> TakeColorizer(IvxJobScheduler *AScheduler)
{
    // One object, two pointers: the returned unique_ptr owns it, and the thread-local slot merely
    // lends it to the document factory that runs next on this thread.
    tConstructingColorizer = new TvxSqlTextColorizer(nullptr, AScheduler);
    return std::unique_ptr<TvxTextColorizer>(tConstructingColorizer);
}

static TvxDocumentFactory TakeFactory(IvxJobScheduler *AScheduler)
{
    // Called after TakeColorizer (the base's arguments are its holder first).
    return [AScheduler](IvxTextDocumentEditor *AEditor) {
        // The slot is read when the base runs the factory, not when TakeFactory is evaluated, so
        // the evaluation order of the two constructor arguments does not matter. Clearing it keeps
        // a pointer to this editor's colorizer from reaching another editor built later on the
        // thread.
        TvxSqlTextColorizer *colorizer = tConstructingColorizer;
        tConstructingColorizer = nullptr;
        return std::unique_ptr<TvxTextDocument>(std::make_unique<TvxSqlTextDocument>(AEditor, colorizer, AScheduler));
    };
}

// A null scheduler is handed on as null to the colorizer and the document, while the editor's own
// timer and snapshot releases fall back to the default one.
TvxSqlTextEditor::TvxSqlTextEditor(QWidget *AParent, IvxJobScheduler *AScheduler)
    : TvxTextEditor(AParent, TakeColorizer(AScheduler), TakeFactory(AScheduler)),
      fScheduler(AScheduler ? AScheduler : vxDefaultJobScheduler())
{
    setObjectName(QStringLiteral("TvxSqlTextEditor"));
    FUseAltNames = true;
    FFirstTokenPos = -1;

    // Made before the lists, the window and the controller, since each of the steps below reads
    // its starting values from these options.
    FSqlTextEditorOptions = std::make_unique<TvxSqlTextEditorProperties>();
    FSqlTextEditorOptions->GetOnUpdated()->AddHandler(vxMethod<&TvxSqlTextEditor::SqlTextEditorOptionsUpdated>(this));

    FFilterSuggestionList = std::make_unique<TvxFilterSuggestionList>(FSqlTextEditorOptions->FiltrationAlgorythms());
    FSuggestionObjectList = std::make_unique<TvxSuggestionObjectList>();
    FSuggestionObjectList->UseAltNames = FSqlTextEditorOptions->UseAltNames();
    FSuggestionObjectList->SuggestionMetadataMaxLineCount = FSqlTextEditorOptions->SuggestionMetadataMaxLineCount();
    FSuggestionObjectList->FilterCheck = FFilterSuggestionList->AsFilterCheck();

    FSuggestionWindow = CreateSuggestionWindow();
    FSuggestionWindow->SetEditorFont(vxEditorFont(TextEditorOptions()->Font()));
    ISuggestionWindow = FSuggestionWindow.get();

    // The completion follows every change of the text, after the editor's own handlers.
    TvxDocumentChanged inherited = Document()->OnDocumentChanged;
    // The previous handler is captured by value and called from the replacement, so the base
    // editor has updated itself by the time completion looks at the text.
    Document()->OnDocumentChanged = [this, inherited](TvxTextDocument *ASender, qint32 AOffset, qint32 ALength,
                                                      const QString &AOld, const QString &ANew) {
        if (inherited)
            inherited(ASender, AOffset, ALength, AOld, ANew);
        DocumentChangedHook();
    };

    // Completion runs on a pool of its own unless a scheduler was given, so
    // that it never waits behind the colour and region parses of a long text.
    FSuggestionController =
        std::make_unique<TvxSuggestionWindowController>(this, AScheduler ? AScheduler : vxInteractiveJobScheduler());
    // The controller reaches the window and the text through these callbacks alone. They test
    // ISuggestionWindow because the destructor clears it before the window goes.
    TvxSuggestionWindowController *c = FSuggestionController.get();
    c->GetFilter = [this](QStringList &AParts, QString &AFilter) { GetSuggestionFilter(AParts, AFilter); };
    c->GetIsActive = [this] { return ISuggestionWindow && ISuggestionWindow->IsActive(); };
    c->SetFilter = [this](const QStringList &AParts) { return ISuggestionWindow && ISuggestionWindow->SetFilter(AParts); };
    c->GetCurrentItem = [this] { return ISuggestionWindow ? ISuggestionWindow->GetCurrentItem() : TvxSuggestionItem(); };
    c->ReloadSuggestionWindow = [this](const QStringList &AParts, const TSuggestionObjectList &AItems) {
        ReloadSuggestionWindow(AParts, AItems);
    };
    c->ShowSuggestions = [this] { ShowSuggestionWindow(); };
    c->HideSuggestions = [this] {
        if (ISuggestionWindow)
            ISuggestionWindow->HideWindow();
    };
    c->SuggestionWindowActivate = [this] {
        if (ISuggestionWindow)
            ISuggestionWindow->Activate();
    };
    c->OnItemSelected = [this](TvxSuggestionReplaceType AType) { SuggestionItemSelected(AType); };
    // A row picked in the window goes to the controller first, not straight into the text;
    // insertion hangs on the controller's OnItemSelected set above.
    ISuggestionWindow->SetOnItemSelected([c](TvxSuggestionReplaceType AType) { c->ItemSelected(AType); });
    // The host may alter the item list through its own event, but for a read-only text it is not
    // asked.
    ISuggestionWindow->SetOnReloadSuggestionsList([this](const QStringList &AParts, TvxSuggestionItemArray &AItems) {
        if (OnReloadSuggestionsList && !TextEditorOptions()->ReadOnly())
            OnReloadSuggestionsList(AParts, AItems);
    });
    ApplyControllerOptions();
    FSqlScript = std::make_unique<TvxSqlScript>();
    // DropCatalogBuilder stops this timer unconditionally, so nothing that leads to
    // StartCatalogSnapshot, such as SetQueryBuilder, may run before this line.
    fCatalogTimer = fScheduler->CreateTimer([this] { vxGuardEvent([this] { CatalogSliceTimer(); }); });
}

TvxSqlTextEditor::~TvxSqlTextEditor()
{
    // Set before anything else: from here on snapshots are freed in place, StartCatalogSnapshot
    // begins no new copy, and caret and text changes are no longer passed to the controller.
    fDestroyingEditor = true;
    fCatalogTimer->Stop();
    // The workers read the completion lists and the builder's snapshots:
    // they stop, and are waited for, before anything they use goes.
    FSuggestionController.reset();
    // Takes the editor's handlers off the builder and its catalog, which can outlive the editor.
    // It also resets the colorizer and the document, so it has to happen here, while the base
    // class still holds them.
    SetQueryBuilder(nullptr);
    ISuggestionWindow = nullptr;
    FSuggestionWindow.reset();
    FSqlTextEditorOptions->GetOnUpdated()->RemoveHandler(
        vxMethod<&TvxSqlTextEditor::SqlTextEditorOptionsUpdated>(this));
}

std::unique_ptr<TvxSuggestionWindow> TvxSqlTextEditor::CreateSuggestionWindow()
{
    return std::make_unique<TvxSuggestionWindow>(this);
}

TvxSqlTextColorizer *TvxSqlTextEditor::SqlColorizer() const
{
    // The cast is unchecked and rests on TakeColorizer having made the object; the document's cast
    // below rests on TakeFactory in the same way.
    return static_cast<TvxSqlTextColorizer *>(Colorizer());
}

TvxSqlTextDocument *TvxSqlTextEditor::SqlDocument() const
{
    return static_cast<TvxSqlTextDocument *>(Document());
}

// --- binding ------------------------------------------------------------------------

void TvxSqlTextEditor::SetQueryBuilder(TvxQueryBuilderCore *AValue)
{
    if (AValue == FQueryBuilder)
        return;
    // Comes before the pointers change, as running jobs may still be reading what was taken from
    // the old builder.
    if (FSuggestionController)
        FSuggestionController->CancelSuggestions();
    if (FQueryBuilder) {
        // The handler is removed from the catalog remembered at binding time, not from whatever
        // MetadataContainer() returns now, so removal matches the object it was added to.
        if (fBoundCatalog)
            fBoundCatalog->GetOnUpdated()->RemoveHandler(vxMethod<&TvxSqlTextEditor::MetadataUpdated>(this));
        FQueryBuilder->SQLContext()->OnSyntaxProviderChangedEvent()->RemoveHandler(
            vxMethod<&TvxSqlTextEditor::SyntaxProviderChanged>(this));
        FQueryBuilder->OnDestroyEvent()->RemoveHandler(vxMethod<&TvxSqlTextEditor::QueryBuilderDestroyed>(this));
    }
    fBoundCatalog = nullptr;
    // Must be set before ApplySyntaxProvider runs: StartCatalogSnapshot, called from there, reads
    // this field and not the argument.
    FQueryBuilder = AValue;
    if (FQueryBuilder) {
        FQueryBuilder->OnDestroyEvent()->AddHandler(vxMethod<&TvxSqlTextEditor::QueryBuilderDestroyed>(this));
        FQueryBuilder->SQLContext()->OnSyntaxProviderChangedEvent()->AddHandler(
            vxMethod<&TvxSqlTextEditor::SyntaxProviderChanged>(this));
        ApplySyntaxProvider(FQueryBuilder, FQueryBuilder->SyntaxProvider());
        // Hooked after ApplySyntaxProvider, so catalog updates raised while the provider is being
        // applied do not arrive at MetadataUpdated and restart the copy just begun.
        fBoundCatalog = FQueryBuilder->MetadataContainer();
        if (fBoundCatalog)
            fBoundCatalog->GetOnUpdated()->AddHandler(vxMethod<&TvxSqlTextEditor::MetadataUpdated>(this));
    } else {
        ApplySyntaxProvider(nullptr, nullptr);
    }
}

TvxBaseSyntaxProvider *TvxSqlTextEditor::SyntaxProvider() const
{
    // Gives the builder's own provider, which can be the automatic one, while the colorizer and
    // the script hold the concrete dialect it resolved to.
    return FQueryBuilder ? FQueryBuilder->SyntaxProvider() : nullptr;
}

void TvxSqlTextEditor::SyntaxProviderChanged(QObject *)
{
    vxGuardEvent([this] {
        if (FQueryBuilder)
            ApplySyntaxProvider(FQueryBuilder, FQueryBuilder->SyntaxProvider());
        else
            ApplySyntaxProvider(nullptr, nullptr);
    });
}

void TvxSqlTextEditor::QueryBuilderDestroyed(QObject *)
{
    // Unbinding still goes through the builder's SQLContext and the bound catalog, so the event
    // has to arrive while both exist.
    SetQueryBuilder(nullptr);
}

void TvxSqlTextEditor::MetadataUpdated(QObject *)
{
    // The completion's own field load changes no name the snapshot holds.
    if (FSuggestionController && FSuggestionController->IsCopyingFields())
        return;
    // Jobs are cancelled first, then the list they read is emptied, then the copy starts over.
    if (FSuggestionController)
        FSuggestionController->CancelSuggestions();
    FSuggestionObjectList->MetadataListClear();
    // Taken again from the start: the objects copied so far may have changed.
    StartCatalogSnapshot();
}

void TvxSqlTextEditor::SetCatalogSnapshot(std::shared_ptr<const TvxCompletionCatalogSnapshot> AValue)
{
    // Holding the old snapshot across SetCatalog keeps its last reference from being dropped
    // inside that call on the main thread; ReleaseSnapshot then decides where it is freed.
    std::shared_ptr<const TvxCompletionCatalogSnapshot> old = FSuggestionObjectList->Catalog();
    FSuggestionObjectList->SetCatalog(std::move(AValue));
    ReleaseSnapshot(fScheduler, fDestroyingEditor, std::move(old));
}

void TvxSqlTextEditor::DropCatalogBuilder()
{
    // The timer stops before the builder goes, so no slice is left waiting for a copy that was
    // given up. Moving from fCatalogBuilder leaves it null, which the other methods read as "no
    // copy in progress".
    fCatalogTimer->Stop();
    ReleaseSnapshot(fScheduler, fDestroyingEditor,
                    std::shared_ptr<TvxCompletionCatalogSnapshotBuilder>(std::move(fCatalogBuilder)));
}

void TvxSqlTextEditor::StartCatalogSnapshot()
{
    DropCatalogBuilder();
    // With no builder to copy from, or during destruction, the list gets its snapshot at once and
    // no timer is started.
    if (!FQueryBuilder || fDestroyingEditor) {
        SetCatalogSnapshot(TvxCompletionCatalogSnapshot::Take(nullptr));
        return;
    }
    fCatalogBuilder = std::make_unique<TvxCompletionCatalogSnapshotBuilder>(FQueryBuilder);
    // The first slice runs from the event loop, so the caller returns before any of the catalog is
    // copied.
    fCatalogTimer->Start(0);
}

void TvxSqlTextEditor::CatalogSliceTimer()
{
    if (!fCatalogBuilder)
        return;
    // Step returns false while objects remain. Starting the timer anew, rather than looping, lets
    // input and painting in between slices: a copy needing 10 ms takes about three turns of 4, 4
    // and 2 ms.
    if (!fCatalogBuilder->Step(cCatalogSliceMs)) {
        fCatalogTimer->Start(0);
        return;
    }
    // The finished snapshot is taken before its builder is freed and installed before the
    // controller is told, so a request waiting for it finds the new one.
    SetCatalogSnapshot(fCatalogBuilder->Take());
    fCatalogBuilder.reset();
    if (FSuggestionController)
        FSuggestionController->CatalogSnapshotReady();
}

// Completes a pending copy in the calling thread instead of waiting for further slices. With none
// pending the list already has its snapshot and nothing happens. The controller is not notified
// here, unlike at the end of the timer's copy.
void TvxSqlTextEditor::RefreshCatalogSnapshot()
{
    if (!fCatalogBuilder)
        return;
    fCatalogTimer->Stop();
    // The result is not tested and Take follows directly, so a budget of -1 has to mean running to
    // the end, not one more slice.
    fCatalogBuilder->Step(-1);
    SetCatalogSnapshot(fCatalogBuilder->Take());
    fCatalogBuilder.reset();
}

void TvxSqlTextEditor::ApplySyntaxProvider(TvxQueryBuilderCore *AQueryBuilder, TvxBaseSyntaxProvider *ASyntaxProvider)
{
    if (FSuggestionController)
        FSuggestionController->CancelSuggestions();
    // Stays the given provider unless the automatic one below has a concrete dialect to offer.
    TvxBaseSyntaxProvider *provider = ASyntaxProvider;
    if (AQueryBuilder && ASyntaxProvider) {
        if (auto *automatic = qobject_cast<TvxAutoSyntaxProvider *>(ASyntaxProvider)) {
            TvxBaseMetadataProvider *metadata = AQueryBuilder->MetadataProvider();
            // Detection needs a live connection, so it is left out when the builder works offline
            // or has none, and it is not repeated once a dialect is known.
            if (metadata && metadata->Connection() && !AQueryBuilder->WorkOffline() &&
                !automatic->IsSyntaxProviderDetected())
                automatic->DetectSyntaxProvider(AQueryBuilder->SQLContext(), metadata->Connection());
            if (automatic->SyntaxProviderInternal())
                provider = automatic->SyntaxProviderInternal();
        }
    }
    // All three receive the same resolved provider, so that statement splitting, colours and
    // document parsing follow one dialect.
    FSqlScript->SetSyntaxProvider(provider);
    SqlColorizer()->SetSyntaxProvider(provider);
    SqlDocument()->SetSyntaxProvider(provider);

    // The lists' snapshot of the catalog is left empty until the new one is
    // complete; the old one is freed on a worker.
    std::shared_ptr<const TvxCompletionCatalogSnapshot> oldCatalog = FSuggestionObjectList->Catalog();
    FSuggestionObjectList->SetQueryBuilder(AQueryBuilder, false);
    ReleaseSnapshot(fScheduler, fDestroyingEditor, std::move(oldCatalog));
    StartCatalogSnapshot();
    FSuggestionObjectList->ReloadSuggestionsData(true, true, true, FSqlTextEditorOptions->UseAltNames());
    // The reload above has just filled the lists; without a builder or provider they are emptied
    // again before the document receives them.
    if (!AQueryBuilder || !ASyntaxProvider) {
        FSuggestionObjectList->Keywords.Clear();
        FSuggestionObjectList->Functions.Clear();
    }
    HandKeywordsToDocument();
}

void TvxSqlTextEditor::HandKeywordsToDocument()
{
    // Has to follow every reload of the two lists. Keywords become the document's simple keywords
    // and functions its advanced ones, the same pairing the colour options use; the reparse then
    // sorts the existing words anew.
    Document()->SetSimpleKeywords(&FSuggestionObjectList->Keywords);
    Document()->SetAdvancedKeywords(&FSuggestionObjectList->Functions);
    Document()->Reparse();
    Invalidate();
}

void TvxSqlTextEditor::ApplySuggestionsContent(TvxSuggestionTypeSet AValue)
{
    // LoadFrom comes through here on every options update, so an unchanged set returns early and
    // spares the reload and the full reparse.
    if (AValue == FSuggestionObjectList->SuggestionListContent)
        return;
    if (FSuggestionController)
        FSuggestionController->CancelSuggestions();
    FSuggestionObjectList->SuggestionListContent = AValue;
    // The catalog snapshot does not depend on the kinds shown.
    FSuggestionObjectList->SetQuery(TvxCompletionQuerySnapshot::Take(FQueryBuilder));
    FSuggestionObjectList->ReloadSuggestionsData(false, true, true, FSqlTextEditorOptions->UseAltNames());
    HandKeywordsToDocument();
}

// --- options --------------------------------------------------------------------------

void TvxSqlTextEditor::SetSqlTextEditorOptions(TvxSqlTextEditorProperties *AValue)
{
    // The values are copied and the object stays the caller's. Null and the editor's own options
    // are ignored.
    if (AValue && AValue != FSqlTextEditorOptions.get())
        FSqlTextEditorOptions->Assign(AValue);
}

// Serves two callers: given foreign options it copies them into the editor's own first; given the
// editor's own, from the update handler, it just pushes the values out to the lists and the
// colorizer.
void TvxSqlTextEditor::LoadFrom(TvxSqlTextEditorProperties *ASource)
{
    if (!ASource)
        return;
    BeginUpdate();
    try {
        if (ASource != FSqlTextEditorOptions.get())
            FSqlTextEditorOptions->Assign(ASource);
        ApplySuggestionsContent(ASource->SuggestionsContent());
        TvxSqlTextColorizer *colorizer = SqlColorizer();
        TvxSqlTextEditorColorProperties *colors = ASource->Colors();
        colorizer->SetCommentColor(colors->CommentColor());
        colorizer->SetStringColor(colors->StringColor());
        colorizer->SetNumberColor(colors->NumberColor());
        colorizer->SetSimpleKeywordColor(colors->KeywordColor());
        colorizer->SetAdvancedKeywordColor(colors->FunctionColor());
        FSuggestionObjectList->UseAltNames = FSqlTextEditorOptions->UseAltNames();
        FSuggestionObjectList->SuggestionMetadataMaxLineCount = FSqlTextEditorOptions->SuggestionMetadataMaxLineCount();
    } catch (...) {
        // Balances BeginUpdate on the failure path too; otherwise the editor would stay in its
        // update state after the error.
        EndUpdate();
        throw;
    }
    EndUpdate();
    Invalidate();
}

void TvxSqlTextEditor::SaveTo(TvxSqlTextEditorProperties *ADst)
{
    if (!ADst)
        return;
    TvxUpdateScope scope(ADst);
    if (ADst != FSqlTextEditorOptions.get())
        ADst->Assign(FSqlTextEditorOptions.get());
    // Colours come from the colorizer, as the values in effect, and overwrite those Assign has
    // just copied: they can differ if a colour was set on the colorizer directly.
    TvxSqlTextColorizer *colorizer = SqlColorizer();
    TvxSqlTextEditorColorProperties *colors = ADst->Colors();
    colors->SetCommentColor(colorizer->CommentColor());
    colors->SetStringColor(colorizer->StringColor());
    colors->SetNumberColor(colorizer->NumberColor());
    colors->SetKeywordColor(colorizer->SimpleKeywordColor());
    colors->SetFunctionColor(colorizer->AdvancedKeywordColor());
}

void TvxSqlTextEditor::SqlTextEditorOptionsUpdated(QObject *)
{
    vxGuardEvent([this] {
        // LoadFrom covers lists and colours only. The controller's settings, the window font and
        // the filter algorithms are applied here, so a new option of those kinds needs a line in
        // this handler as well.
        LoadFrom(FSqlTextEditorOptions.get());
        ApplyControllerOptions();
        FSuggestionObjectList->SuggestionMetadataMaxLineCount = FSqlTextEditorOptions->SuggestionMetadataMaxLineCount();
        FSuggestionWindow->SetEditorFont(vxEditorFont(TextEditorOptions()->Font()));
        FFilterSuggestionList->SetFiltrationAlgorythms(FSqlTextEditorOptions->FiltrationAlgorythms());
    });
}

void TvxSqlTextEditor::ApplyControllerOptions()
{
    TvxSuggestionWindowController *c = FSuggestionController.get();
    if (!c)
        return;
    c->SetShowSuggestionAfterCharCount(FSqlTextEditorOptions->ShowSuggestionAfterCharCount());
    c->SetCodeCompletion(FSqlTextEditorOptions->CodeCompletion());
    c->SetSuggestionDelay(FSqlTextEditorOptions->SuggestionDelay());
    c->SetCompleteOnKeys(FSqlTextEditorOptions->CompleteOnKeys());
    c->SetSyncSuggestionsLoading(FSqlTextEditorOptions->SyncSuggestionsLoading());
}

void TvxSqlTextEditor::SetOnCustomizeKeywords(TvxSuggestionObjectList::TvxCustomizeKeywordsEvent AValue)
{
    FSuggestionObjectList->OnCustomizeKeywords = std::move(AValue);
}

void TvxSqlTextEditor::SetOnCustomizeFunctions(TvxSuggestionObjectList::TvxCustomizeFunctionsEvent AValue)
{
    FSuggestionObjectList->OnCustomizeFunctions = std::move(AValue);
}

void TvxSqlTextEditor::SetSkipFilterUpdated(TStringUpdated AValue)
{
    FSuggestionController->SetSkipFilterUpdated(std::move(AValue));
}

// --- completion ---------------------------------------------------------------------

void TvxSqlTextEditor::HideSuggestionWindow()
{
    if (ISuggestionWindow)
        ISuggestionWindow->HideWindow();
}

bool TvxSqlTextEditor::IsSuggestionWindowVisible() const
{
    return FSuggestionController && FSuggestionController->IsVisible();
}

int TvxSqlTextEditor::GetSuggestionsItemsCount() const
{
    return ISuggestionWindow ? ISuggestionWindow->GetItemsCount() : 0;
}

// Returns the text from the start of the caret's visual line up to the caret, or up to the end of
// the selection if there is one. With word wrap that is the wrapped row, not the whole line.
QString TvxSqlTextEditor::CalcLineForSuggestionFilter() const
{
    const int line = Caret()->Line();
    if (line < 0 || line >= VisualLineCount())
        return QString();
    const qint32 start = VisualLine(line)->Offset();
    qint32 end = HasSelection() ? SelectionHigh() : Caret()->Offset();
    // Offsets are 1-based and the caret may stand one past the last character, hence the limit of
    // length + 1.
    end = std::min(end, Document()->TextLength() + 1);
    if (end <= start)
        return QString();
    // The string itself is 0-based: a row starting at offset 11 with the caret at 15 gives mid(10,
    // 4), the four characters before the caret.
    return Document()->Text().mid(start - 1, end - start);
}

QStringList TvxSqlTextEditor::CalcSuggestionFilter(const QString &ALine, int &ALastNameStartPos) const
{
    ALastNameStartPos = 0;
    std::unique_ptr<TvxBaseScanner> scanner = CreateDialectScanner(SqlColorizer()->SyntaxProvider());
    // Without a dialect the answer is one empty name part, not an empty list, with the start left
    // at 0.
    if (!scanner)
        return QStringList{QString()};
    scanner->Init(ALine);
    return TvxSqlTextEditorHelpers::CollectQualifiedName(scanner.get(), ALastNameStartPos);
}

void TvxSqlTextEditor::GetSuggestionFilter(QStringList &AFilterNameParts, QString &AFilter)
{
    AFilterNameParts.clear();
    const QString line = CalcLineForSuggestionFilter();
    int start = 0;
    AFilterNameParts = CalcSuggestionFilter(line, start);
    AFilter = TvxSqlTextEditorHelpers::CollectNameParts(AFilterNameParts, 0);
    const int visualLine = Caret()->Line();
    // Turns the 0-based start within the row into a text offset: a row at 11 and a name starting
    // at 7 give 18. InsertSuggestion replaces from here, so the filter must be computed before an
    // item is inserted.
    if (visualLine >= 0 && visualLine < VisualLineCount())
        FFirstTokenPos = VisualLine(visualLine)->Offset() + start;
}

void TvxSqlTextEditor::ReloadSuggestionWindow(const QStringList &ANameParts, const TSuggestionObjectList &AItems)
{
    if (ISuggestionWindow)
        ISuggestionWindow->LoadSuggestionItems(AItems, ANameParts);
}

void TvxSqlTextEditor::ShowSuggestionWindow()
{
    if (!ISuggestionWindow)
        return;
    QPoint anchor;
    if (HasSelection()) {
        const qint32 start = SelectionLow();
        const int firstVisible = FirstVisibleLine();
        // When the selection begins above the visible rows, the window is placed by the first
        // visible one, so that it does not open outside the view.
        if (firstVisible < VisualLineCount() && start < VisualLine(firstVisible)->Offset())
            anchor = OffsetToPoint(VisualLine(firstVisible)->Offset());
        else
            anchor = OffsetToPoint(start + 1);
    } else {
        anchor = OffsetToPoint(Caret()->Offset());
    }
    // The point goes from text to viewport coordinates by way of the scroll origin, then one row
    // height down so the window does not cover the line being typed, and last to the screen.
    anchor = LogicalToClient(anchor - Origin());
    anchor.setY(anchor.y() + FontHeight());
    ISuggestionWindow->ShowAt(viewport()->mapToGlobal(anchor), this);
}

void TvxSqlTextEditor::SuggestionItemSelected(TvxSuggestionReplaceType AType)
{
    if (TextEditorOptions()->ReadOnly())
        return;
    BeginUpdate();
    try {
        // Removing the selection and inserting the item are separate edits; the group makes one
        // undo take back both. Being inside the try block, it closes before EndUpdate on either
        // path.
        TvxUndoGroupScope group(Document()->UndoManager());
        InsertSuggestion(AType);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TvxSqlTextEditor::InsertSuggestion(TvxSuggestionReplaceType AType)
{
    if (isVisible() && ISuggestionWindow) {
        const TvxSuggestionItem row = ISuggestionWindow->GetCurrentItem();
        QString s = row.StringToInsert;
        int b = -1;  // 1-based place of the caret in s, when the item marks one
        // The marker is matched in any case and is 8 characters long. "Count(%cursor%)" has it at
        // index 6, so s becomes "Count()" and b is 7, which puts the caret between the brackets.
        const int cursor = s.toUpper().indexOf(QLatin1String("%CURSOR%"));
        if (cursor >= 0) {
            s.remove(cursor, 8);
            b = cursor + 1;
        }
        const QString text = Document()->Text();
        if (s.contains(QLatin1Char('('))) {
            // Before an existing "(" the item brings no second pair; the
            // caret lands after the existing one.
            for (qint32 offset = SelectionHigh(); offset <= text.size(); ++offset) {
                const QChar c = text.at(offset - 1);
                // Blanks alone are skipped; any other character, a line break included, ends the
                // search.
                if (c == QLatin1Char(' '))
                    continue;
                if (c == QLatin1Char('(')) {
                    s.remove(s.indexOf(QLatin1Char('(')), 1);
                    const int close = s.indexOf(QLatin1Char(')'));
                    if (close >= 0)
                        s.remove(close, 1);
                    // Replaces a place set by the marker. In "Cou (x)" with the caret at 4,
                    // "Count()" shrinks to "Count" and the bracket is found at 5: b = 5 + 1 + 2 =
                    // 8. With p = 1 the caret goes to 8, just behind the bracket in "Count (x)".
                    b = int(s.size()) + (offset - SelectionLow()) + 2;
                }
                break;
            }
        }
        // Stretches the selection to the end of the word under the caret, so its tail is replaced
        // too; the part before the caret is covered by FFirstTokenPos further down.
        if (AType == srtFullWord) {
            TvxVisualWord *word = GetVisualWordFromOffset(SelectionLow());
            if (word && word->TextWordType() == wtWords && word->Text() != QLatin1String(")")) {
                const QString wordText = word->Text();
                bool unterminated = false;
                if (TvxBaseSyntaxProvider *provider = SqlColorizer()->SyntaxProvider()) {
                    const QString open = provider->QuoteBegin();
                    const QString close = provider->QuoteEnd();
                    // The length test matters when both quotes are the same character: a lone
                    // quote starts and ends with it and would pass for a closed name. An unclosed
                    // name is not stretched over, because its end is not known.
                    unterminated = !open.isEmpty() && wordText.startsWith(open) &&
                                   !(wordText.size() > open.size() && wordText.endsWith(close));
                }
                if (!unterminated)
                    SetSelection(SelectionLow(), word->Offset() + word->Length());
            }
        }
        const qint32 low = SelectionLow();
        const qint32 high = SelectionHigh();
        if (high > low)
            Document()->Remove(low, high - low);
        qint32 p = low;
        // Replaces what was typed of the name. In "select cus" with the caret at 11 and the name
        // at 8, three characters go, and "Customers" leaves the caret at 17. With no known start,
        // or one behind the caret, the item is simply inserted at low.
        if (FFirstTokenPos != -1 && FFirstTokenPos <= low)
            p = FFirstTokenPos;
        const qint32 replaced = low - p;
        Document()->Replace(p, replaced, s);
        const qint32 caret = b >= 0 ? p + b - 1 : p + qint32(s.size());
        SetSelection(caret, caret);
    }
    // Also reached when the editor is hidden and nothing was inserted: the selection still
    // collapses to its end.
    SetSelection(SelectionEnd(), SelectionEnd());
    // The start is good for one insertion. Kept longer, it would make a later item overwrite text
    // that has since moved.
    FFirstTokenPos = -1;
}

std::vector<int> TvxSqlTextEditor::GetAliasIndexes(const QString &AAlias, const QString &AText)
{
    std::vector<int> result;
    // An empty string is found at every position, so it is answered before the search starts.
    if (AAlias.isEmpty())
        return result;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = AText.indexOf(AAlias, from, Qt::CaseSensitive);
        if (at < 0)
            break;
        const qsizetype after = at + AAlias.size();
        const bool begins = at == 0 || IsAliasWhiteSpace(AText.at(at - 1));
        const bool followed = after >= AText.size() || !IsAliasWhiteSpace(AText.at(after));
        if (begins && followed)
            result.push_back(int(at));
        // Moves one character on, not past the match, so overlapping occurrences are tested too:
        // "aa" in "aaa" is looked at from 0 and from 1.
        from = at + 1;
    }
    return result;
}

// --- statements ------------------------------------------------------------------------

TvxSqlScript *TvxSqlTextEditor::SqlScript()
{
    // The current text is handed over on every call, so indexes refer to the text as it is now;
    // after an edit, statements have to be asked for again.
    FSqlScript->SetText(Text());
    return FSqlScript.get();
}

TvxSqlStatement *TvxSqlTextEditor::GetStatement(int AStatementIndex)
{
    TvxSqlScript *script = SqlScript();
    // Null covers both a missing dialect and an index out of range; SelectStatement and
    // GetStatementIsSelect assert on it, so callers check the count first.
    if (!script->SyntaxProvider() || !script->IsStatementExists(AStatementIndex))
        return nullptr;
    return script->GetStatements(AStatementIndex);
}

void TvxSqlTextEditor::SelectStatement(int AStatementIndex)
{
    TvxSqlStatement *statement = GetStatement(AStatementIndex);
    VX_ASSERT_MSG(statement != nullptr, QStringLiteral("SqlTextEditor: no statement %1").arg(AStatementIndex));
    // Statement positions are 0-based and editor offsets 1-based: 0 to 10 becomes a selection from
    // 1 to 11.
    SetSelection(statement->StartPos() + 1, statement->EndPos() + 1);
}

int TvxSqlTextEditor::GetStatementsCount()
{
    TvxSqlScript *script = SqlScript();
    return script->SyntaxProvider() ? script->Count() : 0;
}

bool TvxSqlTextEditor::GetStatementIsSelect(int AStatementIndex)
{
    TvxSqlStatement *statement = GetStatement(AStatementIndex);
    VX_ASSERT_MSG(statement != nullptr, QStringLiteral("SqlTextEditor: no statement %1").arg(AStatementIndex));
    return statement->IsSelect();
}

int TvxSqlTextEditor::GetCurrentStatementIndex()
{
    TvxSqlScript *script = SqlScript();
    if (!script->SyntaxProvider() || !script->IsStatementExists(0))
        return -1;
    const qint32 caret = Caret()->Offset();
    int index = 0;
    // Stops at the first statement that ends at or after the caret, or at the last one. With ends
    // at 10 and 25, caret 11 still belongs to statement 0, 12 to statement 1, and 100 to statement
    // 1 as well.
    while (script->IsStatementExists(index + 1) && script->GetStatements(index)->EndPos() + 1 < caret)
        ++index;
    return index;
}

bool TvxSqlTextEditor::GetCurrentStatementIsSelect()
{
    TvxSqlScript *script = SqlScript();
    if (!script->SyntaxProvider() || !script->IsStatementExists(0))
        return false;
    // The same walk as in GetCurrentStatementIndex, but from the start of the selection; the two
    // can name different statements when a selection spans several.
    const qint32 start = SelectionLow();
    int index = 0;
    while (script->IsStatementExists(index + 1) && script->GetStatements(index)->EndPos() + 1 < start)
        ++index;
    return script->GetStatements(index)->IsSelect();
}

TvxTextRegion *TvxSqlTextEditor::GetCurrentRegion()
{
    const std::vector<TvxTextRegion *> &regions = Document()->TextRegions();
    if (regions.empty())
        return nullptr;
    const qint32 start = SelectionLow();
    // Takes the first region in the document's order that ends at or after the position, so a
    // place between two regions gives the following one; past them all, the last is returned.
    for (TvxTextRegion *region : regions)
        if (region->RegionEnd() >= start)
            return region;
    return regions.back();
}

void TvxSqlTextEditor::SetText(const QString &AValue)
{
    // Loading a text raises the same change events as typing, so the controller is frozen around
    // it and released on the failure path too.
    FSuggestionController->FreezeState();
    try {
        TvxTextEditor::SetText(AValue);
    } catch (...) {
        FSuggestionController->UnfreezeState();
        throw;
    }
    FSuggestionController->UnfreezeState();
}

// --- input -----------------------------------------------------------------------------

void TvxSqlTextEditor::keyPressEvent(QKeyEvent *AEvent)
{
    bool consumed = false;
    vxGuardEvent([&] {
        // An open list gets the key first, so keys it handles do not also move the caret or edit
        // the text.
        if (FSuggestionController->IsVisible() && ISuggestionWindow && ISuggestionWindow->IsVisible() &&
            ISuggestionWindow->HandleKeyMessage(AEvent)) {
            consumed = true;
            return;
        }
        int key = AEvent->key();
        FSuggestionController->KeyDown(key, AEvent->modifiers());
        // The controller takes the local copy of the key and reports a key it used up by setting
        // it to 0; KeyPress does the same with a null character.
        if (key == 0) {
            consumed = true;
            return;
        }
        const QString text = AEvent->text();
        // Limits KeyPress to one printable character: Enter and Backspace carry control characters
        // as their text, and Ctrl shortcuts type nothing.
        if (text.size() == 1 && !text.at(0).isNull() && text.at(0).category() != QChar::Other_Control &&
            !(AEvent->modifiers() & Qt::ControlModifier)) {
            QChar c = text.at(0);
            FSuggestionController->KeyPress(c);
            if (c.isNull())
                consumed = true;
        }
    });
    if (!consumed)
        TvxTextEditor::keyPressEvent(AEvent);
    else
        AEvent->accept();
    // Runs after the base editor has put the character in, so the controller sees the new text and
    // caret; it is told of consumed keys as well.
    if (FSuggestionController)
        FSuggestionController->KeyProcessed();
}

void TvxSqlTextEditor::mousePressEvent(QMouseEvent *AEvent)
{
    // The base goes first, so the caret already stands at the clicked place when the controller
    // hears of the click.
    TvxTextEditor::mousePressEvent(AEvent);
    vxGuardEvent([this] { FSuggestionController->MouseDown(); });
}

void TvxSqlTextEditor::focusOutEvent(QFocusEvent *AEvent)
{
    TvxTextEditor::focusOutEvent(AEvent);
    vxGuardEvent([this] {
        // Both the widget now holding the focus and the suggestion window are passed, which lets
        // the controller tell a move into its own list from leaving the editor.
        FSuggestionController->WMKillFocus(QApplication::focusWidget(), FSuggestionWindow.get());
    });
}

void TvxSqlTextEditor::resizeEvent(QResizeEvent *AEvent)
{
    TvxTextEditor::resizeEvent(AEvent);
    // Sub-query regions depend on where lines wrap: they are found again.
    if (Document()->ParseTextRegions() && TextEditorOptions()->WordWrap())
        SqlDocument()->RefreshTextRegions();
}

void TvxSqlTextEditor::OptionsUpdated(QObject *ASender)
{
    TvxTextEditor::OptionsUpdated(ASender);
    // The check covers the time before the constructor makes the window and after the destructor
    // drops it.
    if (FSuggestionWindow)
        FSuggestionWindow->SetEditorFont(vxEditorFont(TextEditorOptions()->Font()));
}

void TvxSqlTextEditor::DoCaretPositionChanged()
{
    TvxTextEditor::DoCaretPositionChanged();
    // The caret can move while the controller is not yet made or the editor is being torn down;
    // such moves are left out. DocumentChangedHook keeps the same rule for text changes.
    if (FSuggestionController && !fDestroyingEditor)
        vxGuardEvent([this] { FSuggestionController->Caret_PositionChanged(); });
}

void TvxSqlTextEditor::DocumentChangedHook()
{
    if (FSuggestionController && !fDestroyingEditor)
        vxGuardEvent([this] { FSuggestionController->DocumentChanged(); });
}

bool TvxSqlTextEditor::CanAcceptDragSource(const QObject *ASource) const
{
    return TvxTextEditor::CanAcceptDragSource(ASource);
}
