#pragma once
// Qualified names: every dotted name (database.schema.object, a column
// reference, a function or type name), with an optional database link.
// Parts are stored innermost first: db.schema.orders holds [orders, schema, db].
//
//   auto *n = TSQLQualifiedName::Create(ctx);
//   n->AddName("x", false);  n->AddPrefix("s", false);  n->AddPrefix("d", false);
//   n->QualifiedName();      // d.s.x

#include <QList>
#include <QString>

#include "core/vxASTLists.h"

class TSQLQualifiedName : public TastTokenList
{
    VX_AST_CLASS(TSQLQualifiedName, TastTokenList)

public:
    // The name of a database link, or nil.
    TastChild<TSQLQualifiedName> DBLink;

    // New innermost parts (existing parts move outward).
    // A new identifier with this text and case flag, not parsed.
    void AddName(const QString &AName, bool ACaseSensitive);
    // The text parsed as an identifier (quoted if needed); needs a syntax provider.
    void AddName(const QString &AName);
    // The name takes the token over.
    void AddName(TastToken *AName);
    // Clones of all AName's parts, in their order, in front of the existing parts.
    void AddName(TSQLQualifiedName *AName);
    // The same four forms appending new outermost parts.
    void AddPrefix(const QString &APrefix, bool ACaseSensitive);
    void AddPrefix(const QString &APrefix);
    void AddPrefix(TastToken *APrefix);
    void AddPrefix(TSQLQualifiedName *APrefix);

    // Take the innermost / outermost part out without freeing it.
    TastToken *ExtractName();
    TastToken *ExtractPrefix();
    // Free the innermost / outermost part (the name must have parts).
    void RemoveLastName();
    void RemoveFirstPrefix();
    // Frees all parts and the database link.
    void Clear();

    // New clones without the SkipNames innermost / SkipPrefixes outermost parts.
    TSQLQualifiedName *GetNameWithoutNames(int SkipNames);
    TSQLQualifiedName *GetNameWithoutPrefixes(int SkipPrefixes);
    // True when AName's parts equal this name's outermost parts.
    bool StartsWith(TSQLQualifiedName *AName);

    // The tokens that identify the name, in the order they are compared: the
    // link's tokens, then the parts outermost first.
    void GetTokensToCompare(QList<TastToken *> &AList);
    virtual void GetAllTokensToCompare(QList<TastToken *> &AList);

    // The name written with one of the context's builders.
    QString QualifiedName() { return GetQualifiedName(); }
    QString GetQualifiedName();
    // Replaces the name by the parsed text (an empty text clears it); raises
    // "Invalid object name" when the text is not a name.
    void SetQualifiedName(const QString &AValue);
    QString QualifiedNameForServer() { return GetQualifiedNameForServer(); }
    QString GetQualifiedNameForServer();
    QString QualifiedNameWithoutQuotes() { return GetQualifiedNameWithoutQuotes(); }
    QString GetQualifiedNameWithoutQuotes();
    QString QualifiedNameWithQuotes() { return GetQualifiedNameWithQuotes(); }
    QString GetQualifiedNameWithQuotes();
    // The parts only (no link), outermost first, joined by ".".
    QString NonQualifiedNameNames();

