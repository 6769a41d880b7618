// program_screen::prepare: the in-memory kernel's part, apart from the rest
// so that program_screen_core links with another kernel layer.
#include "tests/support/fake_kernel.h"
#include "tests/support/program_screen.h"

namespace program_screen {

void prepare(const std::string &mib, int lines, int cols) {
    fake_kernel::load(mib);
    prepare_screen(lines, cols);
}

} // namespace program_screen
