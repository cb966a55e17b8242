/*
 * Gives SQL text one context for parsing, comparing names, quoting, building FROM sources and
 * loading metadata, around a replaceable syntax provider that supplies the dialect. A parse takes
 * a scanner from a one-place store, makes a new parser, follows the ways through the text and
 * builds nodes from one that reaches the end; the caller owns the result. Name lists, identifier
 * checks, comparison operators and the stored scanner are derived from the provider, so a change
 * of provider or of its options runs through DoSyntaxProviderChanged, which drops them and tells
 * the live nodes. Without a provider, RequireSyntaxProvider throws, while the name parsers take
 * the text as it stands.
 */
#include "core/vxSQLContext.h"

#include "core/vxAST.h"
#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTReferences.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxGrammarParser.h"
#include "core/vxIdentifiers.h"
#include "core/vxNameSearch_p.h"
#include "core/vxParser.h"
#include "core/vxQBTexts.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLBuilder.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataStats.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataProvider.h"
#include "platform/Format.h"

#include <climits>
#include <QMutexLocker>
#include <QVarLengthArray>
#include <QPair>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string_view>

using namespace vxplatform;

namespace {

// The builder starts without a parent, so the settings made here and in the constructor reach no
// context; the constructor sets the parent when it has finished.
std::unique_ptr<TSQLBuilder> NewContextBuilder()
{
    auto builder = std::make_unique<TSQLBuilderFast>(nullptr);
    builder->SetParenthesizeANDGroups(false);
    builder->SetParenthesizeSingleCriterion(false);
    return builder;
}

// UpperIsOneOf past its look at the first unit.
bool UpperIsOneOfAfterFirst(QStringView AText, std::initializer_list<std::u16string_view> AWords)
{
    // One unit outside ASCII sends the whole text to toUpper, because the result may differ in
    // length from the text. A dotless i followed by "nsert" upper-cases to "INSERT" and so matches
    // that word.
    for (const QChar c : AText)
        if (c.unicode() >= 128) {
            const QString upper = AText.toString().toUpper();
            for (const std::u16string_view word : AWords)
                if (QStringView(upper) == QStringView(word.data(), qsizetype(word.size())))
                    return true;
            return false;
        }
    // From here the text is pure ASCII. The length test comes first, so the loop below cannot read
    // past the end of either text.
    for (const std::u16string_view word : AWords) {
        if (qsizetype(word.size()) != AText.size())
            continue;
        size_t k = 0;
        // Both sides go through the same folding table, so "Select" equals "SELECT" without a
        // temporary string. k reaches the word's size only when no unit differed.
        while (k < word.size() && vxLowerAscii.Of[AText[qsizetype(k)].unicode()] == vxLowerAscii.Of[word[k]])
            ++k;
        if (k == word.size())
            return true;
    }
    return false;
}

// Whether AText, upper-cased as QString::toUpper does it, is one of AWords
// (upper-case ASCII letters). A text of ASCII only is compared where it lies:
// the check looks at every token of a WITH statement. A non-ASCII unit may
// upper-case into ASCII letters (a dotless i, a long s, ligatures): such a
// text takes toUpper's own way.
inline bool UpperIsOneOf(QStringView AText, std::initializer_list<std::u16string_view> AWords)
{
    // An empty text has no first unit to read below, and it equals none of the words.
    if (AText.isEmpty())
        return false;
    // An ASCII first unit upper-cases into one unit alone: most texts are
    // told apart there.
    if (const char16_t first = AText[0].unicode(); first < 128) {
        // The words must not be empty, since their first unit is read here. With INSERT and UPDATE
        // as the words, "from" is refused on its "f" alone and the second function is not called.
        bool candidate = false;
        for (const std::u16string_view word : AWords)
            candidate = candidate || vxLowerAscii.Of[first] == vxLowerAscii.Of[word[0]];
        if (!candidate)
            return false;
    }
    return UpperIsOneOfAfterFirst(AText, AWords);
}

} // namespace

// Six builders are prepared, one for each use of SQL text: expressions as they stand, with quotes
// everywhere, without quotes, two forms for the server, and metadata names. They live as long as
// the context; the setters further down copy settings into them and do not replace them.
TvxBaseSQLContext::TvxBaseSQLContext(IvxBatchUpdatable *AParent)
    : TvxUpdatablePersistent(AParent), fOnSyntaxProviderChangedEvent(std::make_unique<TvxNotificationEvent>())
{
    fLog.SetContext(TvxLogHelper::MakeContext(QString::fromLatin1(metaObject()->className()), this));

    fSQLBuilderExpression = NewContextBuilder();
    fSQLBuilderExpressionQuoted = NewContextBuilder();
    fSQLBuilderExpressionQuoted->SetQuoteIdentifiers(icAll);
    fSQLBuilderExpressionNonQuoted = NewContextBuilder();
    fSQLBuilderExpressionNonQuoted->SetQuoteIdentifiers(icNone);
    // Text for the server leaves out alternate names and expands virtual fields and objects, since
    // those exist on this side alone. The next builder has the same settings but writes
    // identifiers without quotes.
    fSQLBuilderExpressionForServer = NewContextBuilder();
    fSQLBuilderExpressionForServer->SetUseAltNames(false);
    fSQLBuilderExpressionForServer->SetExpandVirtualFields(true);
    fSQLBuilderExpressionForServer->SetExpandVirtualObjects(true);
    fSQLBuilderExpressionForServerWithoutQuotes = NewContextBuilder();
    fSQLBuilderExpressionForServerWithoutQuotes->SetUseAltNames(false);
    fSQLBuilderExpressionForServerWithoutQuotes->SetExpandVirtualFields(true);
    fSQLBuilderExpressionForServerWithoutQuotes->SetExpandVirtualObjects(true);
    fSQLBuilderExpressionForServerWithoutQuotes->SetQuoteIdentifiers(icNone);
    fSQLBuilderMetadata = NewContextBuilder();
    fSQLBuilderMetadata->SetQuoteIdentifiers(icNone);
    // Set up first, then report to the context: construction is no change.
    for (TSQLBuilder *builder :
         {fSQLBuilderExpression.get(), fSQLBuilderExpressionQuoted.get(), fSQLBuilderExpressionNonQuoted.get(),
          fSQLBuilderExpressionForServer.get(), fSQLBuilderExpressionForServerWithoutQuotes.get(),
          fSQLBuilderMetadata.get()})
        builder->SetParent(this);
}

// Teardown runs while the members are still usable. NotifyDestroying comes first, then the
// builders, whose parent is this context, then the links. The links are cleared through their
// setters, so the syntax provider loses its handlers to this object and cannot call it afterwards.
TvxBaseSQLContext::~TvxBaseSQLContext()
{
    NotifyDestroying();
    fSQLBuilderMetadata.reset();
    fSQLBuilderExpressionForServerWithoutQuotes.reset();
    fSQLBuilderExpressionForServer.reset();
    fSQLBuilderExpressionNonQuoted.reset();
    fSQLBuilderExpressionQuoted.reset();
    fSQLBuilderExpression.reset();
    SetMetadataContainer(nullptr);
    SetMetadataProvider(nullptr);
    SetSyntaxProvider(nullptr);
    // SetSyntaxProvider returns at once when no provider was set, so what it would have dropped is
    // dropped here again; a second drop finds nothing to free. The identifiers parser goes before
    // the scanner it was created on.
    FreeNameLists();
    DropKeptScanner();
    fIdentifiersParser.reset();
    fIdentifiersScanner.reset();
}

// A source that is a context hands over its two providers and the settings of its six builders,
// all in one update scope. The providers are shared by pointer and the builders copied by value.
// The metadata container is not taken over. Any other source is left to the base class.
void TvxBaseSQLContext::Assign(QObject *ASource)
{
    auto *source = qobject_cast<TvxBaseSQLContext *>(ASource);
    if (!source) {
        TvxUpdatablePersistent::Assign(ASource);
        return;
    }
    TvxUpdateScope scope(this);
    SetSyntaxProvider(source->SyntaxProvider());
    SetMetadataProvider(source->MetadataProvider());
    SetSQLBuilderExpression(source->SQLBuilderExpression());
    SetSQLBuilderExpressionQuoted(source->SQLBuilderExpressionQuoted());
    SetSQLBuilderExpressionNonQuoted(source->SQLBuilderExpressionNonQuoted());
    SetSQLBuilderExpressionForServer(source->SQLBuilderExpressionForServer());
    SetSQLBuilderExpressionForServerWithoutQuotes(source->SQLBuilderExpressionForServerWithoutQuotes());
    SetSQLBuilderMetadata(source->SQLBuilderMetadata());
}

// ---------------------------------------------------------------------------
// Links

void TvxBaseSQLContext::SetSyntaxProvider(TvxBaseSyntaxProvider *AValue)
{
    // Setting the same provider again does nothing, so its handlers are not added twice and the
    // caches survive.
    if (AValue == fSyntaxProvider)
        return;
    // DoSyntaxProviderChanged asserts that an update is running, and this scope provides it. The
    // scope also covers the exchange of handlers, so the update ends with the new provider fully
    // attached.
    TvxUpdateScope scope(this);
    if (fSyntaxProvider) {
        fSyntaxProvider->OnDestroyEvent()->RemoveHandler(
            vxMethod<&TvxBaseSQLContext::SyntaxProviderDestroying>(this));
        fSyntaxProvider->OnChangedEvent()->RemoveHandler(
            vxMethod<&TvxBaseSQLContext::SyntaxProviderOptionsChanged>(this));
    }
    fSyntaxProvider = AValue;
    if (fSyntaxProvider) {
        fSyntaxProvider->OnDestroyEvent()->AddHandler(vxMethod<&TvxBaseSQLContext::SyntaxProviderDestroying>(this));
        fSyntaxProvider->OnChangedEvent()->AddHandler(
            vxMethod<&TvxBaseSQLContext::SyntaxProviderOptionsChanged>(this));
    }
    DoSyntaxProviderChanged();
}

TvxBaseMetadataProvider *TvxBaseSQLContext::MetadataProvider() const
{
    // The cast is unchecked; it relies on SetMetadataProvider accepting nothing but this type.
    // MetadataContainer below works the same way with its own setter.
    return static_cast<TvxBaseMetadataProvider *>(fMetadataProvider.data());
}

void TvxBaseSQLContext::SetMetadataProvider(TvxBaseMetadataProvider *AValue)
{
    if (AValue == MetadataProvider())
        return;
    fMetadataProvider = AValue;
    NotifyUpdated();
}

TvxMetadataContainer *TvxBaseSQLContext::MetadataContainer() const
{
    return static_cast<TvxMetadataContainer *>(fMetadataContainer.data());
}

