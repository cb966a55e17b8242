#pragma once
// The universal dialect's parameters dialog: the server the detection starts
// from and whether the server is detected at all.
//
//     if (ShowSyntaxParamsForm(provider, mainWindow)) ...  // "Ok" pressed

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TvxUniversalSyntaxProvider;

class TfSyntaxParamsForm : public QDialog
{
    Q_OBJECT
public:
    // ASyntaxProvider must not be nil.
    explicit TfSyntaxParamsForm(TvxUniversalSyntaxProvider *ASyntaxProvider, QWidget *AParent = nullptr);

    QLabel *lblInfo = nullptr;
    QLabel *lblServer = nullptr;
    QComboBox *cbPreferredServer = nullptr;
    QCheckBox *cbAutodetectServer = nullptr;
    QPushButton *bOk = nullptr;
    QPushButton *bCancel = nullptr;

private:
    void OkClick();
    TvxUniversalSyntaxProvider *fSyntaxProvider;
};

// Shows the dialog modally for ASyntaxProvider (must not be nil); true on "Ok".
bool ShowSyntaxParamsForm(TvxUniversalSyntaxProvider *ASyntaxProvider, QWidget *AParent = nullptr);
