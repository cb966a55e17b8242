#pragma once
// The page of a sub-query in the builder's page control, and the split page
// of one union member on it (design pane above, columns grid below).

#include <QPointer>
#include <QWidget>

#include "builder/vxQBBase.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"

class TvxQueryBuilder;
class TvxUnionNavBar;
class TvxQueryBuilderWorkArea;
class TvxQueryBuilderPageControl;

class TvxQueryTabSheet : public QWidget, public IvxSubQueryControl
{
    Q_OBJECT

public:
    // The page belongs to the sub-query; the builder adds it to its page control.
    TvxQueryTabSheet(TvxSubQuery *AOwner, TvxQueryBuilder *AQueryBuilder);
    ~TvxQueryTabSheet() override;

    TvxSubQuery *Query() const { return fQuery; }
    TvxQueryBuilder *QueryBuilder() const { return fQueryBuilder; }
    TvxUnionNavBar *UnionNavBar() const { return fUnionNavBar; }
    QString Caption() const { return fCaption; }
    // The page control the page sits in (nil once taken off it).
    TvxQueryBuilderPageControl *PageControl() const;

    // IvxSubQueryControl
    void RefreshFromOwner(TvxQueryBuilderControlOwner *AOwner) override;
    QObject *GetUnionNavBar() override;
    void Activate() override;
    void SetCaption(const QString &AText) override;

    // Places the union pages and the navigation bar.
    void AlignControls();

protected:
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    TvxQueryBuilder *fQueryBuilder = nullptr;
    TvxUnionNavBar *fUnionNavBar = nullptr; // owned (a child)
    TvxSubQuery *fQuery = nullptr;
    QString fCaption;
};

class TvxUnionSubQueryTabSheet : public TvxSplitPanel, public IvxUnionSubQueryControl
{
    Q_OBJECT
    // Read by the automatic box placement, which places no box under the bar.
    Q_PROPERTY(QRect UnionNavBarArea READ UnionNavBarArea)

public:
    // A child of AParentControl (the sub-query page), filling it; hidden
    // until its member becomes the active one.
    TvxUnionSubQueryTabSheet(TvxUnionSubQuery *AOwner, QWidget *AParentControl, TvxQueryBuilder *AQueryBuilder);
    ~TvxUnionSubQueryTabSheet() override;

    TvxUnionSubQuery *UnionSubQuery() const { return fUnionSubQuery; }
    TvxQueryBuilderWorkArea *WorkArea() const { return fWorkArea; }

    // IvxUnionSubQueryControl
    void RefreshFromOwner(TvxQueryBuilderControlOwner *AOwner) override;
    QObject *GetWorkArea() override;
    void ScrollIntoView(QObject *AControl) override;

    // The part of the design pane that scroll bars never cover, in the
    // page's coordinates.
    QRect GetVisibleRect() const;
    // The place the page's union navigation bar takes over the design pane,
    // in the boxes' coordinates (the scrolled canvas); empty while the bar
    // is hidden.
    QRect UnionNavBarArea() const;
    TvxPanel *GetBottomPanel() const { return BottomPanel(); }

    // The height of the columns pane; 0 closes its splitter.
    int ColumnsPaneHeight() const;
    void SetColumnsPaneHeight(int AValue);

private:
    TvxUnionSubQuery *fUnionSubQuery = nullptr;
    TvxQueryBuilder *fQueryBuilder = nullptr;
    TvxQueryBuilderWorkArea *fWorkArea = nullptr; // owned (in the top panel)
};
