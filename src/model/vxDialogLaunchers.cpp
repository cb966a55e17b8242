/*
 * Keeps one process-wide registry of dialog launchers and runs them on request. Registration and
 * look-up take the same mutex, but a look-up returns a copy and releases the mutex before the
 * launcher is tested or called. A running dialog therefore never holds the lock.
 */
#include "model/vxDialogLaunchers.h"

#include "platform/Exception.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

struct TLaunchers
{
    // Guards both Editors and Wizard. It is not recursive, so calling a launcher while holding it
    // would deadlock if that launcher registered another.
    QMutex Lock;
    QHash<QString, TvxMetadataContainerEditorLauncher> Editors;
    TvxLoadMetadataWizardLauncher Wizard;
};

TLaunchers &Launchers()
{
    // Built on first use, so registration also works from static initialisers that run early.
    static TLaunchers launchers;
    return launchers;
}

TvxMetadataContainerEditorLauncher EditorLauncher(const QString &AClassName)
{
    TLaunchers &launchers = Launchers();
    QMutexLocker lock(&launchers.Lock);
    // An unknown class name gives an empty launcher, which callers test for.
    return launchers.Editors.value(AClassName);
}

TvxLoadMetadataWizardLauncher WizardLauncher()
{
    TLaunchers &launchers = Launchers();
    QMutexLocker lock(&launchers.Lock);
    return launchers.Wizard;
}

} // namespace

void RegisterMetadataContainerEditor(const QString &AClassName, TvxMetadataContainerEditorLauncher ALauncher)
{
    TLaunchers &launchers = Launchers();
    QMutexLocker lock(&launchers.Lock);
    // Empty launchers are not stored; registering one removes the entry.
    if (ALauncher)
        launchers.Editors.insert(AClassName, std::move(ALauncher));
    else
        launchers.Editors.remove(AClassName);
}

bool IsMetadataContainerEditorRegistered(const QString &AClassName)
{
    return static_cast<bool>(EditorLauncher(AClassName));
}

bool ShowMetadataContainerEditor(TvxMetadataContainer *AContainer, bool AForceSaveResults,
                                 TvxMetadataFilter *AMetadataFilter)
{
    VX_ASSERT(AContainer != nullptr);
    // Copied out of the registry: the dialog may register or remove
    // launchers while it runs.
    const TvxMetadataContainerEditorLauncher launcher = EditorLauncher(kMetadataContainerEditorClass);
    if (!launcher)
        return false;
    return launcher(AContainer, AForceSaveResults, AMetadataFilter);
}

void RegisterLoadMetadataWizard(TvxLoadMetadataWizardLauncher ALauncher)
{
    TLaunchers &launchers = Launchers();
    QMutexLocker lock(&launchers.Lock);
    launchers.Wizard = std::move(ALauncher);
}

bool IsLoadMetadataWizardRegistered()
{
    return static_cast<bool>(WizardLauncher());
}

bool ShowLoadMetadataWizard(QString &AFileName)
{
    // Cleared before the look-up, so a caller's old file name does not survive when no wizard is
    // registered.
    AFileName.clear();
    const TvxLoadMetadataWizardLauncher launcher = WizardLauncher();
    if (!launcher)
        return false;
    return launcher(AFileName);
}
