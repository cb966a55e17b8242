#pragma once
// A list of images that option objects hold by reference (their ImageList
// properties): the trees, the add-object dialog and the host share one
// list, and the options learn when it goes.
//
//     auto *images = new TvxImageList(host);
//     images->SetImages({tableIcon, viewIcon});
//     builder.Core()->TreeOptions()->SetImageList(images);

#include <QIcon>
#include <QList>
#include <QObject>

class TvxImageList : public QObject
{
    Q_OBJECT

public:
    explicit TvxImageList(QObject *AParent = nullptr) : QObject(AParent) {}
    ~TvxImageList() override;

    int Count() const { return int(fImages.size()); }
    const QList<QIcon> &Images() const { return fImages; }
    void SetImages(const QList<QIcon> &AImages) { fImages = AImages; }
    // The image at AIndex; an empty icon outside the list.
    QIcon Image(int AIndex) const { return AIndex >= 0 && AIndex < fImages.size() ? fImages.at(AIndex) : QIcon(); }

private:
    QList<QIcon> fImages;
};
