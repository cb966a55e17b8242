#pragma once
// The SQL editor: the text editor control bound to a query builder, from
// which it takes the dialect (colours, statement folding, the script
// splitter), the catalog and the query statistics for code completion.
//
//     TvxSqlTextEditor editor;
//     editor.SetQueryBuilder(builder.Core());   // nil unbinds
//     editor.SetText(builder.Core()->SQL());    // the host moves SQL text
//
// Completion: TvxSuggestionWindowController decides, TvxSuggestionWindow
// shows; the editor reads the typed name and inserts the chosen item.
// Completion data is read from snapshots taken on the main thread: the
// catalog's when the editor is bound or the catalog changed, a slice at a
// time on the turns of the event loop (a large catalog would hold the main
// thread for long at once; a request waits for it), the query's for each
// request. Background work comes from the job scheduler given at creation
// (nil: Qt timers and a thread pool).
//
// Binding follows the builder: its destroy notification unbinds, a new
// syntax provider of its SQL context is applied, a change of its catalog
// hides the pop-up and starts taking the catalog snapshot again.

#include "editor/vxSqlScript.h"
#include "editor/vxSqlTextEditorOptions.h"
#include "editor/vxSuggestionObjectList.h"
#include "editor/widgets/vxSuggestionWindow.h"
#include "editor/widgets/vxSuggestionWindowController.h"
#include "editor/widgets/vxTextEditor.h"

#include <memory>

class TvxBaseSyntaxProvider;
class TvxQueryBuilderCore;
class TvxSqlTextColorizer;
class TvxSqlTextDocument;
class TvxTextRegion;

class TvxSqlTextEditor : public TvxTextEditor
{
    Q_OBJECT

public:
    explicit TvxSqlTextEditor(QWidget *AParent = nullptr, IvxJobScheduler *AScheduler = nullptr);
    ~TvxSqlTextEditor() override;

    // --- binding
    TvxQueryBuilderCore *QueryBuilder() const { return FQueryBuilder; }
    void SetQueryBuilder(TvxQueryBuilderCore *AValue);
    // The bound builder's provider (nil when unbound).
    TvxBaseSyntaxProvider *SyntaxProvider() const;

    // --- options
    TvxSqlTextEditorProperties *SqlTextEditorOptions() const { return FSqlTextEditorOptions.get(); }
    // Copies the given options into the own ones.
    void SetSqlTextEditorOptions(TvxSqlTextEditorProperties *AValue);
    using TvxTextEditor::LoadFrom;
    using TvxTextEditor::SaveTo;
    void LoadFrom(TvxSqlTextEditorProperties *ASource);
    void SaveTo(TvxSqlTextEditorProperties *ADst);

    // --- events
    void SetOnCustomizeKeywords(TvxSuggestionObjectList::TvxCustomizeKeywordsEvent AValue);
    void SetOnCustomizeFunctions(TvxSuggestionObjectList::TvxCustomizeFunctionsEvent AValue);
    // Called with the name parts and the rows before the pop-up shows them;
    // never while the editor is read-only.
    TSuggestionWindow_OnReloadSuggestionsList OnReloadSuggestionsList;
    void SetSkipFilterUpdated(TStringUpdated AValue);

    // --- completion
    TvxSuggestionObjectList *SuggestionObjects() { return FSuggestionObjectList.get(); }
    TvxSuggestionWindowController *SuggestionController() const { return FSuggestionController.get(); }
    TvxSuggestionWindow *SuggestionWindow() const { return FSuggestionWindow.get(); }
    TvxFilterSuggestionList *FilterSuggestionList() const { return FFilterSuggestionList.get(); }
    TSuggestionWindow_FilterCheck FilterCheck() const { return FFilterSuggestionList->AsFilterCheck(); }
    IvxJobScheduler *Scheduler() const { return fScheduler; }
    void HideSuggestionWindow();
    bool IsSuggestionWindowVisible() const;
    int GetSuggestionsItemsCount() const;
    // The current visual line from its start up to the caret (the larger
    // selection end), never beyond the text.
    QString CalcLineForSuggestionFilter() const;
    // The name parts at the end of ALine (innermost first) and where the
    // innermost one starts (0-based).
    QStringList CalcSuggestionFilter(const QString &ALine, int &ALastNameStartPos) const;
    void ReloadSuggestionWindow(const QStringList &ANameParts, const TSuggestionObjectList &AItems);
    // Inserts the pop-up's selected row (see the cpp for the rules).
    void InsertSuggestion(TvxSuggestionReplaceType AType);
    // Finishes the catalog snapshot at once when it is not complete (the
    // catalog changed since, or its slices are still being taken).
    void RefreshCatalogSnapshot();
    // The catalog snapshot is complete and current.
    bool IsCatalogSnapshotReady() const { return !fCatalogBuilder; }

