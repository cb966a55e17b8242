#pragma once
// The metadata loading wizard: fills a catalog from a database server step by
// step. It asks for the SQL dialect and the kind of connection when the
// catalog's SQL context has none, shows the connection's settings frame (when
// the metadata provider offers one) with "Test Connection", lists the
// server's databases to tick, edits include and exclude filter items, asks
// for an XML file when the result must be saved, then loads object lists,
// relations, custom aggregates and fields while writing a log.
//
// It works on a temporary SQL context and catalog (copies of the edited
// ones); each database is loaded into the temporary catalog and then copied,
// object by object, into the edited catalog. The saved file holds every
// database loaded in the run. The dialog is accepted only when loading ran
// without a failure; a failed run leaves its log on screen and closes as
// cancelled.
//
// Pages and the run are driven through Next and Back, which raise the check
// messages (the buttons show them in a message box), so tests can walk them.

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class QAction;
class TvxBaseMetadataProvider;
class TvxBaseSQLContext;
class TvxBaseSyntaxProvider;
class TvxMetadataContainer;
class TvxMetadataFilter;
class TvxMetadataFilterItem;
class TvxQBLocalizerForm;
class TSQLQualifiedName;
class TSQLQualifiedNamesList;

class TfvxQBMetadataContainerLoad : public QDialog
{
    Q_OBJECT
public:
    // The pages in their order; a page not registered for this run never shows.
    enum TPageKind {
        pkWelcome,
        pkSyntax,
        pkConnectionType,
        pkConnectionOptions,
        pkDatabases,
        pkFilter,
        pkSaveToFile,
        pkLoading
    };

    // AMetadataContainer must not be nil; AMustSaveToFile adds the file page
    // and saves what was loaded to that file.
    TfvxQBMetadataContainerLoad(QWidget *AOwner, bool AMustSaveToFile, TvxMetadataContainer *AMetadataContainer);
    ~TfvxQBMetadataContainerLoad() override;

    QString GetXMLFileName() const;
    // Copies AFilter (another filter) into the wizard's own and lists it.
    void SetMetadataFilter(TvxMetadataFilter *AFilter);
    TvxMetadataFilter *MetadataFilter() const { return fMetadataFilter.get(); }

    // Next (and Load): checks the current page, raising its message when it
    // refuses; moves to the next enabled page; on the last page it loads.
    void Next();
    void Back();
    // The current page, and the kinds of the pages Next would walk through
    // now (registered and enabled), in order.
    TPageKind CurrentPage() const;
    QList<TPageKind> EnabledPages() const;
    // Loading ran and nothing failed.
    bool LoadSucceeded() const { return fLoadSucceeded; }
    // The log, line by line.
    QStringList LogLines() const;
    // The metadata provider chosen (or the context's own).
    TvxBaseMetadataProvider *UsedConnection() const { return fUsedConnection; }
    QWidget *ConnectionFrame() const { return fUsedConnectionProps.data(); }
    // The temporary context the wizard works on.
    TvxBaseSQLContext *TemporarySQLContext() const { return fTemporarySQLContext.get(); }

    // The line of a filter item in the filter list ("- sys.% (T,V)").
    static QString FilterItemText(TvxMetadataFilterItem *AItem);

    // Close, Esc and the window's button: OK after a successful run.
    void reject() override;

    // "Test Connection": the message it shows (also returned).
    QString TestConnection();

    // --- controls
    QStackedWidget *pcPages;
    QWidget *tsWelcome, *tsSyntax, *tsMetadata, *tsMetadataOpts, *tsLoadOpts, *tsFilter, *tsSaveToFile, *tsLoading;
    QCheckBox *cbClearBeforeLoading;
    QComboBox *cbSelectSyntax;
    QComboBox *cbSelectConnectionType;
    QLabel *lbNoteVCL;
    QWidget *pnlMetadataOpts;
    QPushButton *bConnectionTest;
    QListWidget *lDatabases;
    QListWidget *lbFilterItems;
    QToolButton *sbAddNewItem, *sbRemoveItem, *sbClear;
    QAction *aAddNewItem, *aRemoveItem, *aClear;
    QGroupBox *gbFilterItemOptions;
    QRadioButton *rbFilterInclude, *rbFilterExclude;
    QLineEdit *edFilterSchemaName, *edFilterObjectName;
    QCheckBox *cbFilterTables, *cbFilterViews, *cbFilterProcedures, *cbFilterSynonyms;
    QCheckBox *cbDontLoadSystemObjects;
    QLineEdit *eXMLFileName;
    QPushButton *bBrowse;
    QPlainTextEdit *mLog;
    QPushButton *bPrev, *bNext, *bLoad, *bClose;
    TvxQBLocalizerForm *Localizer;

