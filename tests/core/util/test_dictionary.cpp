/*
 * Checks when a dictionary frees what it owns, in which order it lists its keys and how it
 * compares string keys. TCounted raises a shared count when constructed and lowers it when
 * destroyed, and the tests compare that count with a worked total after each step. The count
 * carries over between tests, so an instance leaked by one would upset the totals of the next.
 */
#include "core/vxDictionary.h"

#include <gtest/gtest.h>

namespace {

// Counts live instances so a test can see what a dictionary freed.
struct TCounted
{
    static inline int Live = 0;
    explicit TCounted(int AId) : Id(AId) { ++Live; }
    ~TCounted() { --Live; }
    int Id;
};

}  // namespace

TEST(Dictionary, FreesOwnedKeysAndValuesAsTheyLeave)
{
    {
        TvxDictionary<TCounted *, TCounted *> dict(true, true);
        auto *k1 = new TCounted(1), *k2 = new TCounted(2), *k3 = new TCounted(3);
        dict.Add(k1, new TCounted(10));
        dict.Add(k2, new TCounted(20));
        dict.Add(k3, new TCounted(30));
        EXPECT_EQ(TCounted::Live, 6);
        EXPECT_EQ(dict.TryGet(k2)->Id, 20);
        // The value is null so that the refused call leaves no new object without an owner.
        EXPECT_THROW(dict.Add(k2, nullptr), EvxDictionaryError);

        dict.AddOrSetValue(k1, new TCounted(11));  // the old value is freed, the key stays
        EXPECT_EQ(TCounted::Live, 6);
        EXPECT_EQ(dict.TryGet(k1)->Id, 11);

        dict.Remove(k2);
        // Removing k2 frees its key and its value: 6 - 2 = 4.
        EXPECT_EQ(TCounted::Live, 4);
        EXPECT_EQ(dict.TryGet(k2), nullptr);

        TCounted *key = nullptr, *value = nullptr;
        EXPECT_TRUE(dict.ExtractPair(k3, &key, &value));  // extracting frees nothing
        EXPECT_EQ(TCounted::Live, 4);
        EXPECT_EQ(value->Id, 30);
        // Ownership passed to the caller with the extraction, so both have to be deleted here.
        delete key;
        delete value;
    }
    EXPECT_EQ(TCounted::Live, 0);  // the rest went with the dictionary
}

TEST(Dictionary, KeepsUnownedEntriesAndListsKeysInInsertionOrder)
{
    TCounted a(1), b(2), c(3);
    TvxDictionary<TCounted *, TCounted *> dict;
    dict.Add(&c, &a);
    dict.Add(&a, &b);
    dict.Add(&b, &c);
    dict.Remove(&a);
    // A key that was removed and added again goes to the end and does not get its old place back.
    dict.Add(&a, &c);
    EXPECT_EQ(dict.KeysList(), (std::vector<TCounted *>{&c, &b, &a}));
    EXPECT_TRUE(dict.ContainsKey(&b));
    EXPECT_THROW(dict.Items(nullptr), EvxDictionaryError);
    dict.Clear();
    EXPECT_EQ(dict.Count(), 0);
    EXPECT_EQ(TCounted::Live, 3);
}

TEST(Dictionary, WideStringKeysCompareWithCaseUnlessAskedNotTo)
{
    {
        TvxWideStringDictionary<TCounted *> dict(true);
        dict.Add("Name", new TCounted(1));
        dict.Add("NAME", new TCounted(2));
        EXPECT_EQ(dict.TryGet("NAME")->Id, 2);
        EXPECT_EQ(dict.TryGet("name"), nullptr);
        dict.AddOrSetValue("Name", new TCounted(3));
        EXPECT_EQ(TCounted::Live, 2);
        EXPECT_EQ(dict.KeysList(), QStringList({"Name", "NAME"}));
        dict.Remove("NAME");
        EXPECT_EQ(TCounted::Live, 1);
    }
    EXPECT_EQ(TCounted::Live, 0);

    TvxWideStringDictionary<int> folded(false, Qt::CaseInsensitive);
    folded.Add(QStringLiteral("Ärger"), 1);
    EXPECT_EQ(folded.TryGet(QStringLiteral("ÄRGER")), 1);
    // Differs from the stored key only in case, so it counts as a duplicate. The first spelling is
    // kept.
    EXPECT_THROW(folded.Add(QStringLiteral("ärger"), 2), EvxDictionaryError);
    EXPECT_EQ(folded.KeysList(), QStringList({QStringLiteral("Ärger")}));
}
