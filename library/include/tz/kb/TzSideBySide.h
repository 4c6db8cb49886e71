// Running the parts of one piece of work on a few threads at once, the
// calling thread among them, for code that splits its work by hand.
#pragma once

#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace tz {

// work(n) for each n below count, on helper threads and this one, and back
// when all are done; a part no thread can be started for is done here.
// Each work(n) is to touch only what is its own. The failure of the first
// part that failed is raised once all are done.
template <class Work>
void TzSideBySide(std::size_t count, const Work& work) {
    if (count == 0) return;
    std::vector<std::exception_ptr> failures(count);
    const auto part = [&](std::size_t n) {
        try {
            work(n);
        } catch (...) {
            failures[n] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(count - 1);
    for (std::size_t n = 1; n < count; ++n) {
        try {
            helpers.emplace_back(part, n);
        } catch (const std::system_error&) {
            part(n);
        }
    }
    part(0);
    for (std::thread& helper : helpers) helper.join();
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

}  // namespace tz
