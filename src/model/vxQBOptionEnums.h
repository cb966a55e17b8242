#pragma once
// Enumerations and sets of the query builder's settings, published through
// Qt's meta-object system so that the properties XML, the property editors and
// cloning read them by name and by ordinal. Usable unqualified.

#include <QFlags>
#include <QObject>

namespace QBOptionEnums {
Q_NAMESPACE

// The grid columns an option applies to (a set).
enum TvxAffectedColumnsItem { vxColumnExpressions = 0x1, vxColumnConditions = 0x2 };
Q_DECLARE_FLAGS(TvxAffectedColumns, TvxAffectedColumnsItem)
Q_FLAG_NS(TvxAffectedColumns)

// Order of a box's fields.
enum TvxFieldsListSortType { flsNone, flsName, flsDescription };
Q_ENUM_NS(TvxFieldsListSortType)

// Letter case of the field type column.
enum TvxFieldTypeCase { ftcCapitalize, ftcLowerCase, ftcUpperCase };
Q_ENUM_NS(TvxFieldTypeCase)

enum TvxLinkManipulations { lmAllow, lmDeny, lmAllowRelationsOnly };
Q_ENUM_NS(TvxLinkManipulations)

// Join kind of a link made by dragging a field.
enum TvxQueryBuilderDefaultLinkType { dltLeft, dltRight, dltInner, dltFull };
Q_ENUM_NS(TvxQueryBuilderDefaultLinkType)

// Where a control sits in its parent (the platform's alignment).
enum TvxAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
Q_ENUM_NS(TvxAlign)

// How the width of a data-source box is tuned.
enum TvxTableWidthMode { twmFixed, twmAutosizeByContent, twmAutosizeByFieldName };
Q_ENUM_NS(TvxTableWidthMode)

// Group levels of the metadata tree above the object nodes.
enum TvxQBObjectsGroupingType {
    ogtNone,
    ogtDatabase,
    ogtType,
    ogtDatabaseSchema,
    ogtDatabaseType,
    ogtTypeDatabase,
    ogtDatabaseSchemaType,
    ogtDatabaseTypeSchema,
    ogtTypeDatabaseSchema
};
Q_ENUM_NS(TvxQBObjectsGroupingType)

// Order of the objects in the metadata tree.
enum TvxQBObjectsSortingType { ostName, ostTypeName, ostSchemaTypeName, ostNone };
Q_ENUM_NS(TvxQBObjectsSortingType)

// Border of the side panels and union pages.
enum TvxBorderStyle { qbbs3D, qbbsFlat, qbbsUltraFlat, qbbsNone };
Q_ENUM_NS(TvxBorderStyle)

// Style of the sub-query tabs.
enum TTabStyle { tsTabs, tsButtons, tsFlatButtons };
Q_ENUM_NS(TTabStyle)

// Corner of the union navigation bar.
enum TvxUnionNavBarPosition { unbTopRight, unbTopLeft, unbBottomRight, unbBottomLeft };
Q_ENUM_NS(TvxUnionNavBarPosition)

// Placement and shade of the design pane's background.
enum TvxBkImagePos { bkipTopLeft, bkipTile };
Q_ENUM_NS(TvxBkImagePos)
enum TvxBkImageDarkness { bgidWhite, bgidLight, bgidDark };
Q_ENUM_NS(TvxBkImageDarkness)

// View style of the add-object dialog's lists.
enum TvxListViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
Q_ENUM_NS(TvxListViewStyle)

// Where a dialog opens.
enum TvxFormPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
Q_ENUM_NS(TvxFormPosition)

// Marks of the Access-style link painter.
enum TvxMarkStyle { msAccess, msEnterpriseManager };
Q_ENUM_NS(TvxMarkStyle)

// The side of a box a link line leaves from.
enum TvxConnectSide { csLeft, csRight };
Q_ENUM_NS(TvxConnectSide)

} // namespace QBOptionEnums

Q_DECLARE_OPERATORS_FOR_FLAGS(QBOptionEnums::TvxAffectedColumns)

using QBOptionEnums::TvxAffectedColumnsItem;
using enum QBOptionEnums::TvxAffectedColumnsItem;
using QBOptionEnums::TvxAffectedColumns;
using QBOptionEnums::TvxFieldsListSortType;
using enum QBOptionEnums::TvxFieldsListSortType;
using QBOptionEnums::TvxFieldTypeCase;
using enum QBOptionEnums::TvxFieldTypeCase;
using QBOptionEnums::TvxLinkManipulations;
using enum QBOptionEnums::TvxLinkManipulations;
using QBOptionEnums::TvxQueryBuilderDefaultLinkType;
using enum QBOptionEnums::TvxQueryBuilderDefaultLinkType;
using QBOptionEnums::TvxAlign;
using enum QBOptionEnums::TvxAlign;
using QBOptionEnums::TvxTableWidthMode;
using enum QBOptionEnums::TvxTableWidthMode;
using QBOptionEnums::TvxQBObjectsGroupingType;
using enum QBOptionEnums::TvxQBObjectsGroupingType;
using QBOptionEnums::TvxQBObjectsSortingType;
using enum QBOptionEnums::TvxQBObjectsSortingType;
using QBOptionEnums::TvxBorderStyle;
using enum QBOptionEnums::TvxBorderStyle;
using QBOptionEnums::TTabStyle;
using enum QBOptionEnums::TTabStyle;
using QBOptionEnums::TvxUnionNavBarPosition;
using enum QBOptionEnums::TvxUnionNavBarPosition;
using QBOptionEnums::TvxBkImagePos;
using enum QBOptionEnums::TvxBkImagePos;
using QBOptionEnums::TvxBkImageDarkness;
using enum QBOptionEnums::TvxBkImageDarkness;
using QBOptionEnums::TvxListViewStyle;
using enum QBOptionEnums::TvxListViewStyle;
// Its values clash with the dialog positions of the model: name them
// qualified (QBOptionEnums::poMainFormCenter).
using QBOptionEnums::TvxFormPosition;
using QBOptionEnums::TvxMarkStyle;
using enum QBOptionEnums::TvxMarkStyle;
using QBOptionEnums::TvxConnectSide;
using enum QBOptionEnums::TvxConnectSide;
