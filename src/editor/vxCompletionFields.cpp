/*
 * Completes a dotted name with the fields of the catalog object its qualifier denotes.
 * vxComputeSuggestions offers matching items first and fills a request only when it has none;
 * vxAddObjectFields answers that request from the live object, or reports NotLoaded.
 * TvxCompletionFieldLoader::Start then has a worker read the fields into a cloned object held by a
 * TFieldLoad, and its completion callback copies them into the live object, after which the same
 * request can be answered again.
 */
#include "editor/vxCompletionFields.h"

#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQBHelper.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"
#include "core/vxUpdatable.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataProvider.h"
#include "model/vxQueryBuilderCore.h"

// Returns true only with AFields filled and nothing added to AResult; every other way out leaves
// AFields without an object.
bool vxComputeSuggestions(TvxSuggestionObjectList &AList, const QStringList &ANameParts,
                          TSuggestionObjectList &AResult, TvxFieldCompletionRequest &AFields,
                          bool AOnlyActualObjects)
{
    AFields = TvxFieldCompletionRequest();
    if (AOnlyActualObjects) {
        // Only what the query uses: its objects, their aliases and its output
        // columns, never the whole catalog, keywords or functions.
        const QString filter = vxCompletionFilter(ANameParts);
        TSuggestionObjectList used;
        AList.FindStatisticsObjects(filter, used);
        // A sole match that equals the typed text offers nothing new, so control drops through to
        // the field look-up below.
        const bool typedOut = used.Count() == 1 && used.Items(0)->Key == filter;
        if (used.Count() > 0 && !typedOut) {
            for (int i = 0; i < used.Count(); ++i) {
                if (filter.isEmpty() && !used.Items(i)->IsDefault)
                    continue;
                // Copies: the result carries this search's marks.
                TvxSuggestionObjectPtr item = used.Items(i)->Clone();
                item->Priority = 0;
                TvxColorSpan span;
                span.SetLength(filter.size());
                item->ColorSpan.assign(filter.isEmpty() ? 0 : 1, span);
                AResult.Add(std::move(item));
            }
            return false;
        }
    } else {
        AList.Find(ANameParts, AResult);
        if (AResult.Count() > 0)
            return false;
    }
    if (vxCompletionFilter(ANameParts).isEmpty())
        return false;
    TvxSuggestionObjectPtr item;
    QStringList tried;
    // Drops the innermost parts one at a time, so the longest qualifier wins. Parts {cu, orders,
    // sales} try {orders, sales}, then {sales}. A match on the first leaves 3 - 2 = 1 part, the
    // field being typed; a match on the second leaves 2 and is refused below.
    for (int j = 1; j < ANameParts.size() && !item; ++j) {
        tried = ANameParts.mid(j);
        item = AList.FindExact(tried);
    }
    if (!item)
        return false;
    // More than one part typed after the object's name names no field of it.
    if (ANameParts.size() - tried.size() > 1)
        return false;
    auto *metadataItem = dynamic_cast<TvxMetadataSuggestionObject *>(item.get());
    if (!metadataItem || !metadataItem->HasMetadataObject())
        return false;
    AFields.Object = metadataItem->MetadataObject();
    // A request with a null Object counts as unset, so an item whose reference is already null
    // must not yield true.
    if (AFields.Object.isNull())
        return false;
    AFields.Qualifier = vxCompletionFilter(tried);
    AFields.QualifierParts = int(tried.size());
    AFields.NameParts = ANameParts;
    return true;
}

