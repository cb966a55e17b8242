#pragma once
// What a condition item needs of the lookup window, the drop-down from which
// a value is picked for the open value editor. The window registers its
// factory here; while none is registered, the lookup button does nothing.

#include <QPoint>
#include <QString>
#include <QVariant>

#include <climits>
#include <functional>

#include "criteria/vxCriteriaBuilderListPopup.h"

class IvxLookupForm
{
public:
    virtual ~IvxLookupForm() = default;
    virtual QVariant CurrentValue() const = 0;
    virtual bool IsVisible() const = 0;
    // Closes the window; it frees itself.
    virtual void Close() = 0;

    // The window lost the focus or a value was chosen.
    std::function<void()> OnDone;
    std::function<void()> OnCurrentValueChanged;
};

struct TvxLookupParams
{
    TvxBaseSQLContext *SQLContext = nullptr;
    TvxLookupFormKind Kind = lfkDistinct;
    QString KeyField;
    QString Table;
    QString Sql;
    QVariant CurrentValue;
    TvxKindOfType ValueKind = kotUnknown;
    QString DateFormat;
    QString TimeFormat;
    QString DateTimeFormat;
    QChar DecimalSeparator;
    // The window's top-left corner in screen coordinates, below the edit box
    // whose top is AnchorTop (when there is no room below, the window opens
    // above it; INT_MIN: the top of At).
    QPoint At;
    int AnchorTop = INT_MIN;
};

using TvxLookupFactory = std::function<IvxLookupForm *(QWidget *AOwner, const TvxLookupParams &AParams)>;
TvxLookupFactory &vxLookupFactory();

// ---------------------------------------------------------------------------
// The lookup window.
//
// A borderless drop-down listing either the rows of the table a foreign key
// refers to (lfkForeignKey) or the distinct values of one column of a query
// (lfkDistinct). It reads through a private query builder and a query
// result transformer, one page of 100 rows at a time: "100 more" fetches the
// next page only (OFFSET/LIMIT of the dialect, ordered by the key so pages
// neither overlap nor skip), "Load all" the rest. A filter box keeps the rows
// whose key contains a text (string keys only, "%" and "_" taken as plain
// characters). Typing in the grid moves to the next row whose value starts
// with the typed text and highlights it.

#include <QAbstractTableModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QWidget>

#include <memory>

#include "platform/DataSet.h"

class TvxBaseSyntaxProvider;
class TvxBaseMetadataProvider;
class TvxMetadataContainer;
class TvxQueryBuilderCore;

// Lets a borderless window be resized from a band of 5 pixels along its edges.
class TvxEdgeResizer : public QObject
{
public:
    // Watches ATop and all its children (those made later too).
    explicit TvxEdgeResizer(QWidget *ATop);
    // The edges a point (window coordinates) grabs; none inside.
    static Qt::Edges HitTest(const QPoint &APoint, const QSize &ASize);

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    QWidget *fTop;
    Qt::Edges fEdges;
    QPoint fStart;
    QRect fStartGeometry;
};

// The rows fetched so far, with their display texts.
class TvxLookupModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex &AParent = QModelIndex()) const override;
    int columnCount(const QModelIndex &AParent = QModelIndex()) const override;
    QVariant data(const QModelIndex &AIndex, int ARole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;

    void Reset(const vxplatform::TFieldDefs &ADefs);
    void Append(const QList<QVariantList> &ARows);
    const QVariant &Value(int ARow, int AColumn) const { return fRows.at(ARow).at(AColumn); }
    int FieldIndex(const QString &AName) const;
    vxplatform::TFieldType FieldType(int AColumn) const { return fDefs.at(AColumn).DataType(); }
    // The text a cell shows.
    QString DisplayText(int ARow, int AColumn) const;

    QString DateFormat, TimeFormat, DateTimeFormat; // Qt notation
    QChar DecimalSeparator;

private:
    QList<vxplatform::TFieldDef> fDefs;
    QList<QVariantList> fRows;
};

// Type-ahead search in a grid: typed characters build a prefix; the cursor
// goes to the next row whose text in the current column starts with it.
class TvxIncrementalGridSearchController : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // Raises "Grid must be the TDBGrid." for anything but a table view over a lookup model.
    static TvxIncrementalGridSearchController *CreateFromGrid(QObject *AGrid);
    explicit TvxIncrementalGridSearchController(QTableView *AGrid);
    ~TvxIncrementalGridSearchController() override;

    const QString &SearchString() const { return fSearchString; }
    void ClearSearchString();
    // Moves to the row; false (the row unchanged) when none matches.
    bool Search(int AColumn);

    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    QTableView *fGrid;
    QString fSearchString;
};

