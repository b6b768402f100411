#pragma once

#include <cstddef>
#include <memory>

class ICnrCtl;

// A container object (record). Derive from it and create records with new; a container that
// holds a record owns it from addObject on for deleteObject, deleteAllObjects and its own
// destruction. Deleting a record removes it from every container that holds it.
class ICnrObj {
public:
    ICnrObj();
    ICnrObj(const ICnrObj&) = delete;
    ICnrObj& operator=(const ICnrObj&) = delete;
    virtual ~ICnrObj();

    // Records are allocated through the container's record allocation.
    static void* newRecord(std::size_t size);
    static void deleteRecord(void* record);
    static void* operator new(std::size_t size) { return newRecord(size); }
    static void operator delete(void* record) { deleteRecord(record); }

    // Repaints the record in every container that holds it. From any thread.
    void refresh();

    // The record gained or lost the container's cursor (main thread). Default: nothing.
    virtual void cursorChanged(ICnrCtl& container, bool cursored);

    struct Data;
    Data& data() const { return *data_; }

private:
    std::unique_ptr<Data> data_;
};
