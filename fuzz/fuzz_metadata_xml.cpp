// Metadata XML: load, save, load the saved text, save again. Input that does
// not load must raise the catalog's error and nothing else; a saved catalog
// must load again and save the same text.

#include <QString>

#include <memory>

#include "core/vxSQLContext.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "dialects/vxStartup.h"
#include "fuzz_support.h"
#include "metadata/vxMetadataContainer.h"
#include "platform/Exception.h"

using namespace vxplatform;

namespace {

struct TSetup
{
    TSetup()
    {
        StartupSyntaxCore();
        // Field and object expressions are parsed with the universal grammar.
        vxfuzz::RequireResource(":/GRAMMAR/UNIVERSAL");
        Provider = std::make_unique<TvxUniversalSyntaxProvider>();
        Context = std::make_unique<TvxBaseSQLContext>();
        Context->SetSyntaxProvider(Provider.get());
    }
    std::unique_ptr<TvxUniversalSyntaxProvider> Provider;
    std::unique_ptr<TvxBaseSQLContext> Context;
};

std::unique_ptr<TvxMetadataContainer> NewCatalog(TvxBaseSQLContext *AContext)
{
    auto catalog = std::make_unique<TvxMetadataContainer>(nullptr, AContext);
    catalog->SetWorkOffline(true);
    return catalog;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    // Never freed: the context's parser must go before the thread's way-point
    // pools, which end before static objects do.
    static TSetup &setup = *new TSetup;
    if (ASize > 16384)
        return 0;
    const QString text = vxfuzz::Text(AData, ASize);
    QString once;
    {
        auto catalog = NewCatalog(setup.Context.get());
        try {
            catalog->LoadFromXML(text);
        } catch (const EAssertionFailed &) {
            throw;
        } catch (const Exception &) {
            return 0;
        }
        once = catalog->XML();
    }
    auto again = NewCatalog(setup.Context.get());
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
