// Parameters of DNxHD/DNxHR output.
#pragma once

#include <cstdint>

class DNxParamHelper {
public:
    explicit DNxParamHelper(int32_t kind) : mKind(kind) {}
    int32_t Kind() const { return mKind; }

private:
    int32_t mKind;
};
