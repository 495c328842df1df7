// The array growth rule shared by TArray and the field lists.
#include "base/array.h"

uint64_t GrowCapacity(uint64_t n)
{
    uint64_t capacity = 2;
    while (capacity < n) {
        uint64_t step = capacity / 2;
        if (capacity > UINT64_MAX - step) {
            return 0;
        }
        capacity += step;
    }
    return capacity;
}
