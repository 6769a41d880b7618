// The fixture /proc/sys tree of the terminal tests lies below /tmp: it goes
// when the tests end.
#include <filesystem>
#include <system_error>

#include <gtest/gtest.h>

namespace {

class fixture_sys_cleanup : public ::testing::Environment {
  public:
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(E2E_FIXTURE_SYS).parent_path(), ec);
    }
};
const auto *const cleanup = ::testing::AddGlobalTestEnvironment(new fixture_sys_cleanup);

} // namespace
