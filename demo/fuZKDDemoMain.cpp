/*
 * Creates the process-wide main window with its shared dialogs and carries out the commands of its
 * menus and tool bar. Query windows sit in MDI subwindows; fCurrentQueryBuilder follows the active
 * one, and the action states are derived from it. Handlers that act on a query fetch the current
 * window, return if there is none, and work on its query builder core or editor.
 * CreateProcessForms has to run before the dialogs are used, and FreeProcessForms deletes the main
 * window and resets the dialog pointers. Localize fills in the captions, at construction and again
 * when the localizer calls for it.
 */
#include "demo/fuZKDDemoMain.h"

#include "builder/vxQBMetadataContainerEditor.h"
#include "builder/vxQBUnitServices.h"
#include "builder/vxQueryBuilder.h"
#include "core/vxQBLocalizer.h"
#include "core/vxQBTexts.h"
#include "demo/fuQueryStats.h"
#include "demo/fuSQLBuilderOptions.h"
#include "demo/fuZKDForms.h"
#include "widgets/vxMenuAccelerators.h"
#include "demo/fuZKDBuilder.h"
#include "demo/fuZKDMetadata.h"
#include "demo/fuZKDOptions.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataProvider.h"
#include "model/vxDialogLaunchers.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxQueryBuilderOptions.h"
#include "model/vxSQLBuilderPlainText.h"
#include <QPlainTextEdit>
#include <QToolButton>
#include "widgets/vxEditCommands.h"
#include "widgets/vxEventGuard.h"
#include "widgets/vxQBLocalizerForm.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTranslator>

namespace zkddemo {

namespace {
// A QPointer empties itself when the form is deleted; the three dialog pointers below are plain
// ones and are reset by FreeProcessForms.
QPointer<TMainForm> gMainForm;
TfmZKDOptions *gOptions = nullptr;
TfmSQLBuilderOptions *gFormat = nullptr;
TfmZKDMetadata *gMetadata = nullptr;
} // namespace

TMainForm *MainForm()
{
    return gMainForm.data();
}
// Null until CreateProcessForms has run and again after FreeProcessForms, as with the other two
// dialog getters; VisualSetup and MetadataSetup test for it.
TfmZKDOptions *OptionsDialog()
{
    return gOptions;
}
TfmSQLBuilderOptions *SQLFormatDialog()
{
    return gFormat;
}
TfmZKDMetadata *MetadataDialog()
{
    return gMetadata;
}

void CreateProcessForms()
{
    // The builder's metadata wizard and container editor serve the XML
    // connections before any query window exists.
    RegisterMetadataDialogs();
    InstallScreenFit();
    InstallReadableCheckBoxes();
    // Each form is made only if it is missing, so a second call keeps the existing ones. The main
    // form comes first because the dialogs are constructed with it.
    if (!gMainForm)
        gMainForm = new TMainForm();
    // The format dialog must exist before the options dialog, which takes it as an argument.
    if (!gFormat)
        gFormat = new TfmSQLBuilderOptions(gMainForm);
    if (!gOptions)
        gOptions = new TfmZKDOptions(gMainForm, QString(), gFormat);
    if (!gMetadata)
        gMetadata = new TfmZKDMetadata(gMainForm);
}

void FreeProcessForms()
{
    // The dialogs are not deleted one by one: they were constructed with the main form, and their
    // pointers are just reset so that the getters return null afterwards.
    delete gMainForm.data();
    gOptions = nullptr;
    gFormat = nullptr;
    gMetadata = nullptr;
    RemoveScreenFit();
}

} // namespace zkddemo

namespace {

// AName becomes the object name, by which findChild can look the action up. An empty shortcut, be
// it the default or a standard key that the platform does not bind, leaves the action without one.
QAction *NewAction(QObject *AOwner, const char *AName, const QKeySequence &AShortcut = QKeySequence())
{
    auto *a = new QAction(AOwner);
    a->setObjectName(QLatin1String(AName));
    if (!AShortcut.isEmpty())
        a->setShortcut(AShortcut);
    return a;
}

// The locale of Qt's own translations for a built-in language; empty for
// English and for languages added from files.
QString QtLocaleOf(const QString &ALanguageName)
{
    // The table is built once, on the first call. value() returns an empty string for a name that
    // is not listed, and ApplyQtTranslations then loads nothing.
    static const QHash<QString, QString> kLocales = {
        {QStringLiteral("German"), QStringLiteral("de")},   {QStringLiteral("Spanish"), QStringLiteral("es")},
        {QStringLiteral("Italian"), QStringLiteral("it")},  {QStringLiteral("Chinese"), QStringLiteral("zh_CN")},
        {QStringLiteral("Czech"), QStringLiteral("cs")},    {QStringLiteral("Portuguese(Brazil)"), QStringLiteral("pt_BR")},
        {QStringLiteral("Turkish"), QStringLiteral("tr")},  {QStringLiteral("Japanese"), QStringLiteral("ja")},
        {QStringLiteral("Russian"), QStringLiteral("ru")},  {QStringLiteral("Swedish"), QStringLiteral("sv")},
        {QStringLiteral("French"), QStringLiteral("fr")},   {QStringLiteral("Bulgarian"), QStringLiteral("bg")},
        {QStringLiteral("Greek"), QStringLiteral("el")},    {QStringLiteral("Farsi"), QStringLiteral("fa")},
        {QStringLiteral("Polish"), QStringLiteral("pl")},   {QStringLiteral("Dutch"), QStringLiteral("nl")},
    };
    return kLocales.value(ALanguageName);
}

// The hint goes both to the status bar and to the tool tip; without setToolTip Qt would derive the
// tip from the caption.
void SetActionTexts(QAction *AAction, const QString &ACaption, const QString &AHint)
{
    AAction->setText(ACaption);
    AAction->setStatusTip(AHint);
    AAction->setToolTip(AHint);
}

} // namespace

