#pragma once
// The result page's data navigator: First, Prior, Next, Last and Refresh
// over the rows a grid shows. The current record is the grid's current row.
// First and Prior are enabled when the current row is not the first one,
// Next and Last when it is not the last one; Refresh whenever a result is
// open. Without an open result every button is disabled.
//
//     auto *nav = new TDataNavigator(page);
//     nav->SetGrid(grid);
//     nav->OnRefresh = [this] { ReopenResult(); };
//     nav->SetActive(true);   // a result is shown

#include <QWidget>

#include <functional>

class QTableWidget;
class QToolButton;

class TDataNavigator : public QWidget
{
    Q_OBJECT
public:
    enum TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbRefresh };

    explicit TDataNavigator(QWidget *AParent = nullptr);

    QTableWidget *Grid() const { return fGrid; }
    void SetGrid(QTableWidget *AGrid);
    // Whether a result is open (the grid shows it).
    bool Active() const { return fActive; }
    void SetActive(bool AValue);

    QToolButton *Button(TNavigateBtn AButton) const { return fButtons[AButton]; }
    // What a click on AButton does.
    void BtnClick(TNavigateBtn AButton);
    // Sets the buttons' enabled states from the grid's current row.
    void UpdateButtons();
    void Localize();

    // Reads the result again (Refresh); the navigator keeps the current row
    // where the new result still has it.
    std::function<void()> OnRefresh;

private:
    QTableWidget *fGrid = nullptr;
    bool fActive = false;
    QToolButton *fButtons[nbRefresh + 1] = {};
};