    // The parts from the outermost in, "." between two of them.
    void BuildNonQualifiedNameNames(TSQLBuilder *ABuilder, TSQLBuilderSelectFormat *AFormat);
    virtual void BuildQualifiedNameNames(TSQLBuilder *ABuilder, TSQLBuilderSelectFormat *AFormat);
    // "@" and the link, when there is one.
    virtual void BuildQualifiedNameDBLink(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    virtual void BuildQualifiedName(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

    // A new element ATagName: the link (when not empty) under "dblink", then
    // one AItemTagName element per part, innermost first.
    vxplatform::IvxXMLDOMElement SaveToXML(vxplatform::IvxXMLDOMDocument &ADocument, const QString &ATagName, const QString &AItemTagName);
    // Clears the name and reads it back; a part that fails to load is skipped.
    // Links nested deeper than MaxXMLDBLinkDepth raise EvxNestingTooDeep
    // (the name is left cleared).
    void LoadFromXML(const vxplatform::IvxXMLDOMElement &AElement, const QString &AItemTagName);
    // A link of a link is already rare; outside input may nest without end.
    static constexpr int MaxXMLDBLinkDepth = 32;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;

private:
    QString SimpleSQLWith(TSQLBuilder *ABuilder);
    void LoadFromXMLAtDepth(const vxplatform::IvxXMLDOMElement &AElement, const QString &AItemTagName, int ADepth);
};

// Outside input (an XML file) nests deeper than the reader follows.
class EvxNestingTooDeep : public vxplatform::Exception
{
public:
    using vxplatform::Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EvxNestingTooDeep"); }
};

// True for nil and for a name without parts whose link is empty too.
bool IsQualifiedNameEmpty(TSQLQualifiedName *AName);
// The name's text without quotes; empty for an empty name (IsQualifiedNameEmpty).
QString QualifiedNameTextWithoutQuotes(TSQLQualifiedName *AName);

// An owning (or not) list of qualified names of one SQL context.
class TSQLQualifiedNamesList
{
public:
    TSQLQualifiedNamesList(TvxBaseSQLContext *ASQLContext, bool AOwnsObjects = true);
    ~TSQLQualifiedNamesList();
    TSQLQualifiedNamesList(const TSQLQualifiedNamesList &) = delete;
    TSQLQualifiedNamesList &operator=(const TSQLQualifiedNamesList &) = delete;

    TvxBaseSQLContext *SQLContext() const { return fSQLContext; }
    bool OwnsObjects() const { return fOwnsObjects; }

    int Count() const { return static_cast<int>(fItems.size()); }
    TSQLQualifiedName *Items(int AIndex) const;
    // Replaces the item (the old one is freed when the list owns its items).
    void SetItems(int AIndex, TSQLQualifiedName *AValue);
    TSQLQualifiedName *First() const { return Items(0); }
    TSQLQualifiedName *Last() const { return Items(Count() - 1); }

    // Appends a name of the list's context; returns its index.
    int Add(TSQLQualifiedName *AObject);
    // The text parsed as an object name; raises "Invalid object name".
    int Add(const QString &AName);
    int AddIdentifier(const QString &AName, bool ACaseSensitive);
    int AddBuiltin(const QString &AName);
    void Insert(int AIndex, TSQLQualifiedName *AObject);
    TSQLQualifiedName *Extract(TSQLQualifiedName *AItem);
    // Removes (and, when owning, frees) the item; returns its former index or -1.
    int Remove(TSQLQualifiedName *AObject);
    void Delete(int AIndex);
    void Clear();
    int IndexOf(TSQLQualifiedName *AObject) const { return static_cast<int>(fItems.indexOf(AObject)); }

    // Clears, then adds a clone of every name of ASource.
    void Assign(const TSQLQualifiedNamesList &ASource);

    // Index of the first name equal to AObject by the context's
    // IsQualifiedNamesEqual, or -1.
    int FindByName(TSQLQualifiedName *AObject) const;
    int FindByName(const QString &AName) const;
    void SortByNames();

    vxplatform::IvxXMLDOMElement SaveToXML(vxplatform::IvxXMLDOMDocument &ADocument, const QString &ARootElement,
                               const QString &AItemsName) const;
    void LoadFromXML(const vxplatform::IvxXMLDOMElement &AElement, const QString &AItemsName);
    QString GetXML(const QString &ARootElement, const QString &AItemsName) const;
    // Raises "Error parsing XML: %s" for text that is not XML.
    void SetXML(const QString &AItemsName, const QString &AXML);

private:
    TvxBaseSQLContext *fSQLContext;
    bool fOwnsObjects;
    QList<TSQLQualifiedName *> fItems;
};

// The order of SortByNames (both names of one context).
int CompareQualifiedNameItems(TSQLQualifiedName *A, TSQLQualifiedName *B);
