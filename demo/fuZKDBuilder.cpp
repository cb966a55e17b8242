/*
 * Runs one query window with a visual builder, an SQL text editor and a result page. The builder's
 * SQL reaches the editor through SQLBuilderSQLUpdated; typed text goes back through GiveEditorText
 * when the editor is left or a command needs it, with fSQLChanged and fSQLRejected recording what
 * is still pending. SetIsRun opens the query on its own connection, and criteria changes on the
 * result page reopen it through an internal copy of the query. The syntax controls and the core's
 * syntax provider are kept equal by ApplySyntaxControls and UpdateSyntaxControls, with fLoadingUI
 * blocking re-entry.
 */
#include "demo/fuZKDBuilder.h"

#include "builder/vxQBSelectListControl.h"
#include "builder/vxQueryBuilder.h"
#include "core/vxQBTexts.h"
#include "core/vxScanner.h"
#include "criteria/vxCriteriaBuilder.h"
#include "demo/fuZKDDemoMain.h"
#include "demo/fuZKDOptions.h"
#include "demo/fuZKDParams.h"
#include "demo/uDataNavigator.h"
#include "demo/uDialectCodes.h"
#include "demo/uSyntaxParamsForm.h"
#include "demo/CommonClasses.h"
#include "demo/fuZKDConnect.h"
#include "dialects/firebird/vxFbSynProvider.h"
#include "dialects/informix/vxInformixSynProvider.h"
#include "dialects/msaccess/vxACCESSSynProvider.h"
#include "dialects/mssql/vxMSSQLSynProvider.h"
#include "dialects/mysql/vxMYSQLSynProvider.h"
#include "dialects/oracle/vxOracleSynProvider.h"
#include "dialects/sybase/vxSybaseSynProvider.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "editor/vxFindAndReplace.h"
#include "editor/vxSqlTextEditorOptions.h"
#include "editor/vxTextEditorOptions.h"
#include "editor/widgets/vxExpressionEditorController.h"
#include "editor/widgets/vxSqlTextEditor.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataProvider.h"
#include "model/vxDialogLaunchers.h"
#include "model/vxLinkPainters.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxQueryNodes.h"
#include "model/vxSQLBuilderPlainText.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "platform/DataSet.h"
#include "platform/SqlDataSet.h"
#include "transformer/vxCriteriaItems.h"
#include "transformer/vxQueryTransformations.h"
#include "widgets/vxEventGuard.h"
#include "widgets/vxFocusExit.h"
#include "widgets/vxQBLocalizerForm.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zkddemo {

// One set of handlers for the whole program, made at the first call. The reference lets a caller
// install its own functions; while a handler is empty, the functions below use Qt message boxes.
TPrompts &Prompts()
{
    static TPrompts prompts;
    return prompts;
}

void ShowMessage(const QString &AText)
{
    if (Prompts().ShowMessage) {
        Prompts().ShowMessage(AText);
        return;
    }
    QMessageBox::information(QApplication::activeWindow(), QApplication::applicationDisplayName(), AText);
}

// Falls back in steps: the error handler, then the plain message handler, then a box. Someone who
// replaces only ShowMessage therefore gets errors there too and no modal box appears.
void ShowError(const QString &AText)
{
    if (Prompts().ShowError) {
        Prompts().ShowError(AText);
        return;
    }
    if (Prompts().ShowMessage) {
        Prompts().ShowMessage(AText);
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(), AText);
}

