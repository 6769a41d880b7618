// The dialog library's one owner in the program: a scope that starts it and
// ends it, and the ending that die() calls before its message (exit() runs no
// destructor). Whether the library is up is known here alone.
#pragma once

namespace mibscope {

class dialog_session {
  public:
    // Starts the dialog library; started() tells whether it came up (the
    // library's error text says why not).
    dialog_session();
    // Ends the library when this session started it and it is still up.
    ~dialog_session();
    dialog_session(const dialog_session &) = delete;
    dialog_session &operator=(const dialog_session &) = delete;

    bool started() const { return started_; }

    // Ends the library now, before the scope ends (the terminal is given
    // back before a large tree is released).
    void end();

  private:
    bool started_;
};

// Ends the dialog library whatever state it is in (ending one that never
// started is harmless); no session ends it again. For die().
void end_dialogs();

} // namespace mibscope
