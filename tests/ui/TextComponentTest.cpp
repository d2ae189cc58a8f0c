// The text component: typing with its filters and limit, Backspace, Enter,
// Escape, the clipboard keys (pasting filtered, passwords kept off the
// clipboard), key notifications, line layout, loaded text files, the
// blinking cursor and the drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "UITestSupport.h"
#include "common/renderer/BitmapFont.h"
#include "platform/win32/TimeFunctions.h"
#include "ui/VTextComponent.h"

namespace {

using namespace ui_test;

// The time returned by FakeClock. Tests move it by hand, so the blinking cursor depends on no real
// delay.
DWORD gNow = 0;
DWORD FakeClock()
{
    return gNow;
}

// Fixture for the text component. Keys go through the manager to whatever holds role 4, so most
// tests drive the field as the window would, and some take the focus away to test or hide the
// cursor.
class TextComponentTest : public UITest
{
protected:
    // A root with the field "Entry" at (10, 10), 200 x 20, with the given
    // keyword lines and the 8 x 10 test font, holding the key focus.
    VTextComponent* Make(const std::string& keywords, int width = 200)
    {
        // Lets a test call Make several times. The earlier field goes with its root, so anything
        // needed from it must be copied before the next call.
        mManager->DeleteRoot();
        EXPECT_TRUE(Load("RecordingContainer Root 0 0 640 480\n"
                         "VTextComponent Entry 10 10 " + std::to_string(width) + " 20\n" + keywords +
                         "}\n"
                         "VComponent Other 300 300 10 10\n"
                         "}\n"
                         "}\n"));
        auto* field = FindAs<VTextComponent>("Entry");
        field->SetFont(MakeFont(8, 10));
        // The focus is given before the journal is cleared, so neither loading nor focusing leaves
        // entries in it. "Other" exists to take a role away from the field.
        mManager->SetRoleComponent(field, 4);
        Journal().clear();
        return field;
    }
    // Control has to be down before the key arrives, and is released last so that later keys are
    // plain ones again.
    void Control(int key)
    {
        mManager->Key(WM_KEYDOWN, VK_CONTROL);
        mManager->Key(WM_KEYDOWN, key);
        mManager->Key(WM_KEYUP, key);
        mManager->Key(WM_KEYUP, VK_CONTROL);
    }
    // The line starts followed by the length of the text, so n lines give n + 1 numbers. They are
    // copied into a plain vector to compare with the expected lists.
    std::vector<int> Boundaries(const VTextComponent& field)
    {
        return std::vector<int>(field.mLineStarts.begin(), field.mLineStarts.end());
    }
};

TEST_F(TextComponentTest, FiltersSwallowWhatTheyDoNotAccept)
{
    struct Case
    {
        const char* style;
        const char* typed;
        const char* kept;
    };
    // The number filter drops blanks as well as letters. The address filter keeps digits, dots and
    // the colon before a port.
    const Case cases[] = {
        {".set_style EDITABLE\n", "Hi there!", "Hi there!"},
        {".set_style EDITABLE NUMBERS_ONLY\n", "a1b2 3", "123"},
        {".set_style EDITABLE IP_ADDRESS\n", "192.168.0.1:80x/", "192.168.0.1:80"},
    };
    for (const Case& c : cases) {
        VTextComponent* field = Make(c.style);
        // A rejected character still counts as handled, so it goes no further than the field. The
        // cast keeps characters above 127 from turning negative.
        for (const char* p = c.typed; *p; ++p)
            EXPECT_TRUE(mManager->Send(WM_CHAR, static_cast<unsigned char>(*p), 0)) << c.style << *p;
        EXPECT_EQ(field->mText, c.kept) << c.style;
        // The cursor is the index of the character it follows, not the place after it: 2 for
        // "123", and -1 at the very start.
        EXPECT_EQ(field->mCursor, field->mText.Length() - 1);
        EXPECT_EQ(field->mCursorX, field->mFont->GetStringWidth(field->mText) + 1) << c.style;
        mManager->DeleteRoot();
    }
}

TEST_F(TextComponentTest, CharacterLimit)
{
    VTextComponent* field = Make(".set_style EDITABLE\n.set_max_chars 3\n");
    mManager->Type("abcd");
    EXPECT_EQ(field->mText, "abc");
    // The limit holds for text set from code too, which is cut at its end.
    field->SetText(String("uvwxyz"));
    EXPECT_EQ(field->mText, "uvw");
    field->InsertAt(String("q"), 3);
    EXPECT_EQ(field->mText, "uvw");
    // A negative position counts as the start. "q" goes before "uvw" and the limit then takes the
    // last letter, leaving "quv"; inserted at 3 the "q" itself was the one cut.
    field->InsertAt(String("q"), -5);
    EXPECT_EQ(field->mText, "quv");
    // A field that lost the focus still keeps to its limit.
    mManager->SetRoleComponent(Find("Other"), 4);
    EXPECT_EQ(field->mCursor, -1);
    // Called directly, because the manager now sends characters to the other component.
    EXPECT_TRUE(field->OnChar(UIMessage(kUIChar, 'z', 0)));
    EXPECT_EQ(field->mText, "quv");
}

TEST_F(TextComponentTest, PastingGoesThroughTheFiltersAndTheLimit)
{
    struct Case
    {
        const char* keywords;
        const char* before;
        const char* clipboard;
        const char* after;
    };
    // Unwanted characters are left out one by one and the rest of the paste is kept: "2x3", a line
    // break and "4" add "234". Control characters and tabs are dropped even without a filter, the
    // limit cuts "abcdefgh" to five letters, and a field without EDITABLE takes nothing.
    const Case cases[] = {
        {".set_style EDITABLE\n", "ab", "cd ef", "abcd ef"},
        {".set_style EDITABLE NUMBERS_ONLY\n", "1", "2x3\r\n4", "1234"},
        {".set_style EDITABLE IP_ADDRESS\n", "", "10.0.0.1:2300; rm -rf", "10.0.0.1:2300"},
        {".set_style EDITABLE\n.set_max_chars 5\n", "abc", "defgh", "abcde"},
        {".set_style EDITABLE\n", "x", "\x01\x07" "y\t", "xy"},
        {"", "ro", "more", "ro"},
    };
    for (const Case& c : cases) {
        VTextComponent* field = Make(c.keywords);
        field->SetText(String(c.before));
        // Giving the focus up and taking it again puts the cursor behind the text just set, so the
        // paste is appended.
        mManager->SetRoleComponent(nullptr, 4);
        mManager->SetRoleComponent(field, 4);
        // Stops the test if the clipboard cannot be written, as the paste would then say nothing
        // about the filters.
        ASSERT_TRUE(mManager->CopyToClipboard(String(c.clipboard)));
        Control('V');
        EXPECT_EQ(field->mText, c.after) << c.keywords << c.clipboard;
        mManager->DeleteRoot();
    }
}

TEST_F(TextComponentTest, CopyAndCutUseTheClipboardExceptForPasswords)
{
    VTextComponent* field = Make(".set_style EDITABLE\n");
    field->SetText(String("secret"));
    // A marker in the clipboard shows whether the key really wrote there.
    mManager->CopyToClipboard(String("before"));
    Control('C');
    EXPECT_EQ(mManager->GetClipboardText(), "secret");
    EXPECT_EQ(field->mText, "secret");
    mManager->CopyToClipboard(String("before"));
    // The lowercase code cuts as well; the password field below is tried with the capital.
    Control('x');
    EXPECT_EQ(mManager->GetClipboardText(), "secret");
    EXPECT_EQ(field->mText, "");

    // Without Control the letters are only swallowed by the key handler.
    EXPECT_TRUE(mManager->Key(WM_KEYDOWN, 'C'));

    VTextComponent* password = Make(".set_style EDITABLE PASSWORD\n");
    EXPECT_TRUE(password->IsMasked());
    password->SetText(String("hunter2"));
    mManager->CopyToClipboard(String("before"));
    Control('C');
    // Cutting a password does nothing at all: the clipboard keeps the marker and the text is not
    // deleted.
    Control('X');
    EXPECT_EQ(mManager->GetClipboardText(), "before");
    EXPECT_EQ(password->mText, "hunter2");
    EXPECT_EQ(password->ShownText(), "*******");
    // The position is measured on the asterisks, not on the hidden letters. After SetText it
    // equals the shown width, without the extra pixel that follows typing.
    EXPECT_EQ(password->mCursorX, password->mFont->GetStringWidth("*******"));
}

TEST_F(TextComponentTest, MaskedTextIsDrawnAsAsterisks)
{
    VTextComponent* password = Make(".set_style EDITABLE NO_BACKGROUND PASSWORD\n");
    password->SetText(String("ab"));
    // Without the focus neither field draws a cursor, which could otherwise make the two pictures
    // differ.
    mManager->SetRoleComponent(nullptr, 4);
    auto masked = MakeSurface(640, 480);
    password->Draw(masked.get());

    // This deletes the password field, whose picture is already on its own surface.
    VTextComponent* plain = Make(".set_style EDITABLE NO_BACKGROUND\n");
    plain->SetText(String("**"));
    mManager->SetRoleComponent(nullptr, 4);
    auto stars = MakeSurface(640, 480);
    plain->Draw(stars.get());
    RECT area{0, 0, 640, 480};
    const uint16_t white = ColorRefPixel(0xFFFFFF);
    // Two empty surfaces would compare equal as well, so the stars must first be seen to leave
    // white pixels.
    EXPECT_GT(CountPixels(*stars, white, &area), 0);
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 40; ++x)
            ASSERT_EQ(Pixel(*masked, x, y), Pixel(*stars, x, y)) << x << "," << y;
}

