// Metadata loading of the query builder: synchronous loads, the background
// loader and its merge, partial loading, visibility and name lists.

#include "model/vxMetadataLoading.h"

#include "core/vxBaseSyntaxProvider.h"
#include "core/vxASTLists.h"
#include "core/vxIdentifiers.h"
#include "core/vxQBHelper.h"
#include "core/vxQBTexts.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTReferences.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataFilter.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataProvider.h"
#include "metadata/vxMetadataStats.h"
#include "model/vxDatasource.h"
#include "model/vxDialogLaunchers.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSubQuery.h"
#include "platform/Exception.h"

#include <optional>

// ---------------------------------------------------------------------------
// The loader

TvxMetadataLoadingThread::TvxMetadataLoadingThread(TvxQueryBuilderCore *AQueryBuilder, TvxMetadataFilter *AFilter,
                                                   TSQLQualifiedName *ADatabase)
    : fQueryBuilder(AQueryBuilder)
{
    // The loader works on clones of both providers, with a context and a container of its own, so
    // the load fills a separate container. The result enters the builder's catalog only through
    // AsyncLoadingComplete.
    TvxBaseSyntaxProvider *syntax = AQueryBuilder->SyntaxProvider();
    TvxBaseMetadataProvider *metadata = AQueryBuilder->MetadataProvider();
    fSyntaxProvider.reset(CloneComponent(syntax, nullptr));
    fSyntaxProvider->SetLogger(syntax->Logger());
    fMetadataProvider.reset(CloneComponent(metadata, nullptr));
    fMetadataProvider->SetLogger(metadata->Logger());
    // The builder's provider makes the copy, so the destructor hands it back to that provider when
    // the builder still has one.
    fConnection = metadata->CreateConnectionCopy();
    fMetadataProvider->SetConnection(fConnection);
    fSqlContext = std::make_unique<TvxBaseSQLContext>();
    fSqlContext->SetSyntaxProvider(fSyntaxProvider.get());
    fSqlContext->SetMetadataProvider(fMetadataProvider.get());
    fSqlContext->SetLogger(AQueryBuilder->SQLContext()->Logger());
    fMetadataContainer = std::make_unique<TvxMetadataContainer>(nullptr, fSqlContext.get());
    // Context and container now point at each other. The destructor clears this link before it
    // frees either of them.
    fSqlContext->SetMetadataContainer(fMetadataContainer.get());
    // The loader reads its own copies: the host may change the builder's
    // filter or free the name it passed while the load runs.
    fFilter = std::make_unique<TvxMetadataFilter>();
    if (AFilter)
        fFilter->Assign(*AFilter);
    // The name is cloned into the loader's own context and therefore has to be freed before that
    // context.
    if (ADatabase)
        fDatabase.reset(static_cast<TSQLQualifiedName *>(ADatabase->Clone(fSqlContext.get())));
}

TvxMetadataLoadingThread::~TvxMetadataLoadingThread()
{
    // The teardown runs against the order of construction: first the name that belongs to the
    // context, then the container, then the context with its provider links cleared, and the
    // providers after it.
    fDatabase.reset();
    fSqlContext->SetMetadataContainer(nullptr);
    fMetadataContainer.reset();
    fSqlContext->SetMetadataProvider(nullptr);
    fSqlContext->SetSyntaxProvider(nullptr);
    fSqlContext.reset();
    fSyntaxProvider.reset();
    // The connection is detached from the clone before it is freed. If the builder has lost its
    // provider in the meantime, the clone frees the connection instead, which is why the clone is
    // released last.
    if (fConnection) {
        fMetadataProvider->SetConnection(nullptr);
        if (TvxBaseMetadataProvider *original = fQueryBuilder->MetadataProvider())
            original->FreeConnection(fConnection);
        else
            fMetadataProvider->FreeConnection(fConnection);
    }
    fMetadataProvider.reset();
}

