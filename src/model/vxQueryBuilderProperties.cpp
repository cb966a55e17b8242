// The builder's option objects, view settings, link painter and properties
// XML document.

#include "model/vxQueryBuilderCore.h"

#include "core/vxQBTexts.h"
#include "core/vxSQLContext.h"
#include "core/vxXMLHelpers.h"
#include "metadata/vxMetadataContainer.h"
#include "model/vxLinkPainters.h"
#include "platform/Properties.h"
#include "platform/XmlDom.h"

#include <QMetaEnum>

using namespace vxplatform;

// ---------------------------------------------------------------------------
// Option objects

void TvxQueryBuilderCore::CreateOptionObjects()
{
    // These objects must exist before the steps below, which give them a parent, attach handlers
    // to two of them and read them through raw pointers. Later setters copy into them and never
    // replace them, so pointers and handlers taken here stay good.
    fLinkOptions = std::make_unique<TvxLinkOptions>();
    fDesignPaneOptions = std::make_unique<TvxDesignPaneOptions>();
    fFieldsListOptions = std::make_unique<TvxFieldsListOptions>();
    fSelectListOptions = std::make_unique<TvxSelectListOptions>(this);
    fOptionsView = std::make_unique<TvxOptionsView>();
    fDatasourceOptions = std::make_unique<TvxDatasourceOptions>();
    fAddObjectFormOptions = std::make_unique<TvxAddObjectFormOptions>(this);
    fTreeOptions = std::make_unique<TvxTreeOptions>(this);
    fTreeOptionsMetadata = std::make_unique<TvxMetadataTreeOptions>(this);
    // The builder is their QObject parent too, so property paths and cloning
    // treat them as owned sub-objects (they are freed by their unique_ptr
    // before QObject's own clean-up runs).
    for (QObject *options : std::initializer_list<QObject *>{
             fLinkOptions.get(), fDesignPaneOptions.get(), fFieldsListOptions.get(), fSelectListOptions.get(),
             fOptionsView.get(), fDatasourceOptions.get(), fAddObjectFormOptions.get(), fTreeOptions.get(),
             fTreeOptionsMetadata.get()})
        options->setParent(this);
    // The view and data-source options re-apply the view.
    fOptionsView->OnUpdated()->AddHandler(TvxNotifyMethod(this, [](void *ACore, QObject *ASender) {
        // The handler is a plain function with no captures, so the builder travels as the untyped
        // first argument and is cast back to the type it was registered with. RequestApplyView
        // then decides whether the request goes any further.
        static_cast<TvxQueryBuilderCore *>(ACore)->RequestApplyView(ASender);
    }));
    fDatasourceOptions->OnUpdated()->AddHandler(TvxNotifyMethod(this, [](void *ACore, QObject *ASender) {
        static_cast<TvxQueryBuilderCore *>(ACore)->RequestApplyView(ASender);
    }));
    // The default painter is stored directly and not through SetLinkPainter, so creating it
    // requests no view update.
    fLinkPainter.reset(new TvxQueryBuilderLinkPainterAccess(this));
}

namespace {

// Shared body of the option setters. The values are copied into the object the builder already
// owns, which keeps its parent and its OnUpdated handlers, and the pointer passed in is not
// stored. Setting an option object to itself does nothing.
template <typename T>
void AssignUnlessOwn(T *AOwn, T *AValue)
{
    if (AValue != AOwn)
        AOwn->Assign(AValue);
}

} // namespace

void TvxQueryBuilderCore::SetLinkOptions(TvxLinkOptions *AValue)
{
    AssignUnlessOwn(fLinkOptions.get(), AValue);
}

void TvxQueryBuilderCore::SetDesignPaneOptions(TvxDesignPaneOptions *AValue)
{
    AssignUnlessOwn(fDesignPaneOptions.get(), AValue);
}

void TvxQueryBuilderCore::SetFieldsListOptions(TvxFieldsListOptions *AValue)
{
    AssignUnlessOwn(fFieldsListOptions.get(), AValue);
}

void TvxQueryBuilderCore::SetSelectListOptions(TvxSelectListOptions *AValue)
{
    AssignUnlessOwn(fSelectListOptions.get(), AValue);
}

void TvxQueryBuilderCore::SetOptionsView(TvxOptionsView *AValue)
{
    AssignUnlessOwn(fOptionsView.get(), AValue);
}

