#include "editor/vxSqlTextColorizer.h"

#include "core/vxBaseSyntaxProvider.h"
#include "core/vxProviderRegistries.h"
#include "core/vxScanner.h"
#include "core/vxUpdatable.h"
#include "editor/vxKeywordLists.h"
#include "editor/vxTextHelpers.h"

#include <QChar>

#include <algorithm>

std::unique_ptr<TvxBaseScanner> CreateDialectScanner(TvxBaseSyntaxProvider *AProvider)
{
    if (AProvider)
        return AProvider->CreateScanner();
    if (!vxStartupDetail::RegistriesExist() || SyntaxProviders()->Count() == 0)
        return nullptr;
    TvxSyntaxProviderClass providerClass =
        SyntaxProviders()->FindClassByClassName(QStringLiteral("TvxUniversalSyntaxProvider"));
    if (!providerClass)
        providerClass = SyntaxProviders()->Items(0);
    std::unique_ptr<TvxBaseSyntaxProvider> provider(CreateSyntaxProvider(providerClass));
    return provider ? provider->CreateScanner() : nullptr;
}

// --- keyword look-up --------------------------------------------------------------

size_t TvxKeywordLookup::THash::operator()(QStringView AText) const
{
    // FNV-1a over the case-folded code units, as the case-insensitive compare sees them.
    size_t hash = 14695981039346656037ull;
    for (const QChar c : AText) {
        hash ^= size_t(QChar::toCaseFolded(c.unicode()));
        hash *= 1099511628211ull;
    }
    return hash;
}

void TvxKeywordLookup::Add(QStringView AWord, TvxColorKind AKind)
{
    const auto it = fWords.find(AWord);
    if (it == fWords.end())
        fWords.emplace(AWord.toString(), AKind);
    else if (AKind == ckAdvancedKeyword)
        it->second = AKind;
}

TvxColorKind TvxKeywordLookup::Find(QStringView AWord) const
{
    const auto it = fWords.find(AWord);
    return it == fWords.end() ? ckNormalText : it->second;
}

TvxKeywordLookup TvxKeywordLookup::FromDocument(const TvxTextDocument *ADocument)
{
    TvxKeywordLookup lookup;
    if (!ADocument)
        return lookup;
    if (const TvxKeywordsList *keywords = ADocument->SimpleKeywords())
        for (const QString &keyword : *keywords)
            lookup.Add(keyword, ckKeyword);
    if (const TvxTemplatesList *templates = ADocument->AdvancedKeywords())
        for (const auto &entry : *templates)
            lookup.Add(entry.first, ckAdvancedKeyword);
    return lookup;
}

// --- the span parse ---------------------------------------------------------------

namespace {

class TSqlSpanParser : public TvxSpanParser
{
public:
    TSqlSpanParser(std::shared_ptr<const TvxTextSource> ASource, std::unique_ptr<TvxBaseScanner> AScanner,
                   std::vector<int> AStringKinds, TvxKeywordLookup AKeywords)
        : fSource(std::move(ASource)), fLength(fSource->Length()), fScanner(std::move(AScanner)),
          fStringKinds(std::move(AStringKinds)), fKeywords(std::move(AKeywords))
    {
    }

    qint32 TextLength() const override { return fLength; }

    qint32 ParseGlobalSpans(qint32 AStart, qint32 AStop, TvxColorSpanDynArray &AList) override
    {
        qint32 result = AStart;
        // The worker's own copy, taken once on its first call.
        if (fSource) {
            // Shared with the region parse when it copies the same text.
            fShared = fSource->SharedCopy();
            if (fShared)
                fText = *fShared;
            fSource.reset();
        }
        if (IsParseCancelled())
            return result;
        fScanner->Init(AStart <= 1 ? fText : fText.mid(AStart - 1));
        const qint32 base = std::max(AStart, 1);
        qint32 numberEnd = -1;  // end of the number span just made, for glued word characters
        for (qint32 count = 0;; ++count) {
            // The flag is an atomic load: poll it every few tokens.
            if ((count & 63) == 0 && IsParseCancelled())
                return result;
            const TvxToken token = fScanner->ReadNextToken();
            if (token.IsEof())
                break;
            const qint32 offset = base + token.offset();
            result = offset + token.length();
            const QStringView text = token.view();
            TvxColorSpanType type = stWord;
            TvxColorKind kind = ckNormalText;
            if (token.isComment()) {
                type = stComments;
                kind = ckComment;
            } else if (std::find(fStringKinds.begin(), fStringKinds.end(), token.kind()) != fStringKinds.end()) {
                type = stStringConst;
                kind = ckString;
            } else if (!text.isEmpty() && offset == numberEnd && TvxTextHelpers::IsWordChar(text[0].unicode())) {
                // A number with letters glued to it (12abc) is one number.
                AList.back().Length += token.length();
                numberEnd = result;
                continue;
            } else if (!text.isEmpty() && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9')) {
                type = stNumber;
                kind = ckNumber;
            } else if (!text.isEmpty() && token.kind() != vxTokenSpace && token.kind() != vxTokenEol) {
                kind = fKeywords.Find(text);
            }
            if (kind != ckNormalText) {
                AList.push_back(TvxColorSpan{offset, token.length(), type, kind});
                numberEnd = kind == ckNumber ? result : -1;
            } else {
                numberEnd = -1;
            }
            // The token holding the stop offset is the last one.
            if (result > AStop)
                break;
        }
        return result;
    }

private:
    std::shared_ptr<const TvxTextSource> fSource;
    qint32 fLength = 0;
    std::shared_ptr<const QString> fShared;
    QString fText;
    std::unique_ptr<TvxBaseScanner> fScanner;
    std::vector<int> fStringKinds;
    TvxKeywordLookup fKeywords;
};

} // namespace

