/*
 * Keeps two process-wide lists of provider classes and creates provider instances from class
 * references. CreateRegistries has to run before SyntaxProviders or MetadataProviders is called,
 * since both assert that their list exists, and FreeRegistries ends that period. Classes enter the
 * lists as meta-objects and are checked for the right base class on registration. Dialect
 * detection walks a syntax list in registration order, builds a temporary instance through
 * CreateSyntaxProvider at each step, and hands back a class, not an instance.
 */
#include "core/vxProviderRegistries.h"

#include "core/vxSQLBuilder.h"
#include "metadata/vxMetadataProvider.h"
#include "platform/Exception.h"
#include "platform/Properties.h"

#include <memory>
#include <vector>

using namespace vxplatform;

namespace {

// Null outside the span between CreateRegistries and FreeRegistries. The accessors hand out this
// raw pointer, so a caller must not keep it past the shut-down.
TvxSyntaxProvidersList *gSyntaxProviders = nullptr;
TvxMetadataProvidersList *gMetadataProviders = nullptr;

bool SameClassName(const QMetaObject *AClass, const QString &AClassName)
{
    return AClass && QString::fromLatin1(AClass->className()).compare(AClassName, Qt::CaseInsensitive) == 0;
}

} // namespace

// ---------------------------------------------------------------------------
// TvxSyntaxProvidersList

void TvxSyntaxProvidersList::RegisterSyntaxProvider(TvxSyntaxProviderClass AClass)
{
    // A class of the wrong family is stopped here, at registration, instead of at the first
    // attempt to create it. The list stores the meta-object pointer and does not own it.
    VX_ASSERT(AClass != nullptr && AClass->inherits(&TvxBaseSyntaxProvider::staticMetaObject));
    fSyntaxProvidersClasses.append(AClass);
}

TvxSyntaxProviderClass TvxSyntaxProvidersList::GetItems(int AIndex) const
{
    VX_ASSERT(AIndex >= 0 && AIndex < fSyntaxProvidersClasses.size());
    return fSyntaxProvidersClasses[AIndex];
}

TvxSyntaxProviderClass TvxSyntaxProvidersList::FindClassByClassName(const QString &AClassName) const
{
    for (TvxSyntaxProviderClass c : fSyntaxProvidersClasses)
        if (SameClassName(c, AClassName))
            return c;
    return nullptr;
}

// ---------------------------------------------------------------------------
// TvxMetadataProvidersList

void TvxMetadataProvidersList::RegisterMetadataProvider(TvxMetadataProviderClass AClass)
{
    VX_ASSERT(AClass != nullptr && AClass->inherits(&TvxBaseMetadataProvider::staticMetaObject));
    fMetadataProvidersClasses.append(AClass);
}

TvxMetadataProviderClass TvxMetadataProvidersList::GetItems(int AIndex) const
{
    VX_ASSERT(AIndex >= 0 && AIndex < fMetadataProvidersClasses.size());
    return fMetadataProvidersClasses[AIndex];
}

TvxMetadataProviderClass TvxMetadataProvidersList::FindClassByClassName(const QString &AClassName) const
{
    for (TvxMetadataProviderClass c : fMetadataProvidersClasses)
        if (SameClassName(c, AClassName))
            return c;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Accessors

TvxSyntaxProvidersList *SyntaxProviders()
{
    VX_ASSERT_MSG(gSyntaxProviders != nullptr, QStringLiteral("The syntax core is not started"));
    return gSyntaxProviders;
}

TvxMetadataProvidersList *MetadataProviders()
{
    VX_ASSERT_MSG(gMetadataProviders != nullptr, QStringLiteral("The syntax core is not started"));
    return gMetadataProviders;
}

namespace vxStartupDetail {

void CreateRegistries()
{
    // Each list is tested on its own, so a repeated call keeps the existing lists and the classes
    // registered in them.
    if (!gSyntaxProviders)
        gSyntaxProviders = new TvxSyntaxProvidersList();
    if (!gMetadataProviders)
        gMetadataProviders = new TvxMetadataProvidersList();
}

void FreeRegistries()
{
    // Freed in the reverse order of creation. Each variable is null before its object is deleted,
    // so an accessor called during the deletion asserts instead of returning a list that is being
    // destroyed.
    FreeAndNilObject(gMetadataProviders);
    FreeAndNilObject(gSyntaxProviders);
}

bool RegistriesExist()
{
    // The syntax list is created first and freed last, so a false answer means that the metadata
    // list does not exist either.
    return gSyntaxProviders != nullptr;
}

} // namespace vxStartupDetail

// ---------------------------------------------------------------------------
// Creating and detecting

TvxBaseSyntaxProvider *CreateSyntaxProvider(TvxSyntaxProviderClass AClass)
{
    VX_ASSERT(AClass != nullptr);
    // Held by an owning pointer until the cast below is known to have worked; leaving by an
    // exception before the release deletes the object.
    std::unique_ptr<QObject> object(CreateComponent(AClass, nullptr));
    auto *provider = qobject_cast<TvxBaseSyntaxProvider *>(object.get());
    VX_ASSERT_MSG(provider != nullptr, QStringLiteral("%1 is not a syntax provider").arg(AClass->className()));
    object.release();
    return provider;
}

TvxBaseMetadataProvider *CreateMetadataProvider(TvxMetadataProviderClass AClass)
{
    VX_ASSERT(AClass != nullptr);
    std::unique_ptr<QObject> object(CreateComponent(AClass, nullptr));
    auto *provider = qobject_cast<TvxBaseMetadataProvider *>(object.get());
    VX_ASSERT_MSG(provider != nullptr, QStringLiteral("%1 is not a metadata provider").arg(AClass->className()));
    object.release();
    return provider;
}

TvxSyntaxProviderClass DetectSyntaxProviderClass(const TvxSyntaxProvidersList &ARegistry,
                                                 TvxBaseMetadataProvider *AMetadataProvider, QObject *AConnection)
{
    VX_ASSERT(AMetadataProvider != nullptr);
    if (!AMetadataProvider->CanExecSQL())
        return nullptr;
    // The instances that answered "maybe", with their classes, kept until the walk ends.
    std::vector<std::pair<TvxSyntaxProviderClass, std::unique_ptr<TvxBaseSyntaxProvider>>> candidates;
    for (int i = 0; i < ARegistry.Count(); ++i) {
        // Lives for one step only: unless it is moved into the candidates, the instance is
        // destroyed before the next class is tried.
        std::unique_ptr<TvxBaseSyntaxProvider> provider(CreateSyntaxProvider(ARegistry.Items(i)));
        switch (provider->IsSupportConnectedServer(AMetadataProvider, AConnection)) {
        case scsSupport:
            return ARegistry.Items(i);
        case scsMaybeSupport:
            candidates.emplace_back(ARegistry.Items(i), std::move(provider));
            break;
        case scsNotSupport:
        case scsDontKnow:
            break;
        }
    }
    // With the answers no, maybe (A), maybe (B), the result is A. Had a later class C answered
    // scsSupport, the loop would already have returned C.
    return candidates.empty() ? nullptr : candidates.front().first;
}

TvxSyntaxProviderClass DetectSyntaxProviderClass(TvxBaseMetadataProvider *AMetadataProvider, QObject *AConnection)
{
    return DetectSyntaxProviderClass(*SyntaxProviders(), AMetadataProvider, AConnection);
}

bool IsDynamicIndentsBuilder(const TSQLBuilder *ABuilder)
{
    return ABuilder && TSQLBuilder::IsDynamicIndentsBuilder(ABuilder);
}
