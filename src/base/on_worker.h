#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace wordlark {

// Runs `work` on the thread pool, off the window's thread, and resumes the caller
// on its own thread with the result; a failure in `work` is rethrown there as it
// was. `work` may use the caller's locals: the caller waits for it.
template <typename Work> auto onWorker(Work work) -> QCoro::Task<std::invoke_result_t<Work &>> {
    using Result = std::invoke_result_t<Work &>;
    std::exception_ptr failure;
    if constexpr (std::is_void_v<Result>) {
        // Named, not a temporary inside co_await: GCC 12 destroys those twice.
        QFuture<void> running = QtConcurrent::run([&work, &failure] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        });
        co_await running;
        if (failure)
            std::rethrow_exception(failure);
    } else {
        std::optional<Result> result;
        QFuture<void> running = QtConcurrent::run([&work, &failure, &result] {
            try {
                result.emplace(work());
            } catch (...) {
                failure = std::current_exception();
            }
        });
        co_await running;
        if (failure)
            std::rethrow_exception(failure);
        co_return std::move(*result);
    }
}

} // namespace wordlark