TMainForm::TMainForm(QWidget *AParent) : QMainWindow(AParent)
{
    setObjectName(QStringLiteral("TMainForm"));
    fMdiArea = new QMdiArea(this);
    fMdiArea->setObjectName(QStringLiteral("MdiArea"));
    fMdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    fMdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(fMdiArea);
    connect(fMdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *w) { SubWindowActivated(w); });
    fInitialFolder = QApplication::applicationDirPath();
    // The order matters: CreateMenus puts the actions into the menus, and Localize dereferences
    // the actions, menus and tool bar that these two make.
    CreateActions();
    CreateMenus();
    fLocalizer = new TvxQBLocalizerForm(this);
    fLocalizer->OnLocalize = [this](QObject *) { Localize(); };
    fLocalizer->Loaded();
    Localize();
    statusBar()->showMessage(QString());
    // With no query window yet, these two calls switch off saving, building, running, offline mode
    // and the commands that edit, load or save metadata.
    RefreshActionsFor(nullptr);
    UpdateIdleActions();
    resize(1200, 800);
}

TMainForm::~TMainForm()
{
    // The query windows go first: they use the dialogs and the factories.
    // None becomes current while they go (a window half destroyed would).
    disconnect(fMdiArea, nullptr, this, nullptr);
    // Cleared by hand because the activation signal was just disconnected; the destroyed handlers
    // of the windows then find no current window.
    fCurrentQueryBuilder.clear();
    // subWindowList() returns a list of its own, so deleting a window does not disturb the loop.
    for (QMdiSubWindow *w : fMdiArea->subWindowList())
        delete w;
}

void TMainForm::CreateActions()
{
    acFileNew = NewAction(this, "acFileNew", QKeySequence::New);
    acFileOpen = NewAction(this, "acFileOpen", QKeySequence::Open);
    acFileClose = NewAction(this, "acFileClose");
    acFileSave = NewAction(this, "acFileSave", QKeySequence::Save);
    acFileSaveAs = NewAction(this, "acFileSaveAs");
    acFileExit = NewAction(this, "acFileExit");
    acEditCut = NewAction(this, "acEditCut", QKeySequence::Cut);
    acEditCopy = NewAction(this, "acEditCopy", QKeySequence::Copy);
    acEditPaste = NewAction(this, "acEditPaste", QKeySequence::Paste);
    acEditSelectAll = NewAction(this, "acEditSelectAll", QKeySequence::SelectAll);
    acQueryParse = NewAction(this, "acQueryParse", QKeySequence(Qt::Key_F5));
    acQueryBuild = NewAction(this, "acQueryBuild", QKeySequence(Qt::Key_F9));
    acQueryRun = NewAction(this, "acQueryRun", QKeySequence(Qt::Key_F10));
    acQueryStats = NewAction(this, "acQueryStats", QKeySequence(Qt::Key_F7));
    acOfflineMode = NewAction(this, "acOfflineMode");
    acEditMetadata = NewAction(this, "acEditMetadata");
    acLoadMetadataFromXML = NewAction(this, "acLoadMetadataFromXML");
    acSaveMetadataToXML = NewAction(this, "acSaveMetadataToXML");
    acMetadataSetup = NewAction(this, "acMetadataSetup");
    acVisualSetup = NewAction(this, "acVisualSetup");
    acWindowCascade = NewAction(this, "acWindowCascade");
    acWindowTileHorizontal = NewAction(this, "acWindowTileHorizontal");
    acWindowTileVertical = NewAction(this, "acWindowTileVertical");
    acWindowMinimizeAll = NewAction(this, "acWindowMinimizeAll");
    acWindowArrangeAll = NewAction(this, "acWindowArrangeAll");
    acHelpAbout = NewAction(this, "acHelpAbout");
    // Being checkable, the action flips its own check mark before triggered is emitted;
    // OfflineMode then sets the mark from the real state.
    acOfflineMode->setCheckable(true);

    // Connects an action so that its effect runs through vxGuardEvent. AEffect is captured by
    // value, since the lambda lives as long as the connection and the argument does not.
    auto guarded = [this](QAction *AAction, std::function<void()> AEffect) {
        connect(AAction, &QAction::triggered, this, [this, AEffect] { vxGuardEvent(AEffect); });
    };
    guarded(acFileNew, [this] { FileNew(); });
    guarded(acFileOpen, [this] { FileOpen(); });
    guarded(acFileClose, [this] { fMdiArea->closeActiveSubWindow(); });
    guarded(acFileSave, [this] { FileSave(); });
    guarded(acFileSaveAs, [this] { FileSaveAs(); });
    guarded(acFileExit, [this] { close(); });
    // fEditActions has to exist before one of the four edit actions can fire, as their handlers
    // use it unchecked.
    fEditActions = new TvxEditActions(this, acEditCut, acEditCopy, acEditPaste, acEditSelectAll);
    guarded(acEditCut, [this] { fEditActions->Run(TvxEditCommand::Cut); });
    guarded(acEditCopy, [this] { fEditActions->Run(TvxEditCommand::Copy); });
    guarded(acEditPaste, [this] { fEditActions->Run(TvxEditCommand::Paste); });
    guarded(acEditSelectAll, [this] { fEditActions->Run(TvxEditCommand::SelectAll); });
    guarded(acQueryParse, [this] { QueryParse(); });
    guarded(acQueryBuild, [this] { QueryBuild(); });
    guarded(acQueryRun, [this] { QueryRun(); });
    guarded(acQueryStats, [this] { QueryStats(); });
    guarded(acOfflineMode, [this] { OfflineMode(); });
    guarded(acEditMetadata, [this] {
        // Text that the builder refuses stops the command: TakePendingEdits returns false and the
        // metadata editor does not open.
        if (TfmZKDBuilder *w = CurrentQueryBuilder(); w && w->TakePendingEdits())
            ShowMetadataContainerEditor(w->QueryBuilder->Core()->MetadataContainer(), false, nullptr);
    });
    guarded(acLoadMetadataFromXML, [this] { LoadMetadataFromXML(); });
    guarded(acSaveMetadataToXML, [this] { SaveMetadataToXML(); });
    guarded(acMetadataSetup, [this] { MetadataSetup(); });
    guarded(acVisualSetup, [this] { VisualSetup(); });
    guarded(acWindowCascade, [this] { fMdiArea->cascadeSubWindows(); });
    // The orientation is the direction in which the windows follow each other: tiling horizontally
    // gives wide windows stacked from top to bottom, hence Qt::Vertical.
    guarded(acWindowTileHorizontal, [this] { TileQueryWindows(Qt::Vertical); });
    guarded(acWindowTileVertical, [this] { TileQueryWindows(Qt::Horizontal); });
    guarded(acWindowMinimizeAll, [this] {
        for (QMdiSubWindow *w : fMdiArea->subWindowList())
            w->showMinimized();
    });
    guarded(acWindowArrangeAll, [this] { fMdiArea->cascadeSubWindows(); });
    guarded(acHelpAbout, [this] {
        TfVxQBAboutForm about(this);
        about.exec();
    });
}

