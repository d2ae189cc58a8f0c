// The typed look-ups screens bind their controls with: Find (direct
// children), FindBelow (the whole subtree, depth first) and FindOptional
// (a child a layout may leave out). A missing name or a wrong type gives
// null and one log line naming the widget and the wanted type.
#include <gtest/gtest.h>

#include <functional>

#include "UITestSupport.h"
#include "ui/VButton.h"
#include "ui/VSlider.h"
#include "ui/VStaticText.h"

namespace {

using namespace ui_test;

// The child is made with new and handed to the parent under its name. The fixture deletes only the
// screen, so the returned pointer is for comparing and calling, and must not be used once the
// screen is gone.
template <class T> T* AddNamed(VContainer& parent, const char* name)
{
    auto* child = new T();
    child->mName = name;
    parent.AddChild(child);
    return child;
}

// Builds its widget tree by hand rather than from a layout: the screen holds Panel, Ok, Title and
// a button Twin, and Panel holds the button Deep and a static text also named Twin. The tree hangs
// outside the manager, so the fixture itself must free it.
class TypedFindTest : public UITest
{
protected:
    void SetUp() override
    {
        // Goes first, because it installs the log sink that fills LogLines() and starts the
        // renderer before any widget is made.
        UITest::SetUp();
        mOwnedScreen = std::make_unique<VContainer>();
        mOwnedScreen->mName = "Screen";
        // "Twin" lies both inside Panel and, later, directly on the screen:
        // the depth-first walk reaches the nested one first.
        mPanel = AddNamed<VContainer>(Screen(), "Panel");
        mDeep = AddNamed<VButton>(*mPanel, "Deep");
        mNestedTwin = AddNamed<VStaticText>(*mPanel, "Twin");
        mOk = AddNamed<VButton>(Screen(), "Ok");
        mTitle = AddNamed<VStaticText>(Screen(), "Title");
        AddNamed<VButton>(Screen(), "Twin");
        // Drops anything logged while the tree was built, since the tests count lines exactly.
        LogLines().clear();
    }

    void TearDown() override
    {
        mOwnedScreen.reset();
        UITest::TearDown();
    }

    VContainer& Screen() const { return *mOwnedScreen; }

    // Counts lines, not occurrences: a line holding the fragment twice adds one. The match is a
    // plain, case-sensitive substring search.
    int LinesWith(const std::string& fragment) const
    {
        int count = 0;
        for (const std::string& line : LogLines())
            count += line.find(fragment) != std::string::npos ? 1 : 0;
        return count;
    }

