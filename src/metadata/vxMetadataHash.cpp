/*
 * Files catalog objects in buckets by object name or alternate name and finds them again without
 * walking the whole catalog. Adding computes a bucket index and a second check value from the
 * upper-cased name, and records the bucket in the object so that removal needs no name. A search
 * derives the same two numbers from its key, skips entries with another check value and leaves the
 * final word to a full name comparison. Adding and searching must therefore compute both numbers
 * alike. Buckets hold plain pointers and do not own the objects.
 */
#include "metadata/vxMetadataHash.h"

#include "core/vxASTTokens.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataContainer.h"

#include <QHash>

void TvxMetadataObjectHashBucket::Remove(TvxMetadataObject *AMetadataObject)
{
    // The two lists run in parallel by index, so both lose the same position; removing from one
    // alone would pair later objects with wrong check values. An object that is not listed is
    // ignored.
    const qsizetype index = fItems.indexOf(AMetadataObject);
    if (index >= 0) {
        fItems.removeAt(index);
        fHashValues.removeAt(index);
    }
}

TvxMetadataObjectHash::TvxMetadataObjectHash(quint32 ABuckets) : fBucketsCount(ABuckets)
{
    // Zero buckets would make the modulo in BucketIndexOf a division by zero and wrap the "last
    // bucket" index. The slots start out null and are filled by GetBucket.
    VX_ASSERT(ABuckets > 0);
    fBuckets.resize(ABuckets);
}

TvxMetadataObjectHash::~TvxMetadataObjectHash() = default;

quint32 TvxMetadataObjectHash::CalcHash(const QString &AText)
{
    const QString upper = AText.toUpper();
    quint32 h = 0;
    // The rotation makes the order of letters count. "ab" becomes "AB": 0x41 first, then 0x104 xor
    // 0x42 = 0x146, which is 326; with 10 buckets that is index 6.
    for (const QChar c : upper)
        h = ((h << 2) | (h >> 30)) ^ c.unicode();
    return h;
}

quint32 TvxMetadataObjectHash::BucketIndexOf(const QString &AText) const
{
    return CalcHash(AText) % fBucketsCount;
}

quint32 TvxMetadataObjectHash::BucketIndexOf(TastTokenIdentifier *AIdentifier) const
{
    // Ordinary names can hash to the last bucket too, so it is not reserved for empty ones.
    if (!AIdentifier || AIdentifier->IsEmpty())
        return fBucketsCount - 1;
    return BucketIndexOf(AIdentifier->Token());
}

quint32 TvxMetadataObjectHash::BucketIndexOf(TSQLQualifiedName *AName) const
{
    // An empty object name sits in the last bucket, as an empty identifier does.
    if (!AName || AName->Count() == 0 || !AName->Items(0) || AName->Items(0)->IsEmpty())
        return fBucketsCount - 1;
    return BucketIndexOf(AName->Items(0)->Token());
}

quint32 TvxMetadataObjectHash::HashValueOf(TastTokenIdentifier *AIdentifier)
{
    // A real name may also have the value 0; that costs an extra comparison but gives no false
    // match, since the match function still decides.
    return !AIdentifier || AIdentifier->IsEmpty() ? 0 : CheckValueOf(AIdentifier->Token());
}

quint32 TvxMetadataObjectHash::CheckValueOf(const QString &AText)
{
    // Names equal by the dialect's rules have equal upper-cased texts (the
    // same premise as the choice of bucket); this value tells far more of
    // them apart than CalcHash, whose values cluster for similar names.
    return static_cast<quint32>(qHash(AText.toUpper()));
}

TvxMetadataObjectHashBucket *TvxMetadataObjectHash::GetBucket(quint32 AIndex)
{
    VX_ASSERT(AIndex < fBucketsCount);
    std::unique_ptr<TvxMetadataObjectHashBucket> &bucket = fBuckets[AIndex];
    // A bucket, once made, stays until the hash is destroyed, which keeps the pointers recorded in
    // the objects valid for that time.
    if (!bucket)
        bucket = std::make_unique<TvxMetadataObjectHashBucket>(this);
    return bucket.get();
}