TEST_F(TextComponentTest, BackspaceEnterTabAndEscape)
{
    VTextComponent* field = Make(".set_style EDITABLE\n");
    // Backspace in an empty field is handled but changes nothing, and the cursor stays at -1.
    EXPECT_TRUE(mManager->Send(WM_CHAR, 8, 0));
    EXPECT_EQ(field->mText, "");
    EXPECT_EQ(field->mCursor, -1);
    mManager->Type("xyz");
    mManager->Send(WM_CHAR, 8, 0);
    EXPECT_EQ(field->mText, "xy");
    EXPECT_EQ(field->mCursor, 1);
    // The line layout is updated with the text: the closing boundary is the new length, 2.
    EXPECT_EQ(Boundaries(*field).back(), 2);
    EXPECT_TRUE(mManager->Send(WM_CHAR, 13, 0));
    EXPECT_TRUE(mManager->Send(WM_CHAR, 9, 0));
    EXPECT_TRUE(MessagesSeen().empty()) << "Enter without RETURN_FINISHES sends nothing";
    EXPECT_EQ(field->mText, "xy");

    // The field now holds roles 2, 4 and 5, so each of them has to come back to the root by
    // Escape.
    mManager->SetRoleComponent(field, 5);
    mManager->SetRoleComponent(field, 2);
    EXPECT_TRUE(mManager->Send(WM_CHAR, 27, 0));
    for (int role : {2, 4, 5})
        EXPECT_EQ(mManager->GetRoleComponent(role), Root()) << role;
}