    // The 0-based positions of AAlias in AText that begin the text or follow
    // white space and are followed by anything but white space.
    static std::vector<int> GetAliasIndexes(const QString &AAlias, const QString &AText);

    // --- statements
    // The script splitter loaded with the current text.
    TvxSqlScript *SqlScript();
    void SelectStatement(int AStatementIndex);
    TvxSqlStatement *GetStatement(int AStatementIndex);
    int GetStatementsCount();
    bool GetStatementIsSelect(int AStatementIndex);
    // -1 without statements.
    int GetCurrentStatementIndex();
    bool GetCurrentStatementIsSelect();
    TvxTextRegion *GetCurrentRegion();

    TvxSqlTextColorizer *SqlColorizer() const;
    TvxSqlTextDocument *SqlDocument() const;

    // Loading text never opens the pop-up.
    void SetText(const QString &AValue);

protected:
    void keyPressEvent(QKeyEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void focusOutEvent(QFocusEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void OptionsUpdated(QObject *ASender) override;
    void DoCaretPositionChanged() override;
    bool CanAcceptDragSource(const QObject *ASource) const override;
    // The pop-up (owned by the editor).
    virtual std::unique_ptr<TvxSuggestionWindow> CreateSuggestionWindow();

private:
    void ApplySyntaxProvider(TvxQueryBuilderCore *AQueryBuilder, TvxBaseSyntaxProvider *ASyntaxProvider);
    void ApplySuggestionsContent(TvxSuggestionTypeSet AValue);
    void HandKeywordsToDocument();
    void SyntaxProviderChanged(QObject *ASender);
    void QueryBuilderDestroyed(QObject *ASender);
    void MetadataUpdated(QObject *ASender);
    void SqlTextEditorOptionsUpdated(QObject *ASender);
    void ApplyControllerOptions();
    void GetSuggestionFilter(QStringList &AFilterNameParts, QString &AFilter);
    void SuggestionItemSelected(TvxSuggestionReplaceType AType);
    void ShowSuggestionWindow();
    void DocumentChangedHook();
    void StartCatalogSnapshot();
    void CatalogSliceTimer();
    // Gives the lists the new catalog snapshot; the old one is freed on a worker.
    void SetCatalogSnapshot(std::shared_ptr<const TvxCompletionCatalogSnapshot> AValue);
    // Ends the snapshot being taken, if any; its objects are freed on a worker.
    void DropCatalogBuilder();

    IvxJobScheduler *fScheduler;
    bool FUseAltNames = true;
    qint32 FFirstTokenPos = -1;
    std::unique_ptr<TvxFilterSuggestionList> FFilterSuggestionList;
    std::unique_ptr<TvxSqlScript> FSqlScript;
    std::unique_ptr<TvxSuggestionObjectList> FSuggestionObjectList;
    std::unique_ptr<TvxSuggestionWindow> FSuggestionWindow;
    IvxSuggestionWindow *ISuggestionWindow = nullptr;
    TvxQueryBuilderCore *FQueryBuilder = nullptr;
    TvxMetadataContainer *fBoundCatalog = nullptr;
    std::unique_ptr<TvxSqlTextEditorProperties> FSqlTextEditorOptions;
    // The catalog snapshot being taken, and the timer of its next slice.
    std::unique_ptr<TvxCompletionCatalogSnapshotBuilder> fCatalogBuilder;
    std::unique_ptr<IvxJobTimer> fCatalogTimer;
    bool fDestroyingEditor = false;
    // Last: it goes first, stopping the workers that read the lists above.
    std::unique_ptr<TvxSuggestionWindowController> FSuggestionController;
};
