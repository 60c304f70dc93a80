// SPDX-License-Identifier: MIT
// The sides of the grid left to the source's aspect.
#include "engine/grid_fit.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace scrivolt {
namespace {

struct FitCase {
    const char* name;
    GridFit fit;
    std::int64_t sourceWidth;
    std::int64_t sourceHeight;
    std::int32_t width;  // the sides given
    std::int32_t height;
    std::int32_t fittedWidth;  // the sides after the fit
    std::int32_t fittedHeight;
};

class FitGridTest : public testing::TestWithParam<FitCase> {};

TEST_P(FitGridTest, KeepsTheSourcesProportions) {
    const FitCase& c = GetParam();
    ConversionSettings settings;
    settings.width = c.width;
    settings.height = c.height;
    fitGrid(c.fit, c.sourceWidth, c.sourceHeight, settings);
    EXPECT_EQ(settings.width, c.fittedWidth);
    EXPECT_EQ(settings.height, c.fittedHeight);
}

constexpr std::int32_t kLargest = std::numeric_limits<std::int32_t>::max();

INSTANTIATE_TEST_SUITE_P(
    Sides, FitGridTest,
    testing::Values(
        FitCase{"nothing_automatic", {false, false, 2.0, 80}, 48, 20, 7, 3, 7, 3},
        // 48 x 20 pixels, cells twice as tall as wide: 48 columns take 10 rows.
        FitCase{"height_from_width", {false, true, 2.0, 80}, 48, 20, 48, 1, 48, 10},
        FitCase{"width_from_height", {true, false, 2.0, 80}, 48, 20, 1, 10, 48, 10},
        FitCase{"both_fit_the_given_width", {true, true, 2.0, 30}, 48, 20, 1, 1, 30, 6},
        FitCase{"rounded_to_nearest", {false, true, 2.0, 80}, 48, 20, 80, 1, 80, 17},
        FitCase{"square_cells", {false, true, 1.0, 80}, 48, 20, 48, 1, 48, 20},
        // However thin the source, an automatic side keeps one cell.
        FitCase{"tiny_side_rounds_up_to_one", {false, true, 2.0, 80}, 1000, 1, 10, 1, 10, 1},
        FitCase{"one_column_of_a_wide_picture", {false, true, 2.0, 80}, 16384, 1, 1, 1, 1, 1},
        FitCase{"one_row_of_a_tall_picture_in_tall_cells",
                {true, false, 100.0, 80},
                1,
                16384,
                1,
                1,
                1,
                1},
        // The raster of a long line of text: 21000 x 13 pixels in 10 columns.
        FitCase{"long_text_line_in_few_columns", {false, true, 2.0, 80}, 21000, 13, 10, 1, 10, 1},
        FitCase{"both_automatic_on_a_thin_source",
                {true, true, 2.0, 80},
                std::int64_t{1} << 40,
                1,
                1,
                1,
                80,
                1},
        FitCase{"other_side_negative", {false, true, 2.0, 80}, 48, 20, -5, 9, -5, 0},
        FitCase{"source_without_pixels", {true, false, 2.0, 80}, 0, 13, 4, 6, 0, 6},
        FitCase{"source_without_rows", {true, false, 2.0, 80}, 10, 0, 4, 5, 0, 5},
        FitCase{"stays_within_32_bits",
                {true, false, 100.0, 80},
                1 << 30,
                1,
                1,
                kLargest,
                kLargest,
                kLargest}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace scrivolt
