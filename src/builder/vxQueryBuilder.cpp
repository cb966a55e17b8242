/*
 * Joins the query model held by the core to Qt widgets. The builder widget owns the core, gives it
 * a factory that turns model objects into pages, boxes, link lines and grids, and answers its
 * callbacks with dialogs. The widgets are normally made on the first show and can be torn down
 * while the model lives on, so settings stay in the core. Changes in the core come back as events
 * that end in ApplyView or UpdateSubQueryTabs, and calls it defers arrive through one posted
 * event. Flags for created controls, side resizing and destruction keep these paths from running
 * into each other.
 */
#include "builder/vxQueryBuilder.h"

#include "builder/vxAddObject.h"
#include "builder/vxDatasourcePropsForm.h"
#include "builder/vxQueryPropsForm.h"

#include "builder/vxQueryPropsAc.h"
#include "builder/vxQueryPropsDb2.h"
#include "builder/vxQueryPropsFb.h"
#include "builder/vxQueryPropsIb.h"
#include "builder/vxQueryPropsMS.h"
#include "builder/vxQueryPropsSb.h"
#include "builder/vxQueryPropsMY.h"
#include "builder/vxQueryPropsOracle.h"
#include "widgets/vxQBPropertiesForm.h"

#include <QApplication>
#include <QEvent>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTabBar>

#include <cmath>

#include "builder/vxQBBitmaps.h"
#include "builder/vxQBMetadataContainerEditor.h"
#include "builder/vxQBDatasourceControl.h"
#include "builder/vxQBLinkControl.h"
#include "builder/vxLinkPropsForm.h"
#include "builder/vxQBWorkArea.h"
#include "builder/vxQBPageControl.h"
#include "builder/vxQBSelectListControl.h"
#include "builder/vxQBBase.h"
#include "builder/vxQBTreeViews.h"
#include "builder/vxQBUnitServices.h"
#include "builder/vxQueryTabSheets.h"
#include "core/vxQBTexts.h"
#include "core/vxQBLocalizer.h"
#include "builder/vxQueryPropsSQLite.h"
#include "model/vxDatasource.h"
#include "model/vxQueryBuilderOptions.h"
#include "model/vxSelectList.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"
#include "widgets/vxAlignLayout.h"
#include "widgets/vxEventGuard.h"
#include "widgets/vxQBGraphics.h"
#include "widgets/vxQueryPropsPg.h"
#include "widgets/vxMenuAccelerators.h"

using namespace vxplatform;

namespace {

// The builder's own posted event: the core queued deferred calls.
const QEvent::Type kDeferredCallsEvent = QEvent::Type(QEvent::User + 0x402);

// Reads the mark that MarkControlDestroying and DestroyControls leave on a widget. A null pointer,
// or a widget that was never marked, gives false, because an unset dynamic property converts to
// false.
bool IsMarkedDestroying(const QObject *AControl)
{
    return AControl && AControl->property("vxDestroying").toBool();
}

} // namespace

// ---------------------------------------------------------------------------
// The control factory: the only place where model objects get widgets.

class TvxQueryBuilderControlFactory : public IvxControlFactory
{
public:
    explicit TvxQueryBuilderControlFactory(TvxQueryBuilder *ABuilder) : fBuilder(ABuilder) {}

    // Tries the owner's model types in turn, and AIndex picks one of that owner's widgets. The
    // result is null for an unknown index and also when the widget that would hold the new one
    // does not exist yet, so pages have to be made before what lies on them.
    QObject *CreateControl(TvxQueryBuilderControlOwner *AOwner, int AIndex) override
    {
        // Until CreateControls has set its flag and made the page control there is nothing to put
        // a widget on, and once DestroyControls has cleared the flag no new widget may appear.
        if (!fBuilder->fIsControlsCreated || !fBuilder->fPages)
            return nullptr;
        if (auto *subQuery = qobject_cast<TvxSubQuery *>(AOwner)) {
            if (AIndex != 0)
                return nullptr;
            auto *page = new TvxQueryTabSheet(subQuery, fBuilder);
            fBuilder->fPages->addTab(page, QString());
            return page;
        }
        if (auto *member = qobject_cast<TvxUnionSubQuery *>(AOwner)) {
            // The page of a member sits on its query's page; its button and
            // operator glyph on that page's navigation bar.
            TvxSubQuery *query = member->RootQuery();
            auto *queryPage = query ? qobject_cast<TvxQueryTabSheet *>(query->QueryPage()) : nullptr;
            if (!queryPage)
                return nullptr;
            switch (AIndex) {
            // Index 0 has to stay the page: the branches for boxes, link lines and the columns
            // grid find their parent through the member's GetControls(0).
            case 0: return new TvxUnionSubQueryTabSheet(member, queryPage, fBuilder);
            case 1: return new TvxUnionButton(member, queryPage->UnionNavBar());
            case 2: return new TvxUnionOperator(member, queryPage->UnionNavBar());
            default: return nullptr;
            }
        }
        if (auto *group = qobject_cast<TvxUnionGroup *>(AOwner)) {
            // A bracketed group: its brackets and operator glyph on the bar.
            TvxSubQuery *query = group->RootQuery();
            auto *queryPage = query ? qobject_cast<TvxQueryTabSheet *>(query->QueryPage()) : nullptr;
            if (!queryPage)
                return nullptr;
            switch (AIndex) {
            case 0: return new TvxLeftBracket(group, queryPage->UnionNavBar());
            case 1: return new TvxRightBracket(group, queryPage->UnionNavBar());
            case 2: return new TvxUnionOperator(group, queryPage->UnionNavBar());
            default: return nullptr;
            }
        }
        if (auto *ds = qobject_cast<TvxDatasource *>(AOwner)) {
            // A box on its member's design pane.
            if (AIndex != 0)
                return nullptr;
            TvxUnionSubQuery *member = ds->ParentUnionSubQuery();
            auto *page = member ? qobject_cast<TvxUnionSubQueryTabSheet *>(member->GetControls(0)) : nullptr;
            if (!page)
                return nullptr;
            // The box is given the pane as a whole, while the link line below is given the canvas
            // inside the pane.
            return new TvxQueryBuilderDataSourceControl(ds, fBuilder, page->WorkArea());
        }
        if (auto *link = qobject_cast<TvxLink *>(AOwner)) {
            // A line on its member's design pane, below the boxes.
            if (AIndex != 0)
                return nullptr;
            TvxUnionSubQuery *member = link->DatasourceGroup() ? link->DatasourceGroup()->ParentUnionSubQuery() : nullptr;
            // A link without a group, or whose group has no member, is placed through its left
            // data source instead.
            if (!member && link->LeftDatasource())
                member = link->LeftDatasource()->ParentUnionSubQuery();
            auto *page = member ? qobject_cast<TvxUnionSubQueryTabSheet *>(member->GetControls(0)) : nullptr;
            if (!page)
                return nullptr;
            // The first WorkArea() is the pane and the second its scrolled canvas, so the line
            // scrolls together with the boxes.
            auto *line = new TvxQueryBuilderLinkControl(link, fBuilder, page->WorkArea()->WorkArea());
            line->lower();
            return line;
        }
        if (auto *list = qobject_cast<TvxSelectList *>(AOwner)) {
            // The columns grid fills the lower pane of its member's page.
            if (AIndex != 0)
                return nullptr;
            TvxUnionSubQuery *member = list->UnionSubQuery();
            auto *page = member ? qobject_cast<TvxUnionSubQueryTabSheet *>(member->GetControls(0)) : nullptr;
            if (!page)
                return nullptr;
            auto *grid = new TvxQueryBuilderSelectListControl(list, fBuilder, page->GetBottomPanel());
            TvxAlignLayout::Of(page->GetBottomPanel())->SetAlign(grid, TAlign::alClient);
            return grid;
        }
        return nullptr;
    }

