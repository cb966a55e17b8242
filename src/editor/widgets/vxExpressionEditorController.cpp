/*
 * Runs a modal dialog for editing an SQL expression, with trees of query objects, catalog objects
 * and functions whose items insert text into the editor. TvxExpressionEditor is a thin front that
 * forwards to its controller; its Show binds the query builder, sets the active union subquery,
 * loads the old expression and then runs the dialog, in that order. The controller follows the
 * builder's and the catalog's events and refills the trees. Tree items hold plain pointers to
 * model objects, so trees are cleared before those objects go. The catalog tree is filled in
 * chunks from a snapshot, and a generation number tells a chunk that its fill is over.
 */
#include "editor/widgets/vxExpressionEditorController.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>
#include <QToolButton>

#include <memory>

#include "core/vxAST.h"
#include "core/vxASTExpressions.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQBTexts.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/auto/vxAutoSynProvider.h"
#include "editor/vxKeywordLists.h"
#include "editor/vxSqlTextEditorOptions.h"
#include "editor/vxTextEditorOptions.h"
#include "editor/vxTextHelpers.h"
#include "editor/widgets/vxExpressionEditorSettingsView.h"
#include "editor/widgets/vxExpressionEditorView.h"
#include "editor/widgets/vxSqlTextEditor.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataProvider.h"
#include "model/vxDatasource.h"
#include "model/vxDatasourceGroup.h"
#include "model/vxQBBase.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxQueryBuilderOptions.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "widgets/vxEventGuard.h"

