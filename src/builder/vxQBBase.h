#pragma once
// Panels of the query builder: a panel whose four borders can be switched off
// one by one, and a panel split into a top and a bottom panel at a stored
// ratio (each union sub-query page: design pane above, columns grid below).

#include "builder/vxQBControls.h"

class TvxPanel : public TvxPanelBase
{
    Q_OBJECT
    Q_PROPERTY(bool TopBorder READ TopBorder WRITE SetTopBorder)
    Q_PROPERTY(bool LeftBorder READ LeftBorder WRITE SetLeftBorder)
    Q_PROPERTY(bool BottomBorder READ BottomBorder WRITE SetBottomBorder)
    Q_PROPERTY(bool RightBorder READ RightBorder WRITE SetRightBorder)
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE SetBorderWidth)

public:
    explicit TvxPanel(QWidget *AParent = nullptr);

    // A border that is switched off is covered by the children: the client
    // rectangle reaches the panel's edge on that side.
    bool TopBorder() const { return fTopBorder; }
    void SetTopBorder(bool AValue) { SetBorder(fTopBorder, AValue); }
    bool LeftBorder() const { return fLeftBorder; }
    void SetLeftBorder(bool AValue) { SetBorder(fLeftBorder, AValue); }
    bool BottomBorder() const { return fBottomBorder; }
    void SetBottomBorder(bool AValue) { SetBorder(fBottomBorder, AValue); }
    bool RightBorder() const { return fRightBorder; }
    void SetRightBorder(bool AValue) { SetBorder(fRightBorder, AValue); }
    // The thickness of each border (1 by default, before DPI scaling).
    int BorderWidth() const { return fBorderWidth; }
    void SetBorderWidth(int AValue);

    // The docking layout of the panel's children.
    TvxAlignLayout *AlignLayout() const { return fLayout; }
    // The rectangle the children are docked in.
    QRect ClientRect() const { return contentsRect(); }

protected:
    bool event(QEvent *AEvent) override;
    void paintEvent(QPaintEvent *AEvent) override;

private:
    void SetBorder(bool &AField, bool AValue);
    void UpdateClientRect();

    TvxAlignLayout *fLayout;
    int fBorderWidth = 1;
    bool fTopBorder = true;
    bool fLeftBorder = true;
    bool fBottomBorder = true;
    bool fRightBorder = true;
};

class TvxSplitPanel : public TvxPanel
{
    Q_OBJECT
    Q_PROPERTY(double Ratio READ Ratio WRITE SetRatio)
    Q_PROPERTY(bool ShowBottomPanel READ ShowBottomPanel WRITE SetShowBottomPanel)

public:
    explicit TvxSplitPanel(QWidget *AParent = nullptr);

    // The bottom panel's share of the height, 0 to 1 (0.3 by default; NaN gives 0.3).
    double Ratio() const { return fRatio; }
    void SetRatio(double AValue);
    bool ShowBottomPanel() const { return fShowBottomPanel; }
    void SetShowBottomPanel(bool AValue);

    TvxPanel *TopPanel() const { return fTopPanel; }
    TvxSplitter *Splitter() const { return fSplitter; }
    TvxPanel *BottomPanel() const { return fBottomPanel; }

    // Gives the bottom panel its share of the height; closes it when hidden or
    // when the panel is too low (10 pixels or less left above it).
    void ApplyRatio();
    // Takes the ratio and the shown state from the bottom panel's height (after a drag).
    void StoreRatio();

protected:
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    static double ClampRatio(double AValue);

    double fRatio = 0.3;
    TvxPanel *fTopPanel = nullptr;
    TvxSplitter *fSplitter = nullptr;
    TvxPanel *fBottomPanel = nullptr;
    bool fShowBottomPanel = true;
};