void TvxBaseSQLContext::SetMetadataContainer(TvxMetadataContainer *AValue)
{
    if (AValue == MetadataContainer())
        return;
    // The container is linked and not owned here: the old one is neither freed nor told.
    // FindCustomAggregate reads the link on each call, so no cache has to be dropped when it
    // changes.
    fMetadataContainer = AValue;
    NotifyUpdated();
}

// Goes through the setter, so the handlers come off and everything derived from the dialect is
// dropped while the provider is still there to be called.
void TvxBaseSQLContext::SyntaxProviderDestroying(QObject *ASender)
{
    SetSyntaxProvider(nullptr);
}

// The provider stays the same object here, so SetSyntaxProvider would return early. The change is
// therefore run directly, inside the update scope that it asserts.
void TvxBaseSQLContext::SyntaxProviderOptionsChanged(QObject *ASender)
{
    TvxUpdateScope scope(this);
    DoSyntaxProviderChanged();
}

// Drops what was derived from the old dialect, then lets the live nodes re-check themselves. The
// order matters: a node that asks IsValidIdent during the walk must not get an answer cached for
// the old dialect.
void TvxBaseSQLContext::DoSyntaxProviderChanged()
{
    // The flag set next is used up by DoUpdated, which fires the change event; inside an update
    // that happens after the nodes have been told.
    VX_ASSERT(IsUpdating());
    fSyntaxProviderChangedFlag = true;
    FreeNameLists();
    // A parse that took its scanner before this point carries the old number. KeepScanner then
    // refuses to store that scanner, and TakeScanner would not hand it out, so a scanner of the
    // old dialect cannot come back after the slot is emptied.
    ++fScannerGeneration;
    DropKeptScanner();
    // Nodes re-check their identifiers below: they must see the new dialect.
    {
        // IsValidIdent uses these three under the same lock. The block ends before the walk over
        // the nodes, because a node may call IsValidIdent, which takes the lock itself.
        QMutexLocker lock(&fIdentifiersLock);
        fIdentifiersParser.reset();
        fIdentifiersScanner.reset();
        fIdentifierChecks.Clear();
    }
    fComparisonOperators.reset();

    // Each cell is read just before its node is told, so a node freed while
    // the walk runs is never visited. Cells handed out after the walk began
    // are not visited.
    fAstNodes.ForEach([](TastNode *ANode) { ANode->SyntaxProviderChanged(); });
    NotifyUpdated();
}

// However often the provider changed since the last call, the change event fires once here, before
// the base class does its own part.
void TvxBaseSQLContext::DoUpdated()
{
    if (fSyntaxProviderChangedFlag) {
        {
            // Between the change and this point nodes or callers may have filled the caches again,
            // so they are emptied once more before the handlers of the event run.
            QMutexLocker lock(&fIdentifiersLock);
            fIdentifiersParser.reset();
            fIdentifiersScanner.reset();
            fIdentifierChecks.Clear();
        }
        fComparisonOperators.reset();
        fOnSyntaxProviderChangedEvent->Fire(this);
    }
    fSyntaxProviderChangedFlag = false;
    TvxUpdatablePersistent::DoUpdated();
}

// ---------------------------------------------------------------------------
// Builders

void TvxBaseSQLContext::CopyBuilder(TSQLBuilder *ATarget, TSQLBuilder *ASource)
{
    // A null source is ignored, and a builder assigned to itself reports no change. Otherwise the
    // settings are copied: the context's builder stays the same object, so pointers to it held
    // elsewhere remain good, and ASource stays with its owner.
    if (!ASource || ASource == ATarget)
        return;
    ATarget->Assign(ASource);
    NotifyUpdated();
}

void TvxBaseSQLContext::SetSQLBuilderExpression(TSQLBuilder *AValue)
{
    CopyBuilder(fSQLBuilderExpression.get(), AValue);
}

void TvxBaseSQLContext::SetSQLBuilderExpressionQuoted(TSQLBuilder *AValue)
{
    CopyBuilder(fSQLBuilderExpressionQuoted.get(), AValue);
}

void TvxBaseSQLContext::SetSQLBuilderExpressionNonQuoted(TSQLBuilder *AValue)
{
    CopyBuilder(fSQLBuilderExpressionNonQuoted.get(), AValue);
}

void TvxBaseSQLContext::SetSQLBuilderExpressionForServer(TSQLBuilder *AValue)
{
    CopyBuilder(fSQLBuilderExpressionForServer.get(), AValue);
}

void TvxBaseSQLContext::SetSQLBuilderExpressionForServerWithoutQuotes(TSQLBuilder *AValue)
{
    CopyBuilder(fSQLBuilderExpressionForServerWithoutQuotes.get(), AValue);
}

void TvxBaseSQLContext::SetSQLBuilderMetadata(TSQLBuilder *AValue)
{
    CopyBuilder(fSQLBuilderMetadata.get(), AValue);
}

// ---------------------------------------------------------------------------
// Registry of live nodes

int TvxBaseSQLContext::AstNodesCount() const
{
    // The cached name lists register nodes with this context too. They are taken off, so the count
    // does not jump when a list is first built: with 250 nodes registered, 240 of them from the
    // lists, the answer is 10.
    return fAstNodes.Count() - fNameListNodes;
}

// ---------------------------------------------------------------------------
// Identifier comparison

int TvxBaseSQLContext::CompareIdentifiers(TastTokenIdentifier *Id1, TastTokenIdentifier *Id2) const
{
    // Case matters here because GetIdString is expected to have settled the dialect's case rules
    // already; the comparison adds no folding of its own. The sign of the result gives an order as
    // well as equality.
    VX_ASSERT(Id1 != nullptr && Id2 != nullptr);
    return Id1->GetIdString().compare(Id2->GetIdString(), Qt::CaseSensitive);
}

bool TvxBaseSQLContext::IsIdentifiersEqual(TastTokenIdentifier *Id1, TastTokenIdentifier *Id2) const
{
    if (Id1 == Id2)
        return true;
    return CompareIdentifiers(Id1, Id2) == 0;
}

namespace {

// The class records answer what a run-time type cast would (every node class
// declares its record) at a fraction of its cost: names are compared many
// times per parse.
TastTokenIdentifier *AsIdentifier(TastToken *AToken)
{
    return AToken->ClassType().InheritsFrom(&TastTokenIdentifier::StaticClass())
               ? static_cast<TastTokenIdentifier *>(AToken)
               : nullptr;
}

// The tokens of a name in the order GetTokensToCompare lists them, without a
// heap list for the usual short names.
using TCompareTokens = QVarLengthArray<TastToken *, 8>;

// Puts the link's tokens first, then the parts from the highest index down to 0, where index 0 is
// the object's own name. For a.b.c with link d the list reads d, a, b, c. Parts that are null
// leave no entry, so they do not count towards the length either.
void CollectTokensToCompare(TSQLQualifiedName *AName, TCompareTokens &AList)
{
    if (AName->DBLink)
        CollectTokensToCompare(AName->DBLink, AList);
    for (int i = AName->Count() - 1; i >= 0; --i)
        if (TastToken *token = AName->Items(i))
            AList.append(token);
}

template <class TList>
int CompareTokenLists(const TvxBaseSQLContext *AContext, const TList &A, const TList &B)
{
    // The number of tokens decides before any text does: a shorter name sorts before a longer one
    // whatever it holds.
    if (A.size() != B.size())
        return A.size() < B.size() ? -1 : 1;
    // Runs from the back, where the object's own name stands. Names in one schema usually differ
    // there, so most comparisons end at the first pair, and the resulting order is by object name
    // first, then by schema.
    for (qsizetype i = A.size() - 1; i >= 0; --i) {
        const int result = AContext->CompareTokens(A[i], B[i]);
        if (result != 0)
            return result;
    }
    return 0;
}

} // namespace

// The identifier rules apply when both tokens are identifiers. In a mixed pair, or with two other
// tokens, the texts are compared ignoring case, which is how a built-in entry COUNT matches an
// identifier written count.
int TvxBaseSQLContext::CompareTokens(TastToken *t1, TastToken *t2) const
{
    VX_ASSERT(t1 != nullptr && t2 != nullptr);
    TastTokenIdentifier *id1 = AsIdentifier(t1);
    TastTokenIdentifier *id2 = id1 ? AsIdentifier(t2) : nullptr;
    if (id1 && id2)
        return CompareIdentifiers(id1, id2);
    return t1->Token().compare(t2->Token(), Qt::CaseInsensitive);
}

int TvxBaseSQLContext::CompareQualifiedNames(TSQLQualifiedName *AName1, TSQLQualifiedName *AName2) const
{
    VX_ASSERT(AName1 != nullptr && AName2 != nullptr);
    TCompareTokens a, b;
    CollectTokensToCompare(AName1, a);
    CollectTokensToCompare(AName2, b);
    return CompareTokenLists(this, a, b);
}

// Same comparison as CompareQualifiedNames, but over the tokens that GetAllTokensToCompare lists,
// so the two can give different answers for the same pair.
int TvxBaseSQLContext::CompareQualifiedNamesFull(TSQLQualifiedName *AName1, TSQLQualifiedName *AName2) const
{
    VX_ASSERT(AName1 != nullptr && AName2 != nullptr);
    QList<TastToken *> a, b;
    AName1->GetAllTokensToCompare(a);
    AName2->GetAllTokensToCompare(b);
    return CompareTokenLists(this, a, b);
}

bool TvxBaseSQLContext::IsQualifiedNamesEqual(TSQLQualifiedName *Name1, TSQLQualifiedName *Name2) const
{
    if (Name1 == Name2)
        return true;
    // A missing name equals one without parts. Two nulls have already returned above as the same
    // pointer, so the name read here is not null.
    if ((!Name1 && Name2->Count() == 0) || (!Name2 && Name1->Count() == 0))
        return true;
    if (!Name1 || !Name2)
        return false;
    if (Name1->Count() == 0 && Name2->Count() == 0 && !Name1->DBLink && !Name2->DBLink)
        return true;
    if (Name1->Count() != Name2->Count())
        return false;
    // The shortcut below looks at the object part alone. With a link on either side the full
    // comparison is needed, since its token lists include the link.
    if (Name1->DBLink || Name2->DBLink)
        return CompareQualifiedNames(Name1, Name2) == 0;
    // The counts are equal and not zero by now, so part 0 exists, though it may be null. It serves
    // as a cheap refusal: "Orders" and "Order" differ in length and need no token lists.
    TastToken *object1 = Name1->Items(0);
    TastToken *object2 = Name2->Items(0);
    // Case folding keeps the number of UTF-16 units: texts of two lengths
    // differ without being compared.
    if (object1 && object2 &&
        (object1->Token().size() != object2->Token().size() ||
         object1->Token().compare(object2->Token(), Qt::CaseInsensitive) != 0))
        return false;
    return CompareQualifiedNames(Name1, Name2) == 0;
}