// Lays out the windows that are neither hidden nor minimized, in the order of their creation, so
// the positions do not depend on which window was active last.
void TMainForm::TileQueryWindows(Qt::Orientation AOrientation)
{
    // QMdiArea tiles in a grid only: the rows and columns are laid out here.
    QList<QMdiSubWindow *> windows;
    for (QMdiSubWindow *w : fMdiArea->subWindowList(QMdiArea::CreationOrder))
        if (!w->isHidden() && !w->isMinimized())
            windows << w;
    if (windows.isEmpty())
        return;
    const QRect area = fMdiArea->viewport()->rect();
    const int count = int(windows.size());
    const int span = AOrientation == Qt::Horizontal ? area.width() : area.height();
    for (int i = 0; i < count; ++i) {
        // Every window gets an equal share; the last one takes what rounding leaves.
        const int from = span * i / count;
        // Each end equals the next start, so no gap or overlap arises: 1000 pixels for three
        // windows give 0 to 333, 333 to 666 and 666 to 1000.
        const int to = span * (i + 1) / count;
        QMdiSubWindow *w = windows.at(i);
        // A maximized window is put back to normal first, so that the geometry set next applies to
        // its normal state.
        if (w->isMaximized())
            w->showNormal();
        if (AOrientation == Qt::Horizontal)
            w->setGeometry(area.left() + from, area.top(), to - from, area.height());
        else
            w->setGeometry(area.left(), area.top() + from, area.width(), to - from);
    }
}