    // The filter page's handlers (public for tests).
    void AddNewItem();
    void RemoveItems();
    void ClearItems();

private:
    void Localize();
    struct TPage
    {
        TPageKind Kind;
        QWidget *Sheet;
        std::function<void()> Prepare, Show, Check;
        bool Shown = false;
        bool Enabled = true;
    };

    QWidget *MakePage(const QString &AName, const QString &AHeader, QWidget *&AHeaderOut);
    void BuildPages();
    void RegisterPages();
    TPage *PageOf(TPageKind AKind);
    void SetPageEnabled(TPageKind AKind, bool AEnabled);
    void ClearShown(TPageKind AKind);
    void ActivatePage(TPage &APage);
    void UpdateButtons();
    void GuardedNext();

    void FreeCreatedSyntaxProviders();
    void FreeCreatedMetadataProviders();
    void FreeFrame();
    void PlaceFrame();

    void ShowWelcome();
    void ShowSyntax();
    void CheckSyntax();
    void ShowConnectionType();
    void CheckConnectionType();
    void PrepareConnectionOptions();
    void ShowConnectionOptions();
    void CheckConnectionOptions();
    void PrepareDatabases();
    void ShowDatabases();
    void CheckDatabases();
    void ReadDatabases();
    void ShowFilter();
    void ShowSaveToFile();
    void CheckSaveToFile();
    void ShowLoading();

    void SyntaxChanged();
    void ConnectionTypeChanged();
    void RefreshFilterList();
    void FilterSelectionChanged();
    void FilterControlsChanged();
    void UpdateFilterActions();

    void RunLoading();
    // One pass; false when a step failed (its message in AError).
    bool LoadPass(TSQLQualifiedName *ADatabase, QString &AError);
    void Log(const QString &ALine);
    void LogAppend(const QString &AText);

    TvxMetadataContainer *fEditedMetadataContainer;
    std::unique_ptr<TvxBaseSQLContext> fTemporarySQLContext;
    std::unique_ptr<TvxMetadataContainer> fTemporaryMetadataContainer;
    // What every pass of the run loaded, for the file.
    std::unique_ptr<TvxMetadataContainer> fLoadedMetadataContainer;
    std::vector<TPage> fPages;
    int fCurrentPage = 0;
    TvxBaseMetadataProvider *fUsedConnection = nullptr;
    QPointer<QWidget> fUsedConnectionProps;
    std::unique_ptr<TSQLQualifiedNamesList> fDatabases;
    int fDefaultDatabase = -1;
    bool fMustSaveToFile;
    bool fLoading = false;
    bool fLoadSucceeded = false;
    bool fLogStarted = false;
    std::unique_ptr<TvxMetadataFilter> fMetadataFilter;
    // The provider instances the wizard made for its lists (owned).
    std::vector<std::unique_ptr<TvxBaseSyntaxProvider>> fSyntaxProviders;
    std::vector<std::unique_ptr<TvxBaseMetadataProvider>> fMetadataProviders;
};

// Runs the wizard on a fresh, empty catalog with its own SQL context and
// saves the result to the file the user names: AFileName receives that name
// (also when cancelled); true when the wizard loaded and saved.
bool RunLoadMetadataWizard(QString &AFileName, QWidget *AParent = nullptr);

// The images of the wizard's filter actions and of the editor's remove
// button (a plus, a minus, a cross), drawn under their resource names.
void RegisterMetadataDialogImages();
