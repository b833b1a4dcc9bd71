// std::thread cannot choose its stack size, hence pthreads.
#include "app/shell/startup_thread.hpp"

#include <pthread.h>

#include <cstring>

namespace shell {
namespace {

void* run_work(void* work) {
    (*static_cast<const std::function<void()>*>(work))();
    return nullptr;
}

}  // namespace

std::expected<void, std::string> run_on_startup_thread(const std::function<void()>& work) {
    pthread_attr_t attributes;
    if (int error = pthread_attr_init(&attributes); error != 0) {
        return std::unexpected(std::string("cannot prepare the start-up thread: ") + std::strerror(error));
    }
    int error = pthread_attr_setstacksize(&attributes, kStartupStackBytes);
    pthread_t thread{};
    if (error == 0) {
        error = pthread_create(&thread, &attributes, run_work, const_cast<std::function<void()>*>(&work));
    }
    pthread_attr_destroy(&attributes);
    if (error != 0) return std::unexpected(std::string("cannot start the start-up thread: ") + std::strerror(error));
    if (error = pthread_join(thread, nullptr); error != 0) {
        return std::unexpected(std::string("cannot join the start-up thread: ") + std::strerror(error));
    }
    return {};
}

}  // namespace shell
