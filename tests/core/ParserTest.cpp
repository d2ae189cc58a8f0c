/*
 * Feeds short texts from memory to the tokenizer and compares the tokens it hands out. A test
 * calls GetToken until it returns false, reads the current token from mToken and checks mAtEnd to
 * see that the input ran out. A table run through Tokenize covers quotes, comments and line ends;
 * later tests cover input longer than one piece of 1023 characters, a pushed back token, the Read
 * operations and the number conversions. Parsing state stays in the parser and its stream, so a
 * test builds both afresh.
 */
#include "core/Parser.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Every token the parser gives for the text, until GetToken fails.
std::vector<std::string> Tokenize(const std::string& text)
{
    std::istringstream in(text);
    Parser parser(in);
    std::vector<std::string> tokens;
    while (parser.GetToken()) {
        EXPECT_LE(std::strlen(parser.mToken), static_cast<size_t>(Parser::kMaxLine));
        tokens.emplace_back(parser.mToken);
        // Ends the loop should GetToken keep succeeding without consuming input. A token uses up
        // at least one character (a lone quote at a line end gives one empty token), so the count
        // should not pass the text length.
        if (tokens.size() > text.size() + 1) {
            ADD_FAILURE() << "more tokens than input characters";
            break;
        }
    }
    // The failing call must also set mAtEnd and empty mToken, so that the last token cannot be
    // taken for a new one.
    EXPECT_TRUE(parser.mAtEnd);
    EXPECT_STREQ(parser.mToken, "");
    return tokens;
}

struct TokenCase
{
    const char* name;
    std::string input;
    std::vector<std::string> tokens;
};

class ParserTokens : public ::testing::TestWithParam<TokenCase>
{
};

TEST_P(ParserTokens, GivesTheTokens)
{
    EXPECT_EQ(Tokenize(GetParam().input), GetParam().tokens);
}

const TokenCase kTokenCases[] = {
    {"Empty", "", {}},
    {"BlanksAndTabs", "alpha  beta\tgamma", {"alpha", "beta", "gamma"}},
    {"OnlyWhitespace", "\t\t\n  \t\n\n", {}},
    {"QuotedKeepsBlanks", "\"two words\" x", {"two words", "x"}},
    {"QuotedKeepsSlashesAndTabs", "\"a // b\t/* c\"", {"a // b\t/* c"}},
    {"EmptyQuoted", "\"\"", {""}},
    {"EmptyQuotedThenWord", "\"\"abc", {"", "abc"}},
    {"QuoteEndsAtLineEnd", "\"abc\nnext", {"abc", "next"}},
    {"QuoteAtLineEndIsEmpty", "x \"\ny", {"x", "", "y"}},
    {"QuotedThenPlain", "\"abc\"def", {"abc", "def"}},
    {"UnterminatedQuoteAtEnd", "\"abc", {"abc"}},
    {"LineComment", "x // comment\ny", {"x", "y"}},
    {"SlashesInsideToken", "x//y", {"x//y"}},
    {"BlockCommentAcrossLines", "a /* one\ntwo */ b", {"a", "b"}},
    {"OpenerAsteriskDoesNotClose", "/*/c*/ d", {"d"}},
    {"CloseSplitOverLinesDoesNotClose", "/* a*\n/ b */ c", {"c"}},
    {"UnterminatedBlockComment", "a /* b\nc\n", {"a"}},
    {"BlockCommentResumesOnLine", "a/*x*/ b /*y*/c", {"a/*x*/", "b", "c"}},
    {"SlashAlone", "/\n/x", {"/", "/x"}},
    {"QuoteInsidePlainToken", "a\"b", {"a\"b"}},
    {"NoFinalNewline", "one two", {"one", "two"}},
    {"CrLfLines", "alpha beta\r\ngamma\r\n", {"alpha", "beta", "gamma"}},
    {"CrLfQuoted", "\"two words\r\n\"x\"\r\n", {"two words", "x"}},
    {"CrLfComment", "x // c\r\ny /* z\r\n*/w\r\n", {"x", "y", "w"}},
    {"LoneCrEndsLine", "a\rb\r", {"a", "b"}},
    {"CrAtEndOfInput", "last\r", {"last"}},
    {"NulEndsItsLine", std::string("ab\0cd\nef", 8), {"ab", "ef"}},
};

// The name field becomes part of the test name, so it must be unique and hold letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ParserTokens, ::testing::ValuesIn(kTokenCases),
                         [](const ::testing::TestParamInfo<TokenCase>& info) { return info.param.name; });

