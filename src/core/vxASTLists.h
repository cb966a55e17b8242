#pragma once
// Owning ordered list nodes and collections, with the short builder helpers
// that parsers and node classes use to assemble output:
//
//   list->AddKeyword("Select");           // append a keyword
//   list->AK("From", true, 0);             // the same, with a space (index 0) before
//   list->Keyword("Select")->Space(3)->Identifier("a");   // fluent, chainable
//   list->InsertKeyword(0, "All", true, 3);               // [space, All, ...]

#include <QList>
#include <QString>

#include "core/vxASTTokens.h"

class TSQLBuilderItemsListFormat;

// ---------------------------------------------------------------------------
// TastNodeWithList

class TastNodeWithList : public TastNode
{
    VX_AST_CLASS(TastNodeWithList, TastNode)

public:
    ~TastNodeWithList() override;

    // The class the items are expected to be (recorded only).
    const TastNodeClass *MinNodeClass() const { return fMinNodeClass; }

    int Count() const { return static_cast<int>(fItems.size()); }
    // Shrinking frees the items cut off; growing appends empty cells.
    void SetCount(int AValue);
    TastNode *Items(int AIndex) const;
    // Replaces the item at AIndex (the old one is freed).
    void SetItems(int AIndex, TastNode *AValue);
    const TastItems<TastNode> &ItemsList() const { return fItems; }

    // Appends; the list owns the item. Returns the index.
    int Add(TastNode *AItem);
    void Insert(int AIndex, TastNode *AItem);
    // The same with a handle, which lets go of the item once the list holds
    // it; when the call fails, the handle frees it.
    int Add(TvxOwned<TastNode> AItem)
    {
        const int index = Add(AItem.get());
        AItem.release();
        return index;
    }
    void Insert(int AIndex, TvxOwned<TastNode> AItem)
    {
        Insert(AIndex, AItem.get());
        AItem.release();
    }
    // Frees the first occurrence; returns its former index or -1.
    int Remove(TastNode *AItem);
    void Delete(int AIndex);
    // Take an item out without freeing it.
    TastNode *Extract(TastNode *AItem);
    TastNode *Extract(int AIndex);
    // Takes every item out (the caller takes them over), in list order.
    QList<TastNode *> ExtractAll();
    void Clear();
    int IndexOf(TastNode *AItem) const;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
    // The items with ASeparator (not nil) written between two of them.
    void BuildList(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format, TastNode *ASeparator);
    // The items laid out as ListFormat says, ASeparator between them.
    void BuildSQLList(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format, TSQLBuilderItemsListFormat *ListFormat,
                      TastNode *ASeparator);
    // A new list node (the caller frees it) that writes a list separator.
    TastNodeWithList *MakeSeparator(TSQLBuilder *Builder, TSQLBuilderItemsListFormat *ListFormat,
                                    TSQLBuilderSelectFormat *Format);

    void GetMyChildren(TastNodesList &AList) override;
    // The slots, then every item that is a sub-query statement.
    void MoveSubQueryInProxy(void *AParam, const TastSubQueryProxyClass &AClass) override;

    // Builder helpers: the Add form (optional space node before), the short
    // form, the fluent form (no space; returns the list) and the Insert form
    // (the space, when asked for, stands before the new child).
    TastNodeSpace *AddSpace(int ANewLineIndex = 3);
    TastNodeSpace *ASp(int ANewLineIndex = 3) { return AddSpace(ANewLineIndex); }
    TastNodeWithList *Space(int ANewLineIndex = 3);
    TastNodeSpace *InsertSpace(int AIndex, int ANewLineIndex = 3);

    TastNodeNewLine *AddNewLine();
    TastNodeNewLine *ANL() { return AddNewLine(); }
    TastNodeWithList *NewLine();
    TastNodeNewLine *InsertNewLine(int AIndex);

    TastNode *AddNode(TastNode *ANode, bool SpaceBefore = false, int ANewLineIndex = 3);
    TastNode *AddNode(TvxOwned<TastNode> ANode, bool SpaceBefore = false, int ANewLineIndex = 3)
    {
        TastNode *node = AddNode(ANode.get(), SpaceBefore, ANewLineIndex);
        ANode.release();
        return node;
    }
    TastNodeWithList *Node(TastNode *ANode);
    TastNode *InsertNode(int AIndex, TastNode *ANode, bool SpaceBefore = false, int ANewLineIndex = 3);