void TMainForm::CreateMenus()
{
    miFile = menuBar()->addMenu(QString());
    QMenu *file = miFile;
    file->addActions({acFileNew, acFileOpen, acFileClose, acFileSave, acFileSaveAs});
    file->addSeparator();
    file->addAction(acFileExit);
    miEdit = menuBar()->addMenu(QString());
    QMenu *edit = miEdit;
    edit->addActions({acEditCut, acEditCopy, acEditPaste});
    edit->addSeparator();
    edit->addAction(acEditSelectAll);
    miQuery = menuBar()->addMenu(QString());
    QMenu *query = miQuery;
    query->addAction(acQueryParse);
    query->addSeparator();
    query->addActions({acQueryBuild, acQueryRun});
    query->addSeparator();
    query->addAction(acQueryStats);
    miMetadata = menuBar()->addMenu(QString());
    QMenu *metadata = miMetadata;
    // The menu entry is an action of its own so that it can carry another caption than
    // acOfflineMode. Triggering it triggers acOfflineMode, whose changed signal copies the enabled
    // and checked states back.
    miOfflineMode = metadata->addAction(QString());
    QAction *offline = miOfflineMode;
    offline->setCheckable(true);
    connect(offline, &QAction::triggered, acOfflineMode, &QAction::trigger);
    connect(acOfflineMode, &QAction::changed, offline, [this, offline] {
        offline->setEnabled(acOfflineMode->isEnabled());
        offline->setChecked(acOfflineMode->isChecked());
    });
    metadata->addSeparator();
    metadata->addActions({acEditMetadata, acLoadMetadataFromXML, acSaveMetadataToXML});
    metadata->addSeparator();
    metadata->addAction(acMetadataSetup);
    // The offline state is read from the query builder core each time the menu opens, so the check
    // mark shows the state of that moment.
    connect(metadata, &QMenu::aboutToShow, this, [this] { UpdateIdleActions(); });
    miOptions = menuBar()->addMenu(QString());
    QMenu *options = miOptions;
    options->addAction(acVisualSetup);
    miLanguages = menuBar()->addMenu(QString());
    miAddLanguage = miLanguages->addAction(QString());
    QAction *add = miAddLanguage;
    connect(add, &QAction::triggered, this, [this] { vxGuardEvent([this] { AddLanguage(); }); });
    miLanguages->addSeparator();
    miDefault = miLanguages->addAction(QString());
    QAction *def = miDefault;
    def->setCheckable(true);
    // The index -1 selects the default entry instead of a listed language; BuildLanguagesMenu
    // compares with the same value.
    def->setData(-1);
    connect(def, &QAction::triggered, this, [] { LanguageManager()->SetCurrentLanguageIndex(-1); });
    connect(miLanguages, &QMenu::aboutToShow, this, [this] { BuildLanguagesMenu(); });
    miWindow = menuBar()->addMenu(QString());
    // These five actions take positions 0 to 4; the handler below relies on that number.
    miWindow->addActions({acWindowCascade, acWindowTileHorizontal, acWindowTileVertical, acWindowMinimizeAll,
                          acWindowArrangeAll});
    connect(miWindow, &QMenu::aboutToShow, this, [this] {
        // The window list: one entry per open query window.
        const QList<QAction *> actions = miWindow->actions();
        // Removes the separator and the window entries of the previous opening, which start at
        // position 5. The list is a copy, so deleting an action, which also takes it out of the
        // menu, does not shift the indexes. A further fixed command in this menu needs a higher
        // start value.
        for (int i = 5; i < actions.size(); ++i)
            delete actions.at(i);
        const QList<QMdiSubWindow *> windows = fMdiArea->subWindowList();
        if (!windows.isEmpty())
            miWindow->addSeparator();
        for (QMdiSubWindow *w : windows) {
            // An ampersand in a menu text marks the access key, so it is doubled: the title
            // R&D.sql becomes R&&D.sql and is displayed as R&D.sql.
            QAction *a = miWindow->addAction(QString(w->windowTitle()).replace(QLatin1Char('&'), QStringLiteral("&&")));
            a->setCheckable(true);
            a->setChecked(w == fMdiArea->activeSubWindow());
            connect(a, &QAction::triggered, this, [this, w] { fMdiArea->setActiveSubWindow(w); });
        }
        vxAssignMenuAccelerators(miWindow);
    });
    miHelp = menuBar()->addMenu(QString());
    QMenu *help = miHelp;
    help->addAction(acHelpAbout);

    ToolBar = addToolBar(QString());
    QToolBar *bar = ToolBar;
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->addActions({acFileNew, acFileOpen, acFileSave});
    bar->addSeparator();
    bar->addActions({acEditCut, acEditCopy, acEditPaste});
    bar->addSeparator();
    bar->addActions({acWindowCascade, acWindowTileHorizontal, acWindowTileVertical});
    bar->addSeparator();
    bar->addActions({acQueryBuild, acQueryRun});
    bar->addSeparator();
    bar->addActions({acVisualSetup, acMetadataSetup});
    // A button's hint goes from the status bar when the pointer leaves the
    // tool bar, also where the button was not told it was left.
    bar->installEventFilter(this);
}

bool TMainForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == ToolBar && AEvent->type() == QEvent::Leave)
        statusBar()->clearMessage();
    return QMainWindow::eventFilter(AWatched, AEvent);
}

void TMainForm::ApplyQtTranslations()
{
    // The translations that Qt ships (a Debian package); without them Qt's
    // own texts stay English.
    if (fQtTranslator) {
        // The translator is taken off the application before it is freed, so Qt no longer asks it
        // for texts.
        QCoreApplication::removeTranslator(fQtTranslator.get());
        fQtTranslator.reset();
    }
    TvxQBLanguageSourceBase *language = LanguageManager()->CurrentLanguage();
    // Without a current language the locale is empty, as it is for English, and nothing is loaded.
    const QString locale = language ? QtLocaleOf(language->LanguageName()) : QString();
    if (locale.isEmpty())
        return;
    auto translator = std::make_unique<QTranslator>();
    // For German this loads qtbase_de from Qt's translations folder. If that file is missing, load
    // returns false, the new translator is dropped and fQtTranslator stays empty.
    if (translator->load(QStringLiteral("qtbase_") + locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator.get());
        // The member keeps the translator alive while it is installed, until the next call removes
        // it.
        fQtTranslator = std::move(translator);
    }
}