TEST_F(TextComponentTest, EnterFinishesAndNotificationsFollowEveryKey)
{
    VTextComponent* field = Make(".set_style EDITABLE RETURN_FINISHES\n");
    field->mNotifyKeys = true;
    auto* root = dynamic_cast<RecordingContainer*>(Root());
    // The root records every message and returns this as its answer, so the test can see whose
    // result Send passes on.
    root->mAnswer = false;
    EXPECT_FALSE(mManager->Send(WM_CHAR, 13, 0)) << "the parent's answer";
    root->mAnswer = true;
    mManager->Type("a");
    mManager->Send(WM_CHAR, 13, 0);
    mManager->Key(WM_KEYDOWN, VK_LEFT);
    mManager->Key(WM_KEYUP, VK_DOWN);
    EXPECT_TRUE(mManager->Key(WM_KEYDOWN, VK_HOME));
    // F1 is neither handled nor reported, and Home above is handled but leaves no message in the
    // list below.
    EXPECT_FALSE(mManager->Key(WM_KEYDOWN, VK_F1));
    // Escape gives the keys back and is reported too, so that the screen's
    // own Escape needs no second press.
    EXPECT_TRUE(mManager->Send(WM_CHAR, 27, 0));
    EXPECT_EQ(mManager->GetRoleComponent(4), Root());
    std::vector<std::string> seen;
    for (const ui_test::Seen& s : Journal())
        if (s.what == "msg")
            seen.push_back(std::to_string(s.type) + "/" + std::to_string(s.param1) + "/" + std::to_string(s.param2));
    // Each entry is type, key and kind of event: 1 for a character, 2 for key down, 3 for key up.
    // Enter sends the finishing message 31 first and its key notification 24 after it, even when
    // the parent answered false.
    EXPECT_EQ(seen, (std::vector<std::string>{"31/0/0", "24/13/1", "24/97/1", "31/0/0", "24/13/1", "24/37/2",
                                              "24/40/3", "24/27/1"}));
}

