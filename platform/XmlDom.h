#pragma once
// XML document object model with XPath 1.0 selection, over pugixml.
//
// The DOM follows the W3C/MSXML shape the components are written against:
// a document creates nodes (createElement, createTextNode, ...), nodes are
// appended, inserted and removed, attributes are read and set by name, and
// selectSingleNode/selectNodes evaluate XPath. Texts are QString; the document
// stores UTF-8 and files are read and written as UTF-8.
//
// Ownership: an IvxXMLDOMDocument owns every node it created or loaded. Node
// handles (IvxXMLDOMNode, IvxXMLDOMElement) are light values that stay valid
// while their document lives and until the document is loaded again or cleared.
// A node that is created but not appended, or that is removed from its parent,
// is "detached": it still belongs to the document (as in MSXML) and can be
// appended later; its parentNode is null and XPath from the attached tree does
// not see it.
//
// XPath is always the selection language (setProperty("SelectionLanguage",
// "XPath") is accepted and does nothing). Errors of DOM calls (a bad XPath
// expression, an invalid element name, an impossible insertion, a file that
// cannot be written) raise EvxXMLError. A failed load does not raise: load and
// loadXML return false and parseError() tells why and where.

#include "platform/Exception.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <pugixml.hpp>

#include <memory>
#include <vector>

namespace vxplatform {

class EvxXMLError : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EvxXMLError"); }
};

enum class TvxXMLNodeType {
    Null,
    Element,
    Attribute,
    Text,
    CDataSection,
    ProcessingInstruction,
    Comment,
    Document,
    DocumentType,
};

class IvxXMLDOMElement;
class IvxXMLDOMNode;
using IvxXMLDOMNodeList = std::vector<IvxXMLDOMNode>;

// A handle to one node (element, text, comment, processing instruction,
// document or attribute). The default handle is null; every operation on a
// null handle answers an empty value or does nothing, except the modifying
// ones, which raise EvxXMLError.
class IvxXMLDOMNode
{
public:
    IvxXMLDOMNode() = default;
    explicit IvxXMLDOMNode(pugi::xml_node ANode) : fNode(ANode) {}
    IvxXMLDOMNode(pugi::xml_attribute AAttribute, pugi::xml_node AOwner) : fNode(AOwner), fAttr(AAttribute) {}

    bool isNull() const { return !fNode && !fAttr; }
    explicit operator bool() const { return !isNull(); }
    bool operator==(const IvxXMLDOMNode &AOther) const { return fNode == AOther.fNode && fAttr == AOther.fAttr; }
    bool operator!=(const IvxXMLDOMNode &AOther) const { return !(*this == AOther); }
    // An identity usable as a hash key (equal nodes give equal ids).
    const void *id() const;

    TvxXMLNodeType nodeType() const;
    bool isElement() const { return nodeType() == TvxXMLNodeType::Element; }
    // Element and attribute names, processing-instruction targets; "#text",
    // "#cdata-section", "#comment" and "#document" for the others.
    QString nodeName() const;
    // The value of a text, CDATA, comment, processing-instruction or attribute
    // node; a null QString for elements and documents.
    QString nodeValue() const;
    void setNodeValue(const QString &AValue);
    // The text of the node and all its descendants, in document order.
    QString text() const;
    // Replaces all children by one text node (elements), or sets the value.
    void setText(const QString &AValue);

    // Navigation. The parent of a document's top-level node is the document;
    // detached nodes and attributes have no parent.
    IvxXMLDOMNode parentNode() const;
    IvxXMLDOMNode firstChild() const;
    IvxXMLDOMNode lastChild() const;
    IvxXMLDOMNode nextSibling() const;
    IvxXMLDOMNode previousSibling() const;
    bool hasChildNodes() const { return !firstChild().isNull(); }
    IvxXMLDOMNodeList childNodes() const;
    // The element children, in document order.
    std::vector<IvxXMLDOMElement> childElements() const;

    // This node as an element, or a null element when it is not one.
    IvxXMLDOMElement asElement() const;

    // Tree changes. appendChild and insertBefore move ANewChild (from wherever
    // it stands in this document) and return it; a node of another document is
    // copied and the copy returned. insertBefore with a null ARefChild appends.
    IvxXMLDOMNode appendChild(const IvxXMLDOMNode &ANewChild);
    IvxXMLDOMNode insertBefore(const IvxXMLDOMNode &ANewChild, const IvxXMLDOMNode &ARefChild);
    // Detaches AChild (which must be a child of this node) and returns it.
    IvxXMLDOMNode removeChild(const IvxXMLDOMNode &AChild);
    IvxXMLDOMNode replaceChild(const IvxXMLDOMNode &ANewChild, const IvxXMLDOMNode &AOldChild);
    // A detached copy of this node (with its subtree when ADeep).
    IvxXMLDOMNode cloneNode(bool ADeep) const;

    // XPath 1.0 evaluated with this node as the context. Raises EvxXMLError on
    // an invalid expression or one whose result is not a node set.
    IvxXMLDOMNode selectSingleNode(const QString &AXPath) const;
    IvxXMLDOMNodeList selectNodes(const QString &AXPath) const;

    // The XML text of this node and its subtree.
    QString xml(bool AIndent = false) const;

