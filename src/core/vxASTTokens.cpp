/*
 * Writes the leaves of a syntax tree back to SQL through the builder, copies them when a tree is
 * cloned, and renders a tree as text so that two trees can be compared. The plain tokens differ
 * only in the builder method that receives their text. Identifiers carry more: two cached answers,
 * the validity and the normal form, rest on the text, the case flag and the dialect, so a change
 * to one of these has to drop what it makes stale. Layout nodes hold no text and pass spacing,
 * line breaks and indents on to the builder.
 */
#include "core/vxASTTokens.h"

#include "core/vxASTExpressions.h"

#include "core/vxBaseSyntaxProvider.h"
#include "core/vxSQLContext.h"

using namespace vxplatform;

// ---------------------------------------------------------------------------
// TastToken and the plain token classes

VX_AST_DEFINE_CLASS(TastToken)
VX_AST_DEFINE_CLASS(TastTokenSymbol)
VX_AST_DEFINE_CLASS(TastTokenKeyword)
VX_AST_DEFINE_CLASS(TastTokenBuiltin)
VX_AST_DEFINE_CLASS(TastTokenNumber)
VX_AST_DEFINE_CLASS(TastTokenString)
VX_AST_DEFINE_CLASS(TastTokenUnicodeString)
VX_AST_DEFINE_CLASS(TastTokenIdentifier)
VX_AST_DEFINE_CLASS(TastNodeSpace)
VX_AST_DEFINE_CLASS(TastNodeNewLine)
VX_AST_DEFINE_CLASS(TastNodeAddIndent)
VX_AST_DEFINE_CLASS(TastNodeEndIndent)

void TastToken::SetToken(const QString &AValue)
{
    // A plain store is enough here; TastTokenIdentifier overrides this method because its cached
    // answers hang on the text.
    fToken = AValue;
}

void TastToken::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->WriteIdentifier(fToken);
}

void TastToken::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                    const TvxConditionalCloneMappingCallback &AMappingCallback,
                                    TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<TastToken *>(ASource)) {
        // The text is written straight to the field, past the virtual SetToken, so a class that
        // caches something derived from it must refresh that in its own override. A source that is
        // no token leaves text and position as they were.
        fToken = source->fToken;
        fPosition = source->fPosition;
    }
}

void TastTokenSymbol::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->WriteSymbol(fToken);
}

void TastTokenKeyword::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->WriteKeyword(fToken);
}

void TastTokenBuiltin::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->WriteBuiltin(fToken);
}

void TastTokenNumber::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->WriteNumber(fToken);
}

void TastTokenString::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->WriteString(fToken);
}

void TastTokenUnicodeString::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&UEscape, &StaticClass());
}

void TastTokenUnicodeString::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // The literal comes first; with an escape child it is followed by the keyword and the escape
    // string, as in u&'text' UEscape '!'. Both spaces use 3, the default break index of
    // TastNodeSpace.
    inherited::BuildSQLDirect(Builder, Format);
    if (UEscape) {
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("UEscape"));
        Builder->Space(3);
        UEscape->BuildSQL(Builder, Format);
    }
}

// ---------------------------------------------------------------------------
// TastTokenIdentifier

void TastTokenIdentifier::Init(const QString &AIdentifier, bool ACaseSensitive)
{
    // SetToken drops both caches, so the case flag can then go straight into its field: no normal
    // form exists yet that it could make stale.
    SetToken(AIdentifier);
    fCaseSensitive = ACaseSensitive;
}

void TastTokenIdentifier::Revalidate()
{
    // Relaxed order is enough, since the value guards no other data: a reader that finds -1 works
    // the answer out for itself.
    fValidIdentifier.store(-1, std::memory_order_relaxed);
    fIdStringValid = false;
    fIdString.clear();
}

bool TastTokenIdentifier::CheckValidIdentifier() const
{
    TvxBaseSQLContext *context = SQLContext();
    // Without a dialect there is no rule to check the text against, so the answer is false. That
    // answer is cached as well and stays until Revalidate, which SyntaxProviderChanged calls.
    const bool valid = context->SyntaxProvider() && context->IsValidIdent(fToken);
    fValidIdentifier.store(valid ? 1 : 0, std::memory_order_relaxed);
    return valid;
}

