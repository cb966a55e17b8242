// The metadata XML file: writers and readers of every catalog class and the
// container's file and text entry points.
//
// Document:
//   <?xml version="1.0" encoding="UTF-8"?>            (files only)
//   <metadata xmlns:xsi=... xsi:noNamespaceSchemaLocation=...>
//     <default_database><item name=".." case_sens="0"/>...</default_database>
//     <default_schemas><item .../>...</default_schemas>
//     <custom_aggregate_functions><custom_aggregate_function><item .../></...>...
//     <table> | <view> | <procedure> | <synonym> | <object>   one per object
//   </metadata>
// Object children, in order: dblink, database (qualified names with "item"
// parts, innermost first), schema, name (identifiers: attributes "name" and
// "case_sens"), alt_name, alt_name_case_sens, expression, system, visible,
// descr, long_descr (values), fields, relations, then parameters
// (procedures) or ref_database, ref_schema, ref_name (synonyms).
// Field types are the ordinals of TFieldType ("platform"="delphi"); a reader
// also understands "net" (.NET DbType names), "java" (JDBC type numbers) and
// type names or numbers without a platform.
// Relation cardinalities: "1" one, "*" many, "?" unknown; an empty element
// keeps the default (one for the key side, many for the child side).

#include <QStringList>

#include <algorithm>
#include <climits>
#include <memory>
#include <utility>

#include "core/vxQBTexts.h"
#include "core/vxASTLists.h"
#include "core/vxQBHelper.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"
#include "core/vxXMLHelpers.h"
#include "platform/XmlChildReader.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataStats.h"

using namespace vxplatform;