namespace {

QString FieldsNotLoadedText()
{
    return VXQB_TEXT("TextEditor", "eevFieldsNotLoaded", "Fields not loaded");
}

// Gives the image index of an object's tree item; the first class that matches wins, and -1 means
// no image. ReloadQueryObjects relies on 1 and 2 being table and view.
int ImageOf(TvxMetadataObject *AObject)
{
    const TvxMetadataClass &cls = AObject->ClassType();
    if (cls.InheritsFrom(TvxMetadataTable::StaticClass()))
        return 1;
    if (cls.InheritsFrom(TvxMetadataView::StaticClass()))
        return 2;
    if (cls.InheritsFrom(TvxMetadataProcedure::StaticClass()))
        return 3;
    if (cls.InheritsFrom(TvxMetadataSynonym::StaticClass()))
        return 4;
    return -1;
}

// The kind enkNone makes this item inert: TextForItem returns nothing for it, it gets no popup
// menu, and searches of the two object trees pass over it. As a child it also keeps
// MetadataNodeExpanding from running again for its parent.
QTreeWidgetItem *FieldsNotLoadedItem()
{
    return vxExpressionNode::Make(FieldsNotLoadedText(), enkNone, nullptr, -1);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Controller

TvxExpressionEditorController::TvxExpressionEditorController(TvxExpressionEditor *AExpressionEditor)
    : FExpressionEditor(AExpressionEditor)
{
    // Created without a parent; AddTextEditor below hands it to the view, which then deletes it.
    FTextEditor = new TvxSqlTextEditor(nullptr);
    FTextEditor->setObjectName(QStringLiteral("TextEditor"));
    FTextEditor->SetQueryBuilder(nullptr);
    FTextEditor->TextEditorOptions()->SetAcceptTabs(true);
    FTextEditor->TextEditorOptions()->SetHighlightMatchingParentheses(phHighlightWithColor);
    // Kept so that eventFilter can tell the viewport from the editor and convert between their
    // coordinates.
    fEditorViewport = FTextEditor->viewport();
    fEditorViewport->installEventFilter(this);
    // Drag events reach the editor itself when its viewport does not take drops.
    FTextEditor->installEventFilter(this);

    FView = new TfrmExpressionEditorView(nullptr);
    FView->SetLeftPaneVisible(FLeftPaneVisible);
    // The callbacks capture this without a guard, which holds because the controller owns the view
    // and deletes it in its destructor.
    FView->SelectedTabChanged = [this] {
        TabChanged();
    };
    FView->FilterObjectsChanged = [this] {
        ObjectsFilterChanged();
    };
    FView->FilterFunctionsChanged = [this] {
        FunctionsFilterChanged();
    };
    FView->FilterTextForObjectsChanged = [this] {
        ObjectsFilterTextChanged();
    };
    FView->FilterTextForFunctionsChanged = [this] {
        FunctionsFilterTextChanged();
    };
    FView->FilterForObjectsKeyDown = [this](QKeyEvent *AEvent) {
        FilterKeyDown(AEvent, false);
    };
    FView->FilterForFunctionsKeyDown = [this](QKeyEvent *AEvent) {
        FilterKeyDown(AEvent, true);
    };
    FView->SettingsButtonClick = [this] {
        RunSettings();
    };
    FView->OperatorButtonClick = [this](QToolButton *AButton) {
        InsertTextIntoEditor(AButton->text());
    };
    FView->SplitterMouseUp = [this] {
        // Remembered here so that FormShow can restore it the next time the dialog opens.
        FSplitterPosition = FView->SplitterPosition();
        FView->RearrangeOperators();
        FTextEditor->Invalidate();
    };
    FView->CancelButtonClick = [this] {
        // The flag stays up after the fill has ended: ReloadMetadata leaves the tree empty while
        // it is set, and TabChanged lowers it when the catalog page is chosen again.
        FCancelMetadataLoad = true;
        if (fMetadataPending) {
            // The fill in progress stops here: the objects added so far stay.
            ++fMetadataGeneration;
            FinishMetadataLoad();
        }
    };
    FView->FormKeyDown = [this](QKeyEvent *AEvent) {
        return FormKeyDown(AEvent);
    };
    FView->FormShow = [this] {
        FormShow();
    };
    // The three trees share their handlers; each lambda keeps its own tree, and the handlers
    // compare it with the view's trees where the behaviour differs.
    for (THintedTreeView *tree : {FView->ObjectsTree(), FView->QueryObjectsTree(), FView->FunctionsTree()}) {
        tree->OnKeyDown = [this, tree](QKeyEvent *AEvent) {
            TreeKeyDown(tree, AEvent);
        };
        tree->OnMouseUp = [this, tree](QMouseEvent *AEvent) {
            TreeMouseUp(tree, AEvent);
        };
        connect(tree, &QTreeWidget::itemDoubleClicked, this,
                [this, tree](QTreeWidgetItem *, int) { vxGuardEvent([&] { TreeDoubleClick(tree); }); });
    }
    // Only the catalog tree loads on expanding; ReloadQueryObjects adds the fields of query
    // objects at once.
    connect(FView->ObjectsTree(), &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *AItem) { vxGuardEvent([&] { MetadataNodeExpanding(AItem); }); });
    connect(FView, &QDialog::finished, this, [this] {
        // Nothing that points into the query outlives the dialog's session.
        StopMetadataLoad();
        // The catalog tree keeps its items for the next showing; MetadataObjectLeaving clears it
        // when an object leaves the catalog.
        FView->QueryObjectsTree()->clear();
    });

    FView->AddTextEditor(FTextEditor);
    FView->resize(ScaleByDPI(470), ScaleByDPI(500));
}

TvxExpressionEditorController::~TvxExpressionEditorController()
{
    // StopMetadataLoad and Unbind both use FView, so they have to come before it is deleted.
    StopMetadataLoad();
    Unbind();
    fEditorViewport->removeEventFilter(this);
    FTextEditor->removeEventFilter(this);
    // From here on eventFilter hands everything to the base class.
    fEditorViewport = nullptr;
    delete FView; // and the editor it hosts
}

// Also true when no builder is bound, so callers need no separate null test.
bool TvxExpressionEditorController::IsBeingDestroyed() const
{
    return !FQueryBuilder || FQueryBuilder->IsDestroying();
}

// --- binding ---------------------------------------------------------------------------------

void TvxExpressionEditorController::Unbind()
{
    if (!FQueryBuilder)
        return;
    FQueryBuilder->OnDestroyEvent()->RemoveHandler(
        vxMethod<&TvxExpressionEditorController::QueryBuilderDestroyed>(this));
    if (FQueryBuilder->SQLContext())
        FQueryBuilder->SQLContext()->OnSyntaxProviderChangedEvent()->RemoveHandler(
            vxMethod<&TvxExpressionEditorController::SyntaxProviderChanged>(this));
    // The handlers come off the container they were put on, not off whatever container the builder
    // reports now.
    if (fBoundCatalog) {
        fBoundCatalog->GetOnUpdated()->RemoveHandler(
            vxMethod<&TvxExpressionEditorController::MetadataContainerUpdated>(this));
        fBoundCatalog->OnMetadataObjectAddedEvent()->RemoveHandler(
            vxMethod<&TvxExpressionEditorController::MetadataObjectChanged>(this));
        fBoundCatalog->OnMetadataObjectRemovingEvent()->RemoveHandler(
            vxMethod<&TvxExpressionEditorController::MetadataObjectLeaving>(this));
        fBoundCatalog->OnMetadataObjectExtractingEvent()->RemoveHandler(
            vxMethod<&TvxExpressionEditorController::MetadataObjectLeaving>(this));
    }
    fBoundCatalog = nullptr;
    FQueryBuilder = nullptr;
    FSyntaxProvider = nullptr;
    // The subquery belongs to the old builder, so a caller must set the builder first and the
    // active union subquery after it, as Show does.
    FActiveUnionSubquery = nullptr;
    // Items of the old builder's objects go with it.
    StopMetadataLoad();
    FView->ObjectsTree()->clear();
    FView->QueryObjectsTree()->clear();
}

void TvxExpressionEditorController::SetQueryBuilder(TvxQueryBuilderCore *AValue)
{
    // Binding the same builder again keeps the trees, the handlers and the active union subquery,
    // so Show can call this each time.
    if (AValue == FQueryBuilder)
        return;
    Unbind();
    FQueryBuilder = AValue;
    // The editor gets the builder before the reloads below, because ReloadFunctions takes its list
    // from the editor's suggestion objects.
    FTextEditor->SetQueryBuilder(AValue);
    if (!FQueryBuilder)
        return;
    FQueryBuilder->OnDestroyEvent()->AddHandler(vxMethod<&TvxExpressionEditorController::QueryBuilderDestroyed>(this));
    FQueryBuilder->SQLContext()->OnSyntaxProviderChangedEvent()->AddHandler(
        vxMethod<&TvxExpressionEditorController::SyntaxProviderChanged>(this));
    fBoundCatalog = FQueryBuilder->MetadataContainer();
    if (fBoundCatalog) {
        fBoundCatalog->GetOnUpdated()->AddHandler(
            vxMethod<&TvxExpressionEditorController::MetadataContainerUpdated>(this));
        fBoundCatalog->OnMetadataObjectAddedEvent()->AddHandler(
            vxMethod<&TvxExpressionEditorController::MetadataObjectChanged>(this));
        fBoundCatalog->OnMetadataObjectRemovingEvent()->AddHandler(
            vxMethod<&TvxExpressionEditorController::MetadataObjectLeaving>(this));
        fBoundCatalog->OnMetadataObjectExtractingEvent()->AddHandler(
            vxMethod<&TvxExpressionEditorController::MetadataObjectLeaving>(this));
    }
    // An automatic provider is replaced by the one it has detected; until it has detected one, it
    // stays in use itself. A builder that is being destroyed gives no provider.
    TvxBaseSyntaxProvider *provider = FQueryBuilder->IsDestroying() ? nullptr : FQueryBuilder->SyntaxProvider();
    if (auto *automatic = qobject_cast<TvxAutoSyntaxProvider *>(provider))
        if (automatic->IsSyntaxProviderDetected())
            provider = automatic->SyntaxProviderInternal();
    FSyntaxProvider = provider;
    // A hidden dialog is left alone, since FormShow does these three reloads when it opens.
    if (FView->isVisible()) {
        ReloadOperators();
        ReloadFunctions();
        ReloadQueryObjects();
    }
}

TvxBaseSQLBuilder *TvxExpressionEditorController::SQLBuilder() const
{
    return FSQLBuilder;
}

void TvxExpressionEditorController::SetSQLBuilder(TvxBaseSQLBuilder *AValue)
{
    FSQLBuilder = AValue;
}

TvxUnionSubQuery *TvxExpressionEditorController::ActiveUnionSubquery() const
{
    return FActiveUnionSubquery;
}

void TvxExpressionEditorController::SetActiveUnionSubquery(TvxUnionSubQuery *AValue)
{
    FActiveUnionSubquery = AValue;
}

// Unbinding through SetQueryBuilder takes off all handlers, this one included, and empties both
// object trees while the event is still being raised.
void TvxExpressionEditorController::QueryBuilderDestroyed(QObject *)
{
    SetQueryBuilder(nullptr);
}

void TvxExpressionEditorController::SyntaxProviderChanged(QObject *)
{
    vxGuardEvent([this] {
        // A change reported while the builder goes away only drops the pointer; nothing is
        // reloaded from it.
        if (IsBeingDestroyed()) {
            FSyntaxProvider = nullptr;
            return;
        }
        FSyntaxProvider = FQueryBuilder->SyntaxProvider();
        if (FView->isVisible()) {
            ReloadOperators();
            ReloadFunctions();
        }
    });
}

// Only sets a mark, so adding many objects costs one refill, done when the catalog reports its
// update.
void TvxExpressionEditorController::MetadataObjectChanged(TvxMetadataContainer *, TvxMetadataObject *)
{
    fMetadataListChanged = true;
}

void TvxExpressionEditorController::MetadataObjectLeaving(TvxMetadataContainer *, TvxMetadataObject *)
{
    // An item must never outlive its object: the tree and any fill in
    // progress go at once; the catalog's update report fills it again.
    fMetadataListChanged = true;
    // With a thousand objects leaving in a row, the first clears the tree and the other 999 find
    // nothing pending and no items, and just set the mark.
    if (fMetadataPending || FView->ObjectsTree()->topLevelItemCount() > 0) {
        StopMetadataLoad();
        FView->ObjectsTree()->clear();
    }
}

void TvxExpressionEditorController::MetadataContainerUpdated(QObject *)
{
    vxGuardEvent([this] {
        // While fLoadingFields is raised, the update can come from the expansion in
        // MetadataNodeExpanding; a refill would delete the very item being expanded. Updates that
        // added or removed no object are passed over too.
        if (fLoadingFields > 0 || !fMetadataListChanged || IsBeingDestroyed())
            return;
        // The mark stays set here, so FormShow knows that the tree is out of date.
        if (!FView->isVisible())
            return; // filled again when the Metadata page is selected
        fMetadataListChanged = false;
        ReloadMetadata();
    });
}

// --- text ------------------------------------------------------------------------------------

QString TvxExpressionEditorController::Expression() const
{
    return FTextEditor->Text();
}

// With an SQL builder set, the text is parsed and printed again in that builder's format; without
// one, or for blank text, it goes into the editor unchanged.
void TvxExpressionEditorController::SetExpression(const QString &AValue)
{
    QString text = AValue;
    // The SQL builder's own query builder comes first, so the text is parsed in the context it
    // will be printed for; the bound builder is the fallback.
    TvxQueryBuilderCore *builder =
        FSQLBuilder && FSQLBuilder->QueryBuilder() ? FSQLBuilder->QueryBuilder() : FQueryBuilder;
    if (FSQLBuilder && builder && builder->SQLContext() && builder->SQLContext()->SyntaxProvider() &&
        !AValue.trimmed().isEmpty()) {
        TvxBaseSQLContext *context = builder->SQLContext();
        // Tried as a logical expression first and as a plain expression only if that gives no
        // node. If both give none, the text stays as it was passed, so nothing the caller supplied
        // is lost.
        std::unique_ptr<TSQLExpressionItem> node(context->ParseLogicalExpression(AValue, false, true));
        if (!node)
            node.reset(context->ParseExpression(AValue));
        if (node)
            text = node->SimpleSQL(FSQLBuilder->SQLBuilder());
    }
    FTextEditor->SetText(text);
}

// Prints the node to text and passes that on, so the editor keeps no reference to AValue. With an
// SQL builder set, SetExpression parses and prints the text once more. Without a node or a bound
// query builder the editor is emptied.
void TvxExpressionEditorController::SetExpressionAST(TastNode *AValue)
{
    if (!AValue || !FQueryBuilder) {
        FTextEditor->SetText(QString());
        return;
    }
    TSQLBuilder *printer =
        FSQLBuilder ? FSQLBuilder->SQLBuilder() : FQueryBuilder->SQLContext()->SQLBuilderExpression();
    SetExpression(AValue->SimpleSQL(printer));
}

// --- view settings ---------------------------------------------------------------------------

QString TvxExpressionEditorController::Caption() const
{
    return FView->windowTitle();
}

void TvxExpressionEditorController::SetCaption(const QString &AValue)
{
    if (AValue != FView->windowTitle())
        FView->setWindowTitle(AValue);
}

void TvxExpressionEditorController::SetLeftPaneVisible(bool AValue)
{
    // Kept beside the view's state because FormShow applies it again at each showing.
    FLeftPaneVisible = AValue;
    FView->SetLeftPaneVisible(AValue);
}

int TvxExpressionEditorController::Width() const
{
    return FView->width();
}
void TvxExpressionEditorController::SetWidth(int AValue)
{
    FView->resize(AValue, FView->height());
}
int TvxExpressionEditorController::Height() const
{
    return FView->height();
}
void TvxExpressionEditorController::SetHeight(int AValue)
{
    FView->resize(FView->width(), AValue);
}
int TvxExpressionEditorController::Left() const
{
    return FView->x();
}
void TvxExpressionEditorController::SetLeft(int AValue)
{
    FView->move(AValue, FView->y());
}
int TvxExpressionEditorController::Top() const
{
    return FView->y();
}
void TvxExpressionEditorController::SetTop(int AValue)
{
    FView->move(FView->x(), AValue);
}
// The setting lives in the editor's options and is read at each use. Tree captions are made when a
// tree is filled and keep their names until the next reload, while the text to insert follows the
// setting at once.
bool TvxExpressionEditorController::UseAltNames() const
{
    return FTextEditor->SqlTextEditorOptions()->UseAltNames();
}
void TvxExpressionEditorController::SetUseAltNames(bool AValue)
{
    FTextEditor->SqlTextEditorOptions()->SetUseAltNames(AValue);
}

vxplatform::TFont TvxExpressionEditorController::TextEditorFont() const
{
    return FTextEditor->TextEditorOptions()->Font();
}
void TvxExpressionEditorController::SetTextEditorFont(const vxplatform::TFont &AValue)
{
    FTextEditor->TextEditorOptions()->SetFont(AValue);
}
bool TvxExpressionEditorController::TextEditorAutoIndent() const
{
    return FTextEditor->TextEditorOptions()->AutoIndent();
}
void TvxExpressionEditorController::SetTextEditorAutoIndent(bool AValue)
{
    FTextEditor->TextEditorOptions()->SetAutoIndent(AValue);
}
int TvxExpressionEditorController::TextEditorTabSize() const
{
    return FTextEditor->TextEditorOptions()->TabSize();
}
void TvxExpressionEditorController::SetTextEditorTabSize(int AValue)
{
    FTextEditor->TextEditorOptions()->SetTabSize(AValue);
}
int TvxExpressionEditorController::TextEditorHighlightMatchingParentheses() const
{
    return int(FTextEditor->TextEditorOptions()->HighlightMatchingParentheses());
}
// AValue must be the number of a TvxParenthesesHighlighting value, since the cast does not check
// it; the casing and code completion setters below work the same way.
void TvxExpressionEditorController::SetTextEditorHighlightMatchingParentheses(int AValue)
{
    FTextEditor->TextEditorOptions()->SetHighlightMatchingParentheses(TvxParenthesesHighlighting(AValue));
}
bool TvxExpressionEditorController::TextEditorAutoInsertPairs() const
{
    return FTextEditor->TextEditorOptions()->AutoInsertPairs();
}
void TvxExpressionEditorController::SetTextEditorAutoInsertPairs(bool AValue)
{
    FTextEditor->TextEditorOptions()->SetAutoInsertPairs(AValue);
}
bool TvxExpressionEditorController::TextEditorWordWrap() const
{
    return FTextEditor->TextEditorOptions()->WordWrap();
}
void TvxExpressionEditorController::SetTextEditorWordWrap(bool AValue)
{
    FTextEditor->TextEditorOptions()->SetWordWrap(AValue);
}
int TvxExpressionEditorController::TextEditorKeywordsCasing() const
{
    return int(FTextEditor->SqlTextEditorOptions()->KeywordsCasing());
}
void TvxExpressionEditorController::SetTextEditorKeywordsCasing(int AValue)
{
    FTextEditor->SqlTextEditorOptions()->SetKeywordsCasing(TvxAutocompletedKeywordsCasing(AValue));
}
int TvxExpressionEditorController::TextEditorCodeCompletion() const
{
    return int(FTextEditor->SqlTextEditorOptions()->CodeCompletion());
}
void TvxExpressionEditorController::SetTextEditorCodeCompletion(int AValue)
{
    FTextEditor->SqlTextEditorOptions()->SetCodeCompletion(TvxCodeCompletion(AValue));
}

vxplatform::TColor TvxExpressionEditorController::TextEditorBackColor() const
{
    return FTextEditor->TextEditorOptions()->Colors()->BackColor();
}
void TvxExpressionEditorController::SetTextEditorBackColor(vxplatform::TColor AValue)
{
    FTextEditor->TextEditorOptions()->Colors()->SetBackColor(AValue);
}
vxplatform::TColor TvxExpressionEditorController::TextEditorTextColor() const
{
    return FTextEditor->TextEditorOptions()->Colors()->TextColor();
}
void TvxExpressionEditorController::SetTextEditorTextColor(vxplatform::TColor AValue)
{
    FTextEditor->TextEditorOptions()->Colors()->SetTextColor(AValue);
}
vxplatform::TColor TvxExpressionEditorController::TextEditorSelectionBackColor() const
{
    return FTextEditor->TextEditorOptions()->Colors()->SelectionBackColor();
}
void TvxExpressionEditorController::SetTextEditorSelectionBackColor(vxplatform::TColor AValue)
{
    FTextEditor->TextEditorOptions()->Colors()->SetSelectionBackColor(AValue);
}
vxplatform::TColor TvxExpressionEditorController::TextEditorSelectionTextColor() const
{
    return FTextEditor->TextEditorOptions()->Colors()->SelectionTextColor();
}
void TvxExpressionEditorController::SetTextEditorSelectionTextColor(vxplatform::TColor AValue)
{
    FTextEditor->TextEditorOptions()->Colors()->SetSelectionTextColor(AValue);
}
vxplatform::TColor TvxExpressionEditorController::TextEditorInactiveSelectionBackColor() const
{
    return FTextEditor->TextEditorOptions()->Colors()->InactiveSelectionBackColor();
}
void TvxExpressionEditorController::SetTextEditorInactiveSelectionBackColor(vxplatform::TColor AValue)
{
    FTextEditor->TextEditorOptions()->Colors()->SetInactiveSelectionBackColor(AValue);
}
// The colours from here on come from the SQL options, while the background, text and selection
// colours above come from the general text options.
vxplatform::TColor TvxExpressionEditorController::TextEditorCommentColor() const
{
    return FTextEditor->SqlTextEditorOptions()->Colors()->CommentColor();
}
void TvxExpressionEditorController::SetTextEditorCommentColor(vxplatform::TColor AValue)
{
    FTextEditor->SqlTextEditorOptions()->Colors()->SetCommentColor(AValue);
}
vxplatform::TColor TvxExpressionEditorController::TextEditorStringColor() const
{
    return FTextEditor->SqlTextEditorOptions()->Colors()->StringColor();
}
void TvxExpressionEditorController::SetTextEditorStringColor(vxplatform::TColor AValue)
{
    FTextEditor->SqlTextEditorOptions()->Colors()->SetStringColor(AValue);
}
vxplatform::TColor TvxExpressionEditorController::TextEditorNumberColor() const
{
    return FTextEditor->SqlTextEditorOptions()->Colors()->NumberColor();
}
void TvxExpressionEditorController::SetTextEditorNumberColor(vxplatform::TColor AValue)
{
    FTextEditor->SqlTextEditorOptions()->Colors()->SetNumberColor(AValue);
}
vxplatform::TColor TvxExpressionEditorController::TextEditorKeywordColor() const
{
    return FTextEditor->SqlTextEditorOptions()->Colors()->KeywordColor();
}
void TvxExpressionEditorController::SetTextEditorKeywordColor(vxplatform::TColor AValue)
{
    FTextEditor->SqlTextEditorOptions()->Colors()->SetKeywordColor(AValue);
}
vxplatform::TColor TvxExpressionEditorController::TextEditorFunctionColor() const
{
    return FTextEditor->SqlTextEditorOptions()->Colors()->FunctionColor();
}
void TvxExpressionEditorController::SetTextEditorFunctionColor(vxplatform::TColor AValue)
{
    FTextEditor->SqlTextEditorOptions()->Colors()->SetFunctionColor(AValue);
}
int TvxExpressionEditorController::TextEditorShowSuggestionAfterCharCount() const
{
    return FTextEditor->SqlTextEditorOptions()->ShowSuggestionAfterCharCount();
}
void TvxExpressionEditorController::SetTextEditorShowSuggestionAfterCharCount(int AValue)
{
    FTextEditor->SqlTextEditorOptions()->SetShowSuggestionAfterCharCount(AValue);
}
int TvxExpressionEditorController::TextEditorSuggestionsContent() const
{
    return FTextEditor->SqlTextEditorOptions()->SuggestionsContent().toInt();
}
// The integer holds the set as bits, as the getter's toInt() returns it, so several suggestion
// types are or-ed together.
void TvxExpressionEditorController::SetTextEditorSuggestionsContent(int AValue)
{
    FTextEditor->SqlTextEditorOptions()->SetSuggestionsContent(SqlTextEditorEnums::TvxSuggestionTypeSet::fromInt(AValue));
}
void TvxExpressionEditorController::SetTextEditorSuggestionListContent(int AValue)
{
    FTextEditor->SqlTextEditorOptions()->SetSuggestionListContent(
        SqlTextEditorEnums::TvxSuggestionObjectTypeSet::fromInt(AValue));
}

// --- showing ---------------------------------------------------------------------------------

int TvxExpressionEditorController::ShowDialog()
{
    // The geometry has to be settled before exec(), which shows the dialog and returns only when
    // it is closed; FormShow fills it in between.
    ApplyStartPosition();
    return FView->exec();
}

void TvxExpressionEditorController::ApplyStartPosition()
{
    namespace E = QBOptionEnums;
    // The window centred on: the main window (the first visible top-level
    // main window, else the active one) or the owner (the active window).
    QWidget *centreOn = nullptr;
    if (FStartPosition == E::poMainFormCenter) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != FView && w->isVisible() && qobject_cast<QMainWindow *>(w)) {
                centreOn = w;
                break;
            }
        if (!centreOn)
            centreOn = QApplication::activeWindow();
    } else if (FStartPosition == E::poOwnerFormCenter) {
        // The view is created without a parent, so this takes the active window unless a parent
        // has been given to it since.
        centreOn = FView->parentWidget() ? FView->parentWidget()->window() : QApplication::activeWindow();
    }
    // The dialog cannot be centred on itself, and a hidden window is no use as a centre.
    if (centreOn == FView || (centreOn && !centreOn->isVisible()))
        centreOn = nullptr;
    // The screen is looked for in order: that of the window to centre on, that of the active
    // window, the one under the dialog's own centre, and the primary one. If none is found the
    // area is empty, and the steps that limit size and position are left out.
    QScreen *screen = centreOn ? centreOn->screen() : nullptr;
    if (!screen && QApplication::activeWindow() && QApplication::activeWindow() != FView)
        screen = QApplication::activeWindow()->screen();
    if (!screen)
        screen = QGuiApplication::screenAt(FView->geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();

    // Placed by its frame (what move() and Left/Top take), sized by its
    // client area (Width/Height).
    const QSize frame = FView->frameGeometry().size() - FView->geometry().size();
    QRect bounds(FView->pos(), FView->size() + frame);
    const bool defaultSize = FStartPosition == E::poDefault || FStartPosition == E::poDefaultSizeOnly;
    const bool defaultPos = FStartPosition == E::poDefault || FStartPosition == E::poDefaultPosOnly;
    if (defaultSize)
        bounds.setSize(FView->sizeHint().expandedTo(FView->minimumSizeHint()).expandedTo(FView->minimumSize()) + frame);
    // The size is limited before the position, so the upper limits given to qBound below are not
    // smaller than the lower ones.
    if (!area.isEmpty())
        bounds.setSize(bounds.size().boundedTo(area.size()));
    switch (FStartPosition) {
    case E::poScreenCenter:
    case E::poDesktopCenter: bounds.moveCenter(area.center()); break;
    case E::poMainFormCenter:
    case E::poOwnerFormCenter: bounds.moveCenter(centreOn ? centreOn->frameGeometry().center() : area.center()); break;
    // For the other start positions the current corner is kept and only moved as far as the screen
    // requires.
    default: break;
    }
    if (!area.isEmpty() && !defaultPos) {
        // QRect::right() is the last pixel inside, hence the + 1: on an area from 0 to 1919 a
        // dialog 470 wide may start at 1450 at most, and then ends at 1919.
        bounds.moveLeft(qBound(area.left(), bounds.left(), area.right() - bounds.width() + 1));
        bounds.moveTop(qBound(area.top(), bounds.top(), area.bottom() - bounds.height() + 1));
    }
    // resize() takes the client size, so the frame added to bounds above comes off again.
    FView->resize(bounds.size() - frame);
    if (defaultPos) {
        // Qt's own placement: a dialog opens over its parent or on the
        // screen, within the screen's available area.
        FView->setAttribute(Qt::WA_Moved, false);
    } else {
        // move() also marks the window as placed, so Qt does not position it again on showing.
        FView->move(bounds.topLeft());
    }
}

