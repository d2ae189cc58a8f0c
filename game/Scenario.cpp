/*
 * Reads one entry of a campaign's scenario list and then the briefing file that the entry names.
 * Read walks the entry token by token in a fixed order, dropping the tokens between the values,
 * and hands the briefing name to ReadBriefing at the end. A list or briefing that runs out of
 * tokens surfaces as a ReadException, which is logged and turned into false.
 */
#include "game/Scenario.h"

#include <fstream>

#include "core/LogStream.h"
#include "core/Parser.h"
#include "game/ScenarioFileName.h"

namespace {

void Skip(Parser& parser)
{
    String ignored;
    parser.ReadString(ignored);
}

float ReadFloat(Parser& parser)
{
    // Throws the parser's own exception so that a missing number ends in the same catch block as a
    // missing text.
    if (!parser.GetToken())
        throw Parser::ReadException();
    return static_cast<float>(Parser::ToDouble(parser.mToken));
}

} // namespace

Scenario::Scenario() : mValue1(1.0f), mValue2(1.0f), mNumber1(1), mNumber2(2) {}

Scenario::~Scenario() = default;

bool Scenario::Read(std::istream& list)
{
    Parser parser(list);
    String briefing;
    try {
        // The order of the calls is the file format: 3 tokens up to the briefing name, 4 pairs for
        // the list texts (11), 3 for the two values (14), then a pair each for the mission name
        // and the two numbers, 20 in all.
        Skip(parser);
        Skip(parser);
        parser.ReadString(briefing);
        for (String& text : mListText) {
            Skip(parser);
            parser.ReadString(text);
        }
        Skip(parser);
        mValue1 = ReadFloat(parser);
        mValue2 = ReadFloat(parser);
        Skip(parser);
        parser.ReadString(mMissionName);
        Skip(parser);
        parser.ReadInt(mNumber1);
        Skip(parser);
        parser.ReadInt(mNumber2);
    } catch (const Parser::ReadException&) {
        gLogStream << "Scenario: the scenario list ends inside an entry\n";
        gLogStream.Flush();
        return false;
    }
    // The result is dropped on purpose: an entry whose briefing cannot be read still counts as
    // read.
    ReadBriefing(briefing);
    return true;
}

bool Scenario::ReadBriefing(const char* fileName)
{
    const String name = DataFileName(fileName);
    if (name.Length() == 0)
        return false;
    const String path = LanguageFilePath(String("\\MissionBrief\\") + name);
    std::ifstream file;
    // A missing file returns without a log line; only one that ends early is logged.
    if (!OpenDataFile(path, file))
        return false;
    Parser parser(file);
    try {
        for (String& text : mBriefingText)
            parser.ReadString(text);
    } catch (const Parser::ReadException&) {
        gLogStream << "Scenario: the briefing " << path << " ends early\n";
        gLogStream.Flush();
        return false;
    }
    return true;
}