void TvxMetadataLoadingThread::Abort()
{
    // The flag stops a run that has not reached the load yet, and the container's abort is for a
    // load under way. Setting the flag first means that RunInternal sees it at its next check.
    fAborted = true;
    fMetadataContainer->AbortMetadataLoading();
}

void TvxMetadataLoadingThread::RunInternal()
{
    if (fAborted)
        return;
    // Abort may arrive while the connection is being opened, so the flag is tested again before
    // the load starts.
    fMetadataProvider->OpenConnection(fConnection);
    if (fAborted)
        return;
    fMetadataContainer->LoadMetadataByFilter(fConnection, fFilter.get(), fDatabase.get());
}

void TvxMetadataLoadingThread::DoStarting()
{
    TvxTask::DoStarting();
    fQueryBuilder->AsyncLoadingStarted();
}

void TvxMetadataLoadingThread::DoCompleted()
{
    // The end of loading is reported before the merge, so OnBackgroundLoadingChanged(false) comes
    // ahead of OnMetadataLoaded. The merge reads the loader's container and context, which live as
    // long as this task.
    fQueryBuilder->AsyncLoadingStopped();
    fQueryBuilder->AsyncLoadingComplete(fMetadataContainer.get(), fSqlContext.get());
    TvxTask::DoCompleted();
}

void TvxMetadataLoadingThread::DoFaulted()
{
    fQueryBuilder->AsyncLoadingStopped();
    fQueryBuilder->AsyncLoadingFailed(FaultException());
    TvxTask::DoFaulted();
}

// ---------------------------------------------------------------------------
// Loads of the builder

void TvxQueryBuilderCore::CheckProviders() const
{
    // Throws when a provider is missing. The syntax provider is tested first, so its message is
    // the one shown when both are absent.
    if (!SyntaxProvider())
        throw EvxQueryBuilderError(VXQB_MSG("vxQBNoSyntaxProvider", "Syntax provider is not specified"));
    if (!MetadataProvider())
        throw EvxQueryBuilderError(VXQB_MSG("vxQBNoMetadataProvider", "Metadata provider is not specified"));
}

void TvxQueryBuilderCore::FireMetadataLoaded()
{
    if (OnMetadataLoaded)
        OnMetadataLoaded(this);
}

void TvxQueryBuilderCore::LoadMetadata(TSQLQualifiedName *ADatabase)
{
    // Names an earlier partial load did not find may exist now, so they become eligible for a new
    // request. The other methods here that load or clear the catalog do the same.
    ForgetPartialLoadingMisses();
    fMetadataContainer->LoadMetadataByFilter(fMetadataFilter.get(), ADatabase);
    // The data sources are refreshed before OnMetadataLoaded fires, so a handler sees the query
    // after it was matched with the new catalog.
    RefreshSubQueryDatasourcesMetadata(fQuery);
    FireMetadataLoaded();
}

void TvxQueryBuilderCore::LoadMetadataByFilter(TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    ForgetPartialLoadingMisses();
    fMetadataContainer->LoadMetadataByFilter(AMetadataFilter, ADatabase);
    RefreshSubQueryDatasourcesMetadata(fQuery);
}

void TvxQueryBuilderCore::LoadMetadataByMask(const QString &AObjectMask, const QString &ASchemaMask,
                                             TSQLQualifiedName *ADatabase)
{
    ForgetPartialLoadingMisses();
    fMetadataContainer->LoadMetadataByMask(AObjectMask, ASchemaMask, ADatabase, true);
    RefreshSubQueryDatasourcesMetadata(fQuery);
}

void TvxQueryBuilderCore::ClearMetadata(TSQLQualifiedName *ADatabase)
{
    // The percent sign is the SQL wildcard for any text, so both masks together cover every object
    // in every schema.
    ClearMetadataByMask(QStringLiteral("%"), QStringLiteral("%"), ADatabase);
}

void TvxQueryBuilderCore::ClearMetadataByMask(const QString &AObjectMask, const QString &ASchemaMask,
                                              TSQLQualifiedName *ADatabase)
{
    ForgetPartialLoadingMisses();
    fMetadataContainer->ClearMetadataByMask(AObjectMask, ASchemaMask, ADatabase, true);
    RefreshSubQueryDatasourcesMetadata(fQuery);
}

