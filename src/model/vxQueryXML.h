#pragma once
// The structure of a parsed statement as XML: the statement, its union parts,
// select items, FROM items, conditions, grouping and ordering, each element
// with the SQL text of its part and the database objects and columns that
// part uses (from the statistics pass). Written only; nothing reads it back.
//
//   vxplatform::IvxXMLDOMDocument doc;
//   QueryToXML(statement, builder, doc);   // then doc.xml()

#include <QString>

#include "core/vxAST.h"
#include "platform/XmlDom.h"

class TSQLBuilder;

// The address written as the schema location of the document.
extern const char *const kQueryStructureSchemaLocation;

// Walks a statement and writes its elements into a document.
class TvxQueryXMLCreator : public TastNodeVisitor
{
public:
    TvxQueryXMLCreator(vxplatform::IvxXMLDOMDocument &ADocument, TSQLBuilder *ASQLBuilder)
        : fSQLBuilder(ASQLBuilder), fDocument(ADocument)
    {
    }

protected:
    TastNodesList *GetChildren(TastNodeBase *ANode, TastNodeVisitorParam *AParam, TastNodeBase *AParent,
                               TastNodeVisitorParam *AParentParam) override;
    TastNodeVisitorParam *CreateParam(TastNodeBase *ANode, TastNodeBase *AParent,
                                      TastNodeVisitorParam *AParentParam) override;

private:
    QString Print(TastNodeBase *ANode) const;
    void WriteUses(vxplatform::IvxXMLDOMElement &AElement, TastNodeBase *ANode);
    void WriteObjectNames(vxplatform::IvxXMLDOMElement &AElement, class TvxMetadataObject *AObject);
    vxplatform::IvxXMLDOMElement AppendElement(vxplatform::IvxXMLDOMElement *AParent, const QString &AName);

    TSQLBuilder *fSQLBuilder;
    vxplatform::IvxXMLDOMDocument &fDocument;
};

// Writes AStatement into ADocument; every "sql" attribute and every name is
// printed with ASQLBuilder. Raises for a join kind it cannot name.
void QueryToXML(TastNodeBase *AStatement, TSQLBuilder *ASQLBuilder, vxplatform::IvxXMLDOMDocument &ADocument);