void TvxExpressionEditorController::FormShow()
{
    ReloadOperators();
    ReloadFunctions();
    ReloadQueryObjects();
    FView->SetShowSettingsButton(FShowSettingsButton);
    // The splitter and the left pane come before RearrangeOperators, so that the buttons are
    // arranged for the final width.
    FView->SetSplitterPosition(FSplitterPosition);
    FView->SetLeftPaneVisible(FLeftPaneVisible);
    FView->RearrangeOperators();
    // The catalog tree fills when its page is chosen; shown again on that
    // page after the catalog changed, it fills at once.
    if (FView->SelectedTabIndex() == 1 && (FView->IsMetadataEmpty() || fMetadataListChanged)) {
        // Lowered before the reload, so a change that arrives during the fill is marked anew.
        fMetadataListChanged = false;
        ReloadMetadata();
    }
    FTextEditor->setFocus();
}

void TvxExpressionEditorController::TabChanged()
{
    // Page 1 is the catalog page. It is filled on the first visit, and again after a cancelled
    // fill; the cancel flag must be lowered first, or ReloadMetadata would stop straight away.
    if (FView->SelectedTabIndex() == 1 && (FView->IsMetadataEmpty() || FCancelMetadataLoad)) {
        FCancelMetadataLoad = false;
        fMetadataListChanged = false;
        ReloadMetadata();
    }
}

