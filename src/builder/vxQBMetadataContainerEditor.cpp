/*
 * Edits a metadata container through a working copy, so that nothing reaches the caller's
 * container before accept copies the result back. FillTree turns the copy into a tree whose nodes
 * carry a kind and a raw pointer into it; choosing a node loads one of two property panels, and
 * each change in a panel goes straight into the copy. The fLoading flag keeps the loading of a
 * panel from being taken for such a change. Code that removes or replaces objects of the copy must
 * first drop fMetadataObject and fMetadataField and afterwards bring the tree in line. Deleting,
 * loading a file and the load wizard all follow this pattern, and the launchers at the end open
 * the dialog for the rest of the program.
 */
#include "builder/vxQBMetadataContainerEditor.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "builder/vxQBADOMetadataConnectionEdit.h"
#include "builder/vxQBBitmaps.h"
#include "builder/vxQBMetadataContainerLoad.h"
#include "core/vxASTTokens.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQBTexts.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataFilter.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxDialogLaunchers.h"
#include "platform/Exception.h"
#include "platform/FieldTypes.h"
#include "widgets/vxDialogSizing.h"
#include "widgets/vxEventGuard.h"
#include "widgets/vxQBGraphics.h"
#include "widgets/vxQBLocalizerForm.h"

namespace {

// One name for both the table in NodeIcon and the registration in RegisterFieldImage; if the two
// differed, field nodes would have no icon.
const char *const kFieldImage = "VXQBTREEFIELD";

// The images of the tree by index: table, view, procedure, (unused), group,
// database, schema, field, synonym.
QIcon NodeIcon(int AIndex)
{
    // The position in this table is the image index that FillTree passes to NewNode, so entries
    // can't be moved without changing the numbers there.
    static const char *const names[] = {"VXQBTREETABLE", "VXQBTREEVIEW",   "VXQBTREEPROCEDURE",
                                        "VXQBTREETABLE", "VXQBTREEFOLDER", "VXQBTREEDATABASE",
                                        "VXQBTREESCHEMA", kFieldImage,     "VXQBTREESYNONYM"};
    // The range test comes first, so an index outside 0 to 8 never reads the table. An image that
    // is not registered gives an empty icon, and the node then shows its text only.
    if (AIndex < 0 || AIndex > 8 || !BitmapResourceExists(QLatin1String(names[AIndex])))
        return QIcon();
    return vxBitmapIcon(QLatin1String(names[AIndex]));
}

void RegisterFieldImage()
{
    // An image already registered under this name stays in use, which also makes repeated calls
    // from each new dialog harmless.
    if (BitmapResourceExists(QLatin1String(kFieldImage)))
        return;
    RegisterBitmapResource(QLatin1String(kFieldImage), QSize(16, 16), [](QPainter &APainter, const QRect &ARect) {
        APainter.fillRect(ARect, Qt::white);
        // The picture is laid out on a 16 by 16 grid and scaled to the target: a 32 pixel wide
        // rectangle gives s = 2. The width sets the scale of both axes, so the target is expected
        // to be square. Moving the origin before scaling keeps the rectangle's own offset from
        // being scaled too.
        const qreal s = ARect.width() / 16.0;
        APainter.save();
        APainter.translate(ARect.topLeft());
        APainter.scale(s, s);
        APainter.setPen(QPen(QColor(0x50, 0x50, 0x50), 1));
        APainter.setBrush(QColor(0xf2, 0xf2, 0xf2));
        // The half units put the centre of the 1 unit pen in the middle of a pixel, so at scale 1
        // the frame covers whole pixels.
        APainter.drawRect(QRectF(2.5, 4.5, 11, 7));
        APainter.fillRect(QRectF(4, 7, 8, 2), QColor(0x3a, 0x6e, 0xa5));
        APainter.restore();
    });
}

// The field takes the button colour as its background, so that it reads as plain output beside the
// editable fields. The text can still be selected and copied.
QLineEdit *ReadOnlyEdit(const QString &AName, QWidget *AParent)
{
    auto *edit = new QLineEdit(AParent);
    edit->setObjectName(AName);
    edit->setReadOnly(true);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    edit->setPalette(palette);
    return edit;
}

// The object name matters beyond lookup: Localize finds the labels by it, and the constructor
// builds the localizer's property paths from it, leaving out labels without one.
QLabel *NewLabel(const QString &AName, const QString &AText, QWidget *AParent, QWidget *ABuddy = nullptr)
{
    auto *label = new QLabel(AText, AParent);
    label->setObjectName(AName);
    if (ABuddy)
        label->setBuddy(ABuddy);
    return label;
}

// Gives back the address stored by NewNode, or null for no node and for a group without data. The
// type is lost on the way, so a caller must check NodeKindRole first and cast to the same pointer
// type that FillTree passed in.
void *NodeData(QTreeWidgetItem *ANode)
{
    return ANode ? reinterpret_cast<void *>(ANode->data(0, TfMetadataContainerEditor::NodeDataRole).value<quintptr>())
                 : nullptr;
}

// Appends the node as the last child of AParent, or as a root when AParent is null, so the tree
// keeps the order in which FillTree walks the container. AData is only stored: the node does not
// own it and does not notice when it dies.
QTreeWidgetItem *NewNode(QTreeWidget *ATree, QTreeWidgetItem *AParent, const QString &ACaption, int AKind,
                         void *AData, int AImage)
{
    auto *node = AParent ? new QTreeWidgetItem(AParent) : new QTreeWidgetItem(ATree);
    node->setText(0, ACaption);
    node->setData(0, TfMetadataContainerEditor::NodeKindRole, AKind);
    node->setData(0, TfMetadataContainerEditor::NodeDataRole, QVariant::fromValue(reinterpret_cast<quintptr>(AData)));
    node->setData(0, TfMetadataContainerEditor::NodeImageRole, AImage);
    node->setIcon(0, NodeIcon(AImage));
    return node;
}

// A group child of AParent (a root node when nil) captioned exactly ACaption.
QTreeWidgetItem *FindOrAddGroup(QTreeWidget *ATree, QTreeWidgetItem *AParent, const QString &ACaption, int AKind,
                                int AImage)
{
    const int count = AParent ? AParent->childCount() : ATree->topLevelItemCount();
    // The comparison is case sensitive: captions that differ only in case give two groups. The
    // search starts from the first child each time, so the earliest match wins.
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *child = AParent ? AParent->child(i) : ATree->topLevelItem(i);
        if (child->text(0) == ACaption)
            return child;
    }
    return NewNode(ATree, AParent, ACaption, AKind, nullptr, AImage);
}

