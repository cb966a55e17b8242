/*
 * Builds the editor's context menu from action objects and brings their state up to date before
 * the menu shows, both when it is opened through the function here and when it opens by other
 * means.
 */
#include "editor/widgets/vxTextEditorPopupMenu.h"

#include "editor/widgets/vxTextEditorActions.h"

#include <QMenu>
#include <QPoint>
#include <QWidget>

namespace {

void UpdateActions(QMenu *AMenu)
{
    // The cast gives null for separators and for actions of other kinds, which a host's own menu
    // may hold; these are skipped.
    for (QAction *action : AMenu->actions())
        if (auto *editorAction = qobject_cast<TvxBaseTextEditorAction *>(action))
            editorAction->Update();
}

} // namespace

QMenu *vxCreateTextEditorPopupMenu(QWidget *AEditor)
{
    auto *menu = new QMenu(AEditor);
    const auto add = [&](TvxBaseTextEditorAction *AAction) { menu->addAction(AAction); };
    add(new TvxTextEditorUndoAction(AEditor));
    add(new TvxTextEditorRedoAction(AEditor));
    menu->addSeparator();
    add(new TvxTextEditorCutAction(AEditor));
    add(new TvxTextEditorCopyAction(AEditor));
    add(new TvxTextEditorPasteAction(AEditor));
    menu->addSeparator();
    add(new TvxTextEditorSelectAllAction(AEditor));
    menu->addSeparator();
    add(new TvxTextEditorFindAction(AEditor));
    add(new TvxTextEditorSearchAgainAction(AEditor));
    add(new TvxTextEditorReplaceAction(AEditor));
    menu->addSeparator();
    add(new TvxTextEditorIndentAction(AEditor));
    add(new TvxTextEditorUnindentAction(AEditor));
    menu->addSeparator();
    add(new TvxTextEditorCommentAction(AEditor));
    add(new TvxTextEditorUncommentAction(AEditor));
    menu->addSeparator();
    add(new TvxTextEditorMakeUpperAction(AEditor));
    add(new TvxTextEditorMakeLowerAction(AEditor));
    // The menu is also the context object, so the connection ends with it.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { UpdateActions(menu); });
    return menu;
}

void vxPopupTextEditorMenu(QMenu *AMenu, const QPoint &AGlobalPos)
{
    // A menu supplied by the host lacks the aboutToShow connection made above, so the refresh is
    // done here too. popup returns without waiting for a choice.
    UpdateActions(AMenu);
    AMenu->popup(AGlobalPos);
}
