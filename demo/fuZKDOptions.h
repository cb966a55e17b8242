#pragma once
// The builder options dialog and the options file.
//
// TfmZKDOptions edits the published options of a query window's query
// builder and of its plain-text SQL builder, the three SQL layouts (main
// query, sub-queries in expressions, derived tables) included; the layouts
// are edited through the SQL formatting dialog. It is made once at start-up:
// its controls are filled from the options file ("options.ini" beside the
// program), "Save defaults" writes them back, and every new query window
// gets the controls' values (SaveSettingsToObject).
//
//     TfmZKDOptions options(mainWindow);
//     options.QueryBuilder = builder;  options.SQLBuilder = sqlBuilder;
//     options.SaveSettingsToObject();  // a new window takes the settings
//     options.exec();                  // shows the window's own settings
//
// Showing reads the builder's options into the controls; closing with OK
// writes them back; Cancel changes nothing, but the controls keep what they
// showed, so the next new window takes those values.

#include <QDialog>
#include <QString>

#include <memory>

#include "platform/IniFile.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;
class TSQLBuilderSelectFormat;
class TfmSQLBuilderOptions;
class TvxBaseSQLBuilder;
class TvxQBLocalizerForm;
class TvxQueryBuilder;

class TfmZKDOptions : public QDialog
{
    Q_OBJECT
public:
    // AOptionsFile: the options file; empty for "options.ini" in the
    // program's folder. AFormatDialog: the SQL formatting dialog to use;
    // nil for one of the dialog's own.
    explicit TfmZKDOptions(QWidget *AParent = nullptr, const QString &AOptionsFile = QString(),
                           TfmSQLBuilderOptions *AFormatDialog = nullptr);
    ~TfmZKDOptions() override;

    // "options.ini" in the program's folder.
    static QString DefaultOptionsFile();

    vxplatform::TIniFile *Settings() const { return fSettings.get(); }
    TfmSQLBuilderOptions *FormatDialog() const { return fFormatDialog; }
    // The builder and the SQL builder edited; set by the caller.
    TvxQueryBuilder *QueryBuilder = nullptr;
    TvxBaseSQLBuilder *SQLBuilder = nullptr;

    void LoadOptions();
    void SaveOptions();
    void LoadSelectFormat(const QString &ASection, TSQLBuilderSelectFormat *AFormat);
    void SaveSelectFormat(const QString &ASection, TSQLBuilderSelectFormat *AFormat);
    void LoadSettingsFromObject();
    void SaveSettingsToObject();

    TSQLBuilderSelectFormat *MainSelectFormat() const { return fMainSelectFormat.get(); }
    TSQLBuilderSelectFormat *ExpressionSelectFormat() const { return fExpressionSelectFormat.get(); }
    TSQLBuilderSelectFormat *DerivedSelectFormat() const { return fDerivedSelectFormat.get(); }
    TSQLBuilderSelectFormat *ClipSelectFormat() const { return fClipSelectFormat.get(); }