// The button starts pressed, so the first FillTree shows each kind of object until the user turns
// one off.
QToolButton *Toggle(const QString &AName, const QString &AText, const QString &AHint, QWidget *AParent)
{
    auto *button = new QToolButton(AParent);
    button->setObjectName(AName);
    button->setText(AText);
    button->setToolTip(AHint);
    button->setCheckable(true);
    button->setChecked(true);
    button->setAutoRaise(true);
    return button;
}

} // namespace

TfMetadataContainerEditor::TfMetadataContainerEditor(QWidget *AOwner, bool AForceSaveResults,
                                                     TvxMetadataContainer *AMetadataContainer)
    : QDialog(AOwner), fForceSaveResults(AForceSaveResults), fEditedMetadataContainer(AMetadataContainer)
{
    VX_ASSERT(AMetadataContainer != nullptr);
    setObjectName(QStringLiteral("TfMetadataContainerEditor"));
    setWindowTitle(QStringLiteral("Metadata Container Editor"));
    // The tree's images are the builder's drawings.
    RegisterQueryBuilderBitmaps();
    RegisterFieldImage();
    RegisterMetadataDialogImages();
    fMetadataFilter = std::make_unique<TvxMetadataFilter>();
    // The working copy gets a context of its own, set up from the original's, and container and
    // context are pointed at each other before the contents are copied. Edits and loads then run
    // against this pair, and the caller's container is only read until accept. The destructor
    // takes the pair apart in the opposite order.
    fTemporarySQLContext = std::make_unique<TvxBaseSQLContext>();
    fTemporarySQLContext->Assign(AMetadataContainer->SQLContext());
    fTemporaryMetadataContainer = std::make_unique<TvxMetadataContainer>(nullptr, fTemporarySQLContext.get());
    fTemporarySQLContext->SetMetadataContainer(fTemporaryMetadataContainer.get());
    fTemporaryMetadataContainer->Assign(AMetadataContainer);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The top bar.
    auto *pTop = new QWidget(this);
    pTop->setObjectName(QStringLiteral("pTop"));
    auto *top = new QHBoxLayout(pTop);
    top->setContentsMargins(ScaleByDPI(6), ScaleByDPI(4), ScaleByDPI(6), ScaleByDPI(4));
    top->setSpacing(ScaleByDPI(2));
    top->addWidget(NewLabel(QStringLiteral("lMetadataContainer"), QStringLiteral("Metadata Container:"), pTop));
    sbUserObjects = Toggle(QStringLiteral("sbUserObjects"), QStringLiteral("U"), QStringLiteral("Show User Objects"), pTop);
    sbSystemObjects = Toggle(QStringLiteral("sbSystemObjects"), QStringLiteral("S"), QStringLiteral("Show System Objects"), pTop);
    sbTables = Toggle(QStringLiteral("sbTables"), QStringLiteral("T"), QStringLiteral("Show Tables"), pTop);
    sbViews = Toggle(QStringLiteral("sbViews"), QStringLiteral("V"), QStringLiteral("Show Views"), pTop);
    sbProcedures = Toggle(QStringLiteral("sbProcedures"), QStringLiteral("P"), QStringLiteral("Show Procedures"), pTop);
    sbSynonyms = Toggle(QStringLiteral("sbSynonyms"), QStringLiteral("S"), QStringLiteral("Show Synonyms"), pTop);
    for (QToolButton *button : {sbUserObjects, sbSystemObjects, sbTables, sbViews, sbProcedures, sbSynonyms}) {
        top->addWidget(button);
        // Connected to clicked and not to toggled, so setting a button from code does not rebuild
        // the tree; only a click does.
        connect(button, &QToolButton::clicked, this, [this] {
            FillTree();
            UpdateDeleteButton();
        });
    }
    top->addSpacing(ScaleByDPI(8));
    sbLoad = new QToolButton(pTop);
    sbLoad->setObjectName(QStringLiteral("sbLoad"));
    sbLoad->setText(QStringLiteral("Load..."));
    sbLoad->setToolTip(QStringLiteral("Load Metadata Wizard..."));
    sbLoad->setAutoRaise(true);
    sbDelete = new QToolButton(pTop);
    sbDelete->setObjectName(QStringLiteral("sbDelete"));
    sbDelete->setIcon(vxBitmapIcon(QStringLiteral("VXQBMETADATAREMOVE")));
    sbDelete->setToolTip(QStringLiteral("Remove selected object/group"));
    sbDelete->setAutoRaise(true);
    top->addWidget(sbLoad);
    top->addWidget(sbDelete);
    top->addStretch(1);
    top->addSpacing(ScaleByDPI(8));
    top->addWidget(NewLabel(QStringLiteral("lItemProperties"), QStringLiteral("Metadata Item Properties:"), pTop));
    layout->addWidget(pTop);
    connect(sbLoad, &QToolButton::clicked, this, [this] { vxGuardEvent([this] { RunLoadWizard(); }); });
    connect(sbDelete, &QToolButton::clicked, this, [this] { vxGuardEvent([this] { DeleteSelected(); }); });

    // The tree and the property panels.
    sSplitter = new QSplitter(Qt::Horizontal, this);
    sSplitter->setObjectName(QStringLiteral("sSplitter"));
    sSplitter->setChildrenCollapsible(false);
    sSplitter->setHandleWidth(ScaleByDPI(8));
    tMetadata = new QTreeWidget(sSplitter);
    tMetadata->setObjectName(QStringLiteral("tMetadata"));
    tMetadata->setHeaderHidden(true);
    tMetadata->setIndentation(ScaleByDPI(19));
    tMetadata->setMinimumWidth(ScaleByDPI(200));
    // Lets eventFilter see the keys pressed in the tree. Only the tree is watched, so Delete in a
    // text field still deletes text.
    tMetadata->installEventFilter(this);
    pLeft = new QWidget(sSplitter);
    pLeft->setObjectName(QStringLiteral("pLeft"));
    pLeft->setMinimumWidth(ScaleByDPI(237));
    auto *left = new QVBoxLayout(pLeft);
    left->setContentsMargins(ScaleByDPI(4), ScaleByDPI(4), ScaleByDPI(4), ScaleByDPI(4));
    // This label and the two property panels share one layout, and the selection decides which one
    // of the three is visible. Each has stretch 1 and so fills the whole column when it is shown.
    lNoProperties = NewLabel(QStringLiteral("lNoProperties"), QStringLiteral("No properties for this node"), pLeft);
    lNoProperties->setAlignment(Qt::AlignCenter);
    lNoProperties->setWordWrap(true);
    left->addWidget(lNoProperties, 1);

    pObjectProps = new QWidget(pLeft);
    pObjectProps->setObjectName(QStringLiteral("pObjectProps"));
    {
        auto *grid = new QGridLayout(pObjectProps);
        grid->setContentsMargins(0, 0, 0, 0);
        eObjectType = ReadOnlyEdit(QStringLiteral("eObjectType"), pObjectProps);
        grid->addWidget(NewLabel(QStringLiteral("lObjectType"), QStringLiteral("Object type:"), pObjectProps, eObjectType), 0, 0);
        grid->addWidget(eObjectType, 0, 1);
        gObjectName = new QGroupBox(QStringLiteral("Object Name"), pObjectProps);
        gObjectName->setObjectName(QStringLiteral("gObjectName"));
        auto *names = new QGridLayout(gObjectName);
        eDatabase = ReadOnlyEdit(QStringLiteral("eDatabase"), gObjectName);
        eSchema = ReadOnlyEdit(QStringLiteral("eSchema"), gObjectName);
        eName = ReadOnlyEdit(QStringLiteral("eName"), gObjectName);
        names->addWidget(NewLabel(QStringLiteral("lDatabase"), QStringLiteral("Database:"), gObjectName, eDatabase), 0, 0);
        names->addWidget(eDatabase, 0, 1);
        names->addWidget(NewLabel(QStringLiteral("lSchema"), QStringLiteral("Schema:"), gObjectName, eSchema), 1, 0);
        names->addWidget(eSchema, 1, 1);
        names->addWidget(NewLabel(QStringLiteral("lName"), QStringLiteral("Name:"), gObjectName, eName), 2, 0);
        names->addWidget(eName, 2, 1);
        grid->addWidget(gObjectName, 1, 0, 1, 2);
        checkSystem = new QCheckBox(QStringLiteral("System"), pObjectProps);
        checkSystem->setObjectName(QStringLiteral("checkSystem"));
        checkVisible = new QCheckBox(QStringLiteral("Visible"), pObjectProps);
        checkVisible->setObjectName(QStringLiteral("checkVisible"));
        auto *checks = new QHBoxLayout();
        checks->addWidget(checkSystem);
        checks->addWidget(checkVisible);
        checks->addStretch(1);
        grid->addLayout(checks, 2, 0, 1, 2);
        eAltName = new QLineEdit(pObjectProps);
        eAltName->setObjectName(QStringLiteral("eAltName"));
        eDescription = new QLineEdit(pObjectProps);
        eDescription->setObjectName(QStringLiteral("eDescription"));
        mLongDescription = new QPlainTextEdit(pObjectProps);
        mLongDescription->setObjectName(QStringLiteral("mLongDescription"));
        // Tab moves to the next field, as in the single line edits, where a plain text edit would
        // otherwise insert a tab character.
        mLongDescription->setTabChangesFocus(true);
        grid->addWidget(NewLabel(QStringLiteral("lAltName"), QStringLiteral("Alternative Name:"), pObjectProps, eAltName), 3, 0, 1, 2);
        grid->addWidget(eAltName, 4, 0, 1, 2);
        grid->addWidget(NewLabel(QStringLiteral("lDescription"), QStringLiteral("Description:"), pObjectProps, eDescription), 5, 0, 1, 2);
        grid->addWidget(eDescription, 6, 0, 1, 2);
        grid->addWidget(NewLabel(QStringLiteral("lLongDescription"), QStringLiteral("Long Description:"), pObjectProps,
                                 mLongDescription),
                        7, 0, 1, 2);
        grid->addWidget(mLongDescription, 8, 0, 1, 2);
        grid->setRowStretch(8, 1);
        // These signals also fire when SetMetadataObject fills the widgets. ObjectChanged tells
        // the two cases apart by fLoading, so any new editable widget must be filled inside that
        // flag as well.
        connect(checkSystem, &QCheckBox::toggled, this, [this] { ObjectChanged(); });
        connect(checkVisible, &QCheckBox::toggled, this, [this] { ObjectChanged(); });
        connect(eAltName, &QLineEdit::textChanged, this, [this] { ObjectChanged(); });
        connect(eDescription, &QLineEdit::textChanged, this, [this] { ObjectChanged(); });
        connect(mLongDescription, &QPlainTextEdit::textChanged, this, [this] { ObjectChanged(); });
    }
    left->addWidget(pObjectProps, 1);

    pFieldProps = new QWidget(pLeft);
    pFieldProps->setObjectName(QStringLiteral("pFieldProps"));
    {
        auto *grid = new QVBoxLayout(pFieldProps);
        grid->setContentsMargins(0, 0, 0, 0);
        eFieldName = ReadOnlyEdit(QStringLiteral("eFieldName"), pFieldProps);
        eFieldType = ReadOnlyEdit(QStringLiteral("eFieldType"), pFieldProps);
        eFieldAltName = new QLineEdit(pFieldProps);
        eFieldAltName->setObjectName(QStringLiteral("eFieldAltName"));
        eFieldDescription = new QLineEdit(pFieldProps);
        eFieldDescription->setObjectName(QStringLiteral("eFieldDescription"));
        eFieldLongDescription = new QPlainTextEdit(pFieldProps);
        eFieldLongDescription->setObjectName(QStringLiteral("eFieldLongDescription"));
        eFieldLongDescription->setTabChangesFocus(true);
        grid->addWidget(NewLabel(QStringLiteral("lFieldName"), QStringLiteral("Field Name:"), pFieldProps, eFieldName));
        grid->addWidget(eFieldName);
        grid->addWidget(NewLabel(QStringLiteral("lFieldType"), QStringLiteral("Field Type:"), pFieldProps, eFieldType));
        grid->addWidget(eFieldType);
        grid->addWidget(NewLabel(QStringLiteral("lFieldAltName"), QStringLiteral("Alternative Name:"), pFieldProps, eFieldAltName));
        grid->addWidget(eFieldAltName);
        grid->addWidget(NewLabel(QStringLiteral("lFieldDescription"), QStringLiteral("Description:"), pFieldProps,
                                 eFieldDescription));
        grid->addWidget(eFieldDescription);
        grid->addWidget(NewLabel(QStringLiteral("lFieldLongDescription"), QStringLiteral("Long Description:"), pFieldProps,
                                 eFieldLongDescription));
        grid->addWidget(eFieldLongDescription, 1);
        // The same arrangement as for the object panel: FieldChanged ignores the signals that come
        // while SetMetadataField has fLoading set.
        connect(eFieldAltName, &QLineEdit::textChanged, this, [this] { FieldChanged(); });
        connect(eFieldDescription, &QLineEdit::textChanged, this, [this] { FieldChanged(); });
        connect(eFieldLongDescription, &QPlainTextEdit::textChanged, this, [this] { FieldChanged(); });
    }
    left->addWidget(pFieldProps, 1);
    pObjectProps->hide();
    pFieldProps->hide();
    // The tree takes the extra width when the dialog grows, while the property column keeps its
    // own.
    sSplitter->setStretchFactor(0, 1);
    sSplitter->setStretchFactor(1, 0);
    layout->addWidget(sSplitter, 1);

    // The bottom bar.
    auto *pBottom = new QWidget(this);
    pBottom->setObjectName(QStringLiteral("pBottom"));
    auto *bottom = new QHBoxLayout(pBottom);
    bottom->setContentsMargins(ScaleByDPI(6), ScaleByDPI(4), ScaleByDPI(6), ScaleByDPI(6));
    bLoadFromXML = new QPushButton(QStringLiteral("Load Metadata from XML file..."), pBottom);
    bLoadFromXML->setObjectName(QStringLiteral("bLoadFromXML"));
    bSaveToXML = new QPushButton(QStringLiteral("Save Metadata to XML file..."), pBottom);
    bSaveToXML->setObjectName(QStringLiteral("bSaveToXML"));
    bOk = new QPushButton(QStringLiteral("OK"), pBottom);
    bOk->setObjectName(QStringLiteral("bOk"));
    bOk->setDefault(true);
    bCancel = new QPushButton(QStringLiteral("Cancel"), pBottom);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    bottom->addWidget(bLoadFromXML);
    bottom->addWidget(bSaveToXML);
    bottom->addStretch(1);
    bottom->addWidget(bOk);
    bottom->addWidget(bCancel);
    layout->addWidget(pBottom);
    connect(bOk, &QPushButton::clicked, this, &TfMetadataContainerEditor::accept);
    connect(bCancel, &QPushButton::clicked, this, &TfMetadataContainerEditor::reject);
    connect(bSaveToXML, &QPushButton::clicked, this, [this] { vxGuardEvent([this] { SaveClick(); }); });
    connect(bLoadFromXML, &QPushButton::clicked, this, [this] { vxGuardEvent([this] { LoadClick(); }); });
    connect(tMetadata, &QTreeWidget::currentItemChanged, this, [this] { SelectionChanged(); });
    // With forced saving there is no way to drop the changes, so the button goes; reject covers
    // the other ways of closing.
    if (fForceSaveResults)
        bCancel->hide();

    Localize();
    Localizer = new TvxQBLocalizerForm(this);
    QStringList paths{QStringLiteral("windowTitle"), QStringLiteral("checkSystem.text"),
                      QStringLiteral("checkVisible.text"), QStringLiteral("gObjectName.title"),
                      QStringLiteral("bLoadFromXML.text"), QStringLiteral("bSaveToXML.text"),
                      QStringLiteral("bOk.text"), QStringLiteral("bCancel.text"), QStringLiteral("sbLoad.text")};
    // The labels and tool buttons are gathered by search, so a new one joins the localizer as soon
    // as it has an object name. Other kinds of widgets have to be listed by hand above. This must
    // run after all widgets have been created.
    for (QLabel *label : findChildren<QLabel *>())
        if (!label->objectName().isEmpty())
            paths.append(label->objectName() + QStringLiteral(".text"));
    for (QToolButton *button : findChildren<QToolButton *>())
        if (!button->objectName().isEmpty())
            paths.append(button->objectName() + QStringLiteral(".toolTip"));
    // The tool button loop adds only the tooltips. These six also have a translatable letter as
    // text, and the text of sbLoad is in the list above; sbDelete shows an icon and has none.
    for (QToolButton *button : {sbUserObjects, sbSystemObjects, sbTables, sbViews, sbProcedures, sbSynonyms})
        paths.append(button->objectName() + QStringLiteral(".text"));
    Localizer->SetProperties(Localizer->ResolvePaths(paths));
    // Localize runs once directly above and again each time the localizer reports, so it must stay
    // safe to repeat: it only sets texts.
    Localizer->OnLocalize = [this](QObject *) { Localize(); };
    Localizer->Loaded();

    // Sized for the taller panel; each panel keeps what its layout needs.
    vxKeepMinimum(pObjectProps, QSize(229, 0));
    vxKeepMinimum(pFieldProps, QSize(229, 0));
    // A hidden widget takes no room in a layout, so the object panel is shown in place of the
    // label while the dialog is measured. Otherwise the size would come from the label alone, and
    // the first object chosen would need more room than the dialog has. Afterwards the empty state
    // is put back.
    lNoProperties->hide();
    pObjectProps->show();
    vxFitDialog(this, QSize(560, 372), QSize(560, 372));
    pObjectProps->hide();
    lNoProperties->show();
    FillTree();
    UpdateDeleteButton();
    SelectionChanged();
}

