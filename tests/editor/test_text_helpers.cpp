// Text helpers: character classes, word scans, Wrap, counting, the small
// list helpers, keyword lists and the library's localizer.
#include "editor/vxKeywordLists.h"
#include "editor/vxTextDocument.h"
#include "editor/vxTextHelpers.h"

#include "core/vxQBLocalizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(TextHelpers, CharacterClasses)
{
    for (const char32_t c : {U'a', U'Z', U'7', U'_', U'\u00e9', U'\u00c0', U'\u00ff', U'\u0416', U'\u4e2d',
                             U'\u0663', U'\U00020000'})
        EXPECT_EQ(TvxTextHelpers::GetTvxCharType(c), ctLetterDigitOrUnderscore) << uint32_t(c);
    for (const char32_t c : {U' ', U'\t', U'\r', U'\n'})
        EXPECT_EQ(TvxTextHelpers::GetTvxCharType(c), ctWhiteSpace) << uint32_t(c);
    for (const char32_t c : {U'.', U'$', U'(', U'\u00d7', U'\u00f7', U'\u00a0', U'-', U'\u2168'})
        EXPECT_EQ(TvxTextHelpers::GetTvxCharType(c), ctOther) << uint32_t(c);
}

TEST(TextHelpers, CtrlLeftAndCtrlRight)
{
    TvxTextDocument document;
    document.SetText(QStringLiteral("select  ab.cd,,,   x"));
    //                                 1234567890123456789012
    const struct
    {
        qint32 From;
        qint32 Left;
        qint32 Right;
    } cases[] = {
        {1, 1, 9},     // at the start: nowhere to the left; right skips the word and the blanks
        {4, 1, 9},     // inside a word
        {9, 1, 11},    // after blanks: the blanks and then the word before them
        {11, 9, 12},   // after "ab": its start; right over "." only
        {17, 14, 20},  // inside ",,,": the run's start; right to the end of the run and the blanks
        {21, 20, 21},  // at the end: right stays
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TvxTextHelpers::FindWordStartAtLeft(&document, c.From), c.Left) << "from " << c.From;
        EXPECT_EQ(TvxTextHelpers::FindWordStartAtRight(&document, c.From), c.Right) << "from " << c.From;
    }
}

TEST(TextHelpers, WordAroundAnOffsetStaysOnItsLine)
{
    TvxTextDocument document;
    document.SetText(QStringLiteral("x.caf\u00e9_9$y\r\nnext"));
    // "x" "." "café_9" "$" "y" CR LF: the second line starts at 13.
    EXPECT_EQ(TvxTextHelpers::FindWordStart(&document, 5), 3);   // stops at "."
    EXPECT_EQ(TvxTextHelpers::FindWordEnd(&document, 5), 9);     // accented letter, "_" and digit go on; "$" stops
    EXPECT_EQ(TvxTextHelpers::FindWordStart(&document, 10), 10); // right after "$"
    EXPECT_EQ(TvxTextHelpers::FindWordEnd(&document, 10), 11);   // "y", then the line ends
    EXPECT_EQ(TvxTextHelpers::FindWordStart(&document, 13), 13); // never back over the line break
    EXPECT_EQ(TvxTextHelpers::FindWordEnd(&document, 13), 17);
    EXPECT_EQ(TvxTextHelpers::FindWordEnd(&document, 11), 11);   // at the terminator
}

