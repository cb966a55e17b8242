/*
 * Runs a dialog that leads the user through choosing a SQL dialect, a connection, databases,
 * filters and perhaps a file name, then loads metadata with those choices. Pages sit in fPages in
 * walking order, each with optional Prepare and Check callbacks, a Show callback and an Enabled
 * flag that Next and Back use to move or skip. Choices go into a private temporary SQL context and
 * container, so the edited container is changed only when the last page runs the load. That load
 * fills the temporary container once per database and clones the objects into the target
 * containers.
 */
#include "builder/vxQBMetadataContainerLoad.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "builder/vxQBUnitServices.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxProviderRegistries.h"
#include "core/vxQBTexts.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataFilter.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataProvider.h"
#include "model/vxDialogLaunchers.h"
#include "platform/Exception.h"
#include "platform/Properties.h"
#include "widgets/vxDialogSizing.h"
#include "widgets/vxEventGuard.h"
#include "widgets/vxQBGraphics.h"
#include "widgets/vxQBLocalizerForm.h"
#include "widgets/vxNamed.h"

namespace {

// Shared by RegisterWizardPicture, which registers the drawing under this name, and TPicture,
// which looks it up when it paints.
const char *const kPictureResource = "VXQBWIZARDPICTURE";

// The welcome page's picture: a database drum with an arrow into a document.
void RegisterWizardPicture()
{
    // The dialog can be created many times in one process, so a picture already registered under
    // the name is kept and the drawing is registered once.
    if (BitmapResourceExists(QLatin1String(kPictureResource)))
        return;
    // The callback draws in a fixed grid 96 units wide and 128 high, and scales that grid to the
    // rectangle it is given.
    RegisterBitmapResource(QLatin1String(kPictureResource), QSize(96, 128), [](QPainter &APainter, const QRect &ARect) {
        APainter.fillRect(ARect, Qt::white);
        APainter.setRenderHint(QPainter::Antialiasing);
        // Scale comes from the width alone, so the rectangle must keep the 96:128 ratio or the
        // drawing is cut off or leaves a gap below. A rectangle 192 wide gives s = 2, and the
        // drum's left edge at 18 lands at 36.
        const qreal s = ARect.width() / 96.0;
        APainter.save();
        APainter.translate(ARect.topLeft());
        APainter.scale(s, s);
        const QColor drum(0x3a, 0x6e, 0xa5), light(0x8c, 0xb4, 0xdc);
        APainter.setPen(QPen(drum, 2));
        APainter.setBrush(light);
        QPainterPath body;
        // The drum is three overlapping shapes. The body runs from y 14 to 58, and the two
        // ellipses, 16 high, are centred on those edges (6 to 22 and 50 to 66). They are painted
        // after the body so that they cover its straight top and bottom lines.
        body.addRect(QRectF(18, 14, 60, 44));
        APainter.drawPath(body);
        APainter.drawEllipse(QRectF(18, 50, 60, 16));
        APainter.setBrush(QColor(0xd6, 0xe6, 0xf5));
        APainter.drawEllipse(QRectF(18, 6, 60, 16));
        APainter.setPen(QPen(QColor(0x2e, 0x8b, 0x57), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The shaft ends at 94 and the head's tip at 96, just above the document's top edge at
        // 100, so the arrow points into the page without touching its frame.
        APainter.drawLine(QPointF(48, 72), QPointF(48, 94));
        APainter.drawPolyline(QPolygonF({QPointF(39, 86), QPointF(48, 96), QPointF(57, 86)}));
        APainter.setPen(QPen(QColor(0x55, 0x55, 0x55), 2));
        APainter.setBrush(Qt::white);
        APainter.drawRect(QRectF(30, 100, 36, 24));
        // Draws three text lines, at y 107, 113 and 119, inside the document, which spans 100 to
        // 124.
        for (int y = 107; y <= 119; y += 6)
            APainter.drawLine(QPointF(36, y), QPointF(60, y));
        APainter.restore();
    });
}

// A text of several lines as a language file gives it (CR LF) with plain line ends.
QString Lines(const QString &AText)
{
    // QString::replace changes the string it is called on, so it works on a copy and the caller's
    // text stays as it was.
    QString text = AText;
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

// Registers the three small button images, each only if its name is still free, so repeated calls
// do no harm. The constructor calls it before BuildPages, which asks for the add and remove icons
// by name while it creates the actions.
void RegisterMetadataDialogImages()
{
    // Builds the paint callback for one image: 0 is a green plus, 1 a red minus and 2 a red
    // diagonal cross. AKind is captured by value because the callback is kept and run long after
    // the loop that made it has ended.
    const auto sign = [](int AKind) {
        return [AKind](QPainter &APainter, const QRect &ARect) {
            APainter.fillRect(ARect, Qt::white);
            APainter.setRenderHint(QPainter::Antialiasing);
            // The strokes are laid out on a 16 by 16 grid, so a 32 pixel wide rectangle doubles
            // them.
            const qreal s = ARect.width() / 16.0;
            APainter.save();
            APainter.translate(ARect.topLeft());
            APainter.scale(s, s);
            const QColor color = AKind == 0 ? QColor(0x2e, 0x8b, 0x57) : QColor(0xc0, 0x30, 0x30);
            APainter.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap));
            if (AKind == 2) {
                APainter.drawLine(QPointF(4, 4), QPointF(12, 12));
                APainter.drawLine(QPointF(12, 4), QPointF(4, 12));
            } else {
                APainter.drawLine(QPointF(3, 8), QPointF(13, 8));
                // The plus is the minus with a vertical stroke added, which is why kinds 0 and 1
                // share the horizontal line.
                if (AKind == 0)
                    APainter.drawLine(QPointF(8, 3), QPointF(8, 13));
            }
            APainter.restore();
        };
    };
    // The position in this array is the kind handed to sign, so the order of the names decides
    // which drawing each one gets.
    const char *const names[] = {"VXQBMETADATAFILTERADD", "VXQBMETADATAFILTERREMOVE", "VXQBMETADATAREMOVE"};
    for (int kind = 0; kind < 3; ++kind)
        if (!BitmapResourceExists(QLatin1String(names[kind])))
            RegisterBitmapResource(QLatin1String(names[kind]), QSize(16, 16), sign(kind));
}

namespace {

// A picture that keeps its proportions and is drawn sharp at any ratio.
class TPicture : public QWidget
{
public:
    // The minimum equals the drawing size used in paintEvent, so a layout that respects it can
    // enlarge the widget but not clip the picture.
    explicit TPicture(QWidget *AParent) : QWidget(AParent) { setMinimumSize(ScaleByDPI(96), ScaleByDPI(128)); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        // The picture is not stretched with the widget; it stays at its scaled natural size and is
        // centred on white. With a DPI factor of 1 and a widget of 120 by 200, the target starts
        // at x = (120 - 96) / 2 = 12 and y = (200 - 128) / 2 = 36.
        const QSize natural(ScaleByDPI(96), ScaleByDPI(128));
        const QRect target(QPoint((width() - natural.width()) / 2, (height() - natural.height()) / 2), natural);
        vxBitmapIcon(QLatin1String(kPictureResource), false).paint(&painter, target);
    }
};

// The object name is more than a label for debugging: Localize finds the widget by it, and the
// constructor builds the localizer path from it. Renaming a label here without changing both the
// child name and the text key in Localize leaves it untranslated.
QLabel *NewWrappedLabel(const QString &AName, const QString &AText, QWidget *AParent)
{
    auto *label = new QLabel(AText, AParent);
    label->setObjectName(AName);
    label->setWordWrap(true);
    return label;
}

QString MessageOf(const std::exception &AError)
{
    // The library's own exception carries its message as a QString, which is taken as it is.
    // Others offer only what(), a byte string that is decoded with the local 8-bit encoding. The
    // cast works on the dynamic type, so callers may catch by std::exception reference.
    if (const auto *error = dynamic_cast<const vxplatform::Exception *>(&AError))
        return error->Message();
    return QString::fromLocal8Bit(AError.what());
}

} // namespace

// --- construction ------------------------------------------------------------------------------

TfvxQBMetadataContainerLoad::TfvxQBMetadataContainerLoad(QWidget *AOwner, bool AMustSaveToFile,
                                                         TvxMetadataContainer *AMetadataContainer)
    : QDialog(AOwner), fEditedMetadataContainer(AMetadataContainer), fMustSaveToFile(AMustSaveToFile)
{
    // The container is required: its SQL context is read a few lines below, and the load writes to
    // it later. The wizard keeps the pointer without owning it, so the container must outlive the
    // dialog.
    VX_ASSERT(AMetadataContainer != nullptr);
    setObjectName(QStringLiteral("TfvxQBMetadataContainerLoad"));
    setWindowTitle(QStringLiteral("Load Metadata Wizard"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    RegisterWizardPicture();
    RegisterMetadataDialogImages();

    // A private context and container take the settings of the edited ones. Syntax and connection
    // choices are set on this context only, so a cancelled wizard leaves the caller's context as
    // it was.
    fTemporarySQLContext = std::make_unique<TvxBaseSQLContext>();
    fTemporarySQLContext->Assign(AMetadataContainer->SQLContext());
    fTemporaryMetadataContainer = std::make_unique<TvxMetadataContainer>(nullptr, fTemporarySQLContext.get());
    // Container and context refer to each other from here on. The destructor has to undo this link
    // before it frees the container.
    fTemporarySQLContext->SetMetadataContainer(fTemporaryMetadataContainer.get());
    fTemporaryMetadataContainer->Assign(AMetadataContainer);
    fDatabases = std::make_unique<TSQLQualifiedNamesList>(fTemporarySQLContext.get());
    fMetadataFilter = std::make_unique<TvxMetadataFilter>();

    // BuildPages creates the widgets and RegisterPages then stores pointers to the page widgets,
    // so the order cannot be turned round. RegisterPages also needs the context to have been
    // assigned already, since the providers found there decide which pages exist.
    BuildPages();
    RegisterPages();
    // If the context already has a metadata provider, the connection type page was not registered
    // and this is the connection the wizard uses. Otherwise the value is null until the user picks
    // a type.
    fUsedConnection = fTemporarySQLContext->MetadataProvider();

    // Needs the finished widgets, as it writes to them directly. It also gives the add and remove
    // actions their tooltips, which BuildPages leaves unset.
    Localize();
    Localizer = new TvxQBLocalizerForm(this);
    // Lists the translatable properties as object name and property. Labels are left out here,
    // except lbNoteVCL, because the loop below collects them from the widget tree.
    QStringList paths{QStringLiteral("windowTitle"), QStringLiteral("cbClearBeforeLoading.text"),
                      QStringLiteral("lbNoteVCL.text"), QStringLiteral("bConnectionTest.text"),
                      QStringLiteral("gbFilterItemOptions.title"), QStringLiteral("rbFilterInclude.text"),
                      QStringLiteral("rbFilterExclude.text"), QStringLiteral("cbFilterTables.text"),
                      QStringLiteral("cbFilterViews.text"), QStringLiteral("cbFilterProcedures.text"),
                      QStringLiteral("cbFilterSynonyms.text"), QStringLiteral("cbDontLoadSystemObjects.text"),
                      QStringLiteral("bBrowse.text"), QStringLiteral("bPrev.text"), QStringLiteral("bNext.text"),
                      QStringLiteral("bLoad.text"), QStringLiteral("bClose.text"), QStringLiteral("aClear.text")};
    // Adds every named label, page headers included. lbNoteVCL is skipped because the list already
    // has it, and unnamed labels have no path that could be resolved.
    for (QLabel *label : findChildren<QLabel *>())
        if (!label->objectName().isEmpty() && label->objectName() != QLatin1String("lbNoteVCL"))
            paths.append(label->objectName() + QStringLiteral(".text"));
    Localizer->SetProperties(Localizer->ResolvePaths(paths));
    Localizer->OnLocalize = [this](QObject *) { Localize(); };
    Localizer->Loaded();

    // Run once before the first page shows, so the option group and the filter actions start out
    // matching the filter list, which is disabled and empty when there are no items.
    RefreshFilterList();
    vxFitDialog(this, QSize(428, 330), QSize(527, 395));
    fCurrentPage = 0;
    UpdateButtons();
    // The first page is welcome, which has neither Prepare nor Check, so it is shown directly
    // instead of through Next.
    fPages[0].Show();
}

// The designed texts, in the current language.
void TfvxQBMetadataContainerLoad::Localize()
{
    // Each text is looked up by class and key, with the English wording as the default. The method
    // runs in the constructor and again from the localizer's OnLocalize, so it may only set texts
    // and must not touch the user's choices.
    setWindowTitle(VXQB_TEXT("TfvxQBMetadataContainerLoad", "windowTitle", "Load Metadata Wizard"));
    vxSetChildCaption(this, "lHeaderWelcome", VXQB_TEXT("TfvxQBMetadataContainerLoad", "lHeaderWelcome.text", "Welcome to the Zentiq Load Metadata Wizard"));
    vxSetChildCaption(this, "lHeaderSyntax", VXQB_TEXT("TfvxQBMetadataContainerLoad", "lHeaderSyntax.text", "SQL Syntax Provider"));
    vxSetChildCaption(this, "lHeaderMetadata", VXQB_TEXT("TfvxQBMetadataContainerLoad", "lHeaderMetadata.text", "Database Connection Type"));
    vxSetChildCaption(this, "lHeaderMetadataOpts", VXQB_TEXT("TfvxQBMetadataContainerLoad", "lHeaderMetadataOpts.text", "Database Connection Options"));
    vxSetChildCaption(this, "lHeaderLoadOpts", VXQB_TEXT("TfvxQBMetadataContainerLoad", "lHeaderLoadOpts.text", "Databases"));
    vxSetChildCaption(this, "lHeaderFilter", VXQB_TEXT("TfvxQBMetadataContainerLoad", "lHeaderFilter.text", "Additional Metadata Filtration"));
    vxSetChildCaption(this, "lHeaderSaveToFile", VXQB_TEXT("TfvxQBMetadataContainerLoad", "lHeaderSaveToFile.text", "Saving Metadata to XML File"));
    vxSetChildCaption(this, "lHeaderLoading", VXQB_TEXT("TfvxQBMetadataContainerLoad", "lHeaderLoading.text", "Loading Metadata Process"));
    vxSetChildCaption(this, "lSyntax", VXQB_TEXT("TfvxQBMetadataContainerLoad", "lSyntax.text", "This step allows you to specify database server from which you want to load metadata."));
    vxSetChildCaption(this, "lSelectSyntaxProvider", VXQB_TEXT("TfvxQBMetadataContainerLoad", "lSelectSyntaxProvider.text", "Select SQL Syntax Provider:"));
    vxSetChildCaption(this, "lMetadata", VXQB_TEXT("TfvxQBMetadataContainerLoad", "lMetadata.text", "This step allows you to select the way you want to connect to your database server."));
    vxSetChildCaption(this, "lSelectConnectionType", VXQB_TEXT("TfvxQBMetadataContainerLoad", "lSelectConnectionType.text", "Select Connection Type:"));
    vxSetChildCaption(this, "lMetadataOpts", VXQB_TEXT("TfvxQBMetadataContainerLoad", "lMetadataOpts.text", "This step allows you to setup choosen type of database connection.."));
    vxSetChildCaption(this, "lbLoadOpts", VXQB_TEXT("TfvxQBMetadataContainerLoad", "lbLoadOpts.text", "Select Databases from which you want to load Metadata Information:"));
    vxSetChildCaption(this, "lFilterAction", VXQB_TEXT("TfvxQBMetadataContainerLoad", "lFilterAction.text", "Action:"));
    // The ampersand marks a shortcut key. It works on this label because BuildPages made the edit
    // field its buddy, so the shortcut moves the focus there. A translation without the ampersand
    // loses the shortcut.
    vxSetChildCaption(this, "lFilterSchemaName", VXQB_TEXT("TfvxQBMetadataContainerLoad", "lFilterSchemaName.text", "Filter by &Schema name:"));
    vxSetChildCaption(this, "lFilterObjectName", VXQB_TEXT("TfvxQBMetadataContainerLoad", "lFilterObjectName.text", "Filter by &Object name:"));
    vxSetChildCaption(this, "lFilterHelp1", VXQB_TEXT("TfvxQBMetadataContainerLoad", "lFilterHelp1.text", "Use \"_\" to represent any single character;"));
    vxSetChildCaption(this, "lFilterHelp2", VXQB_TEXT("TfvxQBMetadataContainerLoad", "lFilterHelp2.text", "Use \"%\" to represent any series of characters"));
    vxSetChildCaption(this, "lFilterApplyTo", VXQB_TEXT("TfvxQBMetadataContainerLoad", "lFilterApplyTo.text", "Apply this filter item to:"));
    vxSetChildCaption(this, "lXMLFileName", VXQB_TEXT("TfvxQBMetadataContainerLoad", "lXMLFileName.text", "This step allows you to specify file name to store loaded metadata information."));
    vxSetChildCaption(this, "lEnterFileName", VXQB_TEXT("TfvxQBMetadataContainerLoad", "lEnterFileName.text", "Enter file name:"));
    vxSetChildCaption(this, "lSaveToFileNext", VXQB_TEXT("TfvxQBMetadataContainerLoad", "lSaveToFileNext.text", "Click Load to start metadata loading process or Cancel to quit the wizard."));
    vxSetChildCaption(this, "lbLoading", VXQB_TEXT("TfvxQBMetadataContainerLoad", "lbLoading.text", "Please wait while Zentiq loads Metadata Information..."));
    vxSetChildCaption(this, "lSyntaxNext", VXQB_TEXT("TfvxQBMetadataContainerLoad", "lSyntaxNext.text", "Click Next to continue or Cancel to quit the wizard."));
    vxSetChildCaption(this, "lMetadataNext", VXQB_TEXT("TfvxQBMetadataContainerLoad", "lMetadataNext.text", "Click Next to continue or Cancel to quit the wizard."));
    vxSetChildCaption(this, "lLoadOptsNext", VXQB_TEXT("TfvxQBMetadataContainerLoad", "lLoadOptsNext.text", "Click Next to continue or Cancel to quit the wizard."));
    // Texts of several lines pass through Lines, since a language file may supply them with CR LF
    // endings while the labels expect plain line feeds.
    vxSetChildCaption(this, "lWelcome", Lines(VXQB_TEXT("TfvxQBMetadataContainerLoad", "lWelcome.text",
                  "This wizard will guide you through the metadata loading process.\n\n\n"
                  "Please check the \"Clear Metadata Container before loading\" checkbox "
                  "if you don't want to save previous content of Metadata Container.\n\n"
                  "Click Next to continue or Cancel to quit the wizard.")));
    lbNoteVCL->setText(Lines(VXQB_TEXT("TfvxQBMetadataContainerLoad", "lbNoteVCL.text",
                  "Note: If you can not find your connectivity package in this list, please set right metadata "
                  "and syntax providers for the TvxQueryBuilder component, then setup and open database "
                  "connection using your database access component in design-time.\nAfter that you may run "
                  "this wizard again by right-clicking the TvxQueryBuilder component and selecting \"Preload "
                  "Metadata Container\" menu item.")));
    vxSetChildCaption(this, "lbFilter", Lines(VXQB_TEXT("TfvxQBMetadataContainerLoad", "lbFilter.text",
                  "This step allows you to specify additional filter conditions to exclude "
                  "some of database objects.\nPress Plus button to add new filter condition.")));
    cbClearBeforeLoading->setText(VXQB_TEXT("TfvxQBMetadataContainerLoad", "cbClearBeforeLoading.text", "Clear Metadata Container before Loading"));
    bConnectionTest->setText(VXQB_TEXT("TfvxQBMetadataContainerLoad", "bConnectionTest.text", "Test Connection"));
    rbFilterInclude->setText(VXQB_TEXT("TfvxQBMetadataContainerLoad", "rbFilterInclude.text", "&Include range"));
    rbFilterExclude->setText(VXQB_TEXT("TfvxQBMetadataContainerLoad", "rbFilterExclude.text", "&Exclude range"));
    cbFilterTables->setText(VXQB_TEXT("TfvxQBMetadataContainerLoad", "cbFilterTables.text", "&Tables"));
    cbFilterViews->setText(VXQB_TEXT("TfvxQBMetadataContainerLoad", "cbFilterViews.text", "&Views"));
    cbFilterProcedures->setText(VXQB_TEXT("TfvxQBMetadataContainerLoad", "cbFilterProcedures.text", "&Procedures"));
    cbFilterSynonyms->setText(VXQB_TEXT("TfvxQBMetadataContainerLoad", "cbFilterSynonyms.text", "&Synonyms"));
    cbDontLoadSystemObjects->setText(VXQB_TEXT("TfvxQBMetadataContainerLoad", "cbDontLoadSystemObjects.text", "Do not load System metadata objects"));
    bBrowse->setText(VXQB_TEXT("TfvxQBMetadataContainerLoad", "bBrowse.text", "Browse..."));
    bPrev->setText(VXQB_TEXT("TfvxQBMetadataContainerLoad", "bPrev.text", "< &Back"));
    bNext->setText(VXQB_TEXT("TfvxQBMetadataContainerLoad", "bNext.text", "&Next >"));
    bLoad->setText(VXQB_TEXT("TfvxQBMetadataContainerLoad", "bLoad.text", "&Load"));
    bClose->setText(VXQB_TEXT("TfvxQBMetadataContainerLoad", "bClose.text", "&Close"));
    aClear->setText(VXQB_TEXT("TfvxQBMetadataContainerLoad", "aClear.text", "Clear"));
    gbFilterItemOptions->setTitle(VXQB_TEXT("TfvxQBMetadataContainerLoad", "gbFilterItemOptions.title", "Metadata Filter Item"));
    aAddNewItem->setToolTip(VXQB_TEXT("TfvxQBMetadataContainerLoad", "aAddNewItem.toolTip", "Add a filter item"));
    aRemoveItem->setToolTip(VXQB_TEXT("TfvxQBMetadataContainerLoad", "aRemoveItem.toolTip", "Remove the selected filter items"));
}

TfvxQBMetadataContainerLoad::~TfvxQBMetadataContainerLoad()
{
    // The teardown goes from dependants to what they depend on. The edit frame was made by a
    // metadata provider, so it goes first; then the providers are detached from the context and
    // freed, then the lists and containers, and the context last.
    FreeFrame();
    FreeCreatedSyntaxProviders();
    FreeCreatedMetadataProviders();
    // The name list was built on the temporary context and so has to go before that context is
    // destroyed.
    fDatabases.reset();
    fMetadataFilter.reset();
    {
        TvxUpdateScope scope(fTemporarySQLContext.get());
        // Breaks the link from the context to the container before the container is freed. Both
        // containers were created with this context and must be gone before it is reset below.
        fTemporarySQLContext->SetMetadataContainer(nullptr);
        fLoadedMetadataContainer.reset();
        fTemporaryMetadataContainer.reset();
    }
    // Providers created by the wizard were already detached, so this matters for ones the context
    // received from the edited container's context. They are only unlinked, because the wizard
    // does not own them.
    fTemporarySQLContext->SetMetadataProvider(nullptr);
    fTemporarySQLContext->SetSyntaxProvider(nullptr);
    fTemporarySQLContext.reset();
}

// Creates an empty page with a bold header and adds it to pcPages. The caller puts its content
// into the page's layout, which is a QVBoxLayout; the casts in BuildPages rely on that.
QWidget *TfvxQBMetadataContainerLoad::MakePage(const QString &AName, const QString &AHeader, QWidget *&AHeaderOut)
{
    auto *page = new QWidget(pcPages);
    page->setObjectName(AName);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ScaleByDPI(6));
    auto *header = new QLabel(AHeader, page);
    // Derives the header's name by dropping the two letters "ts" from the page name: "tsSyntax"
    // gives "lHeaderSyntax", the name under which Localize sets the caption. A page name without a
    // two-letter prefix would produce a header that Localize cannot find.
    header->setObjectName(QStringLiteral("lHeader") + AName.mid(2));
    QFont font = header->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.25);
    header->setFont(font);
    // The header paints its own white background with black text. Both colours are set together,
    // so it stays readable when the desktop theme uses light text.
    header->setAutoFillBackground(true);
    QPalette palette = header->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    header->setPalette(palette);
    header->setMargin(ScaleByDPI(7));
    header->setMinimumHeight(ScaleByDPI(25));
    layout->addWidget(header);
    pcPages->addWidget(page);
    AHeaderOut = header;
    return page;
}

// Creates the widgets of all eight pages, even those RegisterPages later leaves out. Other methods
// can therefore use controls such as cbSelectSyntax, eXMLFileName or cbDontLoadSystemObjects
// without checking whether their page takes part in this run.
void TfvxQBMetadataContainerLoad::BuildPages()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pcPages = new QStackedWidget(this);
    pcPages->setObjectName(QStringLiteral("pcPages"));
    layout->addWidget(pcPages, 1);
    const QString next = QStringLiteral("Click Next to continue or Cancel to quit the wizard.");
    QWidget *header = nullptr;
    const int margin = ScaleByDPI(9);
    // Adds the indented content column below a page's header. The margin applies here and not to
    // the page layout, so the header can reach the dialog's edges. The stretch of 1 gives the
    // column the remaining height.
    auto body = [&](QWidget *APage) {
        auto *inner = new QVBoxLayout();
        inner->setContentsMargins(margin, 0, margin, margin);
        inner->setSpacing(ScaleByDPI(6));
        static_cast<QVBoxLayout *>(APage->layout())->addLayout(inner, 1);
        return inner;
    };

    // 1. Welcome.
    tsWelcome = MakePage(QStringLiteral("tsWelcome"), QStringLiteral("Welcome to the Zentiq Load Metadata Wizard"), header);
    {
        auto *row = new QHBoxLayout();
        row->setContentsMargins(margin, 0, margin, margin);
        auto *picture = new TPicture(tsWelcome);
        picture->setAutoFillBackground(true);
        row->addWidget(picture);
        auto *column = new QVBoxLayout();
        column->addWidget(NewWrappedLabel(QStringLiteral("lWelcome"),
                                   QStringLiteral("This wizard will guide you through the metadata loading process.\n\n\n"
                                                  "Please check the \"Clear Metadata Container before loading\" checkbox "
                                                  "if you don't want to save previous content of Metadata Container.\n\n"
                                                  "Click Next to continue or Cancel to quit the wizard."),
                                   tsWelcome));
        cbClearBeforeLoading = vxNamed(new QCheckBox(QStringLiteral("Clear Metadata Container before Loading"), tsWelcome),
                                     QStringLiteral("cbClearBeforeLoading"));
        column->addWidget(cbClearBeforeLoading);
        column->addStretch(1);
        row->addLayout(column, 1);
        static_cast<QVBoxLayout *>(tsWelcome->layout())->addLayout(row, 1);
    }

    // 2. SQL syntax provider.
    tsSyntax = MakePage(QStringLiteral("tsSyntax"), QStringLiteral("SQL Syntax Provider"), header);
    {
        QVBoxLayout *inner = body(tsSyntax);
        inner->addWidget(NewWrappedLabel(QStringLiteral("lSyntax"),
                                  QStringLiteral("This step allows you to specify database server from which you want "
                                                 "to load metadata."),
                                  tsSyntax));
        inner->addWidget(NewWrappedLabel(QStringLiteral("lSelectSyntaxProvider"), QStringLiteral("Select SQL Syntax Provider:"), tsSyntax));
        cbSelectSyntax = vxNamed(new QComboBox(tsSyntax), QStringLiteral("cbSelectSyntax"));
        inner->addWidget(cbSelectSyntax);
        inner->addStretch(1);
        inner->addWidget(NewWrappedLabel(QStringLiteral("lSyntaxNext"), next, tsSyntax));
    }

    // 3. Connection type.
    tsMetadata = MakePage(QStringLiteral("tsMetadata"), QStringLiteral("Database Connection Type"), header);
    {
        QVBoxLayout *inner = body(tsMetadata);
        inner->addWidget(NewWrappedLabel(QStringLiteral("lMetadata"),
                                  QStringLiteral("This step allows you to select the way you want to connect to your "
                                                 "database server."),
                                  tsMetadata));
        inner->addWidget(NewWrappedLabel(QStringLiteral("lSelectConnectionType"), QStringLiteral("Select Connection Type:"), tsMetadata));
        cbSelectConnectionType = vxNamed(new QComboBox(tsMetadata), QStringLiteral("cbSelectConnectionType"));
        inner->addWidget(cbSelectConnectionType);
        lbNoteVCL = NewWrappedLabel(
            QStringLiteral("lbNoteVCL"),
            QStringLiteral("Note: If you can not find your connectivity package in this list, please set right metadata "
                           "and syntax providers for the TvxQueryBuilder component, then setup and open database "
                           "connection using your database access component in design-time.\nAfter that you may run "
                           "this wizard again by right-clicking the TvxQueryBuilder component and selecting \"Preload "
                           "Metadata Container\" menu item."),
            tsMetadata);
        inner->addWidget(lbNoteVCL);
        inner->addStretch(1);
        inner->addWidget(NewWrappedLabel(QStringLiteral("lMetadataNext"), next, tsMetadata));
    }

    // 4. Connection options.
    tsMetadataOpts = MakePage(QStringLiteral("tsMetadataOpts"), QStringLiteral("Database Connection Options"), header);
    {
        QVBoxLayout *inner = body(tsMetadataOpts);
        inner->addWidget(NewWrappedLabel(QStringLiteral("lMetadataOpts"),
                                  QStringLiteral("This step allows you to setup choosen type of database connection.."),
                                  tsMetadataOpts));
        // An empty host for the connection editor. The widget inside comes from the chosen
        // metadata provider and is replaced when the connection changes; PlaceFrame puts it into
        // this layout.
        pnlMetadataOpts = vxNamed(new QWidget(tsMetadataOpts), QStringLiteral("pnlMetadataOpts"));
        auto *frameLayout = new QVBoxLayout(pnlMetadataOpts);
        frameLayout->setContentsMargins(0, 0, 0, 0);
        vxKeepMinimum(pnlMetadataOpts, QSize(380, 200));
        inner->addWidget(pnlMetadataOpts, 1);
        auto *bottom = new QHBoxLayout();
        bConnectionTest = vxNamed(new QPushButton(QStringLiteral("Test Connection"), tsMetadataOpts),
                                QStringLiteral("bConnectionTest"));
        bottom->addStretch(1);
        bottom->addWidget(bConnectionTest);
        inner->addLayout(bottom);
        // TestConnection returns its outcome as text, for a failed attempt as well, so the handler
        // simply shows whatever comes back.
        connect(bConnectionTest, &QPushButton::clicked, this, [this] {
            const QString message = TestConnection();
            QMessageBox::information(this, windowTitle(), message);
        });
    }

    // 5. Databases.
    tsLoadOpts = MakePage(QStringLiteral("tsLoadOpts"), QStringLiteral("Databases"), header);
    {
        QVBoxLayout *inner = body(tsLoadOpts);
        inner->addWidget(NewWrappedLabel(QStringLiteral("lbLoadOpts"),
                                  QStringLiteral("Select Databases from which you want to load Metadata Information:"),
                                  tsLoadOpts));
        lDatabases = vxNamed(new QListWidget(tsLoadOpts), QStringLiteral("lDatabases"));
        inner->addWidget(lDatabases, 1);
        inner->addWidget(NewWrappedLabel(QStringLiteral("lLoadOptsNext"), next, tsLoadOpts));
    }

    // 6. Filter.
    tsFilter = MakePage(QStringLiteral("tsFilter"), QStringLiteral("Additional Metadata Filtration"), header);
    {
        QVBoxLayout *inner = body(tsFilter);
        inner->addWidget(NewWrappedLabel(QStringLiteral("lbFilter"),
                                  QStringLiteral("This step allows you to specify additional filter conditions to exclude "
                                                 "some of database objects.\nPress Plus button to add new filter "
                                                 "condition."),
                                  tsFilter));
        auto *row = new QHBoxLayout();
        auto *listColumn = new QVBoxLayout();
        lbFilterItems = vxNamed(new QListWidget(tsFilter), QStringLiteral("lbFilterItems"));
        // Several items can be selected at once, which RemoveItems handles. The option group edits
        // only the current row.
        lbFilterItems->setSelectionMode(QAbstractItemView::ExtendedSelection);
        lbFilterItems->setMinimumWidth(ScaleByDPI(130));
        listColumn->addWidget(lbFilterItems, 1);
        auto *actions = new QHBoxLayout();
        // The work hangs on actions and the tool buttons merely present them, so enabling or
        // disabling an action in UpdateFilterActions changes its button too.
        aAddNewItem = vxNamed(new QAction(vxBitmapIcon(QStringLiteral("VXQBMETADATAFILTERADD")), QString(), this),
                            QStringLiteral("aAddNewItem"));
        aRemoveItem = vxNamed(new QAction(vxBitmapIcon(QStringLiteral("VXQBMETADATAFILTERREMOVE")), QString(), this),
                            QStringLiteral("aRemoveItem"));
        aClear = vxNamed(new QAction(QStringLiteral("Clear"), this), QStringLiteral("aClear"));
        sbAddNewItem = new QToolButton(tsFilter);
        sbAddNewItem->setDefaultAction(aAddNewItem);
        sbRemoveItem = new QToolButton(tsFilter);
        sbRemoveItem->setDefaultAction(aRemoveItem);
        sbClear = new QToolButton(tsFilter);
        sbClear->setDefaultAction(aClear);
        sbClear->setToolButtonStyle(Qt::ToolButtonTextOnly);
        for (QToolButton *button : {sbAddNewItem, sbRemoveItem, sbClear}) {
            button->setAutoRaise(true);
            actions->addWidget(button);
        }
        actions->addStretch(1);
        listColumn->addLayout(actions);
        row->addLayout(listColumn);
        gbFilterItemOptions = vxNamed(new QGroupBox(QStringLiteral("Metadata Filter Item"), tsFilter),
                                    QStringLiteral("gbFilterItemOptions"));
        auto *grid = new QGridLayout(gbFilterItemOptions);
        grid->addWidget(NewWrappedLabel(QStringLiteral("lFilterAction"), QStringLiteral("Action:"), gbFilterItemOptions), 0, 0);
        // The two radio buttons share the group box as parent, which is what makes Qt treat them
        // as mutually exclusive.
        rbFilterInclude = vxNamed(new QRadioButton(QStringLiteral("&Include range"), gbFilterItemOptions),
                                QStringLiteral("rbFilterInclude"));
        rbFilterExclude = vxNamed(new QRadioButton(QStringLiteral("&Exclude range"), gbFilterItemOptions),
                                QStringLiteral("rbFilterExclude"));
        grid->addWidget(rbFilterInclude, 0, 1);
        grid->addWidget(rbFilterExclude, 0, 2);
        auto *schemaLabel = NewWrappedLabel(QStringLiteral("lFilterSchemaName"), QStringLiteral("Filter by &Schema name:"),
                                     gbFilterItemOptions);
        edFilterSchemaName = vxNamed(new QLineEdit(gbFilterItemOptions), QStringLiteral("edFilterSchemaName"));
        schemaLabel->setBuddy(edFilterSchemaName);
        grid->addWidget(schemaLabel, 1, 0, 1, 3);
        grid->addWidget(edFilterSchemaName, 2, 0, 1, 3);
        auto *objectLabel = NewWrappedLabel(QStringLiteral("lFilterObjectName"), QStringLiteral("Filter by &Object name:"),
                                     gbFilterItemOptions);
        edFilterObjectName = vxNamed(new QLineEdit(gbFilterItemOptions), QStringLiteral("edFilterObjectName"));
        objectLabel->setBuddy(edFilterObjectName);
        grid->addWidget(objectLabel, 3, 0, 1, 3);
        grid->addWidget(edFilterObjectName, 4, 0, 1, 3);
        grid->addWidget(NewWrappedLabel(QStringLiteral("lFilterHelp1"), QStringLiteral("Use \"_\" to represent any single character;"),
                                 gbFilterItemOptions),
                        5, 0, 1, 3);
        grid->addWidget(NewWrappedLabel(QStringLiteral("lFilterHelp2"), QStringLiteral("Use \"%\" to represent any series of characters"),
                                 gbFilterItemOptions),
                        6, 0, 1, 3);
        grid->addWidget(NewWrappedLabel(QStringLiteral("lFilterApplyTo"), QStringLiteral("Apply this filter item to:"),
                                 gbFilterItemOptions),
                        7, 0, 1, 3);
        cbFilterTables = vxNamed(new QCheckBox(QStringLiteral("&Tables"), gbFilterItemOptions), QStringLiteral("cbFilterTables"));
        cbFilterViews = vxNamed(new QCheckBox(QStringLiteral("&Views"), gbFilterItemOptions), QStringLiteral("cbFilterViews"));
        cbFilterProcedures = vxNamed(new QCheckBox(QStringLiteral("&Procedures"), gbFilterItemOptions),
                                   QStringLiteral("cbFilterProcedures"));
        cbFilterSynonyms = vxNamed(new QCheckBox(QStringLiteral("&Synonyms"), gbFilterItemOptions),
                                 QStringLiteral("cbFilterSynonyms"));
        grid->addWidget(cbFilterTables, 8, 0);
        grid->addWidget(cbFilterViews, 8, 1);
        grid->addWidget(cbFilterProcedures, 9, 0);
        grid->addWidget(cbFilterSynonyms, 9, 1);
        grid->setRowStretch(10, 1);
        row->addWidget(gbFilterItemOptions, 1);
        inner->addLayout(row, 1);
        cbDontLoadSystemObjects = vxNamed(new QCheckBox(QStringLiteral("Do not load System metadata objects"), tsFilter),
                                        QStringLiteral("cbDontLoadSystemObjects"));
        // On by default: system objects are dropped from the result unless the user clears this
        // box. LoadPass reads it directly when it runs.
        cbDontLoadSystemObjects->setChecked(true);
        inner->addWidget(cbDontLoadSystemObjects);

        connect(aAddNewItem, &QAction::triggered, this, [this] { vxGuardEvent([this] { AddNewItem(); }); });
        connect(aRemoveItem, &QAction::triggered, this, [this] { vxGuardEvent([this] { RemoveItems(); }); });
        connect(aClear, &QAction::triggered, this, [this] { vxGuardEvent([this] { ClearItems(); }); });
        connect(lbFilterItems, &QListWidget::itemSelectionChanged, this, [this] { FilterSelectionChanged(); });
        // Every edit control reports to the same handler, which writes the complete set of values
        // back to the current item. Switching the radio buttons calls it twice, once for each
        // button, and the second call leaves the final state in place.
        for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{
                 rbFilterInclude, rbFilterExclude, cbFilterTables, cbFilterViews, cbFilterProcedures, cbFilterSynonyms})
            connect(button, &QAbstractButton::toggled, this, [this] { FilterControlsChanged(); });
        // textChanged also fires for setText, unlike textEdited. FilterSelectionChanged therefore
        // sets fLoading while it fills these fields, or a half-filled form would be written back
        // into the item.
        for (QLineEdit *edit : {edFilterSchemaName, edFilterObjectName})
            connect(edit, &QLineEdit::textChanged, this, [this] { FilterControlsChanged(); });
    }

