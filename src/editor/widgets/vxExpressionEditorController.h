#pragma once
// The expression editor: a modal dialog in which the user writes one SQL
// expression or condition with the help of trees of the query's objects,
// the catalog's objects and fields and the dialect's functions, and a row of
// the dialect's comparison operators; a double-click, Enter, a drop, a menu
// item or an operator button inserts text into the hosted SQL editor.
//
//     TvxExpressionEditor editor;
//     builder.Core()->SetExpressionEditor(&editor);   // the grid's ellipsis opens it
//     if (editor.Show(builder.Core(), nullptr)) use(editor.Expression());
//
// TvxExpressionEditor is the component a host keeps; it owns the
// controller, which owns the dialog (vxExpressionEditorView.h) and the SQL
// editor, fills the trees and handles every event of the dialog.
//
// The catalog tree is filled in chunks from a snapshot of the catalog's
// objects, one chunk per turn of the event loop, never pumping the loop
// itself: a reload, a catalog change or the Cancel button ends the fill in
// progress (a generation count), so a half-filled tree never meets a
// catalog that changed under it. Objects leaving the catalog clear the tree
// at once, so no item outlives its object.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include "model/vxExpressionBuilderParams.h"
#include "model/vxQBOptionEnums.h"
#include "platform/Graphics.h"

class QKeyEvent;
class QMouseEvent;
class QMenu;
class QTreeWidget;
class QWidget;
class QTreeWidgetItem;
class TastNode;
class TfrmExpressionEditorSettingsView;
class TfrmExpressionEditorView;
class TvxBaseSQLBuilder;
class TvxBaseSyntaxProvider;
class TvxExpressionEditor;
class TvxMetadataContainer;
class TvxMetadataField;
class TvxMetadataFieldsList;
class TvxMetadataObject;
class TvxQueryBuilderCore;
class TvxSqlTextEditor;
class TvxSqlTextEditorProperties;
class TvxTextEditorProperties;
class TvxUnionSubQuery;

class TvxExpressionEditorController : public QObject
{
    Q_OBJECT

public:
    explicit TvxExpressionEditorController(TvxExpressionEditor *AExpressionEditor);
    ~TvxExpressionEditorController() override;

    // --- binding
    TvxQueryBuilderCore *QueryBuilder() const { return FQueryBuilder; }
    void SetQueryBuilder(TvxQueryBuilderCore *AValue);
    TvxBaseSyntaxProvider *SyntaxProvider() const { return FSyntaxProvider; }
    TvxBaseSQLBuilder *SQLBuilder() const;
    void SetSQLBuilder(TvxBaseSQLBuilder *AValue);
    TvxUnionSubQuery *ActiveUnionSubquery() const;
    void SetActiveUnionSubquery(TvxUnionSubQuery *AValue);

    // --- text
    // The editor's whole text.
    QString Expression() const;
    // Formatted through the SQL builder when one is set and the text parses.
    void SetExpression(const QString &AValue);
    void SetExpressionAST(TastNode *AValue);

    // --- view settings
    QString Caption() const;
    void SetCaption(const QString &AValue);
    bool LeftPaneVisible() const { return FLeftPaneVisible; }
    void SetLeftPaneVisible(bool AValue);
    int SplitterPosition() const { return FSplitterPosition; }
    void SetSplitterPosition(int AValue) { FSplitterPosition = AValue; }
    bool ShowSettingsButton() const { return FShowSettingsButton; }
    void SetShowSettingsButton(bool AValue) { FShowSettingsButton = AValue; }
    bool CloseOnEscape() const { return FCloseOnEscape; }
    void SetCloseOnEscape(bool AValue) { FCloseOnEscape = AValue; }
    bool LoadFieldsOnSearching() const { return FLoadFieldsOnSearching; }
    void SetLoadFieldsOnSearching(bool AValue) { FLoadFieldsOnSearching = AValue; }
    int Width() const;
    void SetWidth(int AValue);
    int Height() const;
    void SetHeight(int AValue);
    int Left() const;
    void SetLeft(int AValue);
    int Top() const;
    void SetTop(int AValue);
    bool UseAltNames() const;
    void SetUseAltNames(bool AValue);

