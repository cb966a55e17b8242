#pragma once
// The localizer of a form: translates the texts of a widget tree at run time.
//
// A form (any top-level widget or embedded frame) owns one TvxQBLocalizerForm
// whose Properties list the dotted paths of the texts to translate, e.g.
// "windowTitle", "pButtons.bOk.text" or "gbAppearance.cbBorderStyle.Items".
// After the form has built its widgets it calls Loaded(): the localizer
// records the texts as built (the designed texts) and applies the current
// language. Every change of the language manager's current language applies
// it again; choosing no language puts the designed texts back.
//
// Paths are formed by walking the tree depth first:
//   - the form's published properties (Q_PROPERTY) by name, then its child
//     widgets by object name, then the objects it owns that are not widgets
//     (actions, say) by object name;
//   - a child without an object name, or with one of Qt's internal names
//     ("qt_..."), adds no segment: its children continue the parent's path;
//   - a property holding an object that nothing owns is walked as part of the path;
//   - item lists that Qt keeps outside properties are offered as string-list
//     properties: "Items" of a combo box or a list widget, "Columns" (the
//     header texts) of a tree or table widget, and "Caption" (the tab text) of
//     a page of a tab widget.
// The section read is the form's class name; keys are the paths. QString
// properties read wide strings, QByteArray properties eight-bit strings,
// QStringList properties lists.

#include "core/vxQBLocalizer.h"

#include <QSet>
#include <QStringList>

class QMetaProperty;
class QWidget;

class TvxQBLocalizerForm : public TvxQBLocalizerBase
{
public:
    // AOwner is the form: the localizer belongs to it and reads its texts.
    explicit TvxQBLocalizerForm(QWidget *AOwner);

    QWidget *Form() const { return fForm; }

    // The paths this localizer translates (compared without regard to case).
    const QStringList &Properties() const { return fProperties; }
    void SetProperties(const QStringList &AValue);
    // Takes the Properties of another form localizer.
    void Assign(const TvxQBLocalizerForm &ASource);

    // The class name of the form.
    QString SectionName() const;
    QString GetSectionName() const override { return SectionName(); }

    // Every path the walk reaches from the form, with the kind of value found
    // there ("wide", "ansi", "list"); for listing what a form offers.
    QStringList AvailablePaths() const;
    // The full paths of the walk that APaths name: a path as it is, or, when
    // it names a child, the ending of longer ones ("bOk.text" names
    // "pButtons.bOk.text"; "windowTitle" only the form's own). A form
    // built in code lists its texts by these endings and sets the result as
    // its Properties, so that its panels may move without breaking the list.
    QStringList ResolvePaths(const QStringList &APaths) const;

protected:
    bool NeedsDefaults() const override { return true; }
    void StoreDefaults() override;
    void ApplyLanguage() override;

private:
    bool IsListed(const QString &APath) const { return fListed.contains(APath.toUpper()); }

    QWidget *fForm;
    QStringList fProperties;
    QSet<QString> fListed;  // upper-cased paths
};

// Sets the caption of the child of AForm named AName: the text of a button,
// check box, radio button, label or tool button, the title of a group box, or
// the tab text of a page of a tab widget. Nothing when there is no such child.
void vxSetChildCaption(QWidget *AForm, const char *AName, const QString &AText);