// --- reloads ---------------------------------------------------------------------------------

void TvxExpressionEditorController::ReloadOperators()
{
    // Also refreshes FSyntaxProvider, which ReloadMetadata and QuotedAltName test; without a
    // provider the operator list becomes empty.
    FSyntaxProvider = FQueryBuilder ? FQueryBuilder->SyntaxProvider() : nullptr;
    QStringList operators;
    if (FSyntaxProvider)
        FSyntaxProvider->GetComparisonOperators(operators);
    FView->FillOperators(operators);
}

void TvxExpressionEditorController::ReloadFunctions()
{
    if (!FQueryBuilder) {
        FView->FillFunctionsTree({});
        return;
    }
    const bool filter = FView->FilterFunctions();
    const QString text = FView->FilterTextForFunctions().toLower();
    QList<TNodeData> items;
    for (const auto &[key, info] : FTextEditor->SuggestionObjects()->Functions) {
        // The filter is matched against the key of the function list, ignoring case, while the
        // tree shows info->Name(). An empty filter text lets every function through.
        if (filter && !key.toLower().contains(text))
            continue;
        TNodeData data;
        data.Text = info->Name();
        data.Template = info->Template();
        data.ImageIndex = 5;
        // A description may hold a backslash and an n as two characters; after wrapping, these
        // become a real line break.
        data.Tooltip =
            TvxTextHelpers::Wrap(info->Description(), 120).replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
        // The wrapped text ends in a line break: a tool tip needs none.
        while (data.Tooltip.endsWith(QLatin1Char('\n')) || data.Tooltip.endsWith(QLatin1Char('\r')))
            data.Tooltip.chop(1);
        items << data;
    }
    FView->FillFunctionsTree(items);
}

// The caption for the trees: the alternate name when that setting is on and the object has one,
// else its own name. The field overload below follows the same rule.
QString TvxExpressionEditorController::NameOf(TvxMetadataObject *AObject) const
{
    const QString alt = AObject->AltName();
    return UseAltNames() && !alt.isEmpty() ? alt : AObject->NameStr();
}

QString TvxExpressionEditorController::NameOf(TvxMetadataField *AField) const
{
    const QString alt = AField->AltName();
    return UseAltNames() && !alt.isEmpty() ? alt : AField->NameStr();
}

// Ends a fill from outside. Raising the generation makes a chunk still queued in the event loop
// return without touching the tree. Items already added stay, so a caller whose objects are going
// away must clear the tree as well.
void TvxExpressionEditorController::StopMetadataLoad()
{
    ++fMetadataGeneration;
    fMetadataPending = false;
    fMetadataSnapshot.clear();
    fMetadataNext = 0;
    if (FView)
        FView->SetCancelPanelVisible(false);
}