    TastTokenKeyword *AddKeyword(const QString &AKeyword, bool SpaceBefore = false, int ANewLineIndex = 3);
    TastTokenKeyword *AK(const QString &AKeyword, bool SpaceBefore = false, int ANewLineIndex = 3)
    {
        return AddKeyword(AKeyword, SpaceBefore, ANewLineIndex);
    }
    TastNodeWithList *Keyword(const QString &AKeyword);
    TastTokenKeyword *InsertKeyword(int AIndex, const QString &AKeyword, bool SpaceBefore = false,
                                    int ANewLineIndex = 3);

    TastTokenBuiltin *AddBuiltin(const QString &ABuiltin, bool SpaceBefore = false, int ANewLineIndex = 3);
    TastTokenBuiltin *AB(const QString &ABuiltin, bool SpaceBefore = false, int ANewLineIndex = 3)
    {
        return AddBuiltin(ABuiltin, SpaceBefore, ANewLineIndex);
    }
    TastNodeWithList *Builtin(const QString &ABuiltin);

    TastTokenIdentifier *AddIdentifier(const QString &AIdentifier, bool SpaceBefore = false, int ANewLineIndex = 3);
    TastTokenIdentifier *AI(const QString &AIdentifier, bool SpaceBefore = false, int ANewLineIndex = 3)
    {
        return AddIdentifier(AIdentifier, SpaceBefore, ANewLineIndex);
    }
    TastNodeWithList *Identifier(const QString &AIdentifier);
    TastTokenIdentifier *InsertIdentifier(int AIndex, const QString &AIdentifier, bool SpaceBefore = false,
                                          int ANewLineIndex = 3);

    TastTokenSymbol *AddSymbol(const QString &ASymbol, bool SpaceBefore = false, int ANewLineIndex = 3);
    TastTokenSymbol *ASy(const QString &ASymbol, bool SpaceBefore = false, int ANewLineIndex = 3)
    {
        return AddSymbol(ASymbol, SpaceBefore, ANewLineIndex);
    }
    TastNodeWithList *Symbol(const QString &ASymbol);
    TastTokenSymbol *InsertSymbol(int AIndex, const QString &ASymbol, bool SpaceBefore = false,
                                  int ANewLineIndex = 3);

    TastTokenNumber *AddNumber(const QString &ANumber, bool SpaceBefore = false, int ANewLineIndex = 3);
    TastTokenNumber *AN(const QString &ANumber, bool SpaceBefore = false, int ANewLineIndex = 3)
    {
        return AddNumber(ANumber, SpaceBefore, ANewLineIndex);
    }
    TastNodeWithList *Number(const QString &ANumber);
    TastTokenNumber *InsertNumber(int AIndex, const QString &ANumber, bool SpaceBefore = false,
                                  int ANewLineIndex = 3);

    TastTokenString *AddString(const QString &AString, bool SpaceBefore = false, int ANewLineIndex = 3);
    TastTokenString *ASt(const QString &AString, bool SpaceBefore = false, int ANewLineIndex = 3)
    {
        return AddString(AString, SpaceBefore, ANewLineIndex);
    }
    // AString is the token text of a string literal, quotes included, as a
    // scanner delivers it; for a text from outside use StringLiteral.
    TastNodeWithList *String_(const QString &AString);
    // The literal of any text (quoted, inner quotes doubled: QuoteStringLiteral).
    TastNodeWithList *StringLiteral(const QString &AText);
    TastTokenString *InsertString(int AIndex, const QString &AString, bool SpaceBefore = false,
                                  int ANewLineIndex = 3);

    TastNodeAddIndent *AddIndent(double AIndent, int APosition);
    TastNodeEndIndent *AddEndIndent();

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;

    template <class T>
    T *AddChild(T *AChild, bool SpaceBefore, int ANewLineIndex)
    {
        if (SpaceBefore)
            AddSpace(ANewLineIndex);
        Add(AChild);
        return AChild;
    }
    template <class T>
    T *InsertChild(int AIndex, T *AChild, bool SpaceBefore, int ANewLineIndex)
    {
        Insert(AIndex, AChild);
        if (SpaceBefore)
            Insert(AIndex, TastNodeSpace::Create(SQLContext(), ANewLineIndex));
        return AChild;
    }

