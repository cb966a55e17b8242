/*
 * Converts identifier text between its quoted and bare forms, expands a name into the full names
 * it may stand for, orders names, and caches yes/no answers by text. Name work goes through the
 * SQL context, which supplies the syntax provider and the metadata container's defaults. The cache
 * is an open-addressing hash table: look-ups and inserts share one probe, which relies on the
 * table never being more than half full.
 */
#include "core/vxIdentifiers.h"

#include <cstdint>
#include <cstring>

#include "core/vxASTLists.h"
#include "core/vxASTTokens.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataContainer.h"
#include "platform/Exception.h"

#include <cstdint>
#include <memory>

using namespace vxplatform;

QString UnquoteIdentText(const QString &AText, const QString &AQuoteBegin, const QString &AQuoteEnd)
{
    VX_ASSERT(!AText.isEmpty());
    VX_ASSERT(!AQuoteBegin.isEmpty());
    VX_ASSERT(AQuoteEnd.size() == 1);
    // Text too short to hold both quotes, or without the opening one, comes back unchanged: a lone
    // " has size 1, below 1 + 1.
    if (AText.size() < AQuoteBegin.size() + AQuoteEnd.size() || !AText.startsWith(AQuoteBegin, Qt::CaseInsensitive))
        return AText;
    QString inner = AText.mid(AQuoteBegin.size(), AText.size() - AQuoteBegin.size() - 1);
    // A doubled closing quote stands for one: "a""b" gives a"b.
    inner.replace(AQuoteEnd + AQuoteEnd, AQuoteEnd);
    return inner;
}

QString QuoteIdentText(const QString &AText, const QString &AQuoteBegin, const QString &AQuoteEnd)
{
    VX_ASSERT(!AText.isEmpty());
    QString inner = AText;
    // Only the closing quote is doubled, as it alone could end the identifier early: a]b between [
    // and ] becomes [a]]b].
    if (!AQuoteEnd.isEmpty())
        inner.replace(AQuoteEnd, AQuoteEnd + AQuoteEnd);
    return AQuoteBegin + inner + AQuoteEnd;
}

