#pragma once
// What code completion reads of a query builder, copied on the main thread.
//
// The completion lists are filled and searched away from the main thread;
// they never read the live catalog, provider or query statistics there.
// Instead the main thread takes two snapshots: the catalog snapshot (every
// object's names as the dialect prints them, bare and quoted where needed,
// its kind, system flag, description and whether it lies in the default
// database and schema), taken again when the catalog changes; and the query
// snapshot (the dialect's keywords and provider class, the objects the query
// uses with their aliases, the output-column aliases), taken for each
// refresh. Items made from them refer to catalog objects by weak reference
// only (TvxMetadataRef), which the main thread tests before use.

#include "editor/vxSqlTextEditorOptions.h"
#include "metadata/vxMetadataObjects.h"

#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TvxQueryBuilderCore;
class TvxBaseSyntaxProvider;

// Character masks for a quick test before the filters: a bit (of 64) for
// each form a character is compared in (lower case, folded, upper case). A
// text can match a typed text as a whole, as a prefix, a substring or in
// camel case only when every typed character's forms meet the text's mask.
quint64 vxCompletionCharForms(QChar AChar);
quint64 vxCompletionCharMask(const QString &AText);

// A database or schema name of the catalog, kept once however many objects
// it holds.
struct TvxCompletionNamespace
{
    // Printed without quotes and with the dialect's quotes where needed, and
    // both in lower case.
    QString Str, StrQu, Lower, QuLower;
    // The catalog's default database, or one of its default schemas (an
    // empty name counts as the default).
    bool IsDefault = true;
};

// One catalog object. The fields a look-up reads for every object come
// first, so that a scan of many thousand objects touches little memory.
struct TvxCompletionCatalogEntry
{
    quint64 NameMask = 0;
    quint64 AltMask = 0;
    // Indexes into the snapshot's Databases and Schemas (0: the empty name).
    qint32 Database = 0;
    qint32 Schema = 0;
    // stTable, stViews, stProcedures or stSynonyms; stNone for any other class.
    TvxSuggestionType Kind = SqlTextEditorEnums::stNone;
    bool System = false;
    // The name printed without quotes and with quotes where needed, and the
    // alternative name and its identifier (empty when none), in lower case.
    QString NameLower, NameQuLower, AltLower, AltQuLower;
    // The same as shown and inserted.
    QString NameStr, NameStrQu, AltName, AltNameQu;
    TvxMetadataRef<TvxMetadataObject> Object;
    QString Image;
    QString Tooltip;
};

class TvxCompletionCatalogSnapshot
{
public:
    // Of the builder's catalog, provider and metadata-tree options; an empty
    // snapshot (Valid false) without a builder, while it is being destroyed,
    // or without a syntax provider.
    static std::shared_ptr<const TvxCompletionCatalogSnapshot> Take(TvxQueryBuilderCore *AQueryBuilder);

    bool Valid = false;
    bool SupportsDatabases = false;
    bool SupportsSchemas = false;
    bool ShowSystemTables = false;
    bool ShowSystemViews = false;
    bool ShowSystemProcedures = false;
    bool ShowSystemSynonyms = false;
    std::vector<TvxCompletionCatalogEntry> Objects;
    // The distinct database and schema names; entry 0 is the empty name.
    std::vector<TvxCompletionNamespace> Databases;
    std::vector<TvxCompletionNamespace> Schemas;

    bool DatabaseOnly() const { return SupportsDatabases && !SupportsSchemas; }
};

// Takes a catalog snapshot a slice at a time, on the main thread, so that a
// catalog of many thousand objects never holds the main thread for long:
// each Step copies objects until its time is up, and the owner calls it again
// on a later turn of the event loop. The objects are read from the live
// catalog at each step, never kept between steps; a change of the catalog
// while the snapshot is being taken makes it incomplete, so the owner starts
// a new one when the catalog reports the change.
class TvxCompletionCatalogSnapshotBuilder
{
public:
    // Reads the provider's and the catalog's settings at once. The query
    // builder must outlive the builder (an owner drops it on unbinding).
    explicit TvxCompletionCatalogSnapshotBuilder(TvxQueryBuilderCore *AQueryBuilder);
    ~TvxCompletionCatalogSnapshotBuilder();
    TvxCompletionCatalogSnapshotBuilder(const TvxCompletionCatalogSnapshotBuilder &) = delete;
    TvxCompletionCatalogSnapshotBuilder &operator=(const TvxCompletionCatalogSnapshotBuilder &) = delete;

    // Copies objects for about ABudgetMs milliseconds, at least a few (all
    // of them when negative); true when the snapshot is complete.
    bool Step(int ABudgetMs);
    bool IsDone() const { return fDone; }
    // The objects copied so far out of how many.
    int Copied() const { return fNext; }
    // The snapshot (complete once IsDone); the builder is empty afterwards.
    std::shared_ptr<const TvxCompletionCatalogSnapshot> Take();

private:
    struct TState;
    TvxQueryBuilderCore *fQueryBuilder;
    std::shared_ptr<TvxCompletionCatalogSnapshot> fSnapshot;
    std::unique_ptr<TState> fState;
    int fNext = 0;
    bool fDone = false;
};

struct TvxCompletionUsedObject
{
    TvxMetadataRef<TvxMetadataObject> Object;
    bool HasObject = false;
    QString Image;
    QString Tooltip;
    // The full name as SQL text (for an object the catalog does not know).
    QString FullNameText;
    // The catalog object's name and alternative name as SQL text.
    QString NameText;
    QString AltNameText;
    // Each alias the query gives it, as SQL text, once.
    QStringList Aliases;
};

struct TvxCompletionOutputAlias
{
    QString Alias;
    TvxMetadataRef<TvxMetadataObject> Object;
    QString Image;
    QString Tooltip;
};

class TvxCompletionQuerySnapshot
{
public:
    // Of the builder's provider (the detected one behind the automatic
    // provider) and query statistics; Valid false as for the catalog.
    static std::shared_ptr<const TvxCompletionQuerySnapshot> Take(TvxQueryBuilderCore *AQueryBuilder);

    bool Valid = false;
    // The provider class whose function list is read.
    const QMetaObject *ProviderClass = nullptr;
    QStringList Keywords;
    bool HasStatistics = false;
    std::vector<TvxCompletionUsedObject> UsedObjects;
    std::vector<TvxCompletionOutputAlias> OutputAliases;
};

// The provider completion works with: the detected provider behind the
// automatic one, else the builder's own; null without one.
TvxBaseSyntaxProvider *vxCompletionSyntaxProvider(TvxQueryBuilderCore *AQueryBuilder);
