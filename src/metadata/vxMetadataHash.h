#pragma once
// The name hash of the catalog: buckets of objects by object name and by
// alternate name, so that look-ups do not depend on the catalog's size.
//
// The hash value of a text is computed over its upper-cased UTF-16 code
// units (h = rotl(h, 2) xor unit), so names that differ only in letter case
// share a bucket and the SQL context's comparison decides between them. An
// object sits in the bucket of its own object name (part 0 of a full name);
// empty names go to the last bucket.

#include <QList>
#include <QString>

#include <memory>
#include <vector>

#include "metadata/vxMetadataObjects.h"

class TvxMetadataObjectHash;

class TvxMetadataObjectHashBucket
{
public:
    explicit TvxMetadataObjectHashBucket(TvxMetadataObjectHash *AOwner) : fOwner(AOwner) {}

    TvxMetadataObjectHash *Owner() const { return fOwner; }
    // Appends the object with the check value of the name it is listed by.
    void Add(TvxMetadataObject *AMetadataObject, quint32 AHashValue = 0)
    {
        fItems.append(AMetadataObject);
        fHashValues.append(AHashValue);
    }
    // Removes the first occurrence.
    void Remove(TvxMetadataObject *AMetadataObject);
    void Clear()
    {
        fItems.clear();
        fHashValues.clear();
    }
    TvxMetadataObject *GetItems(int AIndex) const { return fItems.at(AIndex); }
    TvxMetadataObject *Items(int AIndex) const { return fItems.at(AIndex); }
    // The check value stored with item AIndex: a walk compares these (kept
    // side by side, so a walk does not touch the objects) before names.
    quint32 HashValues(int AIndex) const { return fHashValues.at(AIndex); }
    int Count() const { return static_cast<int>(fItems.size()); }

private:
    TvxMetadataObjectHash *fOwner;
    QList<TvxMetadataObject *> fItems;
    QList<quint32> fHashValues;
};

class TvxMetadataObjectHash
{
public:
    explicit TvxMetadataObjectHash(quint32 ABuckets);
    ~TvxMetadataObjectHash();
    TvxMetadataObjectHash(const TvxMetadataObjectHash &) = delete;
    TvxMetadataObjectHash &operator=(const TvxMetadataObjectHash &) = delete;

    // The hash value of a text (see the file comment).
    static quint32 CalcHash(const QString &AText);

    quint32 BucketsCount() const { return fBucketsCount; }
    // The index of the bucket of a text, an identifier (last bucket when
    // empty) or a qualified name (its part 0; last bucket without parts).
    quint32 BucketIndexOf(const QString &AText) const;
    quint32 BucketIndexOf(TastTokenIdentifier *AIdentifier) const;
    quint32 BucketIndexOf(TSQLQualifiedName *AName) const;
    // The bucket at AIndex, made when first needed.
    TvxMetadataObjectHashBucket *GetBucket(quint32 AIndex);
    // The bucket at AIndex when it has been made, else nil.
    TvxMetadataObjectHashBucket *PeekBucket(quint32 AIndex) const;
    // Number of buckets made so far.
    int CalcUsedBuckets() const;

    // Only for an object that stands in its container's list.
    void AddByName(TvxMetadataObject *AMetadataObject);
    void AddByAltName(TvxMetadataObject *AMetadataObject);
    void RemoveByName(TvxMetadataObject *AMetadataObject);
    void RemoveByAltName(TvxMetadataObject *AMetadataObject);
    void ReHashByName(TvxMetadataObject *AMetadataObject);
    void ReHashByAltName(TvxMetadataObject *AMetadataObject);
    // Empties every bucket made so far; the objects' bucket records stay.
    void Clear();

    TvxMetadataObject *FindByName(TastTokenIdentifier *AName, TastTokenIdentifier *ASchema,
                                  TSQLQualifiedName *ADatabase);
    TvxMetadataObject *FindByNameAndClass(TastTokenIdentifier *AName, TastTokenIdentifier *ASchema,
                                          TSQLQualifiedName *ADatabase, TvxMetadataObjectClass AObjectClass);
    TvxMetadataObject *FindByFullName(TSQLQualifiedName *AFullName);
    TvxMetadataObject *FindByFullNameAndClass(TSQLQualifiedName *AFullName, TvxMetadataObjectClass AObjectClass);
    TvxMetadataObject *FindByAltName(TvxBaseSQLContext *ASQLContext, TastTokenIdentifier *AAltName);
    TvxMetadataObject *FindByAltNameAndClass(TvxBaseSQLContext *ASQLContext, TastTokenIdentifier *AAltName,
                                             TvxMetadataObjectClass AObjectClass);

private:
    bool IsInContainer(TvxMetadataObject *AMetadataObject) const;
    // Files the object under AKey and records the bucket in ABucketRecord;
    // RemoveFrom takes it out of the recorded bucket and clears the record.
    void AddTo(TvxMetadataObject *AMetadataObject, TastTokenIdentifier *AKey,
               TvxMetadataObjectHashBucket *TvxMetadataObject::*ABucketRecord);
    static void RemoveFrom(TvxMetadataObject *AMetadataObject,
                           TvxMetadataObjectHashBucket *TvxMetadataObject::*ABucketRecord);
    // The first object of bucket ABucketIndex with check value AValue, of
    // class AObjectClass, for which AMatch(object) holds; nil when none.
    template <typename TMatch>
    TvxMetadataObject *FindInBucket(quint32 ABucketIndex, quint32 AValue, TvxMetadataObjectClass AObjectClass,
                                    TMatch AMatch) const;
    // The check value stored beside each bucket item: a hash of the
    // upper-cased name (0 for an empty one).
    static quint32 HashValueOf(TastTokenIdentifier *AIdentifier);
    static quint32 CheckValueOf(const QString &AText);

    quint32 fBucketsCount;
    std::vector<std::unique_ptr<TvxMetadataObjectHashBucket>> fBuckets;
};