TEST(Parser, EmptyStreamFailsAtOnce)
{
    std::istringstream in("");
    Parser parser(in);
    EXPECT_FALSE(parser.mAtEnd);
    EXPECT_FALSE(parser.GetToken());
    EXPECT_TRUE(parser.mAtEnd);
    EXPECT_STREQ(parser.mToken, "");
    EXPECT_FALSE(parser.GetToken());
}

TEST(Parser, AtEndIsSetOnlyWhenAScanFindsNoLine)
{
    std::istringstream in("a b\n");
    Parser parser(in);
    ASSERT_TRUE(parser.GetToken());
    ASSERT_TRUE(parser.GetToken());
    EXPECT_STREQ(parser.mToken, "b");
    // Handing out the last token does not set the flag; the next call does, when it looks for
    // another line and finds none.
    EXPECT_FALSE(parser.mAtEnd);
    EXPECT_FALSE(parser.GetToken());
    EXPECT_TRUE(parser.mAtEnd);
}

TEST(Parser, LastTokenWithoutNewlineThenFalse)
{
    std::istringstream in("a\nlast");
    Parser parser(in);
    ASSERT_TRUE(parser.GetToken());
    ASSERT_TRUE(parser.GetToken());
    EXPECT_STREQ(parser.mToken, "last");
    EXPECT_FALSE(parser.GetToken());
    EXPECT_TRUE(parser.mAtEnd);
}

TEST(Parser, PushedBackTokenIsReturnedAgain)
{
    std::istringstream in("a b");
    Parser parser(in);
    ASSERT_TRUE(parser.GetToken());
    // The caller sets the flag itself. The next GetToken gives a again and uses the flag up, so
    // the call after that moves on to b.
    parser.mPushedBack = true;
    ASSERT_TRUE(parser.GetToken());
    EXPECT_STREQ(parser.mToken, "a");
    ASSERT_TRUE(parser.GetToken());
    EXPECT_STREQ(parser.mToken, "b");
}

TEST(Parser, FailedStreamGivesNoToken)
{
    // Opening fails, so the parser gets a stream already in the failed state and must treat it
    // like an empty one.
    std::ifstream missing("/nonexistent-folder/none.txt");
    Parser parser(missing);
    EXPECT_FALSE(parser.GetToken());
    EXPECT_TRUE(parser.mAtEnd);
}

TEST(Parser, LongLineIsReadInPieces)
{
    // 1500 characters: the first 1023 are one line, the other 477 the next.
    const std::string line(1500, 'x');
    EXPECT_EQ(Tokenize(line + "\n"), (std::vector<std::string>{std::string(1023, 'x'), std::string(477, 'x')}));
}

TEST(Parser, LineCommentInFirstPieceDoesNotHideTheSecond)
{
    std::string line = "x //";
    // The opening four characters and 1019 c's fill the first piece of 1023, so yy begins the
    // second. The comment ends with its piece, and yy comes out as a token.
    line += std::string(1023 - line.size(), 'c');
    line += "yy";
    EXPECT_EQ(Tokenize(line), (std::vector<std::string>{"x", "yy"}));
}

TEST(Parser, QuotedTokenAcrossPieceBoundaryBecomesTwoTokens)
{
    // The quote and 1022 q's fill the first piece. The other 477 q's begin the next piece without
    // a quote and are read as a plain token.
    const std::string line = "\"" + std::string(1499, 'q');
    EXPECT_EQ(Tokenize(line), (std::vector<std::string>{std::string(1022, 'q'), std::string(477, 'q')}));
}

TEST(Parser, LineEndRightAfterAFullPieceAddsNoToken)
{
    for (const char* end : {"\n", "\r\n", "\r"}) {
        const std::string text = std::string(1023, 'k') + end + "z";
        // Adding 0 turns the character into an int, so a failure prints 10 or 13 and not a raw
        // line end.
        EXPECT_EQ(Tokenize(text), (std::vector<std::string>{std::string(1023, 'k'), "z"})) << "line end " << end[0] + 0;
    }
}

TEST(Parser, VeryLongTokenIsCutIntoBoundedPieces)
{
    const auto tokens = Tokenize(std::string(5000, 'z'));
    ASSERT_EQ(tokens.size(), 5u);
    size_t total = 0;
    for (const auto& token : tokens)
        total += token.size();
    EXPECT_EQ(total, 5000u);
    // Four full pieces take 4 * 1023 = 4092 characters, which leaves 908 for the fifth.
    EXPECT_EQ(tokens.back().size(), 5000u - 4 * 1023u);
}