bool TvxBaseSQLContext::IsQualifiedNamesFullEqual(TSQLQualifiedName *Name1, TSQLQualifiedName *Name2) const
{
    if (Name1 == Name2)
        return true;
    // Stricter than IsQualifiedNamesEqual: a null name does not equal an empty one here.
    if (!Name1 || !Name2)
        return false;
    return CompareQualifiedNamesFull(Name1, Name2) == 0;
}


// ---------------------------------------------------------------------------
// Quoting and validity

TvxBaseSyntaxProvider *TvxBaseSQLContext::RequireSyntaxProvider() const
{
    // The common gate for work that cannot be done without a dialect. Callers may use the returned
    // pointer without a null test.
    if (!fSyntaxProvider)
        throw Exception(vxQBMsg::NoSyntaxProvider());
    return fSyntaxProvider;
}

bool TvxBaseSQLContext::HasGrammar() const
{
    // Both classes are needed. When one is missing, names are read by the part-by-part rules of
    // ReadNameParts, and IsValidIdent falls back to the plain-word rule.
    return fSyntaxProvider && fSyntaxProvider->GetScannerClass() && fSyntaxProvider->GetParserClass();
}

// Quotes fix the case of a name. A name that was not case-sensitive is therefore first brought to
// the case the dialect gives unquoted names: Orders becomes "ORDERS" where unquoted names go to
// upper case, and so still means the same object.
QString TvxBaseSQLContext::QuoteIdentifier(const QString &AIdent, bool ACaseSensitive) const
{
    VX_ASSERT(fSyntaxProvider != nullptr);
    QString text = AIdent;
    if (!ACaseSensitive && fSyntaxProvider->IsIdentifiersCaseSensitive())
        text = fSyntaxProvider->IsNonQuotedIdentifiersToUpperCase() ? text.toUpper() : text.toLower();
    const QString quoteEnd = fSyntaxProvider->QuoteEnd();
    const QString quoted = QuoteIdentText(text, fSyntaxProvider->QuoteBegin(), quoteEnd);
    // A name without the closing quote in it cannot be cut short by the quoting, so the costly
    // check by parsing is left to the rare names that hold one. It also needs a grammar to read
    // the text back.
    if (quoteEnd.isEmpty() || !text.contains(quoteEnd) || !HasGrammar())
        return quoted;
    // A dialect whose quotes take no doubled closing quote (SQLite's brackets
    // end at the first "]"): the name goes in the first other quote of the
    // dialect that reads back as the same name.
    auto readsBack = [this, &text](const QString &AQuoted) {
        // ParseIdentifier creates nodes in this context and so is not const; the node made here is
        // freed on return. A text that parses to a different name counts as failure as much as one
        // that does not parse.
        std::unique_ptr<TastTokenIdentifier> id(const_cast<TvxBaseSQLContext *>(this)->ParseIdentifier(AQuoted));
        return id && id->Token() == text;
    };
    if (readsBack(quoted))
        return quoted;
    for (const QChar open : fSyntaxProvider->IdentifierQuoteChars()) {
        const QString close = open == u'[' ? QStringLiteral("]") : QString(open);
        // The usual quotes have been tried just above, so another opening character with the same
        // closing one is passed over.
        if (close == quoteEnd)
            continue;
        const QString other = QuoteIdentText(text, QString(open), close);
        if (readsBack(other))
            return other;
    }
    // No quote of the dialect reads the name back, so the usual form with doubled closing quotes
    // is returned.
    return quoted;
}

namespace {

// The plain-word rule for dialects without a grammar: a letter or "_" first,
// then letters, digits, "_", "$" and "#".
bool IsPlainWord(const QString &AText)
{
    // The text must not be empty, since its first character is read; IsValidIdent has refused
    // empty texts by then. Letters and digits are those of Unicode: "größe9" passes, "9a" fails on
    // its first character.
    const QChar first = AText.at(0);
    if (!first.isLetter() && first != QLatin1Char('_'))
        return false;
    for (const QChar c : AText)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('$') && c != QLatin1Char('#'))
            return false;
    return true;
}

} // namespace

// Tells whether a name can be written without quotes. Three stages must agree: the first character
// opens no quote, the grammar (or the plain-word rule) reads the whole text as one identifier, and
// the provider's IsValidIdentInternal accepts it. An empty name, a missing provider or a dialect
// without an opening quote gives false.
bool TvxBaseSQLContext::IsValidIdent(const QString &AIdent) const
{
    if (AIdent.isEmpty() || !fSyntaxProvider)
        return false;
    // The quote checks run on every call (a provider may change its quotes
    // without a new dialect), so they compare characters directly.
    const QString quoteBegin = fSyntaxProvider->QuoteBegin();
    const QChar first = AIdent.front();
    if (quoteBegin.isEmpty() ||
        (quoteBegin.size() == 1 ? first == quoteBegin.front() : AIdent.startsWith(quoteBegin)))
        return false;
    // A bare name that starts with a quote character would read back as
    // another, quoted, name.
    const QString quoteChars = fSyntaxProvider->IdentifierQuoteChars();
    for (const QChar c : quoteChars)
        if (c == first)
            return false;
    if (!HasGrammar())
        return IsPlainWord(AIdent) && fSyntaxProvider->IsValidIdentInternal(AIdent);

    bool survived = false;
    {
        QMutexLocker lock(&fIdentifiersLock);
        // The same parser gives the same answer for the same text: names
        // recur in every statement, so each is parsed once.
        const int known = fIdentifierChecks.Find(AIdent);
        // Find gives a negative value for a text not seen yet, 1 for one that parsed and another
        // value for one that did not. The provider's own answer is not stored, so it is asked
        // again on each call.
        if (known >= 0)
            return known == 1 && fSyntaxProvider->IsValidIdentInternal(AIdent);
        // The scanner and parser are working tools, made on first use and reused under the lock,
        // so the method stays const for its callers. DoSyntaxProviderChanged drops them.
        auto *self = const_cast<TvxBaseSQLContext *>(this);
        if (!fIdentifiersScanner) {
            self->fIdentifiersScanner = fSyntaxProvider->CreateScanner();
            // The whole text has to be the name, so the scanner is set to accept neither comments
            // nor blanks around it.
            self->fIdentifiersScanner->SetAllowComments(false);
            self->fIdentifiersScanner->SetAllowSpaces(false);
        }
        if (!fIdentifiersParser)
            self->fIdentifiersParser = fSyntaxProvider->CreateParser(fIdentifiersScanner.get(), self);
        fIdentifiersScanner->Init(AIdent);
        TvxBaseParser *parser = fIdentifiersParser.get();
        auto *grammarParser = dynamic_cast<TvxGrammarParser *>(parser);
        PvxWayPoint root = WayPointsCache().Get(nullptr, 0);
        RetainWayPoint(root);
        // Runs on every way out, a throw included. It is declared before the list of ways and so
        // ends after it: the list goes first, then the parser's memo is cleared, and the root is
        // released last, when neither refers to it any longer.
        struct TRootGuard
        {
            PvxWayPoint Root;
            TvxGrammarParser *Parser;
            ~TRootGuard()
            {
                if (Parser)
                    Parser->ResetMemo();
                ReleaseWayPoint(Root);
            }
        } guard{root, grammarParser};
        TvxPooledWayList ways;
        ways->Add(root);
        if (grammarParser)
            grammarParser->ResetMemo();
        try {
            parser->ParseIdentifierWayCalc(*ways);
            // Asking for the end of the text leaves the ways that used all of it. For "a.b" a way
            // can read "a" as the identifier but finds a dot where the end should be, so none is
            // left.
            parser->Expect(*ways, vxTokenEof);
            survived = !ways->IsEmpty();
        } catch (const EvxSQLError &) {
            survived = false;
        }
        // At most 65,536 answers are kept; past that, the ones kept stay and
        // new names are checked each time. Emptying the table instead would
        // free every kept name and regrow it in one call, which a large
        // catalog's snapshot, taken in short slices, would feel as a stall.
        if (fIdentifierChecks.Count() < 65536)
            fIdentifierChecks.Insert(AIdent, survived);
    }
    // The lock has been released here, so the provider's check runs without it.
    return survived && fSyntaxProvider->IsValidIdentInternal(AIdent);
}

// ---------------------------------------------------------------------------
// Name parts

TastToken *TvxBaseSQLContext::ExtractNameFromFullName(TSQLQualifiedName *AName)
{
    // Returns a copy that the caller owns, or null when the name has no parts or its object part
    // is missing or empty. AName itself is unchanged.
    if (!AName || AName->Count() == 0 || !AName->Items(0) || AName->Items(0)->IsEmpty())
        return nullptr;
    return AName->Items(0)->Clone(AName->SQLContext());
}

TastToken *TvxBaseSQLContext::ExtractSchemaFromFullName(TSQLQualifiedName *AName)
{
    if (!AName || AName->Count() == 0)
        return nullptr;
    // The provider has to say whether part 1 is a schema. In a dialect without schemas the same
    // position belongs to the database, and the answer is null.
    TvxBaseSyntaxProvider *provider = AName->SQLContext()->SyntaxProvider();
    if (!provider)
        throw Exception(vxQBMsg::NoSyntaxProvider());
    if (!provider->IsSupportSchemas() || AName->Count() < 2 || !AName->Items(1) || AName->Items(1)->IsEmpty())
        return nullptr;
    return AName->Items(1)->Clone(AName->SQLContext());
}

TSQLQualifiedName *TvxBaseSQLContext::ExtractDatabaseFromFullName(TSQLQualifiedName *AName)
{
    if (!AName || AName->Count() == 0)
        return nullptr;
    // Parts 0 and 1 are object and schema where the dialect has schemas, otherwise part 0 alone is
    // skipped. For db.s.t the skip is 2 and db is left; for db.t without schemas it is 1 and db is
    // left too. Here a missing provider counts as a dialect without schemas and does not throw.
    TvxBaseSyntaxProvider *provider = AName->SQLContext()->SyntaxProvider();
    const int skip = provider && provider->IsSupportSchemas() ? 2 : 1;
    if (AName->Count() <= skip)
        return nullptr;
    return AName->GetNameWithoutNames(skip);
}

// The text forms parse the name, extract the part through the overload above and write it back as
// SQL. A text that is no name and a name without the wanted part both give an empty string.
QString TvxBaseSQLContext::ExtractNameFromFullName(const QString &AName)
{
    std::unique_ptr<TSQLQualifiedName> name(ParseQualifiedNameQuoteIfNeed(AName));
    if (!name)
        return QString();
    std::unique_ptr<TastToken> part(ExtractNameFromFullName(name.get()));
    // The text comes from the context's expression builder, so the quotes in the answer follow
    // that builder's settings and need not match those in AName.
    return part ? part->SimpleSQL(SQLBuilderExpression()) : QString();
}

QString TvxBaseSQLContext::ExtractSchemaFromFullName(const QString &AName)
{
    std::unique_ptr<TSQLQualifiedName> name(ParseQualifiedNameQuoteIfNeed(AName));
    if (!name)
        return QString();
    std::unique_ptr<TastToken> part(ExtractSchemaFromFullName(name.get()));
    return part ? part->SimpleSQL(SQLBuilderExpression()) : QString();
}

