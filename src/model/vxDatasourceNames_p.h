// The names the data sources of one FROM tree go by (their aliases, else
// their object names), for the unique-alias check: whether a name is taken
// is a look-up, not a walk over every data source.
//
// Names of ASCII letters, digits and underscores only ("plain") are kept
// lower-cased in a set: two such names collate as equal exactly when they
// are the same text. The others, and any name checked against them, are
// compared by the collation. The top group owns the set from its first use
// on; its hooks tell it of data sources that come, go or may have been
// renamed, and a change of the catalog (its revision) makes every name be
// read again.
#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <unordered_map>
#include <unordered_set>

class TvxDatasourceBase;
class TvxDatasourceGroup;
class TvxMetadataContainer;

// Whether the name (lower-cased) holds only ASCII letters, digits and
// underscores.
bool IsPlainDatasourceName(QStringView AText);

class TvxDatasourceNames
{
public:
    explicit TvxDatasourceNames(TvxDatasourceGroup *AFrom);

    // A data source or group entered the tree, left it, or may go by another
    // name now.
    void Add(TvxDatasourceBase *AItem);
    void Remove(TvxDatasourceBase *AItem);
    void Changed(TvxDatasourceBase *AItem);

    // Whether a data source of the tree other than AExcept goes by ALowered
    // (a lower-cased name).
    bool Taken(const QString &ALowered, const TvxDatasourceBase *AExcept);

private:
    struct TEntry
    {
        bool Named = false; // else the data source goes by no name
        QString Name;       // lower-cased
        bool Plain = false;
    };
    void Refresh();
    void Unindex(const TEntry &AEntry);
    bool TakenIndexed(const QString &ALowered, const TvxDatasourceBase *AExcept) const;
    bool TakenByWalk(const QString &ALowered, const TvxDatasourceBase *AExcept) const;

    TvxDatasourceGroup *fFrom;
    std::unordered_set<TvxDatasourceBase *> fPending;
    std::unordered_map<const TvxDatasourceBase *, TEntry> fEntries;
    QHash<QString, int> fPlain; // plain names, counted
    QHash<QString, int> fOther; // the other names, counted
    TvxMetadataContainer *fCatalog = nullptr;
    quint64 fRevision = 0;
};
