/*
 * Holds the image list's destructor; the icons go with fImages.
 */
#include "widgets/vxImageList.h"

TvxImageList::~TvxImageList() = default;
