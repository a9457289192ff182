#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

// A GoogleTest-safe name made of a text: letters and digits stay, German umlauts and ß are
// spelled out ("Gäu" -> "Gaeu"), every run of anything else is one underscore, and none stands
// at either end ("Liga 2024/25" -> "Liga_2024_25"). An empty result reads "empty".
std::string TestNameOf(std::string_view utf8);

// Name generator for a parameterised suite whose cases carry their readable name in `name`.
inline constexpr auto CaseName = [](const auto &info) { return TestNameOf(info.param.name); };

// Full names of the value-parameterised tests of this binary that are known by their case's
// index only ("Suite.Test/3"): CTest would name them by the printed value instead.
std::vector<std::string> ParameterisedTestsWithoutNames(const ::testing::UnitTest &tests);