// The designed texts, in the current language.
void TfMetadataContainerEditor::Localize()
{
    // The widgets kept as fields are set directly, and the labels, which exist only as children,
    // by object name; a label renamed in the constructor needs the same change here. The third
    // argument repeats the English text given there. Node captions and object types are not set
    // here: FillTree and SetMetadataObject fetch those when they run.
    setWindowTitle(VXQB_TEXT("TfMetadataContainerEditor", "windowTitle", "Metadata Container Editor"));
    vxSetChildCaption(this, "lMetadataContainer", VXQB_TEXT("TfMetadataContainerEditor", "lMetadataContainer.text", "Metadata Container:"));
    vxSetChildCaption(this, "lItemProperties", VXQB_TEXT("TfMetadataContainerEditor", "lItemProperties.text", "Metadata Item Properties:"));
    vxSetChildCaption(this, "lNoProperties", VXQB_TEXT("TfMetadataContainerEditor", "lNoProperties.text", "No properties for this node"));
    vxSetChildCaption(this, "lObjectType", VXQB_TEXT("TfMetadataContainerEditor", "lObjectType.text", "Object type:"));
    vxSetChildCaption(this, "lDatabase", VXQB_TEXT("TfMetadataContainerEditor", "lDatabase.text", "Database:"));
    vxSetChildCaption(this, "lSchema", VXQB_TEXT("TfMetadataContainerEditor", "lSchema.text", "Schema:"));
    vxSetChildCaption(this, "lName", VXQB_TEXT("TfMetadataContainerEditor", "lName.text", "Name:"));
    vxSetChildCaption(this, "lAltName", VXQB_TEXT("TfMetadataContainerEditor", "lAltName.text", "Alternative Name:"));
    vxSetChildCaption(this, "lDescription", VXQB_TEXT("TfMetadataContainerEditor", "lDescription.text", "Description:"));
    vxSetChildCaption(this, "lLongDescription", VXQB_TEXT("TfMetadataContainerEditor", "lLongDescription.text", "Long Description:"));
    vxSetChildCaption(this, "lFieldName", VXQB_TEXT("TfMetadataContainerEditor", "lFieldName.text", "Field Name:"));
    vxSetChildCaption(this, "lFieldType", VXQB_TEXT("TfMetadataContainerEditor", "lFieldType.text", "Field Type:"));
    vxSetChildCaption(this, "lFieldAltName", VXQB_TEXT("TfMetadataContainerEditor", "lFieldAltName.text", "Alternative Name:"));
    vxSetChildCaption(this, "lFieldDescription", VXQB_TEXT("TfMetadataContainerEditor", "lFieldDescription.text", "Description:"));
    vxSetChildCaption(this, "lFieldLongDescription", VXQB_TEXT("TfMetadataContainerEditor", "lFieldLongDescription.text", "Long Description:"));
    sbUserObjects->setText(VXQB_TEXT("TfMetadataContainerEditor", "sbUserObjects.text", "U"));
    sbUserObjects->setToolTip(VXQB_TEXT("TfMetadataContainerEditor", "sbUserObjects.toolTip", "Show User Objects"));
    sbSystemObjects->setText(VXQB_TEXT("TfMetadataContainerEditor", "sbSystemObjects.text", "S"));
    sbSystemObjects->setToolTip(VXQB_TEXT("TfMetadataContainerEditor", "sbSystemObjects.toolTip", "Show System Objects"));
    sbTables->setText(VXQB_TEXT("TfMetadataContainerEditor", "sbTables.text", "T"));
    sbTables->setToolTip(VXQB_TEXT("TfMetadataContainerEditor", "sbTables.toolTip", "Show Tables"));
    sbViews->setText(VXQB_TEXT("TfMetadataContainerEditor", "sbViews.text", "V"));
    sbViews->setToolTip(VXQB_TEXT("TfMetadataContainerEditor", "sbViews.toolTip", "Show Views"));
    sbProcedures->setText(VXQB_TEXT("TfMetadataContainerEditor", "sbProcedures.text", "P"));
    sbProcedures->setToolTip(VXQB_TEXT("TfMetadataContainerEditor", "sbProcedures.toolTip", "Show Procedures"));
    sbSynonyms->setText(VXQB_TEXT("TfMetadataContainerEditor", "sbSynonyms.text", "S"));
    sbSynonyms->setToolTip(VXQB_TEXT("TfMetadataContainerEditor", "sbSynonyms.toolTip", "Show Synonyms"));
    sbLoad->setText(VXQB_TEXT("TfMetadataContainerEditor", "sbLoad.text", "Load..."));
    sbLoad->setToolTip(VXQB_TEXT("TfMetadataContainerEditor", "sbLoad.toolTip", "Load Metadata Wizard..."));
    sbDelete->setToolTip(VXQB_TEXT("TfMetadataContainerEditor", "sbDelete.toolTip", "Remove selected object/group"));
    gObjectName->setTitle(VXQB_TEXT("TfMetadataContainerEditor", "gObjectName.title", "Object Name"));
    checkSystem->setText(VXQB_TEXT("TfMetadataContainerEditor", "checkSystem.text", "System"));
    checkVisible->setText(VXQB_TEXT("TfMetadataContainerEditor", "checkVisible.text", "Visible"));
    bLoadFromXML->setText(VXQB_TEXT("TfMetadataContainerEditor", "bLoadFromXML.text", "Load Metadata from XML file..."));
    bSaveToXML->setText(VXQB_TEXT("TfMetadataContainerEditor", "bSaveToXML.text", "Save Metadata to XML file..."));
    bOk->setText(VXQB_TEXT("TfMetadataContainerEditor", "bOk.text", "OK"));
    bCancel->setText(VXQB_TEXT("TfMetadataContainerEditor", "bCancel.text", "Cancel"));
}

