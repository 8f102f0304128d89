// counted.h: reference counting for every object of the layer, and the tally of objects
// alive that the tests read. Internal to platform/d3d8.
#pragma once

#include <d3d8.h>

namespace d3d8 {

// Objects of the layer alive now.
int& LiveObjects();

// The COM-style count of one object: it starts at 1 for the creator and the object
// deletes itself when Release brings it to 0. Single-threaded, like the whole layer.
template <class Interface>
class Counted : public Interface {
public:
    ULONG WINAPI AddRef() override { return ++references_; }
    ULONG WINAPI Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

protected:
    Counted() { ++LiveObjects(); }
    ~Counted() override { --LiveObjects(); }

private:
    ULONG references_ = 1;
};

}  // namespace d3d8
