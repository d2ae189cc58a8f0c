// A model part for tests that records what the kit code asks of it: draws
// with their pass flags and the world placement in force, relights and
// alpha changes. Its bounds are set by the test.
#pragma once

#include <string>
#include <vector>

#include "common/renderer/ModelPart.h"
#include "common/renderer/Renderer.h"

namespace kit_test {

class RecordingPart : public ModelPart
{
public:
    struct DrawCall
    {
        std::string name;
        int32_t passFlags;
        Vector3 translation;
    };

    RecordingPart(const char* name, std::vector<DrawCall>* log) : mLog(log) { mName = name; }

    bool Build(Mesh*, FaceFilter) override { return true; }
    bool Draw(int32_t, int32_t passFlags) override
    {
        if (mLog != nullptr)
            mLog->push_back(DrawCall{static_cast<const char*>(mName), passFlags, WorldTranslation()});
        return true;
    }
    bool Relight(::Light&, bool storeBack) override
    {
        ++mRelights;
        mLastStoreBack = storeBack;
        return true;
    }
    bool Relight(::Light&) override
    {
        ++mRelights;
        return true;
    }
    void SetMaterial(Material*) override {}

    // The translation row of the world matrix the part was drawn with.
    static Vector3 WorldTranslation()
    {
        const D3DMATRIX& m = gRenderer.mWorldMatrix;
        return Vector3(m._41, m._42, m._43);
    }

    std::vector<DrawCall>* mLog;
    int mRelights = 0;
    bool mLastStoreBack = true;
};

} // namespace kit_test
