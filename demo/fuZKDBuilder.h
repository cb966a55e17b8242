#pragma once
// The query window: one query over one saved connection. The builder page
// holds the tools (query tree, dialect and server version, properties, add
// object, derived table, union members, connect, metadata), the query
// builder and the SQL editor below it; the result page the criteria builder,
// a data navigator and the result grid. The editor and the visual query stay in step
// through the plain-text SQL builder; Run opens the query on a read-only
// copy of the connection where the driver has one, and every change the
// criteria builder makes to the transformer re-opens it.
//
//     TfmZKDBuilder *w = OpenQueryWindow(QStringLiteral("Noname1"));  // asks for the connection
//     w->SetIsRun(true);                                                // F10

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QScrollArea;
class QLabel;
class QLineEdit;
class QSplitter;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class TDataNavigator;
class TvxBaseMetadataProvider;
class TvxBaseSQLBuilder;
class TvxBaseSyntaxProvider;
class TvxCriteriaBuilder;
class TvxExpressionEditor;
class TvxQueryBuilder;
class TvxQueryBuilderCore;
class TvxQueryTransformer;
class TvxSQLBuilderPlainText;
class TvxSqlTextEditor;
class TvxQBLocalizerForm;
class TZKDBaseConnectionFactory;
struct TvxPos;

namespace vxplatform {
class TDataSet;
class TParams;
} // namespace vxplatform

namespace zkddemo {

// Message boxes and questions of the demo. Tests and --screenshot runs
// replace them (no modal box then); by default they are message boxes.
struct TPrompts {
    std::function<void(const QString &AText)> ShowMessage;
    // An error; when not set, ShowMessage takes it.
    std::function<void(const QString &AText)> ShowError;
    std::function<bool(const QString &AText)> Confirm;  // Yes / No
    // The universal dialect's parameters dialog; true on "Ok".
    std::function<bool(QObject *AProvider)> SyntaxParams;
};
TPrompts &Prompts();
void ShowMessage(const QString &AText);
// An error, in a box with the critical icon.
void ShowError(const QString &AText);
// An error while AKeepUsable, another window the person works in (the SQL
// editor's find dialog), is open: the box with the critical icon blocks no
// window and is placed on AKeepUsable's screen where it covers none of it.
// The prompts replace it as they replace ShowError (nil is returned then).
QWidget *ShowErrorBeside(QWidget *AKeepUsable, QWidget *AParent, const QString &AText);
bool Confirm(const QString &AText);

// The metadata cache file of a connection: the user's cache folder
// ("metadata" under QStandardPaths::CacheLocation), the connection name with
// "\", "?", "*", "/" and control characters replaced by "_", and ".xml".
// Empty (no cache) for an empty name, "." or "..".
QString MetadataCacheFile(const QString &AConnectionName);

} // namespace zkddemo

class TfmZKDBuilder : public QWidget
{
    Q_OBJECT
public:
    // Sets up the builder through AConnectionFactory (a connection error
    // propagates, and no window is made).
    TfmZKDBuilder(QWidget *AParent, const QString &AConnectionName, TZKDBaseConnectionFactory *AConnectionFactory,
                  bool ANeedPrompt);
    ~TfmZKDBuilder() override;

    QString ConnectionName() const { return fConnectionName; }
    QString GetCurrentEditorText() const;
    void ReadSQLFromFile(const QString &AFileName);
    void SaveSQLToFile(const QString &AFileName);

    bool IsRun() const { return fRun; }
    void SetIsRun(bool Value);
    bool EditorChanged() const { return fEditorChanged; }
    void SetEditorChanged(bool Value);
    TvxBaseMetadataProvider *MetadataProvider() const { return fMetadataProvider; }
    bool IsDestroying() const { return fDestroying; }
    // The login was cancelled while the connection was set up.
    bool IsCancelled() const { return fCancelled; }

    void WorkOffline();
    void WorkOnline();

    // Hands on what the person typed and has not handed on yet, as leaving
    // the control would: an open cell of the columns grid is written to the
    // query, and the SQL editor's changed text is given to the builder. A
    // command that reads or changes the query calls this first, whether it
    // comes from a key, a menu, the main tool bar or the window's tools (keys,
    // menus and the tool bar take no focus, so the control is not left).
    // False when the builder could not read the editor's text, now or when
    // the editor was left since: the error is shown, the text stays as typed
    // and the command does not go on.
    bool TakePendingEdits();
    // Only the open cell of the columns grid (the SQL editor's text stays as typed).
    void CommitOpenCell();

    // Dialect codes and the syntax controls.
    void ApplyDialectCode(int ACode);
    void ReplaceSyntaxProvider(TvxBaseSyntaxProvider *AProvider);
    TvxBaseSyntaxProvider *EnsureSyntaxProviderClass(const QMetaObject *AClass);
    void UpdateSyntaxControls();
    void ApplySyntaxControls();
    void SyntaxControlsChanged();

    // The text and rows of the last run (for the window's tests).
    QString ExecutedSql() const { return fExecutedSql; }
    vxplatform::TDataSet *Dataset() const { return fDataset.get(); }

