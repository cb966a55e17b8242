// The data-source objects of one FROM tree indexed by name, for the automatic
// foreign-key links: which of them a catalog relation can name, and which of
// them have a relation that can name a given object. An entry is a filter
// only; the caller still applies the exact comparison to what it finds.
//
// The top group owns the index from its first use on; the group hooks keep
// it true as data sources come, go and change their names, and a change of
// the catalog (its revision) makes every entry be worked out again.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <unordered_map>
#include <unordered_set>

class TSQLQualifiedName;
class TvxDatasourceBase;
class TvxMetadataContainer;

class TvxDatasourceIndex
{
public:
    // The name key of AName: the innermost part of the name, case folded as
    // the name comparison folds it. False when the comparison may match the
    // name whatever its key (no parts, a database link, an empty part).
    static bool KeyOf(TSQLQualifiedName *AName, QString &AKey);

    void Add(TvxDatasourceBase *ADatasource);
    void Remove(TvxDatasourceBase *ADatasource);
    void Renamed(TvxDatasourceBase *ADatasource)
    {
        Remove(ADatasource);
        Add(ADatasource);
    }

    // Works out the entries added or renamed since, all of them when the
    // catalog changed.
    void Refresh(TvxMetadataContainer *ACatalog);

    // The data sources a relation whose child is named by the key can name,
    // by their own name or their catalog object's full name; and those whose
    // catalog object has a relation whose child has the key. Each adds those
    // that match any key.
    void AddNamed(const QString &AKey, QSet<TvxDatasourceBase *> &AResult) const;
    void AddWithChild(const QString &AKey, QSet<TvxDatasourceBase *> &AResult) const;
    void AddAnyNamed(QSet<TvxDatasourceBase *> &AResult) const { AResult.unite(fAnyName); }
    void AddAnyChild(QSet<TvxDatasourceBase *> &AResult) const { AResult.unite(fAnyChild); }

private:
    struct TEntry
    {
        QStringList NameKeys;
        QStringList ChildKeys;
    };
    void Unindex(TvxDatasourceBase *ADatasource, const TEntry &AEntry);
    void Index(TvxDatasourceBase *ADatasource, TvxMetadataContainer *ACatalog);

    std::unordered_set<TvxDatasourceBase *> fPending;
    std::unordered_map<TvxDatasourceBase *, TEntry> fEntries;
    QHash<QString, QSet<TvxDatasourceBase *>> fByName;
    QHash<QString, QSet<TvxDatasourceBase *>> fByChild;
    QSet<TvxDatasourceBase *> fAnyName;
    QSet<TvxDatasourceBase *> fAnyChild;
    TvxMetadataContainer *fCatalog = nullptr;
    quint64 fRevision = 0;
};