void TvxExpressionEditorController::ReloadMetadata()
{
    // Raises the generation before anything else, so an older fill cannot add its items to the new
    // tree.
    StopMetadataLoad();
    QTreeWidget *tree = FView->ObjectsTree();
    FView->SetCancelPanelVisible(true);
    tree->clear();
    // The tree has been cleared by now, so with no builder, provider or catalog, or with the
    // cancel flag up, it stays empty and the cancel panel is hidden again.
    if (!FQueryBuilder || !FSyntaxProvider || FCancelMetadataLoad || !FQueryBuilder->MetadataContainer()) {
        FinishMetadataLoad();
        return;
    }
    // The snapshot: what each item will show, taken now; objects that leave
    // the catalog before their turn end the fill (MetadataObjectLeaving).
    const bool filter = FView->FilterObjects();
    const QString text = FView->FilterTextForObjects().toUpper();
    TvxMetadataContainer *catalog = FQueryBuilder->MetadataContainer();
    fMetadataSnapshot.reserve(size_t(catalog->Count()));
    for (int i = 0; i < catalog->Count(); ++i) {
        TvxMetadataObject *object = catalog->Items(i);
        const QString name = NameOf(object);
        // A filter that is switched on but has no text lets everything through.
        if (filter && !text.isEmpty() && !name.toUpper().contains(text))
            continue;
        fMetadataSnapshot.push_back({object, name, ImageOf(object)});
    }
    fMetadataNext = 0;
    fMetadataPending = true;
    // The first chunk runs at once, so a short catalog is complete on return; longer ones go on
    // from the event loop.
    FillMetadataChunk(fMetadataGeneration);
}

// Adds the next chunk and queues another call until the snapshot is used up. With 1200 entries and
// a chunk size of 500, for instance, three calls add 500, 500 and 200 items, and the third ends
// the fill. The timer is tied to this object, so a queued call is dropped when the controller is
// destroyed.
void TvxExpressionEditorController::FillMetadataChunk(quint64 AGeneration)
{
    if (AGeneration != fMetadataGeneration || !fMetadataPending)
        return; // a newer reload, a catalog change or Cancel ended this fill
    if (FCancelMetadataLoad) {
        FinishMetadataLoad();
        return;
    }
    QTreeWidget *tree = FView->ObjectsTree();
    QList<QTreeWidgetItem *> items;
    const size_t end = std::min(fMetadataSnapshot.size(), fMetadataNext + size_t(fMetadataChunkSize));
    for (; fMetadataNext < end; ++fMetadataNext) {
        const TvxMetadataEntry &entry = fMetadataSnapshot[fMetadataNext];
        QTreeWidgetItem *item = vxExpressionNode::Make(entry.Text, enkMetadataObject, entry.Object, entry.Image);
        // The item has no children yet; the indicator is forced so that the user can expand it and
        // MetadataNodeExpanding can fetch its fields.
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        items << item;
    }
    tree->addTopLevelItems(items);
    if (fMetadataNext >= fMetadataSnapshot.size()) {
        FinishMetadataLoad();
        return;
    }
    // The next chunk on the next turn of the event loop: painting and the
    // Cancel button stay responsive, and nothing re-enters this fill.
    QTimer::singleShot(0, this, [this, AGeneration] { vxGuardEvent([&] { FillMetadataChunk(AGeneration); }); });
}

// Closes a fill that has no more to do. Unlike StopMetadataLoad it leaves the generation alone, so
// a caller that ends a fill early, with a chunk still queued, has to raise it first, as the Cancel
// handler does.
void TvxExpressionEditorController::FinishMetadataLoad()
{
    fMetadataPending = false;
    fMetadataSnapshot.clear();
    fMetadataNext = 0;
    FView->SetCancelPanelVisible(false);
}

// Fills a catalog item with its fields when it is first expanded. An item with children is left as
// it is, so each item is filled once between two reloads of the tree.
void TvxExpressionEditorController::MetadataNodeExpanding(QTreeWidgetItem *AItem)
{
    if (!AItem || AItem->childCount() > 0 || vxExpressionNode::Kind(AItem) != enkMetadataObject || !FQueryBuilder)
        return;
    auto *object = vxExpressionNode::Object<TvxMetadataObject>(AItem);
    // The database is asked only when the field list is empty and not marked as loaded, the
    // builder is not offline, and no search is running that must not load fields.
    if (object->Fields()->Count() == 0 && !FQueryBuilder->WorkOffline() && !object->Fields()->Loaded() &&
        !(FIsSearching && !FLoadFieldsOnSearching)) {
        // Raised so that MetadataContainerUpdated does not refill the tree while AItem is in use;
        // it has to come down on both the normal and the failing path.
        ++fLoadingFields;
        try {
            TvxBaseMetadataProvider *provider = FQueryBuilder->MetadataProvider();
            object->LoadFields(provider ? provider->Connection() : nullptr);
        } catch (...) {
            // After a failed load the item still gets the fields that are there, or the "not
            // loaded" item, before the error goes on to the caller.
            --fLoadingFields;
            LoadFields(AItem, object->Fields());
            throw;
        }
        --fLoadingFields;
    }
    LoadFields(AItem, object->Fields());
}

// Only turns a field list into child items and loads nothing itself. A missing or empty list gives
// a single "not loaded" child.
void TvxExpressionEditorController::LoadFields(QTreeWidgetItem *AParentNode, TvxMetadataFieldsList *AFields)
{
    if (!AFields || AFields->Count() == 0) {
        AParentNode->addChild(FieldsNotLoadedItem());
        return;
    }
    QList<QTreeWidgetItem *> items;
    for (int i = 0; i < AFields->Count(); ++i) {
        TvxMetadataField *field = AFields->Items(i);
        QTreeWidgetItem *item = vxExpressionNode::Make(NameOf(field), enkMetadataField, field, 0);
        const QString type = field->FieldTypeName();
        // The hint names both the alternate and the real name when the caption shows the alternate
        // one. The multi-argument arg() fills all places in one pass, so a percent sign in a name
        // is not taken for a place to fill.
        if (UseAltNames() && !field->AltName().isEmpty())
            item->setToolTip(0, QString(VXQB_TEXT("TextEditor", "eevFieldHintAltName", "Alternate Name =")
                                    + QStringLiteral("\t%1\r\n")
                                    + VXQB_TEXT("TextEditor", "eevFieldHintRealName", "Real Name =")
                                    + QStringLiteral("\t\t%2\r\n")
                                    + VXQB_TEXT("TextEditor", "eevFieldHintDataType", "Data Type =")
                                    + QStringLiteral("\t\t%3"))
                                    .arg(field->AltName(), field->NameStr(), type));
        else
            item->setToolTip(0, QString(VXQB_TEXT("TextEditor", "eevFieldHintName", "Name =") + QStringLiteral("\t\t%1\r\n")
                                 + VXQB_TEXT("TextEditor", "eevFieldHintDataType", "Data Type =")
                                 + QStringLiteral("\t\t%2"))
                                    .arg(field->NameStr(), type));
        items << item;
    }
    AParentNode->addChildren(items);
}

void TvxExpressionEditorController::ReloadQueryObjects()
{
    QTreeWidget *tree = FView->QueryObjectsTree();
    // Painting is held back during the refill, so every way out of this method has to switch it on
    // again.
    tree->setUpdatesEnabled(false);
    tree->clear();
    TvxUnionSubQuery *query = FActiveUnionSubquery;
    if (!query || !FQueryBuilder) {
        tree->setUpdatesEnabled(true);
        return;
    }
    const bool filter = FView->FilterObjects();
    const QString text = FView->FilterTextForObjects().toUpper();
    QList<TvxQueryBuilderControlOwner *> visible;
    query->CollectVisibleDatasources(visible);
    // The datasources of this subquery's own FROM clause. Other visible ones come from outside it
    // and are marked as outer below.
    const QList<TvxDatasource *> own =
        query->FromClause() ? query->FromClause()->GetDatasources() : QList<TvxDatasource *>();
    QList<QTreeWidgetItem *> roots;
    for (TvxQueryBuilderControlOwner *owner : visible) {
        auto *datasource = qobject_cast<TvxDatasource *>(owner);
        if (!datasource)
            continue;
        QString name = datasource->NameInQuery();
        TvxMetadataObject *object = datasource->MetadataObject();
        // An alias o on Orders shows as "o: Orders", and as "(outer) o: Orders" when it comes from
        // an outer query.
        if (!datasource->Alias().isEmpty() && object)
            name = datasource->Alias() + QStringLiteral(": ") + object->FullNameStrNotQuoted();
        if (!own.contains(datasource))
            name = QStringLiteral("(%1) %2").arg(VXQB_TEXT("TextEditor", "eevTreeOuterObject", "outer"), name);
        // The filter sees the finished caption, so an alias or the outer mark can be typed to find
        // an item.
        if (filter && !text.isEmpty() && !name.toUpper().contains(text))
            continue;
        int image = object ? ImageOf(object) : -1;
        // Anything that is neither a table nor a view, including a datasource without a metadata
        // object, gets the table image.
        if (image != 1 && image != 2)
            image = 1;
        QTreeWidgetItem *root = vxExpressionNode::Make(name, enkDatasource, datasource, image);
        TvxMetadataFieldsList *fields = datasource->Fields();
        if (!fields || fields->Count() == 0) {
            root->addChild(FieldsNotLoadedItem());
        } else {
            for (int i = 0; i < fields->Count(); ++i) {
                TvxMetadataField *field = fields->Items(i);
                root->addChild(vxExpressionNode::Make(NameOf(field), enkMetadataField, field, 0));
            }
        }
        roots << root;
    }
    tree->addTopLevelItems(roots);
    tree->setUpdatesEnabled(true);
}

