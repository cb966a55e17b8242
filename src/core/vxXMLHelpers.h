#pragma once
// Helpers over the XML DOM: value elements, child look-up, XPath-driven
// pruning, and published properties stored at "/"-separated element paths
// (the properties XML of the builder and its SQL builders).
//
// Properties XML: each property lives at an element path below a root; its
// value is the text of a child element "value" (enumerations and sets as
// ordinals, Booleans as 1 or 0). Reading accepts an enumeration's ordinal or
// its enumerator name.

#include "platform/Properties.h"
#include "platform/XmlDom.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// The value to store in a document: a Boolean becomes the integer 1 or 0; any
// other value is returned unchanged.
QVariant VariantForXML(const QVariant &AValue);

// Creates an element, appends it to AParent and returns it.
vxplatform::IvxXMLDOMElement AppendChildElement(vxplatform::IvxXMLDOMDocument &ADocument, const vxplatform::IvxXMLDOMNode &AParent,
                                    const QString &ATagName);
// An element whose text is VariantForXML(AValue); not appended.
vxplatform::IvxXMLDOMElement CreateValueElement(vxplatform::IvxXMLDOMDocument &ADocument, const QString &ATagName, const QVariant &AValue);
// CreateValueElement appended to AParent.
vxplatform::IvxXMLDOMElement AppendValueElement(vxplatform::IvxXMLDOMDocument &ADocument, const vxplatform::IvxXMLDOMNode &AParent,
                                    const QString &ATagName, const QVariant &AValue);

// The first child node of AParent named exactly ATagName; null when none.
vxplatform::IvxXMLDOMNode FindChildNode(const QString &ATagName, const vxplatform::IvxXMLDOMNode &AParent);
// FindChildNode as an element; null when none or when the node is not one.
vxplatform::IvxXMLDOMElement FindChildElement(const QString &ATagName, const vxplatform::IvxXMLDOMNode &AParent);
// The value of the first child of AParent's child element ATagName (a text
// node's text), or a null QVariant when the element or its child is missing.
QVariant GetChildElementValue(const vxplatform::IvxXMLDOMNode &AParent, const QString &ATagName);
// The first child element ATagName whose attribute AAttributeName equals
// AValue (numbers compare as numbers, Booleans as Booleans, everything else as
// text); a value that cannot be compared counts as not equal.
vxplatform::IvxXMLDOMElement FindChildElementByAttribute(const QString &ATagName, const QString &AAttributeName,
                                             const QVariant &AValue, const vxplatform::IvxXMLDOMNode &AParent);

// Keeps, below ARoot, only the elements that AXPath selects, their descendants
// and their ancestors (a selected attribute keeps its element); non-element
// children are never removed. Nothing happens for an empty expression.
void XMLKeepSelectedNodes(vxplatform::IvxXMLDOMDocument &ADocument, const vxplatform::IvxXMLDOMNode &ARoot, const QString &AXPath);
// Removes every node that AXPath selects below ARoot (a selected attribute is
// removed from its element). Nothing happens for an empty expression.
void XMLDeleteSelectedNodes(vxplatform::IvxXMLDOMDocument &ADocument, const vxplatform::IvxXMLDOMNode &ARoot, const QString &AXPath);

// The parts of APath separated by "/"; a "/" in the last position stays in the
// last part, an empty path gives one empty part.
QStringList SplitPropertyPath(const QString &APath);
// The element reached from AParent through the child elements named by
// AParts, created and appended where missing when ACreate; null when a part is
// missing and ACreate is false. Asserts at least one part and a parent.
vxplatform::IvxXMLDOMElement FindElementByPath(const QStringList &AParts, vxplatform::IvxXMLDOMDocument &ADocument,
                                   const vxplatform::IvxXMLDOMNode &AParent, bool ACreate);
// Appends to the element at APath (created when missing) a child element
// "value" holding the published property APropName of AObject. APropName may
// be a property path through sub-objects ("MainQueryFormat.RightMargin").
void SavePropertyToXML(vxplatform::IvxXMLDOMDocument &ADocument, const vxplatform::IvxXMLDOMNode &ARoot, const QString &APath,
                       const QString &APropName, const vxplatform::TPublishedObject &AObject);
// Sets the published property from the first "value" child of the element at
// APath. A missing element or an empty value leaves the property unchanged; a
// property the class does not publish, or a value it cannot take, raises
// EPropertyError.
void LoadPropertyFromXML(vxplatform::IvxXMLDOMDocument &ADocument, const vxplatform::IvxXMLDOMNode &ARoot, const QString &APath,
                         const QString &APropName, const vxplatform::TPublishedObject &AObject);

// A properties document and its root element, handed to the code that fills
// or reads it.
using TvxPropertiesXMLNodesProc =
    std::function<void(vxplatform::IvxXMLDOMDocument &ADoc, const vxplatform::IvxXMLDOMElement &ARootElement)>;
// The text of a new document whose root "properties" AFill filled, then kept
// to what AIncludeXPath selects and stripped of what AExcludeXPath selects
// (empty expressions do nothing; a malformed one raises).
QString PropertiesXMLByXPath(const TvxPropertiesXMLNodesProc &AFill, const QString &AIncludeXPath,
                             const QString &AExcludeXPath);
// Parses AValue and hands its document element (whatever its name) to
// ALoad; an empty or ill-formed text does nothing.
void LoadPropertiesXML(const QString &AValue, const TvxPropertiesXMLNodesProc &ALoad);
// The text stored for the property at APath below ARoot: its child element
// "value", else its attribute "value"; empty when neither is there.
QString GetPropertyXMLText(vxplatform::IvxXMLDOMDocument &ADocument, const vxplatform::IvxXMLDOMNode &ARoot,
                           const QString &APath);
