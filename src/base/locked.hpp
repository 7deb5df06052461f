#pragma once
// Locked<T> — a value behind a mutual-exclusion lock that is poisoned when a panic unwinds while the
// lock is held: the value may be half-changed, so every later lock() fails with the poisoned text
// (lock_through_poison() is the one explicit way past it).
// OnceSlot<T> — a value built once on first use (lazily loaded data such as dictionaries).
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

#include "base/errors.hpp"
#include "base/panic.hpp"

namespace tlw {

inline constexpr const char* kPoisonedLock = "poisoned lock: another task failed inside";

template <class T>
class Locked {
public:
    class Guard {
    public:
        Guard(Locked& owner) : owner_(&owner), lock_(owner.mutex_), unwinding_(std::uncaught_exceptions()) {}
        Guard(Guard&&) = default;
        ~Guard() {
            if (owner_ && lock_.owns_lock() && std::uncaught_exceptions() > unwinding_ && thread_is_panicking()) {
                owner_->poisoned_ = true;
            }
        }
        T& operator*() const { return owner_->value_; }
        T* operator->() const { return &owner_->value_; }

    private:
        Locked* owner_;
        std::unique_lock<std::mutex> lock_;
        int unwinding_;
    };

    Locked() = default;
    explicit Locked(T value) : value_(std::move(value)) {}

    /// Takes the lock; throws Error(kPoisonedLock) when an earlier holder panicked.
    Guard lock() {
        Guard g(*this);
        if (poisoned_) {
            throw Error(kPoisonedLock);
        }
        return g;
    }

    /// Takes the lock whether or not it is poisoned. Only for a reader that can live with whatever an
    /// earlier holder left, such as a setting that is replaced whole and never half-written; every
    /// other caller uses lock().
    Guard lock_through_poison() { return Guard(*this); }

    /// True once a panic unwound while the lock was held.
    bool poisoned() {
        std::lock_guard<std::mutex> g(mutex_);
        return poisoned_;
    }

private:
    std::mutex mutex_;
    bool poisoned_ = false;
    T value_{};
};

template <class T>
class OnceSlot {
public:
    /// The value, built by `make` on the first call; a build that throws leaves the slot empty.
    std::shared_ptr<T> get_or_init(const std::function<std::shared_ptr<T>()>& make) {
        auto guard = slot_.lock();
        if (!*guard) {
            *guard = make();
        }
        return *guard;
    }
    /// The value if it was built.
    std::shared_ptr<T> get() { return *slot_.lock(); }

private:
    Locked<std::shared_ptr<T>> slot_;
};

}  // namespace tlw