TfMetadataContainerEditor::~TfMetadataContainerEditor()
{
    // The nodes hold pointers into the working container, so they go before it does.
    tMetadata->clear();
    {
        // The container was built with a pointer to the context, so the context has to outlive it.
        // It is detached first, which leaves the context without a pointer to a destroyed
        // container, and both steps happen within one update of the context.
        TvxUpdateScope scope(fTemporarySQLContext.get());
        fTemporarySQLContext->SetMetadataContainer(nullptr);
        fTemporaryMetadataContainer.reset();
    }
    // The context lets go of its providers before it is destroyed itself.
    fTemporarySQLContext->SetMetadataProvider(nullptr);
    fTemporarySQLContext->SetSyntaxProvider(nullptr);
    fTemporarySQLContext.reset();
}

void TfMetadataContainerEditor::SetMetadataFilter(TvxMetadataFilter *AFilter)
{
    // The contents are copied into the editor's own filter, so the caller's object need not
    // outlive the call. Null leaves the present filter alone, and the editor's own filter is not
    // assigned to itself.
    if (AFilter && AFilter != fMetadataFilter.get())
        fMetadataFilter->Assign(*AFilter);
}

// --- the tree ----------------------------------------------------------------------------------

void TfMetadataContainerEditor::FillTree()
{
    // Clearing and refilling would report a current item again and again while the tree is half
    // built. With the signals blocked nothing reacts to that, which is why SelectionChanged is
    // called by hand at the end.
    const QSignalBlocker block(tMetadata);
    // Read before the clear, which deletes the node. From here on the address is only compared and
    // never followed, so it does no harm if its object is already gone.
    void *remembered = NodeData(tMetadata->currentItem());
    fLoading = true;
    tMetadata->setUpdatesEnabled(false);
    tMetadata->clear();
    QTreeWidgetItem *select = nullptr;
    TvxBaseSyntaxProvider *syntax = fTemporarySQLContext->SyntaxProvider();
    // Stands in for a missing schema name, where the syntax has schemas. The smart pointer takes
    // over the returned token and frees it at the end; it may stay empty, which is checked before
    // use.
    std::unique_ptr<TastTokenIdentifier> emptySchema;
    if (syntax && syntax->IsSupportSchemas())
        emptySchema.reset(syntax->GetEmptySchemaName(fTemporarySQLContext.get()));
    const QString currentDatabase = VXQB_MSG("vxQBMetadataTreeCurrentDatabase", "(current database)");
    auto remember = [&](QTreeWidgetItem *ANode, void *AData) {
        // A group of databases or schemas has no data, so it is never found again: after a refill
        // with such a node selected, or with the old object filtered out, nothing is selected.
        if (AData && AData == remembered)
            select = ANode;
    };
    TvxMetadataContainer *container = fTemporaryMetadataContainer.get();
    for (int i = 0; i < container->Count(); ++i) {
        TvxMetadataObject *object = container->Items(i);
        // An object has to pass two tests, one by origin and one by class, so a system view needs
        // both the system and the view button pressed. Objects left out here are only not shown:
        // they stay in the working container and are copied back by accept with the rest.
        if (!object->System() && !sbUserObjects->isChecked())
            continue;
        if (object->System() && !sbSystemObjects->isChecked())
            continue;
        // Each branch sets the index into the table of NodeIcon. An object of any other class gets
        // no node at all.
        int image;
        if (object->InheritsFrom(TvxMetadataTable::StaticClass())) {
            if (!sbTables->isChecked())
                continue;
            image = 0;
        } else if (object->InheritsFrom(TvxMetadataView::StaticClass())) {
            if (!sbViews->isChecked())
                continue;
            image = 1;
        } else if (object->InheritsFrom(TvxMetadataProcedure::StaticClass())) {
            if (!sbProcedures->isChecked())
                continue;
            image = 2;
        } else if (object->InheritsFrom(TvxMetadataSynonym::StaticClass())) {
            if (!sbSynonyms->isChecked())
                continue;
            image = 8;
        } else {
            continue;
        }
        QString databaseCaption = object->DatabaseStrNotQuoted();
        if (databaseCaption.isEmpty())
            databaseCaption = currentDatabase;
        // The link becomes part of the caption, and the caption decides the group. An object in
        // Sales over link L goes under Sales@L, apart from the local Sales; without a database
        // name the part before the sign is the text for the current database.
        if (object->DBLink() && object->DBLink()->Count() > 0)
            databaseCaption += QLatin1Char('@') + object->DBLinkStr();
        QTreeWidgetItem *parent = FindOrAddGroup(tMetadata, nullptr, databaseCaption, nkDatabase, 5);
        QTreeWidgetItem *databaseNode = parent;
        QString schemaCaption = object->SchemaStrNotQuoted();
        // Objects without a schema join those that name the default schema outright: if the token
        // is main, both land in the group main. Without such a token the object hangs directly
        // under its database.
        if (schemaCaption.isEmpty() && emptySchema)
            schemaCaption = emptySchema->Token();
        QTreeWidgetItem *schemaNode = nullptr;
        if (!schemaCaption.isEmpty())
            parent = schemaNode = FindOrAddGroup(tMetadata, parent, schemaCaption, nkSchema, 6);
        QTreeWidgetItem *objectNode = NewNode(tMetadata, parent, object->NameStrNotQuoted(), nkObject, object, image);
        remember(objectNode, object);
        // The Fields group is made for each object, even one with no fields, while Relations
        // appears only when there is something in it.
        TvxMetadataFieldsList *fields = object->Fields();
        QTreeWidgetItem *fieldsNode =
            NewNode(tMetadata, objectNode, VXQB_MSG("vxQBFields", "Fields"), nkFields, fields, 4);
        remember(fieldsNode, fields);
        if (fields)
            for (int f = 0; f < fields->Count(); ++f)
                remember(NewNode(tMetadata, fieldsNode, fields->Items(f)->NameStrNotQuoted(), nkField, fields->Items(f), 7),
                         fields->Items(f));
        fieldsNode->setExpanded(true);
        TvxMetadataRelationsList *relations = object->Relations();
        if (relations && relations->Count() > 0) {
            QTreeWidgetItem *relationsNode =
                NewNode(tMetadata, objectNode, VXQB_MSG("vxQBRelations", "Relations"), nkRelations, relations, 4);
            remember(relationsNode, relations);
            // A relation is captioned with the name of its child object and borrows the field
            // image. Its kind has no property panel, so selecting it shows the empty state.
            for (int r = 0; r < relations->Count(); ++r)
                remember(NewNode(tMetadata, relationsNode, relations->Items(r)->ChildNameStrNotQuoted(), nkRelation,
                                 relations->Items(r), 7),
                         relations->Items(r));
            relationsNode->setExpanded(true);
        }
        // Expanding waits until the nodes have children and is repeated for each object of a
        // group, which changes nothing after the first time. The object nodes themselves stay
        // closed.
        databaseNode->setExpanded(true);
        if (schemaNode)
            schemaNode->setExpanded(true);
    }
    // A null selection clears the current item. The flag has to fall before SelectionChanged, so
    // that edits made after this are accepted again.
    tMetadata->setCurrentItem(select);
    tMetadata->setUpdatesEnabled(true);
    fLoading = false;
    SelectionChanged();
}

