// Metadata XML: load, save, load the saved text, save again. Input that does
// not load must raise the catalog's error and nothing else; a saved catalog
// must load again and save the same text. The input's bytes as a file, which
// is read one object at a time where it can be, must read as the same file
// read as one document does.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <memory>

#include "core/vxSQLContext.h"
#include "fuzz_support.h"
#include "metadata/vxMetadataContainer.h"
#include "platform/Exception.h"
#include "platform/XmlDom.h"

using namespace vxplatform;

namespace {

std::unique_ptr<TvxMetadataContainer> NewCatalog(TvxBaseSQLContext *AContext)
{
    auto catalog = std::make_unique<TvxMetadataContainer>(nullptr, AContext);
    catalog->SetWorkOffline(true);
    return catalog;
}

// The catalog's text after reading the file, or a null text when it cannot
// be read; AInParts reads it as LoadFromXMLFile does, else as one document.
QString ReadFile(TvxBaseSQLContext *AContext, const QString &APath, bool AInParts)
{
    auto catalog = NewCatalog(AContext);
    try {
        if (AInParts) {
            catalog->LoadFromXMLFile(APath);
        } else {
            IvxXMLDOMDocument document;
            if (!document.load(APath))
                return QString();
            catalog->LoadFromXMLElement(document.documentElement());
        }
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const Exception &) {
        return QString();
    }
    QString result = catalog->XML();
    return result.isNull() ? QStringLiteral("") : result;
}

void CompareFileReads(TvxBaseSQLContext *AContext, const uint8_t *AData, size_t ASize)
{
    static const QString path = QDir::temp().filePath(QStringLiteral("fuzz_metadata_xml_%1.xml")
                                                          .arg(QCoreApplication::applicationPid()));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        file.write(reinterpret_cast<const char *>(AData), qint64(ASize));
    }
    const QString parts = ReadFile(AContext, path, true);
    const QString whole = ReadFile(AContext, path, false);
    if (parts != whole)
        vxfuzz::Fail("the file read in parts reads otherwise than read whole",
                     QString::fromUtf8(reinterpret_cast<const char *>(AData), qsizetype(ASize)), whole, parts);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    // Field and object expressions are parsed with the universal grammar.
    TvxBaseSQLContext *context = vxfuzz::Universal().Context.get();
    if (ASize > 16384)
        return 0;
    CompareFileReads(context, AData, ASize);
    const QString text = vxfuzz::Text(AData, ASize);
    QString once;
    {
        auto catalog = NewCatalog(context);
        try {
            catalog->LoadFromXML(text);
        } catch (const EAssertionFailed &) {
            throw;
        } catch (const Exception &) {
            return 0;
        }
        once = catalog->XML();
    }
    auto again = NewCatalog(context);
    try {
        again->LoadFromXML(once);
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const Exception &e) {
        vxfuzz::Fail("the saved catalog does not load", text, once, e.Message());
    }
    const QString twice = again->XML();
    if (twice != once)
        vxfuzz::Fail("the catalog read back saves another text", text, once, twice);
    return 0;
}
