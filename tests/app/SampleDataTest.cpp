// The sample data that tools/make_sample_data draws must be what the game's
// own readers accept: pictures, cursors and fonts of the sizes the code
// expects, the materials file, the front end's layout with its texts, and
// a movie the movie player plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ScreenTestSupport.h"
#include "app/Cursor.h"
#include "app/GameApp.h"
#include "app/Options.h"
#include "common/renderer/BitmapFont.h"
#include "common/renderer/BitmapImage.h"
#include "common/renderer/FontManager.h"
#include "common/renderer/KitLibrary.h"
#include "common/renderer/Material.h"
#include "common/renderer/MaterialFileReader.h"
#include "common/renderer/MaterialLibrary.h"
#include "common/renderer/ModelKit.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Texture.h"
#include "core/BoundingBox.h"
#include "core/Parser.h"
#include "core/PathManager.h"
#include "core/ResourceFileList.h"
#include "core/StringTable.h"
#include "fixtures/AARLayout.h"
#include "fixtures/BattleLayout.h"
#include "fixtures/ForceConfigLayout.h"
#include "fixtures/PlacementLayout.h"
#include "game/MissionDescriptor.h"
#include "game/ScriptVM.h"
#include "platform/mci/Mci.h"
#include "screens/ControlPanel.h"
#include "screens/DialogOkPopup.h"
#include "screens/ForceConfig.h"
#include "screens/MPSetupForces.h"
#include "screens/MPSetupSlots.h"
#include "screens/MapPanel.h"
#include "screens/ModelList.h"
#include "screens/PlatoonActions.h"
#include "screens/ProcessContainer.h"
#include "screens/ScreenSwitcher.h"
#include "screens/StrategicView.h"
#include "screens/UIManager.h"
#include "sound/CDAudio.h"
#include "sound/MoviePlayer.h"
#include "sound/WaveFile.h"
#include "tools/ScriptAssembler/ScriptAssembler.h"
#include "tools/missions/BundledMissions.h"
#include "tools/sample_data/TerrainSample.h"
#include "ui/VButton.h"
#include "ui/VContainer.h"
#include "ui/VStaticText.h"
#include "ui/VTextComponent.h"

namespace {

namespace fs = std::filesystem;

std::string Tool()
{
    return apptest::BinaryDir() + "/make_sample_data";
}

bool RunTool(const fs::path& folder)
{
    const std::string command = "'" + Tool() + "' '" + folder.string() + "' > /dev/null";
    return std::system(command.c_str()) == 0;
}

bool ReadBmp(const fs::path& file, BitmapImage& image)
{
    std::ifstream in(file, std::ios::binary);
    return in && image.Read(in) == BitmapImage::kOk;
}

// The tool runs once; every test reads what it wrote.
class SampleDataTest : public screentest::ScreenTest
{
protected:
    static void SetUpTestSuite()
    {
        sData = new apptest::TempDir;
        sWritten = fs::exists(Tool()) && RunTool(sData->Path());
    }
    static void TearDownTestSuite()
    {
        delete sData;
        sData = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(sWritten) << Tool() << " is not built or failed"; }

    // Layout 0 as the game loads it, with its string table (the current
    // folder is the data folder); null when it does not load.
    VContainer* LoadFrontEnd()
    {
        if (!StartDisplay())
            return nullptr;
        UIManager* ui = TheDisplay().mUIManager;
        ui->mResourceFolder = String((DataWin() + "\\text\\english\\").c_str());
        if (!ui->LoadLayout(String((DataWin() + "\\zemvara.rsf").c_str())))
            return nullptr;
        return dynamic_cast<VContainer*>(ui->mRoot);
    }

    static fs::path Data() { return sData->Path(); }
    static std::string DataWin() { return sData->Win(); }

    // One side's campaign list against its bundled missions.
    void CheckCampaignList(const char* listFile, const missions::BundledMission* bundled, int32_t side);