void TfMetadataContainerEditor::SelectionChanged()
{
    QTreeWidgetItem *node = tMetadata->currentItem();
    // The kind is checked before the data pointer is cast, since the pointer itself does not tell
    // what it points to. No node counts as -1 and ends in the last branch with the groups and
    // relations.
    const int kind = node ? node->data(0, NodeKindRole).toInt() : -1;
    if (kind == nkObject) {
        SetMetadataObject(static_cast<TvxMetadataObject *>(NodeData(node)));
    } else if (kind == nkField) {
        SetMetadataField(static_cast<TvxMetadataField *>(NodeData(node)));
    } else {
        // Without these two resets the hidden panels would stay tied to the previous object or
        // field.
        fMetadataObject = nullptr;
        fMetadataField = nullptr;
        pObjectProps->hide();
        pFieldProps->hide();
        lNoProperties->show();
    }
    UpdateDeleteButton();
}

// Points the object panel at AObject and fills it. At most one of fMetadataObject and
// fMetadataField is set after this, so changes have a single target. A null object gives an empty
// panel.
void TfMetadataContainerEditor::SetMetadataObject(TvxMetadataObject *AObject)
{
    fMetadataField = nullptr;
    fMetadataObject = AObject;
    // Each setter below can fire ObjectChanged, which writes the whole panel back. Without the
    // flag, going from object A to object B would fire at the first check box, while the
    // alternative name still shows A's text, and B would be given that name.
    fLoading = true;
    QString type;
    if (!AObject)
        type.clear();
    else if (AObject->InheritsFrom(TvxMetadataTable::StaticClass()))
        type = VXQB_MSG("vxQBObjectTypeTable", "Table");
    else if (AObject->InheritsFrom(TvxMetadataView::StaticClass()))
        type = VXQB_MSG("vxQBObjectTypeView", "View");
    else if (AObject->InheritsFrom(TvxMetadataProcedure::StaticClass()))
        type = VXQB_MSG("vxQBObjectTypeProcedure", "Procedure");
    else if (AObject->InheritsFrom(TvxMetadataSynonym::StaticClass()))
        type = VXQB_MSG("vxQBObjectTypeSynonym", "Synonym");
    else
        type = VXQB_MSG("vxQBObjectTypeUnknown", "Unknown");
    eObjectType->setText(type);
    eDatabase->setText(AObject ? AObject->DatabaseStrNotQuoted() : QString());
    eSchema->setText(AObject ? AObject->SchemaStrNotQuoted() : QString());
    eName->setText(AObject ? AObject->NameStrNotQuoted() : QString());
    checkSystem->setChecked(AObject && AObject->System());
    checkVisible->setChecked(AObject && AObject->Visible());
    eAltName->setText(AObject ? AObject->AltName() : QString());
    eDescription->setText(AObject ? AObject->ShortDescription() : QString());
    mLongDescription->setPlainText(AObject ? AObject->LongDescription() : QString());
    fLoading = false;
    lNoProperties->hide();
    pFieldProps->hide();
    pObjectProps->show();
    pObjectProps->raise();
}