void TastTokenIdentifier::SetCaseSensitive(bool AValue)
{
    if (AValue == fCaseSensitive)
        return;
    // Only the normal form depends on the flag. Validity is asked of the text alone, so it is
    // kept.
    fCaseSensitive = AValue;
    fIdStringValid = false;
    fIdString.clear();
}

void TastTokenIdentifier::SetToken(const QString &AValue)
{
    fToken = AValue;
    Revalidate();
}

void TastTokenIdentifier::SetTokenStr(const QString &AToken)
{
    if (AToken.isEmpty()) {
        Clear();
        return;
    }
    // The parsed node is a temporary: its text and flag are taken over and the unique_ptr deletes
    // it on return.
    std::unique_ptr<TastTokenIdentifier> parsed(SQLContext()->ParseIdentifierQuoteIfNeed(AToken));
    VX_ASSERT_MSG(parsed != nullptr, QStringLiteral("Not an identifier: %1").arg(AToken));
    SetToken(parsed->Token());
    fCaseSensitive = parsed->CaseSensitive();
}

void TastTokenIdentifier::Clear()
{
    // With an empty text and the flag off, BuildIdentifier writes nothing at all for this name.
    SetToken(QString());
    fCaseSensitive = false;
}

QString TastTokenIdentifier::GetIdString()
{
    // A separate flag marks the cache as filled, because an empty string is a proper result for an
    // empty name.
    if (fIdStringValid)
        return fIdString;
    // For the text Abc, a case-insensitive dialect gives ABC whether the name was quoted or not. A
    // sensitive one keeps Abc when it was quoted and otherwise gives ABC or abc, by the direction
    // in which it folds bare names.
    if (TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider()) {
        if (!provider->IsIdentifiersCaseSensitive())
            fIdString = fToken.toUpper();
        else if (fCaseSensitive)
            fIdString = fToken;
        else if (provider->IsNonQuotedIdentifiersToUpperCase())
            fIdString = fToken.toUpper();
        else
            fIdString = fToken.toLower();
    } else {
        fIdString = fCaseSensitive ? fToken : fToken.toUpper();
    }
    fIdStringValid = true;
    return fIdString;
}

void TastTokenIdentifier::SyntaxProviderChanged()
{
    inherited::SyntaxProviderChanged();
    // Which names are valid and how they fold are both rules of the dialect, so neither cached
    // answer may outlive the change.
    Revalidate();
}

void TastTokenIdentifier::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    BuildIdentifier(Builder, Format, Builder->QuoteIdentifiers());
}

void TastTokenIdentifier::BuildIdentifier(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format,
                                          TvxIdentQuotation AQuote)
{
    // An empty name read from quotes is written in quotes: bare, it would
    // vanish from the text.
    if (fToken.isEmpty() && !fCaseSensitive)
        return;
    TvxBaseSQLContext *context = SQLContext();
    TvxBaseSyntaxProvider *provider = context->SyntaxProvider();
    // No dialect means no quote characters, so the text goes out bare whatever AQuote asks for.
    if (!provider) {
        Builder->WriteIdentifier(fToken);
        return;
    }
    if (fToken.isEmpty()) {
        Builder->WriteIdentifier(provider->QuoteBegin() + provider->QuoteEnd());
        return;
    }
    // A mode other than icAll and icIfNeed leaves the text bare.
    bool quote = false;
    if (AQuote == icAll) {
        quote = true;
    } else if (AQuote == icIfNeed) {
        if (!ValidIdentifier()) {
            quote = true;
        } else if (fCaseSensitive && provider->IsIdentifiersCaseSensitive()) {
            // A valid name may still need its quotes to keep its meaning. Where bare names fold to
            // upper case, a quoted Abc written bare would be read back as ABC, so it is quoted; a
            // quoted ABC folds to itself and can go bare.
            const QString folded =
                provider->IsNonQuotedIdentifiersToUpperCase() ? fToken.toUpper() : fToken.toLower();
            quote = folded != fToken;
        }
    }
    Builder->WriteIdentifier(quote ? context->QuoteIdentifier(fToken, fCaseSensitive) : fToken);
}

