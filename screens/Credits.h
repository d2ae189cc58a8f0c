// The three credits pages (switcher screens 1, 19 and 20), which behave as
// the tabs of one notebook: each page carries the tab buttons "CreditsBtn",
// "Credits1Btn" and "Credits2Btn" and "ExitBtn"; the rest of a page is
// layout content the code never touches. Tab steps 1 -> 19 -> 20 -> 1;
// Escape and "ExitBtn" go back to the main menu.
#pragma once

#include "screens/ProcessContainer.h"

class CreditsPage : public ProcessContainer
{
public:
    static constexpr int kPageCount = 3;
    // The pages' tab buttons, first page first.
    static const char* const kTabButtonNames[kPageCount];
    // The pages' switcher indices, first page first.
    static const int kPageScreens[kPageCount];

    // page: 0, 1 or 2.
    explicit CreditsPage(int page);
    ~CreditsPage() override;

    // Sets the page's own tab button on.
    void FinishLoad() override;
    // "ExitBtn" activated goes to the main menu; a foreign tab button
    // pressed is set off and opens its page. Any type-24 or type-29 message
    // with a sender is handled; the rest is not, and the container never
    // sees it.
    bool HandleMessage(const UIMessage& msg) override;
    // Tab opens the next page, Escape the main menu.
    bool OnChar(const UIMessage& msg) override;

    int GetPage() const { return mPage; }

private:
    int mPage;
};

class Credits final : public CreditsPage
{
public:
    Credits() : CreditsPage(0) {}
    const String& GetClassName() const override;
};

class Credits1 final : public CreditsPage
{
public:
    Credits1() : CreditsPage(1) {}
    const String& GetClassName() const override;
};

class Credits2 final : public CreditsPage
{
public:
    Credits2() : CreditsPage(2) {}
    const String& GetClassName() const override;
};
