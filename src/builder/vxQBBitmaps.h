#pragma once
// The bitmaps of the query-builder widget, drawn by this library under the
// resource names the rest of the builder uses (the non-visual side names
// them by these strings). Every bitmap has the logical size the layout
// assumes for 96 dots per inch, scaled to the screen's logical DPI
// (VXQBUNION_ADD stays unscaled: its user fits it itself), and is drawn,
// never resampled, at that size times the device pixel ratio, so it is
// sharp at 150 % and 200 %. The icons draw anew at any size asked.
//
//     QPixmap filter = vxQBBitmap(QStringLiteral("VXQBDATASOURCE_FILTER"));

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>

// Registers the builder's drawings with the shared bitmap registry
// (LoadBitmapFromResource finds them from then on); vxQBBitmap does it too.
void RegisterQueryBuilderBitmaps();
// The bitmap of that resource name, scaled to the screen where the builder
// scales it, drawn for the device pixel ratio (its deviceIndependentSize()
// is the logical size); raises vxplatform::EResNotFound for a name no
// bitmap has.
QPixmap vxQBBitmap(const QString &AResourceName);
// The same bitmap as an icon that draws itself at any size and pixel ratio.
QIcon vxQBIcon(const QString &AResourceName);
// Every resource name the builder draws a bitmap for.
QStringList vxQBBitmapNames();

// The images of the link-direction list: to the referenced side, then to the
// referencing side.
QList<QPixmap> CreateLinkDirectionImages();
// The seven images of the metadata tree, by index: database, procedure,
// schema, synonym, table, view, folder.
QList<QPixmap> CreateMetadataTreeImages();
// The same seven as icons drawn at whatever size and pixel ratio they show at.
QList<QIcon> CreateMetadataTreeIcons();
enum TvxMetadataTreeImage {
    mtiDatabase = 0,
    mtiProcedure,
    mtiSchema,
    mtiSynonym,
    mtiTable,
    mtiView,
    mtiFolder
};
