/*
 * Turns text into typed words and coloured spans with the tokens of a dialect's scanner. ParseLine
 * and ColorEditedLines scan single lines at once with the shared fLineScanner, while
 * CreateSpanParser hands the background parse an object with its own scanner, text source and
 * keyword look-up. That parser reads through TvxSqlTokenStream, which feeds the scanner one window
 * at a time and gives up once the text has changed. What a single line cannot decide, such as an
 * open comment, is marked unsettled and left to the background parse.
 */
#include "editor/vxSqlTextColorizer.h"

#include "core/vxBaseSyntaxProvider.h"
#include "core/vxProviderRegistries.h"
#include "core/vxScanner.h"
#include "core/vxUpdatable.h"
#include "editor/vxKeywordLists.h"
#include "editor/vxTextHelpers.h"

#include <QChar>

#include <algorithm>
#include <limits>

// Without a provider the scanner comes from a temporary one, of the universal class or else the
// first registered. That provider is deleted on return while the scanner lives on, so a scanner
// must not depend on its provider. Callers have to be ready for null.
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
        // Folding makes "Select" and "SELECT" hash alike, as keys that compare equal must. The
        // product may overflow; unsigned arithmetic wraps, so the result stays defined.
        hash ^= size_t(QChar::toCaseFolded(c.unicode()));
        hash *= 1099511628211ull;
    }
    return hash;
}

// The first kind given stays, except that ckAdvancedKeyword wins over an earlier one. So "count"
// as a simple keyword and "COUNT" as a template make one advanced entry, in whichever order they
// arrive.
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

// --- the token stream -------------------------------------------------------------

TvxSqlTokenStream::TvxSqlTokenStream(TvxBaseScanner *AScanner, std::shared_ptr<const TvxTextSource> ASource,
                                     qint32 AFrom, qint32 AWindow)
    : fScanner(AScanner), fSource(std::move(ASource)), fBase(std::max(AFrom, 0)),
      fWindow(std::max(AWindow, 4 * cMargin)), fSize(fWindow)
{
    fStale = !fSource;
}

// Counts as pinned from the start because there is no source to ask, and the window spans at least
// the whole text, so the first load is final.
TvxSqlTokenStream::TvxSqlTokenStream(TvxBaseScanner *AScanner, const QString &AText, qint32 AFrom)
    : fScanner(AScanner), fText(AText), fPinned(true), fTextLength(qint32(AText.size())),
      fBase(std::clamp(AFrom, 0, qint32(AText.size()))), fWindow(std::max(qint32(AText.size()), 4 * cMargin)),
      fSize(fWindow)
{
}

bool TvxSqlTokenStream::Load()
{
    // The first load fixes fChanges and the length; later windows are copied under the same
    // fChanges. Only now that the length is known can a start beyond the text be brought back to
    // its end.
    if (!fPinned) {
        if (!fSource->Pin(fChanges, fTextLength))
            return false;
        fPinned = true;
        fBase = std::min(fBase, fTextLength);
    }
    const qint32 length = std::min(fSize, fTextLength - fBase);
    fFinal = fBase + length >= fTextLength;
    QString window;
    if (fSource) {
        if (!fSource->CopyRange(fChanges, fBase, length, window))
            return false;
    } else {
        window = fBase == 0 && fFinal ? fText : fText.mid(fBase, length);
    }
    if (fLineStarts) {
        // Up to the window's end; a window's last character may be the CR
        // of a CR LF that goes on in the next window (which covers it).
        const qint32 stop = fFinal ? length : length - 1;
        const QChar *data = window.constData();
        qint32 i = std::max(fScannedTo - fBase, 0);
        for (; i < stop; ++i) {
            const QChar c = data[i];
            if (c == QLatin1Char('\r')) {
                if (i + 1 < length && data[i + 1] == QLatin1Char('\n'))
                    ++i;
                // Stores the 1-based offset of the character after the break. In "ab\r\ncd" the CR
                // is at index 2, the LF moves i to 3, and 3 + 2 gives 5, the place of "c".
                fLineStarts->push_back(fBase + i + 2);
            } else if (c == QLatin1Char('\n')) {
                fLineStarts->push_back(fBase + i + 2);
            }
        }
        fScannedTo = std::max(fScannedTo, fBase + i);
    }
    fScanner->Init(window);
    fWindowLength = length;
    fLastEnd = 0;
    fLoaded = true;
    return true;
}