    // 7. Save to file.
    tsSaveToFile = MakePage(QStringLiteral("tsSaveToFile"), QStringLiteral("Saving Metadata to XML File"), header);
    {
        QVBoxLayout *inner = body(tsSaveToFile);
        inner->addWidget(NewWrappedLabel(QStringLiteral("lXMLFileName"),
                                  QStringLiteral("This step allows you to specify file name to store loaded metadata "
                                                 "information."),
                                  tsSaveToFile));
        inner->addWidget(NewWrappedLabel(QStringLiteral("lEnterFileName"), QStringLiteral("Enter file name:"), tsSaveToFile));
        auto *row = new QHBoxLayout();
        eXMLFileName = vxNamed(new QLineEdit(tsSaveToFile), QStringLiteral("eXMLFileName"));
        bBrowse = vxNamed(new QPushButton(QStringLiteral("Browse..."), tsSaveToFile), QStringLiteral("bBrowse"));
        row->addWidget(eXMLFileName, 1);
        row->addWidget(bBrowse);
        inner->addLayout(row);
        inner->addStretch(1);
        inner->addWidget(NewWrappedLabel(QStringLiteral("lSaveToFileNext"),
                                  QStringLiteral("Click Load to start metadata loading process or Cancel to quit the "
                                                 "wizard."),
                                  tsSaveToFile));
        connect(bBrowse, &QPushButton::clicked, this, [this] {
            const QString name = QFileDialog::getSaveFileName(this, QString(), eXMLFileName->text(),
                                                              VXQB_MSG("vxQBXMLFilesFilter", "XML files (*.xml)") + QStringLiteral(";;") + VXQB_MSG("vxQBAllFilesFilter", "All files (*)"));
            // A cancelled file dialog returns an empty string, in which case the name already
            // typed is kept.
            if (!name.isEmpty())
                eXMLFileName->setText(name);
        });
    }