void TvxQueryBuilderCore::RefreshMetadata()
{
    CheckProviders();
    TvxUpdateScope update(fMetadataContainer.get());
    // Cancelling can still merge what the loader has read into the catalog. It therefore has to
    // come before Clear, or old objects would turn up in the emptied catalog.
    CancelAsyncMetadataLoading();
    ForgetPartialLoadingMisses();
    fMetadataContainer->Clear();
    fMetadataContainer->LoadMetadataByFilter(fMetadataFilter.get(), nullptr);
    RefreshSubQueryDatasourcesMetadata(fQuery);
}

void TvxQueryBuilderCore::LoadMetadataAsync(TSQLQualifiedName *ADatabase)
{
    CheckProviders();
    // Both connection steps come before the cancel: if either of them throws, a load already
    // running is left alone.
    MetadataProvider()->CheckConnectionSet();
    MetadataProvider()->Connect();
    CancelAsyncMetadataLoading();
    // The loader is stored before it runs, so IsAsyncMetadataLoading and
    // CancelAsyncMetadataLoading can find it from its first moment.
    fAsyncMetadataLoader = TvxTask::New<TvxMetadataLoadingThread>(this, fMetadataFilter.get(), ADatabase);
    fAsyncMetadataLoader->Run();
}

void TvxQueryBuilderCore::RefreshMetadataAsync()
{
    // As in RefreshMetadata, the old loader has to be finished before Clear, because its merge
    // could otherwise refill the catalog.
    CancelAsyncMetadataLoading();
    ForgetPartialLoadingMisses();
    fMetadataContainer->Clear();
    LoadMetadataAsync(nullptr);
}

void TvxQueryBuilderCore::CancelAsyncMetadataLoading()
{
    if (!fAsyncMetadataLoader)
        return;
    // The member is emptied before the wait. Calls served in the main thread during the wait then
    // find no loader, and a nested cancel returns at once.
    std::shared_ptr<TvxMetadataLoadingThread> loader = std::move(fAsyncMetadataLoader);
    fAsyncMetadataLoader = nullptr;
    loader->Abort();
    // Releasing the last reference waits for the thread, serving its calls
    // into the main thread (the merge of what it loaded among them).
    loader.reset();
}

bool TvxQueryBuilderCore::IsAsyncMetadataLoading() const
{
    // The member keeps a loader that has finished, so the pointer alone does not tell. Waiting for
    // zero time asks for the state without blocking.
    return fAsyncMetadataLoader && !fAsyncMetadataLoader->Wait(0);
}

void TvxQueryBuilderCore::AsyncLoadingStarted()
{
    if (OnBackgroundLoadingChanged && !fDestroying)
        OnBackgroundLoadingChanged(true);
}

void TvxQueryBuilderCore::AsyncLoadingStopped()
{
    if (OnBackgroundLoadingChanged && !fDestroying)
        OnBackgroundLoadingChanged(false);
}

