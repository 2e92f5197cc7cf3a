#pragma once

#include "store/editor_registry.h"

namespace testsupport {

// An editor that ends its editing whenever asked, counting how often it was.
struct CountingEditor : TDEditor {
    int commits = 0;
    bool commitEditing() override {
        ++commits;
        return true;
    }
};

}  // namespace testsupport