bool TvxSqlTokenStream::Next(TvxToken &AToken, qint32 &AOffset)
{
    while (!fStale) {
        if (!fLoaded && !Load()) {
            fStale = true;
            break;
        }
        const TvxToken token = fScanner->ReadNextToken();
        const qint32 end = token.offset() + token.length();
        // Outside the final window a token is accepted only when it ends at least cMargin before
        // the window's end, since a later one may be cut off or read differently with more text.
        // With a window of 1000 and a margin of 100, a token at 880 ending at 905 is refused, and
        // the next window starts at fBase + 880.
        if (fFinal || (!token.IsEof() && end <= fWindowLength - cMargin)) {
            AToken = token;
            AOffset = fBase + token.offset();
            fLastEnd = end;
            return true;
        }
        // Near the window's end: the next window starts at this token (or,
        // at the window's end, after the last token given).
        const qint32 resume = token.IsEof() ? fLastEnd : token.offset();
        // No progress is possible from this start, as with a comment longer than the window, so
        // the same place is read again at twice the size until the token fits or the window is
        // final. The cap keeps the doubling within qint32.
        if (resume <= 0) {
            fSize = fSize > std::numeric_limits<qint32>::max() / 2 ? std::numeric_limits<qint32>::max() : fSize * 2;
        } else {
            fBase += resume;
            fSize = fWindow;
        }
        fLoaded = false;
    }
    return false;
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

    // Appends spans from the 1-based AStart on and returns the position after the last token read.
    // A cancelled or stale parse returns how far it got, with the spans made so far left in AList.
    qint32 ParseGlobalSpans(qint32 AStart, qint32 AStop, TvxColorSpanDynArray &AList) override
    {
        qint32 result = AStart;
        if (IsParseCancelled())
            return result;
        // The text is read a window at a time: no copy of the whole of it.
        TvxSqlTokenStream stream(fScanner.get(), fSource, std::max(AStart, 1) - 1);
        qint32 numberEnd = -1;  // end of the number span just made, for glued word characters
        TvxToken token;
        qint32 at = 0;
        for (qint32 count = 0;; ++count) {
            // The flag is an atomic load: poll it every few tokens.
            if ((count & 63) == 0 && IsParseCancelled())
                return result;
            if (!stream.Next(token, at))
                return result;  // the text changed: the parse is stale
            if (token.IsEof())
                break;
            const qint32 offset = at + 1;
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
                AList.back().SetLength(qint64(AList.back().Length) + token.length());
                // Moved along so that a further glued token also joins the number. For "12abc"
                // split into "12" and "abc" at offset 1, the span has length 2 and numberEnd is 3;
                // "abc" starts there and the length becomes 5.
                numberEnd = result;
                continue;
            } else if (!text.isEmpty() && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9')) {
                type = stNumber;
                kind = ckNumber;
            } else if (!text.isEmpty() && token.kind() != vxTokenSpace && token.kind() != vxTokenEol) {
                kind = fKeywords.Find(text);
            }
            if (kind != ckNormalText) {
                TvxColorSpan::MakeSpans(AList, offset, token.length(), type, kind);
                numberEnd = kind == ckNumber ? result : -1;
            } else {
                // Any other token ends the chance to extend, so AList.back() above is sure to be
                // the number just made.
                numberEnd = -1;
            }
            // The token holding the stop offset is the last one.
            if (result > AStop)
                break;
        }
        return result;
    }

private:
    // Declared before fLength, which is initialised from it after the constructor argument has
    // been moved away.
    std::shared_ptr<const TvxTextSource> fSource;
    qint32 fLength = 0;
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

// Takes the handler off a provider that may outlive the colorizer and would otherwise call into a
// destroyed object.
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

// The parse is cancelled before the provider is forgotten. Clearing the pointer also keeps the
// destructor and SetSyntaxProvider from removing a handler from a provider that no longer exists.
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