// --- searching -------------------------------------------------------------------------------

void TvxExpressionEditorController::Find(QTreeWidget *ATree, const QString &AFilter, bool AOnlyWithData,
                                         bool AFromBeginning, bool AReverse)
{
    if (ATree->topLevelItemCount() == 0)
        return;
    // An empty search text takes the selection away and scrolls back to the top.
    if (AFilter.isEmpty()) {
        ATree->clearSelection();
        ATree->setCurrentItem(nullptr);
        FView->ScrollTreeToTop(ATree);
        ATree->viewport()->update();
        return;
    }
    QTreeWidgetItem *current = ATree->currentItem();
    QTreeWidgetItem *node;
    // A new search may match the first item itself; a continued one starts beside the current
    // item, so repeating it moves on to the next match.
    if (AFromBeginning || !current)
        node = ATree->topLevelItem(0);
    else
        node = AReverse ? TfrmExpressionEditorView::GetPrevVisibleNode(current)
                        : TfrmExpressionEditorView::GetNextVisibleNode(current);
    const QString filter = AFilter.toUpper();
    for (; node; node = AReverse ? TfrmExpressionEditorView::GetPrevVisibleNode(node)
                                 : TfrmExpressionEditorView::GetNextVisibleNode(node)) {
        // Passes over the "not loaded" items, whose caption is a message and not a name.
        if (AOnlyWithData && vxExpressionNode::Kind(node) == enkNone)
            continue;
        if (node->text(0).toUpper().contains(filter)) {
            // The search stops at the first match. If it runs past the end there is no
            // wrap-around, and the current item stays where it was.
            ATree->setCurrentItem(node);
            ATree->scrollToItem(node);
            break;
        }
    }
    ATree->viewport()->update();
}

void TvxExpressionEditorController::FindQueryObject(bool AFromBeginning, bool AReverse)
{
    FIsSearching = true;
    const auto reset = qScopeGuard([this] { FIsSearching = false; });
    Find(FView->QueryObjectsTree(), FView->FilterTextForObjects(), true, AFromBeginning, AReverse);
}

// FIsSearching tells MetadataNodeExpanding that an expansion comes from a search, so that it can
// hold back loading fields. The scope guard lowers it even if the search throws.
void TvxExpressionEditorController::FindObject(bool AFromBeginning, bool AReverse)
{
    FIsSearching = true;
    const auto reset = qScopeGuard([this] { FIsSearching = false; });
    Find(FView->ObjectsTree(), FView->FilterTextForObjects(), true, AFromBeginning, AReverse);
}

// Sets no search flag, since function items load nothing, and does not ask for items with data
// only.
void TvxExpressionEditorController::FindFunction(bool AFromBeginning, bool AReverse)
{
    Find(FView->FunctionsTree(), FView->FilterTextForFunctions(), false, AFromBeginning, AReverse);
}

// Both object trees share one filter, so both are refilled, whichever page is showing.
void TvxExpressionEditorController::ObjectsFilterChanged()
{
    ReloadMetadata();
    ReloadQueryObjects();
}

void TvxExpressionEditorController::FunctionsFilterChanged()
{
    ReloadFunctions();
}

// With filtering on, both trees are refilled to show only matches. With it off, the trees keep all
// items and the one on the current page is searched from the top at each change of the text.
void TvxExpressionEditorController::ObjectsFilterTextChanged()
{
    if (FView->FilterObjects()) {
        ReloadMetadata();
        ReloadQueryObjects();
    } else if (FView->SelectedTabIndex() == 1) {
        FindObject(true, false);
    } else {
        FindQueryObject(true, false);
    }
}

void TvxExpressionEditorController::FunctionsFilterTextChanged()
{
    if (FView->FilterFunctions())
        ReloadFunctions();
    else
        FindFunction(true, false);
}

// F3 and Enter continue the search from the current item, and Shift+F3 alone goes backwards. Other
// keys are left unaccepted, so typing in the filter box is not disturbed. Masking the modifiers
// leaves out the keypad one, which the Enter key of the number pad carries.
void TvxExpressionEditorController::FilterKeyDown(QKeyEvent *AEvent, bool AFunctions)
{
    const Qt::KeyboardModifiers mods =
        AEvent->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    bool reverse = false;
    if (AEvent->key() == Qt::Key_F3)
        reverse = mods == Qt::ShiftModifier;
    else if (AEvent->key() != Qt::Key_Return && AEvent->key() != Qt::Key_Enter)
        return;
    AEvent->accept();
    if (AFunctions)
        FindFunction(false, reverse);
    else if (FView->SelectedTabIndex() == 1)
        FindObject(false, reverse);
    else
        FindQueryObject(false, reverse);
}

// --- inserting -------------------------------------------------------------------------------

void TvxExpressionEditorController::InsertTextIntoEditor(const QString &AText)
{
    static const QString marker = QStringLiteral("%CURSOR%");
    QString text = AText;
    // Where the caret goes: in "Count(%CURSOR%)" the marker is at index 6, so position is 7 and
    // "Count()" is inserted. With the selection starting at 10 the caret lands at 10 + 7 - 1 = 16,
    // between the parentheses.
    const qsizetype position = text.toUpper().indexOf(marker) + 1; // 1-based; 0 without a marker
    if (position > 0) {
        const qsizetype exact = text.indexOf(marker);
        if (exact >= 0)
            text.remove(exact, marker.size());
    }
    // Read before the replacement, which changes the selection.
    const qint32 start = FTextEditor->SelectionLow();
    FTextEditor->SetSelectedText(text);
    if (position > 0)
        FTextEditor->SetSelection(qint32(start + position - 1), qint32(start + position - 1));
    FTextEditor->setFocus();
}

// Puts the dialect's quotes round a name that the SQL context does not accept as an identifier: if
// it refuses Order Date and the quotes are brackets, the result is [Order Date]. Without a context
// or a provider the name is returned as it is.
QString TvxExpressionEditorController::QuotedAltName(const QString &AAltName) const
{
    TvxBaseSQLContext *context = FQueryBuilder ? FQueryBuilder->SQLContext() : nullptr;
    if (!context || !FSyntaxProvider || context->IsValidIdent(AAltName))
        return AAltName;
    return FSyntaxProvider->QuoteBegin() + AAltName + FSyntaxProvider->QuoteEnd();
}

void TvxExpressionEditorController::InsertMetadataObjectNameIntoEditor(TvxMetadataObject *AObject)
{
    if (!AObject)
        return;
    const QString alt = AObject->AltName();
    // The alternate name is quoted here when it needs it; otherwise the object's full name goes
    // in, not the shorter NameStr() that the tree shows.
    InsertTextIntoEditor(UseAltNames() && !alt.isEmpty() ? QuotedAltName(alt) : AObject->FullNameStr());
}

void TvxExpressionEditorController::InsertMetadataFieldNameIntoEditor(TvxMetadataField *AField)
{
    if (!AField)
        return;
    const QString alt = AField->AltName();
    InsertTextIntoEditor(UseAltNames() && !alt.isEmpty() ? QuotedAltName(alt) : AField->NameStr());
}

// The name with its quotes when the field has a name object, else its plain string. The popup menu
// offers this form.
QString TvxExpressionEditorController::RealFieldName(TvxMetadataField *AField) const
{
    return AField->Name() ? AField->Name()->GetQualifiedNameWithQuotes() : AField->NameStr();
}

