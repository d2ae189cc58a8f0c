// One value of a mission script: nothing, an integer, a float or a text.
// Copies own their text; integers and floats copy without allocating, which
// keeps the interpreter's loads and stores cheap.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "game/ScriptOpcodes.h"

struct ScriptValue
{
    ScriptValue() = default;
    ScriptValue(const ScriptValue& other)
        : mKind(other.mKind), mInt(other.mInt), mFloat(other.mFloat),
          mText(other.mText != nullptr ? new std::string(*other.mText) : nullptr)
    {
    }
    ScriptValue(ScriptValue&& other) noexcept
        : mKind(other.mKind), mInt(other.mInt), mFloat(other.mFloat), mText(std::exchange(other.mText, nullptr))
    {
    }
    ScriptValue& operator=(const ScriptValue& other)
    {
        Assign(other);
        return *this;
    }
    ScriptValue& operator=(ScriptValue&& other) noexcept
    {
        if (this != &other) {
            delete mText;
            mKind = other.mKind;
            mInt = other.mInt;
            mFloat = other.mFloat;
            mText = std::exchange(other.mText, nullptr);
        }
        return *this;
    }
    ~ScriptValue() { delete mText; }

    static ScriptValue Int(int32_t v)
    {
        ScriptValue value;
        value.SetInt(v);
        return value;
    }
    static ScriptValue Float(float f)
    {
        ScriptValue value;
        value.SetFloat(f);
        return value;
    }
    static ScriptValue Text(std::string_view text)
    {
        ScriptValue value;
        value.SetString(text);
        return value;
    }

    void SetInt(int32_t v)
    {
        ReleaseText();
        mKind = kScriptInt;
        mInt = v;
        mFloat = 0.0f;
    }
    void SetFloat(float f)
    {
        ReleaseText();
        mKind = kScriptFloat;
        mInt = 0;
        mFloat = f;
    }
    void SetString(std::string_view text)
    {
        mKind = kScriptText;
        mInt = 0;
        mFloat = 0.0f;
        if (mText != nullptr)
            mText->assign(text);
        else
            mText = new std::string(text);
    }
    // Back to kind 0 with zero values.
    void Reset()
    {
        ReleaseText();
        mKind = kScriptNone;
        mInt = 0;
        mFloat = 0.0f;
    }
    // Copies kind, integer, float and the other's text when it has one.
    void Assign(const ScriptValue& other)
    {
        if (this == &other)
            return;
        mKind = other.mKind;
        mInt = other.mInt;
        mFloat = other.mFloat;
        if (other.mText == nullptr)
            ReleaseText();
        else if (mText != nullptr)
            *mText = *other.mText;
        else
            mText = new std::string(*other.mText);
    }

    // The integer for kind 1, the float for kind 2, else 0.
    float ToFloat() const
    {
        if (mKind == kScriptInt)
            return static_cast<float>(mInt);
        if (mKind == kScriptFloat)
            return mFloat;
        return 0.0f;
    }
    // Integers other than 0, floats at least 0.001 away from 0, texts that
    // are not empty.
    bool IsTrue() const
    {
        switch (mKind) {
        case kScriptInt:
            return mInt != 0;
        case kScriptFloat:
            return mFloat >= 0.001f || mFloat <= -0.001f;
        case kScriptText:
            return mText != nullptr && !mText->empty();
        default:
            return false;
        }
    }
    // The text, empty when the value holds none.
    std::string_view GetText() const { return mText != nullptr ? std::string_view(*mText) : std::string_view(); }

    int32_t mKind = kScriptNone;
    int32_t mInt = 0;
    float mFloat = 0.0f;
    std::string* mText = nullptr; // owned; kept by kind 3 only

private:
    void ReleaseText()
    {
        delete mText;
        mText = nullptr;
    }
};
