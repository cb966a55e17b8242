#pragma once
// The background metadata load of the query builder.
//
// The loader works only on what it owns: clones of the builder's syntax and
// metadata providers, a copy of the connection (opened on the loader's
// thread), a private SQL context and catalog, a snapshot of the metadata
// filter and a copy of the database name, all made on the main thread when
// the loader is created. Everything that touches the builder runs on the
// main thread: the start and stop notices, the merge of the private catalog
// into the builder's, and the hand-over of a failure. Those calls go through
// the task's call queue, which the main thread also serves while it waits
// for the loader, so cancelling from the main thread cannot deadlock.
//
// Cancelling asks the private catalog to stop its loading loops; the load
// then returns normally and what it loaded so far is merged.

#include "metadata/vxTask.h"

#include <atomic>
#include <memory>

class TvxQueryBuilderCore;
class TvxMetadataFilter;
class TvxMetadataContainer;
class TvxBaseSQLContext;
class TvxBaseSyntaxProvider;
class TvxBaseMetadataProvider;
class TSQLQualifiedName;

class TvxMetadataLoadingThread : public TvxTask
{
public:
    // On the main thread: the clones, the connection copy, the private
    // context and catalog, the filter snapshot and the database copy.
    TvxMetadataLoadingThread(TvxQueryBuilderCore *AQueryBuilder, TvxMetadataFilter *AFilter,
                             TSQLQualifiedName *ADatabase);
    ~TvxMetadataLoadingThread() override;

    QString ClassName() const override { return QStringLiteral("TvxMetadataLoadingThread"); }
    TvxMetadataContainer *MetadataContainer() const { return fMetadataContainer.get(); }
    TvxMetadataFilter *Filter() const { return fFilter.get(); }
    TSQLQualifiedName *Database() const { return fDatabase.get(); }
    // Any thread: stop loading early (the load still completes).
    void Abort();

protected:
    void RunInternal() override;
    void DoStarting() override;
    void DoCompleted() override;
    void DoFaulted() override;

private:
    TvxQueryBuilderCore *fQueryBuilder;
    std::unique_ptr<TvxBaseSyntaxProvider> fSyntaxProvider;
    std::unique_ptr<TvxBaseMetadataProvider> fMetadataProvider;
    QObject *fConnection = nullptr;
    std::unique_ptr<TvxBaseSQLContext> fSqlContext;
    std::unique_ptr<TvxMetadataContainer> fMetadataContainer;
    std::unique_ptr<TvxMetadataFilter> fFilter;
    std::unique_ptr<TSQLQualifiedName> fDatabase;
    std::atomic<bool> fAborted{false};
};