TvxMetadataObjectHashBucket *TvxMetadataObjectHash::PeekBucket(quint32 AIndex) const
{
    // Searches come through here, so looking for an absent name does not create a bucket.
    return AIndex < fBucketsCount ? fBuckets[AIndex].get() : nullptr;
}

int TvxMetadataObjectHash::CalcUsedBuckets() const
{
    int result = 0;
    // Buckets that have become empty again still count.
    for (const auto &bucket : fBuckets)
        if (bucket)
            ++result;
    return result;
}

bool TvxMetadataObjectHash::IsInContainer(TvxMetadataObject *AMetadataObject) const
{
    // The container flags the objects of its list, so this test does not
    // search the list.
    return AMetadataObject->MetadataContainer() && AMetadataObject->fInContainerList;
}

void TvxMetadataObjectHash::AddTo(TvxMetadataObject *AMetadataObject, TastTokenIdentifier *AKey,
                                  TvxMetadataObjectHashBucket *TvxMetadataObject::*ABucketRecord)
{
    // The value and the index come from the same key, as a later search will compute them. The
    // record holds one bucket per kind of name, so an object already filed has to be removed
    // first, as the ReHash methods do.
    const quint32 value = HashValueOf(AKey);
    TvxMetadataObjectHashBucket *bucket = GetBucket(BucketIndexOf(AKey));
    bucket->Add(AMetadataObject, value);
    AMetadataObject->*ABucketRecord = bucket;
}

void TvxMetadataObjectHash::RemoveFrom(TvxMetadataObject *AMetadataObject,
                                       TvxMetadataObjectHashBucket *TvxMetadataObject::*ABucketRecord)
{
    VX_ASSERT(AMetadataObject != nullptr);
    // Going by the recorded bucket rather than the current name lets removal work after the name
    // has changed. With no record nothing happens, so a repeated call is harmless.
    if (TvxMetadataObjectHashBucket *bucket = AMetadataObject->*ABucketRecord) {
        bucket->Remove(AMetadataObject);
        AMetadataObject->*ABucketRecord = nullptr;
    }
}

void TvxMetadataObjectHash::AddByName(TvxMetadataObject *AMetadataObject)
{
    VX_ASSERT(AMetadataObject != nullptr);
    // Objects outside the container's list are skipped silently. An object with an empty name is
    // still filed, in the last bucket.
    if (!IsInContainer(AMetadataObject))
        return;
    AddTo(AMetadataObject, AMetadataObject->Name(), &TvxMetadataObject::fMetadataContainerHashBucketName);
}

void TvxMetadataObjectHash::AddByAltName(TvxMetadataObject *AMetadataObject)
{
    VX_ASSERT(AMetadataObject != nullptr);
    // Unlike object names, empty alternate names are not filed at all.
    if (AMetadataObject->AltName().isEmpty() || !IsInContainer(AMetadataObject))
        return;
    AddTo(AMetadataObject, AMetadataObject->AltNameId(), &TvxMetadataObject::fMetadataContainerHashBucketAltName);
}

void TvxMetadataObjectHash::RemoveByName(TvxMetadataObject *AMetadataObject)
{
    RemoveFrom(AMetadataObject, &TvxMetadataObject::fMetadataContainerHashBucketName);
}

void TvxMetadataObjectHash::RemoveByAltName(TvxMetadataObject *AMetadataObject)
{
    RemoveFrom(AMetadataObject, &TvxMetadataObject::fMetadataContainerHashBucketAltName);
}

void TvxMetadataObjectHash::ReHashByName(TvxMetadataObject *AMetadataObject)
{
    // Call this after the name has changed: removal relies on the record and adding reads the new
    // name. An object no longer in the container's list is just taken out.
    RemoveByName(AMetadataObject);
    AddByName(AMetadataObject);
}

void TvxMetadataObjectHash::ReHashByAltName(TvxMetadataObject *AMetadataObject)
{
    RemoveByAltName(AMetadataObject);
    AddByAltName(AMetadataObject);
}

void TvxMetadataObjectHash::Clear()
{
    // The buckets themselves stay allocated because objects may still point to them; a later
    // removal finds nothing in the bucket and resets the record.
    for (auto &bucket : fBuckets)
        if (bucket)
            bucket->Clear();
}

