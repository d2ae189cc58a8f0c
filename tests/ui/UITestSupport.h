// Shared helpers of the toolkit tests: a headless UI manager with a factory
// that also builds recording widgets, a recording sound manager, 16-bit
// memory surfaces read back as pixels, a generated monospace bitmap font,
// temporary folders and the log lines a test produced.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/renderer/FontManager.h"
#include "fixtures/TempFolder.h"
#include "common/renderer/Surface.h"
#include "sound/SoundManager.h"
#include "ui/VButton.h"
#include "ui/VComponent.h"
#include "ui/VContainer.h"
#include "ui/VUIManager.h"

class BitmapFont;
class SurfaceCache;

namespace ui_test {

// One UI message as a recording widget saw it.
struct Seen
{
    std::string who;    // the recording widget's name
    std::string what;   // "msg", "down", "up", "enter", "leave", "over", "drop", "dropped", "role", ...
    int type = 0;
    long long param1 = 0;
    long long param2 = 0;
    std::string sender; // the sender's name, "-" for none
    bool operator==(const Seen&) const = default;
};

// Everything the recording widgets saw, in order.
std::vector<Seen>& Journal();
std::string Describe(const Seen& seen);
// The journal entries of one kind ("msg" ...), as "who:type:sender" texts.
std::vector<std::string> MessagesSeen();

// A container that records the messages its children send it.
class RecordingContainer : public VContainer
{
public:
    const String& GetClassName() const override;
    bool HandleMessage(const UIMessage& msg) override;
    void OnDrop(VComponent* source) override;
    void InvalidateRect(int x, int y, int w, int h) override;
    using VContainer::InvalidateRect;
    // The answer HandleMessage gives.
    bool mAnswer = false;
    std::vector<RECT> mInvalidated;
};

// A plain component that records every input handler call.
class RecordingComponent : public VComponent
{
public:
    const String& GetClassName() const override;
    void SetRole(bool on, int roleIndex) override;
    void OnDrop(VComponent* source) override;
    void OnDropped(VComponent* target) override;
    bool OnButtonDown(const UIMessage& msg) override;
    bool OnButtonUp(const UIMessage& msg) override;
    bool OnWheel(const UIMessage& msg) override;
    bool OnDoubleClick(const UIMessage& msg) override;
    bool OnMouseEnter(const UIMessage& msg) override;
    bool OnMouseLeave(const UIMessage& msg) override;
    bool OnMouseMove(const UIMessage& msg) override;
    void OnMouseOver(const UIMessage& msg) override;
    bool OnChar(const UIMessage& msg) override;
    bool OnKeyDown(const UIMessage& msg) override;
    bool OnKeyUp(const UIMessage& msg) override;
    // Runs once inside the next OnButtonUp (to delete things mid-dispatch).
    std::function<void()> mOnButtonUp;
};

class RecordingSoundManager : public SoundManager
{
public:
    bool PlayNamed(const char* name, float volume, bool loop) override;
    struct Play
    {
        std::string name;
        float volume;
        bool loop;
    };
    std::vector<Play> mPlays;
};

// The manager of the tests: the toolkit's factory plus "RecordingContainer"
// and "RecordingComponent", a recording sound manager and a font manager
// over a folder of generated fonts.
class TestUIManager : public VUIManager
{
public:
    TestUIManager();
    ~TestUIManager() override;
    VComponent* CreateComponent(const String& typeName) override;
    SoundManager* GetSoundManager() override { return &mSounds; }
    FontManager* GetFontManager() override { return mFonts.get(); }

    // Sends a window message (mouse point in client coordinates).
    bool Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { return HandleWindowMessage(message, wParam, lParam); }
    bool Mouse(UINT message, int x, int y) { return Send(message, 0, MAKELPARAM(x, y)); }
    bool Key(UINT message, int key) { return Send(message, static_cast<WPARAM>(key), 0); }
    bool Wheel(int delta) { return Send(mWheelMessage, static_cast<WPARAM>(static_cast<uint32_t>(delta)), 0); }
    void Type(const char* text);

    RecordingSoundManager mSounds;
    std::unique_ptr<FontManager> mFonts;
};

// A 16-bit 5-6-5 system-memory surface (needs the renderer started).
std::unique_ptr<Surface> MakeSurface(int width, int height);
uint16_t Pixel(Surface& surface, int x, int y);
int CountPixels(Surface& surface, uint16_t value, const RECT* area = nullptr);
void FillSurface(Surface& surface, uint16_t value);
// The 5-6-5 value of a packed colour (0x00BBGGRR, as the widgets pack them)
// handed unchanged to Fill: its low 16 bits.
inline uint16_t RawPixel(uint32_t packed) { return static_cast<uint16_t>(packed & 0xFFFF); }
// The 5-6-5 value a COLORREF becomes in a font's drawing.
uint16_t ColorRefPixel(uint32_t colorRef);

// The generated monospace font: every glyph fills its whole cell width (a
// frame column at each side and a pattern of the character's bits inside),
// so every character advances by the cell width plus the spacing.
struct FontCells
{
    int cellWidth;
    int cellHeight;
    int first;
    int last;
};
// The font bitmap's pixels, top row first: 1 glyph (key colour), 0 black.
std::vector<uint8_t> FontMask(const FontCells& cells);
// Writes a one-colour 24-bit BMP; returns its path as the game spells it.
std::string WriteColourBmp(const std::filesystem::path& folder, const std::string& name, int width, int height,
                           uint8_t r, uint8_t g, uint8_t b);
// Writes the slot's font file into the folder as a 24-bit BMP.
void WriteFontBmp(const std::filesystem::path& folder, int slot);
// A font object over the generated pattern, outside any manager.
BitmapFont* MakeFont(int cellWidth = 8, int cellHeight = 10);

// A fresh folder under the system's temporary folder, removed on scope end;
// its files named as the game spells them.
class TempFolder : public ::TempFolder
{
public:
    TempFolder() : ::TempFolder("brannoch_ui_") {}
    // Writes a text file; returns its path as the game spells it.
    std::string Write(const std::string& name, const std::string& content) const
    {
        ::TempFolder::Write(name, content);
        return Win(name);
    }
    std::string Spell(const std::string& name) const { return Win(name); }
};

std::vector<std::string>& LogLines();
bool HasLogLine(const std::string& fragment);

// Every toolkit test: a headless window layer, the renderer started on a
// 640 x 480 16-bit display, a fresh manager (initialised, fonts in a temp
// folder), the journal and log cleared.
class UITest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Loads a layout text through the manager; the file lives in the temp
    // folder.
    bool Load(const std::string& text, const std::string& name = "layout.rsf");
    VContainer* Root() const { return dynamic_cast<VContainer*>(mManager->mRoot); }
    // A component anywhere below the root by its name path, e.g. "Panel/OK".
    VComponent* Find(const std::string& path) const;
    template <typename T>
    T* FindAs(const std::string& path) const
    {
        return dynamic_cast<T*>(Find(path));
    }

    std::unique_ptr<TempFolder> mFolder;
    std::unique_ptr<TestUIManager> mManager;
    ::SurfaceCache* mOwnCache = nullptr;
    String mSavedCacheFolder;
};

} // namespace ui_test
