// The widget container: drawing and hit order, bringing to front, Tab focus,
// moving and hiding subtrees, characters for editable fields, and the text
// dump written by SaveFile and read back by LoadFile.
#include <gtest/gtest.h>

#include <fstream>

#include "UITestSupport.h"
#include "ui/VSlider.h"
#include "ui/VStaticText.h"
#include "ui/VTextComponent.h"

namespace {

using namespace ui_test;

// Builds small widget trees, by hand with Stack or from layout text with Load, and checks how a
// container orders its children and passes work down to them. A child keeps the index it got on
// creation, while mZOrder lists those indices from back to front and settles both drawing and hit
// testing. Key focus goes through the manager's role 4, which the Tab, show and typing cases
// depend on. The last cases save a subtree, read it into a fresh container and compare the two,
// then feed LoadFile broken text.
class ContainerTest : public UITest
{
protected:
    // A container of n plain children, all at the same place.
    static std::unique_ptr<VContainer> Stack(int n)
    {
        auto container = std::make_unique<VContainer>();
        container->SetDefaultAttributes();
        container->SetSize(50, 50);
        for (int i = 0; i < n; ++i) {
            VComponent* child = new VComponent();
            child->SetDefaultAttributes();
            child->mName = ("C" + std::to_string(i)).c_str();
            child->SetSize(10, 10);
            // A different colour for each child, so that one pixel tells which of them lies on
            // top.
            child->mColor = 0x100 + i;
            // AddChild returns the new child's index, counted from 0 in order of creation.
            EXPECT_EQ(container->AddChild(child), i);
        }
        return container;
    }