    // Shows or hides a widget and then repairs what depends on it: the stacking order on the
    // canvas, the layout of the query page, and the order of buttons and glyphs on the navigation
    // bar.
    void SetControlVisible(QObject *AControl, bool AVisible) override
    {
        auto *widget = qobject_cast<QWidget *>(AControl);
        if (!widget || qobject_cast<TvxQueryTabSheet *>(widget))
            return; // pages show through their tabs
        widget->setVisible(AVisible);
        if (auto *line = qobject_cast<TvxQueryBuilderLinkControl *>(widget)) {
            // Link lines stay below the boxes; they take their place now.
            line->lower();
            // A hidden line is not placed here, so its geometry is worked out at the moment it
            // appears.
            if (AVisible)
                line->UpdateLinkGeometry();
        } else if (AVisible) {
            // Whatever is shown last comes out on top, which also keeps boxes above the lowered
            // lines.
            widget->raise();
        }
        // A member's page that comes or goes changes how the space of its query's page is shared
        // out.
        if (auto *unionPage = qobject_cast<TvxUnionSubQueryTabSheet *>(widget))
            if (auto *queryPage = qobject_cast<TvxQueryTabSheet *>(unionPage->parentWidget()))
                queryPage->AlignControls();
        // Buttons, brackets and operator glyphs sit side by side on the bar, so the others close
        // up or make room.
        if (auto *bar = qobject_cast<TvxUnionNavBar *>(widget->parentWidget()))
            bar->Realign();
    }

    // Takes the widget out of the window without deleting it. After the last step no Qt parent
    // owns it any more, so it has to be deleted explicitly, as it will not go with the page it was
    // on.
    void DetachControl(QObject *AControl) override
    {
        auto *widget = qobject_cast<QWidget *>(AControl);
        if (!widget)
            return;
        widget->hide();
        if (auto *page = qobject_cast<TvxQueryTabSheet *>(widget); page && fBuilder->fPages) {
            // Taking a page off keeps the active page active.
            TvxQueryTabSheet *active = fBuilder->fPages->ActivePage();
            const int index = fBuilder->fPages->indexOf(page);
            // A page that was never added to the tabs has index -1 and is left alone here.
            if (index >= 0)
                fBuilder->fPages->removeTab(index);
            // Removing a tab can make another page current, so the remembered one is set again,
            // unless it is the very page that was taken off.
            if (active && active != page)
                fBuilder->fPages->SetActivePage(active);
        }
        widget->setParent(nullptr);
    }

    // From here on the widget counts as gone although it still exists: ActiveUnionPage passes over
    // a page with this mark, and blocked signals keep its last changes from reaching slots.
    void MarkControlDestroying(QObject *AControl) override
    {
        if (!AControl)
            return;
        AControl->setProperty("vxDestroying", true);
        AControl->blockSignals(true);
    }

private:
    TvxQueryBuilder *fBuilder;
};

// ---------------------------------------------------------------------------

void ApplyPanelBorderStyle(TvxPanel *APanel, TvxBorderStyle AStyle, TColor ABorderColor)
{
    // The panel paints its border in its light and dark colours: one colour
    // for a single line, swapped for a lowered bevel.
    QPalette pal = APanel->palette();
    // The colours come from the application's palette and not from the panel's own, because
    // earlier calls of this function or of SetPanelMargin have already overwritten the panel's
    // Light and Dark.
    const QColor line = QApplication::palette().color(QPalette::Mid);
    const QColor light = QApplication::palette().color(QPalette::Light);
    const QColor shadow = QApplication::palette().color(QPalette::Dark);
    switch (AStyle) {
    // This style gives the single line in the Mid colour; the bevel belongs to qbbsFlat below,
    // which puts the dark shade on the light side and the light shade on the dark side.
    case qbbs3D:
        pal.setColor(QPalette::Light, line);
        pal.setColor(QPalette::Dark, line);
        APanel->SetBorderWidth(1);
        break;
    case qbbsFlat:
        pal.setColor(QPalette::Light, shadow);
        pal.setColor(QPalette::Dark, light);
        APanel->SetBorderWidth(1);
        break;
    case qbbsUltraFlat:
        // ABorderColor counts for this style only; the others take their colours from the
        // application.
        pal.setColor(QPalette::Light, vxColor(ABorderColor));
        pal.setColor(QPalette::Dark, vxColor(ABorderColor));
        APanel->SetBorderWidth(1);
        break;
    case qbbsNone:
        APanel->SetBorderWidth(0);
        break;
    }
    APanel->setPalette(pal);
}

// Paints the border in the background colour so that it looks like empty space. The colour is
// copied at the time of the call, so a later change of background needs another call, which
// ApplySideTreeView makes on each pass over a visible side.
void SetPanelMargin(TvxPanel *APanel, int AWidth)
{
    // A margin in the panel's own colour.
    QPalette pal = APanel->palette();
    pal.setColor(QPalette::Light, pal.color(QPalette::Window));
    pal.setColor(QPalette::Dark, pal.color(QPalette::Window));
    APanel->setPalette(pal);
    APanel->SetBorderWidth(AWidth);
}