// The counterpart of SetMetadataObject for fields: it lets go of the object, fills the widgets
// under fLoading and shows the field panel alone.
void TfMetadataContainerEditor::SetMetadataField(TvxMetadataField *AField)
{
    fMetadataObject = nullptr;
    fMetadataField = AField;
    fLoading = true;
    eFieldName->setText(AField ? AField->NameStrNotQuoted() : QString());
    // The first two characters of the type's identifier are cut off, so one like ftInteger shows
    // as Integer.
    eFieldType->setText(AField ? vxplatform::FieldTypeIdentifier(AField->FieldType()).mid(2) : QString());
    eFieldAltName->setText(AField ? AField->AltName() : QString());
    eFieldDescription->setText(AField ? AField->ShortDescription() : QString());
    eFieldLongDescription->setPlainText(AField ? AField->LongDescription() : QString());
    fLoading = false;
    lNoProperties->hide();
    pObjectProps->hide();
    pFieldProps->show();
    pFieldProps->raise();
}

// Writes the panel into the working copy after any change, with no separate apply step. All
// editable values are written each time, whichever widget sent the signal, so typing five letters
// runs this five times. The type, database, schema and name are display only and are not written.
void TfMetadataContainerEditor::ObjectChanged()
{
    // Besides the loading flag, the object must still exist: a change that arrives when none is
    // set, or after it was destroyed, is dropped.
    if (fLoading || !TvxMetadataBase::IsAssignedAndAlive(fMetadataObject))
        return;
    fMetadataObject->SetSystem(checkSystem->isChecked());
    fMetadataObject->SetVisible(checkVisible->isChecked());
    // The alternative name is set only when it differs, so a change to another widget does not
    // assign it again.
    if (fMetadataObject->AltName() != eAltName->text())
        fMetadataObject->SetAltName(eAltName->text());
    fMetadataObject->SetShortDescription(eDescription->text());
    fMetadataObject->SetLongDescription(mLongDescription->toPlainText());
}

