/*
 * Stores property values in XML and filters such documents by XPath. A property lives at a
 * slash-separated path of nested elements below a root, with its value as text in a child element
 * named "value". Saving walks that path and creates missing elements; loading walks it without
 * creating and leaves the object alone when the path or value is absent. For whole documents, one
 * function lets a callback fill a fresh tree, prunes it and returns the text, and its counterpart
 * parses text and hands the root to a callback. No state is kept between calls: everything is in
 * the document passed along.
 */
#include "core/vxXMLHelpers.h"

#include <unordered_set>

using namespace vxplatform;

QVariant VariantForXML(const QVariant &AValue)
{
    // Booleans are written as the numbers 1 and 0; values of other types pass through with their
    // type unchanged.
    if (AValue.typeId() == QMetaType::Bool)
        return QVariant(AValue.toBool() ? 1 : 0);
    return AValue;
}

IvxXMLDOMElement AppendChildElement(IvxXMLDOMDocument &ADocument, const IvxXMLDOMNode &AParent,
                                    const QString &ATagName)
{
    IvxXMLDOMElement element = ADocument.createElement(ATagName);
    // AParent is const, so appendChild is called on a temporary copy of the handle; the copy
    // refers to the same node of the document.
    IvxXMLDOMNode(AParent).appendChild(element);
    return element;
}

IvxXMLDOMElement CreateValueElement(IvxXMLDOMDocument &ADocument, const QString &ATagName, const QVariant &AValue)
{
    IvxXMLDOMElement element = ADocument.createElement(ATagName);
    element.setTypedValue(VariantForXML(AValue));
    return element;
}

IvxXMLDOMElement AppendValueElement(IvxXMLDOMDocument &ADocument, const IvxXMLDOMNode &AParent,
                                    const QString &ATagName, const QVariant &AValue)
{
    IvxXMLDOMElement element = CreateValueElement(ADocument, ATagName, AValue);
    IvxXMLDOMNode(AParent).appendChild(element);
    return element;
}

// Looks at direct children only and returns the first whose name matches exactly, or a null node.
IvxXMLDOMNode FindChildNode(const QString &ATagName, const IvxXMLDOMNode &AParent)
{
    for (IvxXMLDOMNode node = AParent.firstChild(); node; node = node.nextSibling())
        if (node.nodeName() == ATagName)
            return node;
    return IvxXMLDOMNode();
}

IvxXMLDOMElement FindChildElement(const QString &ATagName, const IvxXMLDOMNode &AParent)
{
    return FindChildNode(ATagName, AParent).asElement();
}

// Reads the first child node of the element, so text after a nested node is not seen. A missing
// element, an element without children and a null node value all give an invalid QVariant.
QVariant GetChildElementValue(const IvxXMLDOMNode &AParent, const QString &ATagName)
{
    const IvxXMLDOMElement element = FindChildElement(ATagName, AParent);
    if (!element)
        return QVariant();
    const IvxXMLDOMNode child = element.firstChild();
    if (!child)
        return QVariant();
    const QString value = child.nodeValue();
    return value.isNull() ? QVariant() : QVariant(value);
}

