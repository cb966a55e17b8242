/*
 * Keeps a counted index of the lower-cased names of the data sources in one FROM tree, so that
 * checking a plain name seldom has to compare it with every other. Add, Remove and Changed read no
 * names: they queue data sources in fPending or drop what is held on them. Taken calls Refresh,
 * which reads the queued names, and only then asks the index. Each entry in fEntries records what
 * it added to fPlain or fOther, so that its count can be taken back after the data source has been
 * renamed.
 */
#include "model/vxDatasourceNames_p.h"

#include "core/vxASTFromSources.h"
#include "core/vxASTTokens.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataContainer.h"
#include "model/vxDatasource.h"
#include "model/vxDatasourceGroup.h"
#include "model/vxDatasourceIdentifier_p.h"
#include "model/vxQueryBuilderCore.h"
#include "platform/Exception.h"

bool IsPlainDatasourceName(QStringView AText)
{
    for (const QChar c : AText) {
        const char16_t u = c.unicode();
        // Upper-case letters pass too, as TakenByWalk asks about names it has not lower-cased. An
        // empty text also counts as plain.
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_'))
            return false;
    }
    return true;
}

namespace {
// The catalog the data sources' names are read from.
TvxMetadataContainer *CatalogOf(TvxDatasourceGroup *AFrom)
{
    // The SQL context's container wins; the builder's is the fallback, and with neither the result
    // is null.
    if (TvxMetadataContainer *catalog = AFrom->SQLContext()->MetadataContainer())
        return catalog;
    return AFrom->QueryBuilder() ? AFrom->QueryBuilder()->MetadataContainer() : nullptr;
}
} // namespace

TvxDatasourceNames::TvxDatasourceNames(TvxDatasourceGroup *AFrom) : fFrom(AFrom)
{
    Add(AFrom);
    fCatalog = CatalogOf(AFrom);
    fRevision = fCatalog ? fCatalog->Revision() : 0;
}

void TvxDatasourceNames::Add(TvxDatasourceBase *AItem)
{
    if (auto *group = qobject_cast<TvxDatasourceGroup *>(AItem)) {
        // A group gets no entry itself; its data sources are queued in its place.
        for (TvxDatasource *ds : group->GetDatasources())
            fPending.insert(ds);
    } else if (qobject_cast<TvxDatasource *>(AItem)) {
        fPending.insert(AItem);
    }
}

void TvxDatasourceNames::Remove(TvxDatasourceBase *AItem)
{
    auto drop = [this](TvxDatasourceBase *ADatasource) {
        // Refresh dereferences every queued pointer, so one that leaves the tree must not stay in
        // the queue.
        fPending.erase(ADatasource);
        if (auto it = fEntries.find(ADatasource); it != fEntries.end()) {
            Unindex(it->second);
            fEntries.erase(it);
        }
    };
    // A group that leaves while it is freed has lost its members already.
    if (auto *group = qobject_cast<TvxDatasourceGroup *>(AItem))
        for (TvxDatasource *ds : group->GetDatasources())
            drop(ds);
    // This needs only the address, so it also works for an item being destroyed that qobject_cast
    // no longer recognises.
    drop(AItem);
}

void TvxDatasourceNames::Changed(TvxDatasourceBase *AItem)
{
    if (qobject_cast<TvxDatasource *>(AItem))
        fPending.insert(AItem);
}

void TvxDatasourceNames::Unindex(const TEntry &AEntry)
{
    if (!AEntry.Named)
        return;
    QHash<QString, int> &names = AEntry.Plain ? fPlain : fOther;
    auto it = names.find(AEntry.Name);
    VX_ASSERT(it != names.end());
    // With two data sources named "orders" the count goes from 2 to 1 and the name stays taken; at
    // 0 the key goes.
    if (--it.value() == 0)
        names.erase(it);
}