    // 8. Loading.
    tsLoading = MakePage(QStringLiteral("tsLoading"), QStringLiteral("Loading Metadata Process"), header);
    {
        QVBoxLayout *inner = body(tsLoading);
        inner->addWidget(NewWrappedLabel(QStringLiteral("lbLoading"),
                                  QStringLiteral("Please wait while Zentiq loads Metadata Information..."), tsLoading));
        mLog = vxNamed(new QPlainTextEdit(tsLoading), QStringLiteral("mLog"));
        mLog->setReadOnly(true);
        // Without wrapping, one log entry stays one visible line, which matches the
        // one-entry-per-block layout made by Log.
        mLog->setLineWrapMode(QPlainTextEdit::NoWrap);
        inner->addWidget(mLog, 1);
    }

    // The buttons.
    auto *bottom = vxNamed(new QWidget(this), QStringLiteral("pBottom"));
    auto *buttons = new QHBoxLayout(bottom);
    buttons->setContentsMargins(ScaleByDPI(8), ScaleByDPI(4), ScaleByDPI(8), ScaleByDPI(6));
    buttons->addStretch(1);
    bPrev = vxNamed(new QPushButton(QStringLiteral("< &Back"), bottom), QStringLiteral("bPrev"));
    bNext = vxNamed(new QPushButton(QStringLiteral("&Next >"), bottom), QStringLiteral("bNext"));
    bLoad = vxNamed(new QPushButton(QStringLiteral("&Load"), bottom), QStringLiteral("bLoad"));
    bClose = vxNamed(new QPushButton(QStringLiteral("&Close"), bottom), QStringLiteral("bClose"));
    // Next and Load take turns in the same role: UpdateButtons shows one of them and makes it the
    // default. Load starts hidden because the first page is followed by more than the loading
    // page.
    bNext->setDefault(true);
    bLoad->hide();
    bPrev->setEnabled(false);
    for (QPushButton *button : {bPrev, bNext, bLoad, bClose})
        buttons->addWidget(button);
    layout->addWidget(bottom);
    connect(bPrev, &QPushButton::clicked, this, [this] { vxGuardEvent([this] { Back(); }); });
    // Next and Load run the same step. Loading is not started by the button but by arriving on the
    // last page, whose Show callback is ShowLoading.
    connect(bNext, &QPushButton::clicked, this, [this] { GuardedNext(); });
    connect(bLoad, &QPushButton::clicked, this, [this] { GuardedNext(); });
    connect(bClose, &QPushButton::clicked, this, &TfvxQBMetadataContainerLoad::reject);
    // These handlers drop cached page state when the user picks another entry. Filling the combo
    // boxes is wrapped in signal blockers, so it does not reach them.
    connect(cbSelectSyntax, &QComboBox::currentIndexChanged, this, [this] { SyntaxChanged(); });
    connect(cbSelectConnectionType, &QComboBox::currentIndexChanged, this, [this] { ConnectionTypeChanged(); });
}

