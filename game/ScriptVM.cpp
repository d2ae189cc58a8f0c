// Loading a compiled script section and binding its handlers.
#include "game/ScriptVM.h"

#include <cstring>
#include <limits>

#include "app/GameApp.h"
#include "core/LogStream.h"
#include "world/GameObject.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

namespace {

// The section's bytes, read in file order from a file or a block of memory.
// Every read is checked; Remaining() bounds the counts before anything is
// allocated from them.
class SectionReader
{
public:
    // The bytes are borrowed, not copied, so the block must outlive the reader. mFile stays null
    // here, and that is how ReadBytes tells the two sources apart.
    SectionReader(const uint8_t* data, size_t size) : mData(data), mRemaining(size) {}
    explicit SectionReader(FILE* file) : mFile(file)
    {
        // A stream that cannot seek bounds nothing up front; its reads still
        // fail at the end.
        mRemaining = std::numeric_limits<size_t>::max();
        // The section may start in the middle of a file, so the bound runs from the current
        // position to the end: at 100 in a file of 250 bytes, Remaining() starts at 150.
        const long here = std::ftell(file);
        if (here >= 0 && std::fseek(file, 0, SEEK_END) == 0) {
            const long end = std::ftell(file);
            if (end >= here)
                mRemaining = static_cast<size_t>(end - here);
            // Undoes the seek to the end; without it the first read would find no bytes.
            std::fseek(file, here, SEEK_SET);
        }
    }

    size_t Remaining() const { return mRemaining; }

    // Delivers all count bytes or returns false. mRemaining drops only on success, so after a
    // failure it still counts the bytes from the start of the failed read.
    bool ReadBytes(void* out, size_t count)
    {
        if (count > mRemaining)
            return false;
        if (mFile != nullptr) {
            if (count != 0 && std::fread(out, 1, count, mFile) != count)
                return false;
        } else if (count != 0) {
            // Skipped for a zero count, because mData may be null for an empty block and memcpy
            // must not be given a null pointer.
            std::memcpy(out, mData, count);
            mData += count;
        }
        mRemaining -= count;
        return true;
    }
    bool ReadInt32(int32_t& value)
    {
        uint8_t b[4];
        if (!ReadBytes(b, sizeof b))
            return false;
        // The low byte comes first whatever the host's byte order: 2C 01 00 00 reads as 300. Each
        // byte is widened to unsigned before its shift, since a high bit in b[3] would overflow a
        // signed int.
        value = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                     (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
        return true;
    }
    bool ReadFloat(float& value)
    {
        int32_t bits = 0;
        if (!ReadInt32(bits))
            return false;
        // Copies the bit pattern; a cast would convert the number instead. The bits 0x3F800000
        // become 1.0, not 1065353216.
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }

private:
    FILE* mFile = nullptr;
    const uint8_t* mData = nullptr;
    size_t mRemaining = 0;
};

// Reads the section into the machine's tables; on failure names the field
// and the offending value for the caller's one log line.
class SectionLoader
{
public:
    SectionLoader(SectionReader& reader, ScriptVM& vm) : mReader(reader), mVM(vm) {}

    bool Read()
    {
        // The order of the calls is the order of the fields in the section, and && stops at the
        // first failure, so mField keeps the name of the field that failed.
        return ReadGlobals() && ReadCount("block count", 4, mBlocks) && ReadCount("entry count", 12, mEntryTotal) &&
               ReadBlocks();
    }

    const char* mField = "";
    int64_t mValue = 0;
    // Set only when a value was read and then rejected. A read that ran out of bytes has no value
    // to show, and the log line then names the field alone.
    bool mHasValue = false;

private:
    bool Fail(const char* field)
    {
        mField = field;
        return false;
    }
    bool Fail(const char* field, int64_t value)
    {
        mHasValue = true;
        mValue = value;
        return Fail(field);
    }
    // A count that is not negative and whose items, each at least minBytes
    // long, fit in the bytes left.
    bool ReadCount(const char* field, size_t minBytes, int32_t& count)
    {
        // Runs before the bound is taken, so Remaining() no longer includes the count's own four
        // bytes.
        if (!mReader.ReadInt32(count))
            return Fail(field);
        // The product is formed in 64 bits and cannot wrap. With 100 bytes left and items of at
        // least 12 bytes, a count of 8 passes (96) and 9 fails (108), before the caller sizes a
        // vector from it.
        if (count < 0 || static_cast<uint64_t>(count) * minBytes > mReader.Remaining())
            return Fail(field, count);
        return true;
    }

    bool ReadGlobals()
    {
        int32_t count = 0;
        if (!ReadCount("global count", 4, count))
            return false;
        mVM.mGlobals.resize(static_cast<size_t>(count));
        for (ScriptValue& global : mVM.mGlobals) {
            int32_t kind = 0;
            if (!mReader.ReadInt32(kind))
                return Fail("global kind");
            // A text global must own a text from the start, which SetString gives it along with
            // the kind; the other kinds need only the kind set on the default value.
            if (kind == kScriptText)
                global.SetString("");
            else
                global.mKind = kind;
        }
        return true;
    }