void TfMetadataContainerEditor::FieldChanged()
{
    if (fLoading || !TvxMetadataBase::IsAssignedAndAlive(fMetadataField))
        return;
    // The name shows read-only and without quotes: it is not written back,
    // since the text without its quotes need not parse as the same name.
    if (fMetadataField->AltName() != eFieldAltName->text())
        fMetadataField->SetAltName(eFieldAltName->text());
    fMetadataField->SetShortDescription(eFieldDescription->text());
    fMetadataField->SetLongDescription(eFieldLongDescription->toPlainText());
}

void TfMetadataContainerEditor::UpdateDeleteButton()
{
    // Deleting needs a node to act on and a container that counts as loaded. Both can change with
    // a selection, a refill or a load, so each of these paths calls this again.
    sbDelete->setEnabled(tMetadata->currentItem() != nullptr && fTemporaryMetadataContainer->Loaded());
}

// --- removing ----------------------------------------------------------------------------------

bool TfMetadataContainerEditor::RemoveNode(QTreeWidgetItem *ANode)
{
    // Removes an object, or every object below a group, from both the container and the tree, and
    // tells whether ANode itself is gone. After true the caller must not touch ANode again.
    if (ANode->data(0, NodeKindRole).toInt() == nkObject) {
        auto *object = static_cast<TvxMetadataObject *>(NodeData(ANode));
        // The panels let go before the container does. The field pointer is dropped without a
        // test, since it may belong to this object; SelectionChanged sets it again from whatever
        // node ends up current.
        if (fMetadataObject == object)
            fMetadataObject = nullptr;
        fMetadataField = nullptr;
        fTemporaryMetadataContainer->Remove(object);
        delete ANode;
        return true;
    }
    // Runs from the last child down, because a removed child shifts the ones behind it. For a
    // database with one schema and tables A and B, B goes first, then A; the schema is then empty
    // and deletes itself, and the database follows.
    for (int i = ANode->childCount() - 1; i >= 0; --i)
        RemoveNode(ANode->child(i));
    // Nodes with data, such as fields and relations, belong to their object and can't be removed
    // on their own. A group that still has children stays as well. Objects hidden by the filter
    // buttons have no node, so removing a group leaves them in the container.
    if (NodeData(ANode) || ANode->childCount() > 0)
        return false;
    delete ANode;
    return true;
}

