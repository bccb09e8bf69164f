#pragma once
// Fault_Kind_Of(f): runs f and returns the kind of the Fault it raised; a call that raises
// nothing is a test failure.
#include <gtest/gtest.h>

#include "model/numeric.h"

template <class F>
Fault_Kind Fault_Kind_Of(F&& f) {
    try {
        f();
    } catch (const Fault& fault) {
        return fault.Kind();
    }
    ADD_FAILURE() << "no fault raised";
    return Fault_Kind::Overflow;
}
