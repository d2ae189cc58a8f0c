// Test hook: makes named stand-in operations fail with a chosen result, so
// that every failure path of the game's set-up code can be reached.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/WinTypes.h"

class FaultInjector
{
public:
    static FaultInjector& Get();

    // The next calls of the operation fail: after `skip` successful calls,
    // `count` calls return `result`. Operations are named after the method
    // ("CreateSurface", "CreateClipper", "SetHWnd", "Blt", "Restore", ...).
    void Fail(const char* operation, HRESULT result, int skip = 0, int count = 1);
    void Clear();

    // The stand-in's check at the start of an operation: 0 or the result.
    HRESULT Check(const char* operation);

private:
    struct Rule
    {
        std::string operation;
        HRESULT result;
        int skip;
        int count;
    };
    std::mutex mMutex;
    std::vector<Rule> mRules;
};