TEST(Parser, ReadOperationsConvertAndThrowAtTheEnd)
{
    std::istringstream in("12abc abc 2 0 \"hello world\"");
    Parser parser(in);
    int value = -1;
    parser.ReadInt(value);
    EXPECT_EQ(value, 12);
    // The word abc has no leading digits, so it reads as 0 without throwing and overwrites the 12
    // taken from 12abc.
    parser.ReadInt(value);
    EXPECT_EQ(value, 0);
    bool flag = false;
    // The flag follows the number in the token: 2 gives true and 0 gives false.
    parser.ReadBool(flag);
    EXPECT_TRUE(flag);
    parser.ReadBool(flag);
    EXPECT_FALSE(flag);
    String text;
    parser.ReadString(text);
    EXPECT_STREQ(static_cast<const char*>(text), "hello world");

    // The input is used up, so each Read operation throws. The current token is then an empty
    // string with a buffer, not a null pointer, and text keeps the value of its last good read.
    EXPECT_THROW(parser.ReadInt(value), Parser::ReadException);
    EXPECT_THROW(parser.ReadString(text), Parser::ReadException);
    EXPECT_THROW(parser.ReadBool(flag), Parser::ReadException);
    const String token = parser.GetTokenString();
    ASSERT_NE(static_cast<const char*>(token), nullptr);
    EXPECT_STREQ(static_cast<const char*>(token), "");
    EXPECT_STREQ(static_cast<const char*>(text), "hello world");
}

TEST(Parser, ReadBoolOfAWordIsFalse)
{
    std::istringstream in("yes");
    Parser parser(in);
    // Starts as true so that the false below must come from ReadBool.
    bool flag = true;
    parser.ReadBool(flag);
    EXPECT_FALSE(flag);
}

TEST(Parser, ToIntFollowsTheCLibrary)
{
    // Leading blanks, tabs and carriage returns are skipped and reading stops at the first
    // character that does not fit, so 0x1F gives 0. Values out of range are held at INT_MAX or
    // INT_MIN.
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"42", 42},        {"  -42x", -42},          {"+7", 7},
        {"", 0},           {"-", 0},                 {"x12", 0},
        {"\t\r 5", 5},     {"2147483647", INT_MAX},  {"-2147483648", INT_MIN},
        {"99999999999999999999", INT_MAX},           {"-99999999999999999999", INT_MIN},
        {"0x1F", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parser::ToInt(c.text), c.value) << c.text;
    EXPECT_EQ(Parser::ToInt(nullptr), 0);
}

TEST(Parser, ToDoubleAcceptsOnlyPlainNumbers)
{
    // Infinity, NaN and hexadecimal forms give 0 here, although strtod of the C library would
    // accept them. An exponent without digits is ignored, so 1e and 1e+ both give 1.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"1.5", 1.5},     {"-2.5e2", -250.0}, {".5", 0.5},     {"5.", 5.0},
        {"  3.25abc", 3.25}, {"1e", 1.0},    {"1e+", 1.0},    {"2E3", 2000.0},
        {"inf", 0.0},     {"nan", 0.0},       {"0x10", 0.0},   {".", 0.0},
        {"-", 0.0},       {"1e-400", 0.0},    {"+0.25", 0.25},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Parser::ToDouble(c.text), c.value) << c.text;
    EXPECT_TRUE(std::isinf(Parser::ToDouble("1e400")));
    EXPECT_LT(Parser::ToDouble("-1e400"), 0.0);
    // Long digit strings behave like exponents: a 1 with 400 zeros is 1e400 and overflows to
    // infinity, while 400 zeros after the point and then a 1 make 1e-401, which underflows to 0.
    EXPECT_TRUE(std::isinf(Parser::ToDouble(("1" + std::string(400, '0')).c_str())));
    EXPECT_EQ(Parser::ToDouble(("0." + std::string(400, '0') + "1").c_str()), 0.0);
}

TEST(Parser, OneParserPerLineOverAnInMemoryStream)
{
    std::istringstream in("set_text \"Quit Game\" // hot key\n");
    Parser parser(&in);
    ASSERT_TRUE(parser.GetToken());
    EXPECT_STREQ(parser.mToken, "set_text");
    ASSERT_TRUE(parser.GetToken());
    EXPECT_STREQ(parser.mToken, "Quit Game");
    EXPECT_FALSE(parser.GetToken());
}

} // namespace