QString TvxBaseSQLContext::ExtractDatabaseFromFullName(const QString &AName)
{
    std::unique_ptr<TSQLQualifiedName> name(ParseQualifiedNameQuoteIfNeed(AName));
    if (!name)
        return QString();
    std::unique_ptr<TSQLQualifiedName> database(ExtractDatabaseFromFullName(name.get()));
    return database ? database->QualifiedName() : QString();
}

// ---------------------------------------------------------------------------
// Aggregates and built-in functions

void TvxBaseSQLContext::FreeNameLists()
{
    // The ready pointers are cleared before their lists are freed, so a later lookup finds null
    // and builds a new list under the lock. References that AggregateNames or BuiltinFunctions
    // returned earlier end here. The node count goes to zero because both lists are gone.
    fAggregatesReady.store(nullptr, std::memory_order_release);
    fAggregateNames.reset();
    fBuiltinFunctionsReady.store(nullptr, std::memory_order_release);
    fBuiltinFunctionsCache.reset();
    fNameListNodes = 0;
}

namespace {

// Entries are built-in names: they compare with any token by text ignoring
// case and are written as the list spells them.
std::unique_ptr<TSQLQualifiedNamesList> MakeNamesList(TvxBaseSQLContext *AContext, const QStringList &ANames)
{
    auto list = std::make_unique<TSQLQualifiedNamesList>(AContext);
    for (const QString &name : ANames)
        list->AddBuiltin(name);
    return list;
}

// The registered nodes of a name list's entries. Counted on the list itself:
// the context's total moves with other threads' parses too.
int RegisteredNodesOf(const TSQLQualifiedNamesList *AList)
{
    TastNodesList nodes;
    for (int i = 0; i < AList->Count(); ++i) {
        // An entry is counted together with the nodes below it, since its tokens may be registered
        // with the context on their own.
        nodes.append(AList->Items(i));
        AList->Items(i)->GetMyChildrenRecursive(nodes, true);
    }
    int count = 0;
    for (TastNodeBase *node : nodes)
        if (const auto *registered = dynamic_cast<const TastNode *>(node))
            count += registered->NodeRegistrationIndex() >= 0 ? 1 : 0;
    return count;
}

// A hash of the text with every code point case-folded: texts that compare
// equal ignoring case have one key (texts that do not may share one too).
size_t CaseFoldedKey(const QString &AText)
{
    size_t key = 1469598103934665603ULL;
    const QChar *chars = AText.constData();
    const qsizetype size = AText.size();
    for (qsizetype i = 0; i < size; ++i) {
        // ASCII letters are folded by hand, which spares the Unicode lookup for nearly all
        // built-in names. "Count" and "COUNT" both run through c, o, u, n, t and end in the same
        // key.
        char32_t c = chars[i].unicode();
        if (c < 0x80) {
            if (c >= 'A' && c <= 'Z')
                c += 'a' - 'A';
        } else {
            // A surrogate pair is folded as the one code point it stands for, and i moves over its
            // second half. A surrogate without a partner is folded alone.
            if (QChar::isHighSurrogate(c) && i + 1 < size && chars[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(chars[i], chars[i + 1]);
                ++i;
            }
            c = QChar::toCaseFolded(c);
        }
        key = (key ^ c) * 1099511628211ULL;
    }
    return key;
}

// The first token of a name searched by its key, or nil when the name must be
// compared with every entry.
TastToken *KeyToken(TSQLQualifiedName *AName)
{
    // A link rules the key out, because the comparison then covers more than the parts. The result
    // is also null when part 0 itself is null.
    return AName && AName->Count() > 0 && !AName->DBLink ? AName->Items(0) : nullptr;
}

} // namespace

// The four aggregate lists (prefixed, one parameter, star, several
// parameters), each with its entries by the key of their first tokens' texts:
// a name without a link whose first part is a token can only equal entries of
// its own key, and those of Rest (entries without parts, with a link or with
// another first part), which are tried with them in list order.
struct TvxBaseSQLContext::TAggregateNames {
    struct TList {
        std::unique_ptr<TSQLQualifiedNamesList> Names;
        // ByFirst and Rest hold positions in Names, so Names must not change once Index has run.
        QHash<size_t, QVarLengthArray<int, 2>> ByFirst;
        QList<int> Rest;
    };
    TList Lists[4];

    // A searched name with its first token and that token's key (nil and 0
    // when every entry must be compared).
    struct TProbe {
        TSQLQualifiedName *Name;
        TastToken *First;
        size_t Key;
    };
    // The hash is worked out once and then used for any number of lists; NormalizeIfAggregate
    // searches up to four with one probe. The probe points into AName and does not own it, so it
    // must not be used after AName changes.
    static TProbe Probe(TSQLQualifiedName *AName)
    {
        TastToken *first = KeyToken(AName);
        return TProbe{AName, first, first ? CaseFoldedKey(first->Token()) : 0};
    }

    // Run once for a list after its names are in. Since i rises, the positions under a key and
    // those in Rest are both in ascending order, which Find relies on when it uses one of them
    // unsorted.
    void Index(int AList)
    {
        TList &list = Lists[AList];
        for (int i = 0; i < list.Names->Count(); ++i) {
            if (TastToken *entryFirst = KeyToken(list.Names->Items(i)))
                list.ByFirst[CaseFoldedKey(entryFirst->Token())].append(i);
            else
                list.Rest.append(i);
        }
    }

    // Index of the first entry of list AList equal to the probe's name, or -1.
    int Find(int AList, const TProbe &AProbe) const
    {
        const TList &list = Lists[AList];
        // Without a key token the index cannot narrow anything down, so the whole list is
        // searched.
        if (!AProbe.First)
            return list.Names->FindByName(AProbe.Name);
        const auto found = list.ByFirst.constFind(AProbe.Key);
        if (list.Rest.isEmpty()) {
            if (found == list.ByFirst.cend())
                return -1;
            // A shared key is only a hint: two texts may collide, and entries may have further
            // parts. The names themselves are still compared, in list order.
            return vxFindNameAmong(*list.Names, AProbe.Name, found->constData(), found->size());
        }
        // Both sets in list order.
        QVarLengthArray<int, 16> candidates;
        if (found != list.ByFirst.cend())
            candidates.append(found->constData(), found->size());
        candidates.append(list.Rest.constData(), list.Rest.size());
        // With positions 2 and 9 under the key and 4 in Rest, the entries are tried as 2, 4, 9.
        // The first match is then the one a search through the whole list would have found.
        std::sort(candidates.begin(), candidates.end());
        return vxFindNameAmong(*list.Names, AProbe.Name, candidates.constData(), candidates.size());
    }

