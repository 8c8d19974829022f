#include "runtime/Effector.h"

int partIndexFromTrack(double value) {
    // Converting NaN or an out-of-range value to int is undefined: keep it in range first.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return -1;
    return static_cast<int>(value);
}

const char* effectorPartName(int index) {
    return index >= 0 && index < 8 ? effectorPartNames[index] : nullptr;
}
