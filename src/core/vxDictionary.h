/*
 * Both maps keep their entries in a std::list and find them through a hash index of list
 * iterators. The list gives the order of enumeration and keeps an entry in place while others come
 * and go; the index must change together with the list, or it would hold iterators to erased
 * nodes. TvxDictionary takes both containers from OrderedMap, while TvxWideStringDictionary has
 * its own pair, because its index key can differ from the key the entry shows. Paths that delete
 * owned objects go through freeOwned, which acts on the flags set at construction.
 */
#pragma once
// Dictionaries that can own their entries.
//
// TvxDictionary<TKey, TValue> maps keys to values by key identity (pointers
// compare by address); TvxWideStringDictionary<TValue> maps strings to values,
// comparing keys with case (or, when asked, without). When a dictionary owns its
// keys or values (TKey/TValue are then pointer types), an entry that leaves it
// by Remove, by a new value for its key, by Clear or by the dictionary's
// destruction is deleted; ExtractPair takes an entry out without deleting it.
// Entries are enumerated in the order in which their keys were first added.

#include "platform/Exception.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <list>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vxDictionaryDetail {

// The pointer test is settled at compile time, so the same dictionary code compiles for entries
// such as int or QString, where a delete would not be valid. AItem keeps the stale address
// afterwards, so callers must overwrite it or drop it at once.
template <typename T>
void freeOwned(bool AOwned, T &AItem)
{
    if constexpr (std::is_pointer_v<T>) {
        if (AOwned)
            delete AItem;
    }
}

// Entries in insertion order plus a hash index into them.
template <typename TKey, typename TValue, typename THash = std::hash<TKey>>
class OrderedMap
{
public:
    using Entry = std::pair<TKey, TValue>;
    using Entries = std::list<Entry>;
    using const_iterator = typename Entries::const_iterator;

    const_iterator begin() const { return fEntries.begin(); }
    const_iterator end() const { return fEntries.end(); }
    int Count() const { return int(fEntries.size()); }

protected:
    template <typename TLookup>
    typename Entries::iterator FindEntry(const TLookup &ALookup)
    {
        const auto it = fIndex.find(ALookup);
        return it == fIndex.end() ? fEntries.end() : it->second;
    }
    // The index maps to mutable iterators even in a const object, so a hit is converted to a
    // const_iterator before it leaves.
    template <typename TLookup>
    typename Entries::const_iterator FindEntry(const TLookup &ALookup) const
    {
        const auto it = fIndex.find(ALookup);
        return it == fIndex.end() ? fEntries.cend() : typename Entries::const_iterator(it->second);
    }

    Entries fEntries;
    // The mapped iterators point into this object's own list; a member-wise copy would leave the
    // copy's index pointing at the original's entries, which is one reason why TvxDictionary
    // deletes its copy operations.
    std::unordered_map<TKey, typename Entries::iterator, THash> fIndex;
};

// Hashes the exact text, case included; a dictionary that ignores case folds its keys before they
// get here.
struct QStringHash
{
    size_t operator()(const QString &AKey) const { return size_t(qHash(AKey)); }
};

}  // namespace vxDictionaryDetail

// Raised by Add for a key that is already present and by Items for a missing key.
class EvxDictionaryError : public vxplatform::Exception
{
public:
    using vxplatform::Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EvxDictionaryError"); }
};

template <typename TKey, typename TValue>
class TvxDictionary : public vxDictionaryDetail::OrderedMap<TKey, TValue>
{
    using Base = vxDictionaryDetail::OrderedMap<TKey, TValue>;

public:
    // Ownership is fixed here for the dictionary's whole life. A flag set for a type that is not a
    // pointer would have no effect in freeOwned, hence the assertions.
    explicit TvxDictionary(bool AOwnKeys = false, bool AOwnValues = false) : fOwnKeys(AOwnKeys), fOwnValues(AOwnValues)
    {
        VX_ASSERT(!AOwnKeys || std::is_pointer_v<TKey>);
        VX_ASSERT(!AOwnValues || std::is_pointer_v<TValue>);
    }
    ~TvxDictionary() { Clear(); }
    TvxDictionary(const TvxDictionary &) = delete;
    TvxDictionary &operator=(const TvxDictionary &) = delete;

    bool OwnKeys() const { return fOwnKeys; }
    bool OwnValues() const { return fOwnValues; }