// Shows the error without blocking and returns the box, so the caller can close it later. It
// returns null when the text went through ShowError instead, which happens with an installed
// handler or with no window to keep usable. The box deletes itself when closed, so the caller must
// not keep a plain pointer to it beyond that.
QWidget *ShowErrorBeside(QWidget *AKeepUsable, QWidget *AParent, const QString &AText)
{
    if (Prompts().ShowError || Prompts().ShowMessage || !AKeepUsable) {
        ShowError(AText);
        return nullptr;
    }
    auto *box = new QMessageBox(QMessageBox::Critical, QApplication::applicationDisplayName(), AText,
                                QMessageBox::Ok, AParent ? AParent->window() : nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
    // Where it covers none of the other window: over the parent's middle
    // when that leaves it free, else below, above, after or before it.
    const QScreen *screen = AKeepUsable->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QRect avoid = AKeepUsable->frameGeometry();
    // The larger of the frame size and the plain size is used, since the frame of a window just
    // shown may not be known yet.
    QSize size = box->frameGeometry().size().expandedTo(box->size());
    const QRect around = box->parentWidget() ? box->parentWidget()->frameGeometry() : area;
    const int gap = 8;
    QRect middle(QPoint(0, 0), size);
    middle.moveCenter(around.center());
    // QRect's bottom() and right() name the last pixel inside, hence the + 1. A window with top
    // 100 and height 200 has bottom() 299, so a box below it starts at 308 with the gap of 8.
    const QList<QPoint> tries = {
        middle.topLeft(),
        QPoint(middle.left(), avoid.bottom() + 1 + gap),
        QPoint(middle.left(), avoid.top() - gap - size.height()),
        QPoint(avoid.right() + 1 + gap, middle.top()),
        QPoint(avoid.left() - gap - size.width(), middle.top()),
    };
    // Shifts a position so that the box stays on the screen. On an area from 0 to 1919 a box 300
    // wide gets x = 1620 at most. For a box larger than the area the outer max wins and its top
    // left corner stays visible. Without a screen the position is left as it is.
    const auto inside = [&](QPoint AAt) {
        if (area.isEmpty())
            return AAt;
        AAt.setX(std::max(area.left(), std::min(AAt.x(), area.right() + 1 - size.width())));
        AAt.setY(std::max(area.top(), std::min(AAt.y(), area.bottom() + 1 - size.height())));
        return AAt;
    };
    // The place below serves as the fallback when each of the five positions still overlaps.
    QPoint at = inside(tries.value(1));
    for (const QPoint &t : tries)
        if (!QRect(inside(t), size).intersects(avoid)) {
            at = inside(t);
            break;
        }
    box->move(at);
    return box;
}

// Only an explicit Yes counts as consent; closing the box gives No.
bool Confirm(const QString &AText)
{
    if (Prompts().Confirm)
        return Prompts().Confirm(AText);
    return QMessageBox::question(QApplication::activeWindow(), QApplication::applicationDisplayName(), AText,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// Maps a connection name to its cache file, replacing path separators, wildcards and control
// characters by underscores: "main/dev" becomes metadata/main_dev.xml under the cache folder. An
// empty result means that there is no place for a cache, and HandleMetadataCache then neither
// reads nor writes one. The folder itself is not created here.
QString MetadataCacheFile(const QString &AConnectionName)
{
    QString name = AConnectionName;
    for (QChar &c : name)
        if (c == QLatin1Char('\\') || c == QLatin1Char('?') || c == QLatin1Char('*') || c == QLatin1Char('/') ||
            c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('_');
    // These names are refused outright: an empty one identifies no connection, and the dot names
    // mean folders.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (folder.isEmpty())
        return QString();
    return folder + QStringLiteral("/metadata/") + name + QStringLiteral(".xml");
}

} // namespace zkddemo

using zkddemo::Confirm;
using zkddemo::ShowMessage;

namespace {

QToolButton *NewToolButton(QWidget *AParent, const QString &AName, bool ACheckable = false)
{
    auto *b = new QToolButton(AParent);
    b->setObjectName(AName);
    b->setAutoRaise(true);
    b->setCheckable(ACheckable);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

QComboBox *NewVersionList(QWidget *AParent, const QString &AName, const QStringList &AEntries)
{
    auto *c = new QComboBox(AParent);
    c->setObjectName(AName);
    c->setEditable(false);
    c->addItems(AEntries);
    return c;
}

// A read-only copy of the connection, where the driver has one: SQLite opens
// the file read-only, PostgreSQL starts every transaction read-only. MariaDB
// and Firebird are made read-only once open (BeginReadOnlyRun).
void MakeReadOnly(QObject *AConnection)
{
    // Has to run before the connection opens, since Qt reads the connect options while opening. An
    // object of another class, or another driver, is left unchanged.
    auto *sql = qobject_cast<vxplatform::TSqlConnection *>(AConnection);
    if (!sql)
        return;
    const QString driver = sql->DriverName().toUpper();
    QString option;
    if (driver.startsWith(QLatin1String("QSQLITE")))
        option = QStringLiteral("QSQLITE_OPEN_READONLY");
    else if (driver.startsWith(QLatin1String("QPSQL")))
        option = QStringLiteral("options='-c default_transaction_read_only=on'");
    if (option.isEmpty())
        return;
    // Options are separated by semicolons, so existing ones are kept and the new one is appended:
    // "A=1" becomes "A=1;QSQLITE_OPEN_READONLY".
    QString options = sql->ConnectOptions();
    if (!options.isEmpty())
        options += QLatin1Char(';');
    sql->SetConnectOptions(options + option);
}

// True only for an open SQL connection whose driver name begins with ADriver. The name is
// upper-cased first, so ADriver has to be given in capitals. A true result also means that the
// cast to TSqlConnection is valid, which both callers rely on.
bool IsDriver(QObject *AConnection, const char *ADriver)
{
    auto *sql = qobject_cast<vxplatform::TSqlConnection *>(AConnection);
    return sql && sql->Connected() && sql->DriverName().toUpper().startsWith(QLatin1String(ADriver));
}

// After the run's connection opened: MariaDB and MySQL make every transaction
// of the session read-only. Qt's Firebird driver starts its transactions
// without a parameter block, so none can be read-only: the run holds one
// transaction that EndReadOnlyRun rolls back, and nothing a statement
// changes is ever committed.
void BeginReadOnlyRun(QObject *AConnection)
{
    auto *sql = qobject_cast<vxplatform::TSqlConnection *>(AConnection);
    if (IsDriver(AConnection, "QMYSQL")) {
        QSqlQuery query(sql->Database());
        // A failure here is thrown on, so SetIsRun does not reach the point where it would run the
        // query.
        if (!query.exec(QStringLiteral("SET SESSION TRANSACTION READ ONLY")))
            throw vxplatform::EDatabaseError(query.lastError().text());
    } else if (IsDriver(AConnection, "QIBASE")) {
        QSqlDatabase db = sql->Database();
        if (!db.transaction())
            throw vxplatform::EDatabaseError(db.lastError().text());
    }
}

// Must come after the dataset is gone and before the connection is released, as FreeDataset does
// it. For other drivers there is no held transaction and nothing happens.
void EndReadOnlyRun(QObject *AConnection)
{
    if (IsDriver(AConnection, "QIBASE"))
        static_cast<vxplatform::TSqlConnection *>(AConnection)->Database().rollback();
}

} // namespace

TfmZKDBuilder::TfmZKDBuilder(QWidget *AParent, const QString &AConnectionName,
                             TZKDBaseConnectionFactory *AConnectionFactory, bool ANeedPrompt)
    : QWidget(AParent), fConnectionName(AConnectionName), fConnectionFactory(AConnectionFactory)
{
    setAttribute(Qt::WA_DeleteOnClose);
    CreateControls();
    TvxQueryBuilderCore *core = QueryBuilder->Core();
    // The connection: a provider for a database, or a catalog from a file.
    // A login that was cancelled makes no window (OpenQueryWindowOn drops it).
    if (fConnectionFactory && !fConnectionFactory->SetupQueryBuilder(QueryBuilder->Core(), AConnectionName, ANeedPrompt)) {
        fCancelled = true;
        return;
    }
    fMetadataProvider = core->MetadataProvider();
    // A second query model for the result page. The transformer and the criteria controls work on
    // it, so filtering a result does not rewrite the query in the builder.
    fInternalQueryBuilder = std::make_unique<TvxQueryBuilderCore>();
    vxQueryTransformer1->SetQueryBuilder(fInternalQueryBuilder.get());
    SetIsRun(false);
    fSQLChanged = false;
    fEditorChanged = false;
    // The lookups in the criteria controls are offered only if the connection can serve more than
    // one query at a time; without a factory they are off.
    const bool multi = fConnectionFactory && fConnectionFactory->IsSupportMultiQueries();
    vxCriteriaBuilder1->Core()->SetDisplayDistinctLookup(multi);
    vxCriteriaBuilder1->Core()->SetDisplayForeignKeyLookup(multi);
    sqlEditor->SetQueryBuilder(core);
    // While the rows are filled in, SyntaxControlsChanged returns at once, so no provider is
    // replaced by half-filled controls.
    fLoadingUI = true;
    for (int i = 0; i < zkddemo::kSyntaxRowCount; ++i)
        cbSyntaxProvider->addItem(zkddemo::SyntaxRowCaption(i));
    // The second call is needed: CreateControls ran Localize() while the syntax list was empty,
    // and the caption of row 0 can be translated only once that row exists.
    Localize();
    cbSyntaxProvider->setCurrentIndex(0);
    fLoadingUI = false;
    // The shared options dialog is pointed at this window's objects before it writes its settings
    // into them.
    if (TfmZKDOptions *options = zkddemo::OptionsDialog()) {
        options->QueryBuilder = QueryBuilder;
        options->SQLBuilder = vxSQLBuilderPlainText;
        options->SaveSettingsToObject();
    }
    ApplyPaletteColors();
    // The button depends on the core still being online after the setup. A catalog without a
    // database has nothing to connect to and leaves it disabled.
    sbConnect->setEnabled(!core->WorkOffline());
    if (sbConnect->isEnabled())
        sbConnect->setChecked(fMetadataProvider && fMetadataProvider->Connected());
    // Comes before the metadata is loaded below, so the core has its syntax provider by then.
    // Without a factory, code 4 is used.
    ApplyDialectCode(fConnectionFactory ? fConnectionFactory->GetDialectCode(AConnectionName) : 4);
    if (fMetadataProvider && fMetadataProvider->Connected())
        HandleMetadataCache();
    // The options and the dialect rewrote the (empty) SQL: nothing to save yet.
    fSQLChanged = false;
    fEditorChanged = false;
}

TfmZKDBuilder::~TfmZKDBuilder()
{
    // From here on RefreshActions, the focus watcher and the palette handler do nothing, because
    // taking the window apart can still cause focus and palette events.
    fDestroying = true;
    OnRefreshActions = nullptr;
    sqlEditor->removeEventFilter(this);
    // The callbacks are emptied before the objects are detached, so changes made while detaching
    // cannot call back into this window.
    sqlEditor->OnDocumentChanged = nullptr;
    vxQueryTransformer1->OnSQLUpdated = nullptr;
    vxSQLBuilderPlainText->OnSQLUpdated = nullptr;
    // The run's connection is handed back through the metadata provider, so this has to happen
    // before that provider is deleted below.
    FreeDataset();
    TvxQueryBuilderCore *core = QueryBuilder->Core();
    sqlEditor->SetQueryBuilder(nullptr);
    vxCriteriaBuilder1->SetQueryTransformer(nullptr);
    vxQueryTransformer1->SetQueryBuilder(nullptr);
    fInternalQueryBuilder->SetMetadataProvider(nullptr);
    fInternalQueryBuilder->SetSyntaxProvider(nullptr);
    fInternalQueryBuilder.reset();
    vxSQLBuilderPlainText->SetQueryBuilder(nullptr);
    // The window frees the provider its core holds. The core lets go of it first, and
    // fMetadataProvider is cleared when it is the same object, so no pointer to the deleted
    // provider remains here.
    if (TvxBaseMetadataProvider *provider = core->MetadataProvider()) {
        core->SetMetadataProvider(nullptr);
        if (provider == fMetadataProvider)
            fMetadataProvider = nullptr;
        delete provider;
    }
    // The builder goes before the syntax providers the window owns.
    delete QueryBuilder;
    QueryBuilder = nullptr;
}

void TfmZKDBuilder::CreateControls()
{
    setObjectName(QStringLiteral("TfmZKDBuilder"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Pages = new QStackedWidget(this);
    layout->addWidget(Pages);

    // Builder page.
    tsBuilder = new QWidget(Pages);
    tsBuilder->setObjectName(QStringLiteral("tsBuilder"));
    auto *builderLayout = new QVBoxLayout(tsBuilder);
    builderLayout->setContentsMargins(2, 2, 2, 2);
    // The tools keep their sizes in a narrow window (tiled side by side): the
    // row scrolls instead of squeezing them.
    auto *toolRow = new QWidget(tsBuilder);
    toolRow->setObjectName(QStringLiteral("pnlTools"));
    auto *tools = new QHBoxLayout(toolRow);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(4);
    sbShowQueryTree = NewToolButton(tsBuilder, QStringLiteral("sbShowQueryTree"), true);
    lblSyntax = new QLabel(tsBuilder);
    cbSyntaxProvider = new QComboBox(tsBuilder);
    cbSyntaxProvider->setObjectName(QStringLiteral("cbSyntaxProvider"));
    cbSyntaxProvider->setEditable(false);
    lblSyntax->setBuddy(cbSyntaxProvider);
    pnlServerVersion = new QWidget(tsBuilder);
    pnlServerVersion->setObjectName(QStringLiteral("pnlServerVersion"));
    auto *versionLayout = new QHBoxLayout(pnlServerVersion);
    versionLayout->setContentsMargins(0, 0, 0, 0);
    lblServerVersion = new QLabel(pnlServerVersion);
    pnlVersions = new QStackedWidget(pnlServerVersion);
    edMyVersion = new QLineEdit(QStringLiteral("4.1.0"), pnlVersions);
    edMyVersion->setObjectName(QStringLiteral("edMyVersion"));
    // The order of the entries is part of the logic: ApplySyntaxControls adds the index to
    // svMSSQL7 and UpdateSyntaxControls subtracts it again. Index 4 is "SQL Server 2012" and has
    // to match the fifth value of the enum. A new version goes at the end of both. The Oracle and
    // Informix lists are tied to their enums in the same way.
    cbMSVersion = NewVersionList(pnlVersions, QStringLiteral("cbMSVersion"),
                                 {"SQL Server 7", "SQL Server 2000", "SQL Server 2005", "SQL Server 2008",
                                  "SQL Server 2012", "SQL Server 2014", "SQL Server 2016", "SQL Server 2017",
                                  "SQL Server 2019"});
    cbOracleVersion = NewVersionList(pnlVersions, QStringLiteral("cbOracleVersion"),
                                     {"Oracle 7", "Oracle 8", "Oracle 9", "Oracle 10", "Oracle 11g", "Oracle 12c",
                                      "Oracle 18c", "Oracle 19c"});
    // Index 0, 1 and 2 are matched with the versions array in ApplySyntaxControls, so list and
    // array have to change together.
    cbFirebirdVersion = NewVersionList(pnlVersions, QStringLiteral("cbFirebirdVersion"),
                                       {"Firebird v.1", "Firebird v.1.5", "Firebird v.2.0"});
    cbInformixVersion = NewVersionList(pnlVersions, QStringLiteral("cbInformixVersion"),
                                       {"Informix 8", "Informix 9", "Informix 10"});
    cbAccessVersion = NewVersionList(pnlVersions, QStringLiteral("cbAccessVersion"), {"MS Jet 3", "MS Jet 4"});
    cbSybaseVersion = NewVersionList(pnlVersions, QStringLiteral("cbSybaseVersion"), {"ASA", "ASE"});
    for (QWidget *w : std::initializer_list<QWidget *>{edMyVersion, cbMSVersion, cbOracleVersion, cbFirebirdVersion,
                                                        cbInformixVersion, cbAccessVersion, cbSybaseVersion})
        pnlVersions->addWidget(w);
    lblServerVersion->setBuddy(pnlVersions);
    versionLayout->addWidget(lblServerVersion);
    versionLayout->addWidget(pnlVersions);
    sbQueryProperties = NewToolButton(tsBuilder, QStringLiteral("sbQueryProperties"));
    sbAddObject = NewToolButton(tsBuilder, QStringLiteral("sbAddObject"));
    sbAddDerivedTable = NewToolButton(tsBuilder, QStringLiteral("sbAddDerivedTable"));
    sbAddUnionSubquery = NewToolButton(tsBuilder, QStringLiteral("sbAddUnionSubquery"));
    sbCopyUnionSubquery = NewToolButton(tsBuilder, QStringLiteral("sbCopyUnionSubquery"));
    sbConnect = NewToolButton(tsBuilder, QStringLiteral("sbConnect"), true);
    sbEditMetadataContainer = NewToolButton(tsBuilder, QStringLiteral("sbEditMetadataContainer"));
    tools->addWidget(sbShowQueryTree);
    tools->addSpacing(8);
    tools->addWidget(lblSyntax);
    tools->addWidget(cbSyntaxProvider);
    tools->addWidget(pnlServerVersion);
    tools->addSpacing(8);
    for (QToolButton *b : {sbQueryProperties, sbAddObject, sbAddDerivedTable, sbAddUnionSubquery,
                           sbCopyUnionSubquery, sbConnect, sbEditMetadataContainer})
        tools->addWidget(b);
    tools->addStretch(1);
    // A fixed width makes the row's minimum as wide as its contents. FitToolsScroll compares that
    // minimum with the window to decide whether a scroll bar is needed.
    for (QWidget *w : std::initializer_list<QWidget *>{sbShowQueryTree, lblSyntax, cbSyntaxProvider, lblServerVersion,
                                                        pnlVersions, sbQueryProperties, sbAddObject, sbAddDerivedTable,
                                                        sbAddUnionSubquery, sbCopyUnionSubquery, sbConnect,
                                                        sbEditMetadataContainer})
        w->setSizePolicy(QSizePolicy::Fixed, w->sizePolicy().verticalPolicy());
    pnlServerVersion->setSizePolicy(QSizePolicy::Fixed, pnlServerVersion->sizePolicy().verticalPolicy());
    ToolsScroll = new QScrollArea(tsBuilder);
    ToolsScroll->setObjectName(QStringLiteral("ToolsScroll"));
    ToolsScroll->setFrameShape(QFrame::NoFrame);
    ToolsScroll->setWidgetResizable(true);
    ToolsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ToolsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ToolsScroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ToolsScroll->setWidget(toolRow);
    // Both are watched because the height depends on both: the scroll area reports a changed
    // window width, and the row reports a changed layout, as after a switch to longer texts.
    ToolsScroll->installEventFilter(this);
    toolRow->installEventFilter(this);
    builderLayout->addWidget(ToolsScroll);
    FitToolsScroll();

    Splitter = new QSplitter(Qt::Vertical, tsBuilder);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setHandleWidth(6);
    QueryBuilder = new TvxQueryBuilder(Splitter);
    QueryBuilder->setObjectName(QStringLiteral("QueryBuilder"));
    // The core begins offline, so it does not look for a database before the constructor has set
    // up the connection.
    QueryBuilder->Core()->SetWorkOffline(true);
    sqlEditor = new TvxSqlTextEditor(Splitter);
    sqlEditor->setObjectName(QStringLiteral("sqlEditor"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    sqlEditor->setFont(mono);
    Splitter->addWidget(QueryBuilder);
    Splitter->addWidget(sqlEditor);
    // The expression editor the grid's ellipsis opens.
    vxExpressionEditor1 = new TvxExpressionEditor(this);
    vxExpressionEditor1->setObjectName(QStringLiteral("vxExpressionEditor1"));
    vxExpressionEditor1->SetFormLeft(156);
    vxExpressionEditor1->SetFormTop(156);
    vxExpressionEditor1->ResetTextEditorFont();
    vxExpressionEditor1->TextEditorOptions()->GutterProperties()->SetVisible(false);
    QueryBuilder->Core()->SetExpressionEditor(vxExpressionEditor1);
    Splitter->setStretchFactor(0, 3);
    Splitter->setStretchFactor(1, 1);
    builderLayout->addWidget(Splitter, 1);
    Pages->addWidget(tsBuilder);

    // Result page.
    tsResult = new QWidget(Pages);
    tsResult->setObjectName(QStringLiteral("tsResult"));
    auto *resultLayout = new QVBoxLayout(tsResult);
    resultLayout->setContentsMargins(2, 2, 2, 2);
    vxSQLBuilderPlainText = new TvxSQLBuilderPlainText(this);
    // The chain of the result page: the SQL builder writes text for the builder's core, the
    // transformer uses that builder, and the criteria control edits through the transformer. The
    // constructor then points the transformer at the internal query.
    vxSQLBuilderPlainText->SetQueryBuilder(QueryBuilder->Core());
    vxQueryTransformer1 = new TvxQueryTransformer(this);
    vxQueryTransformer1->SetSqlBuilder(vxSQLBuilderPlainText);
    vxCriteriaBuilder1 = new TvxCriteriaBuilder(tsResult);
    vxCriteriaBuilder1->setObjectName(QStringLiteral("vxCriteriaBuilder1"));
    vxCriteriaBuilder1->SetQueryTransformer(vxQueryTransformer1);
    vxCriteriaBuilder1->Behaviour()->SetSkipInvalidValues(false);
    resultLayout->addWidget(vxCriteriaBuilder1);
    auto *navigatorRow = new QHBoxLayout();
    DBNavigator = new TDataNavigator(tsResult);
    navigatorRow->addWidget(DBNavigator);
    navigatorRow->addSpacing(8);
    lblRows = new QLabel(tsResult);
    lblRows->setObjectName(QStringLiteral("lblRows"));
    navigatorRow->addWidget(lblRows);
    navigatorRow->addStretch(1);
    resultLayout->addLayout(navigatorRow);
    Grid = new QTableWidget(tsResult);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setAlternatingRowColors(true);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->verticalHeader()->setDefaultSectionSize(Grid->fontMetrics().height() + 6);
    resultLayout->addWidget(Grid, 1);
    DBNavigator->SetGrid(Grid);
    // Refresh repeats what was last executed with the same parameter values, so a changed builder
    // query has no influence and the parameters are not asked again.
    DBNavigator->OnRefresh = [this] { OpenResultDataset(fExecutedSql, fStoredParams.get()); };
    Pages->addWidget(tsResult);

    // Handlers.
    vxSQLBuilderPlainText->OnSQLUpdated = [this](QObject *) { SQLBuilderSQLUpdated(); };
    vxQueryTransformer1->OnSQLUpdated = [this](QObject *) { TransformerSQLUpdated(); };
    // Typing only marks the text as changed. It is not parsed on each keystroke but when the
    // editor is left or a command takes the pending edits.
    sqlEditor->OnDocumentChanged = [this](TvxTextEditorModel *) {
        fSQLChanged = true;
        SetEditorChanged(true);
    };
    // The editor is left when the focus moves to another control of this
    // window: not to its find dialog, its completion list, a menu or
    // another window.
    new TvxFocusExitWatcher(sqlEditor, [this] {
        if (!fDestroying)
            vxGuardEvent([this] { EditorExited(); });
    });
    TvxQueryBuilderCore *core = QueryBuilder->Core();
    // The core reports unreadable SQL through this callback. GiveEditorText depends on it being
    // called while SetSQL runs, since it looks at fSQLError directly afterwards.
    core->OnSQLError = [this](QObject *, const QString &, const QString &AError, const QString &,
                              const TvxPos &APos) { SQLError(AError, APos); };
    core->OnWakeQuery = [](TvxQueryBuilderCore *, bool &AAllow) {
        AAllow = Confirm(VXQB_TEXT("TfmZKDBuilder", "WakeQuery", "Replace Loaded SQL by the new SELECT query?"));
    };
    // A tool's error goes to the application's error handler, never through the event loop.
    // The tools act on the query with what was typed into the SQL editor or a
    // grid cell handed on first (a tool takes no focus, so neither is left).
    auto onClick = [this](QToolButton *AButton, std::function<void()> AEffect) {
        connect(AButton, &QToolButton::clicked, this, [this, AEffect] {
            vxGuardEvent([this, &AEffect] {
                if (TakePendingEdits())
                    AEffect();
            });
        });
    };
    // Uses toggled, so a setChecked from code moves the pane too. It skips TakePendingEdits
    // because showing the tree does not change the query.
    connect(sbShowQueryTree, &QToolButton::toggled, this,
            [this](bool ADown) { QueryBuilder->Core()->TreeOptions()->SetTreeVisible(ADown); });
    onClick(sbAddObject, [this] { QueryBuilder->Core()->ShowAddObjectForm(); });
    onClick(sbAddDerivedTable, [this] { AddDerivedTable(); });
    onClick(sbAddUnionSubquery, [this] { AddUnionSubquery(); });
    onClick(sbCopyUnionSubquery, [this] { CopyUnionSubquery(); });
    onClick(sbQueryProperties, [this] {
        // Both levels can be absent, in which case the button does nothing.
        if (TvxSubQuery *sub = QueryBuilder->Core()->ActiveSubQuery())
            if (TvxUnionSubQuery *member = sub->ActiveUnionSubquery())
                member->EditProps(poMainFormCenter);
    });
    // A checkable button has already switched its state when clicked arrives, so isChecked() is
    // the wish and not the present mode. If the pending text is refused, the button is set back to
    // what the core is really doing.
    connect(sbConnect, &QToolButton::clicked, this, [this] {
        vxGuardEvent([this] {
            if (TakePendingEdits())
                sbConnect->isChecked() ? WorkOnline() : WorkOffline();
            else
                sbConnect->setChecked(!QueryBuilder->Core()->WorkOffline());
        });
    });
    onClick(sbEditMetadataContainer,
            [this] { ShowMetadataContainerEditor(QueryBuilder->Core()->MetadataContainer(), false, nullptr); });
    // A dialect whose catalog questions the connection cannot answer fails
    // here: the error is shown, it never leaves through the event loop.
    auto changed = [this] { vxGuardEvent([this] { SyntaxControlsChanged(); }); };
    // activated reports a choice made by the person, not a setCurrentIndex from code, so
    // UpdateSyntaxControls can set the lists without starting a change.
    connect(cbSyntaxProvider, &QComboBox::activated, this, changed);
    for (QComboBox *c : {cbMSVersion, cbOracleVersion, cbFirebirdVersion, cbInformixVersion, cbAccessVersion,
                         cbSybaseVersion})
        connect(c, &QComboBox::activated, this, changed);
    // A line edit reports this on Enter and on losing the focus. A form that opens while the
    // change is applied can take the focus and cause a second call, which fLoadingUI then stops.
    connect(edMyVersion, &QLineEdit::editingFinished, this, changed);

    vxQBLocalizerForm1 = new TvxQBLocalizerForm(this);
    vxQBLocalizerForm1->OnLocalize = [this](QObject *) { Localize(); };
    vxQBLocalizerForm1->Loaded();
    Localize();
}

// Runs from CreateControls, from the constructor and for each localize event, so it may set texts
// only. Item 0 is guarded because the list is still empty at the first call.
void TfmZKDBuilder::Localize()
{
    vxExpressionEditor1->SetCaption(VXQB_TEXT("TfmZKDBuilder", "vxExpressionEditor1.Caption", "Expression Editor"));
    vxCriteriaBuilder1->Appearance()->SetRootJunctionPrefix(
        VXQB_TEXT("TfmZKDBuilder", "vxCriteriaBuilder1.Appearance.RootJunctionPrefix", "Where"));
    if (cbSyntaxProvider->count() > 0)
        cbSyntaxProvider->setItemText(0, VXQB_TEXT("TfmZKDBuilder", "cbSyntaxProvider.Items0", "Universal"));
    sbShowQueryTree->setText(VXQB_TEXT("TfmZKDBuilder", "sbShowQueryTree.Caption", "Query Tree"));
    sbShowQueryTree->setToolTip(VXQB_TEXT("TfmZKDBuilder", "sbShowQueryTree.Hint", "Show Query Tree Pane"));
    lblSyntax->setText(VXQB_TEXT("TfmZKDBuilder", "lblSyntax.Caption", "SQL Syntax:"));
    lblServerVersion->setText(VXQB_TEXT("TfmZKDBuilder", "pnlServerVersion.Caption", "Server version:"));
    // The component's own texts for the builder's actions.
    sbQueryProperties->setText(VXQB_TEXT("Zentiq", "vxQBEdit", "Properties..."));
    sbQueryProperties->setToolTip(VXQB_TEXT("Zentiq", "vxQBEdit", "Properties..."));
    sbAddObject->setText(VXQB_TEXT("Zentiq", "vxAddObject", "Add Object"));
    sbAddObject->setToolTip(VXQB_TEXT("Zentiq", "vxAddObject", "Add Object"));
    sbAddDerivedTable->setText(VXQB_TEXT("Zentiq", "vxAddSubQuery", "Add Derived Table"));
    sbAddDerivedTable->setToolTip(VXQB_TEXT("Zentiq", "vxAddSubQuery", "Add Derived Table"));
    sbAddUnionSubquery->setText(VXQB_TEXT("Zentiq", "vxQBNewUnionSubQuery", "New Union Sub-Query"));
    sbAddUnionSubquery->setToolTip(VXQB_TEXT("Zentiq", "vxQBNewUnionSubQuery", "New Union Sub-Query"));
    sbCopyUnionSubquery->setText(VXQB_TEXT("Zentiq", "vxQBCopyToNewUnionSubQuery", "Copy Union Sub-Query"));
    sbCopyUnionSubquery->setToolTip(VXQB_TEXT("Zentiq", "vxQBCopyToNewUnionSubQuery", "Copy Union Sub-Query"));
    sbConnect->setText(VXQB_TEXT("TfmZKDBuilder", "sbConnect.Caption", "Connected"));
    sbConnect->setToolTip(VXQB_TEXT("TfmZKDBuilder", "sbConnect.Hint", "Connect to the database"));
    sbEditMetadataContainer->setText(VXQB_TEXT("TfmZKDBuilder", "sbEditMetadataContainer.Caption", "Metadata"));
    sbEditMetadataContainer->setToolTip(
        VXQB_TEXT("TfmZKDBuilder", "sbEditMetadataContainer.Hint", "Edit Metadata Container"));
    DBNavigator->Localize();
}

// The text as typed, which can be ahead of the query in the builder.
QString TfmZKDBuilder::GetCurrentEditorText() const
{
    return sqlEditor->Text();
}

// A name that is no readable file is passed over without a message, leaving the editor as it is;
// OpenQueryWindowOn uses the same name as the title. The new text counts as an unsaved edit and
// reaches the builder later, through EditorExited or SetIsRun.
void TfmZKDBuilder::ReadSQLFromFile(const QString &AFileName)
{
    QFile file(AFileName);
    if (!QFileInfo(AFileName).isFile() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    QString text;
    // An encoding is found here by its byte order mark. Text without one is read as UTF-8, the
    // encoding SaveSQLToFile writes.
    if (auto encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*encoding);
        text = decoder(bytes);
    } else {
        text = QString::fromUtf8(bytes);
    }
    sqlEditor->SetText(text);
}

// Writes to a temporary file that replaces the target only at commit(), so a failed save leaves
// the old file whole. The text comes from the editor, including SQL that the builder has refused.
// fEditorChanged is not touched; resetting it is up to the caller.
void TfmZKDBuilder::SaveSQLToFile(const QString &AFileName)
{
    QSaveFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        throw vxplatform::Exception(
            VXQB_TEXT("TfmZKDBuilder", "CannotWrite", "Cannot write the file %1.").arg(AFileName));
    file.write(GetCurrentEditorText().toUtf8());
    // Also catches a failed write above: QSaveFile remembers the error and refuses to commit.
    if (!file.commit())
        throw vxplatform::Exception(
            VXQB_TEXT("TfmZKDBuilder", "CannotWrite", "Cannot write the file %1.").arg(AFileName));
}

// Tells the owner after each call, even if the flag did not change, so menus and buttons are
// refreshed on each edit.
void TfmZKDBuilder::SetEditorChanged(bool Value)
{
    fEditorChanged = Value;
    RefreshActions();
}

void TfmZKDBuilder::RefreshActions()
{
    if (OnRefreshActions && !fDestroying)
        OnRefreshActions(this);
}

void TfmZKDBuilder::FitToolsScroll()
{
    // As high as the row, and the scroll bar when the row is wider than the window.
    QWidget *row = ToolsScroll->widget();
    // With a row 26 high and a scroll bar 14 high, the area becomes 40 once the row's minimum
    // width exceeds the window, and 26 again when it fits.
    int height = row->sizeHint().height();
    if (row->minimumSizeHint().width() > ToolsScroll->width())
        height += ToolsScroll->horizontalScrollBar()->sizeHint().height();
    // Setting the height causes another resize event, which leads back here through eventFilter.
    // The comparison ends that circle once the height is right.
    if (ToolsScroll->height() != height)
        ToolsScroll->setFixedHeight(height);
}

namespace {

// Whether the palette is a dark one: light text on a dark ground.
bool IsDarkPalette(const QPalette &APalette)
{
    return APalette.color(QPalette::Base).lightnessF() < 0.5;
}

// A colour that is one of the pairs' light default becomes its dark
// counterpart on a dark palette, and back; any other colour stays.
vxplatform::TColor Readable(vxplatform::TColor AColor, vxplatform::TColor ALightDefault,
                            vxplatform::TColor ADarkValue, bool ADark)
{
    // Blue keywords turn light blue on a dark palette, and the same light blue turns back on a
    // light one. Repeated calls change nothing, so each palette event may run this. The decision
    // rests on the value alone: plain blue chosen by the person is treated as the default.
    if (ADark && AColor == ALightDefault)
        return ADarkValue;
    if (!ADark && AColor == ADarkValue)
        return ALightDefault;
    return AColor;
}

// Packs the parts with red in the lowest byte: Rgb(0x6c, 0xb6, 0xff) is 0xffb66c. Each part has to
// lie between 0 and 255, or it would run into its neighbour.
vxplatform::TColor Rgb(int R, int G, int B)
{
    return vxplatform::TColor(quint32(R) | (quint32(G) << 8) | (quint32(B) << 16));
}

} // namespace

void TfmZKDBuilder::ApplyPaletteColors()
{
    using namespace vxplatform;
    const bool dark = IsDarkPalette(QApplication::palette());
    // The SQL text: keywords, functions, comments, strings and numbers.
    if (TvxSqlTextEditorColorProperties *colors = sqlEditor->SqlTextEditorOptions()->Colors()) {
        colors->SetKeywordColor(Readable(colors->KeywordColor(), clBlue, Rgb(0x6c, 0xb6, 0xff), dark));
        colors->SetFunctionColor(Readable(colors->FunctionColor(), clPurple, Rgb(0xd2, 0x9e, 0xff), dark));
        colors->SetCommentColor(Readable(colors->CommentColor(), clGreen, Rgb(0x7e, 0xcc, 0x7e), dark));
        colors->SetStringColor(Readable(colors->StringColor(), clFuchsia, Rgb(0xff, 0x8c, 0xe6), dark));
        colors->SetNumberColor(Readable(colors->NumberColor(), clFuchsia, Rgb(0xff, 0x8c, 0xe6), dark));
    }
    // The gutter's line numbers.
    if (TvxLineNumbersProperties *numbers = sqlEditor->TextEditorOptions()->LineNumbersProperties())
        numbers->SetTextColor(Readable(numbers->TextColor(), clBlack, clBtnText, dark));
    // The link lines, whatever the link style.
    if (QObject *painter = QueryBuilder->Core()->LinkPainter()) {
        // The colours are looked up by property name because painters of different link styles
        // need not have both; a missing one is skipped. A value is written back only if it
        // differs.
        for (const char *name : {"LinkColor", "LinkBorderColor"}) {
            const QVariant value = painter->property(name);
            if (!value.isValid())
                continue;
            const TColor color = TColor(value.toInt());
            const TColor readable = Readable(color, clBlack, clBtnText, dark);
            if (readable != color)
                painter->setProperty(name, QVariant::fromValue(readable));
        }
    }
    QueryBuilder->update();
    sqlEditor->update();
}

bool TfmZKDBuilder::event(QEvent *AEvent)
{
    // Covers a palette change of the application as well as of this window. The event still goes
    // on to QWidget afterwards.
    if ((AEvent->type() == QEvent::ApplicationPaletteChange || AEvent->type() == QEvent::PaletteChange) &&
        !fDestroying)
        vxGuardEvent([this] { ApplyPaletteColors(); });
    return QWidget::event(AEvent);
}

bool TfmZKDBuilder::eventFilter(QObject *AObject, QEvent *AEvent)
{
    // Only watches: the event is passed on unconsumed, so the scroll area and the row still handle
    // it themselves.
    if (ToolsScroll && (AObject == ToolsScroll || AObject == ToolsScroll->widget()) &&
        (AEvent->type() == QEvent::Resize || AEvent->type() == QEvent::LayoutRequest))
        FitToolsScroll();
    return QWidget::eventFilter(AObject, AEvent);
}

// Does nothing unless the text was edited since it was last handed over, so merely visiting the
// editor does not parse the query again.
void TfmZKDBuilder::EditorExited()
{
    if (!fSQLChanged)
        return;
    // Cleared before the text is given, so a nested call during SetSQL finds nothing left to do.
    // Refused text is remembered by fSQLRejected from then on.
    fSQLChanged = false;
    GiveEditorText();
}

// SetSQL returns no result here; a failure shows only through SQLError, which sets fSQLError
// during the call. The flag is therefore cleared before and copied into fSQLRejected after.
void TfmZKDBuilder::GiveEditorText()
{
    fSQLError = false;
    QueryBuilder->Core()->SetSQL(sqlEditor->Text());
    fSQLRejected = fSQLError;
}

void TfmZKDBuilder::CommitOpenCell()
{
    // The cell editor shows while a cell is current; it holds typed text
    // when it is modified (loading a cell's text clears the flag). The focus
    // may be in a menu of the main window meanwhile.
    for (auto *cell : QueryBuilder->findChildren<TvxQueryBuilderSelectListInplaceEdit *>())
        if (cell->isVisible() && cell->isModified())
            cell->CommitEdit();
}

// False means that the editor holds text the builder could not read, and the command must not run.
// The flag stays set until readable text is given or the builder produces SQL of its own, so
// further tool clicks are held back as well.
bool TfmZKDBuilder::TakePendingEdits()
{
    CommitOpenCell();
    EditorExited();
    // Text refused when the editor was left (a click on a tool moves the
    // focus first) is still the person's: the command does not replace it.
    return !fSQLRejected;
}

void TfmZKDBuilder::SQLBuilderSQLUpdated()
{
    const QString sql = vxSQLBuilderPlainText->Sql();
    // Equal text is not set again, which leaves the editor's document alone when the builder only
    // confirms what was typed.
    if (sql != sqlEditor->Text())
        sqlEditor->SetText(sql);
    // Has to follow SetText: that call raises OnDocumentChanged, which sets fSQLChanged. Without
    // this line the builder's own SQL would count as typed and be parsed again on leaving the
    // editor.
    fSQLChanged = false;
    fSQLRejected = false;
    SetEditorChanged(true);
}

void TfmZKDBuilder::SQLError(const QString &AError, const TvxPos &APos)
{
    // Set before the message appears, so GiveEditorText sees the refusal however the error is
    // shown.
    fSQLError = true;
    // With the editor's find dialog open the error neither blocks nor covers it.
    QWidget *find = sqlEditor->FindControllerExists() && sqlEditor->FindAndReplace()->ViewVisible()
                        ? dynamic_cast<QWidget *>(sqlEditor->FindAndReplace()->View())
                        : nullptr;
    if (find && find->isVisible()) {
        // At most one such box stays open; a new error replaces the earlier one.
        if (fErrorBesideFind)
            fErrorBesideFind->close();
        fErrorBesideFind = zkddemo::ShowErrorBeside(find, this, AError);
    } else {
        zkddemo::ShowError(AError);
    }
    // The caret goes to the place of the error after the message, so typing can go on there.
    sqlEditor->Caret()->SetOffset(APos.pos);
    sqlEditor->setFocus();
}

// Reopens the result after a change in the criteria. A condition still being edited or not valid
// is left alone until it is complete. fRun matters too: while a first run is being prepared it is
// still false, so filling the internal query does not open the dataset early.
void TfmZKDBuilder::TransformerSQLUpdated()
{
    if (fDataset && !vxCriteriaBuilder1->IsEditing() && vxCriteriaBuilder1->IsValid() && fRun)
        OpenResultDataset(vxQueryTransformer1->Sql(), fStoredParams.get());
}

// Callable at any time, also with nothing open. The dataset goes first because it reads through
// the connection, then the held transaction is rolled back, then the connection is released.
void TfmZKDBuilder::FreeDataset()
{
    fDataset.reset();
    if (DBNavigator)
        DBNavigator->SetActive(false);
    if (fRunConnection) {
        QObject *connection = fRunConnection;
        // Forgotten before it is released, so a repeated call cannot release it twice.
        fRunConnection = nullptr;
        EndReadOnlyRun(connection);
        if (fMetadataProvider)
            fMetadataProvider->FreeConnection(connection);
        else
            delete connection;
    }
}

// False returns to the builder page and closes the result. True tries to run the query: it settles
// pending edits, checks whether running is allowed, opens the connection copy, asks for parameters
// and shows the result. fRun becomes true only after the dataset has opened, and each refusal
// leaves the present page in place.
void TfmZKDBuilder::SetIsRun(bool Value)
{
    if (!Value) {
        Pages->setCurrentWidget(tsBuilder);
        FreeDataset();
        fRun = false;
        RefreshActions();
        return;
    }
    TvxQueryBuilderCore *core = QueryBuilder->Core();
    // A grid cell being typed into counts, as the editor's text does.
    CommitOpenCell();
    QWidget *focus = QApplication::focusWidget();
    // The focus can still be in the editor when a menu or tool starts the run, so its text is
    // taken even without a change. Otherwise, with the focus in the builder, the direction is
    // reversed and the builder's SQL is written to the editor.
    if ((focus && (focus == sqlEditor || sqlEditor->isAncestorOf(focus))) || fSQLChanged || fSQLRejected) {
        // The editor's text, also when it was not given to the builder yet
        // or was refused when the editor was left.
        GiveEditorText();
        fSQLChanged = false;
    } else if (focus && QueryBuilder->isAncestorOf(focus)) {
        SQLBuilderSQLUpdated();
    }
    if (fSQLRejected) {
        // The text could not be read (the error is shown): the query it
        // replaced is not run in its place.
        fRun = false;
        RefreshActions();
        return;
    }
    if (core->SleepMode()) {
        ShowMessage(VXQB_TEXT("TfmZKDBuilder", "NonSelect",
                              "This demo does not allow execution of non-SELECT statements."));
        fRun = false;
    } else if (core->WorkOffline()) {
        ShowMessage(VXQB_TEXT("TfmZKDBuilder", "Offline", "You cannot execute queries in offline mode!"));
        fRun = false;
    } else if (!fMetadataProvider || !fMetadataProvider->CanExecSQL()) {
        fRun = false;
    } else {
        // A result left from an earlier run is closed first, since fRunConnection and fDataset are
        // about to be replaced.
        FreeDataset();
        // The results are read through a read-only copy of the connection.
        fRunConnection = fMetadataProvider->CreateConnectionCopy();
        // The order is fixed: connect options take effect only when set before opening, while the
        // session statement and the held transaction of BeginReadOnlyRun need an open connection.
        MakeReadOnly(fRunConnection);
        fMetadataProvider->OpenConnection(fRunConnection);
        BeginReadOnlyRun(fRunConnection);
        fDataset = fMetadataProvider->CreateSQLDataset(fRunConnection, false, false);
        QString sql;
        vxplatform::TParams params;
        bool hasParams = false;
        // Without parameters the core's SQL runs as it is. Otherwise AskParameterValues supplies
        // both the text and the values, and false from it ends the run and releases the connection
        // opened above.
        if (core->Parameters() == nullptr || core->Parameters()->Count() == 0) {
            sql = core->SQL();
        } else {
            if (!AskParameterValues(core, fMetadataProvider, sql, params, this)) {
                fRun = false;
                FreeDataset();
                RefreshActions();
                return;
            }
            hasParams = true;
        }
        // The internal query gets the provider, the syntax and the shared metadata before its SQL,
        // because it needs them to read that text. Sharing the container avoids loading the
        // catalog a second time.
        fInternalQueryBuilder->SetMetadataProvider(fMetadataProvider);
        fInternalQueryBuilder->SetSyntaxProvider(core->SyntaxProvider());
        fInternalQueryBuilder->ShareMetadataContainer(core->MetadataContainer());
        fInternalQueryBuilder->SetSQL(sql);
        OpenResultDataset(sql, hasParams ? &params : nullptr);
        // A copy outlives the local params, so Refresh and criteria changes can run with the same
        // values. A run without parameters clears the values of an earlier one.
        fStoredParams = hasParams ? std::make_unique<vxplatform::TParams>(params) : nullptr;
        fRun = true;
        Pages->setCurrentWidget(tsResult);
    }
    RefreshActions();
}

// The common end of running, refreshing and filtering. AParams may be null for a query without
// parameters.
void TfmZKDBuilder::OpenResultDataset(const QString &ASql, const vxplatform::TParams *AParams)
{
    if (!fMetadataProvider || !fMetadataProvider->CanExecSQL() || !fDataset)
        return;
    // The command is replaced on a closed dataset, and the parameters follow the new text they
    // belong to.
    fDataset->Close();
    fMetadataProvider->SetSQLDatasetCommand(fDataset.get(), ASql);
    if (AParams)
        fMetadataProvider->SetSQLDatasetParams(fDataset.get(), AParams);
    fDataset->Open();
    // Stored only after a successful Open(), so Refresh does not repeat a statement that failed.
    fExecutedSql = ASql;
    ShowDataset();
}

namespace {

// Decides the alignment in ShowDataset. Types not listed here, such as dates and text, stay
// left-aligned.
bool IsNumericFieldType(vxplatform::TFieldType AType)
{
    switch (AType) {
    case vxplatform::ftSmallint:
    case vxplatform::ftInteger:
    case vxplatform::ftWord:
    case vxplatform::ftFloat:
    case vxplatform::ftCurrency:
    case vxplatform::ftBCD:
    case vxplatform::ftAutoInc:
    case vxplatform::ftLargeint:
    case vxplatform::ftFMTBcd:
    case vxplatform::ftLongWord:
    case vxplatform::ftShortint:
    case vxplatform::ftByte:
    case vxplatform::ftExtended:
    case vxplatform::ftSingle:
        return true;
    default:
        return false;
    }
}

} // namespace

// Fills the grid with all records at once, so each row of the result is read and kept in memory.
// With no open dataset it empties the grid, the row count and the navigator instead.
void TfmZKDBuilder::ShowDataset()
{
    Grid->clear();
    Grid->setRowCount(0);
    vxplatform::TDataSet *ds = fDataset.get();
    if (!ds || !ds->Active()) {
        Grid->setColumnCount(0);
        lblRows->clear();
        DBNavigator->SetActive(false);
        return;
    }
    const int columns = ds->FieldCount();
    Grid->setColumnCount(columns);
    QStringList headers;
    for (int c = 0; c < columns; ++c)
        headers << ds->Fields()[c].FieldName();
    Grid->setHorizontalHeaderLabels(headers);
    ds->First();
    int row = 0;
    for (; !ds->Eof(); ds->Next(), ++row) {
        Grid->insertRow(row);
        for (int c = 0; c < columns; ++c) {
            vxplatform::TField &f = ds->Fields()[c];
            const QVariant value = f.Value();
            // A NULL is shown as an empty cell, like an empty string, and its value cannot help to
            // find the type below.
            const bool null = vxplatform::VarIsNull(value);
            auto *item = new QTableWidgetItem(null ? QString() : f.AsString());
            // Numbers are right-aligned, as a data grid shows them; a column
            // of no declared type (an SQLite expression) goes by its values.
            vxplatform::TFieldType type = f.DataType();
            // Decided per cell: in an untyped column a cell holding 3.5 is aligned right and a
            // text in the next row left.
            if ((type == vxplatform::ftUnknown || type == vxplatform::ftVariant) && !null)
                type = vxplatform::FieldTypeOfVariant(value);
            if (IsNumericFieldType(type))
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            Grid->setItem(row, c, item);
        }
    }
    Grid->resizeColumnsToContents();
    lblRows->setText(VXQB_TEXT("TfmZKDBuilder", "lblRows.Caption", "%1 rows").arg(row));
    // The result opens on its first record.
    if (row > 0 && columns > 0)
        Grid->setCurrentCell(0, 0);
    DBNavigator->SetActive(true);
}

// The first switch loads the fields of the catalog while the connection is still open, because
// they cannot be fetched once it is closed. Later switches reuse them and show no message. If
// loading fails, the exception leaves the window online and the next attempt loads again.
void TfmZKDBuilder::WorkOffline()
{
    TvxQueryBuilderCore *core = QueryBuilder->Core();
    const bool first = !fOfflineModeReady;
    if (first) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            core->MetadataContainer()->LoadFields(fMetadataProvider ? fMetadataProvider->Connection() : nullptr);
        } catch (...) {
            // The wait cursor is global to the application, so it has to be taken back on failure
            // as well.
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
    }
    core->SetWorkOffline(true);
    if (fMetadataProvider)
        fMetadataProvider->SetConnected(false);
    sbConnect->setChecked(false);
    if (first) {
        fOfflineModeReady = true;
        ShowMessage(VXQB_TEXT("TfmZKDBuilder", "OfflineOn",
                              "Offline Mode On (Now QueryBuilder works without Database connection)"));
    }
}

void TfmZKDBuilder::WorkOnline()
{
    if (!fMetadataProvider) {
        ShowMessage(VXQB_TEXT("TfmZKDBuilder", "NoConnection",
                              "You have no Database Connection (Metadata was loaded from XML file)"));
        sbConnect->setChecked(false);
        return;
    }
    // The connection opens before offline mode ends. If opening fails, the exception leaves the
    // core offline.
    fMetadataProvider->SetConnected(true);
    QueryBuilder->Core()->SetWorkOffline(false);
    sbConnect->setEnabled(true);
    sbConnect->setChecked(true);
}

// Offers the cached catalog when a file exists; otherwise it loads from the database and offers to
// save the result if that was slow. The constructor calls it only while connected.
void TfmZKDBuilder::HandleMetadataCache()
{
    TvxQueryBuilderCore *core = QueryBuilder->Core();
    const QString cache = zkddemo::MetadataCacheFile(fConnectionName);
    if (!cache.isEmpty() && QFileInfo(cache).isFile() &&
        Confirm(VXQB_TEXT("TfmZKDBuilder", "CacheFound", "Cached metadata is found.") + QLatin1Char('\n') +
                VXQB_TEXT("TfmZKDBuilder", "CacheLoad", "Do you want to load database structure from cache?"))) {
        core->MetadataContainer()->LoadFromXMLFile(cache);
        return;
    }
    const QDateTime start = QDateTime::currentDateTimeUtc();
    core->LoadMetadata();
    // Only a load of more than one minute makes the offer: 61 seconds asks, exactly 60 does not.
    if (cache.isEmpty() || start.msecsTo(QDateTime::currentDateTimeUtc()) <= 60 * 1000)
        return;
    if (!Confirm(VXQB_TEXT("TfmZKDBuilder", "CacheSave",
                           "Do you want to cache the database structure to quicken further loading?")))
        return;
    // The core is offline only while the file is written. Both paths switch it back, since a
    // failed save must not leave the window offline.
    core->SetWorkOffline(true);
    try {
        QDir().mkpath(QFileInfo(cache).absolutePath());
        core->MetadataContainer()->SaveToXMLFile(cache);
    } catch (...) {
        core->SetWorkOffline(false);
        throw;
    }
    core->SetWorkOffline(false);
}

// The new member is added and made active within one update. EndUpdate() runs on failure too,
// because an unmatched BeginUpdate() would leave the sub-query in its updating state.
void TfmZKDBuilder::AddUnionSubquery()
{
    TvxSubQuery *sub = QueryBuilder->Core()->ActiveSubQuery();
    if (!sub)
        return;
    sub->BeginUpdate();
    try {
        TvxUnionSubQuery *member = sub->Add();
        sub->SetActiveUnionSubquery(member);
    } catch (...) {
        sub->EndUpdate();
        throw;
    }
    sub->EndUpdate();
}

void TfmZKDBuilder::CopyUnionSubquery()
{
    // The copy becomes the group's new last member and the active one; its
    // boxes take the places of the copied member's boxes.
    TvxSubQuery *sub = QueryBuilder->Core()->ActiveSubQuery();
    TvxUnionSubQuery *member = sub ? sub->ActiveUnionSubquery() : nullptr;
    if (!member)
        return;
    sub->BeginUpdate();
    try {
        member->CopyUnionSubQueryClick();
    } catch (...) {
        sub->EndUpdate();
        throw;
    }
    sub->EndUpdate();
}

void TfmZKDBuilder::AddDerivedTable()
{
    if (TvxSubQuery *sub = QueryBuilder->Core()->ActiveSubQuery())
        if (TvxUnionSubQuery *member = sub->ActiveUnionSubquery())
            member->AddFromExpression(QStringLiteral("(select *) as SubQuery"));
}

// --- dialect codes and the syntax controls -------------------------------------

void TfmZKDBuilder::ApplyDialectCode(int ACode)
{
    bool showParams = false;
    TvxBaseSyntaxProvider *provider = zkddemo::CreateSyntaxProviderForCode(ACode, this, &showParams);
    ReplaceSyntaxProvider(provider);
    if (showParams) {
        // The cast below relies on showParams being set for the universal provider only.
        if (zkddemo::Prompts().SyntaxParams)
            zkddemo::Prompts().SyntaxParams(provider);
        else
            ShowSyntaxParamsForm(static_cast<TvxUniversalSyntaxProvider *>(provider), this);
    }
    UpdateSyntaxControls();
}

void TfmZKDBuilder::ReplaceSyntaxProvider(TvxBaseSyntaxProvider *AProvider)
{
    TvxQueryBuilderCore *core = QueryBuilder->Core();
    TvxBaseSyntaxProvider *previous = core->SyntaxProvider();
    // The core receives the new provider before the old one is deleted, so it never holds a
    // deleted object. Passing the current provider again deletes nothing.
    core->SetSyntaxProvider(AProvider);
    // Only the providers this window made are its to free.
    if (previous && previous != AProvider && previous->parent() == this)
        delete previous;
}

// Keeps the current provider if it already is of the class or derived from it, so a change of
// version does not discard its other settings. Otherwise a new one is made with this window as
// parent, which marks it as the window's to delete in ReplaceSyntaxProvider.
TvxBaseSyntaxProvider *TfmZKDBuilder::EnsureSyntaxProviderClass(const QMetaObject *AClass)
{
    TvxBaseSyntaxProvider *current = QueryBuilder->Core()->SyntaxProvider();
    if (current && current->metaObject()->inherits(AClass))
        return current;
    // Creation by meta-object works only for a constructor declared Q_INVOKABLE that takes a
    // QObject parent. For others the result is null and the assertion below fails.
    QObject *made = AClass->newInstance(Q_ARG(QObject *, this));
    auto *provider = qobject_cast<TvxBaseSyntaxProvider *>(made);
    VX_ASSERT(provider != nullptr);
    ReplaceSyntaxProvider(provider);
    return provider;
}

// Reads the provider and sets the controls, the reverse of ApplySyntaxControls. A dialect with
// versions also names its version control in shown; for the rest the version panel is hidden.
void TfmZKDBuilder::UpdateSyntaxControls()
{
    // The previous state is restored at the end and not simply cleared, because
    // SyntaxControlsChanged calls this with the flag already set and still needs it.
    const bool loading = fLoadingUI;
    fLoadingUI = true;
    TvxBaseSyntaxProvider *p = QueryBuilder->Core()->SyntaxProvider();
    QWidget *shown = nullptr;
    int row = 0;
    if (!p || qobject_cast<TvxUniversalSyntaxProvider *>(p)) {
        row = 0;
    } else if (auto *ms = qobject_cast<TvxMSSQLSyntaxProvider *>(p)) {
        row = zkddemo::FindSyntaxComboIndex(&TvxMSSQLSyntaxProvider::staticMetaObject);
        const int v = ms->ServerVersion();
        // A version inside the known range becomes its distance from svMSSQL7; one outside selects
        // index 7, "SQL Server 2017".
        cbMSVersion->setCurrentIndex(v >= svMSSQL7 && v <= svMSSQL2019 ? v - svMSSQL7 : 7);
        shown = cbMSVersion;
    } else if (auto *ac = qobject_cast<TvxMSAccessSyntaxProvider *>(p)) {
        row = zkddemo::FindSyntaxComboIndex(&TvxMSAccessSyntaxProvider::staticMetaObject);
        cbAccessVersion->setCurrentIndex(ac->ServerVersion() == svMSJET3 ? 0 : 1);
        shown = cbAccessVersion;
    } else if (auto *ora = qobject_cast<TvxOracleSyntaxProvider *>(p)) {
        row = zkddemo::FindSyntaxComboIndex(&TvxOracleSyntaxProvider::staticMetaObject);
        cbOracleVersion->setCurrentIndex(static_cast<int>(ora->ServerVersion()) - svOracle7);
        shown = cbOracleVersion;
    } else if (auto *my = qobject_cast<TvxMYSQLSyntaxProvider *>(p)) {
        row = zkddemo::FindSyntaxComboIndex(&TvxMYSQLSyntaxProvider::staticMetaObject);
        edMyVersion->setText(my->GetServerVersion());
        shown = edMyVersion;
    } else if (auto *fb = qobject_cast<TvxFirebirdSyntaxProvider *>(p)) {
        row = zkddemo::FindSyntaxComboIndex(&TvxFirebirdSyntaxProvider::staticMetaObject);
        // Versions other than 1 and 2 select the middle entry, "Firebird v.1.5".
        cbFirebirdVersion->setCurrentIndex(fb->ServerVersion() == svFirebird1   ? 0
                                           : fb->ServerVersion() == svFirebird2 ? 2
                                                                                : 1);
        shown = cbFirebirdVersion;
    } else if (auto *ifx = qobject_cast<TvxInformixSyntaxProvider *>(p)) {
        row = zkddemo::FindSyntaxComboIndex(&TvxInformixSyntaxProvider::staticMetaObject);
        cbInformixVersion->setCurrentIndex(ifx->ServerVersion() == svInformixDS8   ? 0
                                           : ifx->ServerVersion() == svInformixDS9 ? 1
                                                                                   : 2);
        shown = cbInformixVersion;
    } else if (auto *sb = qobject_cast<TvxSybaseSyntaxProvider *>(p)) {
        row = zkddemo::FindSyntaxComboIndex(&TvxSybaseSyntaxProvider::staticMetaObject);
        cbSybaseVersion->setCurrentIndex(sb->ServerVersion() == svSybaseASA ? 0 : 1);
        shown = cbSybaseVersion;
    } else {
        // SQL-92, SQL-89, SQL-2003, PostgreSQL, InterBase, SQLite, DB2: their
        // own row (FindSyntaxComboIndex gives 0 for any other class).
        row = zkddemo::FindSyntaxComboIndex(p->metaObject());
    }
    cbSyntaxProvider->setCurrentIndex(row);
    if (shown)
        pnlVersions->setCurrentWidget(shown);
    pnlServerVersion->setVisible(shown != nullptr);
    fLoadingUI = loading;
}

// Writes the selected row and version into the provider, making a provider of the right class
// first. A version list without a selection (index -1) leaves the provider's version as it is.
void TfmZKDBuilder::ApplySyntaxControls()
{
    TvxBaseSyntaxProvider *p = EnsureSyntaxProviderClass(zkddemo::GetSyntaxProviderClass(cbSyntaxProvider->currentIndex()));
    if (auto *u = qobject_cast<TvxUniversalSyntaxProvider *>(p)) {
        if (zkddemo::Prompts().SyntaxParams)
            zkddemo::Prompts().SyntaxParams(u);
        else
            ShowSyntaxParamsForm(u, this);
    } else if (auto *ms = qobject_cast<TvxMSSQLSyntaxProvider *>(p)) {
        if (cbMSVersion->currentIndex() >= 0)
            ms->SetServerVersion(static_cast<TvxQBServerVersionMSSQL>(svMSSQL7 + cbMSVersion->currentIndex()));
    } else if (auto *ac = qobject_cast<TvxMSAccessSyntaxProvider *>(p)) {
        if (cbAccessVersion->currentIndex() >= 0)
            ac->SetServerVersion(cbAccessVersion->currentIndex() == 0 ? svMSJET3 : svMSJET4);
    } else if (auto *ora = qobject_cast<TvxOracleSyntaxProvider *>(p)) {
        if (cbOracleVersion->currentIndex() >= 0)
            ora->SetServerVersion(static_cast<TvxQBServerVersionOracle>(svOracle7 + cbOracleVersion->currentIndex()));
    } else if (auto *my = qobject_cast<TvxMYSQLSyntaxProvider *>(p)) {
        my->SetServerVersion(edMyVersion->text());
        // The field is set to the version the provider reports back, so it shows what was taken
        // from the typed text.
        edMyVersion->setText(my->GetServerVersion());
    } else if (auto *fb = qobject_cast<TvxFirebirdSyntaxProvider *>(p)) {
        static const TvxFirebirdVersion versions[] = {svFirebird1, svFirebird1_5, svFirebird2};
        if (cbFirebirdVersion->currentIndex() >= 0)
            fb->SetServerVersion(versions[cbFirebirdVersion->currentIndex()]);
    } else if (auto *ifx = qobject_cast<TvxInformixSyntaxProvider *>(p)) {
        if (cbInformixVersion->currentIndex() >= 0)
            ifx->SetServerVersion(static_cast<TvxInformixVersion>(svInformixDS8 + cbInformixVersion->currentIndex()));
    } else if (auto *sb = qobject_cast<TvxSybaseSyntaxProvider *>(p)) {
        if (cbSybaseVersion->currentIndex() >= 0)
            sb->SetServerVersion(cbSybaseVersion->currentIndex() == 0 ? svSybaseASA : svSybaseASE);
    }
}

// Applies first and then reads back, so the version panel fits the new dialect. The metadata is
// refreshed only online, where there is a database to ask.
void TfmZKDBuilder::SyntaxControlsChanged()
{
    if (fLoadingUI)
        return;
    // Setting the provider, the version text and the parameter form can raise events that lead
    // back here; the flag stops them. It is cleared on failure too, or the controls would stop
    // responding.
    fLoadingUI = true;
    try {
        ApplySyntaxControls();
        UpdateSyntaxControls();
        if (!QueryBuilder->Core()->WorkOffline())
            QueryBuilder->Core()->RefreshMetadata();
    } catch (...) {
        fLoadingUI = false;
        throw;
    }
    fLoadingUI = false;
}

// --- opening -----------------------------------------------------------------------

TfmZKDBuilder *OpenQueryWindowOn(const QString &AFileName, const QString &AConnectionName,
                                 TZKDBaseConnectionFactory *AConnectionFactory, bool ANeedPrompt,
                                 const std::function<void(TfmZKDBuilder *)> &AOpen)
{
    auto *window = new TfmZKDBuilder(nullptr, AConnectionName, AConnectionFactory, ANeedPrompt);
    if (window->IsCancelled()) {
        delete window;
        return nullptr;
    }
    // The title and the text are set before AOpen receives the window, so the caller can show it
    // complete. The window has no parent here; its place and its showing are left to AOpen or the
    // caller.
    window->setWindowTitle(AFileName);
    window->ReadSQLFromFile(AFileName);
    if (AOpen)
        AOpen(window);
    return window;
}

// Asks for a connection first and returns null when the dialog reports no choice, so callers have
// to check the result.
TfmZKDBuilder *OpenQueryWindow(const QString &AFileName, const std::function<void(TfmZKDBuilder *)> &AOpen)
{
    QString name;
    TZKDBaseConnectionFactory *factory = nullptr;
    bool prompt = false;
    if (!ShowConnectDialog(name, factory, prompt))
        return nullptr;
    return OpenQueryWindowOn(AFileName, name, factory, prompt, AOpen);
}
