#pragma once
// The metadata container editor: a catalog shown as a tree of databases,
// schemas, objects, their fields and relations. The tree filters by user or
// system objects and by kind; the panel at the right edits the alternate
// names, descriptions and the system and visible flags of objects and
// fields; objects or whole groups are removed, the catalog cleared, filled
// from a server through the loading wizard, or loaded from and saved to a
// metadata XML file. Every edit goes to a copy; OK copies it back.

#include <QDialog>

#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TvxBaseSQLContext;
class TvxMetadataContainer;
class TvxMetadataField;
class TvxMetadataFilter;
class TvxMetadataObject;
class TvxQBLocalizerForm;

class TfMetadataContainerEditor : public QDialog
{
    Q_OBJECT
public:
    // Item data roles of the tree's nodes.
    enum { NodeDataRole = Qt::UserRole + 1, NodeKindRole, NodeImageRole };
    enum TNodeKind { nkDatabase, nkSchema, nkObject, nkFields, nkField, nkRelations, nkRelation };

    // With AForceSaveResults there is no Cancel: OK takes its place and Esc
    // (or closing the window) keeps the edits as well.
    TfMetadataContainerEditor(QWidget *AOwner, bool AForceSaveResults, TvxMetadataContainer *AMetadataContainer);
    ~TfMetadataContainerEditor() override;

    // Copies AFilter into the filter the loading wizard gets.
    void SetMetadataFilter(TvxMetadataFilter *AFilter);
    void SetMetadataObject(TvxMetadataObject *AObject);
    void SetMetadataField(TvxMetadataField *AField);
    TvxMetadataContainer *TemporaryMetadataContainer() const { return fTemporaryMetadataContainer.get(); }

    // Rebuilds the tree from the temporary catalog and the toggle buttons.
    void FillTree();
    // The Delete button and key: asks before clearing when the first node is
    // selected; otherwise removes the selected object or group.
    void DeleteSelected();
    // Writes the temporary catalog to AFileName, with ".xml" added when the
    // XML filter was chosen and the name does not end in ".xml" (any case);
    // returns the name written.
    QString SaveToFile(const QString &AFileName, bool AXMLFilterChosen);
    // Clears the temporary catalog, reads the file into it, refills the tree.
    void LoadFromFile(const QString &AFileName);
    // "Load...": the loading wizard on the temporary catalog (no file).
    void RunLoadWizard();

    void accept() override;
    void reject() override;

    // --- controls
    QToolButton *sbUserObjects, *sbSystemObjects, *sbTables, *sbViews, *sbProcedures, *sbSynonyms;
    QToolButton *sbLoad, *sbDelete;
    QSplitter *sSplitter;
    QTreeWidget *tMetadata;
    QWidget *pLeft;
    QLabel *lNoProperties;
    QWidget *pObjectProps;
    QLineEdit *eObjectType;
    QGroupBox *gObjectName;
    QLineEdit *eDatabase, *eSchema, *eName;
    QCheckBox *checkSystem, *checkVisible;
    QLineEdit *eAltName, *eDescription;
    QPlainTextEdit *mLongDescription;
    QWidget *pFieldProps;
    QLineEdit *eFieldName, *eFieldType, *eFieldAltName, *eFieldDescription;
    QPlainTextEdit *eFieldLongDescription;
    QPushButton *bLoadFromXML, *bSaveToXML, *bOk, *bCancel;
    TvxQBLocalizerForm *Localizer;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void Localize();
    void SelectionChanged();
    void UpdateDeleteButton();
    void ObjectChanged();
    void FieldChanged();
    // Removes the node's object, or its children's; true when the node went.
    bool RemoveNode(QTreeWidgetItem *ANode);
    void SaveClick();
    void LoadClick();

    bool fForceSaveResults;
    TvxMetadataContainer *fEditedMetadataContainer;
    std::unique_ptr<TvxBaseSQLContext> fTemporarySQLContext;
    std::unique_ptr<TvxMetadataContainer> fTemporaryMetadataContainer;
    TvxMetadataObject *fMetadataObject = nullptr;
    TvxMetadataField *fMetadataField = nullptr;
    bool fLoading = false;
    std::unique_ptr<TvxMetadataFilter> fMetadataFilter;
};

// Shows the editor modally for AContainer (not nil); true when it closed with OK.
bool RunMetadataContainerEditor(TvxMetadataContainer *AContainer, bool AForceSaveResults,
                                TvxMetadataFilter *AMetadataFilter, QWidget *AParent = nullptr);

// Registers the editor, the loading wizard and the ODBC connection frame with
// the non-visual side (model/vxDialogLaunchers.h, the ODBC provider).
void RegisterMetadataDialogs();
