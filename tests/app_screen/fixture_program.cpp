/*
 * Backs the fixture helpers: loads the fixture MIB into the in-memory program, renders
 * fake_kernel's recorded writes as text, and lengthens a value after its size probe.
 */
#include "tests/app_screen/fixture_program.h"

#include <cstdio>
#include <vector>

#include "tests/support/fake_kernel.h"
#include "tests/support/temp_files.h"

namespace app_screen {

void prepare_fixture(int cols, int lines) {
    program_screen::prepare(test_support::read_file(APP_SCREEN_FIXTURE_MIB), lines, cols);
}

std::string write_log() {
    std::string log;
    for (const fake_kernel::write_record &w : fake_kernel::writes()) {
        for (size_t i = 0; i < w.oid.size(); ++i)
            log += (i ? "." : "") + std::to_string(w.oid[i]);
        log += ' ';
        for (unsigned char b : w.bytes) {
            char hex[3];
            // Each byte becomes two lowercase hex digits plus a NUL, hence three chars; 0x39 gives
            // "39".
            std::snprintf(hex, sizeof hex, "%02x", b);
            log += hex;
        }
        log += '\n';
    }
    return log;
}

void grow_after_probe(const std::string &name) {
    std::vector<unsigned char> value = fake_kernel::value_of(name);
    // The trailing NUL is stripped before copying and put back once, so "ab\0" grows to
    // "ababab\0".
    const bool ends_in_nul = !value.empty() && value.back() == 0;
    if (ends_in_nul)
        value.pop_back();
    std::vector<unsigned char> grown;
    for (int copy = 0; copy < 3; ++copy)
        grown.insert(grown.end(), value.begin(), value.end());
    if (ends_in_nul)
        grown.push_back(0);
    fake_kernel::change_after_probe(name, grown);
}

} // namespace app_screen