namespace {

// Compares by the type of AValue, not by spelling: with the integer 10, the texts "10", " 10 " and
// "10.0" all match. Text that does not parse as the wanted type never matches, and strings must be
// identical, case included.
bool attributeEquals(const QString &AText, const QVariant &AValue)
{
    switch (AValue.typeId()) {
    case QMetaType::Bool: {
        bool ok = false;
        const bool b = XMLTextToBool(AText, false, &ok);
        return ok && b == AValue.toBool();
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: {
        bool ok = false;
        const double d = AText.trimmed().toDouble(&ok);
        return ok && d == AValue.toDouble();
    }
    default:
        return AValue.canConvert<QString>() && AText == AValue.toString();
    }
}

}  // namespace

IvxXMLDOMElement FindChildElementByAttribute(const QString &ATagName, const QString &AAttributeName,
                                             const QVariant &AValue, const IvxXMLDOMNode &AParent)
{
    for (const IvxXMLDOMElement &element : AParent.childElements()) {
        if (element.nodeName() != ATagName || !element.hasAttribute(AAttributeName))
            continue;
        if (attributeEquals(element.getAttribute(AAttributeName), AValue))
            return element;
    }
    return IvxXMLDOMElement();
}

// Removes the elements below ARoot that are neither selected, nor inside a selected node, nor on
// the way up to one. If a1 is selected in root(a(a1, a2), b), then a1, a and root are kept while
// a2 and b go. An XPath that selects nothing empties ARoot of elements, whereas an empty XPath
// changes nothing.
void XMLKeepSelectedNodes(IvxXMLDOMDocument &ADocument, const IvxXMLDOMNode &ARoot, const QString &AXPath)
{
    if (AXPath.isEmpty())
        return;
    VX_ASSERT(!ARoot.isNull());
    ADocument.setProperty(QStringLiteral("SelectionLanguage"), QStringLiteral("XPath"));
    const IvxXMLDOMNodeList selected = ARoot.selectNodes(AXPath);

    std::unordered_set<const void *> keep;
    std::vector<IvxXMLDOMNode> pending;
    for (const IvxXMLDOMNode &node : selected) {
        // An attribute keeps the element it belongs to.
        const IvxXMLDOMNode element = node.nodeType() == TvxXMLNodeType::Attribute
                                          ? IvxXMLDOMNode(node.pugiNode())
                                          : node;
        // Two selected attributes of one element lead to the same id, so the element is queued
        // once.
        if (keep.insert(element.id()).second)
            pending.push_back(element);
    }
    // Descendants of the selected nodes.
    for (const IvxXMLDOMNode &node : std::vector<IvxXMLDOMNode>(pending)) {
        std::vector<IvxXMLDOMNode> stack{node};
        while (!stack.empty()) {
            const IvxXMLDOMNode current = stack.back();
            stack.pop_back();
            for (const IvxXMLDOMNode &child : current.childNodes()) {
                keep.insert(child.id());
                stack.push_back(child);
            }
        }
    }
    // Ancestors of the selected nodes.
    for (const IvxXMLDOMNode &node : pending)
        for (IvxXMLDOMNode parent = node.parentNode(); parent && keep.insert(parent.id()).second;
             parent = parent.parentNode()) {
        }

    // ARoot itself is never a candidate for removal. Only elements are tested, so text and other
    // nodes stay as long as their parent does.
    std::vector<IvxXMLDOMNode> walk{ARoot};
    while (!walk.empty()) {
        IvxXMLDOMNode current = walk.back();
        walk.pop_back();
        for (IvxXMLDOMNode child = current.lastChild(); child;) {
            // The sibling is fetched before the removal, because a removed child no longer leads
            // to its neighbours.
            const IvxXMLDOMNode previous = child.previousSibling();
            if (child.isElement() && !keep.count(child.id()))
                current.removeChild(child);
            child = previous;
        }
        for (const IvxXMLDOMNode &child : current.childNodes())
            walk.push_back(child);
    }
}

// Removes the selected attributes and nodes, nodes with their whole subtree. An empty XPath
// deletes nothing.
void XMLDeleteSelectedNodes(IvxXMLDOMDocument &ADocument, const IvxXMLDOMNode &ARoot, const QString &AXPath)
{
    if (AXPath.isEmpty())
        return;
    VX_ASSERT(!ARoot.isNull());
    ADocument.setProperty(QStringLiteral("SelectionLanguage"), QStringLiteral("XPath"));
    const IvxXMLDOMNodeList selected = ARoot.selectNodes(AXPath);
    // Goes backwards so that, with the list in document order, a nested node is removed before the
    // ancestor that holds it; the other way round the later entries would refer to nodes already
    // gone.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        if (it->nodeType() == TvxXMLNodeType::Attribute) {
            IvxXMLDOMElement(it->pugiNode()).removeAttribute(it->nodeName());
            continue;
        }
        IvxXMLDOMNode parent = it->parentNode();
        if (parent)
            parent.removeChild(*it);
    }
}

// "View/Font/Size" gives "View", "Font", "Size". The last character is not tested as a separator,
// so a closing slash stays in the last part. The result has at least one part, even for an empty
// path, which FindElementByPath relies on.
QStringList SplitPropertyPath(const QString &APath)
{
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i + 1 < APath.size(); ++i) {
        if (APath.at(i) == QLatin1Char('/')) {
            parts << APath.mid(start, i - start);
            start = i + 1;
        }
    }
    parts << APath.mid(start);
    return parts;
}