// Decides which steps this run has. The syntax and connection type pages appear only when the
// context lacks that provider, and the file page only when saving is requested. With no providers
// and saving on there are eight pages; with both providers and no saving there are five.
void TfvxQBMetadataContainerLoad::RegisterPages()
{
    auto add = [this](TPageKind AKind, QWidget *ASheet, std::function<void()> APrepare, std::function<void()> AShow,
                      std::function<void()> ACheck, bool AEnabled) {
        TPage page;
        page.Kind = AKind;
        page.Sheet = ASheet;
        page.Prepare = std::move(APrepare);
        page.Show = std::move(AShow);
        page.Check = std::move(ACheck);
        page.Enabled = AEnabled;
        fPages.push_back(std::move(page));
    };
    add(pkWelcome, tsWelcome, nullptr, [this] { ShowWelcome(); }, nullptr, true);
    if (!fTemporarySQLContext->SyntaxProvider())
        add(pkSyntax, tsSyntax, nullptr, [this] { ShowSyntax(); }, [this] { CheckSyntax(); }, true);
    if (!fTemporarySQLContext->MetadataProvider())
        add(pkConnectionType, tsMetadata, nullptr, [this] { ShowConnectionType(); }, [this] { CheckConnectionType(); },
            true);
    // This page and the databases page have a Prepare callback because whether they are worth
    // showing depends on earlier answers, so their Enabled flag is worked out on the way.
    add(pkConnectionOptions, tsMetadataOpts, [this] { PrepareConnectionOptions(); }, [this] { ShowConnectionOptions(); },
        [this] { CheckConnectionOptions(); }, true);
    // With a syntax provider already present the flag is final enough to set here. Otherwise the
    // page starts disabled, and CheckSyntax sets the flag once the user has chosen.
    TvxBaseSyntaxProvider *syntax = fTemporarySQLContext->SyntaxProvider();
    add(pkDatabases, tsLoadOpts, [this] { PrepareDatabases(); }, [this] { ShowDatabases(); },
        [this] { CheckDatabases(); }, syntax && syntax->IsSupportDatabases());
    add(pkFilter, tsFilter, nullptr, [this] { ShowFilter(); }, nullptr, true);
    if (fMustSaveToFile)
        add(pkSaveToFile, tsSaveToFile, nullptr, [this] { ShowSaveToFile(); }, [this] { CheckSaveToFile(); }, true);
    // Must stay last. UpdateButtons offers Load on the page just before the last one, and Next
    // relies on the last page being enabled to end its search.
    add(pkLoading, tsLoading, nullptr, [this] { ShowLoading(); }, nullptr, true);
}