TEST_F(TextComponentTest, LongTextWrapsAtBlanksAndLongWordsBreak)
{
    // 8-pixel cells with a spacing of 1: a word of n letters costs 9 n, a
    // blank 9. Width 62 less the insets of 1 and 1 leaves 60.
    struct Case
    {
        const char* text;
        std::vector<int> boundaries;
    };
    // "aa bbb" costs 18 + 9 + 27 = 54 and stays on one line; "aaa bbb" costs 63, over 60, and
    // breaks after the blank at 4. A word of 16 letters is cut every 6, since 6 * 9 = 54 fits and
    // 63 does not. An empty text still has a start and an end, both 0.
    const Case cases[] = {
        {"aa bbb", {0, 6}},
        {"aaa bbb", {0, 4, 7}},
        {"aaa bbb ccc", {0, 4, 11}},
        {"abcdefghijklmnop", {0, 6, 12, 16}},
        {"", {0, 0}},
    };
    VTextComponent* field = Make("", 62);
    for (const Case& c : cases) {
        field->SetText(String(c.text));
        EXPECT_EQ(Boundaries(*field), c.boundaries) << c.text;
    }
    field->SetText(String("aaa bbb ccc"));
    EXPECT_EQ(field->LineCount(), 2);
    // The blank at a break stays with the line it ends, so the lines joined together give the
    // whole text again.
    EXPECT_EQ(field->GetLine(0), "aaa ");
    EXPECT_EQ(field->GetLine(1), "bbb ccc");
    // A line number past the end gives an empty string.
    EXPECT_EQ(field->GetLine(5), "");
    // Narrower than one character: one character a line, and it ends.
    VTextComponent* narrow = Make("", 4);
    narrow->SetText(String("abc de"));
    EXPECT_EQ(narrow->LineCount(), 6);
}

TEST_F(TextComponentTest, TextFilesKeepTheirLineBreaks)
{
    VTextComponent* field = Make("");
    // Both kinds of line end are mixed on purpose. The carriage return is dropped and the newline
    // kept.
    const std::string path = mFolder->Write("brief.txt", "one\r\ntwo\nthree");
    field->LoadTextFile(String(path.c_str()));
    EXPECT_EQ(field->mText, "one\ntwo\nthree");
    // A newline belongs to the line it closes: "one" with its newline fills 0 to 3, so the next
    // line starts at 4.
    EXPECT_EQ(Boundaries(*field), (std::vector<int>{0, 4, 8, 13}));
    EXPECT_EQ(field->GetLine(1), "two\n");
    // A file that cannot be read empties the field instead of leaving the old text in it.
    field->LoadTextFile(String(mFolder->Spell("missing.txt").c_str()));
    EXPECT_EQ(field->mText, "");
}

