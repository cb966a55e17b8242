#pragma once
// The builder's page control (one page per sub-query) and the union
// navigation bar that every sub-query page carries.

#include <QTabBar>
#include <QToolButton>

#include "builder/vxQBControls.h"
#include "builder/vxQBBase.h"
#include "model/vxQBOptionEnums.h"
#include "model/vxSubQuery.h"

class TvxQueryBuilder;
class TvxQueryTabSheet;

class TvxQueryBuilderPageControl : public TvxPageControlBase
{
    Q_OBJECT

public:
    explicit TvxQueryBuilderPageControl(TvxQueryBuilder *AOwner);

    TvxQueryBuilder *QueryBuilder() const { return fQueryBuilder; }
    int PageCount() const { return count(); }
    TvxQueryTabSheet *Page(int AIndex) const;
    int PageIndexOf(const TvxQueryTabSheet *APage) const;
    // Moves the page to AIndex (clamped); the other pages keep their order.
    void SetPageIndex(TvxQueryTabSheet *APage, int AIndex);
    TvxQueryTabSheet *ActivePage() const;
    void SetActivePage(TvxQueryTabSheet *APage);

    // The tabs of all pages are shown or hidden together; the active page
    // stays shown either way.
    void SetTabsVisible(bool AValue) { tabBar()->setVisible(AValue); }
    // Tabs (tsTabs), buttons (tsButtons) or flat buttons (tsFlatButtons).
    TTabStyle TabStyle() const { return fTabStyle; }
    void SetTabStyle(TTabStyle AValue);
    // The tab under the mouse is highlighted.
    bool TabHotTrack() const { return fTabHotTrack; }
    void SetTabHotTrack(bool AValue);

private:
    void CurrentChanged(int AIndex);

    TvxQueryBuilder *fQueryBuilder = nullptr;
    TTabStyle fTabStyle = tsTabs;
    bool fTabHotTrack = false;
};

// The row of union buttons, brackets and operator glyphs of a sub-query
// page, ending in the button that adds a union member.
class TvxUnionNavBar : public TvxPanel, public IvxUnionNavBar
{
    Q_OBJECT

public:
    explicit TvxUnionNavBar(TvxQueryTabSheet *AOwner);

    TvxQueryTabSheet *QueryTabSheet() const { return fQueryTabSheet; }
    QToolButton *AddUnionButton() const { return fAddUnionButton; }

    // The room the bar needs.
    int CalcWidth();
    int CalcHeight();

    // IvxUnionNavBar
    void Realign() override;
    void DisableAlign() override { ++fAlignDisabled; }
    void EnableAlign() override;

private:
    void AddNewUnion();
    void UpdateAddButton();
    // The union buttons, brackets and operator glyphs in display order.
    QList<QWidget *> DisplayControls() const;

    TvxQueryTabSheet *fQueryTabSheet = nullptr;
    QToolButton *fAddUnionButton = nullptr;
    int fAlignDisabled = 0;
};