    // Flattens the blocks into one entry list and keeps a start and a length for each block.
    // Blocks of 2, 0 and 3 entries give mBlockFirst 0, 2, 2 and mBlockCount 2, 0, 3, with an entry
    // total of 5.
    bool ReadBlocks()
    {
        mVM.mBlockFirst.reserve(static_cast<size_t>(mBlocks));
        mVM.mBlockCount.reserve(static_cast<size_t>(mBlocks));
        mVM.mEntries.reserve(static_cast<size_t>(mEntryTotal));
        mVM.mEntryEvent.reserve(static_cast<size_t>(mEntryTotal));
        int32_t read = 0;
        for (int32_t b = 0; b < mBlocks; ++b) {
            int32_t count = 0;
            // The minimum of 12 bytes is an entry's event, local count and instruction count, four
            // bytes each, with both lists empty.
            if (!ReadCount("block entry count", 12, count))
                return false;
            // Compares with what is left of the total. As read never exceeds mEntryTotal, the
            // subtraction cannot go negative, whereas read + count could overflow.
            if (count > mEntryTotal - read)
                return Fail("block entry count (more entries than the entry count)", count);
            mVM.mBlockFirst.push_back(read);
            mVM.mBlockCount.push_back(count);
            for (int32_t i = 0; i < count; ++i)
                if (!ReadEntry())
                    return false;
            read += count;
        }
        if (read != mEntryTotal)
            return Fail("entry count (the blocks hold fewer entries)", mEntryTotal);
        // Set last, so the flag is true only when the per-block tables are complete.
        mVM.mBlocksLoaded = true;
        return true;
    }

    // Reads one handler and appends it. The entry goes into the tables only after its last
    // instruction was read.
    bool ReadEntry()
    {
        int32_t event = 0;
        if (!mReader.ReadInt32(event))
            return Fail("entry event");
        // Run later uses the event to index kScriptEventArgumentCount without a check of its own,
        // so a value out of range has to be stopped here.
        if (event < 0 || event >= kScriptEventCount)
            return Fail("entry event", event);
        int32_t locals = 0;
        if (!ReadCount("local count", 4, locals))
            return false;
        // Run sets the kinds of this many locals in mLocals without testing the index, and relies
        // on this limit.
        if (locals > ScriptVM::kLocalCount)
            return Fail("local count", locals);
        ScriptEntry entry;
        entry.mLocalKinds.resize(static_cast<size_t>(locals));
        for (int32_t& kind : entry.mLocalKinds)
            if (!mReader.ReadInt32(kind))
                return Fail("local kind");
        int32_t instructions = 0;
        if (!ReadCount("instruction count", 4, instructions))
            return false;
        entry.mInstructions.resize(static_cast<size_t>(instructions));
        for (ScriptInstruction& instruction : entry.mInstructions)
            if (!ReadInstruction(instruction))
                return false;
        // mEntries and mEntryEvent grow together; index i must name the same handler in both.
        mVM.mEntries.push_back(std::move(entry));
        mVM.mEntryEvent.push_back(event);
        return true;
    }

    bool ReadInstruction(ScriptInstruction& instruction)
    {
        if (!mReader.ReadInt32(instruction.mOpcode))
            return Fail("opcode");
        // The opcode alone decides how many bytes follow, so a wrong operand kind for one opcode
        // would shift the reading of everything after it.
        switch (GetScriptOperand(instruction.mOpcode)) {
        case ScriptOperand::kNone:
            return true;
        case ScriptOperand::kInt:
            // Fail returns false, so the expression is true after a good read and otherwise
            // records the field and yields false.
            return mReader.ReadInt32(instruction.mInt) || Fail("integer operand");
        case ScriptOperand::kFloat:
            return mReader.ReadFloat(instruction.mFloat) || Fail("float operand");
        case ScriptOperand::kText:
            break;
        }
        int32_t length = 0;
        if (!ReadCount("text length", 1, length))
            return false;
        if (length > ScriptVM::kMaxTextLength)
            return Fail("text length", length);
        instruction.mText.resize(static_cast<size_t>(length));
        return mReader.ReadBytes(instruction.mText.data(), instruction.mText.size()) || Fail("text");
    }