// The setter itself requests no view update. One can only come from the OnUpdated handler attached
// in CreateOptionObjects.
void TvxQueryBuilderCore::SetDatasourceOptions(TvxDatasourceOptions *AValue)
{
    AssignUnlessOwn(fDatasourceOptions.get(), AValue);
}

void TvxQueryBuilderCore::SetAddObjectFormOptions(TvxAddObjectFormOptions *AValue)
{
    AssignUnlessOwn(fAddObjectFormOptions.get(), AValue);
}

void TvxQueryBuilderCore::SetTreeOptions(TvxTreeOptions *AValue)
{
    AssignUnlessOwn(fTreeOptions.get(), AValue);
}

void TvxQueryBuilderCore::SetTreeOptionsMetadata(TvxMetadataTreeOptions *AValue)
{
    AssignUnlessOwn(fTreeOptionsMetadata.get(), AValue);
}

// A yes/no view of a set of flags: true as soon as the set is not empty. With only
// vxColumnExpressions set it already reads true.
bool TvxQueryBuilderCore::UseCustomExpressionBuilder() const
{
    return fSelectListOptions->UseCustomExpressionBuilder() != TvxAffectedColumns();
}

// Writing true always sets both flags, so it widens a set that held only one of them. Writing
// false clears the whole set.
void TvxQueryBuilderCore::SetUseCustomExpressionBuilder(bool AValue)
{
    fSelectListOptions->SetUseCustomExpressionBuilder(AValue ? (vxColumnExpressions | vxColumnConditions)
                                                             : TvxAffectedColumns());
}

// ---------------------------------------------------------------------------
// View settings

void TvxQueryBuilderCore::RequestApplyView(QObject *ASender)
{
    // Requests made before the controls exist or during destruction are dropped, not queued.
    // Whoever creates the controls therefore has to apply the current settings without relying on
    // an earlier request.
    if (fIsControlsCreated && !fDestroying)
        fOnApplyViewEvent.Fire(ASender);
}

void TvxQueryBuilderCore::SetBkImage(const QVariant &AValue)
{
    // There is no comparison with the old image, so setting the same value again still requests a
    // view update.
    fBkImage = AValue;
    RequestApplyView(this);
}

// The builder keeps no copy of this width. The properties XML reaches the same value directly
// through the select list options, under "expression-column-width".
int TvxQueryBuilderCore::ColumnWidthExpression() const
{
    return fSelectListOptions->ExpressionColumnWidth();
}

void TvxQueryBuilderCore::SetColumnWidthExpression(int AValue)
{
    fSelectListOptions->SetExpressionColumnWidth(AValue);
}

int TvxQueryBuilderCore::DefaultTableWidth() const
{
    return fDatasourceOptions->DefaultTableWidth();
}

// Stored only in the data-source options. The properties XML key "table/default-width" names the
// builder as owner, so that key goes through this property and not to the options object.
void TvxQueryBuilderCore::SetDefaultTableWidth(int AValue)
{
    fDatasourceOptions->SetDefaultTableWidth(AValue);
}

int TvxQueryBuilderCore::MaxTableHeight() const
{
    return fDatasourceOptions->MaxTableHeight();
}

void TvxQueryBuilderCore::SetMaxTableHeight(int AValue)
{
    fDatasourceOptions->SetMaxTableHeight(AValue);
}

// ---------------------------------------------------------------------------
// Link painter

void TvxQueryBuilderCore::SetLinkPainter(TvxQueryBuilderLinkPainter *AValue)
{
    // Leaving early here means reset is never handed the painter it already holds.
    if (AValue == fLinkPainter.get())
        return;
    // The builder takes ownership of AValue and the previous painter is deleted. Null is accepted
    // and leaves the builder without a painter, a state in which LinkPainterClassName returns an
    // empty string and LinkPainterClass returns null.
    fLinkPainter.reset(AValue);
    RequestApplyView(this);
}

QString TvxQueryBuilderCore::LinkPainterClassName() const
{
    // metaObject is virtual, so this is the name of the painter's actual class and not of the
    // base. The same text is what the "link/type" key of the properties XML stores.
    return fLinkPainter ? QString::fromLatin1(fLinkPainter->metaObject()->className()) : QString();
}

void TvxQueryBuilderCore::SetLinkPainterClassName(const QString &AValue)
{
    // The old painter is destroyed before the new one is created, so pointers to it are invalid
    // from here on, even when AValue names the class already in use.
    fLinkPainter.reset();
    SetLinkPainter(TvxQueryBuilderLinkPainters::Instance().CreateByName(AValue, this));
}