    // --- options of the hosted editor (read and written through)
    vxplatform::TFont TextEditorFont() const;
    void SetTextEditorFont(const vxplatform::TFont &AValue);
    bool TextEditorAutoIndent() const;
    void SetTextEditorAutoIndent(bool AValue);
    int TextEditorTabSize() const;
    void SetTextEditorTabSize(int AValue);
    int TextEditorHighlightMatchingParentheses() const;
    void SetTextEditorHighlightMatchingParentheses(int AValue);
    bool TextEditorAutoInsertPairs() const;
    void SetTextEditorAutoInsertPairs(bool AValue);
    bool TextEditorWordWrap() const;
    void SetTextEditorWordWrap(bool AValue);
    int TextEditorKeywordsCasing() const;
    void SetTextEditorKeywordsCasing(int AValue);
    int TextEditorCodeCompletion() const;
    void SetTextEditorCodeCompletion(int AValue);
    vxplatform::TColor TextEditorBackColor() const;
    void SetTextEditorBackColor(vxplatform::TColor AValue);
    vxplatform::TColor TextEditorTextColor() const;
    void SetTextEditorTextColor(vxplatform::TColor AValue);
    vxplatform::TColor TextEditorSelectionBackColor() const;
    void SetTextEditorSelectionBackColor(vxplatform::TColor AValue);
    vxplatform::TColor TextEditorSelectionTextColor() const;
    void SetTextEditorSelectionTextColor(vxplatform::TColor AValue);
    vxplatform::TColor TextEditorInactiveSelectionBackColor() const;
    void SetTextEditorInactiveSelectionBackColor(vxplatform::TColor AValue);
    vxplatform::TColor TextEditorCommentColor() const;
    void SetTextEditorCommentColor(vxplatform::TColor AValue);
    vxplatform::TColor TextEditorStringColor() const;
    void SetTextEditorStringColor(vxplatform::TColor AValue);
    vxplatform::TColor TextEditorNumberColor() const;
    void SetTextEditorNumberColor(vxplatform::TColor AValue);
    vxplatform::TColor TextEditorKeywordColor() const;
    void SetTextEditorKeywordColor(vxplatform::TColor AValue);
    vxplatform::TColor TextEditorFunctionColor() const;
    void SetTextEditorFunctionColor(vxplatform::TColor AValue);
    int TextEditorShowSuggestionAfterCharCount() const;
    void SetTextEditorShowSuggestionAfterCharCount(int AValue);
    // SqlTextEditorEnums::TvxSuggestionTypeSet as an int.
    int TextEditorSuggestionsContent() const;
    void SetTextEditorSuggestionsContent(int AValue);
    // Write-only (SqlTextEditorEnums::TvxSuggestionObjectTypeSet as an int):
    // sets SuggestionsContent from row kinds; reads give the empty set.
    int TextEditorSuggestionListContent() const { return 0; }
    void SetTextEditorSuggestionListContent(int AValue);

    // Where the dialog opens (applied each time it shows): the stored
    // bounds (poDesigned), Qt's default position and/or size (poDefault,
    // poDefaultPosOnly, poDefaultSizeOnly), centred on the screen
    // (poScreenCenter, poDesktopCenter) or on the main or owner window
    // (poMainFormCenter, poOwnerFormCenter; the screen without one); always
    // within the available area of the screen it opens on.
    QBOptionEnums::TvxFormPosition StartPosition() const { return FStartPosition; }
    void SetStartPosition(QBOptionEnums::TvxFormPosition AValue) { FStartPosition = AValue; }

    // --- parts
    TfrmExpressionEditorView *View() const { return FView; }
    TvxSqlTextEditor *TextEditor() const { return FTextEditor; }
    // Fired with the controller before an object tree's context menu shows.
    std::function<void(QObject *ASender, QMenu *AMenu)> OnPopup;

    // --- operations
    int ShowDialog();
    void ReloadOperators();
    void ReloadFunctions();
    void ReloadMetadata();
    void ReloadQueryObjects();
    void FindQueryObject(bool AFromBeginning, bool AReverse);
    void FindObject(bool AFromBeginning, bool AReverse);
    void FindFunction(bool AFromBeginning, bool AReverse);
    void InsertTextIntoEditor(const QString &AText);
    void InsertMetadataObjectNameIntoEditor(TvxMetadataObject *AObject);
    void InsertMetadataFieldNameIntoEditor(TvxMetadataField *AField);
    void LoadFields(QTreeWidgetItem *AParentNode, TvxMetadataFieldsList *AFields);

    // --- the catalog tree's chunked fill
    // True while objects of the last snapshot are still to be added.
    bool IsMetadataLoading() const { return fMetadataPending; }
    // Objects added per turn of the event loop (at least 1).
    int MetadataChunkSize() const { return fMetadataChunkSize; }
    void SetMetadataChunkSize(int AValue) { fMetadataChunkSize = qMax(1, AValue); }
    bool MetadataLoadCancelled() const { return FCancelMetadataLoad; }

    // What a double-click on the item inserts ("" for nothing).
    QString TextForItem(QTreeWidgetItem *AItem) const;
    // The context menu of the item (owned by the caller; nil for none).
    QMenu *BuildPopupMenu(QTreeWidget *ATree, QTreeWidgetItem *AItem);
    // The settings dialog the settings button shows (made by the factory
    // when set, for tests).
    std::function<int(TfrmExpressionEditorSettingsView *AView)> OnRunSettings;
    void RunSettings();

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    struct TvxMetadataEntry
    {
        TvxMetadataObject *Object;
        QString Text;
        int Image;
    };

    void SyntaxProviderChanged(QObject *ASender);
    void MetadataContainerUpdated(QObject *ASender);
    void MetadataObjectChanged(TvxMetadataContainer *ASender, TvxMetadataObject *AObject);
    void MetadataObjectLeaving(TvxMetadataContainer *ASender, TvxMetadataObject *AObject);
    void QueryBuilderDestroyed(QObject *ASender);
    void Unbind();
    void FillMetadataChunk(quint64 AGeneration);
    void FinishMetadataLoad();
    void StopMetadataLoad();
    bool IsBeingDestroyed() const;
    QString NameOf(TvxMetadataObject *AObject) const;
    QString NameOf(TvxMetadataField *AField) const;
    QString QuotedAltName(const QString &AAltName) const;
    QString RealFieldName(TvxMetadataField *AField) const;
    void Find(QTreeWidget *ATree, const QString &AFilter, bool AOnlyWithData, bool AFromBeginning, bool AReverse);

