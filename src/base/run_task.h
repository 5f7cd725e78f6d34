#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <utility>

namespace wordlark {

// Runs a coroutine to its end in a nested event loop and gives its result,
// rethrowing its failure. For command-line tools and tests only: the program
// itself awaits its tasks.
template <typename T> T runTask(QCoro::Task<T> task) {
    std::exception_ptr failure;
    auto guarded = [](QCoro::Task<T> inner, std::exception_ptr *caught) -> QCoro::Task<std::optional<T>> {
        try {
            co_return co_await std::move(inner);
        } catch (...) {
            *caught = std::current_exception();
            co_return std::nullopt;
        }
    };
    std::optional<T> result = QCoro::waitFor(guarded(std::move(task), &failure));
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

template <> inline void runTask(QCoro::Task<void> task) {
    std::exception_ptr failure;
    auto guarded = [](QCoro::Task<void> inner, std::exception_ptr *caught) -> QCoro::Task<void> {
        try {
            co_await std::move(inner);
        } catch (...) {
            *caught = std::current_exception();
        }
    };
    QCoro::waitFor(guarded(std::move(task), &failure));
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace wordlark
