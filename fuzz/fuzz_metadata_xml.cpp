// Metadata XML: load, save, load the saved text, save again. Input that does
// not load must raise the catalog's error and nothing else; a saved catalog
// must load again and save the same text.

#include <QString>

#include <memory>

#include "core/vxSQLContext.h"
#include "fuzz_support.h"
#include "metadata/vxMetadataContainer.h"
#include "platform/Exception.h"

using namespace vxplatform;

namespace {

std::unique_ptr<TvxMetadataContainer> NewCatalog(TvxBaseSQLContext *AContext)
{
    auto catalog = std::make_unique<TvxMetadataContainer>(nullptr, AContext);
    catalog->SetWorkOffline(true);
    return catalog;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    // Field and object expressions are parsed with the universal grammar.
    TvxBaseSQLContext *context = vxfuzz::Universal().Context.get();
    if (ASize > 16384)
        return 0;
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
