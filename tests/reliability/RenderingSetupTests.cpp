// The rendering path follows what the system reports about its graphics.

#include <gtest/gtest.h>

#include "shell/gtk/RenderingSetup.h"

using namespace kelvary;

namespace {

// One table row: the name gtest shows for the case, the report given to choose_rendering_path, and
// the path it must pick.
struct Report {
    char const* name;
    GraphicsReport report;
    RenderingPath expected;
};

// With the report's first field false, every row expects Software, even with a hardware renderer
// string. With it true, a missing renderer string or a known software renderer name still gives
// Software, and only any other string gives Accelerated.
Report const reports[] = {
    {"NoRenderNode", {false, std::nullopt}, RenderingPath::Software},
    // A render node alone says nothing if the GL behind it is emulated anyway.
    {"NoRenderNodeEvenWithAnAnswer", {false, "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)"},
        RenderingPath::Software},
    {"RenderNodeWithoutGl", {true, std::nullopt}, RenderingPath::Software},
    {"Llvmpipe", {true, "llvmpipe (LLVM 15.0.6, 256 bits)"}, RenderingPath::Software},
    {"Softpipe", {true, "softpipe"}, RenderingPath::Software},
    {"Swrast", {true, "Mesa DRI swrast"}, RenderingPath::Software},
    {"Radeon", {true, "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)"},
        RenderingPath::Accelerated},
    {"Intel", {true, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)"}, RenderingPath::Accelerated},
    {"Virgl", {true, "virgl (Apple M1)"}, RenderingPath::Accelerated},
};

// Holds no state of its own; each element of reports becomes one instance of the parameterised
// test below.
class RenderingChoice : public ::testing::TestWithParam<Report> { };

} // namespace

TEST_P(RenderingChoice, FollowsWhatTheSystemReports)
{
    EXPECT_EQ(choose_rendering_path(GetParam().report), GetParam().expected);
}

// The generator turns each row's name into the test's suffix, so a failure reads as
// Reports/RenderingChoice.FollowsWhatTheSystemReports/Llvmpipe; gtest accepts only letters, digits
// and underscores there, which every name in the table keeps to.
INSTANTIATE_TEST_SUITE_P(Reports, RenderingChoice, ::testing::ValuesIn(reports),
    [](auto const& info) { return std::string(info.param.name); });

// The upper-case first string shows the match ignores case, the empty string must not count as
// software, and a hardware string without any software marker must not either.
TEST(RenderingChoice, RecognisesSoftwareRenderersWhateverTheirCase)
{
    EXPECT_TRUE(is_software_gl_renderer("LLVMPIPE (LLVM 14.0.6, 128 bits)"));
    EXPECT_TRUE(is_software_gl_renderer("Software Rasterizer"));
    EXPECT_FALSE(is_software_gl_renderer(""));
    EXPECT_FALSE(is_software_gl_renderer("NVIDIA GeForce RTX 3060/PCIe/SSE2"));
}