    // The duplicate check comes before anything is stored, so a refused call leaves the dictionary
    // unchanged and the objects passed in stay with the caller.
    void Add(const TKey &AKey, const TValue &AValue)
    {
        if (this->fIndex.count(AKey))
            throw EvxDictionaryError(QStringLiteral("Duplicates not allowed"));
        this->fEntries.emplace_back(AKey, AValue);
        this->fIndex.emplace(AKey, std::prev(this->fEntries.end()));
    }
    // Adds the key or gives it a new value (an owned old value is freed).
    void AddOrSetValue(const TKey &AKey, const TValue &AValue)
    {
        const auto it = this->FindEntry(AKey);
        if (it == this->fEntries.end()) {
            Add(AKey, AValue);
            return;
        }
        // Setting the pointer that is already stored must not free it, or the entry would hold a
        // deleted object. With p stored, a new q deletes p and takes its place, while p given
        // again frees nothing. The entry keeps its key and its position in the order.
        if (it->second != AValue)
            vxDictionaryDetail::freeOwned(fOwnValues, it->second);
        it->second = AValue;
    }
    bool ContainsKey(const TKey &AKey) const { return this->fIndex.count(AKey) != 0; }
    // The value under the key, or a value-initialized one (nullptr) when absent.
    TValue TryGet(const TKey &AKey) const
    {
        const auto it = this->FindEntry(AKey);
        return it == this->fEntries.cend() ? TValue() : it->second;
    }
    // Tells a stored nullptr from a missing key, which TryGet cannot. AValue is left untouched
    // when the key is absent.
    bool TryGetValue(const TKey &AKey, TValue &AValue) const
    {
        const auto it = this->FindEntry(AKey);
        if (it == this->fEntries.cend())
            return false;
        AValue = it->second;
        return true;
    }
    // The value under the key; raises EvxDictionaryError when absent.
    TValue Items(const TKey &AKey) const
    {
        const auto it = this->FindEntry(AKey);
        if (it == this->fEntries.cend())
            throw EvxDictionaryError(QStringLiteral("Item not found"));
        return it->second;
    }
    void Remove(const TKey &AKey)
    {
        const auto it = this->FindEntry(AKey);
        if (it == this->fEntries.end())
            return;
        // The entry is moved to a local and unlinked from both containers before its objects are
        // deleted, so a destructor that looks into this dictionary no longer finds it.
        Entry entry = std::move(*it);
        this->fIndex.erase(AKey);
        this->fEntries.erase(it);
        vxDictionaryDetail::freeOwned(fOwnKeys, entry.first);
        vxDictionaryDetail::freeOwned(fOwnValues, entry.second);
    }
    // Takes the entry out without freeing anything; false when absent.
    bool ExtractPair(const TKey &AKey, TKey *AOutKey = nullptr, TValue *AOutValue = nullptr)
    {
        // The caller becomes responsible for both parts, even for one whose out pointer is null:
        // with owned values and no AOutValue it must already hold the pointer, since nothing here
        // deletes it any more.
        const auto it = this->FindEntry(AKey);
        if (it == this->fEntries.end())
            return false;
        if (AOutKey)
            *AOutKey = it->first;
        if (AOutValue)
            *AOutValue = it->second;
        this->fIndex.erase(AKey);
        this->fEntries.erase(it);
        return true;
    }
    void Clear()
    {
        // Both containers are emptied before the first delete. A destructor that calls back sees
        // an empty dictionary, and whatever it adds goes to the member list, not to the one being
        // walked.
        Entries entries;
        entries.swap(this->fEntries);
        this->fIndex.clear();
        for (Entry &e : entries) {
            vxDictionaryDetail::freeOwned(fOwnKeys, e.first);
            vxDictionaryDetail::freeOwned(fOwnValues, e.second);
        }
    }
    // All keys in enumeration order.
    std::vector<TKey> KeysList() const
    {
        std::vector<TKey> result;
        result.reserve(this->fEntries.size());
        for (const Entry &e : this->fEntries)
            result.push_back(e.first);
        return result;
    }

private:
    using Entry = typename Base::Entry;
    using Entries = typename Base::Entries;

    bool fOwnKeys;
    bool fOwnValues;
};

// The entry holds the key as the caller wrote it, the index holds Normal of that key. Without
// case, "Name" is indexed as "name"; a lookup of "NAME" folds to the same string and finds it,
// while KeysList still gives "Name".
template <typename TValue>
class TvxWideStringDictionary
{
public:
    explicit TvxWideStringDictionary(bool AOwnValues = false, Qt::CaseSensitivity ACaseSensitivity = Qt::CaseSensitive)
        : fOwnValues(AOwnValues), fCaseSensitivity(ACaseSensitivity)
    {
        VX_ASSERT(!AOwnValues || std::is_pointer_v<TValue>);
    }
    ~TvxWideStringDictionary() { Clear(); }
    TvxWideStringDictionary(const TvxWideStringDictionary &) = delete;
    TvxWideStringDictionary &operator=(const TvxWideStringDictionary &) = delete;