// Decides what a double-click, Enter or a drop inserts for an item. An empty result means that
// nothing is inserted.
QString TvxExpressionEditorController::TextForItem(QTreeWidgetItem *AItem) const
{
    switch (vxExpressionNode::Kind(AItem)) {
    case enkNone: return {};
    case enkFunction: return AItem->data(0, vxExpressionNode::TemplateRole).toString();
    case enkMetadataObject: {
        auto *object = vxExpressionNode::Object<TvxMetadataObject>(AItem);
        const QString alt = object->AltName();
        return UseAltNames() && !alt.isEmpty() ? QuotedAltName(alt) : object->FullNameStr();
    }
    case enkDatasource: return vxExpressionNode::Object<TvxDatasource>(AItem)->NameInQuery();
    case enkMetadataField: {
        auto *field = vxExpressionNode::Object<TvxMetadataField>(AItem);
        const QString alt = field->AltName();
        // The parent tells which tree the field is in. Under a catalog object the bare name is
        // enough; under a datasource it is qualified below, so OrderID of a datasource named o
        // becomes o.OrderID.
        if (vxExpressionNode::Kind(AItem->parent()) != enkDatasource)
            return UseAltNames() && !alt.isEmpty() ? QuotedAltName(alt) : field->NameStr();
        // A field of a query object: qualified by the object's name in the query.
        const QString name = UseAltNames() && !alt.isEmpty()
                                 ? QuotedAltName(alt)
                                 : (field->Name() ? field->Name()->GetQualifiedName() : field->NameStr());
        // Without a name there is nothing to qualify, and the prefix and dot alone must not be
        // inserted.
        if (name.isEmpty())
            return {};
        return vxExpressionNode::Object<TvxDatasource>(AItem->parent())->NameInQuery() + QLatin1Char('.') + name;
    }
    }
    return {};
}

void TvxExpressionEditorController::TreeDoubleClick(QTreeWidget *ATree)
{
    const QString text = TextForItem(ATree->currentItem());
    if (!text.isEmpty())
        InsertTextIntoEditor(text);
}

// Enter counts only without modifiers, so Ctrl+Enter stays unaccepted here and is left for
// FormKeyDown, which closes the dialog with it.
void TvxExpressionEditorController::TreeKeyDown(QTreeWidget *ATree, QKeyEvent *AEvent)
{
    const Qt::KeyboardModifiers mods =
        AEvent->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (AEvent->key() == Qt::Key_F3) {
        AEvent->accept();
        const bool reverse = mods == Qt::ShiftModifier;
        if (ATree == FView->FunctionsTree())
            FindFunction(false, reverse);
        else if (ATree == FView->ObjectsTree())
            FindObject(false, reverse);
        else
            FindQueryObject(false, reverse);
        return;
    }
    // Enter inserts as a double-click does, in the query-objects tree too.
    if ((AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        AEvent->accept();
        TreeDoubleClick(ATree);
    }
}

// Returns a menu the caller has to show and dispose of, or null when there is no item or only a
// "not loaded" one. The tree is its parent, so it goes with the tree at the latest.
QMenu *TvxExpressionEditorController::BuildPopupMenu(QTreeWidget *ATree, QTreeWidgetItem *AItem)
{
    if (!AItem || vxExpressionNode::Kind(AItem) == enkNone)
        return nullptr;
    auto *menu = new QMenu(ATree);
    menu->setObjectName(QStringLiteral("ExpressionEditorPopup"));
    // The text is read from the action when it is triggered, so an OnPopup handler that changes it
    // changes what is inserted.
    const auto add = [this, menu](const QString &ACaption, const QString &AText) {
        auto *item = new TvxMenuItemExt(ACaption, AText, menu);
        connect(item, &QAction::triggered, this,
                [this, item] { vxGuardEvent([&] { InsertTextIntoEditor(item->Text); }); });
        menu->addAction(item);
    };
    switch (vxExpressionNode::Kind(AItem)) {
    case enkFunction:
        add(VXQB_TEXT("TextEditor", "eevInsertFunction", "Insert function"),
            AItem->data(0, vxExpressionNode::TemplateRole).toString());
        break;
    case enkMetadataObject: {
        auto *object = vxExpressionNode::Object<TvxMetadataObject>(AItem);
        if (UseAltNames() && !object->AltName().isEmpty())
            add(VXQB_TEXT("TextEditor", "eevInsertAlternateName", "Insert Alternate Name"),
                QuotedAltName(object->AltName()));
        add(VXQB_TEXT("TextEditor", "eevInsertRealName", "Insert Real Name"), object->FullNameStr());
        break;
    }
    // The menu inserts the field's name alone, also in the query-objects tree, where a
    // double-click puts the datasource's name in front.
    case enkMetadataField: {
        auto *field = vxExpressionNode::Object<TvxMetadataField>(AItem);
        if (UseAltNames() && !field->AltName().isEmpty())
            add(VXQB_TEXT("TextEditor", "eevInsertAlternateName", "Insert Alternate Name"),
                QuotedAltName(field->AltName()));
        add(VXQB_TEXT("TextEditor", "eevInsertRealName", "Insert Real Name"), RealFieldName(field));
        break;
    }
    case enkDatasource: {
        const QString name = vxExpressionNode::Object<TvxDatasource>(AItem)->NameInQuery();
        add(VXQB_TEXT("TextEditor", "eevInsertAlias", "Insert Alias"), name);
        add(VXQB_TEXT("TextEditor", "eevInsertName", "Insert Name"), name);
        break;
    }
    case enkNone: break;
    }
    // Called last, so the handler gets the menu with its entries in place. The functions tree does
    // not raise it.
    if (ATree != FView->FunctionsTree() && OnPopup)
        OnPopup(this, menu);
    return menu;
}

void TvxExpressionEditorController::TreeMouseUp(QTreeWidget *ATree, QMouseEvent *AEvent)
{
    // Any button makes the item under the pointer current, so a menu opened by a right click
    // belongs to the item that is highlighted.
    QTreeWidgetItem *item = ATree->itemAt(AEvent->position().toPoint());
    if (item)
        ATree->setCurrentItem(item);
    if (AEvent->button() != Qt::RightButton)
        return;
    QMenu *menu = BuildPopupMenu(ATree, item);
    if (!menu)
        return;
    // popup() returns while the menu is still open, so it cannot be deleted here; it deletes
    // itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(ATree->viewport()->mapToGlobal(AEvent->position().toPoint()));
}

// --- keys, drops, settings -------------------------------------------------------------------

bool TvxExpressionEditorController::FormKeyDown(QKeyEvent *AEvent)
{
    const Qt::KeyboardModifiers mods =
        AEvent->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Enter alone is left to the control that has the focus; only Ctrl+Enter accepts the dialog
    // from anywhere in it.
    if ((AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) && mods == Qt::ControlModifier) {
        FView->accept();
        return true;
    }
    // While the suggestion list is open, Escape is not taken, so that it does not close the whole
    // dialog.
    if (AEvent->key() == Qt::Key_Escape && mods == Qt::NoModifier && FCloseOnEscape && !FView->IsSuggestionVisible()) {
        FView->reject();
        return true;
    }
    return false;
}

// Watches the editor and its viewport for drags that start in one of this dialog's trees.
// Returning false lets the event go on to the editor; returning true keeps it from there.
bool TvxExpressionEditorController::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (!fEditorViewport || (AWatched != fEditorViewport && AWatched != FTextEditor))
        return QObject::eventFilter(AWatched, AEvent);
    const QEvent::Type type = AEvent->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    // In Qt the drag enter and drag move events derive from QDropEvent, so one cast serves all
    // three types.
    auto *drop = static_cast<QDropEvent *>(AEvent);
    const QMimeData *data = drop->mimeData();
    if (!data || !data->hasFormat(THintedTreeView::DragMimeType()))
        return false; // text from elsewhere: the editor's own handling
    QTreeWidget *source = nullptr;
    // The drag carries its tree's address as a number, which is only compared with the trees of
    // this view. A drag from another expression editor matches none and is refused below.
    const quintptr id = data->data(THintedTreeView::DragMimeType()).toULongLong();
    for (QTreeWidget *tree :
         {static_cast<QTreeWidget *>(FView->ObjectsTree()), static_cast<QTreeWidget *>(FView->QueryObjectsTree()),
          static_cast<QTreeWidget *>(FView->FunctionsTree())})
        if (quintptr(tree) == id)
            source = tree;
    if (!source) {
        drop->ignore();
        return true;
    }
    // A copy and not a move, so the tree keeps the dragged item.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    vxGuardEvent([&] {
        FTextEditor->setFocus();
        QPoint point = drop->position().toPoint();
        // The position is relative to the widget that got the event; the conversions that follow
        // expect viewport coordinates.
        if (AWatched == FTextEditor)
            point = fEditorViewport->mapFrom(FTextEditor, point);
        point = FTextEditor->ClientToLogical(point);
        const TvxTextLocation location = FTextEditor->GetCharLocationFromPoint(point);
        // The caret follows the pointer during the drag as well, which shows where the text will
        // go. Where the point gives no valid location, the selection stays as it is.
        if (location.Line >= 0 && location.Column > 0) {
            const qint32 offset = FTextEditor->Mouse()->OffsetFromPoint(point);
            FTextEditor->SetSelection(offset, offset);
        }
        // Inserts the source tree's current item just as a double-click would, at the selection
        // set above.
        if (type == QEvent::Drop)
            TreeDoubleClick(source);
    });
    return true;
}

