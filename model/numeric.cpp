#include "numeric.h"

const char* Fault_Text(Fault_Kind kind) noexcept {
    switch (kind) {
        case Fault_Kind::Division_By_Zero: return "Division by zero";
        case Fault_Kind::Invalid_Operation: return "Invalid floating-point operation";
        case Fault_Kind::Overflow: return "Overflow";
        case Fault_Kind::Subscript_Out_Of_Range: return "Subscript out of range";
    }
    return "Arithmetic fault";
}

Fault::Fault(Fault_Kind kind) : std::runtime_error(Fault_Text(kind)), Kind_(kind) {}

void Raise(Fault_Kind kind) {
    throw Fault(kind);
}

void Raise_Not_Storable(double x) {
    Raise(std::isnan(x) ? Fault_Kind::Invalid_Operation : Fault_Kind::Overflow);
}
