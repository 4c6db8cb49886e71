// The temporary folder of the running GoogleTest test, named after a prefix,
// the process and the test: <TempDir>/<prefix>-<pid>-<test>. For the
// GoogleTest programs only (the rest of library/testing needs no GoogleTest).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

inline std::filesystem::path TzTestFolder(const std::string& prefix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::filesystem::path(::testing::TempDir()) /
           (prefix + "-" + std::to_string(::getpid()) + "-" + info->name());
}