TvxObjectFieldsResult vxAddObjectFields(const TvxFieldCompletionRequest &ARequest, TvxBaseSQLContext *ASQLContext,
                                        bool AUseAltNames, const TSuggestionWindow_FilterCheck &AFilterCheck,
                                        TSuggestionObjectList &AResult)
{
    TvxMetadataObject *object = ARequest.Object.data();
    if (!object || !TvxMetadataBase::IsAssignedAndAlive(object))
        return TvxObjectFieldsResult::Gone;
    TvxMetadataFieldsList *fields = object->Fields();
    if (!fields || !fields->Loaded())
        return TvxObjectFieldsResult::NotLoaded;
    TvxBaseSyntaxProvider *provider = ASQLContext->SyntaxProvider();
    const bool filtered = ARequest.QualifierParts < ARequest.NameParts.size() && AFilterCheck;
    const QString typed = ARequest.NameParts.isEmpty() ? QString() : ARequest.NameParts.first();
    TSuggestionObjectList result;
    for (int i = 0; i < fields->Count(); ++i) {
        TvxMetadataField *field = fields->Items(i);
        QString display;
        QString insert;
        if (AUseAltNames && !field->AltName().isEmpty()) {
            display = field->AltName();
            // Quoted only when the name is not a valid identifier and a provider can supply the
            // quotes: if Order Date is refused and the quotes are [ and ], the display stays Order
            // Date and the insert becomes [Order Date].
            insert = ASQLContext->IsValidIdent(display) || !provider
                         ? display
                         : provider->QuoteBegin() + display + provider->QuoteEnd();
        } else {
            display = field->NameStrNotQuoted();
            insert = field->Name()->SimpleSQL(ASQLContext->SQLBuilderExpression());
        }
        int priority = 0;
        TvxColorSpanDynArray spans;
        // The display text is tried only when the insert text fails, so a quoted name can be
        // matched without typing its quote.
        if (filtered && !AFilterCheck(typed, insert, priority, spans) &&
            !AFilterCheck(typed, display, priority, spans))
            continue;
        auto item = std::make_shared<TvxMetadataFieldSuggestionObject>(display.toLower(), display, insert, field);
        item->Priority = priority;
        item->ColorSpan = std::move(spans);
        result.Add(std::move(item));
    }
    const QString full = vxCompletionFilter(ARequest.NameParts);
    // Keys are lower-case display texts, like the filter: with qualifier sales.orders and one
    // field left whose key is id, a typed sales.orders.id adds nothing yet still answers Added.
    if (result.Count() == 1 && full.startsWith(ARequest.Qualifier + QLatin1Char('.') + result.Items(0)->Key))
        return TvxObjectFieldsResult::Added; // the one field is typed out already
    result.Sort();
    AResult.AddRange(result);
    return TvxObjectFieldsResult::Added;
}

// ---------------------------------------------------------------------------

namespace {

// What one background load owns: clones of the providers, a copy of the
// connection, a private context and catalog with a clone of the object.
struct TFieldLoad
{
    // The order matters: the context lets go of the catalog before the catalog is destroyed, and
    // of the providers before they are. Plain member destruction would skip these steps.
    ~TFieldLoad()
    {
        if (Context)
            Context->SetMetadataContainer(nullptr);
        Catalog.reset();
        if (Context) {
            Context->SetMetadataProvider(nullptr);
            Context->SetSyntaxProvider(nullptr);
        }
        Context.reset();
        Syntax.reset();
        if (Connection) {
            // The clone is detached first, so it keeps no pointer to a freed connection. The live
            // provider made the connection and frees it; the clone does so only when the live one
            // is gone. Start sets Metadata before Connection, so it is not null here.
            Metadata->SetConnection(nullptr);
            if (Original)
                Original->FreeConnection(Connection);
            else
                Metadata->FreeConnection(Connection);
        }
        Metadata.reset();
    }

    std::unique_ptr<TvxBaseSyntaxProvider> Syntax;
    std::unique_ptr<TvxBaseMetadataProvider> Metadata;
    QPointer<TvxBaseMetadataProvider> Original;
    QObject *Connection = nullptr;
    std::unique_ptr<TvxBaseSQLContext> Context;
    std::unique_ptr<TvxMetadataContainer> Catalog;
    TvxMetadataObject *Clone = nullptr;
    // Set by the worker and read by the completion callback; a cancelled or failed load leaves it
    // false.
    bool Loaded = false;
    QString Error;
};

} // namespace

TvxCompletionFieldLoader::TvxCompletionFieldLoader(IvxJobScheduler *AScheduler)
    : fRunner(AScheduler ? AScheduler : vxDefaultJobScheduler(), 0, [] {})
{
}

