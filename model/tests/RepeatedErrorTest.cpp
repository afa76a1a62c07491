#include "model/RepeatedError.h"
#include "testsupport/CapturingLog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// One message however often the fault was met; a single one reads as it
// always did, and counts have their thousands separated in every locale.
TEST(RepeatedError, IsLoggedOnceWithItsCount)
{
    const struct {
        std::size_t count;
        const char* logged;   // nullptr: nothing
    } cases[] = {
        {0, nullptr},
        {1, "Bad item."},
        {2, "Bad item. (2 times)"},
        {999, "Bad item. (999 times)"},
        {1000, "Bad item. (1,000 times)"},
        {12345, "Bad item. (12,345 times)"},
        {3300000, "Bad item. (3,300,000 times)"},
        {SIZE_MAX, "Bad item. (18,446,744,073,709,551,615 times)"},
    };
    for (const auto& c : cases) {
        CapturingLog log;
        logRepeatedError("Bad item.", c.count);
        std::vector<std::string> texts;
        for (const CapturingLog::Entry& entry : log.entries()) {
            EXPECT_EQ(entry.level, wxLOG_Error) << c.count;
            texts.push_back(entry.text);
        }
        EXPECT_EQ(texts, c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{}) << c.count;
    }
}
