#pragma once
// The demonstration program's main window: a multiple-document frame with
// one query window per open query; its menus, tool bar and actions work on
// the current query window (CurrentQueryBuilder), which is never left
// pointing at a closed window.
//
//     TMainForm main;  main.show();
//     main.OpenQuery(QStringLiteral("Noname1"), connectionName, factory, false);

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class QTranslator;
class TvxEditActions;
class TvxQBLocalizerForm;
class TfmSQLBuilderOptions;
class TfmZKDBuilder;
class TfmZKDMetadata;
class TfmZKDOptions;
class TZKDBaseConnectionFactory;

class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget *AParent = nullptr);
    ~TMainForm() override;

    // The current query window, or nil (also after it was closed).
    TfmZKDBuilder *CurrentQueryBuilder() const { return fCurrentQueryBuilder.data(); }
    QMdiArea *MdiArea() const { return fMdiArea; }
    int QueryWindowCount() const;

    // Places a query window made by OpenQueryWindow in the frame.
    void AddQueryWindow(TfmZKDBuilder *AWindow);
    // Opens a query window on a known connection (no connection dialog).
    TfmZKDBuilder *OpenQuery(const QString &AFileName, const QString &AConnectionName,
                             TZKDBaseConnectionFactory *AFactory, bool ANeedPrompt);

    // The actions' effects on the current window.
    void QueryParse();
    void QueryBuild();
    void QueryRun();
    void QueryStats();
    // The text the last statistics dialog showed.
    QString LastStatisticsText() const { return fLastStatisticsText; }
    // Shows the statistics dialog modally (true) or not (false; tests and screenshots).
    bool ModalStatistics = true;

    QAction *acFileNew, *acFileOpen, *acFileClose, *acFileSave, *acFileSaveAs, *acFileExit;
    QAction *acEditCut, *acEditCopy, *acEditPaste, *acEditSelectAll;
    QAction *acQueryParse, *acQueryBuild, *acQueryRun, *acQueryStats;
    QAction *acOfflineMode, *acEditMetadata, *acLoadMetadataFromXML, *acSaveMetadataToXML, *acMetadataSetup;
    QAction *acVisualSetup;
    QAction *acWindowCascade, *acWindowTileHorizontal, *acWindowTileVertical, *acWindowMinimizeAll,
        *acWindowArrangeAll;
    QAction *acHelpAbout;
    QMenu *miFile = nullptr;
    QMenu *miEdit = nullptr;
    QMenu *miQuery = nullptr;
    QMenu *miMetadata = nullptr;
    QAction *miOfflineMode = nullptr;
    QMenu *miOptions = nullptr;
    QMenu *miLanguages = nullptr;
    QAction *miAddLanguage = nullptr;
    QAction *miDefault = nullptr;
    QMenu *miWindow = nullptr;
    QMenu *miHelp = nullptr;
    QToolBar *ToolBar = nullptr;

    // Sets the actions from AWindow (activation, run state, EditorChanged).
    void RefreshActionsFor(TfmZKDBuilder *AWindow);
    // Tile Horizontally (Qt::Vertical: the windows one above the other, each
    // as wide as the frame) and Tile Vertically (Qt::Horizontal: side by side,
    // each as high as the frame). Minimized windows stay where they are.
    void TileQueryWindows(Qt::Orientation AOrientation);
    // Rebuilds the Languages menu (done each time it opens).
    void BuildLanguagesMenu();

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void CreateActions();
    void CreateMenus();
    // Sets every caption and hint in the current language.
    void Localize();
    // Qt's own texts (standard buttons, file dialogs) in the current language.
    void ApplyQtTranslations();
    void SubWindowActivated(QMdiSubWindow *AWindow);
    void UpdateIdleActions();
    void FileNew();
    void FileOpen();
    void FileSave();
    void FileSaveAs();
    void OfflineMode();
    void VisualSetup();
    void MetadataSetup();
    void LoadMetadataFromXML();
    void SaveMetadataToXML();
    void AddLanguage();

    QMdiArea *fMdiArea = nullptr;
    // The Edit actions on the focused control.
    TvxEditActions *fEditActions = nullptr;
    TvxQBLocalizerForm *fLocalizer = nullptr;
    std::unique_ptr<QTranslator> fQtTranslator;
    QPointer<TfmZKDBuilder> fCurrentQueryBuilder;
    QString fLastStatisticsText;
    QString fInitialFolder;
};

namespace zkddemo {
// The process-wide forms (nil before start-up made them).
TMainForm *MainForm();
TfmZKDOptions *OptionsDialog();
TfmSQLBuilderOptions *SQLFormatDialog();
TfmZKDMetadata *MetadataDialog();
// Start-up: makes the main window and the three dialogs that live until exit.
void CreateProcessForms();
void FreeProcessForms();
} // namespace zkddemo
