/*
 * Drives three credits pages that act as one set of tabs, with mPage as the only state and as the
 * index into both tables. A pressed foreign tab or the Tab key leads to another page through the
 * screen switcher, while the exit button and Escape lead to the main menu. The three small classes
 * differ only in page number and class name.
 */
#include "screens/Credits.h"

#include "app/AppAccess.h"
#include "screens/ComponentNames.h"
#include "screens/ScreenSwitcher.h"
#include "screens/ScreenWidgets.h"
#include "ui/UIMessage.h"
#include "ui/VButton.h"

// Both tables run in page order, so a name found at an index opens the screen at that same index.
const char* const CreditsPage::kTabButtonNames[kPageCount] = {"CreditsBtn", "Credits1Btn", "Credits2Btn"};
const int CreditsPage::kPageScreens[kPageCount] = {ScreenSwitcher::kCredits, ScreenSwitcher::kCredits1,
                                                   ScreenSwitcher::kCredits2};

CreditsPage::CreditsPage(int page) : mPage(page) {}

CreditsPage::~CreditsPage() = default;

void CreditsPage::FinishLoad()
{
    VComponent::FinishLoad();
    // Each page shows its own tab pressed.
    if (auto* own = Find<VButton>(kTabButtonNames[mPage]))
        own->SetOn(true);
}

bool CreditsPage::HandleMessage(const UIMessage& msg)
{
    if (msg.sender == nullptr || (msg.type != kUIActivated && msg.type != kUIPressed))
        return false;
    const String& name = msg.sender->mName;
    if (msg.type == kUIActivated) {
        if (name == "ExitBtn")
            SwitchAppScreen(ScreenSwitcher::kMainMenu);
        return true;
    }
    for (int page = 0; page < kPageCount; ++page) {
        // The page's own tab is passed over, so pressing it neither sets it off nor reloads the
        // screen.
        if (page == mPage || !(name == kTabButtonNames[page]))
            continue;
        // Set off before leaving, so the page shows only its own tab when
        // it is shown again.
        if (auto* button = dynamic_cast<VButton*>(msg.sender))
            button->SetOn(false);
        SwitchAppScreen(kPageScreens[page]);
        break;
    }
    return true;
}

bool CreditsPage::OnChar(const UIMessage& msg)
{
    if (msg.type != kUIChar)
        return false;
    if (msg.param1 == kKeyTab) {
        // The remainder wraps the last page to the first: page 2 gives (2 + 1) % 3 = 0.
        SwitchAppScreen(kPageScreens[(mPage + 1) % kPageCount]);
        return true;
    }
    if (msg.param1 == kKeyEscape) {
        SwitchAppScreen(ScreenSwitcher::kMainMenu);
        return true;
    }
    return false;
}

const String& Credits::GetClassName() const
{
    return kTypeCredits;
}

const String& Credits1::GetClassName() const
{
    return kTypeCredits1;
}

const String& Credits2::GetClassName() const
{
    return kTypeCredits2;
}