    using Entry = std::pair<QString, TValue>;
    using const_iterator = typename std::list<Entry>::const_iterator;
    const_iterator begin() const { return fEntries.begin(); }
    const_iterator end() const { return fEntries.end(); }
    int Count() const { return int(fEntries.size()); }
    bool OwnValues() const { return fOwnValues; }

    void Add(const QString &AKey, const TValue &AValue)
    {
        // When case is ignored, two spellings that fold alike are duplicates, so "Name" and "NAME"
        // cannot both be added.
        const QString key = Normal(AKey);
        if (fIndex.count(key))
            throw EvxDictionaryError(QStringLiteral("Duplicates not allowed"));
        fEntries.emplace_back(AKey, AValue);
        fIndex.emplace(key, std::prev(fEntries.end()));
    }
    void AddOrSetValue(const QString &AKey, const TValue &AValue)
    {
        const auto it = Find(AKey);
        if (it == fEntries.end()) {
            Add(AKey, AValue);
            return;
        }
        if (it->second != AValue)
            vxDictionaryDetail::freeOwned(fOwnValues, it->second);
        // Only the value changes; the key keeps the spelling it was first added with.
        it->second = AValue;
    }
    bool ContainsKey(const QString &AKey) const { return fIndex.count(Normal(AKey)) != 0; }
    // Find is not const, so the const readers ask the index themselves: the first "second" is the
    // list iterator, the next one the entry's value.
    TValue TryGet(const QString &AKey) const
    {
        const auto it = fIndex.find(Normal(AKey));
        return it == fIndex.end() ? TValue() : it->second->second;
    }
    bool TryGetValue(const QString &AKey, TValue &AValue) const
    {
        const auto it = fIndex.find(Normal(AKey));
        if (it == fIndex.end())
            return false;
        AValue = it->second->second;
        return true;
    }
    TValue Items(const QString &AKey) const
    {
        const auto it = fIndex.find(Normal(AKey));
        if (it == fIndex.end())
            throw EvxDictionaryError(QStringLiteral("Item not found"));
        return it->second->second;
    }
    void Remove(const QString &AKey)
    {
        const auto it = Find(AKey);
        if (it == fEntries.end())
            return;
        // Unlinked first and freed last, as in TvxDictionary; the keys are plain strings and need
        // no freeing.
        TValue value = std::move(it->second);
        fIndex.erase(Normal(AKey));
        fEntries.erase(it);
        vxDictionaryDetail::freeOwned(fOwnValues, value);
    }
    bool ExtractPair(const QString &AKey, TValue *AOutValue = nullptr)
    {
        const auto it = Find(AKey);
        if (it == fEntries.end())
            return false;
        if (AOutValue)
            *AOutValue = it->second;
        fIndex.erase(Normal(AKey));
        fEntries.erase(it);
        return true;
    }
    void Clear()
    {
        std::list<Entry> entries;
        entries.swap(fEntries);
        fIndex.clear();
        for (Entry &e : entries)
            vxDictionaryDetail::freeOwned(fOwnValues, e.second);
    }
    // All keys (as added) in enumeration order.
    QStringList KeysList() const
    {
        QStringList result;
        result.reserve(qsizetype(fEntries.size()));
        for (const Entry &e : fEntries)
            result << e.first;
        return result;
    }

private:
    // Access to fIndex by key has to pass the key through here, or it would miss entries when case
    // is ignored. The mode must not change while entries exist, since the stored index keys were
    // made with it.
    QString Normal(const QString &AKey) const
    {
        return fCaseSensitivity == Qt::CaseSensitive ? AKey : AKey.toCaseFolded();
    }
    // A missing key is reported as the list's end, so callers compare with fEntries.end() and not
    // with the index's end.
    typename std::list<Entry>::iterator Find(const QString &AKey)
    {
        const auto it = fIndex.find(Normal(AKey));
        return it == fIndex.end() ? fEntries.end() : it->second;
    }

    bool fOwnValues;
    Qt::CaseSensitivity fCaseSensitivity;
    std::list<Entry> fEntries;
    std::unordered_map<QString, typename std::list<Entry>::iterator, vxDictionaryDetail::QStringHash> fIndex;
};
