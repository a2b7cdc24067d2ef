#pragma once

// A process-wide single object of T, made on first use and kept until the process ends:
// T::Instance(). The theme path manager and the shared fonts are such objects.
template <class T>
class CStaticObject {
public:
    static T& Instance() {
        static T instance;
        return instance;
    }

protected:
    CStaticObject() = default;
    ~CStaticObject() = default;
};