// Descends one level per part, taking the first child of that name each time. With ACreate a
// missing level is appended and the descent goes on inside it; without it the first missing level
// ends the search with a null element and the document stays unchanged.
IvxXMLDOMElement FindElementByPath(const QStringList &AParts, IvxXMLDOMDocument &ADocument,
                                   const IvxXMLDOMNode &AParent, bool ACreate)
{
    VX_ASSERT(!AParts.isEmpty());
    VX_ASSERT(!AParent.isNull());
    IvxXMLDOMNode current = AParent;
    IvxXMLDOMElement element;
    for (const QString &part : AParts) {
        element = FindChildElement(part, current);
        if (!element) {
            if (!ACreate)
                return IvxXMLDOMElement();
            element = AppendChildElement(ADocument, current, part);
        }
        current = element;
    }
    return element;
}

void SavePropertyToXML(IvxXMLDOMDocument &ADocument, const IvxXMLDOMNode &ARoot, const QString &APath,
                       const QString &APropName, const TPublishedObject &AObject)
{
    const IvxXMLDOMElement element = FindElementByPath(SplitPropertyPath(APath), ADocument, ARoot, true);
    const QVariant value = GetPropValueByPath(AObject, APropName);
    AppendValueElement(ADocument, element, QStringLiteral("value"), value);
}

void LoadPropertyFromXML(IvxXMLDOMDocument &ADocument, const IvxXMLDOMNode &ARoot, const QString &APath,
                         const QString &APropName, const TPublishedObject &AObject)
{
    const IvxXMLDOMElement element = FindElementByPath(SplitPropertyPath(APath), ADocument, ARoot, false);
    if (!element)
        return;
    const QVariant value = GetChildElementValue(element, QStringLiteral("value"));
    // An empty value counts as absent, so the property keeps its current value instead of being
    // set to an empty string.
    if (value.isNull() || value.toString().isEmpty())
        return;
    SetPropValueByPath(AObject, APropName, value);
}

QString PropertiesXMLByXPath(const TvxPropertiesXMLNodesProc &AFill, const QString &AIncludeXPath,
                             const QString &AExcludeXPath)
{
    IvxXMLDOMDocument doc;
    doc.setProperty(QStringLiteral("SelectionLanguage"), QStringLiteral("XPath"));
    IvxXMLDOMElement root = doc.createElement(QStringLiteral("properties"));
    doc.setDocumentElement(root);
    root = doc.documentElement();
    AFill(doc, root);
    // Including runs before excluding, so a node matched by both expressions is removed. Both are
    // evaluated from the "properties" root, and an empty expression skips its step.
    if (!AIncludeXPath.isEmpty())
        XMLKeepSelectedNodes(doc, root, AIncludeXPath);
    if (!AExcludeXPath.isEmpty())
        XMLDeleteSelectedNodes(doc, root, AExcludeXPath);
    return doc.xml();
}

// ALoad runs only when the text parses and has a root element; otherwise the call returns silently
// and nothing is loaded.
void LoadPropertiesXML(const QString &AValue, const TvxPropertiesXMLNodesProc &ALoad)
{
    if (AValue.isEmpty())
        return;
    IvxXMLDOMDocument doc;
    if (!doc.loadXML(AValue))
        return;
    const IvxXMLDOMElement root = doc.documentElement();
    if (!root)
        return;
    ALoad(doc, root);
}

QString GetPropertyXMLText(IvxXMLDOMDocument &ADocument, const IvxXMLDOMNode &ARoot, const QString &APath)
{
    const IvxXMLDOMElement element = FindElementByPath(SplitPropertyPath(APath), ADocument, ARoot, false);
    if (!element)
        return QString();
    // A "value" child element takes precedence over a "value" attribute, even when it is empty:
    // the result is then a null string and the attribute is not consulted.
    if (FindChildElement(QStringLiteral("value"), element)) {
        const QVariant value = GetChildElementValue(element, QStringLiteral("value"));
        return value.isNull() ? QString() : value.toString();
    }
    return element.hasAttribute(QStringLiteral("value")) ? element.getAttribute(QStringLiteral("value")) : QString();
}