// Sets up the core, its callbacks and the dialog registrations, but makes no child widgets: those
// wait for CreateControls, so the core can be filled and configured before anything is on screen.
TvxQueryBuilder::TvxQueryBuilder(QWidget *AParent)
    : QWidget(AParent), fCore(std::make_unique<TvxQueryBuilderCore>()),
      fControlFactory(std::make_unique<TvxQueryBuilderControlFactory>(this))
{
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    resize(300, 280);
    RegisterQueryBuilderBitmaps();
    // The dialects' property dialogs, by the class names the providers give.
    RegisterQueryPropsMSForm();
    RegisterQueryPropsSQLiteForm();
    RegisterLinkPropsForm();
    RegisterDatasourcePropsForm();
    RegisterQueryPropsForm();
    RegisterQueryPropsPgForm();
    RegisterQueryPropsIbForm();
    RegisterQueryPropsFbForm();
    RegisterQueryPropsAccessForm();
    RegisterQueryPropsSbForm();
    RegisterQueryPropsDb2Form();
    RegisterQueryPropsMYForm();
    RegisterQueryPropsOracleForm();
    // The metadata container editor, the loading wizard and the ODBC
    // connection frame, for the non-visual side.
    RegisterMetadataDialogs();
    // Following the parent's font until the host sets fonts of its own.
    fCore->SetTableFont(vxTFont(font()));
    fCore->SetGridFont(vxTFont(font()));
    fCore->SetTreeFont(vxTFont(font()));
    ApplyColor();

    // The core gets a bare pointer while fControlFactory keeps the ownership, which is why the
    // destructor takes the factory away from the core before letting the core go.
    fCore->SetControlFactory(fControlFactory.get());
    // Folds many requests into one event: three calls deferred within one handler post a single
    // event, whose handling runs the core's whole queue. The flag is cleared in event() before the
    // queue is run.
    fCore->OnDeferredCallPosted = [this] {
        if (!fDeferredEventPosted) {
            fDeferredEventPosted = true;
            QCoreApplication::postEvent(this, new QEvent(kDeferredCallsEvent));
        }
    };
    fCore->OnAbout = [this] { About(); };
    fCore->OnShowAddObjectForm = [this] { ShowAddObjectForm(); };
    // The model's questions, input boxes and errors as the platform's boxes.
    fCore->OnConfirmQuery = [this](const QString &AText) {
        QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), AText,
                        QMessageBox::Yes | QMessageBox::Cancel, this);
        box.setObjectName(QStringLiteral("ConfirmQueryBox"));
        box.setDefaultButton(QMessageBox::Yes);
        // Escape or closing the box counts as Cancel, so just a clear Yes gives true. While the
        // box is open a nested event loop runs, and posted events, deferred calls among them, are
        // still delivered.
        return box.exec() == QMessageBox::Yes;
    };
    fCore->OnInputQuery = [this](const QString &ACaption, const QString &APrompt, QString &AValue) {
        QInputDialog box(this);
        box.setObjectName(QStringLiteral("InputQueryBox"));
        box.setWindowTitle(ACaption);
        box.setLabelText(APrompt);
        box.setTextValue(AValue);
        // On cancel AValue keeps the text it came with, so the caller must go by the result and
        // not by a changed value.
        if (box.exec() != QDialog::Accepted)
            return false;
        AValue = box.textValue();
        return true;
    };
    fCore->OnShowError = [this](const QString &AText) {
        QMessageBox box(QMessageBox::Critical, VXQB_MSG("vxQBErrorCaption", "Error"), AText, QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("ErrorBox"));
        box.exec();
    };
    // While the add-object dialog exists its size is the options' Width and Height.
    fCore->AddObjectFormOptions()->DialogSize = [this]() -> std::optional<QSize> {
        if (fAddObjectForm)
            return fAddObjectForm->size();
        return std::nullopt;
    };
    // Property dialogs by the class name the dialect gives; an unregistered
    // class changes nothing.
    fCore->PropertiesDialogRunner = [this](const QString &ADialogClass, TvxQueryBuilderControlOwner *AObject,
                                           TvxBaseSQLContext *ASQLContext, TvxDialogPosition) {
        // The form lives for this one call. Without a registered class the pointer is null and the
        // answer is false, the same as when Edit itself returns false.
        std::unique_ptr<TvxQBPropertiesForm> form = CreatePropertiesForm(ADialogClass, this);
        return form && form->Edit(AObject, ASQLContext);
    };
    fCore->OnUpdateStructureTreePosition = [this](TvxQueryBuilderControlOwner *AObject) {
        // The tree exists only between CreateControls and DestroyControls, while the core can call
        // at other times too, hence the test for null.
        if (fStructureTree && fCore->TreeOptions()->TreeVisible())
            fStructureTree->UpdateTreePosition(AObject);
    };
    // The metadata tree shows a background load on an empty tree.
    fCore->OnBackgroundLoadingChanged = [this](bool ALoading) {
        if (!fMetadataTree)
            return;
        if (ALoading)
            fMetadataTree->NotifyAsyncLoadingStarted();
        else
            fMetadataTree->NotifyAsyncLoadingCompleted();
    };
    // Attached after the fonts and the colour have been set, so those first assignments do not
    // come back as requests to apply the view.
    fCore->OnApplyViewEvent()->AddHandler(vxMethod<&TvxQueryBuilder::ApplyViewRequested>(this));
    fCore->OnActiveSubQueryChangedEvent()->AddHandler(vxMethod<&TvxQueryBuilder::ActiveQueryChanged>(this));
    // Shares one handler with the event above, since which pages are wanted can depend on the
    // active query as well as on its active member.
    fCore->OnActiveUnionSubQueryChangedEvent()->AddHandler(vxMethod<&TvxQueryBuilder::ActiveQueryChanged>(this));
    fCore->OnSqlUpdatedEvent()->AddHandler(vxMethod<&TvxQueryBuilder::CoreSqlUpdated>(this));
    if (TvxQBLocalizerStandalone *localizer = GlobalLocalizer())
        localizer->RegisterLocalizeNotification(this, &TvxQueryBuilder::LanguageChanged);
    // Made while a language is current: its reading direction.
    if (const TvxQBLanguageManager *manager = LanguageManager(); manager && manager->CurrentLanguage())
        setLayoutDirection(manager->CurrentLanguage()->BiDiMode());
    // On the application object the filter sees events of widgets all over the program, not just
    // the builder's, so eventFilter has to stay cheap and must check which widget it is dealing
    // with.
    qApp->installEventFilter(this);
}

// Takes things apart in a fixed order: first the filter and the handlers, so that nothing calls
// into a half-destroyed builder, then the widgets while their model still exists, then the
// callbacks and the factory, and the core last.
TvxQueryBuilder::~TvxQueryBuilder()
{
    qApp->removeEventFilter(this);
    if (TvxQBLocalizerStandalone *localizer = GlobalLocalizer())
        localizer->UnregisterLocalizeNotification(this, &TvxQueryBuilder::LanguageChanged);
    fCore->OnApplyViewEvent()->RemoveHandler(vxMethod<&TvxQueryBuilder::ApplyViewRequested>(this));
    fCore->OnActiveSubQueryChangedEvent()->RemoveHandler(vxMethod<&TvxQueryBuilder::ActiveQueryChanged>(this));
    fCore->OnActiveUnionSubQueryChangedEvent()->RemoveHandler(vxMethod<&TvxQueryBuilder::ActiveQueryChanged>(this));
    fCore->OnSqlUpdatedEvent()->RemoveHandler(vxMethod<&TvxQueryBuilder::CoreSqlUpdated>(this));
    // From here on CreateControls and UpdateSubQueryTabs return at once, so no widget is made
    // again during the teardown.
    fDestroying = true;
    // An exception that left a destructor would end the program, so it is reported here instead.
    try {
        DestroyControls();
    } catch (...) {
        HandleException(std::current_exception());
    }
    // Needed although DestroyControls does the same: that method returns early when no controls
    // were made, and the dialog can be opened without them.
    FreeAddObjectForm();
    // These lambdas hold a pointer to the builder, so they are emptied before the core is
    // destroyed.
    fCore->OnDeferredCallPosted = nullptr;
    fCore->OnAbout = nullptr;
    fCore->OnShowAddObjectForm = nullptr;
    fCore->OnConfirmQuery = nullptr;
    fCore->OnInputQuery = nullptr;
    fCore->OnShowError = nullptr;
    fCore->AddObjectFormOptions()->DialogSize = nullptr;
    fCore->OnUpdateStructureTreePosition = nullptr;
    fCore->OnBackgroundLoadingChanged = nullptr;
    fCore->SetControlFactory(nullptr);
    fCore.reset();
}

TvxQuery *TvxQueryBuilder::Query() const
{
    return fCore->Query();
}

TvxSubQuery *TvxQueryBuilder::ActiveSubQuery() const
{
    return fCore->ActiveSubQuery();
}

// Turns the exception into text and hands it to the host's OnError. Without a host handler the
// exception is thrown again, so that HandleEventException runs inside a catch block, where it is
// the current exception.
void TvxQueryBuilder::HandleException(std::exception_ptr AError)
{
    QString message;
    try {
        std::rethrow_exception(AError);
    } catch (const Exception &e) {
        message = e.Message();
    } catch (const std::exception &e) {
        message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        message = VXQB_MSG("vxQBUnknownError", "Unknown error");
    }
    if (OnError)
        OnError(this, message);
    else
        try {
            std::rethrow_exception(AError);
        } catch (...) {
            HandleEventException();
        }
}

// ---------------------------------------------------------------------------
// The add-object dialog

void TvxQueryBuilder::CreateAddObjectForm()
{
    // There is at most one dialog, and a second call keeps the existing one with its handler
    // attached once.
    if (fAddObjectForm)
        return;
    fAddObjectForm = new TvxAddObjectForm(this, fCore->MetadataContainer());
    fCore->AddObjectFormOptions()->GetOnUpdated()->AddHandler(
        vxMethod<&TvxAddObjectForm::NotifyOptionsChanged>(fAddObjectForm));
}

