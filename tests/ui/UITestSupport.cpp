/*
 * Brings up a small UI world for each test and records what happens in it. SetUp clears the
 * journal and the log, installs the log sink, starts the global renderer on a window, writes
 * generated fonts into a temporary folder and initialises a manager that reads from there;
 * TearDown undoes this, the manager first. Recording widgets append what they are sent to the
 * journal, and log text arrives in LogLines(). Both lists are process-wide, so entries last until
 * something clears them. The surface and font helpers draw a computed glyph pattern and read
 * surfaces back as pixels.
 */
#include "UITestSupport.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "fixtures/ImageWriter.h"
#include "fixtures/LogCapture.h"
#include "common/renderer/BitmapFont.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/SurfaceCache.h"
#include "platform/ddraw/PixelFormat.h"
#include "fixtures/MemorySurface.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/TimeFunctions.h"
#include "platform/win32/Window.h"

namespace ui_test {

// ---- journal -----------------------------------------------------------------

std::vector<Seen>& Journal()
{
    static std::vector<Seen> journal;
    return journal;
}

namespace {

std::string NameOf(const VComponent* component)
{
    if (!component)
        return "-";
    const char* name = component->mName;
    return name ? name : "";
}

// Stores names as copied text, not pointers, so an entry stays readable after its widget is
// deleted. Without a message, extra lands in type and the sender stays blank.
void Note(const VComponent* who, const char* what, const UIMessage* msg = nullptr, int extra = 0)
{
    Seen seen;
    seen.who = NameOf(who);
    seen.what = what;
    if (msg) {
        seen.type = msg->type;
        seen.param1 = msg->param1;
        seen.param2 = msg->param2;
        seen.sender = NameOf(msg->sender);
    } else {
        seen.type = extra;
    }
    Journal().push_back(seen);
}

} // namespace

// Joins the fields with colons: who A, what msg, type 5, parameters 1 and 2 and sender B give
// "A:msg:5:1:2:B".
std::string Describe(const Seen& seen)
{
    std::ostringstream out;
    out << seen.who << ":" << seen.what << ":" << seen.type << ":" << seen.param1 << ":" << seen.param2 << ":"
        << seen.sender;
    return out.str();
}

std::vector<std::string> MessagesSeen()
{
    std::vector<std::string> out;
    for (const Seen& seen : Journal()) {
        if (seen.what == "msg")
            out.push_back(seen.who + ":" + std::to_string(seen.type) + ":" + seen.sender);
    }
    return out;
}

// ---- recording widgets -------------------------------------------------------

const String& RecordingContainer::GetClassName() const
{
    // Static because the method returns a reference, which must outlive the call.
    static const String kName("RecordingContainer");
    return kName;
}

// Notes the message before the base class handles it, so entries that handling causes come later
// in the journal. The base's answer is dropped and mAnswer returned, which lets a test choose
// whether the container claims a message.
bool RecordingContainer::HandleMessage(const UIMessage& msg)
{
    Note(this, "msg", &msg);
    VContainer::HandleMessage(msg);
    return mAnswer;
}

void RecordingContainer::OnDrop(VComponent* source)
{
    Seen seen;
    seen.who = NameOf(this);
    seen.what = "drop";
    seen.sender = NameOf(source);
    Journal().push_back(seen);
}

void RecordingContainer::InvalidateRect(int x, int y, int w, int h)
{
    // Stored as edges, not as a size: 10, 20, 30, 40 becomes left 10, top 20, right 40, bottom 60.
    mInvalidated.push_back(RECT{x, y, x + w, y + h});
    VContainer::InvalidateRect(x, y, w, h);
}

const String& RecordingComponent::GetClassName() const
{
    static const String kName("RecordingComponent");
    return kName;
}

void RecordingComponent::SetRole(bool on, int roleIndex)
{
    Seen seen;
    seen.who = NameOf(this);
    seen.what = on ? "role+" : "role-";
    seen.type = roleIndex;
    Journal().push_back(seen);
    VComponent::SetRole(on, roleIndex);
}

void RecordingComponent::OnDrop(VComponent* source)
{
    Seen seen;
    seen.who = NameOf(this);
    seen.what = "drop";
    seen.sender = NameOf(source);
    Journal().push_back(seen);
}

void RecordingComponent::OnDropped(VComponent* target)
{
    Seen seen;
    seen.who = NameOf(this);
    seen.what = "dropped";
    seen.sender = NameOf(target);
    Journal().push_back(seen);
}

// Like the move, enter and leave handlers, this one records the call and then lets the base class
// decide the answer.
bool RecordingComponent::OnButtonDown(const UIMessage& msg)
{
    Note(this, "down", &msg);
    return VComponent::OnButtonDown(msg);
}

bool RecordingComponent::OnButtonUp(const UIMessage& msg)
{
    Note(this, "up", &msg);
    if (mOnButtonUp) {
        // The action may delete this component and mOnButtonUp with it, so it runs from a local.
        // Clearing the member first makes it run once even if the action causes another button-up,
        // and after the call no member is touched.
        auto action = std::move(mOnButtonUp);
        mOnButtonUp = nullptr;
        action();
        return true;
    }
    return VComponent::OnButtonUp(msg);
}

// Answers true without asking the base, as do the double-click, character and key handlers, so
// these events count as handled here.
bool RecordingComponent::OnWheel(const UIMessage& msg)
{
    Note(this, "wheel", &msg);
    return true;
}

bool RecordingComponent::OnDoubleClick(const UIMessage& msg)
{
    Note(this, "double", &msg);
    return true;
}

bool RecordingComponent::OnMouseEnter(const UIMessage& msg)
{
    Note(this, "enter", &msg);
    return VComponent::OnMouseEnter(msg);
}

bool RecordingComponent::OnMouseLeave(const UIMessage& msg)
{
    Note(this, "leave", &msg);
    return VComponent::OnMouseLeave(msg);
}

bool RecordingComponent::OnMouseMove(const UIMessage& msg)
{
    Note(this, "move", &msg);
    return VComponent::OnMouseMove(msg);
}

void RecordingComponent::OnMouseOver(const UIMessage& msg)
{
    Note(this, "over", &msg);
}

bool RecordingComponent::OnChar(const UIMessage& msg)
{
    Note(this, "char", &msg);
    return true;
}

bool RecordingComponent::OnKeyDown(const UIMessage& msg)
{
    Note(this, "keydown", &msg);
    return true;
}

bool RecordingComponent::OnKeyUp(const UIMessage& msg)
{
    Note(this, "keyup", &msg);
    return true;
}

// Keeps the request and does not call the base, so nothing is passed on to be played; a null name
// is stored as blank text.
bool RecordingSoundManager::PlayNamed(const char* name, float volume, bool loop)
{
    mPlays.push_back(Play{name ? name : "", volume, loop});
    return true;
}

// ---- manager -----------------------------------------------------------------

TestUIManager::TestUIManager() : mFonts(std::make_unique<FontManager>()) {}

TestUIManager::~TestUIManager()
{
    // The widgets' fonts go back to the font manager before it goes.
    DeleteRoot();
}

VComponent* TestUIManager::CreateComponent(const String& typeName)
{
    // The toolkit's own factory gets the first say; the recording names are tried when it returns
    // null, and an unknown name ends as null.
    if (VComponent* made = VUIManager::CreateComponent(typeName))
        return made;
    if (typeName == "RecordingContainer")
        return new RecordingContainer();
    if (typeName == "RecordingComponent")
        return new RecordingComponent();
    return nullptr;
}

// Sends one WM_CHAR per byte and no key-down or key-up. The cast keeps bytes above 127 positive:
// 0xE9 is sent as 233, not as a sign-extended negative.
void TestUIManager::Type(const char* text)
{
    for (const char* p = text; *p; ++p)
        Send(WM_CHAR, static_cast<unsigned char>(*p), 0);
}

// ---- surfaces ----------------------------------------------------------------

std::unique_ptr<Surface> MakeSurface(int width, int height)
{
    std::unique_ptr<Surface> surface = fixtures::MakeMemorySurface565(width, height);
    if (surface)
        FillSurface(*surface, 0);
    return surface;
}

// Gives 0xDEAD when the lock fails or the point lies outside the surface. Rows are found by
// lPitch, in bytes, because a row may be padded: with a pitch of 8, pixel (1, 2) starts at byte 2
// x 8 + 2 = 18.
uint16_t Pixel(Surface& surface, int x, int y)
{
    void* bits = nullptr;
    DDSURFACEDESC desc{};
    if (!surface.Lock(&bits, &desc) || !bits)
        return 0xDEAD;
    uint16_t value = 0xDEAD;
    if (x >= 0 && y >= 0 && x < static_cast<int>(desc.dwWidth) && y < static_cast<int>(desc.dwHeight))
        value = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(bits) + y * desc.lPitch)[x];
    surface.Unlock();
    return value;
}