void TvxQueryBuilderCore::AsyncLoadingComplete(TvxMetadataContainer *ALoaded, TvxBaseSQLContext *ALoadedContext)
{
    // A builder that goes drops what was loaded for it.
    if (fDestroying)
        return;
    TvxMetadataContainer *catalog = fMetadataContainer.get();
    {
        TvxUpdateScope update(catalog);
        // Reserves room for the case in which nothing is a duplicate: with 100 objects held and 40
        // loaded, the capacity becomes 140, even if some of the 40 are skipped below.
        catalog->SetCapacity(catalog->Count() + ALoaded->Count());
        // A loaded default database replaces the one in the catalog, and an empty one leaves it as
        // it is. Partial loading differs: it keeps a name the catalog already has.
        if (!ALoaded->DefaultDatabaseNameStr().isEmpty())
            catalog->SetDefaultDatabaseNameStr(ALoaded->DefaultDatabaseNameStr());
        TSQLIdentifiersCollection *loadedSchemas = ALoaded->DefaultSchemaNames();
        TSQLIdentifiersCollection *schemas = catalog->DefaultSchemaNames();
        // Default schemas are added to those already known, not put in their place. Each is passed
        // on as SQL text, so the catalog keeps no identifier that belongs to the loader's context.
        for (int i = 0; loadedSchemas && schemas && i < loadedSchemas->Count(); ++i) {
            TastTokenIdentifier *schema = loadedSchemas->Items(i);
            if (!schemas->ContainsSameId(schema))
                schemas->AddIdentifier(schema->SimpleSQL(ALoadedContext->SQLBuilderExpressionForServer()));
        }
        // Objects the catalog holds already stay as they are: a second load,
        // or a load into a filled catalog, adds no duplicates.
        for (int i = 0; i < ALoaded->Count(); ++i) {
            TvxMetadataObject *object = ALoaded->Items(i);
            if (catalog->FindObjectByName(object->Name(), object->Schema(), object->Database()))
                continue;
            // The clone is made for the catalog and the builder's context, because the loaded
            // object goes away together with the loader.
            catalog->Add(static_cast<TvxMetadataObject *>(object->Clone(catalog, fSQLContext.get())));
        }
    }
    // The update scope has closed by now, so the handler and the refresh work with the finished
    // catalog.
    FireMetadataLoaded();
    RefreshSubQueryDatasourcesMetadata(fQuery);
}

void TvxQueryBuilderCore::AsyncLoadingFailed(std::exception_ptr AError)
{
    if (!fDestroying)
        ReportAsyncError(std::move(AError));
}

// ---------------------------------------------------------------------------
// Data sources, visibility and names

void TvxQueryBuilderCore::RefreshDatasourcesMetadata()
{
    for (TvxSubQuery *subQuery : fSubQueries->GetList())
        RefreshSubQueryDatasourcesMetadata(subQuery);
}

void TvxQueryBuilderCore::RefreshSubQueryDatasourcesMetadata(TvxSubQuery *ASubQuery)
{
    // Callers pass the main query without testing it, so a null one is accepted here.
    if (!ASubQuery || fDestroying)
        return;
    BeginUpdate();
    // This guard calls EndUpdate on every way out, also when a refresh throws. Destructors are
    // noexcept by default, so without noexcept(false) an exception from EndUpdate would end the
    // program.
    struct TEnd
    {
        TvxQueryBuilderCore *Core;
        ~TEnd() noexcept(false) { Core->EndUpdate(); }
    } end{this};
    for (TvxDatasource *ds : ASubQuery->ChildrenRecursive<TvxDatasource>(false))
        ds->RefreshMetadata();
    // The recursion runs inside the open update, so the pairs nest: for a query with one
    // sub-query, BeginUpdate is called twice before the first EndUpdate.
    for (TvxSubQuery *subQuery : ASubQuery->SubQueries()->GetList())
        RefreshSubQueryDatasourcesMetadata(subQuery);
}

// Objects are visible unless a handler clears the flag. The class picks the event, and an object
// of none of the four classes stays visible without any handler being asked.
void TvxQueryBuilderCore::IsMetadataObjectVisible(TvxMetadataContainer *, TvxMetadataObject *AObject, bool &AVisible)
{
    AVisible = true;
    const std::function<void(QObject *, const QString &, bool &)> *event = nullptr;
    if (AObject->InheritsFrom(TvxMetadataTable::StaticClass()))
        event = &OnFilterTable;
    else if (AObject->InheritsFrom(TvxMetadataView::StaticClass()))
        event = &OnFilterView;
    else if (AObject->InheritsFrom(TvxMetadataProcedure::StaticClass()))
        event = &OnFilterProcedure;
    else if (AObject->InheritsFrom(TvxMetadataSynonym::StaticClass()))
        event = &OnFilterSynonym;
    // The first test covers a class without an event, the second an event that nobody assigned;
    // calling an empty std::function would throw.
    if (event && *event)
        (*event)(this, AObject->FullName()->GetQualifiedName(), AVisible);
}

