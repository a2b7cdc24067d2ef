#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "YUV2RGB.h"

// A test run with each kind of row converter: plain, AVX2 and AVX-512 (skipped where the
// processor lacks it).
class ConverterKinds : public ::testing::TestWithParam<YUV2RGB::Converters> {
protected:
    void SetUp() override {
        if (!YUV2RGB::UseConverters(GetParam()))
            GTEST_SKIP() << "the processor lacks these instructions";
    }
    void TearDown() override { YUV2RGB::UseConverters(YUV2RGB::Converters::kAvx512); }
};

inline const auto kConverterKinds = ::testing::Values(
    YUV2RGB::Converters::kPlain, YUV2RGB::Converters::kAvx2, YUV2RGB::Converters::kAvx512);

inline std::string KindName(YUV2RGB::Converters kind) {
    switch (kind) {
        case YUV2RGB::Converters::kAvx2:
            return "Avx2";
        case YUV2RGB::Converters::kAvx512:
            return "Avx512";
        default:
            return "Plain";
    }
}

inline std::string ConverterKindName(const ::testing::TestParamInfo<YUV2RGB::Converters>& info) {
    return KindName(info.param);
}

// Test listings show the kind by name.
inline void PrintTo(YUV2RGB::Converters kind, std::ostream* out) {
    *out << KindName(kind);
}