    std::unique_ptr<VContainer> mOwnedScreen;
    // These pointers look into the tree and own nothing; they dangle once mOwnedScreen is reset.
    VContainer* mPanel = nullptr;
    VButton* mDeep = nullptr;
    VStaticText* mNestedTwin = nullptr;
    VButton* mOk = nullptr;
    VStaticText* mTitle = nullptr;
};

TEST_F(TypedFindTest, FindsTheRightTypeOrLogsWhyNot)
{
    using Look = std::function<VComponent*(const VContainer&)>;
    struct Case
    {
        const char* name;
        Look look;
        VComponent* expected;
        // The one line logged, or null for none.
        const char* logged;
    };
    VComponent* const none = nullptr;
    // A container logs a name and type pair once, and emptying LogLines() does not touch that
    // record. The cases share one screen, so each case that expects a line needs a pair that no
    // earlier case has failed on there.
    const Case cases[] = {
        {"direct child of the type", [](const VContainer& c) { return c.Find<VButton>("Ok"); }, mOk, nullptr},
        {"a base of its type will do", [](const VContainer& c) { return c.Find<VComponent>("Title"); },
         mTitle, nullptr},
        {"wrong type", [](const VContainer& c) { return c.Find<VButton>("Title"); }, none,
         "VContainer \"Screen\": widget \"Title\" is a VStaticText, not a VButton"},
        {"missing", [](const VContainer& c) { return c.Find<VSlider>("Volume"); }, none,
         "VContainer \"Screen\": missing widget \"Volume\" (wanted VSlider)"},
        {"names are case-sensitive", [](const VContainer& c) { return c.Find<VButton>("ok"); }, none,
         "missing widget \"ok\" (wanted VButton)"},
        {"Find does not descend", [](const VContainer& c) { return c.Find<VButton>("Deep"); }, none,
         "missing widget \"Deep\" (wanted VButton)"},
        {"FindBelow descends", [](const VContainer& c) { return c.FindBelow<VButton>("Deep"); }, mDeep,
         nullptr},
        {"FindBelow takes the first in depth-first order",
         [](const VContainer& c) { return c.FindBelow<VStaticText>("Twin"); }, mNestedTwin, nullptr},
        {"FindBelow checks the type of that first one",
         [](const VContainer& c) { return c.FindBelow<VButton>("Twin"); }, none,
         "widget \"Twin\" is a VStaticText, not a VButton"},
        {"FindBelow missing", [](const VContainer& c) { return c.FindBelow<VButton>("Nowhere"); }, none,
         "missing widget \"Nowhere\" (wanted VButton)"},
        {"FindBelow on a nested container",
         [](const VContainer& c) { return c.Find<VContainer>("Panel")->FindBelow<VButton>("Deep"); }, mDeep,
         nullptr},
        {"optional and absent: no line",
         [](const VContainer& c) { return c.FindOptional<VSlider>("TextSlider"); }, none, nullptr},
        {"optional but of the wrong type", [](const VContainer& c) { return c.FindOptional<VSlider>("Ok"); },
         none, "widget \"Ok\" is a VButton, not a VSlider"},
    };
    for (const Case& c : cases) {
        LogLines().clear();
        EXPECT_EQ(c.look(Screen()), c.expected) << c.name;
        if (c.logged == nullptr) {
            EXPECT_TRUE(LogLines().empty())
                << c.name << ": " << (LogLines().empty() ? "" : LogLines().front());
        } else {
            // Fatal on any other count, so that front() below is not called on an empty list.
            ASSERT_EQ(LogLines().size(), 1u) << c.name;
            EXPECT_NE(LogLines().front().find(c.logged), std::string::npos)
                << c.name << ": " << LogLines().front();
        }
    }
}

TEST_F(TypedFindTest, AFailedLookUpIsLoggedOncePerNameAndType)
{
    // A screen that looks a control up every frame.
    for (int frame = 0; frame < 5; ++frame) {
        // Ten failed look-ups in all, from two name and type pairs over five rounds, leave two
        // lines.
        EXPECT_EQ(Screen().Find<VButton>("Missing"), nullptr);
        EXPECT_EQ(Screen().Find<VButton>("Title"), nullptr);
    }
    EXPECT_EQ(LinesWith("\"Missing\""), 1);
    EXPECT_EQ(LinesWith("\"Title\""), 1);

    // Another wanted type of the same name is another fault.
    EXPECT_EQ(Screen().Find<VSlider>("Missing"), nullptr);
    // The count includes the line from the loop: one for VButton and one for VSlider.
    EXPECT_EQ(LinesWith("\"Missing\""), 2);

    // Each container keeps its own record.
    EXPECT_EQ(mPanel->Find<VButton>("Missing"), nullptr);
    EXPECT_EQ(LinesWith("VContainer \"Panel\": missing widget \"Missing\""), 1);
    // The four are Missing as VButton, Title as VButton and Missing as VSlider on the screen, and
    // Missing as VButton on Panel.
    EXPECT_EQ(LogLines().size(), 4u);
}

TEST_F(TypedFindTest, LayoutWidgetsAreFoundByTheirLoadedType)
{
    // Each closing brace ends one widget, so OkBtn and DialogText lie in Dialog, and Dialog lies
    // in Root.
    ASSERT_TRUE(Load("VContainer Root 0 0 640 480\n"
                     "VContainer Dialog 0 0 200 100\n"
                     "VButton OkBtn 0 0 10 10\n"
                     "}\n"
                     "VStaticText DialogText 0 20 100 10\n"
                     "}\n"
                     "}\n"
                     "}\n"));
    ASSERT_NE(Root(), nullptr);
    auto* dialog = Root()->Find<VContainer>("Dialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog->Find<VButton>("OkBtn"), nullptr);
    EXPECT_EQ(dialog->Find<VButton>("DialogText"), nullptr);
    // The text is two levels below the root, hence the subtree search; it must give the same
    // object as the dialog's own untyped look-up.
    EXPECT_EQ(Root()->FindBelow<VStaticText>("DialogText"), dialog->FindChild("DialogText"));
    EXPECT_EQ(LinesWith("widget \"DialogText\" is a VStaticText, not a VButton"), 1);
}

} // namespace
