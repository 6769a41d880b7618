// A message box with an OK button that ESC also closes.
#include "app/message_box.h"

#include "app/die.h"
#include "platform/boxkit.h"

namespace mibscope {

void show_message(const char *title, const std::string &text, bool markup) {
    boxkit_conf conf;
    boxkit_initconf(&conf);
    conf.title = title;
    conf.esc_enabled = true;
    conf.markup = markup;
    if (boxkit_msgbox(&conf, text.c_str(), 0, 0) == BOXKIT_ERROR)
        die_boxkit();
}

} // namespace mibscope
