/*
 * Assembles the shell's configuration, either on the calling thread or on a temporary one with a
 * larger stack. The threaded form lends its arguments to the new thread through a job on its own
 * stack, waits for it to end, then moves the result out or ends the process. Manifest values are
 * checked before anything is built.
 */
#include "shell/context.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <regex>

#include "base/panic.hpp"
#include "shell/dirs.hpp"
#include "shell/manifest.hpp"

namespace tlw::shell {
namespace {

void check_manifest() {
    // Leading zeros are refused, so "1.02.0" panics while "1.2.3-beta.1" passes.
    static const std::regex semver(
        R"(^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)(-[0-9A-Za-z.-]+)?(\+[0-9A-Za-z.-]+)?$)");
    if (!std::regex_match(std::string(manifest::kVersion), semver)) {
        panic("the manifest's version is not a semantic version: " + std::string(manifest::kVersion));
    }
    static const std::regex endpoint(R"(^https://[A-Za-z0-9.-]+(:\d+)?/latest\.json$)");
    if (!std::regex_match(std::string(manifest::kUpdateEndpoint), endpoint)) {
        panic("the manifest's update endpoint is not an address: " + std::string(manifest::kUpdateEndpoint));
    }
}

// The pointers refer to the creator's arguments, which stay valid because it joins the thread
// before returning.
struct ThreadJob {
    std::unique_ptr<AssetTable> assets;
    const AppHandle* handle;
    const std::function<void()>* first;
    AppContext result;
    bool panicked = false;
};

void* context_thread(void* data) {
    auto* job = static_cast<ThreadJob*>(data);
    // An exception leaving a thread's start function would terminate the process, so it is caught
    // here and passed on as a flag.
    try {
        if (*job->first) {
            (*job->first)();
        }
        job->result = build_context(std::move(job->assets), *job->handle);
    } catch (...) {
        handle_caught_panic();
        job->panicked = true;
    }
    return nullptr;
}

}  // namespace

AppContext build_context(std::unique_ptr<AssetTable> assets, const AppHandle& handle) {
    check_manifest();
    AppContext c;
    c.assets = std::move(assets);
    c.capability = &Capability::standard();
    c.fs_scope = std::make_unique<FsScope>(FsScope::standard_patterns(), scope_dirs(handle));
    return c;
}

AppContext build_context_on_thread(std::unique_ptr<AssetTable> assets, const AppHandle& handle,
                                   const std::function<void()>& first) {
    ThreadJob job{std::move(assets), &handle, &first, {}, false};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 8u << 20);
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, context_thread, &job);
    pthread_attr_destroy(&attr);
    // pthread_create returns its error number instead of setting errno, hence strerror(rc).
    if (rc != 0) {
        panic(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
    }
    pthread_setname_np(thread, "build-context");
    pthread_join(thread, nullptr);
    // The join has ended all writing to job, so its fields can be read without a lock.
    if (job.panicked) {
        std::fputs("tallowby: building the generated application context panicked\n", stderr);
        std::fflush(stderr);
        // Skips exit handlers and static destructors.
        std::_Exit(101);
    }
    // A member is not moved implicitly on return, and AppContext cannot be copied because it holds
    // unique_ptrs.
    return std::move(job.result);
}

}  // namespace tlw::shell
