// The dialog double: records every boxkit_ call and answers from a script.
#include "tests/support/dialog_double.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>

namespace dialog_double {
namespace {

// Holds everything a test can inspect or set up: the call log, a response queue per kind, the text
// boxkit_geterror hands out, the count of fallback menu and form answers, and the three hooks.
// reset replaces the whole value at once.
struct state {
    std::vector<call> calls;
    std::map<kind, std::deque<response>> scripts;
    std::string error;
    int unscripted = 0;
    void (*end_hook)() = nullptr;
    void (*pause_hook)() = nullptr;
    void (*resume_hook)() = nullptr;
};

// A function-local static is built on first use, so any boxkit_ call made during static
// initialisation of another file still finds it.
state &the_state() {
    static state s;
    return s;
}

// Null becomes std::nullopt rather than an empty string, so a record tells a null text from "".
std::optional<std::string> copy_text(const char *text) {
    if (text == nullptr)
        return std::nullopt;
    return std::string(text);
}

// Numbers and flags are copied by value and every text through copy_text, so the record stays
// valid after the caller frees or reuses its configuration.
conf_copy copy_conf(const boxkit_conf &c) {
    conf_copy r;
    r.title = copy_text(c.title);
    r.esc_enabled = c.esc_enabled;
    r.markup = c.markup;
    r.min_height = c.min_height;
    r.min_width = c.min_width;
    r.top_margin = c.top_margin;
    r.bottom_margin = c.bottom_margin;
    r.ok_button_label = copy_text(c.ok_button_label);
    r.hide_ok_button = c.hide_ok_button;
    r.hide_cancel_button = c.hide_cancel_button;
    r.left_button1_label = copy_text(c.left_button1_label);
    r.left_button2_label = copy_text(c.left_button2_label);
    r.left_button3_label = copy_text(c.left_button3_label);
    r.right_button1_label = copy_text(c.right_button1_label);
    r.help_text = copy_text(c.help_text);
    r.menu_align_left = c.menu_align_left;
    r.menu_hide_descriptions = c.menu_hide_descriptions;
    r.menu_button_shortcuts = c.menu_button_shortcuts;
    r.menu_exit_keys = copy_text(c.menu_exit_keys);
    r.menu_exit_function_keys = c.menu_exit_function_keys;
    r.menu_focus_centred = c.menu_focus_centred;
    r.menu_question_mark_help = c.menu_question_mark_help;
    return r;
}

// A dialog call with settings, text and size, before its answer is known.
call dialog_call(kind what, const boxkit_conf *conf, const char *text, int height, int width) {
    call c;
    c.what = what;
    // A null conf leaves conf default-constructed; conf_was_null is what tells it from a zeroed
    // configuration.
    c.conf_was_null = conf == nullptr;
    if (conf != nullptr)
        c.conf = copy_conf(*conf);
    c.text = copy_text(text);
    c.height = height;
    c.width = width;
    return c;
}

// Takes the next scripted response for `what`, if any.
std::optional<response> next_response(kind what) {
    // operator[] creates an empty queue for a kind never scripted, so the one empty check covers
    // both cases.
    auto &queue = the_state().scripts[what];
    if (queue.empty())
        return std::nullopt;
    response r = queue.front();
    queue.pop_front();
    return r;
}

// Brackets one boxkit_ call with the recording hooks in place when it starts
// (a scripted `then` may set them during the call).
class recording {
  public:
    // The resume hook is captured here, so a `then` that calls on_recording during this call
    // changes the hooks of later calls but not the one that closes this call.
    recording() : resume_(the_state().resume_hook) {
        if (the_state().pause_hook != nullptr)
            the_state().pause_hook();
    }
    // Runs after the boxkit_ function has built its return value, so the push_back in finish
    // happens while paused.
    ~recording() {
        if (resume_ != nullptr)
            resume_();
    }
    recording(const recording &) = delete;
    recording &operator=(const recording &) = delete;

  private:
    void (*resume_)();
};

// Sets the error text and appends the record before `then` runs, so a `then` that reads calls() or
// boxkit_geterror sees this call. Without a response the fallback is the result and the error text
// stays as it was; for example, an unscripted menu records and returns BOXKIT_ESC.
int finish(call c, const std::optional<response> &r, int fallback) {
    state &s = the_state();
    if (r && r->error)
        s.error = *r->error;
    c.result = r ? r->code : fallback;
    s.calls.push_back(std::move(c));
    if (r && r->then != nullptr)
        r->then();
    return s.calls.back().result;
}

} // namespace

// Drops calls, scripts, error text, the unscripted count and all three hooks.
void reset() {
    the_state() = state{};
}

void on_end(void (*hook)()) {
    the_state().end_hook = hook;
}

void on_recording(void (*pause)(), void (*resume)()) {
    the_state().pause_hook = pause;
    the_state().resume_hook = resume;
}

void script(kind what, response r) {
    the_state().scripts[what].push_back(std::move(r));
}

const std::vector<call> &calls() {
    return the_state().calls;
}

// Returns copies, so the result stays usable after later calls grow the log.
std::vector<call> calls_of(kind what) {
    std::vector<call> r;
    for (const call &c : the_state().calls)
        if (c.what == what)
            r.push_back(c);
    return r;
}

int unscripted() {
    return the_state().unscripted;
}

} // namespace dialog_double

