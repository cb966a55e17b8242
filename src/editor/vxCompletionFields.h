#pragma once
// Field completion: a qualified name whose qualifier denotes an alias of the
// query or a catalog object ("o." after FROM sales.orders o, "sales.orders.")
// is completed with that object's fields, filtered by the part at the caret.
//
// The search (vxComputeSuggestions) may run on any thread: it asks the
// completion lists for the ranked items, and when there are none, for the
// object the qualifier names. It never reads the live object; it hands back
// a request that the main thread answers with vxAddObjectFields. When the
// object's fields are not loaded yet, TvxCompletionFieldLoader fetches them
// in the background, through a copy of the builder's connection into a clone
// of the object, and copies them into the catalog on the main thread; the
// request is then answered again.

#include "editor/vxBackgroundJob.h"
#include "editor/vxSuggestionObjectList.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class TvxBaseSQLContext;
class TvxQueryBuilderCore;

struct TvxFieldCompletionRequest
{
    // The object whose fields are asked for; null when there is no request.
    TvxMetadataRef<TvxMetadataObject> Object;
    // The lower-case dotted text of the parts that named the object, and
    // their number.
    QString Qualifier;
    int QualifierParts = 0;
    // All typed parts, innermost first.
    QStringList NameParts;

    bool IsSet() const { return !Object.isNull(); }
};

// The ranked items for the typed parts (innermost first) into AResult. When
// there are none and a qualifier denotes an object, true with AFields set:
// the main thread completes the request with vxAddObjectFields.
// AOnlyActualObjects (the editor's ShowOnlyActualObjects): the items are the
// objects, aliases and output columns the query uses whose names begin with
// the typed name (all of them, when nothing is typed, that are defaults), in
// place of the ranked lists; when none is left to offer (none matches, or the
// one match is typed out) the fields of the object a qualifier denotes are
// still offered.
bool vxComputeSuggestions(TvxSuggestionObjectList &AList, const QStringList &ANameParts,
                          TSuggestionObjectList &AResult, TvxFieldCompletionRequest &AFields,
                          bool AOnlyActualObjects = false);

enum class TvxObjectFieldsResult { Added, NotLoaded, Gone };

// On the main thread: the requested object's fields as items into AResult,
// filtered and ranked by the part typed after the object's name (none typed
// out already). NotLoaded when the fields must be fetched first; Gone when
// the object was freed.
TvxObjectFieldsResult vxAddObjectFields(const TvxFieldCompletionRequest &ARequest, TvxBaseSQLContext *ASQLContext,
                                        bool AUseAltNames, const TSuggestionWindow_FilterCheck &AFilterCheck,
                                        TSuggestionObjectList &AResult);

// Loads one catalog object's fields in the background.
class TvxCompletionFieldLoader
{
public:
    explicit TvxCompletionFieldLoader(IvxJobScheduler *AScheduler = nullptr);
    // Cancels the load and waits for a worker that has started.
    ~TvxCompletionFieldLoader();
    TvxCompletionFieldLoader(const TvxCompletionFieldLoader &) = delete;
    TvxCompletionFieldLoader &operator=(const TvxCompletionFieldLoader &) = delete;

    // On the main thread: starts loading AObject's fields (cancelling a load
    // in progress). False, and nothing started, without a syntax or
    // metadata provider or while the catalog works offline. ADone runs on
    // the main thread when the load ends and was not cancelled, with whether
    // the fields reached the object; AError receives a failure's message.
    bool Start(TvxQueryBuilderCore *AQueryBuilder, TvxMetadataObject *AObject,
               std::function<void(bool ALoaded, const QString &AError)> ADone);
    void Cancel() { fRunner.CancelRun(); }
    bool IsRunning() const { return fRunner.IsRunning(); }
    // True while the loaded fields are being copied into the catalog (the
    // catalog reports a change then, which changes no object's name).
    bool IsCopying() const { return fCopying; }

private:
    TvxJobRunner fRunner;
    bool fCopying = false;
};