QStringList ObjectNameTexts(const TvxObjectNames &ANames)
{
    QStringList texts;
    texts.reserve(ANames.size());
    for (const TvxObjectName &name : ANames)
        texts << name.Text;
    return texts;
}

TvxObjectNames TvxQueryBuilderCore::ObjectNames(const TvxMetadataClass *AClass, bool ASystem) const
{
    TvxObjectNames names;
    TvxMetadataContainer *catalog = fMetadataContainer.get();
    for (int i = 0; i < catalog->Count(); ++i) {
        TvxMetadataObject *object = catalog->Items(i);
        // The system flag has to be equal, so ASystem set to true gives system objects alone, not
        // all objects. Objects hidden by the filter events are left out too.
        if (object->InheritsFrom(*AClass) && object->System() == ASystem && catalog->IsMetadataObjectVisible(object))
            names.append({object->FullName()->GetQualifiedNameWithoutQuotes(), object->FullName()});
    }
    return names;
}

TvxObjectNames TvxQueryBuilderCore::GetTableNames(bool ASystem) const
{
    return ObjectNames(&TvxMetadataTable::StaticClass(), ASystem);
}

TvxObjectNames TvxQueryBuilderCore::GetViewNames(bool ASystem) const
{
    return ObjectNames(&TvxMetadataView::StaticClass(), ASystem);
}

TvxObjectNames TvxQueryBuilderCore::GetProcedureNames(bool ASystem) const
{
    return ObjectNames(&TvxMetadataProcedure::StaticClass(), ASystem);
}

TvxObjectNames TvxQueryBuilderCore::GetSynonymNames(bool ASystem) const
{
    return ObjectNames(&TvxMetadataSynonym::StaticClass(), ASystem);
}

bool TvxQueryBuilderCore::EditMetadataContainer()
{
    return ShowMetadataContainerEditor(fMetadataContainer.get(), false, fMetadataFilter.get());
}

void TvxQueryBuilderCore::GetDatabasesList(TSQLQualifiedNamesList *ADatabasesList, TSQLQualifiedName *AServer)
{
    // The list is cleared first, so a caller working offline or without a provider gets an empty
    // list and not its old contents.
    ADatabasesList->Clear();
    if (WorkOffline() || !MetadataProvider())
        return;
    fSQLContext->GetDatabasesList(MetadataProvider()->Connection(), ADatabasesList, AServer);
}

QStringList TvxQueryBuilderCore::GetDatabasesList(const QString &AServer)
{
    // This overload throws when a provider is missing, where the one above returns an empty list.
    CheckProviders();
    std::unique_ptr<TSQLQualifiedName> server;
    // A server name is built only for non-empty text; otherwise a null server is passed on.
    if (!AServer.isEmpty()) {
        server.reset(TSQLQualifiedName::Create(fSQLContext.get()));
        server->AddName(AServer, SyntaxProvider()->IdentCaseSens() != icsNonSensitive);
    }
    TSQLQualifiedNamesList list(fSQLContext.get());
    fSQLContext->GetDatabasesList(MetadataProvider()->Connection(), &list, server.get());
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names << list.Items(i)->GetQualifiedName();
    return names;
}

// ---------------------------------------------------------------------------
// Partial loading

namespace {
// The object's name as written, parts joined by dots (a bound name would
// print its data source's alias).
QString WrittenName(TSQLQualifiedName *AName)
{
    // Parts are stored from the object outwards, so the loop runs backwards: with Orders at index
    // 0 and dbo at index 1 the result is dbo.Orders. Parts that are not plain identifiers are
    // skipped.
    QStringList parts;
    for (int i = AName->Count() - 1; i >= 0; --i)
        if (auto *part = dynamic_cast<TastTokenIdentifier *>(AName->Items(i)))
            parts << part->Token();
    return parts.join(QLatin1Char('.'));
}
} // namespace