TEST_F(TextComponentTest, CursorBlinksOnlyWithTheFocus)
{
    SetMillisecondSource(FakeClock);
    // Set before the field exists, so the focus is taken at a known time.
    gNow = 100000;
    VTextComponent* field = Make(".set_style EDITABLE NO_BACKGROUND\n");
    mManager->Type("ab");
    // Focus taken again: the cursor sits one pixel after the text.
    mManager->SetRoleComponent(nullptr, 4);
    mManager->SetRoleComponent(field, 4);
    // The field's left edge 10, the inset of 1, the text's width and the one pixel of distance.
    const int x = 10 + 1 + field->mFont->GetStringWidth("ab") + 1;
    const uint16_t white = 0xFFFF;
    auto target = MakeSurface(640, 480);
    struct Step
    {
        DWORD at;
        bool shown;
    };
    // The cursor changes state when more than 400 ms have passed since its last change, and only a
    // drawing brings the change about. From 100000 it appears at 100401; at 100801 exactly 400
    // have passed and it stays; 100802 hides it. The order of the steps therefore matters.
    const Step steps[] = {{100000, false}, {100300, false}, {100401, true}, {100801, true}, {100802, false}};
    for (const Step& step : steps) {
        gNow = step.at;
        // Cursor pixels of an earlier step would otherwise still be there when it should be
        // hidden.
        FillSurface(*target, 0);
        field->Draw(target.get());
        EXPECT_EQ(Pixel(*target, x, 13) == white, step.shown) << step.at;
        EXPECT_EQ(Pixel(*target, x, 23) == white, step.shown) << step.at;
        // The cursor reaches from row 13 to row 23 at least, and row 24 must stay free.
        EXPECT_NE(Pixel(*target, x, 24), white);
    }
    mManager->SetRoleComponent(nullptr, 4);
    // The times are more than 400 ms apart, so a cursor that went on blinking would be shown at
    // one of them.
    for (DWORD at : {101300u, 101800u}) {
        gNow = at;
        FillSurface(*target, 0);
        field->Draw(target.get());
        EXPECT_NE(Pixel(*target, x, 13), white) << at;
    }
}

// The paint bounds hold every pixel the text, its shadow and the cursor
// touch, and are no wider or higher than the field and its text.
TEST_F(TextComponentTest, PaintBoundsHoldTheDrawnTextAndLittleMore)
{
    SetMillisecondSource(FakeClock);
    struct Case
    {
        const char* keywords;
        const char* text;
        int width;
    };
    const Case cases[] = {
        {".set_style NO_BACKGROUND\n", "hello", 200},
        {".set_style NO_BACKGROUND\n", "longer than the field", 40},
        {".set_style NO_BACKGROUND JUSTIFY_RIGHT\n", "abc", 60},
        {".set_style NO_BACKGROUND CENTER_X CENTER_Y DROP_SHADOW_1\n", "mid", 200},
        {".set_style NO_BACKGROUND JUSTIFY_BOTTOM DROP_SHADOW_2\n", "low", 200},
        {".set_style EDITABLE NO_BACKGROUND\n", "ab", 200},
    };
    // A value the field does not draw with. Every pixel that differs from it was touched, which
    // catches black shadows that a black surface would hide.
    const uint16_t sentinel = 0x1234;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keywords + std::string(c.text));
        // Put back for each case, because the case before left the clock at 100401.
        gNow = 100000;
        VTextComponent* field = Make(c.keywords, c.width);
        field->SetText(String(c.text));
        // Taking the focus after the text is set moves the cursor behind it, where it can reach
        // furthest to the right.
        mManager->SetRoleComponent(nullptr, 4);
        mManager->SetRoleComponent(field, 4);
        gNow = 100401; // the cursor of an editable field is shown
        auto target = MakeSurface(640, 480);
        FillSurface(*target, sentinel);
        field->Draw(target.get());
        const RECT bounds = field->PaintBounds();
        int drawn = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                if (Pixel(*target, x, y) == sentinel)
                    continue;
                ++drawn;
                // The right and bottom edges lie outside the bounds, as usual for a RECT. The
                // assertion ends the test at the first stray pixel instead of reporting thousands.
                ASSERT_TRUE(x >= bounds.left && x < bounds.right && y >= bounds.top && y < bounds.bottom)
                    << x << "," << y << " outside " << bounds.left << "," << bounds.top << "," << bounds.right
                    << "," << bounds.bottom;
            }
        }
        // With nothing drawn the loop above would pass without having checked anything.
        EXPECT_GT(drawn, 0);
        const int textWidth = field->mFont->GetStringWidth(c.text);
        // Limits the bounds from the other side, since a rectangle as large as the surface would
        // hold every pixel too. The 3 leaves room for shadow and cursor.
        EXPECT_LE(bounds.right - bounds.left, field->mWidth + textWidth + 3);
        const int lineHeight = std::max(field->mLineHeight, field->mFont->GetHeight());
        EXPECT_LE(bounds.bottom - bounds.top, field->mHeight + field->LineCount() * lineHeight + 3);
    }
    // Takes the fake clock away, so later tests do not run on a time that stands still.
    SetMillisecondSource(nullptr);
}