template <typename TMatch>
TvxMetadataObject *TvxMetadataObjectHash::FindInBucket(quint32 ABucketIndex, quint32 AValue,
                                                       TvxMetadataObjectClass AObjectClass, TMatch AMatch) const
{
    TvxMetadataObjectHashBucket *bucket = PeekBucket(ABucketIndex);
    if (!bucket)
        return nullptr;
    // The cheap test comes first: check values are compared without touching the object, then the
    // class, then the names. Among several matches the one filed earliest is returned, as entries
    // are appended and removal keeps their order.
    for (int i = 0; i < bucket->Count(); ++i) {
        if (bucket->HashValues(i) != AValue)
            continue;
        TvxMetadataObject *object = bucket->Items(i);
        if (object->ClassType().InheritsFrom(AObjectClass) && AMatch(object))
            return object;
    }
    return nullptr;
}

TvxMetadataObject *TvxMetadataObjectHash::FindByName(TastTokenIdentifier *AName, TastTokenIdentifier *ASchema,
                                                     TSQLQualifiedName *ADatabase)
{
    return FindByNameAndClass(AName, ASchema, ADatabase, &TvxMetadataObject::StaticClass());
}

TvxMetadataObject *TvxMetadataObjectHash::FindByNameAndClass(TastTokenIdentifier *AName, TastTokenIdentifier *ASchema,
                                                             TSQLQualifiedName *ADatabase,
                                                             TvxMetadataObjectClass AObjectClass)
{
    // Names differing only in letter case share both the bucket and the check value, so
    // IsNameEqual tells them apart and also checks schema and database.
    return FindInBucket(BucketIndexOf(AName), HashValueOf(AName), AObjectClass,
                        [&](TvxMetadataObject *AObject) { return AObject->IsNameEqual(AName, ASchema, ADatabase); });
}

TvxMetadataObject *TvxMetadataObjectHash::FindByFullName(TSQLQualifiedName *AFullName)
{
    return FindByFullNameAndClass(AFullName, &TvxMetadataObject::StaticClass());
}

TvxMetadataObject *TvxMetadataObjectHash::FindByFullNameAndClass(TSQLQualifiedName *AFullName,
                                                                 TvxMetadataObjectClass AObjectClass)
{
    TastToken *objectName = AFullName && AFullName->Count() > 0 ? AFullName->Items(0) : nullptr;
    // Part 0 is the object name, the key under which AddByName files. The value must follow the
    // rule of HashValueOf, 0 for empty, or objects with empty names would not be found.
    const quint32 value = objectName && !objectName->IsEmpty() ? CheckValueOf(objectName->Token()) : 0;
    return FindInBucket(BucketIndexOf(AFullName), value, AObjectClass,
                        [&](TvxMetadataObject *AObject) { return AObject->IsFullNameEqual(AFullName); });
}

TvxMetadataObject *TvxMetadataObjectHash::FindByAltName(TvxBaseSQLContext *ASQLContext, TastTokenIdentifier *AAltName)
{
    return FindByAltNameAndClass(ASQLContext, AAltName, &TvxMetadataObject::StaticClass());
}

TvxMetadataObject *TvxMetadataObjectHash::FindByAltNameAndClass(TvxBaseSQLContext *ASQLContext,
                                                                TastTokenIdentifier *AAltName,
                                                                TvxMetadataObjectClass AObjectClass)
{
    // Empty alternate names are never filed, so there is nothing to look for.
    if (!AAltName || AAltName->IsEmpty())
        return nullptr;
    // Entries by object name and by alternate name go into the same bucket array, so a candidate
    // may have no alternate name; that is tested before the context compares identifiers.
    // ASQLContext must not be nil once a candidate gets this far.
    return FindInBucket(BucketIndexOf(AAltName), HashValueOf(AAltName), AObjectClass, [&](TvxMetadataObject *AObject) {
        return !AObject->AltName().isEmpty() && ASQLContext->CompareIdentifiers(AObject->AltNameId(), AAltName) == 0;
    });
}