TvxCompletionFieldLoader::~TvxCompletionFieldLoader() = default;

// The live provider, catalog and object are read here, before Launch; the worker uses only the
// copies in load. Each refusal also returns before Launch, so it leaves an earlier load as it was.
bool TvxCompletionFieldLoader::Start(TvxQueryBuilderCore *AQueryBuilder, TvxMetadataObject *AObject,
                                     std::function<void(bool, const QString &)> ADone)
{
    if (!AQueryBuilder || AQueryBuilder->IsDestroying() || !TvxMetadataBase::IsAssignedAndAlive(AObject))
        return false;
    TvxBaseSyntaxProvider *syntax = AQueryBuilder->SyntaxProvider();
    TvxBaseMetadataProvider *metadata = AQueryBuilder->MetadataProvider();
    TvxMetadataContainer *catalog = AQueryBuilder->MetadataContainer();
    if (!syntax || !metadata || !catalog || catalog->WorkOffline())
        return false;

    auto load = std::make_shared<TFieldLoad>();
    load->Syntax.reset(CloneComponent(syntax, nullptr));
    load->Syntax->SetLogger(syntax->Logger());
    load->Metadata.reset(CloneComponent(metadata, nullptr));
    load->Metadata->SetLogger(metadata->Logger());
    load->Original = metadata;
    load->Connection = metadata->CreateConnectionCopy();
    // Context and Catalog are still null at this point, which is why the destructor tests Context
    // before using it.
    if (!load->Connection)
        return false;
    load->Metadata->SetConnection(load->Connection);
    load->Context = std::make_unique<TvxBaseSQLContext>();
    load->Context->SetSyntaxProvider(load->Syntax.get());
    load->Context->SetMetadataProvider(load->Metadata.get());
    load->Catalog = std::make_unique<TvxMetadataContainer>(nullptr, load->Context.get());
    load->Context->SetMetadataContainer(load->Catalog.get());
    load->Catalog->SetDefaultDatabaseNameStr(catalog->DefaultDatabaseNameStr());
    load->Catalog->SetDefaultSchemaNamesStr(catalog->DefaultSchemaNamesStr());
    load->Clone = static_cast<TvxMetadataObject *>(AObject->Clone(load->Catalog.get(), load->Context.get()));
    load->Catalog->Add(load->Clone);
    // The clone may bring the object's current fields along; it is emptied and marked not loaded
    // so that it ends up with just what the worker fetched.
    load->Clone->OwnFields()->Clear();
    load->Clone->OwnFields()->SetLoaded(false);

    // A weak reference, since the object can be freed while the worker runs.
    TvxMetadataRef<TvxMetadataObject> source(AObject);
    fRunner.Launch(
        [load](const TvxJobCancel &ACancel) {
            try {
                load->Metadata->OpenConnection(load->Connection);
                if (ACancel.IsCancelled())
                    return;
                load->Clone->LoadFields(load->Connection);
                load->Loaded = true;
            } catch (const std::exception &e) {
                load->Error = QString::fromUtf8(e.what());
            }
        },
        [this, load, source, done = std::move(ADone)](bool ACancelled) {
            if (ACancelled)
                return;
            bool copied = false;
            TvxMetadataObject *object = source.data();
            if (load->Loaded && object && TvxMetadataBase::IsAssignedAndAlive(object)) {
                TvxMetadataFieldsList *fields = object->Fields();
                // Fields loaded by other means in the meantime are kept, and still reported as
                // copied.
                if (fields && !fields->Loaded()) {
                    fCopying = true;
                    try {
                        // The scope ends with the try block, while fCopying is still true, so a
                        // change reported at its end counts as part of the copy. The catch clears
                        // the flag too, or IsCopying would stay true after a failure.
                        TvxUpdateScope scope(object);
                        fields->Assign(load->Clone->Fields());
                        fields->SetLoaded(true);
                    } catch (...) {
                        fCopying = false;
                        throw;
                    }
                    fCopying = false;
                }
                copied = fields && fields->Loaded();
            }
            if (done)
                done(copied, load->Error);
        });
    return true;
}
