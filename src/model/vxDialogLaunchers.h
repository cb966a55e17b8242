#pragma once
// Modal dialogs that the non-visual side opens by class name.
//
// The dialogs live in the widget library; it registers a launcher per dialog
// class at start-up. A launcher creates the dialog, hands it its arguments,
// shows it modally, frees it and answers true when it closed with OK. Where
// no launcher is registered (a program without widgets, the headless tests)
// opening the dialog changes nothing and answers false, as a cancelled
// dialog would.

#include <QString>

#include <functional>

class TvxMetadataContainer;
class TvxMetadataFilter;

// The class name of the metadata container editor.
inline const QString kMetadataContainerEditorClass = QStringLiteral("TfMetadataContainerEditor");

// The editor works on a copy of AContainer and copies the result back on OK;
// AForceSaveResults leaves it no Cancel (closing it keeps the edits);
// AMetadataFilter (may be nil) is the filter its loading wizard offers.
using TvxMetadataContainerEditorLauncher =
    std::function<bool(TvxMetadataContainer *AContainer, bool AForceSaveResults, TvxMetadataFilter *AMetadataFilter)>;

// Registers (or, with an empty launcher, removes) the launcher of a dialog
// class; a later registration replaces an earlier one.
void RegisterMetadataContainerEditor(const QString &AClassName, TvxMetadataContainerEditorLauncher ALauncher);
bool IsMetadataContainerEditorRegistered(const QString &AClassName = kMetadataContainerEditorClass);

// Opens the metadata container editor on AContainer (which must not be nil);
// true when the user confirmed it, false when cancelled or when no editor is
// registered.
bool ShowMetadataContainerEditor(TvxMetadataContainer *AContainer, bool AForceSaveResults,
                                 TvxMetadataFilter *AMetadataFilter = nullptr);

// The metadata loading wizard run on a fresh, empty catalog that it must save
// to a file: AFileName receives the file's name (also when cancelled); true
// when the catalog was loaded and saved.
using TvxLoadMetadataWizardLauncher = std::function<bool(QString &AFileName)>;

// Registers (or, with an empty launcher, removes) the loading wizard.
void RegisterLoadMetadataWizard(TvxLoadMetadataWizardLauncher ALauncher);
bool IsLoadMetadataWizardRegistered();

// AFileName := ""; then runs the registered wizard. False when it was
// cancelled, when loading failed, or when no wizard is registered.
bool ShowLoadMetadataWizard(QString &AFileName);
