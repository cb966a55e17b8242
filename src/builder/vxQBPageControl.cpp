#include "builder/vxQBPageControl.h"

#include <QTabBar>

#include "builder/vxQBBitmaps.h"
#include "builder/vxQueryBuilder.h"
#include "builder/vxQueryTabSheets.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxSQLContext.h"
#include "model/vxUnionSubQuery.h"
#include "widgets/vxQBGraphics.h"

// ---------------------------------------------------------------------------
// TvxQueryBuilderPageControl

TvxQueryBuilderPageControl::TvxQueryBuilderPageControl(TvxQueryBuilder *AOwner)
    : TvxPageControlBase(AOwner), fQueryBuilder(AOwner)
{
    setObjectName(QStringLiteral("Pages"));
    setDocumentMode(false);
    connect(this, &QTabWidget::currentChanged, this, &TvxQueryBuilderPageControl::CurrentChanged);
}

TvxQueryTabSheet *TvxQueryBuilderPageControl::Page(int AIndex) const
{
    return qobject_cast<TvxQueryTabSheet *>(widget(AIndex));
}

int TvxQueryBuilderPageControl::PageIndexOf(const TvxQueryTabSheet *APage) const
{
    return indexOf(const_cast<TvxQueryTabSheet *>(APage));
}

void TvxQueryBuilderPageControl::SetPageIndex(TvxQueryTabSheet *APage, int AIndex)
{
    const int from = indexOf(APage);
    if (from < 0)
        return;
    const int to = std::clamp(AIndex, 0, count() - 1);
    if (from != to)
        tabBar()->moveTab(from, to);
}

TvxQueryTabSheet *TvxQueryBuilderPageControl::ActivePage() const
{
    return qobject_cast<TvxQueryTabSheet *>(currentWidget());
}

void TvxQueryBuilderPageControl::SetActivePage(TvxQueryTabSheet *APage)
{
    if (APage && indexOf(APage) >= 0)
        setCurrentWidget(APage);
}

void TvxQueryBuilderPageControl::SetTabStyle(TTabStyle AValue)
{
    if (fTabStyle == AValue)
        return;
    fTabStyle = AValue;
    // Button styles draw the tabs without the page frame.
    setDocumentMode(AValue != tsTabs);
    tabBar()->setDrawBase(AValue == tsTabs);
}

void TvxQueryBuilderPageControl::SetTabHotTrack(bool AValue)
{
    fTabHotTrack = AValue;
    tabBar()->setAttribute(Qt::WA_Hover, AValue);
}

void TvxQueryBuilderPageControl::CurrentChanged(int AIndex)
{
    // The user picked another tab: its query becomes the active one (the
    // core may refuse, and then re-activates the page of the old one).
    TvxQueryTabSheet *page = Page(AIndex);
    if (!page || page->property("vxDestroying").toBool() || !fQueryBuilder->IsControlsCreated())
        return;
    TvxSubQuery *query = page->Query();
    if (!TvxQueryBuilderControlOwner::IsAlive(query) || query->IsDestroying())
        return;
    try {
        if (fQueryBuilder->Core()->ActiveSubQuery() != query)
            fQueryBuilder->Core()->SetActiveSubQuery(query);
    } catch (...) {
        fQueryBuilder->HandleException(std::current_exception());
    }
}

// ---------------------------------------------------------------------------
// TvxUnionNavBar

TvxUnionNavBar::TvxUnionNavBar(TvxQueryTabSheet *AOwner) : TvxPanel(AOwner), fQueryTabSheet(AOwner)
{
    setObjectName(QStringLiteral("UnionNavBar"));
    SetPanelMargin(this, 0);
    fAddUnionButton = new QToolButton(this);
    fAddUnionButton->setObjectName(QStringLiteral("AddUnionButton"));
    fAddUnionButton->setAutoRaise(true);
    fAddUnionButton->resize(17, 17);
    // The glyph is drawn at the button's icon size and pixel ratio.
    const int side = std::max(1, int(std::abs(QFontInfo(font()).pixelSize()) * 0.64));
    fAddUnionButton->setIcon(vxQBIcon(QStringLiteral("VXQBUNION_ADD")));
    fAddUnionButton->setIconSize(QSize(side, side));
    connect(fAddUnionButton, &QToolButton::clicked, this, [this] {
        try {
            AddNewUnion();
        } catch (...) {
            fQueryTabSheet->QueryBuilder()->HandleException(std::current_exception());
        }
    });
    UpdateAddButton();
}

void TvxUnionNavBar::UpdateAddButton()
{
    TvxSubQuery *query = fQueryTabSheet->Query();
    TvxBaseSyntaxProvider *provider = query ? query->SQLContext()->SyntaxProvider() : nullptr;
    bool enabled = false;
    if (provider)
        enabled = query->IsMainQuery() ? provider->IsSupportUnions() : provider->IsSupportSubQueryUnions();
    fAddUnionButton->setEnabled(enabled);
}

QList<QWidget *> TvxUnionNavBar::DisplayControls() const
{
    QList<QWidget *> controls;
    for (QObject *child : children())
        if (auto *widget = qobject_cast<QWidget *>(child); widget && widget != fAddUnionButton)
            controls << widget;
    return controls;
}

int TvxUnionNavBar::CalcWidth()
{
    int width = 3;
    for (QWidget *control : DisplayControls())
        if (control->isVisibleTo(this))
            width += control->width();
    if (fAddUnionButton->isVisibleTo(this))
        width += fAddUnionButton->width() + 1;
    return width;
}

int TvxUnionNavBar::CalcHeight()
{
    int h = 0;
    for (QWidget *control : DisplayControls())
        if (control->isVisibleTo(this))
            h = std::max(h, control->height());
    return h + h / 5;
}

void TvxUnionNavBar::Realign()
{
    if (fAlignDisabled > 0)
        return;
    UpdateAddButton();
    int left = contentsRect().left();
    const QRect r = contentsRect();
    for (QWidget *control : DisplayControls()) {
        if (!control->isVisibleTo(this))
            continue;
        control->move(left, r.top() + (r.height() - control->height()) / 2 + 1);
        left += control->width();
    }
    if (fAddUnionButton->isVisibleTo(this)) {
        left += 1;
        fAddUnionButton->move(left, r.top() + (r.height() - fAddUnionButton->height()) / 2 + 1);
    }
}

void TvxUnionNavBar::EnableAlign()
{
    if (fAlignDisabled > 0)
        --fAlignDisabled;
    if (fAlignDisabled == 0)
        Realign();
}

void TvxUnionNavBar::AddNewUnion()
{
    TvxSubQuery *query = fQueryTabSheet->Query();
    TvxUnionSubQuery *active = query ? query->ActiveUnionSubquery() : nullptr;
    TvxUnionGroup *group = active ? active->ParentQuery() : query;
    if (!group)
        return;
    TvxUnionSubQuery *member = nullptr;
    {
        TvxModelUpdateScope update(group);
        member = group->Add();
    }
    if (member)
        query->SetActiveUnionSubquery(member);
}