using namespace dialog_double;

int boxkit_init(void) {
    const recording by_the_double;
    call c;
    c.what = kind::init;
    // init takes a queued response if there is one, otherwise BOXKIT_OK.
    return finish(std::move(c), next_response(kind::init), BOXKIT_OK);
}

// The pause hook runs first, then the end hook, and only then is the call recorded. An exhaustion
// ended by the hook is therefore over before recording allocates.
int boxkit_end(void) {
    const recording by_the_double;
    if (the_state().end_hook != nullptr)
        the_state().end_hook();
    call c;
    c.what = kind::end;
    // Never consults the script: boxkit_end always answers BOXKIT_OK.
    return finish(std::move(c), std::nullopt, BOXKIT_OK);
}

int boxkit_clear(int row) {
    const recording by_the_double;
    call c;
    c.what = kind::clear;
    c.row = row;
    return finish(std::move(c), std::nullopt, BOXKIT_OK);
}

void boxkit_initconf(boxkit_conf *conf) {
    const recording by_the_double;
    // Every text in *conf becomes null and every flag and size zero. conf must not be null.
    std::memset(conf, 0, sizeof *conf);
    call c;
    c.what = kind::initconf;
    finish(std::move(c), std::nullopt, BOXKIT_OK);
}

const char *boxkit_geterror(void) {
    const recording by_the_double;
    call c;
    c.what = kind::geterror;
    finish(std::move(c), std::nullopt, BOXKIT_OK);
    // The pointer stays valid until a response carrying an error, or reset, replaces the string.
    return the_state().error.c_str();
}

// No recording guard is made here, so the pause and resume hooks do not run around this call.
// Exactly `length` bytes are copied, including any NUL among them.
int boxkit_clipboard(const char *text, size_t length) {
    call c;
    c.what = kind::clipboard;
    c.text = std::string(text, length);
    return finish(std::move(c), std::nullopt, BOXKIT_OK);
}

int boxkit_infobox(const boxkit_conf *conf, const char *text, int height, int width) {
    const recording by_the_double;
    return finish(dialog_call(kind::infobox, conf, text, height, width),
                  next_response(kind::infobox), BOXKIT_OK);
}

int boxkit_msgbox(const boxkit_conf *conf, const char *text, int height, int width) {
    const recording by_the_double;
    return finish(dialog_call(kind::msgbox, conf, text, height, width), next_response(kind::msgbox),
                  BOXKIT_OK);
}

int boxkit_menu(const boxkit_conf *conf, const char *text, int height, int width,
                unsigned int list_height, int item_count, boxkit_menuitem *items, int *focus) {
    const recording by_the_double;
    call c = dialog_call(kind::menu, conf, text, height, width);
    c.list_height = list_height;
    c.item_count = item_count;
    for (int i = 0; i < item_count; ++i) {
        const boxkit_menuitem &it = items[i];
        // prefix_ptr keeps the caller's pointer next to the copied text, so rows that share one
        // label string can be recognised.
        c.menu_items.push_back(menuitem_copy{it.prefix, copy_text(it.prefix), it.selected, it.depth,
                                             copy_text(it.name), copy_text(it.description),
                                             copy_text(it.bottom_text)});
    }
    c.focus_was_null = focus == nullptr;
    // Records *focus as it was on entry, before a scripted focus overwrites it.
    c.focus_in = focus != nullptr ? *focus : 0;
    std::optional<response> r = next_response(kind::menu);
    // Unscripted: counted, answered BOXKIT_ESC through finish, and *focus is left unchanged.
    if (!r)
        ++the_state().unscripted;
    else if (r->focus && focus != nullptr)
        *focus = *r->focus;
    return finish(std::move(c), r, BOXKIT_ESC);
}

int boxkit_form(const boxkit_conf *conf, const char *text, int height, int width,
                unsigned int form_height, unsigned int item_count, boxkit_formitem *items,
                int *focus) {
    const recording by_the_double;
    call c = dialog_call(kind::form, conf, text, height, width);
    c.list_height = form_height;
    c.item_count = static_cast<int>(item_count);
    for (unsigned i = 0; i < item_count; ++i) {
        const boxkit_formitem &it = items[i];
        c.form_items.push_back(formitem_copy{copy_text(it.label), it.label_row, it.label_col,
                                             copy_text(it.initial_text), it.field_row, it.field_col,
                                             it.field_width, it.max_length, it.value == nullptr,
                                             it.flags, copy_text(it.bottom_text)});
    }
    c.focus_was_null = focus == nullptr;
    c.focus_in = focus != nullptr ? *focus : 0;
    std::optional<response> r = next_response(kind::form);
    if (!r)
        ++the_state().unscripted;
    // Like the real library, every field's value is handed out whatever closed the
    // form: the scripted text, or else the field's initial text.
    for (unsigned i = 0; i < item_count; ++i) {
        // Each field gets its own strdup copy, which the caller owns. A scripted value gives every
        // field the same text. Without one, initial text "abc" gives a copy of "abc", and a null
        // initial text gives a copy of "".
        const char *v = r && r->value ? r->value->c_str()
                                      : (items[i].initial_text ? items[i].initial_text : "");
        items[i].value = strdup(v);
    }
    // An unscripted form closes with BOXKIT_CANCEL.
    return finish(std::move(c), r, BOXKIT_CANCEL);
}