void TvxQueryBuilder::FreeAddObjectForm()
{
    if (!fAddObjectForm)
        return;
    // The handler points into the dialog, so it has to go before the dialog does; otherwise the
    // next change of the options would call a deleted object.
    fCore->AddObjectFormOptions()->GetOnUpdated()->RemoveHandler(
        vxMethod<&TvxAddObjectForm::NotifyOptionsChanged>(fAddObjectForm));
    TvxAddObjectForm *form = fAddObjectForm;
    // Cleared before the delete, so that the core's DialogSize callback, should it be asked
    // meanwhile, finds no dialog instead of one being destroyed.
    fAddObjectForm = nullptr;
    delete form;
}

void TvxQueryBuilder::ShowAddObjectForm()
{
    CreateAddObjectForm();
    if (fCore->AddObjectFormOptions()->ShowAsModal())
        fAddObjectForm->ShowModal();
    else
        fAddObjectForm->ShowMy();
}

// ---------------------------------------------------------------------------
// Child controls

void TvxQueryBuilder::CreateControls()
{
    // Works once per life of the controls. A widget whose window has not been created yet is
    // refused too, so a call before the first show does nothing and showEvent comes back to it.
    if (fIsControlsCreated || fDestroying || !testAttribute(Qt::WA_WState_Created))
        return;
    if (OnBeforeCreateControls)
        OnBeforeCreateControls(this);
    // Set before anything is built, because the factory hands out null as long as this flag is
    // off.
    fIsControlsCreated = true;
    fCore->SetControlsCreated(true);

    // The theme's container colour replaces the standard one while the
    // controls exist.
    if (fCore->Color() == clBtnFace && TvxStandardColors::ContainerColor() != clBtnFace) {
        // Remembers that the colour was replaced here, so that DestroyControls puts clBtnFace
        // back. A colour the host chose itself is not touched.
        fStandardColor = true;
        fCore->SetColor(TvxStandardColors::ContainerColor());
    }

    TvxAlignLayout *layout = TvxAlignLayout::Of(this);

    // A side: the space panel docked to its edge, the inner panel in it,
    // the tree in that, and the splitter between the side and the pages.
    auto makeSide = [&](const QString &AName, TvxTreeView *ATree, int AWidth, bool ALeft, TvxPanel *&ASpace,
                        TvxPanel *&AInner, TvxSplitter *&ASplitter) {
        // ASpace, AInner and ASplitter are references to the builder's own fields, so the caller's
        // members are filled as the widgets are made.
        ASpace = new TvxPanel(this);
        ASpace->setObjectName(AName + QStringLiteral("SpacePanel"));
        ASpace->resize(AWidth, height());
        // No margin for now; ApplySideTreeView sets the real width at the end of CreateControls.
        SetPanelMargin(ASpace, 0);
        if (ALeft)
            ASpace->SetRightBorder(false);
        else
            ASpace->SetLeftBorder(false);
        layout->SetAlign(ASpace, ALeft ? TAlign::alLeft : TAlign::alRight);
        AInner = new TvxPanel(ASpace);
        TvxAlignLayout::Of(ASpace)->SetAlign(AInner, TAlign::alClient);
        // The tree was made with the builder as its parent and moves into the inner panel here, so
        // from now on deleting that panel would delete the tree as well.
        ATree->setParent(AInner);
        ATree->setFrameShape(QFrame::NoFrame);
        TvxAlignLayout::Of(AInner)->SetAlign(ATree, TAlign::alClient);
        ASplitter = new TvxSplitter(this);
        ASplitter->setObjectName(AName + QStringLiteral("Splitter"));
        if (ALeft)
            ASplitter->AlignLeftAfterControl(ASpace);
        else
            ASplitter->AlignRightBeforeControl(ASpace);
        ASplitter->SetSplitterSize(std::max(1, fCore->SplitterHeight()));
        // Resize events of this panel lead through eventFilter to the options, which is how a
        // width dragged with the splitter is remembered.
        ASpace->installEventFilter(this);
    };
    fStructureTree = new TvxTreeViewQueryStructure(this);
    fStructureTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    makeSide(QStringLiteral("Structure"), fStructureTree, fCore->TreeOptions()->TreeWidth(), true,
             fStructureSpacePanel, fStructurePanel, fStructureSplitter);
    fStructureTree->UpdateQueryStructure();
    fMetadataTree = new TvxTreeViewMetadata(this);
    makeSide(QStringLiteral("Metadata"), fMetadataTree, fCore->TreeOptionsMetadata()->TreeWidth(), false, fMetadataSpacePanel, fMetadataPanel,
             fMetadataSplitter);
    fMetadataTree->ReloadNodes(true);

    // Pages.
    fPages = new TvxQueryBuilderPageControl(this);
    fPages->SetTabsVisible(SubQueryTabsVisible());
    layout->SetAlign(fPages, TAlign::alClient);
    // The builder is already being shown at this point, and Qt keeps children added to a visible
    // widget hidden until they are shown explicitly.
    for (QWidget *child : {static_cast<QWidget *>(fStructureSpacePanel), static_cast<QWidget *>(fStructureSplitter),
                           static_cast<QWidget *>(fMetadataSpacePanel), static_cast<QWidget *>(fMetadataSplitter),
                           static_cast<QWidget *>(fPages)})
        child->show();

    // Has to come after fPages is made: the model now asks the factory for its widgets, and
    // without the page control the factory would refuse every one.
    fCore->Query()->CreateControl();
    if (TvxSubQuery *active = fCore->ActiveSubQuery()) {
        // The active query may be a nested one that did not get its page from the call above.
        if (!active->ControlsCreated())
            active->CreateControl();
        if (IvxSubQueryControl *page = active->IQueryPage())
            page->Activate();
        active->ShowActiveUnionSubQuery();
    }
    // Notes the filter these tabs are built for, so that ApplyViewRequested rebuilds them only
    // when the core holds another one.
    fAppliedTabsFilter = fCore->FilterTabsByActiveQueryPart();
    UpdateSubQueryTabs();

    layout->Realign();
    ApplyView();
    if (OnAfterCreateControls)
        OnAfterCreateControls(this);
}

// Removes the widgets and leaves the model as it is, so CreateControls can build them again later.
// The model's own widgets go first, then the pages, and last the two sides.
void TvxQueryBuilder::DestroyControls()
{
    if (!fIsControlsCreated)
        return;
    // Cleared first, so that during the teardown the factory makes nothing new and ApplyView stops
    // after the colour.
    fIsControlsCreated = false;
    if (OnBeforeDestroyControls)
        OnBeforeDestroyControls(this);

    if (TvxQuery *query = fCore->Query())
        query->DestroyControl();
    // Widgets queued for deletion are dealt with now, while the pages and panels they belonged to
    // still exist.
    fCore->DestroyQueuedControlsNow();
    fCore->SetControlsCreated(false);

    // Takes the field by reference and leaves it null, so that later tests such as the one in the
    // tree callbacks hold. A field that is already null is skipped.
    auto destroy = [this](auto *&AControl) {
        if (!AControl)
            return;
        AControl->setProperty("vxDestroying", true);
        AControl->removeEventFilter(this);
        delete AControl;
        AControl = nullptr;
    };
    destroy(fPages);
    destroy(fMetadataSplitter);
    if (fMetadataTree)
        fMetadataTree->clear();
    // On each side the tree goes before its inner panel and the inner panel before the space
    // panel. The other way round Qt would delete the children along with the parent, and the
    // fields would point at dead widgets.
    destroy(fMetadataTree);
    destroy(fMetadataPanel);
    destroy(fMetadataSpacePanel);
    destroy(fStructureSplitter);
    if (fStructureTree)
        fStructureTree->clear();
    destroy(fStructureTree);
    destroy(fStructurePanel);
    destroy(fStructureSpacePanel);
    FreeAddObjectForm();

    if (fStandardColor)
        fCore->SetColor(clBtnFace);
    fStandardColor = false;
    // Called directly, since in the destructor the core's request to apply the view no longer
    // reaches the builder.
    ApplyColor();
    if (OnAfterDestroyControls)
        OnAfterDestroyControls(this);
}