    static apptest::TempDir* sData;
    static bool sWritten;
};

apptest::TempDir* SampleDataTest::sData = nullptr;
bool SampleDataTest::sWritten = false;

// The start-up's check of the opening's files finds all of them.
TEST_F(SampleDataTest, HoldsEveryFileTheOpeningNeeds)
{
    GameApp app;
    app.mPathManager = new PathManager;
    app.mPathManager->SetInstallFolder(DataWin().c_str());
    apptest::CurrentFolderGuard folder(Data());
    EXPECT_EQ(app.FindMissingOpeningFiles(), std::vector<std::string>());
}

TEST_F(SampleDataTest, LoadingPictureFillsTheFrontEndScreen)
{
    BitmapImage image;
    ASSERT_TRUE(ReadBmp(Data() / "Bitmaps" / "Shell" / "BRNLoading.Bmp", image));
    EXPECT_EQ(image.mInfoHeader.biWidth, 640);
    EXPECT_EQ(image.mInfoHeader.biHeight, 480);
    EXPECT_EQ(image.mInfoHeader.biBitCount, 24);
}

// The frame line eight pixels in from the edge closes the picture: the strip
// below it is the nearest hills' one colour, with no vehicle that found no
// ridge to stand on.
TEST_F(SampleDataTest, NothingLiesBelowTheLoadingPicturesFrame)
{
    BitmapImage image;
    ASSERT_TRUE(ReadBmp(Data() / "Bitmaps" / "Shell" / "BRNLoading.Bmp", image));
    const int width = image.mInfoHeader.biWidth;
    const int height = image.mInfoHeader.biHeight;
    ASSERT_EQ(image.mPixels.size(), static_cast<size_t>(width) * height * 3);
    auto pixel = [&](int x, int y) {
        const size_t at = (static_cast<size_t>(y) * width + x) * 3;
        return std::array<uint8_t, 3>{image.mPixels[at], image.mPixels[at + 1], image.mPixels[at + 2]};
    };
    const auto ground = pixel(0, height - 1);
    int odd = 0;
    for (int y = height - 8; y < height; ++y)
        for (int x = 0; x < width; ++x)
            odd += pixel(x, y) != ground ? 1 : 0;
    EXPECT_EQ(odd, 0);
}

TEST_F(SampleDataTest, EveryCursorKindHasAPictureAroundItsHotSpot)
{
    for (int kind = 0; kind < Cursor::kKindCount; ++kind) {
        const Cursor::KindInfo& info = Cursor::kKinds[kind];
        SCOPED_TRACE(info.mFileName);
        BitmapImage image;
        ASSERT_TRUE(ReadBmp(Data() / "Bitmaps" / "Interface" / info.mFileName, image));
        const int width = image.mInfoHeader.biWidth;
        int frameHeight = image.mInfoHeader.biHeight;
        if (Cursor::IsAnimatedKind(kind)) {
            EXPECT_EQ(frameHeight % Cursor::kAnimationFrames, 0);
            frameHeight /= Cursor::kAnimationFrames;
        }
        EXPECT_LT(info.mHotSpotX, width);
        EXPECT_LT(info.mHotSpotY, frameHeight);
        // The cursor's saved area covers the picture wherever it is drawn.
        EXPECT_LE(width + 3, Cursor::kSaveWidth);
        EXPECT_LE(frameHeight, Cursor::kSaveHeight);
    }
}

TEST_F(SampleDataTest, CursorsLoadThroughTheDisplaysFolders)
{
    apptest::CurrentFolderGuard inData(Data());
    ASSERT_TRUE(StartDisplay());
    Cursor* cursor = TheDisplay().mCursor;
    ASSERT_NE(cursor, nullptr);
    for (int kind = 0; kind < Cursor::kKindCount; ++kind)
        EXPECT_NE(cursor->mImages[kind], nullptr) << Cursor::kKinds[kind].mFileName;
}

TEST_F(SampleDataTest, FontBitmapsMatchTheFontTable)
{
    ASSERT_TRUE(StartDisplay());
    FontManager fonts;
    fonts.mFontFolder = String((DataWin() + "\\text\\font").c_str());
    for (int slot = 0; slot < FontManager::kSlotCount; ++slot) {
        const FontTableEntry& row = FontManager::kFontTable[slot];
        SCOPED_TRACE(row.mFileName);
        BitmapImage image;
        ASSERT_TRUE(ReadBmp(Data() / "text" / "font" / row.mFileName, image));
        EXPECT_EQ(image.mInfoHeader.biWidth, row.mCellWidth);
        EXPECT_EQ(image.mInfoHeader.biHeight, row.mCellHeight * (row.mLast - row.mFirst));

        BitmapFont* font = fonts.Get(slot);
        ASSERT_NE(font, nullptr);
        EXPECT_TRUE(font->mReady);
        EXPECT_GT(font->GetCharWidth('M'), 1);
        EXPECT_GT(font->GetStringWidth("Print Screen"), 0);
        // A cell without ink would measure as the whole cell: the space
        // carries the face's own width.
        EXPECT_GT(font->GetCharWidth(' '), row.mSpacing);
        EXPECT_LT(font->GetCharWidth(' '), row.mCellWidth);
        delete font;
    }
    // The proportional default font has narrow and wide letters, and a
    // space narrower than a letter.
    BitmapFont* font = fonts.Get(0);
    ASSERT_NE(font, nullptr);
    EXPECT_LT(font->GetCharWidth('i'), font->GetCharWidth('W'));
    EXPECT_LT(font->GetCharWidth(' '), font->GetCharWidth('n'));
    delete font;
}

TEST_F(SampleDataTest, MaterialsFileDescribesTheInterfacePictures)
{
    std::ifstream in(Data() / "Brannoch.CXP", std::ios::binary);
    ASSERT_TRUE(in);
    std::map<std::string, TextureDescription> found;
    MaterialFileReader::Read(
        in, [&](const String& name, const TextureDescription& description) { found[std::string(name)] = description; },
        nullptr, false);
    // The two interface pictures, the heading dial's four, the camera's two
    // markers, the "Neon" drive-to marker, the vehicles' four animated
    // treads, their shadow and the strategic map's symbols.
    ASSERT_EQ(found.size(), 14u + StrategicSymbolBitmapNames().size());
    ASSERT_EQ(found.count("tankshadow"), 1u);
    EXPECT_TRUE(found["tankshadow"].mColorKeyOn);
    EXPECT_EQ(found["tankshadow"].mKeyRed + found["tankshadow"].mKeyGreen + found["tankshadow"].mKeyBlue, 0);
    // The symbols are keyed on their black ground: unkeyed, each showed as
    // a black square and the platoons' tints could not be told apart.
    for (const char* symbol : StrategicSymbolBitmapNames()) {
        std::string key = symbol;
        key = key.substr(0, key.find('.'));
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
        ASSERT_EQ(found.count(key), 1u) << key;
        EXPECT_TRUE(found[key].mColorKeyOn) << key;
        EXPECT_EQ(found[key].mKeyRed + found[key].mKeyGreen + found[key].mKeyBlue, 0) << key;
    }
    ASSERT_EQ(found.count("dial"), 1u);
    EXPECT_TRUE(found["dial"].mTransparent);
    for (const char* arrow :
         {"headingarrow", "arrow-us-hilite", "arrow-ch-hilite", "selectioncorner", "targetacquired", "driveto"}) {
        ASSERT_EQ(found.count(arrow), 1u) << arrow;
        EXPECT_TRUE(found[arrow].mColorKeyOn) << arrow;
        EXPECT_EQ(found[arrow].mKeyRed, 0) << arrow;
    }
    ASSERT_EQ(found.count("brnloading"), 1u);
    EXPECT_FALSE(found["brnloading"].mFlip);
    ASSERT_EQ(found.count("cursordefault"), 1u);
    EXPECT_TRUE(found["cursordefault"].mColorKeyOn);
    EXPECT_EQ(found["cursordefault"].mKeyRed, 255);
    for (const char* tread : {"ftread", "wtread", "ftread2", "wtread2"}) {
        ASSERT_EQ(found.count(tread), 1u) << tread;
        EXPECT_TRUE(found[tread].mAnimated) << tread;
        EXPECT_EQ(found[tread].mFrameNames.mCount, 3) << tread;
    }
}

TEST_F(SampleDataTest, ResourceListNamesTheFrontEndAndBothSidesBattleLayouts)
{
    ResourceFileList list;
    list.SetFolder(String(DataWin().c_str()));
    ASSERT_TRUE(list.Load(String((DataWin() + "\\resourcefiles.txt").c_str())));
    const char* expected[] = {"zemvara.rsf", "ChinaInterface.rsf", "USInterface.rsf", "InGame.rsf"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(static_cast<const char*>(list.mNames[i]), expected[i]) << i;
}

TEST_F(SampleDataTest, BattleLayoutsHoldThePanelTheLoadingPictureAndThePopup)
{
    apptest::CurrentFolderGuard inData(Data());
    ASSERT_TRUE(StartDisplay());
    struct Case
    {
        const char* file;
        bool panel;
    };
    const Case cases[] = {{"ChinaInterface.rsf", true}, {"USInterface.rsf", true}, {"InGame.rsf", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        UIManager* ui = TheDisplay().mUIManager;
        ui->mResourceFolder = String((DataWin() + "\\text\\english\\").c_str());
        ui->DeleteRoot();
        ASSERT_TRUE(ui->LoadLayout(String((DataWin() + "\\" + c.file).c_str())));
        auto* root = dynamic_cast<ProcessContainer*>(ui->mRoot);
        ASSERT_NE(root, nullptr);
        VComponent* loading = root->FindChild("LoadScreen");
        ASSERT_NE(loading, nullptr);
        EXPECT_NE(loading->mSurface, nullptr);
        EXPECT_NE(ui->mRootDialog, nullptr);
        auto* panel = dynamic_cast<ControlPanel*>(root->FindChild("ControlPanel"));
        EXPECT_EQ(panel != nullptr, c.panel);
        if (panel == nullptr)
            continue;
        panel->BindChildren();
        ASSERT_NE(panel->mPlatoonActions, nullptr);
        // Labels come from the string table; the dial's pictures load.
        VButton* move = panel->mPlatoonActions->GetActionButton(4);
        ASSERT_NE(move, nullptr);
        EXPECT_STREQ(move->mText, "Move");
        EXPECT_NE(panel->mSurface, nullptr);
    }
}

// Each control a screen binds by name is in the bundled layouts with the
// class the screen wants: loading the front end and binding both sides'
// control panels logs no failed look-up.
TEST_F(SampleDataTest, EveryControlTheScreensBindIsInTheLayoutsWithItsClass)
{
    apptest::CurrentFolderGuard inData(Data());
    apptest::LogCapture log;
    ASSERT_NE(LoadFrontEnd(), nullptr);
    for (const char* file : {"ChinaInterface.rsf", "USInterface.rsf"}) {
        UIManager* ui = TheDisplay().mUIManager;
        ui->DeleteRoot();
        ASSERT_TRUE(ui->LoadLayout(String((DataWin() + "\\" + file).c_str()))) << file;
        auto* root = dynamic_cast<VContainer*>(ui->mRoot);
        ASSERT_NE(root, nullptr) << file;
        auto* panel = root->Find<ControlPanel>("ControlPanel");
        ASSERT_NE(panel, nullptr) << file;
        panel->BindChildren();
    }
    EXPECT_EQ(log.Count("missing widget"), 0) << log.Joined();
    EXPECT_EQ(log.Count(", not a "), 0) << log.Joined();
}

TEST_F(SampleDataTest, FrontEndLayoutShowsThePictureAndItsCaption)
{
    apptest::CurrentFolderGuard inData(Data());
    VContainer* root = LoadFrontEnd();
    ASSERT_NE(root, nullptr);
    UIManager* ui = TheDisplay().mUIManager;
    EXPECT_STREQ(root->mName, "FrontEnd");
    EXPECT_EQ(root->mWidth, 640);
    ASSERT_NE(root->mSurface, nullptr);
    EXPECT_EQ(root->mSurface->mWidth, 640);
    auto* caption = dynamic_cast<VStaticText*>(root->FindChild("Caption"));
    ASSERT_NE(caption, nullptr);
    EXPECT_STREQ(caption->mText, "Print Screen saves a screenshot");

    // The root passes game messages on, and the pop-up waits hidden with
    // its labels from the string table.
    EXPECT_NE(dynamic_cast<ProcessContainer*>(root), nullptr);
    auto* popup = dynamic_cast<DialogOkPopup*>(ui->mRootDialog);
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->IsAttribute(kAttrVisible));
    ASSERT_NE(popup->mOkBtn2, nullptr);
    ASSERT_NE(popup->mDialogText, nullptr);
    EXPECT_STREQ(popup->mOkText, "OK");
    EXPECT_STREQ(popup->mCancelText2, "No");
    EXPECT_STREQ(popup->mOkBtn2->mText, "Continue");
}

TEST_F(SampleDataTest, DialogTextsAreTenTexts)
{
    std::ifstream in(Data() / "text" / "english" / "DialogText.txt", std::ios::binary);
    ASSERT_TRUE(in);
    Parser parser(in);
    int count = 0;
    while (parser.GetToken())
        ++count;
    EXPECT_EQ(count, 10);
}

TEST_F(SampleDataTest, SplashMoviePlaysIntoTheBackBuffer)
{
    ASSERT_TRUE(StartDisplay());
    screentest::FillSurface(gRenderer.mBackBuffer, 0);
    MoviePlayer player;
    player.SetFolder((DataWin() + "\\Videos\\").c_str());
    ASSERT_TRUE(player.Open("splash.mpg"));
    ASSERT_TRUE(player.Play());
    EXPECT_TRUE(player.Update());
    EXPECT_TRUE(player.IsRunning());
    // The movie is as wide as the display and centred vertically.
    const RECT& drawn = player.GetLastDestination();
    EXPECT_EQ(drawn.right - drawn.left, 640);
    EXPECT_NE(screentest::ReadPixel16(gRenderer.mBackBuffer, 320, 240), 0);
    player.Close();
}

TEST_F(SampleDataTest, EndPicturesAndMoviesLoadAsTheBattlesEndAsksForThem)
{
    apptest::CurrentFolderGuard inData(Data());
    ASSERT_TRUE(StartDisplay());
    for (int side : {1, 2})
        for (int result : {1, 2}) {
            const char* name = GameApp::GetEndPictureName(side, result);
            Surface* picture = gRenderer.LoadBitmapSurface(name, 0);
            ASSERT_NE(picture, nullptr) << name;
            EXPECT_EQ(picture->mWidth, 640) << name;
            EXPECT_EQ(picture->mHeight, 480) << name;
        }
    MoviePlayer player;
    player.SetFolder((DataWin() + "\\Videos\\").c_str());
    for (int side : {1, 2}) {
        EXPECT_TRUE(player.Open(GameApp::GetEndMovieName(side))) << GameApp::GetEndMovieName(side);
        player.Close();
    }
    for (const char* voice : {"va_s1.wav", "va_f1.wav", "ca_s1.wav", "ca_f1.wav"})
        EXPECT_TRUE(fs::exists(Data() / "Sounds" / "english" / voice)) << voice;
}

TEST_F(SampleDataTest, TheToolDrawsTheSameDataEveryTime)
{
    const fs::path again = mDir.Path() / "again";
    ASSERT_TRUE(RunTool(again));
    for (const auto& entry : fs::recursive_directory_iterator(again)) {
        if (!entry.is_regular_file())
            continue;
        const fs::path relative = fs::relative(entry.path(), again);
        SCOPED_TRACE(relative.string());
        EXPECT_EQ(apptest::ReadFile(entry.path()), apptest::ReadFile(Data() / relative));
    }
}

TEST_F(SampleDataTest, OptionsFileIsOwnerOnly)
{
    const fs::perms mode = fs::status(Data() / "Brannoch.ini").permissions();
    EXPECT_EQ(mode & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SampleDataTest, StrategicSymbolsLoadThroughTheDisplaysFolders)
{
    apptest::CurrentFolderGuard inData(Data());
    ASSERT_TRUE(StartDisplay());
    std::vector<std::string> names(StrategicSymbolBitmapNames().begin(), StrategicSymbolBitmapNames().end());
    names.push_back("stratback-us.bmp");
    names.push_back("stratback-china.bmp");
    for (const std::string& name : names) {
        const Material* material = gRenderer.GetMaterial(name.c_str(), true);
        ASSERT_NE(material, nullptr) << name;
        EXPECT_NE(material->mTexture, nullptr) << name;
    }
}

// The quoted or plain tokens of a text file, comments skipped.
std::vector<std::string> Tokens(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    Parser parser(in);
    std::vector<std::string> tokens;
    while (parser.GetToken())
        tokens.emplace_back(parser.mToken);
    return tokens;
}

// The argument of every line of the layout that starts with one of the
// keywords, e.g. every picture of ".set_surface".
std::vector<std::string> KeywordArguments(const std::string& layout, const std::vector<std::string>& keywords)
{
    std::vector<std::string> found;
    std::istringstream lines(layout);
    std::string line;
    while (std::getline(lines, line)) {
        for (const std::string& keyword : keywords) {
            if (line.rfind(keyword + " ", 0) == 0)
                found.push_back(line.substr(keyword.size() + 1));
        }
    }
    return found;
}

TEST_F(SampleDataTest, FrontEndLayoutHoldsEveryScreenOfTheSinglePlayerGame)
{
    apptest::CurrentFolderGuard inData(Data());
    VContainer* root = LoadFrontEnd();
    ASSERT_NE(root, nullptr);
    UIManager* ui = TheDisplay().mUIManager;
    // The factory built each screen's own class.
    for (const char* name : {"MainMenu", "Credits", "Credits1", "Credits2", "SinglePlayerSetup", "MissionBrief",
                             "ForceConfig", "ForcePlacement", "EnterBriefing", "LoadScreen", "AAR", "GameOptions"}) {
        VComponent* screen = root->FindChild(name);
        ASSERT_NE(screen, nullptr) << name;
        EXPECT_STREQ(screen->GetClassName(), name);
        // The switcher shows one screen at a time, the main menu first.
        EXPECT_FALSE(screen->IsAttribute(kAttrVisible)) << name;
    }
    EXPECT_NE(dynamic_cast<DialogOkPopup*>(ui->mRootDialog), nullptr);
}

// The three pre-mission pages show their page buttons (tabs) in one place,
// so a tab is clicked where the last page showed it; on each page the tabs
// keep off what the page draws itself (the briefing's map, the vehicle
// preview, the map inset) and no other control of the page covers them.
TEST_F(SampleDataTest, ThePreMissionPagesShowTheirTabsInOnePlace)
{
    apptest::CurrentFolderGuard inData(Data());
    VContainer* root = LoadFrontEnd();
    ASSERT_NE(root, nullptr);
    struct Page
    {
        const char* name;
        RECT drawn; // what the page draws over its background
    };
    const Page pages[] = {
        {"MissionBrief", {341, 44, 597, 300}},
        {"ForceConfig", {45, 39, 45 + 371, 39 + 174}},
        {"ForcePlacement", {20, 19, 20 + 411, 19 + 316}},
    };
    const char* const tabs[] = {"MissionBriefBtn", "ForceConfigBtn", "ForcePlacementBtn"};
    const auto rectOf = [](const VComponent* c) { return RECT{c->mX, c->mY, c->mX + c->mWidth, c->mY + c->mHeight}; };
    const auto overlap = [](const RECT& a, const RECT& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    std::vector<RECT> first;
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        const auto* screen = dynamic_cast<VContainer*>(root->FindChild(page.name));
        ASSERT_NE(screen, nullptr);
        std::vector<RECT> places;
        for (const char* tab : tabs) {
            const VComponent* button = screen->FindChild(tab);
            ASSERT_NE(button, nullptr) << tab;
            places.push_back(rectOf(button));
            EXPECT_FALSE(overlap(places.back(), page.drawn)) << tab;
        }
        if (first.empty())
            first = places;
        for (size_t i = 0; i < places.size(); ++i) {
            EXPECT_EQ(places[i].left, first[i].left) << tabs[i];
            EXPECT_EQ(places[i].top, first[i].top) << tabs[i];
            EXPECT_EQ(places[i].right, first[i].right) << tabs[i];
            EXPECT_EQ(places[i].bottom, first[i].bottom) << tabs[i];
        }
        for (int i = 0; i < screen->ChildCount(); ++i) {
            const VComponent* child = screen->GetChild(i);
            const std::string name = static_cast<const char*>(child->mName);
            if (!child->IsAttribute(kAttrVisible) ||
                std::any_of(std::begin(tabs), std::end(tabs), [&name](const char* tab) { return name == tab; }))
                continue;
            for (size_t t = 0; t < places.size(); ++t)
                EXPECT_FALSE(overlap(rectOf(child), places[t])) << name << " covers " << tabs[t];
        }
    }
}

// The network game's screens and the host's server dialog, each built by
// its own class and hidden; the force creation screen's category names and
// "planning unavailable" pictures, and the address book's first entry.
TEST_F(SampleDataTest, FrontEndLayoutHoldsTheNetworkGamesScreensAndTheirData)
{
    apptest::CurrentFolderGuard inData(Data());
    VContainer* root = LoadFrontEnd();
    ASSERT_NE(root, nullptr);
    for (const char* name : {"MultiplayerSetup", "JoiningMPGame", "MPSetupOptions", "MultiplayerClient",
                             "EnterMPBriefing", "MPGameInfo", "MPSetupForces", "MPForcePlacement", "MPAAR",
                             "MPServerDialog"}) {
        VComponent* screen = root->FindChild(name);
        ASSERT_NE(screen, nullptr) << name;
        EXPECT_NE(dynamic_cast<ProcessContainer*>(screen), nullptr) << name;
        EXPECT_FALSE(screen->IsAttribute(kAttrVisible)) << name;
    }
    // The switcher finds all 21 screens: the main menu's "MultiPlayer"
    // reaches the browser.
    ScreenSwitcher switcher;
    for (int i = 0; i < ScreenSwitcher::kScreenCount; ++i)
        EXPECT_NE(switcher.GetScreen(i), nullptr) << ScreenSwitcher::kScreenNames[i];
    StringTable categories;
    ASSERT_TRUE(categories.Load(String((DataWin() + "\\text\\english\\UnitCategories.txt").c_str())));
    EXPECT_EQ(categories.Count(), 8);
    const char* const shown[] = {"Battle tanks", "Mechanised infantry", "Light wheeled", "Artillery",
                                 "Helicopters",  "Engineers",           "Logistics",     "Air defence"};
    for (int i = 0; i < 8; ++i)
        EXPECT_STREQ(categories.Lookup(String(MPSetupForces::kCategoryKeys[i])), shown[i]) << i;
    for (const char* name : {"US-PlanningUnavailable.bmp", "China-PlanningUnavailable.bmp"})
        EXPECT_NE(gRenderer.LoadBitmapSurface(name, 0), nullptr) << name;
    // Options write every key back when they go: read a copy, so that the
    // shared data keeps the file the tool wrote.
    ASSERT_TRUE(fs::copy_file(Data() / "Brannoch.ini", mDir.Path() / "Brannoch.ini"));
    Options options(String(mDir.Win().c_str()));
    EXPECT_STREQ(options.mIpAddress[0], "localhost");
    // The networked map's forces are players' forces: the host's set-up
    // can give each to a player.
    MissionDescriptor gorge;
    ASSERT_TRUE(gorge.ReadFromFile("gorge1.idx"));
    ASSERT_TRUE(gorge.mPlayableFlagsGiven);
    ASSERT_EQ(gorge.mForceCount, 2);
    EXPECT_EQ(mpsetup::HumanForceCount(gorge), 2);
    for (int force = 1; force <= 2; ++force)
        EXPECT_EQ(gorge.mForceValue[force - 1], missions::kForcePoints) << force;
}

// The map for two to four players: four players' forces, forces 3 and 4
// optional, each with points to buy with; its files pass the host's checks,
// so the set-up offers it.
TEST_F(SampleDataTest, TheFourForceMapTakesTwoToFourPlayers)
{
    apptest::CurrentFolderGuard inData(Data());
    MissionDescriptor river;
    ASSERT_TRUE(river.ReadFromFile("river4.idx"));
    ASSERT_TRUE(river.mPlayableFlagsGiven);
    ASSERT_EQ(river.mForceCount, 4);
    EXPECT_EQ(mpsetup::HumanForceCount(river), 4);
    for (int force = 1; force <= 4; ++force) {
        SCOPED_TRACE(force);
        EXPECT_FALSE(mpsetup::IsForceComputer(river, force));
        EXPECT_EQ(mpsetup::IsForceOptional(river, force), force >= 3);
        // The value the set-up shows points from is the mission file's.
        EXPECT_EQ(river.mForceValue[force - 1], missions::kForcePoints);
        // United States and China in turn, on teams 0 and 1.
        EXPECT_EQ(river.mForceSide[force - 1], force % 2 == 1 ? 1 : 2);
        EXPECT_EQ(river.mForceTeam[force - 1], force % 2 == 1 ? 0 : 1);
    }
    EXPECT_TRUE(river.AreFilesPresent());
    EXPECT_TRUE(river.IsFileDateCurrent());
}

// Every track the game plays (the menus' 2 and 5, loading, the briefing's
// wait, the after-action report and the four results) is music of some
// length in the CD folder's Music folder, and the CD device counts them.
TEST_F(SampleDataTest, MusicTracksAreInTheCdFoldersMusicFolder)
{
    for (int track : {2, 5, 6, 13, 15, 16, 17, 18, 19}) {
        SCOPED_TRACE(track);
        char name[16];
        std::snprintf(name, sizeof name, "Track%02d.wav", track);
        WaveFile file;
        WAVEFORMATEX format{};
        const int32_t bytes = file.OpenRead((Data() / "Music" / name).string().c_str(), &format);
        ASSERT_GT(bytes, 0);
        EXPECT_GE(static_cast<double>(bytes) / format.nAvgBytesPerSec, 8.0);
        // Not silence: the loudest sample reaches a third of full scale.
        std::vector<int16_t> samples(static_cast<size_t>(bytes) / 2);
        ASSERT_EQ(file.Read(samples.data(), static_cast<int32_t>(samples.size() * 2)), bytes);
        int peak = 0;
        for (int16_t sample : samples)
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        EXPECT_GT(peak, 32767 / 3);
    }
    SetCdAudioFolder(DataWin().c_str());
    {
        CDAudio cd;
        EXPECT_EQ(cd.GetTrackCount(), 19);
        EXPECT_TRUE(cd.AddAllowedTrack(2));
        EXPECT_TRUE(cd.AddAllowedTrack(5));
    }
    SetCdAudioFolder(".");
}

// Every impact sound a hit can ask for (by weapon, and in its variants 1 to
// 3 in place of the letter before ".wav") and every destruction sound is a
// short sound that is not silence, in the Sounds folder.
TEST_F(SampleDataTest, EveryImpactAndDestructionSoundIsThere)
{
    std::vector<std::pair<std::string, double>> expected; // name, longest seconds
    for (const char* impact : {"we_hme", "we_mme", "we_lme", "we_hse", "we_emse", "we_mse", "we_lse", "we_hmgab",
                               "we_mmgab", "we_lmgab", "we_hmgcb", "we_mmgcb", "we_lmgcb"}) {
        for (int variant = 0; variant <= 3; ++variant) {
            std::string name = impact;
            if (variant != 0)
                name.back() = static_cast<char>('0' + variant);
            expected.emplace_back(name, 1.0);
        }
    }
    for (const char* destruction : {"we_mvd", "Explosion", "we_hc", "we_ac", "we_bc", "we_hvd", "we_lvd"})
        expected.emplace_back(destruction, 2.5);
    for (const auto& [name, longest] : expected) {
        SCOPED_TRACE(name);
        WaveFile file;
        WAVEFORMATEX format{};
        const int32_t bytes = file.OpenRead((Data() / "Sounds" / (name + ".wav")).string().c_str(), &format);
        ASSERT_GT(bytes, 0);
        const double seconds = static_cast<double>(bytes) / format.nAvgBytesPerSec;
        EXPECT_GT(seconds, 0.1);
        EXPECT_LE(seconds, longest);
        std::vector<int16_t> samples(static_cast<size_t>(bytes) / 2);
        ASSERT_EQ(file.Read(samples.data(), static_cast<int32_t>(samples.size() * 2)), bytes);
        int peak = 0;
        for (int16_t sample : samples)
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        EXPECT_GT(peak, 32767 / 4);
    }
}

// The surroundings the bundled missions name (the ambient loop under the
// battle and the two sounds heard now and then) are sounds, not silence, in
// Sounds/Environmental, where the battle looks for them.
TEST_F(SampleDataTest, EveryEnvironmentalSoundTheMissionsNameIsThere)
{
    const fixtures::EnvironmentRecord missionEnvironment;
    for (const std::string& name :
         {missionEnvironment.ambientSound, missionEnvironment.sounds[0], missionEnvironment.sounds[1]}) {
        SCOPED_TRACE(name);
        WaveFile file;
        WAVEFORMATEX format{};
        const int32_t bytes = file.OpenRead((Data() / "Sounds" / "Environmental" / name).string().c_str(), &format);
        ASSERT_GT(bytes, 0);
        EXPECT_GT(static_cast<double>(bytes) / format.nAvgBytesPerSec, 0.5);
        std::vector<int16_t> samples(static_cast<size_t>(bytes) / 2);
        ASSERT_EQ(file.Read(samples.data(), static_cast<int32_t>(samples.size() * 2)), bytes);
        int peak = 0;
        for (int16_t sample : samples)
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        EXPECT_GT(peak, 32767 / 4);
    }
}

// The editable fields of the front end (names, passwords, ports, the chat
// line, the address book) take the keys once clicked.
void ExpectEditableFieldsSelectable(const VContainer& container)
{
    for (int i = 0; i < container.ChildCount(); ++i) {
        const VComponent* child = container.GetChild(i);
        if (const auto* field = dynamic_cast<const VTextComponent*>(child);
            field != nullptr && (field->mStyle & VTextComponent::kStyleEditable) != 0) {
            EXPECT_TRUE(field->IsAttribute(kAttrSelectable)) << field->mName;
        }
        if (const auto* inner = dynamic_cast<const VContainer*>(child))
            ExpectEditableFieldsSelectable(*inner);
    }
}

TEST_F(SampleDataTest, EveryEditableFrontEndFieldTakesTheKeysWhenClicked)
{
    apptest::CurrentFolderGuard inData(Data());
    VContainer* root = LoadFrontEnd();
    ASSERT_NE(root, nullptr);
    ExpectEditableFieldsSelectable(*root);
}

// Every label of layout 0 is a key of its string table, so no screen shows
// a bare key.
TEST_F(SampleDataTest, EveryFrontEndLabelIsInTheStringTable)
{
    const std::vector<std::string> table = Tokens(Data() / "text" / "english" / "FrontEndText.txt");
    ASSERT_EQ(table.size() % 2, 0u);
    std::map<std::string, std::string> texts;
    for (size_t i = 0; i + 1 < table.size(); i += 2)
        EXPECT_TRUE(texts.emplace(table[i], table[i + 1]).second) << "twice: " << table[i];
    const std::vector<std::string> labels =
        KeywordArguments(apptest::ReadFile(Data() / "zemvara.rsf"), {".set_text", ".set_text2"});
    EXPECT_GT(labels.size(), 100u);
    for (const std::string& key : labels)
        EXPECT_EQ(texts.count(key), 1u) << key;
}

// Each picture the front end names loads through the display's folders:
// the screens' pictures, the loading backgrounds, the faces the bundled
// commander profiles name and the report's vehicle pictures.
TEST_F(SampleDataTest, EveryFrontEndPictureLoadsThroughTheDisplaysFolders)
{
    apptest::CurrentFolderGuard inData(Data());
    ASSERT_TRUE(StartDisplay());
    std::vector<std::string> names =
        KeywordArguments(apptest::ReadFile(Data() / "zemvara.rsf"), {".set_surface", ".wallpaper"});
    for (const char* side : {"US", "CH", "Multi"})
        names.push_back(std::string("LoadMission-") + side + ".CVB");
    names.insert(names.end(), {"usguy22.BMP", "chinaguy22.bmp"});
    for (const char* profiles : {"text/USCommanders.txt", "text/ChineseCommanders.txt"}) {
        std::istringstream lines(apptest::ReadSourceFile("data/" + std::string(profiles)));
        std::string line;
        int faces = 0;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string id, face;
            if (line.rfind("//", 0) != 0 && (words >> id >> face)) {
                names.push_back(face);
                ++faces;
            }
        }
        EXPECT_EQ(faces, 22) << profiles;
    }
    for (const auto& entry : fs::directory_iterator(Data() / "text" / "english" / "VehicleDesc")) {
        const std::string vehicle = entry.path().stem().string();
        names.push_back("US-" + vehicle + ".bmp");
        names.push_back("China-" + vehicle + ".bmp");
    }
    for (const std::string& name : names) {
        Surface* picture = gRenderer.LoadBitmapSurface(name.c_str(), 0);
        ASSERT_NE(picture, nullptr) << name;
        EXPECT_GT(picture->mWidth, 1) << name;
        if (name.rfind("LoadMission-", 0) == 0) {
            EXPECT_EQ(picture->mWidth, 640) << name;
            EXPECT_EQ(picture->mHeight, 480) << name;
        }
    }
}

// Every texture the bundled vehicle kits name is found through the
// display's folders (a missing one shows as the red stand-in), with the
// materials file read as the game reads it.
TEST_F(SampleDataTest, VehicleKitTexturesLoadThroughTheDisplaysFolders)
{
    apptest::CurrentFolderGuard inData(Data());
    ASSERT_TRUE(StartDisplay());
    ASSERT_NE(gRenderer.mMaterialLibrary, nullptr);
    gRenderer.mMaterialLibrary->ReadMaterialFile(PathName("Brannoch.CXP"));
    KitLibrary kits;
    int read = 0;
    for (const auto& entry : fs::directory_iterator(Data() / "Models" / "Vehicles")) {
        if (entry.path().extension() != ".kit")
            continue;
        const std::string name = "Models\\Vehicles\\" + entry.path().filename().string();
        EXPECT_NE(kits.GetModelKit(name.c_str()), nullptr) << name;
        ++read;
    }
    // Five kinds in each side's look (China's bridgelayer its own), each
    // with its three damage levels and the forces page's two side kits.
    EXPECT_EQ(read, 2 * 5 * (3 + 2));
    int textured = 0;
    for (const auto& entry : gRenderer.mMaterialLibrary->mMaterials) {
        const Material* material = entry.mValue;
        // Flat colours carry a texture of their own colour.
        if (material->mTexture == nullptr || material->mOwnsTexture)
            continue;
        ++textured;
        EXPECT_NE(std::string(material->mTexture->mFileName), "Color_255_0_0")
            << static_cast<const char*>(entry.mKey);
    }
    EXPECT_GE(textured, 2) << "the tread and its damaged twin";
}

// A vehicle button draws its picture as a strip of its four looks, one
// button high each: every side icon holds four looks as high as each button
// and picture that shows it, so that a pressed tank keeps its picture.
TEST_F(SampleDataTest, SideIconsHoldTheFourLooksOfTheVehicleButtons)
{
    std::vector<int> heights;
    for (const layouttable::Screen& screen :
         {fixtures::ForceConfigScreen(), fixtures::ForcePlacementScreen(), fixtures::AARScreen()}) {
        for (const layouttable::Row& row : screen.rows) {
            if (row.name.rfind("Tank", 0) == 0)
                heights.push_back(row.height);
        }
    }
    for (const fixtures::LayoutWidget& widget : fixtures::PlatoonPanelWidget().children) {
        if (widget.type == "VehicleBtn")
            heights.push_back(widget.height);
    }
    ASSERT_EQ(heights.size(), 5u * 5u);
    apptest::CurrentFolderGuard inData(Data());
    ASSERT_TRUE(StartDisplay());
    for (const auto& entry : fs::directory_iterator(Data() / "text" / "english" / "VehicleDesc")) {
        const std::string vehicle = entry.path().stem().string();
        for (const std::string& name : {"US-" + vehicle + ".bmp", "China-" + vehicle + ".bmp"}) {
            Surface* icon = gRenderer.LoadBitmapSurface(name.c_str(), 0);
            ASSERT_NE(icon, nullptr) << name;
            for (int height : heights)
                EXPECT_EQ(icon->mHeight, 4 * height) << name;
        }
    }
}

// The forces page draws the model its variant rule makes of a vehicle's
// model list at one fixed scale: for each vehicle and side that model is
// the grown one, and it reaches across most of the page's view (about 5.5
// pixels a unit there), where the battle's own model would be a speck.
TEST_F(SampleDataTest, EveryVehicleFillsTheForcesPagesTurningView)
{
    struct Case
    {
        const char* list;
        bool rotaryWing;
    };
    const Case cases[] = {{"tank.rsc", false},         {"radarscout.rsc", false},   {"helicopter.rsc", true},
                          {"aeroplane.rsc", false},    {"bridgelayer.rsc", false},  {"cntank.rsc", false},
                          {"cnradarscout.rsc", false}, {"cnhelicopter.rsc", true},  {"cnaeroplane.rsc", false}};
    apptest::CurrentFolderGuard inData(Data());
    ASSERT_TRUE(StartDisplay());
    KitLibrary kits;
    // Half the model's reach across the ground at the origin, as drawn.
    const auto reachShown = [&](const std::string& kitPath, float scale) {
        ModelKit* kit = kits.GetModelKit(kitPath.c_str());
        if (kit == nullptr)
            return -1.0f;
        const BoundingBox box = kit->GetBoundingBox(0, 0);
        const float reach = std::max({std::fabs(box.mMin.x), std::fabs(box.mMax.x), std::fabs(box.mMin.y),
                                      std::fabs(box.mMax.y)});
        return reach * scale;
    };
    for (const Case& c : cases) {
        for (int side : {1, 2}) {
            SCOPED_TRACE(std::string(c.list) + " side " + std::to_string(side));
            ModelList::ModelLine line;
            ASSERT_TRUE(ModelList::ReadModelLineFromFile(ModelList::ListFileName(c.list, side).c_str(), line));
            const std::string battleKit = ModelList::KitPath(line.fileName);
            const std::string pageKit = ModelList::KitPath(ModelList::PatchVariant(line.fileName, side));
            EXPECT_NE(pageKit, battleKit);
            const float scale = c.rotaryWing ? ForceConfig::kRotaryWingScale : ForceConfig::kDefaultScale;
            const float shown = reachShown(pageKit, scale);
            EXPECT_GE(shown, 10.0f) << pageKit;
            EXPECT_LE(shown, 16.0f) << pageKit;
            EXPECT_LT(reachShown(battleKit, scale), 4.0f) << battleKit;
        }
    }
}

// The speech files the bundled scenario lists name exist as sounds of a few
// seconds, and each bundled vehicle has its one-token description.
TEST_F(SampleDataTest, SpokenBriefingsAndVehicleDescriptionsAreThere)
{
    int spoken = 0;
    for (const char* list : {"data/scenarios/us.mis", "data/scenarios/china.mis"}) {
        std::istringstream in(apptest::ReadSourceFile(list));
        Parser parser(in);
        std::string previous;
        while (parser.GetToken()) {
            const std::string token = parser.mToken;
            if (previous == "Briefing" || previous == "Configuration" || previous == "Placement") {
                const std::string wave = apptest::ReadFile(Data() / "Sounds" / "english" / token);
                EXPECT_EQ(wave.substr(0, 4), "RIFF") << token;
                // 16-bit mono at 22,050 Hz: over a second of sound.
                EXPECT_GT(wave.size(), 44100u) << token;
                ++spoken;
            }
            previous = token;
        }
    }
    // Three for each of the two campaigns' three missions.
    EXPECT_EQ(spoken, 18);
    int described = 0;
    for (const auto& entry : fs::directory_iterator(Data() / "text" / "english" / "VehicleDesc")) {
        const std::vector<std::string> tokens = Tokens(entry.path());
        ASSERT_EQ(tokens.size(), 1u) << entry.path();
        EXPECT_GT(tokens[0].size(), 20u) << entry.path();
        ++described;
    }
    // Five kinds, each with a template for either side.
    EXPECT_EQ(described, 10);
}

// Each side's campaign list names its three missions in their order; each
// has its briefing text, an index file whose mission, pictures and map are
// all there with the mission's own date and whose force 1 (the single
// player's force) is of the list's side, and a mission file whose script
// loads with its handlers.
TEST_F(SampleDataTest, TheCampaignListNamesItsThreeMissionsAndEachLoads)
{
    struct Case
    {
        const char* list;
        const missions::BundledMission* missions;
        int32_t side;
    };
    for (const Case& c : {Case{"data/scenarios/us.mis", missions::kBundledMissions, kSideUS},
                          Case{"data/scenarios/china.mis", missions::kChinaCampaignMissions, kSideChina}}) {
        SCOPED_TRACE(c.list);
        CheckCampaignList(c.list, c.missions, c.side);
    }
}

void SampleDataTest::CheckCampaignList(const char* listFile, const missions::BundledMission* bundled, int32_t side)
{
    const fs::path source(apptest::SourceDir());
    const std::vector<std::string> list = Tokens(source / listFile);
    std::vector<std::string> named;
    for (size_t i = 0; i + 1 < list.size(); ++i) {
        if (list[i] == "NumberScenarios") {
            EXPECT_EQ(list[i + 1], std::to_string(missions::kCampaignMissions));
        }
        if (list[i] == "Mission")
            named.push_back(list[i + 1]);
    }
    ASSERT_EQ(named.size(), static_cast<size_t>(missions::kCampaignMissions));
    apptest::CurrentFolderGuard inData(Data());
    for (size_t i = 0; i < named.size(); ++i) {
        SCOPED_TRACE(named[i]);
        EXPECT_EQ(named[i], bundled[i].mName);
        // Title, situation, force configuration, placement.
        EXPECT_EQ(Tokens(source / "data/text/english/MissionBrief" / (named[i] + ".txt")).size(), 4u);
        MissionDescriptor index;
        ASSERT_TRUE(index.ReadFromFile((named[i] + ".idx").c_str()));
        EXPECT_FALSE(index.mPlayableFlagsGiven);
        EXPECT_EQ(index.mForceSide[0], side);
        EXPECT_EQ(index.mForceSide[1], side == kSideUS ? kSideChina : kSideUS);
        EXPECT_TRUE(index.AreFilesPresent());
        EXPECT_TRUE(index.IsFileDateCurrent());
        ScriptVM vm;
        int32_t missionBlock = -1;
        std::string error;
        const std::string mission = (Data() / "scenarios" / (named[i] + ".qve")).string();
        ASSERT_TRUE(script_asm::LoadMissionScript(mission.c_str(), vm, missionBlock, error)) << error;
        for (int event : {0, 1, 2, 10})
            EXPECT_GE(vm.GetEventHandler(event), 0) << "event " << event;
    }
}

// The bundled MiscStrings: fourteen texts, the only '%' of them the one
// "%s" of the fifth (a player's name goes there), the loading steps 7-14.
TEST_F(SampleDataTest, MiscStringsHoldOneNameSlotOnlyInTheLeaveText)
{
    const std::vector<std::string> texts = Tokens(fs::path(apptest::SourceDir()) / "data/text/english/MiscStrings.txt");
    ASSERT_EQ(texts.size(), 14u);
    for (size_t i = 0; i < texts.size(); ++i) {
        const size_t percent = texts[i].find('%');
        if (i == 4) {
            ASSERT_NE(percent, std::string::npos);
            EXPECT_EQ(texts[i].substr(percent, 2), "%s");
            EXPECT_EQ(texts[i].find('%', percent + 1), std::string::npos);
        } else {
            EXPECT_EQ(percent, std::string::npos) << i;
            EXPECT_FALSE(texts[i].empty()) << i;
        }
    }
    EXPECT_EQ(texts[5], "Default address");
    EXPECT_EQ(texts[6].rfind("Loading", 0), 0u);
}

// The battle's small map and the strategic map show the world inside a
// band of MapPanel::kBorder units on every side, with their markers and
// clicks mapped there: each mission's pictures show that part, so the lake
// and the river lie on the picture where the map puts their world points.
TEST_F(SampleDataTest, MapPicturesShowThePartOfTheWorldTheMapsMap)
{
    struct Place
    {
        const char* name;
        float x, y;
        bool water;
    };
    const Place places[] = {
        {"the lake south of the title", 1600.0f, 3400.0f, true},
        {"the river by the road", 3275.0f, 2200.0f, true},
        {"the river further north", 3275.0f, 3000.0f, true},
        {"the ground north of the road", 1500.0f, 2600.0f, false},
        {"the ground east of the lake", 2300.0f, 3600.0f, false},
    };
    const float mapped = sampledata::kSampleExtent - 2.0f * MapPanel::kBorder;
    for (const char* mission : {"ridge1", "ridge2", "ridge3", "gorge1", "river4"})
        for (const char* kind : {"hires", "strat"}) {
            SCOPED_TRACE(std::string(mission) + kind);
            BitmapImage image;
            ASSERT_TRUE(ReadBmp(Data() / "scenarios" / (std::string(mission) + kind + ".bmp"), image));
            const int width = image.mInfoHeader.biWidth;
            const int height = image.mInfoHeader.biHeight;
            ASSERT_EQ(image.mPixels.size(), static_cast<size_t>(width) * height * 3);
            for (const Place& place : places) {
                SCOPED_TRACE(place.name);
                const int x = static_cast<int>((place.x - MapPanel::kBorder) / mapped * static_cast<float>(width));
                const int y = height - 1 - static_cast<int>((place.y - MapPanel::kBorder) / mapped * static_cast<float>(height));
                ASSERT_TRUE(x >= 0 && x < width && y >= 0 && y < height);
                const size_t at = (static_cast<size_t>(y) * width + x) * 3;
                const int first = image.mPixels[at];
                const int last = image.mPixels[at + 2];
                // The water's blue, in either byte order; land is green or brown.
                const bool water = (first >= 130 && last <= 80) || (last >= 130 && first <= 80);
                EXPECT_EQ(water, place.water) << first << " " << last;
            }
        }
}

// The snowing missions' map pictures (the briefing's and small map's
// detailed one and the strategic map's) lie under snow, as their battle
// does: where the summer missions' pictures are green, theirs are light and
// grey-white, in both campaigns.
TEST_F(SampleDataTest, SnowingMissionsMapPicturesAreSnowWhereSummersAreGreen)
{
    struct Share
    {
        double green = 0.0;
        double snow = 0.0;
    };
    // Each pixel's channels in BMP order (blue, green, red): green and
    // snow are told apart the same way in either order.
    const auto shares = [](const BitmapImage& image) {
        Share share;
        const size_t count = image.mPixels.size() / 3;
        for (size_t i = 0; i < count; ++i) {
            const int b = image.mPixels[3 * i], g = image.mPixels[3 * i + 1], r = image.mPixels[3 * i + 2];
            const int low = std::min({r, g, b}), high = std::max({r, g, b});
            share.green += g >= r + 12 && g >= b + 12 ? 1.0 : 0.0;
            share.snow += low >= 110 && high - low <= 40 && g <= b + 8 ? 1.0 : 0.0;
        }
        share.green /= static_cast<double>(std::max<size_t>(count, 1));
        share.snow /= static_cast<double>(std::max<size_t>(count, 1));
        return share;
    };
    struct Case
    {
        const char* mission;
        bool winter;
    };
    const Case cases[] = {{"ridge1", false}, {"ridge2cn", false}, {"ridge3", true}, {"ridge3cn", true}};
    for (const Case& c : cases)
        for (const char* kind : {"hires", "strat"}) {
            SCOPED_TRACE(std::string(c.mission) + kind);
            BitmapImage image;
            ASSERT_TRUE(ReadBmp(Data() / "scenarios" / (std::string(c.mission) + kind + ".bmp"), image));
            const Share share = shares(image);
            if (c.winter) {
                EXPECT_GT(share.snow, 0.6);
                EXPECT_LT(share.green, 0.01);
            } else {
                EXPECT_GT(share.green, 0.5);
                EXPECT_LT(share.snow, 0.05);
            }
        }
}

} // namespace