// Copies the settings into a dialog, runs it, and writes them back only when it was accepted, so
// cancelling changes nothing.
void TvxExpressionEditorController::RunSettings()
{
    TfrmExpressionEditorSettingsView settings(FView);
    settings.SetAutoIndent(TextEditorAutoIndent());
    settings.SetAutoInsertParentesis(TextEditorAutoInsertPairs());
    settings.SetCloseOnEscape(FCloseOnEscape);
    settings.SetCodeCompletion(TvxCodeCompletion(TextEditorCodeCompletion()));
    settings.SetWordWrap(TextEditorWordWrap());
    settings.SetAutoCompleteKeywordCasing(TvxAutocompletedKeywordsCasing(TextEditorKeywordsCasing()));
    settings.SetHighlightMatchingParenthes(TvxParenthesesHighlighting(TextEditorHighlightMatchingParentheses()));
    settings.SetTextEditorFont(TextEditorFont());
    const int tab = TextEditorTabSize();
    // A tab size outside 1 to 25 is not handed over, and the settings dialog keeps its own
    // starting value.
    if (tab >= 1 && tab <= 25)
        settings.SetTabSize(tab);
    // A handler, when set, stands in for exec() and must return a dialog code; anything but
    // Accepted discards the settings.
    const int result = OnRunSettings ? OnRunSettings(&settings) : settings.exec();
    if (result != QDialog::Accepted)
        return;
    SetTextEditorAutoIndent(settings.AutoIndent());
    SetTextEditorAutoInsertPairs(settings.AutoInsertParentesis());
    FCloseOnEscape = settings.CloseOnEscape();
    SetTextEditorCodeCompletion(int(settings.CodeCompletion()));
    SetTextEditorWordWrap(settings.WordWrap());
    SetTextEditorKeywordsCasing(int(settings.AutoCompleteKeywordCasing()));
    SetTextEditorHighlightMatchingParentheses(int(settings.HighlightMatchingParenthes()));
    SetTextEditorFont(settings.TextEditorFont());
    SetTextEditorTabSize(settings.TabSize());
}

// ---------------------------------------------------------------------------------------------
// Component

TvxExpressionEditor::TvxExpressionEditor(QObject *AOwner) : QObject(AOwner)
{
    FController = std::make_unique<TvxExpressionEditorController>(this);
    FController->SetLeftPaneVisible(true);
    FController->SetSplitterPosition(200);
    FController->SetShowSettingsButton(true);
    FController->SetCloseOnEscape(true);
    FController->SetLoadFieldsOnSearching(true);
    // Without an SQL builder, SetExpression shows the text as it is given.
    FController->SetSQLBuilder(nullptr);
}

TvxExpressionEditor::~TvxExpressionEditor() = default;

QString TvxExpressionEditor::DefaultCaption()
{
    return VXQB_TEXT("TextEditor", "eevCaption", "Expression Editor");
}

TvxQueryBuilderCore *TvxExpressionEditor::QueryBuilder() const
{
    return FController->QueryBuilder();
}
TvxUnionSubQuery *TvxExpressionEditor::ActiveUnionSubQuery() const
{
    return FController->ActiveUnionSubquery();
}
void TvxExpressionEditor::SetActiveUnionSubQuery(TvxUnionSubQuery *AValue)
{
    FController->SetActiveUnionSubquery(AValue);
}
QString TvxExpressionEditor::Expression() const
{
    return FController->Expression();
}
void TvxExpressionEditor::SetExpression(const QString &AValue)
{
    FController->SetExpression(AValue);
}
void TvxExpressionEditor::SetExpressionAST(TastNode *AValue)
{
    FController->SetExpressionAST(AValue);
}

bool TvxExpressionEditor::Show(TvxQueryBuilderCore *AQueryBuilder, IvxExpressionBuilderParams *AParams)
{
    // The builder comes first: changing it clears the active union subquery, and the old
    // expression may have to be parsed in its context.
    FController->SetQueryBuilder(AQueryBuilder);
    TvxSubQuery *sub = AQueryBuilder ? AQueryBuilder->ActiveSubQuery() : nullptr;
    FController->SetActiveUnionSubquery(sub ? sub->ActiveUnionSubquery() : nullptr);
    if (AParams) {
        QString old;
        // Without parameters, or when they hold no old expression, the text from the last showing
        // stays in the editor.
        if (AParams->GetOldExpression(old))
            FController->SetExpression(old);
    }
    // Nothing is written to AParams here; after true the caller reads the result from
    // Expression().
    return FController->ShowDialog() == QDialog::Accepted;
}

void TvxExpressionEditor::ResetTextEditorFont()
{
    FController->SetTextEditorFont(FDefaultFont);
}
// Returns the editor's own options object, so a change made through it reaches the editor without
// going through the controller.
TvxTextEditorProperties *TvxExpressionEditor::TextEditorOptions() const
{
    return FController->TextEditor()->TextEditorOptions();
}
TvxSqlTextEditorProperties *TvxExpressionEditor::SqlTextEditorOptions() const
{
    return FController->TextEditor()->SqlTextEditorOptions();
}
TvxBaseSQLBuilder *TvxExpressionEditor::SQLBuilder() const
{
    return FController->SQLBuilder();
}
// Set this before Show or SetExpression: it decides whether an expression is printed again in the
// builder's format, and a text already in the editor is not redone.
void TvxExpressionEditor::SetSQLBuilder(TvxBaseSQLBuilder *AValue)
{
    FController->SetSQLBuilder(AValue);
}
bool TvxExpressionEditor::LeftPanelVisible() const
{
    return FController->LeftPaneVisible();
}
void TvxExpressionEditor::SetLeftPanelVisible(bool AValue)
{
    FController->SetLeftPaneVisible(AValue);
}
bool TvxExpressionEditor::CloseOnEscape() const
{
    return FController->CloseOnEscape();
}
// The settings dialog can change this value too, so it may differ after Show from what was set
// here.
void TvxExpressionEditor::SetCloseOnEscape(bool AValue)
{
    FController->SetCloseOnEscape(AValue);
}
int TvxExpressionEditor::SplitterPosition() const
{
    return FController->SplitterPosition();
}
void TvxExpressionEditor::SetSplitterPosition(int AValue)
{
    FController->SetSplitterPosition(AValue);
}
bool TvxExpressionEditor::ShowSettingsButton() const
{
    return FController->ShowSettingsButton();
}
void TvxExpressionEditor::SetShowSettingsButton(bool AValue)
{
    FController->SetShowSettingsButton(AValue);
}
bool TvxExpressionEditor::LoadFieldsOnSearching() const
{
    return FController->LoadFieldsOnSearching();
}
void TvxExpressionEditor::SetLoadFieldsOnSearching(bool AValue)
{
    FController->SetLoadFieldsOnSearching(AValue);
}
QString TvxExpressionEditor::Caption() const
{
    return FController->Caption();
}
void TvxExpressionEditor::SetCaption(const QString &AValue)
{
    FController->SetCaption(AValue);
}
int TvxExpressionEditor::Width() const
{
    return FController->Width();
}
// Start positions that use the default size replace this width and the height below when the
// dialog is shown.
void TvxExpressionEditor::SetWidth(int AValue)
{
    FController->SetWidth(AValue);
}
int TvxExpressionEditor::Height() const
{
    return FController->Height();
}
void TvxExpressionEditor::SetHeight(int AValue)
{
    FController->SetHeight(AValue);
}
int TvxExpressionEditor::FormLeft() const
{
    return FController->Left();
}
// Counts for start positions that neither centre the dialog nor leave the placing to Qt, and is
// then shifted only if the dialog would leave the screen; the same goes for SetFormTop.
void TvxExpressionEditor::SetFormLeft(int AValue)
{
    FController->SetLeft(AValue);
}
QBOptionEnums::TvxFormPosition TvxExpressionEditor::FormStartPosition() const
{
    return FController->StartPosition();
}
// Read at each showing, just before the dialog opens, so it has no effect on one that is already
// open.
void TvxExpressionEditor::SetFormStartPosition(QBOptionEnums::TvxFormPosition AValue)
{
    FController->SetStartPosition(AValue);
}
int TvxExpressionEditor::FormTop() const
{
    return FController->Top();
}
void TvxExpressionEditor::SetFormTop(int AValue)
{
    FController->SetTop(AValue);
}