void TastTokenIdentifier::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                              const TvxConditionalCloneMappingCallback &AMappingCallback,
                                              TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    auto *source = dynamic_cast<TastTokenIdentifier *>(ASource);
    if (source)
        fCaseSensitive = source->fCaseSensitive;
    // The caches rest on the dialect of the context, so they are copied only between nodes of the
    // same context. In the other case the inherited call may already have replaced the text, also
    // from a token that is no identifier, and both caches must go.
    if (source && source->SQLContext() == SQLContext()) {
        fValidIdentifier.store(source->fValidIdentifier.load(std::memory_order_relaxed), std::memory_order_relaxed);
        fIdStringValid = source->fIdStringValid;
        fIdString = source->fIdString;
    } else {
        Revalidate();
    }
}

void TastTokenIdentifier::LoadFromXML(const IvxXMLDOMElement &AElement)
{
    const QString name = AElement.getAttribute(QStringLiteral("name"));
    if (!name.isEmpty())
        SetToken(name);
    const QString caseSens = AElement.getAttribute(QStringLiteral("case_sens"));
    if (!caseSens.isEmpty()) {
        bool ok = false;
        // The ok flag tells unreadable text from a real false. When this raises, the name read
        // above has already been stored.
        const bool value = XMLTextToBool(caseSens, false, &ok);
        if (!ok)
            throw Exception(QStringLiteral("Invalid Boolean value \"%1\"").arg(caseSens));
        SetCaseSensitive(value);
    }
}

IvxXMLDOMElement SaveIdentifierToXML(TastTokenIdentifier *AIdentifier, IvxXMLDOMDocument &ADocument,
                                     const QString &ATagName)
{
    // Writes the two attributes that LoadFromXML reads. The element is created but not inserted
    // anywhere; that is left to the caller.
    VX_ASSERT(AIdentifier != nullptr);
    IvxXMLDOMElement element = ADocument.createElement(ATagName);
    element.setAttribute(QStringLiteral("name"), AIdentifier->Token());
    element.setAttribute(QStringLiteral("case_sens"), QVariant(AIdentifier->CaseSensitive()));
    return element;
}

// ---------------------------------------------------------------------------
// Layout nodes

void TastNodeSpace::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->Space(NewLineIndex);
}

void TastNodeSpace::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                        const TvxConditionalCloneMappingCallback &AMappingCallback,
                                        TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<TastNodeSpace *>(ASource))
        NewLineIndex = source->NewLineIndex;
}

void TastNodeNewLine::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->NewLine();
}

void TastNodeAddIndent::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->AddIndent(fIndent, fPosition);
}

void TastNodeAddIndent::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                            const TvxConditionalCloneMappingCallback &AMappingCallback,
                                            TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<TastNodeAddIndent *>(ASource)) {
        fIndent = source->fIndent;
        // This is the indent's own int, not the source position that a token keeps under the same
        // field name.
        fPosition = source->fPosition;
    }
}

void TastNodeEndIndent::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // Takes no width, since it closes an indent opened earlier: the two kinds of indent node have
    // to stay paired in the tree.
    Builder->EndIndent();
}

namespace {

// Walks the tree depth first and appends to one string. A node P with the token children A and B
// gives P(A[x] B[y]); a node without children gets no round brackets. ANode must not be null, and
// vxTreeShape checks that for the root.
void AppendTreeShape(TastNodeBase *ANode, QString &AOut)
{
    AOut += ANode->ClassName();
    if (auto *token = dynamic_cast<TastToken *>(ANode)) {
        AOut += QLatin1Char('[');
        AOut += dynamic_cast<TastTokenKeyword *>(ANode) ? token->Token().toLower() : token->Token();
        AOut += QLatin1Char(']');
    } else if (auto *op = dynamic_cast<TSQLOperator *>(ANode)) {
        AOut += QLatin1Char('[') + op->OperatorName + QLatin1Char(']');
    }
    TastNodesList children;
    ANode->GetMyChildren(children);
    if (children.isEmpty())
        return;
    AOut += QLatin1Char('(');
    for (int i = 0; i < children.size(); ++i) {
        if (i > 0)
            AOut += QLatin1Char(' ');
        AppendTreeShape(children[i], AOut);
    }
    AOut += QLatin1Char(')');
}

} // namespace

QString vxTreeShape(TastNodeBase *ANode)
{
    QString out;
    if (ANode)
        AppendTreeShape(ANode, out);
    return out;
}