// Right and bottom are exclusive. The area is used as given, so it must lie inside the surface. A
// failed lock gives -1, which no real count can be.
int CountPixels(Surface& surface, uint16_t value, const RECT* area)
{
    void* bits = nullptr;
    DDSURFACEDESC desc{};
    if (!surface.Lock(&bits, &desc) || !bits)
        return -1;
    RECT r{0, 0, static_cast<LONG>(desc.dwWidth), static_cast<LONG>(desc.dwHeight)};
    if (area)
        r = *area;
    int count = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            count += reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(bits) + y * desc.lPitch)[x] == value;
    surface.Unlock();
    return count;
}

void FillSurface(Surface& surface, uint16_t value)
{
    surface.Fill(nullptr, value);
}

// A COLORREF has red in its low byte, while 5-6-5 has red in the top bits. 0x00FF8040 has r 64, g
// 128 and b 255, which scale to 8, 32 and 31 and pack to 0x441F.
uint16_t ColorRefPixel(uint32_t colorRef)
{
    const uint32_t r = colorRef & 0xFF;
    const uint32_t g = (colorRef >> 8) & 0xFF;
    const uint32_t b = (colorRef >> 16) & 0xFF;
    return static_cast<uint16_t>(((r / 8) << 11) | ((g / 4) << 5) | (b / 8));
}

