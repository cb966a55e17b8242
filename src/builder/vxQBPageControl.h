#pragma once
// The builder's page control (one page per sub-query) and the union
// navigation bar that every sub-query page carries.

#include <QLabel>
#include <QPointer>
#include <QTabBar>
#include <QToolButton>

#include "builder/vxQBControls.h"
#include "builder/vxQBBase.h"
#include "model/vxQBOptionEnums.h"
#include "model/vxSubQuery.h"

class QMimeData;
class TvxQueryBuilder;
class TvxQueryTabSheet;
class TvxUnionSubQuery;
class TvxUnionGroup;
class TvxQueryBase;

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

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void CurrentChanged(int AIndex);

    TvxQueryBuilder *fQueryBuilder = nullptr;
    TTabStyle fTabStyle = tsTabs;
    bool fTabHotTrack = false;
};

// The row of union buttons, brackets and operator glyphs of a sub-query
// page, ending in the button that adds a union member. Buttons and brackets
// are dragged onto each other to reorder members and move bracket bounds.
class TvxUnionNavBar : public TvxPanel, public IvxUnionNavBar
{
    Q_OBJECT

public:
    explicit TvxUnionNavBar(TvxQueryTabSheet *AOwner);

    TvxQueryTabSheet *QueryTabSheet() const { return fQueryTabSheet; }
    QToolButton *AddUnionButton() const { return fAddUnionButton; }
    TvxQueryBuilder *QueryBuilder() const;

    // The room the bar needs.
    int CalcWidth();
    int CalcHeight();
    // The union buttons, brackets and operator glyphs in display order.
    QList<QWidget *> DisplayControls() const;

    // IvxUnionNavBar
    void Realign() override;
    void DisableAlign() override { ++fAlignDisabled; }
    void EnableAlign() override;

    // Dragging: a button or bracket dropped onto another. AcceptsDrop is the
    // drag-over test, DropOn what a drop does (nothing when refused).
    bool AcceptsDrop(QWidget *ATarget, QWidget *ASource);
    void DropOn(QWidget *ATarget, QWidget *ASource);
    // Starts dragging ASource (a button or bracket of this bar).
    void StartDrag(QWidget *ASource);
    // The control a drag of this bar is over (for painting), else nil.
    QWidget *DropTarget() const { return fDropTarget; }
    // The data of the drag under way (a new object the caller owns).
    QMimeData *CreateDragData() const;
    // The source of the drag a drop event of this bar carries, else nil.
    QWidget *DragSourceOf(const QMimeData *AData) const;
    static QString DragMimeType();
    void SetDropTarget(QWidget *ATarget);
    // The press on a bar control is taken only while the builder has the focus.
    bool PressAllowed() const;

    void AddNewUnion();

private:
    void UpdateAddButton();
    void UpdateOperatorControls();
    void FreeEmptyGroups();
    // The position of a member, or of a group's "(" (AClosing false) or ")"
    // (true), in the sub-query's flattened order; -1 when absent.
    int FlatPosition(TvxQueryBase *AItem, bool AClosing = false) const;

    TvxQueryTabSheet *fQueryTabSheet = nullptr;
    QToolButton *fAddUnionButton = nullptr;
    int fAlignDisabled = 0;
    QByteArray fDragId;
    QPointer<QWidget> fDragSource;
    QPointer<QWidget> fDropTarget;
};

// The button of one union member on the bar; the active member's is down.
class TvxUnionButton : public QToolButton, public IvxUnionSubQueryNavButtonControl
{
    Q_OBJECT

public:
    TvxUnionButton(TvxUnionSubQuery *AOwner, TvxUnionNavBar *ABar);
    // The caption in the current language.
    void Localize();

    TvxUnionSubQuery *UnionSubQuery() const { return fUnionSubQuery; }
    TvxUnionNavBar *Bar() const { return fBar; }
    // The font size of the caption at a resolution: 11 at 96 dots per inch.
    static int FontSizeForDPI(int ADotsPerInch);

    // IvxUnionSubQueryNavButtonControl
    void RefreshFromOwner(TvxQueryBuilderControlOwner *) override {}
    // Down releases the other buttons of the bar.
    void SetDown(bool AValue) override;
    // What a click does: activates the member (the host may veto; then the
    // active member's button is down again).
    void ClickButton();

protected:
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
    void contextMenuEvent(QContextMenuEvent *AEvent) override;
    void dragEnterEvent(QDragEnterEvent *AEvent) override;
    void dragMoveEvent(QDragMoveEvent *AEvent) override;
    void dragLeaveEvent(QDragLeaveEvent *AEvent) override;
    void dropEvent(QDropEvent *AEvent) override;
    void paintEvent(QPaintEvent *AEvent) override;

private:
    TvxUnionSubQuery *fUnionSubQuery;
    TvxUnionNavBar *fBar;
    QPoint fDownPos{-10, 0};
};

// "(" or ")" around a bracketed group of members.
class TvxBracket : public QLabel, public IvxControl
{
    Q_OBJECT

public:
    TvxBracket(TvxUnionGroup *AOwner, TvxUnionNavBar *ABar, bool AClosing);

    TvxUnionGroup *Query() const { return fQuery; }
    bool IsClosing() const { return fClosing; }
    TvxUnionNavBar *Bar() const { return fBar; }
    void RefreshFromOwner(TvxQueryBuilderControlOwner *) override {}

protected:
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void contextMenuEvent(QContextMenuEvent *AEvent) override;
    void dragEnterEvent(QDragEnterEvent *AEvent) override;
    void dragMoveEvent(QDragMoveEvent *AEvent) override;
    void dragLeaveEvent(QDragLeaveEvent *AEvent) override;
    void dropEvent(QDropEvent *AEvent) override;
    void paintEvent(QPaintEvent *AEvent) override;

private:
    TvxUnionGroup *fQuery;
    TvxUnionNavBar *fBar;
    bool fClosing;
    QPoint fDownPos{-10, 0};
};

class TvxLeftBracket : public TvxBracket
{
    Q_OBJECT
public:
    TvxLeftBracket(TvxUnionGroup *AOwner, TvxUnionNavBar *ABar) : TvxBracket(AOwner, ABar, false) {}
};

class TvxRightBracket : public TvxBracket
{
    Q_OBJECT
public:
    TvxRightBracket(TvxUnionGroup *AOwner, TvxUnionNavBar *ABar) : TvxBracket(AOwner, ABar, true) {}
};

// The glyph of the set operator before a member or group; a click opens the
// menu of the dialect's operators.
class TvxUnionOperator : public QWidget, public IvxUnionOperatorControl
{
    Q_OBJECT

public:
    TvxUnionOperator(TvxQueryBase *AOwner, TvxUnionNavBar *ABar);

    TvxQueryBase *QueryBase() const { return fQueryBase; }
    QString UnionOperator() const { return fUnionOperator; }
    bool All() const { return fAll; }
    // The short caption (u, ua, e, i, m) and the hint (the operator in words).
    QString Caption() const { return fCaption; }

    // IvxUnionOperatorControl
    void RefreshFromOwner(TvxQueryBuilderControlOwner *) override {}
    void SetOperator(const QString &AText) override;
    void SetAll(bool AValue) override;
    // Fills the builder's popup menu with the operators (checked: the one in use).
    void BuildPopupMenu();

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;

private:
    void UpdateCaption();
    void AdjustSize();

    TvxQueryBase *fQueryBase;
    TvxUnionNavBar *fBar;
    QString fUnionOperator = QStringLiteral("union");
    bool fAll = false;
    QString fCaption;
};