// --- navigation --------------------------------------------------------------------------------

TfvxQBMetadataContainerLoad::TPage *TfvxQBMetadataContainerLoad::PageOf(TPageKind AKind)
{
    // Returns null for a page that RegisterPages left out. Callers that may ask for such a page
    // have to test the result; the Show methods dereference it because they run only from their
    // own registered page.
    for (TPage &page : fPages)
        if (page.Kind == AKind)
            return &page;
    return nullptr;
}

void TfvxQBMetadataContainerLoad::SetPageEnabled(TPageKind AKind, bool AEnabled)
{
    // Does nothing when the page is not part of this run, so callers need not know which pages
    // were registered.
    if (TPage *page = PageOf(AKind))
        page->Enabled = AEnabled;
}

void TfvxQBMetadataContainerLoad::ClearShown(TPageKind AKind)
{
    // Clearing Shown makes the page's Show method rebuild its contents on the next visit. Pages
    // whose flag stays set keep what the user entered when he goes back and forth.
    if (TPage *page = PageOf(AKind))
        page->Shown = false;
}

TfvxQBMetadataContainerLoad::TPageKind TfvxQBMetadataContainerLoad::CurrentPage() const
{
    return fPages[static_cast<size_t>(fCurrentPage)].Kind;
}

QList<TfvxQBMetadataContainerLoad::TPageKind> TfvxQBMetadataContainerLoad::EnabledPages() const
{
    // Reports the flags as they stand now. They can change as the user moves on, because
    // CheckSyntax and the Prepare callbacks switch pages on and off.
    QList<TPageKind> result;
    for (const TPage &page : fPages)
        if (page.Enabled)
            result.append(page.Kind);
    return result;
}

void TfvxQBMetadataContainerLoad::UpdateButtons()
{
    // With eight pages last is 7, so Load replaces Next on page 6. On page 7 nothing follows: both
    // are disabled and the disabled Next stays visible.
    const int last = static_cast<int>(fPages.size()) - 1;
    bPrev->setEnabled(fCurrentPage > 0);
    const bool follows = fCurrentPage < last;
    bNext->setEnabled(follows);
    bLoad->setEnabled(follows);
    const bool loadNext = fCurrentPage + 1 == last;
    bLoad->setVisible(loadNext);
    bNext->setVisible(!loadNext);
    (loadNext ? bLoad : bNext)->setDefault(true);
}

void TfvxQBMetadataContainerLoad::Next()
{
    // The current page is checked first, and a Check that throws leaves the index and the display
    // alone. So a refused answer keeps the user on the page, with GuardedNext showing the message.
    TPage &current = fPages[static_cast<size_t>(fCurrentPage)];
    if (current.Check)
        current.Check();
    const int last = static_cast<int>(fPages.size()) - 1;
    if (fCurrentPage >= last)
        return;
    // A preparation that fails (reading the databases, say) leaves the
    // wizard on the page it was on.
    const int from = fCurrentPage;
    try {
        ++fCurrentPage;
        // Prepare runs before Enabled is read, because it may change that flag. It also runs for a
        // page that is disabled at the moment, so PrepareConnectionOptions still binds the
        // provider when its page ends up being skipped.
        if (fPages[static_cast<size_t>(fCurrentPage)].Prepare)
            fPages[static_cast<size_t>(fCurrentPage)].Prepare();
        // Walks on past disabled pages and prepares each candidate. If the syntax has no
        // databases, for example, the step from the connection options lands on the filter page.
        while (!fPages[static_cast<size_t>(fCurrentPage)].Enabled && fCurrentPage < last) {
            ++fCurrentPage;
            if (fPages[static_cast<size_t>(fCurrentPage)].Prepare)
                fPages[static_cast<size_t>(fCurrentPage)].Prepare();
        }
    } catch (...) {
        // Restores only the index. The buttons and the visible page have not been touched yet, so
        // they still match it.
        fCurrentPage = from;
        throw;
    }
    // Buttons come before Show because showing the loading page runs the whole load, and
    // RunLoading sets its own button state, which must not be overwritten afterwards.
    UpdateButtons();
    fPages[static_cast<size_t>(fCurrentPage)].Show();
}

void TfvxQBMetadataContainerLoad::Back()
{
    if (fCurrentPage <= 0)
        return;
    // Going back runs neither Check nor Prepare, so incomplete input does not hold the user on a
    // page. Page 0 ends the loop, so the index cannot drop below it.
    --fCurrentPage;
    while (fCurrentPage > 0 && !fPages[static_cast<size_t>(fCurrentPage)].Enabled)
        --fCurrentPage;
    bPrev->setEnabled(fCurrentPage > 0);
    bNext->setEnabled(true);
    bLoad->setEnabled(true);
    // Back always ends at least two pages before the loading page: RunLoading disables the Back
    // button, and the page before loading is the latest start. Next is therefore the right button
    // without asking UpdateButtons.
    bLoad->hide();
    bNext->show();
    bNext->setDefault(true);
    fPages[static_cast<size_t>(fCurrentPage)].Show();
}

// Button entry to Next that turns exceptions from Check and Prepare into a message box, so that
// they do not escape into Qt's event loop. Next itself still throws, which lets a direct caller
// see the error.
void TfvxQBMetadataContainerLoad::GuardedNext()
{
    try {
        Next();
    } catch (const std::exception &) {
        QMessageBox::critical(this, windowTitle(), CurrentExceptionMessage());
    }
}

void TfvxQBMetadataContainerLoad::ActivatePage(TPage &APage)
{
    // Switches by widget and not by index, since pcPages holds all built pages while fPages may
    // have fewer, so their indexes can differ.
    pcPages->setCurrentWidget(APage.Sheet);
}

// --- provider instances ------------------------------------------------------------------------

void TfvxQBMetadataContainerLoad::FreeCreatedSyntaxProviders()
{
    // The context keeps a plain pointer to its provider, so it is unlinked before the owner list
    // frees the object. A provider that did not come from fSyntaxProviders stays set.
    for (auto &provider : fSyntaxProviders)
        if (fTemporarySQLContext->SyntaxProvider() == provider.get())
            fTemporarySQLContext->SetSyntaxProvider(nullptr);
    fSyntaxProviders.clear();
}

void TfvxQBMetadataContainerLoad::FreeCreatedMetadataProviders()
{
    // The edit frame was created by one of these providers and must go before they do.
    FreeFrame();
    for (auto &provider : fMetadataProviders) {
        if (fTemporarySQLContext->MetadataProvider() == provider.get())
            fTemporarySQLContext->SetMetadataProvider(nullptr);
        // fUsedConnection may point into the list about to be cleared. A connection that came with
        // the context is not in the list and is kept.
        if (fUsedConnection == provider.get())
            fUsedConnection = nullptr;
    }
    fMetadataProviders.clear();
}

void TfvxQBMetadataContainerLoad::FreeFrame()
{
    // Deletes the editor widget, which also takes it out of the pnlMetadataOpts layout. Calling it
    // with no frame is harmless, as deleting a null pointer does nothing.
    delete fUsedConnectionProps.data();
    fUsedConnectionProps = nullptr;
}

void TfvxQBMetadataContainerLoad::PlaceFrame()
{
    // There may be no frame: a provider can return nothing, or an object that is not a QWidget,
    // which qobject_cast turns into null.
    if (!fUsedConnectionProps)
        return;
    // A widget added to a parent that is already visible stays hidden until it is shown, hence the
    // explicit show at the end.
    fUsedConnectionProps->setParent(pnlMetadataOpts);
    pnlMetadataOpts->layout()->addWidget(fUsedConnectionProps);
    fUsedConnectionProps->show();
}

// --- pages -------------------------------------------------------------------------------------

void TfvxQBMetadataContainerLoad::ShowWelcome()
{
    // Sets up the clear option on the first visit only, so the user's choice survives coming back
    // to this page. The temporary container still holds what the constructor assigned from the
    // edited one, so its count tells whether there is anything to clear.
    TPage &page = *PageOf(pkWelcome);
    ActivatePage(page);
    if (page.Shown)
        return;
    const bool hasObjects = fTemporaryMetadataContainer->Count() > 0;
    cbClearBeforeLoading->setChecked(hasObjects);
    cbClearBeforeLoading->setEnabled(hasObjects);
    page.Shown = true;
}

