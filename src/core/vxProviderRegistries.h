#pragma once
// The two process-wide registries of provider classes (syntax providers, one
// per dialect; metadata providers, one per data-access technology), dialect
// detection, and small process-wide helpers.
//
// A provider class is named by its QMetaObject (see vxBaseSyntaxProvider.h);
// instances are created through CreateComponent (platform/Properties.h), so
// every registered class declares a Q_INVOKABLE constructor taking its owner.
// Registration happens during start-up (src/dialects/vxStartup.h), before any provider is
// created; afterwards the registries are only read.

#include <QList>
#include <QMetaObject>
#include <QString>

#include "core/vxBaseSyntaxProvider.h"

class TvxBaseMetadataProvider;
class TSQLBuilder;

// The class reference of metadata providers: the class's meta-object.
using TvxMetadataProviderClass = const QMetaObject *;

class TvxSyntaxProvidersList
{
public:
    TvxSyntaxProvidersList() = default;
    TvxSyntaxProvidersList(const TvxSyntaxProvidersList &) = delete;
    TvxSyntaxProvidersList &operator=(const TvxSyntaxProvidersList &) = delete;

    // Appends the class (duplicates allowed).
    void RegisterSyntaxProvider(TvxSyntaxProviderClass AClass);
    TvxSyntaxProviderClass GetItems(int AIndex) const;
    TvxSyntaxProviderClass Items(int AIndex) const { return GetItems(AIndex); }
    int GetCount() const { return static_cast<int>(fSyntaxProvidersClasses.size()); }
    int Count() const { return GetCount(); }
    // The first registered class whose name equals AClassName ignoring case; nil when none does.
    TvxSyntaxProviderClass FindClassByClassName(const QString &AClassName) const;

private:
    QList<TvxSyntaxProviderClass> fSyntaxProvidersClasses;
};

class TvxMetadataProvidersList
{
public:
    TvxMetadataProvidersList() = default;
    TvxMetadataProvidersList(const TvxMetadataProvidersList &) = delete;
    TvxMetadataProvidersList &operator=(const TvxMetadataProvidersList &) = delete;

    void RegisterMetadataProvider(TvxMetadataProviderClass AClass);
    TvxMetadataProviderClass GetItems(int AIndex) const;
    TvxMetadataProviderClass Items(int AIndex) const { return GetItems(AIndex); }
    int GetCount() const { return static_cast<int>(fMetadataProvidersClasses.size()); }
    int Count() const { return GetCount(); }
    TvxMetadataProviderClass FindClassByClassName(const QString &AClassName) const;

private:
    QList<TvxMetadataProviderClass> fMetadataProvidersClasses;
};

// The registries; calling either before start-up or after shut-down is a
// programming error (assertion).
TvxSyntaxProvidersList *SyntaxProviders();
TvxMetadataProvidersList *MetadataProviders();

// A new provider of a registered class (no owner; the caller owns it).
TvxBaseSyntaxProvider *CreateSyntaxProvider(TvxSyntaxProviderClass AClass);
TvxBaseMetadataProvider *CreateMetadataProvider(TvxMetadataProviderClass AClass);

// The dialect of the connected server: nil at once when the metadata provider
// cannot run SQL; otherwise a fresh instance of every class of the registry,
// in order, is asked IsSupportConnectedServer: the first scsSupport wins, else
// the earliest scsMaybeSupport, else nil. No instance is kept.
TvxSyntaxProviderClass DetectSyntaxProviderClass(TvxBaseMetadataProvider *AMetadataProvider, QObject *AConnection);
// The same walk over a given registry.
TvxSyntaxProviderClass DetectSyntaxProviderClass(const TvxSyntaxProvidersList &ARegistry,
                                                 TvxBaseMetadataProvider *AMetadataProvider, QObject *AConnection);

// Frees the object a variable holds (nothing for nil) and sets it to nil.
template <class T>
void FreeAndNilObject(T *&AObject)
{
    T *object = AObject;
    AObject = nullptr;
    delete object;
}

// True when the builder is a piped builder with dynamic indentation on.
bool IsDynamicIndentsBuilder(const TSQLBuilder *ABuilder);

namespace vxStartupDetail {
// Used by the start-up and shut-down of the syntax core.
void CreateRegistries();
void FreeRegistries();
bool RegistriesExist();
} // namespace vxStartupDetail