void TvxDatasourceNames::Refresh()
{
    TvxMetadataContainer *catalog = CatalogOf(fFrom);
    const quint64 revision = catalog ? catalog->Revision() : 0;
    if (catalog != fCatalog || revision != fRevision) {
        // The keys are const so that Taken can look up its const AExcept; the queue needs them
        // non-const.
        for (const auto &entry : fEntries)
            fPending.insert(const_cast<TvxDatasourceBase *>(entry.first));
        fCatalog = catalog;
        fRevision = revision;
    }
    if (fPending.empty())
        return;
    const std::unordered_set<TvxDatasourceBase *> pending = std::move(fPending);
    // A moved-from set has no specified content, hence the explicit clear.
    fPending.clear();
    for (TvxDatasourceBase *ds : pending) {
        TEntry &entry = fEntries[ds];
        // The old name must be uncounted before the entry is reset. A new entry is unnamed, so
        // nothing is uncounted for it.
        Unindex(entry);
        entry = TEntry();
        TastTokenIdentifier *id = ds->FromSource() ? DatasourceIdentifierOf(ds->FromSource()) : nullptr;
        if (!id)
            continue;
        entry.Named = true;
        entry.Name = id->Token().toLower();
        entry.Plain = IsPlainDatasourceName(entry.Name);
        ++(entry.Plain ? fPlain : fOther)[entry.Name];
    }
}

bool TvxDatasourceNames::Taken(const QString &ALowered, const TvxDatasourceBase *AExcept)
{
    Refresh();
    const bool taken = TakenIndexed(ALowered, AExcept);
#ifndef NDEBUG
    // Debug builds repeat the check on the live tree, which exposes a rename or removal that no
    // hook reported.
    VX_ASSERT_MSG(taken == TakenByWalk(ALowered, AExcept),
                  QStringLiteral("The names of the data sources are out of date"));
#endif
    return taken;
}

bool TvxDatasourceNames::TakenIndexed(const QString &ALowered, const TvxDatasourceBase *AExcept) const
{
    // AExcept's own name does not count.
    const TEntry *own = nullptr;
    if (AExcept)
        if (auto it = fEntries.find(AExcept); it != fEntries.end() && it->second.Named)
            own = &it->second;
    auto others = [own](bool APlain, const QString &AName, int ACount) {
        // If AExcept is itself "orders", a count of 1 becomes 0 and the name is free, while 2
        // becomes 1 and it is taken.
        return own && own->Plain == APlain && own->Name == AName ? ACount - 1 : ACount;
    };
    auto collated = [&](const QHash<QString, int> &ANames, bool APlain) {
        for (auto it = ANames.constBegin(); it != ANames.constEnd(); ++it)
            if (others(APlain, it.key(), it.value()) > 0 && QString::localeAwareCompare(it.key(), ALowered) == 0)
                return true;
        return false;
    };
    // A plain name needs one look-up among the plain names; any other is collated against them
    // all. Both are then collated against fOther.
    if (IsPlainDatasourceName(ALowered)) {
        if (others(true, ALowered, fPlain.value(ALowered)) > 0)
            return true;
    } else if (collated(fPlain, true)) {
        return true;
    }
    return collated(fOther, false);
}

bool TvxDatasourceNames::TakenByWalk(const QString &ALowered, const TvxDatasourceBase *AExcept) const
{
    const bool plain = IsPlainDatasourceName(ALowered);
    for (TvxDatasource *ds : fFrom->GetDatasources()) {
        if (ds == AExcept || !ds->FromSource())
            continue;
        TastTokenIdentifier *id = DatasourceIdentifierOf(ds->FromSource());
        if (!id)
            continue;
        const QString &name = id->Token();
        if (plain && IsPlainDatasourceName(name)) {
            if (name.size() == ALowered.size() && name.compare(ALowered, Qt::CaseInsensitive) == 0)
                return true;
        } else if (QString::localeAwareCompare(name.toLower(), ALowered) == 0) {
            return true;
        }
    }
    return false;
}