// ---- fonts -------------------------------------------------------------------

std::vector<uint8_t> FontMask(const FontCells& cells)
{
    // The last code is exclusive: 32 to 168 is 136 glyphs.
    const int count = cells.last - cells.first;
    std::vector<uint8_t> mask(static_cast<size_t>(cells.cellWidth) * cells.cellHeight * count, 0);
    for (int i = 0; i < count; ++i) {
        const int c = cells.first + i;
        if (c == ' ')
            continue;
        for (int r = 0; r < cells.cellHeight; ++r) {
            for (int x = 0; x < cells.cellWidth; ++x) {
                const bool frame = r == 0 && (x == 0 || x == cells.cellWidth - 1);
                // For 'A' (65) the pixel at row 1, column 2 gives 455 + 3 + 10 = 468, a multiple
                // of 4, so it is set. Characters whose codes differ by a multiple of 4 get the
                // same pattern and cannot be told apart by pixels, except for the blank space.
                const bool inside = r > 0 && r < cells.cellHeight - 1 && x > 0 && x < cells.cellWidth - 1 &&
                                    ((c * 7 + r * 3 + x * 5) % 4 == 0);
                // Glyphs are stacked in one column: glyph i starts at row i x cellHeight.
                if (frame || inside)
                    mask[(static_cast<size_t>(i) * cells.cellHeight + r) * cells.cellWidth + x] = 1;
            }
        }
    }
    return mask;
}

std::string WriteColourBmp(const std::filesystem::path& folder, const std::string& name, int width, int height,
                           uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<fixtures::Rgba> pixels(static_cast<size_t>(width) * height, fixtures::Rgba{r, g, b, 255});
    fixtures::BmpLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bitCount = 24;
    const std::vector<uint8_t> bytes = fixtures::BuildBmp(layout, pixels);
    // Binary mode keeps newline bytes in the pixel data as they are. The stream closes on return,
    // so the caller gets the path of a finished file.
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return ToWindowsPath((folder / name).string());
}

void WriteFontBmp(const std::filesystem::path& folder, int slot)
{
    // The slot must be a valid index of kFontTable; cell size, character range and file name all
    // come from that entry, so the file agrees with the table.
    const FontTableEntry& entry = FontManager::kFontTable[slot];
    const FontCells cells{entry.mCellWidth, entry.mCellHeight, entry.mFirst, entry.mLast};
    const std::vector<uint8_t> mask = FontMask(cells);
    const int height = static_cast<int>(mask.size() / cells.cellWidth);
    std::vector<fixtures::Rgba> pixels;
    pixels.reserve(mask.size());
    for (uint8_t bit : mask)
        pixels.push_back(bit ? fixtures::Rgba{255, 0, 128, 255} : fixtures::Rgba{0, 0, 0, 255});
    fixtures::BmpLayout layout;
    layout.width = cells.cellWidth;
    layout.height = height;
    layout.bitCount = 24;
    const std::vector<uint8_t> bytes = fixtures::BuildBmp(layout, pixels);
    std::ofstream out(folder / entry.mFileName, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

BitmapFont* MakeFont(int cellWidth, int cellHeight)
{
    const FontCells cells{cellWidth, cellHeight, 32, 168};
    const std::vector<uint8_t> mask = FontMask(cells);
    const int height = static_cast<int>(mask.size() / cellWidth);
    std::unique_ptr<Surface> bitmap = MakeSurface(cellWidth, height);
    if (!bitmap)
        return nullptr;
    void* bits = nullptr;
    DDSURFACEDESC desc{};
    if (!bitmap->Lock(&bits, &desc))
        return nullptr;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < cellWidth; ++x)
            reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(bits) + y * desc.lPitch)[x] =
                mask[static_cast<size_t>(y) * cellWidth + x] ? ColorRefPixel(FontManager::kKeyColor) : 0;
    bitmap->Unlock();
    BitmapFont* font = new BitmapFont(bitmap.get());
    font->Init(cellWidth, cellHeight, 32, 168, FontManager::kKeyColor, 0, -1, true);
    // One pixel between characters, so the default font advances 8 + 1 = 9 per character.
    font->mSpacing = 1;
    return font;
}