    TSQLQualifiedName *Entry(int AList, int AIndex) const { return Lists[AList].Names->Items(AIndex); }
};

// Builds the four lists on first use. Once they are published, a call costs one atomic read and
// takes no lock. The reference stays good until FreeNameLists runs, which happens when the dialect
// changes.
const TvxBaseSQLContext::TAggregateNames &TvxBaseSQLContext::AggregateNames()
{
    if (const TAggregateNames *ready = fAggregatesReady.load(std::memory_order_acquire))
        return *ready;
    QMutexLocker lock(&fAggregatesLock);
    // Tested again under the lock: another thread may have built the lists while this one waited.
    if (!fAggregateNames) {
        TvxBaseSyntaxProvider *provider = RequireSyntaxProvider();
        QStringList prefixed, oneParam, star, multi;
        provider->GetPrefixed1ParamAggregateNames(prefixed);
        provider->Get1ParamAggregateNames(oneParam);
        provider->GetStarAggregateNames(star);
        provider->GetMultiParamAggregateNames(multi);
        // The lists are put together in a local object and moved to the member when complete, so
        // an exception on the way leaves no half-filled lists for the next call.
        auto names = std::make_unique<TAggregateNames>();
        // The positions are fixed: 0 prefixed, 1 one parameter, 2 star, 3 several parameters. The
        // IsNameOf methods and the bits of NormalizeIfAggregate use the same numbers, so a change
        // here has to be made there too.
        names->Lists[0].Names = MakeNamesList(this, prefixed);
        names->Lists[2].Names = MakeNamesList(this, star);
        names->Lists[3].Names = MakeNamesList(this, multi);
        names->Lists[1].Names = MakeNamesList(this, oneParam);
        for (const auto &list : names->Lists)
            fNameListNodes += RegisteredNodesOf(list.Names.get());
        for (int l = 0; l < 4; ++l)
            names->Index(l);
        fAggregateNames = std::move(names);
    }
    // The release store pairs with the acquire load at the top: a thread that sees the pointer
    // also sees the finished lists behind it.
    fAggregatesReady.store(fAggregateNames.get(), std::memory_order_release);
    return *fAggregateNames;
}

// Works like AggregateNames and uses the same lock, which also keeps the two from adding to
// fNameListNodes at the same time. There is no index by key here.
const TSQLQualifiedNamesList &TvxBaseSQLContext::BuiltinFunctions()
{
    if (const TSQLQualifiedNamesList *ready = fBuiltinFunctionsReady.load(std::memory_order_acquire))
        return *ready;
    QMutexLocker lock(&fAggregatesLock);
    if (!fBuiltinFunctionsCache) {
        TvxBaseSyntaxProvider *provider = RequireSyntaxProvider();
        QStringList names;
        provider->GetBuiltinFunctionNames(names);
        auto list = MakeNamesList(this, names);
        fNameListNodes += RegisteredNodesOf(list.get());
        fBuiltinFunctionsCache = std::move(list);
    }
    fBuiltinFunctionsReady.store(fBuiltinFunctionsCache.get(), std::memory_order_release);
    return *fBuiltinFunctionsCache;
}

// Asks the one-parameter list alone. A name that stands in another list but not in this one gives
// false, so a test for any aggregate needs several of these calls or NormalizeIfAggregate.
bool TvxBaseSQLContext::IsNameOfAggregate(TSQLQualifiedName *AName)
{
    return AggregateNames().Find(1, TAggregateNames::Probe(AName)) >= 0;
}

bool TvxBaseSQLContext::IsNameOfPrefixedAggregate(TSQLQualifiedName *AName)
{
    return AggregateNames().Find(0, TAggregateNames::Probe(AName)) >= 0;
}

bool TvxBaseSQLContext::IsNameOfStarAggregate(TSQLQualifiedName *AName)
{
    return AggregateNames().Find(2, TAggregateNames::Probe(AName)) >= 0;
}

bool TvxBaseSQLContext::IsNameOfMultiparamAggregate(TSQLQualifiedName *AName)
{
    return AggregateNames().Find(3, TAggregateNames::Probe(AName)) >= 0;
}

bool TvxBaseSQLContext::IsNameOfBuiltinFunction(TSQLQualifiedName *AName)
{
    return BuiltinFunctions().FindByName(AName) >= 0;
}

bool TvxBaseSQLContext::IsNameOfCustomAggregate(TSQLQualifiedName *AName)
{
    VX_ASSERT(AName != nullptr && AName->Count() > 0);
    return FindCustomAggregate(AName) != nullptr;
}

// Looks the name up among the custom aggregates of the metadata container. The result is the
// catalog's own entry, not a copy, so the caller must not free it. Null means no container, no
// custom aggregates, an empty name or no match.
TSQLQualifiedName *TvxBaseSQLContext::FindCustomAggregate(TSQLQualifiedName *AName)
{
    TvxMetadataContainer *catalog = MetadataContainer();
    if (!catalog || !catalog->CustomAggregateFunctions() || catalog->CustomAggregateFunctions()->Count() == 0 ||
        AName->Count() == 0)
        return nullptr;
    std::unique_ptr<TSQLQualifiedNamesList> candidates(GetNameCandidates(AName));
    TSQLQualifiedName *found = nullptr;
    // The loop does not stop at a match: when several candidates are found in the catalog, the
    // last one in the candidates' order is returned.
    for (int i = 0; i < candidates->Count(); ++i) {
        const int index = catalog->CustomAggregateFunctions()->FindByName(candidates->Items(i));
        if (index >= 0)
            found = catalog->CustomAggregateFunctions()->Items(index);
    }
    return found;
}

namespace {

// AName takes a copy of the entry's parts and link.
void TakeEntry(TSQLQualifiedName *AName, TSQLQualifiedName *AEntry)
{
    // Clearing the name would empty the entry as well if the two were one object.
    if (AName == AEntry)
        return;
    AName->Clear();
    AName->AddName(AEntry);
    // The link is not among the parts that AddName takes, so it is copied apart, into the context
    // of the receiving name.
    if (AEntry->DBLink)
        AName->DBLink.Set(AEntry->DBLink->Clone(AName->SQLContext()));
}

} // namespace

// Rewrites AName in the spelling of the aggregate it names and returns true, or leaves it alone
// and returns false. ALists has bit l set for list l: the value 5 (binary 0101) asks lists 0 and
// 2. The catalog's custom aggregates are tried whenever the lists asked for do not hold the name,
// whatever the bits say.
bool TvxBaseSQLContext::NormalizeIfAggregate(TSQLQualifiedName *AName, unsigned ALists)
{
    VX_ASSERT(fSyntaxProvider != nullptr);
    VX_ASSERT(AName != nullptr);
    const TAggregateNames &names = AggregateNames();
    // The probe stays usable through the searches below because AName is not changed until
    // TakeEntry, after which the method returns.
    const TAggregateNames::TProbe probe = TAggregateNames::Probe(AName);
    auto asked = [ALists](int AList) { return (ALists & (1u << AList)) != 0; };
    // The lists asked for, up to the first that holds the name.
    int hit = -1;
    int index = -1;
    for (int l = 0; l < 4 && hit < 0; ++l)
        if (asked(l) && (index = names.Find(l, probe)) >= 0)
            hit = l;
    TSQLQualifiedName *custom = nullptr;
    if (hit < 0) {
        // The catalog is consulted last, so a built-in aggregate in a list that was asked for
        // takes precedence over a custom one of the same name.
        custom = FindCustomAggregate(AName);
        if (!custom)
            return false;
    }
    // The spelling is the first list's that holds the name (a list not asked
    // for may come before), else the catalog's.
    for (int l = 0; l < (hit < 0 ? 4 : hit); ++l)
        if (!asked(l))
            if (const int other = names.Find(l, probe); other >= 0) {
                // Keeps the spelling independent of which lists were asked for. If ALists asks for
                // list 2 alone and the name stands in lists 1 and 2, the hit is 2, but the entry
                // of list 1 is taken, as it would be with all lists asked. For a custom aggregate
                // all the lists not asked for are tried before the catalog's spelling is used.
                TakeEntry(AName, names.Entry(l, other));
                return true;
            }
    TakeEntry(AName, hit >= 0 ? names.Entry(hit, index) : custom);
    return true;
}

void TvxBaseSQLContext::AggregateNormalize(TSQLQualifiedName *AName)
{
    // Asks for all four lists, so the first list that holds the name also gives the spelling. A
    // name that is no aggregate stays as it is, and the false result is of no interest here.
    NormalizeIfAggregate(AName, alPrefixed | alOneParam | alStar | alMultiParam);
}


void TvxBaseSQLContext::BuiltinFunctionNormalize(TSQLQualifiedName *AName)
{
    VX_ASSERT(fSyntaxProvider != nullptr);
    VX_ASSERT(AName != nullptr);
    const TSQLQualifiedNamesList &functions = BuiltinFunctions();
    // A name that is not in the list keeps its spelling; nothing is reported to the caller.
    const int index = functions.FindByName(AName);
    if (index >= 0)
        TakeEntry(AName, functions.Items(index));
}

// Filled on first use and kept until the syntax provider changes, which also ends the returned
// pointer. The list is complete before it is stored, so a throw from the provider leaves the
// member empty and the next call tries again.
const QStringList *TvxBaseSQLContext::ComparisonOperators()
{
    if (!fComparisonOperators) {
        auto list = std::make_unique<QStringList>();
        RequireSyntaxProvider()->GetComparisonOperators(*list);
        fComparisonOperators = std::move(list);
    }
    return fComparisonOperators.get();
}

// ---------------------------------------------------------------------------
// Parsing

namespace {
// A text to parse of up to this many characters has all its tokens read
// right after Init (TvxBaseScanner::ReadAllUpTo): in a shorter one the cache
// gains outweigh the tokens read in vain when the parse fails early.
constexpr int kReadAllChars = 1 << 16;
// A scanner that read a longer text is not kept: its token blocks and arrays
// (about 40 bytes a character of the text) and its hold on the text would stay
// until the next parse, for what a fresh scanner costs to make.
constexpr int kKeepScannerChars = 1 << 18;
} // namespace

// Hands out the stored scanner if it fits, else a new one. The exchange empties the slot in one
// step, so two parses running at once cannot get the same scanner; the second finds null and makes
// its own. A stored scanner that does not fit is freed when the method returns.
std::unique_ptr<TvxBaseSQLContext::TParseScanner> TvxBaseSQLContext::TakeScanner(TvxBaseSyntaxProvider *AProvider)
{
    const TvxBaseScannerClass scannerClass = AProvider->GetScannerClass();
    std::unique_ptr<TParseScanner> kept(fKeptScanner.exchange(nullptr, std::memory_order_acq_rel));
    if (kept && kept->Provider == AProvider && kept->Class == scannerClass &&
        kept->Generation == fScannerGeneration.load(std::memory_order_acquire))
        return kept;
    auto fresh = std::make_unique<TParseScanner>();
    // The number is read before the scanner is created. If the dialect changes in between, the
    // scanner carries an old number and KeepScanner will not store it, rather than a scanner of
    // the old dialect passing for a new one.
    fresh->Generation = fScannerGeneration.load(std::memory_order_acquire);
    fresh->Provider = AProvider;
    fresh->Class = scannerClass;
    fresh->Scanner = AProvider->CreateScanner();
    return fresh;
}

// Takes ownership in any case: a scanner that is not stored is freed on return. The limit is
// 262,144 characters, so a scanner that read a text of exactly that length is still stored and one
// character more lets it go.
void TvxBaseSQLContext::KeepScanner(std::unique_ptr<TParseScanner> AScanner)
{
    if (!AScanner || AScanner->Generation != fScannerGeneration.load(std::memory_order_acquire) ||
        AScanner->Scanner->Text().size() > kKeepScannerChars)
        return;
    // The latest scanner stays; one kept by a parse that ran meanwhile goes.
    delete fKeptScanner.exchange(AScanner.release(), std::memory_order_acq_rel);
}

void TvxBaseSQLContext::DropKeptScanner()
{
    delete fKeptScanner.exchange(nullptr, std::memory_order_acq_rel);
}

namespace {

// Refuses a text with a NUL character, in every dialect and wherever it
// stands (a name, a string, a comment, between tokens): no server reads one in
// a statement (a client reads the text as a C string and would run only what
// stands before it), the data layer refuses to run such a text, and the
// query-structure XML cannot hold one. A NUL value goes in a parameter.
// Line and column as an editor counts them.
void RefuseNul(const QString &AText)
{
    const qsizetype at = AText.indexOf(QChar(u'\0'));
    if (at < 0)
        return;
    const QStringView before = QStringView(AText).left(at);
    const qsizetype lineStart = before.lastIndexOf(QLatin1Char('\n')) + 1;
    const int line = static_cast<int>(before.count(QLatin1Char('\n')) + 1);
    const int column = static_cast<int>(at - lineStart + 1);
    throw EvxSQLError(vxplatform::Format(vxQBMsg::NulInSQLText(), QVariantList{line, column}), QString(),
                      TvxPos{static_cast<int32_t>(at), column, line});
}

} // namespace

// Returns the parsed node, which the caller owns, or null with AFailure telling which token
// stopped the parse. A missing provider, a NUL in the text or a parse that gives up throws
// instead, so callers have two kinds of failure to handle.
TastNodeBase *TvxBaseSQLContext::RunParse(TvxParseEntry AEntry, const QString &AText, TParseFailure &AFailure,
                                          const std::function<void(TvxBaseScanner *)> &AScannerSetup,
                                          const std::function<void(TvxBaseParser *)> &AParserSetup)
{
    TvxBaseSyntaxProvider *provider = RequireSyntaxProvider();
    RefuseNul(AText);
    // Such a scanner never reaches the slot: TakeScanner compares provider, class and generation
    // but not settings, so a later parse would get one that refuses comments or blanks.
    if (AScannerSetup) {
        // A scanner set up otherwise is used once.
        std::unique_ptr<TvxBaseScanner> scanner = provider->CreateScanner();
        AScannerSetup(scanner.get());
        scanner->Init(AText);
        scanner->ReadAllUpTo(kReadAllChars);
        return RunParseOn(AEntry, scanner.get(), AFailure, AParserSetup);
    }
    std::unique_ptr<TParseScanner> scanner = TakeScanner(provider);
    scanner->Scanner->Init(AText);
    scanner->Scanner->ReadAllUpTo(kReadAllChars);
    // If the parse throws, KeepScanner is not reached and the scanner is freed with its owner, in
    // whatever state the parse left it.
    TastNodeBase *result = RunParseOn(AEntry, scanner->Scanner.get(), AFailure, AParserSetup);
    KeepScanner(std::move(scanner));
    return result;
}

// Needs a scanner that has already been given its text. The scanner stays with the caller; the
// parser is made for this one parse and freed at the end of it.
TastNodeBase *TvxBaseSQLContext::RunParseOn(TvxParseEntry AEntry, TvxBaseScanner *AScanner, TParseFailure &AFailure,
                                            const std::function<void(TvxBaseParser *)> &AParserSetup)
{
    TvxBaseSyntaxProvider *provider = RequireSyntaxProvider();
    TvxBaseScanner *scanner = AScanner;
    std::unique_ptr<TvxBaseParser> parser = provider->CreateParser(scanner, this);
    // The settings must be in place before the first pass, since they affect which ways are
    // followed.
    if (AParserSetup)
        AParserSetup(parser.get());
    auto *grammarParser = dynamic_cast<TvxGrammarParser *>(parser.get());

    bool found = false;
    // A grammar parser's pass may read ahead at its choice points; when it
    // fails and the ways it left out may have gone further than the last
    // good token, it runs again without, so the bad token is where every
    // way stops.
    for (bool lookahead = true;; lookahead = false) {
        // The root is held for this pass and released by the guard when the pass ends, by break,
        // by repetition or by a throw. The guard is declared before the list of ways, so the list
        // goes first.
        PvxWayPoint root = WayPointsCache().Get(nullptr, 0);
        RetainWayPoint(root);
        struct TRootGuard
        {
            PvxWayPoint Root;
            ~TRootGuard() { ReleaseWayPoint(Root); }
        } guard{root};
        TvxPooledWayList ways;
        ways->Add(root);
        if (grammarParser) {
            // The memo is cleared before the pass and after it, so nothing remembered with reading
            // ahead is used in the pass without it, or after the root has been released.
            grammarParser->ResetMemo();
            grammarParser->BeginPassToEnd(lookahead);
        }
        parser->EntryWayCalc(AEntry, *ways);
        bool reached;
        if (grammarParser) {
            // A grammar parser brings its own end-of-text handling. For other parsers the end is
            // asked for here, and the first of the ways that reach it is the one built.
            reached = grammarParser->FinishPassToEnd(*ways);
            grammarParser->EndPassToEnd();
            grammarParser->ResetMemo();
        } else {
            parser->Expect(*ways, vxTokenEof);
            reached = !ways->IsEmpty();
            if (reached)
                parser->UnrollWay(ways->First());
        }
        if (reached) {
            found = true;
            break;
        }
        // There are two passes at most: the repeat runs with lookahead false and then stops here.
        // A parser without a grammar gets a single pass, as does a failure whose bad token is
        // already certain.
        if (!lookahead || !grammarParser || !grammarParser->BadTokenMayDiffer())
            break;
    }
    if (!found) {
        // The token belongs to the scanner, which the callers hand back or free before they report
        // the failure. Its text and position are therefore stored in AFailure now.
        const TvxToken *bad = scanner->GetToken(parser->BadToken());
        AFailure.Token = bad->val();
        AFailure.Position = bad->pos();
        return nullptr;
    }
    // The way starts with the root added above. It is taken off first, so that BuildEntry begins
    // with the first node of the entry itself.
    parser->GetWayNode(); // the root
    return parser->BuildEntry(AEntry);
}

// Turns both kinds of failure into a null result and, when AErrors is given, one appended message.
// The list is not cleared, so messages of earlier calls stay. Exceptions other than EvxSQLError
// pass through.
TastNodeBase *TvxBaseSQLContext::RunExpressionParse(TvxParseEntry AEntry, const QString &AText,
                                                    QStringList *AErrors,
                                                    const std::function<void(TvxBaseParser *)> &AParserSetup)
{
    TParseFailure failure;
    TastNodeBase *result = nullptr;
    try {
        result = RunParse(AEntry, AText, failure, {}, AParserSetup);
    } catch (const EvxSQLError &e) {
        // A parse that gave up (too complex) fails like any other.
        if (AErrors)
            AErrors->append(e.Message());
        return nullptr;
    }
    if (!result && AErrors)
        AErrors->append(vxUnexpectedTokenAtText(failure.Token, failure.Position.line, failure.Position.col));
    return result;
}

TastNodeBase *TvxBaseSQLContext::RunNameParse(TvxParseEntry AEntry, const QString &AText)
{
    TParseFailure failure;
    try {
        // A name is the whole text, so comments and blanks are not skipped as they are in
        // statements. The failing token is dropped: callers learn from null that the text is no
        // name, and the QuoteIfNeed methods then try it in quotes.
        return RunParse(AEntry, AText, failure, [](TvxBaseScanner *AScanner) {
            AScanner->SetAllowComments(false);
            AScanner->SetAllowSpaces(false);
        });
    } catch (const EvxSQLError &) {
        return nullptr;
    }
}

namespace {

template <class T>
T *TypedResult(TastNodeBase *ANode)
{
    // Null means a failed parse and passes through, so callers can wrap a parse directly.
    if (!ANode)
        return nullptr;
    T *result = dynamic_cast<T *>(ANode);
    if (!result) {
        // The node is owned here and has no other holder, so it is freed before the assertion
        // reports the mismatch.
        delete ANode;
        VX_ASSERT_MSG(false, QStringLiteral("the parser made a node of another class"));
    }
    return result;
}

} // namespace

// Throws with its own error kind when the text is no SELECT at all, and with the place of the bad
// token when it begins like one but does not parse. An editor can thus tell the two apart. The
// caller owns the result.
TSQLSelectStatement *TvxBaseSQLContext::ParseSelect(const QString &SQL)
{
    TvxBaseSyntaxProvider *provider = RequireSyntaxProvider();
    RefuseNul(SQL);
    // The check and the parse read the same tokens: one scanner serves both.
    std::unique_ptr<TParseScanner> scanner = TakeScanner(provider);
    scanner->Scanner->Init(SQL);
    scanner->Scanner->ReadAllUpTo(kReadAllChars);
    const TvxToken *errorToken = nullptr;
    // WITH is let through here for any dialect, so a dialect that has none refuses it in the
    // parse. The overload that takes a text asks the provider instead.
    if (!IsSelectStatement(scanner->Scanner.get(), errorToken, true))
        throw EvxSQLError(vxQBMsg::NotSelectStatement(), errorToken, ekNotSelectStatement);
    TParseFailure failure;
    TastNodeBase *result = RunParseOn(TvxParseEntry::Select, scanner->Scanner.get(), failure, {});
    // The scanner can go back to the slot before the failure is reported, because AFailure holds
    // what the message needs. The error token of the check above points into the scanner, so that
    // throw comes while the scanner is still held.
    KeepScanner(std::move(scanner));
    if (!result) {
        EvxSQLError error(vxQBMsg::BadSelectStatement(), failure.Token, failure.Position);
        throw error;
    }
    return TypedResult<TSQLSelectStatement>(result);
}

TSQLSubSelectStatement *TvxBaseSQLContext::ParseSubQuery(const QString &SQL)
{
    TParseFailure failure;
    TastNodeBase *result = RunParse(TvxParseEntry::SubQuery, SQL, failure);
    if (!result)
        throw EvxSQLError(vxQBMsg::BadSelectStatement(), failure.Token, failure.Position);
    return TypedResult<TSQLSubSelectStatement>(result);
}

// Accepts a statement made of one plain SELECT and returns that SELECT without its statement. Two
// SELECTs joined by UNION, a bracketed group in place of the block, or a WITH clause throws, since
// the single block could not carry them.
TSQLSubQuerySelectExpression *TvxBaseSQLContext::ParseUnionSubQuery(const QString &SQL)
{
    std::unique_ptr<TSQLSubSelectStatement> statement(ParseSubQuery(SQL));
    auto *block = statement->Count() == 1 ? dynamic_cast<TSQLSubQuerySelectExpression *>(statement->Items(0))
                                          : nullptr;
    if (statement->WithClause || !block) {
        EvxSQLError error(vxQBMsg::SqlMustBeSimpleSelect(), nullptr, ekNotASingleSelectStatement);
        throw error;
    }
    // Taken out before the statement is freed at the end of the method; from here on the caller
    // owns the block.
    statement->Extract(block);
    // The sorting may have been parsed into the statement, which is about to go. It moves to the
    // block unless the block has its own.
    if (!block->OrderBy && statement->OrderBy)
        block->OrderBy.Set(statement->OrderBy.Extract());
    return block;
}

TSQLFromSource *TvxBaseSQLContext::ParseDatasource(const QString &ADatasourceExpression)
{
    TParseFailure failure;
    TastNodeBase *result = RunParse(TvxParseEntry::FromSource, ADatasourceExpression, failure);
    if (!result)
        throw EvxSQLError(vxQBMsg::BadFromObjectExpression(), failure.Token, failure.Position);
    return TypedResult<TSQLFromSource>(result);
}

TSQLExpressionItem *TvxBaseSQLContext::ParseExpression(const QString &SQL, QStringList *AErrors)
{
    return TypedResult<TSQLExpressionItem>(RunExpressionParse(TvxParseEntry::Expression, SQL, AErrors));
}

TSQLExpressionsList *TvxBaseSQLContext::ParseExpressionsList(const QString &AExpressionsList, QStringList *AErrors)
{
    return TypedResult<TSQLExpressionsList>(
        RunExpressionParse(TvxParseEntry::ExpressionsList, AExpressionsList, AErrors));
}

TSQLExpressionItem *TvxBaseSQLContext::ParseLogicalExpression(const QString &SQL, bool AStrict,
                                                              bool AAllowBooleanConstants, QStringList *AErrors)
{
    // The lambda refers to the arguments by reference; that holds because the parser setup runs
    // inside this call and the function is not kept.
    return TypedResult<TSQLExpressionItem>(
        RunExpressionParse(TvxParseEntry::LogicalExpression, SQL, AErrors, [&](TvxBaseParser *AParser) {
            AParser->SetStrictLogicalExpressions(AStrict);
            AParser->SetAllowBooleanConstants(AAllowBooleanConstants);
        }));
}

TSQLSelectItem *TvxBaseSQLContext::ParseSelectItem(const QString &SQL)
{
    // Gives null for a bad token and for a parse that threw EvxSQLError alike, without a message.
    // Callers that need the reason have to use one of the methods that take AErrors.
    TParseFailure failure;
    try {
        return TypedResult<TSQLSelectItem>(RunParse(TvxParseEntry::SelectItem, SQL, failure));
    } catch (const EvxSQLError &) {
        return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Names read without a grammar
//
// A dialect that names no scanner and parser reads names part by part: a
// part in the dialect's quotes (end quotes doubled inside) is a
// case-sensitive identifier, any other part must be valid unquoted
// (IsValidIdent). Parts are separated by ".".

namespace {

// Reads one part at APos; false when there is none.
bool ReadNamePart(const TvxBaseSQLContext *AContext, const QString &AText, qsizetype &APos, QString &APart,
                  bool &ACaseSensitive)
{
    const TvxBaseSyntaxProvider *provider = AContext->SyntaxProvider();
    const QString quoteBegin = provider->QuoteBegin();
    const QString quoteEnd = provider->QuoteEnd();
    // Both quotes must be non-empty. An empty opening quote would match at any position, and an
    // empty closing one would end the part at once.
    if (!quoteBegin.isEmpty() && !quoteEnd.isEmpty() && QStringView(AText).mid(APos).startsWith(quoteBegin)) {
        qsizetype i = APos + quoteBegin.size();
        QString part;
        for (;;) {
            const qsizetype end = AText.indexOf(quoteEnd, i);
            if (end < 0)
                return false;
            part += QStringView(AText).mid(i, end - i);
            i = end + quoteEnd.size();
            // A closing quote right after another stands for one quote in the name. In "a""b".c
            // the first piece is a, the doubled quote adds one and the search goes on at 4; the
            // next piece is b, and the dot at 6 ends the part. The part is a"b and APos is 6.
            if (QStringView(AText).mid(i).startsWith(quoteEnd)) {
                part += quoteEnd;
                i += quoteEnd.size();
                continue;
            }
            break;
        }
        // A pair of quotes with nothing between them is no name. APos and the outputs are set on
        // success alone, so a failed read changes nothing.
        if (part.isEmpty())
            return false;
        APart = part;
        ACaseSensitive = true;
        APos = i;
        return true;
    }
    // An unquoted part runs to the next dot or to the end. For "a..b" or "a." the word is empty,
    // which IsValidIdent refuses, so a missing part makes the whole text invalid.
    qsizetype end = AText.indexOf(QLatin1Char('.'), APos);
    if (end < 0)
        end = AText.size();
    const QString word = AText.mid(APos, end - APos);
    if (!AContext->IsValidIdent(word))
        return false;
    APart = word;
    ACaseSensitive = false;
    APos = end;
    return true;
}

// The parts of a name; false when the text is not a name.
bool ReadNameParts(const TvxBaseSQLContext *AContext, const QString &AText, QList<QPair<QString, bool>> &AParts)
{
    qsizetype pos = 0;
    for (;;) {
        QString part;
        bool caseSensitive = false;
        if (!ReadNamePart(AContext, AText, pos, part, caseSensitive))
            return false;
        AParts.append({part, caseSensitive});
        if (pos == AText.size())
            return true;
        // After a part there may be a dot or the end. In "a"b the quoted part ends at 3, where b
        // stands, and the text is refused.
        if (AText.at(pos) != QLatin1Char('.'))
            return false;
        ++pos;
    }
}

} // namespace

TastTokenIdentifier *TvxBaseSQLContext::ParseIdentifier(const QString &AIdentifier)
{
    if (AIdentifier.isEmpty())
        return nullptr;
    // Without a dialect there are no quotes or rules to apply, so the text becomes the identifier
    // as it stands, marked as not case-sensitive.
    if (!fSyntaxProvider)
        return TastTokenIdentifier::Create(this, AIdentifier, false);
    if (HasGrammar())
        return TypedResult<TastTokenIdentifier>(RunNameParse(TvxParseEntry::Identifier, AIdentifier));
    QList<QPair<QString, bool>> parts;
    // An identifier is a single part: a.b is a valid name but not an identifier, and gives null.
    if (!ReadNameParts(this, AIdentifier, parts) || parts.size() != 1)
        return nullptr;
    return TastTokenIdentifier::Create(this, parts[0].first, parts[0].second);
}

// Tries the text as it stands, then between the dialect's quotes, then with the closing quotes
// inside it doubled. With double quotes, my table succeeds on the second try. a"b needs the third,
// since "a"b" ends after a. Text that already has its quotes doubled is read on the second try and
// is not doubled again.
TastTokenIdentifier *TvxBaseSQLContext::ParseIdentifierQuoteIfNeed(const QString &AIdentifier)
{
    if (TastTokenIdentifier *result = ParseIdentifier(AIdentifier))
        return result;
    if (!fSyntaxProvider)
        return nullptr;
    const QString quoteBegin = fSyntaxProvider->QuoteBegin();
    const QString quoteEnd = fSyntaxProvider->QuoteEnd();
    if (TastTokenIdentifier *result = ParseIdentifier(quoteBegin + AIdentifier + quoteEnd))
        return result;
    if (!quoteBegin.isEmpty() && !quoteEnd.isEmpty() && !AIdentifier.isEmpty())
        return ParseIdentifier(QuoteIdentText(AIdentifier, quoteBegin, quoteEnd));
    return nullptr;
}

TSQLDatabaseObject *TvxBaseSQLContext::ParseObjectName(const QString &AObjectName)
{
    // Without a dialect the whole text is one part, dots included, so a.b stays a single name.
    // This comes before the test for an empty text, so null for an empty text is the answer with a
    // provider only.
    if (!fSyntaxProvider) {
        TSQLDatabaseObject *result = TSQLDatabaseObject::Create(this);
        result->AddName(AObjectName, false);
        return result;
    }
    if (AObjectName.isEmpty())
        return nullptr;
    if (HasGrammar())
        return TypedResult<TSQLDatabaseObject>(RunNameParse(TvxParseEntry::ObjectName, AObjectName));
    QList<QPair<QString, bool>> parts;
    if (!ReadNameParts(this, AObjectName, parts))
        return nullptr;
    TSQLDatabaseObject *result = TSQLDatabaseObject::Create(this);
    for (const auto &part : parts)
        result->AddName(part.first, part.second);
    return result;
}

TSQLDatabaseObject *TvxBaseSQLContext::ParseObjectNameQuoteIfNeed(const QString &AObjectName)
{
    if (AObjectName.isEmpty())
        return nullptr;
    if (TSQLDatabaseObject *result = ParseObjectName(AObjectName))
        return result;
    if (!fSyntaxProvider)
        return nullptr;
    // The quotes go around the whole text. If my db.t cannot be read, the second try makes it one
    // part named my db.t, not a database and a table. Callers that want parts have to quote them
    // separately.
    return ParseObjectName(fSyntaxProvider->QuoteBegin() + AObjectName + fSyntaxProvider->QuoteEnd());
}

TSQLQualifiedName *TvxBaseSQLContext::ParseQualifiedName(const QString &AQualifiedName)
{
    if (AQualifiedName.isEmpty())
        return nullptr;
    if (!fSyntaxProvider) {
        TSQLQualifiedName *result = TSQLQualifiedName::Create(this);
        result->AddName(AQualifiedName, false);
        return result;
    }
    if (HasGrammar()) {
        // The grammar is entered through the rule for object names, which makes a database object.
        // Callers of this method want a plain qualified name, so the parts are copied over and the
        // object is freed.
        std::unique_ptr<TSQLDatabaseObject> object(
            TypedResult<TSQLDatabaseObject>(RunNameParse(TvxParseEntry::ObjectName, AQualifiedName)));
        if (!object)
            return nullptr;
        // A plain qualified name with the object name's parts and link.
        TSQLQualifiedName *result = TSQLQualifiedName::Create(this);
        result->AddName(object.get());
        // The link is moved, not copied; it would otherwise be freed together with the object.
        if (object->DBLink)
            result->DBLink.Set(object->DBLink.Extract());
        return result;
    }
    QList<QPair<QString, bool>> parts;
    if (!ReadNameParts(this, AQualifiedName, parts))
        return nullptr;
    TSQLQualifiedName *result = TSQLQualifiedName::Create(this);
    for (const auto &part : parts)
        result->AddName(part.first, part.second);
    return result;
}

TSQLQualifiedName *TvxBaseSQLContext::ParseQualifiedNameQuoteIfNeed(const QString &AQualifiedName)
{
    if (AQualifiedName.isEmpty())
        return nullptr;
    if (TSQLQualifiedName *result = ParseQualifiedName(AQualifiedName))
        return result;
    if (!fSyntaxProvider)
        return nullptr;
    // As with object names, the second try reads the whole text as one quoted part, dots included.
    // A closing quote inside the text is not doubled here, so such a text may still give null;
    // IsTableExists handles that case itself.
    return ParseQualifiedName(fSyntaxProvider->QuoteBegin() + AQualifiedName + fSyntaxProvider->QuoteEnd());
}

// ---------------------------------------------------------------------------
// SELECT detection

bool TvxBaseSQLContext::IsSelectStatement(TvxBaseScanner *AScanner, int AStartToken, int AStopToken,
                                          const TvxToken *&AErrorToken, bool AIsSupportCTE)
{
    // The first significant token decides. SELECT gives true; WITH gives true if CTEs are allowed
    // and no INSERT or UPDATE follows up to the stop; anything else gives false. On false,
    // AErrorToken points to the token to report, which the scanner owns.
    VX_ASSERT(AScanner != nullptr);
    AErrorToken = nullptr;
    // Tokens are read only as far as needed; a stop of -1, or beyond the
    // end, means the last token.
    auto beyondStop = [&](int AIndex) {
        // The stop token itself still belongs to the range.
        if (AStopToken >= 0 && AIndex > AStopToken)
            return true;
        // A position after the end token does not exist. Looking at the token before it tells this
        // without asking for one that is not there.
        return AIndex > 0 && AScanner->GetToken(AIndex - 1)->IsEof();
    };
    int i = AStartToken < 0 ? 0 : AStartToken;
    const TvxToken *token = AScanner->GetToken(i);
    while (!token->IsEof() && !beyondStop(i + 1) &&
           (token->isComment() || token->IsEol() || token->IsIgnored() || token->view() == u"(")) {
        ++i;
        token = AScanner->GetToken(i);
    }
    const QStringView word = token->view();
    if (UpperIsOneOf(word, {u"SELECT"}))
        return true;
    if (AIsSupportCTE && UpperIsOneOf(word, {u"WITH"})) {
        // Blanks, line breaks and complete comments hold neither word: only
        // the significant tokens are looked at, and of those only the ones
        // whose first character is not an ASCII one other than I or U (in
        // either case) are compared. The tokens' characters are the text's.
        // Mostly neither word is there: the scanner tells that by the
        // tokens' kinds without a look at each token.
        if (!AScanner->MayHoldWords(i + 1, AStopToken, {u"insert", u"update"}))
            return true;
        const QChar *text = AScanner->Text().constData();
        const int stop = AStopToken < 0 ? INT_MAX : AStopToken;
        for (int j = AScanner->NextSignificant(i + 1); j <= stop; j = AScanner->NextSignificant(j + 1)) {
            const TvxToken *next = AScanner->GetToken(j);
            if (next->IsEof())
                break;
            // A token without characters may lie at the very end of the text, where reading its
            // first unit would go past it.
            if (next->length() <= 0)
                continue;
            const char16_t first = text[next->offset()].unicode();
            // Setting bit 32 turns "I" (73) into "i" (105) and leaves "i" as it is, so one test
            // covers both cases. Units from 128 up are not refused here, because they may
            // upper-case into one of the words.
            if (first < 128 && (first | 32) != 'i' && (first | 32) != 'u')
                continue;
            if (UpperIsOneOf(next->view(), {u"INSERT", u"UPDATE"})) {
                AErrorToken = next;
                return false;
            }
        }
        return true;
    }
    AErrorToken = token;
    return false;
}

bool TvxBaseSQLContext::IsSelectStatement(TvxBaseScanner *AScanner, const TvxToken *&AErrorToken, bool AIsSupportCTE)
{
    return IsSelectStatement(AScanner, 0, -1, AErrorToken, AIsSupportCTE);
}

bool TvxBaseSQLContext::IsSelectStatement(const QString &ASQL)
{
    TvxBaseSyntaxProvider *provider = RequireSyntaxProvider();
    // A scanner of its own is used and the stored one left alone, since the check reads few tokens
    // as a rule. Here the dialect decides whether a text that starts with WITH can be a SELECT.
    std::unique_ptr<TvxBaseScanner> scanner = provider->CreateScanner();
    scanner->Init(ASQL);
    const TvxToken *errorToken = nullptr;
    return IsSelectStatement(scanner.get(), errorToken, provider->IsSupportCTE());
}

// ---------------------------------------------------------------------------
// Building FROM sources

TSQLFromObject *TvxBaseSQLContext::CreateSQLFromObject(const QString &AObjectName, const QString &AAlias)
{
    // Both texts are parsed before any source is made, so a bad object name or alias throws with
    // nothing left to undo. The caller owns the result.
    std::unique_ptr<TSQLDatabaseObject> name(ParseObjectNameQuoteIfNeed(AObjectName));
    if (!name)
        throw EvxQueryBuilderError(vxQBMsg::BadObjectName());
    std::unique_ptr<TastTokenIdentifier> alias;
    if (!AAlias.isEmpty()) {
        alias.reset(ParseIdentifierQuoteIfNeed(AAlias));
        if (!alias)
            throw EvxQueryBuilderError(vxQBMsg::BadObjectName());
    }
    TvxOwned<TSQLFromObject> source = TSQLFromObject::New(this);
    // The link back to the source is set while the name is still at hand; the next line gives the
    // name to the source. The link does not own, the source does.
    name->Datasource = source.get();
    source->FromObj.Set(std::move(name));
    if (alias) {
        source->Alias.Set(TSQLAliasObjectAlias::Create(this));
        source->Alias->Alias.Set(std::move(alias));
    }
    return source.release();
}

// Both arguments are copied into this context and stay with the caller, so the names may come from
// a tree that is freed later. The result belongs to the caller.
TSQLFromObject *TvxBaseSQLContext::CreateSQLFromObject(TSQLQualifiedName *AObjectName, TastTokenIdentifier *AAlias)
{
    VX_ASSERT(AObjectName != nullptr);
    TvxOwned<TSQLFromObject> source = TSQLFromObject::New(this);
    TSQLDatabaseObject *name = TSQLDatabaseObject::Create(this);
    source->FromObj.Set(name);
    name->AddName(AObjectName);
    // AddName brings over the parts without the link, so a name on a linked server needs this copy
    // to keep pointing there.
    if (AObjectName->DBLink)
        name->DBLink.Set(AObjectName->DBLink->Clone(this));
    name->Datasource = source.get();
    if (AAlias) {
        source->Alias.Set(TSQLAliasObjectAlias::Create(this));
        source->Alias->Alias.Set(AAlias->Clone(this));
    }
    return source.release();
}

// A procedure becomes a function call in FROM, anything else a plain object. A procedure get_rows
// with two arguments becomes get_rows(Null, Null) with the alias get_rows_. The metadata object is
// attached in both cases, so the source need not be looked up in the catalog again.
TSQLFromSource *TvxBaseSQLContext::CreateSQLFromObject(TvxMetadataObject *AMetadataObject, TastTokenIdentifier *AAlias)
{
    VX_ASSERT(AMetadataObject != nullptr);
    TvxOwned<TSQLFromSource> result;
    if (auto *procedure = dynamic_cast<TvxMetadataProcedure *>(AMetadataObject)) {
        TvxOwned<TSQLFromFunction> source = TSQLFromFunction::New(this);
        TSQLDatabaseObject *name = TSQLDatabaseObject::Create(this);
        source->Name.Set(name);
        name->AddName(procedure->FullName());
        if (procedure->FullName()->DBLink)
            name->DBLink.Set(procedure->FullName()->DBLink->Clone(this));
        name->Datasource = source.get();
        source->Params.Set(TSQLExpressionsList::Create(this));
        // A procedure without a parameter list gives a call with empty brackets.
        const int paramCount = procedure->Parameters() ? procedure->Parameters()->ArgumentCount() : 0;
        for (int i = 0; i < paramCount; ++i) {
            TSQLExpressionConstant *null = TSQLExpressionConstant::Create(this);
            source->Params->Add(null);
            null->AddKeyword(QStringLiteral("Null"));
        }
        source->Alias.Set(TSQLAliasObjectAlias::Create(this));
        // The underscore keeps the default alias different from the procedure's own name. It is
        // replaced below when the caller gives an alias.
        source->Alias->Alias.Set(
            TastTokenIdentifier::Create(this, procedure->NameStrNotQuoted() + QLatin1Char('_'), false));
        result = std::move(source);
    } else {
        // Created without the alias, which the common part below adds for both kinds.
        result.reset(CreateSQLFromObject(AMetadataObject->FullName(), nullptr));
    }
    result->SetMetadataObject(AMetadataObject);
    if (AAlias) {
        // A procedure already has an alias node; its name alone is then replaced. A plain object
        // gets the node first.
        if (!result->Alias)
            result->Alias.Set(TSQLAliasObjectAlias::Create(this));
        result->Alias->Alias.Set(AAlias->Clone(this));
    }
    return result.release();
}

// ---------------------------------------------------------------------------
// Metadata entry points

void TvxBaseSQLContext::GetServersList(QObject *AConnection, TSQLQualifiedNamesList *AServersList)
{
    // The loading methods from here on hand the work to the syntax provider, which knows how a
    // dialect describes its catalog, and pass this context along for building names. Without a
    // provider they throw before anything is loaded.
    RequireSyntaxProvider()->GetServersList(this, AConnection, AServersList);
}

void TvxBaseSQLContext::GetDatabasesList(QObject *AConnection, TSQLQualifiedNamesList *ADatabasesList,
                                         TSQLQualifiedName *AServer)
{
    RequireSyntaxProvider()->GetDatabasesList(this, AConnection, ADatabasesList, AServer);
}

void TvxBaseSQLContext::LoadMetadataObjects(QObject *AConnection, TvxMetadataContainer *AMetadataContainer,
                                            TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    TvxBaseSyntaxProvider *provider = RequireSyntaxProvider();
    provider->LoadMetadataObjects(this, AConnection, AMetadataContainer, AMetadataFilter, ADatabase);
    // Reported after the load has returned, so listeners find the objects in the container. A load
    // that throws is not reported.
    provider->NotifyMetadataObjectsLoaded(AConnection, AMetadataContainer, AMetadataFilter, ADatabase);
}

void TvxBaseSQLContext::LoadMetadataRelations(QObject *AConnection, TvxMetadataContainer *AMetadataContainer,
                                              TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    RequireSyntaxProvider()->LoadMetadataRelations(this, AConnection, AMetadataContainer, AMetadataFilter, ADatabase);
}

void TvxBaseSQLContext::LoadMetadataFieldsForObjects(QObject *AConnection, TvxMetadataContainer *AMetadataContainer,
                                                     TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    RequireSyntaxProvider()->LoadMetadataFieldsForObjects(this, AConnection, AMetadataContainer, AMetadataFilter,
                                                          ADatabase);
}

void TvxBaseSQLContext::LoadMetadataCustomAggregateNames(QObject *AConnection,
                                                         TvxMetadataContainer *AMetadataContainer,
                                                         TSQLQualifiedName *ADatabase)
{
    RequireSyntaxProvider()->LoadMetadataCustomAggregateNames(this, AConnection, AMetadataContainer, ADatabase);
}

void TvxBaseSQLContext::LoadMetadataForTable(QObject *AConnection, TvxMetadataTable *AMetadataTable)
{
    RequireSyntaxProvider()->LoadMetadataForTable(this, AConnection, AMetadataTable);
}

void TvxBaseSQLContext::LoadMetadataForView(QObject *AConnection, TvxMetadataView *AMetadataView)
{
    RequireSyntaxProvider()->LoadMetadataForView(this, AConnection, AMetadataView);
}

void TvxBaseSQLContext::LoadMetadataForProcedure(QObject *AConnection, TvxMetadataProcedure *AMetadataProcedure)
{
    RequireSyntaxProvider()->LoadMetadataForProcedure(this, AConnection, AMetadataProcedure);
}

void TvxBaseSQLContext::LoadMetadataForSynonym(QObject *AConnection, TvxMetadataSynonym *AMetadataSynonym)
{
    RequireSyntaxProvider()->LoadMetadataForSynonym(this, AConnection, AMetadataSynonym);
}

void TvxBaseSQLContext::LoadFieldsForQuery(QObject *AConnection, const QString &AQuery,
                                           TvxMetadataFieldsList *AFieldsList)
{
    RequireSyntaxProvider()->LoadFieldsForQuery(this, AConnection, AQuery, AFieldsList);
}

bool TvxBaseSQLContext::IsTableExists(QObject *AConnection, const QString &ATableName)
{
    // Answers by running a query against the table and seeing whether it opens, which works
    // without knowing the server's catalog. False therefore means that the query could not be run,
    // be it for a missing table, missing rights or a name that cannot be read.
    TvxBaseMetadataProvider *provider = MetadataProvider();
    VX_ASSERT(provider != nullptr);
    if (!provider->CanExecSQL())
        return false;
    try {
        std::unique_ptr<TSQLQualifiedName> name(ParseQualifiedNameQuoteIfNeed(ATableName));
        if (!name) {
            // A name with quote characters in it: one identifier, quotes doubled.
            if (TastTokenIdentifier *id = ParseIdentifierQuoteIfNeed(ATableName)) {
                name.reset(TSQLQualifiedName::Create(this));
                name->AddName(id);
            }
        }
        if (!name || name->Count() == 0)
            return false;
        // The query selects a constant, so no column of the table has to be known. The name is
        // written in its form for the server.
        const QString query = RequireSyntaxProvider()->GetQueryToLoadFieldsForTable(QStringLiteral("1 as dummy_value"),
                                                                                    name->QualifiedNameForServer());
        auto dataset = provider->ExecSQLDatasetUR(AConnection, query, nullptr);
        return dataset != nullptr && dataset->Active();
    } catch (const std::exception &e) {
        // A lost connection says nothing about the table, so it goes on to the caller; false would
        // look like a missing table. Other errors are taken as the answer.
        RethrowIfConnectionLost(e);
        return false;
    }
}