// With a scanner, the words cover the line from column 1 to its end without gaps: column is the
// first 1-based position not yet covered, and text the scanner passes over is added as plain
// words.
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
                // A run of blanks is cut at each tab, which becomes a word of its own. Blank, tab
                // and two blanks starting at column 3 give a space at 3, a tab at 4 and a space of
                // length 2 at 5.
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

// Recolours a few lines right after an edit, each scanned alone. Without a provider nothing is
// coloured here, although ParseLine can still split words with a fallback scanner.
void TvxSqlTextColorizer::ColorEditedLines(qint32 AOffset, qint32 ALength)
{
    TvxTextDocument *document = Document();
    if (!fSyntaxProvider || !document || document->LineCount() == 0)
        return;
    const int first = document->LineIndexOfOffset(AOffset);
    const int last = document->LineIndexOfOffset(AOffset + ALength);
    // A paste of many lines is left to the background parse.
    constexpr int cMaxLines = 8;
    if (last - first >= cMaxLines)
        return;
    if (!fLineScanner)
        fLineScanner = CreateLineScanner();
    if (!fLineScanner)
        return;
    const std::vector<int> stringKinds = fSyntaxProvider->GetStringTokenIds();
    TvxColorSpanDynArray spans;
    for (int i = first; i <= last; ++i) {
        TvxTextLine *line = document->Lines(i);
        const qint32 from = line->Offset();
        const qint32 to = from + line->Length();
        // Scanning starts fresh at the line's first character, so a line that may begin inside a
        // comment or string from above would be coloured wrongly and is left out.
        if (IsUnsettled(from) || SpansCrossLine(from, to))
            continue;
        const QString text = line->Text().left(line->Length());
        spans.clear();
        qint32 numberEnd = -1;
        fLineScanner->Init(text);
        bool crosses = false;
        for (;;) {
            const TvxToken token = fLineScanner->ReadNextToken();
            if (token.IsEof())
                break;
            const qint32 offset = from + token.offset();
            const qint32 end = offset + token.length();
            const QStringView view = token.view();
            TvxColorSpanType type = stWord;
            TvxColorKind kind = ckNormalText;
            if (token.isComment()) {
                type = stComments;
                kind = ckComment;
            } else if (std::find(stringKinds.begin(), stringKinds.end(), token.kind()) != stringKinds.end()) {
                type = stStringConst;
                kind = ckString;
            } else if (!view.isEmpty() && offset == numberEnd && TvxTextHelpers::IsWordChar(view[0].unicode())) {
                spans.back().SetLength(qint64(spans.back().Length) + token.length());
                numberEnd = end;
                continue;
            } else if (!view.isEmpty() && view[0] >= QLatin1Char('0') && view[0] <= QLatin1Char('9')) {
                type = stNumber;
                kind = ckNumber;
            } else if (!view.isEmpty() && token.kind() != vxTokenSpace && token.kind() != vxTokenEol) {
                kind = GetWordColorKind(document, view.toString());
            }
            if (kind != ckNormalText) {
                // A comment or string left open at the line's end may go on
                // over the next lines: the background parse decides.
                const bool open =
                    (kind == ckString && !(view.size() >= 2 && view.back() == view.front())) ||
                    (kind == ckComment && view.startsWith(QLatin1String("/*")) &&
                     !(view.size() >= 4 && view.endsWith(QLatin1String("*/"))));
                if (open && end >= to) {
                    MarkUnsettledFrom(offset);
                    crosses = true;
                    break;
                }
                TvxColorSpan::MakeSpans(spans, offset, token.length(), type, kind);
                numberEnd = kind == ckNumber ? end : -1;
            } else {
                numberEnd = -1;
            }
        }
        // Skipped for a crossing line, whose new spans are dropped; otherwise the call is made
        // even with an empty list, so colours of removed words do not linger.
        if (!crosses)
            ReplaceSpans(from, to, spans);
    }
}

// Gives the parser its own scanner, since fLineScanner stays in use for single lines, and its own
// string kinds and keywords, so that it needs neither the provider nor the document's lists.
// Unlike ParseLine, it has no fallback dialect.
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
