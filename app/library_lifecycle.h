#pragma once

class TDLibrary;

// The open library's beginning and its end, each written once and in one order by the composition root.
// The application delegate calls them as the library manager tells that a library has loaded and that
// the open one is about to end; nothing else follows those two. Main thread.
class TDLibraryLifecycle {
public:
    virtual ~TDLibraryLifecycle() = default;
    // The library has loaded and is the open one: everything that works with a library takes it up.
    virtual void beginLibraryScope(TDLibrary& library) = 0;
    // The open library (if any) is about to go, still open: everything lets go of it.
    virtual void endLibraryScope() = 0;
    // After an end, the window shows a library again: the next one, or the same one when its end failed.
    virtual void libraryDidShow() = 0;
};
