#pragma once
// Process-wide routines on identifier texts and qualified names: quoting and
// unquoting, the candidate names under which a reference is looked up in the
// catalog, and the orderings used to sort names for display.

#include <QString>
#include <QStringView>

#include <cstddef>
#include <vector>

class TastToken;
class TSQLQualifiedName;
class TSQLQualifiedNamesList;

// AText without its quotes (doubled end quotes collapsed) when it starts with
// AQuoteBegin (ignoring case) and is long enough; else AText unchanged.
// Requires a non-empty text, a non-empty begin quote and a one-character end
// quote.
QString UnquoteIdentText(const QString &AText, const QString &AQuoteBegin, const QString &AQuoteEnd);
// AQuoteBegin + AText with every AQuoteEnd doubled + AQuoteEnd. Requires a
// non-empty text.
QString QuoteIdentText(const QString &AText, const QString &AQuoteBegin, const QString &AQuoteEnd);
// A string literal of standard SQL for any text, such as one a user typed:
// the text in single quotes with every single quote doubled ("O'Brien" gives
// 'O''Brien').
QString QuoteStringLiteral(const QString &AText);

// The names under which a reference can be found in the catalog of AName's
// context, in order: AName as written; then the name completed with its own
// database part or the catalog's default database, and with its own schema
// or, one candidate each, the catalog's default schemas. A new list the
// caller owns; AName must not be empty.
TSQLQualifiedNamesList *GetNameCandidates(TSQLQualifiedName *AName);

// The texts as written, compared ignoring letter case.
int CompareTokenTexts(TastToken *t1, TastToken *t2);
// Database links first (none before one), then fewer parts first, then the
// parts from the last to the first by CompareTokenTexts.
int CompareNamesForOrder(TSQLQualifiedName *AName1, TSQLQualifiedName *AName2);

// Yes/no answers kept per text (the identifier checks of a context): an
// open-addressing table, so a look-up of a short name costs a pass over its
// characters and one comparison. Not synchronised: the owner locks.
class TvxTextAnswers
{
public:
    // The answer kept for AText: 1 (yes), 0 (no), or -1 when there is none.
    int Find(QStringView AText) const;
    // Keeps AAnswer for AText (replacing an answer kept before).
    void Insert(const QString &AText, bool AAnswer);
    void Clear();
    int Count() const { return fCount; }

private:
    struct TEntry
    {
        QString Text;
        size_t Hash = 0;
        bool Used = false;
        bool Answer = false;
    };
    static size_t HashOf(QStringView AText);
    // The entry for AText, or the free entry where it belongs.
    size_t Slot(QStringView AText, size_t AHash) const;
    void Grow();

    std::vector<TEntry> fEntries; // a power of two in size, at most half used
    int fCount = 0;
};