// ---- folders and log ---------------------------------------------------------

std::vector<std::string>& LogLines()
{
    static std::vector<std::string> lines;
    return lines;
}

bool HasLogLine(const std::string& fragment)
{
    const std::string logged = AsLogged(fragment);
    for (const std::string& line : LogLines())
        if (line.find(logged) != std::string::npos)
            return true;
    return false;
}

namespace {

void RecordLog(const char* text)
{
    std::string line = text ? text : "";
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    LogLines().push_back(line);
}

LRESULT TestWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND MakeWindow()
{
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(WNDCLASSEXA);
    windowClass.lpfnWndProc = TestWindowProcedure;
    windowClass.lpszClassName = "UITestWindow";
    // Runs for each test. The result is not checked, so a class still registered from an earlier
    // test does not stop the set-up.
    RegisterClassExA(&windowClass);
    HWND window = CreateWindowExA(0, "UITestWindow", "ui test", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                                  nullptr, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    return window;
}

} // namespace

// ---- fixture -----------------------------------------------------------------

void UITest::SetUpTestSuite()
{
    setenv("BRANNOCH_HEADLESS", "1", 1);
}

void UITest::SetUp()
{
    LogLines().clear();
    Journal().clear();
    SetDebugOutputSink(RecordLog);
    ASSERT_TRUE(gRenderer.Initialize(0, MakeWindow(), nullptr, nullptr));
    ASSERT_TRUE(gRenderer.Window(640, 480));
    // The renderer may not make its bitmap-surface cache itself yet.
    if (!gRenderer.mSurfaceCache) {
        // mOwnCache remembers that this fixture made the cache and must delete it.
        mOwnCache = new SurfaceCache();
        gRenderer.mSurfaceCache = mOwnCache;
    }
    mFolder = std::make_unique<TempFolder>();
    WriteFontBmp(mFolder->Path(), 0);
    WriteFontBmp(mFolder->Path(), 2);
    mManager = std::make_unique<TestUIManager>();
    ASSERT_TRUE(mManager->Initialize());
    mManager->mFonts->mFontFolder = ToWindowsPath(mFolder->Path().string()).c_str();
    mManager->mResourceFolder = (ToWindowsPath(mFolder->Path().string()) + "\\").c_str();
    // Converted-image caches go to the test's own folder, not the current one.
    mSavedCacheFolder = gRenderer.mCacheFolder;
    gRenderer.mCacheFolder = ToWindowsPath(mFolder->Path().string()).c_str();
}

void UITest::TearDown()
{
    // The manager goes first, while the renderer, the surface cache and the font folder behind its
    // widgets still exist.
    mManager.reset();
    // Deletes the cache only if the renderer still holds it, and takes it out first so that
    // Release does not meet a dangling pointer.
    if (mOwnCache && gRenderer.mSurfaceCache == mOwnCache) {
        gRenderer.mSurfaceCache = nullptr;
        delete mOwnCache;
    }
    mOwnCache = nullptr;
    gRenderer.Release();
    gRenderer.mCacheFolder = mSavedCacheFolder;
    mFolder.reset();
    // Clears whatever clock a test installed, so that it does not carry over into the next one.
    SetMillisecondSource(nullptr);
    SetDebugOutputSink(nullptr);
    ResetWindowing();
}

bool UITest::Load(const std::string& text, const std::string& name)
{
    const std::string path = mFolder->Write(name, text);
    return mManager->LoadLayout(String(path.c_str()));
}

// Walks one name per step. "Panel/OK" looks up Panel in the root, leaves "OK" in rest, then looks
// that up in Panel. A blank path gives the root; a missing name, or a step into something that is
// no container, gives null.
VComponent* UITest::Find(const std::string& path) const
{
    VComponent* at = mManager->mRoot;
    std::string rest = path;
    while (at && !rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string part = rest.substr(0, slash);
        rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
        VContainer* container = dynamic_cast<VContainer*>(at);
        at = container ? container->FindChild(part.c_str()) : nullptr;
    }
    return at;
}

} // namespace ui_test
