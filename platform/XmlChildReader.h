#pragma once
// Reading a large XML file one child of its document element at a time.

#include "platform/XmlDom.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace vxplatform {

// A file whose document element holds many children, read one child at a
// time: only the file's text and the child being read are held, never the
// whole tree. The split is made by a light scan of the text; whatever the
// scan does not understand, or any part that does not parse, makes open or
// child answer false, and the file is then loaded whole with
// IvxXMLDOMDocument::load, which says what is wrong and where. Open checks
// everything outside the children (the prolog, the document element's own
// tags and text, what follows it); each child is checked as it is parsed.
class TvxXMLChildReader
{
public:
    // False when the file cannot be read in parts (it cannot be read, is not
    // UTF-8, declares another encoding or a document type, or does not parse
    // outside its children).
    bool open(const QString &AFileName);
    QString rootName() const { return fRootName; }
    int count() const { return static_cast<int>(fChildren.size()); }
    // The tag name of child AIndex.
    QString childName(int AIndex) const;
    // Parses child AIndex alone into ADocument (whose earlier content goes)
    // and returns its element; a null element when it does not parse.
    IvxXMLDOMElement child(int AIndex, IvxXMLDOMDocument &ADocument) const;
    // Frees the text.
    void close();

private:
    QByteArray fText;
    qsizetype fStart = 0; // after a byte-order mark
    std::vector<std::pair<qsizetype, qsizetype>> fChildren; // offset and length in fText
    QString fRootName;
};

} // namespace vxplatform