    // Builder page.
    QStackedWidget *Pages = nullptr;
    QWidget *tsBuilder = nullptr;
    QWidget *tsResult = nullptr;
    QScrollArea *ToolsScroll = nullptr;  // holds the row of tools
    QToolButton *sbShowQueryTree = nullptr;
    QLabel *lblSyntax = nullptr;
    QComboBox *cbSyntaxProvider = nullptr;
    QWidget *pnlServerVersion = nullptr;
    QLabel *lblServerVersion = nullptr;
    QStackedWidget *pnlVersions = nullptr;
    QLineEdit *edMyVersion = nullptr;
    QComboBox *cbMSVersion = nullptr;
    QComboBox *cbOracleVersion = nullptr;
    QComboBox *cbFirebirdVersion = nullptr;
    QComboBox *cbInformixVersion = nullptr;
    QComboBox *cbAccessVersion = nullptr;
    QComboBox *cbSybaseVersion = nullptr;
    QToolButton *sbQueryProperties = nullptr;
    QToolButton *sbAddObject = nullptr;
    QToolButton *sbAddDerivedTable = nullptr;
    QToolButton *sbAddUnionSubquery = nullptr;
    QToolButton *sbCopyUnionSubquery = nullptr;
    QToolButton *sbConnect = nullptr;
    QToolButton *sbEditMetadataContainer = nullptr;
    QSplitter *Splitter = nullptr;
    TvxQueryBuilder *QueryBuilder = nullptr;
    TvxSqlTextEditor *sqlEditor = nullptr;
    TvxSQLBuilderPlainText *vxSQLBuilderPlainText = nullptr;
    // Result page.
    TvxCriteriaBuilder *vxCriteriaBuilder1 = nullptr;
    TvxExpressionEditor *vxExpressionEditor1 = nullptr;
    TvxQueryTransformer *vxQueryTransformer1 = nullptr;
    TDataNavigator *DBNavigator = nullptr;
    QTableWidget *Grid = nullptr;
    QLabel *lblRows = nullptr;

    // Called when the run state or EditorChanged changes, and on activation.
    std::function<void(TfmZKDBuilder *)> OnRefreshActions;

    // The colours the components give as fixed values (link lines, line
    // numbers, the SQL text's keywords, functions, comments, strings and
    // numbers) made readable on the current palette: on a dark one each
    // default becomes a light counterpart, and back on a light one. Colours
    // set to anything else are left alone. Runs again when the palette changes.
    void ApplyPaletteColors();

protected:
    bool eventFilter(QObject *AObject, QEvent *AEvent) override;
    bool event(QEvent *AEvent) override;

private:
    void CreateControls();
    void FitToolsScroll();
    void Localize();
    void HandleMetadataCache();
    void SQLBuilderSQLUpdated();
    void TransformerSQLUpdated();
    void EditorExited();
    // Gives the editor's text to the builder (fSQLRejected tells the outcome).
    void GiveEditorText();
    void SQLError(const QString &AError, const TvxPos &APos);
    void OpenResultDataset(const QString &ASql, const vxplatform::TParams *AParams);
    void ShowDataset();
    void FreeDataset();
    void RefreshActions();
    void AddUnionSubquery();
    void CopyUnionSubquery();
    void AddDerivedTable();

    QString fConnectionName;
    TZKDBaseConnectionFactory *fConnectionFactory;
    bool fSQLChanged = false;
    bool fEditorChanged = false;
    bool fRun = false;
    bool fLoadingUI = false;
    bool fOfflineModeReady = false;
    bool fDestroying = false;
    bool fCancelled = false;
    // The builder reported an error in SQL text given to it (set by SQLError).
    bool fSQLError = false;
    // The editor's text was refused by the builder and neither it nor the
    // builder's SQL has changed since.
    bool fSQLRejected = false;
    TvxBaseMetadataProvider *fMetadataProvider = nullptr;
    // The read-only copy of the provider's connection the results are read through.
    QObject *fRunConnection = nullptr;
    std::unique_ptr<vxplatform::TDataSet> fDataset;
    std::unique_ptr<vxplatform::TParams> fStoredParams;
    std::unique_ptr<TvxQueryBuilderCore> fInternalQueryBuilder;
    QString fExecutedSql;
    TvxQBLocalizerForm *vxQBLocalizerForm1 = nullptr;
    // The error box shown beside the editor's find dialog (one at a time).
    QPointer<QWidget> fErrorBesideFind;
};

// Asks for a connection (the connection dialog) and opens a query window on
// it inside AParent's area through AOpen; nil when cancelled.
TfmZKDBuilder *OpenQueryWindow(const QString &AFileName,
                               const std::function<void(TfmZKDBuilder *)> &AOpen = nullptr);
// Opens a query window on a known connection (no dialog).
TfmZKDBuilder *OpenQueryWindowOn(const QString &AFileName, const QString &AConnectionName,
                                 TZKDBaseConnectionFactory *AConnectionFactory, bool ANeedPrompt,
                                 const std::function<void(TfmZKDBuilder *)> &AOpen = nullptr);