    SectionReader& mReader;
    ScriptVM& mVM;
    int32_t mBlocks = 0;
    int32_t mEntryTotal = 0;
};

// Shared by both Load overloads. The machine is cleared before reading, because the loader appends
// to its tables, and again after a failure, because some of them may already be filled.
bool LoadSection(ScriptVM& vm, SectionReader& reader, int missionBlock)
{
    vm.Clear();
    SectionLoader loader(reader, vm);
    if (!loader.Read()) {
        gLogStream << "[MISSION LOAD] Script section: bad " << loader.mField;
        if (loader.mHasValue)
            gLogStream << " " << loader.mValue;
        gLogStream << " (" << reader.Remaining() << " bytes left)\n";
        gLogStream.Flush();
        vm.Clear();
        return false;
    }
    vm.ResetEventTable();
    if (missionBlock >= 0) {
        // The section itself is good here, so its entries stay loaded for the objects' blocks and
        // the load still succeeds; only the mission goes without handlers.
        if (static_cast<size_t>(missionBlock) >= vm.mBlockFirst.size()) {
            gLogStream << "[MISSION LOAD] Script section: mission block " << missionBlock << " of "
                       << vm.mBlockFirst.size() << " blocks; the mission has no handlers\n";
            gLogStream.Flush();
            return true;
        }
        const int32_t first = vm.mBlockFirst[static_cast<size_t>(missionBlock)];
        const int32_t count = vm.mBlockCount[static_cast<size_t>(missionBlock)];
        // With first 2 and count 3 this binds entries 2, 3 and 4. If two entries of the block have
        // the same event, the later one replaces the earlier.
        for (int32_t i = first; i < first + count; ++i)
            vm.SetEventHandler(vm.mEntryEvent[static_cast<size_t>(i)], i);
    }
    return true;
}

} // namespace

ScriptVM::ScriptVM()
    : mLocals(std::make_unique<ScriptValue[]>(kLocalCount)), mStack(std::make_unique<ScriptValue[]>(kStackLimit))
{
    // The array has no initializer of its own, and 0 would be a valid entry index, so each event
    // has to be marked as unhandled.
    mEventTable.fill(-1);
}

ScriptVM::~ScriptVM() = default;

bool ScriptVM::Load(FILE* file, int missionBlock)
{
    SectionReader reader(file);
    return LoadSection(*this, reader, missionBlock);
}

bool ScriptVM::Load(const uint8_t* data, size_t size, int missionBlock)
{
    SectionReader reader(data, size);
    return LoadSection(*this, reader, missionBlock);
}

// mLocals, mInstructionLimit and mActions are left as they are, so an installed action set stays
// in place across loads.
void ScriptVM::Clear()
{
    mBlockFirst.clear();
    mBlockCount.clear();
    mBlocksLoaded = false;
    mPending.clear();
    mGlobals.clear();
    mEntries.clear();
    mEntryEvent.clear();
    mEventTable.fill(-1);
    mTimers.clear();
    ClearStack();
    // StartTimer adds one before it hands out an id, so -1 makes the first id 0.
    mNextTimerId = -1;
    mPeriodAccumulator = 0.0f;
    mScriptClock = 0.0f;
    mObjectiveCounter = 0;
}

void ScriptVM::ResetEventTable()
{
    mEventTable.fill(-1);
}

// An event out of range is ignored. The entry index is stored unchecked; Run tests it when the
// handler is due.
void ScriptVM::SetEventHandler(int event, int32_t entry)
{
    if (event >= 0 && event < kScriptEventCount)
        mEventTable[static_cast<size_t>(event)] = entry;
}

int32_t ScriptVM::GetEventHandler(int event) const
{
    if (event < 0 || event >= kScriptEventCount)
        return -1;
    return mEventTable[static_cast<size_t>(event)];
}

// Needs the per-block tables of the last Load and uses them up, even when there is no object
// manager. mEntries and mEntryEvent stay, because the bound indices point into them.
void ScriptVM::BindObjectHandlers()
{
    ObjectManager* objects = WorldObjects();
    if (objects != nullptr) {
        // Without a section every object is left without handlers; one line
        // tells how many asked for a block.
        int unbound = 0;
        auto bind = [&](GameObject* object) {
            if (mBlocksLoaded) {
                BindObject(object);
                return;
            }
            // Done without a section too, so that no object keeps entry indices from an earlier
            // script.
            object->InitScriptVariables();
            if (object->mFileTag >= 0)
                ++unbound;
        };
        for (GameObject* object : objects->GetAllObjects())
            bind(object);
        for (int i = 0; i < objects->GetTemplateCount(); ++i)
            if (GameObject* object = objects->GetTemplate(i))
                bind(object);
        if (unbound != 0) {
            gLogStream << "[MISSION LOAD] " << unbound
                       << " objects name a script block, but no script section is loaded\n";
            gLogStream.Flush();
        }
    }
    mBlockFirst.clear();
    mBlockCount.clear();
    mBlocksLoaded = false;
}

void ScriptVM::BindObject(GameObject* object)
{
    if (object == nullptr)
        return;
    // Comes before the early returns, so an object with no block or a bad one ends up with cleared
    // slots.
    object->InitScriptVariables();
    const int32_t block = object->mFileTag;
    // A negative tag means the object asks for no block, which is normal and not logged.
    if (block < 0)
        return;
    if (!mBlocksLoaded || static_cast<size_t>(block) >= mBlockFirst.size()) {
        gLogStream << "[MISSION LOAD] Object " << object->mId << " names script block " << block << " of "
                   << mBlockFirst.size() << (mBlocksLoaded ? "" : " (no script section loaded)")
                   << "; it has no handlers\n";
        gLogStream.Flush();
        return;
    }
    const int32_t first = mBlockFirst[static_cast<size_t>(block)];
    const int32_t count = mBlockCount[static_cast<size_t>(block)];
    // The slot is the event and its value the entry index; for a repeated event the last entry in
    // the block wins.
    for (int32_t i = first; i < first + count; ++i)
        object->SetScriptVariable(mEntryEvent[static_cast<size_t>(i)], i);
}
