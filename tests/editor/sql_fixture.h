#pragma once
// The universal dialect for the SQL side of the editor: the syntax core is
// started once, and each test gets a provider of its own.

#include "core/vxBaseSyntaxProvider.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "dialects/vxStartup.h"

#include <gtest/gtest.h>

#include <memory>

class TSqlEditorTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartupSyntaxCore(); }

    std::unique_ptr<TvxBaseSyntaxProvider> Provider = std::make_unique<TvxUniversalSyntaxProvider>();
};
