// A test world installed in a scratch folder: the path manager points at it
// and the language list holds "english", so the text, scenario and save
// folders are real folders below it.
#pragma once

#include <memory>
#include <string>

#include "app/LanguageManager.h"
#include "fixtures/TempFolder.h"
#include "game/GameTestWorld.h"

namespace gametest {

class InstalledGame
{
public:
    InstalledGame()
    {
        mFolder.Write("text/languages.dir", "1\nenglish\n");
        mFolder.MakeDir("text/english");
        mWorld.mApp.mPathManager->SetInstallFolder(String(mFolder.Win().c_str()));
        mLanguages->Load(mWorld.mApp.mPathManager->mTextFolder);
        mWorld.mApp.mLanguageManager = mLanguages.get();
    }
    ~InstalledGame() { mWorld.mApp.mLanguageManager = nullptr; }
    InstalledGame(const InstalledGame&) = delete;
    InstalledGame& operator=(const InstalledGame&) = delete;

    RulesEngine& Rules() { return mWorld.Rules(); }

    TempFolder mFolder;
    std::unique_ptr<LanguageManager> mLanguages = std::make_unique<LanguageManager>();
    World mWorld;
};

// A String's text, "" for a String without buffer.
inline std::string Str(const String& s)
{
    const char* text = s;
    return text != nullptr ? text : "";
}

// The head of a mission file: signature, version 9, the time stamp.
inline std::string MissionFileHead(int32_t stamp)
{
    std::string bytes = "QVE ";
    for (const int32_t value : {int32_t{9}, stamp}) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes += static_cast<char>((static_cast<uint32_t>(value) >> shift) & 0xFF);
    }
    return bytes;
}

} // namespace gametest