    const TastNodeClass *fMinNodeClass = nullptr;

private:
    TastItems<TastNode> fItems;
};

// A list whose items are tokens.
class TastTokenList : public TastNodeWithList
{
    VX_AST_CLASS(TastTokenList, TastNodeWithList)

public:
    // The item at AIndex as a token (nil when it is another node).
    // The class record answers the type test (names are read item by item
    // many times per parse, where a run-time cast costs several times as much).
    TastToken *Items(int AIndex) const
    {
        TastNode *item = TastNodeWithList::Items(AIndex);
        return item && item->ClassType().InheritsFrom(&TastToken::StaticClass()) ? static_cast<TastToken *>(item)
                                                                                 : nullptr;
    }

    // Index of the first token whose text equals AToken ignoring letter case.
    int FindByString(const QString &AToken) const;
    // Index of the first token equal to AToken by the context's CompareTokens.
    int FindByToken(TastToken *AToken) const;

protected:
    void AfterConstruction() override;
};

// A list whose items are identifiers.
class TastIdentifiersList : public TastTokenList
{
    VX_AST_CLASS(TastIdentifiersList, TastTokenList)

public:
    TastTokenIdentifier *Items(int AIndex) const
    {
        return dynamic_cast<TastTokenIdentifier *>(TastNodeWithList::Items(AIndex));
    }
    // Index of the first item equal to AToken by the context's CompareIdentifiers.
    int FindByIdToken(TastTokenIdentifier *AToken) const;

protected:
    void AfterConstruction() override;
};

// ---------------------------------------------------------------------------
// Collections: lists that create their items themselves.

class TastNodeWithCollection : public TastNode
{
    VX_AST_CLASS(TastNodeWithCollection, TastNode)

public:
    ~TastNodeWithCollection() override;

    const TastNodeClass *ItemClass() const { return fItemClass; }
    // A different class replaces every item by a new item of that class
    // assigned from the old one.
    void SetItemClass(const TastNodeClass *AValue);

    // A new item of the item class, appended / inserted at AIndex.
    TastNode *Add();
    TastNode *Insert(int AIndex);
    void Delete(int AIndex);
    void Clear();
    int IndexOf(TastNode *AItem) const;
    int Count() const { return static_cast<int>(fItems.size()); }
    TastNode *Items(int AIndex) const;

    void GetMyChildren(TastNodesList &AList) override;
    // The slots, then the items when the item class is a sub-query statement.
    void MoveSubQueryInProxy(void *AParam, const TastSubQueryProxyClass &AClass) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
    void Init(const TastNodeClass *AItemClass);

    const TastNodeClass *fItemClass = nullptr;
    QList<TastNode *> fItems;
};

class TSQLIdentifiersCollection : public TastNodeWithCollection
{
    VX_AST_CLASS(TSQLIdentifiersCollection, TastNodeWithCollection)

public:
    TastTokenIdentifier *Add() { return static_cast<TastTokenIdentifier *>(TastNodeWithCollection::Add()); }
    TastTokenIdentifier *Insert(int AIndex)
    {
        return static_cast<TastTokenIdentifier *>(TastNodeWithCollection::Insert(AIndex));
    }
    TastTokenIdentifier *Items(int AIndex) const
    {
        return static_cast<TastTokenIdentifier *>(TastNodeWithCollection::Items(AIndex));
    }
    // A new item set with SetTokenStr (parsed, quoted if needed).
    TastTokenIdentifier *AddIdentifier(const QString &AIdentifier);
    TastTokenIdentifier *InsertIdentifier(int AIndex, const QString &AIdentifier);
    // True when some item equals AIdentifier by the context's IsIdentifiersEqual.
    bool ContainsSameId(TastTokenIdentifier *AIdentifier);
    bool ContainsSameIdStr(const QString &AIdentifier);

    vxplatform::IvxXMLDOMElement SaveToXML(vxplatform::IvxXMLDOMDocument &ADocument, const QString &ATagName, const QString &AItemTagName);
    void LoadFromXML(const vxplatform::IvxXMLDOMElement &AElement, const QString &AItemTagName);

protected:
    void AfterConstruction() override;
};
