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

// A scanner of the provider's dialect; without a provider, of the universal
// dialect (the first registered class named TvxUniversalSyntaxProvider, else
// the first registered class); nil when no dialect is registered.
std::unique_ptr<TvxBaseScanner> CreateDialectScanner(TvxBaseSyntaxProvider *AProvider);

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