    QTabWidget *PageControl = nullptr;
    // Behavior Options
    QWidget *tsBehavior = nullptr;
    QLabel *lblBehaviorNote = nullptr;
    QGroupBox *gbLoadingSQL = nullptr;
    QLabel *lblSleepModeNote = nullptr;
    QCheckBox *checkAllowSleepMode = nullptr;
    QLabel *lblUnknownObjectsNote = nullptr;
    QCheckBox *checkParsingErrorOnUnknownObjects = nullptr;
    // Visual Options
    QWidget *tsVisual = nullptr;
    QCheckBox *checkShowTreePane = nullptr;
    QCheckBox *checkShowMTreePane = nullptr;
    QCheckBox *checkShowColumnsPane = nullptr;
    QLabel *lblSplitVertical = nullptr;
    QSpinBox *editSplitVertical = nullptr;
    QLabel *lblSplitHorizontal = nullptr;
    QSpinBox *editSplitHorizontal = nullptr;
    QLabel *lblBorder = nullptr;
    QSpinBox *editBorderWidth = nullptr;
    QComboBox *cbBorderStyle = nullptr;
    QLabel *lblTabStyle = nullptr;
    QComboBox *cbTabStyle = nullptr;
    QLabel *lblBkDarkness = nullptr;
    QComboBox *cbBkDarkness = nullptr;
    QLabel *lblAddObjectWindow = nullptr;
    QComboBox *cbAddObjectWindow = nullptr;
    QLabel *lblLinkPainter = nullptr;
    QComboBox *cbLinkPainter = nullptr;
    // Metadata Tree Options
    QWidget *tsMetadataTree = nullptr;
    QLabel *lblMetadataTreeNote = nullptr;
    QLabel *lblGroupingMode = nullptr;
    QComboBox *cbDatabaseObjectsGroupingMode = nullptr;
    QCheckBox *checkMetadataShowUserTables = nullptr;
    QCheckBox *checkMetadataShowUserViews = nullptr;
    QCheckBox *checkMetadataShowUserProcedures = nullptr;
    QCheckBox *checkMetadataShowUserSynonyms = nullptr;
    QCheckBox *checkMetadataShowSystemTables = nullptr;
    QCheckBox *checkMetadataShowSystemViews = nullptr;
    QCheckBox *checkMetadataShowSystemProcedures = nullptr;
    QCheckBox *checkMetadataShowSystemSynonyms = nullptr;
    // Query Tree Options
    QWidget *tsQueryTree = nullptr;
    QLabel *lblQueryTreeNote = nullptr;
    QCheckBox *checkTreeShowFields = nullptr;
    QCheckBox *checkTreeShowObjects = nullptr;
    QLabel *lblTreeFields = nullptr;
    QLineEdit *editTreeFields = nullptr;
    QLabel *lblTreeObjects = nullptr;
    QLineEdit *editTreeObjects = nullptr;
    QLabel *lblTreeUnions = nullptr;
    QLineEdit *editTreeUnions = nullptr;
    QGroupBox *gbExpanding = nullptr;
    QLabel *lblExpandingNote = nullptr;
    QCheckBox *checkExpandFields = nullptr;
    QCheckBox *checkExpandDatasources = nullptr;
    QCheckBox *checkExpandSubqueries = nullptr;
    QCheckBox *checkExpandUnions = nullptr;
    // SQL Builder Options
    QWidget *tsSQLBuilder = nullptr;
    QLabel *lblSQLBuilderNote = nullptr;
    QCheckBox *checkWordWrap = nullptr;
    QLabel *lblRightMargin = nullptr;
    QSpinBox *editRightMargin = nullptr;
    QCheckBox *checkParenthesizeANDGroups = nullptr;
    QCheckBox *checkParenthesizeSingleCriterion = nullptr;
    QGroupBox *gbMainQuery = nullptr;
    QPushButton *bMainQuery = nullptr;
    QPushButton *sbCopyMain = nullptr;
    QPushButton *sbPasteMain = nullptr;
    QGroupBox *gbExpressionSubquery = nullptr;
    QPushButton *bExpressionSubquery = nullptr;
    QPushButton *sbCopyExpression = nullptr;
    QPushButton *sbPasteExpression = nullptr;
    QGroupBox *gbDerivedSubquery = nullptr;
    QPushButton *bDerivedSubquery = nullptr;
    QPushButton *sbCopyDerived = nullptr;
    QPushButton *sbPasteDerived = nullptr;
    // below the pages
    QPushButton *bSaveDefaults = nullptr;
    QPushButton *bOk = nullptr;
    QPushButton *bCancel = nullptr;

    // editRightMargin follows checkWordWrap.
    void checkWordWrapClick();
    // Opens the formatting dialog on the format itself.
    void EditFormat(TSQLBuilderSelectFormat *AFormat);
    void CopyFormat(TSQLBuilderSelectFormat *AFormat);
    void PasteFormat(TSQLBuilderSelectFormat *AFormat);

    TvxQBLocalizerForm *Localizer() const { return fLocalizer; }

protected:
    void showEvent(QShowEvent *AEvent) override;
    void done(int AResult) override;

private:
    void BuildBehaviorPage();
    void BuildVisualPage();
    void BuildMetadataTreePage();
    void BuildQueryTreePage();
    void BuildSQLBuilderPage();
    void Localize();

    std::unique_ptr<TSQLBuilderSelectFormat> fClipSelectFormat;
    std::unique_ptr<TSQLBuilderSelectFormat> fMainSelectFormat;
    std::unique_ptr<TSQLBuilderSelectFormat> fExpressionSelectFormat;
    std::unique_ptr<TSQLBuilderSelectFormat> fDerivedSelectFormat;
    std::unique_ptr<vxplatform::TIniFile> fSettings;
    TfmSQLBuilderOptions *fFormatDialog = nullptr;
    TvxQBLocalizerForm *fLocalizer = nullptr;
};
