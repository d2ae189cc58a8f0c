// What the stand-in's display offers: display modes, the desktop, further
// DirectDraw drivers, Direct3D devices, texture formats and video memory.
// The defaults describe one plain 16-bit display with 64 MB of video memory
// and two Direct3D devices over the same pipeline: the RGB emulation device
// and a hardware device. Tests replace parts of it to reach the game's other
// paths (a secondary 3D card, one device only, 8-bit modes, many texture
// formats, little video memory).
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/ddraw/D3D.h"

struct DisplayModeOffer
{
    DWORD width;
    DWORD height;
    DWORD bitsPerPixel;
};

struct DriverOffer
{
    GUID guid;
    std::string description;
    std::string name;
    bool has3D;   // its driver caps include DDCAPS_3D
};

struct DeviceOffer
{
    GUID guid;
    std::string description;
    std::string name;
    D3DDEVICEDESC hardware;    // colour model 0 for a software device
    D3DDEVICEDESC emulation;
};

class DDrawSettings
{
public:
    static DDrawSettings& Get();

    // Back to the defaults below.
    void Reset();

    std::vector<DisplayModeOffer> Modes() const;
    void SetModes(std::vector<DisplayModeOffer> modes);

    // The desktop when no mode is set. With a real display its size follows
    // the screen unless a test fixed it.
    DWORD DesktopWidth() const;
    DWORD DesktopHeight() const;
    DDPIXELFORMAT DesktopFormat() const;
    void SetDesktop(DWORD width, DWORD height, const DDPIXELFORMAT& format);

    std::vector<DriverOffer> Drivers() const;
    void SetDrivers(std::vector<DriverOffer> drivers);

    std::vector<DeviceOffer> Devices() const;
    void SetDevices(std::vector<DeviceOffer> devices);

    std::vector<DDPIXELFORMAT> TextureFormats() const;
    void SetTextureFormats(std::vector<DDPIXELFORMAT> formats);

    DWORD VideoMemory() const;
    void SetVideoMemory(DWORD bytes);

    // The software device's descriptions (hardware: empty; emulation: RGB,
    // 16-bit targets, 16-bit Z, perspective textures, 1024 vertices a call).
    static D3DDEVICEDESC SoftwareDeviceHardwareDesc();
    static D3DDEVICEDESC SoftwareDeviceEmulationDesc();
    // The hardware device's description, as a 3D card reports it: a colour
    // model and what the pipeline can do, textures in video memory.
    static D3DDEVICEDESC HardwareDeviceDesc();
    // The two default devices.
    static DeviceOffer SoftwareDeviceOffer();
    static DeviceOffer HardwareDeviceOffer();

    // Largest surface the stand-in makes: each side and the whole size.
    static constexpr DWORD kMaxSurfaceSide = 16384;
    static constexpr uint64_t kMaxSurfaceBytes = 256ull * 1024 * 1024;

private:
    DDrawSettings();

    mutable std::mutex mMutex;
    std::vector<DisplayModeOffer> mModes;
    DWORD mDesktopWidth = 0;
    DWORD mDesktopHeight = 0;
    bool mDesktopFixed = false;
    DDPIXELFORMAT mDesktopFormat{};
    std::vector<DriverOffer> mDrivers;
    std::vector<DeviceOffer> mDevices;
    std::vector<DDPIXELFORMAT> mTextureFormats;
    DWORD mVideoMemory = 0;
};