TEST(TextHelpers, WrapBreaksAtSpaces)
{
    const struct
    {
        const char *Text;
        int MaxLength;
        const char *Result;
    } cases[] = {
        {"two words", 120, "two words\r\n"},
        {"single", 120, "single\r\n"},
        {"", 120, ""},
        {"aaaaa bbbbb ccccc", 5, "aaaaa\r\nbbbbb\r\nccccc\r\n"},
        {"toolongword and more", 5, "\r\ntoolongword\r\nand\r\nmore\r\n"},
        {"ab cd ef", 5, "ab cd\r\nef\r\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TvxTextHelpers::Wrap(QString::fromLatin1(c.Text), c.MaxLength), QString::fromLatin1(c.Result))
            << c.Text;
    // Lengths count characters, not code units.
    EXPECT_EQ(TvxTextHelpers::Wrap(QStringLiteral("e\u0301e\u0301e\u0301 x"), 5), QStringLiteral("e\u0301e\u0301e\u0301 x\r\n"));
}

TEST(TextHelpers, CountingCharacters)
{
    EXPECT_EQ(TvxTextHelpers::GetCharCount(u""), 0);
    EXPECT_EQ(TvxTextHelpers::GetCharCount(u"abc"), 3);
    EXPECT_EQ(TvxTextHelpers::GetCharCount(u"e\u0301x"), 2);
    EXPECT_EQ(TvxTextHelpers::GetCharCount(QString::fromUcs4(U"\U0001F600a")), 2);
    EXPECT_EQ(TvxTextHelpers::SpaceCountLeft(u" \t\x01x "), 3);
    EXPECT_EQ(TvxTextHelpers::SpaceCountLeft(u"x"), 0);
}

TEST(TextHelpers, RangesOverlapOfClosedRanges)
{
    EXPECT_TRUE(RangesOverlap(1, 5, 5, 9));
    EXPECT_TRUE(RangesOverlap(5, 9, 1, 5));
    EXPECT_TRUE(RangesOverlap(1, 9, 3, 4));
    EXPECT_TRUE(RangesOverlap(3, 4, 1, 9));
    EXPECT_FALSE(RangesOverlap(1, 4, 5, 9));
    EXPECT_FALSE(RangesOverlap(6, 9, 1, 5));
}

TEST(TextHelpers, TextRangeNeedsAPositiveStart)
{
    EXPECT_EQ(TvxTextRange(1, 0).Start, 1);
    try {
        TvxTextRange(0, 3);
        FAIL();
    } catch (const EInvalidArgument &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TextRange: AStart should be > 0"));
    }
    EXPECT_TRUE(TvxTextLocation(1, 5) < TvxTextLocation(2, 1));
    EXPECT_TRUE(TvxTextLocation(2, 1) >= TvxTextLocation(1, 9));
    EXPECT_TRUE(TvxTextLocation(2, 2) != TvxTextLocation(2, 3));
}

struct TCounted
{
    explicit TCounted(int &ALive) : Live(ALive) { ++Live; }
    ~TCounted() { --Live; }
    int &Live;
};

TEST(TextHelpers, OwnedListFreesWhatItOwnsAndPacks)
{
    int live = 0;
    {
        TvxOwnedList<TCounted> list;
        list.Add(new TCounted(live));
        list.Add(new TCounted(live));
        list.SetCount(4);  // two nil entries
        EXPECT_EQ(list.Count(), 4);
        list.Pack();
        EXPECT_EQ(list.Count(), 2);
        TCounted *moved = list.Items(0);
        list.SetOwnsObjects(false);
        list.Delete(0);  // taken out, not freed
        EXPECT_EQ(live, 2);
        list.SetOwnsObjects(true);
        list.Insert(0, moved);
        EXPECT_EQ(list.IndexOf(moved), 0);
        list.Add(new TCounted(live));
        list.DeleteRange(0, 2);
        EXPECT_EQ(live, 1);
        list.SetItems(0, new TCounted(live));
        EXPECT_EQ(live, 1);
    }
    EXPECT_EQ(live, 0);

    std::vector<int *> pointers{nullptr, &live, nullptr};
    TvxListHelper<int>::PackList(pointers);
    EXPECT_EQ(pointers, std::vector<int *>{&live});
}

// A list of mostly nil entries keeps only its items (the view of a large
// text); it must answer as the plain array does through every operation,
// across its turn into the array form, and free each item once.
TEST(TextHelpers, OwnedListSparseAndDenseAnswerAlike)
{
    int live = 0;
    {
        TvxOwnedList<TCounted> list;
        std::vector<TCounted *> model;
        const auto same = [&](const char *AStep) {
            ASSERT_EQ(list.Count(), int(model.size())) << AStep;
            for (int i = 0; i < list.Count(); ++i)
                ASSERT_EQ(list.Items(i), model[size_t(i)]) << AStep << " at " << i;
            std::vector<int> visited;
            list.ForEachItem(3, [&](int AIndex, TCounted *AItem) {
                EXPECT_EQ(model[size_t(AIndex)], AItem) << AStep;
                visited.push_back(AIndex);
            });
            std::vector<int> expected;
            for (size_t i = 3; i < model.size(); ++i)
                if (model[i])
                    expected.push_back(int(i));
            EXPECT_EQ(visited, expected) << AStep;
            EXPECT_EQ(live, int(std::count_if(model.begin(), model.end(), [](TCounted *A) { return A; }))) << AStep;
        };
        // A view of 1000 nil entries with a few lines made.
        TvxLargeVector<TCounted *> built(1000, nullptr);
        built[10] = new TCounted(live);
        list.InsertRange(0, std::move(built));
        model.assign(1000, nullptr);
        model[10] = list.Items(10);
        EXPECT_FALSE(list.IsDense());
        same("built");
        for (int i : {500, 0, 999, 11}) {
            auto *item = new TCounted(live);
            list.SetItems(i, item);
            model[size_t(i)] = item;
        }
        same("made");
        list.SetItems(500, nullptr);  // an owned item goes
        model[500] = nullptr;
        same("set nil");
        list.DeleteRange(5, 10);  // frees the items at 10 and 11; those after move down
        model.erase(model.begin() + 5, model.begin() + 15);
        same("deleted");
        TvxLargeVector<TCounted *> inserted{nullptr, new TCounted(live), nullptr};
        model.insert(model.begin() + 2, inserted.begin(), inserted.end());
        list.InsertRange(2, std::move(inserted));
        same("inserted");
        TvxLargeVector<TCounted *> taken = list.ExtractRange(1, 4);  // no longer owned
        EXPECT_EQ(std::vector<TCounted *>(taken.begin(), taken.end()),
                  std::vector<TCounted *>(model.begin() + 1, model.begin() + 5));
        model.erase(model.begin() + 1, model.begin() + 5);
        for (TCounted *item : taken)
            delete item;
        same("extracted");
        EXPECT_EQ(list.IndexOf(model[0]), 0);
        EXPECT_EQ(list.IndexOf(model.back()), int(model.size()) - 1);
        EXPECT_THROW(list.Items(list.Count()), std::out_of_range);
        // More than a quarter of the places made: the array form, same answers.
        for (int i = 0; i < list.Count(); i += 3) {
            auto *item = new TCounted(live);
            list.SetItems(i, item);  // an item there before is freed
            model[size_t(i)] = item;
        }
        EXPECT_TRUE(list.IsDense());
        same("dense");
        list.DeleteRange(0, 7);
        model.erase(model.begin(), model.begin() + 7);
        same("dense deleted");
        list.Clear();
        model.clear();
        EXPECT_FALSE(list.IsDense());
        same("cleared");
    }
    EXPECT_EQ(live, 0);
}

// The lines' word lists: each step is done on a std::vector too, and the two
// must hold the same items (AddressSanitizer watches the moves and frees).
TEST(TextHelpers, CompactListDoesWhatAVectorDoes)
{
    TvxCompactList<std::unique_ptr<int>> list;
    std::vector<int> expected;
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
    EXPECT_THROW(list.at(0), std::out_of_range);
    auto same = [&](const char *AStep) {
        std::vector<int> items;
        for (const auto &item : list)
            items.push_back(*item);
        EXPECT_EQ(items, expected) << AStep;
        EXPECT_EQ(list.size(), expected.size()) << AStep;
    };
    for (int i = 0; i < 9; ++i) {  // past the first two growths
        list.emplace_back(std::make_unique<int>(i));
        expected.push_back(i);
    }
    same("appended");
    const int *third = list[2].get();
    list.insert(list.begin(), std::make_unique<int>(100));
    expected.insert(expected.begin(), 100);
    list.insert(list.begin() + 5, std::make_unique<int>(101));
    expected.insert(expected.begin() + 5, 101);
    list.insert(list.end(), std::make_unique<int>(102));
    expected.push_back(102);
    same("inserted at the front, inside and at the end");
    EXPECT_EQ(list.at(3).get(), third) << "items move, what they own stays";
    list.erase(list.begin());
    expected.erase(expected.begin());
    list.erase(list.begin() + 4);
    expected.erase(expected.begin() + 4);
    list.erase(list.end() - 1);
    expected.pop_back();
    same("erased at the front, inside and at the end");
    EXPECT_EQ(*list.front(), 0);
    EXPECT_EQ(*list.back(), 8);
    const size_t capacity = list.capacity();
    list.clear();
    expected.clear();
    same("cleared");
    EXPECT_EQ(list.capacity(), capacity);
    list.reserve(40);
    EXPECT_GE(list.capacity(), 40u);
    list.push_back(std::make_unique<int>(7));
    expected.push_back(7);
    same("reused");
    // An empty list is one pointer.
    EXPECT_EQ(sizeof(TvxCompactList<std::unique_ptr<int>>), sizeof(void *));
}

// The pool the text and visual lines come from: slots are distinct and
// reused, a block whose slots all came back goes (one empty block is kept),
// and two threads may use it at once.
TEST(TextHelpers, SlotPoolHandsOutAndTakesBackSlots)
{
    for (const size_t size : {size_t(1), size_t(24), size_t(32), size_t(40), size_t(1000)}) {
        SCOPED_TRACE(size);
        TvxSlotPool pool(size);
        // Enough slots for several blocks.
        const size_t count = 3 * TvxSlotPool::cBlockSize / std::max<size_t>(size, 8) + 5;
        std::vector<char *> slots;
        for (size_t i = 0; i < count; ++i) {
            auto *slot = static_cast<char *>(pool.Allocate());
            ASSERT_EQ(reinterpret_cast<quintptr>(slot) % 8, 0u);
            std::fill_n(slot, size, char(i));  // the whole slot is usable
            slots.push_back(slot);
        }
        std::vector<char *> sorted = slots;
        std::sort(sorted.begin(), sorted.end());
        for (size_t i = 1; i < sorted.size(); ++i)
            ASSERT_GE(size_t(sorted[i] - sorted[i - 1]), size) << "slots overlap";
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(slots[i][size - 1], char(i)) << "a slot kept its bytes";
        const size_t full = pool.BlockCount();
        EXPECT_GE(full, 3u);
        // Every other slot back: the blocks stay, and the freed slots are reused.
        for (size_t i = 0; i < count; i += 2)
            pool.Free(slots[i]);
        EXPECT_EQ(pool.BlockCount(), full);
        for (size_t i = 0; i < count; i += 2)
            slots[i] = static_cast<char *>(pool.Allocate());
        EXPECT_EQ(pool.BlockCount(), full) << "no new block while freed slots wait";
        // All back: one empty block is left.
        for (char *slot : slots)
            pool.Free(slot);
        EXPECT_EQ(pool.BlockCount(), 1u);
        pool.Free(nullptr);
    }

    TvxSlotPool shared(32);
    auto churn = [&shared](int ASeed) {
        std::vector<int *> held;
        for (int i = 0; i < 20000; ++i) {
            if (held.size() > 500 && i % 3 == 0) {
                shared.Free(held.back());
                held.pop_back();
            }
            auto *slot = static_cast<int *>(shared.Allocate());
            *slot = ASeed + i;
            held.push_back(slot);
        }
        bool intact = true;
        for (size_t i = 0; i < held.size(); ++i)
            intact = intact && *held[i] >= ASeed && *held[i] < ASeed + 20000;
        for (int *slot : held)
            shared.Free(slot);
        return intact;
    };
    bool other = false;
    std::thread thread([&] { other = churn(1000000); });
    const bool mine = churn(0);
    thread.join();
    EXPECT_TRUE(mine);
    EXPECT_TRUE(other);
    EXPECT_EQ(shared.BlockCount(), 1u);
}

TEST(KeywordsList, KeepsKeywordsAsAddedAndFindsThemInAnyCase)
{
    TvxKeywordsList list;
    list.Add(QStringLiteral("Select"));
    list.Add(QStringLiteral("FROM"));
    EXPECT_TRUE(list.Contains(QStringLiteral("SELECT")));
    EXPECT_TRUE(list.Contains(QStringLiteral("from")));
    EXPECT_FALSE(list.Contains(QStringLiteral("where")));
    EXPECT_THROW(list.Add(QStringLiteral("sElEcT")), EvxDictionaryError);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(QStringList(list.begin(), list.end()), QStringList({"Select", "FROM"}));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);

    TvxTemplatesList templates;
    templates.Add(QStringLiteral("sel"), new TvxTemplateInfo(ttCode, QStringLiteral("sel"), QStringLiteral("SELECT | FROM"),
                                                             QStringLiteral("select statement")));
    EXPECT_EQ(templates.Items(QStringLiteral("sel"))->Template(), QStringLiteral("SELECT | FROM"));
    EXPECT_EQ(templates.Items(QStringLiteral("sel"))->TemplateType(), ttCode);
}

TEST(TextHelpers, TheLibraryReadsItsTextsFromTheTextEditorSection)
{
    TvxQBLocalizerStandalone *localizer = TextEditorLocalizer();
    ASSERT_NE(localizer, nullptr);
    EXPECT_EQ(localizer->GetSectionName(), QStringLiteral("TextEditor"));
    EXPECT_EQ(TextEditorLocalizer(), localizer);
    const int index = LanguageManager()->AddLanguageFromString(
        QStringLiteral("Test"), QStringLiteral("[TextEditor]\nvxQBTextEditorUndo=Rückgängig\n"));
    LanguageManager()->SetCurrentLanguageIndex(index);
    EXPECT_EQ(localizer->ReadWideString(QStringLiteral("vxQBTextEditorUndo"), QStringLiteral("Undo")),
              QStringLiteral("Rückgängig"));
    LanguageManager()->SetCurrentLanguageIndex(-1);
    LanguageManager()->DeleteLanguage(index);
}

} // namespace
