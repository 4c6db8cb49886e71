// The temporary folder of the running GoogleTest test, named after a prefix,
// the process and the test: <TempDir>/<prefix>-<pid>-<test> (outside a test,
// such as in a benchmark that uses a test kit: <TempDir>/<prefix>-<pid>). For
// the programs linked with GoogleTest only (the rest of library/testing needs
// no GoogleTest).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

inline std::filesystem::path TzTestFolder(const std::string& prefix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = prefix + "-" + std::to_string(::getpid());
    return std::filesystem::path(::testing::TempDir()) / (info ? name + "-" + info->name() : name);
}
