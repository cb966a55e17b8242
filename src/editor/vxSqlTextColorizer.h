#pragma once
// The colorizer of the SQL editor: the dialect's own scanner decides what a
// word is. Lines are split into the words the painter and the caret work
// with; the background span parse colours comments, string constants,
// numbers, keywords (the document's simple keyword list) and function names
// (its advanced keyword list; a name in both lists is a function).
//
// The dialect is the syntax provider set by the editor (not owned; the
// colorizer lets go of it when the provider is destroyed). Without one,
// lines are still split with the universal dialect's scanner, taken from the
// provider registry, but no colour spans are made.

#include "editor/vxTextColorizer.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <unordered_map>
#include <vector>

class QObject;
class TvxBaseScanner;
class TvxBaseSyntaxProvider;
class TvxToken;

// A scanner of the provider's dialect; without a provider, of the universal
// dialect (the first registered class named TvxUniversalSyntaxProvider, else
// the first registered class); nil when no dialect is registered.
std::unique_ptr<TvxBaseScanner> CreateDialectScanner(TvxBaseSyntaxProvider *AProvider);

// The tokens of a document's text for a background parse, read without a
// copy of the whole text: the text is copied a window at a time and the
// scanner reads one window after the other. A token that comes near a
// window's end (or crosses it) is read again as the first token of the next
// window, which begins at it: a scanner keeps nothing between two tokens but
// its position, so the tokens are those of one scan of the whole text. A
// window with no such token after its first (one token longer than the
// window) is read again twice as long.
// The text must stay the one of the first window: once it changed, Next
// answers false (a parse of it is stale anyway).
class TvxSqlTokenStream
{
public:
    // Characters in a window and, before its end, those no token may reach.
    static constexpr qint32 cWindow = 256 * 1024;
    static constexpr qint32 cMargin = 64;

    // Reads ASource's text from the 0-based AFrom on with AScanner (not
    // owned). AWindow: at least 4 * cMargin.
    TvxSqlTokenStream(TvxBaseScanner *AScanner, std::shared_ptr<const TvxTextSource> ASource, qint32 AFrom = 0,
                      qint32 AWindow = cWindow);
    // Reads a text at hand (in one window; the stream shares AText).
    TvxSqlTokenStream(TvxBaseScanner *AScanner, const QString &AText, qint32 AFrom = 0);
    TvxSqlTokenStream(const TvxSqlTokenStream &) = delete;
    TvxSqlTokenStream &operator=(const TvxSqlTokenStream &) = delete;

    // The next token and its 0-based offset in the whole text (the token's
    // own offset() is within its window); at the end the end-of-text token,
    // at the text's length, again and again. The token's view holds until
    // the next call. False once the text changed or the document has gone.
    bool Next(TvxToken &AToken, qint32 &AOffset);
    // The 1-based offsets that follow each line break (the first line's
    // start left out) are appended here as the windows are read: those up
    // to a token's end are there when the token is. Set before the first Next.
    void SetLineStarts(TvxLargeVector<qint32> *AValue) { fLineStarts = AValue; }

private:
    bool Load();

    TvxBaseScanner *fScanner;
    std::shared_ptr<const TvxTextSource> fSource;
    QString fText;
    bool fPinned = false;
    bool fStale = false;
    bool fLoaded = false;
    bool fFinal = false;
    quint64 fChanges = 0;
    qint32 fTextLength = 0;
    qint32 fBase = 0;
    qint32 fWindow;
    qint32 fSize;
    qint32 fWindowLength = 0;
    qint32 fLastEnd = 0;
    // Line breaks are recorded up to here (0-based).
    qint32 fScannedTo = 0;
    TvxLargeVector<qint32> *fLineStarts = nullptr;
};

// Keyword look-up by a view of the text, letter case ignored, without a
// string per look-up.
class TvxKeywordLookup
{
public:
    void Add(QStringView AWord, TvxColorKind AKind);
    // ckNormalText when the word is in neither list.
    TvxColorKind Find(QStringView AWord) const;
    bool IsEmpty() const { return fWords.empty(); }

    // The keywords of a document: advanced keywords win over simple ones.
    static TvxKeywordLookup FromDocument(const TvxTextDocument *ADocument);

private:
    struct THash
    {
        using is_transparent = void;
        size_t operator()(QStringView AText) const;
        size_t operator()(const QString &AText) const { return (*this)(QStringView(AText)); }
    };
    struct TEqual
    {
        using is_transparent = void;
        bool operator()(QStringView A, QStringView B) const
        {
            return A.compare(B, Qt::CaseInsensitive) == 0;
        }
    };
    std::unordered_map<QString, TvxColorKind, THash, TEqual> fWords;
};

class TvxSqlTextColorizer : public TvxTextColorizer
{
public:
    explicit TvxSqlTextColorizer(TvxTextDocument *ADocument = nullptr, IvxJobScheduler *AScheduler = nullptr);
    ~TvxSqlTextColorizer() override;

    TvxBaseSyntaxProvider *SyntaxProvider() const { return fSyntaxProvider; }
    // A new dialect: the line scanner is made again and a span parse is scheduled.
    void SetSyntaxProvider(TvxBaseSyntaxProvider *AValue);

    void ParseLine(TvxTextDocument *ADocument, TvxTextLine *ALine) override;

    // A scanner for the current dialect (the caller owns it).
    std::unique_ptr<TvxBaseScanner> CreateLineScanner() const;

protected:
    std::unique_ptr<TvxSpanParser> CreateSpanParser() override;
    // Scans each edited line on its own, as the background parse would,
    // unless its colours depend on other lines; a large edit waits for it.
    void ColorEditedLines(qint32 AOffset, qint32 ALength) override;

private:
    void ProviderDestroying(QObject *ASender);

    TvxBaseSyntaxProvider *fSyntaxProvider = nullptr;
    // Lines are split on the main thread only: one scanner serves them all.
    std::unique_ptr<TvxBaseScanner> fLineScanner;
    // The words of the line being split, reused from line to line.
    struct TLineWord
    {
        TvxTextWordType Type;
        qint32 Start;
        qint32 Length;
    };
    std::vector<TLineWord> fLineWords;
};