void TfvxQBMetadataContainerLoad::ShowSyntax()
{
    // Builds one provider per registry entry on the first visit, partly to ask for its server name
    // and partly because the chosen instance is then used itself. fSyntaxProviders owns them all,
    // while the combo box holds plain pointers.
    TPage &page = *PageOf(pkSyntax);
    ActivatePage(page);
    if (page.Shown)
        return;
    // Frees instances of an earlier fill before new ones are made. The combo box is refilled
    // below, so no entry is left pointing to a freed provider.
    FreeCreatedSyntaxProviders();
    QList<std::pair<QString, TvxBaseSyntaxProvider *>> items;
    TvxSyntaxProvidersList *registry = SyntaxProviders();
    for (int i = 0; i < registry->Count(); ++i) {
        std::unique_ptr<TvxBaseSyntaxProvider> provider(CreateSyntaxProvider(registry->Items(i)));
        if (!provider)
            continue;
        // The plain pointer stays valid after the move in the next line, since moving a unique_ptr
        // transfers ownership without moving the object.
        items.append({provider->ServerName(), provider.get()});
        fSyntaxProviders.push_back(std::move(provider));
    }
    // Sorts by name without regard to case. The stable sort keeps entries with equal names in
    // registry order.
    std::stable_sort(items.begin(), items.end(), [](const auto &A, const auto &B) {
        return QString::compare(A.first, B.first, Qt::CaseInsensitive) < 0;
    });
    {
        // Without the blocker, clear and setCurrentIndex would call SyntaxChanged and so reset
        // later pages. The consequence is that the preselected first entry reaches the context
        // only through CheckSyntax.
        const QSignalBlocker block(cbSelectSyntax);
        cbSelectSyntax->clear();
        // The pointer is stored as void* and must be cast back to exactly TvxBaseSyntaxProvider*,
        // as CheckSyntax does. Storing a derived type's pointer here could give a wrong address
        // after the cast.
        for (const auto &[name, provider] : items)
            cbSelectSyntax->addItem(name, QVariant::fromValue(static_cast<void *>(provider)));
        cbSelectSyntax->setCurrentIndex(items.isEmpty() ? -1 : 0);
    }
    page.Shown = true;
}

void TfvxQBMetadataContainerLoad::CheckSyntax()
{
    // Hands the selected provider to the temporary context and updates the databases page to match
    // it. An empty combo box gives an invalid value and thus a null pointer, so that case ends in
    // the same message as no selection.
    auto *provider = static_cast<TvxBaseSyntaxProvider *>(cbSelectSyntax->currentData().value<void *>());
    if (cbSelectSyntax->currentIndex() < 0 || !provider)
        throw EvxQueryBuilderError(VXQB_TEXT("TfvxQBMetadataContainerLoad", "SelectSyntaxProvider", "Please select Syntax Provider to proceed."));
    fTemporarySQLContext->SetSyntaxProvider(provider);
    // Must follow the choice, as RegisterPages set the flag when no syntax provider was known.
    // PrepareDatabases may still switch the page off if the server returns no databases.
    SetPageEnabled(pkDatabases, provider->IsSupportDatabases());
}

void TfvxQBMetadataContainerLoad::SyntaxChanged()
{
    // Another dialect makes the connection editor and the database list out of date, so both are
    // rebuilt on their next visit.
    ClearShown(pkConnectionOptions);
    ClearShown(pkDatabases);
    ConnectionTypeChanged();
}

void TfvxQBMetadataContainerLoad::ShowConnectionType()
{
    // Works like ShowSyntax, but for metadata providers: instances are created once, owned by
    // fMetadataProviders and listed by description.
    TPage &page = *PageOf(pkConnectionType);
    ActivatePage(page);
    if (page.Shown)
        return;
    FreeCreatedMetadataProviders();
    QList<std::pair<QString, TvxBaseMetadataProvider *>> items;
    TvxMetadataProvidersList *registry = MetadataProviders();
    for (int i = 0; i < registry->Count(); ++i) {
        std::unique_ptr<TvxBaseMetadataProvider> provider(CreateMetadataProvider(registry->Items(i)));
        // Only providers that can make their own connection object are offered, because the wizard
        // has no other connection to give them. The unique_ptr frees a rejected one at the
        // continue.
        if (!provider || !provider->CanCreateInternalConnection())
            continue;
        items.append({provider->GetConnectionDescription(), provider.get()});
        fMetadataProviders.push_back(std::move(provider));
    }
    std::stable_sort(items.begin(), items.end(), [](const auto &A, const auto &B) {
        return QString::compare(A.first, B.first, Qt::CaseInsensitive) < 0;
    });
    {
        // The preselected entry does not raise ConnectionTypeChanged either, so
        // CheckConnectionType is where an untouched default selection becomes fUsedConnection.
        const QSignalBlocker block(cbSelectConnectionType);
        cbSelectConnectionType->clear();
        for (const auto &[name, provider] : items)
            cbSelectConnectionType->addItem(name, QVariant::fromValue(static_cast<void *>(provider)));
        cbSelectConnectionType->setCurrentIndex(items.isEmpty() ? -1 : 0);
    }
    page.Shown = true;
}

void TfvxQBMetadataContainerLoad::CheckConnectionType()
{
    auto *provider = static_cast<TvxBaseMetadataProvider *>(cbSelectConnectionType->currentData().value<void *>());
    if (cbSelectConnectionType->currentIndex() < 0 || !provider)
        throw EvxQueryBuilderError(VXQB_TEXT("TfvxQBMetadataContainerLoad", "SelectConnectionType", "Please select Connection Type to proceed."));
    // Only remembers the choice. The provider is bound to the context by PrepareConnectionOptions,
    // which Next calls straight after this check.
    fUsedConnection = provider;
}

void TfvxQBMetadataContainerLoad::ConnectionTypeChanged()
{
    ClearShown(pkConnectionOptions);
    ClearShown(pkDatabases);
    // If the connection type page is not part of this run, the combo box is empty and reading it
    // would replace the context's own connection with null. The test keeps that connection when
    // only the syntax changes.
    if (PageOf(pkConnectionType))
        fUsedConnection = static_cast<TvxBaseMetadataProvider *>(cbSelectConnectionType->currentData().value<void *>());
}

void TfvxQBMetadataContainerLoad::PrepareConnectionOptions()
{
    // Binds the chosen provider to the context and finds out whether it offers an editor. The
    // binding is done here and not in the Show method because Prepare runs even if the page is
    // then skipped.
    if (fUsedConnection) {
        if (fTemporarySQLContext->MetadataProvider() != fUsedConnection) {
            fTemporarySQLContext->SetMetadataProvider(fUsedConnection);
            // A provider that already has its connection objects keeps them, along with the
            // settings they carry.
            if (!fUsedConnection->ConnectionObjectsCreated())
                fUsedConnection->CreateAndBindInternalConnectionObj();
        }
        // The editor must exist before its page is shown, since its presence decides on the next
        // line but one whether the page is enabled. Without an editor there is nothing to set and
        // Next goes on.
        if (!fUsedConnectionProps) {
            fUsedConnectionProps = qobject_cast<QWidget *>(fUsedConnection->CreateConnectionEditFrame(pnlMetadataOpts));
            PlaceFrame();
        }
    }
    SetPageEnabled(pkConnectionOptions, fUsedConnectionProps != nullptr);
}

void TfvxQBMetadataContainerLoad::ShowConnectionOptions()
{
    TPage &page = *PageOf(pkConnectionOptions);
    ActivatePage(page);
    if (page.Shown)
        return;
    // On a first visit, or after the type or syntax changed, the existing editor may belong to
    // another provider. It is dropped and a new one is made for fUsedConnection.
    FreeFrame();
    // A connection set up afresh can offer other databases, so the database list has to be filled
    // again as well.
    ClearShown(pkDatabases);
    if (fUsedConnection) {
        if (fTemporarySQLContext->MetadataProvider() != fUsedConnection && !fUsedConnection->ConnectionObjectsCreated())
            fUsedConnection->CreateAndBindInternalConnectionObj();
        fUsedConnectionProps = qobject_cast<QWidget *>(fUsedConnection->CreateConnectionEditFrame(pnlMetadataOpts));
        PlaceFrame();
    }
    page.Shown = true;
}

void TfvxQBMetadataContainerLoad::CheckConnectionOptions()
{
    // An open connection is accepted as it is, so a successful TestConnection is not followed by a
    // second connect. Without a connection there is nothing to check.
    if (!fUsedConnection || fUsedConnection->Connected())
        return;
    try {
        fUsedConnection->Connect();
    } catch (const std::exception &e) {
        // Wraps the driver's message in the wizard's own error type with an introductory line.
        // GuardedNext shows it, and the user stays on the options page.
        throw EvxQueryBuilderError(VXQB_TEXT("TfvxQBMetadataContainerLoad", "CannotConnect", "Can not connect to Database. Error message:") + QLatin1Char('\n')
                                   + MessageOf(e));
    }
}

QString TfvxQBMetadataContainerLoad::TestConnection()
{
    // Returns text for the caller to show and reports connection errors in that text rather than
    // by throwing. Without a connection the failure line is returned with no detail after it.
    const QString failed = VXQB_TEXT("TfvxQBMetadataContainerLoad", "TestConnectionFailed", "Test Connection Failed. Error message:") + QLatin1Char('\n');
    if (!fUsedConnection)
        return failed;
    try {
        // Disconnects first so that the test makes a new connection; otherwise one that is already
        // open could hide wrong settings. After a success the connection is left open for the
        // following pages.
        fUsedConnection->Disconnect();
        fUsedConnection->Connect();
    } catch (const std::exception &e) {
        return failed + MessageOf(e);
    }
    return VXQB_TEXT("TfvxQBMetadataContainerLoad", "TestConnectionSuccessful", "Test Connection Successful!");
}

void TfvxQBMetadataContainerLoad::ReadDatabases()
{
    // Starts from an empty list with no default (-1), so every early return leaves a consistent
    // state: RunLoading sees a count of 0 and loads the default database only.
    fDatabases->Clear();
    fDefaultDatabase = -1;
    TvxBaseMetadataProvider *metadata = fTemporarySQLContext->MetadataProvider();
    TvxBaseSyntaxProvider *syntax = fTemporarySQLContext->SyntaxProvider();
    if (!metadata || !syntax || !syntax->IsSupportDatabases())
        return;
    fTemporarySQLContext->GetDatabasesList(metadata->Connection(), fDatabases.get(), nullptr);
    // The name object returned by the syntax provider belongs to the caller, so a unique_ptr frees
    // it. If it is null the default index stays at -1, which matches no row.
    std::unique_ptr<TSQLQualifiedName> defaultName(
        syntax->GetDefaultDatabaseName(fTemporarySQLContext.get(), metadata->Connection()));
    if (defaultName)
        fDefaultDatabase = fDatabases->FindByName(defaultName.get());
}

void TfvxQBMetadataContainerLoad::PrepareDatabases()
{
    // Reads the list while Next is still deciding where to stop. If the reading throws, Next puts
    // the index back and the user remains on the page before.
    ReadDatabases();
    TvxBaseSyntaxProvider *syntax = fTemporarySQLContext->SyntaxProvider();
    // A server that supports databases but lists none has its page skipped. Otherwise
    // CheckDatabases would ask for a selection that cannot be made.
    if (syntax && syntax->IsSupportDatabases())
        SetPageEnabled(pkDatabases, fDatabases->Count() > 0);
}