// --- the colorizer ----------------------------------------------------------------

TvxSqlTextColorizer::TvxSqlTextColorizer(TvxTextDocument *ADocument, IvxJobScheduler *AScheduler)
    : TvxTextColorizer(ADocument, AScheduler)
{
}

TvxSqlTextColorizer::~TvxSqlTextColorizer()
{
    if (fSyntaxProvider)
        fSyntaxProvider->OnDestroyEvent()->RemoveHandler(vxMethod<&TvxSqlTextColorizer::ProviderDestroying>(this));
}

void TvxSqlTextColorizer::SetSyntaxProvider(TvxBaseSyntaxProvider *AValue)
{
    if (fSyntaxProvider == AValue)
        return;
    if (fSyntaxProvider)
        fSyntaxProvider->OnDestroyEvent()->RemoveHandler(vxMethod<&TvxSqlTextColorizer::ProviderDestroying>(this));
    fSyntaxProvider = AValue;
    if (fSyntaxProvider)
        fSyntaxProvider->OnDestroyEvent()->AddHandler(vxMethod<&TvxSqlTextColorizer::ProviderDestroying>(this));
    fLineScanner.reset();
    if (Document())
        RestartParse();
}

void TvxSqlTextColorizer::ProviderDestroying(QObject *ASender)
{
    Q_UNUSED(ASender);
    CancelParse();
    fSyntaxProvider = nullptr;
    fLineScanner.reset();
}

std::unique_ptr<TvxBaseScanner> TvxSqlTextColorizer::CreateLineScanner() const
{
    return CreateDialectScanner(fSyntaxProvider);
}

void TvxSqlTextColorizer::ParseLine(TvxTextDocument *ADocument, TvxTextLine *ALine)
{
    Q_UNUSED(ADocument);
    if (ALine->FullLength() == 0)
        return;
    if (!fLineScanner)
        fLineScanner = CreateLineScanner();
    if (!fLineScanner) {
        vxParsePlainLine(ALine);
        return;
    }
    QString text = ALine->Text();
    // The terminator is cut off and added as a word of its own at the end.
    QString terminator;
    if (text.endsWith(QLatin1String("\r\n")))
        terminator = QStringLiteral("\r\n");
    else if (text.endsWith(QLatin1Char('\n')))
        terminator = QStringLiteral("\n");
    else if (text.endsWith(QLatin1Char('\r')))
        terminator = QStringLiteral("\r");
    text.chop(terminator.size());

    // The words are collected first: the line allocates their list once.
    fLineWords.clear();
    const auto addWord = [this](TvxTextWordType AType, qint32 AStart, qint32 ALength) {
        fLineWords.push_back({AType, AStart, ALength});
    };
    fLineScanner->Init(text);
    qint32 column = 1;
    for (;;) {
        const TvxToken token = fLineScanner->ReadNextToken();
        if (token.IsEof())
            break;
        const qint32 start = token.offset() + 1;
        if (start > column)
            addWord(wtWords, column, start - column);  // characters no token took
        const QStringView view = token.view();
        if (token.kind() == vxTokenSpace) {
            qint32 i = 0;
            while (i < view.size()) {
                if (view[i] == QLatin1Char('\t')) {
                    addWord(wtTab, start + i, 1);
                    ++i;
                    continue;
                }
                qint32 end = i;
                while (end < view.size() && view[end] != QLatin1Char('\t'))
                    ++end;
                addWord(wtSpace, start + i, end - i);
                i = end;
            }
        } else if (token.kind() == vxTokenEol) {
            addWord(wtTerminator, start, token.length());
            ALine->SetTerminator(view);
        } else if (token.length() > 0) {
            addWord(wtWords, start, token.length());
        }
        column = start + token.length();
    }
    if (column <= text.size())
        addWord(wtWords, column, qint32(text.size()) - column + 1);
    if (!terminator.isEmpty()) {
        addWord(wtTerminator, qint32(text.size()) + 1, qint32(terminator.size()));
        ALine->SetTerminator(terminator);
    }
    ALine->ReserveWords(fLineWords.size());
    for (const TLineWord &word : fLineWords)
        ALine->AddWord(word.Type, word.Start, word.Length);
}

std::unique_ptr<TvxSpanParser> TvxSqlTextColorizer::CreateSpanParser()
{
    if (!fSyntaxProvider || !Document())
        return nullptr;
    std::unique_ptr<TvxBaseScanner> scanner = fSyntaxProvider->CreateScanner();
    if (!scanner)
        return nullptr;
    return std::make_unique<TSqlSpanParser>(Document()->TextSource(), std::move(scanner),
                                            fSyntaxProvider->GetStringTokenIds(),
                                            TvxKeywordLookup::FromDocument(Document()));
}
