#include "model/vxSQLBuilderPlainText.h"