// The bounds follow every change the lines are laid out by, also members
// written directly: asked before and after the change, they equal the
// bounds of a field only asked after it. The text's lines stack upwards
// from the bottom, past the field's top, so the bounds are the text's.
TEST_F(TextComponentTest, PaintBoundsFollowEveryChangeOfTheLines)
{
    struct Case
    {
        const char* name;
        std::function<void(VTextComponent&)> change;
    };
    // Some changes go through a method, others write the member and give the field no notice. Both
    // must be seen the next time the bounds are asked for, so bounds kept from an earlier call may
    // not be returned unchecked.
    const Case cases[] = {
        {"set text", [](VTextComponent& f) { f.SetText(String("one")); }},
        {"text written directly", [](VTextComponent& f) { f.mText = ""; }},
        {"cleared", [](VTextComponent& f) { f.ClearText(); }},
        {"html style added", [](VTextComponent& f) { f.AddStyle(VTextComponent::kStyleHtml); }},
        {"style written directly",
         [](VTextComponent& f) { f.mStyle = (f.mStyle & ~VTextComponent::kVerticalMask) | VTextComponent::kJustifyTop; }},
        {"height written directly", [](VTextComponent& f) { f.mHeight = 40; }},
        {"moved", [](VTextComponent& f) { f.mX += 30; f.mY += 5; }},
        {"insets", [](VTextComponent& f) { f.SetInsets(0, 0, 0, 6); }},
        {"another font", [](VTextComponent& f) { f.SetFont(MakeFont(6, 14)); }},
    };
    // RECT has no comparison of its own, and as text a failure shows all four edges.
    auto text = [](const RECT& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    };
    const char* const style = ".set_style NO_BACKGROUND JUSTIFY_BOTTOM\n";
    const String lines("one two three four five six seven");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VTextComponent* fresh = Make(style, 60);
        fresh->SetText(lines);
        c.change(*fresh);
        // Kept as a string, because the next Make deletes this field.
        const std::string expected = text(fresh->PaintBounds());
        VTextComponent* asked = Make(style, 60);
        asked->SetText(lines);
        // This first question is the point of the test: it gives the field a chance to keep a
        // result that the change then makes stale.
        const std::string before = text(asked->PaintBounds());
        c.change(*asked);
        EXPECT_EQ(text(asked->PaintBounds()), expected);
        // A change that left the bounds alone would pass even with stale ones, so each case has to
        // move them.
        EXPECT_NE(before, expected);
    }
}