    // Event handlers of the view.
    void TabChanged();
    void ObjectsFilterChanged();
    void FunctionsFilterChanged();
    void ObjectsFilterTextChanged();
    void FunctionsFilterTextChanged();
    void FilterKeyDown(QKeyEvent *AEvent, bool AFunctions);
    void TreeKeyDown(QTreeWidget *ATree, QKeyEvent *AEvent);
    void TreeDoubleClick(QTreeWidget *ATree);
    void TreeMouseUp(QTreeWidget *ATree, QMouseEvent *AEvent);
    void MetadataNodeExpanding(QTreeWidgetItem *AItem);
    bool FormKeyDown(QKeyEvent *AEvent);
    void FormShow();
    void ApplyStartPosition();

    TvxExpressionEditor *FExpressionEditor;
    TfrmExpressionEditorView *FView = nullptr;
    TvxSqlTextEditor *FTextEditor = nullptr;
    QWidget *fEditorViewport = nullptr;
    TvxQueryBuilderCore *FQueryBuilder = nullptr;
    TvxMetadataContainer *fBoundCatalog = nullptr;
    TvxBaseSyntaxProvider *FSyntaxProvider = nullptr;
    QPointer<TvxBaseSQLBuilder> FSQLBuilder;
    QPointer<TvxUnionSubQuery> FActiveUnionSubquery;
    bool FLeftPaneVisible = true;
    bool FShowSettingsButton = true;
    int FSplitterPosition = 200;
    bool FLoadFieldsOnSearching = true;
    bool FIsSearching = false;
    bool FCancelMetadataLoad = false;
    bool FCloseOnEscape = false;
    QBOptionEnums::TvxFormPosition FStartPosition = QBOptionEnums::poDefaultPosOnly;
    // Loading an object's fields reports a catalog change: not a reason to
    // rebuild the tree being expanded.
    int fLoadingFields = 0;
    bool fMetadataListChanged = false;
    // The chunked fill.
    std::vector<TvxMetadataEntry> fMetadataSnapshot;
    size_t fMetadataNext = 0;
    quint64 fMetadataGeneration = 0;
    bool fMetadataPending = false;
    int fMetadataChunkSize = 500;
    QString fMetadataFilter;
    bool fMetadataFiltered = false;
};

class TvxExpressionEditor : public QObject, public IvxExpressionEditor
{
    Q_OBJECT

public:
    explicit TvxExpressionEditor(QObject *AOwner = nullptr);
    ~TvxExpressionEditor() override;

    TvxExpressionEditorController *Controller() const { return FController.get(); }
    TvxQueryBuilderCore *QueryBuilder() const;
    TvxUnionSubQuery *ActiveUnionSubQuery() const;
    void SetActiveUnionSubQuery(TvxUnionSubQuery *AValue);

    // IvxExpressionEditor
    QString Expression() const override;
    void SetExpression(const QString &AValue) override;
    bool Show(TvxQueryBuilderCore *AQueryBuilder, IvxExpressionBuilderParams *AParams) override;
    QObject *ExpressionEditorObject() override { return this; }

    void SetExpressionAST(TastNode *AValue);
    // The hosted editor's font becomes "Courier New", 9 points.
    void ResetTextEditorFont();

    // Published settings (all go to the controller).
    TvxTextEditorProperties *TextEditorOptions() const;
    TvxSqlTextEditorProperties *SqlTextEditorOptions() const;
    TvxBaseSQLBuilder *SQLBuilder() const;
    void SetSQLBuilder(TvxBaseSQLBuilder *AValue);
    bool LeftPanelVisible() const;
    void SetLeftPanelVisible(bool AValue);
    bool CloseOnEscape() const;
    void SetCloseOnEscape(bool AValue);
    int SplitterPosition() const;
    void SetSplitterPosition(int AValue);
    bool ShowSettingsButton() const;
    void SetShowSettingsButton(bool AValue);
    bool LoadFieldsOnSearching() const;
    void SetLoadFieldsOnSearching(bool AValue);
    QString Caption() const;
    void SetCaption(const QString &AValue);
    int Width() const;
    void SetWidth(int AValue);
    int Height() const;
    void SetHeight(int AValue);
    int FormLeft() const;
    void SetFormLeft(int AValue);
    int FormTop() const;
    void SetFormTop(int AValue);
    QBOptionEnums::TvxFormPosition FormStartPosition() const;
    void SetFormStartPosition(QBOptionEnums::TvxFormPosition AValue);

    static QString DefaultCaption();

private:
    vxplatform::TFont FDefaultFont{QStringLiteral("Courier New"), 9};
    std::unique_ptr<TvxExpressionEditorController> FController;
};
