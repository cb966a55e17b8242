#pragma once
// The bitmaps of the query-builder widget, drawn by this library under the
// resource names the rest of the builder uses (the non-visual side names
// them by these strings). Every bitmap is drawn once, on first use, at the
// size the layout assumes for 96 dots per inch and scaled to the screen's
// logical DPI (VXQBUNION_ADD stays unscaled: its user fits it itself).
//
//     QPixmap filter = vxQBBitmap(QStringLiteral("VXQBDATASOURCE_FILTER"));

#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>

// Registers the builder's drawings with the shared bitmap registry
// (LoadBitmapFromResource finds them from then on); vxQBBitmap does it too.
void RegisterQueryBuilderBitmaps();
// The bitmap of that resource name, scaled to the screen where the builder
// scales it; raises vxplatform::EResNotFound for a name no bitmap has.
QPixmap vxQBBitmap(const QString &AResourceName);
// Every resource name the builder draws a bitmap for.
QStringList vxQBBitmapNames();

// The images of the link-direction list: to the referenced side, then to the
// referencing side.
QList<QPixmap> CreateLinkDirectionImages();
// The seven images of the metadata tree, by index: database, procedure,
// schema, synonym, table, view, folder.
QList<QPixmap> CreateMetadataTreeImages();
enum TvxMetadataTreeImage {
    mtiDatabase = 0,
    mtiProcedure,
    mtiSchema,
    mtiSynonym,
    mtiTable,
    mtiView,
    mtiFolder
};
