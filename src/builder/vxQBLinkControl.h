#pragma once
// The line of one link on the design pane: a child window of the pane's
// canvas spanning the two linked rows of the two boxes plus margins, below
// the boxes. It paints nothing but the line (what lies beneath shows
// through) and leaves the mouse to the pane: the pane asks each line
// whether a press falls within 6 pixels of it (HitTest) and hands the press
// over (HandleMousePress, HandleDoubleClick, HandleContextMenu). A focused
// line takes Delete; a double click opens the join dialog; the context menu
// changes the join kind.
//
// The line has 4 points in the window's coordinates: on the left data
// source's box edge, the end of its 16-pixel stub, the end of the right box's
// stub, on the right box's edge.

#include <QWidget>

#include "model/vxLink.h"
#include "model/vxLinkPainters.h"

class TvxQueryBuilder;
class TvxPopupMenu;

class TvxQueryBuilderLinkControl : public QWidget, public IvxLinkControl
{
    Q_OBJECT

public:
    TvxQueryBuilderLinkControl(TvxLink *ALink, TvxQueryBuilder *AQueryBuilder, QWidget *ACanvas);
    ~TvxQueryBuilderLinkControl() override;

    TvxLink *Link() const { return fLink; }
    TvxConnectSide FirstSide() const { return fFirstSide; }
    TvxConnectSide SecondSide() const { return fSecondSide; }
    const TvxQueryBuilderPointArray &Line() const { return fLine; }

    // IvxControl / IvxLinkControl
    void RefreshFromOwner(TvxQueryBuilderControlOwner *AOwner) override;
    void UpdateLine() override { UpdateLinkGeometry(); }
    void Invalidate() override;

    void UpdateLinkGeometry();
    // APos (window coordinates) lies within 6 pixels of the line.
    bool HitTest(const QPoint &APos) const;
    static bool HitSegment(const QPoint &AFrom, const QPoint &ATo, const QPoint &APos, int ADistance = 6);
    // Shown focused: focused itself, or a natural link of an owner whose
    // natural links are lit.
    bool ShownFocused() const;

    // Presses the pane hands over (APos: window coordinates).
    void HandleMousePress(QMouseEvent *AEvent);
    void HandleDoubleClick();
    void HandleContextMenu(const QPoint &AGlobalPos);
    // The builder's menu filled with the link's commands (nil with
    // LinkManipulations lmDeny).
    TvxPopupMenu *GetPopupMenu();
    // Delete as the key does: nothing with lmDeny or when OnLinkDeleting
    // refuses.
    void DeleteLink();

    // The menu's commands.
    void MakeInner();
    void ToggleLeft();
    void ToggleRight();
    void MakeSpecial(TSQLJoinKindClass AKind);

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void focusInEvent(QFocusEvent *AEvent) override;
    void focusOutEvent(QFocusEvent *AEvent) override;

private:
    bool Denied() const;
    bool PressAllowed() const;
    // Begin and end an update of the link around ABody; then the owner
    // hears that the SQL changed and the line repaints.
    template <typename F>
    void RunCommand(F ABody);
    void RebuildNatural();
    void FocusChanged(bool AFocused);

    TvxLink *fLink = nullptr;
    TvxQueryBuilder *fQueryBuilder = nullptr;
    TvxConnectSide fFirstSide = csRight;
    TvxConnectSide fSecondSide = csLeft;
    TvxQueryBuilderPointArray fLine;
};