const QMetaObject *TvxQueryBuilderCore::LinkPainterClass() const
{
    return fLinkPainter ? fLinkPainter->metaObject() : nullptr;
}

void TvxQueryBuilderCore::SetLinkPainterClass(const QMetaObject *AValue)
{
    // Same order as in SetLinkPainterClassName: the old painter goes first, then one is created
    // from the class description.
    fLinkPainter.reset();
    SetLinkPainter(TvxQueryBuilderLinkPainters::Instance().CreateByType(AValue, this));
}

// ---------------------------------------------------------------------------
// Properties XML

namespace {

// Tells which object carries a property. It is needed because names repeat: TreeVisible, TreeWidth
// and TreeColor exist for both the metadata tree and the structure tree.
enum TKeyOwner { koBuilder, koMetadataTree, koStructureTree, koSelectList };

struct TBuilderPropertyKey
{
    // Element path below the document's root. Its first step is "system" or "visual", the two
    // branches GetPropertiesXMLByTypes selects by, so a new key should start with one of them.
    const char *Path;
    // Looked up by name at run time in the owner's meta-object. Renaming the property in its class
    // means changing it here too, and the compiler will not notice a mismatch.
    const char *Property;
    TKeyOwner Owner;
};

// Writing and reading order. "unknoun" is how stored documents spell it.
const TBuilderPropertyKey cPropertyKeys[] = {
    {"system/offline-mode", "WorkOffline", koBuilder},
    {"system/use-custom-expression-builder", "UseCustomExpressionBuilder", koBuilder},
    {"system/parsing-error-on-unknoun-objects", "ParsingErrorOnUnknownObjects", koBuilder},
    {"system/can-reorder-datasources", "CanReorderDatasources", koBuilder},
    {"system/internal-sql-formatter/use-alternative-names", "UseAltNames", koBuilder},
    {"system/internal-sql-formatter/quote-all-identifiers", "QuoteAllIdentifiers", koBuilder},
    {"system/internal-sql-formatter/object-prefix-skipping", "ObjectPrefixSkipping", koBuilder},
    {"visual/query-builder/color", "Color", koBuilder},
    {"visual/query-builder/border-color", "BorderColor", koBuilder},
    {"visual/query-builder/border-style", "BorderStyle", koBuilder},
    {"visual/query-builder/border-width", "BorderWidth", koBuilder},
    {"visual/metadata-tree/visible", "TreeVisible", koMetadataTree},
    {"visual/metadata-tree/width", "TreeWidth", koMetadataTree},
    {"visual/metadata-tree/color", "TreeColor", koMetadataTree},
    {"visual/metadata-tree/grouping-type", "GroupingType", koMetadataTree},
    {"visual/metadata-tree/sorting-type", "SortingType", koMetadataTree},
    {"visual/metadata-tree/default-expand-level", "DefaultExpandLevel", koMetadataTree},
    {"visual/metadata-tree/show-user-tables", "ShowUserTables", koMetadataTree},
    {"visual/metadata-tree/show-system-tables", "ShowSystemTables", koMetadataTree},
    {"visual/metadata-tree/show-user-views", "ShowUserViews", koMetadataTree},
    {"visual/metadata-tree/show-system-views", "ShowSystemViews", koMetadataTree},
    {"visual/metadata-tree/show-user-procedures", "ShowUserProcedures", koMetadataTree},
    {"visual/metadata-tree/show-system-procedures", "ShowSystemProcedures", koMetadataTree},
    {"visual/metadata-tree/show-user-synonyms", "ShowUserSynonyms", koMetadataTree},
    {"visual/metadata-tree/show-system-synonyms", "ShowSystemSynonyms", koMetadataTree},
    {"visual/structure-tree/visible", "TreeVisible", koStructureTree},
    {"visual/structure-tree/width", "TreeWidth", koStructureTree},
    {"visual/structure-tree/color", "TreeColor", koStructureTree},
    {"visual/structure-tree/expand-unions-nodes", "ExpandUnionsNodes", koStructureTree},
    {"visual/structure-tree/expand-CTE-nodes", "ExpandCTENodes", koStructureTree},
    {"visual/structure-tree/expand-query-nodes", "ExpandQueryNodes", koStructureTree},
    {"visual/structure-tree/expand-from-nodes", "ExpandFromNodes", koStructureTree},
    {"visual/structure-tree/expand-fields-nodes", "ExpandFieldsNodes", koStructureTree},
    {"visual/structure-tree/show-fields", "ShowFields", koStructureTree},
    {"visual/structure-tree/show-from", "ShowFrom", koStructureTree},
    {"visual/query-designer/subqueries-tabs/style", "TabStyle", koBuilder},
    {"visual/query-designer/subqueries-tabs/hot-track", "TabHotTrack", koBuilder},
    {"visual/query-designer/subqueries-tabs/color", "SubqueriesTabColor", koBuilder},
    {"visual/query-designer/union-navbar/position", "UnionNavBarPos", koBuilder},
    {"visual/query-designer/grid/color", "GridColor", koBuilder},
    {"visual/query-designer/grid/visible", "ColumnsPaneVisible", koBuilder},
    {"visual/query-designer/grid/use-MS-style-grouping", "UseMSStyleGrouping", koSelectList},
    {"visual/query-designer/grid/select-column-width", "SelectColumnWidth", koSelectList},
    {"visual/query-designer/grid/expression-column-width", "ExpressionColumnWidth", koSelectList},
    {"visual/query-designer/grid/aggregate-column-width", "AggregateColumnWidth", koSelectList},
    {"visual/query-designer/grid/alias-column-width", "AliasColumnWidth", koSelectList},
    {"visual/query-designer/grid/sort-type-column-width", "SortTypeColumnWidth", koSelectList},
    {"visual/query-designer/grid/sort-order-column-width", "SortOrderColumnWidth", koSelectList},
    {"visual/query-designer/grid/grouping-column-width", "GroupingColumnWidth", koSelectList},
    {"visual/query-designer/grid/grouping-type-column-width", "GroupingTypeColumnWidth", koSelectList},
    {"visual/query-designer/grid/conditions-type-column-width", "ConditionsTypeColumnWidth", koSelectList},
    {"visual/query-designer/grid/conditions-column-width", "ConditionsColumnWidth", koSelectList},
    {"visual/query-designer/work-area/color", "BkColor", koBuilder},
    {"visual/query-designer/work-area/snap-to-grid", "SnapToGrid", koBuilder},
    {"visual/query-designer/work-area/grid-size", "GridSize", koBuilder},
    {"visual/query-designer/table/color", "TableColor", koBuilder},
    {"visual/query-designer/table/default-width", "DefaultTableWidth", koBuilder},
    {"visual/query-designer/table/max-height", "MaxTableHeight", koBuilder},
    {"visual/query-designer/table/checks-count-in-caption", "TableChecksCountInCaption", koBuilder},
    {"visual/query-designer/link/type", "LinkPainterClassName", koBuilder},
};

QObject *KeyObject(TvxQueryBuilderCore *ACore, TKeyOwner AOwner)
{
    // TreeOptions is the structure tree and TreeOptionsMetadata the metadata tree. koBuilder
    // leaves the switch and gets the builder itself.
    switch (AOwner) {
    case koMetadataTree:
        return ACore->TreeOptionsMetadata();
    case koStructureTree:
        return ACore->TreeOptions();
    case koSelectList:
        return ACore->SelectListOptions();
    case koBuilder:
        break;
    }
    return ACore;
}

// Marked as never returning, so the branches of ConvertKeyValue can end with this call and need no
// value of their own.
[[noreturn]] void RaiseBadValue(const QString &AText, const TBuilderPropertyKey &AKey)
{
    // All three texts are filled in by one arg call, so a "%2" inside the bad value is shown as it
    // is and not replaced by the path.
    throw EPropertyError(VXQB_MSG("vxQBPropertiesXMLBadValue",
                                  "Invalid value \"%1\" for the setting \"%2\" (property %3) in the properties XML")
                             .arg(AText, QString::fromLatin1(AKey.Path), QString::fromLatin1(AKey.Property)));
}

// The stored text of one key converted to its property's type, or an error
// that names the key. Nothing is written.
QVariant ConvertKeyValue(const QString &AText, const QMetaProperty &AProperty, const TBuilderPropertyKey &AKey)
{
    // The comparisons and number parsing below use the trimmed text. Strings, the generic
    // conversion and the error messages use the text as stored.
    const QString text = AText.trimmed();
    // Only four spellings pass: " TRUE " gives true, while "yes" raises. The generic QVariant
    // conversion at the end would be too lenient here, as it turns nearly any non-empty string
    // into true.
    if (AProperty.metaType().id() == QMetaType::Bool) {
        if (text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text == QLatin1String("0") || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        RaiseBadValue(AText, AKey);
    }
    // Enumerations accept either a number or a key name, and numbers are tried first.
    if (AProperty.isEnumType()) {
        const QMetaEnum enumerator = AProperty.enumerator();
        bool isNumber = false;
        const int ordinal = text.toInt(&isNumber);
        if (isNumber) {
            // A number must belong to a declared key. For an enumeration with the values 0, 1 and
            // 2, "2" is returned as 2, while "7" and "-1" raise.
            if (ordinal < 0 || !enumerator.valueToKey(ordinal))
                RaiseBadValue(AText, AKey);
            return ordinal;
        }
        // Not a number, so the whole text must equal a key name, ignoring case.
        for (int i = 0; i < enumerator.keyCount(); ++i)
            if (text.compare(QLatin1String(enumerator.key(i)), Qt::CaseInsensitive) == 0)
                return enumerator.value(i);
        RaiseBadValue(AText, AKey);
    }
    // Returned untrimmed, so leading and trailing spaces in a string setting survive.
    if (AProperty.metaType().id() == QMetaType::QString)
        return AText;
    // Colours are integers to the meta-object system; every colour property
    // is named "...Color" and also takes a colour name ("clWindow").
    if (AProperty.metaType().id() == QMetaType::Int && QByteArray(AProperty.name()).endsWith("Color")) {
        // This test has to come before the plain integer branch, where a name such as "clWindow"
        // would fail to parse. It depends on the property name ending in "Color" with that exact
        // case.
        if (const std::optional<TColor> color = StringToColor(text))
            return *color;
        RaiseBadValue(AText, AKey);
    }
    if (AProperty.metaType().id() == QMetaType::Int) {
        bool ok = false;
        // Only a complete decimal number within the range of int passes: "120" gives 120, while
        // "120px" and "3000000000" raise.
        const int value = text.toInt(&ok);
        if (!ok)
            RaiseBadValue(AText, AKey);
        return value;
    }
    QVariant value(AText);
    // Handles the remaining types. convert changes the variant in place and returns false when the
    // text does not fit the type.
    if (!value.convert(AProperty.metaType()))
        RaiseBadValue(AText, AKey);
    return value;
}

} // namespace

void TvxQueryBuilderCore::GetPropertiesXMLNodes(IvxXMLDOMDocument &ADoc, const IvxXMLDOMElement &ARootElement)
{
    // Saving and loading walk the same table, so a key added there takes part in both.
    for (const TBuilderPropertyKey &key : cPropertyKeys)
        SavePropertyToXML(ADoc, ARootElement, QString::fromLatin1(key.Path), QString::fromLatin1(key.Property),
                          TPublishedObject(KeyObject(this, key.Owner)));
}

void TvxQueryBuilderCore::SetPropertiesXMLNodes(IvxXMLDOMDocument &ADoc, const IvxXMLDOMElement &ARootElement)
{
    // One planned assignment. Object is borrowed: it is the builder or one of its option objects.
    // OldValue stays empty until just before the value is written.
    struct TPending
    {
        QObject *Object;
        QMetaProperty Property;
        QVariant Value;
        QVariant OldValue;
    };
    // Every key found is converted first: a bad value raises before anything
    // changed.
    QList<TPending> pending;
    for (const TBuilderPropertyKey &key : cPropertyKeys) {
        // A missing key and an empty text are treated alike: the current value stays. A partial
        // document therefore changes only the settings it names, and no setting can be emptied
        // this way.
        const QString text = GetPropertyXMLText(ADoc, ARootElement, QString::fromLatin1(key.Path));
        if (text.isEmpty())
            continue;
        QObject *object = KeyObject(this, key.Owner);
        const QMetaProperty property = FindPublishedProperty(object->metaObject(), QString::fromLatin1(key.Property));
        pending.append(TPending{object, property, ConvertKeyValue(text, property, key), QVariant()});
    }
    // With nothing to apply, no update is opened on the builder or the option objects.
    if (pending.isEmpty())
        return;
    // Then applied in one update of the builder and of the option objects,
    // so each reports once. Should a setter still fail, what was applied is
    // put back.
    struct TBuilderUpdate
    {
        TvxQueryBuilderCore *Builder;
        explicit TBuilderUpdate(TvxQueryBuilderCore *ABuilder) : Builder(ABuilder) { Builder->BeginUpdate(); }
        // Destructors are noexcept by default, and an exception leaving EndUpdate would then end
        // the program. noexcept(false) lets it reach the caller.
        ~TBuilderUpdate() noexcept(false) { Builder->EndUpdate(); }
    } update(this);
    // Scopes close in reverse order, so the option objects finish their updates while the
    // builder's own is still open. The builder's update ends last. The restoring loop below also
    // runs inside all of them.
    TvxUpdateScope metadataTree(fTreeOptionsMetadata.get());
    TvxUpdateScope structureTree(fTreeOptions.get());
    TvxUpdateScope selectList(fSelectListOptions.get());
    // Counts the finished items and so is also the index of the one that fails. If the item at
    // index 3 throws, applied is 3 and items 2, 1 and 0 are restored; item 3 itself is not.
    int applied = 0;
    try {
        for (TPending &item : pending) {
            // Read right before the write and not during conversion, so it includes what setters
            // of earlier items may have changed.
            item.OldValue = GetPropValue(TPublishedObject(item.Object), item.Property);
            // Skipping equal values matters for setters with side effects. Writing the current
            // LinkPainterClassName would destroy and recreate the painter, and writing true to
            // UseCustomExpressionBuilder would widen a set with one flag to both.
            if (item.OldValue != item.Value)
                SetPropValue(TPublishedObject(item.Object), item.Property, item.Value);
            ++applied;
        }
    } catch (...) {
        // Newest first, because each old value was read after the items before it had been
        // applied. The link painter is restored by class name, which gives a new object and not
        // the former one.
        for (int i = applied - 1; i >= 0; --i) {
            try {
                SetPropValue(TPublishedObject(pending[i].Object), pending[i].Property, pending[i].OldValue);
            } catch (...) {
                // Best effort: the first error is the one reported.
            }
        }
        // The inner handler has finished by now, so this rethrows the exception of the setter that
        // failed, not one raised while restoring.
        throw;
    }
}

QString TvxQueryBuilderCore::GetPropertiesXMLByXPath(const QString &AIncludeXPath, const QString &AExcludeXPath)
{
    // GetPropertiesXMLNodes is passed as a callback that fills the document, and the two XPath
    // texts go along as the include and exclude filters.
    return PropertiesXMLByXPath([this](IvxXMLDOMDocument &ADoc,
                                       const IvxXMLDOMElement &ARoot) { GetPropertiesXMLNodes(ADoc, ARoot); },
                                AIncludeXPath, AExcludeXPath);
}

QString TvxQueryBuilderCore::GetPropertiesXMLByTypes(bool ANonVisual, bool AVisual)
{
    // Both flags set means no filter text at all, which is not the same as including the two
    // branches by name: content outside them is not ruled out.
    if (ANonVisual && AVisual)
        return GetPropertiesXMLByXPath(QString(), QString());
    if (AVisual)
        return GetPropertiesXMLByXPath(QStringLiteral("/properties/visual"), QString());
    if (ANonVisual)
        return GetPropertiesXMLByXPath(QStringLiteral("/properties/system"), QString());
    // Neither flag set: both branches are excluded. Each path in the key table begins with one of
    // them, so none of those settings is asked for.
    return GetPropertiesXMLByXPath(QString(), QStringLiteral("/properties/visual | /properties/system"));
}

void TvxQueryBuilderCore::SetPropertiesXML(const QString &AValue)
{
    // The loader calls back with the document and its root. The callback converts all the values
    // it finds before it changes a setting, so a bad value raises with the settings as they were.
    LoadPropertiesXML(AValue, [this](IvxXMLDOMDocument &ADoc, const IvxXMLDOMElement &ARoot) {
        SetPropertiesXMLNodes(ADoc, ARoot);
    });
}

bool TvxQueryBuilderCore::IsMetadataStored() const
{
    return fMetadataContainer->Loaded();
}

QString TvxQueryBuilderCore::WriteMetadataProperty() const
{
    // The builder holds no metadata text of its own. Reading and writing this property both go
    // straight to the container's XML.
    return fMetadataContainer->XML();
}

void TvxQueryBuilderCore::ReadMetadataProperty(const QString &AValue)
{
    fMetadataContainer->SetXML(AValue);
}
