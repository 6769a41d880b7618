// The whole story of one parameter in the boot configuration: every line
// that reaches it in the order applied, what became of each, and the value
// it has now.
#pragma once

#include <string>

#include "platform/bootconf.h"
#include "platform/oidtree.h"

namespace mibscope {

// The story's text (with markup; every text of the configuration and of the
// kernel shown literally). `running` is the value now or why there is none.
std::string story_text(const bootconf &config, const bootconf_param &param,
                       const std::string &running);

// Reads the parameter's value now and shows its story in a box.
void show_story(const bootconf &config, const bootconf_param &param);

// From the main window: reads the boot configuration anew and shows the
// story of `node`, or a box saying that no line names it.
void show_node_story(const oidtree_list *tree, const oidtree_object *node);

// Reads the boot configuration of `tree`; ends the program through die()
// when memory runs out. The caller releases it with bootconf_free().
bootconf *read_boot_config(const oidtree_list *tree);

} // namespace mibscope