TEST_F(TextComponentTest, PressesFocusSelectableFieldsOrReportPopUps)
{
    VTextComponent* field = Make(".set_style EDITABLE\n.set_attributes SELECTABLE\n");
    mManager->SetRoleComponent(nullptr, 4);
    // Role 5 starts with another component, so the test can see that a press on the field takes it
    // away. It ends with nobody, not with the root as after Escape.
    mManager->SetRoleComponent(Find("Other"), 5);
    mManager->Mouse(WM_LBUTTONDOWN, 20, 15);
    EXPECT_EQ(mManager->GetRoleComponent(4), field);
    EXPECT_EQ(mManager->GetRoleComponent(5), nullptr);

    VTextComponent* menu = Make(".set_style POP_UP_MENU\n");
    // This field is not SELECTABLE. With POP_UP_MENU a press and a double click are reported to
    // the parent as 29 and 30.
    mManager->Mouse(WM_LBUTTONDOWN, 20, 15);
    mManager->Mouse(WM_LBUTTONDBLCLK, 20, 15);
    EXPECT_EQ(MessagesSeen(), (std::vector<std::string>{"Root:29:Entry", "Root:30:Entry"}));
    // A disabled menu sends nothing; the journal is emptied first so that the earlier two messages
    // do not count.
    menu->Enable(false);
    Journal().clear();
    mManager->Mouse(WM_LBUTTONDOWN, 20, 15);
    EXPECT_TRUE(MessagesSeen().empty());
}

TEST_F(TextComponentTest, FillFollowsStyleAndState)
{
    struct Case
    {
        const char* keywords;
        bool highlighted;
        bool enabled;
        uint16_t inside;
        uint16_t corner;
    };
    // Without a background, the surface's 0x1234 shows through unless the field is highlighted.
    // The highlight then fills the inside but leaves the corner pixel alone, while a field with a
    // background is filled up to its corner.
    const Case cases[] = {
        {"", false, true, 0xFFFF, 0xFFFF},
        {"", true, true, 0x0000, 0x0000},
        {"", false, false, 0x3232, 0x3232},
        {".set_style BACKGROUND_WITH_BORDER\n", false, true, 0x0000, 0x0000},
        {".set_style NO_BACKGROUND\n", true, true, 0x0000, 0x1234},
        {".set_style NO_BACKGROUND\n", false, true, 0x1234, 0x1234},
    };
    for (const Case& c : cases) {
        VTextComponent* field = Make(c.keywords);
        // The focus goes first, so that no cursor is drawn and both attributes come from the case
        // alone.
        mManager->SetRoleComponent(nullptr, 4);
        field->SetAttribute(kAttrHighlighted, c.highlighted);
        field->SetAttribute(kAttrEnabled, c.enabled);
        auto target = MakeSurface(640, 480);
        FillSurface(*target, 0x1234);
        field->Draw(target.get());
        EXPECT_EQ(Pixel(*target, 100, 25), c.inside) << c.keywords << c.highlighted << c.enabled;
        EXPECT_EQ(Pixel(*target, 10, 10), c.corner) << c.keywords << c.highlighted << c.enabled;
        mManager->DeleteRoot();
    }
}

TEST_F(TextComponentTest, TextColourFollowsTheState)
{
    VTextComponent* field = Make(".set_style NO_BACKGROUND\n.set_text_color 0 255 0\n.set_highlight_color 0 0 255\n"
                                 ".set_disable_color 255 0 0\n");
    mManager->SetRoleComponent(nullptr, 4);
    field->SetText(String("A"));
    auto target = MakeSurface(640, 480);
    // The field's left edge at 10 plus the inset of 1: the first column of the letter.
    const int x = 11;
    const int y = 13;
    field->Draw(target.get());
    EXPECT_EQ(Pixel(*target, x, y), ColorRefPixel(0x00FF00));
    field->SetAttribute(kAttrHighlighted, true);
    field->Draw(target.get());
    // The pixel values have red in the lowest byte, so the highlight colour 0 0 255 is written
    // 0xFF0000, and the disabled 255 0 0 below is 0x0000FF.
    EXPECT_EQ(Pixel(*target, x, y), ColorRefPixel(0xFF0000));
    // The highlight is still set here, so the result shows that the disabled colour takes
    // precedence.
    field->SetAttribute(kAttrEnabled, false);
    field->Draw(target.get());
    EXPECT_EQ(Pixel(*target, x, y), ColorRefPixel(0x0000FF));
}

} // namespace