// Runs at the end of construction and again whenever the localizer calls OnLocalize, so it must be
// repeatable and must not count on an open query window.
void TMainForm::Localize()
{
    ApplyQtTranslations();
    // The menus and the query windows' frame follow the reading direction of the language.
    zkddemo::ApplyReadingDirection(this, fLocalizer);
    // Menus open as windows of their own, which take no direction from the frame.
    for (QMenu *menu : findChildren<QMenu *>())
        menu->setLayoutDirection(layoutDirection());
    // Back in a left-to-right language, no part of an open window stays
    // mirrored: once every window has taken the new language, a part still
    // set right to left is set left to right.
    if (layoutDirection() == Qt::LeftToRight)
        QTimer::singleShot(0, this, [] {
            // By the time the timer fires the language may have changed again, so the direction is
            // asked once more and a right-to-left layout is left alone.
            if (LanguageManager()->LayoutDirection() != Qt::LeftToRight)
                return;
            for (QWidget *top : QApplication::topLevelWidgets()) {
                // findChildren does not include the window itself, so it is added in front.
                QList<QWidget *> parts = top->findChildren<QWidget *>();
                parts.prepend(top);
                // The attribute tells a direction set on the widget itself from an inherited one;
                // an inherited direction follows the parent without help.
                for (QWidget *w : parts)
                    if (w->layoutDirection() == Qt::RightToLeft && w->testAttribute(Qt::WA_SetLayoutDirection))
                        w->setLayoutDirection(Qt::LeftToRight);
            }
        });
    setWindowTitle(VXQB_TEXT("TMainForm", "Caption", "Zentiq Demo"));
    SetActionTexts(acFileNew, VXQB_TEXT("TMainForm", "acFileNew.Caption", "&New"),
                   VXQB_TEXT("TMainForm", "acFileNew.Hint", "Create a new query"));
    SetActionTexts(acFileOpen, VXQB_TEXT("TMainForm", "acFileOpen.Caption", "&Open"),
                   VXQB_TEXT("TMainForm", "acFileOpen.Hint", "Open an SQL query file"));
    SetActionTexts(acFileClose, VXQB_TEXT("TMainForm", "acFileClose.Caption", "&Close"),
                   VXQB_TEXT("TMainForm", "acFileClose.Hint", "Close the query window"));
    SetActionTexts(acFileSave, VXQB_TEXT("TMainForm", "acFileSave.Caption", "&Save"),
                   VXQB_TEXT("TMainForm", "acFileSave.Hint", "Save the query"));
    SetActionTexts(acFileSaveAs, VXQB_TEXT("TMainForm", "acFileSaveAs.Caption", "Save &As..."),
                   VXQB_TEXT("TMainForm", "acFileSaveAs.Hint", "Save the query under a new name"));
    SetActionTexts(acFileExit, VXQB_TEXT("TMainForm", "acFileExit.Caption", "E&xit"),
                   VXQB_TEXT("TMainForm", "acFileExit.Hint", "Quit the program"));
    SetActionTexts(acEditCut, VXQB_TEXT("TMainForm", "acEditCut.Caption", "Cu&t"),
                   VXQB_TEXT("TMainForm", "acEditCut.Hint", "Cut the selection"));
    SetActionTexts(acEditCopy, VXQB_TEXT("TMainForm", "acEditCopy.Caption", "&Copy"),
                   VXQB_TEXT("TMainForm", "acEditCopy.Hint", "Copy the selection"));
    SetActionTexts(acEditPaste, VXQB_TEXT("TMainForm", "acEditPaste.Caption", "&Paste"),
                   VXQB_TEXT("TMainForm", "acEditPaste.Hint", "Paste"));
    SetActionTexts(acEditSelectAll, VXQB_TEXT("TMainForm", "acEditSelectAll.Caption", "Select &All"),
                   VXQB_TEXT("TMainForm", "acEditSelectAll.Hint", "Select all"));
    SetActionTexts(acQueryParse, VXQB_TEXT("TMainForm", "acQueryParse.Caption", "Parse Query"),
                   VXQB_TEXT("TMainForm", "acQueryParse.Hint", "Load the SQL text into the builder"));
    SetActionTexts(acQueryBuild, VXQB_TEXT("TMainForm", "acQueryBuild.Caption", "&Build Query"),
                   VXQB_TEXT("TMainForm", "acQueryBuild.Hint", "Back to the query builder"));
    SetActionTexts(acQueryRun, VXQB_TEXT("TMainForm", "acQueryRun.Caption", "&Run Query"),
                   VXQB_TEXT("TMainForm", "acQueryRun.Hint", "Run the query and show its rows"));
    SetActionTexts(acQueryStats, VXQB_TEXT("TMainForm", "acQueryStats.Caption", "Query Statistics..."),
                   VXQB_TEXT("TMainForm", "acQueryStats.Hint", "Objects, columns and expressions of the query"));
    SetActionTexts(acOfflineMode, VXQB_TEXT("TMainForm", "acOfflineMode.Caption", "Offline Mode"),
                   VXQB_TEXT("TMainForm", "acOfflineMode.Hint", "Work without the database connection"));
    SetActionTexts(acEditMetadata, VXQB_TEXT("TMainForm", "acEditMetadata.Caption", "Edit Metadata..."),
                   VXQB_TEXT("TMainForm", "acEditMetadata.Hint", "Edit the metadata container"));
    SetActionTexts(acLoadMetadataFromXML, VXQB_TEXT("TMainForm", "acLoadMetadataFromXML.Caption", "Load Metadata from XML..."),
                   VXQB_TEXT("TMainForm", "acLoadMetadataFromXML.Hint", "Replace the metadata by an XML file"));
    SetActionTexts(acSaveMetadataToXML, VXQB_TEXT("TMainForm", "acSaveMetadataToXML.Caption", "Save Metadata to XML..."),
                   VXQB_TEXT("TMainForm", "acSaveMetadataToXML.Hint", "Save the metadata to an XML file"));
    SetActionTexts(acMetadataSetup, VXQB_TEXT("TMainForm", "acMetadataSetup.Caption", "Metadata Filter..."),
                   VXQB_TEXT("TMainForm", "acMetadataSetup.Hint", "Metadata filter and loading"));
    SetActionTexts(acVisualSetup, VXQB_TEXT("TMainForm", "acVisualSetup.Caption", "&Visual Settings..."),
                   VXQB_TEXT("TMainForm", "acVisualSetup.Hint", "Options of the query builder"));
    SetActionTexts(acWindowCascade, VXQB_TEXT("TMainForm", "acWindowCascade.Caption", "&Cascade"),
                   VXQB_TEXT("TMainForm", "acWindowCascade.Hint", "Cascade the query windows"));
    SetActionTexts(acWindowTileHorizontal, VXQB_TEXT("TMainForm", "acWindowTileHorizontal.Caption", "Tile &Horizontally"),
                   VXQB_TEXT("TMainForm", "acWindowTileHorizontal.Hint", "Tile the query windows"));
    SetActionTexts(acWindowTileVertical, VXQB_TEXT("TMainForm", "acWindowTileVertical.Caption", "Tile &Vertically"),
                   VXQB_TEXT("TMainForm", "acWindowTileVertical.Hint", "Tile the query windows"));
    SetActionTexts(acWindowMinimizeAll, VXQB_TEXT("TMainForm", "acWindowMinimizeAll.Caption", "&Minimize All"),
                   VXQB_TEXT("TMainForm", "acWindowMinimizeAll.Hint", "Minimize the query windows"));
    SetActionTexts(acWindowArrangeAll, VXQB_TEXT("TMainForm", "acWindowArrangeAll.Caption", "&Arrange All"),
                   VXQB_TEXT("TMainForm", "acWindowArrangeAll.Hint", "Arrange the query windows"));
    SetActionTexts(acHelpAbout, VXQB_TEXT("TMainForm", "acHelpAbout.Caption", "&About..."),
                   VXQB_TEXT("TMainForm", "acHelpAbout.Hint", "About the program"));
    miFile->setTitle(VXQB_TEXT("TMainForm", "miFile.Caption", "&File"));
    miEdit->setTitle(VXQB_TEXT("TMainForm", "miEdit.Caption", "&Edit"));
    miQuery->setTitle(VXQB_TEXT("TMainForm", "miQuery.Caption", "&Query"));
    miMetadata->setTitle(VXQB_TEXT("TMainForm", "miMetadata.Caption", "&Metadata"));
    miOfflineMode->setText(VXQB_TEXT("TMainForm", "miOfflineMode.Caption", "Work in Offline Mode"));
    miOptions->setTitle(VXQB_TEXT("TMainForm", "miOptions.Caption", "Options"));
    miLanguages->setTitle(VXQB_TEXT("TMainForm", "miLanguages.Caption", "&Languages"));
    miAddLanguage->setText(VXQB_TEXT("TMainForm", "miAddLanguage.Caption", "Add Language from File..."));
    miDefault->setText(VXQB_TEXT("TMainForm", "miDefault.Caption", "Default"));
    miWindow->setTitle(VXQB_TEXT("TMainForm", "miWindow.Caption", "&Window"));
    miHelp->setTitle(VXQB_TEXT("TMainForm", "miHelp.Caption", "&Help"));
    ToolBar->setWindowTitle(VXQB_TEXT("TMainForm", "ToolBar.Caption", "Tools"));
    // Every menu and menu command reachable with Alt and a letter, in any language.
    vxAssignMenuAccelerators(menuBar());
}

