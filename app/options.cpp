/*
 * Keeps the program's one options record, which starts as the defaults; set_options overwrites it
 * in place.
 */
#include "app/options.h"

namespace mibscope {

options default_options() {
    return options{
        .show_values = false,
        .full_names = false,
        .show_descriptions = false,
        .expandable_label = "+",
        .expanded_label = "-",
        .leaf_label = "",
        .indent = 1,
    };
}

namespace {

options the_options = default_options();

} // namespace

// A reference, so every reader sees the record as the last set_options left it.
const options &opts = the_options;

void set_options(const options &parsed) {
    the_options = parsed;
}

} // namespace mibscope
