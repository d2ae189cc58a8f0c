// Options of a scratch install folder and registry, made the application's
// for as long as the scope lives; the previous options come back after it.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "app/GameApp.h"
#include "app/Options.h"
#include "core/String.h"
#include "fixtures/TempFolder.h"

class OptionsScope
{
public:
    explicit OptionsScope(GameApp& app) : mApp(app), mOld(app.mOptions)
    {
        const char* old = std::getenv("BRANNOCH_REGISTRY");
        mOldRegistry = old != nullptr ? old : "";
        setenv("BRANNOCH_REGISTRY", mFolder.Posix("registry").c_str(), 1);
        mOptions = std::make_unique<Options>(String(mFolder.Win().c_str()));
        mApp.mOptions = mOptions.get();
    }
    ~OptionsScope()
    {
        mApp.mOptions = mOld;
        mOptions.reset();
        if (mOldRegistry.empty())
            unsetenv("BRANNOCH_REGISTRY");
        else
            setenv("BRANNOCH_REGISTRY", mOldRegistry.c_str(), 1);
    }
    OptionsScope(const OptionsScope&) = delete;
    OptionsScope& operator=(const OptionsScope&) = delete;

    Options& Get() { return *mOptions; }

private:
    GameApp& mApp;
    Options* mOld;
    TempFolder mFolder;
    std::string mOldRegistry;
    std::unique_ptr<Options> mOptions;
};
