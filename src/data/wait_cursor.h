#pragma once
// Shows the wait cursor while the database layer works, in a program with a window; does
// nothing in command-line runs or off the user-interface thread. Scoped; nests.

namespace data {

class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool shown_ = false;
};

}  // namespace data