// Prefers the schemas the catalog knows and asks the server only when there are none and the
// syntax supports schemas. The caller takes an empty result to mean that no schema restricts the
// search.
QStringList TvxQueryBuilderCore::PartialLoadingDefaultSchemas()
{
    QStringList schemas;
    TSQLIdentifiersCollection *known = fMetadataContainer->DefaultSchemaNames();
    for (int i = 0; known && i < known->Count(); ++i)
        schemas << known->Items(i)->Token();
    if (!schemas.isEmpty() || !SyntaxProvider()->IsSupportSchemas())
        return schemas;
    try {
        TvxOwned<TSQLIdentifiersCollection> asked = TSQLIdentifiersCollection::New(fSQLContext.get());
        SyntaxProvider()->GetDefaultSchemaNames(fSQLContext.get(), MetadataProvider()->Connection(), asked.get());
        for (int i = 0; i < asked->Count(); ++i)
            schemas << asked->Items(i)->Token();
    } catch (const vxplatform::EAssertionFailed &) {
        // This clause stands before the one for std::exception, so that a failed assertion reaches
        // the caller and is not just logged like a server error.
        throw;
    } catch (const std::exception &e) {
        // A server that cannot tell is searched in all its schemas.
        fLog.Exception(QStringLiteral("DoPartialMetadataLoding"), e);
    }
    return schemas;
}