    // Copies the drawing order into a plain vector for comparison. The last entry is the child on
    // top.
    static std::vector<int> Order(const VContainer& container)
    {
        return std::vector<int>(container.mZOrder.begin(), container.mZOrder.end());
    }
};

TEST_F(ContainerTest, LaterChildrenLieOnTopUntilBroughtToFront)
{
    auto container = Stack(3);
    // A null child is refused with -1, and the order checked next shows that nothing was added.
    EXPECT_EQ(container->AddChild(nullptr), -1);
    EXPECT_EQ(Order(*container), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(container->HitTest(5, 5), container->GetChild(2));

    auto target = MakeSurface(20, 20);
    container->Draw(target.get());
    // All three children cover (0, 0), so the pixel keeps the colour of the one drawn last.
    EXPECT_EQ(Pixel(*target, 0, 0), 0x102);

    container->BringToFront(container->GetChild(0));
    EXPECT_EQ(Order(*container), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(container->HitTest(5, 5), container->GetChild(0));
    container->Draw(target.get());
    EXPECT_EQ(Pixel(*target, 0, 0), 0x100);

    // Not cumulative: the second call starts again from creation order.
    container->BringToFront(container->GetChild(1));
    // Taken from creation order 0, 1, 2, moving child 1 to the end gives 0, 2, 1. Building on the
    // order before, 1, 2, 0, would have given 2, 0, 1.
    EXPECT_EQ(Order(*container), (std::vector<int>{0, 2, 1}));
}

TEST_F(ContainerTest, FindChildIsExactAndLooksOnlyOneLevelDown)
{
    auto container = Stack(3);
    // Now children 0 and 2 share a name, which shows which duplicate FindChild returns.
    container->GetChild(2)->mName = "C0";
    EXPECT_EQ(container->FindChild("C0"), container->GetChild(2)) << "searched from the last child";
    // Upper and lower case count as different.
    EXPECT_EQ(container->FindChild("c1"), nullptr);
    VContainer* inner = new VContainer();
    inner->mName = "Inner";
    VComponent* deep = new VComponent();
    deep->mName = "Deep";
    inner->AddChild(deep);
    container->AddChild(inner);
    // A grandchild is out of reach from here; a caller has to find "Inner" first and search that
    // in turn.
    EXPECT_EQ(container->FindChild("Deep"), nullptr);
    EXPECT_EQ(container->FindChild("Inner"), inner);
}

TEST_F(ContainerTest, TabMovesTheFocusAmongTabTargetsAndWraps)
{
    auto container = Stack(4);
    // 9 is the key code of Tab.
    const UIMessage tab(kUIDown, 9, 0);
    EXPECT_FALSE(container->OnKeyDown(tab)) << "without tab_changes_focus";
    container->mTabChangesFocus = true;
    // The flag alone is not enough: with no child marked as a tab target the key is not taken and
    // no child gets the focus.
    EXPECT_FALSE(container->OnKeyDown(tab));
    EXPECT_EQ(container->mFocusedChild, -1) << "no TAB_TARGET child";

    container->GetChild(1)->SetAttribute(kAttrTabTarget, true);
    container->GetChild(3)->SetAttribute(kAttrTabTarget, true);
    // Starting from -1, the first Tab goes to child 1 and the second to child 3, and the third
    // wraps round to 1. Children 0 and 2 are skipped because they are not tab targets.
    const int expected[] = {1, 3, 1};
    for (int focused : expected) {
        container->OnKeyDown(tab);
        EXPECT_EQ(container->mFocusedChild, focused);
        // mFocusedChild, role 4 and the highlight have to move together, so all three are checked
        // after each key.
        EXPECT_EQ(mManager->GetRoleComponent(4), container->GetChild(focused));
        EXPECT_TRUE(container->GetChild(focused)->IsAttribute(kAttrHighlighted));
        // With targets 1 and 3, 4 - focused gives the other one: 4 - 1 = 3 and 4 - 3 = 1. The
        // child that had the focus must lose its highlight.
        EXPECT_FALSE(container->GetChild(4 - focused)->IsAttribute(kAttrHighlighted));
    }
    EXPECT_FALSE(container->OnKeyDown(UIMessage(kUIDown, 13, 0)));
}

TEST_F(ContainerTest, ActivationFromAStrangerClearsTheFocusedChild)
{
    auto container = Stack(2);
    // The last argument is the sender, which the container looks up among its own children to get
    // the index.
    container->HandleMessage(UIMessage(kUIActivated, 0, 0, container->GetChild(1)));
    EXPECT_EQ(container->mFocusedChild, 1);
    VComponent stranger;
    // A sender that is not a child resets the index to -1 instead of leaving the old one in place.
    container->HandleMessage(UIMessage(kUIActivated, 0, 0, &stranger));
    EXPECT_EQ(container->mFocusedChild, -1);
}

TEST_F(ContainerTest, MovingMovesTheWholeSubtreeByTheStepMade)
{
    auto outer = Stack(1);
    VContainer* inner = new VContainer();
    inner->SetDefaultAttributes();
    VComponent* leaf = new VComponent();
    inner->AddChild(leaf);
    outer->AddChild(inner);
    // The leaf starts at (0, 0), so its new position equals the step made by the outermost
    // container, two levels up.
    outer->MoveTo(20, 30, false);
    EXPECT_EQ(leaf->mX, 20);
    EXPECT_EQ(leaf->mY, 30);
    outer->MoveBy(-50, 5, true);   // cut at the left edge: a step of -20
    EXPECT_EQ(outer->mX, 0);
    // The subtree must follow the step really made, 20 - 20 = 0. Passing on the requested -50
    // would put the leaf at -30 and tear the tree apart.
    EXPECT_EQ(leaf->mX, 0);
    EXPECT_EQ(leaf->mY, 35);
    EXPECT_EQ(outer->GetChild(0)->mX, 0);
}

TEST_F(ContainerTest, HideCommandTakesTheSubtreeOutOfDrawingAndHitting)
{
    auto outer = Stack(0);
    VContainer* panel = new VContainer();
    panel->SetDefaultAttributes();
    panel->SetSize(50, 50);
    VComponent* leaf = new VComponent();
    leaf->SetDefaultAttributes();
    leaf->SetSize(10, 10);
    leaf->mColor = 0x00F0;
    panel->AddChild(leaf);
    outer->AddChild(panel);
    auto target = MakeSurface(20, 20);

    // Only the panel is told to hide; the leaf inside has to disappear along with it.
    panel->HandleMessage(UIMessage(kUIHide));
    EXPECT_FALSE(panel->IsAttribute(kAttrVisible));
    // With the panel out of the way the point falls through to the outer container itself.
    EXPECT_EQ(outer->HitTest(5, 5), outer.get());
    outer->Draw(target.get());
    EXPECT_EQ(CountPixels(*target, 0x00F0), 0);

    panel->HandleMessage(UIMessage(kUIShow));
    EXPECT_EQ(outer->HitTest(5, 5), leaf);
    outer->Draw(target.get());
    // The fill leaves out the last column and row, so the 10 x 10 leaf paints 9 * 9 = 81 pixels.
    EXPECT_EQ(CountPixels(*target, 0x00F0), 81);
}

TEST_F(ContainerTest, ShownKeyTargetTakesTheKeyFocus)
{
    auto container = Stack(0);
    container->SetAttribute(kAttrKeyTarget, true);
    // Hidden first, so that the next call is a real change from hidden to shown.
    container->Show(false);
    container->Show(true);
    EXPECT_EQ(mManager->GetRoleComponent(4), container.get());
}

TEST_F(ContainerTest, EnableReachesEveryChild)
{
    auto container = Stack(2);
    container->Enable(true);
    // The two checks look at different children, so reaching just the first or the last would not
    // pass.
    EXPECT_TRUE(container->GetChild(0)->IsAttribute(kAttrEnabled));
    container->Enable(false);
    EXPECT_FALSE(container->GetChild(1)->IsAttribute(kAttrEnabled));
}

TEST_F(ContainerTest, CharactersGoToEditableFieldsAndForwardingDoesNotLoop)
{
    // ReadOnly comes before Entry but lacks the EDITABLE style, so characters have to pass it by
    // to reach the second field.
    ASSERT_TRUE(Load("VContainer Root 0 0 640 480\n"
                     "VContainer Panel 0 0 300 100\n"
                     "VTextComponent ReadOnly 0 0 100 20\n"
                     "}\n"
                     "VTextComponent Entry 0 30 100 20\n"
                     ".set_style EDITABLE\n"
                     "}\n"
                     "}\n"
                     "}\n"));
    auto* entry = FindAs<VTextComponent>("Panel/Entry");
    auto* readOnly = FindAs<VTextComponent>("Panel/ReadOnly");
    auto* panel = FindAs<VContainer>("Panel");
    ASSERT_TRUE(entry && readOnly && panel);
    entry->SetFont(MakeFont());
    readOnly->SetFont(MakeFont());
    // The root offers the character to the panel, which forwards it to the
    // root again first: the circle ends there.
    panel->mForwardToParent = true;
    // Typed characters go to the holder of role 4, so the root is where they enter the tree.
    mManager->SetRoleComponent(Root(), 4);
    mManager->Type("ab");
    // Exactly two letters: if the circle handed a character over twice, it would show here as a
    // repeated letter.
    EXPECT_EQ(entry->mText, "ab");
    EXPECT_EQ(readOnly->mText, "");
}

TEST_F(ContainerTest, DumpReadsBackWithNamesAndTextsThatHoldBlanks)
{
    // The values are chosen to be awkward to read back: names and texts with blanks, a "//" inside
    // quotes that must not start a comment, an empty text, and a slider that builds children of
    // its own.
    ASSERT_TRUE(Load("VContainer Root 0 0 640 480\n"
                     "VContainer \"New Campaign\" 10 20 300 200\n"
                     ".set_help_text \"a help // text\"\n"
                     ".set_sound \"click sound.wav\"\n"
                     ".set_transparent_color 1 2 3\n"
                     ".tab_changes_focus\n"
                     "VButton \"Ok Button\" 5 6 70 20\n"
                     ".set_text \"Go ~Now\"\n"
                     ".set_style BUTTON_TOGGLE\n"
                     ".set_pressed_color 1 2 3\n"
                     "}\n"
                     "VStaticText Label 5 30 70 20\n"
                     ".set_text \"\"\n"
                     "}\n"
                     "VTextComponent Entry 5 60 100 20\n"
                     ".set_text \"two words\"\n"
                     ".set_max_chars 12\n"
                     "}\n"
                     "VSlider Volume 5 90 100 16\n"
                     ".set_range 0 10\n"
                     ".set_slider_value 7\n"
                     ".set_scrollbar\n"
                     "}\n"
                     "}\n"
                     "}\n"));
    auto* panel = FindAs<VContainer>("New Campaign");
    ASSERT_NE(panel, nullptr);
    const std::string path = mFolder->Spell("dump.txt");
    ASSERT_TRUE(panel->SaveFile(String(path.c_str())));

    // The dump of the panel is read into this container itself and not added as a child, so name,
    // geometry and attributes must all come from the text.
    VContainer copy;
    copy.SetDefaultAttributes();
    ASSERT_TRUE(copy.LoadFile(String(path.c_str())));
    EXPECT_EQ(copy.mName, "New Campaign");
    EXPECT_EQ(copy.mHelpText, "a help // text");
    EXPECT_EQ(copy.mSound, "click sound.wav");
    EXPECT_TRUE(copy.mHasTransparentColor);
    EXPECT_EQ(copy.mTransparentBlue, 3);
    EXPECT_TRUE(copy.mTabChangesFocus);
    EXPECT_EQ(copy.mRelX, 10);
    EXPECT_EQ(copy.mAttributes, panel->mAttributes);
    ASSERT_EQ(copy.ChildCount(), panel->ChildCount());

    auto* button = dynamic_cast<VButton*>(copy.FindChild("Ok Button"));
    ASSERT_NE(button, nullptr);
    // The label is stored without its tilde, so the hot key has to survive the trip as well: in
    // "Go Now" the 'N' stands at index 3.
    EXPECT_EQ(button->mText, "Go Now");
    EXPECT_EQ(button->mHotkeyChar, 'N');
    EXPECT_EQ(button->mHotkeyIndex, 3);
    EXPECT_EQ(button->mStyle, VButton::kStyleToggle);
    EXPECT_EQ(button->mPressedColor, 0x030201u);
    auto* label = dynamic_cast<VStaticText*>(copy.FindChild("Label"));
    ASSERT_NE(label, nullptr);
    // The dump is read token by token, so an empty text must still be written as a quoted pair, or
    // the values after it would be read one place too early.
    EXPECT_EQ(label->mText, "");
    auto* entry = dynamic_cast<VTextComponent*>(copy.FindChild("Entry"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->mText, "two words");
    EXPECT_EQ(entry->mMaxChars, 12);
    auto* slider = dynamic_cast<VSlider*>(copy.FindChild("Volume"));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetValue(), 7);
    EXPECT_EQ(slider->mMax, 10);
    EXPECT_NE(slider->mThumb, nullptr);
    EXPECT_NE(slider->mPrevious, nullptr);
    // The scrollbar's two arrows and thumb are saved like other children. If loading made them
    // again on top of those read, there would be 6.
    EXPECT_EQ(slider->ChildCount(), 3) << "the arrows and thumb are read, not made again";
}

TEST_F(ContainerTest, BrokenDumpsFailCleanly)
{
    auto container = Stack(1);
    // A missing folder makes saving fail; it is not created.
    EXPECT_FALSE(container->SaveFile(String(mFolder->Spell("no-such-folder\\dump.txt").c_str())));

    VContainer target;
    EXPECT_FALSE(target.LoadFile(String(mFolder->Spell("missing.txt").c_str())));
    // The line announces 2 children but stops after the type name of the first.
    const std::string truncated = mFolder->Write("short.txt", "VContainer Root 0 0 10 10 64 -1 100 0 -1 \"\" 0 0 0 0 0 2 VButton");
    EXPECT_FALSE(target.LoadFile(String(truncated.c_str())));
    EXPECT_TRUE(HasLogLine("ends early or is broken"));

    // Deep nesting is refused rather than followed down the stack.
    std::string deep;
    // Each line is a container that announces one child, the next line, so 200 lines nest 200
    // levels deep. The log check below shows that the depth limit ended the load and not the end
    // of the text.
    for (int i = 0; i < 200; ++i)
        deep += "VContainer N 0 0 1 1 0 -1 100 0 -1 \"\" 0 0 0 0 0 1\n";
    VContainer nested;
    EXPECT_FALSE(nested.LoadFile(String(mFolder->Write("deep.txt", deep).c_str())));
    EXPECT_TRUE(HasLogLine("nested deeper than"));

    // A huge child count with nothing behind it ends at the first missing token.
    VContainer counted;
    // The count is the largest signed 32-bit value. A reader that reserved room for it, or kept
    // looping after the text ran out, would exhaust memory or time instead of returning false.
    EXPECT_FALSE(counted.LoadFile(String(
        mFolder->Write("count.txt", "VContainer R 0 0 1 1 0 -1 100 0 -1 \"\" 0 0 0 0 0 2147483647 Unknown 1 2 3")
            .c_str())));
}

} // namespace