namespace {

// Both the writers and the readers use this tag for the parts of qualified names and name lists,
// so changing it makes existing files unreadable in those places.
const QString sItem = QStringLiteral("item");

// Drops the element that AppendValueElement returns. A caller that must add an attribute to it, as
// the field writer does with "platform", calls AppendValueElement directly.
void AppendValue(IvxXMLDOMDocument &ADocument, IvxXMLDOMElement &AParent, const QString &ATagName,
                 const QVariant &AValue)
{
    AppendValueElement(ADocument, AParent, ATagName, AValue);
}

// Leaving out an empty text loses nothing, because ReadValue treats an empty element like a
// missing one and the readers skip both.
void AppendTextIfNotEmpty(IvxXMLDOMDocument &ADocument, IvxXMLDOMElement &AParent, const QString &ATagName,
                          const QString &AValue)
{
    if (!AValue.isEmpty())
        AppendValue(ADocument, AParent, ATagName, AValue);
}

// A zero is not written, so a reader has to start from zero for a missing element to read back
// correctly. TvxMetadataParameter::LoadFromXML does this by resetting its numbers before its loop.
void AppendIntIfNotZero(IvxXMLDOMDocument &ADocument, IvxXMLDOMElement &AParent, const QString &ATagName, int AValue)
{
    if (AValue != 0)
        AppendValue(ADocument, AParent, ATagName, AValue);
}

// The value of a value element: its first child node's value. False when
// the element has no child node or the value is empty.
bool ReadValue(const IvxXMLDOMElement &AElement, QString &AValue)
{
    const IvxXMLDOMNode child = AElement.firstChild();
    if (child.isNull())
        return false;
    // AValue is overwritten even when the result is false, so a caller may use it only after a
    // true result.
    AValue = child.nodeValue();
    return !AValue.isEmpty();
}

// "true for any value other than 0".
bool ValueToFlag(const QString &AValue)
{
    // Only a plain 0, with or without blanks around it, is false: " 0 " gives false, while "1",
    // "00" and "no" all give true.
    return AValue.trimmed() != QLatin1String("0");
}

// Tries the boolean spellings that XMLTextToBool knows, and falls back to the looser ValueToFlag
// for the rest. Only the object's alt_name_case_sens is read this way; the other flags go straight
// to ValueToFlag.
bool ValueToBool(const QString &AValue)
{
    bool ok = false;
    const bool result = XMLTextToBool(AValue.trimmed(), false, &ok);
    return ok ? result : ValueToFlag(AValue);
}

// Returns a raw number that may lie outside TFieldType; ReadFieldType checks it. The element needs
// a child node, which the callers make sure of with hasChildNodes before they come here.
int ReadFieldTypeCode(const IvxXMLDOMElement &AElement)
{
    const IvxXMLDOMNode child = AElement.firstChild();
    const QVariant value(child.nodeValue());
    if (!AElement.hasAttribute(QStringLiteral("platform")))
        return VarToFieldTypeCode(value);
    // Lower-casing makes "Delphi" and "delphi" the same platform. A platform that matches none of
    // the three below is read as if the attribute were absent.
    const QString platform = AElement.getAttribute(QStringLiteral("platform")).toLower();
    if (platform == QLatin1String("delphi"))
        return VarToIntDef(value, 0);
    if (platform == QLatin1String("net"))
        return FieldTypeByDbTypeName(value.toString());
    // The default is INT_MAX and not 0, because 0 is itself a JDBC type number (NULL). Text that
    // is no number must not pass for that type.
    if (platform == QLatin1String("java"))
        return FieldTypeByJdbcType(VarToIntDef(value, INT_MAX));
    return VarToFieldTypeCode(value);
}

// A code outside the field types (a damaged or foreign file) reads as
// unknown, so that it is never written back.
TFieldType ReadFieldType(const IvxXMLDOMElement &AElement)
{
    const int code = ReadFieldTypeCode(AElement);
    // The range is checked before the cast, so no TFieldType with an undeclared value gets into
    // the catalog.
    return IsValidFieldType(code) ? static_cast<TFieldType>(code) : ftUnknown;
}

// Size, precision and scale: a whole number from 0 up; a negative one, or one
// too large for an int, is refused like a file that does not parse. Text
// that is no number reads as 0, as before.
int ReadSizeValue(const QString &ATagName, const QString &AValue)
{
    const QString text = AValue.trimmed();
    // Skips one leading sign so that "-5" still counts as a number and reaches the range check
    // below. Without this it would quietly read as 0 instead of being refused.
    const qsizetype start = text.startsWith(u'-') || text.startsWith(u'+') ? 1 : 0;
    // A sign with no digits, "12.5" and "abc" all end here and give 0. Only the ASCII digits
    // count.
    if (text.size() <= start || !std::all_of(text.begin() + start, text.end(), [](QChar c) {
            return c >= u'0' && c <= u'9';
        }))
        return 0;
    bool ok = false;
    // Parsed as 64 bits so that a value just past int can be told apart: 3000000000 converts, is
    // above INT_MAX (2147483647) and is refused. A number too long even for 64 bits clears ok and
    // is refused as well.
    const qlonglong n = text.toLongLong(&ok);
    if (ok && n >= 0 && n <= INT_MAX)
        return static_cast<int>(n);
    // The text can only be a sign and digits by now, so it cannot hold a place marker that the
    // second arg call would fill by mistake.
    throw EvxMetadataError(
        QStringLiteral("Error parsing XML: invalid %1 \"%2\" (a whole number from 0 to %3 is expected)")
            .arg(ATagName, text)
            .arg(INT_MAX));
}

// Must stay the reverse of ReadCardinality. The question mark is neither "1" nor "*", so it reads
// back as mrcUnknown, and a value outside the enumeration is written the same way.
QString CardinalityText(TvxMetadataRelationCardinality AValue)
{
    switch (AValue) {
    case mrcOne:
        return QStringLiteral("1");
    case mrcMany:
        return QStringLiteral("*");
    case mrcUnknown:
        break;
    }
    return QStringLiteral("?");
}

// AValue is changed only when the element has text, so the caller must set the default first. Any
// text other than "1" or "*" gives mrcUnknown.
void ReadCardinality(const IvxXMLDOMElement &AElement, TvxMetadataRelationCardinality &AValue)
{
    QString text;
    if (!ReadValue(AElement, text))
        return;
    text = text.trimmed().toUpper();
    if (text == QLatin1String("1"))
        AValue = mrcOne;
    else if (text == QLatin1String("*"))
        AValue = mrcMany;
    else
        AValue = mrcUnknown;
}

[[noreturn]] void RaiseParseError(const IvxXMLDOMDocument &ADocument)
{
    const TvxXMLParseError &error = ADocument.parseError();
    QString reason = error.failed() && !error.reason.isEmpty() ? error.reason : QStringLiteral("Unknown error");
    // Where: the file (when one was read) and the line and column in it.
    QStringList where;
    if (!error.url.isEmpty())
        where << QStringLiteral("file \"%1\"").arg(error.url);
    if (error.line > 0)
        where << QStringLiteral("line %1, column %2").arg(error.line).arg(error.linepos);
    // The position is added only when there is one to give and the error code is not -1; otherwise
    // the reason stands alone.
    if (!where.isEmpty() && error.errorCode != -1)
        reason += QStringLiteral(" (%1)").arg(where.join(QStringLiteral(", ")));
    throw EvxMetadataError(VXQB_MSG("vxQBErrorParsingXML", "Error parsing XML: %1").arg(reason));
}

[[noreturn]] void RaiseBadRoot()
{
    throw EvxMetadataError(QStringLiteral("Bad XML file: tag \"%1\" not found.").arg(QStringLiteral("metadata")));
}

// Chooses the class to create for a child of the root. The comparison is exact, and null means the
// child is no object to read, as with default_schemas. The container writes each object under its
// GetXMLTagName, so a class is read back only if that tag is listed here with the class.
const TvxMetadataClass *ObjectClassOfTag(const QString &ATagName)
{
    if (ATagName == QLatin1String("table"))
        return &TvxMetadataTable::StaticClass();
    if (ATagName == QLatin1String("view"))
        return &TvxMetadataView::StaticClass();
    if (ATagName == QLatin1String("procedure"))
        return &TvxMetadataProcedure::StaticClass();
    if (ATagName == QLatin1String("synonym"))
        return &TvxMetadataSynonym::StaticClass();
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Lists

IvxXMLDOMElement TvxMetadataCollectionBase::SaveToXML(IvxXMLDOMDocument &ADocument, const QString &ATagName)
{
    IvxXMLDOMElement element = TvxMetadataBase::SaveToXML(ADocument, ATagName);
    // An item class without a tag name gives a list element with no items in it, since there would
    // be nothing for the reader to match.
    const QString itemTag = GetItemXMLTagName();
    if (itemTag.isEmpty())
        return element;
    for (TvxMetadataCollectionItemBase *item : fItems)
        element.appendChild(item->SaveToXML(ADocument, itemTag));
    return element;
}

// Replaces the whole content of the list and returns how many items were read. Callers pass "more
// than 0" on to SetLoaded, so the count must not include skipped children.
int TvxMetadataCollectionBase::LoadFromXML(const IvxXMLDOMElement &AElement)
{
    TvxUpdateScope scope(this);
    Clear();
    const std::vector<IvxXMLDOMElement> children = AElement.childElements();
    // Reserves room for every child element, including those with another tag, so this is an upper
    // limit and not the final count.
    SetCapacity(static_cast<int>(children.size()));
    const QString itemTag = GetItemXMLTagName();
    int result = 0;
    for (const IvxXMLDOMElement &child : children) {
        if (child.tagName() != itemTag)
            continue;
        // The new item goes to the end, which keeps the order of the file, and it is in the list
        // before it is read. An error while reading it therefore leaves it in the list for the
        // owner to clean up.
        DoInsert(Count())->LoadFromXML(child);
        ++result;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Fields

IvxXMLDOMElement TvxMetadataField::SaveToXML(IvxXMLDOMDocument &ADocument, const QString &ATagName)
{
    IvxXMLDOMElement element = TvxMetadataBase::SaveToXML(ADocument, ATagName);
    // A field name is a qualified name with item parts, unlike the name of a parameter or an
    // object, which is a single identifier. It is written even when it is empty.
    element.appendChild(fName->SaveToXML(ADocument, QStringLiteral("name"), sItem));
    // The text is kept even while it has no tree, so nothing typed is lost.
    AppendTextIfNotEmpty(ADocument, element, QStringLiteral("expression"), fExpression);
    AppendTextIfNotEmpty(ADocument, element, QStringLiteral("type_name"), fFieldTypeName);
    // The type is written even when it is ftUnknown, and marked with its platform, so that
    // ReadFieldTypeCode takes the number as an ordinal and does not try to interpret it.
    IvxXMLDOMElement type =
        AppendValueElement(ADocument, element, QStringLiteral("type"), static_cast<int>(fFieldType));
    type.setAttribute(QStringLiteral("platform"), QStringLiteral("delphi"));
    AppendIntIfNotZero(ADocument, element, QStringLiteral("size"), fSize);
    AppendIntIfNotZero(ADocument, element, QStringLiteral("precision"), fPrecision);
    AppendIntIfNotZero(ADocument, element, QStringLiteral("scale"), fScale);
    // The three flags are written only for one value each: primary_key and readonly when set,
    // nullable when cleared. A missing element therefore means the opposite, and ResetToDefaults
    // has to supply exactly that before a read.
    if (fPrimaryKey)
        AppendValue(ADocument, element, QStringLiteral("primary_key"), 1);
    if (!fNullable)
        AppendValue(ADocument, element, QStringLiteral("nullable"), 0);
    if (fReadOnly)
        AppendValue(ADocument, element, QStringLiteral("readonly"), 1);
    AppendTextIfNotEmpty(ADocument, element, QStringLiteral("alt_name"), AltName());
    if (AltNameCaseSensitive())
        AppendValue(ADocument, element, QStringLiteral("alt_name_case_sens"), 1);
    AppendTextIfNotEmpty(ADocument, element, QStringLiteral("descr"), fShortDescription);
    AppendTextIfNotEmpty(ADocument, element, QStringLiteral("long_descr"), fLongDescription);
    return element;
}

// Resets the field, then lets each child element overwrite one member, in whatever order the
// children come. Unknown tags are ignored. ReadSizeValue can raise halfway and leave the field
// partly read; during a container read the whole object is then taken back.
void TvxMetadataField::LoadFromXML(const IvxXMLDOMElement &AElement)
{
    TvxUpdateScope scope(this);
    ResetToDefaults();
    for (const IvxXMLDOMElement &child : AElement.childElements()) {
        const QString tag = child.tagName();
        QString value;
        // The tests for "name" and "type" must come before the ReadValue test. A name keeps its
        // data in item elements and not in text, so ReadValue would find nothing and the name
        // would be skipped.
        if (tag == QLatin1String("name")) {
            fName->LoadFromXML(child, sItem);
        } else if (tag == QLatin1String("type")) {
            // Without a child node there is no value to decode, so an empty type element keeps the
            // type set by ResetToDefaults.
            if (child.hasChildNodes())
                fFieldType = ReadFieldType(child);
        } else if (!ReadValue(child, value)) {
            // An empty value element is passed over and the default stays. The branches after this
            // one can rely on value being filled.
            continue;
        } else if (tag == QLatin1String("expression")) {
            SetExpression(value);
        } else if (tag == QLatin1String("type_name")) {
            fFieldTypeName = value;
        } else if (tag == QLatin1String("descr")) {
            fShortDescription = value;
        } else if (tag == QLatin1String("long_descr")) {
            fLongDescription = value;
        } else if (tag == QLatin1String("alt_name")) {
            SetAltName(value);
        } else if (tag == QLatin1String("size")) {
            fSize = ReadSizeValue(tag, value);
        } else if (tag == QLatin1String("precision")) {
            fPrecision = ReadSizeValue(tag, value);
        } else if (tag == QLatin1String("scale")) {
            fScale = ReadSizeValue(tag, value);
        } else if (tag == QLatin1String("primary_key")) {
            fPrimaryKey = ValueToFlag(value);
        } else if (tag == QLatin1String("nullable")) {
            fNullable = ValueToFlag(value);
        } else if (tag == QLatin1String("readonly")) {
            fReadOnly = ValueToFlag(value);
        } else if (tag == QLatin1String("alt_name_case_sens")) {
            SetAltNameCaseSensitive(ValueToFlag(value));
        }
    }
    // Members such as fSize are assigned directly and not through setters, so the change is
    // reported here, once, after the last child.
    NotifyUpdated();
}

// ---------------------------------------------------------------------------
// Parameters

IvxXMLDOMElement TvxMetadataParameter::SaveToXML(IvxXMLDOMDocument &ADocument, const QString &ATagName)
{
    IvxXMLDOMElement element = TvxMetadataBase::SaveToXML(ADocument, ATagName);
    // Unlike a field, a parameter with an empty name gets no name element. The reader clears the
    // name first, so it stays empty after a reload.
    if (!fName->IsEmpty())
        element.appendChild(SaveIdentifierToXML(fName.get(), ADocument, QStringLiteral("name")));
    AppendTextIfNotEmpty(ADocument, element, QStringLiteral("alt_name"), AltName());
    if (AltNameCaseSensitive())
        AppendValue(ADocument, element, QStringLiteral("alt_name_case_sens"), 1);
    // Written without a platform attribute, so it is read back through VarToFieldTypeCode. An
    // unknown type is left out, since the reader starts from ftUnknown.
    if (fFieldType != ftUnknown)
        AppendValue(ADocument, element, QStringLiteral("type"), static_cast<int>(fFieldType));
    AppendIntIfNotZero(ADocument, element, QStringLiteral("size"), fSize);
    AppendIntIfNotZero(ADocument, element, QStringLiteral("precision"), fPrecision);
    AppendIntIfNotZero(ADocument, element, QStringLiteral("scale"), fScale);
    AppendIntIfNotZero(ADocument, element, QStringLiteral("param_type"), static_cast<int>(fParamType));
    AppendTextIfNotEmpty(ADocument, element, QStringLiteral("descr"), fShortDescription);
    AppendTextIfNotEmpty(ADocument, element, QStringLiteral("long_descr"), fLongDescription);
    return element;
}

// Each member that SaveToXML may leave out is reset by hand before the loop. A new member that is
// written conditionally needs its reset here too, or a second read into the same parameter keeps
// the old value.
void TvxMetadataParameter::LoadFromXML(const IvxXMLDOMElement &AElement)
{
    TvxUpdateScope scope(this);
    fName->Clear();
    fAltNameId->Clear();
    fFieldType = ftUnknown;
    fPrecision = fScale = fSize = 0;
    fParamType = ::ptUnknown;
    fShortDescription.clear();
    fLongDescription.clear();
    for (const IvxXMLDOMElement &child : AElement.childElements()) {
        const QString tag = child.tagName();
        QString value;
        if (tag == QLatin1String("name")) {
            fName->LoadFromXML(child);
        } else if (tag == QLatin1String("type")) {
            if (child.hasChildNodes())
                fFieldType = ReadFieldType(child);
        } else if (!ReadValue(child, value)) {
            continue;
        } else if (tag == QLatin1String("alt_name")) {
            fAltNameId->SetToken(value);
        } else if (tag == QLatin1String("alt_name_case_sens")) {
            fAltNameId->SetCaseSensitive(ValueToFlag(value));
        } else if (tag == QLatin1String("size")) {
            fSize = ReadSizeValue(tag, value);
        } else if (tag == QLatin1String("precision")) {
            fPrecision = ReadSizeValue(tag, value);
        } else if (tag == QLatin1String("scale")) {
            fScale = ReadSizeValue(tag, value);
        } else if (tag == QLatin1String("param_type")) {
            const int paramType = VarToIntDef(value, 0);
            // The number is checked against the range from ptUnknown to ptResult before the cast.
            // One below or above it becomes ptUnknown, so a damaged file cannot produce a value
            // outside that range.
            fParamType = paramType >= ::ptUnknown && paramType <= ::ptResult ? static_cast<::TParamType>(paramType)
                                                                         : ::ptUnknown;
        } else if (tag == QLatin1String("descr")) {
            fShortDescription = value;
        } else if (tag == QLatin1String("long_descr")) {
            fLongDescription = value;
        }
    }
    NotifyUpdated();
}

// ---------------------------------------------------------------------------
// Relations

IvxXMLDOMElement TvxMetadataRelation::SaveToXML(IvxXMLDOMDocument &ADocument, const QString &ATagName)
{
    IvxXMLDOMElement element = TvxMetadataBase::SaveToXML(ADocument, ATagName);
    // Only the inverted direction is marked; a relation without the attribute reads as not
    // inverted.
    if (fInverted)
        element.setAttribute(QStringLiteral("type"), QStringLiteral("fk"));
    element.appendChild(fKeyFields->SaveToXML(ADocument, QStringLiteral("key_fields"), QStringLiteral("field_name")));
    // Both cardinalities are written every time, even when unknown. If "?" were left out, the
    // reader would fall back to its defaults and turn an unknown cardinality into one or many.
    AppendValue(ADocument, element, QStringLiteral("key_cardinality"), CardinalityText(fKeyCardinality));
    if (fChildDatabase->Count() > 0)
        element.appendChild(fChildDatabase->SaveToXML(ADocument, QStringLiteral("child_database"), sItem));
    if (!fChildSchema->IsEmpty())
        element.appendChild(SaveIdentifierToXML(fChildSchema.get(), ADocument, QStringLiteral("child_schema")));
    element.appendChild(SaveIdentifierToXML(fChildName.get(), ADocument, QStringLiteral("child_name")));
    element.appendChild(
        fChildFields->SaveToXML(ADocument, QStringLiteral("child_fields"), QStringLiteral("field_name")));
    AppendValue(ADocument, element, QStringLiteral("child_cardinality"), CardinalityText(fChildCardinality));
    return element;
}

// Sets all defaults first, because ReadCardinality and the branches below touch a member only when
// its element is there. An empty child_cardinality element, for example, leaves mrcMany in place.
void TvxMetadataRelation::LoadFromXML(const IvxXMLDOMElement &AElement)
{
    TvxUpdateScope scope(this);
    fInverted = false;
    fKeyFields->Clear();
    fKeyCardinality = mrcOne;
    fChildDatabase->Clear();
    fChildSchema->Clear();
    fChildName->Clear();
    fChildFields->Clear();
    fChildCardinality = mrcMany;
    if (AElement.hasAttribute(QStringLiteral("type")))
        fInverted = AElement.getAttribute(QStringLiteral("type")).toUpper() == QLatin1String("FK");
    for (const IvxXMLDOMElement &child : AElement.childElements()) {
        const QString tag = child.tagName();
        if (tag == QLatin1String("key_fields"))
            fKeyFields->LoadFromXML(child, QStringLiteral("field_name"));
        else if (tag == QLatin1String("child_fields"))
            fChildFields->LoadFromXML(child, QStringLiteral("field_name"));
        else if (tag == QLatin1String("key_cardinality"))
            ReadCardinality(child, fKeyCardinality);
        else if (tag == QLatin1String("child_cardinality"))
            ReadCardinality(child, fChildCardinality);
        else if (tag == QLatin1String("child_database"))
            fChildDatabase->LoadFromXML(child, sItem);
        else if (tag == QLatin1String("child_schema"))
            fChildSchema->LoadFromXML(child);
        else if (tag == QLatin1String("child_name"))
            fChildName->LoadFromXML(child);
    }
    // Must come after the loop: child_database, child_schema and child_name may stand in any
    // order, and all of them have to be read before the child table is rebuilt.
    RebuildChildTable();
    NotifyUpdated();
}

// ---------------------------------------------------------------------------
// Objects

IvxXMLDOMElement TvxMetadataObject::SaveToXML(IvxXMLDOMDocument &ADocument, const QString &ATagName)
{
    IvxXMLDOMElement element = TvxMetadataBase::SaveToXML(ADocument, ATagName);
    if (fDBLink->Count() > 0)
        element.appendChild(fDBLink->SaveToXML(ADocument, QStringLiteral("dblink"), sItem));
    if (fDatabase->Count() > 0)
        element.appendChild(fDatabase->SaveToXML(ADocument, QStringLiteral("database"), sItem));
    if (!fSchema->IsEmpty())
        element.appendChild(SaveIdentifierToXML(fSchema.get(), ADocument, QStringLiteral("schema")));
    element.appendChild(SaveIdentifierToXML(fName.get(), ADocument, QStringLiteral("name")));
    AppendTextIfNotEmpty(ADocument, element, QStringLiteral("alt_name"), AltName());
    if (AltNameCaseSensitive())
        AppendValue(ADocument, element, QStringLiteral("alt_name_case_sens"), 1);
    // The text is kept even while it has no tree, so nothing typed is lost.
    AppendTextIfNotEmpty(ADocument, element, QStringLiteral("expression"), fExpression);
    if (fSystem)
        AppendValue(ADocument, element, QStringLiteral("system"), 1);
    if (!fVisible)
        AppendValue(ADocument, element, QStringLiteral("visible"), 0);
    AppendTextIfNotEmpty(ADocument, element, QStringLiteral("descr"), fShortDescription);
    AppendTextIfNotEmpty(ADocument, element, QStringLiteral("long_descr"), fLongDescription);
    // Saving can change the object: fields that were never loaded are fetched now, unless the
    // container works offline. An object without a container counts as online.
    if (!fFields->Loaded() && !(fMetadataContainer && fMetadataContainer->WorkOffline()))
        LoadFields(nullptr);
    // Asked again because LoadFields may not have loaded anything. In that case no fields element
    // is written at all, instead of an empty one that would look like a list without fields.
    if (fFields->Loaded())
        element.appendChild(fFields->SaveToXML(ADocument, QStringLiteral("fields")));
    if (fRelations->Count() > 0)
        element.appendChild(fRelations->SaveToXML(ADocument, QStringLiteral("relations")));
    return element;
}

// Clears the alternative name, the lists and the link, but not the database, schema, name,
// expression, flags or descriptions. Those keep their value when their element is missing, so the
// container calls this on newly created objects.
void TvxMetadataObject::LoadFromXML(const IvxXMLDOMElement &AElement)
{
    TvxUpdateScope scope(this);
    SetAltName(QString());
    SetAltNameCaseSensitive(false);
    fFields->Clear();
    fRelations->Clear();
    fDBLink->Clear();
    fSchemedName.reset();
    for (const IvxXMLDOMElement &child : AElement.childElements()) {
        const QString tag = child.tagName();
        QString value;
        if (tag == QLatin1String("dblink")) {
            // Two forms are accepted: a link that is a single identifier, with its name as an
            // attribute on the dblink element itself, and a qualified name made of item parts,
            // which is the form SaveToXML writes.
            if (child.hasAttribute(QStringLiteral("name"))) {
                TastTokenIdentifier *part = TastTokenIdentifier::Create(SQLContext());
                fDBLink->AddPrefix(part);
                part->LoadFromXML(child);
            } else {
                fDBLink->LoadFromXML(child, sItem);
            }
        } else if (tag == QLatin1String("database")) {
            fDatabase->LoadFromXML(child, sItem);
        } else if (tag == QLatin1String("schema")) {
            fSchema->LoadFromXML(child);
        } else if (tag == QLatin1String("name")) {
            fName->LoadFromXML(child);
        } else if (tag == QLatin1String("fields")) {
            // An empty fields element gives 0 and leaves the list marked as not loaded, so a later
            // online save tries to load the fields again.
            fFields->SetLoaded(fFields->LoadFromXML(child) > 0);
        } else if (tag == QLatin1String("relations")) {
            fRelations->LoadFromXML(child);
        } else if (!ReadValue(child, value)) {
            continue;
        } else if (tag == QLatin1String("alt_name")) {
            SetAltName(value);
        } else if (tag == QLatin1String("alt_name_case_sens")) {
            SetAltNameCaseSensitive(ValueToBool(value));
        } else if (tag == QLatin1String("expression")) {
            SetExpression(value);
        } else if (tag == QLatin1String("system")) {
            fSystem = ValueToFlag(value);
        } else if (tag == QLatin1String("visible")) {
            fVisible = ValueToFlag(value);
        } else if (tag == QLatin1String("descr")) {
            fShortDescription = value;
        } else if (tag == QLatin1String("long_descr")) {
            fLongDescription = value;
        }
    }
    // The container adds an object before reading it, so its names change while it is already in
    // the list. This reports them once, after they are all read.
    NamesChanged();
    NotifyUpdated();
}

IvxXMLDOMElement TvxMetadataProcedure::SaveToXML(IvxXMLDOMDocument &ADocument, const QString &ATagName)
{
    IvxXMLDOMElement element = TvxMetadataObject::SaveToXML(ADocument, ATagName);
    // Parameters are written only if they are already loaded; nothing is fetched for them here,
    // unlike the fields in the base method.
    if (fParameters->Loaded())
        element.appendChild(fParameters->SaveToXML(ADocument, QStringLiteral("parameters")));
    return element;
}

void TvxMetadataProcedure::LoadFromXML(const IvxXMLDOMElement &AElement)
{
    TvxUpdateScope scope(this);
    // The base method must run first, since it resets the object and reads the common children. It
    // ignores the parameters element, which the second pass over the same children then picks up.
    TvxMetadataObject::LoadFromXML(AElement);
    for (const IvxXMLDOMElement &child : AElement.childElements())
        if (child.tagName() == QLatin1String("parameters"))
            fParameters->SetLoaded(fParameters->LoadFromXML(child) > 0);
}

IvxXMLDOMElement TvxMetadataSynonym::SaveToXML(IvxXMLDOMDocument &ADocument, const QString &ATagName)
{
    // The base method writes the common children, so the reference elements come last. Each is
    // left out when empty, and the reader leaves the member alone when the element is missing.
    IvxXMLDOMElement element = TvxMetadataObject::SaveToXML(ADocument, ATagName);
    if (fReferencedDatabase->Count() > 0)
        element.appendChild(fReferencedDatabase->SaveToXML(ADocument, QStringLiteral("ref_database"), sItem));
    if (!fReferencedSchema->IsEmpty())
        element.appendChild(SaveIdentifierToXML(fReferencedSchema.get(), ADocument, QStringLiteral("ref_schema")));
    if (!fReferencedName->IsEmpty())
        element.appendChild(SaveIdentifierToXML(fReferencedName.get(), ADocument, QStringLiteral("ref_name")));
    return element;
}

void TvxMetadataSynonym::LoadFromXML(const IvxXMLDOMElement &AElement)
{
    TvxUpdateScope scope(this);
    TvxMetadataObject::LoadFromXML(AElement);
    // Each part is looked up by its tag, so the order in the file does not matter.
    IvxXMLDOMElement child = FindChildElement(QStringLiteral("ref_database"), AElement);
    if (!child.isNull())
        fReferencedDatabase->LoadFromXML(child, sItem);
    child = FindChildElement(QStringLiteral("ref_schema"), AElement);
    if (!child.isNull())
        fReferencedSchema->LoadFromXML(child);
    child = FindChildElement(QStringLiteral("ref_name"), AElement);
    if (!child.isNull())
        fReferencedName->LoadFromXML(child);
    // The referenced names are rebuilt only after the database, schema and name have all had their
    // turn. Rebuilding earlier would combine new parts with old ones.
    RebuildReferencedNames();
    NotifyUpdated();
}

// ---------------------------------------------------------------------------
// Container

IvxXMLDOMElement TvxMetadataContainer::SaveToXML(IvxXMLDOMDocument &ADocument, const QString &ATagName)
{
    // Saving an object may load its fields, which changes the catalog in the middle of the save,
    // so the whole walk runs inside one update scope.
    TvxUpdateScope scope(this);
    IvxXMLDOMElement element = TvxMetadataBase::SaveToXML(ADocument, ATagName);
    element.setAttribute(QStringLiteral("xmlns:xsi"), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    element.setAttribute(QStringLiteral("xsi:noNamespaceSchemaLocation"), QStringLiteral("metadata.xsd"));
    if (!IsQualifiedNameEmpty(fDefaultDatabaseName.get()))
        element.appendChild(fDefaultDatabaseName->SaveToXML(ADocument, QStringLiteral("default_database"), sItem));
    if (fDefaultSchemaNames->Count() > 0)
        element.appendChild(fDefaultSchemaNames->SaveToXML(ADocument, QStringLiteral("default_schemas"), sItem));
    if (fCustomAggregateFunctions->Count() > 0)
        element.appendChild(fCustomAggregateFunctions->SaveToXML(ADocument,
                                                                 QStringLiteral("custom_aggregate_functions"),
                                                                 QStringLiteral("custom_aggregate_function")));
    // Objects are written in list order, each under its own tag. That tag is the only thing that
    // tells the reader which class to create.
    for (TvxMetadataObject *object : fItems)
        element.appendChild(object->SaveToXML(ADocument, object->GetXMLTagName()));
    return element;
}

namespace {

// The children of a <metadata> element, as LoadFromXMLElement reads them:
// from a whole document, or from a file one child at a time.
class TXMLChildren
{
public:
    virtual ~TXMLChildren() = default;
    virtual int Count() const = 0;
    // Gives the name without reading the child as an element, so FindChild can search a file
    // without parsing the children it passes.
    virtual QString TagName(int AIndex) const = 0;
    // Child AIndex as an element, valid until the next call; raises when it
    // cannot be read.
    virtual IvxXMLDOMElement Element(int AIndex) = 0;
};

// Keeps all child elements of a tree that is already in memory, so here Element costs nothing and
// its result stays valid longer than the base class promises.
class TDocumentChildren : public TXMLChildren
{
public:
    explicit TDocumentChildren(const IvxXMLDOMElement &AElement) : fChildren(AElement.childElements()) {}
    int Count() const override { return static_cast<int>(fChildren.size()); }
    QString TagName(int AIndex) const override { return fChildren[size_t(AIndex)].tagName(); }
    IvxXMLDOMElement Element(int AIndex) override { return fChildren[size_t(AIndex)]; }

private:
    std::vector<IvxXMLDOMElement> fChildren;
};

// Each child parsed when asked for, into one small document.
class TFileChildren : public TXMLChildren
{
public:
    // Keeps only a reference, so the reader must outlive this object. ReadFileInParts declares the
    // reader first for that reason.
    explicit TFileChildren(const TvxXMLChildReader &AReader) : fReader(AReader) {}
    int Count() const override { return fReader.count(); }
    QString TagName(int AIndex) const override { return fReader.childName(AIndex); }
    IvxXMLDOMElement Element(int AIndex) override
    {
        // Every call parses into the same fDocument and replaces what was there. This keeps memory
        // small, and it is why an element may not be used after the next call.
        IvxXMLDOMElement element = fReader.child(AIndex, fDocument);
        if (element.isNull())
            throw EvxXMLError(QStringLiteral("Element %1 of the document does not parse alone").arg(AIndex));
        return element;
    }

private:
    const TvxXMLChildReader &fReader;
    IvxXMLDOMDocument fDocument;
};

// The first child with the tag name, or -1.
int FindChild(const TXMLChildren &AChildren, const QString &ATagName)
{
    // Compares names only, so no child is parsed. When a tag occurs twice, the first one counts.
    for (int i = 0; i < AChildren.Count(); ++i)
        if (AChildren.TagName(i) == ATagName)
            return i;
    return -1;
}

// While a file is read in parts: the children the next LoadFromXMLElement or
// ReplaceFromDocument of this thread reads in place of its element's.
thread_local TXMLChildren *tFileChildren = nullptr;

// Hands the children of a file to the next read on this thread and puts the earlier pointer back
// at the end, also when the read raises. Without this the pointer could go on naming a
// TFileChildren that no longer exists.
class TFileChildrenScope
{
public:
    explicit TFileChildrenScope(TXMLChildren *AChildren) : fSaved(std::exchange(tFileChildren, AChildren)) {}
    ~TFileChildrenScope() { tFileChildren = fSaved; }
    TFileChildrenScope(const TFileChildrenScope &) = delete;
    TFileChildrenScope &operator=(const TFileChildrenScope &) = delete;

private:
    TXMLChildren *fSaved;
};

// Reads the file in parts with ARead (which reads the children set for it);
// false when the file cannot be read so or ARead raises: the caller then
// reads it whole, which raises the error a whole read gives.
template <typename TRead>
bool ReadFileInParts(const QString &AFileName, TRead ARead)
{
    TvxXMLChildReader reader;
    // The root name is checked here because the readers skip their own root check when they work
    // on the children of a file.
    if (!reader.open(AFileName) || reader.rootName() != QLatin1String("metadata"))
        return false;
    TFileChildren children(reader);
    try {
        TFileChildrenScope scope(&children);
        ARead();
    } catch (const Exception &) {
        // Returning false makes the caller read the file again as a whole, so the failed attempt
        // must have added nothing. AddFromXMLFile depends here on the clean-up in
        // LoadFromXMLElement; otherwise some objects would be added twice.
        return false;
    }
    return true;
}

} // namespace

// Adds the content of a metadata element to this catalog, or restores the catalog and raises. The
// settings are read first, then each object is created, added and filled. The children come either
// from AElement or, when a file is read in parts, from the thread's pointer, and then AElement may
// be null.
void TvxMetadataContainer::LoadFromXMLElement(const IvxXMLDOMElement &AElement)
{
    // Takes the pointer and clears it in one step, so it serves exactly one read. Another
    // LoadFromXMLElement call made while this one runs reads its own element.
    TXMLChildren *fileChildren = std::exchange(tFileChildren, nullptr);
    if (!fileChildren && (AElement.isNull() || AElement.tagName() != QLatin1String("metadata")))
        RaiseBadRoot();
    // When a file supplies the children this list is built from a null element and is not used.
    TDocumentChildren documentChildren(fileChildren ? IvxXMLDOMElement() : AElement);
    TXMLChildren &children = fileChildren ? *fileChildren : documentChildren;
    TvxBaseSQLContext *context = SQLContext();
    TvxUpdateScope scope(this);

    // What a failed read must give back: the catalog as it was before.
    const int countBefore = Count();
    std::unique_ptr<TSQLQualifiedName> savedDatabase(
        static_cast<TSQLQualifiedName *>(fDefaultDatabaseName->CloneInto(context)));
    std::unique_ptr<TSQLIdentifiersCollection> savedSchemas(
        static_cast<TSQLIdentifiersCollection *>(fDefaultSchemaNames->CloneInto(context)));
    // A temporary list without an owner that holds a copy of the aggregate names for the clean-up
    // below.
    std::unique_ptr<TvxMetadataQualifiedNamesList> savedAggregates(
        new TvxMetadataQualifiedNamesList(nullptr, context));
    savedAggregates->Assign(fCustomAggregateFunctions.get());
    const bool loadedBefore = fLoaded;

    // Two nested blocks are needed. An exception thrown by a handler is not caught by another
    // handler of the same try, so the inner block converts the nesting error and the outer one
    // still cleans up after it.
    try {
        try {
            // Each setting is found by its tag wherever it stands, and a missing one leaves the
            // current value alone. Each element is used up before the next is asked for, because a
            // file's Element call makes the previous one invalid.
            int child = FindChild(children, QStringLiteral("default_database"));
            if (child >= 0)
                fDefaultDatabaseName->LoadFromXML(children.Element(child), sItem);
            child = FindChild(children, QStringLiteral("default_schemas"));
            if (child >= 0)
                fDefaultSchemaNames->LoadFromXML(children.Element(child), sItem);
            child = FindChild(children, QStringLiteral("custom_aggregate_functions"));
            if (child >= 0)
                fCustomAggregateFunctions->LoadFromXML(children.Element(child),
                                                       QStringLiteral("custom_aggregate_function"));

            const int count = children.Count();
            // Capacity is only raised, never lowered. With 10 objects present and 5 children to
            // read, room for 15 is reserved, which may be a little too much because settings count
            // as children too.
            if (Capacity() < Count() + count)
                SetCapacity(Count() + count);
            for (int i = 0; i < count; ++i) {
                // Every child is parsed, also those that are not read: a
                // file read in parts refuses what a whole read refuses.
                const IvxXMLDOMElement element = children.Element(i);
                const TvxMetadataClass *objectClass = ObjectClassOfTag(children.TagName(i));
                if (!objectClass)
                    continue;
                // The pointer owns the new object until Add has taken it, so an error in Add does
                // not leak it. After release the list is responsible, and an error in LoadFromXML
                // is dealt with by the clean-up below.
                std::unique_ptr<TvxMetadataBase> made(objectClass->Create(this, context));
                auto *object = static_cast<TvxMetadataObject *>(made.get());
                Add(object);
                made.release();
                object->LoadFromXML(element);
            }
        } catch (const EvxNestingTooDeep &e) {
            // Refused like a file that does not parse.
            throw EvxMetadataError(VXQB_MSG("vxQBErrorParsingXML", "Error parsing XML: %1").arg(e.Message()));
        }
    } catch (...) {
        // Take back what this read added, so that a failed read never
        // leaves a partly read catalog behind.
        for (int i = Count() - 1; i >= countBefore; --i)
            Delete(i);
        fDefaultDatabaseName->Assign(savedDatabase.get());
        fDefaultSchemaNames->Assign(savedSchemas.get());
        fCustomAggregateFunctions->Assign(savedAggregates.get());
        // Put back last, so that nothing the deletions or assignments above do to the flag
        // survives.
        fLoaded = loadedBefore;
        throw;
    }
}

// Adds to what is already there. Only a missing root is refused here; a root with another name is
// refused by LoadFromXMLElement before anything changes.
void TvxMetadataContainer::AddFromDocument(IvxXMLDOMDocument &ADocument)
{
    TvxUpdateScope scope(this);
    const IvxXMLDOMElement root = ADocument.documentElement();
    if (root.isNull())
        RaiseBadRoot();
    LoadFromXMLElement(root);
}

void TvxMetadataContainer::SaveToXMLFile(const QString &AFileName)
{
    IvxXMLDOMDocument document;
    // The XML declaration has to be the first thing in the document, so it is appended before the
    // root element.
    document.appendChild(document.createProcessingInstruction(QStringLiteral("xml"),
                                                              QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    // The tree is built completely before the file is touched, so an error while saving the
    // objects leaves the old file alone.
    document.appendChild(SaveToXML(document, QStringLiteral("metadata")));
    // Written to a temporary file that replaces the old one only when complete.
    document.save(AFileName, true);
}

void TvxMetadataContainer::AddFromXMLFile(const QString &AFileName)
{
    // A file is read one object at a time, so that its whole tree is never
    // held; one that cannot be read so is read whole, and a whole read says
    // what is wrong and where. A failed read in parts adds nothing.
    if (ReadFileInParts(AFileName, [&] { LoadFromXMLElement(IvxXMLDOMElement()); }))
        return;
    IvxXMLDOMDocument document;
    if (!document.load(AFileName))
        RaiseParseError(document);
    AddFromDocument(document);
}

// Replaces the catalog in two stages: the input is read into a staging catalog, and only then is
// this one cleared and given the staged objects. The thread's pointer is only looked at here; the
// staging read takes it, and the local copy is still needed afterwards to look for the aggregates.
void TvxMetadataContainer::ReplaceFromDocument(IvxXMLDOMDocument &ADocument)
{
    // The children of a file read in parts, or those of the document.
    TXMLChildren *fileChildren = tFileChildren;
    // Null when a file is read in parts, because the document is then still empty; the root check
    // below is skipped in that case.
    const IvxXMLDOMElement root = ADocument.documentElement();
    if (!fileChildren && (root.isNull() || root.tagName() != QLatin1String("metadata")))
        RaiseBadRoot();
    // The whole document is read into a private catalog first: a document
    // that cannot be read leaves this catalog exactly as it was.
    TvxMetadataContainer staging(nullptr, SQLContext());
    staging.SetWorkOffline(true);
    staging.LoadFromXMLElement(root);
    // An aggregates element that is present, even an empty one, replaces the list; without one,
    // nothing is assigned. The staged list alone cannot show the difference, as it is empty in
    // both cases.
    const bool withAggregates =
        fileChildren ? FindChild(*fileChildren, QStringLiteral("custom_aggregate_functions")) >= 0
                     : !FindChildElement(QStringLiteral("custom_aggregate_functions"), root).isNull();

    // Changes to this catalog start here, after the input has been read completely.
    TvxUpdateScope scope(this);
    Clear();
    // Both defaults are assigned in any case, so a document without them gives this catalog the
    // defaults of the staging catalog.
    fDefaultDatabaseName->Assign(staging.fDefaultDatabaseName.get());
    fDefaultSchemaNames->Assign(staging.fDefaultSchemaNames.get());
    if (withAggregates)
        fCustomAggregateFunctions->Assign(staging.fCustomAggregateFunctions.get());
    std::vector<TvxMetadataObject *> objects;
    // The swap empties the staging list, so that its destructor does not delete objects that are
    // about to move. Until Add takes them, only this vector holds them, and the handler below must
    // free what is left.
    objects.swap(staging.fItems);
    // The staging hash must let go of the objects as well, and the loop after it clears each
    // object's own links to that hash. Otherwise Add would find objects that seem to be listed in
    // a container already.
    staging.fNamesHash->Clear();
    for (TvxMetadataObject *object : objects) {
        object->fInContainerList = false;
        object->fMetadataContainerHashBucketName = nullptr;
        object->fMetadataContainerHashBucketAltName = nullptr;
    }
    SetCapacity(static_cast<int>(objects.size()));
    // Declared outside the try so that the handler knows which object failed.
    size_t moved = 0;
    try {
        for (; moved < objects.size(); ++moved) {
            // The object is moved to this container before it is added, so that it no longer
            // belongs to the staging catalog when it enters the list.
            objects[moved]->MoveToContainer(this);
            Add(objects[moved]);
        }
    } catch (...) {
        // The failing object may or may not have reached the list, and is deleted only if it did
        // not. With 5 objects and an error at index 2, objects 0 and 1 belong to this catalog, 2
        // is checked here, and 3 and 4 are deleted below.
        if (moved < objects.size() && IndexOf(objects[moved]) < 0)
            delete objects[moved];
        for (size_t i = moved + 1; i < objects.size(); ++i)
            delete objects[i];
        throw;
    }
}

void TvxMetadataContainer::LoadFromXMLFile(const QString &AFileName)
{
    // Read one object at a time where the file allows it (see AddFromXMLFile).
    IvxXMLDOMDocument document;
    // While the file is read in parts the document stays empty and only satisfies the parameter.
    // If that attempt fails, the same document is loaded with the whole file.
    if (ReadFileInParts(AFileName, [&] { ReplaceFromDocument(document); }))
        return;
    if (!document.load(AFileName))
        RaiseParseError(document);
    ReplaceFromDocument(document);
}

// Adds the objects to the present ones, while LoadFromXML below replaces them. Text that does not
// parse is refused before the catalog is touched.
void TvxMetadataContainer::AddFromXML(const QString &AXML)
{
    IvxXMLDOMDocument document;
    if (!document.loadXML(AXML))
        RaiseParseError(document);
    AddFromDocument(document);
}

// Goes through the staging catalog of ReplaceFromDocument, so text with a bad value inside, such
// as a negative size, leaves the present catalog as it was.
void TvxMetadataContainer::LoadFromXML(const QString &AXML)
{
    IvxXMLDOMDocument document;
    if (!document.loadXML(AXML))
        RaiseParseError(document);
    ReplaceFromDocument(document);
}

// Gives the root element without the XML declaration that SaveToXMLFile adds. It is not const
// because saving may load missing fields.
QString TvxMetadataContainer::XML()
{
    IvxXMLDOMDocument document;
    document.appendChild(SaveToXML(document, QStringLiteral("metadata")));
    return document.xml();
}
