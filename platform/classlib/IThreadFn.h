#pragma once

#include <atomic>

// A reference-counted thread function: the body a thread runs. Created with a count of 1; a
// running thread holds one reference from IThread::start until the body returns. removeRef
// deletes the object when the count reaches 0.
class IThreadFn {
public:
    IThreadFn() = default;
    IThreadFn(const IThreadFn&) = delete;
    IThreadFn& operator=(const IThreadFn&) = delete;
    virtual ~IThreadFn() = default;

    // The thread body.
    virtual void threadMain() = 0;

    void addRef() { count_.fetch_add(1, std::memory_order_relaxed); }
    void removeRef() {
        if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    long useCount() const { return count_.load(std::memory_order_relaxed); }

private:
    std::atomic<long> count_{1};
};

// A thread function that calls a member function of an object.
template <class T> class MemberThreadFn : public IThreadFn {
public:
    MemberThreadFn(T& object, void (T::*function)()) : object_(object), function_(function) {}
    void threadMain() override { (object_.*function_)(); }

private:
    T& object_;
    void (T::*function_)();
};