// Brings the widgets in line with the core's settings and may be called at any time: the colour is
// applied even without controls, the rest only when they exist.
void TvxQueryBuilder::ApplyView()
{
    ApplyColor();
    if (!fIsControlsCreated)
        return;
    fPages->SetTabHotTrack(fCore->TabHotTrack());
    fPages->SetTabStyle(fCore->TabStyle());
    // The link painter's settings may have changed: every line repaints.
    for (TvxQueryBuilderLinkControl *line : findChildren<TvxQueryBuilderLinkControl *>())
        line->update();
    fPages->SetTabColor(vxColor(fCore->SubqueriesTabColor()));

    // Side placement: the metadata side on the right unless swapped; each
    // space panel keeps its border line towards the window's edge.
    TvxAlignLayout *layout = TvxAlignLayout::Of(this);
    // Right to left, the sides change places as a whole.
    const bool swap = fCore->SwapSidePanels() != isRightToLeft();
    // The metadata side goes left when exactly one of the two conditions holds. With swapped
    // panels in a right-to-left layout both hold, swap is false, and the metadata stays on the
    // right.
    layout->SetAlign(fMetadataSpacePanel, swap ? TAlign::alLeft : TAlign::alRight);
    fMetadataSpacePanel->SetRightBorder(!swap);
    fMetadataSpacePanel->SetLeftBorder(swap);
    layout->SetAlign(fStructureSpacePanel, swap ? TAlign::alRight : TAlign::alLeft);
    fStructureSpacePanel->SetLeftBorder(!swap);
    fStructureSpacePanel->SetRightBorder(swap);
    if (swap) {
        // Panel and splitter dock to the same side, so the panel is moved to the window's edge
        // before the splitter is placed next to it. The order is the same in the other three
        // pairs.
        fMetadataSpacePanel->move(0, 0);
        fMetadataSplitter->AlignLeftAfterControl(fMetadataSpacePanel);
        fStructureSpacePanel->move(width() - fStructureSpacePanel->width(), 0);
        fStructureSplitter->AlignRightBeforeControl(fStructureSpacePanel);
    } else {
        fStructureSpacePanel->move(0, 0);
        fStructureSplitter->AlignLeftAfterControl(fStructureSpacePanel);
        fMetadataSpacePanel->move(width() - fMetadataSpacePanel->width(), 0);
        fMetadataSplitter->AlignRightBeforeControl(fMetadataSpacePanel);
    }

    ApplyStructureTreeView();
    ApplyMetadataTreeView();
    layout->Realign();

    // Comes last, after the side panels have been laid out, and only when the query has widgets at
    // all.
    if (TvxQuery *query = fCore->Query(); query && query->ControlsCreated())
        query->BindControlsRecursive();
}

void TvxQueryBuilder::ApplyStructureTreeView()
{
    ApplySideTreeView(false);
}

void TvxQueryBuilder::ApplyMetadataTreeView()
{
    ApplySideTreeView(true);
}

// Applies visibility, width, margins, border, font and colour to one side, chosen by AMetadata,
// and then refreshes its tree. Both sides share this code so that they follow the same rules.
void TvxQueryBuilder::ApplySideTreeView(bool AMetadata)
{
    if (!fIsControlsCreated)
        return;
    TvxPanel *space = AMetadata ? fMetadataSpacePanel : fStructureSpacePanel;
    TvxPanel *inner = AMetadata ? fMetadataPanel : fStructurePanel;
    TvxSplitter *splitter = AMetadata ? fMetadataSplitter : fStructureSplitter;
    TvxTreeView *tree = AMetadata ? static_cast<TvxTreeView *>(fMetadataTree)
                                  : static_cast<TvxTreeView *>(fStructureTree);
    const bool visible = AMetadata ? fCore->TreeOptionsMetadata()->TreeVisible() : fCore->TreeOptions()->TreeVisible();
    const int treeWidth = AMetadata ? fCore->TreeOptionsMetadata()->TreeWidth() : fCore->TreeOptions()->TreeWidth();
    const TColor treeColor = AMetadata ? fCore->TreeOptionsMetadata()->TreeColor() : fCore->TreeOptions()->TreeColor();

    // While this is set, the resizes below are not written back to the options as if a user had
    // dragged the splitter, and ApplyViewRequested ignores requests that would start a second pass
    // inside this one.
    fSideResizing = true;
    // Clears the flag on every way out, including the early return for a hidden side and an
    // exception; a flag left on would stop the builder from following its options.
    struct TGuard
    {
        bool &Flag;
        ~TGuard() { Flag = false; }
    } guard{fSideResizing};

    if (!visible) {
        // The stored width stays as it was, because the resize handlers ignore a panel that is not
        // visible, so the side comes back as wide as before.
        space->hide();
        splitter->hide();
        TvxAlignLayout::Of(this)->Realign();
        return;
    }
    // Width 0 stands for a closed side: the splitter stays visible so that the side can be opened
    // again, and the panel gets no new width here.
    if (treeWidth != 0) {
        splitter->OpenSplitter();
        space->resize(treeWidth, space->height());
        // Asks the splitter on which side it stands now, so this also holds after ApplyView has
        // swapped the sides.
        if (splitter->Align() == TAlign::alLeft)
            splitter->AlignLeftAfterControl(space);
        else
            splitter->AlignRightBeforeControl(space);
    } else {
        splitter->CloseSplitter();
    }
    tree->setFont(TreeFont());
    space->show();
    splitter->show();

    // With tree margins on, the page control's border is added so that tree and pages line up: a
    // border of 2 and a page border of 3 give a margin of 5.
    int border = fCore->BorderWidth();
    if (fCore->OptionsView()->TreeMargins())
        border += fPages->GetBorderWidth();
    SetPanelMargin(space, border);
    // The largest of the two widths and 1 wins: widths 3 and 5 give 5, and two zeros still leave
    // one pixel to take hold of.
    splitter->SetSplitterSize(std::max(1, std::max(fCore->TreeSplitterWidth(), fCore->BorderWidth())));
    splitter->SetResizeUpdate(fCore->OptionsView()->SplitterResizeUpdate());

    ApplyPanelBorderStyle(inner, fCore->BorderStyle(), fCore->BorderColor());

    QPalette pal = tree->palette();
    // A colour that does not resolve leaves the tree's present background in place.
    if (vxColor(treeColor).isValid())
        pal.setColor(QPalette::Base, vxColor(treeColor));
    tree->setPalette(pal);

    if (AMetadata)
        fMetadataTree->ReloadNodes(false);
    else
        fStructureTree->UpdateQueryStructure();
}

// Stores a width that the user dragged. Resizes made by ApplySideTreeView, those during an update
// of the options and those of a hidden panel are left out, since they would overwrite the chosen
// width.
void TvxQueryBuilder::StructurePanelResized()
{
    if (fSideResizing || !fStructureSpacePanel || fCore->TreeOptions()->GetIsUpdating())
        return;
    if (fStructureSpacePanel->isVisible())
        fCore->TreeOptions()->SetTreeWidth(fStructureSpacePanel->width());
}