// Brings the language entries in line with the manager. Positions 0 to 2 are the add command, the
// separator and the default entry, so language i sits at i + 3. Entries from earlier openings are
// reused, further ones are appended and surplus ones deleted.
void TMainForm::BuildLanguagesMenu()
{
    TvxQBLanguageManager *manager = LanguageManager();
    QList<QAction *> items = miLanguages->actions();
    items[2]->setChecked(manager->CurrentLanguageIndex() == -1);
    const int count = manager->LanguagesCount();
    for (int i = 0; i < count; ++i) {
        QAction *item;
        if (items.size() > i + 3) {
            item = items.at(i + 3);
        } else {
            item = miLanguages->addAction(QString());
            item->setCheckable(true);
            // The handler reads the index from the item's data when triggered, because a reused
            // item may stand for another language by then.
            connect(item, &QAction::triggered, this,
                    [item] { LanguageManager()->SetCurrentLanguageIndex(item->data().toInt()); });
            items.append(item);
        }
        item->setText(manager->GetLanguage(i)->LanguageName());
        item->setData(i);
        item->setChecked(i == manager->CurrentLanguageIndex());
    }
    // With two languages the entries hold positions 3 and 4, so the loop deletes whatever lies
    // above 4.
    for (int i = items.size() - 1; i > count + 2; --i)
        delete items.at(i);
    vxAssignMenuAccelerators(miLanguages);
}

void TMainForm::AddLanguage()
{
    const QString file = QFileDialog::getOpenFileName(
        this, QString(), QString(),
        VXQB_TEXT("TMainForm", "OpenDialogLanguage.Filter", "Language Files (*.lng *.ini);;All Files (*)"));
    if (file.isEmpty())
        return;
    // completeBaseName cuts off just the last extension: my.lang.ini gives the language name
    // my.lang.
    const QString name = QFileInfo(file).completeBaseName();
    const int index = LanguageManager()->AddLanguageFromFile(name, file, false);
    LanguageManager()->SetCurrentLanguageIndex(index);
}

