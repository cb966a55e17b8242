#pragma once
// The leaves of every syntax tree: tokens (keywords, symbols, built-in names,
// numbers, strings, identifiers) and layout nodes (spaces that mark where a
// line may break, forced new lines, indent marks).
//
// Tokens with extra creation arguments:
//   TastTokenKeyword::Create(ctx, "Select")
//   TastTokenIdentifier::Create(ctx, "Order Details", true)   // text as is, quoted
//   TastTokenIdentifier::Create(ctx, "abc")                   // parsed, quoted if needed
//   TastNodeSpace::Create(ctx, 2)
//   TastNodeAddIndent::Create(ctx, 2.0, -1)

#include <QString>

#include <atomic>

#include "core/vxAST.h"
#include "core/vxSQLBuilder.h"
#include "core/vxScanner.h"

#include "platform/XmlDom.h"

// ---------------------------------------------------------------------------
// Tokens

class TastToken : public TastNode
{
    VX_AST_CLASS(TastToken, TastNode)

public:
    // The text as written in SQL (quotes of a quoted identifier excluded,
    // string quotes included).
    const QString &Token() const { return fToken; }
    virtual void SetToken(const QString &AValue);
    const TvxPos &Position() const { return fPosition; }
    void SetPosition(const TvxPos &AValue) { fPosition = AValue; }
    bool IsEmpty() const { return fToken.isEmpty(); }

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
    void Init(const QString &AToken) { SetToken(AToken); }

    QString fToken;
    TvxPos fPosition;
};

class TastTokenSymbol : public TastToken
{
    VX_AST_CLASS(TastTokenSymbol, TastToken)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

class TastTokenKeyword : public TastToken
{
    VX_AST_CLASS(TastTokenKeyword, TastToken)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

class TastTokenBuiltin : public TastToken
{
    VX_AST_CLASS(TastTokenBuiltin, TastToken)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

class TastTokenNumber : public TastToken
{
    VX_AST_CLASS(TastTokenNumber, TastToken)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

class TastTokenString : public TastToken
{
    VX_AST_CLASS(TastTokenString, TastToken)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

// A Unicode string literal with an optional escape-character string.
class TastTokenUnicodeString : public TastTokenString
{
    VX_AST_CLASS(TastTokenUnicodeString, TastTokenString)

public:
    TastChild<TastTokenString> UEscape;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// An identifier: its text, whether it was quoted (case-sensitive), whether
// the text may stand unquoted in the current dialect, and the cached normal
// form used for comparisons.
class TastTokenIdentifier : public TastToken
{
    VX_AST_CLASS(TastTokenIdentifier, TastToken)

public:
    bool CaseSensitive() const { return fCaseSensitive; }
    void SetCaseSensitive(bool AValue);
    // Whether the text may stand unquoted in the context's current dialect
    // (false without one). Asked of the context on first use after the text
    // or the dialect changed: most identifiers of a parse are never written
    // back, so they never pay for the check.
    bool ValidIdentifier() const
    {
        const signed char known = fValidIdentifier.load(std::memory_order_relaxed);
        return known >= 0 ? known != 0 : CheckValidIdentifier();
    }

    // Stores the text as is, recomputes ValidIdentifier, drops the cache.
    void SetToken(const QString &AValue) override;
    // Parses a non-empty text as an identifier of the dialect (quoted if
    // needed) and takes its text and case flag; an empty text clears.
    void SetTokenStr(const QString &AToken);
    void Clear();

    // The normal form: the dialect's case folding applied.
    QString GetIdString();

    void SyntaxProviderChanged() override;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
    // Writes the identifier, quoted as AQuote and the dialect say.
    void BuildIdentifier(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format, TvxIdentQuotation AQuote);

    // Reads the attributes "name" (into the text, not parsed) and
    // "case_sens", each only when present and not empty.
    void LoadFromXML(const vxplatform::IvxXMLDOMElement &AElement);

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
    void Init(const QString &AIdentifier, bool ACaseSensitive);
    void Init(const QString &AIdentifier) { SetTokenStr(AIdentifier); }

private:
    // Drops the validity and the normal form: both are worked out again
    // when next asked.
    void Revalidate();
    bool CheckValidIdentifier() const;

    bool fCaseSensitive = false;
    // 1 valid, 0 not, -1 not known yet. Threads reading one tree may both
    // work it out; they store the same answer.
    mutable std::atomic<signed char> fValidIdentifier{-1};
    bool fIdStringValid = false;
    QString fIdString;
};

// A new element ATagName with the identifier's "name" and "case_sens".
vxplatform::IvxXMLDOMElement SaveIdentifierToXML(TastTokenIdentifier *AIdentifier, vxplatform::IvxXMLDOMDocument &ADocument,
                                     const QString &ATagName);

// ---------------------------------------------------------------------------
// Layout nodes

// A place where a space goes and a line may break; the lower NewLineIndex,
// the better the break.
class TastNodeSpace : public TastNode
{
    VX_AST_CLASS(TastNodeSpace, TastNode)

public:
    int NewLineIndex = 3;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
    void Init(int ANewLineIndex) { NewLineIndex = ANewLineIndex; }
};

class TastNodeNewLine : public TastNode
{
    VX_AST_CLASS(TastNodeNewLine, TastNode)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

class TastNodeAddIndent : public TastNode
{
    VX_AST_CLASS(TastNodeAddIndent, TastNode)

public:
    double Indent() const { return fIndent; }
    int Position() const { return fPosition; }

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
    void Init(double AIndent, int APosition)
    {
        fIndent = AIndent;
        fPosition = APosition;
    }

private:
    double fIndent = 0.0;
    int fPosition = -1;
};

class TastNodeEndIndent : public TastNode
{
    VX_AST_CLASS(TastNodeEndIndent, TastNode)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

// The shape of a syntax tree as text: each node's class, the text of each
// token (keywords lower-cased; a name as its text, whether it was quoted or
// not, since a writer drops quotes that change nothing), each operator's text
// and the children in brackets. Printing a tree and reading it back must keep
// its shape.
QString vxTreeShape(TastNodeBase *ANode);
