// The workers need the toolkit's base started (threads, the application
// object that keeps pending events); a console application needs no display.

#include <gtest/gtest.h>

#include <wx/init.h>

namespace {

class WxConsoleEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(wxInitialize()); }
    void TearDown() override { wxUninitialize(); }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new WxConsoleEnvironment);

} // namespace