class TvxLookupForm : public QWidget, public IvxLookupForm
{
    Q_OBJECT

public:
    TvxLookupForm(QWidget *AOwner, TvxBaseSyntaxProvider *ASyntaxProvider, TvxBaseMetadataProvider *AMetadataProvider,
                  TvxMetadataContainer *ACatalog, TvxLookupFormKind AFormKind, const QString &AKeyField,
                  const QString &ASQL);
    ~TvxLookupForm() override;

    static TvxLookupForm *CreateSelectorFromQuery(QWidget *AOwner, TvxBaseSyntaxProvider *ASyntaxProvider,
                                                  TvxBaseMetadataProvider *AMetadataProvider,
                                                  TvxMetadataContainer *ACatalog, TvxLookupFormKind AFormKind,
                                                  const QString &AKeyField, const QString &ASQL);
    // All columns of ATableName (a name from the catalog).
    static TvxLookupForm *CreateSelectorFromTable(QWidget *AOwner, TvxBaseSyntaxProvider *ASyntaxProvider,
                                                  TvxBaseMetadataProvider *AMetadataProvider,
                                                  TvxMetadataContainer *ACatalog, TvxLookupFormKind AFormKind,
                                                  const QString &AKeyField, const QString &ATableName);

    // At AGlobal, kept whole on the screen; with no room below, above AAnchorTop.
    void ShowAt(const QPoint &AGlobal, int AAnchorTop = INT_MIN);
    // Fetches the next ACount rows (0: all the rest); the number added.
    int FetchData(int ACount);

    QVariant CurrentValue() const override { return fCurrentValue; }
    void SetCurrentValue(const QVariant &AValue);
    bool IsVisible() const override { return isVisible(); }
    void Close() override;

    TvxLookupFormKind FormKind() const { return fFormKind; }
    int Records() const { return fRecords; }
    const QString &Filter() const { return fFilter; }
    // Display formats in the pack's notation (dd.mm.yyyy hh:nn); empty: the system's.
    void SetDisplayFormats(const QString &ADate, const QString &ATime, const QString &ADateTime, QChar ADecimal);
    // The kind of the value edited, used when the key column's type is unknown.
    void SetValueKind(TvxKindOfType AValue) { fValueKind = AValue; }

    QLineEdit *FilterEdit() const { return fFilterEdit; }
    QLabel *FilterLabel() const { return fFilterLabel; }
    QToolButton *ApplyFilterButton() const { return fApplyFilter; }
    QToolButton *ClearFilterButton() const { return fClearFilter; }
    QTableView *Grid() const { return fGrid; }
    TvxLookupModel *Model() const { return fModel; }
    QPushButton *LoadMoreButton() const { return fLoadMore; }
    QPushButton *LoadAllButton() const { return fLoadAll; }
    TvxIncrementalGridSearchController *SearchController() const { return fSearch; }
    // The statements the fetches ran, in order.
    const QStringList &ExecutedSql() const { return fExecutedSql; }

    std::function<void()> OnSelectCurrentValue;
    std::function<void()> OnFocusLost;
    std::function<void(QObject *ASender, vxplatform::TDataSet *ADataSet)> OnCustomizeLookupDataset;

    // The size the user gave the last window of a kind in this run (empty: none).
    static QSize RememberedSize(TvxLookupFormKind AKind);
    static void ForgetSizes();

    void ApplyFilterClick();
    void ClearFilterClick();
    void SelectCurrentRow();

protected:
    void showEvent(QShowEvent *AEvent) override;
    void hideEvent(QHideEvent *AEvent) override;
    void paintEvent(QPaintEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    bool event(QEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void LocalizeCaptions();
    // While shown, the window follows a change of language.
    void LanguageChanged(QObject *ASender);
    void SetFollowsLanguage(bool AValue);
    void SaveFormSize();
    void FitDistinctColumn();
    void LocateCurrentValue();
    void RowChanged();
    void HideSilently();
    bool HandleKey(QKeyEvent *AKey, bool AInFilter);

    std::unique_ptr<TvxQueryBuilderCore> fQueryBuilder;
    TvxLookupFormKind fFormKind;
    QString fKeyFieldName;
    int fKeyColumn = -1;
    int fRecords = 0;
    bool fAllFetched = false;
    QString fFilter;
    QVariant fCurrentValue;
    TvxKindOfType fValueKind = kotUnknown;
    bool fProgramResize = false;
    bool fShownOnce = false;
    bool fFollowsLanguage = false;
    bool fPositioning = false;
    QStringList fExecutedSql;

    QLabel *fFilterLabel;
    QLineEdit *fFilterEdit;
    QToolButton *fApplyFilter;
    QToolButton *fClearFilter;
    QTableView *fGrid;
    TvxLookupModel *fModel;
    QPushButton *fLoadMore;
    QPushButton *fLoadAll;
    TvxIncrementalGridSearchController *fSearch = nullptr;
};