int TMainForm::QueryWindowCount() const
{
    return static_cast<int>(fMdiArea->subWindowList().size());
}

// Takes a new query window into the MDI area. AWindow becomes the child of a subwindow, and
// closing that one deletes both, so nothing else may own the window.
void TMainForm::AddQueryWindow(TfmZKDBuilder *AWindow)
{
    QMdiSubWindow *sub = fMdiArea->addSubWindow(AWindow);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(AWindow->windowTitle());
    // A window in the background reports its changes too; these are ignored, since the shared
    // actions show the state of the current window.
    AWindow->OnRefreshActions = [this](TfmZKDBuilder *AWindow) {
        if (AWindow == CurrentQueryBuilder())
            RefreshActionsFor(AWindow);
    };
    connect(AWindow, &QWidget::windowTitleChanged, sub, &QWidget::setWindowTitle);
    // A window that goes is no longer the current one.
    connect(AWindow, &QObject::destroyed, this, [this] {
        // When another window is current by now, its action states stay as they are.
        if (!fCurrentQueryBuilder) {
            RefreshActionsFor(nullptr);
            UpdateIdleActions();
        }
    });
    sub->showMaximized();
    fMdiArea->setActiveSubWindow(sub);
    // Set directly as well, so that the new window is current on return even if the area has not
    // reported an activation.
    fCurrentQueryBuilder = AWindow;
    RefreshActionsFor(AWindow);
    UpdateIdleActions();
}

// Skips the connection dialog that FileNew and FileOpen go through; the window is taken in by
// AddQueryWindow all the same.
TfmZKDBuilder *TMainForm::OpenQuery(const QString &AFileName, const QString &AConnectionName,
                                    TZKDBaseConnectionFactory *AFactory, bool ANeedPrompt)
{
    return OpenQueryWindowOn(AFileName, AConnectionName, AFactory, ANeedPrompt,
                             [this](TfmZKDBuilder *w) { AddQueryWindow(w); });
}

// AWindow is null when no subwindow is active any more. A window in the middle of its destruction
// counts as none, since the calls below read its query builder.
void TMainForm::SubWindowActivated(QMdiSubWindow *AWindow)
{
    auto *window = AWindow ? qobject_cast<TfmZKDBuilder *>(AWindow->widget()) : nullptr;
    if (window && window->IsDestroying())
        window = nullptr;
    fCurrentQueryBuilder = window;
    RefreshActionsFor(window);
    UpdateIdleActions();
}

void TMainForm::RefreshActionsFor(TfmZKDBuilder *AWindow)
{
    if (!AWindow) {
        for (QAction *a : {acQueryBuild, acQueryRun, acFileSave, acFileSaveAs})
            a->setEnabled(false);
        return;
    }
    acQueryBuild->setEnabled(true);
    acQueryRun->setEnabled(true);
    acFileSaveAs->setEnabled(true);
    // Save As needs just a window, while Save also needs a change that has not been saved.
    acFileSave->setEnabled(AWindow->EditorChanged());
    // The options dialog can change the tree's visibility too, so the button takes its state from
    // the core.
    AWindow->sbShowQueryTree->setChecked(AWindow->QueryBuilder->Core()->TreeOptions()->TreeVisible());
}

void TMainForm::UpdateIdleActions()
{
    TfmZKDBuilder *w = CurrentQueryBuilder();
    for (QAction *a : {acEditMetadata, acLoadMetadataFromXML, acSaveMetadataToXML})
        a->setEnabled(w != nullptr);
    acOfflineMode->setEnabled(w != nullptr);
    // The core is asked only for a window that exists and is not being destroyed; otherwise the
    // mark is off.
    acOfflineMode->setChecked(w && !w->IsDestroying() && w->QueryBuilder->Core()->WorkOffline());
}

void TMainForm::FileNew()
{
    // With two query windows open the new one is called Noname3. The prefix matters: FileSave
    // recognises by it a query that has no file yet.
    const QString name = QStringLiteral("Noname%1").arg(QueryWindowCount() + 1);
    OpenQueryWindow(name, [this](TfmZKDBuilder *w) { AddQueryWindow(w); });
}

void TMainForm::FileOpen()
{
    const QString file = QFileDialog::getOpenFileName(
        this, VXQB_TEXT("TMainForm", "OpenDialog.Title", "Open SQL Query"), fInitialFolder,
        VXQB_TEXT("TMainForm", "OpenDialog.Filter", "SQL query files (*.sql);;All files (*)"));
    if (file.isEmpty())
        return;
    OpenQueryWindow(file, [this](TfmZKDBuilder *w) { AddQueryWindow(w); });
}

void TMainForm::FileSave()
{
    TfmZKDBuilder *w = CurrentQueryBuilder();
    if (!w)
        return;
    // A grid cell being typed into goes into the text saved.
    w->CommitOpenCell();
    // The window title doubles as the file path. Noname means that no file was chosen, so
    // FileSaveAs asks for one, sets the title and calls back here; the dialog gives an absolute
    // path, which does not begin with Noname, and that ends the round.
    if (w->windowTitle().startsWith(QLatin1String("Noname"))) {
        FileSaveAs();
        return;
    }
    w->SaveSQLToFile(w->windowTitle());
    // Comes after the saving: if SaveSQLToFile throws, the query still counts as changed.
    w->SetEditorChanged(false);
}

