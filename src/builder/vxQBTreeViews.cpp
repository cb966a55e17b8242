#include "builder/vxQBTreeViews.h"

#include <QHeaderView>

#include "builder/vxQBBitmaps.h"
#include "builder/vxQueryBuilder.h"
#include "model/vxQueryBuilderOptions.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"

namespace {
const int kObjectRole = Qt::UserRole + 1;
}

TvxTreeView::TvxTreeView(TvxQueryBuilder *AOwner) : TvxTreeViewBase(AOwner), fQueryBuilder(AOwner)
{
    setHeaderHidden(true);
    setAcceptDrops(false);
}

// ---------------------------------------------------------------------------

TvxTreeViewQueryStructure::TvxTreeViewQueryStructure(TvxQueryBuilder *AOwner) : TvxTreeView(AOwner)
{
    setObjectName(QStringLiteral("StructureTree"));
}

void TvxTreeViewQueryStructure::AddQueryNode(QTreeWidgetItem *AParent, TvxSubQuery *AQuery)
{
    auto *node = AParent ? new QTreeWidgetItem(AParent) : new QTreeWidgetItem(this);
    node->setText(0, AQuery->Caption());
    node->setData(0, kObjectRole, QVariant::fromValue<QObject *>(AQuery));
    // The union members under the unions node, when there are several.
    const QList<TvxUnionSubQuery *> members = AQuery->PlainUnionSubQueries();
    if (members.size() > 1) {
        auto *unions = new QTreeWidgetItem(node);
        unions->setText(0, fQueryBuilder->Core()->TreeOptions()->UnionsNodeText());
        for (TvxUnionSubQuery *member : members) {
            auto *memberNode = new QTreeWidgetItem(unions);
            memberNode->setText(0, ShortenQueryCaption(member->SQL()));
            memberNode->setData(0, kObjectRole, QVariant::fromValue<QObject *>(member));
        }
        unions->setExpanded(true);
    }
    for (TvxSubQuery *nested : AQuery->SubQueries()->GetList())
        AddQueryNode(node, nested);
    node->setExpanded(true);
}

void TvxTreeViewQueryStructure::BuildNodes()
{
    clear();
    TvxQuery *query = fQueryBuilder->Query();
    if (query)
        AddQueryNode(nullptr, query);
}

void TvxTreeViewQueryStructure::UpdateTreePosition(TvxQueryBuilderControlOwner *AObject)
{
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        if ((*it)->data(0, kObjectRole).value<QObject *>() == AObject) {
            setCurrentItem(*it);
            return;
        }
}

// ---------------------------------------------------------------------------

TvxTreeViewMetadata::TvxTreeViewMetadata(TvxQueryBuilder *AOwner) : TvxTreeView(AOwner)
{
    setObjectName(QStringLiteral("MetadataTree"));
}

void TvxTreeViewMetadata::SetImages(const QList<QIcon> &AImages)
{
    fImages = AImages;
}

void TvxTreeViewMetadata::ReloadNodes(bool AFull)
{
    QSet<QString> collapsed;
    if (!AFull)
        for (int i = 0; i < topLevelItemCount(); ++i)
            if (!topLevelItem(i)->isExpanded())
                collapsed << topLevelItem(i)->text(0);
    clear();
    TvxQueryBuilderCore *core = fQueryBuilder->Core();
    struct TGroup
    {
        QString Caption;
        QStringList Names;
        int Image;
    };
    const TvxMetadataTreeOptions *options = core->TreeOptionsMetadata();
    const TGroup groups[] = {
        {options->TablesNodeName(), ObjectNameTexts(core->GetTableNames(false)), mtiTable},
        {options->ViewsNodeName(), ObjectNameTexts(core->GetViewNames(false)), mtiView},
        {options->ProceduresNodeName(), ObjectNameTexts(core->GetProcedureNames(false)), mtiProcedure},
        {options->SynonymsNodeName(), ObjectNameTexts(core->GetSynonymNames(false)), mtiSynonym},
    };
    auto icon = [this](int AIndex) { return AIndex < fImages.size() ? fImages[AIndex] : QIcon(); };
    for (const TGroup &group : groups) {
        if (group.Names.isEmpty())
            continue;
        auto *node = new QTreeWidgetItem(this);
        node->setText(0, group.Caption);
        node->setIcon(0, icon(mtiFolder));
        for (const QString &name : group.Names) {
            auto *leaf = new QTreeWidgetItem(node);
            leaf->setText(0, name);
            leaf->setIcon(0, icon(group.Image));
        }
        node->setExpanded(!collapsed.contains(group.Caption));
    }
}