    pugi::xml_node pugiNode() const { return fNode; }
    pugi::xml_attribute pugiAttribute() const { return fAttr; }

protected:
    void requireNode(const char *AOperation) const;

    pugi::xml_node fNode;       // the node; for an attribute, its owner element
    pugi::xml_attribute fAttr;  // set for attribute nodes only
};

// A handle to an element node, with attribute access by name.
class IvxXMLDOMElement : public IvxXMLDOMNode
{
public:
    IvxXMLDOMElement() = default;
    explicit IvxXMLDOMElement(pugi::xml_node ANode);

    QString tagName() const { return nodeName(); }
    bool hasAttribute(const QString &AName) const;
    // The attribute's text, or a null QString when the attribute is absent.
    QString getAttribute(const QString &AName) const;
    // The attribute's text as a variant, or a null QVariant when it is absent.
    QVariant getAttributeValue(const QString &AName) const;
    void setAttribute(const QString &AName, const QString &AValue);
    // Variants are written with XMLVariantToText (Booleans as 1 and 0).
    void setAttribute(const QString &AName, const QVariant &AValue);
    void setAttribute(const QString &AName, const char *AValue) { setAttribute(AName, QString::fromUtf8(AValue)); }
    void removeAttribute(const QString &AName);
    QStringList attributeNames() const;
    // The attribute as a node (null when absent).
    IvxXMLDOMNode getAttributeNode(const QString &AName) const;
    // The element descendants with this tag name ("*" for all), in document order.
    std::vector<IvxXMLDOMElement> getElementsByTagName(const QString &ATagName) const;
    // Sets the text from a variant (XMLVariantToText): the typed value of MSXML.
    void setTypedValue(const QVariant &AValue) { setText(XMLVariantToText(AValue)); }

    static QString XMLVariantToText(const QVariant &AValue);
};

// Why a load failed: the reason text and where (1-based line and column in
// characters, and the 0-based character offset in the text). errorCode is 0
// after a successful load.
struct TvxXMLParseError
{
    int errorCode = 0;
    QString reason;
    QString url;      // the file name for load
    int line = 0;
    int linepos = 0;
    qint64 filepos = -1;

    bool failed() const { return errorCode != 0; }
};

class IvxXMLDOMDocument
{
public:
    IvxXMLDOMDocument();
    ~IvxXMLDOMDocument();
    IvxXMLDOMDocument(IvxXMLDOMDocument &&);
    IvxXMLDOMDocument &operator=(IvxXMLDOMDocument &&);
    IvxXMLDOMDocument(const IvxXMLDOMDocument &) = delete;
    IvxXMLDOMDocument &operator=(const IvxXMLDOMDocument &) = delete;

    // Loading replaces the whole content. Files are read as UTF-8 unless they
    // start with a UTF-16 byte-order mark or declare another encoding.
    bool load(const QString &AFileName);
    bool loadXML(const QString &AXML);
    const TvxXMLParseError &parseError() const { return fParseError; }

    // Writes the document as UTF-8 (indented when AIndent); raises EvxXMLError
    // when the file cannot be written.
    void save(const QString &AFileName, bool AIndent = true) const;
    // The document as text (no indentation unless asked).
    QString xml(bool AIndent = false) const;

    // Removes all content; every node handle of this document becomes invalid.
    void clear();

    // Accepted for "SelectionLanguage" = "XPath"; other names raise EvxXMLError.
    void setProperty(const QString &AName, const QVariant &AValue);

    IvxXMLDOMNode documentNode() const;
    IvxXMLDOMElement documentElement() const;
    // Replaces the document element (or appends it when there is none).
    void setDocumentElement(const IvxXMLDOMElement &AElement);

    // New detached nodes. Element names must be valid XML names.
    IvxXMLDOMElement createElement(const QString &ATagName);
    IvxXMLDOMNode createTextNode(const QString &AData);
    IvxXMLDOMNode createCDATASection(const QString &AData);
    IvxXMLDOMNode createComment(const QString &AData);
    IvxXMLDOMNode createProcessingInstruction(const QString &ATarget, const QString &AData);

    // Document-level children.
    IvxXMLDOMNode appendChild(const IvxXMLDOMNode &ANewChild) { return documentNode().appendChild(ANewChild); }
    IvxXMLDOMNodeList childNodes() const { return documentNode().childNodes(); }
    IvxXMLDOMNode selectSingleNode(const QString &AXPath) const { return documentNode().selectSingleNode(AXPath); }
    IvxXMLDOMNodeList selectNodes(const QString &AXPath) const { return documentNode().selectNodes(AXPath); }

private:
    pugi::xml_node detachedHolder();
    bool loadBuffer(const QByteArray &AData, pugi::xml_encoding AEncoding, const QString &AUrl);

    std::unique_ptr<pugi::xml_document> fDoc;
    TvxXMLParseError fParseError;
};

// Converts text read from XML to a Boolean: "1"/"0", "true"/"false" (any case),
// "-1" and other whole numbers (non-zero is true). *AOk is false, and the result
// ADefault, for any other text.
bool XMLTextToBool(const QString &AText, bool ADefault = false, bool *AOk = nullptr);

} // namespace vxplatform
