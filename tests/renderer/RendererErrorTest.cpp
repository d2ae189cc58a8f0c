/*
 * Checks the table that turns a DirectX result code into English text, and the macro that throws a
 * renderer error. The table is tested with chosen rows, then with values that have no row, then
 * with the full set of keys, where the number of distinct texts is counted. Most keys are small
 * codes that MakeDDResult turns into results. The last test throws through the macro and reads the
 * fields of the caught error. The tests share no state.
 */
#include "common/renderer/RendererError.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/ddraw/D3D.h"

namespace {

TEST(DirectXErrorTextTest, TellingRows)
{
    struct Case
    {
        HRESULT result;
        const char* text;
    };
    // Plain memory and video memory share one text on purpose of the table; the count in the last
    // table test depends on that pair.
    const Case cases[] = {
        {0, "No error."},
        {E_NOTIMPL, "Action not supported."},
        {E_FAIL, "Generic failure."},
        {E_OUTOFMEMORY, "DirectDraw does not have enough memory to perform the operation."},
        {DDERR_OUTOFVIDEOMEMORY, "DirectDraw does not have enough memory to perform the operation."},
        {E_INVALIDARG, "One or more of the parameters passed to the function are incorrect."},
        {MakeDDResult(120), "DirectDraw does not support the requested mode."},
        {MakeDDResult(170), "There is no 3D present."},
        {MakeDDResult(225), "Operation requires the application to have exclusive mode but the application does not "
                            "have exclusive mode."},
        {DDERR_SURFACELOST, "Access to this surface is being refused because the surface memory is gone. The "
                            "DirectDrawSurface object representing this surface should have Restore called on it."},
        {MakeDDResult(561), "The GUID passed to DirectDrawCreate is not a valid DirectDraw driver identifier."},
        {MakeDDResult(700), "D3DERR_BADMAJORVERSION"},
        {MakeDDResult(750), "D3DERR_LIGHT_SET_FAILED"},
        {MakeDDResult(786), "D3DRMERR_NOTDONEYET"},
        {MakeDDResult(787), "The file was not found."},
        {MakeDDResult(788), "D3DRMERR_BADFILE"},
        {MakeDDResult(793), "D3DRMERR_UNABLETOEXECUTE"},
    };
    for (const Case& test : cases)
        EXPECT_STREQ(DirectXErrorText(test.result), test.text) << std::hex << test.result;
}

TEST(DirectXErrorTextTest, ValuesOutsideTheTable)
{
    // Code 726 falls in the gap between 725 and 727, and 794 is one past the last key. A bare 1
    // and a bare -1 show that plain numbers get the fallback text too, not null.
    for (HRESULT result : {HRESULT{1}, MakeDDResult(1), MakeDDResult(726), MakeDDResult(794), HRESULT{-1}})
        EXPECT_STREQ(DirectXErrorText(result), "Unrecognized error value.") << std::hex << result;
}

TEST(DirectXErrorTextTest, EveryKeyHasItsOwnTextButOutOfMemory)
{
    // The keys of the table, as codes of the DirectDraw facility.
    std::set<int> codes = {5,   10,  20,  40,  55,  90,  95,  100, 110, 120, 130, 145, 150, 160, 170, 180, 205,
                           210, 212, 215, 220, 225, 230, 240, 250, 255, 260, 280, 290, 310, 316, 317, 320, 330,
                           335, 340, 350, 360, 380, 382, 384, 387, 400, 410, 420, 430, 440, 450, 460, 470, 480,
                           490, 510, 520, 537, 540, 700, 701, 727, 728, 734, 750};
    for (int code = 560; code <= 589; ++code)
        codes.insert(code);
    for (int code : {710, 711, 712, 713, 714, 715, 716, 717, 720, 721, 722, 723, 724, 725, 730, 731, 732, 740, 741, 742})
        codes.insert(code);
    for (int code = 781; code <= 793; ++code)
        codes.insert(code);
    std::set<std::string> texts;
    for (int code : codes) {
        const std::string text = DirectXErrorText(MakeDDResult(code));
        EXPECT_NE(text, "Unrecognized error value.") << code;
        texts.insert(text);
    }
    for (HRESULT result : {HRESULT{0}, E_NOTIMPL, E_FAIL, E_OUTOFMEMORY, E_INVALIDARG})
        texts.insert(DirectXErrorText(result));
    // 62 listed codes, 30 from 560 to 589, 20 more and 13 from 781 to 793 make 125, and the five
    // results below bring it to 130. One text is shared, which leaves 129. A new row changes both
    // numbers.
    EXPECT_EQ(codes.size() + 5, 130u);
    EXPECT_EQ(texts.size(), 129u);
}

TEST(RendererErrorTest, ThrowCarriesLineStepFileAndResult)
{
    // The line check counts back five lines from itself to the throw. Adding or removing a line
    // between the two breaks the test, so the offset must change with it.
    try {
        THROW_RENDERER_ERROR("CreateClipper()", DDERR_OUTOFVIDEOMEMORY);
        FAIL() << "no throw";
    } catch (const RendererError& error) {
        EXPECT_STREQ(error.mStep, "CreateClipper()");
        EXPECT_EQ(error.mResult, DDERR_OUTOFVIDEOMEMORY);
        EXPECT_EQ(error.mLine, __LINE__ - 5);
        EXPECT_NE(std::string(error.mFile).find("RendererErrorTest.cpp"), std::string::npos);
    }
}

} // namespace
