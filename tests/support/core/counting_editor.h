#pragma once

#include "store/editor_registry.h"

namespace testsupport {

// An editor that ends its editing whenever asked, counting how often it was, and how often it was asked
// to write what is typed so far.
struct CountingEditor : TDEditor {
    int commits = 0;
    int writes = 0;
    bool commitEditing() override {
        ++commits;
        return true;
    }
    void writeEditing() override { ++writes; }
};

}  // namespace testsupport