void TMainForm::FileSaveAs()
{
    TfmZKDBuilder *w = CurrentQueryBuilder();
    if (!w)
        return;
    QString file = QFileDialog::getSaveFileName(
        this, VXQB_TEXT("TMainForm", "SaveDialog.Title", "Save SQL Query"), fInitialFolder,
        VXQB_TEXT("TMainForm", "OpenDialog.Filter", "SQL query files (*.sql);;All files (*)"));
    if (file.isEmpty())
        return;
    // A name typed without an extension is completed, so report becomes report.sql.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".sql");
    // The title has to be set before FileSave, which takes the path from it.
    w->setWindowTitle(file);
    FileSave();
}

void TMainForm::QueryParse()
{
    if (TfmZKDBuilder *w = CurrentQueryBuilder()) {
        // Hands the core the editor's text on each call, whether or not it was changed since the
        // last one.
        w->QueryBuilder->Core()->SetSQL(w->GetCurrentEditorText());
        w->SetEditorChanged(false);
    }
}

void TMainForm::QueryBuild()
{
    if (TfmZKDBuilder *w = CurrentQueryBuilder())
        w->SetIsRun(false);
}

void TMainForm::QueryRun()
{
    if (TfmZKDBuilder *w = CurrentQueryBuilder())
        w->SetIsRun(true);
}

void TMainForm::QueryStats()
{
    TfmZKDBuilder *w = CurrentQueryBuilder();
    // Pending edits are handed on first so that the statistics cover what was typed last; a
    // refused text ends the command.
    if (!w || !w->TakePendingEdits())
        return;
    const QString text = BuildQueryStatisticsText(w->QueryBuilder->Core());
    // Kept before the test for empty text, so it also records that a query gave no statistics.
    fLastStatisticsText = text;
    if (text.isEmpty())
        return;
    auto *dialog = new TfmQueryStats(w);
    // The dialog deletes itself on closing, in the modal and the modeless case alike, so the
    // pointer must not be used after exec().
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->MemoStats->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    if (ModalStatistics)
        dialog->exec();
    else
        dialog->show();
}

void TMainForm::OfflineMode()
{
    TfmZKDBuilder *w = CurrentQueryBuilder();
    if (!w || !w->TakePendingEdits()) {
        // When nothing is switched, the check mark that the click has already flipped is put back
        // to the core's state, or off without a window.
        acOfflineMode->setChecked(w && w->QueryBuilder->Core()->WorkOffline());
        return;
    }
    // The direction follows from the core's state, not from the check mark.
    if (w->QueryBuilder->Core()->WorkOffline())
        w->WorkOnline();
    else
        w->WorkOffline();
    // Read back rather than assumed, so the mark is right even if the window stayed in its earlier
    // mode.
    acOfflineMode->setChecked(w->QueryBuilder->Core()->WorkOffline());
}

void TMainForm::VisualSetup()
{
    TfmZKDBuilder *w = CurrentQueryBuilder();
    TfmZKDOptions *options = zkddemo::OptionsDialog();
    if (!w || !options || !w->TakePendingEdits())
        return;
    // One options dialog serves all query windows, so it is pointed at the current window's
    // builders before each run.
    options->QueryBuilder = w->QueryBuilder;
    options->SQLBuilder = w->vxSQLBuilderPlainText;
    options->exec();
    // A new link style comes with its fixed colours.
    w->ApplyPaletteColors();
    // The dialog may have changed the tree's visibility, so the button is set again.
    w->sbShowQueryTree->setChecked(w->QueryBuilder->Core()->TreeOptions()->TreeVisible());
}

void TMainForm::MetadataSetup()
{
    TfmZKDBuilder *w = CurrentQueryBuilder();
    TfmZKDMetadata *dialog = zkddemo::MetadataDialog();
    if (!w || !dialog || !w->TakePendingEdits())
        return;
    // This dialog is shared between the query windows as well and needs the current builder before
    // it opens.
    dialog->QueryBuilder = w->QueryBuilder;
    dialog->exec();
}

void TMainForm::LoadMetadataFromXML()
{
    TfmZKDBuilder *w = CurrentQueryBuilder();
    // Pending edits go to the query before the container's content is replaced; cancelling the
    // file dialog afterwards leaves the metadata as it was.
    if (!w || !w->TakePendingEdits())
        return;
    const QString file = QFileDialog::getOpenFileName(
        this, QString(), QString(), VXQB_TEXT("TMainForm", "OpenDialogXML.Filter", "XML Files (*.xml);;All Files (*)"));
    if (file.isEmpty())
        return;
    w->QueryBuilder->Core()->MetadataContainer()->LoadFromXMLFile(file);
}

void TMainForm::SaveMetadataToXML()
{
    TfmZKDBuilder *w = CurrentQueryBuilder();
    if (!w)
        return;
    const QString file = QFileDialog::getSaveFileName(
        this, QString(), QString(), VXQB_TEXT("TMainForm", "OpenDialogXML.Filter", "XML Files (*.xml);;All Files (*)"));
    if (file.isEmpty())
        return;
    TvxMetadataContainer *container = w->QueryBuilder->Core()->MetadataContainer();
    // Fields are loaded before the writing so that what this call brings in is part of the file. A
    // window without a metadata provider passes a null connection.
    container->LoadFields(w->MetadataProvider() ? w->MetadataProvider()->Connection() : nullptr);
    container->SaveToXMLFile(file);
}