void TfMetadataContainerEditor::DeleteSelected()
{
    QTreeWidgetItem *node = tMetadata->currentItem();
    if (!node)
        return;
    // The first root node is taken to mean the container as a whole, so this branch empties all of
    // it and not just that node's children. It asks beforehand, with No as the default answer.
    if (node == tMetadata->topLevelItem(0)) {
        if (QMessageBox::question(this, windowTitle(),
                                  VXQB_MSG("vxQBClearMetadataContainer", "Clear Metadata Container?"),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes) {
            // The panels and nodes give up their pointers before the objects go.
            fMetadataObject = nullptr;
            fMetadataField = nullptr;
            tMetadata->clear();
            fTemporaryMetadataContainer->Clear();
            FillTree();
            UpdateDeleteButton();
        }
        return;
    }
    // The neighbour is worked out before anything is deleted, while the node still has an index.
    // Of three siblings the second passes the selection to the third and the third to the second;
    // an only child passes it to its parent. RemoveNode deletes nothing but the node and what is
    // below it, so the chosen neighbour survives.
    QTreeWidgetItem *parent = node->parent();
    const int index = parent ? parent->indexOfChild(node) : tMetadata->indexOfTopLevelItem(node);
    const int count = parent ? parent->childCount() : tMetadata->topLevelItemCount();
    auto sibling = [&](int AIndex) { return parent ? parent->child(AIndex) : tMetadata->topLevelItem(AIndex); };
    QTreeWidgetItem *next = index + 1 < count ? sibling(index + 1) : index > 0 ? sibling(index - 1) : parent;
    bool removed;
    {
        // Deleting the current node makes the tree pick another by itself. The block keeps
        // SelectionChanged from running in the middle of the removal and ends before the new
        // selection is made.
        const QSignalBlocker block(tMetadata);
        removed = RemoveNode(node);
    }
    // Fields, relations and their groups stay; a removed node passes the
    // selection on.
    if (removed)
        tMetadata->setCurrentItem(next);
    // Needed even after setCurrentItem: if the tree had already moved to that node under the block
    // there is no signal, and if nothing was removed the panel may have lost its pointer.
    SelectionChanged();
}

bool TfMetadataContainerEditor::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == tMetadata && AEvent->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(AEvent);
        // The keypad flag is masked out so that Delete on the number pad works too. With Shift,
        // Ctrl or Alt the key goes on to the normal handling.
        if (key->key() == Qt::Key_Delete && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            vxGuardEvent([this] { DeleteSelected(); });
            return true;
        }
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

// --- files and the wizard ----------------------------------------------------------------------

QString TfMetadataContainerEditor::SaveToFile(const QString &AFileName, bool AXMLFilterChosen)
{
    QString name = AFileName;
    // The ending is added only if the user saved as XML: under that filter data becomes data.xml
    // and data.txt becomes data.txt.xml, while DATA.XML stays as it is. The name really written is
    // returned.
    if (AXMLFilterChosen && !name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
        name += QStringLiteral(".xml");
    // Writes the working copy, so the file includes edits that have not been accepted yet.
    fTemporaryMetadataContainer->SaveToXMLFile(name);
    return name;
}

void TfMetadataContainerEditor::LoadFromFile(const QString &AFileName)
{
    // Panels first, then nodes, then objects, so that no pointer is left to something already
    // destroyed. The file replaces the working copy and is not merged into it, and the caller's
    // container keeps its contents until accept.
    fMetadataObject = nullptr;
    fMetadataField = nullptr;
    tMetadata->clear();
    fTemporaryMetadataContainer->Clear();
    fTemporaryMetadataContainer->LoadFromXMLFile(AFileName);
    FillTree();
    UpdateDeleteButton();
}

namespace {
QString XMLFilter()
{
    // Qt reads the file pattern from the brackets, so a translation has to keep the part (*.xml).
    return VXQB_MSG("vxQBXMLFilesFilter", "XML files (*.xml)");
}

QString AllFilesFilter()
{
    return VXQB_MSG("vxQBAllFilesFilter", "All files (*)");
}
} // namespace

void TfMetadataContainerEditor::SaveClick()
{
    // The dialog starts on the XML filter and writes the user's choice back into this variable.
    // Comparing it with the same text afterwards decides about the ending, so the list and the
    // comparison must use the same function.
    QString filter = XMLFilter();
    const QString name = QFileDialog::getSaveFileName(this, QString(), QString(),
                                                      XMLFilter() + QStringLiteral(";;") + AllFilesFilter(),
                                                      &filter, QFileDialog::DontConfirmOverwrite);
    if (!name.isEmpty())
        SaveToFile(name, filter == XMLFilter());
}

void TfMetadataContainerEditor::LoadClick()
{
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({XMLFilter(), AllFilesFilter()});
    // A cancelled dialog changes nothing: the working copy is cleared only inside LoadFromFile,
    // once a file has been chosen.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        LoadFromFile(dialog.selectedFiles().first());
}

void TfMetadataContainerEditor::RunLoadWizard()
{
    {
        // The wizard works directly on the working container and may replace its objects, so the
        // panels let go of theirs before it opens.
        fMetadataObject = nullptr;
        fMetadataField = nullptr;
        TfvxQBMetadataContainerLoad wizard(this, false, fTemporaryMetadataContainer.get());
        // The wizard is handed the editor's own filter, not the one the caller passed to
        // SetMetadataFilter.
        wizard.SetMetadataFilter(fMetadataFilter.get());
        wizard.exec();
    }
    // The result of the wizard is not asked for: the tree is rebuilt however it ended, since the
    // container may have changed. The block above has destroyed the wizard by then.
    FillTree();
    UpdateDeleteButton();
}

void TfMetadataContainerEditor::accept()
{
    // The only place where the caller's container is written. The copy comes before the dialog
    // closes, so the caller finds the new contents as soon as exec returns.
    fEditedMetadataContainer->Assign(fTemporaryMetadataContainer.get());
    QDialog::accept();
}

void TfMetadataContainerEditor::reject()
{
    // Escape and the window's close button also end up here, so hiding Cancel alone would not be
    // enough. With forced saving they count as OK, and the caller gets Accepted.
    if (fForceSaveResults)
        accept();
    else
        QDialog::reject();
}

// --- launchers ---------------------------------------------------------------------------------

bool RunMetadataContainerEditor(TvxMetadataContainer *AContainer, bool AForceSaveResults,
                                TvxMetadataFilter *AMetadataFilter, QWidget *AParent)
{
    // Runs the dialog modally and returns true if the container was updated, which with
    // AForceSaveResults is the result of cancelling too. The filter is optional; without one the
    // editor keeps the empty filter it made for itself.
    VX_ASSERT(AContainer != nullptr);
    TfMetadataContainerEditor editor(AParent, AForceSaveResults, AContainer);
    if (AMetadataFilter)
        editor.SetMetadataFilter(AMetadataFilter);
    return editor.exec() == QDialog::Accepted;
}

void RegisterMetadataDialogs()
{
    // Connects these dialogs to the launchers that the model code calls, so that code needs no
    // widget headers. It has to run before the first launch. The container editor gets no parent
    // here and uses the default of the launcher function.
    RegisterMetadataContainerEditor(kMetadataContainerEditorClass,
                                    [](TvxMetadataContainer *AContainer, bool AForceSaveResults,
                                       TvxMetadataFilter *AMetadataFilter) {
                                        return RunMetadataContainerEditor(AContainer, AForceSaveResults, AMetadataFilter);
                                    });
    // The file name is passed by reference, so what the wizard puts into it reaches the original
    // caller.
    RegisterLoadMetadataWizard([](QString &AFileName) { return RunLoadMetadataWizard(AFileName); });
    RegisterADOConnectionEditFrame();
}