void TfvxQBMetadataContainerLoad::ShowDatabases()
{
    // Fills the list on the first visit or after its Shown flag was cleared; in between the check
    // marks are kept. Row i of the list stands for entry i of fDatabases, and RunLoading depends
    // on that, so the widget must not be sorted.
    TPage &page = *PageOf(pkDatabases);
    ActivatePage(page);
    lDatabases->setFocus();
    if (page.Shown)
        return;
    lDatabases->clear();
    const QString current = VXQB_MSG("vxQBMetadataTreeCurrentDatabase", "(current database)");
    for (int i = 0; i < fDatabases->Count(); ++i) {
        QString text = fDatabases->Items(i)->QualifiedName();
        // Marks the default database, for example "sales (current database)". With
        // fDefaultDatabase at -1 no row gets the mark. The mark is display text only; loading
        // compares the index.
        if (i == fDefaultDatabase)
            text += QLatin1Char(' ') + current;
        auto *item = new QListWidgetItem(text, lDatabases);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    page.Shown = true;
}

void TfvxQBMetadataContainerLoad::CheckDatabases()
{
    // One checked row is enough, and the loop returns at the first. An empty list also ends in the
    // exception, which is why PrepareDatabases skips the page when there are no databases.
    for (int i = 0; i < lDatabases->count(); ++i)
        if (lDatabases->item(i)->checkState() == Qt::Checked)
            return;
    throw EvxQueryBuilderError(VXQB_TEXT("TfvxQBMetadataContainerLoad", "SelectDatabases", "You must select one or more databases to load metadata from!"));
}

void TfvxQBMetadataContainerLoad::ShowSaveToFile()
{
    // Nothing is filled in here, so the typed name is still there when the user returns to the
    // page.
    ActivatePage(*PageOf(pkSaveToFile));
}

void TfvxQBMetadataContainerLoad::CheckSaveToFile()
{
    // Spaces alone count as no name. Only emptiness is tested; whether the file can be written
    // shows when RunLoading saves it.
    if (eXMLFileName->text().trimmed().isEmpty())
        throw EvxQueryBuilderError(VXQB_TEXT("TfvxQBMetadataContainerLoad", "SpecifyFileName", "You must specify File Name to save metadata!"));
}

QString TfvxQBMetadataContainerLoad::GetXMLFileName() const
{
    return eXMLFileName->text();
}

// --- filter ------------------------------------------------------------------------------------

QString TfvxQBMetadataContainerLoad::FilterItemText(TvxMetadataFilterItem *AItem)
{
    // Builds the one-line list text for an item: the sign, the masks, then the kinds in brackets.
    // Excluding schema "dbo" with no object mask for tables and views gives "- dbo.% (T,V)".
    QString text = AItem->Exclude() ? QStringLiteral("- ") : QStringLiteral("+ ");
    if (!AItem->SchemaMask().isEmpty())
        text += AItem->SchemaMask() + QLatin1Char('.');
    // An empty object mask is shown as "%", the pattern for any name, while an empty schema mask
    // is left out together with its dot.
    text += AItem->ObjectMask().isEmpty() ? QStringLiteral("%") : AItem->ObjectMask();
    text += QStringLiteral(" (");
    const TvxMetadataFilterApplyForSet kinds = AItem->ApplyFor();
    // Compares against the full mask, so "All" appears only when every kind in mfAllKinds is set.
    // An item with no kinds set ends in "()".
    if ((kinds & mfAllKinds) == mfAllKinds) {
        text += VXQB_TEXT("TfvxQBMetadataContainerLoad", "FilterAppliesToAll", "All");
    } else {
        QStringList letters;
        if (kinds.testFlag(mfTables))
            letters.append(VXQB_TEXT("TfvxQBMetadataContainerLoad", "FilterLetterTables", "T"));
        if (kinds.testFlag(mfViews))
            letters.append(VXQB_TEXT("TfvxQBMetadataContainerLoad", "FilterLetterViews", "V"));
        if (kinds.testFlag(mfProcedures))
            letters.append(VXQB_TEXT("TfvxQBMetadataContainerLoad", "FilterLetterProcedures", "P"));
        if (kinds.testFlag(mfSynonyms))
            letters.append(VXQB_TEXT("TfvxQBMetadataContainerLoad", "FilterLetterSynonyms", "S"));
        text += letters.join(QLatin1Char(','));
    }
    return text + QLatin1Char(')');
}

void TfvxQBMetadataContainerLoad::SetMetadataFilter(TvxMetadataFilter *AFilter)
{
    // Null leaves the current filter in place, and passing the wizard's own filter is ignored,
    // which avoids assigning an object to itself.
    if (!AFilter || AFilter == fMetadataFilter.get())
        return;
    fMetadataFilter->Assign(*AFilter);
    RefreshFilterList();
}

void TfvxQBMetadataContainerLoad::RefreshFilterList()
{
    // Rebuilds the list so that row i again shows filter item i. fLoading stops the selection
    // signals raised by the clearing from reaching FilterSelectionChanged while list and filter
    // are out of step.
    fLoading = true;
    const int row = lbFilterItems->currentRow();
    lbFilterItems->clear();
    for (int i = 0; i < fMetadataFilter->Count(); ++i)
        lbFilterItems->addItem(FilterItemText(fMetadataFilter->Items(i)));
    fLoading = false;
    // Keeps the current row where possible. With three items, an old row of 5 becomes 2, and -1
    // (nothing current) becomes 0. An empty list skips this, since clamp needs an upper bound that
    // is not below the lower one.
    if (lbFilterItems->count() > 0)
        lbFilterItems->setCurrentRow(std::clamp(row, 0, lbFilterItems->count() - 1));
    // Called directly because an empty list raises no selection signal, yet the option group and
    // the actions still have to be disabled.
    FilterSelectionChanged();
}

void TfvxQBMetadataContainerLoad::ShowFilter()
{
    TPage &page = *PageOf(pkFilter);
    ActivatePage(page);
    // The list is rebuilt on the first visit only. Afterwards the edit handlers keep the list and
    // fMetadataFilter in step themselves.
    if (!page.Shown)
        RefreshFilterList();
    page.Shown = true;
}

void TfvxQBMetadataContainerLoad::FilterSelectionChanged()
{
    // Copies the current item into the option controls. fLoading marks changes made by code, which
    // must not be treated as the user's, both here and in FilterControlsChanged.
    if (fLoading)
        return;
    // A list with items gets a current row, so the option group has something to edit.
    // setCurrentRow may call this method again through the selection signal; by then a row is
    // current, so it does not repeat.
    if (lbFilterItems->count() > 0 && lbFilterItems->currentRow() < 0)
        lbFilterItems->setCurrentRow(0);
    const int row = lbFilterItems->currentRow();
    gbFilterItemOptions->setEnabled(lbFilterItems->count() > 0);
    // Each setter below can raise toggled or textChanged. Without the flag the first of them would
    // make FilterControlsChanged write the controls, still showing the previous item's values,
    // into the new item.
    fLoading = true;
    if (row >= 0 && row < fMetadataFilter->Count()) {
        TvxMetadataFilterItem *item = fMetadataFilter->Items(row);
        rbFilterExclude->setChecked(item->Exclude());
        rbFilterInclude->setChecked(!item->Exclude());
        edFilterSchemaName->setText(item->SchemaMask());
        edFilterObjectName->setText(item->ObjectMask());
        cbFilterTables->setChecked(item->ApplyFor().testFlag(mfTables));
        cbFilterViews->setChecked(item->ApplyFor().testFlag(mfViews));
        cbFilterProcedures->setChecked(item->ApplyFor().testFlag(mfProcedures));
        cbFilterSynonyms->setChecked(item->ApplyFor().testFlag(mfSynonyms));
    }
    fLoading = false;
    UpdateFilterActions();
}

void TfvxQBMetadataContainerLoad::FilterControlsChanged()
{
    // The reverse direction: writes all controls into the current item and refreshes its list
    // text. It returns early while code fills the controls, or when no valid row is current.
    if (fLoading)
        return;
    const int row = lbFilterItems->currentRow();
    if (row < 0 || row >= fMetadataFilter->Count())
        return;
    TvxMetadataFilterItem *item = fMetadataFilter->Items(row);
    item->SetExclude(rbFilterExclude->isChecked());
    item->SetSchemaMask(edFilterSchemaName->text());
    item->SetObjectMask(edFilterObjectName->text());
    // The set is built from nothing each time, so clearing a check box removes its kind. With all
    // four cleared the item applies to no kind.
    TvxMetadataFilterApplyForSet kinds;
    if (cbFilterTables->isChecked())
        kinds |= mfTables;
    if (cbFilterViews->isChecked())
        kinds |= mfViews;
    if (cbFilterProcedures->isChecked())
        kinds |= mfProcedures;
    if (cbFilterSynonyms->isChecked())
        kinds |= mfSynonyms;
    item->SetApplyFor(kinds);
    lbFilterItems->item(row)->setText(FilterItemText(item));
}

void TfvxQBMetadataContainerLoad::UpdateFilterActions()
{
    aClear->setEnabled(lbFilterItems->count() > 0);
    // Removal works on the selected rows, so it depends on the selection; clearing depends only on
    // there being any items.
    aRemoveItem->setEnabled(!lbFilterItems->selectedItems().isEmpty());
}

void TfvxQBMetadataContainerLoad::AddNewItem()
{
    // The item is appended to the filter and its text to the end of the list, so both get the same
    // index.
    TvxMetadataFilterItem *item = fMetadataFilter->Add();
    fLoading = true;
    lbFilterItems->addItem(FilterItemText(item));
    // The old selection is dropped under fLoading, so the form is not refilled for an intermediate
    // state. The new row is then made current with signals active.
    lbFilterItems->clearSelection();
    fLoading = false;
    lbFilterItems->setCurrentRow(lbFilterItems->count() - 1);
    FilterSelectionChanged();
}

void TfvxQBMetadataContainerLoad::RemoveItems()
{
    // Collects row numbers first because taking items out changes the selection that is being
    // read.
    QList<int> rows;
    for (QListWidgetItem *item : lbFilterItems->selectedItems())
        rows.append(lbFilterItems->row(item));
    // Works from the highest row down so that the remaining numbers stay valid. For rows 1 and 3,
    // removing 1 first would move the item at 3 to 2, and the wrong one would go next.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    fLoading = true;
    for (int row : rows) {
        // takeItem hands the item over to the caller, so it has to be deleted here. The same row
        // is then deleted from the filter to keep the indexes equal.
        delete lbFilterItems->takeItem(row);
        if (row < fMetadataFilter->Count())
            fMetadataFilter->Delete(row);
    }
    fLoading = false;
    FilterSelectionChanged();
}

void TfvxQBMetadataContainerLoad::ClearItems()
{
    if (lbFilterItems->currentRow() < 0)
        return;
    // List and filter are emptied together under fLoading, so no handler sees one of them empty
    // while the other still has items.
    fLoading = true;
    lbFilterItems->clear();
    fMetadataFilter->Clear();
    fLoading = false;
    FilterSelectionChanged();
}

// --- loading -----------------------------------------------------------------------------------

QStringList TfvxQBMetadataContainerLoad::LogLines() const
{
    // Gives the log as one string per line. The first is empty after a load, because each LoadPass
    // begins by logging an empty line.
    return mLog->toPlainText().split(QLatin1Char('\n'));
}

void TfvxQBMetadataContainerLoad::Log(const QString &ALine)
{
    // Adds a line through a cursor on the document, which works although the widget is read-only
    // for the user.
    QTextCursor cursor(mLog->document());
    cursor.movePosition(QTextCursor::End);
    // The first line goes into the empty document's first block.
    if (fLogStarted)
        cursor.insertBlock();
    cursor.insertText(ALine);
    fLogStarted = true;
    mLog->moveCursor(QTextCursor::End);
    mLog->ensureCursorVisible();
    // The load runs in the GUI thread, so the log would not repaint until the end without this
    // call. User input is held back, which keeps clicks from starting navigation or closing the
    // dialog in the middle of a load.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfvxQBMetadataContainerLoad::LogAppend(const QString &AText)
{
    // Continues the last line instead of starting one, so a step reads "Loading metadata object
    // list...success". It does not process events; the text becomes visible at the next Log call.
    QTextCursor cursor(mLog->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(AText);
    fLogStarted = true;
}

void TfvxQBMetadataContainerLoad::ShowLoading()
{
    // Showing this page is what starts the load, and the call returns only when the load is over.
    // The page has no Shown test, but it cannot be reached twice by the buttons, as RunLoading
    // disables them.
    ActivatePage(*PageOf(pkLoading));
    RunLoading();
}

void TfvxQBMetadataContainerLoad::RunLoading()
{
    // The navigation buttons stay disabled after the run as well, so one dialog loads once and
    // then only Close is left. Load is swapped for the disabled Next, as on any page not followed
    // by loading.
    bPrev->setEnabled(false);
    bNext->setEnabled(false);
    bLoad->setEnabled(false);
    bLoad->hide();
    bNext->show();
    fLoadSucceeded = false;
    // Collects the objects of this run only. The file is saved from it, so earlier contents of the
    // edited container do not get into the file even when the user chose to keep them.
    fLoadedMetadataContainer = std::make_unique<TvxMetadataContainer>(nullptr, fTemporarySQLContext.get());
    QString failure;
    bool failed = false;
    try {
        TvxWaitCursor wait;
        // Clears the edited container once, before the first pass, so that objects from several
        // databases add up there.
        if (cbClearBeforeLoading->isChecked())
            fEditedMetadataContainer->Clear();
        TvxBaseSyntaxProvider *syntax = fTemporarySQLContext->SyntaxProvider();
        QString error;
        // One pass with a null name loads the default database. This covers dialects without
        // databases as well as servers that listed none, where the databases page was skipped.
        if (!syntax || !syntax->IsSupportDatabases() || fDatabases->Count() == 0) {
            if (!LoadPass(nullptr, error) && !failed) {
                failed = true;
                failure = error;
            }
        } else {
            // A pass that fails does not stop the others. Only the first failure is kept for the
            // closing line, but each pass writes its own errors to the log.
            for (int i = 0; i < lDatabases->count() && i < fDatabases->Count(); ++i) {
                if (lDatabases->item(i)->checkState() != Qt::Checked)
                    continue;
                // The default database is passed as null instead of by name, so LoadPass loads and
                // logs it the same way as in the single-pass case.
                TSQLQualifiedName *database = i == fDefaultDatabase ? nullptr : fDatabases->Items(i);
                if (!LoadPass(database, error) && !failed) {
                    failed = true;
                    failure = error;
                }
            }
        }
    } catch (const std::exception &e) {
        failed = true;
        failure = MessageOf(e);
    }
    // The file is written only if everything before succeeded, and a failed save turns the whole
    // run into a failure. By then the objects are already in the edited container.
    if (!failed && fMustSaveToFile) {
        try {
            fLoadedMetadataContainer->SaveToXMLFile(GetXMLFileName());
        } catch (const std::exception &e) {
            failed = true;
            failure = MessageOf(e);
        }
    }
    Log(failed ? VXQB_TEXT("TfvxQBMetadataContainerLoad", "LoadingFailed", "Loading FAILED. Error message:") + QLatin1Char(' ') + failure
               : VXQB_TEXT("TfvxQBMetadataContainerLoad", "LoadingCompleted", "Loading completed successfully..."));
    // Read by reject, which makes closing the dialog mean OK after a successful run. It was set to
    // false at the start, so it stays false if the run is left early.
    fLoadSucceeded = !failed;
}

// Loads one database into the temporary container, then clones the result into the targets. It
// returns false if one of the three list steps failed and puts the first message in AError.
// ADatabase is null for the default database.
bool TfvxQBMetadataContainerLoad::LoadPass(TSQLQualifiedName *ADatabase, QString &AError)
{
    bool ok = true;
    Log(QString());
    // Each pass starts empty. Otherwise the objects of the previous database would be cloned into
    // the targets a second time.
    fTemporaryMetadataContainer->Clear();
    Log(ADatabase ? VXQB_TEXT("TfvxQBMetadataContainerLoad", "LoadingFromDatabase", "Loading metadata from database %1...").arg(ADatabase->QualifiedName())
                  : VXQB_TEXT("TfvxQBMetadataContainerLoad", "LoadingFromDefaultDatabase", "Loading metadata from default database..."));
    TvxBaseMetadataProvider *provider = fTemporarySQLContext->MetadataProvider();
    QObject *connection = provider ? provider->Connection() : nullptr;
    // Runs one step and logs its outcome, turning an exception into a log line. The remaining
    // steps still run, so a failed relation list does not cost the user the objects already read.
    auto step = [&](const QString &ALine, const std::function<void()> &AStep) {
        Log(ALine);
        try {
            AStep();
            LogAppend(VXQB_TEXT("TfvxQBMetadataContainerLoad", "StepSucceeded", "success"));
        } catch (const std::exception &e) {
            const QString message = MessageOf(e);
            Log(VXQB_TEXT("TfvxQBMetadataContainerLoad", "LoadingFailed", "Loading FAILED. Error message:") + QLatin1Char(' ') + message);
            // Keeps the first message only, because a later failure is often a result of the
            // first.
            if (ok)
                AError = message;
            ok = false;
        }
    };
    TvxMetadataContainer *temporary = fTemporaryMetadataContainer.get();
    {
        TvxUpdateScope scope(temporary);
        step(VXQB_TEXT("TfvxQBMetadataContainerLoad", "LoadingObjectList", "Loading metadata object list..."), [&] {
            fTemporarySQLContext->LoadMetadataObjects(connection, temporary, fMetadataFilter.get(), ADatabase);
        });
        step(VXQB_TEXT("TfvxQBMetadataContainerLoad", "LoadingRelationList", "Loading metadata relation list..."), [&] {
            fTemporarySQLContext->LoadMetadataRelations(connection, temporary, fMetadataFilter.get(), ADatabase);
        });
        step(VXQB_TEXT("TfvxQBMetadataContainerLoad", "LoadingAggregateList", "Loading custom aggregate list..."), [&] {
            fTemporarySQLContext->LoadMetadataCustomAggregateNames(connection, temporary, ADatabase);
        });
    }
    // Runs before the fields are read, so no query is spent on objects that are dropped. It counts
    // down because Delete moves later objects forward: going up, deleting index 2 would skip the
    // object that was at 3.
    if (cbDontLoadSystemObjects->isChecked())
        for (int i = temporary->Count() - 1; i >= 0; --i)
            if (temporary->Items(i)->System())
                temporary->Delete(i);
    Log(VXQB_TEXT("TfvxQBMetadataContainerLoad", "ObjectsFound", "%1 objects found...").arg(temporary->Count()));
    for (int i = 0; i < temporary->Count(); ++i) {
        TvxMetadataObject *object = temporary->Items(i);
        Log(VXQB_TEXT("TfvxQBMetadataContainerLoad", "LoadingFields", "Loading fields list for object %1...").arg(object->FullNameStr()));
        // A failure here concerns one object. It shows as FAILED on that object's line, but it
        // changes neither ok nor AError, and the loop goes on with the next object.
        try {
            object->LoadFields(connection);
        } catch (const std::exception &) {
        }
        // The result is taken from the list's Loaded state and not from the absence of an
        // exception, so a list that is missing or not loaded is reported as well.
        TvxMetadataFieldsList *fields = object->Fields();
        LogAppend(fields && fields->Loaded() ? VXQB_TEXT("TfvxQBMetadataContainerLoad", "StepSucceeded", "success") : VXQB_TEXT("TfvxQBMetadataContainerLoad", "StepFailed", "FAILED"));
    }
    Log(VXQB_TEXT("TfvxQBMetadataContainerLoad", "WritingMetadata", "Writing metadata to MetadataContainer..."));
    // A catalog whose context has no dialect (the fresh one of
    // RunLoadMetadataWizard) cannot hold names: the run then only makes the
    // file.
    QList<TvxMetadataContainer *> targets{fLoadedMetadataContainer.get()};
    if (fEditedMetadataContainer->SQLContext()->SyntaxProvider())
        targets.prepend(fEditedMetadataContainer);
    for (TvxMetadataContainer *target : targets) {
        // Defaults are only filled in where the target has none. A container's own setting is
        // therefore kept, and with several databases the first pass that supplies a name decides.
        if (target->DefaultDatabaseNameStr().isEmpty() && !temporary->DefaultDatabaseNameStr().isEmpty())
            target->SetDefaultDatabaseNameStr(temporary->DefaultDatabaseNameStr());
        if (target->DefaultSchemaNamesStr().isEmpty() && !temporary->DefaultSchemaNamesStr().isEmpty())
            target->SetDefaultSchemaNamesStr(temporary->DefaultSchemaNamesStr());
        TvxUpdateScope scope(target);
        for (int i = 0; i < temporary->Count(); ++i) {
            // Every target gets its own clone made for its own context, since the temporary
            // objects are cleared at the next pass and go away with the dialog.
            std::unique_ptr<TvxMetadataBase> copy(temporary->Items(i)->Clone(target, target->SQLContext()));
            target->Add(static_cast<TvxMetadataObject *>(copy.get()));
            // Ownership is given up only after Add has returned. If Add throws, the unique_ptr
            // still frees the clone.
            copy.release();
        }
    }
    LogAppend(VXQB_TEXT("TfvxQBMetadataContainerLoad", "StepSucceeded", "success"));
    return ok;
}

// Overrides the dialog's reject so that its result tells whether metadata was loaded.
// RunLoadMetadataWizard uses that result as its return value.
void TfvxQBMetadataContainerLoad::reject()
{
    // Closing after a successful run (Close, Esc or the window's button)
    // answers OK; before loading, or after a failed run, Cancel.
    if (fLoadSucceeded)
        QDialog::accept();
    else
        QDialog::reject();
}

// --- the unit routine --------------------------------------------------------------------------

bool RunLoadMetadataWizard(QString &AFileName, QWidget *AParent)
{
    // Runs the wizard on an empty, throwaway container, so the saved file is the only lasting
    // result. The new context brings no providers, so the user is asked for both syntax and
    // connection type.
    AFileName.clear();
    TvxBaseSQLContext context;
    bool result = false;
    {
        // The nested blocks fix the order of destruction: the wizard goes before the container it
        // points to, and the container before the context it was created with.
        TvxMetadataContainer container(nullptr, &context);
        context.SetMetadataContainer(&container);
        {
            TfvxQBMetadataContainerLoad wizard(AParent, true, &container);
            result = wizard.exec() == QDialog::Accepted;
            // Read while the dialog still exists, and also after a cancel, when it is whatever
            // stood in the field. Callers should use the name only if the function returns true.
            AFileName = wizard.GetXMLFileName();
        }
        // The context outlives the container, so it must let go of the pointer before the
        // container is destroyed at the end of the block.
        context.SetMetadataContainer(nullptr);
    }
    return result;
}
