// A Direct3D device double that records the render and light states it is
// sent, for the render-state cache's tests.
#pragma once

#include <utility>
#include <vector>

#include "fixtures/StubDevice.h"

class RecordingDevice final : public StubDevice
{
public:
    struct Call
    {
        bool light;
        DWORD state;
        DWORD value;
        bool operator==(const Call& other) const
        {
            return light == other.light && state == other.state && value == other.value;
        }
    };

    std::vector<Call> calls;

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        calls.push_back(Call{false, state, value});
        return D3D_OK;
    }
    HRESULT SetLightState(D3DLIGHTSTATETYPE state, DWORD value) override
    {
        calls.push_back(Call{true, state, value});
        return D3D_OK;
    }
};