// Follows the same rule as the structure side, with the metadata tree's own options.
void TvxQueryBuilder::MetadataPanelResized()
{
    if (fSideResizing || !fMetadataSpacePanel || fCore->TreeOptionsMetadata()->GetIsUpdating())
        return;
    if (fMetadataSpacePanel->isVisible())
        fCore->TreeOptionsMetadata()->SetTreeWidth(fMetadataSpacePanel->width());
}

void TvxQueryBuilder::ApplyViewRequested(QObject *)
{
    // ApplySideTreeView is already at work and reads the options itself, so a request raised by
    // its own steps is dropped.
    if (fSideResizing)
        return;
    try {
        if (fCore->FilterTabsByActiveQueryPart() != fAppliedTabsFilter) {
            fAppliedTabsFilter = fCore->FilterTabsByActiveQueryPart();
            UpdateSubQueryTabs();
        }
        // A default columns-pane height written on the core directly gets
        // the height rule of SetDefColumnsPaneHeight too.
        const int defHeight = fCore->DefColumnsPaneHeight();
        // A host that writes 40 straight to the core is caught here: 40 differs from the height
        // last seen, the call turns it into 0, and the next request finds nothing left to correct.
        if (defHeight != fSeenDefColumnsPaneHeight) {
            SetDefColumnsPaneHeight(defHeight);
            fSeenDefColumnsPaneHeight = fCore->DefColumnsPaneHeight();
        }
        ApplyView();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

// Does nothing for a colour that does not resolve or that is already set, which spares the palette
// change and the repaint of the children that go with it.
void TvxQueryBuilder::ApplyColor()
{
    const QColor color = vxColor(fCore->Color());
    if (!color.isValid() || palette().color(QPalette::Window) == color)
        return;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
}

// ---------------------------------------------------------------------------
// Sub-query pages

namespace {

// The sub-queries below AObject, depth first over the model's children,
// without duplicates; a data source that reads a common table expression
// adds that expression's query.
void CollectNestedSubQueries(TvxQueryBuilderControlOwner *AObject, QList<TvxSubQuery *> &AList)
{
    // A query is listed before the ones nested in it. The recursion follows the model's children
    // only, so the query of a common table expression is added at this point without descending
    // into it.
    for (int i = 0; i < AObject->ChildCount(); ++i) {
        TvxQueryBuilderControlOwner *child = AObject->GetChild(i);
        if (auto *query = qobject_cast<TvxSubQuery *>(child); query && !AList.contains(query))
            AList << query;
        if (auto *source = qobject_cast<TvxDataSourceObject *>(child))
            if (TvxSubQuery *cte = source->SubQueryCTE(); cte && !AList.contains(cte))
                AList << cte;
        CollectNestedSubQueries(child, AList);
    }
}

// The queries from the root down to AQuery, root first.
QList<TvxSubQuery *> GetSubQueryPath(TvxSubQuery *AQuery)
{
    // For B nested in A and A nested in the main query Q the result is Q, A, B. A null query gives
    // an empty list.
    QList<TvxSubQuery *> path;
    for (TvxSubQuery *walk = AQuery; walk; walk = walk->OwnerSubQuery())
        path.prepend(walk);
    return path;
}

} // namespace

// Decides which queries have a page and in which order. With the filter vxqpQuery every query may
// have one; with the others only the path to the active query and the queries below it do, and the
// remaining pages are destroyed.
void TvxQueryBuilder::UpdateSubQueryTabs()
{
    if (!fIsControlsCreated || fDestroying)
        return;
    // Makes the query's page if it is missing and its owner has controls, then moves it to the
    // given tab position. If no page could be made, nothing happens.
    auto placePage = [this](TvxSubQuery *AQuery, int AIndex) {
        if (!AQuery->ControlsCreated() && AQuery->IsOwnerControlsCreated())
            AQuery->CreateControl();
        if (auto *page = qobject_cast<TvxQueryTabSheet *>(AQuery->QueryPage()))
            fPages->SetPageIndex(page, AIndex);
    };

    const QList<TvxSubQuery *> all = fCore->SubQueries()->GetList();
    const TvxQueryPart filter = fCore->FilterTabsByActiveQueryPart();
    if (filter == vxqpQuery) {
        // Only missing pages are made here, each at its position in the core's list; pages that
        // exist already keep their place.
        for (TvxSubQuery *query : all)
            if (!query->ControlsCreated() && query->IsOwnerControlsCreated()) {
                query->CreateControl();
                if (auto *page = qobject_cast<TvxQueryTabSheet *>(query->QueryPage()))
                    fPages->SetPageIndex(page, all.indexOf(query));
            }
        return;
    }

    TvxSubQuery *active = fCore->ActiveSubQuery();
    TvxUnionSubQuery *activeMember = active ? active->ActiveUnionSubquery() : nullptr;
    const QList<TvxSubQuery *> path =
        GetSubQueryPath(activeMember && activeMember->RootQuery() ? activeMember->RootQuery() : active);
    QList<TvxSubQuery *> children;
    TvxQueryBuilderControlOwner *below = active;
    // The narrower filter looks below the active union member alone; otherwise the search starts
    // at the whole active query.
    if (filter == vxqpUnionSubQuery && activeMember)
        below = activeMember;
    if (below)
        CollectNestedSubQueries(below, children);
    // A query on the path can turn up below the active one as well, for instance through a common
    // table expression. The path wins, as otherwise the page would be moved a second time, behind
    // its own place.
    for (TvxSubQuery *query : path)
        children.removeAll(query);

    for (int i = 0; i < path.size(); ++i)
        placePage(path[i], i);
    if (!path.isEmpty())
        if (auto *page = qobject_cast<TvxQueryTabSheet *>(path.last()->QueryPage()))
            fPages->SetActivePage(page);
    // The nested queries follow the path: with a path of Q, A and children B, C the tabs come out
    // as Q 0, A 1, B 2, C 3.
    for (int j = 0; j < children.size(); ++j)
        placePage(children[j], j + path.size());

    // Runs after the active page has been set, so a page is not taken away while it is in front. A
    // query dropped here loses its widgets but not its model, and gets a new page once it is
    // wanted again.
    for (TvxSubQuery *query : all)
        if (query != active && query->ControlsCreated() && !path.contains(query) && !children.contains(query))
            query->DestroyControl();
}

// With vxqpQuery the pages do not depend on what is active, so there is nothing to rebuild.
void TvxQueryBuilder::ActiveQueryChanged(QObject *)
{
    if (fCore->FilterTabsByActiveQueryPart() != vxqpQuery)
        UpdateSubQueryTabs();
}

// A change of the SQL can add or remove queries, so the tabs and the structure tree are brought up
// to date, but not while a query is loading. A hidden tree is skipped because ApplySideTreeView
// fills it when it is shown.
void TvxQueryBuilder::CoreSqlUpdated(QObject *)
{
    if (fCore->IsQueryLoading())
        return;
    UpdateSubQueryTabs();
    if (fStructureTree && fCore->TreeOptions()->TreeVisible())
        fStructureTree->BuildNodes();
}

bool TvxQueryBuilder::SubQueryTabsVisible() const
{
    return fCore->SubQueryTabsVisible;
}

// The flag is kept in the core, so a value set before the controls exist is picked up when
// CreateControls makes the page control.
void TvxQueryBuilder::SetSubQueryTabsVisible(bool AValue)
{
    if (fCore->SubQueryTabsVisible == AValue)
        return;
    fCore->SubQueryTabsVisible = AValue;
    if (fPages)
        fPages->SetTabsVisible(AValue);
}

bool TvxQueryBuilder::UnionNavBarVisible() const
{
    return fCore->UnionNavBarVisible;
}

void TvxQueryBuilder::SetUnionNavBarVisible(bool AValue)
{
    if (fCore->UnionNavBarVisible == AValue)
        return;
    fCore->UnionNavBarVisible = AValue;
    if (!fPages)
        return;
    for (int i = 0; i < fPages->count(); ++i)
        if (TvxQueryTabSheet *page = fPages->Page(i)) {
            page->UnionNavBar()->setVisible(AValue);
            // The bar takes space from the page's other parts, so each page is laid out again
            // after the change.
            page->AlignControls();
        }
}

TvxQueryPart TvxQueryBuilder::FilterTabsByActiveQueryPart() const
{
    return fCore->FilterTabsByActiveQueryPart();
}

void TvxQueryBuilder::SetFilterTabsByActiveQueryPart(TvxQueryPart AValue)
{
    if (fCore->FilterTabsByActiveQueryPart() == AValue)
        return;
    fCore->SetFilterTabsByActiveQueryPart(AValue);
    // Without controls the core asks for nothing; the pages follow anyway.
    if (fAppliedTabsFilter != AValue) {
        // A difference at this point means that ApplyViewRequested has not handled the new value.
        // Noting it first keeps a later request from rebuilding the same tabs again.
        fAppliedTabsFilter = AValue;
        UpdateSubQueryTabs();
    }
}

// ---------------------------------------------------------------------------
// Columns pane

TvxUnionSubQueryTabSheet *TvxQueryBuilder::ActiveUnionPage() const
{
    // Gives the page of the active member, or null when there is no active query or member, when
    // it has no widgets, or when its page is being destroyed. The column-pane methods below then
    // fall back to the core's defaults.
    TvxSubQuery *active = fCore->ActiveSubQuery();
    TvxUnionSubQuery *member = active ? active->ActiveUnionSubquery() : nullptr;
    if (!member || !member->ControlsCreated())
        return nullptr;
    auto *page = qobject_cast<TvxUnionSubQueryTabSheet *>(member->UnionPage());
    return page && !IsMarkedDestroying(page) ? page : nullptr;
}

int TvxQueryBuilder::ColumnsPaneHeight() const
{
    const TvxUnionSubQueryTabSheet *page = ActiveUnionPage();
    return page ? page->ColumnsPaneHeight() : fCore->DefColumnsPaneHeight();
}

void TvxQueryBuilder::SetColumnsPaneHeight(int AValue)
{
    if (TvxUnionSubQueryTabSheet *page = ActiveUnionPage())
        page->SetColumnsPaneHeight(AValue);
    else
        SetDefColumnsPaneHeight(AValue);
}

double TvxQueryBuilder::ColumnsPaneRatio() const
{
    const TvxUnionSubQueryTabSheet *page = ActiveUnionPage();
    return page ? page->Ratio() : fCore->DefColumnsPaneRatio();
}

void TvxQueryBuilder::SetColumnsPaneRatio(double AValue)
{
    if (TvxUnionSubQueryTabSheet *page = ActiveUnionPage())
        page->SetRatio(AValue);
    else
        fCore->SetDefColumnsPaneRatio(AValue);
}

bool TvxQueryBuilder::ColumnsPaneVisible() const
{
    const TvxUnionSubQueryTabSheet *page = ActiveUnionPage();
    return page ? page->ShowBottomPanel() : fCore->ColumnsPaneVisible();
}

void TvxQueryBuilder::SetColumnsPaneVisible(bool AValue)
{
    if (ColumnsPaneVisible() == AValue)
        return;
    if (TvxUnionSubQueryTabSheet *page = ActiveUnionPage())
        page->SetShowBottomPanel(AValue);
    // New pages take the stored flag as well (the core asks for ApplyView).
    fCore->SetColumnsPaneVisible(AValue);
}

int TvxQueryBuilder::DefColumnsPaneHeight() const
{
    return fCore->DefColumnsPaneHeight();
}

// Heights below 60 count as 0. Once the query has widgets, a height above the builder's own is cut
// to six eighths of it: 500 in a builder 400 high becomes 300, while 350 is kept.
void TvxQueryBuilder::SetDefColumnsPaneHeight(int AValue)
{
    if (AValue < 60)
        AValue = 0;
    TvxQuery *query = fCore->Query();
    if (query && query->ControlsCreated() && height() < AValue)
        AValue = height() * 6 / 8;
    // Noted before the core is told, so that a request to apply the view raised by the next call
    // finds no difference and does not come back here.
    fSeenDefColumnsPaneHeight = AValue;
    fCore->SetDefColumnsPaneHeight(AValue);
}

// ---------------------------------------------------------------------------
// Fonts

QFont vxQFont(const TFont &AFont)
{
    QFont font(AFont.Name());
    // A size of 0 or less keeps the size Qt gives a new font.
    if (AFont.Size() > 0)
        font.setPointSize(AFont.Size());
    font.setBold(AFont.Style() & fsBold);
    font.setItalic(AFont.Style() & fsItalic);
    font.setUnderline(AFont.Style() & fsUnderline);
    font.setStrikeOut(AFont.Style() & fsStrikeOut);
    return font;
}

TFont vxTFont(const QFont &AFont)
{
    // Qt reports no point size for a font that was set in pixels, so the size is worked out at 96
    // pixels to the inch: 16 pixels become 12 points. The result is at least 1.
    TFont font(AFont.family(), AFont.pointSize() > 0 ? AFont.pointSize()
                                                     : std::max(1, qRound(AFont.pixelSize() * 72.0 / 96.0)));
    font.SetStyle((AFont.bold() ? fsBold : 0) | (AFont.italic() ? fsItalic : 0)
                  | (AFont.underline() ? fsUnderline : 0) | (AFont.strikeOut() ? fsStrikeOut : 0));
    return font;
}

QFont TvxQueryBuilder::TableFont() const
{
    return vxQFont(fCore->TableFont());
}

QFont TvxQueryBuilder::GridFont() const
{
    return vxQFont(fCore->GridFont());
}

QFont TvxQueryBuilder::TreeFont() const
{
    return vxQFont(fCore->TreeFont());
}

bool TvxQueryBuilder::ParentFont() const
{
    // Qt sets this attribute when the widget is given a font of its own, so while it is off the
    // font comes from the parent.
    return !testAttribute(Qt::WA_SetFont);
}

// Scales the fonts and column widths by AM/AD: with 120 and 96 a column of 100 becomes 125. Equal
// values change nothing, and a divisor of 0 is turned away.
void TvxQueryBuilder::ChangeScale(int AM, int AD)
{
    if (AM == AD || AD == 0)
        return;
    auto scaled = [AM, AD](TFont AFont) {
        AFont.SetSize(MulDiv(AFont.Size(), AM, AD));
        return AFont;
    };
    // Fonts that follow the parent are left out, since changeEvent replaces them whenever the
    // parent's font changes and they would otherwise be scaled twice.
    if (!ParentFont()) {
        fCore->SetTreeFont(scaled(fCore->TreeFont()));
        fCore->SetGridFont(scaled(fCore->GridFont()));
        fCore->SetTableFont(scaled(fCore->TableFont()));
    }
    TvxSelectListOptions *columns = fCore->SelectListOptions();
    // Holds the ten width changes together as one update of the options.
    columns->BeginUpdate();
    columns->SetSelectColumnWidth(MulDiv(columns->SelectColumnWidth(), AM, AD));
    columns->SetExpressionColumnWidth(MulDiv(columns->ExpressionColumnWidth(), AM, AD));
    columns->SetAggregateColumnWidth(MulDiv(columns->AggregateColumnWidth(), AM, AD));
    columns->SetAliasColumnWidth(MulDiv(columns->AliasColumnWidth(), AM, AD));
    columns->SetSortTypeColumnWidth(MulDiv(columns->SortTypeColumnWidth(), AM, AD));
    columns->SetSortOrderColumnWidth(MulDiv(columns->SortOrderColumnWidth(), AM, AD));
    columns->SetGroupingColumnWidth(MulDiv(columns->GroupingColumnWidth(), AM, AD));
    columns->SetGroupingTypeColumnWidth(MulDiv(columns->GroupingTypeColumnWidth(), AM, AD));
    columns->SetConditionsTypeColumnWidth(MulDiv(columns->ConditionsTypeColumnWidth(), AM, AD));
    columns->SetConditionsColumnWidth(MulDiv(columns->ConditionsColumnWidth(), AM, AD));
    columns->EndUpdate();
}

void TvxQueryBuilder::LanguageChanged(QObject *)
{
    TvxQBLanguageManager *manager = LanguageManager();
    TvxQBLanguageSourceBase *language = manager ? manager->CurrentLanguage() : nullptr;
    // Without a current language the application's own direction applies.
    setLayoutDirection(language ? language->BiDiMode() : QGuiApplication::layoutDirection());
    // The controls that keep texts of their own.
    for (TvxQueryBuilderDataSourceControl *box : findChildren<TvxQueryBuilderDataSourceControl *>())
        box->Localize();
    for (TvxUnionButton *button : findChildren<TvxUnionButton *>())
        button->Localize();
    // The reading direction decides which side each tree stands on, so the sides are laid out
    // again.
    ApplyView();
}

void TvxQueryBuilder::About()
{
    ShowAboutBox(this);
}

bool TvxQueryBuilder::ContainsActiveControl() const
{
    return IsActiveControlWithin(this);
}

// ---------------------------------------------------------------------------
// Events

void TvxQueryBuilder::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    try {
        // Later shows come through here too, but CreateControls returns at once while the controls
        // exist. Exceptions are caught because Qt does not support throwing through its event
        // delivery.
        CreateControls();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

void TvxQueryBuilder::changeEvent(QEvent *AEvent)
{
    QWidget::changeEvent(AEvent);
    // Once the host has given the widget a font of its own, the three fonts in the core are the
    // host's business and stay as they are.
    if (AEvent->type() == QEvent::FontChange && ParentFont()) {
        // Following the parent's font: the three fonts follow it too.
        try {
            fCore->SetTableFont(vxTFont(font()));
            fCore->SetGridFont(vxTFont(font()));
            fCore->SetTreeFont(vxTFont(font()));
        } catch (...) {
            HandleException(std::current_exception());
        }
    }
}

bool TvxQueryBuilder::event(QEvent *AEvent)
{
    if (AEvent->type() == kDeferredCallsEvent) {
        // Cleared before the queue is run, so that a call deferred during the run posts a new
        // event instead of waiting for one that has already been delivered.
        fDeferredEventPosted = false;
        ProcessDeferredCalls();
        return true;
    }
    // Not finished here: the event still goes on to QWidget after the view has been applied.
    if (AEvent->type() == QEvent::ApplicationPaletteChange) {
        // The system colours resolve anew from the new palette.
        try {
            ApplyView();
        } catch (...) {
            HandleException(std::current_exception());
        }
    }
    return QWidget::event(AEvent);
}

void TvxQueryBuilder::ProcessDeferredCalls()
{
    try {
        fCore->ProcessDeferredCalls();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

// Only watches: the events handled here are passed on to the base class and reach their widget as
// usual.
bool TvxQueryBuilder::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    switch (AEvent->type()) {
    case QEvent::Resize:
        if (AWatched == fStructureSpacePanel)
            StructurePanelResized();
        else if (AWatched == fMetadataSpacePanel)
            MetadataPanelResized();
        break;
    case QEvent::MouseButtonPress: {
        // A press in a child that takes no focus itself brings the focus into
        // the builder.
        auto *widget = qobject_cast<QWidget *>(AWatched);
        const auto button = static_cast<QMouseEvent *>(AEvent)->button();
        // The ancestor test leaves out other windows, even those that belong to the builder, and
        // the last test keeps a press from taking the focus away from an editor inside the builder
        // that already has it.
        if (widget && widget != this && isAncestorOf(widget)
            && (button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton)
            && focusPolicy() != Qt::NoFocus && isEnabled() && !ContainsActiveControl())
            setFocus(Qt::MouseFocusReason);
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

// Builds a Qt menu that mirrors AMenu, opens it and returns without waiting for a choice. The menu
// deletes itself when it closes, so the returned pointer must not be relied on after that.
QMenu *vxShowBuilderPopupMenu(QWidget *AParent, TvxPopupMenu *AMenu, const QPoint &AGlobalPos)
{
    auto *menu = new QMenu(AParent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // A named std::function, because the lambda calls itself for submenus. It captures itself by
    // reference, which holds as long as it is used only within this call.
    std::function<void(QMenu *, TvxMenuItem *)> fill = [&](QMenu *ATarget, TvxMenuItem *AParentItem) {
        for (int i = 0; i < AParentItem->Count(); ++i) {
            TvxMenuItem *item = AParentItem->Items(i);
            if (item->IsSeparator()) {
                ATarget->addSeparator();
                continue;
            }
            // An item with children becomes a submenu, and its own Click is not connected; only
            // the entries without children run a command.
            if (item->Count() > 0) {
                QMenu *sub = ATarget->addMenu(item->Caption);
                sub->setEnabled(item->Enabled);
                fill(sub, item);
                continue;
            }
            QAction *action = ATarget->addAction(item->Caption);
            action->setEnabled(item->Enabled);
            // Only checked items are made checkable, so the others show no empty check box.
            if (item->Checked) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            if (item->Default) {
                QFont bold = action->font();
                bold.setBold(true);
                action->setFont(bold);
            }
            // The item lives in the builder's menu until that menu is built
            // again, which first closes this one.
            QObject::connect(action, &QAction::triggered, AParent, [item] { vxGuardEvent([&] { item->Click(); }); });
        }
    };
    fill(menu, AMenu->Items());
    // Each command reachable with its letter once the menu is open.
    vxAssignMenuAccelerators(menu);
    menu->popup(AGlobalPos);
    return menu;
}

// ---------------------------------------------------------------------------
// Services of the design pane and its boxes

void TvxQueryBuilder::ShowPopupMenu(const QPoint &AGlobalPos)
{
    // One menu at a time: a menu that is still open is closed before its successor is built.
    if (fShownMenu)
        fShownMenu->close();
    fShownMenu = vxShowBuilderPopupMenu(this, fCore->PopupMenu(), AGlobalPos);
}

void TvxQueryBuilder::DoLayoutChanged()
{
    if (OnLayoutChanged)
        OnLayoutChanged(this);
}

// Asks the host whether a foreign drag may be dropped on the design pane. Without a handler or an
// active query the answer is no; with a handler it starts as yes, so a host that leaves AAccept
// alone accepts. The member passed on is the active one.
void TvxQueryBuilder::DoWorkAreaDragOver(QObject *ASource, int X, int Y, int AState, bool &AAccept)
{
    AAccept = false;
    TvxSubQuery *active = fCore->ActiveSubQuery();
    if (!OnDragOver || !active)
        return;
    AAccept = true;
    OnDragOver(active->ActiveUnionSubquery(), ASource, X, Y, AState, AAccept);
}

void TvxQueryBuilder::DoWorkAreaDragDrop(QObject *ASource, int X, int Y)
{
    TvxSubQuery *active = fCore->ActiveSubQuery();
    // Without a handler or an active query the drop is passed over silently, in line with the
    // refusal in DoWorkAreaDragOver.
    if (OnDragDrop && active)
        OnDragDrop(active->ActiveUnionSubquery(), ASource, X, Y);
}
