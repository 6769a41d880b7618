#include "app/dialog_session.h"

#include "platform/boxkit.h"

namespace mibscope {
namespace {

// Whether a session started the library and nothing has ended it since.
bool library_up = false;

} // namespace

dialog_session::dialog_session() : started_(boxkit_init() != BOXKIT_ERROR) {
    library_up = started_;
}

dialog_session::~dialog_session() {
    end();
}

void dialog_session::end() {
    if (started_ && library_up)
        end_dialogs();
    started_ = false;
}

void end_dialogs() {
    library_up = false;
    boxkit_end();
}

} // namespace mibscope