QString QuoteStringLiteral(const QString &AText)
{
    QString inner = AText;
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

// The name as written comes first, then the completed ones. For t with default database db and
// default schemas a and b: t, db.a.t, db.b.t. The caller owns the list.
TSQLQualifiedNamesList *GetNameCandidates(TSQLQualifiedName *AName)
{
    VX_ASSERT(AName != nullptr && AName->Count() > 0);
    TvxBaseSQLContext *context = AName->SQLContext();
    auto result = std::make_unique<TSQLQualifiedNamesList>(context);
    result->Add(AName->Clone(context));

    TvxBaseSyntaxProvider *provider = context->SyntaxProvider();
    // Without a provider, schemas count as supported.
    const bool schemas = !provider || provider->IsSupportSchemas();
    TvxMetadataContainer *catalog = context->MetadataContainer();

    // A database given in the name wins over the container's default; with neither, candidates
    // carry none.
    std::unique_ptr<TSQLQualifiedName> database(context->ExtractDatabaseFromFullName(AName));
    if (!database && catalog && catalog->DefaultDatabaseName() && !IsQualifiedNameEmpty(catalog->DefaultDatabaseName()))
        database.reset(catalog->DefaultDatabaseName()->Clone(context));

    // database + [schema] + object name
    auto candidate = [&](TastToken *ASchema) {
        TSQLQualifiedName *name = TSQLQualifiedName::Create(context);
        result->Add(name);
        if (database)
            name->AddName(database.get());
        if (ASchema)
            name->AddName(ASchema->Clone(context));
        name->AddName(AName->Items(0)->Clone(context));
    };

    if (!schemas) {
        candidate(nullptr);
    } else if (AName->Count() >= 2 && AName->Items(1) && !AName->Items(1)->IsEmpty()) {
        candidate(AName->Items(1));
    } else if (catalog && catalog->DefaultSchemaNames()) {
        // One candidate per default schema, in the collection's order; an empty collection leaves
        // just the name as written.
        TSQLIdentifiersCollection *defaults = catalog->DefaultSchemaNames();
        for (int i = 0; i < defaults->Count(); ++i)
            candidate(defaults->Items(i));
    }
    return result.release();
}

int CompareTokenTexts(TastToken *t1, TastToken *t2)
{
    VX_ASSERT(t1 != nullptr && t2 != nullptr);
    return t1->Token().compare(t2->Token(), Qt::CaseInsensitive);
}

// Names without a link sort first, then links decide, then the part count, and only then the
// texts.
int CompareNamesForOrder(TSQLQualifiedName *AName1, TSQLQualifiedName *AName2)
{
    VX_ASSERT(AName1 != nullptr && AName2 != nullptr);
    TSQLQualifiedName *link1 = AName1->DBLink;
    TSQLQualifiedName *link2 = AName2->DBLink;
    if (!link1 && link2)
        return -1;
    if (link1 && !link2)
        return 1;
    if (link1 && link2) {
        const int result = CompareNamesForOrder(link1, link2);
        if (result != 0)
            return result;
    }
    if (AName1->Count() != AName2->Count())
        return AName1->Count() < AName2->Count() ? -1 : 1;
    // Runs from the last item down to the object name at 0, so outer qualifiers weigh more; a null
    // part sorts before a present one.
    for (int i = AName1->Count() - 1; i >= 0; --i) {
        TastToken *a = AName1->Items(i);
        TastToken *b = AName2->Items(i);
        if (!a || !b) {
            if (a != b)
                return a ? 1 : -1;
            continue;
        }
        const int result = CompareTokenTexts(a, b);
        if (result != 0)
            return result;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// TvxTextAnswers

size_t TvxTextAnswers::HashOf(QStringView AText)
{
    // Eight bytes (four UTF-16 units) a step, each mixed in by a multiply.
    const auto *bytes = reinterpret_cast<const unsigned char *>(AText.data());
    size_t left = static_cast<size_t>(AText.size()) * sizeof(QChar);
    // Seeding with the byte length separates texts whose mixed words would otherwise agree.
    std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ left;
    for (; left >= 8; bytes += 8, left -= 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes, 8);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    }
    if (left > 0) {
        // The last one to three units.
        std::uint64_t word = 0;
        // The length is always even here, so i + 1 stays in range.
        for (size_t i = 0; i < left; i += 2)
            word = (word << 16) | (std::uint64_t(bytes[i]) | (std::uint64_t(bytes[i + 1]) << 8));
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
    }
    // Slots are picked by the low bits, so the high ones are folded into them.
    return static_cast<size_t>(hash ^ (hash >> 29));
}

// Returns the text's entry or the free slot where it belongs. The table must be non-empty, its
// size a power of two for the mask, and hold a free slot, or the loop would not end.
size_t TvxTextAnswers::Slot(QStringView AText, size_t AHash) const
{
    const size_t mask = fEntries.size() - 1;
    const size_t bytes = static_cast<size_t>(AText.size()) * sizeof(QChar);
    for (size_t i = AHash & mask;; i = (i + 1) & mask) {
        const TEntry &entry = fEntries[i];
        if (!entry.Used)
            return i;
        // An empty text may have no characters at all (a null pointer).
        if (entry.Hash == AHash && entry.Text.size() == AText.size() &&
            (bytes == 0 || std::memcmp(entry.Text.constData(), AText.data(), bytes) == 0))
            return i;
    }
}

int TvxTextAnswers::Find(QStringView AText) const
{
    // Also guards the unallocated table, whose mask would wrap around.
    if (fCount == 0)
        return -1;
    const TEntry &entry = fEntries[Slot(AText, HashOf(AText))];
    return entry.Used ? int(entry.Answer) : -1;
}

void TvxTextAnswers::Insert(const QString &AText, bool AAnswer)
{
    // Growing comes before the probe because it moves entries. With 64 slots, the 33rd text gives
    // 66 > 64 and doubles the table.
    if (static_cast<size_t>(fCount + 1) * 2 > fEntries.size())
        Grow();
    const size_t hash = HashOf(AText);
    TEntry &entry = fEntries[Slot(AText, hash)];
    if (!entry.Used) {
        entry.Text = AText;
        entry.Hash = hash;
        entry.Used = true;
        ++fCount;
    }
    // A text already present just gets the new answer.
    entry.Answer = AAnswer;
}

void TvxTextAnswers::Clear()
{
    fEntries.clear();
    fCount = 0;
}

void TvxTextAnswers::Grow()
{
    std::vector<TEntry> old(fEntries.empty() ? 64 : fEntries.size() * 2);
    // After the swap, Slot probes the new, larger table; stored hashes spare rehashing the texts,
    // and fCount stays as it was.
    old.swap(fEntries);
    for (TEntry &entry : old)
        if (entry.Used)
            fEntries[Slot(entry.Text, entry.Hash)] = std::move(entry);
}