// Collects the query's objects that have no metadata, turns them into a filter and loads the
// matches into a temporary container. Objects new to the catalog are copied over, names still not
// found are remembered as misses, and the data sources are refreshed if anything was added.
void TvxQueryBuilderCore::DoPartialMetadataLoding()
{
    TvxLogHelper &log = fLog;
    log.Info(QStringLiteral("DoPartialMetadataLoding: start"));
    TSQLSelectStatement *statement = ResultQueryAST();
    if (!statement)
        return;
    // The objects the query reads, each name once, in query order.
    TastNodesList nodes;
    statement->GetMyChildrenRecursive(nodes, true);
    QList<TSQLDatabaseObject *> used;
    bool anyObject = false;
    QSet<QString> seen;
    for (TastNodeBase *node : std::as_const(nodes)) {
        auto *object = dynamic_cast<TSQLFromObject *>(node);
        // A reference to a common table expression names something defined in the query itself, so
        // there is nothing to load for it.
        if (!object || object->CTEObject() || !object->FromObj.get())
            continue;
        // Set before the test for metadata, so a query whose objects are all resolved is not
        // logged as having none. It goes on with an empty filter and loads nothing.
        anyObject = true;
        if (object->MetadataObject())
            continue;
        // The key is in upper case, so orders and ORDERS count as one name; the spelling met first
        // is the one kept.
        const QString key = WrittenName(object->FromObj.get()).toUpper();
        if (!seen.contains(key)) {
            seen.insert(key);
            used << object->FromObj.get();
        }
    }
    if (!anyObject) {
        log.Debug(QStringLiteral("\tDoPartialMetadataLoding: query does not reference any object"));
        return;
    }
    TvxMetadataFilter filter;
    QStringList asked;
    // An empty list is a valid answer, so "not asked yet" needs a state of its own. The schemas
    // are fetched for the first unqualified name and reused for the others in this call.
    std::optional<QStringList> defaultSchemas;
    for (TSQLDatabaseObject *objectName : std::as_const(used)) {
        const QString name = WrittenName(objectName);
        // A name the server did not know last time is not asked for again.
        if (fPartialLoadingMisses.contains(name.toUpper()))
            continue;
        // Index 0 holds the object's own name. Without an identifier there no mask can be made,
        // and the name is not recorded as a miss either.
        auto *token = objectName->Count() > 0 ? dynamic_cast<TastTokenIdentifier *>(objectName->Items(0)) : nullptr;
        if (!token)
            continue;
        // Providers list objects schema by schema: a schema written in the
        // query is asked for; an unqualified name is looked for where the
        // server resolves it, in the default schemas, and in every schema
        // where the server has none.
        QStringList schemas;
        if (objectName->Count() > 1) {
            if (auto *schema = dynamic_cast<TastTokenIdentifier *>(objectName->Items(1)))
                schemas << schema->Token();
        } else {
            if (!defaultSchemas)
                defaultSchemas = PartialLoadingDefaultSchemas();
            // The single blank entry makes the loop below run once without naming a schema; an
            // empty list would add no filter item for this name.
            schemas = defaultSchemas->isEmpty() ? QStringList{QString()} : *defaultSchemas;
        }
        // Each name gets one item per schema: three unqualified names and two default schemas give
        // six items.
        for (const QString &schema : std::as_const(schemas)) {
            TvxMetadataFilterItem *item = filter.Add();
            item->SetObjectMask(token->Token());
            item->SetObjectMaskCaseSensitive(false);
            item->SetSchemaMask(schema);
        }
        asked << name;
        log.Debug(QStringLiteral("\tDoPartialMetadataLoding: unresolved reference to ") + name + QStringLiteral(" found"));
    }
    if (filter.Count() > 0) {
        log.Debug(QStringLiteral("\tDoPartialMetadataLoding: total ") + QString::number(filter.Count()) +
                  QStringLiteral(" unresolved references found"));
        // Loading into a temporary container leaves the objects already in the catalog untouched;
        // only what passes the check below is copied.
        TvxMetadataContainer loaded(nullptr, fSQLContext.get());
        log.Debug(QStringLiteral("\tDoPartialMetadataLoding: loading metadata"));
        loaded.LoadMetadataByFilter(&filter, nullptr);
        TvxMetadataContainer *catalog = fMetadataContainer.get();
        // Defaults are taken over only where the catalog has none, so a partial load does not
        // change defaults set earlier.
        if (!loaded.DefaultDatabaseNameStr().isEmpty() && catalog->DefaultDatabaseNameStr().isEmpty()) {
            log.Debug(QStringLiteral("\tDoPartialMetadataLoding: loading default database name"));
            catalog->SetDefaultDatabaseNameStr(loaded.DefaultDatabaseNameStr());
        }
        if (!loaded.DefaultSchemaNamesStr().isEmpty() && catalog->DefaultSchemaNamesStr().isEmpty()) {
            log.Debug(QStringLiteral("\tDoPartialMetadataLoding: loading default schema names"));
            catalog->SetDefaultSchemaNamesStr(loaded.DefaultSchemaNamesStr());
        }
        bool added = false;
        if (loaded.Count() > 0) {
            log.Debug(QStringLiteral("\tDoPartialMetadataLoding: loaded ") + QString::number(loaded.Count()) +
                      QStringLiteral(" suitable objects"));
            for (int i = 0; i < loaded.Count(); ++i) {
                TvxMetadataObject *object = loaded.Items(i);
                // The check also sees copies added earlier in this loop, so an object returned for
                // more than one filter item is added once.
                if (catalog->FindObjectByFullName(object->FullName()))
                    continue;
                TvxMetadataObject *copy = catalog->AddObject(object->Schema(), object->Name(), &object->ClassType(),
                                                             object->System(), object->Database());
                copy->Assign(object);
                added = true;
            }
            log.Debug(QStringLiteral("\tDoPartialMetadataLoding: re-fixup loaded query"));
        }
        // Each requested name is looked up again after the load. One that cannot be parsed or is
        // still absent becomes a miss, stored in upper case to fit the test above, and is skipped
        // until ForgetPartialLoadingMisses is called.
        for (const QString &name : std::as_const(asked)) {
            std::unique_ptr<TSQLQualifiedName> parsed(fSQLContext->ParseQualifiedNameQuoteIfNeed(name));
            if (!parsed || !catalog->FindObjectByFullName(parsed.get()))
                fPartialLoadingMisses.insert(name.toUpper());
        }
        // Without a new object no data source could be resolved any further, so the refresh of all
        // sub-queries is saved.
        if (added)
            RefreshDatasourcesMetadata();
    }
    log.Info(QStringLiteral("DoPartialMetadataLoding: end"));
}
